/*
 * Reserves the global label table, its capacity fixed at compile time.
 */
#include "labels.h"

arm_label labels[max_arm_labels];
