// A base layer that reaches down (fine), up to a higher base layer and up into a feature (the
// two faults the check names).
#include "people/person_rules.h"
#include "core/value.h"
#include "shell/host.h"
#include "tasks/task_guide_service.h"
/* Left out of the build, so of no concern to the check:
#include "xuhai/xuhai_voyage_service.h"
*/
#if 0
#include "tianji/tianji_service.h"
#else
#include "core/value.h"
#endif
