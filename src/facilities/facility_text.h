#pragma once

#include <string>

namespace veltmar::facilities {

// printf into a string, for the dialogs' labels and art names (cut at 511 bytes).
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));

}  // namespace veltmar::facilities
