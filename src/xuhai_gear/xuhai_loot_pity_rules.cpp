/*
 * Keeps a pity counter per quality key, so that a long run without a quality raises its chance of
 * being forced into a box. advance raises the counters once for a new box and names the keys that
 * are due, roll_relic_guarantee picks the relic for a due top-tier key, and reveal clears a
 * counter when an item of that key is uncovered. These three pass the stored state through
 * normalize first, so missing or out-of-range fields are repaired before use. They return the new
 * state, and the caller has to store it.
 */
#include "xuhai_gear/xuhai_loot_pity_rules.h"

#include <algorithm>
#include <cmath>

#include "xuhai_gear/xuhai_loot_rules.h"

namespace veltmar::xuhai_gear::pity {

namespace {

const Dict& pity_table() {
    static const Dict t = gear_table().get_dict("pity");
    return t;
}

int round_half_away(double x) {
    return static_cast<int>(std::llround(x));
}

bool is_true_key(const std::string& key) {
    return key == "true_red" || key == "true_rainbow";
}

std::string colour_of(const std::string& key) {
    return key.rfind("true_", 0) == 0 ? key.substr(5) : key;
}

bool array_has(const Array& a, const std::string& s) {
    for (const Value& v : a)
        if (v.is_string() && v.str() == s) return true;
    return false;
}

}  // namespace

// The order of the table is the index order used by limit_range, and normalize reads the first
// KEY_COUNT entries without a bounds check, so the table must list at least that many.
const std::vector<std::string>& keys() {
    static const std::vector<std::string> k = [] {
        std::vector<std::string> out;
        for (const Value& v : pity_table().get_array("keys"))
            out.push_back(v.as_dict().get_string("key"));
        return out;
    }();
    return k;
}

int key_index(const std::string& key) {
    const auto& k = keys();
    auto it = std::find(k.begin(), k.end(), key);
    return it == k.end() ? -1 : static_cast<int>(it - k.begin());
}

// An index outside the table is pulled to its nearest end, so the -1 that key_index gives for an
// unknown key would read the first key's range. reveal checks for -1 beforehand.
std::pair<int, int> limit_range(int index) {
    Array l = pity_table()
                  .get_array("keys")
                  .get_dict(std::clamp(index, 0, KEY_COUNT - 1))
                  .get_array("limit");
    return {static_cast<int>(l.get_int(0)), static_cast<int>(l.get_int(1))};
}

int expanded(double x) {
    return std::max(1, round_half_away(x * pity_table().get_float("range_factor", 1.2)));
}

// Rounds twice, after the map factor and again after the range factor. A limit of 45 with factors
// 0.5 and 1.2 goes 22.5, 23, 27.6, 28, where a single rounding would give 27.
int map_limit(int limit, int map_tier) {
    double factor =
        pity_table().get_array("map_limit_factors").get_float(std::clamp(map_tier, 0, 5));
    return expanded(round_half_away(limit * factor));
}

std::pair<int, int> map_limits(int index, int map_tier) {
    auto [lo, hi] = limit_range(index);
    return {map_limit(lo, map_tier), map_limit(hi, map_tier)};
}

// A legacy limit is compared without map scaling and can only lower the result, so an older
// counter never has to wait longer than the limit it was stored with.
int effective_limit(const Dict& entry, int map_tier) {
    int limit = map_limit(static_cast<int>(entry.get_int("limit", 1)), map_tier);
    if (entry.has("legacy_limit"))
        limit = std::min(limit, static_cast<int>(entry.get_int("legacy_limit")));
    return limit;
}

// The cap uses map tier 0 whatever map is being played, because the stored count carries over
// between maps while the limit it is measured against depends on the current one.
int count_cap(const Dict& entry) {
    return map_limit(static_cast<int>(entry.get_int("limit", 1)), 0);
}

// Zero up to 70 percent of the limit, then rising in even steps to 1 at the limit. For a limit of
// 10 the ramp starts at 7: a count of 7 gives 1/4, 8.5 gives 2.5/4 and 10 gives 4/4. For limits of
// 1 or more, start never exceeds limit, so the divisor is at least 1.
double chance(double count, int limit) {
    int start = (7 * limit + 9) / 10;  // ceiling(0.7 x limit), exact in integers
    if (count < start) return 0.0;
    return std::clamp((count - start + 1.0) / (limit - start + 1.0), 0.0, 1.0);
}

// Accepts the key's prefix followed by 1 to 10 without a leading zero: "loot_top_red_10" passes,
// "loot_top_red_01" and "loot_top_red_11" do not. The length and digit checks come first so that
// stoi gets a short, purely numeric string.
bool valid_relic_id(const std::string& key, const std::string& id) {
    if (!is_true_key(key)) return false;
    std::string prefix = "loot_top_" + colour_of(key) + "_";
    if (id.rfind(prefix, 0) != 0) return false;
    std::string rest = id.substr(prefix.size());
    if (rest.empty() || rest.size() > 2 || rest[0] == '0') return false;
    for (char c : rest)
        if (c < '0' || c > '9') return false;
    int n = std::stoi(rest);
    return n >= 1 && n <= 10;
}

// Works on a deep copy, so the caller's record is not changed. A random number is drawn only for a
// key without a limit; a state that has been through here once uses none.
Dict normalize(const Value& raw, SeededRandom& rng) {
    Dict out = raw.is_dict() ? raw.as_dict().duplicate(true) : Dict();
    for (int i = 0; i < KEY_COUNT; ++i) {
        const std::string& key = keys()[static_cast<size_t>(i)];
        Dict entry = out.get(key).is_dict() ? out.get_dict(key) : Dict();
        auto [lo, hi] = limit_range(i);
        int minimum = lo;
        if (key == "true_rainbow" && entry.has("limit"))
            minimum = static_cast<int>(pity_table().get_int("stored_true_rainbow_floor", 80));
        if (!entry.has("limit")) entry.set("limit", rng.randi_range(lo, hi));
        entry.set("limit", std::clamp<int64_t>(entry.get_int("limit"), minimum, hi));
        // An entry that has a count but no map version keeps its limit as the legacy one. This has
        // to run before the version is written and before count is filled in, or old and new
        // entries could no longer be told apart.
        if (entry.has("count") && entry.get_int("map_scaled_version", 0) < 1)
            entry.set("legacy_limit", entry.get_int("limit"));
        entry.set("map_scaled_version", pity_table().get_int("map_rule_version", 1));
        if (entry.has("legacy_limit"))
            entry.set("legacy_limit",
                      std::clamp<int64_t>(entry.get_int("legacy_limit"), minimum, hi));
        // Comes after the limit is settled, since count_cap is computed from it.
        entry.set("count", std::clamp(entry.get_float("count", 0.0), 0.0,
                                      static_cast<double>(count_cap(entry))));
        if (is_true_key(key)) {
            Array cycle;
            const Value& stored = entry.get("relic_cycle_ids");
            if (stored.is_array())
                for (const Value& v : stored.as_array())
                    if (v.is_string() && valid_relic_id(key, v.str()) && !array_has(cycle, v.str()))
                        cycle.push_back(v.str());
            entry.set("relic_cycle_ids", cycle);
            std::string last = entry.get_string("relic_last_id");
            entry.set("relic_last_id", valid_relic_id(key, last) ? last : std::string());
        }
        out.set(key, entry);
    }
    return out;
}

Advance advance(const Value& raw, int map_tier, double progress, SeededRandom& rng) {
    Advance a;
    a.state = normalize(raw, rng);
    // Progress below 1 still counts as a full step, and 5 is the most a single box can add.
    // Fractions are kept, which is why counts are floating point.
    double step = std::clamp(progress, 1.0, 5.0);
    for (const std::string& key : keys()) {
        Dict entry = a.state.get_dict(key);
        double count =
            std::min(static_cast<double>(count_cap(entry)), entry.get_float("count") + step);
        entry.set("count", count);
        // A draw for every key, whatever its chance, so one key's ramp never shifts another's.
        double u = rng.randf();
        if (u < chance(count, effective_limit(entry, map_tier))) a.forced.push_back(key);
    }
    return a;
}

// Clears the one counter that matches the item: a top-tier red resets "true_red" and leaves "red"
// alone. The new limit is drawn from the table range, and dropping legacy_limit puts the key fully
// under map scaling. A quality without a counter changes nothing beyond the normalizing.
Dict reveal(const Value& raw, const Dict& item, SeededRandom& rng) {
    Dict state = normalize(raw, rng);
    std::string quality = item.get_string("quality");
    std::string key = item.get_bool("top_tier") ? "true_" + quality : quality;
    int index = key_index(key);
    if (index < 0) return state;
    Dict entry = state.get_dict(key);
    auto [lo, hi] = limit_range(index);
    entry.set("count", 0.0);
    entry.set("limit", rng.randi_range(lo, hi));
    entry.erase("legacy_limit");
    if (is_true_key(key)) {
        std::string id = item.get_string("definition_id");
        if (id.empty()) id = item.get_string("id");
        if (valid_relic_id(key, id)) {
            Array cycle = entry.get_array("relic_cycle_ids");
            if (!array_has(cycle, id)) cycle.push_back(id);
            entry.set("relic_last_id", id);
        }
    }
    return state;
}

// Picks evenly among candidates not yet given in the current cycle, so relics do not repeat until
// the eligible ones have all appeared. The item stays empty for other keys or when no candidate is
// eligible. The count is left alone; it falls when the relic is revealed.
RelicPick roll_relic_guarantee(const Value& raw, const std::string& key, const Array& candidates,
                               SeededRandom& rng) {
    RelicPick out;
    out.state = normalize(raw, rng);
    if (!is_true_key(key)) return out;
    std::vector<Dict> eligible;
    for (const Value& v : candidates) {
        Dict c = v.as_dict();
        if (c.get_bool("top_tier") && valid_relic_id(key, c.get_string("id")))
            eligible.push_back(c);
    }
    if (eligible.empty()) return out;
    Dict entry = out.state.get_dict(key);
    Array cycle = entry.get_array("relic_cycle_ids");
    std::vector<Dict> fresh;
    for (const Dict& c : eligible)
        if (!array_has(cycle, c.get_string("id"))) fresh.push_back(c);
    if (fresh.empty()) {
        // A new cycle for these candidates, avoiding the relic given last.
        Array kept;
        // Only the present candidates leave the cycle; relics that are not eligible this time stay
        // recorded as given. With 1, 2 and 3 eligible, all used and 3 given last, the next draw is
        // between 1 and 2.
        for (const Value& v : cycle) {
            bool is_eligible = false;
            for (const Dict& c : eligible)
                if (c.get_string("id") == v.str()) is_eligible = true;
            if (!is_eligible) kept.push_back(v);
        }
        cycle = kept;
        entry.set("relic_cycle_ids", cycle);
        std::string last = entry.get_string("relic_last_id");
        for (const Dict& c : eligible)
            if (c.get_string("id") != last) fresh.push_back(c);
        // When the last relic is the sole candidate, repeating it is preferred to giving nothing.
        if (fresh.empty()) fresh = eligible;
    }
    Dict pick =
        fresh[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(fresh.size()) - 1))]
            .duplicate(true);
    std::string id = pick.get_string("id");
    if (!array_has(cycle, id)) cycle.push_back(id);
    entry.set("relic_last_id", id);
    out.item = pick;
    return out;
}

}  // namespace veltmar::xuhai_gear::pity
