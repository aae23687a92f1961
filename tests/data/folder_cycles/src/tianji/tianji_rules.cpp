// Includes a folder of the cycle without joining it: not part of the cycle.
#include "formations/formation_catalog.h"
