// A table of items' folder written in the formations' namespace.

namespace veltmar::formations {
int formation_count() {
    return 6;
}
}  // namespace veltmar::formations
