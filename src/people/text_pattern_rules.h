#pragma once

// A compiled UTF-8 regular expression (PCRE2) with first-alternative-wins matching, and the
// global replace the wording rules need. The library stays inside the .cpp.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veltmar::people {

struct TextMatch {
    size_t begin = 0;  // byte offsets into the subject
    size_t end = 0;
    std::vector<std::string> groups;  // group 0 is the whole match; unset groups are ""
};

class TextPattern {
  public:
    TextPattern() = default;
    // Compiles `pattern` in UTF mode; ok() is false (and error() says why) when it does not.
    explicit TextPattern(std::string_view pattern);
    ~TextPattern();
    TextPattern(TextPattern&&) noexcept;
    TextPattern& operator=(TextPattern&&) noexcept;
    TextPattern(const TextPattern&) = delete;
    TextPattern& operator=(const TextPattern&) = delete;

    bool ok() const { return code_ != nullptr; }
    const std::string& error() const { return error_; }

    // Non-overlapping matches from left to right.
    std::vector<TextMatch> find_all(std::string_view subject) const;
    // Each match replaced by `replace(match)`, the text between copied unchanged. A pattern
    // that failed to compile returns the subject as it is.
    std::string replace_all(std::string_view subject,
                            const std::function<std::string(const TextMatch&)>& replace) const;

    // `text` with the characters \ . ^ $ | ? * + ( ) [ ] { } escaped.
    static std::string escape(std::string_view text);

  private:
    struct Code;
    Code* code_ = nullptr;
    std::string error_;
};

}  // namespace veltmar::people
