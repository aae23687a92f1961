/*
 * Seats people in squads, sends the squads away and pays out what they bring home. Dispatch rolls
 * the rewards at departure and stores them in the squad beside a snapshot of its people; claim
 * later hands out that stored list and rolls nothing. The actions edit a candidate copy of the
 * state, so a refusal halfway through just drops the copy. The dialog's buttons call these
 * functions, but each checks its own preconditions again and does not rely on what a button
 * showed. has_notice commits nothing itself and only answers whether something is worth the
 * player's attention.
 */
#include "yunyou/yunyou_action_rules.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "core/int_math.h"
#include "facilities/sect_facility_rules.h"
#include "items/fangshi_rules.h"
#include "people/person_rules.h"
#include "tasks/task_rules.h"
#include "yunyou/yunyou_catalog.h"
#include "yunyou/yunyou_reward_rules.h"
#include "yunyou/yunyou_rules.h"

namespace veltmar::yunyou {

namespace {

Dict refused(const std::string& reason) {
    return Dict{{"ok", false}, {"reason", reason}};
}

// Turns the outcome of a commit into a result. The candidate is handed over whole, so it has to be
// complete by this point; the failure reason is asked for straight after the failed commit.
Dict committed(YunyouHost& host, Dict candidate) {
    if (!host.commit_state(std::move(candidate))) return refused(host.save_failure_reason());
    return Dict{{"ok", true}};
}

// A negative time means "use the host's clock". Callers fix the time once, so the checks and the
// stored start and end agree on the same second.
int64_t now_or_clock(YunyouHost& host, int64_t now) {
    return now < 0 ? host.now() : now;
}

bool valid_index(const Dict& y, int64_t index) {
    return index >= 0 && index < static_cast<int64_t>(y.get_array("squads").size());
}

Dict squad_at(const Dict& y, int64_t index) {
    return y.get_array("squads").get_dict(index);
}

// The squad of the candidate state.
Dict candidate_squad(Dict& candidate, int64_t index) {
    // Callers write through the returned handle and then commit `candidate`, so they rely on these
    // getters giving access to the candidate's own data and not to a copy.
    return candidate.get_dict("yunyou").get_array("squads").get_dict(index);
}

// A value that is no integer reads as -1 and counts as empty, and a list shorter than a full squad
// has an empty seat even when all its entries are taken.
bool has_empty_seat(const Array& slots) {
    for (const Value& v : slots)
        if (v.as_int(-1) < 0) return true;
    return slots.size() < SQUAD_SEATS;
}

}  // namespace

bool clear_assignment(YunyouHost& host, int64_t index, int64_t slot) {
    Dict y = sync(host);
    // Slot -1 stands for the whole squad here, which is why the lower bound differs from the one
    // in `assign`.
    if (!valid_index(y, index) || slot < -1 || slot >= SQUAD_SEATS) return false;
    if (status(squad_at(y, index), host.now()) != STATUS_IDLE) return false;
    Dict candidate = host.state().duplicate(true);
    Array slots = candidate_squad(candidate, index).get_array("slots");
    for (int s = 0; s < SQUAD_SEATS; ++s)
        if (slot < 0 || s == slot) slots[s] = Value(-1);
    return host.commit_state(candidate);
}

// Puts a person in one seat of an idle squad, or empties the seat when `registry_no` is negative.
// The person has to exist, be alive and not be among the numbers `excluded` gives for this seat.
// Realm is not tested: `dispatch` refuses later if the seated people are expected to yield
// nothing.
bool assign(YunyouHost& host, int64_t index, int64_t slot, int64_t registry_no) {
    Dict y = sync(host);
    if (!valid_index(y, index) || slot < 0 || slot >= SQUAD_SEATS) return false;
    if (status(squad_at(y, index), host.now()) != STATUS_IDLE) return false;
    if (registry_no >= 0) {
        Dict person = host.find_person_by_registry(registry_no);
        if (person.empty() || people::is_person_deceased(person)) return false;
        for (const std::string& taken : excluded(host.state(), index, slot))
            if (taken == std::to_string(registry_no)) return false;
    }
    Dict candidate = host.state().duplicate(true);
    candidate_squad(candidate, index).get_array("slots")[slot] =
        Value(registry_no < 0 ? int64_t{-1} : registry_no);
    return host.commit_state(candidate);
}

Dict autofill(YunyouHost& host, int64_t index) {
    Dict y = sync(host);
    if (!valid_index(y, index) || status(squad_at(y, index), host.now()) != STATUS_IDLE)
        return refused(CANNOT_DEPART);
    std::vector<Dict> candidates = available(host, index);
    Dict candidate = host.state().duplicate(true);
    Array slots = candidate_squad(candidate, index).get_array("slots");
    size_t next = 0;
    // People go into the empty seats from left to right in the order `available` gave them; taken
    // seats keep theirs. Seats 5, -1, -1 with 9 and 12 available become 5, 9, 12. With nobody
    // available the unchanged copy is still committed and reported as ok.
    for (int s = 0; s < SQUAD_SEATS && next < candidates.size(); ++s)
        if (slots[s].as_int(-1) < 0) slots[s] = Value(candidates[next++].get_int("registry_no"));
    return committed(host, candidate);
}

Dict dispatch(YunyouHost& host, int64_t index, int64_t now) {
    now = now_or_clock(host, now);
    Dict y = sync(host);
    if (!valid_index(y, index) || status(squad_at(y, index), now) != STATUS_IDLE)
        return refused(CANNOT_DEPART);
    Array seats = squad_at(y, index).get_array("slots").duplicate(true);
    // The order of these refusals decides which tip shows: an incomplete squad is first told to
    // fill up while people are available, and only then is it judged on having people at all and
    // on their yield.
    if (has_empty_seat(seats) && !available(host, index).empty()) return refused(FILL_FIRST);
    Array snap = snapshot(host, index, seats);
    if (snap.empty()) return refused(SEAT_FIRST);
    if (expected(snap) <= 0) return refused(NEED_QUALIFIED);

    Dict context = reward_context(host);  // may raise the live highest realm first
    Dict candidate = host.state().duplicate(true);
    Dict squad = candidate_squad(candidate, index);
    // The seed comes from the squad index and the departure time, so `now` must not be read again
    // between here and the stored start.
    SeededRandom rng(host.departure_seed(index, now));
    squad.set("slots", seats);
    squad.set("snapshot", snap);
    squad.set("start", now);
    squad.set("end", now + duration_seconds(index));
    squad.set("rules", tables().reward_rules);
    squad.set("reward_context", context);
    squad.set("rewards", roll(snap, rng, context.get_int("route", 0), context));
    // The task count is raised on the same candidate, so a failed save counts no dispatch.
    tasks::add_task_metric(candidate, DISPATCH_METRIC, 1);
    return committed(host, candidate);
}

Dict expand(YunyouHost& host) {
    Dict y = sync(host);
    // The present count is also the index of the squad to buy: with 3 squads owned, realm and
    // price are looked up for index 3, the fourth squad.
    const int64_t index = static_cast<int64_t>(y.get_array("squads").size());
    if (index >= MAX_SQUADS) return refused(SQUADS_FULL);
    const int tier = realm(index);
    if (whole(y.get("highest_realm"), 0) < tier) return refused(NEED_REALM + realm_name(tier));
    const int64_t cost = price(index);
    if (whole(host.state().get("funds"), 0) < cost) return refused(FUNDS_SHORT);
    Dict candidate = host.state().duplicate(true);
    candidate.set("funds", whole(candidate.get("funds"), 0) - cost);
    candidate.get_dict("yunyou").get_array("squads").push_back(new_squad());
    return committed(host, candidate);
}

// Writes straight into `state` and may already have added part of an item when it returns false,
// so the caller must pass a copy it can drop. Resource sums saturate instead of wrapping, and a
// negative amount counts as 0.
bool grant_reward(Dict& state, const Dict& reward) {
    const int64_t amount = std::max<int64_t>(0, reward.get_int("amount", 0));
    if (reward.has("resource")) {
        const std::string key = reward.get_string("resource");
        state.set(key, saturating_add(whole(state.get(key), 0), amount));
        return true;
    }
    Dict item = reward.get_dict("item");
    if (reward.get_string("kind") == "pill")
        return facilities::grant_pills(state, Dict{{item.get_string("key"), amount}});
    const std::string category = item.get_string("category");
    if (category == "spirit_product_material" || category == "inventory_material") {
        std::string id = item.get_string("definition_id");
        if (id.empty()) id = item.get_string("id");
        return items::add_item(state, id, static_cast<int>(amount));
    }
    // These items are added one by one with quantity 1: an amount of 3 makes three separate
    // additions, and the first that finds no room ends the grant.
    for (int64_t i = 0; i < amount; ++i) {
        Dict one = item.duplicate(true);
        one.set("quantity", 1);
        if (!items::add_xuhai_loot(state, one)) return false;
    }
    return true;
}

// Pays out one squad, or all ready ones when `index` is negative. An index that matches no ready
// squad ends as "nothing ready". The seats are left alone, so the same people are still in the
// squad afterwards.
Dict claim(YunyouHost& host, int64_t index, int64_t now) {
    now = now_or_clock(host, now);
    sync(host);
    Dict candidate = host.state().duplicate(true);
    Array squads = candidate.get_dict("yunyou").get_array("squads");
    Array collected;
    int64_t count = 0;
    for (size_t i = 0; i < squads.size(); ++i) {
        if (index >= 0 && static_cast<int64_t>(i) != index) continue;
        Dict squad = squads[i].as_dict();
        if (status(squad, now) != STATUS_READY) continue;
        for (const Value& r : squad.get_array("rewards")) {
            // All or nothing: one item without room drops the whole candidate.
            if (!grant_reward(candidate, r.as_dict())) return refused(NO_ROOM);
            // A deep copy, because the squad's own reward list is replaced just below and the
            // result outlives this loop.
            collected.push_back(r.duplicate(true));
        }
        squad.set("end", 0);
        squad.set("rewards", Array());
        squad.erase("snapshot");
        ++count;
    }
    if (count == 0) return refused(NOTHING_READY);
    Dict result = committed(host, candidate);
    if (result.get_bool("ok")) {
        result.set("rewards", collected);
        result.set("count", count);
    }
    return result;
}

bool has_notice(YunyouHost& host, int64_t now) {
    now = now_or_clock(host, now);
    Dict y = ensure(host.state());
    Array squads = y.get_array("squads");
    for (const Value& v : squads)
        if (status(v.as_dict(), now) == STATUS_READY) return true;
    std::vector<Dict> placeable = people(host);
    std::unordered_map<int64_t, int64_t> realm_of;
    for (const Dict& p : placeable)
        realm_of[p.get_int("registry_no", -1)] = p.get_int("jianghu_level_index", 0);
    std::set<int64_t> seated;
    for (const Value& v : squads)
        for (const Value& s : v.as_dict().get_array("slots"))
            if (s.as_int(-1) >= 0) seated.insert(s.as_int(-1));
    // An idle squad gives a notice if a seated person reaches its tier, or if it has a vacancy and
    // an unseated person does. A seat whose holder is no longer among the placeable people counts
    // as vacant. For tier 2, a seated level 3 person is enough at once; a seated level 1 person is
    // not, and the search goes on.
    for (size_t i = 0; i < squads.size(); ++i) {
        Dict squad = squads[i].as_dict();
        if (status(squad, now) != STATUS_IDLE) continue;
        const int tier = realm(static_cast<int64_t>(i));
        bool vacancy = false;
        for (const Value& s : squad.get_array("slots")) {
            auto found = realm_of.find(s.as_int(-1));
            if (found == realm_of.end()) {
                vacancy = true;
            } else if (found->second >= tier) {
                return true;
            }
        }
        if (!vacancy) continue;
        for (const Dict& p : placeable)
            if (!seated.count(p.get_int("registry_no", -1)) &&
                p.get_int("jianghu_level_index", 0) >= tier)
                return true;
    }
    return false;
}

}  // namespace veltmar::yunyou
