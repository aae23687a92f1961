/*
 * Gives a world actor's person record one item for each unlocked slot kind, then refinement stars
 * for the kinds it holds. Each item gets its own effective step: the actor's step less a supply
 * gap, a lag by priority and a small roll. Tier, stage and quality follow from that step, while
 * the same roll picks family, substat and name variant. The star function reads the two lists the
 * item function writes, so it has to run after it for the stars to match the new kinds.
 */
#include "tianji/tianji_equipment_rules.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/battle_actor_balance_rules.h"
#include "core/int_math.h"
#include "people/cultivation_rules.h"
#include "people/equipment_name_catalog.h"
#include "people/equipment_rules.h"

namespace veltmar::tianji {

namespace {

// Row 0 serves actors without a sect; the rest use rows 1 to 3 by cohort, so cohort 2 reads row 3
// and larger values are held there.
const std::array<int, 8>& lags_for(const Dict& actor) {
    const TianjiCatalog& c = catalog();
    if (actor.get_int("sect", -1) < 0) return c.lags[0];
    return c.lags[static_cast<size_t>(std::clamp<int64_t>(actor.get_int("cohort", 0), 0, 2) + 1)];
}

std::string preferred_kind(const std::string& archetype) {
    if (archetype == "guard" || archetype == "durable") return "armor";
    if (archetype == "swift") return "boots";
    return "artifact";
}

}  // namespace

void equip_world_person(const TianjiSystem& system, Dict person, const Dict& actor,
                        int front_training) {
    const std::string id = actor.get_string("id");
    const int step = static_cast<int>(std::clamp<int64_t>(actor.get_int("step", 0), 0, MAX_STEP));
    const int64_t gear = actor.get_int("gear", 0);
    const int64_t realm = std::clamp<int64_t>(person.get_int("jianghu_level_index", 0), 0, 7);

    std::unordered_map<std::string, Dict> remembered;
    // Collected before the lists are replaced at the end. emplace keeps the first item of a kind,
    // so a later duplicate is dropped.
    for (const char* list : {"equipment", "martial_arts"})
        for (const Value& v : person.get_array(list)) {
            const Dict item = v.as_dict();
            if (!item.empty()) remembered.emplace(people::personal_item_kind(item), item);
        }
    Array equipment;
    Array arts;

    // Unlocked kinds by priority: the preferred one first, the rest by their rolls.
    std::vector<const people::EquipmentSlotDef*> unlocked;
    for (const people::EquipmentSlotDef& slot : people::equipment_slot_defs())
        if (slot.unlock_realm <= realm) unlocked.push_back(&slot);
    const std::string preferred = preferred_kind(person.get_string("talent_archetype"));
    const RollDef& priority_roll = catalog().roll("priority");
    std::vector<std::pair<int64_t, std::string>> ranked;
    bool has_preferred = false;
    for (const auto* slot : unlocked) {
        if (slot->kind == preferred) {
            has_preferred = true;
            continue;
        }
        // The count is fixed at 0 here, unlike in the loadout roll, so a change of gear rerolls
        // the items but not their priority.
        ranked.emplace_back(
            system.event_roll(id, priority_roll.event + slot->kind, 0, priority_roll.limit),
            slot->kind);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> priority;
    if (has_preferred) priority.push_back(preferred);
    for (const auto& [roll, kind] : ranked) priority.push_back(kind);

    const std::array<int, 8>& lags = lags_for(actor);
    const RollDef& loadout_roll = catalog().roll("loadout");
    // The gap is 90 up to step 150 and shrinks evenly to 20 at step 189.
    int64_t supply = round_to_int(90.0 - 70.0 * std::clamp((step - 150) / 39.0, 0.0, 1.0));
    // Keeps the gap from swallowing low steps: at step 60 it is 35 instead of 90, which leaves 25
    // before lag and roll.
    supply = std::min<int64_t>(supply, std::max(0, step - 25));
    for (const auto* slot : unlocked) {
        const std::string& kind = slot->kind;
        const size_t position = static_cast<size_t>(
            std::find(priority.begin(), priority.end(), kind) - priority.begin());
        const int64_t r =
            system.event_roll(id, loadout_roll.event + kind, gear, loadout_roll.limit);
        int64_t item_step =
            std::max<int64_t>(0, step - supply - lags[std::min<size_t>(position, 7)] - r % 7);
        // An item at 20 with two stars moves to 26. The roll r is untouched, so a lifted item
        // keeps its family, substat and name variant while tier, stage or quality may rise.
        if (position + 1 < priority.size())
            item_step = std::min<int64_t>(step, item_step + 3 * front_training);
        const people::CultivationIndices idx = people::cultivation_indices_from_step(item_step);
        const int tier = idx.realm + 1;
        // Stage goes from 1 to 10 over sublevels 0 to 8 in tier 1, and over 0 to 29 in the higher
        // tiers.
        const int stage = tier == 1 ? 1 + static_cast<int>(round_to_int(idx.sublevel * 9.0 / 8.0))
                                    : 1 + static_cast<int>(round_to_int(idx.sublevel * 9.0 / 29.0));
        // One quality for every 43 steps: 100 gives 1 + 2 = 3, and 215 or more stays at 6.
        const int quality = static_cast<int>(std::clamp<int64_t>(1 + item_step / 43, 1, 6));
        // Besides the kind and its slot, these four numbers decide the whole item. A new input
        // that alters items must join them, or records made before the change would be kept as
        // they are.
        const std::string signature = std::to_string(r) + "|" + std::to_string(tier) + "|" +
                                      std::to_string(stage) + "|" + std::to_string(quality);
        Array& list = people::personal_item_list_key(kind) == "martial_arts" ? arts : equipment;
        auto kept = remembered.find(kind);
        if (kept != remembered.end() && kept->second.get_string("tianji_signature") == signature) {
            list.push_back(kept->second);
            continue;
        }
        const std::vector<std::string>& allowed = people::equipment_allowed_substats(kind);
        const std::string substat =
            allowed.empty() ? std::string() : allowed[static_cast<size_t>(r) % allowed.size()];
        double value = 0.0;
        if (!substat.empty()) {
            const people::SubstatRange range = people::equipment_substat_value_range(
                substat, quality, false, tier, stage, slot->main_stat);
            // Lands between 45 and 90 percent of the range: r = 50 gives 0.49, so a range of 10 to
            // 20 yields 14.9, stored as 15 unless the stat is a rate.
            value =
                range.min + (range.max - range.min) * (0.45 + static_cast<double>(r % 46) / 100.0);
            if (!people::equipment_stat_is_rate(substat))
                value = static_cast<double>(round_to_int(value));
        }
        const int family = static_cast<int>(r % (people::equipment_family_max(kind) + 1));
        Dict item =
            people::make_personal_item(kind, tier, stage, family, false, substat, quality, value);
        item.set("name_variant", r % 3);
        item.set("source", "battle_npc");
        item.set("tianji_signature", signature);
        people::refresh_equipment_name(item);
        people::normalize_personal_equipment_entry(item);
        list.push_back(item);
    }
    person.set("equipment", equipment);
    person.set("martial_arts", arts);
}

void apply_world_refinement(const TianjiSystem& system, Dict person, const Dict& actor) {
    const std::string id = actor.get_string("id");
    const int64_t step = std::clamp<int64_t>(actor.get_int("step", 0), 0, MAX_STEP);
    const RollDef& refinement = catalog().roll("refinement");
    Dict stars;
    for (const char* list : {"equipment", "martial_arts"})
        for (const Value& v : person.get_array(list)) {
            const std::string kind = people::personal_item_kind(v.as_dict());
            // With a roll of 10 the training is 0.82, so step 180 gives 10 * 0.82 = 8.2, floored
            // to 8 stars. The count of 0 keeps the training the same when gear changes.
            const double training = 0.72 + static_cast<double>(system.event_roll(
                                               id, refinement.event + kind, 0, refinement.limit)) /
                                               100.0;
            stars.set(kind, std::clamp<int64_t>(static_cast<int64_t>(std::floor(
                                                    static_cast<double>(step) / 18.0 * training)),
                                                0, 12));
        }
    person.set("facility_refinement", stars);
    person.set("npc_refinement_version", battle::BattleActorBalance::REFINEMENT_VERSION);
}

}  // namespace veltmar::tianji
