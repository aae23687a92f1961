#include "core/stable_hash.h"

#include "core/utf8.h"

namespace veltmar {

int64_t stable_hash(std::string_view text) {
    // h stays below 2^31, so h * 33 + a code point fits easily in 64 bits.
    int64_t h = STABLE_HASH_START;
    for (size_t pos = 0; pos < text.size();) {
        const int64_t c = static_cast<int64_t>(utf8_next(text, pos));
        h = (h * 33 + c) % STABLE_HASH_MODULUS;
    }
    return h < 0 ? -h : h;
}

}  // namespace veltmar
