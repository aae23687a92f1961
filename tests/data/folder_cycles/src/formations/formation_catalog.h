// A lower feature that reaches up into one above it, which closes the cycle.
#include "../core/value.h"
#include "battle/battle_flow_rules.h"
