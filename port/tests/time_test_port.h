// The port library's time exports, reached as a program of the platform
// reaches them: looked up by name in the loaded library.
#pragma once
#include "portlib.h"
#include "time_crt.h"

namespace crt {
const auto time = wce::PortExport<decltype(&crt_time)>("time");
const auto clock = wce::PortExport<decltype(&crt_clock)>("clock");
const auto difftime = wce::PortExport<decltype(&crt_difftime)>("difftime");
const auto mktime = wce::PortExport<decltype(&crt_mktime)>("mktime");
const auto gmtime = wce::PortExport<decltype(&crt_gmtime)>("gmtime");
const auto localtime = wce::PortExport<decltype(&crt_localtime)>("localtime");
const auto asctime = wce::PortExport<decltype(&crt_asctime)>("asctime");
const auto ctime = wce::PortExport<decltype(&crt_ctime)>("ctime");
const auto _wasctime = wce::PortExport<decltype(&::_wasctime)>("_wasctime");
const auto _wctime = wce::PortExport<decltype(&::_wctime)>("_wctime");
}  // namespace crt
