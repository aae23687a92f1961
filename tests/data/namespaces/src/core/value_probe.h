#pragma once

// The base's code lives in the root namespace.

namespace veltmar {
inline int probe_value() {
    return 1;
}
}  // namespace veltmar
