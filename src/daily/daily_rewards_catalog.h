#pragma once

// The daily rewards' tables: the seven-day sign-in schedule with its repeat groups and relic
// price limits, the ad-view gift rows with their repeat row (assets/data/daily_rewards.json),
// and the redeem codes with their gifts and windows (assets/data/redeem_codes.json). Read
// once per run; a missing or spoilt file gives empty tables, so nothing is ever paid from it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/value.h"

namespace veltmar::daily {

inline constexpr const char* DAILY_REWARDS_TABLE_PATH = "data/daily_rewards.json";
inline constexpr const char* REDEEM_CODES_TABLE_PATH = "data/redeem_codes.json";

// One day of the sign-in schedule: a pill day (`pill_tier` > 0) or a relic day
// (`relic_quality` not empty).
struct SignInDay {
    int64_t recruit_jade = 0;
    int64_t aptitude_jade = 0;
    int pill_tier = 0;
    int64_t pills = 0;
    std::string relic_quality;
};

struct RepeatGroup {
    std::string name;
    int64_t weight = 0;
};

struct SignInTable {
    std::vector<SignInDay> schedule;  // seven rows when the table is sound
    int64_t full_reward_cycles = 2;
    std::vector<std::string> ordinary_qualities;
    std::vector<RepeatGroup> repeat_groups;
    int64_t relic_max_price_red = 0;
    int64_t relic_max_price_rainbow = 0;
};

// One row of the ad-view gifts: what the lifetime count `at` earns.
struct GiftRow {
    int64_t at = 0;
    bool supply = false;
    int64_t recruit_jade = 0;
    int64_t aptitude_jade = 0;
    int64_t formation_stone = 0;
    int pill_tier = 0;
    int64_t pills = 0;
};

struct GiftTable {
    std::vector<GiftRow> rows;
    GiftRow repeat;              // `at` is the view count of the first repeat
    int64_t repeat_after = 100;  // views after which the repeats count
    int64_t repeat_every = 10;
    std::string community_group;
};

struct RedeemCode {
    std::string name;
    std::string code;
    Dict gift;
    bool windowed = false;
    int64_t window_start = 0;  // unix seconds
    int64_t window_end = 0;    // exclusive
};

struct LegacyCode {
    std::string code;
    std::string counts_for;
};

struct RedeemTable {
    std::vector<RedeemCode> codes;
    std::vector<LegacyCode> legacy;
    int max_length = 24;
};

const SignInTable& sign_in_table();
const GiftTable& gift_table();
const RedeemTable& redeem_table();

// Readers over already parsed records (the tests feed spoilt ones).
SignInTable read_sign_in_table(const Dict& root);
GiftTable read_gift_table(const Dict& root);
RedeemTable read_redeem_table(const Dict& root);

}  // namespace veltmar::daily
