#pragma once

// The game's authored texts under the shell's name, as the features call them; the table
// itself is read in platform/, so the layers below the shell read it too.

#include "platform/text_catalog.h"

namespace veltmar::shell {

using platform::authored_text;

}  // namespace veltmar::shell
