#pragma once

// The visible words of personal items: base names by kind, tier and family, their three
// spellings (assets/data/equipment_names.json), the full item name, stat labels, value texts
// and the one-line bonus description.

#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::people {

// True when the kind has a name table (the eight slot kinds).
bool equipment_kind_has_names(std::string_view kind);
// The base name; tier index clamped 0..7, family 0..1; `fallback` for a kind without names.
std::string equipment_kind_name(std::string_view kind, int tier_index, int family_index,
                                std::string_view fallback = {});
// [base, first spelling, second spelling]; a base missing from the spelling table repeats.
std::vector<std::string> equipment_name_variants(std::string_view kind, int tier_index,
                                                 int family_index);
bool equipment_name_matches(std::string_view text, std::string_view kind, int tier_index,
                            int family_index);
// "[良品]照骨镜·4阶".
std::string equipment_item_name(int major, std::string_view spelling, int minor);

// Rewrites `name_variant`, `slot` and `name` of an item.
void refresh_equipment_name(Dict entry, std::string_view owner_seed = {});
// Every item of the person's `equipment` and `martial_arts`, seeded by `id`, else `name`,
// else "角色".
void refresh_person_equipment_names(Dict person);

std::string combat_bonus_desc(const Dict& combat_bonuses, std::string_view substat_key = {},
                              int substat_tier = 0, std::string_view main_stat = {},
                              double substat_value = -1.0);
// 破甲率, 生命, 法宝伤害 ...; any other key is shown as itself.
std::string combat_stat_label(std::string_view stat_key);
// "5%", "0.05%" for rates; the compact number form for flat stats.
std::string combat_value_text(std::string_view stat_key, double value);
// Rounded to `digits` decimals, shortest form, no trailing ".0".
std::string trim_float(double value, int digits = 1);

// Number of base names and of the spelling rows actually packaged (for the loading screen).
int equipment_base_name_count();
bool equipment_name_catalog_loaded();

}  // namespace veltmar::people
