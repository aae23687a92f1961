#pragma once

// A person's sect battle power (战力): the battle power total of a fighter-shaped record
// built from the person's display combat stats, cached per registry number for roster
// members while the person's content and the relic effects stay the same.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/value.h"
#include "core/value_marks.h"

namespace veltmar::people {
class PeopleHost;
}

namespace veltmar::battle {

// The record `evaluate` reads for a person, from its display stats in the default context.
Dict sect_battle_power_input(const Dict& person, people::PeopleHost* host);
Dict sect_battle_power_breakdown(const Dict& person, people::PeopleHost* host);
// A content hash of the person (less `experiences` and `breakthrough_grade_history`) and
// the relic effects.
int64_t battle_power_signature(const Dict& person, const Dict& relic_effects);
// A content hash of any record tree (the same content gives the same number).
uint64_t record_content_hash(const Value& value, uint64_t seed = 1469598103934665603ull);

// `battle_power_display_cache`: registry number -> {signature, power}, at most 512 entries
// or twice the sect's roster when that is larger (a sect of thousands still hits). A look-up
// of a record whose containers all stand at their versions skips the content hash.
class SectBattlePowerCache {
  public:
    static constexpr size_t LIMIT = 512;
    // Members of the sect's rosters are cached; anybody else is computed afresh. This form
    // asks the people host (`is_relic_collection_member`) who is a member.
    int64_t sect_battle_power(const Dict& person, people::PeopleHost* host);
    int64_t sect_battle_power(const Dict& person, people::PeopleHost* host, bool member);
    // The same with the relic effects the signature covers given by the caller.
    int64_t sect_battle_power(const Dict& person, people::PeopleHost* host, bool member,
                              const Dict& relic_effects);
    void clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }

    // A person whose containers are more than this is hashed at every look-up.
    static constexpr size_t MARKS_LIMIT = 512;

  private:
    // The containers of the record the power was read from, at their versions then.
    using Marks = ValueMarks;
    struct Entry {
        int64_t signature = 0;
        int64_t power = 0;
        uint64_t relic = 0;
        Marks marks;
    };
    void make_room(people::PeopleHost* host);
    std::unordered_map<int64_t, Entry> entries_;
    size_t limit_ = LIMIT;
};

// The sect's total over the living, non-vacant roster people.
int64_t sect_total_battle_power(const Array& roster, SectBattlePowerCache& cache,
                                people::PeopleHost* host);
// The living roster people by power, high to low; equal power: lower registry number first.
// Each person is scored once, before the sort.
Array sorted_sect_battle_candidates(const Array& roster,
                                    const std::function<int64_t(const Dict&)>& power);
Array sorted_sect_battle_candidates(const Array& roster, SectBattlePowerCache& cache,
                                    people::PeopleHost* host,
                                    const std::string& sort_mode = "power");

}  // namespace veltmar::battle
