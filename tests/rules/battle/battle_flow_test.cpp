/*
 * Drives sect, expedition, treasure-map and duel battles from the lock checks through launch to
 * settlement, and then tests the power figures kept for each person. TestBattleHost stands in for
 * the game: its fields set the conditions, and its notices, calls and closed lists record what the
 * rules did, in order. A launcher leaves its run on the host, and the finishing functions read and
 * change that same record, so a handle taken after the launch shows later changes. The power tests
 * depend on object identity as well as content, because the cache stores figures for people the
 * host knows as its own.
 */
#include <cctype>

#include <gtest/gtest.h>

#include "battle/battle_catalog.h"
#include "battle/battle_flow_rules.h"
#include "battle/battle_power_rules.h"
#include "battle/battle_run_factory_rules.h"
#include "battle/battle_template_rules.h"
#include "battle/sect_battle_power_rules.h"
#include "battle/sect_battle_system_rules.h"
#include "battle_test_host.h"
#include "core/value_marks.h"
#include "items/fangshi_screen_rules.h"
#include "items/xuhai_item_catalog.h"
#include "people/combat_stats_rules.h"
#include "people/equipment_rules.h"

using namespace veltmar;
using namespace veltmar::battle;
using battle_test::TestBattleHost;

namespace {
Dict rival(int i) {
    return SectBattleCatalog::rivals()[static_cast<size_t>(i)].as_dict();
}
// last is included: defeat_up_to(host, 3) marks four rivals, rows 0 to 3.
void defeat_up_to(TestBattleHost& host, int last) {
    for (int i = 0; i <= last; ++i) SectBattleSystem::mark_rival_defeated(host.state(), rival(i));
}
}  // namespace

TEST(RivalLocks, OrderAndRealmGates) {
    TestBattleHost host;
    host.strongest = 1;
    EXPECT_TRUE(is_sect_battle_rival_unlocked(host, rival(0)));
    EXPECT_FALSE(is_sect_battle_rival_unlocked(host, rival(1)));
    EXPECT_EQ(sect_battle_lock_reason(host, rival(1)),
              "请先通关【飞剑宗】，再按顺序挑战后续宗门。");
    EXPECT_EQ(max_unlocked_sect_battle_rival_index(host), 0);
    EXPECT_TRUE(has_available_sect_battle_challenge(host));
    // Either the open flag or a high enough realm will do for the first rival: with the flag off,
    // strongest 1 opens nothing, while 2 opens row 0.
    host.challenge_open = false;
    EXPECT_EQ(max_unlocked_sect_battle_rival_index(host), -1);
    EXPECT_FALSE(has_available_sect_battle_challenge(host));
    host.strongest = 2;
    EXPECT_TRUE(is_sect_battle_rival_unlocked(host, rival(0)));
    host.challenge_open = true;

    defeat_up_to(host, 0);
    host.strongest = 5;
    EXPECT_TRUE(is_sect_battle_rival_unlocked(host, rival(1)));
    EXPECT_EQ(sect_battle_lock_reason(host, rival(2)),
              "请先通关【玄甲宗】，再按顺序挑战后续宗门。");
    defeat_up_to(host, 3);
    // The realm gate is inclusive: with rows 0 to 3 beaten, 19 opens row 4 and 18 does not. The
    // order condition is met by then, so the reason given is the realm.
    host.strongest = 19;
    EXPECT_TRUE(is_sect_battle_rival_unlocked(host, rival(4)));
    host.strongest = 18;
    EXPECT_FALSE(is_sect_battle_rival_unlocked(host, rival(4)));
    EXPECT_EQ(sect_battle_lock_reason(host, rival(4)),
              "宗门最高境界达到【筑基中期】后解锁该挑战。");

    TestBattleHost fresh;
    fresh.strongest = 19;
    // The highest index looks at realm and not at order: nothing is beaten here and row 1 stays
    // locked, yet 19 reaches row 4. It does not tell whether that rival can be challenged now.
    EXPECT_EQ(max_unlocked_sect_battle_rival_index(fresh), 4);
    EXPECT_FALSE(is_sect_battle_rival_unlocked(fresh, rival(1)));

    TestBattleHost late;
    late.strongest = 209;
    defeat_up_to(late, 22);
    EXPECT_TRUE(is_sect_battle_rival_unlocked(late, rival(23)));
    EXPECT_EQ(sect_battle_lock_reason(late, rival(24)),
              "请先通关【道源宗】，再按顺序挑战后续宗门。");
    // The reason names the earliest unbeaten rival, not the one directly before: row 24 is
    // unbeaten too, but the message for row 25 points at row 23.
    EXPECT_EQ(sect_battle_lock_reason(late, rival(25)),
              "请先通关【道源宗】，再按顺序挑战后续宗门。");
    defeat_up_to(late, 25);
    // With all 26 beaten nothing is left to challenge, but the highest index stays at 25 instead
    // of dropping to -1.
    EXPECT_FALSE(has_available_sect_battle_challenge(late));
    EXPECT_EQ(max_unlocked_sect_battle_rival_index(late), 25);
    Dict outside{{"id", "elsewhere"}, {"realm_index", 1}, {"sublevel_index", 0}};
    // The order rule does not hold back an id outside the catalogue. An empty record, with no
    // realm to compare, fails the realm gate.
    EXPECT_TRUE(is_sect_battle_rival_next(fresh, outside));
    EXPECT_FALSE(is_sect_battle_realm_unlocked(fresh, Dict()));
}

TEST(Launchers, RefusalsSpeakForTheirLauncher) {
    TestBattleHost host;
    Dict target = rival(0);
    host.state().set("active_formation_id", "formation_01");
    EXPECT_FALSE(start_sect_battle_from_formation_config(host, target, "formation_02"));
    EXPECT_EQ(host.state().get_string("active_formation_id"), "formation_02")
        << "the formation sent stays the active one, refused for an empty party";
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0], "请先在阵法中配置至少 1 名出航门人。");
    for (const Dict& other : {Dict{{"xuhai_prep", true}}, Dict{{"tournament", true}}}) {
        EXPECT_FALSE(start_sect_battle_from_formation_config(host, other, "formation_01"));
        EXPECT_EQ(host.notices.back(), "请先在阵法中配置至少 1 名出航门人。");
    }
    EXPECT_TRUE(host.closed.empty());  // the configuration stays open

    host.seated = Array{battle_test::make_person(1, 0, 5)};
    defeat_up_to(host, 0);
    EXPECT_FALSE(start_sect_battle_from_formation_config(host, rival(0), "formation_03"));
    EXPECT_EQ(host.notices.back(), "该敌宗已被击败，不能再次挑战。");
    EXPECT_EQ(host.state().get_string("active_formation_id"), "formation_03");
    // This call skips the formation step and is still refused: rows 1 and 2 are unbeaten, so the
    // run launcher checks the lock itself.
    start_sect_battle_run(host, rival(3), host.seated);
    EXPECT_EQ(host.notices.back(), "请按顺序完成前面的宗门挑战，并满足挑战境界。");
    host.strongest = 5;
    EXPECT_TRUE(start_sect_battle_from_formation_config(host, rival(1), "formation_02"));
    EXPECT_EQ(host.state().get_string("active_formation_id"), "formation_02");
    // On success the formation dialog is the first thing closed, and opening the battle is the
    // last call recorded.
    EXPECT_EQ(host.closed.front(), "formation_dialog");
    EXPECT_EQ(host.calls.back(), "open_battle");
    EXPECT_EQ(host.sect_battle_run().get_dict("rival_sect").get_string("id"), "black_armor_02");

    TestBattleHost locked;
    open_sect_battle_formation_config_dialog(locked, rival(2));
    EXPECT_EQ(locked.notices.back(), "请先通关【飞剑宗】，再按顺序挑战后续宗门。");
    open_sect_battle_formation_config_dialog(locked, rival(0));
    EXPECT_EQ(locked.calls.back(), "config:formation_01");
}

TEST(Launchers, ExpeditionNamesAndGear) {
    // The part before the dot is kept and given an ending by kind, one for sects and another for a
    // boss. A single character before the dot is too little and yields the general name. The
    // nine-character name, which has no dot, is cut to its first six characters and gets no
    // ending.
    EXPECT_EQ(xuhai_enemy_display_name(Dict{{"name", "赤霄宗·阵盾"}}), "赤霄宗宗门");
    EXPECT_EQ(xuhai_enemy_display_name(Dict{{"name", "穷奇"}, {"enemy_kind", "boss"}}), "穷奇兽王");
    EXPECT_EQ(xuhai_enemy_display_name(Dict{{"name", "玄·阵盾"}}), "秘境强敌");
    EXPECT_EQ(xuhai_enemy_display_name(Dict{{"name", "一二三四五六七八九"}}), "一二三四五六");
    const char* names[10] = {"云岚剑修", "玄羽道人", "青岳护法", "赤霄真人", "白川散修",
                             "墨尘剑客", "灵溪术士", "星河修士", "云岚道人", "玄羽护法"};
    // The first halves repeat after eight members, but the second halves move on by one: member 8
    // takes the first half of member 0 and the second half of member 1. That keeps all ten names
    // different.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(xuhai_member_name(i), names[i]);

    // Gear as the item rules keep it: a current substat with its base value.
    auto gear = [](const char* key, double value) {
        return Dict{{"substat_key", key},
                    {"substat_value", value},
                    {"base_substat_value", value},
                    {"substat_tier", 1},
                    {"xuhai_substat_version", 2}};
    };
    Dict f{{"max_hp", 1000}, {"hp", 600}, {"artifact_speed_scale", 1.0}, {"crit_chance", 0.01}};
    // The gain is worked out from the maximum and added to both values: 0.1 of 1000 is 100, so hp
    // goes from 600 to 700 and is not scaled to 660.
    apply_xuhai_equipment_substat_to_fighter(f, gear("health_percent", 0.1));
    EXPECT_EQ(f.get_int("max_hp"), 1100);
    EXPECT_EQ(f.get_int("hp"), 700);
    // A negative speed bonus leaves the scale at 1.0, while a negative crit chance does count but
    // stops at zero: 0.01 minus 0.5 ends as 0.0.
    apply_xuhai_equipment_substat_to_fighter(f, gear("artifact_speed_percent", -0.5));
    EXPECT_DOUBLE_EQ(f.get_float("artifact_speed_scale"), 1.0);
    apply_xuhai_equipment_substat_to_fighter(f, gear("crit_chance", -0.5));
    EXPECT_DOUBLE_EQ(f.get_float("crit_chance", 1), 0.0);
    Dict old = gear("health_value", 0.1);  // an older flat key reads as the percent stat
    old.erase("xuhai_substat_version");
    Dict g{{"max_hp", 1000}, {"hp", 1000}};
    apply_xuhai_equipment_substat_to_fighter(g, old);
    // Growth is checked without fixing an amount. hp must rise by the same step as the maximum, so
    // a fighter at full health stays full.
    EXPECT_GT(g.get_int("max_hp"), 1000);
    EXPECT_EQ(g.get_int("hp"), g.get_int("max_hp"));

    TestBattleHost host;
    Array team{battle_test::make_person(1, 1, 0)};
    Dict raiders{{"id", "r1"},       {"name", "赤霄宗·阵盾"},         {"member_count", 10},
                 {"realm_index", 1}, {"player_combat_modifier", 5.0}, {"uses_equipment", false}};
    start_xuhai_enemy_battle(host, team, "formation_01", raiders, Dict(), 1.0, "n7",
                             Dict{{"maximum", 500}, {"current", 0}});
    Dict run = host.sect_battle_run();
    EXPECT_EQ(run.get_array("enemy_team").size(), 10u);
    EXPECT_EQ(run.get_array("enemy_team")[9].as_dict().get_string("name"), "玄羽护法");
    // The shield passed in has current 0, and it overrules the share of 1.0 given beside it, so
    // the formation starts broken.
    EXPECT_TRUE(run.get_bool("player_formation_broken"));
    EXPECT_EQ(run.get_int("player_shield_max"), 500);
    EXPECT_EQ(run.get_string("xuhai_node_id"), "n7");
    // Without the map's shield: the ship's estimate for the formation and gear, filled to the
    // shield share.
    host.ship_shield_estimate = 800;
    start_xuhai_enemy_battle(host, team, "formation_01", raiders, Dict(), 0.25, "n7");
    run = host.sect_battle_run();
    EXPECT_EQ(run.get_int("player_shield_max"), 800);
    EXPECT_EQ(run.get_int("player_shield_current"), 200);
    EXPECT_FALSE(run.get_bool("player_formation_broken"));
    // The ship's shield as the battle takes it: held to 0..maximum, full when not given.
    const struct {
        Dict shield;
        int64_t current;
        bool broken;
    } shields[] = {{Dict{{"maximum", 10}, {"current", 40}}, 10, false},
                   {Dict{{"maximum", 10}}, 10, false},
                   {Dict{{"maximum", 10}, {"current", -3}}, 0, true}};
    for (const auto& c : shields) {
        start_xuhai_enemy_battle(host, team, "formation_01", raiders, Dict(), 1.0, "n7", c.shield);
        EXPECT_EQ(host.sect_battle_run().get_int("player_shield_current"), c.current);
        EXPECT_EQ(host.sect_battle_run().get_bool("player_formation_broken"), c.broken);
    }
    start_xuhai_enemy_battle(host, Array(), "formation_01", raiders, Dict(), 1.0, "n7");
    EXPECT_EQ(host.notices.back(), "阵法中没有可出航的门人。");
}

// The header of an expedition battle names its node: the expedition's answer for the
// enemy's route and node, else the name the enemy carries, else a plain word.
TEST(Launchers, ExpeditionBattleHeaderNamesTheNode) {
    struct Case {
        const char* route_id;
        const char* carried;  // the enemy's own `node_name`, none when null
        const char* title;
    };
    const Case cases[] = {{"qingming", nullptr, "荒废驿台"},
                          {"qingming", "旧名", "荒废驿台"},
                          {"suiyun", "旧名", "旧名"},
                          {"", nullptr, "秘境节点"}};
    for (const Case& c : cases) {
        TestBattleHost host;
        // The key is the route, a bar and the node id; the node id is the last launcher argument,
        // p1. The route suiyun has no entry here, so its case falls back to the carried name.
        host.xuhai_nodes["qingming|p1"] = "荒废驿台";
        Dict enemy{{"id", "r1"}, {"name", "飞剑宗"}, {"member_count", 2}, {"route_id", c.route_id}};
        if (c.carried) enemy.set("node_name", c.carried);
        start_xuhai_enemy_battle(host, Array{battle_test::make_person(1, 1, 0)}, "formation_01",
                                 enemy, Dict(), 1.0, "p1");
        Dict run = host.sect_battle_run();
        EXPECT_EQ(run.get_string("battle_title"), c.title) << c.route_id;
        EXPECT_EQ(run.get_string("battle_subtitle"), c.title);
    }
}

TEST(Launchers, TreasureMapBossGrantsThroughThePendingRecord) {
    TestBattleHost host;
    Dict context{
        {"definition_id", "treasure_map_3"},
        {"boss",
         Dict{{"name", "穷奇"}, {"hp_scale", 0.5}, {"attack_scale", 0.05}, {"lair", "深渊"}}}};
    Dict boss_rival{{"id", "treasure_boss"}, {"name", "巢穴"},   {"treasure_map_boss", true},
                    {"member_count", 3},     {"realm_index", 2}, {"treasure_map_context", context}};
    start_treasure_map_boss_battle(host, boss_rival, "formation_01",
                                   Array{battle_test::make_person(1, 2, 0)});
    // run shares the host's record, so the claimed flag set by later calls shows through it.
    Dict run = host.sect_battle_run();
    // The boss flag overrules member_count 3: one enemy stands there, named after the boss in the
    // map context and not after the rival record.
    ASSERT_EQ(run.get_array("enemy_team").size(), 1u);
    EXPECT_EQ(run.get_array("enemy_team")[0].as_dict().get_string("name"), "穷奇");
    EXPECT_FALSE(run.has("enemy_shield_max"));
    EXPECT_EQ(run.get_string("battle_subtitle"), "深渊｜藏宝图");

    // Nothing pending with the items rules: the failure is said, nothing is claimed.
    resolve_treasure_map_boss_result(host, true);
    EXPECT_EQ(host.notices.back(), "寻宝奖励结算失败。");
    // A failed settlement must leave the claim open; if the flag were set here, the next call,
    // which has a grant to give, would be ignored as a repeat.
    EXPECT_FALSE(run.get_bool("treasure_rewards_claimed"));
    host.treasure_grant = Dict{{"funds", 200}};
    // A lost battle settles as well: the grant is asked for as a loss, the claim is closed and the
    // settlement is shown.
    resolve_treasure_map_boss_result(host, false);
    EXPECT_TRUE(run.get_bool("treasure_rewards_claimed"));
    EXPECT_EQ(host.calls.back(), "settlement");
    size_t grants = 0;
    for (const std::string& c : host.calls) grants += c.rfind("treasure_grant:", 0) == 0;
    resolve_treasure_map_boss_result(host, true);  // delivered twice: ignored
    size_t after = 0;
    for (const std::string& c : host.calls) after += c.rfind("treasure_grant:", 0) == 0;
    EXPECT_EQ(after, grants);
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "treasure_grant:loss:treasure_map_3"),
              host.calls.end());
}

// The expedition's place carries a Chinese name of ours wherever a player reads it: the lair's
// battle title, a nameless boss, the market's fallback use line and the loot names.
TEST(Launchers, TheExpeditionPlaceReadsInChinese) {
    auto latin = [](const std::string& s) {
        // Two ASCII letters side by side count as Latin text; a single letter passes. The casts
        // are needed because bytes of Chinese characters can be negative as plain char, which
        // isalpha does not accept. Comparing i + 1 with the size keeps an empty string from
        // wrapping around.
        for (size_t i = 0; i + 1 < s.size(); ++i)
            if (std::isalpha(static_cast<unsigned char>(s[i])) &&
                std::isalpha(static_cast<unsigned char>(s[i + 1])))
                return true;
        return false;
    };
    TestBattleHost host;
    // The rival's name is empty and the boss record has none, which forces the fallback name; the
    // odd slot below does the same for the market's use line.
    Dict nameless{{"id", "treasure_boss"},     {"name", ""},
                  {"treasure_map_boss", true}, {"member_count", 3},
                  {"realm_index", 2},          {"treasure_map_context", Dict{{"boss", Dict()}}}};
    start_treasure_map_boss_battle(host, nameless, "formation_01",
                                   Array{battle_test::make_person(1, 2, 0)});
    Dict run = host.sect_battle_run();
    ASSERT_EQ(run.get_array("enemy_team").size(), 1u);
    std::vector<std::string> texts{
        run.get_string("battle_title"), run.get_array("enemy_team")[0].as_dict().get_string("name"),
        items::fangshi_item_card_description(Dict{{"xuhai_item", true}, {"xuhai_slot", "odd"}})};
    for (const Value& v : items::loot_pool("rainbow")) {
        texts.push_back(v.as_dict().get_string("name"));
        texts.push_back(v.as_dict().get_string("desc"));
    }
    // A piece stored by an older save under the old name reads ours once loaded.
    Dict stored = items::loot_by_id("loot_red_4");
    ASSERT_FALSE(stored.empty());
    stored.set("name", "Orlen兽心");
    stored.set("desc", "Orlen兽心。");
    // The array holds the same record, not a copy, so the refreshed name and text can be read
    // through stored.
    items::refresh_stored_loot_values(Value(Array{stored}));
    texts.push_back(stored.get_string("name"));
    texts.push_back(stored.get_string("desc"));
    for (const std::string& t : texts) EXPECT_FALSE(latin(t)) << t;
    EXPECT_EQ(run.get_string("battle_title"), "沧溟异兽巢穴");
    EXPECT_EQ(stored.get_string("name"), "沧溟兽心");
}

TEST(StageEnd, EvaluationsAndGrant) {
    TestBattleHost host;
    Dict run = SectBattleTemplate::make_run(
        Dict{{"rival_sect", Dict{{"realm_index", 2}}},
             {"player_people", Array{battle_test::make_person(1, 2, 0)}}});
    // A lost battle gives an empty list, so a caller must not index the result without checking
    // it.
    EXPECT_TRUE(evaluate_sect_battle_run(host, run, false).empty());
    Dict stats = run.get_dict("battle_stats");
    stats.set("lowest_final_hp_ratio", 0.15);
    stats.set("player_crit_count", 3);
    stats.set("player_shield_absorbed", 1 << 30);
    Array evals = evaluate_sect_battle_run(host, run, true);
    std::vector<std::string> ids;
    for (const Value& e : evals) ids.push_back(e.as_dict().get_string("id"));
    EXPECT_EQ(ids, (std::vector<std::string>{"perfect", "last_stand", "sword_rainbow",
                                             "golden_body", "strategist"}));
    Dict total = sect_battle_evaluation_rewards(evals);
    EXPECT_EQ(total.get_int("funds"), 2250);
    EXPECT_EQ(total.get_int("aptitude_jade"), 1);
    EXPECT_EQ(total.get_int("martial_exp"), 60);
    // One fallen member removes perfect, so last_stand, second in the list above, moves to index
    // 0.
    stats.set("any_player_fallen", true);
    stats.set("player_shield_absorbed", 0);
    EXPECT_EQ(evaluate_sect_battle_run(host, run, true)[0].as_dict().get_string("id"),
              "last_stand");

    host.state().set("funds", 10);
    Dict granted = grant_sect_battle_rewards(host, Dict{{"funds", 5}, {"sect_power", 2}});
    EXPECT_EQ(host.state().get_int("funds"), 15);
    EXPECT_EQ(host.state().get_int("sect_power"), 2);
    EXPECT_FALSE(granted.get_bool("promotion_credential_added"));
    // The fallback x shows that the key is really there: when no credential is earned, it is
    // reported as an empty string and not left out.
    EXPECT_EQ(granted.get_string("promotion_credential", "x"), "");
}

TEST(EncounterDuel, FinishAlwaysReturnsToTheMainScreen) {
    TestBattleHost host;
    Dict person = battle_test::make_person(1, 1, 0);
    Dict enemy = battle_test::make_person(-7, 1, 0);
    start_xunyuan_battle(host, person, enemy, Dict());
    EXPECT_TRUE(host.sect_battle_run().get_bool("xunyuan_battle"));
    // Taken before finishing, because the host drops its run then; the cancelled flag can
    // afterwards be read through this handle.
    Dict run = host.sect_battle_run();
    // Nothing pending: the duel still closes and clears everything.
    finish_sect_battle_stage(host, true);
    EXPECT_TRUE(run.get_bool("battle_cancelled"));
    EXPECT_TRUE(host.sect_battle_run().empty());
    EXPECT_EQ(host.closed.back(), "sect_battle_team_dialog");
    EXPECT_EQ(host.calls.back(), "main_screen");

    auto duel = [&](bool won, const char* next) {
        // Clearing the log makes the counts below belong to one duel. The list is returned by
        // value, so the second duel does not alter the first result.
        host.calls.clear();
        // The pending record has to be on the host before the start, which is handed it, and
        // finishing must leave it empty.
        host.set_pending_xunyuan_battle(Dict{{"person", person},
                                             {"template", Dict{{"id", "t"}}},
                                             {"choice", Dict{{"next", next}}},
                                             {"pending_result", Dict{{"pending", true}}}});
        start_xunyuan_battle(host, person, enemy, host.pending_xunyuan_battle());
        finish_xunyuan_battle(host, won);
        EXPECT_TRUE(host.pending_xunyuan_battle().empty());
        EXPECT_TRUE(host.sect_battle_run().empty());
        return host.calls;
    };
    // A win goes straight to the template named by the choice and skips after_result. A loss
    // ignores the same next value, calls after_result once and ends on the result page.
    std::vector<std::string> won = duel(true, "n2");
    EXPECT_EQ(std::count(won.begin(), won.end(), "after_result"), 0);
    EXPECT_EQ(won.back(), "template:n2");
    std::vector<std::string> lost = duel(false, "n2");
    EXPECT_EQ(std::count(lost.begin(), lost.end(), "after_result"), 1);
    EXPECT_EQ(lost.back(), "result_page");
}

TEST(SectBattlePower, CacheFollowsContent) {
    TestBattleHost host;
    Dict a = battle_test::make_person(5, 1, 3), b = battle_test::make_person(6, 1, 3);
    // Registers the two records by identity. The cache keeps figures for such members; an equal
    // copy made further down is computed but not kept.
    host.people.members = {a.identity(), b.identity()};
    SectBattlePowerCache cache;
    int64_t pa = cache.sect_battle_power(a, host.people_host());
    EXPECT_GT(pa, 0);
    EXPECT_EQ(pa, BattlePowerSystem::total(sect_battle_power_input(a, host.people_host())));
    EXPECT_EQ(cache.size(), 1u);
    Array order = sorted_sect_battle_candidates(Array{b, a}, cache, host.people_host());
    EXPECT_EQ(order[0].as_dict().get_int("registry_no"), 5);  // equal power: lower number first
    a.set("experiences", Array{"a long story"});
    // Taken after experiences is set, so the check below covers breakthrough_grade_history alone:
    // that field must not force a recount, while an extra bonus Dict must change the signature.
    int64_t before = battle_power_signature(a, Dict());
    a.set("breakthrough_grade_history", Array{1});
    EXPECT_EQ(battle_power_signature(a, Dict()), before);
    EXPECT_NE(battle_power_signature(a, Dict{{"attack", 0.1}}), before);
    a.set("attack", 400);
    // No clear comes before this call: the changed content alone has to make the cached figure
    // stale.
    EXPECT_GT(cache.sect_battle_power(a, host.people_host()), pa);
    Dict copy = a.duplicate(true);  // a copy is no member: computed afresh, not cached
    cache.clear();
    cache.sect_battle_power(copy, host.people_host());
    EXPECT_EQ(cache.size(), 0u);
    // A change deep in the record (a talent's bonus edited in place) is seen too.
    Dict talented = battle_test::make_person(8, 1, 3);
    talented.set("traits", Array{Dict{{"name", "t"}, {"bonuses", Dict{{"attack", 0.5}}}}});
    host.people.members.push_back(talented.identity());
    const int64_t before_edit = cache.sect_battle_power(talented, host.people_host());
    // The chain walks shared handles down to the bonuses Dict and sets nothing on the person
    // directly, so a check of top-level fields alone would miss the edit.
    talented.get_array("traits").get_dict(0).get_dict("bonuses").set("attack", 3.0);
    EXPECT_NE(cache.sect_battle_power(talented, host.people_host()), before_edit);
    EXPECT_EQ(cache.sect_battle_power(talented, host.people_host()),
              BattlePowerSystem::total(sect_battle_power_input(talented, host.people_host())));
    Dict dead = battle_test::make_person(7, 1, 3);
    dead.set("deceased", true);
    EXPECT_EQ(sect_total_battle_power(Array{a, dead}, cache, host.people_host()),
              cache.sect_battle_power(a, host.people_host()));
}

// Working a person's power out reads it only: its lists keep their versions, so the save's
// copy of the person and the cache's own marks still hold after a recount.
TEST(SectBattlePower, ReadingAPersonsPowerChangesNoVersion) {
    TestBattleHost host;
    Dict p = battle_test::make_person(5, 1, 3);
    p.set("traits", Array{Dict{{"name", "t"}, {"bonuses", Dict{{"attack", 0.5}}}}});
    p.set("stats", Array{1, 2, Array{3}});
    p.set("equipment", Array{people::make_personal_item("artifact", 3, 4, 0, false),
                             people::make_personal_item("armor", 2, 1, 1, false)});
    host.people.members = {p.identity()};
    // Must stay ahead of marks.record: this first pass may still write to the gear, and a write
    // after recording would break the marks and look like a fault of the reads below.
    people::character_display_combat_stats(p, host.people_host());  // brings the gear in shape
    ValueMarks marks;
    marks.record(Value(p), size_t{1} << 14);
    // Without any marks the checks below would have nothing to compare and would prove nothing.
    ASSERT_FALSE(marks.seen.empty());
    battle_power_signature(p, Dict{{"attack", 0.1}});
    EXPECT_TRUE(marks.hold_for(Value(p))) << "the signature";
    SectBattlePowerCache cache;
    cache.sect_battle_power(p, host.people_host());
    EXPECT_TRUE(marks.hold_for(Value(p))) << "a power computed";
    cache.sect_battle_power(p, host.people_host());
    EXPECT_TRUE(marks.hold_for(Value(p))) << "a power handed back";
    people::character_display_combat_stats(p, nullptr);  // no memo: the gear is gone through
    EXPECT_TRUE(marks.hold_for(Value(p))) << "the gear's stats worked out again";
}

// A sect larger than the first bound keeps every person's power between passes (a pass
// that cleared it would compute every person again); a sect that changes whole still
// holds at most twice its roster.
TEST(SectBattlePower, CacheHoldsALargeSect) {
    TestBattleHost host;
    constexpr int SECT = 1200;
    SectBattlePowerCache cache;
    auto seat = [&](int64_t first) {
        host.people.roster_people = Array();
        for (int64_t i = 0; i < SECT; ++i)
            host.people.roster_people.push_back(battle_test::make_person(first + i, 1, 3));
    };
    auto pass = [&] {
        for (const Value& p : host.people.roster_people)
            cache.sect_battle_power(p.as_dict(), host.people_host(), true, Dict());
    };
    seat(1);
    pass();
    EXPECT_EQ(cache.size(), static_cast<size_t>(SECT));
    pass();
    EXPECT_EQ(cache.size(), static_cast<size_t>(SECT));
    // Rosters start 10000 apart and span 1200 numbers, so nobody returns: generation 1 covers
    // 10000 to 11199 and generation 2 starts at 20000. With the first roster that makes 6000
    // people against a ceiling of 2400 entries, so older ones have to be dropped while the seated
    // ones stay.
    for (int64_t generation = 1; generation <= 4; ++generation) {
        seat(generation * 10000);
        pass();
        pass();
        EXPECT_GE(cache.size(), static_cast<size_t>(SECT)) << generation;
        EXPECT_LE(cache.size(), static_cast<size_t>(2 * SECT)) << generation;
    }
}
