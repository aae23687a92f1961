// A feature may include the base layers and other features.
#include "shell/host.h"
