// Hosts without the translator: "qel r" always interprets.
#include "core/translator.h"

bool run_translated(machine &) { return false; }
