/*
 * Keeps the squad record inside the game state in shape and derives from it what depends on squad
 * index, realm and clock. `ensure` repairs and migrates the record through shared handles, so its
 * edits land in the state itself; `sync` runs it first, then raises the highest realm and clears
 * seats of idle squads. A squad's stored `end` drives the rest: zero means idle and open to seat
 * cleaning, a positive value freezes its seats and makes the snapshot's tier count. `realm` turns
 * a squad index into a tier, which hours, eligibility and contributions are then measured against.
 */
#include "yunyou/yunyou_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/int_math.h"
#include "facilities/sect_facility_catalog.h"
#include "people/person_rules.h"
#include "yunyou/yunyou_catalog.h"

namespace veltmar::yunyou {

namespace {

// Realms read from records can lie outside the tables, so this runs before a tier is used as an
// index into `REALMS` or `innate_target`.
int64_t clamp_realm_tier(int64_t tier) {
    return std::clamp<int64_t>(tier, 0, TIER_COUNT - 1);
}

// Unclamped on purpose of comparison: callers test this raw value against a tier and clamp
// separately where they index a table.
int64_t person_realm(const Dict& person) {
    return person.get_int("jianghu_level_index", 0);
}

// Writes only what differs, so a record already in shape keeps its change count.
void set_if_changed(Dict& d, std::string_view key, Value v) {
    // The const view matters, because a mutable lookup would itself count as a change.
    const Value* have = std::as_const(d).find(key);
    // The type is compared as well as the value, so a count stored as the float 2.0 is still
    // rewritten as the integer 2.
    if (have && have->type() == v.type() && *have == v) return;
    d.set(key, std::move(v));
}

// Price the squad at `index` had under an older record version. The caller must keep `index`
// inside the squads table and pass a version below the current one; 3 falls through to the last
// column.
int64_t old_price(int64_t version, size_t index) {
    const SquadRow& row = tables().squads[index];
    if (version <= 1) return row.legacy_price;
    if (version == 2) return row.version2_price;
    return row.version3_price;
}

// The seats as six registry numbers, -1 where empty or not a number.
Array normalised_slots(const Value* stored) {
    // A short list is padded with -1 and a long one cut at six: [7, "x", -5] becomes [7, -1, -1,
    // -1, -1, -1].
    Array out;
    Array from = stored && stored->is_array() ? stored->as_array() : Array();
    for (int i = 0; i < SQUAD_SEATS; ++i) {
        const Value v = i < static_cast<int>(from.size()) ? from[i] : Value();
        const int64_t r = v.is_number() ? v.as_int(-1) : -1;
        out.push_back(Value(r < 0 ? int64_t{-1} : r));
    }
    return out;
}

}  // namespace

int64_t whole(const Value& v, int64_t fallback) {
    if (v.is_int()) return v.as_int();
    if (v.is_float()) {
        double d = v.as_float();
        if (!std::isfinite(d)) return fallback;
        // Converting a double beyond the 64-bit range is undefined, so the value is first held to
        // 9.2e18, just inside the limit. Fractions drop toward zero: 3.9 gives 3 and -3.9 gives
        // -3.
        return static_cast<int64_t>(std::clamp(std::trunc(d), -9.2e18, 9.2e18));
    }
    return fallback;
}

// ---------------------------------------------------------------- tiers and prices

int realm(int64_t index) {
    // The caps are exclusive upper bounds on the squad index, tried in ascending tier. If they
    // began 2, 5, then index 1 would be tier 0 and index 2 tier 1. An index past the last cap
    // stays in the top tier.
    const auto& caps = tables().caps;
    for (int i = 0; i < TIER_COUNT; ++i)
        if (index < caps[i]) return i;
    return TIER_COUNT - 1;
}

int64_t duration_seconds(int64_t index) {
    return tables().hours[realm(index)] * 3600;
}

int64_t price(int64_t index) {
    const auto& squads = tables().squads;
    if (index < 0 || index >= static_cast<int64_t>(squads.size())) return 0;
    return squads[index].price;
}

std::string realm_name(int64_t tier) {
    return facilities::REALMS[clamp_realm_tier(tier)];
}

// ---------------------------------------------------------------- the record

Dict new_squad() {
    return Dict{{"slots", Array{-1, -1, -1, -1, -1, -1}}, {"end", 0}, {"rewards", Array()}};
}

// Returns a handle to the live record, not a detached copy. Repeated calls are expected: once the
// version is current and the fields are in shape, the refund and the field writes are skipped.
Dict ensure(Dict& state) {
    // Reads go through const views: a record already in shape is not counted as changed.
    const Dict& read = state;
    const Value* stored = read.find("yunyou");
    if (!stored || !stored->is_dict()) {
        state.set("yunyou", Dict{{"version", YUNYOU_VERSION},
                                 {"squads", Array{Value(new_squad())}},
                                 {"highest_realm", 0}});
        // The pointer is looked up again because the old one was null or referred to the value
        // just replaced.
        stored = read.find("yunyou");
    }
    Dict y = stored->as_dict();
    const Dict& yr = y;
    const Value* squads_value = yr.find("squads");
    if (!squads_value || !squads_value->is_array() || squads_value->as_array().empty()) {
        y.set("squads", Array{Value(new_squad())});
        squads_value = yr.find("squads");
    }
    Array squads = squads_value->as_array();

    // A record with no readable version counts as version 1 and is refunded at the legacy prices.
    const int64_t version = whole(yr.get("version"), 1);
    if (version < YUNYOU_VERSION) {
        // The one refund of prices that have since come down; a price that rose is kept.
        int64_t refund = 0;
        // Refunds stop at the shortest of the stored squads, the squad limit and the price table,
        // so an overlong list neither reads past the table nor earns extra funds.
        const size_t n =
            std::min<size_t>({squads.size(), size_t{MAX_SQUADS}, tables().squads.size()});
        // The difference is floored per squad, so a risen price does not eat into another's
        // refund. Squads that went from 500 to 300 and from 300 to 400 give 200 + 0 = 200, not
        // 100.
        for (size_t i = 0; i < n; ++i)
            refund = saturating_add(
                refund, std::max<int64_t>(0, old_price(version, i) - tables().squads[i].price));
        state.set("funds", saturating_add(whole(read.get("funds"), 0), refund));
        y.set("rebalance_refund", saturating_add(whole(yr.get("rebalance_refund"), 0), refund));
        // Raising the version is what makes the refund happen once; without it the next call would
        // pay again.
        y.set("version", YUNYOU_VERSION);
    }
    set_if_changed(y, "highest_realm",
                   std::clamp<int64_t>(whole(yr.get("highest_realm"), 0), 0, TIER_COUNT - 1));
    if (const Value* cities = read.find("jianghu_cities")) {
        // The copy has to be taken before the erase, since `cities` points into the entry being
        // removed.
        y.set("legacy_cities", cities->duplicate(true));
        state.erase("jianghu_cities");
    }

    // Shared by all squads, so a person seated in squad 0 and again in squad 2 keeps the seat in
    // squad 0.
    std::unordered_set<int64_t> seen;
    const Array& squads_read = squads;
    for (size_t i = 0; i < squads_read.size(); ++i) {
        // `squads_read` refers to the same array, so the next line already sees the replacement
        // record.
        if (!squads_read[i].is_dict()) squads[i] = Value(new_squad());
        Dict squad = squads_read[i].as_dict();
        const Dict& sr = squad;
        Array slots = normalised_slots(sr.find("slots"));
        for (size_t s = 0; s < slots.size(); ++s) {
            const int64_t r = std::as_const(slots)[s].as_int(-1);
            if (r < 0) continue;
            if (!seen.insert(r).second) slots[s] = Value(-1);  // the first seat wins
        }
        set_if_changed(squad, "slots", Value(slots));
        set_if_changed(squad, "end", std::max<int64_t>(0, whole(sr.get("end"), 0)));
        const Value* rewards = sr.find("rewards");
        if (!rewards || !rewards->is_array()) squad.set("rewards", Array());
    }
    return y;
}

Dict sync(YunyouHost& host) {
    Dict& state = host.state();
    Dict y = ensure(state);
    std::vector<Dict> placeable = people(host);
    int64_t highest = whole(y.get("highest_realm"), 0);
    // The stored highest realm can rise but not fall: it is the maximum of the old value, the
    // separate state counter and the realms of the people present now. Losing the strongest person
    // does not lower it.
    highest = std::max(
        highest,
        std::clamp<int64_t>(whole(state.get("xuhai_highest_realm_reached"), 0), 0, TIER_COUNT - 1));
    std::unordered_map<int64_t, int64_t> realm_of;
    for (const Dict& p : placeable) {
        highest = std::max(highest, clamp_realm_tier(person_realm(p)));
        realm_of[p.get_int("registry_no", -1)] = person_realm(p);
    }
    set_if_changed(y, "highest_realm", highest);

    Array squads = y.get_array("squads");
    for (size_t i = 0; i < squads.size(); ++i) {
        Dict squad = squads[i].as_dict();
        if (whole(squad.get("end"), 0) > 0) continue;  // away or back: kept until the claim
        Array slots = squad.get_array("slots");
        // The tier test applies to a squad once, until `layout_revision` is 1. After that, someone
        // below the tier who was seated by hand stays, while people no longer in the roster list
        // are still removed on later calls.
        const bool first_check = whole(squad.get("layout_revision"), 0) < 1;
        const int tier = realm(static_cast<int64_t>(i));
        for (size_t s = 0; s < slots.size(); ++s) {
            const int64_t r = slots[s].as_int(-1);
            if (r < 0) continue;
            auto found = realm_of.find(r);
            if (found == realm_of.end() || (first_check && found->second < tier))
                slots[s] = Value(-1);
        }
        set_if_changed(squad, "layout_revision", 1);
    }
    return y;
}

// ---------------------------------------------------------------- people

std::vector<Dict> people(YunyouHost& host) {
    std::vector<Dict> out;
    std::unordered_set<int64_t> seen;
    // Read through const handles: a non-const read counts as a change of the person, and
    // the save's copy and the power cache kept by its marks would be made again.
    const Array roster = host.roster();
    for (const Value& v : roster) {
        if (!v.is_dict()) continue;
        const Dict person = v.as_dict();
        const Value* no = person.find("registry_no");
        if (!no || !no->is_number()) continue;
        const int64_t r = no->as_int(-1);
        if (r < 0 || seen.count(r)) continue;
        if (person.get_bool("vacant", false) || people::is_person_deceased(person)) continue;
        // The number is marked as seen after the vacant and deceased checks, so a dead entry does
        // not hide a later living one with the same number.
        seen.insert(r);
        out.push_back(person);
    }
    return out;
}

// The raw realm is compared before the tier is clamped, so a tier above the table gives 0 to a
// person who has not reached it. Attributes are held to 1..2000 before summing. With a target of
// 100 the divisor is 600, so a sum of 450 gives 0.75 and a sum of 900 is capped at 1.
double bonus(YunyouHost& host, const Dict& person, int64_t tier) {
    if (tier < 0) tier = clamp_realm_tier(person_realm(person));
    if (person_realm(person) < tier) return 0.0;
    tier = clamp_realm_tier(tier);
    double sum = 0.0;
    for (const std::string& stat : tables().stats)
        sum += static_cast<double>(
            std::clamp<int64_t>(host.base_attribute_value(person, stat), 1, 2000));
    const double target = 6.0 * static_cast<double>(tables().innate_target[tier]);
    return target > 0 ? std::clamp(sum / target, 0.0, 1.0) : 0.0;
}

double contribution(YunyouHost& host, const Dict& person, int64_t tier) {
    if (person_realm(person) < tier) return 0.0;
    return bonus(host, person, tier);
}

std::string percent_text(double share) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", share * 100.0);
    std::string text = buf;
    // The trailing ".0" goes first, so a tiny negative share printed as "-0.0" becomes "-0" and
    // the next check can turn it into "0". A share of 1 reads "100%" and 0.875 reads "87.5%".
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    if (text == "-0") text = "0";
    return text + "%";
}

std::string bonus_text(YunyouHost& host, const Dict& person, int64_t tier) {
    return percent_text(bonus(host, person, tier));
}

// ---------------------------------------------------------------- squads

std::string status(const Dict& squad, int64_t now) {
    // A negative `now` asks for the wall clock. The end second itself already counts as ready.
    if (now < 0) now = platform::unix_time();
    const int64_t end = whole(squad.get("end"), 0);
    if (end <= 0) return STATUS_IDLE;
    return now >= end ? STATUS_READY : STATUS_RUNNING;
}

std::vector<std::string> excluded(const Dict& state, int64_t except_team, int64_t except_slot) {
    std::vector<std::string> out;
    Array squads = state.get_dict("yunyou").get_array("squads");
    for (size_t i = 0; i < squads.size(); ++i) {
        Array slots = squads[i].as_dict().get_array("slots");
        for (size_t s = 0; s < slots.size(); ++s) {
            // Both indexes must match for a seat to be skipped, so the default of -1 for each
            // leaves no seat out.
            if (static_cast<int64_t>(i) == except_team && static_cast<int64_t>(s) == except_slot)
                continue;
            const int64_t r = slots[s].as_int(-1);
            if (r >= 0) out.push_back(std::to_string(r));
        }
    }
    return out;
}

int display_realm(int64_t index, const Dict& squad) {
    Array snap = squad.get_array("snapshot");
    // A squad that is away or waiting for its claim shows the tier frozen at departure, even if
    // the tier table now says otherwise. Without snapshot rows it falls back to its index.
    if (whole(squad.get("end"), 0) > 0 && !snap.empty())
        return static_cast<int>(clamp_realm_tier(snap.get_dict(0).get_int("tier", 0)));
    return realm(index);
}

std::vector<int64_t> display_order(const Array& squads, int64_t now) {
    // The clock is read once here, so squads are not compared at different instants.
    if (now < 0) now = platform::unix_time();
    struct Key {
        int64_t index;
        bool ready;
        int tier;
    };
    std::vector<Key> keys;
    for (size_t i = 0; i < squads.size(); ++i) {
        Dict squad = squads[i].as_dict();
        keys.push_back({static_cast<int64_t>(i), status(squad, now) == STATUS_READY,
                        display_realm(static_cast<int64_t>(i), squad)});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        // Ready squads lead, then higher tiers, then lower indexes; idle and running rank alike.
        // For tier 0 running, tier 1 idle and tier 1 ready, the order is 2, 1, 0.
        if (a.ready != b.ready) return a.ready;
        if (a.tier != b.tier) return a.tier > b.tier;
        return a.index < b.index;
    });
    std::vector<int64_t> out;
    for (const Key& k : keys) out.push_back(k.index);
    return out;
}

std::vector<Dict> available(YunyouHost& host, int64_t index) {
    const int tier = realm(index);
    std::vector<std::string> taken = excluded(host.state());
    std::set<std::string> seated(taken.begin(), taken.end());
    struct Candidate {
        Dict person;
        int64_t distance;
        double share;
        int64_t registry;
    };
    std::vector<Candidate> list;
    for (const Dict& p : people(host)) {
        const int64_t r = p.get_int("registry_no", -1);
        if (seated.count(std::to_string(r))) continue;
        const int64_t own = person_realm(p);
        if (own < tier) continue;
        // An exact realm match sorts first. For tier 3, a person of realm 3 has distance 0, realm
        // 4 has 1 + 10 = 11 and realm 5 has 12, so stronger people come later.
        const int64_t distance = std::abs(own - tier) + (own > tier ? 10 : 0);
        list.push_back({p, distance, bonus(host, p, tier), r});
    }
    std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        if (std::abs(a.share - b.share) >= 0.00001) return a.share > b.share;
        return a.registry < b.registry;
    });
    std::vector<Dict> out;
    for (Candidate& c : list) out.push_back(c.person);
    return out;
}

Array snapshot(YunyouHost& host, int64_t index, const Array& slots) {
    Array rows;
    const int tier = realm(index);
    for (const Value& v : slots) {
        const int64_t r = v.as_int(-1);
        if (r < 0) continue;
        Dict person = host.find_person_by_registry(r);
        if (person.empty() || people::is_person_deceased(person)) continue;
        // The deep copy and the stored multiplier fix the person as they were at departure; later
        // training or death does not alter the row. Someone below the tier still gets a row, with
        // multiplier 0, so the row count can exceed the number of contributors.
        rows.push_back(Dict{{"person", person.duplicate(true)},
                            {"tier", tier},
                            {"multiplier", contribution(host, person, tier)}});
    }
    return rows;
}

}  // namespace veltmar::yunyou
