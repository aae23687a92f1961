// A feature that includes one on an earlier line of the order: fine.
#include "challenge/challenge_flow.h"
