/*
 * Draws, queues and plays encounters for the sect's people without the player, keeping their
 * record inside the game state. A step opens a new month in schedule, lets scan_due walk the
 * roster and turn due draws into tickets, then hands at most one ticket per timed step to execute.
 * That walks a story node by node, with choose picking by personality and cost, and writes the
 * outcome to the journal, the person's history and the totals. Dict and Array act as shared
 * handles, so writing to a fetched container changes the record itself. The host's scan cursor
 * carries progress between frames.
 */
#include "auto_xunyuan/auto_xunyuan_rules.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <unordered_set>

#include "battle/battle_attack_rules.h"
#include "battle/battle_host.h"
#include "battle/battle_run_factory_rules.h"
#include "core/int_math.h"
#include "core/random.h"
#include "core/stable_hash.h"
#include "people/cultivation_rules.h"
#include "people/lifespan_rules.h"
#include "people/person_rules.h"
#include "people/personality_rules.h"
#include "platform/clock.h"
#include "platform/frame_budget.h"
#include "sect/roster_rules.h"
#include "sect/sect_roster.h"
#include "sect/sect_stage_rules.h"
#include "xunyuan/xunyuan_choice_rules.h"
#include "xunyuan/xunyuan_equipment_rules.h"
#include "xunyuan/xunyuan_host.h"
#include "xunyuan/xunyuan_pity_rules.h"
#include "xunyuan/xunyuan_roll_rules.h"
#include "xunyuan/xunyuan_text_rules.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"

namespace veltmar::auto_xunyuan {

// ---------------------------------------------------------------- the host's defaults

Dict ScanGroup::at(size_t i) const {
    // A single group answers index 0 only. A bad index or a non-record entry gives an empty Dict,
    // which the scan can pass on unchecked because eligible refuses it.
    if (!is_list) return i == 0 ? single : Dict();
    if (i >= list.size()) return Dict();
    const Value& v = list[i];
    return v.is_dict() ? v.as_dict() : Dict();
}

Dict AutoXunyuanHost::state() {
    return rules().state();
}
SeededRandom& AutoXunyuanHost::rng() {
    return rules().rng();
}
// The scan budget is measured on this clock.
int64_t AutoXunyuanHost::now_usec() {
    return platform::thread_cpu_usec();
}
int64_t AutoXunyuanHost::sect_stage() {
    return sect::sect_stage(state());
}
double AutoXunyuanHost::dao_heart_factor(const Dict& person) {
    return xunyuan::xunyuan_dao_heart_factor(person, rules().people_host());
}

namespace {

// Length of a month on the host's month timer; trigger times are laid out between zero and this
// value.
constexpr double SECONDS_PER_MONTH = 10.0;

std::string key_of(int64_t registry) {
    return std::to_string(registry);
}

// Returns -1 for a missing or non-integer number, and living_member turns away negative numbers,
// so a person without one is never drawn.
int64_t registry_of(const Dict& person) {
    const Value* v = person.find("registry_no");
    return v && v->is_int() ? v->as_int() : -1;
}

// Numbers the months so that neighbours differ by one: year 3 month 12 gives 48 and year 4 month 1
// gives 49. The makeup check in schedule depends on this.
int64_t month_stamp(const Dict& state) {
    return state.get_int("year", 0) * 12 + state.get_int("month", 1);
}

// A container of the record, replaced when it is missing or of another type.
template <class T>
T ensured(Dict data, std::string_view key) {
    const Value* v = data.find(key);
    if constexpr (std::is_same_v<T, Dict>) {
        if (v && v->is_dict()) return v->as_dict();
        Dict fresh;
        // Stored before it is returned, so what the caller adds through the returned handle lands
        // in the record.
        data.set(key, fresh);
        return fresh;
    } else {
        if (v && v->is_array()) return v->as_array();
        Array fresh;
        data.set(key, fresh);
        return fresh;
    }
}

// Puts `value` first and keeps at most `limit` entries.
void push_front_capped(Array list, Value value, size_t limit) {
    // The newest entry sits at index 0, so shrinking the list drops the oldest ones.
    list.insert(0, std::move(value));
    if (list.size() > limit) list.resize(limit);
}

void add_int(Dict record, std::string_view key, int64_t amount) {
    // A missing counter starts at zero, and the sum stops at the limit of the type instead of
    // wrapping.
    record.set(key, saturating_add(record.get_int(key, 0), amount));
}

bool is_attribute_key(std::string_view key) {
    return std::any_of(ATTRIBUTE_KEYS.begin(), ATTRIBUTE_KEYS.end(),
                       [&](const char* k) { return key == k; });
}

bool has_trait(const Dict& person, std::string_view id) {
    for (const Value& v : people::ensure_personality(person))
        if (v.is_string() && v.str() == id) return true;
    return false;
}

// The generator as it was, on every way out.
class GeneratorGuard {
  public:
    explicit GeneratorGuard(SeededRandom& rng) : rng_(rng), saved_(rng.state()) {}
    // Guards nest: step saves the shared sequence before seeding from the ticket, and execute
    // saves again after the template roll. Unwinding in reverse order leaves the game's own
    // sequence where it was.
    ~GeneratorGuard() { rng_.set_state(saved_); }
    GeneratorGuard(const GeneratorGuard&) = delete;
    GeneratorGuard& operator=(const GeneratorGuard&) = delete;

  private:
    SeededRandom& rng_;
    uint64_t saved_;
};

// The resolving mark for exactly one encounter: gains wait for the claim and the player's
// multipliers read 1 while it stands. Removed on every way out, so no save can hold it.
class ResolvingMark {
  public:
    explicit ResolvingMark(Dict state) : state_(std::move(state)) {
        state_.set(RESOLVING_KEY, true);
    }
    ~ResolvingMark() { release(); }
    void release() {
        // The flag makes an early release final, so the destructor cannot erase a mark that
        // something else has set since.
        if (!released_) state_.erase(RESOLVING_KEY);
        released_ = true;
    }
    ResolvingMark(const ResolvingMark&) = delete;
    ResolvingMark& operator=(const ResolvingMark&) = delete;

  private:
    Dict state_;
    bool released_ = false;
};

// The choice as an automatic encounter would pay it, or an empty record when it is never
// taken: videos and 玄晶 prices, what the rules refuse, spirit stones while not allowed.
struct Candidate {
    Dict choice;
    int64_t funds = 0;
};
bool takeable(AutoXunyuanHost& host, const Dict& state, const Dict& data, const Dict& person,
              const Dict& tpl, const Dict& raw, Candidate& out) {
    xunyuan::XunyuanHost& rules = host.rules();
    // The price conversions come first, because the video, 玄晶 and funds checks below must read the
    // choice as it will be paid, not the raw story row.
    Dict paid = xunyuan_catalog::paid_legacy_story_choice(tpl, raw);
    paid = xunyuan::paid_equipment_choice(rules, tpl, paid);
    if (xunyuan::is_video_choice(paid) || xunyuan::choice_jade_cost(paid) > 0) return false;
    if (!xunyuan::choice_available(rules, state, person, tpl, paid)) return false;
    int64_t funds = xunyuan::choice_funds_cost(rules, person, tpl, paid);
    // Only choices that cost funds depend on the switch; free ones pass with it off.
    if (funds > 0 && !data.get_bool("allow_funds", false)) return false;
    out.choice = paid;
    out.funds = funds;
    return true;
}

Dict node_of(const Dict& tpl, const std::string& id) {
    const Value* nodes = tpl.find("nodes");
    if (!nodes || !nodes->is_dict()) return Dict();
    const Value* node = nodes->as_dict().find(id);
    return node && node->is_dict() ? node->as_dict() : Dict();
}

// node_of gives an empty Dict both for a missing node and for a node without fields, so the walk
// asks here to tell them apart.
bool node_exists(const Dict& tpl, const std::string& id) {
    const Value* nodes = tpl.find("nodes");
    if (!nodes || !nodes->is_dict()) return false;
    const Value* node = nodes->as_dict().find(id);
    return node && node->is_dict();
}

Dict closing_step(const char* text, const char* reason, const char* summary) {
    return Dict{{"text", text}, {"reason", reason}, {"summary", summary}};
}

int64_t item_level(const Dict& item) {
    // The fallback field counts from zero, hence the added one: tier 2 without a major_tier reads
    // as major 3.
    int64_t major =
        item.has("major_tier") ? item.get_int("major_tier", 1) : item.get_int("tier", 0) + 1;
    major = std::clamp<int64_t>(major, 1, 8);
    int64_t minor = std::clamp<int64_t>(item.get_int("minor_stage", 1), 1, 10);
    // Ten minor stages make up one major tier, so levels run from 1 to 80. Major 3 with minor 4
    // gives 24, just above major 3 with minor 3 at 23.
    return major * 10 - 10 + minor;
}

// Holds the registry number, not the person, who is looked up again when the ticket is played. The
// "event/" prefix gives the seed a different hash input from the "time/" and "chance/" draws made
// on the same key.
Dict ticket_for(int64_t registry, std::string_view key, int64_t year, int64_t month) {
    return Dict{
        {"registry", registry},
        {"seed", static_cast<int64_t>(ticket_seed(std::string("event/") + std::string(key)))},
        {"year", year},
        {"month", month}};
}

}  // namespace

// ---------------------------------------------------------------- the record

Dict ensure(Dict state) {
    // Returns the live record, created or repaired as needed and raised to the current version.
    // Callers write through the returned handle, so they need not store it back.
    Dict data;
    if (const Value* v = state.find(STATE_KEY); v && v->is_dict()) {
        data = v->as_dict();
    } else {
        state.set(STATE_KEY, data);
    }
    // The steady state, asked every frame: nothing to add.
    if (data.get_int("version", 0) == VERSION) {
        // Each condition mirrors a repair made further down. A new field needs both its repair and
        // its check here, or a damaged record would pass as steady.
        const Value* pending = data.find("pending");
        const Value* summary = data.find("summary");
        const Value* queue = data.find("queue");
        const Value* logs = data.find("logs");
        const Value* recent = data.find("recent");
        const Value* considered = data.find("considered");
        const Value* enabled = data.find("enabled");
        const Value* allow = data.find("allow_funds");
        if (pending && pending->is_dict() && summary && summary->is_dict() && queue &&
            queue->is_array() && logs && logs->is_array() && recent && recent->is_array() &&
            considered && considered->is_dict() && enabled && enabled->is_bool() && allow &&
            allow->is_bool() && (enabled->as_bool() || !allow->as_bool()) && data.has("sequence") &&
            !data.has("batch"))
            return data;
    }
    // Read before the version is raised at the end, since the migrations below compare against it.
    const int64_t previous = data.get_int("version", 0);
    ensured<Dict>(data, "pending");
    Dict summary = ensured<Dict>(data, "summary");
    Array queue = ensured<Array>(data, "queue");
    Array logs = ensured<Array>(data, "logs");
    ensured<Array>(data, "recent");
    if (const Value* e = data.find("enabled"); !e || !e->is_bool()) data.set("enabled", false);
    // Permission to spend does not outlast the main switch: with enabled off it falls back to
    // false.
    if (!data.has("allow_funds") || !data.get_bool("enabled", false))
        data.set("allow_funds", false);
    // The key surely exists by now, because the step above adds it when missing, so the pointer is
    // used without a null check.
    if (const Value* a = data.find("allow_funds"); !a->is_bool()) data.set("allow_funds", false);
    if (!data.has("sequence")) data.set("sequence", int64_t{0});
    data.erase("batch");
    // Rebuilds the growth totals from the journal entries still kept. The raised version makes
    // this run once; a second pass would count the same entries twice.
    if (previous < 3)
        for (const Value& v : logs)
            if (v.is_dict()) collect_growth_details(summary, v.as_dict());
    // Dropping last_month makes schedule treat the running month as its first, which keeps the
    // considered marks built here. People with a journal entry from this month are therefore not
    // drawn a second time.
    if (previous < 4) {
        queue.clear();
        data.erase("last_month");
        Dict considered;
        const int64_t year = state.get_int("year", 0), month = state.get_int("month", 1);
        for (const Value& v : logs) {
            if (!v.is_dict()) continue;
            Dict entry = v.as_dict();
            if (entry.get_int("year", 0) == year && entry.get_int("month", 1) == month)
                considered.set(key_of(entry.get_int("registry", -1)), true);
        }
        data.set("considered", considered);
    }
    if (const Value* c = data.find("considered"); !c || !c->is_dict())
        data.set("considered", Dict());
    data.set("version", VERSION);
    return data;
}

// Adds one journal entry to the growth totals. Both execute and the migration in ensure use it, so
// old and new entries are counted alike. It must run once per entry, as it only adds.
void collect_growth_details(Dict summary, const Dict& entry) {
    Dict attributes = ensured<Dict>(summary, "attributes");
    for (const Value& v : entry.get_array("stats")) {
        if (!v.is_dict()) continue;
        const Dict row = v.as_dict();
        const std::string stat = row.get_string("stat");
        const int64_t delta = row.get_int("delta", 0);
        if (is_attribute_key(stat)) {
            // Attribute rows are summed with their sign, so losses lower the total.
            add_int(attributes, stat, delta);
        } else if (row.get_string("kind") == "lifespan" && delta < 0) {
            // Only losses of lifespan count here, stored as a positive figure: a delta of -3 adds
            // 3.
            add_int(summary, "lifespan_spent", -delta);
        }
    }
    // An item counts as obtained when something was offered, whether the person kept it or had it
    // broken down.
    for (const Value& v : entry.get_array("items"))
        if (v.is_dict() && !v.as_dict().get_dict("after").empty()) add_int(summary, "obtained", 1);
    for (const Value& v : entry.get_array("steps")) {
        if (!v.is_dict()) continue;
        const Value* won = v.as_dict().find("battle_won");
        // Only steps with a fight carry this key, so its absence means no battle, not a lost one.
        if (!won) continue;
        add_int(summary, won->as_bool() ? "battle_wins" : "battle_losses", 1);
    }
}

// ---------------------------------------------------------------- who takes part

bool living_member(const Dict& person) {
    // An empty record fails here, so callers may pass an unchecked group slot or lookup result.
    if (person.empty() || registry_of(person) < 0) return false;
    if (person.get_bool("vacant", false)) return false;
    if (people::is_person_deceased(person)) return false;
    return person.get_string("member_post") != RIVAL_DUELIST_POST;
}

// Asked at the draw, when the exclusion list changes and again before a ticket is played, since a
// person can die or be excluded while the ticket waits.
bool eligible(const Dict& person) {
    return living_member(person) && !person.get_bool(EXCLUDED_KEY, false);
}

// Replaces the whole exclusion list: anyone on the roster who is not named, or is no longer a
// living member, loses the mark.
void set_excluded_registries(AutoXunyuanHost& host, const Array& registries) {
    std::unordered_set<int64_t> chosen;
    for (const Value& v : registries)
        if (v.is_int() && v.as_int() >= 0) chosen.insert(v.as_int());
    sect::SectRoster& roster = host.roster();
    for (const Value& v : sect::get_roster(roster)) {
        if (!v.is_dict()) continue;
        Dict person = v.as_dict();
        if (living_member(person) && chosen.count(registry_of(person)))
            person.set(EXCLUDED_KEY, true);
        else
            person.erase(EXCLUDED_KEY);
    }
    // Waiting tickets of people no longer eligible are dropped. Considered marks stay as they are,
    // so someone excluded and readmitted within a month gets no second draw.
    Dict data = ensure(host.state());
    Array queue = data.get_array("queue");
    Array kept;
    for (const Value& t : queue) {
        if (!t.is_dict()) continue;
        if (eligible(sect::find_person_by_registry(roster, t.as_dict().get_int("registry", -1))))
            kept.push_back(t);
    }
    data.set("queue", kept);
}

// The first obstacle found is the one reported: the switch, then funds, then the token. Funds must
// be above zero even though many choices may cost nothing.
std::string status(AutoXunyuanHost& host) {
    Dict state = host.state();
    Dict data = ensure(state);
    if (!data.get_bool("enabled", false)) return STATUS_OFF;
    if (state.get_int("funds", 0) <= 0) return STATUS_NO_FUNDS;
    if (state.get_int("aptitude_jade", 0) < 1) return STATUS_NO_TOKENS;
    return STATUS_RUNNING;
}

// ---------------------------------------------------------------- the schedule

std::string draw_key(int64_t stamp, int64_t month_seed, int64_t registry) {
    // Three 64-bit numbers take at most 20 characters each, so with two slashes and the terminator
    // 63 bytes are enough. Stamp 49, seed 7 and registry 12 give "49/7/12".
    char buf[96];
    std::snprintf(buf, sizeof buf, "%lld/%lld/%lld", static_cast<long long>(stamp),
                  static_cast<long long>(month_seed), static_cast<long long>(registry));
    return buf;
}

// Turns a key into a repeatable number from 0 up to but not including 1. Since draws depend on the
// key alone, the order in which the scan visits people cannot change their times or chances.
double uniform(std::string_view key) {
    uint32_t v = text_hash32(key);
    // The shifts and multiplications spread small differences, such as one digit of a registry
    // number, over all 32 bits. Unsigned arithmetic wraps here by design of the language, without
    // undefined behaviour.
    v = (v ^ (v >> 16)) * 0x45D9F3Bu;
    v = (v ^ (v >> 16)) * 0x45D9F3Bu;
    v = v ^ (v >> 16);
    // Dividing by two to the power 32 keeps the result below 1, so the strict comparison with a
    // probability of 0 never hits and with 1 always does.
    return static_cast<double>(v) / 4294967296.0;
}

uint32_t ticket_seed(std::string_view key) {
    return text_hash32(key);
}

double trigger_seconds_for_key(double start_seconds, std::string_view key) {
    const double u = uniform(std::string("time/") + std::string(key));
    // The trigger falls between 0.2% and 90% of the time left in the month. With a start of 0 and
    // u of 0.5 the fraction is 0.451, giving 4.51 seconds; with a start of 4 it is 4 + 6 * 0.451,
    // about 6.71. The last tenth brings no new triggers.
    return start_seconds + (SECONDS_PER_MONTH - start_seconds) * (0.002 + 0.898 * u);
}

double trigger_seconds(const Dict& data, int64_t registry) {
    return trigger_seconds_for_key(
        data.get_float("start_seconds", 0.0),
        draw_key(data.get_int("last_month", 0), data.get_int("month_seed", 0), registry));
}

// Does its work once per month and returns at once while the stamp is unchanged.
void schedule(AutoXunyuanHost& host, double probability) {
    Dict state = host.state();
    Dict data = ensure(state);
    const int64_t stamp = month_stamp(state);
    const Value* last = data.find("last_month");
    if (last && last->is_int() && last->as_int() == stamp) return;
    // True for a new or migrated record. The considered marks then survive and start_seconds takes
    // the current timer, so triggers fall in the rest of the month and not in the part already
    // gone.
    const bool first = !last;
    ScanCursor& cursor = host.scan_cursor();
    // The month before ended while the step was held: its draws are made up after the turn
    // with its own seed, over the people it had not drawn yet. One month back at most.
    cursor.makeup = MakeupPass();
    if (!first && last->is_int() && cursor.held_owner.same(data) &&
        cursor.held_stamp == last->as_int() && stamp == last->as_int() + 1) {
        // The old month's seed, probability and marks are taken over here, before the fields below
        // are overwritten for the new month.
        MakeupPass& m = cursor.makeup;
        m.active = true;
        m.pass.owner = data;
        m.pass.stamp = last->as_int();
        m.pass.groups = scan_sources(host);
        m.pass.valid = true;
        m.month_seed = static_cast<uint32_t>(data.get_int("month_seed", 0));
        m.probability = std::clamp(data.get_float("probability", PROBABILITY), 0.0, 1.0);
        // This is the old container itself. The record is later given a fresh Dict instead of
        // having this one cleared, which keeps these marks intact for the makeup.
        m.considered = data.get_dict("considered");
        // Reverses month_stamp. The subtraction matters for month 12: stamp 48 gives year 3 month
        // 12, where a plain 48 / 12 would give year 4.
        m.year = (m.pass.stamp - 1) / 12;
        m.month = (m.pass.stamp - 1) % 12 + 1;
    }
    data.set("last_month", stamp);
    // Tickets not yet played lapse with their month.
    data.set("queue", Array());
    if (!first) data.set("considered", Dict());
    // One number from the shared generator covers the month; times, chances and ticket seeds are
    // then hashed from it.
    data.set("month_seed", static_cast<int64_t>(host.rng().next_u32()));
    data.set("probability", std::clamp(probability, 0.0, 1.0));
    data.set("start_seconds", first ? std::clamp(host.month_timer(), 0.0, SECONDS_PER_MONTH) : 0.0);
    cursor.pass = ScanPass();
}

// Lists the roster in a fixed order for the cursor to walk by group and index. Should someone
// stand in more than one group, the considered mark still limits them to one draw a month.
std::vector<ScanGroup> scan_sources(AutoXunyuanHost& host) {
    sect::SectRoster& r = host.roster();
    std::vector<ScanGroup> groups;
    auto single = [&](const Dict& person) {
        ScanGroup g;
        g.single = person;
        groups.push_back(std::move(g));
    };
    auto list = [&](const Array& people) {
        ScanGroup g;
        g.list = people;
        g.is_list = true;
        groups.push_back(std::move(g));
    };
    single(r.leader);
    list(r.leader_guards);
    list(r.members);
    if (r.external_hall_unlocked) single(r.external_hall_member);
    if (r.inner_hall_unlocked) single(r.inner_hall_member);
    // Leaders sit one per department, so they are gathered into a list of their own; department
    // members keep one group per department.
    Array leaders;
    for (const auto& [department, leader] : r.department_leaders)
        if (leader.is_dict()) leaders.push_back(leader);
    list(leaders);
    for (const auto& [department, chain] : r.department_members)
        if (chain.is_array()) list(chain.as_array());
    return groups;
}

namespace {

// `scan_due` with the visits its frame made so far; true when the budget ran out first.
bool scan_due_until_budget(AutoXunyuanHost& host, Dict data, int& visits) {
    Dict state = host.state();
    ScanCursor& cursor = host.scan_cursor();
    Array queue = data.get_array("queue");
    // The budget is asked only after a visit, so however little time there is, a call with people
    // left to visit gets at least one person further.
    platform::FrameBudget budget(
        SCAN_BUDGET_USEC, [](void* h) { return static_cast<AutoXunyuanHost*>(h)->now_usec(); },
        &host);

    // A held month's draws first, within the same budget.
    MakeupPass& m = cursor.makeup;
    // A makeup belonging to another record, as after a different state takes its place, is thrown
    // away.
    if (m.active && !m.pass.owner.same(data)) m = MakeupPass();
    while (m.active && visits < SCAN_LIMIT && queue.size() < QUEUE_LIMIT) {
        ScanPass& p = m.pass;
        if (p.group >= p.groups.size()) {
            m = MakeupPass();
            break;
        }
        if (p.index >= p.groups[p.group].size()) {
            ++p.group;
            p.index = 0;
            continue;
        }
        // The index moves on as the person is read, so a return for lack of time resumes with the
        // next one.
        Dict person = p.groups[p.group].at(p.index++);
        ++visits;
        const int64_t registry = registry_of(person);
        // No trigger time is checked here: that month is over, so whoever was not drawn yet is
        // due. The tickets carry the old year and month, which the journal entry then shows.
        if (!m.considered.has(key_of(registry)) && eligible(person)) {
            m.considered.set(key_of(registry), true);
            const std::string key = draw_key(p.stamp, m.month_seed, registry);
            if (uniform("chance/" + key) < m.probability)
                queue.push_back(ticket_for(registry, key, m.year, m.month));
        }
        if (!budget.may_go_on()) return true;
    }
    // Still active means the visit or queue limit stopped the makeup. The current month waits
    // until the makeup is through.
    if (m.active) return false;

    ScanPass& p = cursor.pass;
    const int64_t stamp = data.get_int("last_month", 0);
    // A new month or another record makes the stored position meaningless, so the walk starts over
    // with fresh groups.
    if (!p.valid || !p.owner.same(data) || p.stamp != stamp) {
        p = ScanPass();
        p.owner = data;
        p.stamp = stamp;
        p.groups = scan_sources(host);
        p.valid = true;
    }
    Dict considered = data.get_dict("considered");
    const double probability = data.get_float("probability", PROBABILITY);
    const int64_t seed = data.get_int("month_seed", 0);
    const double start = data.get_float("start_seconds", 0.0);
    const double timer = host.month_timer();
    while (visits < SCAN_LIMIT && queue.size() < QUEUE_LIMIT) {
        if (p.group >= p.groups.size()) {
            // The round is complete. Groups are read again for the next one, so newcomers and
            // people whose time had not come are visited later, and the call ends instead of
            // circling within one frame.
            p.groups = scan_sources(host);
            p.group = p.index = 0;
            return false;
        }
        // Stepping past an empty or finished group costs neither a visit nor a budget check.
        if (p.index >= p.groups[p.group].size()) {
            ++p.group;
            p.index = 0;
            continue;
        }
        Dict person = p.groups[p.group].at(p.index++);
        ++visits;
        const int64_t registry = registry_of(person);
        // Cheapest first: the mark, eligibility, then one hash for the time.
        if (!considered.has(key_of(registry)) && eligible(person)) {
            const std::string key = draw_key(stamp, seed, registry);
            // Someone not yet due stays unmarked and is asked again on a later round.
            if (timer >= trigger_seconds_for_key(start, key)) {
                // Marked before the chance is drawn, hit or miss, so that each person gets one
                // draw a month and not a new try on every round.
                considered.set(key_of(registry), true);
                if (uniform("chance/" + key) < probability)
                    queue.push_back(ticket_for(registry, key, state.get_int("year", 0),
                                               state.get_int("month", 1)));
            }
        }
        if (!budget.may_go_on()) return true;
    }
    return false;
}

}  // namespace

// A timed call starts a new visit count; untimed calls go on with the count of the same frame.
// False means time ran out, and step then plays no ticket.
bool scan_due(AutoXunyuanHost& host, Dict data, bool timed) {
    ScanCursor& cursor = host.scan_cursor();
    if (timed) cursor.visits = 0;
    if (scan_due_until_budget(host, data, cursor.visits)) return false;
    // Closes the scan for this frame: later untimed calls find the limit reached and visit nobody.
    cursor.visits = SCAN_LIMIT;
    return true;
}

// ---------------------------------------------------------------- execution

void step(AutoXunyuanHost& host, bool timed) {
    Dict state = host.state();
    Dict data = ensure(state);
    if (!data.get_bool("enabled", false)) {
        data.get_array("queue").clear();
        return;
    }
    ScanCursor& cursor = host.scan_cursor();
    if (host.step_held()) {
        // Remembered so a month that ends meanwhile has its draws made up after the turn.
        if (const Value* last = data.find("last_month"); last && last->is_int()) {
            // The owner is kept along with the stamp, so that schedule makes up draws only for the
            // same record.
            cursor.held_owner = data;
            cursor.held_stamp = last->as_int();
        }
        return;
    }
    schedule(host);
    // Cleared only after schedule has read it; clearing it earlier would lose the makeup of the
    // held month.
    cursor.held_owner = Dict();
    cursor.held_stamp = -1;
    // Tickets are dropped while funds or tokens are lacking, but people not yet drawn stay
    // unmarked. If the means return within the month, those whose time has passed are drawn then.
    if (status(host) != STATUS_RUNNING) {
        data.get_array("queue").clear();
        return;
    }
    if (timed) cursor.ticket_taken = false;
    // The scan comes first in the condition, so it still advances when this frame's ticket has
    // already been played.
    if (!scan_due(host, data, timed) || cursor.ticket_taken) return;
    Array queue = data.get_array("queue");
    if (queue.empty()) return;
    // Set before the ticket is checked, so one whose person is gone or excluded also uses up the
    // frame's turn.
    cursor.ticket_taken = true;
    Value taken = queue.pop_front();
    if (!taken.is_dict()) return;
    Dict ticket = taken.as_dict();
    Dict person = sect::find_person_by_registry(host.roster(), ticket.get_int("registry", -1));
    if (!eligible(person)) return;
    // Must stand before the seeding. The ticket's seed then drives the template roll, the choices
    // and the battles, while the shared sequence resumes afterwards as if nothing had been drawn.
    GeneratorGuard guard(host.rng());
    host.rng().seed(static_cast<uint64_t>(static_cast<uint32_t>(ticket.get_int("seed", 0))));
    Dict context{{"auto_xunyuan", true},
                 {"can_recruit", false},
                 {"person", person},
                 {"sect_stage", host.sect_stage()},
                 {"dao_heart_factor", host.dao_heart_factor(person)}};
    Dict tpl = xunyuan::roll_template(host.rules(), data.get_array("recent"), 1, context);
    if (!tpl.empty()) execute(host, person, tpl, ticket);
}

bool has_takeable_choice(AutoXunyuanHost& host, const Dict& person, const Dict& tpl,
                         const Array& choices) {
    // Uses the same test as choose, so a yes here means choose finds something in the same list
    // while the state is unchanged.
    Dict state = host.state();
    Dict data = ensure(state);
    Candidate c;
    for (const Value& v : choices)
        if (v.is_dict() && takeable(host, state, data, person, tpl, v.as_dict(), c)) return true;
    return false;
}

Dict choose(AutoXunyuanHost& host, const Dict& person, const Dict& tpl, const Array& choices,
            const Array& previous_tags) {
    // Scores each takeable choice by personality, then subtracts for danger, funds and lifespan
    // and adds a little chance. The highest score wins, the earlier choice on a tie, and the
    // result is empty when nothing can be taken.
    Dict state = host.state();
    Dict data = ensure(state);
    xunyuan::XunyuanHost& rules = host.rules();
    const bool stubborn = has_trait(person, "stubborn");
    const bool kind = has_trait(person, "kind");
    Dict best;
    double best_score = 0.0;
    for (const Value& v : choices) {
        if (!v.is_dict()) continue;
        Candidate c;
        if (!takeable(host, state, data, person, tpl, v.as_dict(), c)) continue;
        Array tags = people::personality_tags(c.choice);
        if (c.funds > 0 && !tags.has(Value("spend"))) tags.push_back("spend");
        // A stubborn person leans towards a choice that shares a tag with the previous step; at
        // the first node there are no earlier tags, so nothing is added.
        if (stubborn && std::any_of(tags.begin(), tags.end(),
                                    [&](const Value& t) { return previous_tags.has(t); }))
            tags.push_back("persist");
        Dict preference = people::personality_preference(person, tags);
        double score = preference.get_float("score", 0.0);
        if (xunyuan::choice_has_battle(c.choice)) {
            Dict battle = c.choice.get_dict("effects").get_dict("battle");
            const int64_t enemy = battle.get_int("enemy_realm_index", tpl.get_int("rarity", 1) - 1);
            const int64_t gap = enemy - person.get_int("jianghu_level_index", 0);
            // An equal enemy costs nothing, one three or more levels above costs the full 6, and a
            // weaker one earns up to 2 points.
            score -= static_cast<double>(std::clamp<int64_t>(2 * gap, -2, 6));
        }
        // The price weighs by its share of the treasury: 300 out of 1000 takes off 0.6. The lower
        // bound of 1 prevents a division by zero.
        if (c.funds > 0)
            score -= 2.0 * static_cast<double>(c.funds) /
                     static_cast<double>(std::max<int64_t>(1, state.get_int("funds", 0)));
        if (c.choice.get_bool("lifespan_cost", false)) {
            // Age is kept in months and the lifespan total in years, hence the division by 12. A
            // cost of 5 with 40 years left takes off 0.5, and with less than a year left the
            // divisor stays at 1.
            const double remaining =
                static_cast<double>(xunyuan::remaining_lifespan_total(rules, person)) -
                static_cast<double>(people::person_age_months(person)) / 12.0;
            score -= 4.0 * static_cast<double>(rules.lifespan_choice_cost(person)) /
                     std::max(1.0, remaining);
            // Applies only to help that costs lifespan, offsetting part of the penalty just taken.
            if (kind && tags.has(Value("help"))) score += 2.0;
        }
        // Drawn only for takeable choices. Two choices whose scores lie more than one point apart
        // cannot change places through this.
        score += host.rng().randf_range(-0.5, 0.5);
        // The empty test lets the first candidate in even when its score is below the initial
        // zero.
        if (best.empty() || score > best_score) {
            best_score = score;
            best = Dict{{"choice", c.choice},
                        {"reason", preference.get_string("reason", "权衡处境")},
                        {"tags", tags}};
        }
    }
    return best;
}

// Decides whether the person puts on the offered item. Nothing offered is refused, and an empty
// slot is filled without weighing.
bool replace_equipment(const Dict& person, const Dict& change) {
    Dict after = change.get_dict("after");
    Dict before = change.get_dict("before");
    if (after.empty()) return false;
    if (before.empty()) return true;
    // Each level counts 2 points. One level up with the same substat going from 10 to 12 scores
    // 2.2 and is accepted, but a nostalgic person arrives at -1.8 and keeps the old item.
    double score = 2.0 * static_cast<double>(item_level(after) - item_level(before));
    // Substats are compared only when they are of the same kind, and by at most one point either
    // way.
    if (after.get_string("substat_key") == before.get_string("substat_key")) {
        const double now = before.get_float("substat_value", 0.0);
        const double offered = after.get_float("substat_value", 0.0);
        score += std::clamp((offered - now) / std::max(1.0, std::abs(now)), -1.0, 1.0);
    }
    if (has_trait(person, "martial")) score += 2;
    if (has_trait(person, "novelty")) score += 2;
    if (has_trait(person, "nostalgic")) score -= 4;
    if (has_trait(person, "devoted")) score -= 1;
    // An equal item scores 0 and is declined. At the same level, a substat doubled from 10 to 20
    // just reaches the threshold.
    return score >= 1.0;
}

// Adds the changes of one result to the entry. It may run several times per encounter, so it
// appends rows and builds on the experience already there.
void collect(Dict entry, const Dict& result) {
    Array resources = ensured<Array>(entry, "resources");
    Array stats = ensured<Array>(entry, "stats");
    for (const Value& row : result.get_array("resource_changes")) resources.push_back(row);
    for (const Value& row : result.get_array("stat_changes")) stats.push_back(row);
    int64_t exp = entry.get_int("exp", 0);
    for (const Value& v : result.get_array("exp_changes")) {
        if (!v.is_dict()) continue;
        const Dict row = v.as_dict();
        // The effective values win over the plain delta when both are present: before 100, after
        // 130 and a delta of 50 count as 30.
        if (row.has("before_effective") && row.has("after_effective"))
            exp += row.get_int("after_effective", 0) - row.get_int("before_effective", 0);
        else
            exp += row.get_int("delta", 0);
    }
    entry.set("exp", exp);
}

// Plays one encounter and returns its journal entry, or an empty Dict when refused. The refusals
// come before the sequence number and the token are taken, so they cost nothing.
Dict execute(AutoXunyuanHost& host, Dict person, const Dict& tpl, const Dict& ticket) {
    GeneratorGuard guard(host.rng());
    Dict state = host.state();
    Dict data = ensure(state);
    xunyuan::XunyuanHost& rules = host.rules();
    if (!eligible(person) || state.get_int("funds", 0) <= 0 ||
        state.get_int("aptitude_jade", 0) < 1)
        return Dict();
    // The roll in step already asks for no recruiting; a template with that key anywhere in its
    // nodes is turned away here as well.
    if (xunyuan::dictionary_has_key_recursive(tpl.get("nodes"), "recruit")) return Dict();
    if (!node_exists(tpl, "start")) return Dict();
    // A story that cannot even begin costs nothing: the token is paid only for a walk.
    if (!has_takeable_choice(host, person, tpl, node_of(tpl, "start").get_array("choices")))
        return Dict();

    const int64_t id = data.get_int("sequence", 0) + 1;
    data.set("sequence", id);
    std::string actor = person.get_string("name");
    if (actor.empty()) actor = "门人";
    std::string name = tpl.get_string("name");
    if (name.empty()) name = "寻缘";
    Dict entry{
        {"id", id},
        {"registry", registry_of(person)},
        {"actor", actor},
        {"year", ticket.get_int("year", state.get_int("year", 0))},
        {"month", ticket.get_int("month", state.get_int("month", 1))},
        {"name", name},
        {"template_id", tpl.get_string("id")},
        {"encounter",
         xunyuan::fill_actor(xunyuan::equipment_choice_story(rules, person, tpl), person)},
        {"steps", Array()},
        {"resources", Array()},
        {"stats", Array()},
        {"exp", int64_t{0}},
        {"items", Array()},
        {"token_cost", int64_t{1}},
    };
    // Paid once for the whole walk, whatever its length or outcome.
    state.set("aptitude_jade", state.get_int("aptitude_jade", 0) - 1);

    // Handles to the arrays inside the entry: what is pushed here during the walk shows up in the
    // entry.
    Array steps = entry.get_array("steps");
    Array items = entry.get_array("items");
    {
        // The inner block ends the mark before the level update, the totals and the host's refresh
        // below.
        ResolvingMark mark(state);
        std::set<std::string> visited;
        Array previous_tags;
        std::string node_id = "start";
        for (int walked = 0; walked < WALK_NODE_LIMIT; ++walked) {
            // Ends stories that point to a missing node or lead back to one already seen; without
            // the visited set such a circle would run to the node limit.
            if (!node_exists(tpl, node_id) || visited.count(node_id)) {
                steps.push_back(closing_step("止步归宗", "前路不明", "未继续深入。"));
                break;
            }
            visited.insert(node_id);
            Dict node = node_of(tpl, node_id);
            Dict picked = choose(host, person, tpl, node.get_array("choices"), previous_tags);
            // Only the start node was checked before paying, so a later node may well have nothing
            // this person can take.
            if (picked.empty()) {
                steps.push_back(
                    closing_step("暂歇归宗", "条件不足", "没有可行的选择，未再花费资源。"));
                break;
            }
            Dict choice = picked.get_dict("choice");
            previous_tags = picked.get_array("tags");
            std::string scene = node.get_string("entry");
            if (scene.empty()) scene = node.get_string("text");
            Dict record{{"encounter", xunyuan::fill_actor(scene, person)},
                        {"text", choice.get_string("text")},
                        {"reason", picked.get_string("reason", "权衡处境")},
                        {"summary", ""}};
            const std::string next = choice.get_string("next");
            bool continues = false;
            Dict result;
            if (xunyuan::choice_has_battle(choice)) {
                // The order is fixed: the pending result supplies the enemy for the duel, and the
                // duel's outcome settles that same pending result.
                Dict pending = xunyuan::begin_battle_choice(rules, state, person, tpl, choice);
                Dict enemy = pending.get_dict("battle").get_dict("enemy_person");
                Dict run = battle::SectBattleRunFactory::create_xunyuan_duel_run(
                    host.battle(), person, enemy, Dict{{"pending_result", pending}});
                const bool won = battle::simulate_sect_battle_stage(run, host.rng(), 180);
                result =
                    xunyuan::finish_battle_choice(rules, state, person, tpl, choice, pending, won);
                record.set("battle_won", won);
                // A lost fight ends the story here, even when the choice names a next node.
                continues = won && !next.empty();
            } else if (!next.empty()) {
                continues = true;  // leading on costs and pays nothing, as by hand
            } else {
                result = xunyuan::resolve_choice(rules, state, person, tpl, choice);
            }
            // Stays empty for a step that merely leads on, whose summary then remains blank.
            if (!result.empty()) {
                record.set("summary", result.get_string("summary"));
                collect(entry, result);
                for (const Value& v : result.get_array("item_changes")) {
                    if (!v.is_dict() || !v.as_dict().get_bool("pending_decision", false)) continue;
                    Dict change = v.as_dict();
                    // Personality decides in place of the player. Settling the decision gives a
                    // result of its own, whose changes join the same entry.
                    const bool replace = replace_equipment(person, change);
                    collect(entry, xunyuan::resolve_item_change_decision(rules, state, person,
                                                                         change, replace));
                    std::string kind = change.get_string("kind");
                    if (kind.empty()) kind = "artifact";
                    items.push_back(Dict{{"kind", kind},
                                         {"before", change.get_dict("before")},
                                         {"after", change.get_dict("after")},
                                         {"replace", replace},
                                         {"reason", people::personality_names(person)}});
                }
            }
            steps.push_back(record);
            if (!continues) break;
            node_id = next;
        }
    }
    people::update_person_jianghu_level(person, rules.people_host(), true);

    // The journal and the person's history below share this one entry, so changing it through
    // either shows in both.
    push_front_capped(data.get_array("logs"), entry, LOG_LIMIT);
    // The next template roll is given this list.
    push_front_capped(data.get_array("recent"), tpl.get_string("id"), RECENT_LIMIT);

    Dict summary = ensured<Dict>(data, "summary");
    // Sets the counters to zero first, so the summary holds them all even when this encounter adds
    // nothing to some.
    for (const char* key :
         {"count", "tokens", "funds_spent", "exp", "stats", "replaced", "decomposed"})
        if (!summary.has(key)) summary.set(key, int64_t{0});
    add_int(summary, "count", 1);
    add_int(summary, "tokens", 1);
    add_int(summary, "exp", entry.get_int("exp", 0));
    for (const Value& v : entry.get_array("resources")) {
        if (!v.is_dict()) continue;
        const Dict row = v.as_dict();
        // Only outgoing funds count as spending: a delta of -120 adds 120, and gains are left out.
        if (row.get_string("resource") == "funds" && row.get_int("delta", 0) < 0)
            add_int(summary, "funds_spent", -row.get_int("delta", 0));
    }
    // Lifespan rows are left out of this sum; their losses are totalled separately as
    // lifespan_spent.
    for (const Value& v : entry.get_array("stats"))
        if (v.is_dict() && v.as_dict().get_string("kind") != "lifespan")
            add_int(summary, "stats", v.as_dict().get_int("delta", 0));
    for (const Value& v : items) {
        const Dict item = v.as_dict();
        if (item.get_bool("replace", false)) {
            // A first item of its kind replaces nothing and leaves nothing to break down.
            if (item.get_dict("before").empty()) continue;
            // A swap counts under both headings, since the old item is broken down.
            add_int(summary, "replaced", 1);
            add_int(summary, "decomposed", 1);
        } else {
            // Here the refused new item is the one broken down.
            add_int(summary, "decomposed", 1);
        }
    }
    collect_growth_details(summary, entry);

    Array history;
    if (const Value* h = person.find(HISTORY_KEY); h && h->is_array()) {
        history = h->as_array();
    } else {
        // Attached to the person before anything is pushed, so the entry below reaches the
        // person's record.
        person.set(HISTORY_KEY, history);
    }
    push_front_capped(history, entry, HISTORY_LIMIT);

    // The host is told last, when journal, totals and history are already complete.
    host.increment_task_metric("xunyuan_choices", 1);
    host.refresh_after_encounter(person);
    host.mark_changed();
    return entry;
}

bool has_pending_rewards(const Dict& pending) {
    return std::any_of(RESOURCE_KEYS.begin(), RESOURCE_KEYS.end(),
                       [&](const char* k) { return pending.get_int(k, 0) > 0; });
}

// Moves the waiting gains into the state and returns what was paid. With nothing to claim it
// returns an empty Dict and asks for no save.
Dict claim(AutoXunyuanHost& host) {
    Dict state = host.state();
    Dict data = ensure(state);
    Dict pending = data.get_dict("pending");
    if (!has_pending_rewards(pending)) return Dict();
    // A separate record, because the waiting one is cleared below while the caller still needs the
    // amounts. Unknown keys and amounts of zero or less are not taken over.
    Dict paid;
    for (const auto& [key, value] : pending) {
        if (!std::any_of(RESOURCE_KEYS.begin(), RESOURCE_KEYS.end(),
                         [&](const char* k) { return key == k; }))
            continue;
        const int64_t amount = value.as_int(0);
        if (amount > 0) paid.set(key, amount);
    }
    for (const char* key : RESOURCE_KEYS)
        if (int64_t amount = paid.get_int(key, 0); amount > 0)
            state.set(key, saturating_add(state.get_int(key, 0), amount));
    // Emptied before the checkpoint is requested, so a save holds the credited amounts together
    // with an empty waiting list and the gains cannot be claimed twice.
    pending.clear();
    host.refresh_after_claim();
    host.request_checkpoint();
    return paid;
}

}  // namespace veltmar::auto_xunyuan
