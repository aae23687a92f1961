// Every form the compiler resolves: from this file's folder, from the tree's root, with angle
// brackets and with `..`. Three reach up (named); the others stay at or below sect.
#include "sect_rules.h"
#include <core/value.h>
#include <stdio.h>
#include <xuhai/xuhai_voyage_service.h>
#include "../core/value.h"
#include "../people/../core/value.h"
#include "../shell/host.h"
#include "shell/../tianji/tianji_service.h"
