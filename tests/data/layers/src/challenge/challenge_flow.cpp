// A feature that reaches for one on a later line of the order (the fault the check names).
#include "challenge/challenge_flow.h"
#include "tianji/tianji_service.h"
