#pragma once

// A base layer above the engine defining in the root namespace.

namespace veltmar {
struct PersonProbe {
    int age = 0;
};
}  // namespace veltmar
