// Reaches back down to where the cycle began through a `..` path.
#include "battle/../formations/formation_catalog.h"
