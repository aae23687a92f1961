/*
 * Checks the voyage rules one by one on small runs with known numbers: node actions, arrival,
 * encounters, paid choices, escapes, battle results, revives, support slots and vaults. Most tests
 * set a few run fields, call a rule and read the result from the same run, since the rules change
 * it in place. Rules that save report through a callback, and small helpers turn that into a
 * return value. Tests of failed saves flip the host's save_ok and expect the run to look as it did
 * before the call.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "items/xuhai_item_catalog.h"
#include "rules/xuhai/xuhai_voyage_fixture.h"
#include "rules/xuhai_gear/xuhai_gear_fake_host.h"
#include "xuhai/xuhai_rival_rules.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_run_start_rules.h"
#include "xuhai/xuhai_voyage_rules.h"
#include "xuhai_gear/xuhai_loot_box_rules.h"

namespace veltmar::xuhai::voyage {
namespace {

using testing::chain_route;
using testing::FakeVoyageHost;
using testing::make_group;
using testing::make_run;

TEST(XuhaiVoyage, ContainerCountsButtonsAndTheirRows) {
    EXPECT_EQ(xuhai::container_count_for_roll(0.0), 1);
    // The values sit on the edges: a roll just under 0.4 still gives one container, while 0.4 and
    // 0.8 themselves already belong to the higher count.
    EXPECT_EQ(xuhai::container_count_for_roll(0.3999), 1);
    EXPECT_EQ(xuhai::container_count_for_roll(0.4), 2);
    EXPECT_EQ(xuhai::container_count_for_roll(0.8), 3);

    SeededRandom rng(3);
    Dict route = chain_route();
    for (int i = 0; i < 50; ++i) {
        Dict rolled = xuhai::roll_node_loot_actions(route, rng);
        for (const auto& e : rolled) {
            Array names = e.second.as_array();
            std::set<std::string> unique;
            for (const Value& v : names) unique.insert(v.as_string());
            // A name repeated within one node would make two buttons that cannot be told apart, so
            // the set must be as large as the list.
            EXPECT_EQ(unique.size(), names.size());
            EXPECT_GE(names.size(), 1u);
            EXPECT_LE(names.size(), 3u);
        }
    }
    // An extraction node: its containers first, "撤离秘境" last and alone in the row above.
    Dict run = make_run(route, "x", 5);
    Dict x = route_node(route, "x");
    run.set("node_loot_actions",
            Dict{{"x", Array{Value("搜刮航标"), Value("散落遗物"), Value("残存储袋")}}});
    std::vector<std::string> names = node_action_names(run, x);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names.back(), EXTRACT_ACTION);
    // Four actions put three containers, each 213 wide with gaps of 24, in a centred row: (750 -
    // 639 - 48) / 2 = 31.5. The extraction button is centred alone at 268.5, and its negative y
    // places it above that row.
    Rect first = search_action_button_rect(0, 4), last = search_action_button_rect(3, 4);
    EXPECT_DOUBLE_EQ(first.x, (750 - 3 * 213 - 2 * 24) / 2.0);
    EXPECT_DOUBLE_EQ(last.x, (750 - 213) / 2.0);
    EXPECT_DOUBLE_EQ(last.y, -72);
    // Bypassing an enemy closes the node's containers but must not close the way out.
    run.set("bypassed_loot_nodes", Array{Value("x")});
    EXPECT_EQ(node_action_names(run, x), std::vector<std::string>{EXTRACT_ACTION});

    // Remains first (boss by its hoard, wreck by its name), then what rivals left.
    Dict k = route_node(route, "k");
    run.set("node_loot_actions", Dict{{"k", Array{Value("散落遗物"), Value("修士遗物")}}});
    // Of the two rolled containers the rivals emptied one, so just the other may follow the two
    // wrecks in the list.
    run.set("enemy_looted_sources", Dict{{"k", Array{Value("散落遗物")}}});
    rivals::record_enemy_wreck(run, "k", Dict{{"enemy_kind", "boss"}}, "player");
    rivals::record_enemy_wreck(run, "k", make_group("g1", "k", 1), "player");
    EXPECT_EQ(node_action_names(run, k),
              (std::vector<std::string>{"玄甲巢藏", "飞剑残骸", "修士遗物"}));
    // The sealed vault shows its seal until the hoard's box exists.
    Dict v = route_node(route, "v");
    EXPECT_EQ(treasure_actions(v, run).get_string(0), "镇云封印");
    // The box entry alone marks the vault as opened, even when it is empty. The set reaches the
    // run because get_dict hands back the shared Dict.
    run.get_dict("loot_boxes").set(xuhai_gear::loot_box_key(v, "浮山秘库"), Dict());
    EXPECT_EQ(treasure_actions(v, run).get_string(0), "浮山秘库");
}

TEST(XuhaiVoyage, ArrivalTimeStealthAndTheRevivedRunsEnd) {
    FakeVoyageHost host;
    Dict run = make_run(chain_route(), "s", 11);
    // Two stealth steps cover the arrivals at a and b. The third arrival, at c, must be back at a
    // multiplier of 1.
    run.set("stealth_steps_remaining", 2);
    Arrival a = complete_node_arrival(host, run, "a");
    // Each arrival costs one point, and 11 to 10 is a drop that sets off the low-time pulse.
    EXPECT_EQ(run.get_int("time_remaining"), 10);
    EXPECT_TRUE(a.pulse_low_time);
    EXPECT_DOUBLE_EQ(run.get_float("arrival_encounter_multiplier"), STEALTH_FACTOR);
    complete_node_arrival(host, run, "b");
    Arrival third = complete_node_arrival(host, run, "c");
    EXPECT_DOUBLE_EQ(run.get_float("arrival_encounter_multiplier"), 1.0);
    EXPECT_FALSE(third.time_failure);
    // The run now stands at c, whose links are b, x and k. The start is therefore out of reach and
    // the extraction point is not.
    EXPECT_EQ(move_refusal(run, "s"), "飞舟只能前往相邻航线节点");
    EXPECT_EQ(move_refusal(run, "x"), "");
    EXPECT_EQ(travel_seconds(100), 0.42);
    EXPECT_EQ(travel_seconds(600), 1.05);

    // One point left: before the revive the run goes on at 0, after it the run ends.
    run.set("time_remaining", 1);
    EXPECT_FALSE(complete_node_arrival(host, run, "x").time_failure);
    EXPECT_EQ(run.get_int("time_remaining"), 0);
    EXPECT_TRUE(time_exhausted(run));
    run.set("time_remaining", 1);
    run.set("revive_used", true);
    EXPECT_TRUE(complete_node_arrival(host, run, "c").time_failure);
}

TEST(XuhaiVoyage, ArrivalEncounterModes) {
    FakeVoyageHost host;
    Dict run = make_run(chain_route(), "a", 10);
    Dict lying = make_group("g1", "b", 3);
    // The group lying in ambush makes the meeting passive, and it also has the higher level, 3
    // against 2, so it becomes the pending enemy.
    lying.set("ambush_ready", true);
    Dict weaker = make_group("g2", "b", 2);
    run.set("enemy_groups", Array{lying, weaker});
    Arrival a = complete_node_arrival(host, run, "b");
    EXPECT_TRUE(a.walked_into);
    EXPECT_EQ(a.walked_mode, "passive");
    ASSERT_EQ(arrival_encounter(host, run, a), "passive");
    EXPECT_EQ(run.get_string("pending_enemy_group_id"), "g1");  // the highest level
    // A boss lair without groups: the boss, passive, until it is resolved.
    Dict lair = make_run(chain_route(), "c", 10);
    Arrival b = complete_node_arrival(host, lair, "k");
    ASSERT_EQ(arrival_encounter(host, lair, b), "passive");
    EXPECT_TRUE(lair.get_dict("pending_enemy").get_bool("is_boss"));
    // A boss belongs to no roaming group, so the empty id is how later steps tell it from one.
    EXPECT_EQ(lair.get_string("pending_enemy_group_id"), "");
    EXPECT_TRUE(open_encounter(host, lair, "passive"));
    EXPECT_EQ(lair.get_string("pending_encounter_mode"), "passive");
    mark_encounter_resolved(lair, "k");
    // With nothing pending any more, it is the resolved mark that keeps the boss from being met
    // twice.
    clear_pending_encounter(lair);
    EXPECT_FALSE(maybe_trigger_encounter(host, lair, "k", "active"));
    // Under the first run's protection a stronger group is not met.
    host.task = rivals::TUTORIAL_EXPLORE;
    Dict first = make_run(chain_route(), "a", 10);
    // The protection needs both the tutorial task on the host and the route's first exploration on
    // the run.
    first.set("route_exploration_index", 1);
    first.set("enemy_groups", Array{make_group("g3", "b", 3)});
    EXPECT_FALSE(maybe_trigger_roaming_encounter(host, first, "b", "active"));
}

TEST(XuhaiVoyage, StealthScalesMeetingGroupsOnArrival) {
    FakeVoyageHost host;
    int met = 0;
    for (int i = 0; i < 1000; ++i) {
        // A fresh run per pass gives each arrival its one stealth step; a reused run would have
        // spent it on the first.
        Dict run = make_run(chain_route(), "a", 10);
        run.set("enemy_groups", Array{make_group("g1", "b", 3)});
        run.set("stealth_steps_remaining", 1);
        met += !arrival_encounter(host, run, complete_node_arrival(host, run, "b")).empty();
    }
    // The lamp's tip promises 35%, so about 350 meetings are expected in 1000. The bounds allow 80
    // either way, roughly five standard deviations.
    EXPECT_GT(met, 270);
    EXPECT_LT(met, 430);
}

// The search and the vault on a host that saves at once: answered before they return.
SearchResult searched(VoyageHost& host, Dict& run, const Dict& node, const std::string& source) {
    SearchResult out;
    // The callback refers to a local of this helper, so the helper fits only hosts that answer
    // during the call. A later answer would write to a variable that no longer exists.
    try_search(host, run, node, source, [&out](VoyageHost&, const SearchResult& r) { out = r; });
    return out;
}
Dict unlocked(VoyageHost& host, Dict& run, const Dict& node) {
    Dict out;
    unlock_sealed_vault(host, run, node, [&out](VoyageHost&, const Dict& r) { out = r; });
    return out;
}

// The choice on a host that saves at once: answered before it returns.
ChoiceResult confirmed(VoyageHost& host, Dict& run, bool with_tool) {
    ChoiceResult out;
    confirm_encounter_choice(host, run, with_tool, [&out](const ChoiceResult& r) { out = r; });
    return out;
}

TEST(XuhaiVoyage, PaidChoicesBypassAndEscape) {
    FakeVoyageHost host;
    Dict run = make_run(chain_route(), "b", 5);
    Dict g = make_group("g1", "b", 3);
    run.set("enemy_groups", Array{g});
    ASSERT_TRUE(maybe_trigger_roaming_encounter(host, run, "b", "active"));
    run.set("pending_encounter_time_cost", 1);
    host.save_ok = false;
    ChoiceResult failed = confirmed(host, run, false);
    EXPECT_FALSE(failed.accepted);
    EXPECT_EQ(failed.tip, "保存失败，航时未扣除，请重试");
    // Both the time and the cost must survive a failed save, so that the player can press again
    // and pay once.
    EXPECT_EQ(run.get_int("time_remaining"), 5);
    EXPECT_EQ(run.get_int("pending_encounter_time_cost"), 1);
    host.save_ok = true;
    EXPECT_TRUE(confirmed(host, run, false).accepted);
    EXPECT_EQ(run.get_int("time_remaining"), 4);
    // The talisman's deferred cost comes back when its use fails.
    run.set("pending_encounter_time_cost", 1);
    EXPECT_TRUE(confirmed(host, run, true).accepted);
    EXPECT_EQ(run.get_int("time_remaining"), 3);
    restore_deferred_encounter_time(run);
    EXPECT_EQ(run.get_int("time_remaining"), 4);
    EXPECT_EQ(run.get_int("pending_encounter_time_cost"), 1);
    run.set("pending_encounter_time_cost", 0);

    EXPECT_EQ(bypass_encounter(run), "成功绕开敌方");
    EXPECT_TRUE(available_treasure_actions(run, route_node(run.get_dict("route"), "b")).empty());
    // The group held by the test is the one inside the run, so the hold shows up here without
    // fetching it again.
    EXPECT_EQ(g.get_int("bypass_move_delay"), BYPASS_HOLD);
    EXPECT_TRUE(run.get_dict("pending_enemy").empty());

    // A sure escape by talisman lands within its range and scouts the landing node; its tip
    // tells the kind of place it reached, never the island's own name.
    Dict talisman{{"name", "遁空符"}, {"escape_move_range", 2}};
    Dict route = chain_route();
    // The tip's wording for the start is checked on a node that carries a "spawn" flag, which
    // chain_route leaves out. Setting it through the shared Dict changes the route itself.
    for (const Value& v : route.get_array("nodes"))
        if (v.as_dict().get_string("id") == "s") v.as_dict().set("spawn", true);
    const std::map<std::string, std::string> place = {{"x", "撤离航标"}, {"s", "远征起点"},
                                                      {"a", "新节点"},   {"c", "新节点"},
                                                      {"v", "新节点"},   {"k", "新节点"}};
    std::set<std::string> landed;
    for (int i = 0; i < 200; ++i) {
        Dict r2 = make_run(route, "b", 5);
        r2.set("pending_encounter_node", "b");
        EscapeResult e = resolve_escape(host, r2, 1.0, true, talisman);
        EXPECT_TRUE(e.success);
        landed.insert(e.landed);
        EXPECT_TRUE(r2.get_array("scouted_nodes").has(Value(e.landed)));
        ASSERT_TRUE(place.count(e.landed)) << e.landed;
        EXPECT_EQ(e.tip, "遁空符生效：已摆脱敌人，抵达" + place.at(e.landed));
    }
    // Within two links of b lie a, c and v at one step and s, x and k at two. The 200 tries must
    // reach all six, the locked vault and the boss lair included, and never b itself.
    EXPECT_EQ(landed, (std::set<std::string>{"a", "c", "v", "s", "x", "k"}));
}

// The escape talisman's tap is saved whole: its spent charge and the escape it gives are in
// the state the save writes, so a quit or a kill right after the write keeps both; a failed
// write puts both back, and the run is as before the tap.
TEST(XuhaiVoyage, ATalismansChargeAndItsEscapeAreSavedTogether) {
    Dict talisman;
    // The loop keeps the last escape option in the catalogue; any of them would do, as the escape
    // chance is passed in separately.
    for (const Value& v : items::support_options("escape")) talisman = v.as_dict();
    ASSERT_FALSE(talisman.empty());
    talisman.set("instance_id", "77");
    for (const bool holds : {true, false}) {
        SCOPED_TRACE(holds ? "the write holds" : "the write fails");
        FakeVoyageHost host;
        host.save_ok = holds;
        Dict run = make_run(chain_route(), "b", 5);
        run.set("enemy_groups", Array{make_group("g1", "b", 3)});
        ASSERT_TRUE(maybe_trigger_roaming_encounter(host, run, "b", "active"));
        run.set("support_1_item", talisman.duplicate(true));
        run.set("support_1_charges", items::escape_remaining_uses(talisman));
        // The run is written before the snapshots, so the host already holds an older saved run. A
        // failed write must bring back that one, not merely remove the new one.
        host.write_active_run(run);
        const Dict run_before = run.duplicate(true);
        const Dict state_before = host.live.duplicate(true);
        EscapeResult escape;
        std::vector<bool> answers;
        consume_escape_charge(
            host, run, "support_1",
            [&](Dict& r) { escape = resolve_escape(host, r, 1.0, true, talisman); },
            [&](bool spent) { answers.push_back(spent); });
        // Comparing the whole list also proves that the answer comes exactly once.
        ASSERT_EQ(answers, std::vector<bool>{holds});
        if (!holds) {
            EXPECT_EQ(run, run_before);
            EXPECT_EQ(host.live, state_before);
            continue;
        }
        ASSERT_TRUE(escape.success);
        // Read from the snapshot of the save that held, not from the live state, which would also
        // contain changes made after the write.
        const Dict saved = host.written.get_dict("xuhai_saved_run");
        EXPECT_EQ(saved.get_int("support_1_charges"), run_before.get_int("support_1_charges") - 1);
        EXPECT_EQ(saved.get_string("current"), escape.landed.empty() ? "b" : escape.landed);
        EXPECT_NE(saved.get_string("current"), "b") << "the escape is in the save";
        EXPECT_TRUE(saved.get_string("pending_encounter_node").empty());
    }
}

TEST(XuhaiVoyage, BattleShieldVictoryAndRevive) {
    EXPECT_DOUBLE_EQ(
        battle_shield_percent(Dict{{"player_shield_max", 200}, {"player_shield_current", 50}}),
        0.25);
    EXPECT_DOUBLE_EQ(battle_shield_percent(Dict()), 0.0);
    // A team is summed and a negative shield counts as 0: (30 + 0) / (60 + 40) = 0.3. Without the
    // clamp the result would be 0.25.
    Dict team{{"player_team", Array{Dict{{"shield", 30}, {"max_shield", 60}},
                                    Dict{{"shield", -5}, {"max_shield", 40}}}}};
    EXPECT_DOUBLE_EQ(battle_shield_percent(team), 0.3);

    FakeVoyageHost host;
    host.live.set("funds", 10);
    Dict run = make_run(chain_route(), "k", 10);
    run.set("shield_max_value", 400);
    run.set("shield_current_value", 400);
    Dict boss{{"enemy_kind", "boss"}, {"name", "负甲旋龟"}, {"is_boss", true}};
    Dict battle{{"player_shield_max", 400},
                {"player_shield_current", 0},
                {"xuhai_node_id", "k"},
                {"xuhai_enemy", boss}};
    // The battle's own node id and enemy decide what is resolved and which remains are left. Its
    // shield share, 0 of 400, becomes the run's shield, and the funds are added to the 10 already
    // in the live state.
    Dict rewards = apply_battle_victory(host, nullptr, run, battle);
    EXPECT_TRUE(run.get_array("encounter_resolved").has(Value("k")));
    EXPECT_EQ(rivals::defeated_enemies_for_node(run, "k").size(), 1u);
    EXPECT_TRUE(run.get_bool("followup_encounter_pending"));
    EXPECT_EQ(run.get_int("shield_current_value"), 0);
    EXPECT_EQ(host.live.get_int("funds"), 10 + rewards.get_int("funds"));

    // The revive: full time (at least 1) and shield, the winning group held, nothing resolved.
    Dict lost = make_run(chain_route(), "b", 0);
    lost.set("shield_max_value", 300);
    lost.set("shield_current_value", 20);
    Dict g = make_group("g1", "b", 3);
    lost.set("enemy_groups", Array{g});
    lost.set("pending_enemy_group_id", "g1");
    lost.set("failure_reason", "battle");
    ASSERT_TRUE(revive_run(lost, "battle"));
    // The run's maximum time is 0, so refilling to it alone would leave the time exhausted again
    // at once; hence the floor of 1.
    EXPECT_EQ(lost.get_int("time_remaining"), 1);
    EXPECT_EQ(lost.get_int("shield_current_value"), 300);
    EXPECT_EQ(g.get_int("bypass_move_delay"), BATTLE_REVIVE_ENEMY_HOLD_STEPS);
    EXPECT_TRUE(g.get_bool("alive"));
    EXPECT_EQ(lost.get_string("failure_reason"), "");
    EXPECT_FALSE(revive_run(lost, "battle"));  // one a run

    EXPECT_EQ(failure_description(Dict{{"sect_name", "青云宗"}}, lost, "battle",
                                  battle_failure_body("飞剑宗")),
              "青云宗远征队伍被飞剑宗击败\n所有物品遗失在了秘境内");
    // The revive cleared the reason, and the final text is built from it, so it has to be set
    // again.
    lost.set("failure_reason", "time");
    EXPECT_EQ(final_failure_description(lost),
              "青岚浮山探索失败：航时耗尽。\n本次远征的复活机会已用尽，仅保命本匣与匣内物资带回。");
}

TEST(XuhaiVoyage, SupportsTimeCoreStealthScoutAndRepair) {
    Dict state;
    Dict run = make_run(chain_route(), "b", 13);
    run.set("time_remaining", 3);
    run.set("support_1_item",
            Dict{{"utility_kind", "time_core"}, {"time_add", 9}, {"name", "时核"}});
    run.set("support_1_charges", 1);
    run.set("support_2_item", Dict{{"utility_kind", "stealth"}, {"stealth_duration", 5}});
    run.set("support_2_charges", 1);
    SupportResult core = use_time_core_slot(state, run, "support_1");
    EXPECT_TRUE(core.ok);
    EXPECT_EQ(core.tip, "航时上限与剩余航时+9");
    // The core raises both numbers by 9: remaining 3 to 12 and maximum 13 to 22. Raising only the
    // remaining time could push it past its maximum.
    EXPECT_EQ(run.get_int("time_remaining"), 12);
    EXPECT_EQ(run.get_int("time_max"), 22);
    EXPECT_TRUE(run.get_dict("support_1_item").empty());
    EXPECT_FALSE(use_time_core_slot(state, run, "support_1").ok);
    run.set("stealth_steps_remaining", 8);
    SupportResult lamp = use_stealth_lamp_slot(state, run, "support_2");
    EXPECT_EQ(lamp.tip, "5步内普通遇敌率35%，BOSS不变");
    // 8 steps left plus 5 would be 13, so the cap applies, while the tip still names the lamp's
    // own 5.
    EXPECT_EQ(run.get_int("stealth_steps_remaining"), STEALTH_CAP);

    Dict route = chain_route();
    // The last part counts links, one for each of these nodes. The vault takes its grade from "q",
    // because its type says only that it is locked.
    EXPECT_EQ(scout_tip_text(route_node(route, "k")), "紫级·巢穴·BOSS·1线");
    EXPECT_EQ(scout_tip_text(route_node(route, "v")), "紫级·宝库·敌宗·1线");
    EXPECT_EQ(scout_tip_text(route_node(route, "x")), "撤离·敌宗·1线");
    FakeVoyageHost host;
    run.set("support_1_item", Dict{{"utility_kind", "scout"}});
    run.set("support_1_charges", 1);
    // These are all the neighbours of b, so the compass has nothing to reveal and must keep its
    // charge.
    run.set("scouted_nodes", Array{Value("a"), Value("c"), Value("v")});
    EXPECT_EQ(use_scout_compass_slot(host, run, "support_1").tip, "附近节点均已探明，道具未消耗");
    EXPECT_FALSE(run.get_dict("support_1_item").empty());
    // The lamp's single charge emptied this slot. An escape item placed there is then refused for
    // another reason: no encounter is pending.
    EXPECT_EQ(slot_press_refusal(run, "support_2"), "支援栏没有可用道具");
    run.set("support_2_item", Dict{{"escape_chance", 1.0}});
    EXPECT_EQ(slot_press_refusal(run, "support_2"), "遁空符仅能在遇敌时使用");

    // Repair: a reserve of 500 against 1000 of 4000; then 10000 against the same.
    for (int64_t reserve : {500, 10000}) {
        xuhai_gear::testing::FakeGearHost gear;
        Dict r = make_run(route, "b", 10);
        r.set("shield_max_value", 4000);
        r.set("shield_current_value", 1000);
        r.set("support_1_item", Dict{{"restore_value", reserve}, {"name", "补阵符"}});
        // Charges of a repair item count shield points, not uses. The missing 3000 takes all of
        // 500, giving 1500 and an empty slot, or 3000 of 10000, giving a full shield with 7000
        // left.
        r.set("support_1_charges", reserve);
        SupportResult fix = use_repair_slot(gear, r, "support_1");
        EXPECT_TRUE(fix.ok);
        int64_t restored = std::min<int64_t>(reserve, 3000);
        EXPECT_EQ(r.get_int("shield_current_value"), 1000 + restored);
        EXPECT_EQ(r.get_int("support_1_charges"), reserve - restored);
        EXPECT_EQ(r.get_dict("support_1_item").empty(), reserve == 500);
        // The used-up slot no longer holds the item, yet the tip still has to name it.
        EXPECT_EQ(use_repair_slot(gear, r, "support_1").tip,
                  reserve == 500 ? "补阵符修复量已耗尽" : "阵盾已满");
    }
}

TEST(XuhaiVoyage, SearchingAndTheSealedVault) {
    FakeVoyageHost host;
    Dict route = chain_route();
    Dict run = make_run(route, "b", 1);
    run.set("node_loot_actions", Dict{{"b", Array{Value("散落遗物")}}});
    Dict b = route_node(route, "b");
    SearchResult first = searched(host, run, b, "散落遗物");
    EXPECT_EQ(first.step, SearchStep::OpenBox);
    // Spending the last point still opens the box. At 0 an opened box can be looked into again,
    // but a new source ends in a time failure.
    EXPECT_EQ(run.get_int("time_remaining"), 0);
    EXPECT_EQ(searched(host, run, b, "散落遗物").step, SearchStep::Reopen);  // free
    EXPECT_EQ(searched(host, run, b, "残存储袋").step, SearchStep::TimeFailure);

    // The vault: the slot's talisman first; a failed save puts everything back.
    Dict v = route_node(route, "v");
    Dict vault_run = make_run(route, "v", 4);
    // The talisman is matched by the route's id, so this must be the id that chain_route gives its
    // route.
    Dict unlock = items::unlock_for_route("qingming");
    ASSERT_FALSE(unlock.empty());
    EXPECT_EQ(unlocked(host, vault_run, v).get_string("message"),
              "需携带对应破禁符：" + unlock.get_string("name") + "（消耗品栏、货舱或保命本匣）");
    Dict talisman = unlock.duplicate(true);
    talisman.set("remaining_uses", 1);
    // Equal talismans with one use each lie in the cargo and in the slot, so the later checks can
    // tell which was spent first.
    vault_run.set("cargo_items", Array{talisman.duplicate(true)});
    vault_run.set("support_2_item", talisman.duplicate(true));
    vault_run.set("support_2_charges", 1);
    host.save_ok = false;
    // The deep copy is needed for the comparison after the refusal; a plain handle would follow
    // whatever the unlock did to the slot.
    Dict before = vault_run.duplicate(true);
    Dict refused = unlocked(host, vault_run, v);
    EXPECT_EQ(refused.get_string("message"), "破禁记录保存失败，未消耗次数，请重试");
    EXPECT_EQ(vault_run.get_int("time_remaining"), 4);
    EXPECT_TRUE(vault_run.get_dict("loot_boxes").empty());
    EXPECT_EQ(vault_run.get_dict("support_2_item"), before.get_dict("support_2_item"));
    // Undoing the unlock also covers the host's state: no saved run may stay behind from the
    // failed attempt.
    EXPECT_FALSE(host.live.has("xuhai_saved_run"));
    host.save_ok = true;
    // Searching by the seal's name unlocks the vault and opens its hoard in one go. Afterwards the
    // same name leads to the existing box and needs no second talisman.
    SearchResult opened = searched(host, vault_run, v, "镇云封印");
    EXPECT_EQ(opened.step, SearchStep::OpenBox);
    EXPECT_EQ(opened.tip, unlock.get_string("name") + "已用尽，物品已消失");
    EXPECT_TRUE(vault_run.get_dict("support_2_item").empty());  // the slot went first
    EXPECT_EQ(vault_run.get_array("cargo_items").size(), 1u);
    EXPECT_EQ(searched(host, vault_run, v, "镇云封印").step, SearchStep::Reopen);
}

}  // namespace
}  // namespace veltmar::xuhai::voyage
