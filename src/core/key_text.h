#pragma once

// Comparing a record's key with a wanted one. Keys are short names, so the common lengths
// take two loads from each side instead of a byte loop or a library call.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace veltmar {

// `n` bytes at `p` and `q`, with sizeof(Word) <= n <= 2 * sizeof(Word), compared as the
// first and the last word of each (they overlap when n is short of two words).
template <class Word>
bool same_words(const char* p, const char* q, size_t n) {
    constexpr size_t W = sizeof(Word);
    Word x[2], y[2];
    std::memcpy(&x[0], p, W);
    std::memcpy(&x[1], p + n - W, W);
    std::memcpy(&y[0], q, W);
    std::memcpy(&y[1], q + n - W, W);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

// Whether `a` and `b` hold the same bytes.
inline bool same_text(const std::string& a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    if (n >= 8) {
        if (n > 16) return std::memcmp(p, q, n) == 0;
        return same_words<uint64_t>(p, q, n);
    }
    if (n >= 4) return same_words<uint32_t>(p, q, n);
    for (size_t i = 0; i < n; ++i)
        if (p[i] != q[i]) return false;
    return true;
}

}  // namespace veltmar
