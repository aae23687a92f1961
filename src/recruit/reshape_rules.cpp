/*
 * Rolls a recruit candidate's strength anew in place and charges recruit jade for it as one
 * undoable step. `request_recruit_foundation_reshape` snapshots, pays and calls
 * `reshape_recruit_foundation`, which re-rolls, applies the red-trait pity, evaluates again and
 * caches a copy. Dict parameters taken by value are handles, so writes to them reach the caller's
 * records. The rolls here draw from the generator of `people`, so its state belongs to the
 * rollback as much as the records do.
 */
#include "recruit/reshape_rules.h"

#include <algorithm>

#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/income_rules.h"
#include "people/lifespan_rules.h"
#include "people/person_rules.h"
#include "people/recruit_rules.h"
#include "people/spirit_root_rules.h"
#include "people/stat_row_rules.h"
#include "people/talent_catalog.h"
#include "recruit/recruit_target_rules.h"
#include "sect/sect_host.h"

namespace veltmar::recruit {

namespace {

constexpr const char* PITY_KEY = "reshape_red_trait_pity";

// A tier above `RED_TRAIT_TIER` counts too, and an entry without a tier reads as 0.
bool has_red_trait(const Dict& candidate) {
    for (const Value& t : candidate.get_array("traits"))
        if (t.as_dict().get_int("tier", 0) >= RED_TRAIT_TIER) return true;
    return false;
}

void restart_pity(Dict pity, SeededRandom& rng) {
    pity.set("count", int64_t{0});
    pity.set("target", rng.randi_range(RED_TRAIT_PITY_MIN, RED_TRAIT_PITY_MAX));
}

// `evaluation_index` keeps the raw index; only the title lookup is clamped, so an index of 9 is
// stored as 9 but takes title 7.
void store_evaluation(Dict candidate, people::PeopleHost& people) {
    const int index = people::evaluate_candidate(candidate, &people);
    candidate.set("evaluation_index", index);
    candidate.set(
        "evaluation",
        std::string(people::EVALUATION_TITLES[static_cast<size_t>(std::clamp(index, 0, 7))]));
    candidate.set("stats", people::build_recruit_stats(candidate, &people));
}

}  // namespace

// Clears and refills rather than assigning, since assigning would only rebind the local handle.
// Values are copied deeply, so later edits to `target` leave the snapshot intact. `source` must
// not be the same record as `target`, or the clear would empty both.
void restore_dict_in_place(Dict target, const Dict& source) {
    target.clear();
    for (const auto& [key, value] : source) target.set(key, value.duplicate(true));
}

Dict load_reshape_red_trait_pity(Dict state, SeededRandom& rng) {
    Dict pity = state.get_dict(PITY_KEY);
    // An empty record counts as missing. Only this branch draws from the generator; an existing
    // record is returned as it stands.
    if (pity.empty()) {
        pity = Dict();
        restart_pity(pity, rng);
        state.set(PITY_KEY, pity);
    }
    return pity;
}

void apply_reshape_red_trait_pity(Dict state, Dict candidate, SeededRandom& rng) {
    Dict pity = load_reshape_red_trait_pity(state, rng);
    // Counted before the check, so with a target of 6 the sixth reshape in a row without a red
    // trait is the one that forces it.
    pity.set("count", pity.get_int("count", 0) + 1);
    // A stored target outside 6..15 is pulled into range (40 acts as 15), and a missing one acts
    // as 15.
    const int64_t target = std::clamp(pity.get_int("target", RED_TRAIT_PITY_MAX),
                                      RED_TRAIT_PITY_MIN, RED_TRAIT_PITY_MAX);
    Array traits = candidate.get_array("traits");
    if (!has_red_trait(candidate) && pity.get_int("count") >= target) {
        Dict red = people::generate_trait_entry_for_tier(rng, static_cast<int>(RED_TRAIT_TIER));
        // The red trait replaces the lowest tier, the first one on a tie: tiers 3, 1, 1 lose index
        // 1. With no traits at all it is appended.
        int64_t lowest = -1;
        for (int64_t i = 0; i < static_cast<int64_t>(traits.size()); ++i)
            if (lowest < 0 ||
                traits.get_dict(i).get_int("tier", 0) < traits.get_dict(lowest).get_int("tier", 0))
                lowest = i;
        if (lowest >= 0)
            traits.set(lowest, red);
        else
            traits.push_back(red);
    }
    // Written back first because the check below reads the candidate's list, not the local one.
    // That check restarts the pity for a naturally rolled red trait as well as a forced one.
    candidate.set("traits", traits);
    if (has_red_trait(candidate)) restart_pity(pity, rng);
    state.set(PITY_KEY, pity);
}

// The level indices and the post are read, not rolled, so they must be set beforehand. The root
// has to be settled first: mental stats, martial experience, income and loadout all take it as
// input.
void reroll_recruit_foundation_attributes(Dict candidate, people::PeopleHost& people,
                                          bool use_root_pity) {
    SeededRandom& rng = *people.rng();
    const std::string mode(people::RECRUIT_ROLL_XUNYUAN_SPECIAL);
    candidate.erase("recruit_innate_origin");
    candidate.erase("recruit_innate_adjustment");
    // The result is dropped, but the call is handed the generator, so removing it could shift
    // every later roll for the same generator state.
    people::roll_recruit_evaluation_index(rng, mode);  // planned; the final one is evaluated
    int root = people::roll_recruit_spirit_root_index(rng, mode);
    if (use_root_pity) root = people::roll_spirit_root_pity(people.state(), &rng, root);
    const int step =
        people::small_level_from_indices(candidate.get_int("jianghu_level_index", 0),
                                         candidate.get_int("jianghu_sublevel_index", 0));
    candidate.set("mentorship_index", root);
    candidate.set("mentorship", people::mentorship_tier_name(root));
    // The old factors go first so that none of them can survive into the new foundation.
    candidate.erase("stat_growth_factors");
    people::ensure_stat_growth_factors(candidate, &people);
    for (const char* key : {"vitality", "attack", "defense", "speed"})
        candidate.set(key, people::cultivation_stat_for_level(candidate, key, &people, true));
    candidate.set("initiative", people::mental_stat_for_level(step, root, false, &rng));
    candidate.set("comprehension", people::mental_stat_for_level(step, root, false, &rng));
    // Uses the comprehension stored just above, as the contribution below uses the new initiative;
    // moving either up would feed it the previous roll.
    candidate.set("martial_exp_daily", people::martial_exp_daily_for_comprehension(
                                           candidate.get_int("comprehension"), root, false));
    const bool leadership =
        people::is_leadership_post(candidate.get_string("member_post"), &people);
    candidate.set("sect_contribution_daily",
                  people::spirit_income_for_level(candidate.get_int("initiative"), root, step,
                                                  leadership, false));
    const double factor = rng.randf_range(0.8, 1.2);
    candidate.set("stipend_factor", factor);
    const auto base_income =
        static_cast<int64_t>(std::llround(people::base_spirit_income_for_level(step)));
    const auto yearly =
        static_cast<double>(people::yearly_stipend_for_income(base_income, leadership, false));
    // A yearly figure of 100 with factor 0.85 stores 85; 20 with factor 0.8 gives 16 and is raised
    // to the floor of 20.
    candidate.set("monthly_stipend", std::max<int64_t>(20, std::llround(yearly * factor)));
    candidate.set("lifespan", int64_t{0});
    candidate.erase("lifespan_factor");
    people::sync_lifespan_for_level(candidate, step, &people);
    // The last argument grows with the root: 0.28 at root 0, 0.40 at root 4.
    people::add_random_loadout(candidate, rng, &people, 0.28 + 0.03 * root);
    people::add_recruit_starting_equipment(candidate, rng);
    people::ensure_recruit_trait_floor(candidate, mode, rng);
    people::initialize_recruit_innate(candidate, rng, &people);
    store_evaluation(candidate, people);
}

void reshape_recruit_foundation(Dict candidate, people::PeopleHost& people, Dict& cache) {
    SeededRandom& rng = *people.rng();
    candidate.set("recruit_roll_mode", std::string(people::RECRUIT_ROLL_XUNYUAN_SPECIAL));
    candidate.set("source", "xunyuan");
    reroll_recruit_foundation_attributes(candidate, people, true);
    apply_reshape_red_trait_pity(people.state(), candidate, rng);
    people::limit_recruit_innate(candidate, rng, &people);
    // Evaluated a second time because the pity may have swapped in a red trait and the innate
    // limit ran after the first evaluation.
    store_evaluation(candidate, people);
    std::string key = candidate.get_string("recruit_cache_key");
    if (key.empty()) {
        key = recruit_cache_key_for(candidate);
        candidate.set("recruit_cache_key", key);
    }
    // The key is set before this copy, so the cached record carries it too. The copy is deep, so
    // later edits to the candidate do not reach the cache until it is stored again.
    cache.set(key, candidate.duplicate(true));
}

ReshapeResult request_recruit_foundation_reshape(ReshapeRequest& r) {
    if (r.candidate.empty() || r.frame == r.last_frame) return ReshapeResult::IGNORED;
    Dict state = r.roster.state;
    // Exactly 20 jade is enough. This return comes before `last_frame` is set, so a press refused
    // for lack of jade does not use up the frame.
    if (state.get_int("recruit_jade", 0) < RECRUIT_RESHAPE_CRYSTAL_COST)
        return ReshapeResult::NEEDS_JADE;
    r.last_frame = r.frame;

    SeededRandom& rng = *r.people.rng();
    // All snapshots are taken before the first write. The pity counters are written through
    // `people.state()` while the rollback covers `roster.state`, so both must be the same record
    // for a failed save to undo them.
    const Dict state_before = state.duplicate(true);
    const Dict candidate_before = r.candidate.duplicate(true);
    const Dict cache_before = r.cache.duplicate(true);
    const uint64_t rng_before = rng.state();

    state.set("recruit_jade", state.get_int("recruit_jade") - RECRUIT_RESHAPE_CRYSTAL_COST);
    sect::add_state_task_metric(state, "recruit_jade_spent", RECRUIT_RESHAPE_CRYSTAL_COST);
    reshape_recruit_foundation(r.candidate, r.people, r.cache);

    // Without a `save` function the reshape counts as done. After a failed save the restored
    // generator makes a retry from the same records roll the same result; `last_frame` stays set,
    // so that retry needs another frame.
    if (r.save && !r.save()) {
        restore_dict_in_place(state, state_before);
        restore_dict_in_place(r.candidate, candidate_before);
        restore_dict_in_place(r.cache, cache_before);
        rng.set_state(rng_before);
        return ReshapeResult::SAVE_FAILED;
    }
    return ReshapeResult::RESHAPED;
}

}  // namespace veltmar::recruit
