#pragma once

// Incremental fingerprint of a save payload, stepped in time-budgeted slices so the
// main thread can notice unsaved changes without stalling a frame.

#include <cstdint>
#include <deque>
#include <string>

#include "core/value.h"

namespace veltmar::shell {

inline constexpr int64_t FINGERPRINT_SEED = 5381;
inline constexpr int64_t FINGERPRINT_SLICE = 64;
inline constexpr int64_t FINGERPRINT_STEP_BUDGET_USEC = 2000;
inline constexpr int64_t FINGERPRINT_COMPLETE_BUDGET_USEC = 1000000;

class GameplayFingerprint {
  public:
    void prepare(const Dict& payload);
    // Works until the budget is spent; true when the fingerprint is complete.
    bool step(int64_t budget_usec = FINGERPRINT_STEP_BUDGET_USEC);
    int64_t value() const { return value_; }
    size_t pending_items() const { return chunks_.size(); }

    static int64_t complete(const Dict& payload);

  private:
    enum class Kind { Plain, Person, Slice, State };
    struct Item {
        Kind kind = Kind::Plain;
        std::string path;
        Value value;  // plain: the value; person: the record
        Array array;  // slice: the array
        int64_t offset = 0;
    };

    void add_value_item(std::string path, const Value& v);
    void add_person(std::string path, const Value& person);
    void fold(uint64_t part_hash);

    std::deque<Item> chunks_;
    int64_t value_ = FINGERPRINT_SEED;
};

}  // namespace veltmar::shell
