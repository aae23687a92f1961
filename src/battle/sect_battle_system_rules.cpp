/*
 * Holds the numeric rules of a sect battle: side shields, attack timing, target choice, hit rolls,
 * enemy traits, rewards and stage statistics. The functions keep no state of their own and work on
 * run, fighter and state records, which the Dict handles let them change in place. Fighter
 * scalings come before the shields are set up, because a side's shield pool is computed once from
 * its team; damage, restoring and the alive tests then share the stored shield keys. Random
 * choices draw from the generator passed in, so the order of the calls decides the outcome for a
 * given seed.
 */
#include "battle/sect_battle_system_rules.h"

#include <algorithm>
#include <cmath>

#include "battle/battle_catalog.h"
#include "battle/battle_template_rules.h"
#include "battle/combat_attribute_rules.h"
#include "core/int_math.h"
#include "core/random.h"
#include "core/spirit_stone.h"

namespace veltmar::battle {

// A record without the alive entry counts as living, so a team works before the flag is first
// written.
bool fighter_alive(const Dict& f) {
    return f.get_bool("alive", true);
}

// The divisor is held at 1 or more, so a max_hp of 0 does not divide by zero. The ratio has no cap
// here and exceeds 1 when hp is above max_hp.
double fighter_hp_ratio(const Dict& f) {
    return f.get_float("hp", 0.0) / std::max(1.0, f.get_float("max_hp", 1.0));
}

Array side_team(const Dict& run, std::string_view side) {
    return run.get_array(std::string(side) + "_team");
}

namespace {

std::string side_key(std::string_view side, const char* suffix) {
    return std::string(side) + suffix;
}

// Max-HP weighted mean over the living fighters of a side.
double weighted(const Dict& run, std::string_view side, const char* key, double fallback) {
    // A living fighter with 300 max_hp and defense 20 beside one with 100 max_hp and defense 40
    // gives (6000 + 4000) / 400 = 25. With nobody living the weight stays 0 and the fallback is
    // returned.
    double sum = 0.0, weight = 0.0;
    for (const Value& v : side_team(run, side)) {
        Dict f = v.as_dict();
        if (!fighter_alive(f)) continue;
        double w = std::max(1.0, f.get_float("max_hp", 1.0));
        double value;
        // A fighter without battle_realm_index lends its jianghu_level_index. For other keys the
        // fallback enters the mean with that fighter's full weight, so a missing value still pulls
        // the result.
        if (f.has(key))
            value = f.get_float(key, fallback);
        else if (std::string_view(key) == "battle_realm_index")
            value = f.get_float("jianghu_level_index", 0.0);
        else
            value = fallback;
        sum += value * w;
        weight += w;
    }
    return weight > 0.0 ? sum / weight : fallback;
}

// Attaches an empty record when the fighter has none, so that what the caller writes through the
// returned handle reaches the fighter.
Dict flags_of(Dict fighter) {
    const Value* v = fighter.find("battle_flags");
    if (v && v->is_dict()) return v->as_dict();
    Dict flags;
    fighter.set("battle_flags", flags);
    return flags;
}

}  // namespace

// ---- teams, cards and side shields ------------------------------------------------------

double SectBattleSystem::card_bonus(const Dict& run, std::string_view key) {
    // Cards stack by addition: two cards of 0.1 give 0.2, and a card without the effect adds
    // nothing.
    double sum = 0.0;
    for (const Value& card : run.get_array("cards"))
        sum += card.as_dict().get_dict("effects").get_float(key, 0.0);
    return sum;
}

int64_t SectBattleSystem::card_int_bonus(const Dict& run, std::string_view key) {
    int64_t sum = 0;
    for (const Value& card : run.get_array("cards"))
        sum += card.as_dict().get_dict("effects").get_int(key, 0);
    return sum;
}

Array SectBattleSystem::all_fighters(const Dict& run) {
    Array out;
    for (const Value& v : run.get_array("player_team")) out.push_back(v);
    for (const Value& v : run.get_array("enemy_team")) out.push_back(v);
    return out;
}

bool SectBattleSystem::side_has_alive(const Array& fighters) {
    for (const Value& v : fighters)
        if (v.is_dict() && fighter_alive(v.as_dict())) return true;
    return false;
}

std::string SectBattleSystem::shield_key(std::string_view side, std::string_view suffix) {
    return std::string(side) + "_shield_" + std::string(suffix);
}

// The side's own entry wins over both hide flags when it is present, even if it is false. With
// none of the three set, a side has a formation.
bool SectBattleSystem::side_uses_formation(const Dict& run, std::string_view side) {
    std::string own = side_key(side, "_uses_formation");
    if (run.has(own)) return run.get_bool(own);
    if (run.get_bool("hide_formations")) return false;
    if (side == "enemy" && run.get_bool("hide_enemy_formation")) return false;
    return true;
}

int64_t SectBattleSystem::side_shield_max(const Array& fighters, double percent) {
    double sum = 0.0;
    for (const Value& v : fighters) {
        Dict f = v.as_dict();
        int64_t hp = f.has("max_hp") ? f.get_int("max_hp", 1) : f.get_int("hp", 1);
        sum += static_cast<double>(std::max<int64_t>(1, hp)) *
               std::max(1.0, f.get_float("formation_shield_multiplier", 1.0));
    }
    return std::max<int64_t>(1, round_to_int(sum * (1.0 + std::max(0.0, percent))));
}

// Needs the final max_hp and shield multipliers of both teams, since scaling a fighter afterwards
// leaves the stored capacity as it is. Calling it again refills the shields and lifts the broken
// mark.
void SectBattleSystem::initialize_side_shields(Dict run) {
    for (std::string_view side : {std::string_view("player"), std::string_view("enemy")}) {
        Array team = side_team(run, side);
        if (side_uses_formation(run, side)) {
            double percent = run.get_float(side_key(side, "_formation_shield_percent"), 0.0);
            // Card effects go to the player's side; the enemy's percentage comes from the run
            // alone.
            if (side == "player") percent += card_bonus(run, "initial_shield_percent");
            int64_t cap = side_shield_max(team, percent);
            run.set(shield_key(side, "max"), cap);
            run.set(shield_key(side, "current"), cap);
            run.set(side_key(side, "_formation_broken"), false);
        } else {
            // The keys are erased, not zeroed, because side_has_shield looks for the presence of
            // the current value.
            run.erase(shield_key(side, "max"));
            run.erase(shield_key(side, "current"));
            run.erase(side_key(side, "_formation_broken"));
        }
        for (const Value& v : team) {
            Dict f = v.as_dict();
            // Each fighter starts alive and ready at time 0, with or without a formation on its
            // side. The hp is left as it was.
            f.set("alive", true);
            f.set("next_ready_time", 0.0);
        }
    }
}

int64_t SectBattleSystem::side_shield_current(const Dict& run, std::string_view side) {
    return std::max<int64_t>(0, run.get_int(shield_key(side, "current"), 0));
}

// A missing capacity reads as 1, so the value can serve as a divisor.
int64_t SectBattleSystem::side_shield_capacity(const Dict& run, std::string_view side) {
    return std::max<int64_t>(1, run.get_int(shield_key(side, "max"), 1));
}

// True for a shield at 0 as well. Use side_shield_active to ask whether it still holds.
bool SectBattleSystem::side_has_shield(const Dict& run, std::string_view side) {
    return side_uses_formation(run, side) && run.has(shield_key(side, "current"));
}

bool SectBattleSystem::side_shield_active(const Dict& run, std::string_view side) {
    return side_has_shield(run, side) && side_shield_current(run, side) > 0 &&
           !run.get_bool(side_key(side, "_formation_broken"));
}

// A shield of 100 hit for 130 ends at 0 with 100 absorbed and 30 overflow. The overflow is handed
// back and no fighter is touched here, so passing it on is up to the caller. Negative damage
// leaves the shield unchanged.
Dict SectBattleSystem::apply_side_shield_damage(Dict run, std::string_view side, int64_t damage) {
    int64_t before = side_shield_current(run, side);
    int64_t after = std::max<int64_t>(0, before - std::max<int64_t>(0, damage));
    run.set(shield_key(side, "current"), after);
    // The mark makes restore_side_shield refuse, so a shield that reached 0 stays down until
    // initialize_side_shields runs again.
    if (after <= 0) run.set(side_key(side, "_formation_broken"), true);
    return Dict{{"before", before},
                {"after", after},
                {"absorbed", before - after},
                {"overflow", std::max<int64_t>(0, damage - before)}};
}

// Returns what was really added: 30 points on a shield of 90 out of 100 give 10. A broken or
// absent shield gives 0.
int64_t SectBattleSystem::restore_side_shield(Dict run, std::string_view side, int64_t amount) {
    if (!side_has_shield(run, side) || run.get_bool(side_key(side, "_formation_broken"))) return 0;
    int64_t current = side_shield_current(run, side);
    int64_t after =
        std::min(side_shield_capacity(run, side), current + std::max<int64_t>(0, amount));
    run.set(shield_key(side, "current"), after);
    return after - current;
}

// Remaining shield points keep a side alive even when all its fighters are down, so both have to
// be gone for a defeat.
bool SectBattleSystem::side_alive(const Dict& run, std::string_view side) {
    if (side_has_shield(run, side) && side_shield_current(run, side) > 0) return true;
    return side_has_alive(side_team(run, side));
}

// The shield must go to 0 along with the fighters, since side_alive accepts either one as a sign
// of life.
void SectBattleSystem::mark_side_defeated(Dict run, std::string_view side) {
    run.set(shield_key(side, "current"), 0);
    for (const Value& v : side_team(run, side)) v.as_dict().set("alive", false);
}

// The mean falls back to 1 with nobody living, and the result is at least 1 after the ratio is
// applied.
int64_t SectBattleSystem::formation_defense(const Dict& run, std::string_view side) {
    return std::max<int64_t>(
        1, round_to_int(weighted(run, side, "defense", 1.0) * FORMATION_DEFENSE_RATIO));
}

double SectBattleSystem::formation_damage_reduction(const Dict& run, std::string_view side) {
    return std::clamp(weighted(run, side, "damage_reduction", 0.0), 0.0,
                      CombatAttributeRules::MAX_DAMAGE_REDUCTION);
}

// No upper bound is set here; roll_dodge passes the figure through resolved_dodge together with
// the attacker's accuracy.
double SectBattleSystem::formation_dodge_chance(const Dict& run, std::string_view side) {
    return std::max(weighted(run, side, "dodge_chance", 0.0) * FORMATION_DODGE_RATIO, 0.0);
}

// The weighted mean is rounded to a whole index: index 2 at 300 max_hp and index 5 at 100 give
// 2.75, so 3.
int64_t SectBattleSystem::formation_realm_index(const Dict& run, std::string_view side) {
    return std::max<int64_t>(0, round_to_int(weighted(run, side, "battle_realm_index", 0.0)));
}

// ---- scheduling and targeting ---------------------------------------------------------------

double SectBattleSystem::speed_scale(const Dict& run) {
    return std::clamp(run.get_float("battle_speed", 1.0), 1.0, 3.0);
}

namespace {
// A template without the section, or with something other than a record there, gives an empty
// Dict, and the callers' default numbers then apply.
Dict stored_artifact_section(const Dict& run, const char* key) {
    Value v = run.get_dict("battle_template").get_dict("artifact").get(key);
    return v.is_dict() ? v.as_dict() : Dict();
}
// Scales below 1 are raised to 1, so a slowed fighter attacks at the base interval and cooldown,
// not slower.
double speed_of(const Dict& f) {
    return std::max(f.get_float("artifact_speed_scale", 1.0), 1.0);
}
}  // namespace

// With the defaults, index 0 gives 3 attacks, index 4 gives 3 + 4 = 7 and index 9 is capped at 10.
// The lower bound is applied last and wins if a template sets min above max.
int64_t SectBattleSystem::artifact_attack_count(const Dict& fighter, const Dict& run) {
    Dict c = stored_artifact_section(run, "attack_count");
    int64_t base = c.get_int("base", 3), mult = c.get_int("jianghu_level_index_multiplier", 1);
    int64_t lo = c.get_int("min", 3), hi = c.get_int("max", 10);
    int64_t n = base + fighter.get_int("jianghu_level_index", 0) * mult;
    return std::max(lo, std::min(hi, n));
}

// Falls in a straight line from 0.92 at speed 1 to 0.52 at speed 3, then in inverse proportion to
// speed. Speed 2 gives 0.72 and speed 6 gives 0.26. Both branches yield 0.52 at 3, so a change to
// one needs the matching change in the other to avoid a jump.
double SectBattleSystem::artifact_attack_interval(const Dict& fighter, const Dict&) {
    double s = speed_of(fighter);
    if (s <= 3.0) return 0.92 - 0.4 * (s - 1.0) / 2.0;
    return 0.52 * 3.0 / s;
}

// With the defaults this is a flat 5 seconds, because the weight is 0 and both bounds equal the
// base. A template needs a positive weight and a lower min_seconds for speed to shorten it: base
// 5, weight 0.5 and minimum 3 give 4 seconds at speed 3.
double SectBattleSystem::artifact_cooldown(const Dict& fighter, const Dict& run) {
    Dict c = stored_artifact_section(run, "cooldown");
    double base = c.get_float("base_seconds", 5.0);
    double weight = c.get_float("speed_ratio_weight", 0.0);
    double lo = c.get_float("min_seconds", base), hi = c.get_float("max_seconds", base);
    double v = base - (speed_of(fighter) - 1.0) * weight;
    return std::max(lo, std::min(hi, v));
}

Array SectBattleSystem::ready_formation_actors(const Dict& run) {
    double clock = run.get_float("battle_clock", 0.0);
    bool player_alive = side_alive(run, "player"), enemy_alive = side_alive(run, "enemy");
    std::vector<Dict> ready;
    for (const Value& v : all_fighters(run)) {
        Dict f = v.as_dict();
        if (!fighter_alive(f)) continue;
        bool enemy = f.get_string("side", "player") == "enemy";
        if (!(enemy ? enemy_alive : player_alive)) continue;
        // The small tolerance admits a fighter whose ready time lies past the clock by no more
        // than a rounding error.
        if (f.get_float("next_ready_time", 0.0) > clock + 0.001) continue;
        ready.push_back(f);
    }
    // Player fighters come first, then the higher speed, then the lower index. The sort is stable,
    // so full ties keep their team order and the turn order is repeatable.
    std::stable_sort(ready.begin(), ready.end(), [](const Dict& a, const Dict& b) {
        bool ea = a.get_string("side", "player") == "enemy";
        bool eb = b.get_string("side", "player") == "enemy";
        if (ea != eb) return !ea;
        int64_t sa = a.get_int("speed", 0), sb = b.get_int("speed", 0);
        if (sa != sb) return sa > sb;
        return a.get_int("index", 0) < b.get_int("index", 0);
    });
    Array out;
    for (const Dict& f : ready) out.push_back(f);
    return out;
}

// Signs are dropped and the result is at least 1, so even two zeros give 1.
int64_t SectBattleSystem::int_gcd(int64_t a, int64_t b) {
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0) {
        int64_t t = a % b;
        a = b;
        b = t;
    }
    return std::max<int64_t>(1, a);
}

// Finds a step that shares no factor with n, so that repeated steps modulo n reach each position
// before one comes up twice. For n = 6 and p = 3 it rejects 3 and 4, which share factors with 6,
// and returns 5.
int64_t SectBattleSystem::target_stride_for_count(int64_t n, int64_t p) {
    // Leaving early for n = 1 also prevents a modulo by zero in the loop, where the divisor is n -
    // 1.
    if (n <= 1) return 0;
    int64_t stride = std::max<int64_t>(1, p);
    int64_t limit = std::max<int64_t>(4, 3 * n);
    for (int64_t step = 0; step < limit; ++step, ++stride) {
        // Wraps the step into 1 to n - 1. The loop is long enough to cover that range, and since
        // the range contains 1, a fitting step turns up.
        int64_t candidate = ((stride - 1) % (n - 1)) + 1;
        if (int_gcd(candidate, n) == 1) return candidate;
    }
    return 1;
}

// Picks without a random draw, so the same teams, actor and hit index give the same target. With
// four living targets both strides are 3; a player actor of index 1 on hit 2 gets 3 + 6 = 9, which
// modulo 4 is position 1, the second living fighter.
Dict SectBattleSystem::select_formation_artifact_target(const Array& candidates, const Dict& actor,
                                                        int64_t hit_index) {
    // The dead are dropped before positions are counted, so the count, the strides and the target
    // of a given hit may shift when a fighter falls.
    std::vector<Dict> living;
    for (const Value& v : candidates)
        if (v.is_dict() && fighter_alive(v.as_dict())) living.push_back(v.as_dict());
    if (living.empty()) return Dict();
    std::stable_sort(living.begin(), living.end(), [](const Dict& a, const Dict& b) {
        return a.get_int("index", 0) < b.get_int("index", 0);
    });
    auto n = static_cast<int64_t>(living.size());
    int64_t actor_stride = target_stride_for_count(n, 3);
    int64_t hit_stride = target_stride_for_count(n, 2);
    // Enemy actors are shifted by two positions. With one or two living targets the shift has no
    // effect after the modulo.
    int64_t bias = actor.get_string("side", "player") == "enemy" ? 2 : 0;
    int64_t pos = actor.get_int("index", 0) * actor_stride + hit_index * hit_stride + bias;
    // The second modulo brings a negative position back into range; n is at least 1 after the
    // empty test.
    pos = ((pos % n) + n) % n;
    return living[static_cast<size_t>(pos)];
}

double SectBattleSystem::formation_artifact_lane_offset(const Dict& actor, const Dict& target,
                                                        int64_t h) {
    // Later hits fly without an offset, so the 3 * h term below adds nothing for the first hit, h
    // = 0.
    if (h > 0) return 0.0;
    int64_t a = actor.get_int("index", 0), t = target.get_int("index", 0);
    // Spreads the actor and target pairs over seven lanes from -3 to 3. Actor 1 and target 2 on
    // the first hit give 4 - 3 = 1, so 13 - 2 = 11, which is 21 after the player's push and 1
    // after the enemy's.
    int64_t bucket = (((2 * a + t + 3 * h) % 7) + 7) % 7 - 3;
    double push = actor.get_string("side", "player") == "enemy" ? -10.0 : 10.0;
    double offset = static_cast<double>(bucket * 13 + (a - t) * 2) + push;
    return std::clamp(offset, -62.0, 62.0);
}

// ---- hit modifiers and enemy mechanics -----------------------------------------------------

void SectBattleSystem::scale_fighter_stat(Dict f, std::string_view key, double scale) {
    // A missing stat counts as 1. The result is rounded at each call, so several scalings in a row
    // may differ slightly from one scaling by their product.
    f.set(key, std::max<int64_t>(1, round_to_int(f.get_float(key, 1.0) * scale)));
}

// Keeps the share of health: 100 of 200 scaled by 1.25 becomes 125 of 250. The new hp is at least
// 1, even when the old one was 0.
void SectBattleSystem::scale_fighter_hp(Dict f, double scale) {
    double old = std::max(1.0, f.get_float("max_hp", 1.0));
    double ratio = f.get_float("hp", old) / old;
    int64_t nw = std::max<int64_t>(1, round_to_int(old * scale));
    f.set("max_hp", nw);
    f.set("hp", std::clamp<int64_t>(round_to_int(static_cast<double>(nw) * ratio), 1, nw));
}

void SectBattleSystem::scale_fighter_shield(Dict f, double scale) {
    // side_shield_max reads this multiplier, so a change made after the shields are initialised
    // does not reach the pool. Values under 1 are raised to 1.
    f.set("formation_shield_multiplier",
          std::max(1.0, f.get_float("formation_shield_multiplier", 1.0) * scale));
}

// The bonuses are multiplied into the stored stats, so a second call on the same fighter compounds
// them.
void SectBattleSystem::apply_card_stat_bonuses(Dict f, const Dict& run) {
    for (const char* stat : {"vitality", "attack", "defense", "speed"}) {
        double bonus = card_bonus(run, std::string(stat) + "_percent");
        // A total of 0 or less is skipped, so cards cannot lower a stat on this path.
        if (bonus <= 0.0) continue;
        if (std::string_view(stat) == "vitality") {
            // When physique is present it is the source, and both names receive the same result so
            // that readers of either agree.
            double physique =
                f.has("physique") ? f.get_float("physique", 1.0) : f.get_float("vitality", 1.0);
            int64_t p = std::max<int64_t>(1, round_to_int(physique * (1.0 + bonus)));
            f.set("physique", p);
            f.set("vitality", p);
            int64_t mh =
                std::max<int64_t>(1, round_to_int(f.get_float("max_hp", 1.0) * (1.0 + bonus)));
            f.set("max_hp", mh);
            // Health is filled to the new maximum, not scaled: 60 of 100 with a bonus of 0.2
            // becomes 120 of 120. Wounds carried into this call are gone afterwards.
            f.set("hp", mh);
        } else {
            f.set(stat, std::max<int64_t>(1, round_to_int(f.get_float(stat, 1.0) * (1.0 + bonus))));
        }
    }
}

int64_t SectBattleSystem::stage_command_points(const Dict& run) {
    return std::max<int64_t>(0, 2 + card_int_bonus(run, "command_points"));
}

void SectBattleSystem::apply_enemy_mechanics(Dict f, const Dict& rival, bool boss_stage,
                                             int64_t slot) {
    std::string text;
    for (const Value& t : rival.get_array("tags")) {
        // The space keeps a word from forming across the border of two tags, as the search below
        // looks for substrings in the joined text.
        if (!text.empty()) text += ' ';
        text += t.str();
    }
    auto has = [&](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (text.find(w) != std::string::npos) return true;
        return false;
    };
    Dict flags = flags_of(f);
    if (has({"高攻", "爆发", "强攻"})) scale_fighter_stat(f, "attack", 1.22);
    if (has({"防御", "稳守"})) scale_fighter_stat(f, "defense", 1.3);
    if (has({"生命", "厚体", "续战"})) scale_fighter_hp(f, 1.25);
    if (has({"护盾"})) scale_fighter_shield(f, 1.5);
    if (has({"速度", "会心"})) {
        scale_fighter_stat(f, "speed", 1.2);
        f.set("artifact_speed_scale",
              std::max(1.0, f.get_float("artifact_speed_scale", 1.0) + 0.28));
        flags.set("crit_bonus", flags.get_float("crit_bonus", 0.0) + 0.1);
    }
    if (has({"闪避"}))
        f.set("dodge_chance", std::max(0.0, f.get_float("dodge_chance", 0.0) + 0.16));
    // Sets a floor, not a sum: 0.05 becomes 0.08 and 0.12 stays. The same word also matches the
    // next group, so it brings regeneration as well.
    if (has({"消耗"}))
        f.set("lifesteal_percent", std::max(0.08, f.get_float("lifesteal_percent", 0.0)));
    if (has({"回复", "续航", "消耗"}))
        flags.set("regen_percent", std::max(flags.get_float("regen_percent", 0.0), 0.045));
    if (has({"全面", "全能", "终局", "高压", "压制"})) {
        for (const char* k : {"attack", "defense", "speed"}) scale_fighter_stat(f, k, 1.12);
        scale_fighter_hp(f, 1.12);
    }
    // These factors come on top of the tag scalings, and slot 1 gets the larger ones. A fighter of
    // 1000 max_hp with 厚体 in slot 1 goes to 1250 and then to 1450.
    if (boss_stage) {
        flags.set("boss", true);
        bool strong = slot == 1;
        scale_fighter_stat(f, "attack", strong ? 1.1 : 1.05);
        scale_fighter_stat(f, "defense", strong ? 1.1 : 1.05);
        scale_fighter_stat(f, "speed", strong ? 1.06 : 1.03);
        scale_fighter_hp(f, strong ? 1.16 : 1.08);
        scale_fighter_shield(f, strong ? 1.24 : 1.12);
    }
    f.set("battle_flags", flags);
}

// Adds the cards for the player's side and the crit_bonus flag that apply_enemy_mechanics may have
// raised. There is no cap here; roll_crit sets the total against the target's resistance.
double SectBattleSystem::effective_crit_chance(const Dict& actor, const Dict& run) {
    double c = actor.get_float("crit_chance", 0.0);
    if (actor.get_string("side", "player") == "player") c += card_bonus(run, "crit_chance");
    c += actor.get_dict("battle_flags").get_float("crit_bonus", 0.0);
    return std::max(c, 0.0);
}

// Takes one draw whatever the chance is, so the generator's sequence does not depend on the
// fighters' stats. roll_dodge does the same.
bool SectBattleSystem::roll_crit(const Dict& actor, const Dict& target, const Dict& run,
                                 SeededRandom& rng) {
    double p = CombatAttributeRules::resolved_crit(effective_crit_chance(actor, run),
                                                   target.get_float("crit_resistance", 0.0));
    return rng.randf() < p;
}

bool SectBattleSystem::roll_dodge(const Dict& actor, const Dict& target, const Dict& run,
                                  SeededRandom& rng) {
    std::string side = target.get_string("side", "player");
    // While the target's side has an active shield, the side's averaged dodge replaces the
    // target's own. Card dodge is added in both cases for the player's side.
    double chance = side_shield_active(run, side) ? formation_dodge_chance(run, side)
                                                  : target.get_float("dodge_chance", 0.0);
    if (side == "player") chance += card_bonus(run, "dodge_chance");
    double p = CombatAttributeRules::resolved_dodge(chance, actor.get_float("accuracy_rate", 1.0));
    return rng.randf() < p;
}

// Of the draws, 60 percent go to the lowest health ratio, 25 percent to the highest attack plus
// speed and the remaining 15 percent to a random pick. That last branch takes a second draw, and
// an empty field takes none.
Dict SectBattleSystem::select_auto_target(const Array& fighters, SeededRandom& rng) {
    std::vector<Dict> living, targetable;
    for (const Value& v : fighters) {
        if (!v.is_dict()) continue;
        Dict f = v.as_dict();
        if (!fighter_alive(f)) continue;
        living.push_back(f);
        if (!f.get_dict("battle_flags").get_bool("avoid")) targetable.push_back(f);
    }
    if (living.empty()) return Dict();
    // If all the living fighters carry the avoid flag, it is ignored so that a target can still be
    // found.
    if (targetable.empty()) targetable = living;
    double u = rng.randf();
    if (u < 0.6) {
        Dict best = targetable[0];
        // The strict comparison leaves ties with the fighter that stands earlier in the list.
        for (const Dict& f : targetable)
            if (fighter_hp_ratio(f) < fighter_hp_ratio(best)) best = f;
        return best;
    }
    if (u < 0.85) {
        Dict best = targetable[0];
        auto score = [](const Dict& f) { return f.get_int("attack", 0) + f.get_int("speed", 0); };
        for (const Dict& f : targetable)
            if (score(f) > score(best)) best = f;
        return best;
    }
    int64_t i = rng.randi_range(0, static_cast<int64_t>(targetable.size()) - 1);
    return targetable[static_cast<size_t>(i)];
}

Dict SectBattleSystem::lowest_hp_fighter(const Array& fighters, bool exclude_rescued) {
    auto pick = [&](bool skip) {
        Dict best;
        for (const Value& v : fighters) {
            if (!v.is_dict()) continue;
            Dict f = v.as_dict();
            if (!fighter_alive(f)) continue;
            if (skip && f.get_dict("battle_flags").get_bool("rescued")) continue;
            if (best.empty() || fighter_hp_ratio(f) < fighter_hp_ratio(best)) best = f;
        }
        return best;
    };
    Dict best = pick(exclude_rescued);
    // When all the living are already rescued, the second pass drops that condition, so an empty
    // result means nobody is alive.
    if (best.empty() && exclude_rescued) best = pick(false);
    return best;
}

// Returns the position in the given array, not the fighter's index entry, or -1 with nobody
// living. Absolute hp plus shield decides first: 50 hp without a shield ranks below 30 hp with a
// shield of 40. Equal sums go to the lower health ratio.
int64_t SectBattleSystem::lowest_effective_survival_fighter_index(const Array& fighters) {
    int64_t best = -1;
    double best_sum = 0.0, best_ratio = 0.0;
    for (size_t i = 0; i < fighters.size(); ++i) {
        if (!fighters[i].is_dict()) continue;
        Dict f = fighters[i].as_dict();
        if (!fighter_alive(f)) continue;
        double sum = f.get_float("hp", 0.0) + f.get_float("shield", 0.0);
        double ratio = fighter_hp_ratio(f);
        if (best < 0 || sum < best_sum || (sum == best_sum && ratio < best_ratio)) {
            best = static_cast<int64_t>(i);
            best_sum = sum;
            best_ratio = ratio;
        }
    }
    return best;
}

Dict SectBattleSystem::lowest_effective_survival_fighter(const Array& fighters) {
    int64_t i = lowest_effective_survival_fighter_index(fighters);
    return i < 0 ? Dict() : fighters[static_cast<size_t>(i)].as_dict();
}

// Gives the weakest living player fighter a personal shield of a quarter of its max_hp: with 200
// max_hp and a shield of 20 the gain is 50 and the shield 70. Repeated calls add up without a cap.
// The result is empty when nobody is living.
Dict SectBattleSystem::apply_guardian_shield(Dict run) {
    Array team = run.get_array("player_team");
    int64_t i = lowest_effective_survival_fighter_index(team);
    if (i < 0) return Dict();
    Dict f = team[static_cast<size_t>(i)].as_dict();
    int64_t gain = std::max<int64_t>(1, round_to_int(f.get_float("max_hp", 1.0) * 0.25));
    int64_t before = f.get_int("shield", 0);
    int64_t after = before + gain;
    f.set("shield", after);
    // The recorded maximum only rises, so it stays at or above the current shield.
    f.set("max_shield", std::max(f.get_int("max_shield", 0), after));
    Dict flags = flags_of(f);
    flags.set("guarded", true);
    return Dict{{"index", i},
                {"name", f.get_string("name")},
                {"gain", gain},
                {"before", before},
                {"after", after}};
}

// ---- rewards and rival progress ---------------------------------------------------------------

Array SectBattleSystem::defeated_rival_ids(Dict state) {
    // Creates the list in the state on first use and returns a handle on it, which is how
    // mark_rival_defeated's addition reaches the state. A mere query may therefore store an empty
    // list.
    const Value* v = state.find("sect_battle_defeated_rivals");
    if (v && v->is_array()) return v->as_array();
    Array list;
    state.set("sect_battle_defeated_rivals", list);
    return list;
}

bool SectBattleSystem::is_rival_defeated(Dict state, const Dict& rival) {
    return defeated_rival_ids(state).has(Value(rival.get_string("id")));
}

void SectBattleSystem::mark_rival_defeated(Dict state, const Dict& rival) {
    std::string id = rival.get_string("id");
    // A rival without an id is not recorded, since an empty entry would match any other rival
    // lacking one.
    if (id.empty()) return;
    Array list = defeated_rival_ids(state);
    if (!list.has(Value(id))) list.push_back(id);
}

// A negative catalogue index becomes 0, so such a rival is treated like the first entry.
int64_t SectBattleSystem::rival_index(const Dict& rival) {
    return std::max(0, SectBattleCatalog::catalog_index_of(rival));
}

int64_t SectBattleSystem::stage_count(const Dict& rival) {
    int64_t r = rival.get_int("realm_index", 0);
    if (r < 2) return 1;
    if (r < 5) return 2;
    return 3;
}

std::string SectBattleSystem::stage_name(int64_t stage_index) {
    Array names = SectBattleCatalog::stage_names();
    // An index outside the list takes the nearest name. The list must hold at least one name,
    // because clamp requires an upper bound no lower than 0.
    int64_t i = std::clamp<int64_t>(stage_index, 0, static_cast<int64_t>(names.size()) - 1);
    return names.get_string(i);
}

// Stage indexes start at 0, so index 2 is the last of 3. A count below 1 is treated as 1.
bool SectBattleSystem::is_final_stage(int64_t stage_index, int64_t count) {
    return stage_index >= std::max<int64_t>(1, count) - 1;
}

// Kept within 1 to 8 because reward_spirit_cap uses the tier less one as an array index.
int64_t SectBattleSystem::reward_tier(const Dict& rival) {
    return std::clamp<int64_t>(rival.get_int("realm_index", 0) + 1, 1, 8);
}

int64_t SectBattleSystem::reward_spirit_cap(const Dict& rival) {
    return REWARD_REALM_SPIRIT_CAPS[reward_tier(rival) - 1];
}

int64_t SectBattleSystem::spirit_stone_value(double amount) {
    double f = std::floor(amount);
    // Written as a negated test so that NaN also gives 0 and does not reach the integer cast.
    // Amounts under 1 have been floored to 0 by then.
    if (!(f > 0.0)) return 0;
    // The namespace must be spelled out, as the bare name would find this member function first.
    return veltmar::spirit_stone_value(static_cast<int64_t>(f));
}

// Adds into base itself and returns it, so the caller's record changes too. A credential in the
// addition replaces the one in base, while an empty one leaves it alone; afterwards the key is
// present in either case.
Dict SectBattleSystem::merge_rewards(Dict base, const Dict& addition) {
    for (const char* k : {"funds", "recruit_jade", "aptitude_jade", "sect_power", "martial_exp"})
        base.set(k, base.get_int(k, 0) + addition.get_int(k, 0));
    std::string credential = addition.get_string("promotion_credential");
    if (!credential.empty()) base.set("promotion_credential", credential);
    if (!base.has("promotion_credential")) base.set("promotion_credential", "");
    return base;
}

Dict SectBattleSystem::first_clear_rewards(const Dict& rival) {
    int64_t index = std::clamp<int64_t>(rival_index(rival), 0, RIVAL_COUNT - 1);
    // Without an explicit band, three neighbouring rivals share one by whole division: index 7
    // gives band 2, so 1 aptitude_jade and a default sect_power of 14. Band 3 gives 2 and 16.
    int64_t band =
        rival.has("reward_realm_band") ? rival.get_int("reward_realm_band", 0) : index / 3;
    Dict out;
    out.set("funds", spirit_stone_value(static_cast<double>(reward_spirit_cap(rival)) *
                                        static_cast<double>(stage_count(rival)) * 1.2));
    out.set("recruit_jade", 5);
    out.set("aptitude_jade", 1 + band / 3);
    out.set("sect_power", rival.has("first_clear_sect_power")
                              ? rival.get_int("first_clear_sect_power", 0)
                              : 10 + 2 * band);
    std::string credential = rival.get_string("promotion_credential");
    if (!credential.empty()) out.set("promotion_credential", credential);
    return out;
}

// Later stages pay more: indexes 0, 1 and 2 give 0.65, 1.3 and 1.95 times the cap before
// conversion. The final stage adds aptitude_jade by whole division, so tier 5 gives 2 and tier 6
// gives 3.
Dict SectBattleSystem::stage_process_rewards(const Dict& rival, int64_t stage_index,
                                             int64_t count) {
    Dict out = empty_rewards();
    out.set("funds",
            spirit_stone_value(static_cast<double>(reward_spirit_cap(rival)) * 0.65 *
                               static_cast<double>(std::max<int64_t>(1, stage_index + 1))));
    if (is_final_stage(stage_index, count)) out.set("aptitude_jade", 1 + reward_tier(rival) / 3);
    return out;
}

// Each call adds the stage's reward to the running total, so it belongs once to each cleared
// stage; a repeat would pay that stage twice.
void SectBattleSystem::accumulate_process_rewards(Dict run, int64_t stage_index) {
    Dict add = stage_process_rewards(run.get_dict("rival_sect"), stage_index,
                                     run.get_int("max_stages", 1));
    const Value* v = run.find("process_rewards");
    Dict base = v && v->is_dict() ? v->as_dict() : empty_rewards();
    run.set("process_rewards", merge_rewards(base, add));
}

// Funds grow with the cleared stages but are limited by a share of the process funds once there
// are some. With no stage cleared the funds are 0 and martial_exp is still 20; two cleared stages
// give 44.
Dict SectBattleSystem::failure_consolation_rewards(const Dict& run) {
    int64_t cleared = run.get_int("win_count", 0);
    int64_t process = run.get_dict("process_rewards").get_int("funds", 0);
    double cap = static_cast<double>(reward_spirit_cap(run.get_dict("rival_sect")));
    int64_t consolation = spirit_stone_value(static_cast<double>(cleared) * cap * 0.8);
    if (process > 0)
        consolation =
            std::min(consolation, spirit_stone_value(static_cast<double>(process) * 0.35));
    Dict out = empty_rewards();
    out.set("funds", consolation);
    out.set("martial_exp", 20 + 12 * cleared);
    return out;
}

// Takes the template's record on first use and stores it in the run, so that later writes through
// the handle accumulate there.
Dict SectBattleSystem::battle_stats(Dict run) {
    const Value* v = run.find("battle_stats");
    if (v && v->is_dict()) return v->as_dict();
    Dict stats = SectBattleTemplate::battle_stats();
    run.set("battle_stats", stats);
    return stats;
}

void SectBattleSystem::add_stat(Dict run, std::string_view key, int64_t amount) {
    Dict stats = battle_stats(run);
    stats.set(key, stats.get_int(key, 0) + amount);
}

// One fallen fighter makes the result 0 at once, whatever the others have left. An empty team
// gives 1.
double SectBattleSystem::lowest_player_hp_ratio(const Dict& run) {
    double lowest = 1.0;
    for (const Value& v : run.get_array("player_team")) {
        Dict f = v.as_dict();
        if (!fighter_alive(f)) return 0.0;
        lowest = std::min(lowest, fighter_hp_ratio(f));
    }
    return std::min(1.0, lowest);
}

// Call it while the team still shows its state at the end of the stage. A fallen fighter is noted
// after a loss as well, and the note is not taken back here.
void SectBattleSystem::record_stage_end(Dict run, bool success) {
    Dict stats = battle_stats(run);
    for (const Value& v : run.get_array("player_team"))
        if (!fighter_alive(v.as_dict())) stats.set("any_player_fallen", true);
    // Keeps the minimum over the won stages: 0.8 followed by 0.5 leaves 0.5. A lost stage does not
    // touch it.
    if (success)
        stats.set("lowest_final_hp_ratio", std::min(stats.get_float("lowest_final_hp_ratio", 1.0),
                                                    lowest_player_hp_ratio(run)));
    run.set("battle_stats", stats);
}

double SectBattleSystem::side_remaining_score(const Array& fighters) {
    double score = 0.0;
    for (const Value& v : fighters) {
        Dict f = v.as_dict();
        if (!fighter_alive(f)) continue;
        // A shield point counts 0.65 of a health point, so 100 hp with a shield of 40 scores 126.
        score += f.get_float("hp", 0.0) + 0.65 * f.get_float("shield", 0.0);
    }
    return score;
}

}  // namespace veltmar::battle
