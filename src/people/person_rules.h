#pragma once

// The person record: one keyed Dict per person (leader, members, candidates, outsiders).
// The record has no fixed schema; a missing key reads as its default from `person_defaults`.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::people {

class PeopleHost;

// Registry numbers.
inline constexpr int64_t LEADER_REGISTRY_NO = 1;
inline constexpr int64_t OUTSIDER_REGISTRY_NO = -1;  // encounter characters, ranking figures
inline constexpr int64_t RIVAL_FIGHTER_REGISTRY_BASE = -1000;  // minus the slot
inline constexpr int64_t BATTLE_TEST_REGISTRY_BASE = 800000;

inline constexpr int SPIRIT_ROOT_BALANCE_VERSION = 2;

// Posts.
inline constexpr std::string_view LEADER_POST = "掌门";
inline constexpr std::string_view EXTERNAL_HALL_POST = "外务堂执事";
inline constexpr std::string_view INNER_HALL_POST = "内务堂执事";
inline constexpr std::string_view LEADER_GUARD_POST = "宗门亲传";
inline constexpr std::string_view LEGACY_LEADER_GUARD_POST = "掌门护法";
inline constexpr std::array<std::string_view, 8> MEMBER_POSTS = {
    "外门弟子", "内门弟子", "亲传弟子", "执事", "护法", "长老", "掌门", "太上长老"};

inline constexpr std::string_view GENDER_MALE = "男";
inline constexpr std::string_view GENDER_FEMALE = "女";

// The six attribute keys, in display order, and the four combat ones.
inline constexpr std::array<std::string_view, 6> ATTRIBUTE_KEYS = {
    "initiative", "comprehension", "vitality", "attack", "defense", "speed"};
inline constexpr std::array<std::string_view, 4> COMBAT_ATTRIBUTE_KEYS = {"vitality", "attack",
                                                                          "defense", "speed"};

// Keys copied into `deceased_frozen_stats` at death.
inline constexpr std::array<std::string_view, 14> FROZEN_STAT_KEYS = {"martial_exp",
                                                                      "jianghu_level_index",
                                                                      "jianghu_sublevel_index",
                                                                      "dharma_level",
                                                                      "dharma_level_index",
                                                                      "comprehension",
                                                                      "initiative",
                                                                      "vitality",
                                                                      "attack",
                                                                      "defense",
                                                                      "speed",
                                                                      "lifespan",
                                                                      "age",
                                                                      "age_months"};

// Defaults of the record's keys: what a missing key reads as. Keys that are meaningful
// only when present (`breakthrough_gate_step`, `cultivation_bank_model`, `id`, the
// encounter and ranking keys) are not listed.
const Dict& person_defaults();

// A fresh record holding every default (deep copy, never shared).
Dict make_person();

// Identity: both non-empty, and equal registry numbers when both are positive; otherwise
// only records equal key by key are the same person.
bool same_person_identity(const Dict& a, const Dict& b);

bool is_person_deceased(const Dict& person);
bool is_person_vacant(const Dict& person);
// The host's leader record, or anybody whose `member_post` is 掌门.
bool is_leader_person(const Dict& person, PeopleHost* host = nullptr);
// The same, with the person's post already read.
bool is_leader_person(const Dict& person, std::string_view member_post, PeopleHost* host);
int64_t person_registry_no(const Dict& person);

// Creates or migrates `stat_growth_factors` and stamps the balance version. Draws come
// from the host's generator; without a host every personal roll is 1.0.
void ensure_stat_growth_factors(Dict person, PeopleHost* host);
// Load-time migration of a living person's spirit-root effects.
void migrate_person_spirit_root_balance(Dict person, PeopleHost* host);
// Guarantees the leader a great longevity talent (the first tier-4 lifespan talent of the
// catalogue). The trait-entry repair runs first through the host.
void ensure_leader_longevity(Dict leader, PeopleHost* host);

}  // namespace veltmar::people
