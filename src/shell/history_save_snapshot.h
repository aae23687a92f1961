#pragma once

// Copy-on-write snapshot of a live save payload for the autosave worker. Long history
// lists (encounter logs, world actor rows, person histories) are deep-copied once into a
// cache and shared by later snapshots while they stay unchanged. Cached copies are never
// modified after they are made, so a worker may serialise them while the main thread
// goes on comparing and replacing cache entries.
//
// Each copy remembers the versions of the live records it was made from (the change
// marks): while every one still holds, the copy is handed out without looking at the
// contents; a moved mark falls back to comparing them.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/value.h"
#include "core/value_marks.h"

namespace veltmar::shell {

inline constexpr int64_t HISTORY_WARM_BUDGET_USEC = 1000;

class HistorySaveSnapshot {
  public:
    // Fills the cache a little at a time from the live payload.
    void warm(const Dict& payload, int64_t budget_usec = HISTORY_WARM_BUDGET_USEC);
    // False when `warm` would do nothing for a payload over `state`: bound to it and every
    // history list cached, so the caller need not build the payload at all.
    bool needs_warm(const Dict& state) const {
        return !bound_ || !state.same(state_) || cursor_ < warm_.size();
    }
    // A payload that shares no record with the live one.
    Dict capture(const Dict& payload);
    // Copies the persons changed since the last capture into their seats, a budget at a
    // time, so that the next capture hands them out: true once every seat holds (a capture
    // of a bound payload first).
    bool warm_persons(const Dict& payload, int64_t budget_usec);

    size_t person_cache_size() const;
    bool has_entry(const std::string& key) const { return cache_.count(key) > 0; }
    Value entry(const std::string& key) const;
    size_t pending_warm_items() const { return warm_.size() - cursor_; }

  private:
    struct WarmItem {
        std::string key;
        Value live;
    };

    // The live containers of a record with their versions when it was copied.
    using Marks = ValueMarks;

    struct CacheItem {
        Value copy;
        Marks marks;
        uint64_t used = 0;  // the capture that last used it
    };

    // The last snapshot's copy of the person in one seat, handed out again while the live
    // person still matches it: an autosave copies only the persons that changed.
    // One container field of a person's copy: its marks' place in the person's marks and
    // its copy, shared by the next copy of that person while those marks hold (a month
    // changes a person's numbers, seldom its lists).
    struct FieldCopy {
        uint32_t begin = 0;
        uint32_t end = 0;
        Value copy;
    };

    struct PersonSlot {
        Dict copy;
        Marks marks;
        std::vector<FieldCopy> fields;
        std::vector<CacheItem*> histories;  // the person's history lists in `cache_`
        uint64_t used = 0;
        bool filled = false;
    };

    void bind(const Dict& payload);
    CacheItem& cache_item(const std::string& key, const Value& live);
    Value cache_entry(const std::string& key, const Value& live);
    Value capture_person_value(std::vector<PersonSlot>& seats, size_t index,
                               const std::string& list_path, bool single, const Value& person);
    Dict copy_person(const std::string& path, const Value& person, PersonSlot& slot);
    // The marks of a person equal to its seat's copy, with its fields' places.
    void mark_person(const Value& person, PersonSlot& slot);

    Dict state_;
    Dict leader_;  // the leader's record the copies were bound with
    bool bound_ = false;
    uint64_t generation_ = 0;
    std::unordered_map<std::string, CacheItem> cache_;
    // By seat list ("members", "department_members/<dept>", "leader", ...), then by place.
    std::unordered_map<std::string, std::vector<PersonSlot>> person_cache_;
    std::vector<WarmItem> warm_;
    size_t cursor_ = 0;
};

// Visits every history list of a payload with its cache key, in warm order.
void for_each_history_item(const Dict& payload,
                           const std::function<void(const std::string&, const Value&)>& visit);

}  // namespace veltmar::shell
