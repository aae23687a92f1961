#pragma once

// Copy-on-write snapshot of a live save payload for the autosave worker. Long history
// lists (encounter logs, world actor rows, person histories) are deep-copied once into a
// cache and shared by later snapshots while they stay unchanged. Cached copies are never
// modified after they are made, so a worker may serialise them while the main thread
// goes on comparing and replacing cache entries.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/value.h"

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

    size_t cache_size() const { return cache_.size(); }
    size_t person_cache_size() const { return person_cache_.size(); }
    bool has_entry(const std::string& key) const { return cache_.count(key) > 0; }
    Value entry(const std::string& key) const;
    size_t pending_warm_items() const { return warm_.size() - cursor_; }

  private:
    struct WarmItem {
        std::string key;
        Value live;
    };

    void bind(const Dict& payload);
    Value cache_entry(const std::string& key, const Value& live);
    Dict capture_person(const std::string& path, const Dict& person,
                        std::unordered_set<std::string>& used);
    Dict copy_person(const std::string& path, const Dict& person,
                     std::unordered_set<std::string>& used);
    Value capture_person_value(const std::string& path, const Value& person,
                               std::unordered_set<std::string>& used);

    Dict state_;
    bool bound_ = false;
    std::unordered_map<std::string, Value> cache_;
    // The last snapshot's copy of each person by seat path, handed out again while the
    // live person still equals it: an autosave copies only the persons that changed.
    std::unordered_map<std::string, Dict> person_cache_;
    std::vector<WarmItem> warm_;
    size_t cursor_ = 0;
};

// Visits every history list of a payload with its cache key, in warm order.
void for_each_history_item(const Dict& payload,
                           const std::function<void(const std::string&, const Value&)>& visit);

}  // namespace veltmar::shell
