/*
 * Loads the talent pools and name changes once, rolls talents by tier and weight, and turns their
 * definitions into the entries a person carries. Lookups by name first pass through
 * canonical_trait_name, so old saved names reach the current definitions. For stat sums,
 * trait_bonus_list flattens a person's talents into a list of bonuses and keeps it in a per-thread
 * memo, which is rebuilt when the version counters show a change. trait_scaled_bonus works on that
 * list.
 */
#include "people/talent_catalog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <list>
#include <unordered_map>
#include <vector>

#include "core/number_formatter.h"
#include "core/random.h"
#include "platform/packaged_data.h"

namespace veltmar::people {

namespace {

constexpr const char* TALENT_TIER_NAMES[TALENT_TIER_COUNT] = {"凡品", "良品", "珍品",
                                                              "灵品", "仙品", "道品"};
constexpr const char* TALENT_TIER_COLORS[TALENT_TIER_COUNT] = {"#F2F2E8", "#2b8f4c", "#186bae",
                                                               "#49158c", "#e16211", "#c4233e"};

// The wording revision turns 气血 into 生命, so this saved name must still find its talent.
constexpr std::string_view REVISED_ALIAS_FROM = "生命充盈";
constexpr std::string_view REVISED_ALIAS_TO = "气血充盈";

int clamp_tier(int tier) {
    return std::clamp(tier, 0, TALENT_TIER_COUNT - 1);
}

// pool_list repeats the pools as arrays so that character_trait_pool can return a reference.
// renames serves lookups, while rename_rows keeps the table order that a hash map would lose.
struct TalentCatalog {
    Array pools;
    std::vector<Array> pool_list;
    bool ok = false;
    std::unordered_map<std::string, std::pair<int, Dict>> by_name;
    std::unordered_map<std::string, std::string> renames;
    std::vector<std::pair<std::string, std::string>> rename_rows;
};

const TalentCatalog& catalog() {
    static const TalentCatalog cat = [] {
        TalentCatalog c;
        Value table = platform::packaged_data_table("data/talents.json");
        Array pools = table.as_dict().get_array("pools");
        bool ok = pools.size() == TALENT_TIER_COUNT;
        for (size_t t = 0; t < pools.size(); ++t) {
            Array pool = pools[t].as_array();
            if (pool.size() != TALENTS_PER_TIER) ok = false;
            for (const Value& def : pool) {
                Dict d = def.as_dict();
                // emplace keeps the first entry, so a name found in two pools belongs to the lower
                // tier.
                c.by_name.emplace(d.get_string("name"), std::make_pair(static_cast<int>(t), d));
            }
        }
        for (const Value& row : table.as_dict().get_array("legacy_renames")) {
            Array pair = row.as_array();
            if (pair.size() != 2) continue;
            // Assignment lets the last row win for a repeated old name, while rename_rows lists
            // both.
            c.renames[pair.get_string(0)] = pair.get_string(1);
            c.rename_rows.emplace_back(pair.get_string(0), pair.get_string(1));
        }
        // A wrong count does not discard the talents that were read. Missing tiers are filled with
        // empty pools so that a tier stays usable as an index, and talent_catalog_loaded reports
        // false.
        if (!ok) {
            std::fprintf(stderr, "talents: catalogue incomplete, using what was read\n");
            while (pools.size() < TALENT_TIER_COUNT) pools.push_back(Array());
        }
        c.pools = pools;
        for (const Value& pool : pools) c.pool_list.push_back(pool.as_array());
        c.ok = ok;
        return c;
    }();
    return cat;
}

double talent_round_half_away(double v) {
    return std::round(v);
}

}  // namespace

std::string bonus_tier_name(int tier) {
    return TALENT_TIER_NAMES[clamp_tier(tier)];
}
// The shared level colours have one more step below the lowest talent tier, so tier 0 uses level
// 1, whose hex is the same #F2F2E8.
int bonus_tier_level_index(int tier) {
    return clamp_tier(tier) + 1;
}
std::string bonus_tier_color(int tier) {
    return TALENT_TIER_COLORS[clamp_tier(tier)];
}

const Array& character_trait_pools() {
    return catalog().pools;
}

// An unknown tier gives an empty pool here instead of being clamped. The static array keeps the
// returned reference valid.
const Array& character_trait_pool(int tier) {
    static const Array empty;
    const auto& list = catalog().pool_list;
    if (tier < 0 || tier >= static_cast<int>(list.size())) return empty;
    return list[static_cast<size_t>(tier)];
}

bool talent_catalog_loaded() {
    return catalog().ok;
}

std::string trait_stat_label(std::string_view stat_key) {
    static const std::unordered_map<std::string_view, const char*> labels = {
        {"cultivation_speed_percent", "修行速度"},
        {"lifespan", "寿命"},
        {"comprehension", "悟性"},
        {"initiative", "道心"},
        {"vitality", "体魄"},
        {"attack", "攻击"},
        {"defense", "守御"},
        {"speed", "身法"},
        {"spirit_stone_income_percent", "灵石赚取"},
    };
    auto it = labels.find(stat_key);
    return it == labels.end() ? std::string(stat_key) : std::string(it->second);
}

// A magnitude below 1 is a share and is shown in percent: 0.15 becomes "+15%", whereas 1.0 is
// already a flat +1. Rounding matters because 0.29 * 100 falls just under 29 in floating point and
// a plain cast would print 28.
std::string trait_bonus_description(std::string_view stat_key, double value) {
    std::string label = trait_stat_label(stat_key);
    if (std::fabs(value) < 1.0) {
        return label + " +" +
               std::to_string(static_cast<int64_t>(talent_round_half_away(value * 100.0))) + "%";
    }
    return label + " +" + NumberFormatter::compact(talent_round_half_away(value));
}

const std::vector<std::pair<std::string, std::string>>& legacy_trait_renames() {
    return catalog().rename_rows;
}

std::string legacy_trait_rename(std::string_view name) {
    const auto& renames = catalog().renames;
    auto it = renames.find(std::string(name));
    return it == renames.end() ? std::string() : it->second;
}

// Takes a single step: the alias is tested first, then the rename table, and the result is not
// looked up again. A name found in neither comes back unchanged.
std::string canonical_trait_name(std::string_view name) {
    if (name == REVISED_ALIAS_FROM) return std::string(REVISED_ALIAS_TO);
    std::string renamed = legacy_trait_rename(name);
    if (!renamed.empty()) return renamed;
    return std::string(name);
}

Dict find_trait_definition(std::string_view name) {
    const auto& by_name = catalog().by_name;
    auto it = by_name.find(canonical_trait_name(name));
    if (it == by_name.end()) return Dict();
    // The definition is a deep copy, so a caller may edit it without altering the catalogue.
    return Dict{{"tier", it->second.first}, {"definition", it->second.second.duplicate(true)}};
}

int trait_tier_for_name(std::string_view name) {
    Dict found = find_trait_definition(name);
    return found.empty() ? -1 : static_cast<int>(found.get_int("tier", -1));
}

std::string trait_description_for_name(std::string_view name) {
    Dict found = find_trait_definition(name);
    if (found.empty()) return {};
    return trait_entry_from_definition(static_cast<int>(found.get_int("tier")),
                                       found.get_dict("definition"))
        .get_string("desc");
}

// Changes only the name of an entry; its stored tier, bonuses and description stay. The alias is
// not applied here and is resolved at lookup instead. The result tells the caller whether the
// person was modified.
bool apply_legacy_trait_renames(Dict person) {
    bool changed = false;
    for (Value& v : person.get_array("traits")) {
        if (!v.is_dict()) continue;
        Dict entry = v.as_dict();
        std::string renamed = legacy_trait_rename(entry.get_string("name"));
        if (!renamed.empty()) {
            entry.set("name", renamed);
            changed = true;
        }
    }
    return changed;
}

// A definition gives its effects either as a bonuses table, which wins, or as a single stat and
// value. Both end up as a table, so later code handles one form. Attack 0.1 with defense 0.2 is
// described as "攻击 +10%、守御 +20%".
Dict trait_entry_from_definition(int tier, const Dict& definition) {
    int t = clamp_tier(tier);
    std::string stat = definition.get_string("stat", "vitality");
    double value = definition.get_float("value", 0.0);
    Dict bonuses;
    const Value* stored = definition.find("bonuses");
    if (stored != nullptr && stored->is_dict()) {
        // Copied so that the person's entry does not share its table with the catalogue.
        bonuses = stored->as_dict().duplicate(true);
    } else {
        bonuses.set(stat, value);
    }
    std::string desc;
    for (const auto& [key, v] : bonuses) {
        if (!desc.empty()) desc += "、";
        desc += trait_bonus_description(key, v.as_float());
    }
    return Dict{{"name", definition.get_string("name", "天赋")},
                {"tier", t},
                {"tier_level_index", bonus_tier_level_index(t)},
                {"tier_name", bonus_tier_name(t)},
                {"color", bonus_tier_color(t)},
                {"bonuses", bonuses},
                {"desc", desc}};
}

// The limits are cumulative, which makes the chances 46, 26, 16, 8, 3 and 1 percent from tier 0 to
// 5.
int roll_bonus_tier(SeededRandom& rng) {
    double r = rng.randf();
    if (r < 0.46) return 0;
    if (r < 0.72) return 1;
    if (r < 0.88) return 2;
    if (r < 0.96) return 3;
    if (r < 0.99) return 4;
    return 5;
}

// Walks the pool, taking each weight off the draw until it drops below zero. With weights 1 and 3
// and a random 0.5 the draw is 2: the first leaves 1, the second leaves -2 and is chosen.
// `wrapped` says that items hold their definition one level down.
Value weighted_trait_choice(SeededRandom& rng, const Array& pool, bool wrapped) {
    if (pool.empty()) return Value();
    auto weight_of = [wrapped](const Value& v) {
        Dict d = wrapped ? v.as_dict().get_dict("definition") : v.as_dict();
        return d.get_float("weight", 1.0);
    };
    double total = 0.0;
    for (const Value& v : pool) total += weight_of(v);
    double draw = rng.randf() * total;
    for (const Value& v : pool) {
        draw -= weight_of(v);
        if (draw < 0.0) return v;
    }
    // Reached when rounding, or a pool whose weights are all zero, leaves the draw at zero or
    // above.
    return pool.back();
}

Dict generate_trait_entry_for_tier(SeededRandom& rng, int tier) {
    int t = clamp_tier(tier);
    Value picked = weighted_trait_choice(rng, character_trait_pool(t));
    return trait_entry_from_definition(t, picked.as_dict());
}

Dict generate_trait_entry(SeededRandom& rng) {
    return generate_trait_entry_for_tier(rng, roll_bonus_tier(rng));
}

// Used names are made canonical first, so a talent saved under an old name also blocks its current
// one. If no unused talent is left, a repeat is allowed.
Dict generate_unique_trait_entry(SeededRandom& rng, const Dict& used_names) {
    std::unordered_map<std::string, bool> used;
    for (const auto& [name, flag] : used_names) {
        if (flag.truthy()) used[canonical_trait_name(name)] = true;
    }
    Array remaining;
    const Array& pools = character_trait_pools();
    for (size_t t = 0; t < pools.size(); ++t) {
        for (const Value& def : pools[t].as_array()) {
            if (used.count(def.as_dict().get_string("name"))) continue;
            // The flat list loses the pool position, so the tier travels with the definition.
            remaining.push_back(Dict{{"tier", static_cast<int64_t>(t)}, {"definition", def}});
        }
    }
    if (remaining.empty()) return generate_trait_entry(rng);
    int64_t tier = roll_bonus_tier(rng);
    Array of_tier;
    for (const Value& w : remaining) {
        if (w.as_dict().get_int("tier") == tier) of_tier.push_back(w);
    }
    // If the rolled tier is used up, the choice widens to all unused talents, and the entry takes
    // the tier of the one picked, not the rolled one.
    Value picked = weighted_trait_choice(rng, of_tier.empty() ? remaining : of_tier, true);
    Dict wrapped = picked.as_dict();
    return trait_entry_from_definition(static_cast<int>(wrapped.get_int("tier")),
                                       wrapped.get_dict("definition"));
}

namespace {

struct TraitBonusMemo {
    Array traits;  // held, so no other list takes its address
    uint64_t traits_version = 0;
    std::vector<std::pair<Value, uint64_t>> parts;  // each talent and its bonuses
    TraitBonusList bonuses;

    // The list's own version is not enough, since a talent or its bonuses table can be edited
    // without touching the list. Their versions are therefore compared as well.
    bool holds(const Array& live) const {
        if (!traits.same(live) || traits.version() != traits_version) return false;
        for (const auto& [part, version] : parts) {
            const Dict* d = part.if_dict();
            if (!d || d->version() != version) return false;
        }
        return true;
    }

    void build(const Array& live) {
        traits = live;
        traits_version = live.version();
        parts.clear();
        bonuses.clear();
        for (const Value& v : live) {
            const Dict* trait = v.if_dict();
            if (!trait) continue;
            // Recorded before the bonuses are looked at, so a talent that gains a table later
            // still makes the memo stale.
            parts.emplace_back(v, trait->version());
            const Value* b = trait->find("bonuses");
            const Dict* table = b ? b->if_dict() : nullptr;
            if (!table) continue;
            parts.emplace_back(*b, table->version());
            for (const auto& [stat, amount] : *table)
                bonuses.emplace_back(stat, amount.as_float(0.0));
        }
    }
};

// Least recently used first. Emptying a full memo at once freed 16k lists in one call (a
// 27 ms frame in the ranking world's month): at its limit it lets go of one list a call.
struct TraitMemoCache {
    std::list<std::pair<const void*, TraitBonusMemo>> order;  // most recent first
    std::unordered_map<const void*, decltype(order)::iterator> by_identity;
};

TraitMemoCache& trait_memos() {
    // Its table sized for the limit from the start: growing it moved every memo at once,
    // up to a millisecond in the one call that crossed a size.
    thread_local TraitMemoCache memos = [] {
        TraitMemoCache m;
        m.by_identity.reserve(TRAIT_MEMO_LIMIT);
        return m;
    }();
    return memos;
}

}  // namespace

// Returns null if the person has no talent list. The pointer leads into the memo, and a later call
// on the same thread may rebuild or drop it, so use it at once and do not store it.
const TraitBonusList* trait_bonus_list(const Dict& person) {
    TraitMemoCache& memos = trait_memos();
    const Value* t = person.find("traits");
    const Array* traits = t ? t->if_array() : nullptr;
    if (!traits) return nullptr;
    auto it = memos.by_identity.find(traits->identity());
    if (it != memos.by_identity.end()) {
        // Moving a list node keeps its iterator valid, so the index needs no update.
        memos.order.splice(memos.order.begin(), memos.order, it->second);
        TraitBonusMemo& memo = it->second->second;
        if (!memo.holds(*traits)) memo.build(*traits);
        return &memo.bonuses;
    }
    if (memos.order.size() >= TRAIT_MEMO_LIMIT) {
        // The index entry goes first because its key is read from the node that the next line
        // destroys.
        memos.by_identity.erase(memos.order.back().first);
        memos.order.pop_back();
    }
    memos.order.emplace_front(traits->identity(), TraitBonusMemo{});
    memos.by_identity.emplace(traits->identity(), memos.order.begin());
    TraitBonusMemo& memo = memos.order.front().second;
    memo.build(*traits);
    return &memo.bonuses;
}

size_t trait_memo_size() {
    return trait_memos().order.size();
}

// Only looks: it neither builds a memo nor changes the order of use, and a memo it finds may be
// out of date.
bool trait_memo_holds(const Dict& person) {
    const Value* t = person.find("traits");
    const Array* traits = t ? t->if_array() : nullptr;
    return traits && trait_memos().by_identity.count(traits->identity()) > 0;
}

// Shares are taken of the base, not of each other, and the base is not part of the result: a base
// of 200 with bonuses 0.1 and 15 gives 20 + 15 = 35. Rounding happens once, on the sum, so two
// bonuses of 0.1 on a base of 5 give 1 and not 2.
int64_t trait_scaled_bonus(const Dict& person, std::string_view stat_key, double base) {
    double sum = 0.0;
    if (const TraitBonusList* list = trait_bonus_list(person))
        for (const auto& [stat, b] : *list)
            if (stat == stat_key) sum += std::fabs(b) < 1.0 ? base * b : b;
    return static_cast<int64_t>(std::round(sum));
}

}  // namespace veltmar::people
