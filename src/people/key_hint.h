#pragma once

// A fixed key read in many persons' records. Records of one kind are made alike and hold
// their keys in much the same order, so the entry number where the key was last found is
// tried first, and the record searched only when that entry holds another key. The number is
// a guess shared by every thread: a stale one costs a search, never a wrong answer (a dict's
// keys are distinct, so the entry holding the key is the one a search finds).

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::people {

// The first and last `sizeof(Word)` bytes of `p` and `q` (n of each, n at least a word):
// together they cover all n when n is at most two words.
template <class Word>
bool same_ends(const char* p, const char* q, size_t n) {
    Word a[2];
    Word b[2];
    std::memcpy(&a[0], p, sizeof(Word));
    std::memcpy(&a[1], p + n - sizeof(Word), sizeof(Word));
    std::memcpy(&b[0], q, sizeof(Word));
    std::memcpy(&b[1], q + n - sizeof(Word), sizeof(Word));
    return ((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0;
}

// Whether `text` holds `key`'s bytes: a key is short, so from 4 to 16 bytes in two loads
// from each.
inline bool same_short_text(const std::string& text, std::string_view key) {
    const size_t n = key.size();
    if (text.size() != n) return false;
    const char* p = text.data();
    const char* q = key.data();
    if (n >= 8 && n <= 16) return same_ends<uint64_t>(p, q, n);
    if (n >= 4 && n < 8) return same_ends<uint32_t>(p, q, n);
    return std::memcmp(p, q, n) == 0;
}

class KeyHint {
  public:
    explicit constexpr KeyHint(std::string_view key) : key_(key) {}
    KeyHint(const KeyHint&) = delete;
    KeyHint& operator=(const KeyHint&) = delete;

    std::string_view key() const { return key_; }

    // As Dict::find, without changing the dict.
    const Value* find(const Dict& d) const {
        const Dict::Entry* entries = d.begin();
        const uint32_t at = at_.load(std::memory_order_relaxed);
        if (at < d.size() && same_key(entries[at].first)) return &entries[at].second;
        const Value* found = d.find(key_);
        if (found) {
            const auto from = reinterpret_cast<uintptr_t>(&entries[0].second);
            const auto to = reinterpret_cast<uintptr_t>(found);
            at_.store(static_cast<uint32_t>((to - from) / sizeof(Dict::Entry)),
                      std::memory_order_relaxed);
        }
        return found;
    }

    // As Dict::operator[]: the value under the key, a null one appended when absent; a write.
    Value& slot(Dict& d) const { return d.at_known(key_, find(d)); }

  private:
    bool same_key(const std::string& text) const { return same_short_text(text, key_); }

    std::string_view key_;
    mutable std::atomic<uint32_t> at_{0};
};

}  // namespace veltmar::people
