#pragma once

// The encounter button's roll: who goes (the designee, the leader in leader mode, else a
// random living member, never three times in a row), the pity counters that force a draw
// (the intro recruit, the equipment interval, the recruit interval, the red and orange
// rarities, the red soft boost, in that order of precedence) and their upkeep after each
// draw. Every draw comes from the host's generator. The counters live in the state and get
// no start values: a missing or mistyped key reads as its default.

#include <cstdint>

#include "core/value.h"

namespace veltmar {
class SeededRandom;
}
namespace veltmar::people {
class PeopleHost;
}

namespace veltmar::xunyuan {

class XunyuanFlowHost;

inline constexpr int64_t XUNYUAN_RECRUIT_MIN_INTERVAL = 6;
inline constexpr int64_t XUNYUAN_RECRUIT_MAX_INTERVAL = 10;
inline constexpr int64_t XUNYUAN_EQUIPMENT_MIN_INTERVAL = 3;
inline constexpr int64_t XUNYUAN_EQUIPMENT_MAX_INTERVAL = 5;
inline constexpr int64_t XUNYUAN_ORANGE_MIN_INTERVAL = 6;
inline constexpr int64_t XUNYUAN_ORANGE_MAX_INTERVAL = 10;
inline constexpr int64_t XUNYUAN_RED_MIN_INTERVAL = 15;
inline constexpr int64_t XUNYUAN_RED_MAX_INTERVAL = 30;
inline constexpr int64_t XUNYUAN_ORANGE_RARITY_MIN = 5;
inline constexpr int64_t XUNYUAN_RED_RARITY_MIN = 6;
inline constexpr int64_t XUNYUAN_RED_RARITY_SOFT_START = 20;
inline constexpr double XUNYUAN_RED_RARITY_SOFT_WEIGHT_STEP = 0.35;
inline constexpr int64_t XUNYUAN_RECENT_HISTORY_LIMIT = 20;
inline constexpr int64_t XUNYUAN_ACTOR_STREAK_LIMIT = 2;
inline constexpr const char* RECRUIT_TYPE_ID = "gate_guest";
inline constexpr const char* RIVAL_DUELIST_POST = "敌宗斗修";

// The orange and red intervals drawn when missing or out of bounds; the two counters
// seeded once from the older `xunyuan_since_high_rarity`.
void ensure_xunyuan_rarity_pity_state(Dict state, SeededRandom& rng);
// The equipment interval drawn when missing, out of bounds or due on the same draw as the
// recruit pity (while the sect can take a member).
void ensure_xunyuan_equipment_pity_state(Dict state, SeededRandom& rng, bool can_recruit);

// The actor of the next encounter; empty only without a leader and a candidate.
Dict xunyuan_target_person(XunyuanFlowHost& host);
void remember_xunyuan_actor(Dict state, const Dict& person);
// The person's dao heart against the one expected at its step, 0.85..1.25; 1 for nobody.
double xunyuan_dao_heart_factor(const Dict& person, people::PeopleHost* people_host);

// What one manual roll asks of the catalogue, after the upkeep the roll makes first.
struct XunyuanRollPlan {
    Dict context;
    int64_t min_rarity = 1;
    bool can_recruit = false;  // a seat is free (not: a recruit is forced)
    bool intro_due = false;
    bool equipment_forced = false;
    bool recruit_forced = false;
    bool red_forced = false;
    bool orange_forced = false;
};
XunyuanRollPlan plan_xunyuan_roll(XunyuanFlowHost& host, const Dict& person);

// One manual roll under the pity counters: a deep copy of a template, or an empty record.
// Updates the counters (the recruit and intro counters only when a template came).
Dict roll_xunyuan_template(XunyuanFlowHost& host, const Dict& person = Dict());
// The counters after a roll; nothing for an empty template.
void remember_xunyuan_template_roll(Dict state, SeededRandom& rng, const Dict& tpl);

}  // namespace veltmar::xunyuan
