/*
 * Reads the packaged ranking table into one TianjiCatalog and answers lookups from it. The first
 * call of catalog() runs read_catalog(), and later calls return the same const object, so the
 * lookups below share one copy that no longer changes. Reading is tolerant: a missing number takes
 * a default, and a check of list lengths at the end decides the loaded flag. Unknown names,
 * boards, ranks and indexes are answered with an empty or default value instead of an error.
 */
#include "tianji/tianji_catalog.h"

#include <algorithm>
#include <cstdio>

#include "battle/battle_catalog.h"
#include "core/utf8.h"
#include "platform/packaged_data.h"

namespace veltmar::tianji {

namespace {

// Keeps the order and length of the source, because several lists are matched by index later, such
// as the reward tiers and their amounts.
std::vector<int64_t> ints(const Array& a) {
    std::vector<int64_t> out;
    for (const Value& v : a) out.push_back(v.as_int());
    return out;
}

std::vector<std::string> texts(const Array& a) {
    std::vector<std::string> out;
    for (const Value& v : a) out.push_back(v.as_string());
    return out;
}

// Reads a pair of event and limit. A missing limit becomes 1, while a negative one is raised to 0.
RollDef roll_def(const Value& v) {
    const Array a = v.as_array();
    return RollDef{a.get_string(0), std::max<int64_t>(0, a.get_int(1, 1))};
}

// Fills a local catalogue and returns it by value. An empty table returns early with the struct's
// defaults and loaded still false; the message at the end is printed for a table that was read but
// has wrong list lengths.
TianjiCatalog read_catalog() {
    TianjiCatalog c;
    const Dict d = platform::packaged_data_table(TIANJI_CATALOG_PATH).as_dict();
    if (d.empty()) return c;
    c.version = d.get_int("version", 11);
    c.period = d.get_int("period", 120);
    c.names = texts(d.get_array("names"));
    for (const Value& v : d.get_array("fixed_groups")) {
        const Dict r = v.as_dict();
        c.fixed_groups.push_back({static_cast<int>(r.get_int("first")),
                                  static_cast<int>(r.get_int("last")),
                                  static_cast<int>(r.get_int("group"))});
    }
    const Dict ranked = d.get_dict("ranked_groups");
    c.ranked_first = static_cast<int>(ranked.get_int("first", 27));
    c.ranked_last = static_cast<int>(ranked.get_int("last", 49));
    c.ranked_roll = RollDef{ranked.get_string("event"), ranked.get_int("limit", 1)};
    for (const Value& v : ranked.get_array("shares")) {
        const Dict r = v.as_dict();
        c.ranked_shares.push_back(
            {static_cast<int>(r.get_int("count")), static_cast<int>(r.get_int("group"))});
    }
    const Array groups = d.get_array("groups");
    // Rows are placed by position, not by their "group" field. Extra rows are ignored, and missing
    // ones keep the GroupRow defaults: with three rows in the table, groups[3] and groups[4] stay
    // as they were initialised.
    for (size_t i = 0; i < groups.size() && i < GROUP_COUNT; ++i) {
        const Dict r = groups.get_dict(static_cast<int64_t>(i));
        GroupRow& g = c.groups[i];
        g.group = static_cast<int>(r.get_int("group"));
        g.founding = r.get_int("founding");
        g.grade = r.get_int("grade");
        g.population_base = r.get_int("population_base");
        g.population_span = r.get_int("population_span");
        g.population_limit = r.get_int("population_limit", 1);
        g.fixed_share_first = static_cast<int>(r.get_int("fixed_share_first"));
        g.fixed_share_last = static_cast<int>(r.get_int("fixed_share_last"));
    }
    const Dict free = d.get_dict("free_cultivators");
    c.free_count = static_cast<int>(free.get_int("count", 64));
    c.free_leading_slots = static_cast<int>(free.get_int("leading_slots", 6));
    c.free_leading_group = static_cast<int>(free.get_int("leading_group", 3));
    c.free_other_group = static_cast<int>(free.get_int("other_group", 4));
    const Dict calendar = d.get_dict("calendar");
    for (int64_t s : ints(calendar.get_array("steps")))
        c.calendar_steps.push_back(static_cast<int>(s));
    c.calendar_years = ints(calendar.get_array("years"));
    c.reference_root = calendar.get_int("reference_root", 3);
    c.internal_boards = texts(d.get_array("internal_boards"));
    c.world_boards = texts(d.get_array("world_boards"));
    c.world_keys = texts(d.get_array("world_keys"));
    const Dict rewards = d.get_dict("rewards");
    c.reward_tiers = ints(rewards.get_array("tiers"));
    c.tokens = ints(rewards.get_array("tokens"));
    c.funds = ints(rewards.get_array("funds"));
    c.crystals = ints(rewards.get_array("crystals"));
    c.stones = ints(rewards.get_array("stones"));
    // Held at 1 or above because rewards() divides by it.
    c.funds_month_divisor = std::max<int64_t>(1, rewards.get_int("funds_month_divisor", 300));
    const std::string surnames = d.get_string("surnames");
    // The string is cut by character, not by byte, since one character can take several bytes in
    // UTF-8. A repeated character stays as its own entry and counts towards the 25 checked below.
    for (size_t i = 0; i < utf8_length(surnames); ++i)
        c.surnames.push_back(utf8_substr(surnames, i, 1));
    c.given = texts(d.get_array("given"));
    c.cohort_names = texts(d.get_array("cohort_names"));
    c.talent_names = texts(d.get_array("talent_names"));
    const Dict rarity = d.get_dict("talent_rarity");
    c.rarity_roll = RollDef{rarity.get_string("event"), rarity.get_int("limit", 1)};
    c.rarity_below = ints(rarity.get_array("below"));
    for (int64_t v : ints(d.get_array("grade_talent_class")))
        c.grade_talent_class.push_back(static_cast<int>(v));
    for (const Value& v : d.get_array("pace_factors")) c.pace_factors.push_back(v.as_float());
    for (const Value& v : d.get_array("front_runner_stars")) {
        const Dict r = v.as_dict();
        c.front_runner_stars.push_back(
            {static_cast<int>(r.get_int("places")), static_cast<int>(r.get_int("stars"))});
    }
    // Here the dictionary's key is the use that roll() searches for, and its value is the pair
    // that roll_def() reads.
    for (const auto& [use, v] : d.get_dict("rolls")) c.rolls.emplace_back(use, roll_def(v));

    const Dict innate = d.get_dict("innate");
    for (const Value& v : innate.get_array("bases")) {
        const Dict r = v.as_dict();
        InnateBaseRow row;
        // The table's key is "case"; innate_base() finds the row by this text.
        row.kind = r.get_string("case");
        row.base_event = r.get_string("base_event");
        row.base = r.get_int("base");
        row.base_limit = r.get_int("base_limit", 1);
        row.bases = ints(r.get_array("bases"));
        row.peak_event = r.get_string("peak_event");
        row.peak = r.get_int("peak");
        row.peak_over_base = r.get_int("peak_over_base");
        row.peak_limit = r.get_int("peak_limit", 1);
        row.peak_cap = r.get_int("peak_cap");
        c.innate_bases.push_back(row);
    }
    // Kept as the dictionary that was read, so no key in it gets a default here.
    c.core_base = innate.get_dict("core_base");
    const Dict window = innate.get_dict("window");
    c.window_delay = RollDef{window.get_string("delay_event"), window.get_int("delay_limit", 1)};
    c.window_duration =
        RollDef{window.get_string("duration_event"), window.get_int("duration_limit", 1)};
    c.window_duration_base = window.get_int("duration", 11000);
    const Dict variance = innate.get_dict("variance");
    c.variance_low = variance.get_float("low", 0.75);
    c.variance_limit = variance.get_int("limit", 51);
    for (const Value& v : innate.get_array("special_peaks")) {
        const Dict r = v.as_dict();
        SpecialPeakRow row;
        row.grade = static_cast<int>(r.get_int("grade"));
        row.talent = r.get_string("talent");
        row.home = r.get_string("home");
        row.strong = r.get_int("strong");
        row.strong_limit = r.get_int("strong_limit", 1);
        row.other = r.get_int("other");
        row.other_limit = r.get_int("other_limit", 1);
        c.special_peaks.push_back(row);
    }
    for (const Value& v : innate.get_array("special_initial")) {
        const Dict r = v.as_dict();
        c.special_initial.emplace_back(static_cast<int>(r.get_int("grade")), r.get_float("share"));
    }
    for (const Value& v : innate.get_array("special_windows")) {
        const Dict r = v.as_dict();
        SpecialWindowRow row;
        for (int64_t g : ints(r.get_array("grades"))) row.grades.push_back(static_cast<int>(g));
        row.delay = r.get_int("delay");
        row.delay_limit = r.get_int("delay_limit", 1);
        row.duration = r.get_int("duration");
        row.duration_limit = r.get_int("duration_limit", 1);
        c.special_windows.push_back(row);
    }
    for (int64_t h : ints(innate.get_array("peerless_homes")))
        c.peerless_homes.push_back(static_cast<int>(h));

    const Dict reserves = d.get_dict("reserves");
    for (const Value& v : reserves.get_array("years")) c.reserve_years.push_back(v.as_float());
    // One row of group values per support point. The number of rows must equal that of
    // reserve_years, which the check at the end compares.
    for (const Value& row : reserves.get_array("power")) {
        std::array<double, GROUP_COUNT> r{};
        const Array a = row.as_array();
        for (size_t g = 0; g < GROUP_COUNT; ++g) r[g] = a.get_float(static_cast<int64_t>(g));
        c.reserve_power.push_back(r);
    }
    const Array multipliers = reserves.get_array("multipliers");
    for (size_t g = 0; g < GROUP_COUNT; ++g) {
        const Array a = multipliers.get_array(static_cast<int64_t>(g));
        // A number absent from a pair reads as 1.0, the neutral factor.
        c.strength_multipliers[g] = {a.get_float(0, 1.0), a.get_float(1, 1.0)};
    }
    for (const Value& v : d.get_array("mixes")) {
        std::vector<std::array<int, 4>> combos;
        for (const Value& combo : v.as_dict().get_array("combinations")) {
            const Array a = combo.as_array();
            // A combination is stored as exactly four numbers; entries past the fourth are not
            // read.
            combos.push_back({static_cast<int>(a.get_int(0)), static_cast<int>(a.get_int(1)),
                              static_cast<int>(a.get_int(2)), static_cast<int>(a.get_int(3))});
        }
        c.mixes.push_back(combos);
    }
    const Array lags = d.get_array("lags");
    // Bounded by the fixed array as well as by the table, so a fifth row is ignored and a missing
    // one keeps the zeros of the struct's initialiser.
    for (size_t r = 0; r < 4 && r < lags.size(); ++r) {
        const Array a = lags.get_dict(static_cast<int64_t>(r)).get_array("lags");
        for (size_t p = 0; p < 8; ++p)
            c.lags[r][p] = static_cast<int>(a.get_int(static_cast<int64_t>(p)));
    }
    // Checks lengths, not contents: for example 50 names, which are 49 sects plus the player's own
    // at index 0. The catalogue is returned either way, so code that needs complete tables has to
    // look at loaded.
    c.loaded = c.names.size() == SECT_COUNT + 1 && c.given.size() == 40 &&
               c.surnames.size() == 25 && c.reward_tiers.size() == 6 && c.mixes.size() == 4 &&
               c.reserve_power.size() == c.reserve_years.size() && c.calendar_steps.size() == 9;
    if (!c.loaded) std::fprintf(stderr, "veltmar: the ranking catalogue is incomplete\n");
    return c;
}

}  // namespace

// A linear search where the first match wins. The fallback is static because a reference is
// returned and must outlive the call.
const RollDef& TianjiCatalog::roll(std::string_view use) const {
    static const RollDef none;
    for (const auto& [name, def] : rolls)
        if (name == use) return def;
    return none;
}

// Works like roll(). An unknown kind gives a row with empty event names, zero amounts and limits
// of 1.
const InnateBaseRow& TianjiCatalog::innate_base(std::string_view kind) const {
    static const InnateBaseRow none;
    for (const InnateBaseRow& row : innate_bases)
        if (row.kind == kind) return row;
    return none;
}

const TianjiCatalog& catalog() {
    // A local static is initialised once, even when several threads make the first call together.
    // References into it stay valid afterwards because the object is const.
    static const TianjiCatalog c = read_catalog();
    return c;
}

const std::string& sect_name(int index) {
    static const std::string none;
    const auto& names = catalog().names;
    // The bound is the length of the list that was read, so without a table even index 0 gives the
    // empty text.
    if (index < 0 || static_cast<size_t>(index) >= names.size()) return none;
    return names[static_cast<size_t>(index)];
}

std::string sect_id(int index) {
    // Negative indexes count as the player's sect too.
    if (index <= 0) return "player";
    if (index <= battle::RIVAL_COUNT) {
        // Rivals are stored from 0 while sects count from 1, so sect 1 is row 0. An empty row
        // falls through to the numbered form.
        const Dict rival = battle::SectBattleCatalog::rivals().get_dict(index - 1);
        if (!rival.empty()) return rival.get_string("id");
    }
    char text[32];
    // Pads to two digits: index 27 gives "tianji_sect_27", and a rival 5 without a row gives
    // "tianji_sect_05".
    std::snprintf(text, sizeof text, "tianji_sect_%02d", index);
    return text;
}

bool is_world_board(std::string_view board) {
    // The keys come from the table, so without it no board is recognised and rewards() returns
    // empty.
    for (const std::string& key : catalog().world_keys)
        if (key == board) return true;
    return false;
}

Dict rewards(std::string_view board, int64_t rank, int64_t settlement_month) {
    const TianjiCatalog& c = catalog();
    if (rank < 1 || !is_world_board(board)) return Dict();
    // Starting at the list's length means "not found". The tiers are upper rank bounds and must
    // ascend, because the first bound that holds the rank wins: with bounds 1, 3 and 10, rank 2
    // fails the first and takes index 1. The same index then reads tokens, funds, crystals and
    // stones, so those lists run parallel to the tiers.
    size_t tier = c.reward_tiers.size();
    for (size_t i = 0; i < c.reward_tiers.size(); ++i)
        if (rank <= c.reward_tiers[i]) {
            tier = i;
            break;
        }
    if (tier >= c.reward_tiers.size()) return Dict();
    Dict out{{"aptitude_jade", c.tokens[tier]}};
    if (board == "sect") {
        const int64_t base = c.funds[tier];
        // Funds grow with the month. Multiplying before dividing keeps growth below a full
        // divisor: base 1000 in month 150 with divisor 300 gives 1000 + 150000 / 300 = 1500, where
        // dividing first would add nothing. A negative month counts as 0.
        out.set("funds",
                base + base * std::max<int64_t>(0, settlement_month) / c.funds_month_divisor);
    } else if (board == "person") {
        out.set("recruit_jade", c.crystals[tier]);
    } else if (board == "realm") {
        out.set("formation_stone", c.stones[tier]);
    }
    return out;
}

}  // namespace veltmar::tianji
