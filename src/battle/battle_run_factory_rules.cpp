/*
 * Builds both sides of a battle and the run record that carries them. Person records become
 * fighter records in build_fighter. The player's come from the given team, while sect and
 * expedition enemies are first made up slot by slot from a rival's realm, stage and difficulty.
 * create_run and prepare_stage write formation data into the run before building teams, because
 * player fighters read their bonuses from it, and fill shields last. Functions that take a Dict by
 * value and return nothing rely on copies sharing their contents with the caller. Name and level
 * tables are read once, on first use.
 */
#include "battle/battle_run_factory_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/battle_actor_balance_rules.h"
#include "battle/battle_catalog.h"
#include "battle/battle_host.h"
#include "battle/battle_power_rules.h"
#include "battle/battle_template_rules.h"
#include "battle/formation_rules.h"
#include "battle/sect_battle_system_rules.h"
#include "core/int_math.h"
#include "core/stable_hash.h"
#include "items/formation_catalog.h"
#include "people/attribute_rules.h"
#include "people/combat_stats_rules.h"
#include "people/cultivation_rules.h"
#include "people/fixed_talent_rules.h"
#include "people/person_rules.h"
#include "people/portrait_rules.h"
#include "platform/packaged_data.h"

namespace veltmar::battle {

namespace {

// Twenty names, none empty and none twice within the list.
EnemyNameTable read_name_list(const Value& data, const char* key) {
    // The result is all or nothing: either the full count of names with no error, or an error and
    // no names. Callers can therefore index a non-empty list without checking its length again.
    EnemyNameTable out;
    const Value* list = data.as_dict().find(key);
    if (!list || !list->is_array() ||
        list->as_array().size() != static_cast<size_t>(FIXED_ENEMY_NAME_COUNT)) {
        out.error = std::string("\"") + key + "\" is not " +
                    std::to_string(FIXED_ENEMY_NAME_COUNT) + " names";
        return out;
    }
    for (const Value& v : list->as_array()) {
        // The position in the message counts from 1. It can be taken from the size of the accepted
        // list because each earlier entry was pushed, the loop stopping at the first bad one.
        const std::string where =
            std::string(key) + " name " + std::to_string(out.names.size() + 1);
        // An entry that is not a string is treated as an empty one, so the test below refuses it
        // with the same message.
        const std::string name = v.is_string() ? v.as_string() : std::string();
        if (name.empty() ||
            std::find(out.names.begin(), out.names.end(), name) != out.names.end()) {
            out.error = where + " is empty or stands a second time";
            break;
        }
        out.names.push_back(name);
    }
    // Names accepted before the bad entry are dropped, so a half-read list cannot be mistaken for
    // a short but valid one.
    if (!out.error.empty()) out.names.clear();
    return out;
}

// Takes the public reader as a function pointer so that both lists share the loading, the stderr
// report and the fallback. The fallback has the full length, which keeps the modulo 20 index in
// fixed_enemy_name within bounds.
std::vector<std::string> packaged_name_list(EnemyNameTable (*read)(const Value&)) {
    EnemyNameTable t = read(platform::packaged_data_table(FIXED_ENEMY_NAMES_PATH));
    if (!t.error.empty())
        std::fprintf(stderr, "enemy names: %s is malformed: %s\n", FIXED_ENEMY_NAMES_PATH,
                     t.error.c_str());
    // A refused list names nobody rather than reading past its end.
    if (t.names.empty()) t.names.assign(FIXED_ENEMY_NAME_COUNT, std::string());
    // The move is spelled out because t.names is a member of a local, which the language does not
    // move implicitly on return.
    return std::move(t.names);
}

const std::vector<std::string>& fixed_male_names() {
    // A function-local static is initialized on the first call and only then, so a malformed table
    // is reported once for this list and the returned reference stays valid for the rest of the
    // program.
    static const std::vector<std::string> names = packaged_name_list(read_fixed_male_enemy_names);
    return names;
}

const std::vector<std::string>& fixed_female_names() {
    static const std::vector<std::string> names = packaged_name_list(read_fixed_female_enemy_names);
    return names;
}

// One whole number per progression level, each above the level below.
EnemyLevelTable read_level_list(const Value& data, const char* key) {
    return read_whole_number_steps(
        data, {key, ENEMY_PROGRESSION_LEVELS, 1, "value", "level", std::string(key) + " ", true});
}

// Level counterpart of packaged_name_list. The vector it returns is indexed by level minus one, so
// level 1 is at index 0 and level 16 at index 15.
std::vector<int64_t> packaged_level_list(EnemyLevelTable (*read)(const Value&)) {
    EnemyLevelTable t = read(platform::packaged_data_table(ENEMY_PROGRESSION_PATH));
    if (!t.error.empty())
        std::fprintf(stderr, "enemy progression: %s is malformed: %s\n", ENEMY_PROGRESSION_PATH,
                     t.error.c_str());
    // A refused table gives zeros rather than reading past its end.
    if (t.values.empty()) t.values.assign(ENEMY_PROGRESSION_LEVELS, 0);
    return std::move(t.values);
}

const std::vector<int64_t>& member_counts() {
    static const std::vector<int64_t> values = packaged_level_list(read_enemy_member_counts);
    return values;
}

const std::vector<int64_t>& sect_formation_levels() {
    static const std::vector<int64_t> values = packaged_level_list(read_sect_formation_levels);
    return values;
}

// Strips only ASCII blanks, tabs and line ends. A string made of nothing else comes back empty,
// which display_post uses as its test for a blank post.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Holds a realm to 0 through 7. Later code uses the result as a table index and in step
// arithmetic, so unclamped realm values from a record must pass through here first.
int64_t clamp_factory_realm(int64_t r) {
    return std::clamp<int64_t>(r, 0, 7);
}

// The artifact picture of a fighter: by registry number when positive, else by identity.
int64_t artifact_index_for_actor(int64_t registry_no, const std::string& identity) {
    // Registry numbers wrap round in groups of 24: number 24 gives 24 and number 25 gives (25 - 1)
    // % 24 + 1 = 1. Generated enemies carry negative numbers and so take the hash of their fighter
    // id instead.
    if (registry_no > 0) return (registry_no - 1) % 24 + 1;
    return stable_hash(identity) % 24 + 1;
}

}  // namespace

// ---- enemy progression ------------------------------------------------------------------------

EnemyNameTable read_fixed_male_enemy_names(const Value& data) {
    return read_name_list(data, "male_names");
}

EnemyNameTable read_fixed_female_enemy_names(const Value& data) {
    return read_name_list(data, "female_names");
}

EnemyLevelTable read_enemy_member_counts(const Value& data) {
    return read_level_list(data, "member_counts");
}

EnemyLevelTable read_sect_formation_levels(const Value& data) {
    return read_level_list(data, "sect_formation_levels");
}

// Two levels per realm, the second starting partway through it. Realm 0 switches at sublevel 4 and
// later realms at sublevel 15, so realm 0 sublevel 4 gives 2, realm 3 sublevel 14 gives 7 and
// realm 7 sublevel 15 gives 16, the highest possible result.
int64_t EnemyTeamProgression::level_for_realm(int64_t realm, int64_t sublevel) {
    int64_t tier = clamp_factory_realm(realm);
    int64_t level = tier * 2 + 1;
    if ((tier == 0 && sublevel >= 4) || (tier > 0 && sublevel >= 15)) ++level;
    return level;
}

int64_t EnemyTeamProgression::members(int64_t level) {
    return member_counts()[static_cast<size_t>(std::clamp<int64_t>(level, 1, 16) - 1)];
}

// Walks the tiers upwards and returns the first whose formation has room for the count. A team too
// large for tier 8 still gets tier 8, so the result is always 1 to 8 and can index tier tables
// after subtracting one.
int64_t EnemyTeamProgression::formation_tier_for_count(int64_t count) {
    for (int64_t tier = 1; tier <= 8; ++tier)
        if (items::row_for_tier(tier).member_count >= count) return tier;
    return 8;
}

// Turns a realm and a coarse sublevel into one position on a single ladder. Realm 0 takes steps 0
// to 8 and each later realm takes 30 steps, over which sublevels 0 to 9 are stretched. Realm 2,
// sublevel 4 gives 9 + 30 + round(4 / 9 * 29) = 39 + 13 = 52.
int64_t rival_target_step(const Dict& rival) {
    int64_t r = clamp_factory_realm(rival.get_int("realm_index", 0));
    int64_t s = rival.get_int("sublevel_index", 0);
    if (r == 0) return std::clamp<int64_t>(s, 0, 8);
    return 9 + 30 * (r - 1) +
           round_to_int(static_cast<double>(std::clamp<int64_t>(s, 0, 9)) / 9.0 * 29.0);
}

// Rounds the target step down to a multiple of ten counted from the start of its realm, using
// integer division. With target 52 and realm start 39 the result is 39 + 10 * (13 / 10) = 49. In
// realm 0 the target is returned unrounded.
int64_t rival_unlock_step(const Dict& rival) {
    int64_t r = clamp_factory_realm(rival.get_int("realm_index", 0));
    int64_t target = rival_target_step(rival);
    if (r == 0) return target;
    int64_t start = 9 + 30 * (r - 1);
    return start + 10 * ((target - start) / 10);
}

// ---- fighters
// ---------------------------------------------------------------------------------------

Dict SectBattleRunFactory::character_combat_bonuses(BattleHost& host, const Dict& person) {
    return people::character_combat_bonuses(person, host.people_host());
}

// An encounter person shows the affiliation when it holds text, and otherwise the member post like
// everyone else. The closing default label is reached only when the record has neither a
// member_post nor a post key.
std::string SectBattleRunFactory::display_post(const Dict& person) {
    std::string post =
        person.get_bool("xunyuan_encounter")
            ? person.get_string("xunyuan_affiliation", person.get_string("member_post"))
            : person.get_string("member_post");
    if (person.get_bool("xunyuan_encounter") &&
        trim(person.get_string("xunyuan_affiliation")).empty())
        post = person.get_string("member_post");
    if (!trim(post).empty()) return post;
    if (person.has("member_post")) return person.get_string("member_post");
    if (person.has("post")) return person.get_string("post");
    return "寻缘来客";
}

// Turns a person into a fresh fighter at full health with no buffs or shield. Card and formation
// bonuses are applied only to the player side and only when a run is given; enemy teams get theirs
// from generate_enemy_team, after scaling.
Dict SectBattleRunFactory::build_fighter(BattleHost& host, const Dict& person,
                                         const std::string& side, int64_t index, const Dict& run) {
    people::PeopleHost* ph = host.people_host();
    int64_t physique = std::max<int64_t>(1, people::combat_innate_stat(person, "vitality", ph));
    int64_t base_speed = std::max<int64_t>(1, people::combat_innate_stat(person, "speed", ph));
    Dict bonuses = character_combat_bonuses(host, person);
    int64_t health_value =
        std::max<int64_t>(0, round_to_int(bonuses.get_float("health_value", 0.0)));
    bool enemy = side == "enemy";
    people::CombatStats stats = people::character_display_combat_stats(
        person, ph, enemy ? people::COMBAT_CONTEXT_ENEMY : people::COMBAT_CONTEXT_AUTO);
    int dharma = people::dharma_level_for_person(person);
    int offset = people::dharma_battle_realm_offset(person);
    int64_t realm = person.get_int("jianghu_level_index", 0);
    int64_t registry = person.has("registry_no") ? person.get_int("registry_no", -1) : -1;
    // The index closes the id, so two fighters on one side stay distinct even if their registry
    // numbers match. A player with registry number 17 in place 0 becomes player_17_0; without a
    // number, place 3 gives player_3_3.
    std::string id = side + "_" + std::to_string(person.has("registry_no") ? registry : index) +
                     "_" + std::to_string(index);
    // At least 1, so that rounding a tiny health value cannot create a fighter who starts with no
    // health.
    int64_t max_hp = std::max<int64_t>(1, round_to_int(stats.health_value));
    Dict f;
    f.set("id", id);
    f.set("side", side);
    f.set("index", index);
    f.set("source_registry_no", registry);
    f.set("name", person.get_string("name", "无名"));
    std::string post = display_post(person);
    f.set("post", post);
    f.set("member_post", post);
    f.set("realm", person.get_string("jianghu_level"));
    f.set("jianghu_level", person.get_string("jianghu_level"));
    f.set("gender", person.get_string("gender", "男"));
    f.set("jianghu_level_index", realm);
    f.set("jianghu_sublevel_index", person.get_int("jianghu_sublevel_index", 0));
    // The dharma offset moves the realm used in battle, while jianghu_level_index keeps the
    // person's own. The result is held to 0 through 9, so realm 9 with an offset of 1 stays 9.
    f.set("battle_realm_index", std::clamp<int64_t>(realm + offset, 0, 9));
    f.set("dharma_level", dharma);
    f.set("combat_quality", people::dharma_quality_title(person));
    f.set("realm_pressure_resistance", offset);
    f.set("physique", physique);
    f.set("vitality", physique);
    f.set("max_hp", max_hp);
    f.set("hp", max_hp);
    f.set("attack", round_to_int(stats.artifact_damage));
    f.set("defense", round_to_int(stats.battle_defense));
    // dharma is used directly as an index into the multiplier table, so dharma_level_for_person
    // must return a value within that table.
    f.set("speed",
          round_to_int(static_cast<double>(base_speed) *
                       people::DHARMA_INNATE_COMBAT_MULTIPLIERS[static_cast<size_t>(dharma)]));
    f.set("health_value", health_value);
    f.set("crit_chance", stats.crit_chance);
    // The fighter stores only the part beyond 1.5, so a stat of 1.8 is kept as 0.3. Code that
    // reads this field has to account for the 1.5 taken off here.
    f.set("crit_damage_percent", stats.crit_damage_percent - 1.5);
    f.set("dodge_chance", stats.dodge_chance);
    f.set("accuracy_rate", stats.accuracy_rate);
    f.set("crit_resistance", stats.crit_resistance);
    f.set("armor_penetration", stats.armor_penetration);
    f.set("damage_reduction", stats.damage_reduction);
    f.set("lifesteal_percent", stats.lifesteal_percent);
    f.set("artifact_speed_scale", 1.0 + stats.artifact_speed_percent);
    f.set("shield", 0);
    f.set("max_shield", 0);
    f.set("buffs", Array());
    f.set("battle_flags", Dict());
    f.set("alive", true);
    f.set("xunyuan_encounter", person.get_bool("xunyuan_encounter"));
    f.set("xunyuan_original_role", person.get_string("xunyuan_original_role"));
    f.set("portrait_card_path", person.get_string("portrait_card_path"));
    f.set("role_template_background_path", people::role_template_background_path(person));
    Value colour = person.get("portrait_color");
    f.set("portrait_color", colour.is_null() ? Value("#9fc9ff") : colour);
    f.set("battle_artifact_index", artifact_index_for_actor(registry, id));
    // This must run after the base stats are set, since both calls work on the finished record. An
    // empty run means there are no cards or formation to read from.
    if (!enemy && !run.empty()) {
        SectBattleSystem::apply_card_stat_bonuses(f, run);
        battle::apply_formation_bonuses_to_fighter(f, run);
    }
    // Clears the shield again after the bonus steps, so that every fighter leaves here with none.
    // The run builders call initialize_side_shields once both teams are stored in the run.
    f.set("shield", 0);
    f.set("max_shield", 0);
    return f;
}

// The place in the array becomes the fighter's index and part of its id, so reordering the team
// changes both.
Array SectBattleRunFactory::build_team(BattleHost& host, const Array& team, const std::string& side,
                                       const Dict& run) {
    Array out;
    for (size_t i = 0; i < team.size(); ++i)
        out.push_back(build_fighter(host, team[i].as_dict(), side, static_cast<int64_t>(i), run));
    return out;
}

// Copies the host's current formation data into the run, replacing keys of the same name. It must
// come before build_team for the player side, and after stage_index and stage_name are set,
// because the subtitle is composed from them.
void SectBattleRunFactory::apply_formation_context(BattleHost& host, Dict run) {
    Dict info = host.current_formation_run_info();
    double percent = 0.0;
    if (!info.empty()) {
        for (const auto& [k, v] : info) run.set(k, v);
        // The shield share is also stored under a key of its own. It is written even when no
        // formation is active, so a run prepared for a new stage does not keep the share from the
        // stage before.
        percent = info.get_dict("formation_bonuses").get_float("formation_shield_percent", 0.0);
    }
    run.set("player_formation_shield_percent", percent);
    int64_t stage = run.get_int("stage_index", 0);
    std::string name =
        run.has("stage_name") ? run.get_string("stage_name") : SectBattleSystem::stage_name(stage);
    char buf[160];
    // Stages count from 0 in the run but from 1 on screen: stage_index 0 of 3 is shown as 1/3.
    std::snprintf(buf, sizeof buf, "第 %lld/%lld 战  %s", static_cast<long long>(stage + 1),
                  static_cast<long long>(run.get_int("max_stages", 1)), name.c_str());
    run.set("battle_title", "宗门挑战");
    run.set("battle_subtitle", std::string(buf));
    run.set("show_battle_subtitle", true);
}

// Builds the run for stage 0. The order matters: formation data goes in first, then the command
// points are worked out from the run, then the teams are built, and shields come last because they
// need both teams. The command points given to make_run are replaced on the way.
Dict SectBattleRunFactory::create_run(BattleHost& host, const Dict& rival, const Array& team) {
    int64_t stages = SectBattleSystem::stage_count(rival);
    Dict run =
        SectBattleTemplate::make_run(Dict{{"rival_sect", rival},
                                          {"stage_index", 0},
                                          {"stage_name", SectBattleSystem::stage_name(0)},
                                          {"max_stages", stages},
                                          {"command_points", 2},
                                          {"rewards", SectBattleSystem::first_clear_rewards(rival)},
                                          {"player_people", team}});
    apply_formation_context(host, run);
    apply_enemy_challenge_profile(host, run, rival, 0, stages);
    run.set("player_uses_formation", true);
    run.set("enemy_uses_formation", true);
    run.set("command_points", SectBattleSystem::stage_command_points(run));
    run.set("player_team", build_team(host, team, "player", run));
    run.set("enemy_team", generate_enemy_team(host, rival, 0, Array(), stages));
    SectBattleSystem::initialize_side_shields(run);
    return run;
}

// Repeats the setup of create_run on an existing run for another stage. The player side is rebuilt
// from player_people and not from the old player_team, so wounds, buffs and flags on the former
// fighters are not carried over. The turn order and cursor are reset because they belong to those
// former fighters.
void SectBattleRunFactory::prepare_stage(BattleHost& host, Dict run, int64_t stage_index) {
    SectBattleTemplate::apply_to_run(run);
    run.set("stage_index", stage_index);
    run.set("stage_name", SectBattleSystem::stage_name(stage_index));
    apply_formation_context(host, run);
    Dict rival = run.get_dict("rival_sect");
    int64_t stages = run.get_int("max_stages", 1);
    apply_enemy_challenge_profile(host, run, rival, stage_index, stages);
    run.set("player_uses_formation", true);
    run.set("enemy_uses_formation", true);
    run.set("command_points", SectBattleSystem::stage_command_points(run));
    run.set("turn_order", Array());
    run.set("turn_cursor", 0);
    run.set("player_team", build_team(host, run.get_array("player_people"), "player", run));
    run.set("enemy_team", generate_enemy_team(host, rival, stage_index, Array(), stages));
    SectBattleSystem::initialize_side_shields(run);
}

// Sets up a single-stage battle against one opponent. It skips the formation context and enemy
// profile steps, marks both sides as using no formation and gives no command points. The enemy is
// built from its own record, without the scaling applied to generated teams.
Dict SectBattleRunFactory::create_xunyuan_duel_run(BattleHost& host, const Dict& person,
                                                   const Dict& enemy, const Dict& context) {
    // The person always stands first. Allies from the pending result follow in their stored order,
    // and entries that are not records are skipped, so later places close up.
    Array team{person};
    for (const Value& ally :
         context.get_dict("pending_result").get_dict("battle").get_array("allies"))
        if (ally.is_dict()) team.push_back(ally);
    Dict rival{{"id", "xunyuan_duel"},
               {"name", enemy.get_string("name", "寻缘对手")},
               {"difficulty", 1.0},
               {"modifiers", Dict()}};
    // The context is stored as a deep copy, so changes made to nested records in the run do not
    // reach the caller's context, nor the other way round.
    Dict run = SectBattleTemplate::make_run(Dict{{"xunyuan_battle", true},
                                                 {"hide_formations", true},
                                                 {"hide_command_buttons", true},
                                                 {"hide_zoom_controls", true},
                                                 {"enable_battle_pan", true},
                                                 {"formation_zoom_percent", 50.0},
                                                 {"battle_title", "寻缘斗法"},
                                                 {"battle_subtitle", ""},
                                                 {"show_battle_subtitle", false},
                                                 {"rival_sect", rival},
                                                 {"stage_index", 0},
                                                 {"stage_name", "寻缘斗法"},
                                                 {"max_stages", 1},
                                                 {"command_points", 0},
                                                 {"rewards", empty_rewards()},
                                                 {"player_people", team},
                                                 {"xunyuan_person", person},
                                                 {"xunyuan_enemy", enemy},
                                                 {"xunyuan_context", context.duplicate(true)}});
    run.set("player_uses_formation", false);
    run.set("enemy_uses_formation", false);
    run.set("player_team", build_team(host, team, "player", run));
    run.set("enemy_team", Array{build_fighter(host, enemy, "enemy", 0, run)});
    SectBattleSystem::initialize_side_shields(run);
    return run;
}

// ---- enemy side ---------------------------------------------------------------------------------

bool SectBattleRunFactory::is_catalog_rival(const Dict& rival) {
    return SectBattleCatalog::is_catalog_rival(rival);
}

// A catalog rival above realm 0 has coarse sublevels 0 to 9, which are stretched to 0 to 29 before
// the halfway test. Sublevel 4 becomes 13 and stays on the realm's first level; sublevel 5 becomes
// 16 and reaches the second. Other rivals use their sublevel as it is.
int64_t SectBattleRunFactory::enemy_progression_level(const Dict& rival) {
    int64_t realm = clamp_factory_realm(rival.get_int("realm_index", 0));
    int64_t sub = rival.get_int("sublevel_index", 0);
    if (is_catalog_rival(rival) && realm > 0)
        sub = round_to_int(static_cast<double>(std::clamp<int64_t>(sub, 0, 9)) / 9.0 * 29.0);
    return EnemyTeamProgression::level_for_realm(realm, sub);
}

// A rival outside the catalog may state its own size, held to 1 through 49, and then fields it on
// every stage. Otherwise the size follows the progression level, and only the last stage of a run
// with several stages fields it in full.
int64_t SectBattleRunFactory::fixed_enemy_team_count(const Dict& rival, int64_t stage_index,
                                                     int64_t stage_count) {
    if (!is_catalog_rival(rival) && rival.has("member_count"))
        return std::clamp<int64_t>(rival.get_int("member_count", 1), 1, 49);
    int64_t count = EnemyTeamProgression::members(enemy_progression_level(rival));
    bool full = stage_count > 1 && SectBattleSystem::is_final_stage(stage_index, stage_count);
    if (full) return count;
    // Earlier stages, and runs of a single stage, field 80 percent rounded up, but at least two. A
    // full count of 7 gives ceil(5.6) = 6.
    return std::max<int64_t>(2, static_cast<int64_t>(std::ceil(static_cast<double>(count) * 0.8)));
}

int64_t SectBattleRunFactory::fixed_enemy_formation_tier(const Dict& rival, int64_t stage_index,
                                                         int64_t stage_count) {
    return EnemyTeamProgression::formation_tier_for_count(
        fixed_enemy_team_count(rival, stage_index, stage_count));
}

// Catalog rivals start from the table value for their progression level and gain 5 per stage,
// stopping one short of the next level's value. With a base of 20 and 30 for the next level, stage
// 3 would give 35 but is held to 29. The last level has no successor, so 200 is its limit.
int64_t SectBattleRunFactory::enemy_formation_level(const Dict& rival, int64_t stage_index) {
    if (!is_catalog_rival(rival))
        return std::clamp<int64_t>(rival.get_int("formation_level", 1), 1, 200);
    int64_t i = enemy_progression_level(rival) - 1;
    const std::vector<int64_t>& levels = sect_formation_levels();
    int64_t base = levels[static_cast<size_t>(i)];
    int64_t ceiling = i < 15 ? levels[static_cast<size_t>(i) + 1] - 1 : 200;
    return std::min(ceiling, base + 5 * std::max<int64_t>(0, stage_index));
}

// A rival outside the catalog gets bonuses only if it both uses a formation and names one;
// otherwise the result is empty. The bonuses themselves come from the tier that fits the team
// size, not from the formation named in the record.
Dict SectBattleRunFactory::enemy_formation_bonuses(BattleHost&, const Dict& rival,
                                                   int64_t stage_index, int64_t stage_count) {
    if (!is_catalog_rival(rival) &&
        !(rival.get_bool("uses_formation") && !rival.get_string("formation_id").empty()))
        return Dict();
    int64_t tier = fixed_enemy_formation_tier(rival, stage_index, stage_count);
    int64_t level = enemy_formation_level(rival, stage_index);
    Dict def = items::definition_record(items::row_for_tier(tier));
    Dict bonuses;
    bonuses.set(def.get_string("main_stat"), items::main_bonus_value(def, level));
    std::string sub = def.get_string("sub_stat");
    // Added to what is already there, not just set, so that a formation whose main and secondary
    // stat are the same keeps both amounts. The shield share below is added for the same reason.
    bonuses.set(sub, bonuses.get_float(sub, 0.0) + items::sub_bonus_value(def, level));
    bonuses.set("formation_shield_percent",
                bonuses.get_float("formation_shield_percent", 0.0) +
                    BattleActorBalance::formation_shield_bonus(rival.get_int("realm_index", 0)));
    return bonuses;
}

void SectBattleRunFactory::apply_enemy_challenge_profile(BattleHost& host, Dict run,
                                                         const Dict& rival, int64_t stage_index,
                                                         int64_t stage_count) {
    int64_t tier = fixed_enemy_formation_tier(rival, stage_index, stage_count);
    char id[32];
    // Pads the tier to two digits, so tier 3 becomes formation_03. The tier is 1 to 8, which also
    // keeps the name lookup by tier - 1 in range.
    std::snprintf(id, sizeof id, "formation_%02lld", static_cast<long long>(tier));
    Dict bonuses = enemy_formation_bonuses(host, rival, stage_index, stage_count);
    run.set("enemy_formation_tier", tier);
    run.set("enemy_progression_level", enemy_progression_level(rival));
    run.set("enemy_formation_id", std::string(id));
    run.set("enemy_formation_name", FORMATION_NAMES_BY_TIER[tier - 1]);
    run.set("enemy_formation_level", enemy_formation_level(rival, stage_index));
    run.set("enemy_formation_bonuses", bonuses);
    run.set("enemy_formation_shield_percent", bonuses.get_float("formation_shield_percent", 0.0));
}

std::string SectBattleRunFactory::fixed_enemy_name(int64_t catalog_index, int64_t slot,
                                                   const std::string& gender) {
    // Shifts the starting name by five places per catalog index. The second modulo keeps the
    // result at 0 to 19 even for a negative index: catalog index 3 and slot 7 give 22 % 20 = 2.
    // For the same gender, slots 20 apart share a name.
    int64_t i = ((catalog_index * 5 + slot) % 20 + 20) % 20;
    return (gender == "女" ? fixed_female_names() : fixed_male_names())[static_cast<size_t>(i)];
}

// Catalog sublevels need the stretching done by rival_target_step, while other rivals already hold
// plain sublevels that convert directly.
int64_t SectBattleRunFactory::rival_base_step(const Dict& rival) {
    if (is_catalog_rival(rival)) return rival_target_step(rival);
    return people::small_level_from_indices(rival.get_int("realm_index", 0),
                                            rival.get_int("sublevel_index", 0));
}

double SectBattleRunFactory::enemy_difficulty(const Dict& rival) {
    double difficulty = rival.get_float("difficulty", 1.0);
    // Only a fifth of a catalog rival's difficulty beyond 1.0 counts, within fixed bounds.
    // Difficulty 2.0 becomes 1.2, and anything from 2.4 upwards is held at 1.28. Other rivals keep
    // their value unchanged.
    if (is_catalog_rival(rival)) difficulty = std::clamp(1.0 + (difficulty - 1.0) * 0.2, 1.0, 1.28);
    return difficulty;
}

double SectBattleRunFactory::enemy_stage_scale(const Dict& rival, int64_t stage_index) {
    // Each stage adds 3.5 percent on top of the difficulty: difficulty 1.2 at stage 2 gives 1.2 *
    // 1.07 = 1.284.
    return enemy_difficulty(rival) * (1.0 + static_cast<double>(stage_index) * 0.035);
}

// The boss rule is tested first and ignores the slot. Raiders outside the catalog fill their slots
// in order, prodigies before outstanding members: with one prodigy and two outstanding, slot 0
// gets 3, slots 1 and 2 get 1 and the rest get 0. Everyone else follows the shared roster rule.
int64_t SectBattleRunFactory::enemy_dharma_tier(const Dict& rival, int64_t target_realm,
                                                int64_t slot, int64_t team_size, bool final_stage) {
    std::string kind = rival.get_string("enemy_kind");
    if (kind == "boss") {
        if (rival.get_string("boss_size") != "large") return 0;
        if (target_realm == 7) return 3;
        return target_realm >= 2 ? 1 : 0;
    }
    if (!is_catalog_rival(rival) && kind == "raider") {
        int64_t prodigy = rival.get_int("prodigy_count", 0);
        int64_t outstanding = rival.get_int("outstanding_count", 0);
        if (slot < prodigy) return 3;
        if (slot < prodigy + outstanding) return 1;
        return 0;
    }
    return BattleActorBalance::roster_dharma(target_realm, slot, team_size, final_stage,
                                             rival.get_string("id"));
}

Dict SectBattleRunFactory::make_light_enemy_person(BattleHost& host, const Dict& rival,
                                                   int64_t stage_index, int64_t stage_count,
                                                   int64_t slot, int64_t target_realm,
                                                   int64_t target_sublevel) {
    // catalog_index_of can be negative for a rival outside the catalog, so such rivals count as
    // index 0 for the seed, gender and name.
    int64_t index = std::max(0, SectBattleCatalog::catalog_index_of(rival));
    std::string rival_id = rival.get_string("id", "enemy_sect");
    if (rival_id.empty()) rival_id = "enemy_sect";
    // The seed leaves out the stage, as do gender and name, so the member in a given slot keeps
    // the same identity and portrait seed through the whole run. Genders alternate from slot to
    // slot.
    std::string seed = rival_id + "|" + std::to_string(index) + "|" + std::to_string(slot);
    std::string gender = (index + slot) % 2 == 0 ? "男" : "女";
    int64_t team = fixed_enemy_team_count(rival, stage_index, stage_count);
    bool final_stage = SectBattleSystem::is_final_stage(stage_index, stage_count);
    int64_t dharma = enemy_dharma_tier(rival, target_realm, slot, team, final_stage);
    std::string sect_name = rival.get_string("name", "敌宗");
    Value colour = rival.get("color");
    // Registry numbers start at -1000 and go down with the slot. They differ within a team, and
    // being negative they make build_fighter choose the artifact picture by id instead of by
    // number.
    Dict person{{"registry_no", -1000 - slot},
                {"gender", gender},
                {"name", fixed_enemy_name(index, slot, gender)},
                {"post", sect_name},
                {"member_post", sect_name},
                {"jianghu_level_index", target_realm},
                {"jianghu_sublevel_index", target_sublevel},
                {"jianghu_level", people::jianghu_full_label(target_realm, target_sublevel)},
                {"portrait_color", colour.is_null() ? Value("#8b887a") : colour},
                {"portrait_card_path", host.fixed_portrait_card_path(gender, seed)},
                {"dharma_level", dharma},
                {"dharma_level_index", dharma},
                {"spirit_root_balance_version", int64_t{people::SPIRIT_ROOT_BALANCE_VERSION}},
                {"talent_archetype", people::rival_talent_style(rival)}};
    std::string context = is_catalog_rival(rival)               ? "sect"
                          : rival.get_bool("treasure_map_boss") ? "treasure"
                                                                : "xuhai";
    BattleActorBalance::apply(host.people_host(), person, context, seed, static_cast<int>(dharma),
                              rival.get_bool("uses_equipment", true));
    return person;
}

// Makes each slot's person, turns it into a fighter and then scales it in a fixed order: stage and
// slot, formation bonuses, enemy mechanics, treasure boss, catalog relief. The factors stack, and
// formation bonuses are applied to stats that are already scaled, so moving a step can change the
// final numbers.
Array SectBattleRunFactory::generate_enemy_team(BattleHost& host, const Dict& rival,
                                                int64_t stage_index, const Array&,
                                                int64_t stage_count) {
    bool catalog = is_catalog_rival(rival);
    int64_t realm = clamp_factory_realm(rival.get_int("realm_index", 0));
    int64_t last = people::small_level_from_indices(realm, realm == 0 ? 8 : 29);
    // Stages lift the team by 0.35 steps each, rounded down, so stage 3 adds 1 and stage 6 adds 2.
    // The upper bound is the last step of the rival's own realm, so late stages cannot push the
    // team into the next one.
    int64_t step = std::clamp<int64_t>(
        rival_base_step(rival) +
            static_cast<int64_t>(std::floor(static_cast<double>(stage_index) * 0.35)),
        0, last);
    people::CultivationIndices idx = people::cultivation_indices_from_step(step);
    int64_t target_realm = clamp_factory_realm(idx.realm), target_sub = idx.sublevel;
    double stage_scale = enemy_stage_scale(rival, stage_index);
    Dict bonus_record{
        {"formation_bonuses", enemy_formation_bonuses(host, rival, stage_index, stage_count)}};
    // For a catalog rival the last stage is the boss stage. A rival whose kind is boss counts as
    // one on every stage.
    bool boss_stage = (catalog && stage_count > 0 &&
                       SectBattleSystem::is_final_stage(stage_index, stage_count)) ||
                      rival.get_string("enemy_kind") == "boss";
    Dict mods = rival.get_dict("modifiers");
    int64_t count = fixed_enemy_team_count(rival, stage_index, stage_count);
    int64_t catalog_index = SectBattleCatalog::catalog_index_of(rival);
    Array team;
    for (int64_t slot = 0; slot < count; ++slot) {
        // The leader in slot 0 is strongest at 1.08. The others rise from 0.972 in slot 1 to 1.02
        // in slot 5, and later slots stay at 1.02.
        double slot_factor =
            slot == 0 ? 1.08 : 0.96 + static_cast<double>(std::min<int64_t>(slot, 5)) * 0.012;
        Dict person = make_light_enemy_person(host, rival, stage_index, stage_count, slot,
                                              target_realm, target_sub);
        Dict f = build_fighter(host, person, "enemy", slot);
        double s = stage_scale * slot_factor;
        // The rival's own modifiers multiply on top, with 1.0 for a missing one. A stage scale of
        // 1.284 gives the leader 1.284 * 1.08, about 1.387 times the health before his vitality
        // modifier.
        SectBattleSystem::scale_fighter_hp(f, s * mods.get_float("vitality", 1.0));
        for (const char* k : {"attack", "defense", "speed"})
            SectBattleSystem::scale_fighter_stat(f, k, s * mods.get_float(k, 1.0));
        battle::apply_formation_bonuses_to_fighter(f, bonus_record);
        SectBattleSystem::apply_enemy_mechanics(f, rival, boss_stage, slot);
        if (rival.get_bool("treasure_map_boss")) {
            double w = TREASURE_BOSS_WORLD_SCALE[target_realm];
            SectBattleSystem::scale_fighter_hp(f, w);
            SectBattleSystem::scale_fighter_stat(f, "attack", w);
        }
        if (catalog) {
            // Catalog teams are weakened to 75 percent on ordinary stages and 90 percent on the
            // boss stage, where rivals from index 23 on keep full strength. Speed is left out of
            // this reduction.
            double relief = boss_stage ? (catalog_index >= 23 ? 1.0 : 0.9) : 0.75;
            SectBattleSystem::scale_fighter_hp(f, relief);
            SectBattleSystem::scale_fighter_stat(f, "attack", relief);
            SectBattleSystem::scale_fighter_stat(f, "defense", relief);
        }
        team.push_back(f);
    }
    return team;
}

// ---- expedition enemies
// -----------------------------------------------------------------------------

Dict SectBattleRunFactory::xuhai_rival(const Dict& enemy) {
    std::string key = enemy.get_string("id");
    if (key.empty()) key = enemy.get_string("name");
    if (key.empty()) key = "enemy";
    // The lower bound also keeps the division below from dividing by zero.
    double difficulty = std::max(0.1, enemy.get_float("difficulty", 1.0));
    Dict mods;
    for (auto [mod, scale] :
         {std::pair{"vitality", "vitality_scale"}, std::pair{"attack", "attack_scale"},
          std::pair{"defense", "defense_scale"}, std::pair{"speed", "speed_scale"}})
        mods.set(mod, enemy.get_float(scale, difficulty) / difficulty);
    return Dict{{"id", "xuhai_encounter_" + key},
                {"name", enemy.get_string("name", "秘境强敌")},
                {"difficulty", difficulty},
                {"member_count", enemy.get_int("member_count", 3)},
                {"enemy_kind", enemy.get_string("enemy_kind", "raider")},
                {"boss_size", enemy.get_string("boss_size")},
                {"uses_equipment", enemy.get_bool("uses_equipment", true)},
                {"uses_formation", enemy.get_bool("uses_formation", true)},
                {"formation_id", enemy.get_string("formation_id")},
                {"formation_level", enemy.get_int("formation_level", 1)},
                {"outstanding_count", enemy.get_int("outstanding_count", 0)},
                {"prodigy_count", enemy.get_int("prodigy_count", 0)},
                {"realm_index", enemy.get_int("realm_index", 0)},
                {"sublevel_index", enemy.get_int("sublevel_index", 0)},
                {"modifiers", mods}};
}

// Generates the team as a single stage, then adds what only expedition enemies have: the boss
// health multiplier, equipment and support bonuses, and a starting health share. Support and
// equipment raise attack, defense and speed but not health.
Array SectBattleRunFactory::xuhai_enemy_team(BattleHost& host, const Dict& enemy) {
    Array team = generate_enemy_team(host, xuhai_rival(enemy), 0, Array(), 1);
    double support = 1.0 + std::max(0.0, enemy.get_float("active_support_power_bonus", 0.0));
    double equip = enemy.get_bool("uses_equipment", true)
                       ? 1.0 + enemy.get_float("equipment_bonus", 0.0)
                       : 1.0;
    bool boss = enemy.get_string("enemy_kind") == "boss";
    double single = enemy.get_float("single_health_multiplier",
                                    enemy.get_string("boss_size", "large") == "large" ? 2.2 : 2.0);
    double ratio = std::clamp(enemy.get_float("health_ratio", 1.0), 0.05, 1.0);
    for (const Value& v : team) {
        Dict f = v.as_dict();
        if (boss) SectBattleSystem::scale_fighter_hp(f, std::max(1.0, single));
        for (const char* k : {"attack", "defense", "speed"})
            SectBattleSystem::scale_fighter_stat(f, k, equip * support);
        // Set last, from the maximum health after scaling, so the share applies to the final
        // figure. A maximum of 1000 and a ratio of 0.3 start the fighter at 300. The ratio is held
        // to 0.05 through 1.0 and the result to at least 1.
        f.set("hp", std::max<int64_t>(1, round_to_int(f.get_float("max_hp", 1.0) * ratio)));
    }
    return team;
}

// Brings a stored expedition enemy into line with the host's catalogue and refreshes its displayed
// power. The level is settled first because the definition is looked up by it.
void SectBattleRunFactory::calibrate_xuhai_enemy(BattleHost& host, Dict enemy) {
    if (!enemy.get_bool("is_boss") && enemy.has("route_id")) {
        Array routes = host.xuhai_route_ids();
        int64_t tier = routes.find(Value(enemy.get_string("route_id")));
        // find gives a negative position for a route the host does not list; the tier saved in the
        // record is then used instead.
        if (tier < 0) tier = enemy.get_int("route_tier", 0);
        Dict range = host.xuhai_level_range(tier);
        int64_t low = range.get_int("low", 1), high = range.get_int("high", low);
        int64_t level = enemy.get_int("level", 1);
        if (!range.empty() && high >= low && (level < low || level > high)) {
            int64_t width = high - low + 1;
            // Wraps an out-of-range level into the route's range instead of pinning it to an end.
            // For a range of 11 to 20, level 23 gives 11 + 22 % 10 = 13. The second modulo keeps
            // the offset positive for level 0 or below: level 0 gives 11 + 9 = 20.
            enemy.set("level", low + (((level - 1) % width) + width) % width);
        }
        enemy.set("route_tier", tier);
    }
    Dict def = enemy.get_bool("is_boss")
                   ? host.xuhai_boss_data(
                         enemy.get_int("route_tier", 0), enemy.get_string("boss_size", "small"),
                         enemy.get_string("node_quality", "purple"), enemy.get_string("route_id"))
                   : host.xuhai_level_data(enemy.get_int("level", 1));
    // A level or route_tier corrected above stays written in the record even when this returns
    // early.
    if (def.empty()) return;  // no expedition catalogue to calibrate against
    for (const char* k : {"id",
                          "level",
                          "realm_index",
                          "sublevel_index",
                          "realm_label",
                          "member_count",
                          "difficulty",
                          "vitality_scale",
                          "attack_scale",
                          "defense_scale",
                          "speed_scale",
                          "single_health_multiplier",
                          "uses_equipment",
                          "uses_formation",
                          "formation_id",
                          "formation_name",
                          "formation_level",
                          "outstanding_count",
                          "prodigy_count",
                          "equipment_bonus",
                          "name",
                          "sect_name",
                          "recommended_realm_index",
                          "recommended_realm_label",
                          "recommended_formation_tier",
                          "recommended_formation_id",
                          "recommended_formation_name",
                          "recommended_member_count"})
        if (def.has(k)) enemy.set(k, def.get(k));
    // The balance version is part of the key, so raising it makes the power be computed anew
    // instead of reusing a figure from older rules.
    std::string key = def.get_string("id") + "|" + def.get_string("boss_size") + "|" +
                      std::to_string(BattleActorBalance::VERSION) + "|8|2";
    Dict cache = host.npc_power_cache();
    if (!cache.has(key)) {
        // The power is the sum over a whole team generated from the definition, which is costly
        // enough to build that it is kept per key. It is measured on the definition, not the enemy
        // record, so a health ratio held only by the enemy does not lower it.
        int64_t sum = 0;
        for (const Value& f : xuhai_enemy_team(host, def))
            sum += BattlePowerSystem::total(f.as_dict());
        cache.set(key, std::max<int64_t>(1, sum));
    }
    enemy.set("combat_power", cache.get_int(key, 1));
    // Runs after the copy above so that it sees the definition's values. An enemy without a
    // formation shows level 0; otherwise the level is held to 1 through 200.
    enemy.set("formation_level",
              enemy.get_bool("uses_formation", false)
                  ? std::clamp<int64_t>(xuhai_rival(enemy).get_int("formation_level", 1), 1, 200)
                  : 0);
    enemy.set("battle_balance_version", BattleActorBalance::VERSION);
}

}  // namespace veltmar::battle
