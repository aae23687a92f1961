/*
 * Chooses which person goes on an encounter and which template the encounter uses, while counters
 * in the shared state decide when a kind or rarity is forced. A roll first has plan_xunyuan_roll
 * repair the counters and turn them into a context, then asks roll_template for a match, and last
 * passes the result to remember_xunyuan_template_roll, which moves the counters on. Choosing the
 * actor and recording its streak are separate steps that the roll does not call itself. The
 * functions rely on a Dict passed by value sharing its contents with the caller, since they write
 * the state without returning it.
 */
#include "xunyuan/xunyuan_pity_rules.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/random.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/lifespan_rules.h"
#include "people/person_rules.h"
#include "xunyuan/xunyuan_flow_host.h"
#include "xunyuan/xunyuan_roll_rules.h"
#include "xunyuan/xunyuan_settings_rules.h"

namespace veltmar::xunyuan {

namespace {

// A counter as stored: a number, else nothing (missing or mistyped).
std::optional<int64_t> stored(const Dict& state, std::string_view key) {
    // A stored 0 still counts as present, which is how callers tell a counter at zero from one
    // never written.
    const Value* v = state.find(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->as_int(0);
}

// The fallback covers only a missing or mistyped key. A stored negative number passes through, so
// callers that need a floor clamp it themselves.
int64_t stored_or(const Dict& state, std::string_view key, int64_t fallback) {
    return stored(state, key).value_or(fallback);
}

// Both bounds are inclusive, and an absent value fails, so missing and out-of-range intervals take
// the same redraw path.
bool within(std::optional<int64_t> v, int64_t low, int64_t high) {
    return v && *v >= low && *v <= high;
}

void add_one(Dict state, std::string_view key) {
    state.set(key, stored_or(state, key, 0) + 1);
}

// Builds a new array, so edits to the result reach the state only when the caller sets it back.
Array stored_ids(const Dict& state, std::string_view key) {
    Array out;
    for (const Value& v : state.get_array(key))
        if (v.is_string()) out.push_back(v);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- upkeep

void ensure_xunyuan_rarity_pity_state(Dict state, SeededRandom& rng) {
    // An interval already in range is kept, so repeated calls neither move the target nor use up
    // random numbers.
    if (!within(stored(state, "xunyuan_next_orange_interval"), XUNYUAN_ORANGE_MIN_INTERVAL,
                XUNYUAN_ORANGE_MAX_INTERVAL))
        state.set("xunyuan_next_orange_interval",
                  rng.randi_range(XUNYUAN_ORANGE_MIN_INTERVAL, XUNYUAN_ORANGE_MAX_INTERVAL));
    if (!within(stored(state, "xunyuan_next_red_interval"), XUNYUAN_RED_MIN_INTERVAL,
                XUNYUAN_RED_MAX_INTERVAL))
        state.set("xunyuan_next_red_interval",
                  rng.randi_range(XUNYUAN_RED_MIN_INTERVAL, XUNYUAN_RED_MAX_INTERVAL));
    // Saves from before the two counters carried one shared counter: it seeds both, once.
    const int64_t legacy = std::max<int64_t>(0, stored_or(state, "xunyuan_since_high_rarity", 0));
    // Each counter is checked separately, so one that already exists, even at 0, keeps its value.
    for (const char* key : {"xunyuan_since_orange_rarity", "xunyuan_since_red_rarity"})
        if (!stored(state, key)) state.set(key, legacy);
}

void ensure_xunyuan_equipment_pity_state(Dict state, SeededRandom& rng, bool can_recruit) {
    const int64_t since = std::max<int64_t>(0, stored_or(state, "xunyuan_since_equipment", 0));
    state.set("xunyuan_since_equipment", since);
    // Draws left until the recruit pity. An equipment interval clashes when its own distance,
    // interval minus since, equals this number.
    const int64_t recruit_left = stored_or(state, "xunyuan_next_recruit_interval", 10) -
                                 stored_or(state, "xunyuan_since_recruit", 0);
    std::optional<int64_t> interval = stored(state, "xunyuan_next_equipment_interval");
    // When redraw is false the interval is known to hold a value, which the dereference below
    // depends on.
    bool redraw = !within(interval, XUNYUAN_EQUIPMENT_MIN_INTERVAL, XUNYUAN_EQUIPMENT_MAX_INTERVAL);
    // Two pities due on the same draw would make one of them wait: keep them apart.
    if (!redraw && can_recruit && *interval - since == recruit_left) redraw = true;
    if (!redraw) return;
    // Collects the intervals still ahead of the counter that avoid the recruit draw. With since at
    // 1 and recruit_left at 3, the value 4 is dropped because 4 - 1 = 3, leaving 3 and 5.
    std::vector<int64_t> values;
    for (int64_t v = XUNYUAN_EQUIPMENT_MIN_INTERVAL; v <= XUNYUAN_EQUIPMENT_MAX_INTERVAL; ++v) {
        if (v <= since) continue;
        if (can_recruit && v - since == recruit_left) continue;
        values.push_back(v);
    }
    // Used when no value qualifies, even if it clashes. With since at 4 and recruit_left at 1,
    // only 5 is still ahead and it clashes, so 5 stands; the plan then lets equipment go first and
    // the recruit waits.
    int64_t chosen = XUNYUAN_EQUIPMENT_MAX_INTERVAL;
    if (!values.empty())
        chosen = values[static_cast<size_t>(
            rng.randi_range(0, static_cast<int64_t>(values.size()) - 1))];
    state.set("xunyuan_next_equipment_interval", chosen);
}

// ---------------------------------------------------------------- the actor

Dict xunyuan_target_person(XunyuanFlowHost& host) {
    if (Dict chosen = selected_xunyuan_person(host); !chosen.empty()) return chosen;
    Dict state = host.state();
    Dict leader = host.leader();
    // Leader mode without a leader falls through to the random choice.
    if (state.get_string("xunyuan_actor_mode", "random") == "leader" && !leader.empty())
        return leader;
    std::vector<Dict> candidates;
    for (const Value& v : host.roster()) {
        if (!v.is_dict()) continue;
        Dict p = v.as_dict();
        if (p.empty() || people::is_person_vacant(p) || people::is_person_deceased(p) ||
            p.get_string("member_post") == RIVAL_DUELIST_POST)
            continue;
        candidates.push_back(p);
    }
    // After two encounters in a row the last actor is left out, but only if somebody else can go.
    // The defaults -1 and -999 differ so that a person without a number never matches a missing
    // last actor.
    if (stored_or(state, "xunyuan_actor_streak", 0) >= XUNYUAN_ACTOR_STREAK_LIMIT &&
        candidates.size() >= 2) {
        const int64_t last = stored_or(state, "xunyuan_last_actor_registry_no", -1);
        std::erase_if(candidates,
                      [last](const Dict& p) { return p.get_int("registry_no", -999) == last; });
    }
    // Also keeps the index range below from ending at -1.
    if (candidates.empty()) return leader;
    return candidates[static_cast<size_t>(
        host.rng().randi_range(0, static_cast<int64_t>(candidates.size()) - 1))];
}

// Someone without a non-negative registry number leaves the streak as it was. A different person
// restarts it at 1, because this encounter already counts.
void remember_xunyuan_actor(Dict state, const Dict& person) {
    const Value* no = person.find("registry_no");
    if (!no || !no->is_number() || no->as_int(-1) < 0) return;
    const int64_t r = no->as_int(-1);
    if (stored_or(state, "xunyuan_last_actor_registry_no", -1) == r) {
        add_one(state, "xunyuan_actor_streak");
    } else {
        state.set("xunyuan_last_actor_registry_no", r);
        state.set("xunyuan_actor_streak", 1);
    }
}

double xunyuan_dao_heart_factor(const Dict& person, people::PeopleHost* people_host) {
    if (person.empty()) return 1.0;
    const double heart = static_cast<double>(people::effective_initiative(person, people_host));
    const int64_t expected = people::expected_mental_stat_for_level(
        people::current_small_level(person), person.get_int("mentorship_index", 0),
        people::is_leader_person(person, people_host));
    // The floor of 1 prevents division by zero. A heart of 55 against an expected 50 gives 1.1
    // before the clamp.
    const double factor = heart / static_cast<double>(std::max<int64_t>(1, expected));
    return std::clamp(factor, XUNYUAN_DAO_HEART_FACTOR_MIN, XUNYUAN_DAO_HEART_FACTOR_MAX);
}

// ---------------------------------------------------------------- the roll

XunyuanRollPlan plan_xunyuan_roll(XunyuanFlowHost& host, const Dict& person) {
    // Planning writes to the state: the upkeep must finish before the counters are read below, or
    // the plan would use missing or stale intervals.
    Dict state = host.state();
    SeededRandom& rng = host.rng();
    ensure_xunyuan_rarity_pity_state(state, rng);
    const bool can_recruit = host.can_recruit_more_members();
    if (!stored(state, "xunyuan_next_recruit_interval"))
        state.set("xunyuan_next_recruit_interval",
                  rng.randi_range(XUNYUAN_RECRUIT_MIN_INTERVAL, XUNYUAN_RECRUIT_MAX_INTERVAL));
    // Draws made while no seat is free do not build up recruit pity; the count starts over once
    // one opens.
    if (!can_recruit) state.set("xunyuan_since_recruit", 0);
    // Must follow the recruit upkeep, because it compares against the recruit interval and
    // counter.
    ensure_xunyuan_equipment_pity_state(state, rng, can_recruit);

    // A negative count means the intro phase is over; 0 or more means it still runs.
    const int64_t intro = stored_or(state, "xunyuan_intro_draw_count", -1);
    const int64_t since_equipment = stored_or(state, "xunyuan_since_equipment", 0);
    const int64_t equipment_interval = stored_or(state, "xunyuan_next_equipment_interval", 5);
    const int64_t since_recruit = stored_or(state, "xunyuan_since_recruit", 0);
    const int64_t recruit_interval = stored_or(state, "xunyuan_next_recruit_interval", 10);
    const int64_t since_orange = stored_or(state, "xunyuan_since_orange_rarity", 0);
    const int64_t orange_interval = stored_or(state, "xunyuan_next_orange_interval", 10);
    const int64_t since_red = stored_or(state, "xunyuan_since_red_rarity", 0);
    const int64_t red_interval = stored_or(state, "xunyuan_next_red_interval", 30);

    XunyuanRollPlan plan;
    plan.can_recruit = can_recruit;
    plan.intro_due = can_recruit && intro >= 0;
    // The counter holds draws already made, hence the minus 1: with interval 5 and since 4, this
    // roll is the fifth and is forced.
    plan.equipment_forced = !plan.intro_due && since_equipment >= equipment_interval - 1;
    // The intro recruit beats equipment, and equipment beats the ordinary recruit interval, so
    // both flags are never set together.
    plan.recruit_forced =
        plan.intro_due || (can_recruit && intro < 0 && since_recruit >= recruit_interval - 1 &&
                           !plan.equipment_forced);
    plan.red_forced = since_red >= red_interval - 1;
    plan.orange_forced = since_orange >= orange_interval - 1;
    const bool equipment_forced = plan.equipment_forced;
    const bool recruit_forced = plan.recruit_forced;
    const bool red_forced = plan.red_forced;
    // Both due on the next draw: orange now, so red can come on the next one.
    if (!red_forced && since_orange >= 5 && orange_interval - since_orange == 2 &&
        red_interval - since_red == 2)
        plan.orange_forced = true;
    // For example, orange at 6 of 8 and red at 18 of 20 both have 2 left, so orange is forced one
    // roll early and red follows at 19.
    const bool orange_forced = plan.orange_forced;

    // A reference, so later additions land in the returned plan. Its can_recruit entry carries
    // recruit_forced, while plan.can_recruit keeps whether a seat is free.
    Dict& context = plan.context;
    context = Dict{
        {"person", Value(person)},
        {"roster_count", static_cast<int64_t>(host.roster().size())},
        {"sect_stage", static_cast<int64_t>(host.sect_stage())},
        {"last_type_id", state.get_string("xunyuan_last_type_id")},
        {"same_type_streak", stored_or(state, "xunyuan_same_type_streak", 0)},
        {"last_rarity", stored_or(state, "xunyuan_last_rarity", 0)},
        {"same_rarity_streak", stored_or(state, "xunyuan_same_rarity_streak", 0)},
        {"equipment_streak", stored_or(state, "xunyuan_equipment_streak", 0)},
        {"heaven_line_cooldown", stored_or(state, "xunyuan_heaven_line_cooldown", 0)},
        {"dao_heart_factor", xunyuan_dao_heart_factor(person, host.people_host())},
        {"can_recruit", recruit_forced},
        {"equipment_only", equipment_forced},
        {"exclude_equipment", !equipment_forced},
    };
    // The boost begins with since_red at 19, giving 1 + 1 × 0.35 = 1.35; at 25 it is 1 + 7 × 0.35
    // = 3.45. A forced red needs no weight.
    if (since_red >= XUNYUAN_RED_RARITY_SOFT_START - 1 && !red_forced)
        context.set("rarity_weight_multipliers",
                    Dict{{"6", 1.0 + static_cast<double>(since_red - 18) *
                                         XUNYUAN_RED_RARITY_SOFT_WEIGHT_STEP}});
    if (recruit_forced) context.set("forced_type_id", RECRUIT_TYPE_ID);
    int64_t& min_rarity = plan.min_rarity;
    min_rarity = red_forced      ? XUNYUAN_RED_RARITY_MIN
                 : orange_forced ? XUNYUAN_ORANGE_RARITY_MIN
                                 : 1;
    // A forced recruit drops the rarity demand, so a due orange or red waits for a later roll.
    if (recruit_forced) min_rarity = 1;
    const bool exact = !recruit_forced && (red_forced || orange_forced);
    // Red wins when both are due. A forced orange asks for exactly 5, not for 5 or better.
    if (exact) context.set("exact_rarity", red_forced ? int64_t{6} : int64_t{5});
    context.set("cycle_seen_ids", stored_ids(state, "xunyuan_cycle_seen_ids"));
    return plan;
}

Dict roll_xunyuan_template(XunyuanFlowHost& host, const Dict& person) {
    XunyuanRollPlan plan = plan_xunyuan_roll(host, person);
    Dict state = host.state();
    SeededRandom& rng = host.rng();
    Dict& context = plan.context;
    // Read before the fallback below can erase the key.
    const bool exact = context.has("exact_rarity");
    // Read after planning, which may have reset the recruit counter.
    const int64_t intro = stored_or(state, "xunyuan_intro_draw_count", -1);
    const int64_t since_recruit = stored_or(state, "xunyuan_since_recruit", 0);
    const Array recent = stored_ids(state, "xunyuan_recent_template_ids");
    Dict tpl = roll_template(host.rules(), recent, plan.min_rarity, context);
    if (tpl.empty() && plan.equipment_forced && exact) {
        // No equipment story of the due rarity: any equipment story, the rarity pity kept.
        context.erase("exact_rarity");
        tpl = roll_template(host.rules(), recent, 1, context);
        if (!tpl.empty()) tpl.set("defer_rarity_pity", true);
    }
    // Returning here leaves the draw counters unadvanced, so whatever was forced is still due on
    // the next roll.
    if (tpl.empty()) return tpl;

    // Goes by the type actually drawn, not by whether the plan forced it.
    const bool recruit_drawn = template_type_id(tpl) == RECRUIT_TYPE_ID;
    if (plan.can_recruit) {
        if (recruit_drawn) {
            state.set("xunyuan_since_recruit", 0);
            state.set("xunyuan_next_recruit_interval",
                      rng.randi_range(XUNYUAN_RECRUIT_MIN_INTERVAL, XUNYUAN_RECRUIT_MAX_INTERVAL));
        } else {
            state.set("xunyuan_since_recruit", since_recruit + 1);
        }
    }
    // A recruit ends the intro phase; other draws count up and stop at 3.
    if (intro >= 0)
        state.set("xunyuan_intro_draw_count", recruit_drawn ? -1 : std::min<int64_t>(3, intro + 1));
    remember_xunyuan_template_roll(state, rng, tpl);
    return tpl;
}

void remember_xunyuan_template_roll(Dict state, SeededRandom& rng, const Dict& tpl) {
    if (tpl.empty()) return;
    const std::string id = tpl.get_string("id");
    Array seen = stored_ids(state, "xunyuan_cycle_seen_ids");
    // A cycle reset removes the listed ids first, so that the template just drawn is added back
    // afterwards and counts as seen in the new cycle.
    if (tpl.get_bool("selection_cycle_reset", false))
        for (const Value& v : tpl.get_array("selection_cycle_ids"))
            while (seen.erase(v)) {
            }
    if (!seen.has(Value(id))) seen.push_back(id);
    state.set("xunyuan_cycle_seen_ids", seen);

    // Newest first without repeats: drawing b after a, b, c gives b, a, c.
    Array recent = stored_ids(state, "xunyuan_recent_template_ids");
    while (recent.erase(Value(id))) {
    }
    recent.insert(0, id);
    state.set("xunyuan_recent_template_ids", recent.slice(0, XUNYUAN_RECENT_HISTORY_LIMIT));

    const std::string type = template_type_id(tpl);
    if (type == state.get_string("xunyuan_last_type_id")) {
        add_one(state, "xunyuan_same_type_streak");
    } else {
        state.set("xunyuan_last_type_id", type);
        state.set("xunyuan_same_type_streak", 1);
    }

    // Other types count the cooldown down by one per draw, stopping at 0.
    if (type == "heaven_line") {
        state.set("xunyuan_heaven_line_cooldown",
                  static_cast<int64_t>(XUNYUAN_HEAVEN_LINE_COOLDOWN));
    } else if (int64_t cooldown = stored_or(state, "xunyuan_heaven_line_cooldown", 0);
               cooldown > 0) {
        state.set("xunyuan_heaven_line_cooldown", cooldown - 1);
    }

    if (template_is_equipment(tpl)) {
        add_one(state, "xunyuan_equipment_streak");
        state.set("xunyuan_since_equipment", 0);
        // Left empty so that the next plan draws it once the recruit interval is known and can be
        // avoided.
        state.erase("xunyuan_next_equipment_interval");
    } else {
        state.set("xunyuan_equipment_streak", 0);
        add_one(state, "xunyuan_since_equipment");
    }

    // Must precede the increments below: add_one would create a missing counter at 1, and the
    // older shared count would then never seed it.
    ensure_xunyuan_rarity_pity_state(state, rng);

    const int64_t rarity = tpl.has("rarity") ? tpl.get_int("rarity", 1) : 1;
    if (rarity == stored_or(state, "xunyuan_last_rarity", 0)) {
        add_one(state, "xunyuan_same_rarity_streak");
    } else {
        state.set("xunyuan_last_rarity", rarity);
        state.set("xunyuan_same_rarity_streak", 1);
    }

    // These draws leave both rarity counters alone, so a due rarity remains due.
    if (type == RECRUIT_TYPE_ID || tpl.get_bool("defer_rarity_pity", false)) return;
    // Only an exact 5 resets orange. A 6 resets red but adds one to the orange counter.
    if (rarity == XUNYUAN_ORANGE_RARITY_MIN) {
        state.set("xunyuan_since_orange_rarity", 0);
        state.set("xunyuan_next_orange_interval",
                  rng.randi_range(XUNYUAN_ORANGE_MIN_INTERVAL, XUNYUAN_ORANGE_MAX_INTERVAL));
    } else {
        add_one(state, "xunyuan_since_orange_rarity");
    }
    if (rarity >= XUNYUAN_RED_RARITY_MIN) {
        state.set("xunyuan_since_red_rarity", 0);
        state.set("xunyuan_next_red_interval",
                  rng.randi_range(XUNYUAN_RED_MIN_INTERVAL, XUNYUAN_RED_MAX_INTERVAL));
    } else {
        add_one(state, "xunyuan_since_red_rarity");
    }
}

}  // namespace veltmar::xunyuan
