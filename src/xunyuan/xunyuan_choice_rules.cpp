/*
 * Prices the choices of an encounter, decides whether a person may take one, and turns a taken
 * choice into a result record. resolve_choice settles a choice in one call; a fight is split into
 * begin_battle_choice, whose pending result the caller hands to finish_battle_choice together with
 * the outcome. Both ways meet in apply_choice_cost, apply_effects and rebalance_paid_funds_return,
 * which work in that order on the same result. A Dict passed by value still shares its record, so
 * what these helpers write to state, person and result reaches the caller.
 */
#include "xunyuan/xunyuan_choice_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/int_math.h"
#include "core/spirit_stone.h"
#include "people/lifespan_rules.h"
#include "people/person_rules.h"
#include "people/resource_rules.h"
#include "xunyuan/xunyuan_detail_rules.h"
#include "xunyuan/xunyuan_effect_rules.h"
#include "xunyuan/xunyuan_enemy_rules.h"
#include "xunyuan/xunyuan_equipment_rules.h"
#include "xunyuan/xunyuan_host.h"
#include "xunyuan/xunyuan_result_rules.h"
#include "xunyuan/xunyuan_roll_rules.h"
#include "xunyuan/xunyuan_text_rules.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"

namespace veltmar::xunyuan {

namespace {

// Indexed by rarity 1 to 6 less one; the table below is indexed by realm 0 to 7. Both look-ups
// clamp first, so a change of length needs the matching clamp changed too.
constexpr std::array<double, 6> COST_RARITY_FACTOR = {0.6, 0.75, 0.9, 1.0, 1.15, 1.3};
constexpr std::array<int64_t, 8> EQUIPMENT_BASE_PRICE = {2400,   7200,   15000,  40000,
                                                         100000, 220000, 450000, 800000};

double kind_price_factor(std::string_view kind) {
    static constexpr std::pair<std::string_view, double> FACTORS[] = {
        {"artifact", 1.0},     {"martial_art", 1.1}, {"armor", 1.2}, {"crown", 1.3},
        {"heart_mirror", 1.4}, {"talisman", 1.5},    {"boots", 1.6}, {"accessory", 1.7}};
    for (const auto& [k, f] : FACTORS)
        if (k == kind) return f;
    // An unlisted kind is priced like an artifact.
    return 1.0;
}

std::string lifespan_reason(int64_t years) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "剩余寿元不足，献出%lld年后需至少保留1年寿元",
                  static_cast<long long>(years));
    return buf;
}

// True only for a choice that costs lifespan and that the person can't pay; other choices pass
// without a look at the person's age.
bool lifespan_refused(XunyuanHost& host, const Dict& person, const Dict& choice) {
    return choice.get_bool("lifespan_cost", false) &&
           !lifespan_choice_available(host, person, choice);
}

bool opposite_gender_refused(const Dict& person, const Dict& tpl, const Dict& choice) {
    return choice.get_bool("requires_opposite_gender", false) &&
           !is_opposite_gender_choice(person, tpl);
}

Dict battle_of(const Dict& choice) {
    return choice.get_dict("effects").get_dict("battle");
}

}  // namespace

// The price follows the funds reward of the same rarity, so a change to the rewards moves the
// costs with it. With a linked reward of 1000, "medium" at rarity 5 gives 1000 × 0.65 × 1.15 =
// 747.5 before spirit_stone_value. Any other tier text costs 0, while a known tier costs at least
// 100.
int64_t funds_cost_amount(XunyuanHost& host, const Dict& person, int64_t rarity,
                          std::string_view cost_tier) {
    std::string_view scale;
    double ratio = 0.0;
    if (cost_tier == "low")
        scale = "small_reward", ratio = 0.45;
    else if (cost_tier == "medium")
        scale = "medium_reward", ratio = 0.65;
    else if (cost_tier == "high")
        scale = "large_reward", ratio = 0.85;
    else
        return 0;
    double linked = static_cast<double>(funds_amount(host, person, rarity, scale));
    // The clamp covers just this factor; funds_amount has already been given the rarity as it
    // came.
    double factor = COST_RARITY_FACTOR[static_cast<size_t>(std::clamp<int64_t>(rarity, 1, 6) - 1)];
    return std::max<int64_t>(100, spirit_stone_value(linked * ratio * factor));
}

int64_t equipment_encounter_price(const Dict& person, std::string_view kind) {
    int64_t realm = std::clamp<int64_t>(person.get_int("jianghu_level_index", 0), 0, 7);
    double price = static_cast<double>(EQUIPMENT_BASE_PRICE[static_cast<size_t>(realm)]) *
                   kind_price_factor(kind);
    // Rounded to whole hundreds: boots at realm 0 are 2400 × 1.6 = 3840, which becomes 3800.
    return std::max<int64_t>(100, round_to_int(price / 100.0) * 100);
}

// The first kind, in the order of equipment_kind_type_ids, that qualifies sets the whole price;
// later kinds add nothing. At realm 2 armor costs 15000 × 1.2 = 18000, and 72000 at tier 3.
int64_t equipment_choice_funds_cost(const Dict& choice, const Dict& person) {
    Dict effects = choice.get_dict("effects");
    // Acts as a switch: a value above 0 turns the price on, but the amount itself is not charged.
    bool fixed = choice.get_float("equipment_fixed_cost", 0.0) > 0.0;
    for (const EquipmentKindType& k : equipment_kind_type_ids()) {
        const Value* effect = effects.find(k.kind);
        if (!effect) continue;
        int tier = effect->is_dict() ? equipment_xunyuan_choice_tier(*effect) : 0;
        // Tested before the fixed flag, so a tier 3 effect costs four times the price even in a
        // fixed-cost choice.
        if (tier == 3) return 4 * equipment_encounter_price(person, k.kind);
        if (fixed || tier == 2) return equipment_encounter_price(person, k.kind);
    }
    // A fixed-cost choice that names no equipment kind still costs something: the artifact price.
    return fixed ? equipment_encounter_price(person, "artifact") : 0;
}

int64_t choice_funds_cost(XunyuanHost& host, const Dict& person, const Dict& tpl,
                          const Dict& choice) {
    // An equipment price replaces the cost tier; the two are not added up.
    int64_t equipment = equipment_choice_funds_cost(choice, person);
    if (equipment > 0) return equipment;
    std::string cost = choice.get_string("cost", "none");
    // A video choice takes no spirit stones; see is_video_choice.
    if (cost.empty() || cost == "none" || cost == "ad") return 0;
    return funds_cost_amount(host, person, tpl.get_int("rarity", 1), cost);
}

int64_t choice_jade_cost(const Dict& choice) {
    return std::max<int64_t>(0, choice.get_int("jade_cost", 0));
}

Dict paid_equipment_choice(XunyuanHost& host, const Dict& tpl, const Dict& choice) {
    return template_is_equipment(tpl) ? host.paid_choice(tpl, choice) : choice;
}

int64_t remaining_lifespan_total(XunyuanHost& host, const Dict& person) {
    return people::effective_lifespan(person, host.people_host());
}

bool lifespan_choice_available(XunyuanHost& host, const Dict& person, const Dict& choice) {
    if (!choice.get_bool("lifespan_cost", false)) return true;
    if (people::is_person_deceased(person)) return false;
    int64_t cost = host.lifespan_choice_cost(person);
    // Compared in months, with one year kept over after paying. For a lifespan of 100 years and a
    // cost of 10, 1200 less the age must be at least 132, so the person may be at most 1068 months
    // old.
    return remaining_lifespan_total(host, person) * 12 - people::person_age_months(person) >=
           (cost + 1) * 12;
}

// A non-empty single encounter wins over the list. From the list the first non-empty entry is
// taken whether or not it states a gender, so later entries do not count.
Dict first_gendered_encounter(const Dict& tpl) {
    Dict encounter = tpl.get_dict("encounter");
    if (!encounter.empty()) return encounter;
    for (const Value& v : tpl.get_array("encounters"))
        if (const Dict* d = v.if_dict(); d && !d->empty()) return *d;
    return Dict();
}

// A gender that normalizes to empty, on either side, answers false; a choice that requires the
// opposite gender is then refused rather than let through.
bool is_opposite_gender_choice(const Dict& person, const Dict& tpl) {
    std::string actor = normalized_gender(person.get_string("gender"));
    if (actor.empty()) return false;
    Dict encounter = first_gendered_encounter(tpl);
    if (encounter.empty()) return false;
    std::string other = normalized_gender(encounter.get_string("gender"));
    return !other.empty() && other != actor;
}

bool choice_has_battle(const Dict& choice) {
    return choice.get_dict("effects").has("battle");
}

bool is_video_choice(const Dict& choice) {
    return choice.get_bool("ad", false) || choice.get_string("cost") == "ad";
}

// Only compares and deducts nothing, so it can be asked repeatedly. The funds and jade are each
// tested against the state, the lifespan and gender against the person.
bool choice_available(XunyuanHost& host, const Dict& state, const Dict& person, const Dict& tpl,
                      const Dict& choice) {
    if (lifespan_refused(host, person, choice)) return false;
    if (opposite_gender_refused(person, tpl, choice)) return false;
    int64_t funds = choice_funds_cost(host, person, tpl, choice);
    if (funds > 0 && funds > state.get_int("funds", 0)) return false;
    int64_t jade = choice_jade_cost(choice);
    if (jade > 0 && jade > state.get_int("recruit_jade", 0)) return false;
    return true;
}

// Choices the person can't take are shown as well; choice_unavailable_reason supplies the text for
// them.
bool choice_visible(XunyuanHost&, const Dict&, const Dict&, const Dict&, const Dict&) {
    return true;
}

std::string choice_unavailable_reason(XunyuanHost& host, const Dict& state, const Dict& person,
                                      const Dict& tpl, const Dict& choice) {
    // Asked first because this text carries the number of years, which choice_available does not
    // return.
    if (lifespan_refused(host, person, choice))
        return lifespan_reason(host.lifespan_choice_cost(person));
    if (choice_available(host, state, person, tpl, choice)) return {};
    if (opposite_gender_refused(person, tpl, choice)) return "仅限异性合参";
    int64_t funds = choice_funds_cost(host, person, tpl, choice);
    if (funds > 0 && funds > state.get_int("funds", 0)) return "灵石不足";
    // Reached by elimination: lifespan, gender and funds are ruled out above, which leaves jade. A
    // new refusal in choice_available needs its own branch before this line, or it would be
    // reported as a lack of jade.
    return "玄晶不足";
}

std::string choice_cost_text(XunyuanHost& host, const Dict& person, const Dict& tpl,
                             const Dict& choice) {
    // A lifespan cost shows this text alone, without the years or other amounts.
    if (choice.get_bool("lifespan_cost", false)) return "消耗寿命";
    std::string text;
    if (int64_t funds = choice_funds_cost(host, person, tpl, choice); funds > 0)
        text = "灵石 " + formatted_resource_value(funds);
    if (int64_t jade = choice_jade_cost(choice); jade > 0)
        text += (text.empty() ? "" : " / ") + std::string("玄晶 ") + formatted_resource_value(jade);
    return text;
}

// Charges without testing what the person or the sect can afford, so choice_available has to be
// asked beforehand. Each charge is also written to the result, for display and for the later
// balancing.
void apply_choice_cost(XunyuanHost& host, Dict state, Dict person, const Dict& tpl,
                       const Dict& choice, Dict result) {
    if (choice.get_bool("lifespan_cost", false)) {
        int64_t cost = host.lifespan_choice_cost(person);
        // Read before the sacrifice is recorded. The "after" value is then calculated from it, not
        // read again: 100 years with a cost of 10 is logged as 100, 90 and -10.
        int64_t before = remaining_lifespan_total(host, person);
        person.set("lifespan_sacrificed",
                   std::max<int64_t>(0, person.get_int("lifespan_sacrificed", 0)) + cost);
        result.set("lifespan_cost", cost);
        result_list(result, "stat_changes")
            .push_back(Dict{{"kind", "lifespan"},
                            {"stat", "lifespan"},
                            {"label", "寿元（年）"},
                            {"before", before},
                            {"after", before - cost},
                            {"delta", -cost},
                            {"source", "choice_cost"}});
    }
    if (int64_t funds = choice_funds_cost(host, person, tpl, choice); funds > 0)
        people::adjust_resource(state, "funds", -funds, result, "choice_cost");
    if (int64_t jade = choice_jade_cost(choice); jade > 0) {
        people::adjust_resource(state, "recruit_jade", -jade, result, "choice_cost");
        host.increment_task_spent_resource("recruit_jade", jade);
    }
}

// Gives a choice a stable name for the memory of known outcomes: the story source if there is one,
// else its place, such as "id/node/1" for the second choice of a node. The place is found by
// comparing contents, so a copy that differs from the template's choice has no match, and of two
// equal choices the first is taken. Callers treat an empty key as nothing to remember.
std::string attribute_choice_key(const Dict& tpl, const Dict& choice) {
    std::string id = tpl.get_string("id");
    std::string source = choice.get_string("story_source");
    if (!source.empty()) return id + "/" + source;
    const Value* nodes = tpl.find("nodes");
    if (!nodes || !nodes->is_dict()) return {};
    for (const auto& entry : nodes->as_dict()) {
        Array choices = entry.second.as_dict().get_array("choices");
        for (size_t i = 0; i < choices.size(); ++i)
            if (const Dict* c = choices[i].if_dict(); c && *c == choice)
                return id + "/" + entry.first + "/" + std::to_string(i);
    }
    return {};
}

void remember_attribute_choice(Dict state, const Dict& tpl, const Dict& choice,
                               std::string_view outcome) {
    std::string key = attribute_choice_key(tpl, choice);
    if (key.empty()) return;
    // A choice that leads on to another node is remembered only for a loss, since resolve_choice
    // and a won fight pass on without that being its final outcome.
    if (choice.has("next") && outcome != "loss") return;
    // The containers are created and stored first, because the write at the end must land in the
    // record held by the state and not in a temporary one.
    if (!state.get("xunyuan_known_attribute_choices").is_dict())
        state.set("xunyuan_known_attribute_choices", Dict());
    Dict memory = state.get_dict("xunyuan_known_attribute_choices");
    if (!memory.get(key).is_dict()) memory.set(key, Dict());
    memory.get_dict(key).set(outcome, true);
}

// The gain is shown only once the same choice has been taken directly before; fights never show
// it. Only the first recognised stat is reported: a gain of 3 with a multiplier of 2 reads "+6",
// and a first gain of 0 or less ends the search with no note.
std::string known_attribute_note(const Dict& state, const Dict& tpl, const Dict& choice,
                                 int64_t multiplier) {
    if (choice_has_battle(choice)) return {};
    std::string key = attribute_choice_key(tpl, choice);
    if (key.empty()) return {};
    if (!state.get_dict("xunyuan_known_attribute_choices").get_dict(key).get_bool("direct", false))
        return {};
    for (const auto& entry : choice.get_dict("effects").get_dict("stats")) {
        if (!is_stat_key(entry.first)) continue;
        double factor = entry.second.is_number() ? entry.second.as_float() : 1.0;
        int64_t gain = stat_gain(tpl.get_int("rarity", 1), factor);
        if (gain <= 0) return {};
        return "(" + stat_label(entry.first) + "+" +
               std::to_string(gain * std::max<int64_t>(1, multiplier)) + ")";
    }
    return {};
}

// Lifts a small funds reward to at least 65% of what was paid. Having paid 1000 and won 300, the
// floor is 650; with tier rewards of 100, 400, 900 and 2000 and a multiplier of 1 the target is
// 900, so 600 is added. It reads the rows of the result, so it must run after both the costs and
// the effects are in.
void rebalance_paid_funds_return(XunyuanHost& host, Dict state, Dict result) {
    int64_t paid = 0, rewarded = 0;
    for (const Value& v : result.get_array("resource_changes")) {
        Dict row = v.as_dict();
        if (row.get_string("resource") != "funds") continue;
        int64_t delta = row.get_int("delta", 0);
        // Deltas of payments are negative, so subtracting them makes paid a positive sum. Funds
        // lost through effects have another source and are left out.
        if (delta < 0 && row.get_string("source") == "choice_cost") paid -= delta;
        if (delta > 0) rewarded += delta;
    }
    if (state.get_bool("_auto_xunyuan_resolving", false)) {
        // During automatic resolution the comparison uses the normal reward kept in the result,
        // not the sum of its rows.
        Dict full = result.get_dict("_auto_normal_resource_rewards");
        if (full.has("funds")) rewarded = full.get_int("funds", 0);
    }
    // A choice that returned no funds at all gets no top-up; nor does one that cost none.
    if (paid <= 0 || rewarded <= 0) return;
    int64_t floor = static_cast<int64_t>(std::ceil(static_cast<double>(paid) * 0.65));
    if (rewarded >= floor) return;
    int64_t target = floor;
    std::array<std::optional<int64_t>, 4> tiers = {
        host.progress_funds_reward("tiny_reward"), host.progress_funds_reward("small_reward"),
        host.progress_funds_reward("medium_reward"), host.progress_funds_reward("large_reward")};
    // If even one tier is unknown, the target stays at the bare floor.
    if (std::all_of(tiers.begin(), tiers.end(), [](const auto& t) { return t.has_value(); })) {
        int64_t multiplier = std::max<int64_t>(1, host.funds_reward_multiplier());
        // The large tier is the fallback when none reaches the floor. The loop takes the first
        // that does, so the order from tiny to large matters.
        target = *tiers[3] * multiplier;
        for (const auto& t : tiers)
            if (*t * multiplier >= floor) {
                target = *t * multiplier;
                break;
            }
        // Keeps the adjustment below from being negative when the largest tier lies under the
        // reward already given.
        target = std::max(target, rewarded);
    }
    people::adjust_resource(state, "funds", target - rewarded, result, "balanced_return");
}

std::string battle_outcome_seed(const Dict& tpl, const Dict& choice) {
    // The catalogue graded the outcome with this very text; a template without an id (never
    // one of the catalogue's) seeds by its name.
    if (!tpl.get_string("id").empty())
        return xunyuan_catalog::battle_outcome_seed_text(tpl, choice);
    // A shallow copy is enough, as only the top-level id is set; the caller's template keeps its
    // own.
    Dict named = tpl.duplicate(false);
    std::string name = tpl.get_string("name");
    named.set("id", name.empty() ? std::string("battle") : name);
    return xunyuan_catalog::battle_outcome_seed_text(named, choice);
}

Dict resolve_choice(XunyuanHost& host, Dict state, Dict person, const Dict& tpl,
                    const Dict& choice) {
    if (lifespan_refused(host, person, choice)) {
        // Returned before anything is charged or applied, with "blocked" set and the reason as
        // summary. Only the lifespan is tested here.
        Dict blocked = empty_result(tpl, choice);
        blocked.set("blocked", true);
        blocked.set("summary", choice_unavailable_reason(host, state, person, tpl, choice));
        return blocked;
    }
    // Taken before the cost and the effects, since finalize_result needs the person as they were.
    Dict before = actor_snapshot(host, person);
    Dict result = empty_result(tpl, choice);
    result.set("before_snapshot", before);
    apply_choice_cost(host, state, person, tpl, choice, result);
    apply_effects(host, state, person, tpl, choice.get_dict("effects"), result, false);
    remember_attribute_choice(state, tpl, choice, "direct");
    rebalance_paid_funds_return(host, state, result);
    return finalize_result(host, person, tpl, choice, result, before);
}

// Charges nothing and leaves the state alone: a fight is paid for in finish_battle_choice, and
// only when won. The returned result is marked pending and carries the enemy, the allies and the
// snapshot that the second step needs.
Dict begin_battle_choice(XunyuanHost& host, Dict /*state*/, Dict person, const Dict& tpl,
                         const Dict& choice) {
    Dict before = actor_snapshot(host, person);
    Dict result = empty_result(tpl, choice);
    result.set("before_snapshot", before);
    Dict battle = battle_of(choice);
    Dict enemy = make_battle_enemy_person(host, person, tpl.get_int("rarity", 1), battle);
    Array allies;
    if (battle.get_bool("ally_encounter", false)) {
        Dict ally = xunyuan_encounter_person(host, tpl);
        // An ally who shares the enemy's name is left out, so one name does not stand on both
        // sides.
        if (ally.get_string("name") != enemy.get_string("name")) {
            ally.set("registry_no", -920001);
            allies.push_back(ally);
        }
    }
    int64_t player_power = before.get_int("battle_power", 0);
    // Allies count on the player's side: a snapshot power of 500 and an ally of 200 make 700.
    for (const Value& a : allies) player_power += host.sect_battle_power(a.as_dict());
    int64_t enemy_power = host.sect_battle_power(enemy);
    std::string name = battle.get_string("enemy_name");
    if (name.empty()) name = enemy.get_string("name", "拦路修士");
    result.set("battle", Dict{{"enemy_name", name},
                              {"enemy_stats", enemy_stat_summary(enemy, enemy_power)},
                              {"enemy_person", enemy},
                              {"allies", allies},
                              {"player_power", player_power},
                              {"enemy_power", enemy_power},
                              {"pending", true},
                              {"won", false}});
    return result;
}

Dict finish_battle_choice(XunyuanHost& host, Dict state, Dict person, const Dict& tpl,
                          const Dict& choice, const Dict& pending_result, bool won) {
    // The snapshot from the start of the fight is preferred, so changes made to the person since
    // then still show in the comparison; a new one is taken only if none was stored.
    Dict before = pending_result.get_dict("before_snapshot");
    if (before.empty()) before = actor_snapshot(host, person);
    // A deep copy, so the pending result of the caller stays as it was. The battle record fetched
    // below belongs to this copy, and setting its fields updates the result.
    Dict result = pending_result.duplicate(true);
    if (!result.get("battle").is_dict()) result.set("battle", Dict());
    Dict battle = result.get_dict("battle");
    Dict enemy = battle.get_dict("enemy_person");
    std::string name = battle_of(choice).get_string("enemy_name");
    if (name.empty()) name = battle.get_string("enemy_name");
    if (name.empty()) name = enemy.get_string("name");
    if (name.empty()) name = "拦路修士";
    battle.set("enemy_name", name);
    // Without a stored enemy, the stats and power from the pending result are kept.
    if (!enemy.empty()) {
        int64_t enemy_power = host.sect_battle_power(enemy);
        battle.set("enemy_stats", enemy_stat_summary(enemy, enemy_power));
        battle.set("enemy_power", enemy_power);
    }
    // Worked out again from the person as they are now, not from the snapshot used at the start.
    int64_t player_power = host.sect_battle_power(person);
    for (const Value& a : battle.get_array("allies"))
        player_power += host.sect_battle_power(a.as_dict());
    battle.set("player_power", player_power);
    battle.set("pending", false);
    battle.set("won", won);

    // A lost fight costs nothing. A win is paid for even when the story goes on, so this stands
    // before the early return.
    if (won) apply_choice_cost(host, state, person, tpl, choice, result);
    // A win that leads to another node grants no reward here and is not remembered; the result
    // closes with the cost alone.
    if (won && choice.has("next"))
        return finalize_result(host, person, tpl, choice, result, before);

    Dict stored = battle_of(choice).get_dict(won ? "win" : "loss");
    // The seed is made from the template and the choice, so it does not depend on the person or on
    // who won.
    Dict outcome = host.battle_outcome_reward(tpl, stored, won, battle_outcome_seed(tpl, choice));
    apply_effects(host, state, person, tpl, outcome, result, false);
    remember_attribute_choice(state, tpl, choice, won ? "win" : "loss");
    rebalance_paid_funds_return(host, state, result);
    return finalize_result(host, person, tpl, choice, result, before);
}

}  // namespace veltmar::xunyuan
