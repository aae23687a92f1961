#pragma once

// For the record readers only: an array whose items were made in `parts` consecutive shares
// of about equal count, each share's records allocated on a thread of its own. Releasing
// such an array splits the same way, so no two releasing threads free into one allocator
// arena. A hint only: the array behaves the same with or without it.

#include "core/value.h"

namespace veltmar {

struct ArrayParts {
    static void made_in(Array& a, unsigned parts);
};

}  // namespace veltmar
