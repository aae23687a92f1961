/*
 * Turns six attribute targets into a grade, the grade into a mix of four talent qualities, and
 * each quality into a talent from its pool. Candidates are tried in a rolled order, and the first
 * that keeps the whole set within the targets stays. The rolls hang on the actor's id and not on a
 * running generator, so rebuilding a person picks the same talents again.
 */
#include "tianji/tianji_talent_rules.h"

#include <algorithm>
#include <string>
#include <vector>

#include "people/fixed_talent_rules.h"
#include "people/talent_catalog.h"

namespace veltmar::tianji {

int talent_grade_for(const std::array<int64_t, STAT_COUNT>& values) {
    std::array<int64_t, STAT_COUNT> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const int64_t floor = sorted[0];
    // Ascending order puts the third-highest of six at index 3: 50, 100, 400, 710, 720, 950 gives
    // 710, so grade 3.
    const int64_t pivot = sorted[3];
    if (floor >= 900) return 4;
    if (pivot >= 700) return 3;
    if (pivot >= 500) return 2;
    if (pivot >= 300) return 1;
    return 0;
}

bool talents_fit(const Dict& person, const std::array<int64_t, STAT_COUNT>& targets) {
    for (size_t i = 0; i < STAT_COUNT; ++i)
        if (people::trait_scaled_bonus(person, STAT_KEYS[i], 1.0) + 1 > targets[i]) return false;
    return true;
}

void apply_world_talents(const TianjiSystem& system, Dict person, const Dict& actor,
                         const std::array<int64_t, STAT_COUNT>& targets) {
    const int grade = talent_grade_for(targets);
    if (grade <= 0) return;
    const TianjiCatalog& c = catalog();
    // Grade 1 reads the first entry of the mixes; a grade without mixes leaves the person's
    // talents as they were.
    if (static_cast<size_t>(grade) > c.mixes.size()) return;
    const auto& combos = c.mixes[static_cast<size_t>(grade - 1)];
    if (combos.empty()) return;
    const std::string id = actor.get_string("id");
    const RollDef& mix_roll = c.roll("talent_mix");
    std::array<int, 4> mix = combos[static_cast<size_t>(
        system.event_roll(id, mix_roll.event, 0, static_cast<int64_t>(combos.size())))];
    // Turning the mix left changes which slot gets which quality: 3, 2, 1, 1 after one turn is 2,
    // 1, 1, 3.
    const int64_t turns = system.roll(id, "talent_order");
    for (int64_t t = 0; t < turns; ++t) std::rotate(mix.begin(), mix.begin() + 1, mix.end());

    const people::FixedTalentBuild* build =
        people::fixed_talent_build(person.get_string("talent_archetype"));
    const RollDef& candidate_roll = c.roll("talent_candidate");
    Array traits;
    // Attached while empty, since the pushes below must show through the person when talents_fit
    // reads it.
    person.set("traits", traits);
    for (int s = 0; s < 4; ++s) {
        const int quality = mix[static_cast<size_t>(s)];
        const Array& pool = people::character_trait_pool(quality);
        struct Candidate {
            bool preferred;
            int64_t roll;
            size_t index;
        };
        std::vector<Candidate> order;
        for (size_t i = 0; i < pool.size(); ++i) {
            const Dict def = pool.get_dict(static_cast<int64_t>(i));
            bool preferred = false;
            // Without a build nothing is preferred and the roll alone decides.
            if (build) {
                if (s == 0) {
                    const Dict bonuses = def.get_dict("bonuses");
                    preferred = bonuses.has(build->pair_first) && bonuses.has(build->pair_second);
                } else {
                    preferred = def.get_string("stat") == build->slot_stats[s - 1];
                }
            }
            // Slot and name both enter the roll, so a talent's place differs from slot to slot.
            order.push_back({preferred,
                             system.event_roll(id, candidate_roll.event + def.get_string("name"), s,
                                               candidate_roll.limit),
                             i});
        }
        std::stable_sort(order.begin(), order.end(), [](const Candidate& a, const Candidate& b) {
            if (a.preferred != b.preferred) return a.preferred;
            return a.roll < b.roll;
        });
        for (const Candidate& cand : order) {
            const Dict def = pool.get_dict(static_cast<int64_t>(cand.index));
            const std::string name = def.get_string("name");
            bool carried = false;
            for (const Value& t : traits)
                if (t.as_dict().get_string("name") == name) carried = true;
            if (carried) continue;
            traits.push_back(people::make_fixed_trait_entry(def, quality));
            // The test covers the talents already kept as well as this one; when no candidate
            // passes, the slot adds nothing.
            if (talents_fit(person, targets)) break;
            traits.pop_back();
        }
    }
}

}  // namespace veltmar::tianji
