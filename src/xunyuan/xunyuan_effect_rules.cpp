/*
 * Turns the effects record of an encounter into changes on the person and the state, and logs them
 * in the result. apply_effects walks the record; when it holds a duel, resolve_battle builds the
 * opponent, compares powers and calls apply_effects again with the winning or losing branch. Dict
 * and Array arguments are passed by value yet written to, so the code relies on copies sharing
 * their contents. Equipment is not put on the person here: a grant adds a row that waits for a
 * later decision.
 */
#include "xunyuan/xunyuan_effect_rules.h"

#include <algorithm>
#include <cmath>

#include "core/int_math.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/resource_rules.h"
#include "xunyuan/xunyuan_enemy_rules.h"
#include "xunyuan/xunyuan_equipment_rules.h"
#include "xunyuan/xunyuan_host.h"
#include "xunyuan/xunyuan_result_rules.h"
#include "xunyuan/xunyuan_roll_rules.h"
#include "xunyuan/xunyuan_text_rules.h"

namespace veltmar::xunyuan {

namespace {

constexpr int64_t LARGEST_GAIN[6] = {1, 1, 1, 1, 2, 3};

// Zero and losses pass through unscaled, and a multiplier below 1 counts as 1: a gain of 3 with
// multiplier 0 stays 3, and -1 with multiplier 5 stays -1.
int64_t multiplied(int64_t amount, int64_t multiplier) {
    return amount > 0 ? amount * std::max<int64_t>(1, multiplier) : amount;
}

}  // namespace

int64_t stat_gain(int64_t rarity, double factor) {
    // The near-zero test comes first so that a tiny negative factor means no change instead of a
    // loss. At rarity 5 a factor of 0.2 gives 1 and 4.0 gives 2; a rarity outside 1 to 6 uses the
    // nearest entry.
    if (std::abs(factor) < 1e-9) return 0;
    if (factor < 0.0) return -1;
    int64_t cap = LARGEST_GAIN[std::clamp<int64_t>(rarity, 1, 6) - 1];
    return std::clamp<int64_t>(round_to_int(factor), 1, cap);
}

void apply_martial_exp(XunyuanHost& host, Dict person, int64_t rarity, const Value& exp_value,
                       Dict result) {
    int64_t amount = multiplied(martial_exp_amount(host, person, rarity, exp_value),
                                host.exp_reward_multiplier());
    if (amount <= 0) return;
    result_list(result, "exp_changes").push_back(add_exp_with_row(host, person, amount));
}

void apply_stats(XunyuanHost& host, Dict person, int64_t rarity, const Value& stats, Dict result,
                 bool /*allow_multi_stats*/, Dict state) {
    const Dict* record = stats.if_dict();
    if (!record) return;
    people::PeopleHost* ph = host.people_host();
    // Looks for the first known attribute key, which ends the call on every path below; empty and
    // unknown keys are passed over.
    for (const auto& entry : *record) {
        const std::string& key = entry.first;
        if (key.empty() || !is_stat_key(key)) continue;
        int64_t before = people::base_attribute_value(person, key, ph);
        // A value that is not a number counts as factor 1.0, a gain of 1 before the multiplier.
        double factor = entry.second.is_number() ? entry.second.as_float() : 1.0;
        int64_t gain = multiplied(stat_gain(rarity, factor), host.attribute_reward_multiplier());
        // Only gains are diverted at the cap; a loss goes on to the ordinary branch below.
        if (gain > 0 && before >= people::base_attribute_cap(person)) {
            // An attribute at its cap trains cultivation instead, or pays stones at the top.
            bool realm_capped =
                people::current_small_level(person) >= people::max_jianghu_small_level();
            bool trained = false;
            if (!realm_capped) {
                // apply_martial_exp returns nothing, so the effective experience is compared
                // around the call: if it did not move, stones are paid instead.
                int64_t effective = people::cultivation_effective_exp(person);
                apply_martial_exp(host, person, rarity, Value("small_exp"), result);
                trained = people::cultivation_effective_exp(person) != effective;
            }
            if (realm_capped || !trained) {
                int64_t funds = multiplied(funds_amount(host, person, rarity, "tiny_reward"),
                                           host.funds_reward_multiplier());
                people::adjust_resource(state, "funds", funds, result, "saturated_training");
            }
            return;
        }
        if (gain != 0) {
            // The stored number is changed, but before and after are read through
            // base_attribute_value, so the row shows the change that took hold, which the clamp
            // can make smaller than the gain. A loss on a stored 1 gives 1 again here.
            int64_t stored = std::max<int64_t>(1, person.get_int(key, 1) + gain);
            person.set(key, people::clamped_base_attribute_value(person, key, stored));
            int64_t after = people::base_attribute_value(person, key, ph);
            if (after != before)
                result_list(result, "stat_changes")
                    .push_back(Dict{{"kind", "stat"},
                                    {"stat", key},
                                    {"label", stat_label(key)},
                                    {"before", before},
                                    {"after", after},
                                    {"delta", after - before}});
        }
        // Also reached with a gain of 0, so a first known key with factor 0 uses up the record's
        // one attribute.
        return;
    }
}

void resolve_battle(XunyuanHost& host, Dict state, Dict person, const Dict& tpl, const Value& duel,
                    Dict result, bool allow_multi_stats) {
    const Dict* battle = duel.if_dict();
    if (!battle) return;
    int64_t rarity = tpl.get_int("rarity", 1);
    Dict enemy = make_battle_enemy_person(host, person, rarity, *battle);
    // Both powers are fixed before the outcome's effects run. Attributes and experience from the
    // same record already count for the player, because apply_effects handles the duel last.
    int64_t enemy_power = host.sect_battle_power(enemy);
    enemy.set("battle_power", enemy_power);
    int64_t player_power = host.sect_battle_power(person);
    bool won = player_power >= enemy_power;
    std::string name = battle->get_string("enemy_name");
    result.set("battle", Dict{{"enemy_name", name.empty() ? std::string("拦路修士") : name},
                              {"enemy_stats", enemy},
                              {"player_power", player_power},
                              {"enemy_power", enemy_power},
                              {"won", won}});
    // An outcome can hold a duel of its own; the nesting ends at a branch without a battle
    // dictionary.
    apply_effects(host, state, person, tpl, battle->get_dict(won ? "win" : "loss"), result,
                  allow_multi_stats);
}

void apply_effects(XunyuanHost& host, Dict state, Dict person, const Dict& tpl, const Dict& effects,
                   Dict result, bool allow_multi_stats) {
    int64_t rarity = tpl.get_int("rarity", 1);
    bool exact = effects.get_int("xunyuan_reward_diversification_version", 0) >= 1;
    if (const Value* funds = effects.find("funds")) {
        int64_t amount = multiplied(funds_amount(host, person, rarity, funds->str()),
                                    host.funds_reward_multiplier());
        people::adjust_resource(state, "funds", amount, result, "effect");
    }
    if (effects.has("jade") || effects.has("recruit_jade"))
        people::adjust_resource(state, "recruit_jade", jade_effect_amount(effects), result,
                                "effect");
    for (const char* key : {"formation_stone", "aptitude_jade"})
        if (const Value* v = effects.find(key))
            people::adjust_resource(state, key, resource_reward_amount(*v, exact), result,
                                    "effect");
    // Attributes go before experience, so the realm test in apply_stats sees the level before this
    // record's own martial_exp is added.
    if (const Value* stats = effects.find("stats"))
        apply_stats(host, person, rarity, *stats, result, allow_multi_stats, state);
    if (const Value* exp = effects.find("martial_exp"))
        apply_martial_exp(host, person, rarity, *exp, result);
    // The table of kinds sets the order of grants, not the record. A value that is no dictionary
    // becomes an empty effect, and the grant runs on its defaults.
    for (const EquipmentKindType& k : equipment_kind_type_ids()) {
        const Value* v = effects.find(k.kind);
        if (!v) continue;
        Dict effect = v->is_dict() ? v->as_dict() : Dict();
        int64_t compensation = 0;
        // The compensation is worked out from the item held now: cut by the realm's retention
        // first, multiplied last. It is only noted on the row; apply_item_decompose_rewards pays
        // it out.
        if (personal_item_at_current_realm_cap(person, k.kind) &&
            effect.has("current_realm_cap_exp")) {
            int64_t amount =
                martial_exp_amount(host, person, rarity, effect.get("current_realm_cap_exp"));
            compensation = multiplied(equipment_xunyuan_exp_amount(person, amount),
                                      host.exp_reward_multiplier());
        }
        Array changes = result_list(result, "item_changes");
        size_t count = changes.size();
        grant_personal_item(host, state, person, k.kind, rarity, effect, result);
        // The count taken before the grant shows whether a row was added. If so, the last row
        // belongs to this kind, and its initial compensation of 0 is replaced.
        if (changes.size() > count)
            changes[changes.size() - 1].as_dict().set("compensation_exp", compensation);
    }
    if (const Value* duel = effects.find("battle"))
        resolve_battle(host, state, person, tpl, *duel, result, allow_multi_stats);
}

}  // namespace veltmar::xunyuan
