/*
 * Creates, checks, migrates and advances the ranking world, a tree of records kept in the host's
 * state. Anything random is a hash of seed, id, event and month, so results do not depend on the
 * order of calls. Long work runs in steps under a time budget: creation and migration fill a
 * staged world that replaces the saved one when finished, and a month is computed in a worker
 * system whose results are copied over together. `data()` decides which world the code sees.
 * Persons are derived from small actor records and cached by a key of what shapes them; an actor's
 * power of 0 asks for a new rating.
 */
#include "tianji/tianji_system_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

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
#include "platform/clock.h"
#include "tianji/tianji_equipment_rules.h"
#include "tianji/tianji_innate_rules.h"
#include "tianji/tianji_reserve_rules.h"
#include "tianji/tianji_story_rules.h"
#include "tianji/tianji_talent_rules.h"

namespace veltmar::tianji {

namespace {

// Large enough that a single call runs to its end; a quarter of the range leaves room to add a
// clock reading without overflow.
constexpr int64_t ONE_CALL_BUDGET = std::numeric_limits<int64_t>::max() / 4;

std::string num(int64_t v) {
    return std::to_string(v);
}

// An empty Dict means that there is no world, whether the host, the key or the record is missing.
Dict state_world(TianjiHost* host) {
    if (!host) return Dict();
    // Read through a const handle: a find through a writable one counts as a change of the
    // state, which drops what was built for the sect as it stood (the main view built ahead).
    const Value* v = std::as_const(host->state()).find(TIANJI_STATE_KEY);
    return v && v->is_dict() ? v->as_dict() : Dict();
}

// Gates are the steps 8, 18, 28 and so on. A person with full progress has to wait there before
// moving on.
bool is_gate(int step) {
    return step == 8 || (step >= 9 && (step - 8) % 10 == 0);
}

}  // namespace

// Level 4 needs all totals at 900 or more; the lower levels need just three at 700, 500 or 300.
// The counts are cumulative, so a total of 950 counts for every threshold: 950, 720 and 710 give
// level 3 whatever the others are.
int dharma_level_for_totals(const std::array<int64_t, STAT_COUNT>& totals) {
    int at900 = 0, at700 = 0, at500 = 0, at300 = 0;
    for (int64_t t : totals) {
        at900 += t >= 900;
        at700 += t >= 700;
        at500 += t >= 500;
        at300 += t >= 300;
    }
    if (at900 == STAT_COUNT) return 4;
    if (at700 >= 3) return 3;
    if (at500 >= 3) return 2;
    if (at300 >= 3) return 1;
    return 0;
}

namespace {

// The actor's group: stored, else its sect's, else the free cultivators' rule.
int actor_group(const Dict& world, const Dict& actor) {
    if (const Value* g = actor.find("group"); g && g->is_number())
        return static_cast<int>(g->as_int());
    const int64_t sect = actor.get_int("sect", -1);
    // Free cultivators belong to no sect record, so their slot decides: the leading slots have a
    // group of their own.
    if (sect < 0) {
        const TianjiCatalog& c = catalog();
        return actor.get_int("slot", 0) < c.free_leading_slots ? c.free_leading_group
                                                               : c.free_other_group;
    }
    const Array sects = world.get_array("sects");  // a named const handle: reads count nothing
    for (const Value& v : sects)
        if (v.as_dict().get_int("icon") == sect)
            return static_cast<int>(v.as_dict().get_int("group", 4));
    // A sect that is not in the list reads as the last group, the same default used for a missing
    // "group".
    return 4;
}

}  // namespace

// ---------------------------------------------------------------- small parts

Dict InnateProfile::to_dict() const {
    Array i, p;
    for (size_t k = 0; k < STAT_COUNT; ++k) {
        i.push_back(initial[k]);
        p.push_back(peak[k]);
    }
    return Dict{{"initial", i},         {"peak", p},      {"delay", delay},
                {"duration", duration}, {"grade", grade}, {"phase", phase}};
}

// Without a host there is no clock, so the work is not limited. The budget keeps the host's
// address, so the host must outlive it.
platform::FrameBudget call_budget(TianjiHost* host, int64_t budget_usec) {
    if (!host) return platform::FrameBudget::unbounded();
    return platform::FrameBudget(
        budget_usec, [](void* h) { return static_cast<TianjiHost*>(h)->now_usec(); }, host);
}

Dict WorldPeopleHost::combat_rates(int64_t speed, int64_t defense, int64_t attack,
                                   int64_t comprehension, int64_t initiative, int64_t vitality,
                                   const Dict& equipment) {
    return battle::CombatAttributeRules::person_combat_rates(
        static_cast<double>(speed), static_cast<double>(defense), static_cast<double>(attack),
        static_cast<double>(comprehension), static_cast<double>(initiative),
        static_cast<double>(vitality), equipment);
}

int64_t world_battle_power(const Dict& person, WorldPeopleHost& host) {
    return battle::BattlePowerSystem::total(battle::sect_battle_power_input(person, &host));
}

// Also cuts the link to the live caches, so a cleared worker cache no longer falls back on them.
void TianjiSystem::PersonCaches::clear() {
    detail_cache.clear();
    detail_keys.clear();
    innate_profiles.clear();
    dropped.clear();
    base = nullptr;
}

// The cache's own key comes first, so a worker sees the key it has just built and not the older
// live one.
const std::string* TianjiSystem::PersonCaches::key_of(const std::string& id) const {
    if (auto it = detail_keys.find(id); it != detail_keys.end()) return &it->second;
    if (base)
        if (auto it = base->detail_keys.find(id); it != base->detail_keys.end()) return &it->second;
    return nullptr;
}

// A record dropped here is hidden even though the live cache still holds it.
bool TianjiSystem::PersonCaches::has_record(const std::string& key) const {
    if (detail_cache.count(key)) return true;
    return base && !dropped.count(key) && base->detail_cache.count(key);
}

// Looks in the cache's own records, then in the live ones unless dropped. A live record is copied
// on first use and the copy is found from then on; null means that nothing usable exists.
Dict* TianjiSystem::PersonCaches::record(const std::string& key) {
    if (auto it = detail_cache.find(key); it != detail_cache.end()) return &it->second;
    if (!base || dropped.count(key)) return nullptr;
    auto shared = base->detail_cache.find(key);
    if (shared == base->detail_cache.end()) return nullptr;
    // The live record may be on screen: the worker changes a copy of its own.
    return &detail_cache.emplace(key, shared->second.duplicate(true)).first->second;
}

// A worker must not touch the live cache, so it notes the key, and `adopt` carries the removal out
// later.
void TianjiSystem::PersonCaches::drop(const std::string& key) {
    detail_cache.erase(key);
    if (base) dropped.insert(key);
}

// Moves a finished worker's results into the live cache. The dropped keys are erased first: a key
// that was dropped and then built again is in both lists, and erasing last would lose the new
// record.
void TianjiSystem::PersonCaches::adopt(PersonCaches&& worker) {
    for (const std::string& key : worker.dropped) detail_cache.erase(key);
    for (auto& [key, record] : worker.detail_cache) detail_cache[key] = std::move(record);
    for (auto& [id, key] : worker.detail_keys) detail_keys[id] = std::move(key);
    // An identity's profile does not change, so one that is already here is kept.
    for (auto& [identity, profile] : worker.innate_profiles)
        innate_profiles.emplace(identity, std::move(profile));
    worker.clear();
}

TianjiSystem::TianjiSystem(TianjiHost* host) {
    setup(host);
}

TianjiSystem::~TianjiSystem() = default;

void TianjiSystem::setup(TianjiHost* host) {
    host_ = host;
    // The callback holds `this`, so the system must stay where it is in memory. It reads `host_`
    // on each call and therefore follows a later `setup`.
    world_people_.set_refinement_source(
        [this](const Dict& person) { return host_ ? host_->refinement_bonuses(person) : Dict(); });
}

// The switch between worlds: the staged one while creation, migration or a worker is active, else
// the one in the host's state. Seeds, rolls and persons are all read through here, so
// `staged_active_` must be right before any of them is used.
Dict TianjiSystem::data() const {
    if (staged_active_) return staged_;
    return state_world(host_);
}

int64_t TianjiSystem::seed() const {
    return data().get_int("seed", 0);
}

// Seed and id joined by a bar. `person_for` builds the same text, and `prune_detail_cache`
// rebuilds it to find profiles, so the three must keep one form.
std::string TianjiSystem::identity_text(const Dict& actor) const {
    return num(seed()) + "|" + actor.get_string("id");
}

// ---------------------------------------------------------------- the world roll

int64_t TianjiSystem::month_of(const Dict& state) {
    // Counts months from 0 at year 0, month 1: year 3, month 5 is 3 * 12 + 5 - 1 = 40.
    return std::max<int64_t>(0, state.get_int("year", 0) * 12 + state.get_int("month", 1) - 1);
}

int64_t TianjiSystem::identity_hash(std::string_view text) {
    return battle::BattleActorBalance::stable_hash(text);
}

// A pure function of its arguments and the seed: seed 7, id "3:0:0", event "x" and month 0 hash
// the text "7|3:0:0|x|0". Changing the text's form would change every person and sect derived from
// it. A limit below 1 counts as 1 and gives 0.
int64_t TianjiSystem::event_roll(std::string_view id, std::string_view event, int64_t at,
                                 int64_t limit) const {
    std::string text = num(seed());
    text += '|';
    text += id;
    text += '|';
    text += event;
    text += '|';
    text += num(at);
    return identity_hash(text) % std::max<int64_t>(1, limit);
}

// Takes the event text and the limit from the catalogue, so a caller names a use and cannot
// mismatch the two.
int64_t TianjiSystem::roll(std::string_view id, std::string_view use, int64_t at) const {
    const RollDef& def = catalog().roll(use);
    return event_roll(id, def.event, at, def.limit);
}

// Builds the calendar once: for each step its realm, the experience it needs, the monthly income
// and the month at which it begins. The raw time of a step comes from a reference person's income,
// then each band of steps is stretched to the years the catalogue gives it.
void TianjiSystem::prepare_curve() {
    if (curve_) return;
    const TianjiCatalog& c = catalog();
    const int64_t root = c.reference_root;
    auto curve = std::make_shared<Calendar>(MAX_STEP + 1);
    std::vector<double> raw(MAX_STEP + 1, 0.0);
    for (int step = 0; step <= MAX_STEP; ++step) {
        CalendarStep& s = (*curve)[static_cast<size_t>(step)];
        const people::CultivationIndices idx = people::cultivation_indices_from_step(step);
        s.realm = idx.realm;
        s.sub = idx.sublevel;
        s.required = people::cultivation_rank_exp_for_step(step);
        const int64_t mental = people::expected_mental_stat_for_level(step, root, true);
        const int64_t income =
            people::martial_exp_daily_for_comprehension(mental, root, true) +
            facilities::FACILITY_REALM_EXP_TARGETS[static_cast<size_t>(idx.realm)];
        // The time the step would take at the reference income. Only its proportion to the rest of
        // the band matters below.
        raw[static_cast<size_t>(step)] =
            static_cast<double>(s.required) / static_cast<double>(std::max<int64_t>(1, income));
    }
    double running = 0.0;
    const auto& steps = c.calendar_steps;
    const auto& years = c.calendar_years;
    for (size_t b = 0; b + 1 < steps.size(); ++b) {
        const int from = steps[b];
        const int to = std::min(steps[b + 1], MAX_STEP + 1);
        double band_raw = 0.0;
        for (int s = from; s < to; ++s) band_raw += raw[static_cast<size_t>(s)];
        const double band_months = static_cast<double>((years[b + 1] - years[b]) * 12);
        for (int s = from; s < to; ++s) {
            CalendarStep& cs = (*curve)[static_cast<size_t>(s)];
            // Shares the band's months by raw time: raw times of 10 and 30 in a band of 80 months
            // give 20 and 60.
            const double duration =
                raw[static_cast<size_t>(s)] * band_months / std::max(1e-9, band_raw);
            // Income is a whole number of at least 1. A step needing 100 over 30 months gets an
            // income of 3.
            cs.income = std::max<int64_t>(
                1, round_to_int(static_cast<double>(cs.required) / std::max(1e-9, duration)));
            cs.months = running;
            // Advances by the time the rounded income really takes, 100 / 3 = 33.3 months in that
            // example, so that the start months agree with the income.
            running += static_cast<double>(cs.required) / static_cast<double>(cs.income);
        }
    }
    curve_ = std::move(curve);
}

const Calendar& TianjiSystem::curve() {
    prepare_curve();
    return *curve_;
}

// The size a sect tends towards, the same on each call for a given seed. Groups with a span place
// the sect on it by a share from its index or from a roll; the others add a plain roll to the
// base.
int64_t TianjiSystem::sect_population(const Dict& sect) const {
    const int group = static_cast<int>(std::clamp<int64_t>(sect.get_int("group", 4), 0, 4));
    const GroupRow& row = catalog().groups[static_cast<size_t>(group)];
    const std::string id = sect.get_string("id");
    const std::string& event = catalog().roll("population").event;
    if (row.population_span == 0)
        return row.population_base + event_roll(id, event, 0, row.population_limit);
    const int64_t index = sect.get_int("icon");
    double share = 0.0;
    if (row.fixed_share_last > row.fixed_share_first && index >= row.fixed_share_first &&
        index <= row.fixed_share_last)
        share = static_cast<double>(index - row.fixed_share_first) /
                static_cast<double>(row.fixed_share_last - row.fixed_share_first);
    else
        share = static_cast<double>(event_roll(id, event, 0, row.population_limit)) / 1000.0;
    return round_to_int(static_cast<double>(row.population_base) +
                        static_cast<double>(row.population_span) * share);
}

// ---------------------------------------------------------------- creation

void TianjiSystem::reset_person_caches() {
    caches_.clear();
}

void TianjiSystem::reset_front_runners() {
    front_ = FrontRunners();
}

// Prepares an empty staged world with its sects and queues one job per person; the persons
// themselves are made in `step_world_creation`. Any earlier unfinished creation and all cached
// persons are thrown away.
void TianjiSystem::begin_world_creation(int64_t seed, int64_t now, int64_t anchor) {
    const TianjiCatalog& c = catalog();
    jobs_.clear();
    creation_index_ = 0;
    creation_reserve_index_ = 0;
    creation_complete_ = false;
    reset_front_runners();
    reset_person_caches();
    staged_ = Dict{{"version", TIANJI_VERSION},
                   {"seed", seed},
                   {"anchor", anchor},
                   {"month", now},
                   {"settled", 0},
                   {"sects", Array()},
                   {"actors", Array()},
                   {"pending", Dict()},
                   {"own_gain", Dict()}};
    // Must come after the seed is stored and before the first roll, because rolls read the seed
    // through `data()`.
    staged_active_ = true;
    prepare_curve();

    // Sects 27 to 49 take their groups in the order of their tier rolls.
    std::vector<std::pair<int64_t, int>> order;
    for (int i = c.ranked_first; i <= c.ranked_last; ++i)
        order.emplace_back(event_roll(num(i), c.ranked_roll.event, 0, c.ranked_roll.limit), i);
    // Equal rolls keep the order of the indices, so the shares fall the same way each time.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<int, int> ranked_group;
    size_t at = 0;
    // Hands out groups from the front of the sorted list: shares of 3 for group 1 and 5 for group
    // 2 give the first three sects group 1 and the next five group 2.
    for (const auto& [count, group] : c.ranked_shares)
        for (int k = 0; k < count && at < order.size(); ++k)
            ranked_group[order[at++].second] = group;

    Array sects = staged_.get_array("sects");
    for (int index = 1; index <= SECT_COUNT; ++index) {
        int group = 4;
        for (const auto& [first, last, g] : c.fixed_groups)
            if (index >= first && index <= last) group = g;
        // The rolled groups are applied last and win over the fixed ones.
        if (auto it = ranked_group.find(index); it != ranked_group.end()) group = it->second;
        const std::string id = sect_id(index);
        const GroupRow& row = c.groups[static_cast<size_t>(group)];
        const int64_t count = row.founding + roll(id, "size");
        // "serial" starts as the number of founding members. The reserve step subtracts it from
        // the population to learn how many are left to count.
        sects.push_back(Dict{{"id", id},
                             {"icon", index},
                             {"name", sect_name(index)},
                             {"group", group},
                             {"grade", row.grade},
                             {"serial", count},
                             {"next_event", now + 18 + roll(id, "recruit", now)}});
        for (int slot = 0; slot < count; ++slot) jobs_.push_back({index, group, slot});
    }
    // Free cultivators are jobs with sect -1, queued after the members of the sects.
    for (int slot = 0; slot < c.free_count; ++slot)
        jobs_.push_back(
            {-1, slot < c.free_leading_slots ? c.free_leading_group : c.free_other_group, slot});
}

// Works through three parts that can be resumed: persons, reserves, then stars for the strongest.
// Returns true once all are done; false means call again, or that no creation has begun.
bool TianjiSystem::step_world_creation(int64_t budget_usec) {
    if (creation_complete_) return true;
    if (!staged_active_) return false;
    platform::FrameBudget budget = call_budget(host_, budget_usec);
    const int64_t now = staged_.get_int("month", 0);
    Array actors = staged_.get_array("actors");
    while (creation_index_ < jobs_.size()) {
        const Job& job = jobs_[creation_index_];
        actors.push_back(make_actor(job.sect, job.group, job.slot, 0, now, true));
        // Moves on before the budget is asked, so a resumed call does not make the same person
        // twice.
        ++creation_index_;
        if (!budget.may_go_on_for_another()) return false;
    }
    if (!staged_.get("reserves").is_dict()) staged_.set("reserves", Dict());
    Array sects = staged_.get_array("sects");
    while (creation_reserve_index_ < sects.size()) {
        Dict sect = sects.get_dict(static_cast<int64_t>(creation_reserve_index_));
        // The serial is read here, before `initialize_reserve` raises it to the first reserve
        // slot.
        initialize_reserve(*this, sect,
                           std::max<int64_t>(0, sect_population(sect) - sect.get_int("serial", 0)),
                           now);
        ++creation_reserve_index_;
        if (!budget.may_go_on_for_another()) return false;
    }
    // Comes last because the strongest can be ranked only when all persons exist. At least one
    // microsecond is passed on even when the budget is used up.
    if (!step_front_runners(std::max<int64_t>(1, budget.left_usec()))) return false;
    creation_complete_ = true;
    return true;
}

// Hands the finished world to the state and ends staging, after which `data()` reads the state
// again. An unfinished creation is left alone.
void TianjiSystem::publish_created_world() {
    if (!creation_complete_ || !staged_active_ || !host_) return;
    host_->state().set(TIANJI_STATE_KEY, staged_);
    staged_ = Dict();
    staged_active_ = false;
    jobs_.clear();
}

// ---------------------------------------------------------------- ensure and migrations

int64_t TianjiSystem::loaded_world_seed() const {
    // The seed comes from the sect's name and the identities of its people, so an unchanged save
    // without a world gets the same world each time it is loaded.
    Array identities;
    for (const Value& v : host_->roster()) {
        const Dict p = v.as_dict();
        Dict factors = p.get_dict("stat_growth_factors");
        identities.push_back(Array{p.get_int("registry_no", 0), p.get_string("name"),
                                   p.get_string("gender"), p.get_string("portrait_card_path"),
                                   factors});
    }
    const Dict& state = host_->state();
    const std::string text = to_json(Value(Array{state.get_string("sect_name"), identities}));
    // A seed below 1 would be refused by `world_fault`.
    return std::max<int64_t>(1, identity_hash(text));
}

// Returns the reason a world cannot be used, or an empty text. Types are checked before values,
// since a getter's default could otherwise hide a field of the wrong type.
std::string world_fault(const Dict& world) {
    for (const char* key : {"version", "seed", "month"})
        if (!world.get(key).is_int()) return std::string("its ") + key + " is not a number";
    for (const char* key : {"anchor", "settled"})
        if (world.has(key) && !world.get(key).is_int())
            return std::string("its ") + key + " is not a number";
    const int64_t version = world.get_int("version");
    if (version < 1 || version > TIANJI_VERSION)
        return "its version " + std::to_string(version) + " is unknown";
    if (world.get_int("seed") < 1) return "its seed is not positive";
    // Absent fields read as 0 and pass; "month" was already required above.
    for (const char* key : {"month", "anchor", "settled"})
        if (world.get_int(key, 0) < 0) return std::string("its ") + key + " is negative";
    for (const char* key : {"pending", "own_gain", "reserves"})
        if (world.has(key) && !world.get(key).is_dict())
            return std::string("its ") + key + " is not a record";
    if (!world.get("sects").is_array() || world.get_array("sects").empty())
        return "it has no list of sects";
    // Walked through named const handles: iterating a temporary one counts as a change.
    const Array sects = world.get_array("sects");
    const Array actors = world.get_array("actors");
    std::unordered_set<int64_t> icons;
    for (const Value& v : sects) {
        if (!v.is_dict()) return "a sect is not a record";
        const Dict sect = v.as_dict();
        if (!sect.get("id").is_string() || !sect.get("icon").is_int())
            return "a sect has no id or icon";
        // Reserve buckets and members find their sect by icon, so a shared icon would merge two
        // sects.
        if (!icons.insert(sect.get_int("icon")).second) return "two sects share an icon";
        // Every sect has its reserve from the form that brought reserves on.
        if (world.get_int("version") >= RESERVES_VERSION &&
            !world.get_dict("reserves").get(std::to_string(sect.get_int("icon"))).is_dict())
            return "a sect has no reserve";
    }
    if (!world.get("actors").is_array() || world.get_array("actors").empty())
        return "it has no list of persons";
    // The ids seen, as views into the actors (held by `actors` while the walk lasts).
    std::unordered_set<std::string_view> ids;
    ids.reserve(actors.size());
    for (const Value& v : actors) {
        const Dict* found = v.if_dict();
        if (!found) return "a person is not a record";
        const Dict& actor = *found;
        const Value* id = actor.find("id");
        if (!id || !id->is_string() || id->str().empty()) return "a person has no id";
        if (!ids.insert(id->str()).second) return "two persons share an id";
        if (!actor.get("sect").is_int() || !actor.get("slot").is_int())
            return "a person has no sect or slot";
        const int64_t sect = actor.get_int("sect");
        // -1 marks a free cultivator; any other number must be the icon of a listed sect.
        if (sect != -1 && !icons.count(sect)) return "a person belongs to no sect of the world";
    }
    return {};
}

// Removes entries that name unknown boards, rewards or persons and returns one reason for each
// problem. An empty list means that the world was not touched. The caller's world is changed
// directly through the shared handle.
std::vector<std::string> repair_world(Dict world, const Array& roster) {
    std::vector<std::string> why;
    // Read through a const handle: only a repair is a change of the world.
    const Dict& read = world;
    if (const Value* found = read.find("pending"); found && found->is_dict()) {
        Dict pending = found->as_dict();
        // Removal is postponed until the walk is over, because erasing from a record while
        // iterating over it is not allowed for.
        std::vector<std::string> dropped;
        for (const auto& [board, v] : pending) {
            if (!is_world_board(board)) {
                why.push_back("a pending reward of the board \"" + board + "\", which is no board");
                dropped.push_back(board);
                continue;
            }
            if (!v.is_dict() || !v.as_dict().get("rewards").is_dict()) {
                why.push_back("the pending reward of the " + board + " board holds no rewards");
                dropped.push_back(board);
                continue;
            }
            // Serves as the list of keys the board can pay; its amounts are not compared.
            const Dict paid = rewards(board, 1, 0);
            Dict amounts = v.as_dict().get_dict("rewards");
            std::vector<std::string> wrong;
            for (const auto& [key, amount] : amounts)
                if (!paid.has(key) || !amount.is_int() || amount.as_int() <= 0)
                    wrong.push_back(key);
            for (const std::string& key : wrong) {
                why.push_back("the pending reward of the " + board + " board pays \"" + key +
                              "\", which it never pays, or no amount of it");
                amounts.erase(key);
            }
            if (amounts.empty()) {
                // If entries were removed, their reasons are already listed; this one is for
                // rewards that were empty from the start.
                if (wrong.empty())
                    why.push_back("the pending reward of the " + board + " board pays nothing");
                dropped.push_back(board);
            }
        }
        for (const std::string& board : dropped) pending.erase(board);
    }
    if (const Value* found = read.find("own_gain"); found && found->is_dict()) {
        // A tally's key is a person's number as text ("-1" for one without): numbers kept,
        // and a key counts only in the very text a number makes.
        std::unordered_set<int64_t> present;
        present.reserve(roster.size());
        for (const Value& v : roster) {
            const Dict* p = v.if_dict();
            if (!p) continue;
            present.insert(p->has("registry_no") ? p->get_int("registry_no", 0) : -1);
        }
        // `from_chars` stops at the first character that is not a digit, so "12x" parses as 12.
        // Writing the number out again and comparing refuses that, and "012" as well.
        auto names_present = [&](const std::string& key) {
            int64_t number = 0;
            const auto result = std::from_chars(key.data(), key.data() + key.size(), number);
            return result.ec == std::errc() && present.count(number) &&
                   std::to_string(number) == key;
        };
        Dict gains = found->as_dict();
        std::vector<std::string> dropped;
        // Zero is a valid tally, unlike in a pending reward, where an amount must be positive.
        for (const auto& [key, amount] : gains)
            if (!names_present(key) || !amount.is_int() || amount.as_int() < 0)
                dropped.push_back(key);
        for (const std::string& key : dropped) {
            why.push_back("the experience tally names \"" + key +
                          "\", no person of the sect, or holds no amount");
            gains.erase(key);
        }
    }
    return why;
}

// Decides what the saved world needs. True means that work is staged and `step_staged_ensure` must
// be called until it finishes; false means there is nothing to stage, though repairs may have been
// made, which `repaired_` tells.
bool TianjiSystem::begin_staged_ensure() {
    if (staged_ensure_ != StagedEnsure::NONE) return true;
    repaired_ = false;
    if (!host_ || staged_active_) return false;
    const Value* saved = std::as_const(host_->state()).find(TIANJI_STATE_KEY);
    Dict world = state_world(host_);
    // A world whose parts do not hold together is made anew like a missing one: working on
    // it would show an empty or half ranking for good. A state without the key has no world
    // yet and is made without a word.
    std::string fault;
    if (saved && !saved->is_dict())
        fault = "it is not a record";
    else if (saved && world.empty())
        fault = "it is an empty record";
    else if (!world.empty())
        fault = world_fault(world);
    if (!fault.empty()) {
        std::fprintf(stderr, "veltmar: the ranking world in the save is rebuilt: %s\n",
                     fault.c_str());
        // An emptied handle sends the flow into the creation branch below; the saved record itself
        // stays until the new world is published.
        world = Dict();
    }
    // One whose parts hold together but name what is not there keeps the rest.
    if (!world.empty()) {
        for (const std::string& why : repair_world(world, host_->roster())) {
            std::fprintf(stderr, "veltmar: the ranking world in the save is repaired: %s\n",
                         why.c_str());
            repaired_ = true;
        }
        if (repaired_) needs_save = true;
    }
    if (world.empty()) {
        const int64_t seed = loaded_world_seed();
        const int64_t now = month_of(host_->state());
        // The current month is also the anchor, so the first settlement period starts now.
        begin_world_creation(seed, now, now);
        staged_ensure_ = StagedEnsure::CREATE;
        return true;
    }
    const int64_t version = world.get_int("version", 1);
    if (version >= TIANJI_VERSION) return false;
    reset_person_caches();
    reset_front_runners();
    // A deep copy: until the last step replaces it, the state keeps the old world whole.
    staged_ = world.duplicate(true);
    staged_active_ = true;
    migration_from_version_ = version;
    // Versions before 3 start with the calendar phase; later ones go straight to the profile or
    // rate phase.
    migration_phase_ = version < 3 ? 0 : 1;
    migration_index_ = 0;
    staged_ensure_ = StagedEnsure::MIGRATE;
    prepare_curve();
    return true;
}

size_t TianjiSystem::staged_ensure_total() const {
    if (staged_ensure_ == StagedEnsure::CREATE) return jobs_.size();
    if (staged_ensure_ == StagedEnsure::MIGRATE) return staged_.get_array("actors").size();
    return 0;
}

// Progress is measured in persons. After the calendar phase all persons count as done, although
// ranking work may still be running.
size_t TianjiSystem::staged_ensure_done() const {
    if (staged_ensure_ == StagedEnsure::CREATE) return creation_index_;
    if (staged_ensure_ == StagedEnsure::MIGRATE)
        return migration_phase_ == 0 ? migration_index_ : staged_ensure_total();
    return 0;
}

// Does one slice of the staged work and returns true when none is left. A migration goes through
// phases 0, 1 and 2, and the phase and index members remember where the next call resumes.
bool TianjiSystem::step_staged_ensure(int64_t budget_usec) {
    if (staged_ensure_ == StagedEnsure::NONE) return true;
    if (staged_ensure_ == StagedEnsure::CREATE) {
        if (!step_world_creation(budget_usec)) return false;
        publish_created_world();
        staged_ensure_ = StagedEnsure::NONE;
        return true;
    }
    platform::FrameBudget budget = call_budget(host_, budget_usec);
    // A shared handle: the changes below go into the staged world.
    Dict world = staged_;
    const int64_t now = world.get_int("month", 0);
    if (migration_phase_ == 0) {
        // The calendar migration: every actor placed on the calendar at the world's month.
        if (migration_index_ == 0) caches_.clear();
        Array actors = world.get_array("actors");
        while (migration_index_ < actors.size()) {
            Dict actor = actors.get_dict(static_cast<int64_t>(migration_index_));
            const int group = actor_group(world, actor);
            actor.set("group", group);
            const GrowthProfile profile =
                growth_profile(static_cast<int>(actor.get_int("sect", -1)), group,
                               static_cast<int>(actor.get_int("slot", 0)), actor.get_string("id"));
            actor.set("rate", profile.rate);
            actor.set("champion", profile.champion);
            actor.set("cohort", profile.cohort);
            actor.set("talent", profile.talent);
            // Replaces step and progress with what the person's profile predicts for this month.
            apply_calendar_experience(actor,
                                      calendar_experience(profile, actor.get_string("id"), now));
            actor.set("wait", -1);
            // Forces a new rating, since the old power belongs to the former step.
            actor.set("power", 0);
            const Dict person = person_for(actor, false);
            // The lifespan is known only after the person is built. It is in years, so ten times
            // it in months is 10/12 of a life: a lifespan of 120 caps the age at 1200 of 1440
            // months, and nobody dies at once.
            actor.set("age_months", std::min<int64_t>(profile.start_age * 12 + now,
                                                      person.get_int("lifespan", 80) * 10));
            add_event(actor, now, "榜录校准");
            ++migration_index_;
            if (!budget.may_go_on_for_another()) return false;
        }
        migration_phase_ = 1;
        migration_index_ = 0;
        if (!budget.may_go_on_for_another()) return false;
    }
    if (migration_phase_ == 1) {
        // This phase runs in one piece, whatever the budget says.
        if (migration_from_version_ < 8)
            profile_migration(world);
        else
            talent_rate_migration(world);
        migration_phase_ = 2;
        if (!budget.may_go_on_for_another()) return false;
    }
    if (migration_phase_ == 2) {
        if (!step_front_runners(std::max<int64_t>(1, budget.left_usec()))) return false;
        // The swap comes after the stars are given, so the state never holds a half migrated
        // world.
        host_->state().set(TIANJI_STATE_KEY, staged_);
        staged_ = Dict();
        staged_active_ = false;
        staged_ensure_ = StagedEnsure::NONE;
    }
    return true;
}

void TianjiSystem::profile_migration(Dict world) {
    const int64_t now = world.get_int("month", 0);
    for (const Value& v : world.get_array("actors")) {
        Dict actor = v.as_dict();
        // Stored before the reserves are built, because the growth profiles below read the group
        // from the actor.
        if (!actor.has("group")) actor.set("group", actor_group(world, actor));
    }
    ensure_reserves(*this, now);
    // Persons rated while folding were built on the old data and must not be reused.
    reset_person_caches();
    // Read again on purpose: `ensure_reserves` may have put a shorter list of actors in place.
    for (const Value& v : world.get_array("actors")) {
        Dict actor = v.as_dict();
        actor.set("power", 0);
        // Attributes are developed up to this month, so the person is brought up to date with the
        // world.
        actor.set("foundation_month", now);
        const GrowthProfile profile =
            growth_profile(static_cast<int>(actor.get_int("sect", -1)),
                           static_cast<int>(actor.get_int("group", 4)),
                           static_cast<int>(actor.get_int("slot", 0)), actor.get_string("id"));
        actor.set("rate", profile.rate);
        actor.set("talent", profile.talent);
        build_backstory(actor, now);
    }
    world.set("version", TIANJI_VERSION);
}

// Refreshes talent and rate and asks for new ratings; step, progress and age stay as saved. The
// ratings are made afterwards in `step_front_runners`.
void TianjiSystem::talent_rate_migration(Dict world) {
    reset_person_caches();
    for (const Value& v : world.get_array("actors")) {
        Dict actor = v.as_dict();
        const GrowthProfile profile =
            growth_profile(static_cast<int>(actor.get_int("sect", -1)), actor_group(world, actor),
                           static_cast<int>(actor.get_int("slot", 0)), actor.get_string("id"));
        actor.set("talent", profile.talent);
        actor.set("rate", profile.rate);
        actor.set("power", 0);
    }
    world.set("version", TIANJI_VERSION);
}

// Runs all staged work in one call. True means that the world was made, migrated or repaired, so
// there is something new to keep.
bool TianjiSystem::ensure() {
    if (!host_) return false;
    if (staged_ensure_ == StagedEnsure::NONE && !begin_staged_ensure()) return repaired_;
    while (!step_staged_ensure(ONE_CALL_BUDGET)) {
    }
    return true;
}

// ---------------------------------------------------------------- actors

GrowthProfile TianjiSystem::growth_profile(int sect, int group, int slot, std::string_view id_in) {
    // Derives a person's whole career from sect, group, slot and id. First the cohort and talent
    // are settled, then a starting step, a target step and a starting age are chosen, and finally
    // the two steps become a head start and a growth rate on the calendar. Later rules
    // deliberately overwrite earlier ones, so their order matters.
    const std::string id(id_in);
    const std::string sect_text = num(sect);
    const bool free = sect < 0;
    const bool reserve = slot >= RESERVE_SLOT;
    group = std::clamp(group, 0, 4);
    // The last slot of the core cohort per group. Slot 0 counts too, so group 0 has nine such
    // slots, 0 to 8.
    static constexpr int CORE[5] = {8, 6, 4, 2, 1};
    const int core = CORE[group];
    // Runs from 0 to 1 evenly over sects 1 to 13, so sect 7 gets 0.5; other sects roll theirs.
    const double minor = sect >= 1 && sect <= 13
                             ? (sect - 1) / 12.0
                             : static_cast<double>(roll(sect_text, "minor_potential")) / 1000.0;
    GrowthProfile p;
    if (free)
        p.cohort = slot <= 5 ? 1 : 0;
    else if (sect >= 20 && sect <= 26 && slot == 0)
        p.cohort = 2;
    else
        p.cohort = slot <= core ? 1 : 0;
    const TianjiCatalog& c = catalog();
    const int64_t rare = event_roll(id, c.rarity_roll.event, 0, c.rarity_roll.limit);
    p.talent = 0;
    // The last threshold that is passed wins, so thresholds must fall as talent rises. With 300,
    // 60 and 8, a roll of 40 passes two and gives talent 2.
    for (size_t i = 0; i < c.rarity_below.size(); ++i)
        if (rare < c.rarity_below[i]) p.talent = static_cast<int>(i) + 1;
    // In these sects the three slots behind the core get a set talent in place of the roll: 3, 2,
    // 1 in sect 26, then 2, 1, 1 in 24 and 25, and 1, 1, 1 in the rest.
    if (sect >= 20 && sect <= 26) {
        if (slot == core + 1) p.talent = sect == 26 ? 3 : (sect >= 24 ? 2 : 1);
        if (slot == core + 2) p.talent = sect == 26 ? 2 : 1;
        if (slot == core + 3) p.talent = 1;
    }
    int64_t start = 0, target = 0;
    p.start_age = 18 + roll(id, "age");
    if (p.cohort == 2) {
        static constexpr int SENIOR[7] = {143, 154, 157, 159, 163, 167, 170};
        start = SENIOR[std::clamp(sect - 20, 0, 6)] + roll(id, "senior_realm") - 2;
        target = 200 + (sect - 20) * 2 + roll(id, "senior_peak");
        p.start_age = 900 + (sect - 20) * 170 + roll(id, "senior_age");
    } else if (p.cohort == 1) {
        static constexpr int HIGHEST[5] = {124, 115, 103, 83, 65};
        int64_t highest = HIGHEST[group];
        if (group == 3)
            highest = sect >= 14 && sect <= 19 ? 78 + (sect - 14) * 5
                                               : 78 + roll(sect_text, "regional_core");
        // Each slot further down starts seven steps lower, within 39 to 128.
        start = std::clamp<int64_t>(highest - slot * 7 + roll(id, "core_realm") - 4, 39, 128);
        target = std::clamp<int64_t>(
            140 + (4 - group) * 6 + p.talent * 5 + roll(id, "core_peak") - slot, 139, 199);
        if (group == 4) {
            // Group 4 replaces the start just computed: at a `minor` of 0.5 the base is 8 + 39 =
            // 47, and each slot takes off 12.
            start = std::clamp<int64_t>(
                round_to_int(8 + minor * 78) - slot * 12 + roll(id, "minor_realm") - 3, 0, 96);
            target += round_to_int(minor * 12);
        }
        if (group == 0 && slot == 1) {
            start = 126 - roll(id, "core_seniority");
            target = 206 + roll(id, "core_successor");
        }
        // Sets the target for the two leading slots; the sect rules that follow may replace it
        // again.
        if ((group == 2 || group == 3) && (slot == 0 || slot == 1))
            target = 190 + roll(sect_text, "regional_peak") - group * 2 - slot * 4;
        if (sect >= 20 && sect <= 23 && slot == 1) target = 180 + (sect - 20) * 5;
        if (sect >= 16 && sect <= 19 && slot >= 0 && slot <= 2)
            target = 169 + (sect - 16) * 5 - slot * 3;
        if (free && slot >= 0 && slot <= 5) {
            static constexpr int FREE_START[6] = {148, 139, 131, 116, 103, 91};
            static constexpr int FREE_TARGET[6] = {202, 195, 187, 181, 176, 167};
            start = FREE_START[slot] + roll(id, "free_seniority") - 2;
            target = FREE_TARGET[slot];
        }
        p.start_age = group == 4 ? 35 + round_to_int(minor * 100) + roll(id, "minor_age")
                                 : 180 + roll(id, "core_age");
    } else {
        start =
            p.talent > 0 || group < 2 ? roll(id, "young_realm_gifted") : roll(id, "young_realm");
        static constexpr int YOUNG_PEAK[4] = {146, 177, 190, 208};
        // Talent raises the peak through the table; those without any also lose seven steps per
        // group.
        target = YOUNG_PEAK[std::clamp(p.talent, 0, 3)] + roll(id, "young_peak") - 7 -
                 (p.talent == 0 ? group * 7 : 0);
    }
    // Reserve members of a sect ignore everything chosen above. Free cultivators in high slots are
    // left out and keep their values.
    if (reserve && !free) {
        p.cohort = 1;
        p.talent = 0;
        start = std::max<int64_t>(9, 39 - group * 5 + roll(id, "member_start"));
        target = 139 - group * 9 + roll(id, "member_peak");
        p.start_age = 50 + roll(id, "member_age");
    }
    const Calendar& cal = curve();
    p.headstart = cal[static_cast<size_t>(clamp_step(start))].months;
    // Rate is the calendar distance from start to target spread over 12000 months. A start at
    // month 1200 and a target at 10800 give 9600 / 12000 = 0.8. The floor of 0.1 keeps a person
    // growing even if the target is not above the start.
    p.rate = std::max(0.1, (cal[static_cast<size_t>(clamp_step(target))].months - p.headstart) /
                               12000.0) *
             (0.95 + static_cast<double>(roll(id, "growth")) / 1000.0);
    // The sect's training roll, shared with `reserve_unit_power`, so single reserve members and
    // the counted total follow the same sect.
    if (reserve && !free)
        p.rate *= 0.85 + static_cast<double>(roll(sect_text, "sect_training")) / 100.0;
    p.champion = !reserve && (slot == 0 || (free && slot >= 0 && slot <= 5));
    return p;
}

// Experience is measured in calendar months, not points: a head start of 100, a rate of 0.8 and a
// personal factor of 1 give 140 at month 50.
double TianjiSystem::calendar_experience(const GrowthProfile& profile, std::string_view id,
                                         int64_t now) const {
    return static_cast<double>(now) * profile.rate *
               (0.9 + static_cast<double>(roll(id, "history")) / 1000.0) +
           profile.headstart;
}

// Finds the last step that begins at or before the given calendar month and turns the rest into
// points by that step's income. If a step begins at 30 with income 5, an experience of 34.5 gives
// 4.5 * 5, rounded down to 22.
void TianjiSystem::apply_calendar_experience(Dict record, double experience) {
    const Calendar& cal = curve();
    int step = 0;
    while (step < MAX_STEP && cal[static_cast<size_t>(step + 1)].months <= experience) ++step;
    const CalendarStep& s = cal[static_cast<size_t>(step)];
    const double inside = std::floor((experience - s.months) * static_cast<double>(s.income));
    record.set("step", step);
    // Stops one point short of the requirement, so the stored progress never completes the step by
    // itself.
    record.set("progress",
               static_cast<int64_t>(std::clamp(inside, 0.0, static_cast<double>(s.required - 1))));
}

// Makes a complete actor: calendar position, pace, age, rating and backstory. Founding persons
// have lived through the world so far, while successors arrive with a reduced experience.
Dict TianjiSystem::make_actor(int sect, int group, int slot, int generation, int64_t now,
                              bool founding) {
    prepare_curve();
    // The generation is part of the id, so a successor in the same slot rolls a different name,
    // talent and life.
    const std::string id = num(sect) + ":" + num(slot) + ":" + num(generation);
    const GrowthProfile profile = growth_profile(sect, group, slot, id);
    double experience = calendar_experience(profile, id, now);
    if (!founding) experience *= 0.65 + static_cast<double>(roll(id, "arrival")) / 100.0;
    Dict actor{
        {"id", id}, {"sect", sect}, {"group", group}, {"slot", slot}, {"generation", generation}};
    apply_calendar_experience(actor, experience);
    actor.set("rate", profile.rate);
    actor.set("factor", 1.0);
    actor.set("phase_end", now + 1 + roll(id, "first_phase"));
    actor.set("wait", -1);
    actor.set("gear", 0);
    actor.set("gain", 0);
    // A placeholder, needed because building the person below reads an age; the final one depends
    // on the lifespan that this build returns.
    actor.set("age_months", (18 + roll(id, "provisional_age")) * 12);
    actor.set("power", 0);
    actor.set("champion", profile.champion);
    actor.set("cohort", profile.cohort);
    actor.set("talent", profile.talent);
    actor.set("foundation_month", now);
    actor.set("events", Array{Array{now, "入世", actor.get_int("step")}});
    const Dict person = person_for(actor, false);
    const int64_t lifespan = person.get_int("lifespan", 80);
    // Successors count 40% of the elapsed months as lived, founders all of them.
    const int64_t lived =
        founding ? now : static_cast<int64_t>(std::floor(static_cast<double>(now) * 0.4));
    // The cap of ten months per year of lifespan leaves a sixth of life ahead: a lifespan of 80
    // allows 800 of 960 months. The inner minimum keeps the cap from going below 216.
    actor.set("age_months", std::min<int64_t>(profile.start_age * 12 + lived,
                                              std::max<int64_t>(216, lifespan * 10)));
    // Comes after the final age, from which the start of the history is computed.
    build_backstory(actor, now);
    return actor;
}

// Keeps the latest eight events and drops the oldest, so an actor's record does not grow with
// time.
void TianjiSystem::add_event(Dict actor, int64_t now, const std::string& kind) {
    if (!actor.get("events").is_array()) actor.set("events", Array());
    Array events = actor.get_array("events");
    events.push_back(Array{now, kind, actor.get_int("step", 0)});
    while (events.size() > 8) events.erase_at(0);
}

void TianjiSystem::build_backstory(Dict actor, int64_t now) {
    build_world_backstory(*this, actor, now);
}

// A profile belongs to seed and id and is built once. A worker finds the live one through `base`
// and shares it without a copy.
std::shared_ptr<const InnateProfile> TianjiSystem::innate_profile(const Dict& actor) {
    const std::string identity = identity_text(actor);
    auto it = caches_.innate_profiles.find(identity);
    if (it != caches_.innate_profiles.end()) return it->second;
    if (caches_.base)
        if (auto b = caches_.base->innate_profiles.find(identity);
            b != caches_.base->innate_profiles.end())
            return b->second;
    auto profile = std::make_shared<const InnateProfile>(build_innate_profile(*this, actor));
    caches_.innate_profiles.emplace(identity, profile);
    return profile;
}

// Numbers the 40-month periods in which attributes stay fixed. The phase shifts each person's
// periods, so not everybody changes in the same month: with phase 15, month 30 gives 45 / 40 = 1.
// The numbers stop at 500.
int64_t TianjiSystem::attribute_calendar_revision(const Dict& actor, int64_t month) {
    return std::min<int64_t>(floor_div(month + innate_profile(actor)->phase, 40), 500);
}

// ---------------------------------------------------------------- persons

Dict TianjiSystem::person_for(Dict actor, bool include_history) {
    // Returns the person behind an actor, from the cache when nothing that shapes the person has
    // changed. It also writes to the actor: a missing power, and the lifespan in months that
    // `advance_actor` checks.
    prepare_curve();
    const Dict world = data();
    const std::string id = actor.get_string("id");
    const std::string identity = num(world.get_int("seed", 0)) + "|" + id;
    const int step = clamp_step(actor.get_int("step", 0));
    const int64_t foundation = actor.get_int("foundation_month", world.get_int("month", 0));
    // Lists what makes a person look different: step, gear, sect, attribute period and stars.
    // Anything new that changes the result of `build_person` must be added, or an outdated record
    // would be returned.
    const std::string key = identity + "|" + num(step) + "|" + num(actor.get_int("gear", 0)) + "|" +
                            num(actor.get_int("sect", -1)) + "|" +
                            num(attribute_calendar_revision(actor, foundation)) + "|" +
                            num(actor.get_int("front_training", 0));
    Dict person;
    // This is the cached record itself, not a copy, so what is set below also updates the cache.
    if (Dict* cached = caches_.record(key))
        person = *cached;
    else
        person = build_person(actor, key, identity);
    if (actor.get_int("power", 0) <= 0)
        actor.set("power", world_battle_power(person, world_people_));
    const int64_t progress = actor.get_int("progress", 0);
    // Progress, waiting and age change monthly without being in the key, so they are refreshed on
    // each call, cached or not.
    person.set("martial_exp", people::cultivation_exp_for_step(step) + progress);
    person.set("cultivation_bank_model", false);
    // A wait of 0 or more means that the person stands before a gate; -1 means no gate is pending.
    const bool ready = actor.get_int("wait", -1) >= 0;
    person.set("breakthrough_ready", ready);
    if (ready)
        person.set("breakthrough_gate_step", step);
    else
        person.erase("breakthrough_gate_step");
    const int64_t age = actor.get_int("age_months", 216);
    person.set("age_months", age);
    // Read from the person, so "age_months" has to be set first.
    person.set("age", people::displayed_age(person));
    person.set("history_months", std::max<int64_t>(0, age - 216));
    actor.set("lifespan_months", person.get_int("lifespan", 80) * 12);
    // The display parts below are skipped when just a rating or a lifespan is needed, as in
    // creation and the monthly update.
    if (!include_history) return person;
    const CalendarStep& s = (*curve_)[static_cast<size_t>(step)];
    const double rate = actor.get_float("rate", 1.0);
    const double factor = actor.get_float("factor", 1.0);
    // The same product of income, rate and factor that `advance_actor` adds each month.
    person.set("tianji_monthly_exp",
               std::max<int64_t>(1, round_to_int(static_cast<double>(s.income) * rate * factor)));
    person.set("tianji_exp_basis", s.income);
    person.set("tianji_exp_rate", rate);
    person.set("tianji_exp_phase", factor);
    person.set("stats", people::build_recruit_stats(person, &world_people_));
    person.set("experiences", life_story(actor, person));
    return person;
}

// Builds or develops the full person and stores it under the new key. Lasting traits such as name,
// gender and post are set on the first build; later builds start from a copy of the previous
// record and redo what depends on step, attributes and gear.
Dict TianjiSystem::build_person(Dict actor, const std::string& key, const std::string& identity) {
    const TianjiCatalog& c = catalog();
    const std::string id = actor.get_string("id");
    const int sect = static_cast<int>(actor.get_int("sect", -1));
    const int slot = static_cast<int>(actor.get_int("slot", 0));
    const bool free = sect < 0;
    const int step = clamp_step(actor.get_int("step", 0));
    const people::CultivationIndices idx = people::cultivation_indices_from_step(step);

    Dict person;
    const std::string* known = caches_.key_of(id);
    // Copied, not referenced, because the entry is overwritten near the end while the old key is
    // still needed.
    const std::string previous = known ? *known : std::string();
    // The old record may be continued if it has the same seed and id. The closing bar matters:
    // without it "7|3:1:1" would also match the beginning of "7|3:1:10".
    const bool carried = !previous.empty() &&
                         previous.compare(0, identity.size() + 1, identity + "|") == 0 &&
                         caches_.has_record(previous);
    if (carried) {
        // A deep copy, so whoever still holds the old record sees no change.
        person = caches_.record(previous)->duplicate(true);
    } else {
        const int64_t h = identity_hash(identity);
        const std::string surname =
            c.surnames.empty()
                ? std::string()
                : c.surnames[static_cast<size_t>(roll(id, "surname")) % c.surnames.size()];
        const std::string given =
            c.given.empty() ? std::string()
                            : c.given[static_cast<size_t>(roll(id, "given")) % c.given.size()];
        std::string name = surname + given;
        if (slot >= RESERVE_SLOT && !c.given.empty()) {
            const std::string& second =
                c.given[static_cast<size_t>(roll(id, "second_given")) % c.given.size()];
            // Reserve members combine the first character of one given name with the second of
            // another, which yields more names from the same lists.
            name = surname + utf8_substr(given, 0, 1) + utf8_substr(second, 1, 1);
        }
        person.set("name", name);
        person.set("gender", h % 2 == 0 ? "女" : "男");
        person.set("registry_no", -1);
        person.set("registry_label", "无");
        person.set("tianji_id", id);
        person.set("xunyuan_encounter", true);
        person.set("xunyuan_detail_normalized", true);
        person.set("jianghu_level_index", idx.realm);
        person.set("jianghu_sublevel_index", idx.sublevel);
        person.set("traits", Array());
        person.set("mentorship_index", roll(id, "root"));
        const int cohort = static_cast<int>(std::clamp<int64_t>(actor.get_int("cohort", 0), 0, 2));
        person.set("tianji_cohort", cohort < static_cast<int>(c.cohort_names.size())
                                        ? c.cohort_names[static_cast<size_t>(cohort)]
                                        : std::string());
        const int grade = innate_profile(actor)->grade;
        const int grade_class = grade >= 0 && grade < static_cast<int>(c.grade_talent_class.size())
                                    ? c.grade_talent_class[static_cast<size_t>(grade)]
                                    : 0;
        // The better of the rolled talent and the class of the innate grade is shown.
        const size_t talent = static_cast<size_t>(
            std::clamp<int64_t>(std::max<int64_t>(actor.get_int("talent", 0), grade_class), 0, 3));
        person.set("tianji_talent", talent < c.talent_names.size() ? c.talent_names[talent] : "");
        std::string post;
        if (free)
            post = "散修";
        else if (slot >= RESERVE_SLOT)
            post = roll(id, "member_office") == 0 ? "执事" : "弟子";
        else if (actor.get_bool("champion", false))
            post = "掌门";
        else if (cohort == 1)
            post = "长老";
        else
            post = "弟子";
        person.set("member_post", post);
        // Runs on the first build only; carried persons keep what it gave them.
        battle::BattleActorBalance::apply(&world_people_, person, "tianji", identity, 0, false);
    }

    person.set("jianghu_level_index", idx.realm);
    person.set("jianghu_sublevel_index", idx.sublevel);
    person.set("jianghu_level", people::jianghu_full_label(idx.realm, idx.sublevel));
    person.set("martial_exp",
               people::cultivation_exp_for_step(step) + actor.get_int("progress", 0));
    const bool ready = actor.get_int("wait", -1) >= 0;
    person.set("breakthrough_ready", ready);
    if (ready)
        person.set("breakthrough_gate_step", step);
    else
        person.erase("breakthrough_gate_step");

    develop_attributes(person, actor, step);
    person.set("combat_quality", people::dharma_quality_title(person));
    person.set("role_template_background_path", people::role_template_background_path(person));

    equip_world_person(*this, person, actor, 0);
    apply_world_refinement(*this, person, actor);
    // Measured before any stars are applied. `step_front_runners` ranks by this value, so a
    // person's stars cannot help to keep them.
    actor.set("base_power", world_battle_power(person, world_people_));
    const int stars = static_cast<int>(actor.get_int("front_training", 0));
    if (stars > 0) {
        // Equips again, now with the stars, on top of the plain state just measured.
        equip_world_person(*this, person, actor, stars);
        Dict refinement = person.get_dict("facility_refinement");
        const int64_t cap = (idx.realm + 1) * 5;
        // Stars raise each refinement, but not beyond five per realm: in realm 2 the cap is 15, so
        // 13 with 4 stars becomes 15.
        for (const std::string& kind : refinement.keys())
            refinement.set(kind, std::min<int64_t>(cap, refinement.get_int(kind, 0) + stars));
    }

    const int64_t root = std::clamp<int64_t>(person.get_int("mentorship_index", 0), 0, 7);
    person.set("mentorship", std::string(people::MENTORSHIP_TIERS[static_cast<size_t>(root)]));
    person.set("portrait_card_path",
               host_ ? host_->fixed_portrait_card_path(person.get_string("gender"), identity)
                     : std::string());
    person.set("lifespan_factor", 0.94 + static_cast<double>(roll(id, "lifespan")) / 100.0);
    person.set("lifespan", people::lifespan_for_level(person, step, &world_people_));
    person.set("monthly_stipend", people::effective_martial_points(person, &world_people_) * 2);
    const std::string affiliation = free ? std::string("散修") : sect_name(sect);
    person.set("tianji_sect", affiliation);
    person.set("sect_name", affiliation);
    person.set("xunyuan_affiliation", affiliation);
    person.set("sect_id", free ? std::string() : sect_id(sect));
    // Stats carried over describe the former state; `person_for` builds them anew when the display
    // asks.
    person.erase("stats");

    // The old record goes before the new one is stored, so an id has one record at a time.
    if (!previous.empty()) caches_.drop(previous);
    caches_.detail_keys[id] = key;
    caches_.detail_cache[key] = person;
    // The displayed power includes stars and refinement, unlike "base_power" above.
    actor.set("power", world_battle_power(person, world_people_));
    return person;
}

// Gives the person the attributes the innate profile foresees. Traits are chosen first, because
// their bonuses are then subtracted to find the base values that reach the targets.
void TianjiSystem::develop_attributes(Dict person, Dict actor, int step) {
    const std::shared_ptr<const InnateProfile> profile = innate_profile(actor);
    const int64_t foundation = actor.get_int("foundation_month", data().get_int("month", 0));
    // The month at which the current period began, not the current month: phase 15 in period 1
    // gives 1 * 40 - 15 = 25. Every month of a period thus yields the same targets, which is what
    // the cache key promises.
    const int64_t checkpoint =
        std::max<int64_t>(0, attribute_calendar_revision(actor, foundation) * 40 - profile->phase);
    const std::array<int64_t, STAT_COUNT> targets = innate_targets(*profile, checkpoint);
    const int realm = people::cultivation_indices_from_step(step).realm;
    const std::string name = person.get_string("name");
    const std::string post = person.get_string("member_post");
    const std::string archetype = person.get_string("talent_archetype");
    const bool reserve = actor.get_int("slot", 0) >= RESERVE_SLOT;
    // Starts with the highest tier the realm allows and goes down until the traits fit the
    // targets. If none fits, the traits of tier 0 remain.
    for (int tier = std::min(realm, 3); tier >= 0; --tier) {
        Array traits = people::fixed_character_traits(name, post, tier, archetype);
        if (reserve)
            while (traits.size() > 2) traits.pop_back();
        person.set("traits", traits);
        if (talents_fit(person, targets)) break;
    }
    apply_world_talents(*this, person, actor, targets);
    // A fixed value while the bases are worked out, so the level left in a carried record has no
    // influence; the real one is set at the end.
    person.set("dharma_level", 4);
    person.set("dharma_level_index", 4);
    std::array<int64_t, STAT_COUNT> totals{};
    for (size_t i = 0; i < STAT_COUNT; ++i) {
        const std::string_view key = STAT_KEYS[i];
        // The bonus on a base of 0 is the flat part, and the extra on a base of 10000 gives the
        // proportional part.
        const int64_t flat = people::trait_scaled_bonus(person, key, 0.0);
        const double ratio =
            static_cast<double>(people::trait_scaled_bonus(person, key, 10000.0) - flat) / 10000.0;
        // Solves target = base * (1 + ratio) + flat. A target of 520 with flat 20 and ratio 0.25
        // gives a base of 400. A flat bonus above the target still leaves a base of 1.
        const int64_t base = std::max<int64_t>(
            1, round_to_int(static_cast<double>(targets[i] - flat) / (1.0 + ratio)));
        person.set(key, base);
        // Read back after rounding, so the level follows the values the person really has.
        totals[i] = people::base_attribute_value(person, key, &world_people_);
    }
    const int dharma = dharma_level_for_totals(totals);
    person.set("dharma_level", dharma);
    person.set("dharma_level_index", dharma);
}

// Gives stars to the strongest persons and takes them from those who fell behind. It first reads
// and ranks all actors, then rebuilds those whose stars changed. True means that the pass is
// finished; on false the next call resumes from `front_`.
bool TianjiSystem::step_front_runners(int64_t budget_usec) {
    platform::FrameBudget budget = call_budget(host_, budget_usec);
    // The budget is asked only after something was done, so each call makes progress even with a
    // tiny budget.
    bool moved = false;
    Array actors = data().get_array("actors");
    if (!front_.running) {
        front_ = FrontRunners();
        front_.running = true;
    }
    if (!front_.prepared) {
        // Each actor is read into the ranking as the walk passes it, so the step that ends
        // the walk only sorts (reading 900 records there was a few hundred µs in one piece).
        if (front_.prep_index == 0) front_.order.reserve(actors.size());
        while (front_.prep_index < actors.size()) {
            if (moved && !budget.may_go_on_for_another()) return false;
            Dict actor = actors.get_dict(static_cast<int64_t>(front_.prep_index));
            // Ranking needs "base_power", which building the person writes; older actors may have
            // a power but no base value.
            if (actor.get_int("power", 0) <= 0 || !actor.has("base_power"))
                person_for(actor, false);
            moved = true;
            front_.order.push_back({actor.get_int("base_power", 0), actor.get_string("id"),
                                    actor.get_int("front_training", 0), actor});
            ++front_.prep_index;
        }
        if (moved && !budget.may_go_on_for_another()) return false;
        // Ids are unique, so this order is total. Only the places with stars need their
        // order; of the rest only those that had stars are taken, in the same order.
        const std::vector<FrontRunners::Ranked>& order = front_.order;
        const auto before = [&order](uint32_t a, uint32_t b) {
            if (order[a].base_power != order[b].base_power)
                return order[a].base_power > order[b].base_power;
            return order[a].id < order[b].id;
        };
        std::vector<int> stars;
        // Writes the table out as one star count per place: one place with 5 and two with 4 become
        // 5, 4, 4. It stops at the number of actors, which the partial sort below requires.
        for (const auto& [places, star] : catalog().front_runner_stars)
            for (int k = 0; k < places && stars.size() < order.size(); ++k) stars.push_back(star);
        // Sorts positions instead of entries, so the names and records do not move.
        std::vector<uint32_t> ranked(order.size());
        for (uint32_t i = 0; i < ranked.size(); ++i) ranked[i] = i;
        const auto starred = ranked.begin() + static_cast<std::ptrdiff_t>(stars.size());
        std::partial_sort(ranked.begin(), starred, ranked.end(), before);
        std::vector<uint32_t> dropped;
        for (auto it = starred; it != ranked.end(); ++it)
            if (order[*it].front_training != 0) dropped.push_back(*it);
        std::sort(dropped.begin(), dropped.end(), before);
        auto give = [this, &order](uint32_t i, int star) {
            // Unchanged persons are skipped, so after a quiet month there is little or nothing to
            // rebuild.
            if (order[i].front_training == star) return;
            Dict a = order[i].actor;
            a.set("front_training", star);
            // The stars are part of the cache key and the zero asks for a new rating; together
            // they make `person_for` rebuild the person below.
            a.set("power", 0);
            front_.queue.push_back(a);
        };
        for (size_t place = 0; place < stars.size(); ++place) give(ranked[place], stars[place]);
        for (uint32_t i : dropped) give(i, 0);
        // The queue holds its own handles to the actors, so the ranking is no longer needed.
        front_.order.clear();
        front_.prepared = true;
        moved = true;
    }
    while (!front_.queue.empty()) {
        if (moved && !budget.may_go_on_for_another()) return false;
        Dict actor = front_.queue.back();
        front_.queue.pop_back();
        person_for(actor, false);
        moved = true;
    }
    // A cleared state makes the next call begin a new pass.
    front_ = FrontRunners();
    return true;
}

// Forgets the persons of actors who are gone. Nothing happens until the keys exceed the actors by
// more than 64, which spares most calls the walk over the whole cache.
void TianjiSystem::prune_detail_cache() {
    const Array actors = data().get_array("actors");
    if (caches_.detail_keys.size() <= actors.size() + 64) return;
    std::unordered_set<std::string> ids;
    for (const Value& v : actors) ids.insert(v.as_dict().get_string("id"));
    const std::string prefix = num(seed()) + "|";
    for (auto it = caches_.detail_keys.begin(); it != caches_.detail_keys.end();) {
        if (ids.count(it->first)) {
            ++it;
            continue;
        }
        // Record and profile are found through the entry, so they go before the entry itself is
        // erased.
        caches_.detail_cache.erase(it->second);
        caches_.innate_profiles.erase(prefix + it->first);
        it = caches_.detail_keys.erase(it);
    }
}

// ---------------------------------------------------------------- the monthly update

void TianjiSystem::step_monthly_update(int64_t budget_usec) {
    // Advances the world by at most one month per finished pass, spread over as many calls as the
    // budget needs. A world three months behind takes three passes. The live world is untouched
    // until the end, so the ranking stays whole meanwhile.
    if (!host_ || staged_active_) return;
    Dict current = data();
    if (current.empty()) return;
    // Work in progress belongs to one world record at one month and version. If any of these
    // changed, for instance after loading another game, the worker is thrown away and the month
    // starts again.
    if (worker_ && (!monthly_source_.same(current) ||
                    worker_->staged_.get_int("month") != current.get_int("month") ||
                    worker_->staged_.get_int("version") != current.get_int("version"))) {
        worker_.reset();
        monthly_source_ = Dict();
    }
    if (current.get_int("month", 0) >= month_of(host_->state())) return;
    platform::FrameBudget budget = call_budget(host_, budget_usec);
    bool moved = false;
    const int64_t target = current.get_int("month", 0) + 1;
    if (!worker_) {
        prepare_curve();
        worker_ = std::make_unique<TianjiSystem>(host_);
        worker_->curve_ = curve_;
        // A shallow copy, whose actors, sects and reserves are then replaced by the worker's own.
        // Actors start empty and are copied one at a time below, which avoids one long copy.
        Dict staged = current.duplicate(false);
        staged.set("actors", Array());
        staged.set("sects", current.get_array("sects").duplicate(true));
        staged.set("reserves", current.get_dict("reserves").duplicate(true));
        worker_->staged_ = staged;
        worker_->staged_active_ = true;
        worker_->worker_role_ = true;
        // Lets the worker reuse live persons without changing them; the live caches must therefore
        // outlive it.
        worker_->caches_.base = &caches_;
        monthly_source_ = current;
        monthly_phase_ = 0;
        monthly_index_ = 0;
        // The realm spread is refreshed once a year, and also whenever a sect's count changes.
        distribution_needed_ = target % 12 == 0;
    }
    Dict staged = worker_->staged_;
    if (monthly_phase_ == 0) {
        const Array live = current.get_array("actors");
        Array actors = staged.get_array("actors");
        while (monthly_index_ < live.size()) {
            if (moved && !budget.may_go_on_for_another()) return;
            Dict copy = live.get_dict(static_cast<int64_t>(monthly_index_)).duplicate(true);
            // Added before it is advanced. That works because `advance_actor` changes the record
            // in place, even when a successor takes over.
            actors.push_back(copy);
            worker_->advance_actor(copy, target);
            ++monthly_index_;
            moved = true;
        }
        monthly_phase_ = 1;
        monthly_index_ = 0;
        if (!budget.may_go_on_for_another()) return;
    }
    // Starts after every actor is copied, since `advance_sect` counts the members in the staged
    // list.
    if (monthly_phase_ == 1) {
        const Array sects = staged.get_array("sects");
        while (monthly_index_ < sects.size()) {
            if (moved && !budget.may_go_on_for_another()) return;
            // One changed sect is enough to redo the distribution of all sects.
            if (worker_->advance_sect(sects.get_dict(static_cast<int64_t>(monthly_index_)), target))
                distribution_needed_ = true;
            ++monthly_index_;
            moved = true;
        }
        monthly_phase_ = 2;
        monthly_index_ = 0;
    }
    if (monthly_phase_ == 2) {
        if (distribution_needed_) {
            const Array sects = staged.get_array("sects");
            while (monthly_index_ < sects.size()) {
                if (moved && !budget.may_go_on_for_another()) return;
                update_reserve_distribution(
                    *worker_, sects.get_dict(static_cast<int64_t>(monthly_index_)), target);
                ++monthly_index_;
                moved = true;
            }
        }
        monthly_phase_ = 3;
        if (!budget.may_go_on_for_another()) return;
    }
    if (!worker_->step_front_runners(std::max<int64_t>(1, budget.left_usec()))) return;
    // The results are copied over without a budget check in between, so readers find either the
    // old month or the new one.
    current.set("actors", staged.get_array("actors"));
    current.set("sects", staged.get_array("sects"));
    current.set("reserves", staged.get_dict("reserves"));
    current.set("month", target);
    // Follows the world swap, so the cache changes together with the actors it describes.
    caches_.adopt(std::move(worker_->caches_));
    worker_.reset();
    monthly_source_ = Dict();
    prune_detail_cache();
    // Periods count from the anchor: with an anchor of 100 and two settled, the third is due at
    // 100 + 3 * PERIOD.
    if (target >= current.get_int("anchor", 0) + (current.get_int("settled", 0) + 1) * PERIOD)
        settle();
}

// Moves one actor on by a month: attribute period, age, pace, gear, progress, gates and death.
// Whatever affects strength sets the power to 0, and one rebuild near the end serves all such
// changes.
void TianjiSystem::advance_actor(Dict actor, int64_t now) {
    prepare_curve();
    const Calendar& cal = *curve_;
    const std::string id = actor.get_string("id");
    // Taken with the old month, before it is overwritten, so that crossing into a new 40-month
    // period can be noticed.
    const int64_t before =
        attribute_calendar_revision(actor, actor.get_int("foundation_month", now - 1));
    actor.set("foundation_month", now);
    if (attribute_calendar_revision(actor, now) != before) actor.set("power", 0);
    actor.set("age_months", actor.get_int("age_months", 216) + 1);
    // A pace lasts at least 12 months; a new one is then drawn, and with it comes the chance of
    // new gear.
    if (now >= actor.get_int("phase_end", 0)) {
        const auto& paces = catalog().pace_factors;
        const int64_t pick = roll(id, "phase", now);
        actor.set("factor", paces.empty() ? 1.0 : paces[static_cast<size_t>(pick) % paces.size()]);
        actor.set("phase_end", now + 12 + roll(id, "duration", now));
        if (roll(id, "equipment", now) < 35) {
            actor.set("gear", actor.get_int("gear", 0) + 1);
            actor.set("power", 0);
            add_event(actor, now, "装备");
        }
    }
    int step = clamp_step(actor.get_int("step", 0));
    const int start_step = step;
    const int64_t gain = std::max<int64_t>(
        1, round_to_int(static_cast<double>(cal[static_cast<size_t>(step)].income) *
                        actor.get_float("rate", 1.0) * actor.get_float("factor", 1.0)));
    int64_t progress = actor.get_int("progress", 0) + gain;
    // Sums up the gains and stops at the largest number instead of wrapping around.
    actor.set("gain", saturating_add(actor.get_int("gain", 0), gain));
    int64_t wait = actor.get_int("wait", -1);
    if (wait > 0) --wait;
    // Passes as many steps as the progress pays for. Reaching a full gate sets a wait: at 3 it
    // counts 2, 1, 0 over the next months, and at 0 the gate opens. Progress keeps growing while
    // waiting, and the surplus carries over.
    while (step < MAX_STEP && progress >= cal[static_cast<size_t>(step)].required) {
        if (is_gate(step) && wait == -1) {
            wait = 2 + roll(id, "breakthrough", now);
            break;
        }
        if (is_gate(step) && wait > 0) break;
        progress -= cal[static_cast<size_t>(step)].required;
        ++step;
        // Back to "no gate pending", so that the next gate draws a wait of its own.
        wait = -1;
    }
    // The last step has no successor, so progress stays one point below its requirement.
    if (step >= MAX_STEP) progress = std::min(progress, cal[MAX_STEP].required - 1);
    actor.set("progress", progress);
    actor.set("wait", wait);
    actor.set("step", step);
    if (step != start_step) {
        actor.set("power", 0);
        // Told as a breakthrough when the realm changes or the new step ends in 9, the one right
        // after a gate: from 18 to 19, for example.
        if (cal[static_cast<size_t>(step)].realm != cal[static_cast<size_t>(start_step)].realm ||
            step % 10 == 9)
            add_event(actor, now, "突破");
    }
    // Also catches actors saved without a lifespan, which the comparison below needs.
    if (actor.get_int("power", 0) <= 0 || !actor.has("lifespan_months")) person_for(actor, false);
    // At the end of the lifespan the same slot passes to the next generation, made as a newcomer.
    if (actor.get_int("age_months", 0) >= actor.get_int("lifespan_months", 0)) {
        const Dict next = make_actor(
            static_cast<int>(actor.get_int("sect", -1)),
            static_cast<int>(actor.get_int("group", 4)), static_cast<int>(actor.get_int("slot", 0)),
            static_cast<int>(actor.get_int("generation", 0)) + 1, now, false);
        // The successor is written into the same record, because the list of actors already holds
        // it.
        actor.clear();
        for (const auto& [k, v] : next) actor.set(k, v);
    }
}

// Lets a sect's reserve gain or lose one member when its event is due. True means that the count
// changed and the realm spread must be redone. Simulated members are counted but not touched.
bool TianjiSystem::advance_sect(Dict sect, int64_t now) {
    if (now < sect.get_int("next_event", 0)) return false;
    const std::string id = sect.get_string("id");
    sect.set("next_event", now + 24 + roll(id, "sect_event", now));
    const int64_t icon = sect.get_int("icon");
    int64_t members = 0;
    for (const Value& v : data().get_array("actors"))
        if (v.as_dict().get_int("sect", -1) == icon) ++members;
    const int64_t r = roll(id, "membership", now);
    Dict reserves = data().get_dict("reserves");
    Dict bucket = reserves.get_dict(num(icon));
    const int64_t count = bucket.get_int("count", 0);
    const int64_t population = sect_population(sect);
    // Allows a tenth above the target size, but at least four: 25 may grow to 29, and 100 to 110.
    const int64_t ceiling = population + std::max<int64_t>(4, population / 10);
    // Rolls below 60 recruit while there is room, 80 and above lose a member, and those between
    // leave the sect as it is. The bucket is a shared record, so the new count is stored at once.
    if (r < 60 && members + count < ceiling && !bucket.empty()) {
        bucket.set("count", count + 1);
        return true;
    }
    // The test for a positive count keeps it from going below zero.
    if (r >= 80 && count > 0) {
        bucket.set("count", count - 1);
        return true;
    }
    return false;
}

}  // namespace veltmar::tianji
