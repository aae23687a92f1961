// A feature on the order's first line: the base layers only.
#include "shell/host.h"
