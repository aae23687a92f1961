#pragma once

// The sect tournament (宗门大比): the record kept under the state key `tournament`, its
// calendar (events 6 to 12 years apart, team or solo, realm and tier), and the battle run
// of an event: a seeded bracket of seven trained opponents, three rounds against three of
// them, and the reward by rounds won. Static functions over the game state.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar {
class SeededRandom;
}
namespace veltmar::battle {
class BattleHost;
}

namespace veltmar::challenge {

struct TournamentSystem {
    static constexpr int VERSION = 4;
    static constexpr const char* TEAM_TITLE = "万宗镇世大典";
    static constexpr const char* SOLO_TITLES[8] = {"炼气凌霄大典", "筑基问鼎大典", "结丹天骄大典",
                                                   "元婴天极大典", "化神御天大典", "炼虚万象大典",
                                                   "合体乾坤大典", "大乘诸天大典"};
    static constexpr const char* KEYS[4] = {"funds", "recruit_jade", "formation_stone",
                                            "aptitude_jade"};
    static constexpr const char* ROUND_NAMES[3] = {"八强赛", "半决赛", "决赛"};
    static constexpr int COUNTS[5][3] = {
        {5, 7, 10}, {12, 15, 18}, {23, 27, 31}, {33, 36, 38}, {40, 45, 49}};
    static constexpr int LEVELS[5][3] = {
        {20, 30, 40}, {50, 65, 80}, {95, 110, 125}, {140, 155, 175}, {180, 190, 200}};
    static constexpr int TEAM_REALMS[5] = {1, 2, 4, 6, 7};
    static constexpr int REWARD_PERCENT[4] = {20, 45, 70, 100};
    static constexpr int64_t TEAM_REWARDS[5][4] = {{300000, 48, 350, 280},
                                                   {1500000, 80, 800, 560},
                                                   {5000000, 120, 1500, 960},
                                                   {10000000, 160, 2200, 1360},
                                                   {18000000, 208, 3000, 1760}};
    static constexpr int64_t SOLO_REWARDS[8][4] = {
        {30000, 64, 240, 240},    {100000, 72, 280, 272},  {350000, 80, 320, 304},
        {1000000, 88, 360, 336},  {2000000, 96, 400, 368}, {3500000, 104, 440, 400},
        {5500000, 112, 480, 432}, {8000000, 120, 520, 464}};
    // The opponent entry met in each round; the other four are drawn but never fought.
    static constexpr int ROUND_OPPONENTS[3] = {0, 4, 6};
    static constexpr int OPPONENT_COUNT = 7;

    // ---- record and calendar ---------------------------------------------------------------
    // `state.tournament`, created and migrated on first access.
    static Dict data(Dict state);
    static int64_t tier(int64_t year);
    static std::string title(const Dict& event);
    // year x 360 + (month - 1) x 30 + day - 1; missing keys read as year 0, month 1, day 1.
    static int64_t date_number(const Dict& date);
    static bool due(Dict state);
    // Each person's realm clamped to 0..7, once each, ascending.
    static std::vector<int64_t> available_realms(const Array& people);
    // Fills `event` and `next_event` where empty; returns `event`.
    static Dict schedule(Dict state, const std::vector<int64_t>& realms, SeededRandom& rng);
    static Dict generate_event(const Dict& date, Dict record, const std::vector<int64_t>& realms,
                               SeededRandom& rng);
    static void record_event(Dict record, const Dict& event);
    static void complete(Dict state);

    // ---- the run ------------------------------------------------------------------------------
    static Dict rewards(const Dict& event, int64_t wins = 3);
    // (realm, sublevel) of one opponent member.
    static std::pair<int64_t, int64_t> enemy_spec(const Dict& event, int64_t round_index,
                                                  int64_t slot);
    static Dict formation_bonuses(battle::BattleHost& host, const Dict& rival, int64_t round_index);
    static Dict make_run(battle::BattleHost& host, const Dict& event, const Array& people);
    static void prepare_round(battle::BattleHost& host, Dict run, int64_t round_index);
    // The member count of an opponent entry's round (1 for a solo event).
    static int64_t opponent_round(int64_t opponent_index);
};

}  // namespace veltmar::challenge
