// Task rewards and the two claims: normalisation, the reward line, the dry run, a full
// treasury, a failed save (state and generator both back), and a long seeded run of
// counted actions that claims as it goes.

#include "tasks/task_reward_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "facilities/sect_facility_rules.h"
#include "items/fangshi_rules.h"
#include "task_test_host.h"
#include "tasks/task_catalog.h"

namespace veltmar::tasks {
namespace {

using testing::TaskTestHost;

// The claims on a host that saves at once: answered before they return.
Dict answered_claim(void (*claim)(TaskHost&, ClaimDone), TaskHost& host) {
    Dict out;
    bool answered = false;
    // The callback writes to locals captured by reference, so it has to run before claim returns.
    claim(host, [&](const Dict& claimed) {
        out = claimed;
        answered = true;
    });
    // A refused claim also answers, with an empty Dict. The separate flag tells that case from a
    // callback that was not called at all.
    EXPECT_TRUE(answered);
    return out;
}
Dict claim_tutorial(TaskHost& host) {
    return answered_claim(claim_current_tutorial_task, host);
}
Dict claim_cycle(TaskHost& host) {
    return answered_claim(claim_cycle_task, host);
}

// GoogleTest builds a new fixture for each test, so the host, its counters, tips and generator
// start fresh every time.
class TaskRewardTest : public ::testing::Test {
  protected:
    TaskTestHost host;
    Dict& state() { return host.state(); }
    // The active tutorial task made the given row, its feature open.
    Dict at_row(int64_t index) {
        // Features are opened first because a tutorial task whose feature has not been presented
        // shows no progress, and then no claim could succeed.
        host.open_features();
        ensure_task_state(host);
        state().set("tutorial_task_index", index);
        // The stored task is emptied so that ensure_tutorial_task issues the row at the new index
        // instead of finding the previous task still in place.
        state().set("tutorial_task", Dict());
        ensure_tutorial_task(host);
        // A deep copy: a Dict shares its contents with its copies, so without it the caller's task
        // could change along with the state.
        return state().get_dict("tutorial_task").duplicate(true);
    }
    void fill_treasury() {
        // Adds one piece at a time until add_item refuses, so the loop needs no knowledge of the
        // treasury's size or of how pieces stack.
        while (items::add_item(state(), "inventory_material_02_01", 1, &host.rng())) {
        }
    }
};

// Amounts go to the nearest five, so 12 gives 10 and 13 gives 15, but a positive amount does not
// vanish: 2 gives 5. Zero and negative amounts pass through unchanged. Any positive recruit_jade
// becomes exactly 5, while aptitude_jade follows the common rounding, 22 to 20.
TEST_F(TaskRewardTest, AmountsBecomeFivesAndJadeAlwaysFive) {
    struct Case {
        const char* key;
        int64_t in, out;
    } cases[] = {{"funds", 12, 10},      {"funds", 13, 15},         {"funds", 2, 5},
                 {"funds", 0, 0},        {"recruit_jade", 5, 5},    {"recruit_jade", 7, 5},
                 {"recruit_jade", 1, 5}, {"aptitude_jade", 22, 20}, {"aptitude_jade", -3, -3}};
    for (const Case& c : cases) {
        Dict task{{"id", "tutorial_x"}, {"rewards", Dict{{c.key, c.in}}}};
        EXPECT_EQ(normalized_task_rewards(host, task).get_int(c.key), c.out)
            << c.key << " " << c.in;
    }
}

TEST_F(TaskRewardTest, TheRewardLineFollowsTheStageAndNamesEveryItem) {
    Dict product = tutorial(13);
    EXPECT_EQ(task_reward_text(host, product), "灵石 × 500、阵法石 × 30");
    // Only the stones move with the leader's realm, from 30 to 80. The funds of this row are a
    // fixed 500.
    host.leader_at_realm(2);
    EXPECT_EQ(task_reward_text(host, product), "灵石 × 500、阵法石 × 80");
    // Funds of 20000 are shortened to 2万, while 3000 in the next row is written out in full.
    EXPECT_EQ(task_reward_text(host, tutorial(17)), "灵石 × 2万");
    // The row lists the same herb twice and the line names it twice, since entries are not merged
    // into one amount.
    EXPECT_EQ(task_reward_text(host, tutorial(21)), "灵石 × 3000、凝露草 × 1、凝露草 × 1");
    EXPECT_EQ(task_reward_text(host, Dict{{"rewards", Dict()}}), "");
    EXPECT_EQ(task_reward_item_definition(tutorial(0)).get_string("name"), "聚气阵");
    EXPECT_TRUE(task_reward_item_definition(tutorial(17)).empty());
}

TEST_F(TaskRewardTest, DryRunsRepeatAndNeverMoveTheHostsGenerator) {
    Dict task = at_row(4);  // the challenge: a ship and a repair charm
    const uint64_t before = host.rng().state();
    // Must be a deep copy. A plain one would share its contents with the live state, and the
    // comparison below would pass whatever the dry run changed.
    const Dict state_before = state().duplicate(true);
    EXPECT_TRUE(can_grant_task_reward(host, task));
    // The second call would show anything the first one left behind, such as an item still taking
    // up room or a draw already used.
    EXPECT_TRUE(can_grant_task_reward(host, task));
    EXPECT_EQ(host.rng().state(), before);
    EXPECT_EQ(state(), state_before);
    fill_treasury();
    EXPECT_FALSE(can_grant_task_reward(host, task));
    EXPECT_FALSE(can_grant_task_reward(host, task));
    // A failing dry run does have one visible effect: it tells the player that the treasury is
    // full.
    EXPECT_EQ(host.tips.back(), INVENTORY_FULL_TIP);
    // The value compared with was read before the treasury was filled, so neither the filling nor
    // the two refused dry runs drew from the generator.
    EXPECT_EQ(host.rng().state(), before);
}

TEST_F(TaskRewardTest, AFullTreasuryPaysNothingOfTheFirstTask) {
    Dict task = at_row(0);
    // Three choices complete the row, so the refusal below can come only from the full treasury.
    host.set_metric("xunyuan_choices", 3);
    fill_treasury();
    const Dict before = state().duplicate(true);
    EXPECT_TRUE(claim_tutorial(host).empty());
    EXPECT_EQ(host.tips.back(), INVENTORY_FULL_TIP);
    // Equality of the whole state covers the stones, the index and the claimed list too: a reward
    // that does not fit holds back the other payments with it.
    EXPECT_EQ(state(), before);
    EXPECT_EQ(host.saves, 0);
}

TEST_F(TaskRewardTest, ATutorialClaimPaysMovesOnSavesAndProtectsTheFormation) {
    Dict task = at_row(0);
    // An unfinished task is refused silently, with no tip, unlike a finished one whose items do
    // not fit.
    EXPECT_TRUE(claim_tutorial(host).empty()) << "not complete: nothing";
    EXPECT_TRUE(host.tips.empty());
    host.set_metric("xunyuan_choices", 3);
    const int64_t stones = state().get_int("formation_stone");
    Dict claimed = claim_tutorial(host);
    ASSERT_EQ(claimed.get_string("id"), "tutorial_xunyuan");
    EXPECT_EQ(host.saves, 1);
    // The difference is measured from the amount held before the claim, so a starting stock would
    // not upset the check.
    EXPECT_EQ(state().get_int("formation_stone"), stones + 20);
    EXPECT_EQ(items::inventory_quantity(state(), STARTER_FORMATION_ITEM), 1);
    // The treasury was empty, so the first entry is the granted formation. The claim marks it as
    // protected itself, without waiting for the next state check.
    EXPECT_TRUE(state().get_array("inventory_items").get_dict(0).get_bool("tutorial_protected"));
    EXPECT_EQ(state().get_int("tutorial_task_index"), 1);
    EXPECT_TRUE(state().get_array("tutorial_claimed_ids").has(Value("tutorial_xunyuan")));
    // The next task is issued within the claim, so there is no moment at which the player has no
    // active task.
    EXPECT_EQ(state().get_dict("tutorial_task").get_string("id"), "tutorial_formation_unlock");
    EXPECT_GE(host.bar_redraws, 1);
    // Built from the claimed task the callback handed back, because the state already holds the
    // following task by now.
    Dict rewards = task_settlement_rewards(host, claimed);
    EXPECT_EQ(rewards.get_int("formation_stone"), 20);
    ASSERT_EQ(rewards.get_array("items").size(), 1u);
    EXPECT_EQ(rewards.get_array("items").get_dict(0).get_int("amount"), 1);
}

TEST_F(TaskRewardTest, AFailedSaveLeavesStateAndGeneratorAsTheyWere) {
    // The challenge grants a ship and a repair charm, both drawn with the generator.
    Dict task = at_row(4);
    host.set_metric("sect_challenge_attempts", 1);
    host.save_ok = false;
    const Dict before = state().duplicate(true);
    // The generator is recorded next to the state because the grant draws from it. If only the
    // state were put back, a second try would draw different values for the same reward.
    const uint64_t rng_before = host.rng().state();
    const int bars = host.bar_redraws;
    EXPECT_TRUE(claim_tutorial(host).empty());
    EXPECT_EQ(state(), before);
    EXPECT_EQ(host.rng().state(), rng_before);
    EXPECT_EQ(host.tips.back(), TUTORIAL_SAVE_FAILED_TIP);
    // More than bars + 1 means at least two redraws during the failed claim, the last of which
    // shows the restored values.
    EXPECT_GT(host.bar_redraws, bars + 1) << "drawn again after the rollback";
    EXPECT_GE(host.shortcut_redraws, 1);
    // Claimable again once the save works.
    host.save_ok = true;
    EXPECT_EQ(claim_tutorial(host).get_string("id"), "tutorial_challenge");
}

TEST_F(TaskRewardTest, AFailedCycleSaveKeepsTheTaskClaimable) {
    at_row(0);
    // With the index at the end of the chain, the main task is taken from the cycle rows.
    state().set("tutorial_task_index", TUTORIAL_TASK_COUNT);
    // Serial 12 is the cycle_refine row. The task is emptied on the next line so that the check
    // issues this row.
    state().set("cycle_task_serial", 12);  // the refinement row draws its next target
    state().set("cycle_task", Dict());
    ensure_cycle_task(host);
    Dict task = state().get_dict("cycle_task");
    // The target is drawn between 1 and 3, so five attempts finish the task whichever number came
    // up.
    host.set_metric("refinement_attempts", 5);
    host.save_ok = false;
    const Dict before = state().duplicate(true);
    const uint64_t rng_before = host.rng().state();
    EXPECT_TRUE(claim_cycle(host).empty());
    EXPECT_EQ(state(), before);
    EXPECT_EQ(host.rng().state(), rng_before);
    EXPECT_EQ(host.tips.back(), CYCLE_SAVE_FAILED_TIP);
    host.save_ok = true;
    Dict claimed = claim_cycle(host);
    EXPECT_EQ(claimed.get_string("id"), "cycle_refine");
    // The serial goes from 12 to 13 and not to 14: the failed claim was rolled back and did not
    // use up a step.
    EXPECT_EQ(state().get_int("cycle_task_serial"), 13);
    EXPECT_EQ(state().get_dict("cycle_task").get_string("id"), "cycle_alchemy");
}

TEST_F(TaskRewardTest, TheLastTutorialClaimIssuesTheFirstCycleTaskInTheSameSave) {
    Dict task = at_row(24);
    ASSERT_EQ(task.get_string("id"), "tutorial_pill_claim");
    // The pill count is read from the facilities record and not from task_metrics, so the test
    // writes it there.
    state().set("sect_facilities", Dict{{"claimed_pills", 1}});
    ASSERT_TRUE(task_complete(host, task, false));
    ASSERT_FALSE(claim_tutorial(host).empty());
    // One save covers both the last payment and the first cycle task, so a stored state cannot
    // hold the finished chain without its follow-up.
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(state().get_int("tutorial_task_index"), TUTORIAL_TASK_COUNT);
    EXPECT_TRUE(state().get_dict("tutorial_task").empty());
    EXPECT_EQ(state().get_dict("cycle_task").get_string("id"), "cycle_xunyuan");
}

// Six hundred months of a player's counted actions with claims as tasks finish (and now and
// then a save the disk refuses): always one task issued, the chain index and the cycle
// serial only rising, every payment made once and a refused one made not at all.
TEST_F(TaskRewardTest, ALongRunOfCountedActionsClaimsEachTaskOnce) {
    host.open_features();
    // The tasks only screens can finish (a learned formation, a loadout, caves, stars).
    state().set("tutorial_claimed_ids",
                Array{Value("tutorial_formation_unlock"), Value("tutorial_xuhai_equip"),
                      Value("tutorial_cave_resident"), Value("tutorial_cave_upgrade"),
                      Value("tutorial_refine")});
    // The five ids above are claimed before the first check, so those rows are stepped over
    // without payment and the run cannot stall on them.
    ensure_task_state(host);
    // The player's choices come from a generator of their own with a fixed seed. The run repeats
    // exactly, and the choices do not disturb the host's draws.
    SeededRandom player(902);
    const char* noise[] = {"xunyuan_choices",    "market_purchases",    "funds_spent",
                           "formation_upgrades", "refinement_attempts", "sect_upgrades"};
    // What finishing the active task's metric takes.
    auto act = [&](const std::string& metric, int64_t amount) {
        if (metric == "alchemy_enqueued" || metric == "alchemy_claimed") {
            // f shares its contents with the record in the state, so the set below needs no write
            // back. The next id starts at 1 and the claimed count at 0, which explains the two
            // defaults.
            Dict f = facilities::ensure(state(), host.now_unix());
            const char* key = metric == "alchemy_enqueued" ? "alchemy_next_id" : "claimed_pills";
            f.set(key, f.get_int(key, metric == "alchemy_enqueued" ? 1 : 0) + amount);
            return;
        }
        increment_task_metric(host, metric, amount);
    };
    int64_t last_index = 0, last_serial = 0;
    std::set<std::string> tutorial_paid;
    int cycle_claims = 0, refused = 0;
    for (int month = 0; month < 600; ++month) {
        increment_task_metric(host, "months");
        act(noise[player.randi_range(0, 5)], player.randi_range(1, 50));
        // Read before the claim, because the last tutorial claim itself switches the state to the
        // cycle phase.
        const bool cycle_phase = active_main_task_is_cycle(state());
        Dict active = active_main_task(host);
        ASSERT_FALSE(active.empty()) << "month " << month;
        // In about four months of ten the active task gets no direct help, so claims on unfinished
        // tasks are tried as well.
        if (player.randf() < 0.6) act(active.get_string("metric"), player.randi_range(1, 3));
        host.save_ok = player.randf() > 0.15;
        const int64_t funds = state().get_int("funds");
        // The expected sum is worked out before the claim, since afterwards the state holds the
        // next task. Normalisation lets negative amounts through, so they are counted here as no
        // payment.
        const int64_t expected =
            funds + std::max<int64_t>(0, normalized_task_rewards(host, active).get_int("funds"));
        Dict claimed = cycle_phase ? claim_cycle(host) : claim_tutorial(host);
        if (claimed.empty()) {
            // Whether the task was unfinished or the save refused, an empty answer must leave the
            // funds untouched.
            EXPECT_EQ(state().get_int("funds"), funds) << "month " << month;
            if (!host.save_ok) ++refused;
        } else {
            EXPECT_EQ(state().get_int("funds"), expected) << claimed.get_string("id");
            if (cycle_phase)
                ++cycle_claims;
            else
                EXPECT_TRUE(tutorial_paid.insert(claimed.get_string("id")).second)
                    << claimed.get_string("id") << " paid twice";
        }
        host.save_ok = true;
        const int64_t index = state().get_int("tutorial_task_index");
        const int64_t serial = state().get_int("cycle_task_serial");
        // The index may jump by more than one, since claimed and retired rows are stepped over, so
        // only a fall is an error.
        EXPECT_GE(index, last_index);
        EXPECT_GE(serial, last_serial);
        if (!claimed.empty() && cycle_phase) {
            EXPECT_GT(serial, last_serial);
        }
        last_index = index;
        last_serial = serial;
        // One task issued: the tutorial task during the chain, the cycle task after it.
        if (index < TUTORIAL_TASK_COUNT)
            EXPECT_TRUE(state().get_dict("cycle_task").empty());
        else
            EXPECT_TRUE(state().get_dict("tutorial_task").empty());
    }
    // 25 rows less the five claimed beforehand and the retired batch row leaves 19.
    EXPECT_EQ(tutorial_paid.size(), 19u) << "the whole chain but the skipped and retired; stuck at "
                                         << state().get_dict("tutorial_task").get_string("id");
    EXPECT_GT(cycle_claims, 20);
    EXPECT_GT(refused, 10);
    // At least, not equal: cycle rows that cannot be done, such as upgrades of full spirit
    // products, push the serial on without a claim.
    EXPECT_GE(state().get_int("cycle_task_serial"), cycle_claims);
}

}  // namespace
}  // namespace veltmar::tasks
