#pragma once

// A fixed key read in many persons' records. Records of one kind are made alike and hold
// their keys in much the same order, so the entry number where the key was last found is
// tried first, and the record searched only when that entry holds another key. The number is
// a guess shared by every thread: a stale one costs a search, never a wrong answer (a dict's
// keys are distinct, so the entry holding the key is the one a search finds).

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/key_text.h"
#include "core/value.h"

namespace veltmar::people {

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
    bool same_key(const std::string& text) const { return same_text(text, key_); }

    std::string_view key_;
    mutable std::atomic<uint32_t> at_{0};
};

}  // namespace veltmar::people
