// A feature folder the order does not name.
#include "core/value.h"
