#pragma once

// A text hash that is the same on every machine and in every run, for fixed picks
// (portraits, encounter persons, rolls keyed by an identity text). It walks code points,
// so a Chinese character counts once. Never negative: "" gives 5381, "abc" 193485963.

#include <cstdint>
#include <string_view>

namespace veltmar {

inline constexpr int64_t STABLE_HASH_START = 5381;
inline constexpr int64_t STABLE_HASH_MODULUS = 2147483647;

int64_t stable_hash(std::string_view text);

// A 32-bit text hash (FNV-1a over the UTF-8 bytes) for tie-breaks that order whole
// catalogues. Frozen: saved memories follow the orders it gives, so it never changes.
// "" gives 2166136261, "a" 3826002220.
uint32_t text_hash32(std::string_view text);

}  // namespace veltmar
