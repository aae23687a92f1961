// The task state: the counters, issuing tutorial and cycle tasks from their rows, the stage
// tables of their rewards and the progress a task shows.

#include "tasks/task_rules.h"

#include <gtest/gtest.h>

#include "items/fangshi_rules.h"
#include "task_test_host.h"
#include "tasks/feature_unlock_rules.h"
#include "tasks/task_catalog.h"
#include "tasks/tutorial_task_availability_rules.h"

namespace veltmar::tasks {
namespace {

using testing::TaskTestHost;

// The tests drive the ensure functions directly and read the result from the state. A typical one
// sets the index or serial, empties the stored task, calls the check and looks at what was issued.
class TaskRulesTest : public ::testing::Test {
  protected:
    TaskTestHost host;
    Dict& state() { return host.state(); }
    // Read from the state on each call, so after an ensure call it gives the newly issued task and
    // not an earlier one.
    Dict tutorial_task() { return state().get_dict("tutorial_task"); }
    Dict cycle_task() { return state().get_dict("cycle_task"); }
    // The chain done: the next check issues a cycle task.
    void enter_cycle_phase(int64_t serial) {
        state().set("tutorial_task_index", TUTORIAL_TASK_COUNT);
        state().set("cycle_task_serial", serial);
        // The stored task has to go as well. A task left in place would pull the serial to its own
        // row and undo the value just set.
        state().set("cycle_task", Dict());
    }
    // Levels used below are 10, where upgrades are still possible, and 50, where the upgrade row
    // is skipped.
    void all_spirit_products_at(int64_t level) {
        state().set(
            "spirit_products",
            Dict{{"spirit_vein", level}, {"spirit_field", level}, {"spirit_spring", level}});
    }
};

TEST_F(TaskRulesTest, AStateOfWrongKindsIsRepairedAndTheFirstTaskIssued) {
    state().set("task_metrics", "bad");
    // Beyond the end of the chain; it is cut back to the end, which counts as a finished chain and
    // therefore leads to a cycle task.
    state().set("tutorial_task_index", 40);
    state().set("cycle_task_serial", -3);
    state().set("cycle_task", 7);
    state().set("tutorial_task", "x");
    // Marks the state as already on the current order, so the test is about repair and not about
    // moving an old save.
    state().set("direct_expedition_tutorial_v2", true);
    ensure_task_state(host);
    // The text stored under task_metrics is replaced by a full set of 15 counters.
    EXPECT_EQ(state().get_dict("task_metrics").size(), 15u);
    EXPECT_EQ(state().get_int("tutorial_task_index"), TUTORIAL_TASK_COUNT);
    EXPECT_EQ(state().get_int("cycle_task_serial"), 0);
    EXPECT_EQ(cycle_task().get_string("id"), "cycle_xunyuan");
    // The default of -1 tells a missing baseline from a stored 0.
    EXPECT_EQ(cycle_task().get_int("baseline", -1), 0);

    TaskTestHost fresh;
    ensure_task_state(fresh);
    Dict task = fresh.state().get_dict("tutorial_task");
    EXPECT_EQ(task.get_string("id"), "tutorial_xunyuan");
    EXPECT_EQ(task.get_int("baseline", -1), 0);
    EXPECT_FALSE(task.has("item_reward"));
}

TEST_F(TaskRulesTest, CountsIgnoreNothingAmountsAndRedrawTheShortcutUnlessDeferred) {
    ensure_task_state(host);
    const Dict before = state().duplicate(true);
    // Zero and negative amounts are dropped before anything else happens: the state stays equal
    // and the shortcut is not redrawn.
    increment_task_metric(host, "market_purchases", 0);
    increment_task_metric(host, "market_purchases", -4);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(host.shortcut_redraws, 0);
    increment_task_metric(host, "market_purchases", 2);
    EXPECT_EQ(task_metric_value(host, "market_purchases"), 2);
    EXPECT_EQ(host.shortcut_redraws, 1);
    host.deferred = true;
    // Without an amount the count rises by 1. While the host defers, the counter still moves but
    // the redraw is left out, so the number of redraws stays at 1.
    increment_task_metric(host, "yunyou_dispatches");
    EXPECT_EQ(task_metric_value(host, "yunyou_dispatches"), 1) << "a counter made on first use";
    EXPECT_EQ(host.shortcut_redraws, 1);
    increment_task_spent_resource(host, "funds", 300);
    increment_task_spent_resource(host, "recruit_jade", 20);
    // Funds and recruit_jade have a spent counter. Aptitude_jade has none, and spending it must
    // not create one.
    increment_task_spent_resource(host, "aptitude_jade", 9);
    increment_task_spent_resource(host, "funds", -5);
    EXPECT_EQ(task_metric_value(host, "funds_spent"), 300);
    EXPECT_EQ(task_metric_value(host, "recruit_jade_spent"), 20);
    EXPECT_FALSE(state().get_dict("task_metrics").has("aptitude_jade_spent"));
}

TEST_F(TaskRulesTest, DerivedMetricsReadTheRecordsTheyCountFrom) {
    ensure_task_state(host);
    EXPECT_EQ(task_metric_value(host, "sign_in_claims"), 0);
    // Any recorded claim day counts as one claim, so the value is 1 and has nothing to do with the
    // date stored.
    state().set("sign_in_last_claim_day", 20270101);
    EXPECT_EQ(task_metric_value(host, "sign_in_claims"), 1);
    host.set_metric("sect_challenges", 2);
    host.set_metric("sect_challenge_attempts", 1);
    // The stored attempts say 1 and the challenges say 2. The answer is 2, so the two records are
    // not added together.
    EXPECT_EQ(task_metric_value(host, "sect_challenge_attempts"), 2);
    state().set("formations", Dict{{"formation_01", Dict{{"unlocked", false}}},
                                   {"formation_02", Dict{{"unlocked", true}}}});
    // Only entries whose unlocked flag is true count. An entry that is merely present, like
    // formation_01, does not.
    EXPECT_EQ(task_metric_value(host, "formations_unlocked"), 1);

    // Ship and hold equipped, a repair charm with restore value left: 3.
    Dict loadout{{"ship", Dict{{"id", "a"}}}, {"cargo", Dict{{"id", "b"}}}};
    state().set("xuhai_equipment_loadout", loadout);
    state().set("xuhai_support_1_loadout",
                Dict{{"restore_value", 40}, {"remaining_restore_value", 12}});
    EXPECT_EQ(task_metric_value(host, "xuhai_equipped_slots"), 2);
    EXPECT_EQ(task_metric_value(host, "xuhai_prepared_slots"), 3);
    // All four slots and no charm: 2; a spent charm counts nothing.
    loadout.set("screen", Dict{{"id", "c"}});
    // The loadout shares its contents with the one in the state, so the two added slots reach the
    // metric without setting it again.
    loadout.set("banner", Dict{{"id", "d"}});
    state().set("xuhai_support_1_loadout",
                Dict{{"restore_value", 40}, {"remaining_restore_value", 0}});
    // Ship and hold give 2, and the screen and banner add nothing here. The charm needs remaining
    // value to count: 12 of 40 did, 0 of 40 does not.
    EXPECT_EQ(task_metric_value(host, "xuhai_prepared_slots"), 2);
    EXPECT_FALSE(tutorial_xuhai_repair_equipped(state()));
}

TEST_F(TaskRulesTest, ProgressOfTutorialAndCycleTasks) {
    host.open_features();
    ensure_task_state(host);
    // Set before the task is issued, so these 7 purchases become its baseline. Progress then
    // starts at 0 of 3, and a counter of 10 gives 10 - 7 = 3.
    host.set_metric("market_purchases", 7);
    enter_cycle_phase(2);
    ensure_cycle_task(host);
    Dict market = cycle_task();
    ASSERT_EQ(market.get_string("id"), "cycle_market");
    EXPECT_EQ(task_progress(host, market, true), (std::pair<int64_t, int64_t>{0, 3}));
    host.set_metric("market_purchases", 10);
    EXPECT_EQ(task_progress(host, market, true), (std::pair<int64_t, int64_t>{3, 3}));
    EXPECT_TRUE(task_complete(host, market, true));

    // A tutorial task counts the lifetime value once its feature is open.
    host.set_metric("market_purchases", 2);
    Dict tutorial_market = resolve_task_for_progress(host, tutorial(12), 12);
    // Two purchases against a target of 1 show as 1 of 1: progress is capped at the target.
    EXPECT_EQ(task_progress(host, tutorial_market), (std::pair<int64_t, int64_t>{1, 1}));
    // With only the formation feature seen, the market counts as closed and the same two purchases
    // show as 0.
    state().set(FEATURE_UNLOCK_SEEN_KEY, Array{Value("formation")});
    EXPECT_EQ(task_progress(host, tutorial_market), (std::pair<int64_t, int64_t>{0, 1}))
        << "the market not yet presented";
    EXPECT_EQ(task_progress(host, Dict()), (std::pair<int64_t, int64_t>{0, 0}));
    // A guide key of no entry is always open.
    Dict odd{{"id", "tutorial_odd"}, {"metric", "months"}, {"target", 2}, {"guide", "nowhere"}};
    host.set_metric("months", 5);
    // No entry exists for this guide, so nothing holds the progress back: 5 months against a
    // target of 2 are shown as 2 of 2.
    EXPECT_EQ(task_progress(host, odd), (std::pair<int64_t, int64_t>{2, 2}));
    EXPECT_EQ(task_guide_target_path("nowhere"), "");
    EXPECT_EQ(task_guide_target_path("caves"), "BottomTabs/SectButton");
}

TEST_F(TaskRulesTest, TheStageScalesFundsAndPicksTheSupportItem) {
    EXPECT_EQ(task_stage_index(host), 0);
    EXPECT_EQ(task_scaled_funds_amount(host), 1000);
    EXPECT_EQ(task_stage_item_id(host, "stage_xuhai_support", 0), "xuhai_time_core_green");
    host.leader_at_realm(3);
    // The stage comes from the strongest roster member's level. At realm 3 that level is 69, which
    // gives stage 3 and moves the scaled funds from 1000 to 150000.
    EXPECT_EQ(strongest_roster_small_level(host), 69);
    EXPECT_EQ(task_stage_index(host), 3);
    EXPECT_EQ(task_scaled_funds_amount(host), 150000);
    EXPECT_EQ(task_stage_item_id(host, "stage_xuhai_support", 0), "xuhai_scout_compass_blue");
    // The dead do not count.
    host.game.roster.leader.set("deceased", true);
    // With the leader dead nobody living is left to count, and the answer falls to 0.
    EXPECT_EQ(strongest_roster_small_level(host), 0);
}

TEST_F(TaskRulesTest, AStoredCycleTaskRealignsItsSerial) {
    ensure_task_state(host);
    // The stored task wins over the serial, which moves forward to the next value that selects its
    // row. Row 5 belongs to serials 5, 19, 33 and so on, so 20 becomes 33, 3 becomes 5, and 5
    // stays.
    for (auto [serial, expected] : {std::pair<int64_t, int64_t>{20, 33}, {3, 5}, {5, 5}}) {
        enter_cycle_phase(serial);
        Dict stored = cycle(5);
        stored.set("baseline", 0);
        state().set("cycle_task", stored);
        ensure_cycle_task(host);
        EXPECT_EQ(state().get_int("cycle_task_serial"), expected) << serial;
        EXPECT_EQ(cycle_task().get_string("id"), "cycle_market_up");
    }
    // A stored id that no row has is replaced by the serial's row.
    enter_cycle_phase(1);
    state().set("cycle_task", Dict{{"id", "cycle_gone"}});
    // An unknown id gives nothing to align to, so here the serial wins: 1 selects cycle_formation.
    ensure_cycle_task(host);
    EXPECT_EQ(cycle_task().get_string("id"), "cycle_formation");
}

TEST_F(TaskRulesTest, FullSpiritProductsSkipTheirCycleRow) {
    ensure_task_state(host);
    // At level 50 there is nothing left to upgrade, so a task asking for an upgrade could not be
    // finished and would block the cycle.
    all_spirit_products_at(50);
    enter_cycle_phase(6);
    ensure_cycle_task(host);
    EXPECT_EQ(cycle_task().get_string("id"), "cycle_facility");
    EXPECT_EQ(state().get_int("cycle_task_serial"), 7);

    // An unfinished stored one is dropped the same way; a finished one stays claimable.
    all_spirit_products_at(10);
    enter_cycle_phase(6);
    ensure_cycle_task(host);
    ASSERT_EQ(cycle_task().get_string("id"), "cycle_product");
    // The levels are set directly and the upgrade counter does not move, so the stored task is
    // still unfinished when it becomes impossible.
    all_spirit_products_at(50);
    ensure_cycle_task(host);
    EXPECT_EQ(cycle_task().get_string("id"), "cycle_facility");
    EXPECT_EQ(state().get_int("cycle_task_serial"), 7);

    all_spirit_products_at(10);
    enter_cycle_phase(6);
    ensure_cycle_task(host);
    // One upgrade beyond the baseline finishes the task before the products are full. The skip
    // must not take away a reward already earned.
    host.set_metric("spirit_product_upgrades",
                    state().get_dict("task_metrics").get_int("spirit_product_upgrades") + 1);
    all_spirit_products_at(50);
    ensure_cycle_task(host);
    EXPECT_EQ(cycle_task().get_string("id"), "cycle_product");
}

TEST_F(TaskRulesTest, CycleTargetsAreDrawnOnceAndStageItemsFixedAtIssue) {
    ensure_task_state(host);
    enter_cycle_phase(12);
    ensure_cycle_task(host);
    Dict refine = cycle_task();
    const int64_t target = refine.get_int("target");
    EXPECT_GE(target, 1);
    EXPECT_LE(target, 3);
    // The title is filled in with the drawn number, so the text and the target cannot disagree.
    EXPECT_EQ(refine.get_string("title"), "淬灵" + std::to_string(target) + "次");
    ensure_cycle_task(host);
    EXPECT_EQ(cycle_task().get_int("target"), target) << "the draw happens once";

    // cycle_sect's stage item alternates between a ship and a banner.
    for (auto [serial, slot] : {std::pair<int64_t, const char*>{8, "ship"},
                                {36, "ship"},
                                {22, "banner"},
                                {50, "banner"}}) {
        // All four serials select row 8, on turns 0, 2, 1 and 3 of the 14 rows. Even turns give
        // the ship and odd turns the banner.
        enter_cycle_phase(serial);
        ensure_cycle_task(host);
        ASSERT_EQ(cycle_task().get_string("id"), "cycle_sect") << serial;
        EXPECT_EQ(cycle_task().get_array("items").get_string(0),
                  std::string("xuhai_") + slot + "_gray_1")
            << serial;
    }
    // The stage rises: the stored stage item stays as issued.
    host.leader_at_realm(5);
    ensure_cycle_task(host);
    // The last pass used serial 50, so the stored item is the banner. It stays gray although the
    // leader is now at realm 5.
    EXPECT_EQ(cycle_task().get_array("items").get_string(0), "xuhai_banner_gray_1");
}

TEST_F(TaskRulesTest, AScaledFundsRewardKeepsItsFirstIssue) {
    ensure_task_state(host);
    // Emptied so that no claimed id makes the check step over row 7.
    state().set("tutorial_claimed_ids", Array());
    state().set("tutorial_task_index", 7);
    state().set("tutorial_task", Dict());
    ensure_tutorial_task(host);
    ASSERT_EQ(tutorial_task().get_string("id"), "tutorial_xuhai_extract");
    EXPECT_EQ(tutorial_task().get_dict("rewards").get_int("funds"), 1000);
    host.leader_at_realm(4);
    ensure_tutorial_task(host);
    // At the higher stage a fresh task would offer more, but an issued one keeps its 1000: the
    // amount is fixed when the task is first stored.
    EXPECT_EQ(tutorial_task().get_dict("rewards").get_int("funds"), 1000);
}

TEST_F(TaskRulesTest, TheCargoRewardFollowsTheStageUntilGranted) {
    ensure_task_state(host);
    state().set("tutorial_task_index", 3);
    state().set("tutorial_task", Dict());
    ensure_tutorial_task(host);
    ASSERT_EQ(tutorial_task().get_string("id"), "tutorial_formation_members");
    EXPECT_EQ(tutorial_task().get_array("items").get_string(0), "xuhai_cargo_gray_1");
    host.leader_at_realm(2);
    ensure_tutorial_task(host);
    // Unlike the scaled funds, this item is worked out again at each check, so the same stored
    // task goes from gray to green when the leader reaches realm 2.
    EXPECT_EQ(tutorial_task().get_array("items").get_string(0), "xuhai_cargo_green_1");
    state().set("tutorial_cargo_granted", true);
    ensure_tutorial_task(host);
    // Once the hold has been granted elsewhere the row stays in the chain and only its item goes,
    // so the player does not receive a second one.
    EXPECT_TRUE(tutorial_task().get_array("items").empty());
}

TEST_F(TaskRulesTest, ClaimedAndRetiredRowsAreSteppedOver) {
    ensure_task_state(host);
    state().set("tutorial_claimed_ids", Array{Value("tutorial_formation_unlock")});
    state().set("tutorial_task_index", 1);
    state().set("tutorial_task", Dict());
    ensure_tutorial_task(host);
    // Row 1 is claimed, so the check moves the stored index itself on to 2 and issues that row
    // without paying for the one passed over.
    EXPECT_EQ(state().get_int("tutorial_task_index"), 2);
    EXPECT_EQ(tutorial_task().get_string("id"), "tutorial_formation");
    state().set("tutorial_task_index", 16);
    state().set("tutorial_task", Dict());
    ensure_tutorial_task(host);
    // Row 16 is not in the claimed list; being retired is enough for it to be passed over.
    EXPECT_EQ(state().get_int("tutorial_task_index"), 17) << "the retired batch row";
    EXPECT_EQ(tutorial_task().get_string("id"), "tutorial_cave_view");
}

TEST_F(TaskRulesTest, TheStarterFormationIsProtectedOnceAndAnOwedOneGranted) {
    ensure_task_state(host);
    // The item is put into the treasury directly, so the protection comes from the call below and
    // not from a claim.
    ASSERT_TRUE(items::add_item(state(), STARTER_FORMATION_ITEM, 1, &host.rng()));
    protect_initial_formation(state());
    EXPECT_TRUE(state().get_array("inventory_items").get_dict(0).get_bool("tutorial_protected"));
    EXPECT_TRUE(state().get_bool("starter_formation_protection_bound"));

    TaskTestHost owed;
    owed.state().set("formation_tutorial_item_pending", true);
    owed.state().set("direct_expedition_tutorial_v2", true);
    ensure_task_state(owed);
    // Granting clears the flag, so later checks do not add another formation, and the quantity
    // below stays at 1.
    EXPECT_FALSE(owed.state().get_bool("formation_tutorial_item_pending"));
    EXPECT_EQ(items::inventory_quantity(owed.state(), STARTER_FORMATION_ITEM), 1);
    // The check that hands the item over does not need to protect it as well. The second one finds
    // it in the treasury and marks it.
    ensure_task_state(owed);
    EXPECT_TRUE(
        owed.state().get_array("inventory_items").get_dict(0).get_bool("tutorial_protected"))
        << "the next check protects it";
}

TEST_F(TaskRulesTest, TheLoadoutTaskHandsOverItsEquipmentOnce) {
    ensure_task_state(host);
    state().set("tutorial_task_index", 5);
    state().set("tutorial_task", Dict());
    ensure_tutorial_task(host);
    ASSERT_EQ(tutorial_task().get_string("id"), "tutorial_xuhai_equip");
    // This equipment arrives when the task is issued and not when it is claimed, because the
    // player needs it to finish the task.
    EXPECT_EQ(items::inventory_quantity(state(), "xuhai_ship_gray_1"), 1);
    EXPECT_EQ(items::inventory_quantity(state(), "xuhai_cargo_gray_1"), 1);
    EXPECT_EQ(items::inventory_quantity(state(), "xuhai_repair_gray"), 1);
    // Each piece has its own flag. They stop the next check from handing the equipment over again,
    // which the quantity of 1 after the second call confirms.
    for (const char* flag :
         {"tutorial_extra_ship_granted", "tutorial_cargo_granted", "tutorial_repair_granted"})
        EXPECT_TRUE(state().get_bool(flag)) << flag;
    ensure_tutorial_task(host);
    EXPECT_EQ(items::inventory_quantity(state(), "xuhai_ship_gray_1"), 1);
}

// With only a hold in the treasury and an empty hold slot, the loadout lesson is offered when
// what the last run brought home still fits the hold where it lies, and not when it does not.
TEST_F(TaskRulesTest, TheLoadoutLessonFitsTheCargoBroughtHomeIntoANewHold) {
    ensure_task_state(host);
    state().set("tutorial_task_index", 5);
    state().set("tutorial_task", Dict());
    ensure_tutorial_task(host);
    ASSERT_EQ(tutorial_task().get_string("id"), "tutorial_xuhai_equip");
    Array seen;
    for (const FeatureRow& row : feature_rows()) seen.push_back(row.id);
    // Every feature is marked as presented, so a closed feature cannot be the reason for a refusal
    // in the cases below.
    state().set(FEATURE_UNLOCK_SEEN_KEY, seen);
    // Taking the ship away leaves the hold as the piece of main equipment that can still be
    // fitted, so the answer depends on whether the cargo fits into it.
    items::remove_item(state(), "xuhai_ship_gray_1", 1);
    ASSERT_EQ(items::inventory_quantity(state(), "xuhai_cargo_gray_1"), 1);
    // A single piece of one cell, placed at the given column and row.
    auto brought_home = [](int64_t gx, int64_t gy) {
        return Array{Dict{{"instance_id", "9001"},
                          {"definition_id", "loot_gray_1"},
                          {"w", 1},
                          {"h", 1},
                          {"gx", gx},
                          {"gy", gy},
                          {"quantity", 1}}};
    };
    struct Case {
        const char* what;
        Array cargo;
        bool offered;
    } cases[] = {
        {"nothing brought home", Array(), true},
        {"a piece at the hold's first cell", brought_home(0, 0), true},
        {"a piece beyond the 5 x 3 hold", brought_home(7, 0), false},
    };
    // The hold is 5 columns wide, so its columns run from 0 to 4: a piece at 0, 0 lies inside and
    // one at column 7 lies outside. Since the piece counts where it lies, the free cells elsewhere
    // do not help the last case.
    for (const Case& c : cases) {
        state().set("xuhai_return_cargo_items", c.cargo);
        EXPECT_EQ(can_complete(host, tutorial_task()), c.offered) << c.what;
    }
}

}  // namespace
}  // namespace veltmar::tasks
