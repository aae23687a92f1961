/*
 * Settles one hit between two fighter records and, on top of that, plays a whole stage without a
 * screen. Fighters and the run are shared handles, so health, buffs, shield and statistics written
 * here show up in the teams without being stored back. A simulated turn spends at most one command
 * point, takes the next living fighter from the turn order, regenerates it, picks a target and
 * resolves the hit. Dodge, spread, crit and target choice share one random stream, so the order of
 * calls decides how a seeded battle runs.
 */
#include "battle/battle_attack_rules.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battle/combat_attribute_rules.h"
#include "battle/sect_battle_system_rules.h"
#include "core/int_math.h"
#include "core/number_formatter.h"
#include "core/random.h"

namespace veltmar::battle {

namespace {

using S = SectBattleSystem;

// The base damage: mitigation = 4 x attack / (4 x attack + defense), damage = attack x 5.5 x
// mitigation, then the realm-gap factor, and below a gap of 3 a floor of attack x ratio.
constexpr double MITIGATION_ATTACK_WEIGHT = 4.0;
constexpr double BASE_DAMAGE_SCALE = 5.5;
struct RealmGapRow {
    double factor;
    double floor_ratio;
};
// Gaps 0 (or less), 1 and 2; from 3 on the factor is 0.18 to the power (gap - 2), no floor.
constexpr RealmGapRow REALM_GAP_ROWS[] = {{1.0, 0.18}, {0.72, 0.12}, {0.42, 0.07}};
constexpr int64_t FLOORED_GAPS = 3;
constexpr double FAR_GAP_FACTOR = 0.18;

// One hit.
constexpr double STRONG_BUFF_BONUS = 1.3;
constexpr double LOW_HP_DAMAGE_RATIO = 0.5;
constexpr double DAMAGE_SPREAD_MIN = 0.9;
constexpr double DAMAGE_SPREAD_MAX = 1.1;
constexpr double LOW_HP_GUARD_RATIO = 0.35;
constexpr double CRIT_BASE_MULTIPLIER = 1.5;
constexpr double RESCUE_GUARD_FACTOR = 0.65;

// The headless command policy.
constexpr double SHIELD_REFILL_RATIO = 0.38;
constexpr double SHIELD_REFILL_SHARE = 0.25;
constexpr double RESCUE_HEALTH_RATIO = 0.22;
constexpr double RESCUE_HEAL_SHARE = 0.15;
constexpr double GUARD_SURVIVAL_RATIO = 0.48;

// A record without a side counts as a player fighter.
bool is_player(const Dict& f) {
    return f.get_string("side", "player") == "player";
}

// The fallback counts only when both keys are absent; a stored realm of 0 is taken as it is.
int64_t own_realm(const Dict& f, int64_t fallback) {
    if (f.has("battle_realm_index")) return f.get_int("battle_realm_index", 0);
    if (f.has("jianghu_level_index")) return f.get_int("jianghu_level_index", 0);
    return fallback;
}

}  // namespace

// Attack 100 against defense 200 gives a mitigation of 400 / 600 and a damage of about 366.7. At
// gap 1 that becomes 264, well above the floor of 12; at gap 4 it becomes 366.7 x 0.0324, about
// 11.9.
double balanced_battle_base_damage(double attack, double defense, int64_t gap) {
    attack = std::max(1.0, attack);
    defense = std::max(0.0, defense);
    double mitigation =
        MITIGATION_ATTACK_WEIGHT * attack / (MITIGATION_ATTACK_WEIGHT * attack + defense);
    double damage = attack * BASE_DAMAGE_SCALE * mitigation;
    if (gap < FLOORED_GAPS) {
        // A target of a lower realm gives a negative gap. It is read as 0, which keeps the index
        // inside the table and grants no extra damage.
        const RealmGapRow& row = REALM_GAP_ROWS[std::max<int64_t>(0, gap)];
        damage = std::max(damage * row.factor, attack * row.floor_ratio);
    } else {
        damage *= std::pow(FAR_GAP_FACTOR, static_cast<double>(gap - (FLOORED_GAPS - 1)));
    }
    return std::max(1.0, damage);
}

// The rounded mean realm of the living fighters, or 0 when none lives. Realms 3, 4 and 4 give 4; a
// living fighter without a realm adds 0 and pulls the mean down.
int64_t battle_side_realm_index(const Dict& run, const char* side) {
    double sum = 0.0;
    int n = 0;
    for (const Value& v : side_team(run, side)) {
        Dict f = v.as_dict();
        if (!fighter_alive(f)) continue;
        sum += static_cast<double>(own_realm(f, 0));
        ++n;
    }
    return n == 0 ? 0 : round_to_int(sum / n);
}

// The result only reports the hit: health, the alive flag, buffs, shield and statistics are
// already changed on return, so a caller must not subtract the damage again.
Dict perform_sect_battle_attack(Dict actor, Dict target, Dict run, SeededRandom& rng) {
    std::string tside = target.get_string("side", "player");
    bool player_attacker = is_player(actor);
    bool player_target = tside == "player";
    Dict result{{"damage", 0},    {"shield_damage", 0}, {"hp_damage", 0},  {"crit", false},
                {"dodge", false}, {"heal", 0},          {"float_text", ""}};
    // A dodge leaves before the strong buff is used up and before spread and crit are drawn, so
    // the attacker keeps the buff for a later hit.
    if (S::roll_dodge(actor, target, run, rng)) {
        result.set("dodge", true);
        result.set("float_text", "回避");
        return result;
    }
    // Read once, before any damage. The same answer selects defense, realm and damage split, so a
    // hit that breaks the shield is still settled as a shielded one.
    bool shield_active = S::side_shield_active(run, tside);
    // Card bonuses belong to the player's run, so an enemy attacker gets 0 for them.
    auto card = [&](const char* key) { return player_attacker ? S::card_bonus(run, key) : 0.0; };
    double bonus = 1.0;
    Array buffs = actor.get_array("buffs");
    // The buff lasts for one hit that is not dodged: it raises the bonus, then is removed and the
    // list written back.
    if (buffs.has(Value("strong"))) {
        bonus *= STRONG_BUFF_BONUS;
        buffs.erase(Value("strong"));
        actor.set("buffs", buffs);
    }
    // The bonuses multiply. Strong with 20% card damage and 10% against shields gives 1.3 x 1.2 x
    // 1.1 = 1.716.
    if (player_attacker) {
        bonus *= 1.0 + card("damage_percent");
        if (shield_active) bonus *= 1.0 + card("shield_damage_percent");
        if (fighter_hp_ratio(target) <= LOW_HP_DAMAGE_RATIO)
            bonus *= 1.0 + card("low_hp_damage_percent");
    }
    double defense = shield_active ? static_cast<double>(S::formation_defense(run, tside))
                                   : target.get_float("defense", 1.0);
    double pierced = CombatAttributeRules::pierced_defense(
        defense, actor.get_float("armor_penetration", 0.0), card("defense_pierce_percent"));
    int64_t attacker_realm = own_realm(actor, 0);
    // Behind a shield the formation's realm counts. Otherwise a target without a realm takes the
    // mean of its side, while an attacker without one counts as realm 0.
    int64_t target_realm = shield_active
                               ? S::formation_realm_index(run, tside)
                               : own_realm(target, battle_side_realm_index(run, tside.c_str()));
    // The draw has to stay between the dodge and the crit, or the same seed would give another
    // battle.
    double u = rng.randf_range(DAMAGE_SPREAD_MIN, DAMAGE_SPREAD_MAX);
    int64_t damage = std::max<int64_t>(
        1, round_to_int(balanced_battle_base_damage(actor.get_float("attack", 1.0), pierced,
                                                    target_realm - attacker_realm) *
                        bonus * u));
    // The guard card protects player fighters at 35% health or less, measured before this hit, and
    // is applied ahead of the crit multiplier.
    if (player_target && fighter_hp_ratio(target) <= LOW_HP_GUARD_RATIO)
        damage =
            std::max<int64_t>(1, round_to_int(static_cast<double>(damage) *
                                              (1.0 - S::card_bonus(run, "low_hp_guard_percent"))));
    bool crit = S::roll_crit(actor, target, run, rng);
    if (crit) {
        // Crit bonuses add to the base instead of multiplying: 0.2 from the actor and 0.1 from
        // cards make 1.8, so 100 damage becomes 180.
        double mult = CRIT_BASE_MULTIPLIER + actor.get_float("crit_damage_percent", 0.0) +
                      card("crit_damage_percent");
        damage = round_to_int(static_cast<double>(damage) * mult);
    }
    int64_t shield_part = 0, hp_part = 0;
    if (shield_active) {
        // The rescue guard works only while the shield stands and includes its last moment.
        // Without the key the default of -1 lies before a clock of 0, so nothing is reduced.
        if (player_target &&
            run.get_float("player_rescue_guard_until", -1.0) >= run.get_float("battle_clock", 0.0))
            damage = std::max<int64_t>(
                1, round_to_int(static_cast<double>(damage) * RESCUE_GUARD_FACTOR));
        CombatAttributeRules::Split split = CombatAttributeRules::split_protected_damage(
            damage, S::side_shield_current(run, tside), S::formation_damage_reduction(run, tside),
            target.get_float("damage_reduction", 0.0));
        // The total counts what the shield reports as absorbed, not the share the split assigned
        // to it.
        Dict applied = S::apply_side_shield_damage(run, tside, split.shield_damage);
        shield_part = applied.get_int("absorbed", 0);
        hp_part = split.hp_damage;
        if (player_target) S::add_stat(run, "player_shield_absorbed", shield_part);
    } else {
        // The clamp keeps a negative reduction from raising the damage and a large one from
        // passing the cap.
        hp_part = round_to_int(static_cast<double>(damage) *
                               (1.0 - std::clamp(target.get_float("damage_reduction", 0.0), 0.0,
                                                 CombatAttributeRules::MAX_DAMAGE_REDUCTION)));
    }
    int64_t before = std::max<int64_t>(0, target.get_int("hp", 0));
    int64_t after = before;
    if (hp_part > 0) {
        after = std::max<int64_t>(0, before - hp_part);
        target.set("hp", after);
    }
    if (target.get_int("hp", 0) <= 0) target.set("alive", false);
    // Overkill is not counted: a hit of 80 on 30 health reports 30, and lifesteal and the float
    // text follow that figure.
    int64_t hp_damage = before - after;
    if (crit && player_attacker) S::add_stat(run, "player_crit_count", 1);
    int64_t total = shield_part + hp_damage;
    int64_t heal = 0;
    // Lifesteal is taken from shield and health damage together, and a fallen actor gets none.
    // While the actor's side has an active shield the healing goes there, and the reported amount
    // is what was actually restored.
    if (actor.get_int("hp", 0) > 0) {
        double rate = actor.get_float("lifesteal_percent", 0.0) + card("lifesteal_percent");
        heal = round_to_int(static_cast<double>(total) * rate);
        if (heal > 0) {
            std::string aside = actor.get_string("side", "player");
            if (S::side_shield_active(run, aside)) {
                heal = S::restore_side_shield(run, aside, heal);
            } else {
                int64_t hp = actor.get_int("hp", 0);
                int64_t max_hp = std::max<int64_t>(1, actor.get_int("max_hp", 1));
                // The outer max keeps an actor whose health is already above its maximum from
                // being lowered by healing.
                int64_t healed = std::max(hp, std::min(max_hp, hp + heal));
                actor.set("hp", healed);
                heal = healed - hp;
            }
        } else {
            heal = 0;
        }
    }
    result.set("damage", total);
    result.set("shield_damage", shield_part);
    result.set("hp_damage", hp_damage);
    result.set("crit", crit);
    result.set("heal", heal);
    std::string digits = NumberFormatter::compact(total);
    result.set("float_text", crit ? "会心 -" + digits : "-" + digits);
    return result;
}

// Regeneration is a share of maximum health, at least 1, and returns the real gain: with 980 of
// 1000 and a rate of 0.03 the heal is 30 but 20 is returned. Missing health is read as full, so
// nothing happens.
int64_t apply_sect_battle_turn_start_effects(Dict actor) {
    double regen = actor.get_dict("battle_flags").get_float("regen_percent", 0.0);
    int64_t max_hp = std::max<int64_t>(1, actor.get_int("max_hp", 1));
    int64_t hp = actor.get_int("hp", max_hp);
    if (!fighter_alive(actor) || regen <= 0.0 || hp <= 0 || hp >= max_hp) return 0;
    int64_t heal = std::max<int64_t>(1, round_to_int(static_cast<double>(max_hp) * regen));
    int64_t after = std::min(max_hp, hp + heal);
    actor.set("hp", after);
    return after - hp;
}

// ---- headless stage -----------------------------------------------------------------------

void refresh_battle_turn_order(Dict run) {
    std::vector<Dict> all;
    for (const Value& v : S::all_fighters(run)) all.push_back(v.as_dict());
    // Faster fighters come first; on equal speed the player side leads, then the lower index. The
    // stable sort keeps the incoming order for full ties, so the result is repeatable.
    std::stable_sort(all.begin(), all.end(), [](const Dict& a, const Dict& b) {
        int64_t sa = a.get_int("speed", 0), sb = b.get_int("speed", 0);
        if (sa != sb) return sa > sb;
        bool pa = is_player(a), pb = is_player(b);
        if (pa != pb) return pa;
        return a.get_int("index", 0) < b.get_int("index", 0);
    });
    Array order;
    for (const Dict& f : all)
        if (fighter_alive(f)) order.push_back(f.get_string("id"));
    // The order holds ids of those living now. Later deaths are skipped on lookup, and a changed
    // speed counts from the next rebuild.
    run.set("turn_order", order);
    run.set("turn_cursor", 0);
}

Dict find_battle_fighter_by_id(const Dict& run, const std::string& id) {
    for (const Value& v : S::all_fighters(run))
        if (v.as_dict().get_string("id") == id) return v.as_dict();
    return Dict();
}

Dict next_sect_battle_actor(Dict run) {
    const Value* order_v = run.find("turn_order");
    if (!order_v || !order_v->is_array() ||
        run.get_int("turn_cursor", 0) >= static_cast<int64_t>(order_v->as_array().size()))
        refresh_battle_turn_order(run);
    auto tries = static_cast<int64_t>(run.get_array("turn_order").size());
    // The number of tries is fixed beforehand, so the search ends even when nobody in the order
    // can act.
    for (int64_t t = 0; t < tries; ++t) {
        Array order = run.get_array("turn_order");
        int64_t cursor = run.get_int("turn_cursor", 0);
        if (cursor >= static_cast<int64_t>(order.size())) {
            refresh_battle_turn_order(run);
            order = run.get_array("turn_order");
            cursor = 0;
            if (order.empty()) return Dict();
        }
        Dict f = find_battle_fighter_by_id(run, order.get_string(cursor));
        // The cursor moves before the check, so a fallen or unknown fighter is passed over instead
        // of being met again.
        run.set("turn_cursor", cursor + 1);
        if (!f.empty() && fighter_alive(f)) return f;
    }
    return Dict();
}

// Returns false and changes nothing without points. The command policy ignores the result because
// it has checked the points first.
bool spend_simulated_command(Dict run) {
    int64_t points = run.get_int("command_points", 0);
    if (points <= 0) return false;
    run.set("command_points", points - 1);
    S::add_stat(run, "command_spent", 1);
    return true;
}

bool simulated_team_has_strong(const Array& fighters) {
    for (const Value& v : fighters) {
        Dict f = v.as_dict();
        if (fighter_alive(f) && f.get_array("buffs").has(Value("strong"))) return true;
    }
    return false;
}

void apply_simulated_strong(Dict run) {
    for (const Value& v : run.get_array("player_team")) {
        Dict f = v.as_dict();
        if (!fighter_alive(f)) continue;
        Array buffs = f.get_array("buffs");
        if (!buffs.has(Value("strong"))) {
            buffs.push_back("strong");
            f.set("buffs", buffs);
        }
    }
}

// The first matching case wins: shield refill, rescue, guardian shield, then strong. A shield at
// 300 of 1000 is refilled by 250, even if a fighter is close to falling.
void apply_simulated_battle_command(Dict run) {
    Array team = run.get_array("player_team");
    if (run.get_int("command_points", 0) <= 0 || !S::side_has_alive(team)) return;
    if (S::side_has_shield(run, "player")) {
        int64_t cap = S::side_shield_capacity(run, "player");
        double ratio = static_cast<double>(S::side_shield_current(run, "player")) /
                       static_cast<double>(std::max<int64_t>(1, cap));
        // A broken formation reads as an empty shield: the policy still spends its point on
        // the refill, which restores nothing, and gives no other command that turn.
        if (ratio <= SHIELD_REFILL_RATIO) {
            spend_simulated_command(run);
            S::restore_side_shield(run, "player",
                                   round_to_int(SHIELD_REFILL_SHARE * static_cast<double>(cap)));
            return;
        }
    }
    Dict survivor = S::lowest_effective_survival_fighter(team);
    if (survivor.empty()) return;
    double survival =
        (survivor.get_float("hp", 0.0) + survivor.get_float("shield", 0.0)) /
        std::max(1.0, survivor.get_float("max_hp", 1.0) + survivor.get_float("max_shield", 1.0));
    Dict weakest = S::lowest_hp_fighter(team, true);
    double health = weakest.empty() ? 1.0 : fighter_hp_ratio(weakest);
    if (health <= RESCUE_HEALTH_RATIO && !weakest.empty()) {
        spend_simulated_command(run);
        int64_t max_hp = weakest.get_int("max_hp", 1);
        // A fighter at 200 of 1000 is raised to 350. The avoid flag set next stays until that
        // fighter's own next action, where the simulation clears it.
        weakest.set("hp", std::min(max_hp, weakest.get_int("hp", 0) +
                                               round_to_int(RESCUE_HEAL_SHARE *
                                                            static_cast<double>(max_hp))));
        Dict flags = weakest.get_dict("battle_flags");
        flags.set("avoid", true);
        flags.set("rescued", true);
        weakest.set("battle_flags", flags);
        return;
    }
    if (survival <= GUARD_SURVIVAL_RATIO) {
        spend_simulated_command(run);
        S::apply_guardian_shield(run);
        return;
    }
    // Stage indices start at 0, so with 3 stages strong is given from index 2. It waits while a
    // living fighter still holds the buff, which saves the point.
    int64_t stage = run.get_int("stage_index", 0);
    if (stage >= std::max<int64_t>(1, run.get_int("max_stages", 1)) - 1 &&
        !simulated_team_has_strong(team)) {
        spend_simulated_command(run);
        apply_simulated_strong(run);
    }
}

// The command policy runs before every action, including those of enemies, so points can go
// quickly. The turn limit ends fights in which neither side falls.
bool simulate_sect_battle_stage(Dict run, SeededRandom& rng, int64_t max_turns) {
    refresh_battle_turn_order(run);
    int64_t turns = 0;
    while (S::side_has_alive(run.get_array("player_team")) &&
           S::side_has_alive(run.get_array("enemy_team")) && turns < max_turns) {
        ++turns;
        apply_simulated_battle_command(run);
        Dict actor = next_sect_battle_actor(run);
        if (actor.empty()) break;
        S::add_stat(run, "turn_count", 1);
        Dict flags = actor.get_dict("battle_flags");
        flags.erase("avoid");
        actor.set("battle_flags", flags);
        apply_sect_battle_turn_start_effects(actor);
        Array targets = run.get_array(is_player(actor) ? "enemy_team" : "player_team");
        Dict target = S::select_auto_target(targets, rng);
        if (target.empty()) break;
        perform_sect_battle_attack(actor, target, run, rng);
    }
    bool player = S::side_has_alive(run.get_array("player_team"));
    bool enemy = S::side_has_alive(run.get_array("enemy_team"));
    // With exactly one side standing, that side wins. Otherwise, as at the turn limit, remaining
    // scores plus shields are compared and a tie goes to the player.
    if (player != enemy) return player;
    double ps = S::side_remaining_score(run.get_array("player_team")) +
                static_cast<double>(
                    S::side_has_shield(run, "player") ? S::side_shield_current(run, "player") : 0);
    double es = S::side_remaining_score(run.get_array("enemy_team")) +
                static_cast<double>(
                    S::side_has_shield(run, "enemy") ? S::side_shield_current(run, "enemy") : 0);
    return ps >= es;
}

}  // namespace veltmar::battle
