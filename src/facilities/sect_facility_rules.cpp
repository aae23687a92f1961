/*
 * Keeps the `sect_facilities` record inside the save state and applies the rules that turn gold,
 * crystals and herbs into cave levels and pills. `ensure` builds or repairs that record and hands
 * back a shared handle, so what the other functions write to it lands in the state without being
 * set again. Actions that return text give an empty string on success and a message for the player
 * on refusal. Time comes in as `now` in seconds; `tick` replays what fell due since the last call,
 * while `sync_roster` brings caves and residents in line with the roster.
 */
#include "facilities/sect_facility_rules.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <unordered_set>

#include "core/int_math.h"
#include "items/fangshi_rules.h"

namespace veltmar::facilities {

namespace {

// Indexed by tier - 1 and used for the `brews` slots alone. The furnace's speed does not shorten
// these times, unlike those of the alchemy queue, which come from `brew_seconds`.
constexpr int64_t LEGACY_BREW_SECONDS[8] = {60, 90, 150, 210, 300, 390, 480, 600};

// Brings an id to one text form whether it was stored as text, integer or float, so "12", 12 and
// 12.0 compare equal. Any other type gives an empty text, which callers treat as no id.
std::string value_text(const Value& v) {
    if (v.is_string()) return v.str();
    if (v.is_int()) return std::to_string(v.as_int());
    if (v.is_float()) return std::to_string(v.as_int());
    return {};
}

// Tier 0 or below gives no slot, tiers 1 to 3 one, 4 to 6 two, and 7 upwards three.
int legacy_furnace_slots(int64_t tier) {
    if (tier <= 0) return 0;
    return tier <= 3 ? 1 : tier <= 6 ? 2 : 3;
}

// Starts from 1, so an empty list still yields a usable tier for a new record.
int64_t highest_list_tier(const Dict& state, std::string_view key) {
    int64_t best = 1;
    for (const Value& v : state.get_array(key))
        best = std::max(best, v.as_dict().get_int("tier", 1));
    return best;
}

// Moves the per-tier herb counts into the inventory one unit at a time; units the inventory
// refuses go to the return cargo instead of being lost. The key is erased at the end, so although
// `ensure` calls this every time, the herbs are handed over once.
void migrate_herb_repository(Dict& state) {
    if (!state.has("herb_repository")) return;
    Dict repo = state.get_dict("herb_repository");
    if (repo.empty()) {
        state.erase("herb_repository");
        return;
    }
    if (!state.get("xuhai_return_cargo_items").is_array())
        state.set("xuhai_return_cargo_items", Array());
    Array cargo = state.get_array("xuhai_return_cargo_items");
    for (int tier = 1; tier <= 8; ++tier) {
        const int64_t count = std::max<int64_t>(0, repo.get_int(std::to_string(tier), 0));
        // The cargo's herbs of a tier are numbered from 1 among themselves.
        int64_t kept_count = 0;
        for (int64_t i = 1; i <= count; ++i) {
            Dict herb = material("herb", tier);
            if (items::add_xuhai_loot(state, herb)) continue;
            // A deep copy, so that the id set next belongs to this one cargo entry.
            Dict kept = herb.duplicate(true);
            kept.set("instance_id",
                     "migrated_herb_" + std::to_string(tier) + "_" + std::to_string(++kept_count));
            cargo.push_back(kept);
        }
    }
    state.erase("herb_repository");
}

// The returned dictionary shares its data with the record: `tick` sets a cave's level through it.
Dict cave_at(Dict& f, int index) {
    return f.get_array("caves").get_dict(index);
}

bool any_brewing(const Array& queue) {
    for (const Value& v : queue)
        if (v.as_dict().get_string("status") == "brewing") return true;
    return false;
}

// Starts the next waiting entry at time `at`, unless one is already brewing: the queue brews one
// pill at a time. The search begins at the cursor and wraps round, so after slot 1 finishes, slot
// 2 is tried first and slots 0 and 1 last.
bool start_alchemy(Dict& state, Dict& f, int64_t at) {
    Array queue = f.get_array("alchemy_queue");
    if (any_brewing(queue)) return false;
    const int cursor = static_cast<int>(f.get_int("alchemy_cursor", 0));
    for (int i = 0; i < ALCHEMY_QUEUE_SLOTS; ++i) {
        Dict e = queue.get_dict((cursor + i) % ALCHEMY_QUEUE_SLOTS);
        if (e.get_string("status") != "waiting") continue;
        e.set("status", "brewing");
        // The duration is fixed here, not when the pill was queued. A better furnace therefore
        // speeds up waiting entries but leaves the one already brewing as it is.
        e.set("end", at + brew_seconds(state, static_cast<int>(e.get_int("tier", 1))));
        return true;
    }
    return false;
}

// Catches the queue up to `now`. A finished entry turns "ready" and keeps its slot until
// `claim_pill` empties it. The loop is bounded, and completions beyond the limit wait for the next
// call.
bool tick_alchemy(Dict& state, Dict& f, int64_t now) {
    bool changed = false;
    Array queue = f.get_array("alchemy_queue");
    for (int n = 0; n < ALCHEMY_COMPLETION_LIMIT; ++n) {
        int done = -1;
        for (int i = 0; i < static_cast<int>(queue.size()); ++i) {
            Dict e = queue.get_dict(i);
            if (e.get_string("status") == "brewing" && e.get_int("end") <= now) done = i;
        }
        if (done < 0) break;
        Dict e = queue.get_dict(done);
        e.set("status", "ready");
        f.set("alchemy_cursor", (done + 1) % ALCHEMY_QUEUE_SLOTS);
        // The successor starts at the moment its predecessor ended, not at `now`, so a long
        // absence finishes several pills in a row instead of just one.
        start_alchemy(state, f, e.get_int("end"));
        changed = true;
    }
    // Covers the case where nothing was brewing, so no completion could start the next entry.
    if (start_alchemy(state, f, now)) changed = true;
    return changed;
}

// Starts one pill in each idle slot the furnace tier allows, paying for that pill only now.
// `remaining` counts the pills not yet started, and `end` at 0 means the slot is idle.
bool start_legacy(Dict& state, Dict& f, int64_t at) {
    bool changed = false;
    Array brews = f.get_array("brews");
    const int slots = legacy_furnace_slots(f.get_int("furnace", 1));
    for (int s = 0; s < std::min<int>(slots, static_cast<int>(brews.size())); ++s) {
        Dict b = brews.get_dict(s);
        if (b.empty() || b.get_int("end") > 0 || b.get_int("remaining") <= 0) continue;
        const int tier = std::clamp(static_cast<int>(b.get_int("tier", 1)), 1, 8);
        PillRecipe r = pill(static_cast<int>(b.get_int("kind")), tier);
        // The herbs are checked before `spend` runs, so gold leaves the funds only when the pill
        // can really start. A slot that can't pay keeps its order and is tried again on a later
        // call.
        if (material_count(state, "herb", tier) < r.herbs || !spend(state, r.gold)) continue;
        take_material(state, "herb", tier, r.herbs);
        b.set("remaining", b.get_int("remaining") - 1);
        b.set("end", at + LEGACY_BREW_SECONDS[tier - 1]);
        changed = true;
    }
    return changed;
}

// Moves pills due by `at` into the `pills` counters. It goes through all slots, not just those the
// furnace tier allows, so a running pill is still delivered. A slot with nothing left to start is
// emptied; otherwise `end` returns to 0 and `start_legacy` can use it again.
bool complete_legacy(Dict& f, int64_t at) {
    bool changed = false;
    Array brews = f.get_array("brews");
    Dict pills = f.get_dict("pills");
    for (int s = 0; s < static_cast<int>(brews.size()); ++s) {
        Dict b = brews.get_dict(s);
        const int64_t end = b.get_int("end");
        if (end <= 0 || end > at) continue;
        const std::string key =
            pill_key(static_cast<int>(b.get_int("kind")), static_cast<int>(b.get_int("tier", 1)));
        pills.set(key, pills.get_int(key) + 1);
        b.set("end", 0);
        if (b.get_int("remaining") <= 0) brews.set(s, Dict());
        changed = true;
    }
    return changed;
}

}  // namespace

// ---------------------------------------------------------------- the record

Dict ensure(Dict& state, int64_t now) {
    // Creates the record on first use, taking the two furnace tiers from the older item lists.
    // Everything after this block also runs on existing records and fills in or repairs single
    // fields, so it must be harmless when repeated.
    if (!state.get("sect_facilities").is_dict()) {
        Dict f;
        f.set("version", 1);
        f.set("highest_realm", 1);
        f.set("caves", Array());
        f.set("queue", Array());
        f.set("jobs", Array());
        f.set("next_job", 1);
        f.set("smith", highest_list_tier(state, "refining_furnaces"));
        f.set("furnace", highest_list_tier(state, "alchemy_furnaces"));
        f.set("brews", Array{Dict(), Dict(), Dict()});
        f.set("pills", Dict());
        f.set("pending_materials", Array());
        f.set("clock", now);
        state.set("sect_facilities", f);
    }
    Dict f = state.get_dict("sect_facilities");
    f.set("smith", std::max<int64_t>(1, f.get_int("smith", 1)));
    f.set("furnace", std::max<int64_t>(1, f.get_int("furnace", 1)));
    for (const char* key : {"caves", "jobs", "pending_materials"})
        if (!f.get(key).is_array()) f.set(key, Array());
    if (!f.get("brews").is_array()) f.set("brews", Array{Dict(), Dict(), Dict()});
    while (f.get_array("brews").size() < LEGACY_BREW_SLOTS) f.get_array("brews").push_back(Dict());
    if (!f.get("pills").is_dict()) f.set("pills", Dict());
    if (!f.has("clock")) f.set("clock", now);
    if (!f.get("alchemy_queue").is_array()) {
        f.set("alchemy_queue", Array{Dict(), Dict(), Dict(), Dict(), Dict()});
        f.set("alchemy_cursor", 0);
        f.set("alchemy_next_id", 1);
    }
    while (f.get_array("alchemy_queue").size() < ALCHEMY_QUEUE_SLOTS)
        f.get_array("alchemy_queue").push_back(Dict());
    // Reset on each call, so nothing stored under this key outlives an `ensure`.
    f.set("queue", Array());
    Array caves = f.get_array("caves");
    while (caves.size() < CAVE_COUNT) caves.push_back(Dict{{"level", 0}, {"residents", Array()}});
    for (int i = 0; i < CAVE_COUNT; ++i) {
        Dict c = caves.get_dict(i);
        // An entry that is not a dictionary is replaced within the list itself, so that the
        // residents and level written below end up in the record.
        if (!caves[i].is_dict()) {
            c = Dict{{"level", 0}, {"residents", Array()}};
            caves.set(i, c);
        }
        if (!c.get("residents").is_array()) c.set("residents", Array());
        // Level 0 is a cave not yet opened; from level 1 on, the level is also the number of seats
        // `sync_roster` keeps.
        c.set("level", std::clamp<int64_t>(c.get_int("level"), 0, CAVE_MAX_LEVEL));
    }
    // Needs the cave list completed above, since it raises levels in it.
    unlock_caves(state, f);
    migrate_herb_repository(state);
    return f;
}

// Opens one cave per realm reached, free of charge. With `highest_realm` at 3, caves 0, 1 and 2
// rise to at least level 1; higher levels stay untouched.
void unlock_caves(Dict& state, Dict& f) {
    const int highest = static_cast<int>(std::clamp<int64_t>(f.get_int("highest_realm", 1), 1, 8));
    Array caves = f.get_array("caves");
    for (int i = 0; i < highest && i < static_cast<int>(caves.size()); ++i) {
        Dict c = caves.get_dict(i);
        c.set("level", std::max<int64_t>(1, c.get_int("level")));
    }
    Array jobs = f.get_array("jobs");
    // Runs backwards because `erase_at` shifts the later entries down.
    for (int64_t j = static_cast<int64_t>(jobs.size()) - 1; j >= 0; --j) {
        Dict job = jobs.get_dict(j);
        const int cave = static_cast<int>(job.get_int("cave"));
        // A job that was still building a cave now opened for free has lost its purpose, so it is
        // dropped and its gold returned. Target 1 costs no crystals in `cave_cost`, so gold is the
        // whole refund. Upgrade jobs carry on.
        if (job.get_int("target") != 1 || cave >= highest) continue;
        jobs.erase_at(j);
        state.set("funds",
                  saturating_add(state.get_int("funds"), BUILD_GOLD[std::clamp(cave, 0, 7)]));
    }
}

std::string registry_text(const Dict& person) {
    return value_text(person.get("registry_no"));
}

// Lists the living people in roster order, leaving out those whose number is missing or 0 and
// keeping the first of any duplicates. The dictionaries are those of the roster, so writing to
// one, as `sync_roster` does, changes the person.
std::vector<Dict> active_people(const Array& roster) {
    std::vector<Dict> out;
    out.reserve(roster.size());
    // Numbers are told apart as numbers (12 and "12" are one person): a large sect's texts
    // in a tree cost ms at every save.
    std::unordered_set<int64_t> seen_numbers;
    std::set<std::string> seen;
    for (const Value& v : roster) {
        Dict p = v.as_dict();
        if (p.get_bool("deceased")) continue;
        const std::string id = value_text(p.get("registry_no"));
        if (id.empty() || id == "0") continue;
        int64_t number = 0;
        const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
        // The number must print back to the same text. "12" passes, but "012" parses to 12 and
        // prints as "12", so it is kept apart as a text id.
        const bool numeric =
            error == std::errc() && end == id.data() + id.size() && std::to_string(number) == id;
        if (numeric ? !seen_numbers.insert(number).second : !seen.insert(id).second) continue;
        out.push_back(p);
    }
    return out;
}

// Compares ids as text and gives an empty dictionary when nobody matches; the deceased are not
// found.
Dict find_person(const Array& roster, std::string_view id) {
    for (const Dict& p : active_people(roster))
        if (registry_text(p) == id) return p;
    return Dict();
}

// Raises the record's highest realm from the roster, then drops residents who are no longer valid.
// The result tells whether the facility record changed; a change to a person's own fields alone
// does not count.
bool sync_roster(Dict& state, const Array& roster, int64_t now) {
    // Has to be a deep copy: `ensure` and the steps below edit the record in place, and a shared
    // handle would compare equal to itself.
    const Dict before = state.get("sect_facilities").is_dict()
                            ? state.get_dict("sect_facilities").duplicate(true)
                            : Dict();
    Dict f = ensure(state, now);
    // Only the persons the caves name are looked up: a large sect's numbers as texts took
    // ms at every save.
    std::set<std::string> named;
    for (const Value& v : f.get_array("caves"))
        for (const Value& r : v.as_dict().get_array("residents"))
            if (std::string id = value_text(r); !id.empty()) named.insert(std::move(id));
    std::set<std::string> valid;
    for (Dict& p : active_people(roster)) {
        // The level index counts from 0 and realms from 1. The best realm a person has reached is
        // remembered, so a later drop in level does not lower it.
        const int64_t realm = std::clamp<int64_t>(p.get_int("jianghu_level_index") + 1, 1, 8);
        const int64_t mine = std::max(p.get_int("facility_highest_realm", realm), realm);
        // Written only when it moves: a person left as is keeps its change count, so the
        // autosave's copy of them is handed out again.
        if (!p.has("facility_highest_realm") || p.get_int("facility_highest_realm") != mine)
            p.set("facility_highest_realm", mine);
        f.set("highest_realm", std::max(f.get_int("highest_realm", 1), std::min<int64_t>(mine, 8)));
        if (!named.empty())
            if (std::string id = registry_text(p); named.count(id)) valid.insert(std::move(id));
    }
    // Runs before the seats are rebuilt, because a cave opened here gains its first seat.
    unlock_caves(state, f);
    // Shared by all caves, so a person listed twice keeps only the first seat found.
    std::set<std::string> kept;
    for (const Value& v : f.get_array("caves")) {
        Dict c = v.as_dict();
        const size_t level = static_cast<size_t>(c.get_int("level"));
        // A resident's position is the seat number, so a removed one leaves an empty text rather
        // than moving the others up. At level 3, "7", "9", "12", "15" with 9 gone becomes "7", "",
        // "12": the fourth is beyond the seats. Empty texts at the end are trimmed.
        Array rebuilt;
        for (const Value& r : c.get_array("residents")) {
            if (rebuilt.size() >= level) break;
            const std::string id = value_text(r);
            if (!id.empty() && valid.count(id) && kept.insert(id).second)
                rebuilt.push_back(id);
            else
                rebuilt.push_back("");
        }
        while (!rebuilt.empty() && rebuilt.back().str().empty()) rebuilt.pop_back();
        c.set("residents", rebuilt);
    }
    return !(before == f);
}

// ---------------------------------------------------------------- materials

int64_t material_count(const Dict& state, std::string_view category, int tier) {
    int64_t total = 0;
    for (const Value& v : state.get_array("inventory_items")) {
        Dict e = v.as_dict();
        Dict d = items::inventory_entry_definition_from_entry(e);
        if (d.get_string("facility_material") != category || d.get_int("material_tier") != tier)
            continue;
        total += e.get_int("quantity", 1);
    }
    return total;
}

// Takes all of the amount or nothing, as the total is checked before any stack is touched. An
// amount of 0 or less succeeds without change.
bool take_material(Dict& state, std::string_view category, int tier, int64_t amount) {
    if (amount <= 0) return true;
    if (material_count(state, category, tier) < amount) return false;
    Array inv = state.get_array("inventory_items");
    // Works from the last stack to the first, so erasing one does not disturb those still to
    // visit. Taking 5 from stacks of 4 and 3 uses up the 3, then leaves 2 in the first.
    for (int64_t i = static_cast<int64_t>(inv.size()) - 1; i >= 0 && amount > 0; --i) {
        Dict e = inv.get_dict(i);
        Dict d = items::inventory_entry_definition_from_entry(e);
        if (d.get_string("facility_material") != category || d.get_int("material_tier") != tier)
            continue;
        const int64_t q = e.get_int("quantity", 1);
        const int64_t take = std::min(q, amount);
        amount -= take;
        if (q - take <= 0)
            inv.erase_at(i);
        else
            e.set("quantity", q - take);
    }
    return true;
}

// A negative price is refused, as subtracting it would add gold. On false the funds are unchanged.
bool spend(Dict& state, int64_t gold) {
    const int64_t funds = state.get_int("funds");
    if (gold < 0 || funds < gold) return false;
    state.set("funds", funds - gold);
    return true;
}

// ---------------------------------------------------------------- cave jobs

CaveCost cave_cost(int index, int target) {
    CaveCost c;
    const int i = std::clamp(index, 0, 7);
    const int t = std::clamp(target, 1, CAVE_MAX_LEVEL);
    c.gold = t == 1 ? BUILD_GOLD[i] : UPGRADE_GOLD[t - 1];
    c.seconds = t == 1 ? BUILD_SECONDS[i] : UPGRADE_SECONDS[t - 1];
    c.material = CAVE_CRYSTAL[i];
    // Crystals are needed from target 4 on: targets 1 to 3 take none, 4 takes one, 5 takes two.
    c.count = std::max(0, target - 3);
    return c;
}

// Returns the first obstacle, or an empty text when the work may start. It takes no payment, so a
// dialog can ask repeatedly, but `ensure` may still repair the record on the way.
std::string cave_start_reason(Dict& state, int index, int64_t now) {
    Dict f = ensure(state, now);
    if (index < 0 || index >= CAVE_COUNT || index >= f.get_int("highest_realm", 1))
        return "洞天尚未解锁";
    for (const Value& v : f.get_array("jobs"))
        if (v.as_dict().get_int("cave", -1) == index) return "正在开辟或升级";
    const int target = static_cast<int>(cave_at(f, index).get_int("level")) + 1;
    if (target > CAVE_MAX_LEVEL) return "洞天已满级";
    const CaveCost cost = cave_cost(index, target);
    if (state.get_int("funds") < cost.gold) return "灵石不足";
    if (material_count(state, "crystal", cost.material) < cost.count) return "界晶不足";
    return {};
}

std::string start_cave(Dict& state, int index, int64_t now) {
    Dict f = ensure(state, now);
    // Comes before `start` is worked out below; otherwise a stored clock far ahead of `now` would
    // push the new job's end just as far into the future.
    rebase_clock(f, now);
    std::string reason = cave_start_reason(state, index, now);
    if (!reason.empty()) return reason;
    const int target = static_cast<int>(cave_at(f, index).get_int("level")) + 1;
    const CaveCost cost = cave_cost(index, target);
    if (!spend(state, cost.gold)) return "灵石不足";
    // The result can be ignored because `cave_start_reason` has just confirmed the crystals.
    take_material(state, "crystal", cost.material, cost.count);
    // A stored clock slightly ahead of `now` wins, so the job gets its full duration on the
    // timeline that `tick` uses.
    const int64_t start = std::max(now, f.get_int("clock", now));
    const int64_t id = f.get_int("next_job", 1);
    f.get_array("jobs").push_back(
        Dict{{"id", id}, {"cave", index}, {"target", target}, {"end", start + cost.seconds}});
    f.set("next_job", id + 1);
    f.set("clock", start);
    return {};
}

// Hands over all held-back materials or none. They are tried on a deep copy, and only the
// inventory and the item id counter are taken over from it, so a full treasury leaves both the
// state and the pending list intact. Nothing pending also returns an empty text.
std::string claim_pending(Dict& state, int64_t now) {
    Dict f = ensure(state, now);
    Array pending = f.get_array("pending_materials");
    if (pending.empty()) return {};
    Dict copy = state.duplicate(true);
    for (const Value& v : pending)
        if (!items::add_xuhai_loot(copy, v.as_dict().duplicate(true)))
            return "宝库空间不足，请整理后领取；界晶奖励已保留";
    state.set("inventory_items", copy.get("inventory_items"));
    state.set("next_item_instance_id", copy.get("next_item_instance_id"));
    f.set("pending_materials", Array());
    return {};
}

// Only reports that a job has reached its end; the new level is written by `tick`.
bool cave_completion_due(Dict& state, int64_t now) {
    Dict f = ensure(state, now);
    for (const Value& v : f.get_array("jobs"))
        if (v.as_dict().get_int("end") <= now) return true;
    return false;
}

// ---------------------------------------------------------------- the clock

bool rebase_clock(Dict& f, int64_t now) {
    const int64_t clock = f.get_int("clock", now);
    const int64_t shift = clock - now;
    if (shift <= CLOCK_MAX_LEAD) return false;
    for (const Value& v : f.get_array("jobs")) {
        Dict job = v.as_dict();
        job.set("end", job.get_int("end") - shift);
    }
    for (const char* key : {"brews", "alchemy_queue"})
        for (const Value& v : f.get_array(key)) {
            Dict e = v.as_dict();
            // An `end` of 0 stands for not running, so idle entries are skipped and a shifted one
            // stays at 1 or more; at 0 a running brew would look idle.
            if (e.get_int("end") > 0) e.set("end", std::max<int64_t>(1, e.get_int("end") - shift));
        }
    f.set("clock", now);
    return true;
}

// Brings jobs, old furnace slots and the alchemy queue up to `now`. The result covers the clock
// shift and the events handled here, not repairs made by `ensure`.
bool tick(Dict& state, int64_t now) {
    Dict f = ensure(state, now);
    bool changed = rebase_clock(f, now);
    // Time does not run backwards: with a tolerated lead, the stored clock is used instead.
    now = std::max(now, f.get_int("clock", now));
    // Each pass jumps to the earliest due moment and handles it as of then, so a furnace's next
    // pill starts when the last one ended. With 60-second pills, one ending at 1000, two remaining
    // and `now` at 1130, the passes fall at 1000, 1060 and 1120 and deliver three pills, given
    // enough gold and herbs.
    for (int pass = 0; pass < TICK_EVENT_LIMIT; ++pass) {
        int64_t next = now + 1;
        bool any = false;
        for (const Value& v : f.get_array("jobs")) {
            const int64_t end = v.as_dict().get_int("end");
            next = any ? std::min(next, end) : end;
            any = true;
        }
        for (const Value& v : f.get_array("brews")) {
            const int64_t end = v.as_dict().get_int("end");
            if (end <= 0) continue;
            next = any ? std::min(next, end) : end;
            any = true;
        }
        if (!any || next > now) break;
        Array jobs = f.get_array("jobs");
        for (int64_t j = static_cast<int64_t>(jobs.size()) - 1; j >= 0; --j) {
            Dict job = jobs.get_dict(j);
            if (job.get_int("end") > next) continue;
            const int cave = static_cast<int>(job.get_int("cave"));
            if (cave >= 0 && cave < CAVE_COUNT)
                cave_at(f, cave).set("level",
                                     std::clamp<int64_t>(job.get_int("target"), 0, CAVE_MAX_LEVEL));
            jobs.erase_at(j);
            changed = true;
        }
        // Completion goes before the start, since it frees the slots that `start_legacy` fills.
        if (complete_legacy(f, next)) changed = true;
        if (start_legacy(state, f, next)) changed = true;
    }
    // Idle slots have no end time to trigger a pass, so orders that can be paid for by now are
    // started here.
    if (start_legacy(state, f, now)) changed = true;
    if (tick_alchemy(state, f, now)) changed = true;
    // The clock moves only along with a real change, so an idle tick does not alter it.
    if (changed) f.set("clock", now);
    return changed;
}

// ---------------------------------------------------------------- alchemy

int64_t brew_seconds(Dict& state, int tier) {
    const int64_t furnace = state.get_dict("sect_facilities").get_int("furnace", 1);
    const int64_t speed = furnace <= 0 ? 0 : FURNACE_SPEED[std::clamp<int64_t>(furnace, 1, 8) - 1];
    const int64_t base = PILL_SECONDS[std::clamp(tier, 1, 8) - 1];
    return (base * 100 + 100 + speed - 1) / (100 + speed);
}

// Reads the record without calling `ensure`, so the queue must already exist; `enqueue_pill` sees
// to that through `tick`. Finished pills not yet claimed still occupy their slots.
std::string alchemy_reason(Dict& state, int kind, int tier) {
    Dict f = state.get_dict("sect_facilities");
    bool free = false;
    for (const Value& v : f.get_array("alchemy_queue"))
        if (v.as_dict().empty()) free = true;
    if (!free) return "队列已满";
    if (kind < 0 || kind >= PILL_KIND_COUNT || tier < 1 || tier > PILL_TIER_COUNT)
        return "丹药无效";
    if (f.get_int("furnace", 1) < tier) return "丹炉炼制上限不足";
    const PillRecipe r = pill(kind, tier);
    if (state.get_int("funds") < r.gold) return "灵石不足";
    if (material_count(state, "herb", tier) < r.herbs) return "药材不足";
    return {};
}

std::string enqueue_pill(Dict& state, int kind, int tier, int64_t now) {
    // Settles finished pills first. Otherwise a later tick would chain the new pill to an old end
    // time and let it brew in the past.
    tick(state, now);
    Dict f = state.get_dict("sect_facilities");
    std::string reason = alchemy_reason(state, kind, tier);
    if (!reason.empty()) return reason;
    const PillRecipe r = pill(kind, tier);
    // The whole price is paid on queuing, whereas the old furnace slots pay as each pill starts.
    if (!spend(state, r.gold)) return "灵石不足";
    take_material(state, "herb", tier, r.herbs);
    Array queue = f.get_array("alchemy_queue");
    const int64_t id = f.get_int("alchemy_next_id", 1);
    for (size_t i = 0; i < queue.size(); ++i) {
        if (!queue.get_dict(i).empty()) continue;
        queue.set(
            i, Dict{{"id", id}, {"kind", kind}, {"tier", tier}, {"status", "waiting"}, {"end", 0}});
        break;
    }
    f.set("alchemy_next_id", id + 1);
    const int64_t at = std::max(now, f.get_int("clock", now));
    // Does nothing while another pill brews; the new entry then waits for `tick_alchemy`.
    start_alchemy(state, f, at);
    f.set("clock", at);
    return {};
}

// The unnamed slot argument is ignored, as `enqueue_pill` picks the first free slot itself.
std::string queue_pills(Dict& state, int, int kind, int tier, int quantity, int64_t now) {
    if (quantity != 1) return "每次炼制一枚丹药";
    return enqueue_pill(state, kind, tier, now);
}

// The id has to match as well as the slot, because a slot may have been emptied and filled again
// since the caller looked at it.
std::string claim_pill(Dict& state, int slot, int64_t expected_id, int64_t now) {
    Dict f = ensure(state, now);
    if (slot < 0 || slot >= ALCHEMY_QUEUE_SLOTS) return "队列不存在";
    Array queue = f.get_array("alchemy_queue");
    Dict e = queue.get_dict(slot);
    if (e.get_string("status") != "ready" || e.get_int("id", -1) != expected_id)
        return "丹药尚未完成或已领取";
    // The pill goes into the treasury before the slot is cleared, so a full treasury leaves it
    // ready to claim later.
    if (!items::add_xuhai_loot(state, pill_item(static_cast<int>(e.get_int("kind")),
                                                static_cast<int>(e.get_int("tier", 1)))))
        return "宝库容量已满，请清理宝库后再试";
    queue.set(slot, Dict());
    f.set("claimed_pills", f.get_int("claimed_pills", 0) + 1);
    return {};
}

// Works on the old furnace slots only. A pill already brewing is allowed to finish, and
// `complete_legacy` then empties the slot. Unstarted pills were never paid for, so there is
// nothing to refund.
std::string cancel_pills(Dict& state, int slot, int64_t now) {
    Dict f = ensure(state, now);
    if (slot < 0 || slot >= LEGACY_BREW_SLOTS) return "炉位不存在";
    Array brews = f.get_array("brews");
    Dict b = brews.get_dict(slot);
    if (b.empty()) return "炉位空闲";
    if (b.get_int("end") > 0)
        b.set("remaining", 0);
    else
        brews.set(slot, Dict());
    return {};
}

// Builds the inventory entry for a single pill. It does not stack, so several pills need several
// entries, and its price is a fifth of the recipe's gold, rounded down.
Dict pill_item(int kind, int tier) {
    static const char* QUALITY[8] = {"gray",   "white",  "green", "blue",
                                     "purple", "orange", "red",   "rainbow"};
    const PillRecipe r = pill(kind, tier);
    const std::string id = "facility_pill_" + std::to_string(kind) + "_" + std::to_string(tier);
    return Dict{{"id", id},
                {"definition_id", id},
                {"name", r.name},
                {"category", "facility_pill"},
                {"category_label", "丹药"},
                {"pill_kind", kind},
                {"tier", tier},
                {"quality", QUALITY[std::clamp(tier, 1, 8) - 1]},
                {"w", 1},
                {"h", 1},
                {"storage_w", 1},
                {"storage_h", 1},
                {"quantity", 1},
                {"stackable", false},
                {"value", r.gold / 5},
                {"sell_price", r.gold / 5},
                {"desc", kind == 7 ? std::string("增加寿命，不限服用次数。")
                                   : "每名弟子最多服用10枚" + r.name + "（同品阶分别计数）。"}};
}

bool is_pill_entry(const Dict& e, int kind, int tier) {
    return e.get_string("category") == "facility_pill" && e.get_int("pill_kind", -1) == kind &&
           e.get_int("tier", -1) == tier;
}

// Adds the counters filled by the old furnace slots to the pills lying in the inventory.
int64_t pill_count(Dict& state, int kind, int tier) {
    int64_t total =
        state.get_dict("sect_facilities").get_dict("pills").get_int(pill_key(kind, tier));
    for (const Value& v : state.get_array("inventory_items")) {
        Dict e = v.as_dict();
        if (is_pill_entry(e, kind, tier)) total += e.get_int("quantity", 1);
    }
    return total;
}

// Grants pills from keys of the form kind:tier, so "2:5" with 3 means three pills of kind 2, tier
// 5. The work is done on a copy, so one malformed key, bad count or lack of room leaves the
// inventory as it was.
bool grant_pills(Dict& state, const Dict& counts) {
    if (counts.empty()) return true;
    Dict copy = state.duplicate(true);
    items::ensure_state(copy);
    for (const auto& [key, count] : counts) {
        const size_t colon = key.find(':');
        if (colon == std::string::npos || key.find(':', colon + 1) != std::string::npos)
            return false;
        const std::string a = key.substr(0, colon), b = key.substr(colon + 1);
        // Accepts plain digits only, at most three, which rules out signs and blanks and keeps
        // `std::stoi` from throwing.
        auto whole = [](const std::string& s) {
            return !s.empty() &&
                   std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                   s.size() < 4;
        };
        if (!whole(a) || !whole(b) || !count.is_int()) return false;
        const int kind = std::stoi(a), tier = std::stoi(b);
        if (kind > 7 || tier < 1 || tier > 8 || count.as_int() < 0) return false;
        for (int64_t i = 0; i < count.as_int(); ++i)
            if (!items::add_xuhai_loot(copy, pill_item(kind, tier))) return false;
    }
    items::ensure_state(state);
    state.set("inventory_items", copy.get("inventory_items"));
    state.set("next_item_instance_id", copy.get("next_item_instance_id"));
    return true;
}

// Uses up a furnace item to improve the smith's furnace or the alchemy furnace, chosen by the
// item's category. The item must be of a higher tier than the current furnace; an equal one is
// refused and stays in the inventory.
std::string use_furnace(Dict& state, std::string_view instance_id, int64_t now) {
    Dict f = ensure(state, now);
    Array inv = state.get_array("inventory_items");
    int found = -1;
    for (size_t i = 0; i < inv.size(); ++i)
        if (value_text(inv.get_dict(i).get("instance_id")) == instance_id) {
            found = static_cast<int>(i);
            break;
        }
    if (found < 0) return "物品已不存在";
    Dict d = items::inventory_entry_definition_from_entry(inv.get_dict(found));
    const std::string cat = d.get_string("category");
    const bool smith = cat == "refining_furnace";
    if (!smith && cat != "alchemy_material") return "该物品无法使用";
    if (d.get_int("tier", 1) <= f.get_int(smith ? "smith" : "furnace", 1))
        return std::string("已有更高级的") + (smith ? "锻造炉" : "炼丹炉") + "，无法使用";
    items::collect_facility_item(state, d);
    inv.erase_at(found);
    return {};
}

}  // namespace veltmar::facilities
