/*
 * Drives battles from the menus into a fight and back out again. A launcher checks its conditions,
 * settles which formation is used, and has the run factory build a run record from fighters, rival
 * and flags. It then stores that record on the host and opens the team battle dialog with it. The
 * end-of-battle code reads the stored run back and uses its flags to pick the route: tournament,
 * encounter duel, treasure boss or plain sect battle. Dict parameters and return values act as
 * shared handles, so setting a key on one changes the record its owner holds; duplicate(true) is
 * used where a separate copy is wanted.
 */
#include "battle/battle_flow_rules.h"

#include <algorithm>
#include <cstdio>

#include "battle/battle_catalog.h"
#include "battle/battle_host.h"
#include "battle/battle_run_factory_rules.h"
#include "battle/battle_template_rules.h"
#include "battle/sect_battle_system_rules.h"
#include "core/int_math.h"
#include "core/utf8.h"
#include "items/xuhai_item_catalog.h"
#include "people/combat_stats_rules.h"
#include "people/cultivation_rules.h"

namespace veltmar::battle {

namespace {

using S = SectBattleSystem;

constexpr const char* DEFEATED_NOTICE = "该敌宗已被击败，不能再次挑战。";
constexpr const char* NO_FORMATION_NOTICE = "尚未解锁阵法。";

// The formation a launcher fights with: the active one when unlocked, else the highest
// unlocked one; empty (with the notice shown) when none is unlocked.
std::string choose_formation(BattleHost& host, const std::string& preferred) {
    if (!preferred.empty() && host.formation_unlocked(preferred)) return preferred;
    std::string highest = host.highest_unlocked_formation_id();
    if (highest.empty()) host.show_notice(NO_FORMATION_NOTICE);
    return highest;
}

std::string active_formation(BattleHost& host) {
    return host.state().get_string("active_formation_id");
}

}  // namespace

// ---- rival progression and locks ------------------------------------------------------------

bool is_sect_battle_rival_defeated(BattleHost& host, const Dict& rival) {
    return S::is_rival_defeated(host.state(), rival);
}

void mark_sect_battle_rival_defeated(BattleHost& host, const Dict& rival) {
    S::mark_rival_defeated(host.state(), rival);
    host.refresh_main_upgrade_notices();
}

int64_t sect_battle_rival_index(const Dict& rival) {
    return S::rival_index(rival);
}

// Looks only at the rivals before this one: index 3 needs 0, 1 and 2 beaten, while index 0 or a
// negative index passes with no check. The rival's own defeat is not considered, so a beaten rival
// still answers true and callers test for defeat separately.
bool is_sect_battle_rival_next(BattleHost& host, const Dict& rival) {
    Array rivals = SectBattleCatalog::rivals();
    int64_t i = sect_battle_rival_index(rival);
    for (int64_t k = 0; k < i && k < static_cast<int64_t>(rivals.size()); ++k)
        if (!is_sect_battle_rival_defeated(host, rivals[static_cast<size_t>(k)].as_dict()))
            return false;
    return true;
}

bool is_sect_battle_realm_unlocked(BattleHost& host, const Dict& rival) {
    if (rival.empty()) return false;
    // This one rival opens with the challenge feature itself, whatever level the roster has
    // reached. With the feature closed it falls through to the ordinary level comparison.
    if (rival.get_string("id") == "flying_sword_01" && host.feature_available("challenge"))
        return true;
    return host.strongest_roster_small_level() >= rival_unlock_step(rival);
}

// Needs both the order and the realm condition. It stays true after the rival is beaten, which is
// why the launchers follow it with a defeat check.
bool is_sect_battle_rival_unlocked(BattleHost& host, const Dict& rival) {
    return is_sect_battle_rival_next(host, rival) && is_sect_battle_realm_unlocked(host, rival);
}

std::string sect_battle_unlock_requirement_label(const Dict& rival) {
    return people::jianghu_label_from_small_level(rival_unlock_step(rival));
}

// Names the first unbeaten rival in the way and falls back to the realm requirement only when the
// order is satisfied. It does not test whether the rival is locked at all, so call it only after
// is_sect_battle_rival_unlocked has said no; for an open rival it would still return the realm
// text.
std::string sect_battle_lock_reason(BattleHost& host, const Dict& rival) {
    Array rivals = SectBattleCatalog::rivals();
    int64_t i = sect_battle_rival_index(rival);
    for (int64_t k = 0; k < i && k < static_cast<int64_t>(rivals.size()); ++k) {
        Dict earlier = rivals[static_cast<size_t>(k)].as_dict();
        if (!is_sect_battle_rival_defeated(host, earlier))
            return "请先通关【" + earlier.get_string("name", "前置宗门") +
                   "】，再按顺序挑战后续宗门。";
    }
    return "宗门最高境界达到【" + sect_battle_unlock_requirement_label(rival) + "】后解锁该挑战。";
}

// Goes by realm alone and ignores defeats; -1 means nothing is reachable. With unlock steps 5, 10
// and 20 and a strongest level of 12, the result is 1. The scan stops at the first step that is
// too high, so a later rival with a lower step is not counted.
int64_t max_unlocked_sect_battle_rival_index(BattleHost& host) {
    Array rivals = SectBattleCatalog::rivals();
    int64_t strongest = host.strongest_roster_small_level();
    bool open = host.feature_available("challenge");
    int64_t last = -1;
    for (size_t i = 0; i < rivals.size(); ++i) {
        // With the feature open, entry 0 counts even if the roster is below its step. The
        // exemption goes by position here and by id in is_sect_battle_realm_unlocked, so the two
        // agree only while flying_sword_01 heads the catalogue.
        if (i == 0 && open) {
            last = 0;
            continue;
        }
        if (strongest < rival_unlock_step(rivals[i].as_dict())) break;
        last = static_cast<int64_t>(i);
    }
    return last;
}

// No separate order check is needed: the first unbeaten rival within reach has only beaten ones
// before it, so it can be fought now. A last index of -1 skips the loop and gives false.
bool has_available_sect_battle_challenge(BattleHost& host) {
    Array rivals = SectBattleCatalog::rivals();
    int64_t last = max_unlocked_sect_battle_rival_index(host);
    for (int64_t i = 0; i <= last && i < static_cast<int64_t>(rivals.size()); ++i)
        if (!is_sect_battle_rival_defeated(host, rivals[static_cast<size_t>(i)].as_dict()))
            return true;
    return false;
}

// A display_realm key wins whenever it is present, even with empty text. The fallback uses the
// rival's target step, not the unlock step shown in the lock messages.
std::string sect_battle_rival_realm_label(const Dict& rival) {
    if (rival.has("display_realm")) return rival.get_string("display_realm");
    return people::jianghu_label_from_small_level(rival_target_step(rival));
}

// ---- launchers --------------------------------------------------------------------------------

void open_challenge_dialog(BattleHost& host) {
    // The gate shows its own tip on refusal, so the launchers return without a notice of their
    // own.
    if (!host.feature_entry_allowed("challenge")) return;
    host.open_challenge_screen();
}

void open_sect_battle_dialog(BattleHost& host) {
    if (!host.feature_entry_allowed("challenge")) return;
    host.open_rival_dialog();
}

void open_xuhai_map_select(BattleHost& host) {
    if (!host.feature_entry_allowed("challenge")) return;
    std::string id = choose_formation(host, active_formation(host));
    if (id.empty()) return;
    host.open_xuhai_map_select(id);
}

void open_xuhai_prep_formation_config(BattleHost& host, const std::string& formation_id,
                                      const std::string& route_id) {
    std::string id = choose_formation(host, formation_id);
    if (id.empty()) return;
    // The xuhai_prep flag comes back as the target of start_sect_battle_from_formation_config,
    // which then resumes the preparation screen instead of starting a battle.
    host.open_formation_config_dialog(
        id, Dict{{"xuhai", true}, {"xuhai_prep", true}, {"route_id", route_id}});
}

void open_sect_battle_formation_config_dialog(BattleHost& host, const Dict& rival) {
    // The lock is tested before the defeat so that each refusal shows its own message, and the
    // config dialog opens only for a rival that can still be fought.
    if (!is_sect_battle_rival_unlocked(host, rival)) {
        host.show_notice(sect_battle_lock_reason(host, rival));
        return;
    }
    if (is_sect_battle_rival_defeated(host, rival)) {
        host.show_notice(DEFEATED_NOTICE);
        return;
    }
    std::string id = choose_formation(host, active_formation(host));
    if (id.empty()) return;
    host.open_formation_config_dialog(id, rival);
}

bool start_sect_battle_from_formation_config(BattleHost& host, const Dict& target,
                                             const std::string& formation_id) {
    // The formation sent is the active one from here on, also when the start is refused.
    host.set_active_formation_id(formation_id);
    // Comes before the branches below, so a tournament entry or a return to the preparation screen
    // also needs at least one member.
    Array party = host.formation_configured_members(formation_id);
    if (party.empty()) {
        host.show_notice(EMPTY_PARTY_NOTICE);
        return false;
    }
    // Targets flagged tournament, xuhai_prep or treasure_map_boss leave before the rival checks,
    // so sect order, realm and defeat do not apply to them. A new kind of target that is not a
    // catalogue rival needs its branch above those checks too.
    if (target.get_bool("tournament")) {
        host.tournament_start(party);
        return true;
    }
    if (target.get_bool("xuhai_prep")) {
        host.close_dialog("formation_dialog");
        host.resume_prep_after_formation(formation_id);
        return true;
    }
    if (target.get_bool("treasure_map_boss")) {
        host.close_dialog("formation_dialog");
        start_treasure_map_boss_battle(host, target, formation_id, party);
        return true;
    }
    if (!is_sect_battle_rival_unlocked(host, target)) {
        host.show_notice(sect_battle_lock_reason(host, target));
        return false;
    }
    if (is_sect_battle_rival_defeated(host, target)) {
        host.show_notice(DEFEATED_NOTICE);
        return false;
    }
    host.close_dialog("formation_dialog");
    start_sect_battle_run(host, target, party);
    return true;
}

// Repeats the lock and defeat checks because it can be called without passing through the
// formation dialog. It does not check for an empty team; start_sect_battle_from_formation_config
// does that before calling.
void start_sect_battle_run(BattleHost& host, const Dict& rival, const Array& team) {
    if (!is_sect_battle_rival_unlocked(host, rival)) {
        host.show_notice("请按顺序完成前面的宗门挑战，并满足挑战境界。");
        return;
    }
    if (is_sect_battle_rival_defeated(host, rival)) {
        host.show_notice(DEFEATED_NOTICE);
        return;
    }
    for (const char* slot :
         {"sect_battle_dialog", "sect_battle_member_dialog", "sect_battle_card_dialog"})
        host.close_dialog(slot);
    Dict run = SectBattleRunFactory::create_run(host, rival, team);
    host.set_sect_battle_run(run);
    host.open_team_battle_dialog(run);
}

// Trims the name, strips the shield suffix, pads short names and keeps at most six characters. A
// boss called 玄蛇 becomes 玄蛇兽王. A one-character name is still only three long after padding, so it
// is replaced by 秘境强敌, as is a blank one.
std::string xuhai_enemy_display_name(const Dict& enemy) {
    std::string name = enemy.get_string("name", "秘境强敌");
    size_t b = name.find_first_not_of(" \t\r\n"), e = name.find_last_not_of(" \t\r\n");
    name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
    // The form with the dot must come first; removing the bare word first would leave a stray dot
    // behind.
    for (const char* cut : {"·阵盾", "阵盾"}) {
        size_t at;
        while ((at = name.find(cut)) != std::string::npos) name.erase(at, std::string(cut).size());
    }
    bool boss = enemy.get_string("enemy_kind") == "boss";
    if (utf8_length(name) < 4) name += boss ? "兽王" : "宗门";
    if (utf8_length(name) < 4) name = "秘境强敌";
    return utf8_substr(name, 0, 6);
}

// Each block of eight shifts the titles by one, so slots 0 to 63 get distinct names and slot 64
// repeats slot 0. Slot 0 is 云岚剑修; slot 8 has the same stem but title (8 + 1) % 8 = 1, giving 云岚道人.
// The slot must not be negative, since it indexes the tables directly.
std::string xuhai_member_name(int64_t i) {
    static const char* STEMS[8] = {"云岚", "玄羽", "青岳", "赤霄", "白川", "墨尘", "灵溪", "星河"};
    static const char* TITLES[8] = {"剑修", "道人", "护法", "真人", "散修", "剑客", "术士", "修士"};
    return std::string(STEMS[i % 8]) + TITLES[(i + i / 8) % 8];
}

// Changes the caller's fighter through the shared handle, although f is passed by value. The gear
// is copied first because normalizing rewrites it. Calls compound on the percentage stats: attack
// 100 with two pieces of 0.1 artifact damage goes to 110 and then 121.
void apply_xuhai_equipment_substat_to_fighter(Dict f, const Dict& gear_in) {
    Dict gear = gear_in.duplicate(true);
    items::normalize_equipment_substat(gear);  // old flat keys, durability of a screen
    std::string key = gear.get_string("substat_key");
    if (key.empty()) return;
    double v = gear.get_float("substat_value", 0.0);
    if (key == "health_percent") {
        // The gain is worked out once from the old maximum and added to all three health fields,
        // so a full fighter stays full: max_hp and hp of 1000 with 0.08 both become 1080. A
        // negative value gives a gain of 0.
        int64_t inc = std::max<int64_t>(0, round_to_int(f.get_float("max_hp", 1.0) * v));
        f.set("health_value", std::max<int64_t>(0, f.get_int("health_value", 0) + inc));
        int64_t mh = std::max<int64_t>(1, f.get_int("max_hp", 1) + inc);
        f.set("max_hp", mh);
        f.set("hp", std::min(mh, f.get_int("hp", 0) + inc));
    } else if (key == "artifact_damage_percent") {
        f.set("attack", std::max<int64_t>(1, round_to_int(f.get_float("attack", 1.0) * (1.0 + v))));
    } else if (key == "battle_defense_percent") {
        f.set("defense",
              std::max<int64_t>(1, round_to_int(f.get_float("defense", 1.0) * (1.0 + v))));
    } else if (key == "artifact_speed_percent") {
        // Adds to the scale instead of multiplying, so two pieces of 0.15 give 1.30. The scale
        // cannot end below 1.0.
        f.set("artifact_speed_scale", std::max(f.get_float("artifact_speed_scale", 1.0) + v, 1.0));
    } else if (key == "crit_chance" || key == "crit_damage_percent" || key == "dodge_chance" ||
               key == "lifesteal_percent") {
        // Gear and fighter use the same key names for these stats, so the value is added under its
        // own key and floored at 0.
        f.set(key, std::max(f.get_float(key, 0.0) + v, 0.0));
    }
}

void start_xuhai_enemy_battle(BattleHost& host, const Array& team, const std::string& formation_id,
                              const Dict& enemy_in, const Dict& equipment, double shield_percent,
                              const std::string& node_id, const Dict& ship_shield) {
    if (team.empty()) {
        host.show_notice("阵法中没有可出航的门人。");
        return;
    }
    // Calibration works on a deep copy, leaving the caller's enemy record as it was.
    Dict enemy = enemy_in.duplicate(true);
    SectBattleRunFactory::calibrate_xuhai_enemy(host, enemy);
    host.set_active_formation_id(formation_id);
    Dict run =
        SectBattleRunFactory::create_run(host, SectBattleRunFactory::xuhai_rival(enemy), team);
    host.set_sect_battle_run(run);
    bool boss = enemy.get_string("enemy_kind") == "boss";
    Array enemies = SectBattleRunFactory::xuhai_enemy_team(host, enemy);
    // A boss fights alone, even if the factory returned a whole team.
    if (boss && enemies.size() > 1) enemies = enemies.slice(0, 1);
    std::string display = xuhai_enemy_display_name(enemy);
    for (size_t i = 0; i < enemies.size(); ++i) {
        Dict f = enemies[i].as_dict();
        f.set("name", boss ? display : xuhai_member_name(static_cast<int64_t>(i)));
        f.set("member_post", "");
        f.set("post", "");
        if (boss) {
            f.set("xuhai_boss", true);
            f.set("boss_art_index", enemy.get_int("boss_art_index", 0));
            f.set("jianghu_level", enemy.get_string("realm_label", "炼气九重"));
            f.set("jianghu_level_index", enemy.get_int("realm_index", 0));
            f.set("jianghu_sublevel_index", enemy.get_int("sublevel_index", 2));
        }
    }
    run.set("enemy_team", enemies);
    Dict screen = equipment.get_dict("screen"), banner = equipment.get_dict("banner");
    // Falls back from artifact_damage_multiplier to attack_multiplier and then to 1.0. The floor
    // of 1.0 means a banner's multiplier cannot weaken the team.
    double m = std::max(1.0, banner.get_float("artifact_damage_multiplier",
                                              banner.get_float("attack_multiplier", 1.0)));
    double k = std::clamp(enemy.get_float("player_combat_modifier", 1.0), 0.25, 3.0);
    // The order matters because each step rounds the result of the one before: first the modifier
    // k, then the banner multiplier on attack, then the two substats. Attack 200 with k 1.2 and m
    // 1.1 goes to 240 and then 264; a screen with 0.1 artifact damage makes it 290. Health is
    // refilled to the scaled maximum before the substats, so their health bonus also lands on a
    // full bar.
    for (const Value& v : run.get_array("player_team")) {
        Dict f = v.as_dict();
        for (const char* key : {"attack", "defense", "speed"})
            f.set(key, std::max<int64_t>(1, round_to_int(f.get_float(key, 1.0) * k)));
        int64_t mh = std::max<int64_t>(1, round_to_int(f.get_float("max_hp", 1.0) * k));
        f.set("max_hp", mh);
        f.set("hp", mh);
        f.set("attack", std::max<int64_t>(1, round_to_int(f.get_float("attack", 1.0) * m)));
        apply_xuhai_equipment_substat_to_fighter(f, screen);
        apply_xuhai_equipment_substat_to_fighter(f, banner);
    }
    // The name the host finds for the node takes precedence; the one carried by the enemy record
    // is used only when that lookup is empty.
    std::string node_name = host.xuhai_node_name(enemy.get_string("route_id"), node_id);
    if (node_name.empty()) node_name = enemy.get_string("node_name", "秘境节点");
    run.set("xuhai_battle", true);
    run.set("xuhai_node_id", node_id);
    run.set("xuhai_enemy_display_name", display);
    run.set("xuhai_enemy", enemy.duplicate(true));
    run.set("max_stages", 1);
    run.set("battle_title", node_name);
    run.set("battle_subtitle", node_name);
    run.set("show_battle_subtitle", true);
    // A boss hides the enemy formation and the per-fighter health bars, gets the boss bar in their
    // place, and fights without a formation even if its record asks for one.
    run.set("hide_enemy_formation", boss);
    run.set("hide_enemy_role_hp_bars", boss);
    run.set("xuhai_boss_health_bar", boss);
    run.set("player_uses_formation", true);
    run.set("enemy_uses_formation", boss ? false : enemy.get_bool("uses_formation", true));
    // Keep this after the formation flags and teams are in place and before the player_shield_
    // writes below, which must have the last word on the player's shield.
    S::initialize_side_shields(run);
    // The map hands its shield over; without it the ship's estimate for this formation and
    // gear, filled to the given share.
    int64_t maximum = ship_shield.get_int("maximum", 1);
    if (ship_shield.empty()) {
        maximum = host.xuhai_ship_shield_estimate(formation_id, equipment);
        if (maximum <= 0) maximum = S::side_shield_capacity(run, "player");
    }
    // A ship_shield record takes priority over shield_percent: maximum 500 and current 120 start
    // at 120, and a missing current means full. Without the record, an estimate of 400 at 0.5
    // starts at 200.
    int64_t current =
        ship_shield.empty()
            ? round_to_int(static_cast<double>(maximum) * std::clamp(shield_percent, 0.0, 1.0))
            : ship_shield.get_int("current", maximum);
    // The maximum is raised to at least 1 before current is clamped, because std::clamp needs a
    // lower bound no greater than the upper. A current of 700 against 500 becomes 500.
    maximum = std::max<int64_t>(1, maximum);
    current = std::clamp<int64_t>(current, 0, maximum);
    run.set("player_shield_max", maximum);
    run.set("player_shield_current", current);
    // A ship arriving with no shield left starts the fight with its formation already broken.
    run.set("player_formation_broken", current <= 0);
    host.open_team_battle_dialog(run);
}

void start_treasure_map_boss_battle(BattleHost& host, const Dict& rival,
                                    const std::string& formation_id, const Array& team) {
    host.set_active_formation_id(formation_id);
    Dict context = rival.get_dict("treasure_map_context");
    Dict boss = context.get_dict("boss");
    Dict run = SectBattleRunFactory::create_run(host, rival, team);
    host.set_sect_battle_run(run);
    Array enemies = run.get_array("enemy_team");
    // The run is already stored on the host by this point, so it has to be replaced with an empty
    // record before giving up.
    if (enemies.empty()) {
        host.show_notice("未能生成沧溟异兽，无法进入战斗。");
        host.set_sect_battle_run(Dict());
        return;
    }
    Dict f = enemies[0].as_dict();
    std::string name = boss.get_string("name", rival.get_string("name", "沧溟异兽"));
    f.set("name", name.empty() ? std::string("沧溟异兽") : name);
    f.set("xuhai_boss", true);
    f.set("boss_art_index", boss.get_int("boss_art_index", 0));
    f.set("member_post", "");
    f.set("post", "");
    // The boss has triple health unless its record says otherwise, and never less than its base:
    // 2000 becomes 6000 by default, and still 2000 with a scale of 0.5.
    double hp_scale = std::max(1.0, boss.get_float("hp_scale", 3.0));
    int64_t mh = std::max<int64_t>(1, round_to_int(f.get_float("max_hp", 1.0) * hp_scale));
    f.set("max_hp", mh);
    f.set("hp", mh);
    // These scales default to 1.0 and are floored at 0.1, so attack 150 becomes 210 at 1.4 and 15
    // at 0. The stat itself stays at least 1.
    for (auto [key, scale] :
         {std::pair{"attack", "attack_scale"}, std::pair{"defense", "defense_scale"},
          std::pair{"speed", "speed_scale"}})
        f.set(key, std::max<int64_t>(1, round_to_int(f.get_float(key, 1.0) *
                                                     std::max(0.1, boss.get_float(scale, 1.0)))));
    run.set("enemy_team", Array{f});
    run.set("max_stages", 1);
    run.set("battle_title", "沧溟异兽巢穴");
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s｜%s藏宝图", boss.get_string("lair", "怪物巢穴").c_str(),
                  boss.get_string("tier_name").c_str());
    run.set("battle_subtitle", std::string(buf));
    run.set("show_battle_subtitle", true);
    run.set("player_uses_formation", true);
    run.set("enemy_uses_formation", false);
    run.set("hide_enemy_formation", true);
    run.set("xuhai_boss_health_bar", true);
    run.set("treasure_map_boss", true);
    // Both the reward grant and the cancellation read the context from the run, so it has to
    // travel with it. The claimed flag starts false to allow exactly one of those outcomes to be
    // settled.
    run.set("treasure_map_context", context.duplicate(true));
    run.set("treasure_rewards_claimed", false);
    S::initialize_side_shields(run);
    host.open_team_battle_dialog(run);
}

// Passes wins and losses alike to the host's grant, which decides what each is worth. The claimed
// flag turns a repeat call into a no-op, and it is set only once rewards come back, so an empty
// grant can be tried again.
void resolve_treasure_map_boss_result(BattleHost& host, bool success) {
    Dict run = host.sect_battle_run();
    if (run.get_bool("treasure_rewards_claimed")) return;
    Dict rewards =
        host.grant_pending_treasure_map_boss_rewards(run.get_dict("treasure_map_context"), success);
    if (rewards.empty()) {
        host.show_notice("寻宝奖励结算失败。");
        return;
    }
    run.set("treasure_rewards_claimed", true);
    host.refresh_resource_hud();
    host.populate_inventory_dialog();
    if (host.autosave_ready()) host.save_game();
    host.open_reward_settlement(rewards);
}

// Works from the target's own context because no run exists yet. Other targets return early
// without a refresh or a save.
Dict hand_back_unfought_treasure_map(BattleHost& host, const Dict& target) {
    if (!target.get_bool("treasure_map_boss")) return Dict();
    Dict refund = host.refund_pending_treasure_map(target.get_dict("treasure_map_context"));
    host.refresh_resource_hud();
    host.populate_inventory_dialog();
    if (host.autosave_ready()) host.save_game();
    return refund;
}

// Checks the run's flags only, not whether fighting has begun, so the caller must offer it solely
// at the start gate. The refund is made before the run is cleared, and the save comes after both,
// so it records the settled state.
bool cancel_treasure_map_boss_at_gate(BattleHost& host) {
    Dict run = host.sect_battle_run();
    if (!run.get_bool("treasure_map_boss") || run.get_bool("treasure_rewards_claimed"))
        return false;
    const Dict refund = host.refund_pending_treasure_map(run.get_dict("treasure_map_context"));
    host.close_dialog("sect_battle_team_dialog");
    host.clear_battle_view_state();
    host.set_sect_battle_run(Dict());
    host.refresh_resource_hud();
    host.populate_inventory_dialog();
    if (host.autosave_ready()) host.save_game();
    // A full treasury keeps the map waiting; the next load hands it back once there is room.
    host.show_notice(refund.get_bool("ok") ? "已退出战斗，藏宝图已放回宝库。"
                                           : "已退出战斗。宝库已满，藏宝图待腾出空间后放回。");
    return true;
}

// ---- stage end, evaluation and grant ----------------------------------------------------------

void finish_sect_battle_stage(BattleHost& host, bool success) {
    // Tournament and duel runs have their own endings; anything else, treasure bosses included,
    // goes to the host's stage finish.
    Dict run = host.sect_battle_run();
    if (run.get_bool("tournament")) {
        host.tournament_finish_round(success);
        return;
    }
    if (run.get_bool("xunyuan_battle")) {
        finish_xunyuan_battle(host, success);
        return;
    }
    host.sect_battle_finish_stage(success);
}

// Uses the display stats of the people in player_people, not the fighters in player_team, so
// scaling applied to those fighters does not count. An empty list gives 1.0, which also avoids
// dividing by zero.
double average_player_team_max_hp(BattleHost& host, const Dict& run) {
    Array people_list = run.get_array("player_people");
    if (people_list.empty()) return 1.0;
    double sum = 0.0;
    for (const Value& v : people_list) {
        people::CombatStats s =
            people::character_display_combat_stats(v.as_dict(), host.people_host());
        sum += static_cast<double>(std::max<int64_t>(1, round_to_int(s.health_value)));
    }
    return sum / static_cast<double>(people_list.size());
}

// The evaluations are independent, so one win can earn several; a loss earns none. Entries with an
// empty reward record are still listed.
Array evaluate_sect_battle_run(BattleHost& host, const Dict& run, bool success) {
    Array out;
    if (!success) return out;
    Dict stats = run.get_dict("battle_stats");
    auto add = [&](const char* id, const char* name, const char* desc, Dict rewards) {
        out.push_back(Dict{{"id", id}, {"name", name}, {"desc", desc}, {"rewards", rewards}});
    };
    if (!stats.get_bool("any_player_fallen"))
        add("perfect", "完胜", "无人倒下通关", Dict{{"aptitude_jade", 1}});
    // The limit is inclusive, and a missing ratio reads as 1.0, so a run without that statistic
    // does not qualify.
    if (stats.get_float("lowest_final_hp_ratio", 1.0) <= 0.15)
        add("last_stand", "绝境守成", "通关时有弟子生命低于 15%", Dict());
    if (stats.get_int("player_crit_count", 0) >= 3)
        add("sword_rainbow", "剑意如虹", "本轮触发 3 次以上会心", Dict{{"martial_exp", 60}});
    // The bar is 65% of the average health, cut to a whole number: an average of 1001 needs 650
    // absorbed. The minimum of 1 keeps a run that absorbed nothing from qualifying.
    int64_t threshold =
        std::max<int64_t>(1, static_cast<int64_t>(0.65 * average_player_team_max_hp(host, run)));
    if (stats.get_int("player_shield_absorbed", 0) >= threshold)
        add("golden_body", "金身不破", "阵盾累计抵消大量伤害", Dict());
    // The reward grows with the rival's tier, so tier 2 pays 1500 funds.
    if (run.get_int("command_points", 0) > 0)
        add("strategist", "运筹帷幄", "通关时仍保留掌门令",
            Dict{{"funds", 750 * S::reward_tier(run.get_dict("rival_sect"))}});
    return out;
}

Dict sect_battle_evaluation_rewards(const Array& evaluations) {
    Dict total = empty_rewards();
    for (const Value& e : evaluations) S::merge_rewards(total, e.as_dict().get_dict("rewards"));
    return total;
}

// Credits only the four keys listed here; other rewards, such as the martial_exp from an
// evaluation, are not paid out by this function. The addition saturates, so a huge balance stops
// at the limit instead of wrapping.
Dict grant_sect_battle_rewards(BattleHost& host, const Dict& rewards) {
    Dict state = host.state();
    for (const char* key : {"funds", "sect_power", "recruit_jade", "aptitude_jade"})
        state.set(key, saturating_add(state.get_int(key, 0), rewards.get_int(key, 0)));
    std::string credential = rewards.get_string("promotion_credential");
    // The host is asked only when a credential is named, and the flag stays false if it declines
    // to add it.
    bool added = !credential.empty() && host.grant_sect_promotion_credential(credential);
    return Dict{{"promotion_credential_added", added}, {"promotion_credential", credential}};
}

// ---- encounter duels ---------------------------------------------------------------------------

void start_xunyuan_battle(BattleHost& host, const Dict& person, const Dict& enemy,
                          const Dict& context) {
    for (const char* slot : {"xunyuan_dialog", "sect_battle_dialog", "sect_battle_member_dialog",
                             "sect_battle_card_dialog", "sect_battle_team_dialog"})
        host.close_dialog(slot);
    Dict run = SectBattleRunFactory::create_xunyuan_duel_run(host, person, enemy, context);
    host.set_sect_battle_run(run);
    host.open_team_battle_dialog(run);
}

void finish_xunyuan_battle(BattleHost& host, bool success) {
    Dict run = host.sect_battle_run();
    run.set("battle_cancelled", true);
    // The pending record is taken and cleared before any host hook runs, so a second call finds
    // nothing to settle, and a battle queued by one of those hooks is not wiped.
    Dict pending = host.pending_xunyuan_battle();
    host.set_pending_xunyuan_battle(Dict());
    Dict person = pending.get_dict("person");
    if (person.empty()) person = run.get_dict("xunyuan_person");
    Dict tpl = pending.get_dict("template");
    Dict choice = pending.get_dict("choice");
    bool complete = !pending.empty() && !person.empty() && !tpl.empty() && !choice.empty();
    Dict result;
    bool continues = false;
    if (complete) {
        result = host.finish_battle_choice(person, tpl, choice, pending.get_dict("pending_result"),
                                           success);
        // The story goes on only after a win whose choice names a next node. A loss, or a choice
        // without one, ends it, and only then does the after-result hook run.
        continues = success && !choice.get_string("next").empty();
        if (!continues) host.xunyuan_after_result(person, tpl, choice, result);
    }
    // Whatever was pending, the battle is over: never leave the dialog open, a stale run
    // set or the main screen hidden.
    host.close_dialog("sect_battle_team_dialog");
    host.clear_battle_view_state();
    host.set_sect_battle_run(Dict());
    host.show_main_screen();
    // An incomplete record still gets the cleanup above but opens no follow-up dialog.
    if (!complete) return;
    // The follow-up opens last because the next node may lead to another battle, whose run and
    // dialog the cleanup would otherwise remove.
    if (continues)
        host.open_xunyuan_template_dialog(person, tpl, choice.get_string("next"), choice);
    else
        host.open_xunyuan_result_dialog(person, tpl, choice, result);
}

}  // namespace veltmar::battle
