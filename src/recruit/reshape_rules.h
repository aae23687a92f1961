#pragma once

// Reshaping a candidate's foundation (重塑道基): everything that makes the candidate strong
// or weak is rolled again as a top-grade recruit, while who the candidate is stays. Each
// reshape feeds the spirit-root pity and the red-talent pity. The press is paid, saved and
// shown as one step: a failed save returns everything it touched.

#include <cstdint>
#include <functional>

#include "core/random.h"
#include "core/value.h"
#include "people/people_host.h"
#include "sect/sect_roster.h"

namespace veltmar::recruit {

inline constexpr int64_t RECRUIT_RESHAPE_CRYSTAL_COST = 20;
inline constexpr int64_t RED_TRAIT_TIER = 5;
inline constexpr int64_t RED_TRAIT_PITY_MIN = 6;
inline constexpr int64_t RED_TRAIT_PITY_MAX = 15;
inline constexpr const char* RESHAPE_SAVE_FAILED_TIP = "保存失败，本次重塑未生效，玄晶已返还。";

// The state's `reshape_red_trait_pity`, started {count 0, target 6..15} when missing.
Dict load_reshape_red_trait_pity(Dict state, SeededRandom& rng);
// Adds one reshape to the count; forces a red talent once the count reaches the target.
void apply_reshape_red_trait_pity(Dict state, Dict candidate, SeededRandom& rng);
// The foundation re-roll, in place, with the spirit-root pity when asked.
void reroll_recruit_foundation_attributes(Dict candidate, people::PeopleHost& people,
                                          bool use_root_pity);
// Reshapes `candidate` and stores a copy under its cache key.
void reshape_recruit_foundation(Dict candidate, people::PeopleHost& people, Dict& cache);

enum class ReshapeResult { IGNORED, NEEDS_JADE, RESHAPED, SAVE_FAILED };

// The press: one accepted per frame (`last_frame`), paid in recruit jade, saved through
// `save`; on a failed save the state, the candidate, the cache and the generator are put
// back as they were.
struct ReshapeRequest {
    sect::SectRoster& roster;
    people::PeopleHost& people;
    Dict& cache;
    Dict& candidate;
    int64_t frame = 0;
    int64_t& last_frame;
    std::function<bool()> save;
};
ReshapeResult request_recruit_foundation_reshape(ReshapeRequest& request);

// Puts `source`'s entries into `target` in place (holders of the handle see the change).
void restore_dict_in_place(Dict target, const Dict& source);

}  // namespace veltmar::recruit
