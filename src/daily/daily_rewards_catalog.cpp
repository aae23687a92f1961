/*
 * Turns the parsed daily reward and redeem code records into plain structs. Each reader takes a
 * root Dict, bounds most numbers as it goes and skips entries it can't use, so callers get typed
 * rows and not raw JSON. The three accessors at the end load a table from its packaged path on
 * first use and then hand out the same static object.
 */
#include "daily/daily_rewards_catalog.h"

#include <algorithm>

#include "platform/packaged_data.h"

namespace veltmar::daily {

namespace {

// A missing key and a negative number both come out as 0, so "at": -5 reads as 0 and
// read_gift_table then drops that row.
int64_t non_negative(const Dict& d, const char* key) {
    return std::max<int64_t>(0, d.get_int(key, 0));
}

GiftRow read_gift_row(const Dict& r) {
    GiftRow row;
    row.at = non_negative(r, "at");
    row.supply = r.get_int("supply", 0) > 0;
    row.recruit_jade = non_negative(r, "recruit_jade");
    row.aptitude_jade = non_negative(r, "aptitude_jade");
    row.formation_stone = non_negative(r, "formation_stone");
    // The clamp is done in 64 bits before the cast, so a huge number becomes 8 and does not wrap
    // in the int.
    row.pill_tier = static_cast<int>(std::clamp<int64_t>(r.get_int("pill_tier", 0), 0, 8));
    // Without a tier there is no pill to pay, so a row with 20 pills and tier 0 keeps 0 pills.
    row.pills = row.pill_tier > 0 ? non_negative(r, "pills") : 0;
    return row;
}

Dict root_of(const char* path) {
    Value v = platform::packaged_data_table(path);
    return v.is_dict() ? v.as_dict() : Dict();
}

}  // namespace

SignInTable read_sign_in_table(const Dict& root) {
    SignInTable t;
    Dict s = root.get_dict("sign_in");
    for (const Value& v : s.get_array("schedule")) {
        if (!v.is_dict()) continue;
        Dict r = v.as_dict();
        SignInDay day;
        day.recruit_jade = non_negative(r, "recruit_jade");
        day.aptitude_jade = non_negative(r, "aptitude_jade");
        day.relic_quality = r.get_string("relic_quality");
        // The relic wins when a record carries both kinds: the pill fields then keep their zero
        // defaults.
        if (day.relic_quality.empty()) {
            day.pill_tier = static_cast<int>(std::clamp<int64_t>(r.get_int("pill_tier", 0), 0, 8));
            day.pills = non_negative(r, "pills");
        }
        // A record that is not a Dict is skipped without a placeholder, so the days after it move
        // up one place; the length is not checked here.
        t.schedule.push_back(day);
    }
    t.full_reward_cycles = std::max<int64_t>(0, s.get_int("full_reward_cycles", 2));
    for (const Value& v : s.get_array("ordinary_qualities"))
        if (v.is_string()) t.ordinary_qualities.push_back(v.str());
    for (const Value& v : s.get_array("repeat_groups")) {
        if (!v.is_dict()) continue;
        RepeatGroup g{v.as_dict().get_string("name"), non_negative(v.as_dict(), "weight")};
        if (!g.name.empty()) t.repeat_groups.push_back(g);
    }
    Dict limits = s.get_dict("repeat_relic_max_prices");
    t.relic_max_price_red = non_negative(limits, "red");
    t.relic_max_price_rainbow = non_negative(limits, "rainbow");
    return t;
}

GiftTable read_gift_table(const Dict& root) {
    GiftTable t;
    Dict g = root.get_dict("daoyou_gifts");
    for (const Value& v : g.get_array("rows"))
        if (v.is_dict()) {
            GiftRow row = read_gift_row(v.as_dict());
            // A row without a positive view count is left out. The rest keep the file's order,
            // which is also their order on screen.
            if (row.at > 0) t.rows.push_back(row);
        }
    Dict repeat = g.get_dict("repeat");
    t.repeat = read_gift_row(repeat);
    t.repeat_after = non_negative(repeat, "after");
    // At least 1, so the step between repeats can't be zero or negative.
    t.repeat_every = std::max<int64_t>(1, repeat.get_int("every", 10));
    t.community_group = g.get_string("community_group");
    return t;
}

RedeemTable read_redeem_table(const Dict& root) {
    RedeemTable t;
    for (const Value& v : root.get_array("codes")) {
        if (!v.is_dict()) continue;
        Dict r = v.as_dict();
        RedeemCode c;
        c.name = r.get_string("name");
        c.code = r.get_string("code");
        c.gift = r.get_dict("gift").duplicate(true);
        Dict window = r.get_dict("window");
        // A code with no window, or an empty one, keeps windowed false; that flag tells it apart
        // from a window whose bounds read as 0.
        if (!window.empty()) {
            c.windowed = true;
            c.window_start = window.get_int("start", 0);
            c.window_end = window.get_int("end", 0);
        }
        if (!c.code.empty()) t.codes.push_back(std::move(c));
    }
    for (const Value& v : root.get_array("legacy"))
        if (v.is_dict()) {
            LegacyCode l{v.as_dict().get_string("code"), v.as_dict().get_string("counts_for")};
            if (!l.code.empty() && !l.counts_for.empty()) t.legacy.push_back(l);
        }
    // A missing limit gives 24; a given one is held to 1..64, so 500 becomes 64 and 0 becomes 1.
    t.max_length = static_cast<int>(std::clamp<int64_t>(root.get_int("max_length", 24), 1, 64));
    return t;
}

const SignInTable& sign_in_table() {
    // A function-local static is built on the first call and lives to the end of the program, so
    // callers may keep the reference.
    static const SignInTable t = read_sign_in_table(root_of(DAILY_REWARDS_TABLE_PATH));
    return t;
}

const GiftTable& gift_table() {
    static const GiftTable t = read_gift_table(root_of(DAILY_REWARDS_TABLE_PATH));
    return t;
}

const RedeemTable& redeem_table() {
    static const RedeemTable t = read_redeem_table(root_of(REDEEM_CODES_TABLE_PATH));
    return t;
}

}  // namespace veltmar::daily
