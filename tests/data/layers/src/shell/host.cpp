// The top base layer may include any base layer below it.
#include "core/value.h"
#include "people/person_rules.h"
