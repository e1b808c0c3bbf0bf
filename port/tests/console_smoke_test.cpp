/*
 * Checks that the standard output handle equals its stream's _fileno value.
 */
#include <gtest/gtest.h>

#include "consoleapi.h"
#include "coredll.h"
#include "portlib.h"

TEST(PortLoading, StandardOutputHandleComesFromTheStream) {
  EXPECT_EQ(PORT_EXPORT(GetStdHandle)(STD_OUTPUT_HANDLE), _fileno(_getstdfilex(1)));
}
