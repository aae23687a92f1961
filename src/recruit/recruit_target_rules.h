#pragma once

// Where the next recruit goes and whether the sect may take one. The seat follows one
// fixed growth plan: refill expelled seats, then open leader seats, then the thinnest
// department, then the next department due to split, last the outer-hall list. Every
// query is deterministic: nothing here draws a random number.
//
// A target (`RecruitTarget`) is a record {target_post, target_member_index,
// target_department_chain}; the index is -1 for a new seat, a place for a refill, or
// -1000 - g for guard seat g. A target taken from an expelled slot also carries the slot's
// keys (`ExpelledSlot`: kind, department, index, background_path).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "sect/sect_roster.h"

namespace veltmar::recruit {

inline constexpr int64_t GUARD_TARGET_BASE = -1000;
inline constexpr int GUARD_SEAT_COUNT = 6;

// The state's `expelled_slots` (a fresh empty list when absent or malformed).
Array expelled_slots(const sect::SectRoster& roster);
// An expelled slot a recruit can still refill: a guard slot must name a seat 0..5 that is
// unlocked; every slot needs a post. A slot that fails stays recorded (it still counts for
// unlocks) but no recruit is sent to it.
bool expelled_slot_usable(const sect::SectRoster& roster, const Dict& slot);

bool can_recruit_more_members(sect::SectRoster& roster);
bool has_empty_unlocked_department_leader(const sect::SectRoster& roster);
bool can_xunyuan_recruit_more_members(sect::SectRoster& roster);

const std::vector<std::string>& fixed_recruit_department_order();
std::string next_empty_fixed_leader_department(const sect::SectRoster& roster);
// {member_count, department} of the first plan step not yet split; empty when all are.
Dict next_fixed_split_plan(const sect::SectRoster& roster);
Dict make_fixed_department_recruit_target(sect::SectRoster& roster, std::string_view department);
Dict next_xunyuan_recruit_target(sect::SectRoster& roster);

// The guard seat a target names (-1000 - index with the guard post), else -1.
int guard_seat_for_target(std::string_view target_post, int64_t target_member_index);

// "%s|%d|%s" of post, index and chain.
std::string recruit_cache_key(std::string_view target_post, int64_t target_member_index,
                              std::string_view target_department_chain);
std::string recruit_cache_key_for(const Dict& target);

}  // namespace veltmar::recruit
