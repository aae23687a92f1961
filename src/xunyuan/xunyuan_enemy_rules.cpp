/*
 * Builds a complete person record for a duel opponent out of the sparse duel record, so that the
 * host can work out its battle power like anyone else's. Missing fields fall back to fixed texts,
 * to the player's own realm, or to one item made from a description. The raw record then passes
 * through xunyuan_detail_person, and only the normalised result, with its fixed talents applied,
 * is returned. The remaining functions add the power to such a record or reduce it to a short
 * summary.
 */
#include "xunyuan/xunyuan_enemy_rules.h"

#include <algorithm>

#include "core/stable_hash.h"
#include "people/cultivation_rules.h"
#include "people/equipment_rules.h"
#include "people/fixed_talent_rules.h"
#include "people/name_rules.h"
#include "people/resource_rules.h"
#include "xunyuan/xunyuan_detail_rules.h"
#include "xunyuan/xunyuan_host.h"

namespace veltmar::xunyuan {

namespace {

std::string text_or(const Dict& battle, const char* key, const char* fallback) {
    std::string t = battle.get_string(key);
    return t.empty() ? std::string(fallback) : t;
}

}  // namespace

// A missing key or a value of another type gives an empty array, which the caller takes as the
// sign to use its fallback. The stored array is duplicated, not handed out.
Array xunyuan_battle_array(const Dict& battle, std::string_view key) {
    const Value* v = battle.find(key);
    return v && v->is_array() ? v->as_array().duplicate(true) : Array();
}

Array xunyuan_enemy_named_entries(std::string_view tier_name, std::string_view description,
                                  int64_t rarity) {
    Array out;
    if (description.empty()) return out;
    std::string kind = tier_name == "功法" ? "martial_art" : "artifact";
    int major = static_cast<int>(std::clamp<int64_t>(rarity, 1, 8));
    // The hash modulo the largest family plus one lands in 0 to that family, and the same
    // description picks the same family each time. The rarity, held to 1..8, serves as the major,
    // at minor 1.
    int family = static_cast<int>(veltmar::stable_hash(description) %
                                  (people::equipment_family_max(kind) + 1));
    Dict item = people::make_personal_item(kind, major, 1, family);
    item.set("name", std::string(description));
    item.set("source", "xunyuan_enemy_fallback");
    out.push_back(item);
    return out;
}

Dict make_battle_enemy_person(XunyuanHost& host, const Dict& person, int64_t rarity,
                              const Dict& battle) {
    Dict enemy;
    // The number is negative and differs only by rarity: rarity 3 gives -910003, so two opponents
    // of equal rarity share it.
    enemy.set("registry_no", -910000 - rarity);
    std::string gender = text_or(battle, "enemy_gender", "男");
    enemy.set("gender", gender);
    enemy.set("name", text_or(battle, "enemy_name", "拦路修士"));
    std::string role = text_or(battle, "enemy_role", "寻缘对手");
    enemy.set("xunyuan_original_role", role);
    enemy.set("post", role);
    enemy.set("member_post", role);
    enemy.set("xunyuan_affiliation", people::encounter_affiliation_label(role));
    // Without a stored realm the opponent takes the player's. The realm has to be settled before
    // the sublevel, whose upper bound depends on it: a sublevel of 20 becomes 8 in realm 0 but
    // stays 20 in realm 1.
    int64_t realm = std::clamp<int64_t>(
        battle.get_int("enemy_realm_index", person.get_int("jianghu_level_index", 0)), 0, 7);
    int64_t sub = std::clamp<int64_t>(
        battle.get_int("enemy_sublevel_index", person.get_int("jianghu_sublevel_index", 0)), 0,
        realm == 0 ? 8 : 29);
    enemy.set("jianghu_level_index", realm);
    enemy.set("jianghu_sublevel_index", sub);
    // A stored label is kept as it is, even where the indices above were clamped; only an empty
    // one is built from them.
    std::string label = battle.get_string("enemy_realm");
    if (label.empty()) label = people::jianghu_full_label(realm, sub);
    enemy.set("jianghu_level", label);
    enemy.set("registry_label", "无");
    enemy.set("xunyuan_encounter", true);
    enemy.set("persona", battle.get_string("enemy_persona"));
    if (const Value* p = battle.find("enemy_combat_profile"); p && !p->is_null())
        enemy.set("xunyuan_combat_profile", p->is_string() ? p->str() : p->debug_string());
    if (const Value* p = battle.find("enemy_balance_profile"); p && !p->is_null())
        enemy.set("xunyuan_balance_profile", p->duplicate(true));
    std::string artifact = battle.get_string("enemy_artifact");
    std::string martial_art = battle.get_string("enemy_martial_art");
    enemy.set("artifact", artifact);
    enemy.set("martial_art", martial_art);
    enemy.set("traits", xunyuan_battle_array(battle, "enemy_traits"));
    // Stored items win. The fallback makes one item from the artifact's description, and an empty
    // description leaves the list empty; the martial arts below work alike.
    Array equipment = xunyuan_battle_array(battle, "enemy_equipment");
    if (equipment.empty()) equipment = xunyuan_enemy_named_entries("法器", artifact, rarity);
    enemy.set("equipment", equipment);
    Array arts = xunyuan_battle_array(battle, "enemy_martial_arts");
    if (arts.empty()) arts = xunyuan_enemy_named_entries("功法", martial_art, rarity);
    enemy.set("martial_arts", arts);
    enemy.set("experiences", Array());
    // The duel record's figures for these four are not read: each enters normalisation as 1.
    for (const char* key : {"vitality", "attack", "defense", "speed"}) enemy.set(key, 1);
    enemy.set("initiative", battle.get_int("enemy_initiative", 1));
    enemy.set("comprehension", battle.get_int("enemy_comprehension", 1));
    enemy.set("martial_exp", battle.get_int("enemy_martial_exp", 0));
    enemy.set("mentorship_index", battle.get_int("enemy_mentorship_index", 0));
    int64_t dharma = battle.get_int("enemy_dharma_level", 0);
    enemy.set("dharma_level", dharma);
    // The index follows the dharma level unless the record has its own.
    enemy.set("dharma_level_index", battle.get_int("enemy_dharma_level_index", dharma));
    // Copied only when present, so that a missing value stays absent instead of becoming an empty
    // text.
    for (const char* key : {"movement_attr", "cultivation_attr"}) {
        std::string from = std::string("enemy_") + key;
        if (battle.has(from)) enemy.set(key, battle.get_string(from));
    }
    enemy.set("portrait_color", people::random_portrait_color(host.rng(), gender));
    // The fallback is keyed by name, role and realm label joined with "|", not by the random
    // generator that the colour above is given.
    std::string portrait = battle.get_string("enemy_portrait_card_path");
    // A stored path that names no packaged picture is not shown: the fixed portrait stands in.
    if (portrait.empty() || !host.portrait_exists(portrait))
        portrait = xunyuan_fixed_portrait_card_path(
            host, gender, enemy.get_string("name") + "|" + role + "|" + label);
    enemy.set("portrait_card_path", portrait);

    // Persona and experiences are emptied after normalisation, so nothing it may have put there
    // remains. The talents are applied to the normalised record, since that is the one returned.
    Dict normalised = xunyuan_detail_person(host, enemy);
    normalised.set("persona", "");
    normalised.set("experiences", Array());
    people::apply_fixed_talents(normalised);
    return normalised;
}

Dict make_enemy_stats(XunyuanHost& host, const Dict& person, int64_t rarity, const Dict& battle) {
    Dict enemy = make_battle_enemy_person(host, person, rarity, battle);
    // The power is computed from the finished record and then stored on it, where
    // enemy_stat_summary finds it.
    enemy.set("battle_power", host.sect_battle_power(enemy));
    return enemy;
}

int64_t battle_power_from_stats(XunyuanHost& host, const Dict& person) {
    return host.sect_battle_power(person);
}

Dict enemy_stat_summary(const Dict& enemy, int64_t battle_power) {
    Dict out;
    for (const char* key : {"vitality", "attack", "defense", "speed"})
        out.set(key, enemy.get_int(key, 0));
    out.set("battle_power", battle_power);
    return out;
}

Dict enemy_stat_summary(XunyuanHost& host, const Dict& enemy) {
    // The test is for presence, so a stored power of 0 is used as it is and not worked out again.
    return enemy_stat_summary(enemy, enemy.has("battle_power")
                                         ? enemy.get_int("battle_power", 0)
                                         : battle_power_from_stats(host, enemy));
}

}  // namespace veltmar::xunyuan
