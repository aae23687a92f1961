/*
 * Builds a computer-run fighter from a rank and an identity string, then adds context bonuses to
 * finished battle figures. Rolls are hashes of the identity plus a tag, so the same inputs give
 * the same fighter and a changed tag rerolls that one trait. `apply` settles the identity,
 * quality, attributes and experience in that order, then hands over to `equip` and
 * `ensure_refinement`, which read what it has stored on the person. The context it stores is later
 * what `combat_profile` checks. Results are written through a `Dict` passed by value, so callers
 * count on it being a shared handle. The lookup and growth hooks are process-wide and used for the
 * `xunyuan` context alone.
 */
#include "battle/battle_actor_balance_rules.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "battle/battle_catalog.h"
#include "core/int_math.h"
#include "core/stable_hash.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/equipment_name_catalog.h"
#include "people/equipment_rules.h"
#include "people/fixed_talent_rules.h"
#include "people/lifespan_rules.h"
#include "people/person_rules.h"
#include "people/portrait_rules.h"
#include "people/sect_identity_rules.h"

namespace veltmar::battle {

namespace {

// One row per realm index 0 to 7, with columns in the order of `PROFILE_KEYS`; the two must be
// changed together. The figures are fractions and are cut by a quality factor before use.
constexpr double WORLD_COMBAT_BONUSES[8][6] = {
    {0.08, 0.06, 0.03, 0.02, 0.0, 0.0},   {0.12, 0.1, 0.05, 0.04, 0.005, 0.02},
    {0.18, 0.14, 0.08, 0.06, 0.01, 0.04}, {0.25, 0.2, 0.11, 0.08, 0.015, 0.06},
    {0.32, 0.26, 0.14, 0.1, 0.02, 0.08},  {0.4, 0.32, 0.17, 0.13, 0.025, 0.1},
    {0.5, 0.39, 0.21, 0.16, 0.03, 0.12},  {0.6, 0.46, 0.25, 0.2, 0.04, 0.15}};
constexpr const char* PROFILE_KEYS[6] = {"hp", "damage", "defense", "speed", "crit", "crit_damage"};
constexpr const char* BODY_KEYS[4] = {"vitality", "attack", "defense", "speed"};
// Indexed by quality 0 to 4. Entry 0 is a placeholder, since the floor is applied just to
// qualities above 0.
constexpr int DHARMA_FLOOR_BASE[5] = {0, 300, 500, 700, 900};
// Refinement kinds and the realm from which each can be refined.
constexpr const char* REFINE_KINDS[8] = {"artifact",     "martial_art", "armor", "crown",
                                         "heart_mirror", "talisman",    "boots", "accessory"};
// Parallel to `REFINE_KINDS` and counted from 1, while realm indexes start at 0: armor's 3 is met
// from realm index 2 on.
constexpr int REFINE_SLOT_REALMS[8] = {1, 1, 3, 4, 5, 6, 7, 8};

int64_t h(const std::string& text) {
    return veltmar::stable_hash(text);
}

// The realm tables have eight entries, so every index taken from a person or caller passes through
// here first.
int64_t clamp_realm(int64_t r) {
    return std::clamp<int64_t>(r, 0, 7);
}

// A function-local static is built on first use, so a setter may run during start-up in any order.
// It is empty until set, which `apply` tests before calling it.
BattleActorBalance::DesignedIdentityLookup& designed_identity_lookup() {
    static BattleActorBalance::DesignedIdentityLookup lookup;
    return lookup;
}

XunyuanGrowthHooks& growth_hooks() {
    static XunyuanGrowthHooks hooks;
    return hooks;
}

// A missing or wrongly typed record gives an empty `Dict`, so callers test `empty()` and fall back
// to the person's present rank.
Dict growth_origin(const Dict& person) {
    const Value* o = person.find("xunyuan_growth_origin");
    return o && o->is_dict() ? o->as_dict() : Dict();
}

}  // namespace

void BattleActorBalance::set_designed_identity_lookup(DesignedIdentityLookup lookup) {
    designed_identity_lookup() = std::move(lookup);
}

void set_xunyuan_growth_hooks(XunyuanGrowthHooks hooks) {
    growth_hooks() = std::move(hooks);
}

int64_t BattleActorBalance::stable_hash(std::string_view text) {
    return veltmar::stable_hash(text);
}

// An unlisted context yields an empty profile, which `apply_combat_stats` takes as "change
// nothing". Example: realm 3 has an hp bonus of 0.25, giving 0.0875 at quality 0 and 0.1625 at any
// other quality.
Dict BattleActorBalance::combat_profile(const Dict& person) {
    std::string ctx = person.get_string("battle_balance_context");
    if (ctx != "sect" && ctx != "xuhai" && ctx != "xunyuan" && ctx != "treasure" &&
        ctx != "tournament")
        return Dict();
    int64_t realm = clamp_realm(person.get_int("jianghu_level_index", 0));
    double factor = people::dharma_level_for_person(person) == 0 ? 0.35 : 0.65;
    Dict out;
    for (int i = 0; i < 6; ++i) out.set(PROFILE_KEYS[i], WORLD_COMBAT_BONUSES[realm][i] * factor);
    return out;
}

void BattleActorBalance::apply_combat_stats(const Dict& person, Dict stats) {
    Dict p = combat_profile(person);
    if (p.empty()) return;
    // Multiplies and rounds to a whole number: 1000 health with a 0.0875 bonus becomes 1000 *
    // 1.0875 * 1.03, so 1120. The result replaces the input, so a second call on the same stats
    // would compound it.
    auto scale = [&](const char* key, const char* bonus) {
        stats.set(key, static_cast<double>(round_to_int(stats.get_float(key, 0.0) *
                                                        (1.0 + p.get_float(bonus)) * 1.03)));
    };
    scale("health_value", "hp");
    scale("artifact_damage", "damage");
    scale("battle_defense", "defense");
    // These stats are summed with their bonus, without the 1.03 or any rounding, as rounding would
    // wipe out small fractions.
    auto add = [&](const char* key, const char* bonus) {
        stats.set(key, stats.get_float(key, 0.0) + p.get_float(bonus));
    };
    add("artifact_speed_percent", "speed");
    add("crit_chance", "crit");
    add("crit_damage_percent", "crit_damage");
}

double BattleActorBalance::formation_shield_bonus(int64_t realm) {
    return WORLD_FORMATION_SHIELD[clamp_realm(realm)] * 0.35;
}

// The roll is a percentage from 0.00 to 99.99 in steps of 0.01. The chances are stacked bands: the
// prodigy band comes first and the outstanding band starts where it ends. At tiers 6 and 7, a
// separate hash lifts about one outstanding fighter in three from 1 to 2.
int BattleActorBalance::encounter_dharma(int64_t realm, std::string_view identity) {
    int64_t tier = clamp_realm(realm);
    std::string id(identity);
    if (tier == 7 && id.rfind("执雷真官|", 0) == 0) return 3;
    double roll = static_cast<double>(h(id + "|aptitude") % 10000) / 100.0;
    if (roll < PRODIGY_CHANCE[tier]) return 3;
    if (roll < PRODIGY_CHANCE[tier] + OUTSTANDING_CHANCE[tier])
        return (tier >= 6 && h(id + "|outstanding") % 3 == 0) ? 2 : 1;
    return 0;
}

// Quality follows the position `s`, counted from 0: prodigies first, then the outstanding, then 0.
// The `n - 1` bound keeps the last position out of the outstanding band. With one prodigy, two
// outstanding and `n` of 3, position 0 gets 3, position 1 gets 1 and position 2 gets 0.
int BattleActorBalance::roster_dharma(int64_t r, int64_t s, int64_t n, bool f,
                                      std::string_view identity) {
    if (r < 2) return 0;
    std::string id(identity);
    int64_t prodigies = 0;
    // A chance of 10 in 1000 at realm 6 and 20 in 1000 above it, hashed from the identity, so
    // repeated calls for one roster agree on whether it has a prodigy.
    if (r >= 6 && !id.empty() && f)
        prodigies = h(id + "|rare-prodigy") % 1000 < (r == 6 ? 10 : 20) ? 1 : 0;
    if (r == 7 && f && id == "guiyi_26") prodigies = 1;
    int64_t outstanding = ROSTER_OUTSTANDING[clamp_realm(r)];
    if (s < prodigies) return 3;
    if (s < std::min(n - 1, prodigies + outstanding)) return (r >= 6 && s % 3 == 0) ? 2 : 1;
    return 0;
}

// A negative `dharma_override` means the quality is rolled; otherwise it is used, capped at 4.
// Gear, skills, attributes and experience already on the person are replaced, and with `equipped`
// false both item lists stay empty.
void BattleActorBalance::apply(people::PeopleHost* host, Dict person, std::string_view context,
                               std::string_view identity_in, int dharma_override, bool equipped) {
    std::string identity(identity_in);
    std::string ctx(context);
    bool xunyuan = ctx == "xunyuan";
    Dict origin;
    Array designed_innate;
    if (xunyuan && designed_identity_lookup()) {
        // A designed opponent keeps its authored tier and, after the rules below, its
        // authored attributes; its rolls are seeded by the roster name.
        std::string profile_id = person.get_string("xunyuan_combat_profile");
        Dict designed = designed_identity_lookup()(person);
        if (!designed.empty()) {
            identity = "fate-roster|" + profile_id;
            // A designed record without a tier gives 0, not a roll, because the override is no
            // longer negative.
            dharma_override = static_cast<int>(designed.get_int("dharma", 0));
            designed_innate = designed.get_array("innate");
        }
    }
    if (xunyuan) {
        origin = growth_origin(person);
        std::string seed = origin.get_string("seed");
        // A seed kept in the origin wins over both the caller's identity and the roster name, so a
        // person met again keeps the same rolls.
        if (!seed.empty()) identity = seed;
        // The growth stamps the origin of a person met for the first time and moves the
        // realm on by the game time passed.
        if (growth_hooks().prepare) {
            growth_hooks().prepare(host, person, identity);
            // Read again because the hook may have just stamped the origin. The realm is likewise
            // read from the person after this block, so it includes any growth.
            origin = growth_origin(person);
        }
    }
    int64_t realm = clamp_realm(person.get_int("jianghu_level_index", 0));
    // Realm 0 has sublevels 0 to 8 and the others 0 to 29; the progress fraction below divides by
    // the same limits.
    int64_t sub_max = realm == 0 ? 8 : 29;
    int64_t sub = std::clamp<int64_t>(person.get_int("jianghu_sublevel_index", 0), 0, sub_max);
    // Quality is rolled against the realm at origin, so a person who has since risen is not judged
    // by the chances of a higher realm.
    int64_t innate_realm =
        xunyuan && !origin.empty() ? clamp_realm(origin.get_int("realm", realm)) : realm;
    int dharma = dharma_override >= 0 ? std::min(dharma_override, 4)
                                      : encounter_dharma(innate_realm, identity);
    person.set("jianghu_level_index", realm);
    person.set("jianghu_sublevel_index", sub);
    person.set("jianghu_level", people::jianghu_full_label(realm, sub));
    person.set("dharma_level", dharma);
    person.set("dharma_level_index", dharma);
    person.set("combat_quality", people::dharma_quality_title(person));
    person.set("battle_balance_version", VERSION);
    person.set("battle_balance_context", ctx);
    // `ensure_refinement` takes its identity from this field and does nothing when it is empty.
    person.set("battle_balance_seed", identity);
    std::string post = person.get_string("member_post");
    if (!post.empty()) people::apply_sect_identity(person, post, SectBattleCatalog::rivals());
    person.set("spirit_root_balance_version", int64_t{people::SPIRIT_ROOT_BALANCE_VERSION});
    Dict factors;
    // Nine steps from 0.96 to 1.04; a remainder of 5 gives 1.01.
    for (const char* key : BODY_KEYS)
        factors.set(key, 0.96 + static_cast<double>(h(identity + "|" + key) % 9) * 0.01);
    person.set("stat_growth_factors", factors);

    // The person is put at the origin rank while attributes are worked out, because the stat and
    // clamp helpers are handed the person itself. The present rank is restored after the
    // attributes, so no early exit may be added in between.
    int64_t attr_realm = realm, attr_sub = sub;
    if (xunyuan && !origin.empty()) {
        attr_realm = clamp_realm(origin.get_int("realm", realm));
        attr_sub = std::clamp<int64_t>(origin.get_int("sub", sub), 0, attr_realm == 0 ? 8 : 29);
        person.set("jianghu_level_index", attr_realm);
        person.set("jianghu_sublevel_index", attr_sub);
    }
    double progress = static_cast<double>(attr_sub) / (attr_realm == 0 ? 8.0 : 29.0);
    for (const char* key : BODY_KEYS) {
        double value =
            static_cast<double>(people::cultivation_stat_for_level(person, key, host, true));
        // Quality sets a minimum, never a cut. Example: quality 3, origin realm 6 and sublevel 29
        // give 700 + 2 * 35 + 18 = 788, or about 693 for speed, plus a hashed 0 to 12. A
        // cultivation value above that stands.
        if (dharma > 0) {
            bool high = dharma >= 3;
            double floor =
                DHARMA_FLOOR_BASE[std::min(dharma, 4)] +
                static_cast<double>(std::max<int64_t>(0, innate_realm - (high ? 4 : 2))) *
                    (high ? 35.0 : 22.0) +
                progress * 18.0;
            if (std::string_view(key) == "speed") floor *= 0.88;
            value =
                std::max(value, floor + static_cast<double>(h(identity + "|elite|" + key) % 13));
        }
        person.set(key, people::clamped_base_attribute_value(person, key, round_to_int(value)));
    }
    // Initiative and comprehension derive from the attack and defense just stored, so this must
    // follow the loop: 700 attack gives 560 initiative, and 700 defense gives 588 comprehension.
    person.set("initiative",
               people::clamped_base_attribute_value(
                   person, "initiative", round_to_int(person.get_float("attack", 1.0) * 0.8)));
    person.set("comprehension",
               people::clamped_base_attribute_value(
                   person, "comprehension", round_to_int(person.get_float("defense", 1.0) * 0.84)));
    // Comes after the derived pair, which the 0.8 and 0.84 ratios could otherwise leave below 900.
    if (dharma >= 4)
        for (std::string_view key : people::SIX_ATTRIBUTE_KEYS)
            person.set(key, std::max<int64_t>(person.get_int(key, 0), 900));
    // Authored values go in last and unclamped, replacing even the 900 minimum. A list of any
    // other length is ignored as a whole; its order is that of `SIX_ATTRIBUTE_KEYS`.
    if (designed_innate.size() == people::SIX_ATTRIBUTE_KEYS.size())
        for (size_t i = 0; i < people::SIX_ATTRIBUTE_KEYS.size(); ++i)
            person.set(people::SIX_ATTRIBUTE_KEYS[i],
                       designed_innate.get_int(static_cast<int64_t>(i)));
    person.set("jianghu_level_index", realm);
    person.set("jianghu_sublevel_index", sub);

    int step = people::small_level_from_indices(realm, sub);
    // The share runs from 0.18 to 0.84 of the current step, so the person is always partway
    // through it and not ready to break through, as the flags below say.
    double share = 0.18 + static_cast<double>(h(identity + "|progress") % 67) / 100.0;
    person.set(
        "martial_exp",
        people::cultivation_exp_for_step(step) +
            round_to_int(static_cast<double>(people::cultivation_rank_exp_for_step(step)) * share));
    person.set("cultivation_bank_model", false);
    person.set("breakthrough_ready", false);
    person.erase("breakthrough_gate_step");
    // `equip` appends to the lists it finds, so without this a second `apply` would double the
    // gear.
    person.set("equipment", Array());
    person.set("martial_arts", Array());
    if (equipped) equip(person, identity);
    // Dropping the version forces new stars; with the old one in place `ensure_refinement` could
    // return at once. It must run after `equip`, since it picks among the items carried.
    person.erase("npc_refinement_version");
    ensure_refinement(person);
    person.set("role_template_background_path", people::role_template_background_path(person));
    people::apply_fixed_talents(person, person.get_string("talent_archetype"));
    // Runs last, so the growth hook sees the finished person at the present rank.
    if (xunyuan && growth_hooks().apply) growth_hooks().apply(host, person, identity);
}

// Makes one item for each slot unlocked at the person's realm, with its grade set by the quality
// already stored on the person.
void BattleActorBalance::equip(Dict person, std::string_view identity_in) {
    std::string identity(identity_in);
    int64_t realm = clamp_realm(person.get_int("jianghu_level_index", 0));
    int quality = people::dharma_level_for_person(person);
    Array equipment = person.get_array("equipment");
    Array arts = person.get_array("martial_arts");
    for (const people::EquipmentSlotDef& slot : people::equipment_slot_defs()) {
        if (slot.unlock_realm > realm) continue;
        const std::string& kind = slot.kind;
        // This one hash also drives the roll, substat, percentile, family and name variant, so
        // those traits move together; changing its tag rerolls them all.
        int64_t seed = h(identity + "|equipment|" + kind);
        int64_t roll = seed % 100;
        int64_t stage_hash = h(identity + "|stage|" + kind);
        int64_t quality_hash = h(identity + "|quality|" + kind);
        int major, minor, sub_tier;
        double percentile;
        if (quality == 0) {
            // Ordinary fighters may lag behind their realm: 20% by two tiers, 50% by one, 30% not
            // at all, but never below tier 1. At realm 3 a roll of 45 gives tier 3 instead of 4.
            // The substat percentile runs from 0.20 to 0.70.
            int64_t drop = roll < 20 ? 2 : (roll < 70 ? 1 : 0);
            major = static_cast<int>(std::max<int64_t>(1, realm + 1 - drop));
            minor = static_cast<int>(2 + stage_hash % 7);
            sub_tier = static_cast<int>(1 + quality_hash % std::clamp<int64_t>(realm + 1, 1, 4));
            percentile = 0.20 + static_cast<double>(seed % 51) / 100.0;
        } else if (quality <= 2) {
            major = static_cast<int>(realm + 1);
            // Three in four get minor level 10 and the rest 8 or 9, with percentiles from 0.85 to
            // 1.00.
            minor = roll < 75 ? 10 : static_cast<int>(8 + seed % 2);
            sub_tier = static_cast<int>(5 + seed % 2);
            percentile = 0.85 + static_cast<double>(seed % 16) / 100.0;
        } else {
            major = static_cast<int>(realm + 1);
            minor = 10;
            sub_tier = 6;
            percentile = 0.95 + static_cast<double>(seed % 6) / 100.0;
        }
        const std::vector<std::string>& allowed = people::equipment_allowed_substats(kind);
        // A kind without substats gets an empty key and a value of 0; the test also avoids a
        // remainder by zero.
        std::string key =
            allowed.empty() ? std::string() : allowed[static_cast<size_t>(seed) % allowed.size()];
        double value = 0.0;
        if (!key.empty()) {
            people::SubstatRange range = people::equipment_substat_value_range(
                key, sub_tier, false, major, minor, slot.main_stat);
            // The percentile picks a point between the ends of the range: 0.5 of 10 to 30 gives
            // 20. Rates keep their fraction, while other stats are rounded.
            value = range.min + (range.max - range.min) * percentile;
            if (!people::equipment_stat_is_rate(key))
                value = static_cast<double>(round_to_int(value));
        }
        // The maximum is inclusive, hence the + 1.
        int family = static_cast<int>(seed % (people::equipment_family_max(kind) + 1));
        Dict item =
            people::make_personal_item(kind, major, minor, family, false, key, sub_tier, value);
        item.set("name_variant", seed % 3);
        people::refresh_equipment_name(item, identity);
        item.set("source", "battle_npc");
        people::normalize_personal_equipment_entry(item);
        (people::personal_item_list_key(kind) == "martial_arts" ? arts : equipment).push_back(item);
    }
    person.set("equipment", equipment);
    person.set("martial_arts", arts);
}

// Gives stars once per version: a matching stamp or an empty seed leaves the person untouched, so
// gear changed later keeps the old stars unless the stamp is erased.
void BattleActorBalance::ensure_refinement(Dict person) {
    std::string identity = person.get_string("battle_balance_seed");
    if (identity.empty() || person.get_int("npc_refinement_version", 0) == REFINEMENT_VERSION)
        return;
    int64_t realm = clamp_realm(person.get_int("jianghu_level_index", 0));
    int dharma = people::dharma_level_for_person(person);
    int grade = dharma >= 3 ? 2 : (dharma >= 1 ? 1 : 0);
    std::vector<std::string> kinds;
    auto consider = [&](const Array& list) {
        for (const Value& v : list) {
            std::string kind = people::personal_item_kind(v.as_dict());
            // Stars are kept per kind, so a second item of the same kind must not take another
            // place in the count.
            if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) continue;
            for (int i = 0; i < 8; ++i)
                if (kind == REFINE_KINDS[i] && REFINE_SLOT_REALMS[i] <= realm + 1)
                    kinds.push_back(kind);
        }
    };
    consider(person.get_array("equipment"));
    consider(person.get_array("martial_arts"));
    // The hashed order decides which kinds are refined, since the first `count` get stars and the
    // peaks are taken from the front too. Equal hashes keep list order.
    std::stable_sort(kinds.begin(), kinds.end(), [&](const std::string& a, const std::string& b) {
        return h(identity + "|refine|" + a) < h(identity + "|refine|" + b);
    });
    auto n = static_cast<int64_t>(kinds.size());
    // With eight kinds at realm 7, the grades 0, 1 and 2 refine 2, 5 and 7 of them.
    int64_t count;
    if (grade == 0)
        count = std::min<int64_t>(n, 1 + (realm >= 4 ? 1 : 0));
    else if (grade == 1)
        count = std::min<int64_t>(n, static_cast<int64_t>(std::ceil(n * 0.5)) + 1);
    else
        count = std::min<int64_t>(n, static_cast<int64_t>(std::ceil(n * 0.7)) + 1);
    // With more than two kinds, at least one is left without stars: three kinds at grade 2 come to
    // 3 above and are cut to 2 here.
    if (n > 2) count = std::min(count, n - 1);
    bool endgame = realm == 7 && grade == 2;
    // Stars fall between floor and cap inclusive: a cap of 10 gives 6 to 10, the endgame case 6 to
    // 12. Table caps must be at least 1, because a cap of 0 with the floor of 1 would make the
    // remainder below divide by zero.
    int64_t cap = endgame ? 12 : REFINEMENT_CAPS[grade][realm];
    int64_t floor =
        endgame ? 6 : std::max<int64_t>(1, static_cast<int64_t>(std::floor(cap * 0.65)));
    Dict stars;
    for (int64_t i = 0; i < count; ++i) {
        const std::string& kind = kinds[static_cast<size_t>(i)];
        stars.set(kind, floor + h(identity + "|stars|" + kind) % (cap - floor + 1));
    }
    if (endgame) {
        // One or two kinds at the front have their stars overwritten with 35 to 40, well past the
        // cap of 12. With nothing refined there are no peaks.
        int64_t peaks = std::min<int64_t>(count, 1 + h(identity + "|peak-count") % 2);
        for (int64_t i = 0; i < peaks; ++i) {
            const std::string& kind = kinds[static_cast<size_t>(i)];
            stars.set(kind, 35 + h(identity + "|peak-stars|" + kind) % 6);
        }
    }
    // Stored even when empty, so stars from an earlier set of gear do not linger.
    person.set("facility_refinement", stars);
    person.set("npc_refinement_version", REFINEMENT_VERSION);
}

}  // namespace veltmar::battle
