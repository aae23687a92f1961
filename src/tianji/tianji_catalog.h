#pragma once

// The ranking world's fixed tables (assets/data/tianji_catalog.json): sect names and
// groups, founding counts and populations, the world calendar's marks, the board names and
// reward tiers, the name tables, the innate profile tables, the reserve power curve, the
// talent mixes, the equipment lags, and the event name and limit of every world roll. The
// event names and limits are part of the saved world's meaning: a different name or limit
// gives a different world from the same seed.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::tianji {

inline constexpr const char* TIANJI_CATALOG_PATH = "data/tianji_catalog.json";
inline constexpr int SECT_COUNT = 49;
inline constexpr int GROUP_COUNT = 5;
inline constexpr int STAT_COUNT = 6;
// The six attribute keys in the world's fixed order.
inline constexpr std::array<std::string_view, 6> STAT_KEYS = {
    "vitality", "attack", "defense", "speed", "initiative", "comprehension"};

// An event name with the limit it is rolled under.
struct RollDef {
    std::string event;
    int64_t limit = 1;
};

struct GroupRow {
    int group = 0;
    int64_t founding = 0;  // founding members before the size roll
    int64_t grade = 0;
    int64_t population_base = 0;
    int64_t population_span = 0;  // 0: base + the roll; else round(base + span x share)
    int64_t population_limit = 1;
    int fixed_share_first = 0;  // sects whose share is their place in this range
    int fixed_share_last = 0;
};

struct InnateBaseRow {
    std::string kind;  // "reserve", "cohort2", "cohort1", "cohort0"
    std::string base_event;
    int64_t base = 0;
    int64_t base_limit = 1;
    std::vector<int64_t> bases;  // cohort2: by sect - 20
    std::string peak_event;
    int64_t peak = 0;
    int64_t peak_over_base = 0;
    int64_t peak_limit = 1;
    int64_t peak_cap = 0;
};

struct SpecialPeakRow {
    int grade = 0;
    std::string talent;  // "", "none" (actor talent 0) or "gifted" (above 0)
    std::string home;    // "", "sect" or "free"
    int64_t strong = 0;
    int64_t strong_limit = 1;
    int64_t other = 0;
    int64_t other_limit = 1;
};

struct SpecialWindowRow {
    std::vector<int> grades;
    int64_t delay = 0;
    int64_t delay_limit = 1;
    int64_t duration = 0;
    int64_t duration_limit = 1;
};

struct TianjiCatalog {
    bool loaded = false;
    int64_t version = 11;
    int64_t period = 120;
    std::vector<std::string> names;                // 50, index 0 the player's own sect
    std::vector<std::array<int, 3>> fixed_groups;  // first, last, group
    int ranked_first = 27, ranked_last = 49;
    RollDef ranked_roll;
    std::vector<std::array<int, 2>> ranked_shares;  // count, group
    std::array<GroupRow, GROUP_COUNT> groups{};
    int free_count = 64, free_leading_slots = 6, free_leading_group = 3, free_other_group = 4;
    std::vector<int> calendar_steps;
    std::vector<int64_t> calendar_years;
    int64_t reference_root = 3;
    std::vector<std::string> internal_boards, world_boards, world_keys;
    std::vector<int64_t> reward_tiers, tokens, funds, crystals, stones;
    int64_t funds_month_divisor = 300;
    std::vector<std::string> surnames;  // one character each
    std::vector<std::string> given;
    std::vector<std::string> cohort_names, talent_names;
    RollDef rarity_roll;
    std::vector<int64_t> rarity_below;  // talent 1, 2, 3 below these rolls
    std::vector<int> grade_talent_class;
    std::vector<double> pace_factors;
    std::vector<std::array<int, 2>> front_runner_stars;  // places, stars
    std::vector<std::pair<std::string, RollDef>> rolls;
    std::vector<InnateBaseRow> innate_bases;
    Dict core_base;
    RollDef window_delay, window_duration;
    int64_t window_duration_base = 11000;
    double variance_low = 0.75;
    int64_t variance_limit = 51;
    std::vector<SpecialPeakRow> special_peaks;
    std::vector<std::pair<int, double>> special_initial;  // grade, share of the peak
    std::vector<SpecialWindowRow> special_windows;
    std::vector<int> peerless_homes;
    std::vector<double> reserve_years;
    std::vector<std::array<double, GROUP_COUNT>> reserve_power;  // by support point
    std::array<std::array<double, 2>, GROUP_COUNT> strength_multipliers{};
    std::vector<std::vector<std::array<int, 4>>> mixes;  // by grade - 1
    std::array<std::array<int, 8>, 4> lags{};            // free, cohort 0, 1, 2

    // The roll of a use by its name in the table ("size", "recruit", ...); an unknown use
    // gives an empty event under limit 1.
    const RollDef& roll(std::string_view use) const;
    const InnateBaseRow& innate_base(std::string_view kind) const;
};

const TianjiCatalog& catalog();

// Player texts of the tables.
const std::string& sect_name(int index);  // "" outside 0..49
// "player" for 0; the rival's id for 1..26; "tianji_sect_%02d" for 27 and above.
std::string sect_id(int index);
// The reward of a place on a world board: {aptitude_jade, and funds / recruit_jade /
// formation_stone by board}; empty outside ranks 1..30 or for an unknown board.
Dict rewards(std::string_view board, int64_t rank, int64_t settlement_month = 0);
bool is_world_board(std::string_view board);

}  // namespace veltmar::tianji
