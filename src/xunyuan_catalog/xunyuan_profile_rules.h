#pragma once

// The encounter person of a template and the generated combat profile that every
// encounter person and battle enemy of the catalogue carries: dharma tier, six base
// attributes, experience, talents, items and two attribute texts, all derived from name,
// role and persona by stable hashes, so the same text always gives the same person.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {

inline constexpr int PROFILE_DHARMA_CAPS[4] = {300, 500, 700, 900};
inline constexpr int PROFILE_DHARMA_BATTLE_FLOORS[4][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {300, 320, 320, 390, 440, 480, 490, 500},
    {500, 520, 530, 570, 620, 670, 690, 700},
    {700, 760, 850, 880, 890, 880, 890, 900}};
inline constexpr const char* PROFILE_TIER_NAMES[6] = {"凡品", "良品", "珍品",
                                                      "灵品", "仙品", "道品"};
inline constexpr const char* REALM_NAMES[8] = {"炼气", "筑基", "结丹", "元婴",
                                               "化神", "炼虚", "合体", "大乘"};
inline constexpr const char* REALM_PHASES[4] = {"初期", "中期", "后期", "圆满"};
inline constexpr const char* QI_RANKS[9] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};

// The hash of every generated value: the game's stable text hash.
int64_t profile_hash(std::string_view text);

// The realm text of authored encounter persons, on the ten-step scale: "炼气九层",
// "元婴圆满", "大乘中期" (realm clamped to 0..7, ranks 0-2 初期, 3-5 中期, 6-8 后期, 9+ 圆满).
std::string realm_label(int64_t realm, int64_t rank);

// Objects and omens that an authored template names in place of a person.
bool is_non_person(std::string_view name, std::string_view role);

int profile_dharma_level(std::string_view name, std::string_view role, int64_t realm);
// The six attributes at a dharma tier, in the order of PROFILE_STAT_KEYS, all distinct unless 1.
Dict profile_stats(std::string_view name, std::string_view role, int64_t realm, int64_t rank,
                   std::string_view persona, int dharma);
int64_t profile_martial_exp(int64_t realm, int64_t rank);
int64_t profile_mentorship_index(std::string_view name, std::string_view role, int64_t realm);
Array profile_traits(std::string_view name, std::string_view role, std::string_view persona,
                     int64_t realm);
std::string profile_movement_attr(std::string_view martial_art, int64_t speed);
std::string profile_cultivation_attr(int64_t comprehension, int64_t realm, int64_t rank);
// One generated item of a kind (artifact, martial_art, armor, crown, heart_mirror,
// talisman, boots, accessory), source "xunyuan_profile".
Dict profile_item(std::string_view kind, std::string_view item_name, int64_t realm, int64_t rank);
// The equipment list (artifact first, then the pieces the realm and keywords give).
Array profile_equipment(std::string_view name, std::string_view role, int64_t realm, int64_t rank,
                        std::string_view artifact);

// The generated combat profile: dharma_level, dharma_level_index, the six attributes,
// martial_exp, mentorship_index, traits, equipment, martial_arts, movement_attr,
// cultivation_attr.
Dict profile(std::string_view name, std::string_view role, int64_t realm, int64_t rank,
             std::string_view persona, std::string_view artifact, std::string_view martial_art);

// The encounter person of a template, or an empty record when the name and role read as
// an object or an omen. Realm and rank are kept as passed; `realm` is `realm_label`.
Dict encounter_person(std::string_view name, std::string_view role, std::string_view gender,
                      int64_t realm, int64_t rank, std::string_view persona,
                      std::string_view artifact, std::string_view martial_art,
                      std::string_view color);

}  // namespace veltmar::xunyuan_catalog
