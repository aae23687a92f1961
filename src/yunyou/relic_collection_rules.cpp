/*
 * Turns the relics a player hands in into ranks, summed effects and time-weighted offline
 * multipliers. A stored record first passes through normalize, which brings older layouts to the
 * current one; rank and remaining then compare its copies with the catalogue's running totals.
 * collect makes its refusals before it writes, spends the rows chosen by collection_plan, records
 * a new economy period and prunes old ones. offline_multipliers later reads those periods back. A
 * record of a newer version comes out of normalize with its contents unchanged.
 */
#include "yunyou/relic_collection_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "items/fangshi_rules.h"
#include "people/immortal_blessing_rules.h"
#include "platform/clock.h"
#include "yunyou/relic_collection_catalog.h"

namespace veltmar::yunyou {

namespace {

constexpr int64_t COPY_CAP = 15;
// This order is also the index order of the three sums in offline_multipliers, whose loops run to
// 3, so another key needs changes there too.
constexpr const char* ECONOMY_KEYS[] = {"passive_exp", "spirit_products", "role_income_dividend"};
constexpr const char* RETIRED_KEYS[] = {"red_resonance", "rainbow_resonance", "effective_returns",
                                        "research_route_high_water", "tutorial_claimed"};
constexpr const char* NUMERALS[] = {"一", "二", "三", "四", "五"};

int64_t stamp_or_clock(int64_t now) {
    return now < 0 ? platform::unix_time() : now;
}

// Copies needed in total to stand at a rank, which is the index into the table; ranks outside it
// take the nearest end. The empty check comes first because size() - 1 would put the upper bound
// at -1, which std::clamp does not allow.
int64_t total_at(int64_t rank) {
    const auto& totals = rank_totals();
    if (totals.empty()) return 0;
    return totals[static_cast<size_t>(std::clamp<int64_t>(rank, 0, totals.size() - 1))];
}

// A record without a numeric version counts as version 1 here, while supported reads the same gap
// as the current version. In the old layout one copy meant one rank, so rank and remaining branch
// on this.
bool legacy(const Dict& collection) {
    return clamped_whole(collection.get("version"), 1) == 1;
}

Dict entry_of(const Dict& collection, const std::string& id) {
    const Value* entries = collection.find("entries");
    if (!entries || !entries->is_dict()) return Dict();
    const Value* e = entries->as_dict().find(id);
    return e && e->is_dict() ? e->as_dict() : Dict();
}

bool has_entry(const Dict& collection, const std::string& id) {
    const Value* entries = collection.find("entries");
    if (!entries || !entries->is_dict()) return false;
    const Value* e = entries->as_dict().find(id);
    return e && e->is_dict();
}

double finite_or_zero(const Value& v) {
    if (!v.is_number()) return 0.0;
    const double d = v.as_float();
    return std::isfinite(d) ? d : 0.0;
}

std::string item_id(const Dict& item) {
    return items::instance_id_text(item.get("instance_id"));
}

// The unprotected quantity of a relic in the treasury.
int64_t treasury_quantity(const Dict& state, const std::string& relic) {
    int64_t total = 0;
    for (const Value& v : state.get_array("inventory_items")) {
        if (!v.is_dict()) continue;
        Dict item = v.as_dict();
        if (item.get_string("definition_id") != relic || item.get_bool("tutorial_protected"))
            continue;
        total += clamped_whole(item.get("quantity"), 1);
    }
    return total;
}

}  // namespace

int64_t clamped_whole(const Value& v, int64_t fallback, int64_t ceiling) {
    if (v.is_int()) return std::clamp<int64_t>(v.as_int(), 0, ceiling);
    if (v.is_float()) {
        const double d = v.as_float();
        if (!std::isfinite(d)) return fallback;
        const double cut = std::trunc(d);
        if (cut <= 0) return 0;
        // This test must stay ahead of the cast, since converting a double beyond the int64 range
        // is undefined. With the largest int64 as ceiling, the compared value rounds up to 2^63,
        // so a cut of exactly 2^63 is still caught.
        if (cut >= static_cast<double>(ceiling)) return ceiling;
        return static_cast<int64_t>(cut);
    }
    return fallback;
}

// ---------------------------------------------------------------- the record

Dict normalize(const Value& source, int64_t now) {
    // Works on a deep copy, so the source keeps its contents. A source that is not a Dict gives a
    // fresh record with no entries and one economy period.
    const int64_t stamp = stamp_or_clock(now);
    Dict c = source.is_dict() ? source.as_dict().duplicate(true) : Dict();
    constexpr int64_t BIG = std::numeric_limits<int64_t>::max();
    // A newer record leaves here before the first write, so its unknown fields survive. A missing
    // version falls back to the current one in this test but to 1 in the next, and is therefore
    // upgraded as an old record.
    if (clamped_whole(c.get("version"), COLLECTION_VERSION, BIG) > COLLECTION_VERSION) return c;
    const bool old = clamped_whole(c.get("version"), 1, BIG) == 1;
    c.set("version", COLLECTION_VERSION);
    c.set("revision", clamped_whole(c.get("revision"), 0));
    c.set("last_settled_run_sequence", clamped_whole(c.get("last_settled_run_sequence"), 0));
    c.set("next_run_sequence", std::max<int64_t>(1, clamped_whole(c.get("next_run_sequence"), 1)));
    for (const char* key : RETIRED_KEYS) c.erase(key);
    const Value last = c.get("last_transaction_id");
    std::string text = last.is_string() ? last.as_string()
                       : last.is_int()  ? std::to_string(last.as_int())
                                        : std::string();
    c.set("last_transaction_id", text);

    const int64_t cap = old ? MAX_RANK : COPY_CAP;
    Dict entries;
    const Value stored_entries = c.get("entries");
    if (stored_entries.is_dict()) {
        for (const std::string& id : ids()) {
            const Value* e = stored_entries.as_dict().find(id);
            if (!e || !e->is_dict()) continue;
            Dict entry = e->as_dict().duplicate(true);
            const int64_t natural = clamped_whole(entry.get("natural_copies"), 0, cap);
            const int64_t research = clamped_whole(entry.get("research_copies"), 0, cap - natural);
            const int64_t previous = natural + research;
            // For an old record, credit fills the gap between the copies handed in and what the
            // same rank costs now. With 2 natural and 1 research copies, previous is 3; the entry
            // ends with natural 2 and credit total_at(3) - 2, which sum to total_at(3), so the
            // relic still reaches rank 3.
            const int64_t credit =
                old ? total_at(previous) - previous
                    : clamped_whole(entry.get("legacy_credit"), 0, COPY_CAP - previous);
            entry.set("natural_copies", natural);
            // Research copies move into the credit and their own key is erased next; leaving it
            // would make copies count them twice.
            entry.set("legacy_credit", credit + research);
            entry.erase("research_copies");
            entry.set("first_collected_game_month",
                      clamped_whole(entry.get("first_collected_game_month"), 0));
            entries.set(id, entry);
        }
    }
    c.set("entries", entries);

    Array periods;
    const Value stored_periods = c.get("economy_periods");
    if (stored_periods.is_array()) {
        std::vector<Dict> rows;
        for (const Value& v : stored_periods.as_array()) {
            if (!v.is_dict()) continue;
            Dict from = v.as_dict();
            // Start times need the wide ceiling: the default of 2147483647 would cut off later
            // Unix seconds.
            Dict row{{"start", clamped_whole(from.get("start"), 0, BIG)}};
            for (const char* key : ECONOMY_KEYS)
                row.set(key, std::clamp(finite_or_zero(from.get(key)), 0.0, economy_cap(key)));
            rows.push_back(row);
        }
        // Readers take the last row that starts at or before a moment, so rows must run in start
        // order. The stable sort lets the later stored of two equal starts go on winning.
        std::stable_sort(rows.begin(), rows.end(), [](const Dict& a, const Dict& b) {
            return a.get_int("start") < b.get_int("start");
        });
        for (Dict& row : rows) periods.push_back(row);
    }
    c.set("economy_periods", periods);
    // This comes after the entries are set, because the new period is computed from them.
    if (periods.empty()) record_economy_period(c, stamp);
    return c;
}

bool supported(const Dict& collection) {
    // A missing version passes, so a state with no record yet is usable; 0 and negative numbers
    // fail.
    const int64_t v = clamped_whole(collection.get("version"), COLLECTION_VERSION,
                                    std::numeric_limits<int64_t>::max());
    return v >= 1 && v <= COLLECTION_VERSION;
}

int64_t copies(const Dict& collection, const std::string& id) {
    Dict entry = entry_of(collection, id);
    if (entry.empty()) return 0;
    const int64_t sum = clamped_whole(entry.get("natural_copies"), 0, COPY_CAP) +
                        clamped_whole(entry.get("research_copies"), 0, COPY_CAP) +
                        clamped_whole(entry.get("legacy_credit"), 0, COPY_CAP);
    return std::min(COPY_CAP, sum);
}

// The rank is the number of table totals the copies reach, less one because the table starts with
// rank 0. If the totals began 0, 1, 3, then 2 copies would reach two of them and give rank 1. Old
// records skip the table, since their copy count is the rank itself. An unknown id or an
// unsupported record gives 0.
int64_t rank(const Dict& collection, const std::string& id) {
    if (!is_relic(id) || !supported(collection) || !has_entry(collection, id)) return 0;
    const int64_t n = copies(collection, id);
    if (legacy(collection)) return std::min<int64_t>(MAX_RANK, n);
    int64_t reached = 0;
    for (int64_t total : rank_totals())
        if (total <= n) ++reached;
    return std::clamp<int64_t>(reached - 1, 0, MAX_RANK);
}

int64_t remaining(const Dict& collection, const std::string& id) {
    const int64_t r = rank(collection, id);
    if (r >= MAX_RANK) return 0;
    // An old record's copy count is not in table units, so the total of its rank stands in for it.
    // A current record may hold copies beyond its rank's total, and those shorten the way to the
    // next.
    const int64_t count = legacy(collection) ? total_at(r) : copies(collection, id);
    return total_at(r + 1) - count;
}

std::string rank_label(int64_t level) {
    if (level <= 0) return "未收录";
    return std::string("收录等级") + NUMERALS[std::min<int64_t>(level, MAX_RANK) - 1];
}

std::string progress_text(const Dict& collection, const std::string& id) {
    return rank_label(rank(collection, id));
}

Dict effects(const Dict& collection) {
    Dict out;
    for (const std::string& id : ids()) {
        const int64_t r = rank(collection, id);
        if (r <= 0) continue;
        for (const auto& [key, value] : rank_effects(id, r))
            out.set(key, out.get_float(key, 0.0) + value.as_float(0.0));
    }
    return out;
}

// Call this after the entries have changed. A last row that starts in the same second is replaced,
// so two collections within one second leave one row with the later effects.
void record_economy_period(Dict& collection, int64_t now) {
    Dict e = effects(collection);
    Dict row{{"start", now}};
    for (const char* key : ECONOMY_KEYS) row.set(key, e.get_float(key, 0.0));
    const Value* stored = collection.find("economy_periods");
    if (!stored || !stored->is_array()) collection.set("economy_periods", Array());
    Array periods = collection.get_array("economy_periods");
    if (!periods.empty() && periods.back().is_dict() &&
        periods.back().as_dict().get_int("start", -1) == now)
        periods.back() = Value(row);
    else
        periods.push_back(row);
}

// Drops periods that no longer matter to a reward counted from from_unix. The last one starting at
// or before that moment is still in force there and stays: with starts 100, 200 and 300 and
// from_unix 250, the rows for 200 and 300 remain. Rows are expected in start order.
void prune_economy_periods(Dict& collection, int64_t from_unix) {
    Array periods = collection.get_array("economy_periods");
    Array kept;
    Value last_covering;
    for (const Value& v : periods) {
        if (!v.is_dict()) continue;
        if (v.as_dict().get_int("start", 0) > from_unix)
            kept.push_back(v);
        else
            last_covering = v;
    }
    if (!last_covering.is_null()) kept.insert(0, last_covering);
    collection.set("economy_periods", kept);
}

// ---------------------------------------------------------------- items

std::string storage_key(const std::string& source) {
    if (source == "inventory") return "inventory_items";
    if (source == "cargo") return "xuhai_return_cargo_items";
    if (source == "safe") return "xuhai_return_safe_items";
    return "";
}

Dict owned_item(const Dict& state, const std::string& source, const std::string& instance_id) {
    const std::string key = storage_key(source);
    if (instance_id.empty() || key.empty()) return Dict();
    for (const Value& v : state.get_array(key))
        if (v.is_dict() && item_id(v.as_dict()) == instance_id) return v.as_dict();
    return Dict();
}

bool busy(const Dict& state) {
    return state.has("xuhai_active_equipment") ||
           state.get_dict("xuhai_saved_run").get_bool("active", false);
}

// Gathers the copies for one rank without consuming them, the chosen stack first and then
// inventory order. If 3 are needed, the chosen stack holds 1 and the next holds 5, the rows take 1
// and 2. Too few copies give an empty plan, not a partial one.
Array collection_plan(const Dict& state, const std::string& source,
                      const std::string& instance_id) {
    if (source != "inventory") return Array();
    Dict selected = owned_item(state, source, instance_id);
    const std::string relic = selected.get_string("definition_id");
    if (selected.empty() || !is_relic(relic)) return Array();
    int64_t needed = remaining(normalize(state.get("relic_collection")), relic);
    if (needed <= 0) return Array();
    std::vector<Dict> walk{selected};
    for (const Value& v : state.get_array("inventory_items"))
        if (v.is_dict() && !v.as_dict().same(selected)) walk.push_back(v.as_dict());
    Array plan;
    for (const Dict& item : walk) {
        if (needed <= 0) break;
        if (item.get_string("definition_id") != relic || item.get_bool("tutorial_protected"))
            continue;
        const int64_t take = std::min(needed, clamped_whole(item.get("quantity"), 1));
        if (take <= 0) continue;
        plan.push_back(
            Dict{{"source", "inventory"}, {"instance_id", item_id(item)}, {"quantity", take}});
        needed -= take;
    }
    return needed == 0 ? plan : Array();
}

bool has_available_collection(const Dict& state) {
    if (busy(state)) return false;
    const Value stored = state.get("relic_collection");
    if (!supported(stored.is_dict() ? stored.as_dict() : Dict())) return false;
    std::map<std::string, int64_t> held;
    for (const Value& v : state.get_array("inventory_items")) {
        if (!v.is_dict()) continue;
        Dict item = v.as_dict();
        const std::string id = item.get_string("definition_id");
        if (!is_relic(id) || item.get_bool("tutorial_protected") || item_id(item).empty()) continue;
        held[id] += clamped_whole(item.get("quantity"), 1);
    }
    if (held.empty()) return false;
    Dict collection = normalize(stored);
    for (const auto& [id, count] : held)
        if (rank(collection, id) < MAX_RANK && count >= remaining(collection, id)) return true;
    return false;
}

// Hands in the copies for one rank. Refusals return ok false with a reason before the state is
// written; past them, the inventory and the record change together.
Dict collect(Dict& state, const std::string& source, const std::string& instance_id, int64_t now) {
    auto refuse = [](const std::string& reason) { return Dict{{"ok", false}, {"reason", reason}}; };
    if (source != "inventory") return refuse(COLLECT_SOURCE_FIRST);
    Dict item = owned_item(state, source, instance_id);
    const std::string relic = item.get_string("definition_id");
    if (item.empty() || !is_relic(relic)) return refuse(COLLECT_ITEM_MOVED);
    const int64_t stamp = stamp_or_clock(now);
    Dict collection = normalize(state.get("relic_collection"), stamp);
    if (!supported(collection)) return refuse(COLLECT_NEWER);
    if (rank(collection, relic) >= MAX_RANK) return refuse(COLLECT_FULL);
    if (busy(state)) return refuse(COLLECT_EXPEDITION);
    if (item.get_bool("tutorial_protected")) return refuse(COLLECT_TUTORIAL);
    const int64_t needed = remaining(collection, relic);
    char buf[96];
    // The chosen stack itself must hold a copy, even if other stacks could fill the plan.
    if (clamped_whole(item.get("quantity"), 1) < 1) {
        std::snprintf(buf, sizeof buf, "数量不足，需要0/%lld", static_cast<long long>(needed));
        return refuse(buf);
    }
    Array plan = collection_plan(state, source, instance_id);
    if (plan.empty()) {
        std::snprintf(buf, sizeof buf, "数量不足，需要%lld/%lld",
                      static_cast<long long>(treasury_quantity(state, relic)),
                      static_cast<long long>(needed));
        return refuse(buf);
    }

    Array list = state.get_array("inventory_items");
    int64_t consumed = 0;
    for (const Value& v : plan) {
        Dict row = v.as_dict();
        const std::string id = row.get_string("instance_id");
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i].is_dict() || item_id(list[i].as_dict()) != id) continue;
            Dict held = list[i].as_dict();
            const int64_t left = clamped_whole(held.get("quantity"), 1) - row.get_int("quantity");
            // An emptied stack is removed, and the break below ends the loop before the shifted
            // indices are used.
            if (left <= 0)
                list.erase_at(i);
            else
                held.set("quantity", left);
            break;
        }
        consumed += row.get_int("quantity");
    }

    Dict entries = collection.get_dict("entries");
    if (!entries.has(relic))
        entries.set(relic, Dict{{"natural_copies", 0},
                                {"legacy_credit", 0},
                                {"first_collected_game_month",
                                 state.get_int("year", 0) * 12 + state.get_int("month", 1)}});
    Dict entry = entries.get_dict(relic);
    // Adding needed equals adding what was consumed, since a plan that is not empty sums to
    // exactly that number.
    entry.set("natural_copies", clamped_whole(entry.get("natural_copies"), 0) + needed);
    const int64_t revision = clamped_whole(collection.get("revision"), 0) + 1;
    collection.set("revision", revision);
    const std::string transaction =
        std::to_string(stamp) + "-" + std::to_string(revision) + "-" + relic;
    collection.set("last_transaction_id", transaction);
    // Recording comes before pruning: when no offline reward time is stored, the prune point is
    // stamp itself, and the new row is the one kept as covering it.
    record_economy_period(collection, stamp);
    prune_economy_periods(collection, state.get_int("last_offline_reward_unix", stamp));
    state.set("relic_collection", collection);
    return Dict{{"ok", true},
                {"definition_id", relic},
                {"rank", rank(collection, relic)},
                {"transaction_id", transaction},
                {"consumed", plan},
                {"consumed_count", consumed}};
}

// stats is taken by value and nothing is returned, so callers rely on Dict copies sharing their
// contents. The first three stats are scaled and rounded (200 with a bonus of 0.05 becomes 210),
// the other four get the bonus added. A second call compounds the bonuses.
void apply_combat_stats(Dict stats, const Dict& values) {
    auto scale = [&](const char* stat, const char* key) {
        stats.set(stat, static_cast<int64_t>(std::round(stats.get_float(stat, 0.0) *
                                                        (1.0 + values.get_float(key, 0.0)))));
    };
    scale("health_value", "hp");
    scale("artifact_damage", "attack");
    scale("battle_defense", "defense");
    auto add = [&](const char* stat, const char* key) {
        stats.set(stat, stats.get_float(stat, 0.0) + values.get_float(key, 0.0));
    };
    add("crit_chance", "crit");
    add("lifesteal_percent", "lifesteal");
    add("crit_damage_percent", "crit_damage_add");
    add("artifact_speed_percent", "artifact_speed_add");
}

// Cuts the window wherever a bonus or blessing changes, so both are constant within a piece, and
// weights the pieces by length. Over 0 to 100, with a bonus of 0.1 from 40 and a blessing until
// 50, the factors are 1.05, 1.155 and 1.1, and the mean is (42 + 11.55 + 55) / 100 = 1.0855.
Dict offline_multipliers(const Dict& state, int64_t from_unix, int64_t to_unix) {
    Dict out{{"passive_exp", 1.0}, {"spirit_products", 1.0}, {"role_income_dividend", 1.0}};
    if (to_unix <= from_unix) return out;
    std::vector<Dict> periods;
    const Value stored = state.get("relic_collection");
    // An unsupported record contributes no periods, yet the blessing spans still count.
    if (stored.is_dict() && supported(stored.as_dict()))
        for (const Value& v : stored.as_dict().get_array("economy_periods"))
            if (v.is_dict()) periods.push_back(v.as_dict());
    const std::vector<std::pair<int64_t, int64_t>> spans =
        people::immortal_blessing::offline_spans(state);

    std::vector<int64_t> cuts{from_unix, to_unix};
    auto inside = [&](int64_t t) { return t > from_unix && t < to_unix; };
    for (const Dict& p : periods)
        if (inside(p.get_int("start", 0))) cuts.push_back(p.get_int("start", 0));
    for (const auto& [start, end] : spans) {
        if (inside(start)) cuts.push_back(start);
        if (inside(end)) cuts.push_back(end);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    double sums[3] = {0, 0, 0};
    const double length = static_cast<double>(to_unix - from_unix);
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const int64_t a = cuts[i], b = cuts[i + 1];
        // The last row starting at or before the piece wins; time before the first row has no
        // bonus.
        const Dict* bonus = nullptr;
        for (const Dict& p : periods)
            if (p.get_int("start", 0) <= a) bonus = &p;
        // Overlapping spans do not stack, since this is a flag, and a span's end is exclusive.
        bool blessed = false;
        for (const auto& [start, end] : spans)
            if (start <= a && a < end) blessed = true;
        for (int k = 0; k < 3; ++k) {
            const double extra = bonus ? bonus->get_float(ECONOMY_KEYS[k], 0.0) : 0.0;
            sums[k] += static_cast<double>(b - a) * (1.0 + extra) * (blessed ? 1.05 : 1.0) / length;
        }
    }
    for (int k = 0; k < 3; ++k) out.set(ECONOMY_KEYS[k], sums[k]);
    return out;
}

}  // namespace veltmar::yunyou
