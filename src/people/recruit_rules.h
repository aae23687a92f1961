#pragma once

// The two constructors of the sect's people: the leader of a new game and the disciples
// offered for recruitment by fate encounters, in three roll modes. Every draw comes from the
// host's one generator in the order of generation, so a saved generator state gives the same
// people again.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/value.h"

namespace veltmar {
class SeededRandom;
}

namespace veltmar::people {

class PeopleHost;
class PortraitDeck;

inline constexpr std::string_view RECRUIT_ROLL_XUNYUAN_NORMAL = "xunyuan_normal";
inline constexpr std::string_view RECRUIT_ROLL_XUNYUAN_HIGH = "xunyuan_high";
inline constexpr std::string_view RECRUIT_ROLL_XUNYUAN_SPECIAL = "xunyuan_special";
inline constexpr double XUNYUAN_RECRUIT_FULL_RANGE_CHANCE = 0.2;
inline constexpr int64_t RECRUIT_INNATE_LIMIT = 250;
inline constexpr std::array<const char*, 8> EVALUATION_TITLES = {
    "凡骨未醒", "资质平平", "灵慧初显", "根骨上佳", "悟性惊人", "道骨天成", "天人之姿", "万古无一"};

// What generation needs from neighbouring features beyond PeopleHost. Every hook is
// optional; the neutral answer is used without it.
struct RecruitServices {
    // The host's portrait bag; without one each gender's 01.png is used.
    PortraitDeck* portraits = nullptr;
    // `next_member_post` of the sect organisation; without it the post follows the number
    // of living people of the roster besides the leader.
    std::function<std::string()> next_member_post;
    // Innate points a facility adds to an attribute (`facility_innate`).
    std::function<int64_t(const Dict& person, std::string_view stat_key)> facility_innate;
};

std::string normalize_recruit_roll_mode(std::string_view mode);
double recruit_full_range_chance(std::string_view mode);
// None (-1) for normal, 3 for high, 4 for special.
int recruit_trait_floor_for_roll_mode(std::string_view mode);

int roll_recruit_evaluation_index(SeededRandom& rng, std::string_view mode);
int roll_recruit_spirit_root_index(SeededRandom& rng, std::string_view mode);
std::string roll_recruit_mode_for_evaluation_range(int64_t min_evaluation, int64_t max_evaluation);

// 0..s while the strongest living person s is in qi refining, else up to the step before
// the strongest person's realm. The target post does not change it.
std::pair<int, int> recruit_small_level_range_for_post(PeopleHost* host,
                                                       std::string_view target_post = {});
int roll_recruit_small_level(SeededRandom& rng, std::pair<int, int> range, int provisional,
                             std::string_view mode);
int small_level_for_recruit_evaluation(SeededRandom& rng, std::pair<int, int> range,
                                       int provisional);

// Four talents, and maybe one artifact and one martial art.
void add_random_loadout(Dict person, SeededRandom& rng, PeopleHost* host,
                        double chance_bonus = 0.0);
Dict generate_equipment_entry(Dict person, SeededRandom& rng, PeopleHost* host);
Dict generate_martial_art_entry(Dict person, SeededRandom& rng, PeopleHost* host);
// Replaces equipment and martial arts by the starting kit (the artifact always).
void add_recruit_starting_equipment(Dict person, SeededRandom& rng);
void ensure_recruit_trait_floor(Dict candidate, std::string_view mode, SeededRandom& rng);

// Rolls the six innate attributes once (`recruit_innate_origin` marks it), then limits them.
void initialize_recruit_innate(Dict person, SeededRandom& rng, PeopleHost* host,
                               const RecruitServices& services = {});
// Brings attribute totals above 250 down to a drawn target, re-evaluates, rebuilds rows.
void limit_recruit_innate(Dict person, SeededRandom& rng, PeopleHost* host,
                          const RecruitServices& services = {});
// Evaluation 0..7 from root, talents and attributes.
int evaluate_candidate(const Dict& person, PeopleHost* host);
// The same; the mode and the provisional evaluation do not change the result.
inline int recruit_evaluation_from_stats(const Dict& person, PeopleHost* host,
                                         std::string_view /*mode*/ = {}, int /*provisional*/ = 0) {
    return evaluate_candidate(person, host);
}
void store_recruit_evaluation(Dict person, PeopleHost* host);

// A new candidate. The state's `next_registry_no` is read, never advanced.
Dict generate_recruit_candidate(PeopleHost* host, std::string_view target_post = {},
                                std::string_view mode = RECRUIT_ROLL_XUNYUAN_NORMAL,
                                bool use_root_pity = false, const RecruitServices& services = {});
// The leader of a new game; the host keeps it as its `leader`.
Dict roll_leader(PeopleHost* host, const RecruitServices& services = {});

}  // namespace veltmar::people
