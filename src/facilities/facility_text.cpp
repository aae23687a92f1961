/*
 * Builds a string from a printf pattern, with vsnprintf cutting the text to fit the buffer.
 */
#include "facilities/facility_text.h"

#include <cstdarg>
#include <cstdio>

namespace veltmar::facilities {

std::string fmt(const char* f, ...) {
    char buf[512];
    va_list a;
    va_start(a, f);
    std::vsnprintf(buf, sizeof buf, f, a);
    va_end(a);
    return buf;
}

}  // namespace veltmar::facilities
