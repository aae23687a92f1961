/*
 * Trains tournament opponents: fills a person with attributes, talents and gear, and measures the
 * outcome as battle power. apply is the entry; it rolls a quality, then either tries builds until
 * one falls near a reference build's power or hands the person to apply_solo_finalist, which
 * searches for the training level that meets a target power. Both paths build deep copies through
 * apply_candidate and merge the accepted one into the caller's person. The rolls made here come
 * from hashes of the identity text, so they repeat for the same identity.
 */
#include "challenge/tournament_training_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "battle/battle_actor_balance_rules.h"
#include "battle/battle_host.h"
#include "battle/battle_power_rules.h"
#include "battle/battle_run_factory_rules.h"
#include "core/int_math.h"
#include "core/random.h"
#include "core/stable_hash.h"
#include "people/attribute_rules.h"
#include "people/equipment_name_catalog.h"
#include "people/equipment_rules.h"
#include "people/fixed_talent_rules.h"
#include "people/talent_catalog.h"

namespace veltmar::challenge {

namespace {

constexpr const char* CONTEXT = "tournament_training";

int64_t clamp_training_realm(int64_t r) {
    return std::clamp<int64_t>(r, 0, 7);
}

// Gives each suffix a stream of its own, so an extra draw for the build cannot change the quality
// rolled for the same identity.
SeededRandom stream(const std::string& identity, const char* suffix) {
    return SeededRandom(static_cast<uint64_t>(stable_hash(identity + suffix)));
}

// Takes the first talent in pool order with exactly these two bonuses. An empty result makes
// apply_candidate leave the slot out.
Dict first_pair_talent(int tier, const std::string& a, const std::string& b) {
    for (const Value& v : people::character_trait_pool(tier)) {
        Dict def = v.as_dict();
        Dict bonuses = def.get_dict("bonuses");
        if (bonuses.size() == 2 && bonuses.has(a) && bonuses.has(b)) return def;
    }
    return Dict();
}

Dict first_single_talent(int tier, const std::string& stat) {
    for (const Value& v : people::character_trait_pool(tier)) {
        Dict def = v.as_dict();
        if (!def.has("bonuses") && def.get_string("stat") == stat) return def;
    }
    return Dict();
}

void merge_into(Dict target, const Dict& build) {
    for (const auto& [key, value] : build) target.set(key, value);
}

}  // namespace

// Adds up chances from the best quality down, so the lowest rolls are the best. If quality 3 had a
// chance of 100 and quality 2 of 400, a roll of 99 would give 3 and a roll of 100 would give 2.
int TournamentTraining::quality_from_roll(int64_t roll, int64_t round_index) {
    const int* chances = QUALITY_CHANCES[std::clamp<int64_t>(round_index, 0, 2)];
    int64_t sum = 0;
    for (int q = 3; q >= 1; --q) {
        sum += chances[q];
        if (sum > roll) return q;
    }
    return 0;
}

int TournamentTraining::quality_for(const std::string& identity, int64_t round_index) {
    SeededRandom rng = stream(identity, "|quality");
    return quality_from_roll(rng.randi_range(0, 9999), round_index);
}

int TournamentTraining::solo_final_band(int64_t roll) {
    int64_t sum = 0;
    for (int band = 0; band < 4; ++band) {
        sum += BAND_WEIGHTS[band];
        if (roll < sum) return band;
    }
    return 3;
}

// The measure both searches compare. The fighter is a throwaway without formation bonuses, which
// make_run adds later for team events.
double TournamentTraining::power(battle::BattleHost& host, const Dict& person) {
    Dict fighter = battle::SectBattleRunFactory::build_fighter(host, person, "enemy", 0);
    return battle::BattlePowerSystem::evaluate(fighter).get_float("raw", 0.0);
}

void TournamentTraining::apply(battle::BattleHost& host, Dict person, int64_t round_index,
                               const std::string& identity, bool solo) {
    int64_t round = std::clamp<int64_t>(round_index, 0, 2);
    int quality = quality_for(identity, round);
    if (solo && round == 2 && quality == 0) {
        apply_solo_finalist(host, person, identity);
        return;
    }
    int64_t realm = clamp_training_realm(person.get_int("jianghu_level_index", 0));
    Dict reference = person.duplicate(true);
    reference.set("talent_archetype", "balanced");
    char ref_id[64];
    // This id leaves out the identity, so the reference's rolls are shared by opponents of the
    // same realm and quality, for example under round-profile|3|1.
    std::snprintf(ref_id, sizeof ref_id, "round-profile|%lld|%d", static_cast<long long>(realm),
                  quality);
    apply_candidate(host, reference, round, ref_id, quality, solo);
    double centre = power(host, reference);
    Dict chosen;
    // The first try uses the plain identity and later ones add a suffix to roll a new build. With
    // a reference power of 1000, the first candidate from 800 to 1200 is taken.
    for (int attempt = 0; attempt < 12 && chosen.empty(); ++attempt) {
        Dict candidate = person.duplicate(true);
        std::string id =
            attempt == 0 ? identity : identity + "|candidate|" + std::to_string(attempt);
        apply_candidate(host, candidate, round, id, quality, solo);
        double p = power(host, candidate);
        if (p >= centre * 0.8 && p <= centre * 1.2) chosen = candidate;
    }
    // After twelve misses the reference itself is used, as it lies at the centre of its own band.
    if (chosen.empty()) chosen = reference;
    chosen.set("tournament_power_min", centre * 0.8);
    chosen.set("tournament_power_max", centre * 1.2);
    merge_into(person, chosen);
}

// Writes one complete build onto the person. A final_training of 0 or more, capped at 1, sets
// attributes, talent tier, gear and refinement by itself; a negative one leaves them to quality,
// round and realm.
void TournamentTraining::apply_candidate(battle::BattleHost& host, Dict person, int64_t round_index,
                                         const std::string& identity, int quality_in, bool solo,
                                         double final_training) {
    int64_t round = std::clamp<int64_t>(round_index, 0, 2);
    int quality = std::clamp(quality_in, 0, 3);
    int64_t realm = clamp_training_realm(person.get_int("jianghu_level_index", 0));
    bool strong = solo && quality == 0;
    bool budgeted = final_training >= 0.0;
    double b = std::clamp(final_training, 0.0, 1.0);

    // Dharma, then the balance of a battle person without gear.
    int dharma = quality == 3 ? 4 : quality == 2 ? 3 : quality == 1 ? (realm >= 5 ? 2 : 1) : 0;
    // Runs first, because the attributes, traits and gear set below must replace what it leaves on
    // the person.
    battle::BattleActorBalance::apply(host.people_host(), person, CONTEXT, identity, dharma, false);

    // Attributes, in an order shuffled by the build stream.
    int floor = dharma == 0 ? 0 : ATTRIBUTE_CAPS[dharma - 1];
    // Gifted attributes are scaled between the cap one dharma lower and this one. Quality 1 at
    // realm 6 has dharma 2, so entries 1 and 2 of the table are the limits.
    int cap = ATTRIBUTE_CAPS[dharma];
    double realm_floor = REALM_FLOORS[realm], realm_cap = REALM_CAPS[realm];
    SeededRandom rng = stream(identity, "|build");
    std::vector<std::string_view> keys(people::SIX_ATTRIBUTE_KEYS.begin(),
                                       people::SIX_ATTRIBUTE_KEYS.end());
    // The place in this order decides which attributes are strong: the first three ranks are high
    // and the last three low, except at quality 3 without a budget, where all six use the high
    // formula.
    rng.shuffle(keys);
    int64_t person_cap = people::base_attribute_cap(person);
    static constexpr double HIGH_PLAIN[3] = {0.35, 0.6, 0.8}, HIGH_GIFTED[3] = {0.1, 0.35, 0.62};
    static constexpr double HIGH_STRONG[3] = {0.65, 0.8, 0.92};
    static constexpr double LOW_RANK[3] = {0.48, 0.32, 0.18}, LOW_ROUND[3] = {0.7, 0.88, 0.96};
    static constexpr double STRONG_RANK[3] = {0.58, 0.48, 0.38};
    static constexpr double BUDGET_RANK[6] = {1.0, 0.95, 0.9, 0.7, 0.58, 0.45};
    for (int rank = 0; rank < 6; ++rank) {
        double value;
        if (budgeted) {
            // Nothing is rolled here: for a fixed identity the value grows with b alone, which
            // suits the bisection in apply_solo_finalist. At b = 0.5 the base is 153.5, and the
            // last rank gets 45 percent of it, 69.
            value = (8.0 + 291.0 * b) * BUDGET_RANK[rank];
        } else if (rank <= 2 || quality == 3) {
            double progress =
                (dharma == 0 ? HIGH_PLAIN : HIGH_GIFTED)[round] + rng.randf_range(0.0, 0.08);
            if (quality == 0) {
                // Replaces the progress rolled above. That roll has still moved the stream, so
                // removing it would change the later attributes.
                if (strong) progress = HIGH_STRONG[round] + rng.randf_range(0.0, 0.06);
                value = realm_floor + (realm_cap - realm_floor) * progress;
            } else {
                value = floor + (cap - floor) * progress;
            }
        } else {
            double base = dharma == 0 ? cap : floor;
            double share =
                LOW_RANK[rank - 3] + static_cast<double>(round) * 0.04 + rng.randf_range(0.0, 0.07);
            value = base * share * LOW_ROUND[round];
            if (quality == 0) value *= realm_cap / 300.0;
            if (strong)
                value = realm_cap * (STRONG_RANK[rank - 3] + static_cast<double>(round) * 0.05 +
                                     rng.randf_range(0.0, 0.04));
        }
        // The inner max keeps the upper bound from falling below 1, as std::clamp needs its bounds
        // in order.
        person.set(keys[static_cast<size_t>(rank)],
                   std::clamp<int64_t>(round_to_int(value), 1, std::max<int64_t>(1, person_cap)));
    }

    // Four talents from the build of the person's archetype.
    int64_t tier;
    if (budgeted) {
        tier = std::clamp<int64_t>(1 + static_cast<int64_t>(std::floor(5.0 * b)), 1, 5);
    } else {
        // Realm 4 in round 1 with quality 2 gives 1 + 1 + 0 + 2 = 4. The divisions drop fractions,
        // and the first round costs a tier.
        tier =
            std::clamp<int64_t>(1 + realm / 3 + round / 2 + quality - (round == 0 ? 1 : 0), 1, 5);
        if (strong) tier = std::min<int64_t>(5, tier + 1);
    }
    const people::FixedTalentBuild* build =
        people::fixed_talent_build(person.get_string("talent_archetype"));
    if (!build) build = people::fixed_talent_build("balanced");
    Array traits;
    if (build) {
        for (int slot = 0; slot < 4; ++slot) {
            // Talents weaken by one tier per slot and stop at 0: tier 3 gives 3, 2, 1, 0.
            int slot_tier = static_cast<int>(std::clamp<int64_t>(tier - slot, 0, 5));
            Dict def = slot == 0
                           ? first_pair_talent(slot_tier, build->pair_first, build->pair_second)
                           : first_single_talent(slot_tier, build->slot_stats[slot - 1]);
            if (!def.empty()) traits.push_back(people::make_fixed_trait_entry(def, slot_tier));
        }
    }
    person.set("traits", traits);

    // Gear for every slot the realm opens.
    Array equipment, arts;
    static constexpr int STAGE[3] = {2, 5, 9}, STRONG_STAGE[3] = {4, 7, 10};
    for (const people::EquipmentSlotDef& slot : people::equipment_slot_defs()) {
        if (slot.unlock_realm > realm) continue;
        const std::string& kind = slot.kind;
        // One hash per gear kind settles the stage shift, substat, value, family and name variant,
        // so gear takes nothing from rng and does not depend on the order of the slots.
        int64_t h = stable_hash(identity + "|gear|" + kind);
        int64_t stage, sub_tier;
        if (budgeted) {
            // At b = 0.5 the stage is 6 before the hash shift and the sub tier is 4. At b = 1 they
            // come to 11 and 7, which the clamps below bring to 10 and 6.
            stage = 1 + static_cast<int64_t>(std::floor(10.0 * b)) - h % 2;
            sub_tier = 1 + static_cast<int64_t>(std::floor(6.0 * b));
        } else if (strong) {
            stage = STRONG_STAGE[round] - h % 2;
            sub_tier = std::min<int64_t>(6, 2 + round + realm / 3 - (round == 0 ? 1 : 0) + 1);
        } else {
            stage = STAGE[round] + quality - h % 2;
            sub_tier = 2 + round + realm / 3 + quality - (round == 0 ? 1 : 0);
        }
        stage = std::clamp<int64_t>(stage, 1, 10);
        sub_tier = std::clamp<int64_t>(sub_tier, 1, 6);
        int major = static_cast<int>(realm + 1);
        const std::vector<std::string>& allowed = people::equipment_allowed_substats(kind);
        std::string key =
            allowed.empty() ? std::string() : allowed[static_cast<size_t>(h) % allowed.size()];
        double value = 0.0;
        if (!key.empty()) {
            people::SubstatRange range =
                people::equipment_substat_value_range(key, static_cast<int>(sub_tier), false, major,
                                                      static_cast<int>(stage), slot.main_stat);
            // For a range of 10 to 30 and h % 21 = 10, the value is 10 + 20 * 0.75 = 25.
            value =
                range.min + (range.max - range.min) * (0.65 + static_cast<double>(h % 21) / 100.0);
            if (!people::equipment_stat_is_rate(key))
                value = static_cast<double>(round_to_int(value));
        }
        int family = static_cast<int>(h % (people::equipment_family_max(kind) + 1));
        Dict item = people::make_personal_item(kind, major, static_cast<int>(stage), family, false,
                                               key, static_cast<int>(sub_tier), value);
        item.set("name_variant", h % 3);
        people::refresh_equipment_name(item, identity);
        item.set("source", "battle_npc");
        people::normalize_personal_equipment_entry(item);
        (people::personal_item_list_key(kind) == "martial_arts" ? arts : equipment).push_back(item);
    }
    person.set("equipment", equipment);
    person.set("martial_arts", arts);

    if (budgeted) {
        int64_t top = (realm + 1) * 5;
        // Refinement starts above b = 0.35 and is full at b = 1. At realm 7 the top is 40, so b =
        // 0.675 gives 20 stars to each kind of gear held.
        int64_t stars = std::clamp<int64_t>(
            round_to_int(std::max(0.0, b - 0.35) / 0.65 * static_cast<double>(top)), 0, top);
        Dict refinement;
        for (const Array* list : {&equipment, &arts})
            for (const Value& v : *list)
                refinement.set(people::personal_item_kind(v.as_dict()), stars);
        person.set("facility_refinement", refinement);
        person.set("npc_refinement_version",
                   int64_t{battle::BattleActorBalance::REFINEMENT_VERSION});
    }

    person.set("combat_quality", QUALITY_NAMES[quality]);
    person.set("tournament_quality", quality);
    // Names the attempt that was built, so after retries it carries the suffix, as in
    // 77|1|0|candidate|2.
    person.set("tournament_build_seed", identity);
}

void TournamentTraining::apply_solo_finalist(battle::BattleHost& host, Dict person,
                                             const std::string& identity) {
    int64_t realm = clamp_training_realm(person.get_int("jianghu_level_index", 0));
    SeededRandom rng = stream(identity, "|solo-final-training");
    int band = solo_final_band(rng.randi_range(0, 99));
    double centre = REALM_CENTRES[realm];
    double target = rng.randf_range(centre * BAND_LOW[band], centre * BAND_HIGH[band]);
    double low = 0.0, high = 1.0;
    Dict closest;
    double closest_gap = 0.0;
    // Halves the range of b twelve times under one identity, so the training level is all that
    // differs between builds. If b = 0.5 is too weak, 0.75 comes next.
    for (int step = 0; step < 12; ++step) {
        double mid = (low + high) * 0.5;
        Dict candidate = person.duplicate(true);
        apply_candidate(host, candidate, 2, identity, 0, true, mid);
        double p = power(host, candidate);
        double gap = std::fabs(p - target);
        // Talent tier and gear stage move in steps, so power can jump past the target and the last
        // build need not be the best. The nearest one is kept.
        if (closest.empty() || gap < closest_gap) {
            closest = candidate;
            closest_gap = gap;
        }
        if (p < target)
            low = mid;
        else
            high = mid;
    }
    closest.set("tournament_final_band", band);
    closest.set("tournament_final_target", target);
    // Leaves a tenth of slack at either end. With a centre of 1000 and a band from 0.9 to 1.1, the
    // limits would be 810 and 1210.
    closest.set("tournament_power_min", 0.9 * BAND_LOW[band] * centre);
    closest.set("tournament_power_max", 1.1 * BAND_HIGH[band] * centre);
    merge_into(person, closest);
}

}  // namespace veltmar::challenge
