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

uint32_t text_hash32(std::string_view text) {
    uint32_t h = 2166136261u;
    for (const char c : text) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

}  // namespace veltmar
