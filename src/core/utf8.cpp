/*
 * Reads and writes UTF-8 without ever rejecting input. Counting, decoding, offsets, substrings and
 * the ideograph test all step through text with utf8_next, so they agree on where each character
 * starts, malformed bytes included. Encoding goes through utf8_append, one code point at a time.
 * Nothing is kept between calls; the caller's byte position is the only state.
 */
#include "core/utf8.h"

namespace veltmar {

namespace {

bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

char32_t utf8_next(std::string_view text, size_t& pos) {
    const size_t n = text.size();
    if (pos >= n) {
        pos = n;
        return UTF8_REPLACEMENT;
    }
    const unsigned char b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    size_t need;
    char32_t cp;
    // The second byte's allowed range excludes overlong forms, surrogates and > U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 could only start overlong forms and F5 up only values beyond U+10FFFF, so they end
    // in the last branch with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++pos;
        return UTF8_REPLACEMENT;
    }
    // Starting one past the lead byte means even a failed decode moves on, so the callers' loops
    // end.
    size_t i = pos + 1;
    for (size_t k = 0; k < need; ++k, ++i) {
        if (i >= n) {
            pos = i;
            return UTF8_REPLACEMENT;
        }
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const bool ok = k == 0 ? (b >= lo && b <= hi) : is_continuation(b);
        if (!ok) {
            pos = i;  // the offending byte starts the next character
            return UTF8_REPLACEMENT;
        }
        // Six bits join per byte: E4 B8 AD goes 0x4, 0x138, 0x4E2D.
        cp = (cp << 6) | (b & 0x3F);
    }
    pos = i;
    return cp;
}

void utf8_append(std::string& out, char32_t c) {
    // Replaced before the length is chosen, so a bad value takes the three-byte branch.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = UTF8_REPLACEMENT;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

size_t utf8_length(std::string_view text) {
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); ++count) utf8_next(text, pos);
    return count;
}

std::u32string utf8_decode(std::string_view text) {
    std::u32string out;
    // Each code point uses at least one byte, so this room is enough.
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) out.push_back(utf8_next(text, pos));
    return out;
}

std::string utf8_encode(std::u32string_view text) {
    std::string out;
    // Code points from U+10000 take four bytes, so the string may still grow.
    out.reserve(text.size() * 3);
    for (char32_t c : text) utf8_append(out, c);
    return out;
}

size_t utf8_offset(std::string_view text, size_t index) {
    size_t pos = 0;
    for (size_t i = 0; i < index && pos < text.size(); ++i) utf8_next(text, pos);
    return pos;
}

std::string utf8_substr(std::string_view text, size_t start, size_t count) {
    const size_t begin = utf8_offset(text, start);
    size_t end = begin;
    // Counting steps rather than adding start and count keeps the default npos from overflowing.
    for (size_t i = 0; i < count && end < text.size(); ++i) utf8_next(text, end);
    return std::string(text.substr(begin, end - begin));
}

bool is_all_cjk_ideographs(std::string_view text) {
    // The loop below would accept an empty text.
    if (text.empty()) return false;
    for (size_t pos = 0; pos < text.size();)
        if (!is_cjk_ideograph(utf8_next(text, pos))) return false;
    return true;
}

}  // namespace veltmar
