// The gear's equip saved off its frame over a real host and save store: the move shows at
// once, a written save keeps it, and a write that fails on the worker puts the state, the
// screen's record and nothing else back, with the tip and the screen's refresh.

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "../shell/host_store_fixture.h"
#include "items/fangshi_rules.h"
#include "shell/host_persistence.h"
#include "xuhai_gear/xuhai_gear_module.h"
#include "xuhai_gear/xuhai_loadout_rules.h"
#include "xuhai_gear/xuhai_storage_rules.h"

namespace veltmar::xuhai_gear {
namespace {

using platform::FileOp;

// Starts with one gray ship, instance 5, lying in the treasury and already written to the store,
// so memory and save agree before the move.
class GearSaveTest : public shell::testing::HostOverStore {
  protected:
    std::vector<std::string> tips;
    std::vector<std::string> colours;

    void SetUp() override {
        attach_store();
        // Text and colour are pushed together, so the same index in both lists belongs to one tip.
        host.small_tip_sink = [this](const std::string& t, const std::string& c) {
            tips.push_back(t);
            colours.push_back(c);
        };
        Dict state{{"inventory_items", Array{Dict{{"definition_id", "xuhai_ship_gray_1"},
                                                  {"instance_id", 5},
                                                  {"inventory_page", 0},
                                                  {"gx", 0},
                                                  {"gy", 0}}}},
                   {"next_item_instance_id", 100},
                   {"funds", 500}};
        items::ensure_state(state);
        host.roster.state = state;
        host.roster.leader = Dict{{"registry_no", 1}, {"name", "林远"}};
        host.autosave_ready = true;
        // This first save is the baseline: without it the store would hold no ship 5 for the
        // failing pass to find again.
        ASSERT_TRUE(shell::save_game(host));
    }

    static Dict loadout_run() {
        return Dict{{"item_detail_source", "xuhai_prep"},
                    {"equipment", Dict()},
                    {"support_1_item", Dict()},
                    {"support_2_item", Dict()},
                    {"cargo_items", Array()},
                    {"safe_items", Array()}};
    }

    // Reads what the store holds, not the host's memory; the two differ while a background save is
    // pending.
    Dict saved_state() { return read_back().get_dict("state"); }
};

TEST_F(GearSaveTest, TheEquipShowsAtOnceAndItsWriteKeepsOrPutsItBack) {
    for (const bool writes : {true, false}) {
        SCOPED_TRACE(writes ? "written" : "the write fails on the worker");
        // The test framework has already called SetUp once. Calling it again gives the second pass
        // a ship that is back in the treasury.
        SetUp();
        tips.clear();
        colours.clear();
        // Armed after SetUp, whose own save has to succeed; the fault then strikes the rename of
        // the move's save.
        if (!writes) fs.fail(FileOp::Rename, EIO);
        HostGear gear(host);
        int refreshed = 0;
        gear.on_put_back = [&refreshed] { ++refreshed; };
        // This is a handle to the live Dict, while before_copy is a deep copy. The first shows
        // that the very same object returns, the second that nothing inside it was edited
        // meanwhile.
        Dict before = host.roster.state;
        const Dict before_copy = before.duplicate(true);
        Dict run = loadout_run();
        // The move edits the run in place, so only a deep copy can tell later whether it was put
        // back.
        const Dict run_before = run.duplicate(true);

        // True here means that the move was accepted and shown, not that it was written; a failure
        // arrives later through on_put_back.
        ASSERT_TRUE(
            move_item_to_equipment(gear, run, "ship", Dict{{"instance_id", 5}}, "treasury"));
        // Shown before anything is written: the tap's frame holds no save.
        EXPECT_TRUE(shell::background_saves_pending(host));
        EXPECT_FALSE(inventory_instance_exists(host.roster.state, "5"));
        EXPECT_EQ(run.get_dict("equipment").get_dict("ship").get_string("inventory_instance_id"),
                  "5");
        EXPECT_TRUE(inventory_instance_exists(saved_state(), "5")) << "not yet written";

        // Lets the pending save run to its end, including the put back after a failure, so the
        // checks below see the final result.
        settle_background_saves();
        EXPECT_FALSE(shell::background_saves_pending(host));
        if (writes) {
            EXPECT_FALSE(inventory_instance_exists(host.roster.state, "5"));
            EXPECT_FALSE(inventory_instance_exists(saved_state(), "5"));
            EXPECT_EQ(refreshed, 0);
            EXPECT_TRUE(tips.empty());
        } else {
            EXPECT_TRUE(host.roster.state.same(before)) << "the state it replaced is live again";
            EXPECT_EQ(host.roster.state, before_copy);
            EXPECT_EQ(run, run_before);
            EXPECT_TRUE(inventory_instance_exists(saved_state(), "5"));
            // Exactly one refresh: none would leave the ship on the screen though the state has it
            // back in the treasury.
            EXPECT_EQ(refreshed, 1);
            ASSERT_FALSE(tips.empty());
            EXPECT_EQ(tips.back(), EQUIP_SAVE_FAILED_TIP) << "after the save's own warning";
            EXPECT_EQ(colours.back(), "#c4233e") << "the expedition's failure tip";
        }
        // Lifted at the end of the pass so that the fault cannot reach a later write in this
        // fixture.
        fs.clear_faults();
    }
}

}  // namespace
}  // namespace veltmar::xuhai_gear
