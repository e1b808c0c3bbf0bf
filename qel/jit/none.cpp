// Hosts without the translator: "qel r" always interprets.
#include "translator.h"

bool run_translated(machine &) { return false; }
