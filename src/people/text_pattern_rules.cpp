/*
 * Compiles a PCRE2 pattern once and turns the library's offset pairs into byte ranges and copied
 * group strings. The constructor leaves either compiled code or an error text. find_all() gathers
 * the whole list of matches first, and replace_all() then walks that list, splicing replacements
 * between the untouched stretches. An object without compiled code, whether default-made, failed
 * or moved from, matches nothing.
 */
#include "people/text_pattern_rules.h"

// Must stand before the include: pcre2.h uses it to map generic names such as pcre2_compile to
// their 8-bit versions, which take UTF-8 bytes directly.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace veltmar::people {

struct TextPattern::Code {
    pcre2_code* code = nullptr;
    ~Code() {
        if (code != nullptr) pcre2_code_free(code);
    }
};

namespace {

// Frees the block on every way out of find_all(), an exception from a growing vector included.
struct MatchData {
    pcre2_match_data* data = nullptr;
    explicit MatchData(const pcre2_code* code)
        : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
    ~MatchData() {
        if (data != nullptr) pcre2_match_data_free(data);
    }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
};

}  // namespace

TextPattern::TextPattern(std::string_view pattern) {
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    uint32_t options = PCRE2_UTF;
#ifdef PCRE2_MATCH_INVALID_UTF
    // Saved texts with a broken byte still match in their valid stretches.
    options |= PCRE2_MATCH_INVALID_UTF;
#endif
    pcre2_code* compiled =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                      &error_code, &error_offset, nullptr);
    if (compiled == nullptr) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(error_code, buffer, sizeof buffer);
        error_ = std::string(reinterpret_cast<const char*>(buffer)) + " at " +
                 std::to_string(error_offset);
        return;
    }
    code_ = new Code;
    code_->code = compiled;
}

TextPattern::~TextPattern() {
    delete code_;
}

TextPattern::TextPattern(TextPattern&& other) noexcept
    : code_(other.code_), error_(std::move(other.error_)) {
    // Otherwise the destructor of `other` would delete the code this object now owns.
    other.code_ = nullptr;
}

TextPattern& TextPattern::operator=(TextPattern&& other) noexcept {
    // Moving onto itself would delete the code and then keep a dangling pointer to it.
    if (this != &other) {
        delete code_;
        code_ = other.code_;
        error_ = std::move(other.error_);
        other.code_ = nullptr;
    }
    return *this;
}

std::vector<TextMatch> TextPattern::find_all(std::string_view subject) const {
    std::vector<TextMatch> out;
    if (code_ == nullptr) return out;
    MatchData match(code_->code);
    if (match.data == nullptr) return out;
    auto subject_ptr = reinterpret_cast<PCRE2_SPTR>(subject.data());
    size_t offset = 0;
    // The end itself is a valid start, since an empty match can sit there: a* on "b" matches at 0
    // and at 1.
    while (offset <= subject.size()) {
        // No further match (or a subject the library refuses): the rest stays as it is.
        int rc =
            pcre2_match(code_->code, subject_ptr, subject.size(), offset, 0, match.data, nullptr);
        if (rc < 0) break;
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.data);
        TextMatch m;
        m.begin = ov[0];
        m.end = ov[1];
        uint32_t pairs = pcre2_get_ovector_count(match.data);
        // rc is one more than the highest group that took part, so later groups are left off and
        // the size of `groups` varies: (a)|(b) on "a" gives two entries, on "b" three with
        // groups[1] empty.
        for (uint32_t i = 0; i < pairs && i < static_cast<uint32_t>(rc); ++i) {
            if (ov[2 * i] == PCRE2_UNSET) {
                m.groups.emplace_back();
            } else {
                m.groups.emplace_back(subject.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]));
            }
        }
        out.push_back(std::move(m));
        if (ov[1] == ov[0]) {
            // An empty match: step one whole character so the search moves on.
            size_t next = ov[1] + 1;
            // Continuation bytes look like 10xxxxxx. Before a three-byte character at 0, next goes
            // 1, 2, 3; a search must not start inside a character.
            while (next < subject.size() &&
                   (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) {
                ++next;
            }
            offset = next;
        } else {
            offset = ov[1];
        }
    }
    return out;
}

std::string TextPattern::replace_all(
    std::string_view subject, const std::function<std::string(const TextMatch&)>& replace) const {
    std::vector<TextMatch> matches = find_all(subject);
    if (matches.empty()) return std::string(subject);
    std::string out;
    out.reserve(subject.size());
    size_t at = 0;
    for (const TextMatch& m : matches) {
        out.append(subject.substr(at, m.begin - at));
        out += replace(m);
        // Replacing b in "abc" copies "a", adds the replacement and sets `at` to 2, so the final
        // append brings "c".
        at = m.end;
    }
    out.append(subject.substr(at));
    return out;
}

std::string TextPattern::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Going byte by byte is enough: in UTF-8 the bytes of a multi-byte character are all 0x80 or
    // above and cannot equal one of these signs.
    for (char c : text) {
        switch (c) {
            case '\\':
            case '.':
            case '^':
            case '$':
            case '|':
            case '?':
            case '*':
            case '+':
            case '(':
            case ')':
            case '[':
            case ']':
            case '{':
            case '}':
                out += '\\';
                break;
            default:
                break;
        }
        out += c;
    }
    return out;
}

}  // namespace veltmar::people
