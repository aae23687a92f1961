// The ranking world's boards: the internal and world boards with their snapshots, the
// settlement of a season and its claim, the sect's grade and the monthly experience report.

#include "tianji/tianji_system_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>

#include "battle/battle_actor_balance_rules.h"
#include "battle/battle_power_rules.h"
#include "battle/combat_attribute_rules.h"
#include "battle/sect_battle_power_rules.h"
#include "core/int_math.h"
#include "core/record_io.h"
#include "core/stable_hash.h"
#include "core/utf8.h"
#include "facilities/facility_rules.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/fixed_talent_rules.h"
#include "people/income_rules.h"
#include "people/lifespan_rules.h"
#include "people/person_rules.h"
#include "people/portrait_rules.h"
#include "people/spirit_root_rules.h"
#include "people/stat_row_rules.h"
#include "people/talent_catalog.h"
#include "tianji/tianji_equipment_rules.h"
#include "tianji/tianji_innate_rules.h"
#include "tianji/tianji_reserve_rules.h"
#include "tianji/tianji_story_rules.h"
#include "tianji/tianji_talent_rules.h"

namespace veltmar::tianji {

// The order of all boards: higher value, then higher progress, then higher gain, then the smaller
// id. Missing numbers count as zero. Ids compare as text, so "own:10" comes before "own:9". The id
// decides the last tie, which keeps the order the same from one build to the next.
bool TianjiSystem::rank_precedes(const Dict& a, const Dict& b) {
    const int64_t va = a.get_int("value", 0), vb = b.get_int("value", 0);
    if (va != vb) return va > vb;
    const double pa = a.get_float("progress", 0.0), pb = b.get_float("progress", 0.0);
    if (pa != pb) return pa > pb;
    const int64_t ga = a.get_int("gain", 0), gb = b.get_int("gain", 0);
    if (ga != gb) return ga > gb;
    return a.get_string("id") < b.get_string("id");
}

// Sorts in place and numbers the entries from 1. Array and Dict are handles, so the caller's array
// is the one changed, though it is passed by value. Equal values do not share a rank: two entries
// of 500 at the top get ranks 1 and 2.
void TianjiSystem::sort_entries(Array entries) {
    std::vector<Dict> list;
    for (const Value& v : entries) list.push_back(v.as_dict());
    std::stable_sort(list.begin(), list.end(),
                     [](const Dict& a, const Dict& b) { return rank_precedes(a, b); });
    // The list above already holds handles to the records, so clearing the array does not lose
    // them.
    entries.clear();
    int64_t rank = 1;
    for (Dict& e : list) {
        e.set("rank", rank++);
        entries.push_back(e);
    }
}

// Keeps a board at its best entries while it is being filled, which spares collecting and sorting
// everyone. With a positive limit the array must already be in rank order. Without a limit the
// entry is only appended, and the caller has to sort afterwards.
void TianjiSystem::add_rank_candidate(Array entries, Dict entry, int limit) {
    if (limit <= 0) {
        entries.push_back(entry);
        return;
    }
    // A full board turns away an entry that does not beat its last one. The limit is positive
    // here, so a full board has a last entry.
    if (static_cast<int>(entries.size()) >= limit &&
        !rank_precedes(entry, entries.back().as_dict()))
        return;
    // Binary search for the first entry that the new one precedes. With values 90, 70, 50, a limit
    // of 3 and a new 80, the search stops at index 1; the insert gives 90, 80, 70, 50 and the 50
    // is dropped.
    size_t lo = 0, hi = entries.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (rank_precedes(entry, entries.get_dict(static_cast<int64_t>(mid))))
            hi = mid;
        else
            lo = mid + 1;
    }
    entries.insert(lo, entry);
    if (static_cast<int>(entries.size()) > limit) entries.pop_back();
}

// The player's people who may stand on a board: vacant and deceased ones are left out, and of
// several records with the same registry number only the first is taken. Without a host the list
// is empty.
Array TianjiSystem::own_people() {
    Array out;
    if (!host_) return out;
    std::unordered_set<std::string> taken;
    for (const Value& v : host_->roster()) {
        const Dict p = v.as_dict();
        if (p.empty() || p.get_bool("vacant", false) || people::is_person_deceased(p)) continue;
        const std::string key = p.has("registry_no")
                                    ? std::to_string(p.get_int("registry_no", 0))
                                    : std::to_string(static_cast<int64_t>(taken.size()));
        if (!taken.insert(key).second) continue;
        out.push_back(p);
    }
    return out;
}

// Gives the step and how far the person is through it. If the step begins at 1000 experience and
// spans 400, an effective 1100 gives 0.25. The span counts as at least 1, so there is no division
// by zero, and the clamp keeps the fraction from 0 to 1.
std::pair<int, double> TianjiSystem::realm_values(const Dict& person) {
    const int step = people::current_small_level(person);
    const double fraction =
        static_cast<double>(people::cultivation_effective_exp(person) -
                            people::cultivation_exp_for_step(step)) /
        static_cast<double>(std::max<int64_t>(1, people::cultivation_rank_exp_for_step(step)));
    return {step, std::clamp(fraction, 0.0, 1.0)};
}

// Ranks the player's own people by one measure chosen by number, with 3 for daily martial
// experience and any number not listed for martial points. Only board 1 uses progress, to order
// people on the same step. There is no limit, so every person gets a rank.
Array TianjiSystem::internal(int board) {
    Array entries;
    if (!host_) return entries;
    people::PeopleHost* ph = host_->people();
    // The begin and end calls must stay paired, so nothing may return between them.
    host_->begin_roster_calculation();
    for (const Value& v : own_people()) {
        const Dict p = v.as_dict();
        Dict e{{"id", "own:" + std::to_string(p.get_int("registry_no", 0))},
               {"person", p},
               {"own", true}};
        int64_t value = 0;
        double progress = 0.0;
        switch (board) {
            case 0:
                value = own_power(p);
                break;
            case 1: {
                const auto [step, fraction] = realm_values(p);
                value = step;
                progress = fraction;
                break;
            }
            case 2:
                for (std::string_view key : STAT_KEYS)
                    value += people::base_attribute_value(p, key, ph);
                break;
            case 3:
                value = people::effective_martial_exp_daily(p, ph);
                break;
            default:
                value = people::effective_martial_points(p, ph);
                break;
        }
        e.set("value", value);
        e.set("progress", progress);
        entries.push_back(e);
    }
    host_->end_roster_calculation();
    sort_entries(entries);
    return entries;
}

// Makes the world current before building, except while a staged one is active. Code that must not
// set off that update calls world_board directly, as settle does.
Array TianjiSystem::world(std::string_view board, int limit) {
    if (!staged_active_) ensure();
    return world_board(board, limit);
}

// Builds one board from the data as it stands. The actors come first, then the player's people;
// the sect board only adds up powers in these two passes and gets its entries at the end. A board
// name other than "sect" or "person" is ranked by step and progress.
Array TianjiSystem::world_board(std::string_view board, int limit) {
    Array entries;
    const Dict w = data();
    if (w.empty() || !host_) return entries;
    // Must come before the loop, which reads curve_ for each actor on the step board.
    prepare_curve();
    const int64_t month = w.get_int("month", 0);
    const bool sect_board = board == "sect";
    const bool person_board = board == "person";
    const Array sects = w.get_array("sects");
    std::map<int64_t, int64_t> totals;
    if (sect_board)
        for (const Value& v : sects) {
            const Dict s = v.as_dict();
            // Each sect's total starts with its reserve power, and the actors' powers are added to
            // it below. The key is the sect's icon number, which is also what an actor's sect
            // field is matched against.
            totals[s.get_int("icon")] = reserve_power(*this, s, month);
        }
    for (const Value& v : w.get_array("actors")) {
        Dict actor = v.as_dict();
        // An actor with no power yet goes through person_for before the power is read below.
        if (actor.get_int("power", 0) <= 0) person_for(actor, false);
        const int64_t sect = actor.get_int("sect", -1);
        if (sect_board) {
            // Sect 0 is the player's own and -1 means none, so neither is added to a world sect's
            // total.
            if (sect > 0) totals[sect] += actor.get_int("power", 0);
            continue;
        }
        Dict e{{"id", actor.get_string("id")}, {"actor", actor}, {"own", false}, {"sect", sect}};
        if (person_board) {
            e.set("value", actor.get_int("power", 0));
            e.set("progress", 0.0);
            e.set("gain", 0);
        } else {
            // The step is clamped before it serves as an index into the curve.
            const int step = clamp_step(actor.get_int("step", 0));
            e.set("value", step);
            e.set("progress", std::clamp(static_cast<double>(actor.get_int("progress", 0)) /
                                             static_cast<double>(std::max<int64_t>(
                                                 1, (*curve_)[static_cast<size_t>(step)].required)),
                                         0.0, 1.0));
            e.set("gain", actor.get_int("gain", 0));
        }
        add_rank_candidate(entries, e, limit);
    }
    int64_t player_total = 0;
    const Dict own_gain = w.get_dict("own_gain");
    host_->begin_roster_calculation();
    for (const Value& v : own_people()) {
        const Dict p = v.as_dict();
        const int64_t power = own_power(p);
        // Summed before the sect board skips the rest, since this total is the player's value
        // there.
        player_total += power;
        if (sect_board) continue;
        const int64_t registry = p.get_int("registry_no", 0);
        Dict e{
            {"id", "own:" + std::to_string(registry)}, {"person", p}, {"own", true}, {"sect", 0}};
        if (person_board) {
            e.set("value", power);
            e.set("progress", 0.0);
            e.set("gain", 0);
        } else {
            const auto [step, fraction] = realm_values(p);
            e.set("value", step);
            e.set("progress", fraction);
            // The gain recorded by record_exp since the last settlement; it breaks ties between
            // equal step and progress.
            e.set("gain", own_gain.get_int(std::to_string(registry), 0));
        }
        add_rank_candidate(entries, e, limit);
    }
    host_->end_roster_calculation();
    if (sect_board) {
        // A missing name and a stored empty one both end up as the default name.
        const std::string name = host_->state().get_string("sect_name", "本宗");
        entries.push_back(Dict{{"id", "player"},
                               {"name", name.empty() ? std::string("本宗") : name},
                               {"sect", 0},
                               {"own", true},
                               {"value", player_total}});
        for (const Value& v : sects) {
            const Dict s = v.as_dict();
            entries.push_back(Dict{{"id", s.get_string("id")},
                                   {"name", s.get_string("name")},
                                   {"sect", s.get_int("icon")},
                                   {"own", false},
                                   {"value", totals[s.get_int("icon")]}});
        }
    }
    // Needed even when the candidates were inserted in order, because this is what gives the
    // ranks. The trim below matters for the sect board, whose entries did not pass through
    // add_rank_candidate.
    sort_entries(entries);
    if (limit > 0)
        while (static_cast<int>(entries.size()) > limit) entries.pop_back();
    return entries;
}

// Snapshots hold for one world record, one month and one version. When any of the three changes,
// the boards and the cached powers are dropped together and the generation goes up, which tells
// warm_month_boards to begin anew.
void TianjiSystem::invalidate_snapshots_if_stale() {
    const Dict w = data();
    if (snapshot_record_.same(w) && snapshot_month_ == w.get_int("month", -1) &&
        snapshot_version_ == w.get_int("version", -1))
        return;
    snapshots_.clear();
    snapshot_own_powers_.clear();
    ++snapshot_generation_;
    snapshot_record_ = w;
    snapshot_month_ = w.get_int("month", -1);
    snapshot_version_ = w.get_int("version", -1);
}

// Powers are cached only while a snapshot is being built, so a board read outside one gets fresh
// values. Within a generation the internal power board and the world boards then share one
// calculation per person. A person without a registry number has no key and is calculated each
// time.
int64_t TianjiSystem::own_power(const Dict& person) {
    if (!snapshot_building_ || !person.has("registry_no")) return host_->own_battle_power(person);
    const int64_t registry = person.get_int("registry_no", 0);
    auto it = snapshot_own_powers_.find(registry);
    if (it != snapshot_own_powers_.end()) return it->second;
    const int64_t power = host_->own_battle_power(person);
    snapshot_own_powers_.emplace(registry, power);
    return power;
}

// Fills the power cache a slice at a time. The caller keeps next between calls; the answer is true
// once the list is used up, or when there is no host.
bool TianjiSystem::warm_own_powers(const Array& people, size_t& next, int64_t budget_usec) {
    if (!host_) return true;
    invalidate_snapshots_if_stale();
    platform::FrameBudget budget = call_budget(host_, budget_usec);
    host_->begin_roster_calculation();
    // Without this flag own_power would calculate the values but keep none of them.
    snapshot_building_ = true;
    for (const size_t first = next; next < people.size();) {
        // The budget is asked only after the first person, so each call moves forward by at least
        // one even if the time is already spent.
        if (next > first && !budget.may_go_on()) break;
        const Dict p = people.get_dict(static_cast<int64_t>(next++));
        if (!p.empty()) own_power(p);
    }
    snapshot_building_ = false;
    host_->end_roster_calculation();
    return next >= people.size();
}

// Spreads the building of the month's snapshots over many calls: one call lists the people, the
// next ones fill the power cache, and then each call builds one board. It does nothing while a
// month is in progress or when this generation is already warmed.
void TianjiSystem::warm_month_boards(int64_t budget_usec) {
    if (!host_ || month_in_progress()) return;
    invalidate_snapshots_if_stale();
    if (boards_warmed_generation_ == snapshot_generation_) return;
    // A new generation restarts the work from the list, whatever phase the previous one had
    // reached.
    if (boards_warm_for_ != snapshot_generation_) {
        boards_warm_for_ = snapshot_generation_;
        boards_warm_people_ = own_people();
        boards_warm_next_ = 0;
        boards_warm_phase_ = 0;
        return;  // the persons' list is a frame's share
    }
    // The powers go first, so that the boards built afterwards find them in the cache and cost
    // less in their own frame.
    if (boards_warm_next_ < boards_warm_people_.size()) {
        warm_own_powers(boards_warm_people_, boards_warm_next_, budget_usec);
        return;
    }
    if (boards_warm_for_ != snapshot_generation_) return;  // begun again next frame
    // Then a board a frame: the first the tap shows, the first of the world scope, and the
    // two the portraits read.
    switch (boards_warm_phase_++) {
        // The phase advances before its board is built. The earlier phases return, and only the
        // last falls through to mark the generation as warmed.
        case 0:
            monthly_internal(0);
            return;
        case 1:
            if (!catalog().world_keys.empty()) monthly_world(catalog().world_keys.front());
            return;
        case 2:
            monthly_world("person");
            return;
        default:
            monthly_world("realm");
            break;
    }
    boards_warmed_generation_ = snapshot_generation_;
    // The list is released, as it would otherwise hold on to the person records until the next
    // generation.
    boards_warm_people_ = Array();
    boards_warm_next_ = 0;
    boards_warm_phase_ = 0;
}

Array TianjiSystem::monthly_internal(int board) {
    invalidate_snapshots_if_stale();
    const std::string key = "internal:" + std::to_string(board);
    auto it = snapshots_.find(key);
    if (it != snapshots_.end()) return it->second;
    snapshot_building_ = true;
    Array entries = internal(board);
    snapshot_building_ = false;
    snapshots_[key] = entries;
    // The caller gets the same array that the cache keeps, not a copy, so a change to it would
    // show in every later read of this snapshot.
    return entries;
}

Array TianjiSystem::monthly_world(std::string_view board) {
    invalidate_snapshots_if_stale();
    const std::string key = "world:" + std::string(board);
    auto it = snapshots_.find(key);
    if (it != snapshots_.end()) return it->second;
    // `world` may make the world current first (then the powers belong to no snapshot yet).
    if (!staged_active_) ensure();
    // Checked a second time because ensure may have changed the record, month or version. The old
    // powers must be gone before the build starts to use the cache.
    invalidate_snapshots_if_stale();
    snapshot_building_ = true;
    Array entries = world_board(board, BOARD_LIMIT);
    snapshot_building_ = false;
    // `world` may have made the world current: the snapshot belongs to that record.
    snapshots_[key] = entries;
    return entries;
}

// The entries must be in rank order, since the first own entry is taken as the best. An empty list
// makes it build the board itself; a board without an own entry gives an empty record.
Dict TianjiSystem::best_own(std::string_view board, const Array& entries) {
    const Array list = entries.empty() ? world(board) : entries;
    for (const Value& v : list)
        if (v.as_dict().get_bool("own", false)) return v.as_dict();
    return Dict();
}

// Closes a season: the best own rank on each world board earns a reward, which is added to what
// still waits to be claimed. Two unclaimed seasons of 100 and 50 of one item leave 150 with cycles
// at 2, while rank and name are those of the later season.
void TianjiSystem::settle() {
    Dict w = data();
    if (w.empty()) return;
    if (!w.get("pending").is_dict()) w.set("pending", Dict());
    Dict pending = w.get_dict("pending");
    const int64_t month = w.get_int("month", 0);
    for (const std::string& board : catalog().world_keys) {
        // The boards are built fresh, not taken from the snapshots, and only as deep as
        // BOARD_LIMIT; an own person below that earns nothing.
        const Dict best = best_own(board, world_board(board, BOARD_LIMIT));
        if (best.empty()) continue;
        const Dict reward = rewards(board, best.get_int("rank", 0), month);
        if (reward.empty()) continue;
        Dict record = pending.get_dict(board);
        if (!pending.get(board).is_dict()) {
            record = Dict{{"rewards", Dict()}, {"cycles", 0}};
            pending.set(board, record);
        }
        if (!record.get("rewards").is_dict()) record.set("rewards", Dict());
        Dict sums = record.get_dict("rewards");
        for (const auto& [k, v] : reward)
            sums.set(k, saturating_add(sums.get_int(k, 0), v.as_int()));
        record.set("cycles", record.get_int("cycles", 0) + 1);
        record.set("rank", best.get_int("rank", 0));
        // The player's entry on the sect board has no person, so no person's name is available
        // there.
        record.set("name", best.get_dict("person").get_string("name"));
    }
    w.set("settled", w.get_int("settled", 0) + 1);
    // The gains are cleared only after all boards are built, because they take part in the ranking
    // of the season being closed.
    w.set("own_gain", Dict());
    for (const Value& v : w.get_array("actors")) v.as_dict().set("gain", 0);
}

int64_t TianjiSystem::next_settlement_month() const {
    const Dict w = data();
    // Counts whole periods from the anchor: with an anchor of 10 and 2 seasons settled, the next
    // one falls in month 10 + 3 * PERIOD.
    return w.get_int("anchor", 0) + (w.get_int("settled", 0) + 1) * PERIOD;
}

int64_t TianjiSystem::remaining() const {
    if (!host_) return 0;
    // An overdue settlement reads as 0 months left, not as a negative number.
    return std::max<int64_t>(0, next_settlement_month() - month_of(host_->state()));
}

// Pays out a board's waiting rewards and asks for a save. True means that the payout was made in
// memory; the result of the save comes later through answered. False means no host, no such board
// or nothing waiting, and then nothing has changed.
bool TianjiSystem::claim(std::string_view board, std::function<void(bool saved)> answered) {
    if (!host_ || !is_world_board(board)) return false;
    Dict pending = data().get_dict("pending");
    const std::string key(board);
    const Value* found = pending.find(key);
    if (!found || !found->is_dict() || found->as_dict().empty()) return false;
    // A deep copy taken before the erase, since found points into pending and is no longer valid
    // after it.
    const Dict kept = found->as_dict().duplicate(true);
    Dict& state = host_->state();
    std::vector<std::pair<std::string, std::optional<int64_t>>> before;
    for (const auto& [k, v] : kept.get_dict("rewards")) {
        const Value* held = state.find(k);
        // An item the state did not have is noted as nullopt, so that undoing the claim removes
        // the key again and does not leave a 0 behind.
        before.emplace_back(k, held ? std::optional<int64_t>(held->as_int()) : std::nullopt);
        // A negative reward counts as zero, and the sum stops at the numeric limit where it would
        // overflow.
        state.set(k, saturating_add(held ? held->as_int() : 0, std::max<int64_t>(0, v.as_int())));
    }
    pending.erase(key);
    // The handles, not the system: a world replaced meanwhile still gets its record back.
    host_->save_game_in_background(
        [state, pending, key, kept, before] {
            // Captured values are const inside this lambda, so new handles are taken to write
            // through to the same state and pending records.
            Dict live = state;
            for (const auto& [k, old] : before) {
                if (old)
                    live.set(k, *old);
                else
                    live.erase(k);
            }
            Dict waiting = pending;
            waiting.set(key, kept);
        },
        std::move(answered));
    return true;
}

// Index 0 is the player's sect, graded by its own level and held within 0 to 7. For another sect
// the higher of its stored grade and its strongest actor's realm counts: a grade of 3 with an
// actor of realm 5 gives 5. A negative or unknown index gives 0.
int64_t TianjiSystem::sect_grade(int index) {
    if (index < 0) return 0;
    if (index == 0)
        return host_ ? std::clamp<int64_t>(host_->state().get_int("sect_level_index", 0), 0, 7) : 0;
    const Dict w = data();
    int64_t grade = 0;
    // Named const handles: iterating a temporary one counts as a change of the world.
    const Array sects = w.get_array("sects");
    const Array actors = w.get_array("actors");
    for (const Value& v : sects)
        if (v.as_dict().get_int("icon") == index) grade = v.as_dict().get_int("grade", 0);
    const Calendar& cal = curve();
    for (const Value& v : actors) {
        const Dict a = v.as_dict();
        if (a.get_int("sect", -1) == index)
            grade = std::max<int64_t>(
                grade, cal[static_cast<size_t>(clamp_step(a.get_int("step", 0)))].realm);
    }
    return grade;
}

// Adds up the experience a person gains during a season, for the ranking in world_board; settle
// empties the sums. People from an encounter are not counted, a negative amount adds nothing, and
// the sum cannot overflow.
void TianjiSystem::record_exp(const Dict& person, int64_t amount) {
    Dict w = data();
    if (w.empty() || person.get_bool("xunyuan_encounter", false)) return;
    if (!w.get("own_gain").is_dict()) w.set("own_gain", Dict());
    Dict gains = w.get_dict("own_gain");
    const std::string key =
        person.has("registry_no") ? std::to_string(person.get_int("registry_no", 0)) : "-1";
    gains.set(key, saturating_add(gains.get_int(key, 0), std::max<int64_t>(0, amount)));
}

}  // namespace veltmar::tianji
