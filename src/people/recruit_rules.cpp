/*
 * Builds whole person records from random draws: recruit candidates in three modes and the leader
 * of a new game. generate_recruit_candidate normalises the mode, draws the root and cultivation
 * step, fills the record, then adds talents and gear, applies the talent floor, rolls the innate
 * attributes and stores the evaluation. That order matters, because talents feed the innate limit
 * and both feed the evaluation. roll_leader fills a similar record but uses neither the floor nor
 * the innate roll. The draws share one generator, so adding, removing or reordering one changes
 * the people that follow from the same state.
 */
#include "people/recruit_rules.h"
#include "people/breakthrough_rules.h"

#include <algorithm>
#include <cmath>

#include "core/random.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/equipment_rules.h"
#include "people/income_rules.h"
#include "people/lifespan_rules.h"
#include "people/name_rules.h"
#include "people/people_host.h"
#include "people/person_rules.h"
#include "people/portrait_rules.h"
#include "people/spirit_root_rules.h"
#include "people/stat_row_rules.h"
#include "people/talent_catalog.h"

namespace veltmar::people {

namespace {

// Weights by spirit root index 0..7. The three root tables each add up to 100, so an entry reads
// as a percentage: index 7 has 0.001 in normal, 0.03 in high and 0.3 in special mode. The roll is
// scaled by the actual sum, so an edited table need not keep to 100.
constexpr std::array<double, 8> ROOT_WEIGHTS_NORMAL = {52.0, 30.0, 13.0,  4.0,
                                                       0.8,  0.18, 0.019, 0.001};
constexpr std::array<double, 8> ROOT_WEIGHTS_HIGH = {12.0, 28.0, 33.0, 18.0, 7.0, 1.7, 0.27, 0.03};
constexpr std::array<double, 8> ROOT_WEIGHTS_SPECIAL = {3.0, 9.0, 25.0, 31.0, 20.0, 9.0, 2.7, 0.3};
// Indexed by the distance from the lowest realm in range, not by the realm itself. With three
// realms in range the weights are 1, 3 and 5, so the highest is taken in 5 of 9 rolls. Eight
// entries allow a distance of 0..7.
constexpr std::array<double, 8> XUNYUAN_SPECIAL_RECRUIT_REALM_WEIGHTS = {1.0, 3.0,  5.0,  7.0,
                                                                         9.0, 11.0, 13.0, 15.0};
// Bounds of the innate foundation by realm 0..7, before the root bonus of up to 21 is added.
constexpr std::array<int64_t, 8> INNATE_FOUNDATION_LOWS = {18, 32, 50, 70, 90, 110, 130, 150};
constexpr std::array<int64_t, 8> INNATE_FOUNDATION_HIGHS = {42, 65, 90, 115, 145, 170, 195, 220};
// Scale ranges by position in the shuffled key list, which gives a person two strong, two middling
// and two weak attributes. The position indexes this array, so it needs one band for each entry of
// INNATE_KEYS.
constexpr std::array<std::pair<double, double>, 6> INNATE_BANDS = {
    {{0.95, 1.08}, {0.95, 1.08}, {0.72, 0.92}, {0.72, 0.92}, {0.45, 0.68}, {0.45, 0.68}}};
// Scores needed for evaluations 1..7; evaluate_candidate counts how many are reached, so the order
// does not matter but the number of entries sets the top evaluation.
constexpr std::array<int, 7> EVALUATION_THRESHOLDS = {15, 28, 41, 54, 66, 78, 88};
constexpr std::array<const char*, 6> INNATE_KEYS = {"vitality", "attack",     "defense",
                                                    "speed",    "initiative", "comprehension"};
constexpr const char* LEADER_EXPERIENCE_COLOR = "#4aa3ff";
constexpr const char* DEFAULT_SECT_NAME = "无名宗门";
constexpr double TRAIT_FLOOR_UPGRADE_CHANCE = 0.12;
constexpr int TRAIT_FLOOR_REROLLS = 12;

const std::array<double, 8>& root_weights(std::string_view mode) {
    if (mode == RECRUIT_ROLL_XUNYUAN_HIGH) return ROOT_WEIGHTS_HIGH;
    if (mode == RECRUIT_ROLL_XUNYUAN_SPECIAL) return ROOT_WEIGHTS_SPECIAL;
    return ROOT_WEIGHTS_NORMAL;
}

bool is_combat_key(std::string_view key) {
    return key == "vitality" || key == "attack" || key == "defense" || key == "speed";
}

int realm_of_step(int step) {
    return cultivation_indices_from_step(step).realm;
}

// The host's generator, or a fixed one so a run without a game still gives whole records.
struct Generator {
    SeededRandom fallback{0};
    // May point at this object's own fallback, so a Generator must not be copied: the copy would
    // still point into the original. Without a host generator every new Generator starts again
    // from seed 0 and repeats the same draws.
    SeededRandom* rng;
    explicit Generator(PeopleHost* host) : rng(host != nullptr ? host->rng() : nullptr) {
        if (rng == nullptr) rng = &fallback;
    }
    SeededRandom& operator*() { return *rng; }
};

std::string next_member_post(PeopleHost* host, const RecruitServices& services) {
    if (services.next_member_post) return services.next_member_post();
    int64_t members = 0;
    if (host != nullptr) {
        for (const Value& v : host->roster()) {
            Dict p = v.as_dict();
            if (p.empty() || is_person_vacant(p) || is_person_deceased(p)) continue;
            if (p.get_string("member_post") == LEADER_POST) continue;
            ++members;
        }
    }
    return std::string(MEMBER_POSTS[static_cast<size_t>(std::clamp<int64_t>(members / 8, 0, 2))]);
}

// The generator is used only when a deck is present, so later draws for the same person can differ
// between runs with and without one.
std::string dealt_portrait(SeededRandom& rng, const RecruitServices& services,
                           std::string_view gender) {
    if (services.portraits != nullptr)
        return services.portraits->random_portrait_card_path(rng, gender);
    return fallback_portrait_card_path(gender);
}

// Rolls one item suited to the person's realm, which must already be in the record. The major
// grade reaches one above the realm index, up to 8: realm 0 gives 1, realm 3 gives 1..4. A kind
// other than "artifact" is handled as a martial art, with family 0 or 1 and health as its main
// stat.
Dict roll_time_item(Dict person, SeededRandom& rng, PeopleHost* host, std::string_view kind) {
    int realm = static_cast<int>(person.get_int("jianghu_level_index", 0));
    int major = static_cast<int>(rng.randi_range(1, std::clamp(realm + 1, 1, 8)));
    int minor = static_cast<int>(rng.randi_range(1, 3));
    int family = static_cast<int>(
        rng.randi_range(0, kind == "artifact" ? equipment_family_max("artifact") : 1));
    std::string key = roll_equipment_substat_key(&rng, kind);
    int tier = roll_equipment_substat_tier(&rng, host != nullptr ? host->state() : Dict());
    std::string main_stat = kind == "artifact" ? "artifact_damage" : "health_value";
    double value = roll_equipment_substat_value(&rng, key, tier, false, major, minor, main_stat);
    Dict item = make_personal_item(kind, major, minor, family, false, key, tier, value);
    item.set("source", "initial");
    return item;
}

// Both records hold the same talent when their catalogue names agree.
bool same_trait_name(const std::string& a, const std::string& b) {
    return canonical_trait_name(a) == canonical_trait_name(b);
}

}  // namespace

// An unknown or empty mode becomes normal, so the code behind this call has just three cases to
// handle.
std::string normalize_recruit_roll_mode(std::string_view mode) {
    if (mode == RECRUIT_ROLL_XUNYUAN_HIGH || mode == RECRUIT_ROLL_XUNYUAN_SPECIAL) {
        return std::string(mode);
    }
    return std::string(RECRUIT_ROLL_XUNYUAN_NORMAL);
}

// Compares the mode as given, without normalising it: an unknown text yields 0, while the normal
// mode yields 0.2. Pass a normalised mode to get the wide roll.
double recruit_full_range_chance(std::string_view mode) {
    if (mode == RECRUIT_ROLL_XUNYUAN_NORMAL || mode == RECRUIT_ROLL_XUNYUAN_HIGH ||
        mode == RECRUIT_ROLL_XUNYUAN_SPECIAL) {
        return XUNYUAN_RECRUIT_FULL_RANGE_CHANCE;
    }
    return 0.0;
}

int recruit_trait_floor_for_roll_mode(std::string_view mode) {
    if (mode == RECRUIT_ROLL_XUNYUAN_HIGH) return 3;
    if (mode == RECRUIT_ROLL_XUNYUAN_SPECIAL) return 4;
    return -1;
}

// The result is provisional: generate_recruit_candidate uses it only to place the cultivation
// step, and evaluate_candidate works out the stored evaluation from the finished record.
int roll_recruit_evaluation_index(SeededRandom& rng, std::string_view mode) {
    std::string m = normalize_recruit_roll_mode(mode);
    if (m == RECRUIT_ROLL_XUNYUAN_HIGH) return static_cast<int>(rng.randi_range(1, 4));
    if (m == RECRUIT_ROLL_XUNYUAN_SPECIAL) return static_cast<int>(rng.randi_range(5, 7));
    return static_cast<int>(rng.randi_range(0, 2));
}

// Walks the running sum of the weights until it reaches the roll. In normal mode a roll of 85
// passes 52 and 82 and stops at 95, which gives root 2.
int roll_recruit_spirit_root_index(SeededRandom& rng, std::string_view mode) {
    const auto& weights = root_weights(normalize_recruit_roll_mode(mode));
    double total = 0.0;
    for (double w : weights) total += std::max(0.0, w);
    double roll = rng.randf() * total;
    double cursor = 0.0;
    for (size_t i = 0; i < weights.size(); ++i) {
        cursor += std::max(0.0, weights[i]);
        if (roll <= cursor) return static_cast<int>(i);
    }
    // Reached only if rounding leaves the roll above the final running sum.
    return 7;
}

std::string roll_recruit_mode_for_evaluation_range(int64_t min_evaluation, int64_t max_evaluation) {
    int64_t low = std::clamp<int64_t>(min_evaluation, 0, 7);
    int64_t high = std::clamp<int64_t>(max_evaluation, low, 7);
    if (low <= 0 && high <= 2) return std::string(RECRUIT_ROLL_XUNYUAN_NORMAL);
    if (low <= 1 && high <= 4) return std::string(RECRUIT_ROLL_XUNYUAN_HIGH);
    return std::string(RECRUIT_ROLL_XUNYUAN_SPECIAL);
}

std::pair<int, int> recruit_small_level_range_for_post(PeopleHost* host,
                                                       std::string_view /*target_post*/) {
    int strongest = strongest_roster_small_level(host);
    int realm = realm_of_step(strongest);
    // Realm 0 has no realm below it, so the strongest person's own step is the cap. From realm 1
    // on, the cap is the last step of the realm below, which keeps recruits a full realm behind.
    if (realm == 0) return {0, strongest};
    return {0, realm_start_step(realm) - 1};
}

// Places the step in proportion to the provisional evaluation, then shifts it by up to 16% of the
// span. For range 0..38 and provisional 4 the centre is 22 and the jitter 6, so the result is
// 16..28. For provisional 7 the centre is 38, and the clamp cuts whatever lands above it.
int small_level_for_recruit_evaluation(SeededRandom& rng, std::pair<int, int> range,
                                       int provisional) {
    auto [low, high] = range;
    // At least 1, as is the jitter, so a range of a single step still works; the clamp then brings
    // the result back to that step.
    int span = std::max(1, high - low);
    int centre = low + static_cast<int>(std::round(span * provisional / 7.0));
    int jitter = std::max(1, static_cast<int>(std::round(span * 0.16)));
    int step = centre + static_cast<int>(rng.randi_range(-jitter, jitter));
    return std::clamp(step, low, high);
}

// Has three paths. A full-range roll picks a realm evenly, special mode otherwise favours high
// realms by weight, and the remaining modes follow the provisional evaluation. Special mode
// therefore never uses the provisional value.
int roll_recruit_small_level(SeededRandom& rng, std::pair<int, int> range, int provisional,
                             std::string_view mode) {
    bool full_range = rng.randf() < recruit_full_range_chance(mode);
    if (!full_range && mode != RECRUIT_ROLL_XUNYUAN_SPECIAL) {
        return small_level_for_recruit_evaluation(rng, range, provisional);
    }
    int lowest = realm_of_step(range.first);
    int highest = realm_of_step(range.second);
    int realm = lowest;
    if (full_range) {
        // Realms are equally likely here, not steps, so a single step of realm 0 is likelier than
        // one of a longer realm.
        realm = static_cast<int>(rng.randi_range(lowest, highest));
    } else {
        double total = 0.0;
        for (int offset = 0; offset <= highest - lowest; ++offset) {
            total += XUNYUAN_SPECIAL_RECRUIT_REALM_WEIGHTS[static_cast<size_t>(offset)];
        }
        // Subtracts weights until the roll turns negative. With weights 1, 3 and 5 a roll of 3.5
        // goes to 2.5 and then -0.5, which picks the second realm. The highest realm is preset in
        // case rounding keeps the roll from going negative.
        double roll = rng.randf() * total;
        realm = highest;
        for (int offset = 0; offset <= highest - lowest; ++offset) {
            roll -= XUNYUAN_SPECIAL_RECRUIT_REALM_WEIGHTS[static_cast<size_t>(offset)];
            if (roll < 0.0) {
                realm = lowest + offset;
                break;
            }
        }
    }
    int start = realm_start_step(realm);
    // The chosen realm is cut to the allowed range, since the strongest person may stand partway
    // through realm 0. Realm 0 spans 9 steps and the others 30.
    int low = std::max(range.first, start);
    int high = std::min(range.second, start + (realm == 0 ? 8 : 29));
    return static_cast<int>(rng.randi_range(low, std::max(low, high)));
}

Dict generate_equipment_entry(Dict person, SeededRandom& rng, PeopleHost* host) {
    return roll_time_item(person, rng, host, "artifact");
}

Dict generate_martial_art_entry(Dict person, SeededRandom& rng, PeopleHost* host) {
    return roll_time_item(person, rng, host, "martial_art");
}

// Overwrites the three lists, so it must run before anything that adds to them. The empty lists go
// into the record first and are filled through the locals, which needs both to share the same
// array.
void add_random_loadout(Dict person, SeededRandom& rng, PeopleHost* host, double chance_bonus) {
    Array traits;
    Array equipment;
    Array martial_arts;
    person.set("traits", traits);
    person.set("equipment", equipment);
    person.set("martial_arts", martial_arts);
    // Names already dealt, handed to the trait generator so that it can avoid repeats within this
    // person.
    Dict used;
    for (int i = 0; i < 4; ++i) {
        Dict entry = generate_unique_trait_entry(rng, used);
        used.set(entry.get_string("name"), true);
        traits.push_back(entry);
    }
    // With the candidate's bonus of 0.28 + root * 0.03, root 7 gives an artifact chance of 0.67
    // and a martial art chance of 0.63.
    if (rng.randf() < 0.18 + chance_bonus) {
        equipment.push_back(generate_equipment_entry(person, rng, host));
    }
    if (rng.randf() < 0.14 + chance_bonus) {
        martial_arts.push_back(generate_martial_art_entry(person, rng, host));
    }
}

void add_recruit_starting_equipment(Dict person, SeededRandom& rng) {
    person.set("starting_equipment_version", 1);
    Array equipment;
    Array martial_arts;
    person.set("equipment", equipment);
    person.set("martial_arts", martial_arts);
    int realm = static_cast<int>(person.get_int("jianghu_level_index", 0));
    const auto& slots = equipment_slot_defs();
    for (size_t i = 0; i < 4 && i < slots.size(); ++i) {
        const EquipmentSlotDef& slot = slots[i];
        // A locked slot is skipped before any draw, so the realm also decides how many numbers
        // this person takes from the generator.
        if (realm < slot.unlock_realm) continue;
        // The first slot skips this roll and is filled once unlocked; the later ones are kept
        // about 55% of the time.
        if (i > 0 && rng.randf() > 0.55) continue;
        // Starting gear stays modest: realms 0 and 1 give major grade 1, and from realm 3 on the
        // grade is 1..3.
        int major = static_cast<int>(rng.randi_range(1, std::clamp(realm, 1, 3)));
        int minor = static_cast<int>(rng.randi_range(1, 3));
        std::string key = roll_equipment_substat_key(&rng, slot.kind);
        int tier = static_cast<int>(rng.randi_range(1, 2));
        double value =
            roll_equipment_substat_value(&rng, key, tier, false, major, minor, slot.main_stat);
        int family = static_cast<int>(rng.randi_range(0, equipment_family_max(slot.kind)));
        Dict item = make_personal_item(slot.kind, major, minor, family, false, key, tier, value);
        item.set("source", "initial");
        (slot.kind == "martial_art" ? martial_arts : equipment).push_back(item);
    }
}

// Guarantees high and special recruits one talent of at least tier 3 or 4. It needs the talents
// already dealt, and must run before the innate limit, which counts their bonuses. If one talent
// already meets the floor, nothing is drawn or changed.
void ensure_recruit_trait_floor(Dict candidate, std::string_view mode, SeededRandom& rng) {
    int floor = recruit_trait_floor_for_roll_mode(normalize_recruit_roll_mode(mode));
    if (floor < 0) return;
    Array traits = candidate.get_array("traits", Array());
    if (!candidate.get("traits").is_array()) candidate.set("traits", traits);
    int lowest_index = -1;
    int64_t lowest_tier = 0;
    for (size_t i = 0; i < traits.size(); ++i) {
        int64_t tier = traits[i].as_dict().get_int("tier", 0);
        if (tier >= floor) return;
        // The strict comparison means that among equally low talents the first one is replaced.
        if (lowest_index < 0 || tier < lowest_tier) {
            lowest_index = static_cast<int>(i);
            lowest_tier = tier;
        }
    }
    if (traits.empty()) {
        traits.push_back(generate_trait_entry_for_tier(rng, floor));
        return;
    }
    // The replacement lands one tier above the floor 12% of the time: 4 instead of 3 in high mode,
    // 5 instead of 4 in special mode.
    int tier = std::min(5, rng.randf() < TRAIT_FLOOR_UPGRADE_CHANCE ? floor + 1 : floor);
    auto clashes = [&](const Dict& entry) {
        for (size_t i = 0; i < traits.size(); ++i) {
            // The talent about to be replaced may share its name with the new one, as it
            // disappears anyway.
            if (static_cast<int>(i) == lowest_index) continue;
            if (same_trait_name(traits[i].as_dict().get_string("name"), entry.get_string("name"))) {
                return true;
            }
        }
        return false;
    };
    Dict entry = generate_trait_entry_for_tier(rng, tier);
    // The retries are bounded, so a small pool of talents cannot loop forever; after 12 rerolls
    // the last draw is kept even if its name still clashes.
    for (int retry = 0; retry < TRAIT_FLOOR_REROLLS && clashes(entry); ++retry) {
        entry = generate_trait_entry_for_tier(rng, tier);
    }
    traits[static_cast<size_t>(lowest_index)] = entry;
}

int evaluate_candidate(const Dict& person, PeopleHost* host) {
    int64_t root = std::clamp<int64_t>(person.get_int("mentorship_index", 0), 0, 7);
    double talent_sum = 0.0;
    bool red = false;
    Array traits = person.get_array("traits");
    for (size_t i = 0; i < traits.size() && i < 4; ++i) {
        int64_t tier = std::clamp<int64_t>(traits[i].as_dict().get_int("tier", 0), 0, 5);
        talent_sum += static_cast<double>(tier) / 5.0;
        if (tier == 5) red = true;
    }
    double innate_sum = 0.0;
    for (const char* key :
         {"comprehension", "initiative", "vitality", "attack", "defense", "speed"}) {
        // An attribute counts as its share of 300 and stops gaining at that value.
        double v = static_cast<double>(base_attribute_value(person, key, host)) / 300.0;
        innate_sum += std::clamp(v, 0.0, 1.0);
    }
    double score = std::min(100.0, root * 6.0 + talent_sum * 9.0 + innate_sum / 6.0 * 22.0);
    int evaluation = 0;
    for (int threshold : EVALUATION_THRESHOLDS) {
        if (score >= threshold) ++evaluation;
    }
    // Evaluation 7 needs a tier 5 talent among the first four and also root 6 or 7; without both,
    // even a score of 88 or more ends at 6.
    if (!red || root < 6) evaluation = std::min(evaluation, 6);
    return evaluation;
}

void store_recruit_evaluation(Dict person, PeopleHost* host) {
    int evaluation = evaluate_candidate(person, host);
    person.set("evaluation_index", evaluation);
    person.set("evaluation", EVALUATION_TITLES[static_cast<size_t>(evaluation)]);
    // Built last, from a record that already holds the new evaluation.
    person.set("stats", build_recruit_stats(person, host));
}

// Works on the total with talent and facility bonuses, not on the raw value alone. Totals of 250
// or less are left as they are and draw nothing.
void limit_recruit_innate(Dict person, SeededRandom& rng, PeopleHost* host,
                          const RecruitServices& services) {
    Dict adjustment = person.get_dict("recruit_innate_adjustment", Dict());
    Dict origin = person.get_dict("recruit_innate_origin", Dict());
    for (const char* key : INNATE_KEYS) {
        int64_t raw = person.get_int(key, 1);
        int64_t extra = services.facility_innate ? services.facility_innate(person, key) : 0;
        if (std::string_view(key) == "comprehension" && host != nullptr) {
            extra += host->warehouse_comprehension_bonus(person);
        }
        // The amount withheld by an earlier pass counts in the total, so calling this again does
        // not cut the same excess twice.
        int64_t held_back = adjustment.get_int(key, 0);
        auto total = [&](int64_t r) {
            // The talent bonus depends on the raw value, so it is recomputed for each value tried
            // while the other parts stay fixed.
            return r + trait_scaled_bonus(person, key, static_cast<double>(r)) + extra - held_back;
        };
        if (total(raw) <= RECRUIT_INNATE_LIMIT) continue;
        int64_t target = rng.randi_range(220, RECRUIT_INNATE_LIMIT);
        while (raw > 1 && total(raw) > target) --raw;
        person.set(key, raw);
        // If bonuses alone exceed the target, raw has stopped at 1 and the rest is withheld. With
        // raw 1, extra 300, no talent bonus and target 240, the total of 301 leaves 61 to
        // withhold.
        if (total(raw) > target) adjustment.set(key, held_back + (total(raw) - target));
        if (origin.has(key)) origin.get_dict(key).set("raw", raw);
    }
    person.set("recruit_innate_adjustment", adjustment);
    store_recruit_evaluation(person, host);
}

// Does nothing for an empty record or one that already has its origin, so innate values are not
// rolled again. The realm and root index must be set before the call.
void initialize_recruit_innate(Dict person, SeededRandom& rng, PeopleHost* host,
                               const RecruitServices& services) {
    if (person.empty() || person.has("recruit_innate_origin")) return;
    size_t realm =
        static_cast<size_t>(std::clamp<int64_t>(person.get_int("jianghu_level_index", 0), 0, 7));
    int64_t root_bonus = std::clamp<int64_t>(person.get_int("mentorship_index", 0), 0, 7) * 3;
    std::vector<std::string> keys(INNATE_KEYS.begin(), INNATE_KEYS.end());
    // The shuffle decides which attribute gets which band; without it vitality and attack would
    // take the strong ones every time.
    rng.shuffle(keys);
    Dict origin;
    for (size_t position = 0; position < keys.size(); ++position) {
        const std::string& key = keys[position];
        // Level-based share of a combat attribute, 0 for the other two. It is only noted in the
        // origin and does not enter the rolled value.
        int64_t natural =
            is_combat_key(key) ? cultivation_stat_for_level(person, key, host, true) : 0;
        int64_t foundation =
            rng.randi_range(INNATE_FOUNDATION_LOWS[realm], INNATE_FOUNDATION_HIGHS[realm]) +
            root_bonus;
        auto [band_low, band_high] = INNATE_BANDS[position];
        double scale = rng.randf_range(band_low, band_high);
        // For realm 0 and root 3 the foundation is 27..51, so a strong attribute can reach 55 and
        // a weak one can fall to 12.
        int64_t value = std::max<int64_t>(1, static_cast<int64_t>(std::round(foundation * scale)));
        person.set(key, value);
        origin.set(key, Dict{{"natural", natural}, {"raw", value}});
    }
    // Stored before limiting, because limit_recruit_innate reads this entry and updates its raw
    // values.
    person.set("recruit_innate_origin", origin);
    limit_recruit_innate(person, rng, host, services);
}

Dict generate_recruit_candidate(PeopleHost* host, std::string_view target_post,
                                std::string_view mode, bool use_root_pity,
                                const RecruitServices& services) {
    Generator gen(host);
    SeededRandom& rng = *gen;
    Dict state = host != nullptr ? host->state() : Dict();

    std::string roll_mode = normalize_recruit_roll_mode(mode);
    int provisional = roll_recruit_evaluation_index(rng, roll_mode);
    int root = roll_recruit_spirit_root_index(rng, roll_mode);
    // Pity works on the root already rolled and applies to special mode only, so it has to come
    // before the root is used below.
    if (use_root_pity && roll_mode == RECRUIT_ROLL_XUNYUAN_SPECIAL) {
        root = roll_spirit_root_pity(state, &rng, root);
    }
    std::pair<int, int> range = recruit_small_level_range_for_post(host, target_post);
    int step = roll_recruit_small_level(rng, range, provisional, roll_mode);
    CultivationIndices indices = cultivation_indices_from_step(step);
    std::string post =
        target_post.empty() ? next_member_post(host, services) : std::string(target_post);

    // These first values set the daily experience and contribution; initialize_recruit_innate
    // later replaces both attributes in the record.
    int64_t initiative = mental_stat_for_level(step, root, false, &rng);
    int64_t comprehension = mental_stat_for_level(step, root, false, &rng);
    int64_t exp_daily = martial_exp_daily_for_comprehension(comprehension, root, false);
    bool leadership = is_leadership_post(post, host);
    int64_t contribution = spirit_income_for_level(initiative, root, step, leadership, false);
    double stipend_factor = rng.randf_range(0.8, 1.2);
    GeneratedName name = generate_person_name(rng);
    int64_t age = age_for_level(step, false, &rng);

    Dict person = make_person();
    person.set("recruit_roll_mode", roll_mode);
    // Taken as a preview: several candidates made from an unchanged state carry the same number.
    person.set("registry_no", state.get_int("next_registry_no", 2));
    person.set("gender", name.gender);
    person.set("surname", name.surname);
    person.set("given_name", name.given_name);
    person.set("name", name.name());
    person.set("post", post);
    person.set("member_post", post);
    person.set("jianghu_level_index", indices.realm);
    person.set("jianghu_sublevel_index", indices.sublevel);
    person.set("jianghu_level", jianghu_full_label(indices.realm, indices.sublevel));
    person.set("age", age);
    person.set("age_months", age * 12);
    person.set("lifespan", 0);
    person.set("stipend_factor", stipend_factor);
    person.set("sect_contribution_daily", contribution);
    person.set("martial_exp", random_martial_exp_inside_step(step, &rng));
    person.set("martial_exp_daily", exp_daily);
    person.set("initiative", initiative);
    person.set("comprehension", comprehension);
    person.set("mentorship_index", root);
    person.set("mentorship", mentorship_tier_name(root));
    for (std::string_view key : COMBAT_ATTRIBUTE_KEYS) person.set(key, 0);
    person.set("portrait_color", random_portrait_color(rng, name.gender));
    person.set("portrait_card_path", dealt_portrait(rng, services, name.gender));
    person.set("role_template_background_path", std::string(ROLE_TEMPLATE_BACKGROUND_NORMAL_PATH));
    // One stipend rule for new and levelled people alike.
    person.set("monthly_stipend", yearly_stipend_for_person(person, host));

    ensure_stat_growth_factors(person, host);
    sync_level_scaled_stats(person, host);
    sync_lifespan_for_level(person, step, host);
    // Only the talents of this loadout last, as the next call replaces both gear lists. Its gear
    // draws still advance the generator.
    add_random_loadout(person, rng, host, 0.28 + root * 0.03);
    add_recruit_starting_equipment(person, rng);
    ensure_recruit_trait_floor(person, roll_mode, rng);
    initialize_recruit_innate(person, rng, host, services);
    // Stores the evaluation even when initialize_recruit_innate returns early because an origin is
    // present.
    store_recruit_evaluation(person, host);
    return person;
}

// The leader's root is drawn evenly from 0..7 instead of by weight, and the step is one of the
// first three. The age is drawn before the stipend factor here, the reverse of the candidate's
// order.
Dict roll_leader(PeopleHost* host, const RecruitServices& services) {
    Generator gen(host);
    SeededRandom& rng = *gen;
    Dict state = host != nullptr ? host->state() : Dict();

    int root = static_cast<int>(rng.randi_range(0, 7));
    int step = static_cast<int>(rng.randi_range(0, 2));
    CultivationIndices indices = cultivation_indices_from_step(step);
    int64_t initiative = mental_stat_for_level(step, root, true, &rng);
    int64_t comprehension = mental_stat_for_level(step, root, true, &rng);
    int64_t history_months = rng.randi_range(1, 18) + root * 2;
    int64_t exp_daily = martial_exp_daily_for_comprehension(comprehension, root, true);
    int64_t contribution = spirit_income_for_level(initiative, root, step, false, true);
    GeneratedName name = generate_person_name(rng);
    int64_t age = age_for_level(step, true, &rng);
    double stipend_factor = rng.randf_range(0.8, 1.2);

    Dict leader = make_person();
    leader.set("registry_no", LEADER_REGISTRY_NO);
    leader.set("gender", name.gender);
    leader.set("surname", name.surname);
    leader.set("given_name", name.given_name);
    leader.set("name", name.name());
    leader.set("post", std::string(LEADER_POST));
    leader.set("member_post", std::string(LEADER_POST));
    leader.set("jianghu_level_index", indices.realm);
    leader.set("jianghu_sublevel_index", indices.sublevel);
    leader.set("jianghu_level", jianghu_full_label(indices.realm, indices.sublevel));
    leader.set("age", age);
    leader.set("age_months", age * 12);
    leader.set("lifespan", 0);
    leader.set("history_months", history_months);
    leader.set("stipend_factor", stipend_factor);
    leader.set("sect_contribution_daily", contribution);
    leader.set("martial_exp", random_martial_exp_inside_step(step, &rng));
    leader.set("martial_exp_daily", exp_daily);
    leader.set("initiative", initiative);
    leader.set("comprehension", comprehension);
    leader.set("mentorship_index", root);
    leader.set("mentorship", mentorship_tier_name(root));
    for (std::string_view key : COMBAT_ATTRIBUTE_KEYS) leader.set(key, 0);
    leader.set("starting_reputation", 0);
    leader.set("portrait_color", random_portrait_color(rng, name.gender));
    leader.set("portrait_card_path", dealt_portrait(rng, services, name.gender));
    leader.set("role_template_background_path", std::string(ROLE_TEMPLATE_BACKGROUND_NORMAL_PATH));
    leader.set("monthly_stipend", yearly_stipend_for_person(leader, host));

    ensure_stat_growth_factors(leader, host);
    sync_level_scaled_stats(leader, host);
    sync_lifespan_for_level(leader, step, host);

    std::string sect_name = state.get_string("sect_name");
    if (sect_name.empty()) sect_name = DEFAULT_SECT_NAME;
    std::string joined = "加入" + sect_name + "宗门";
    // Without a host the list is written directly with the same text and colour, so the leader
    // still has the joining entry.
    if (host != nullptr) {
        host->add_person_experience(leader, "宗门", sect_name, joined, LEADER_EXPERIENCE_COLOR);
    } else {
        leader.set("experiences", Array{Dict{{"tier_name", "宗门"},
                                             {"name", sect_name},
                                             {"desc", joined},
                                             {"color", LEADER_EXPERIENCE_COLOR}}});
    }
    // No starting kit follows for the leader, so this gear stays: a 53% chance of an artifact and
    // 49% of a martial art.
    add_random_loadout(leader, rng, host, 0.35);
    ensure_leader_longevity(leader, host);
    leader.set("stats", build_leader_stats(leader, host));
    return leader;
}

}  // namespace veltmar::people
