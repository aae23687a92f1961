#pragma once

// UTF-8 text walked by code points. Names, lengths and hashes count characters, not bytes.
// Malformed bytes never fail: each maximal ill-formed run decodes as one U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace veltmar {

inline constexpr char32_t UTF8_REPLACEMENT = 0xFFFD;

// Decodes the code point at `pos` and moves `pos` past it. At or past the end it gives
// U+FFFD and leaves `pos` at the end.
char32_t utf8_next(std::string_view text, size_t& pos);

// Appends the UTF-8 form of `c`; surrogates and values above U+10FFFF append U+FFFD.
void utf8_append(std::string& out, char32_t c);

size_t utf8_length(std::string_view text);
std::u32string utf8_decode(std::string_view text);
std::string utf8_encode(std::u32string_view text);

// Byte offset of code point `index` (the byte size when `index` is past the end).
size_t utf8_offset(std::string_view text, size_t index);

// `count` code points from code point `start`, clamped to the text. The bytes are
// copied as they are.
std::string utf8_substr(std::string_view text, size_t start, size_t count = std::string::npos);

// CJK unified ideographs, U+4E00..U+9FFF: the characters a name may hold.
constexpr bool is_cjk_ideograph(char32_t c) {
    return c >= 0x4E00 && c <= 0x9FFF;
}

// True for a non-empty text made only of CJK unified ideographs.
bool is_all_cjk_ideographs(std::string_view text);

}  // namespace veltmar
