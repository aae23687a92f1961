#pragma once

// Form checks of the story revision tables: each fault named by where it sits.

#include <string>
#include <vector>

#include "core/value.h"
#include "xunyuan_revisions/xunyuan_revision_common_rules.h"

namespace veltmar::xunyuan_revisions::fixture {

inline constexpr int SOME_ACTORS = -1;
inline constexpr int ANY_ACTORS = -2;

class TableChecker {
  public:
    std::vector<std::string> faults;

    void fail(const std::string& where, const std::string& what) {
        faults.push_back(where + ": " + what);
    }
    // A text of `lo` to `hi` code points holding "{actor}" `actors` times (ANY_ACTORS: any
    // number, SOME_ACTORS: at least once), no other placeholder, no stand-in words; `end` is its
    // last character when given.
    void text(const std::string& where, const Value& v, size_t lo, size_t hi, int actors,
              const char* end = nullptr) {
        if (!v.is_string()) return fail(where, "not a text");
        const std::string& s = v.str();
        const size_t n = text_length(s);
        if (n < lo || n > hi)
            fail(where, "length " + std::to_string(n) + " outside " + std::to_string(lo) + "-" +
                            std::to_string(hi) + ": " + s);
        const size_t a = count_of(s, ACTOR);
        if (actors >= 0 ? a != static_cast<size_t>(actors) : actors == SOME_ACTORS && a == 0)
            fail(where, "wrong count of {actor}: " + s);
        if (count_of(s, "{") != a || count_of(s, "}") != a) fail(where, "stray placeholder");
        for (const char* word : {"TODO", "todo", "lorem", "占位", "待定", "XXX", "\n", "|", "~"})
            if (contains(s, word)) fail(where, std::string("holds \"") + word + "\": " + s);
        if (end && !(s.size() >= std::string(end).size() &&
                     s.compare(s.size() - std::string(end).size(), std::string::npos, end) == 0))
            fail(where, std::string("does not end with ") + end + ": " + s);
    }
    // A record of `count` rows (any number when 0), each checked by `each`.
    template <class Each>
    void record(const std::string& where, const Value& v, size_t count, Each each) {
        const Dict* d = v.if_dict();
        if (!d) return fail(where, "not a record");
        if (count && d->size() != count)
            fail(where, std::to_string(d->size()) + " rows, not " + std::to_string(count));
        for (const auto& [key, row] : *d) each(where + " " + key, key, row);
    }
    // A list of exactly `n` values (a pointer into `v`, which must outlive it).
    const Array* list(const std::string& where, Value&& v, size_t n) = delete;
    const Array* list(const std::string& where, const Value& v, size_t n) {
        const Array* a = v.if_array();
        if (!a || a->size() != n) {
            fail(where, "not a list of " + std::to_string(n));
            return nullptr;
        }
        return a;
    }
};

}  // namespace veltmar::xunyuan_revisions::fixture
