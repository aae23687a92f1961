// A voyage given up, its settlement written off the frame over a real host and save store:
// the settled state is live at once, a written save keeps it, and a write that fails puts
// the state and the run's settlement mark back before the answer.

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "../shell/host_store_fixture.h"
#include "shell/host_persistence.h"
#include "xuhai/xuhai_module.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_run_rules.h"

namespace veltmar::xuhai {
namespace {

using platform::FileOp;

class AbandonSaveTest : public shell::testing::HostOverStore {
  protected:
    void SetUp() override {
        attach_store();
        host.roster.state = Dict{
            {"inventory_items",
             Array{Dict{{"instance_id", 41}, {"definition_id", "xuhai_ship_green_1"}}}},
            {"xuhai_active_equipment",
             Dict{{"ship", Dict{{"id", "xuhai_ship_green_1"}, {"inventory_instance_id", "41"}}}}},
            {"xuhai_saved_run", Dict{{"active", true}, {"route_id", "qingming"}}}};
        host.roster.leader = Dict{{"registry_no", 1}, {"name", "林远"}};
        host.autosave_ready = true;
        ASSERT_TRUE(shell::save_game(host));
    }

    static Dict running_run() {
        return Dict{
            {"route", route_by_id("qingming")},
            {"current", "s1"},
            {"time_remaining", 12},
            {"cargo_items", Array()},
            {"safe_items", Array{Dict{{"instance_id", "k1"}, {"id", "loot_top_red_2"}}}},
            {"equipment",
             Dict{{"ship", Dict{{"id", "xuhai_ship_green_1"}, {"inventory_instance_id", "41"}}}}}};
    }

    Dict saved_state() { return read_back().get_dict("state"); }
};

TEST_F(AbandonSaveTest, TheSettlementIsLiveAtOnceAndItsWriteKeepsOrPutsItBack) {
    struct Case {
        const char* name;
        bool worker;  // the save worker can run (else the commit is written at once)
        bool writes;
    };
    for (const Case& c :
         {Case{"written on the worker", true, true},
          Case{"the write fails on the worker", true, false}, Case{"written at once", false, true},
          Case{"the write at once fails", false, false}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        host.autosave_ready = c.worker;
        if (!c.writes) fs.fail(FileOp::Rename, EIO);
        Dict before = host.roster.state;
        const Dict before_copy = before.duplicate(true);
        Dict run = running_run();
        std::optional<bool> answer;
        int answers = 0;
        HostRun runs(host);
        fail_expedition_in_background(runs, run, false, [&](RunHost&, bool saved) {
            answer = saved;
            ++answers;
        });
        if (c.worker) {
            // Shown before anything is written: the tap's frame holds no save.
            EXPECT_FALSE(answer.has_value());
            EXPECT_TRUE(shell::background_saves_pending(host));
            EXPECT_FALSE(host.roster.state.has("xuhai_saved_run"));
            EXPECT_TRUE(host.roster.state.get_bool("xuhai_equipment_lost"));
            EXPECT_TRUE(run.get_bool("relic_settlement_complete"));
            EXPECT_TRUE(saved_state().has("xuhai_saved_run")) << "not yet written";
            settle_background_saves();
        }
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(*answer, c.writes);
        EXPECT_EQ(run.get_bool("relic_settlement_complete"), c.writes);
        if (c.writes) {
            EXPECT_FALSE(host.roster.state.has("xuhai_saved_run"));
            EXPECT_FALSE(saved_state().has("xuhai_saved_run"));
            EXPECT_TRUE(saved_state().get_bool("xuhai_equipment_lost"));
        } else {
            EXPECT_FALSE(run.has("relic_settlement_complete")) << "the run as it was";
            EXPECT_TRUE(host.roster.state.same(before)) << "the state it replaced is live again";
            EXPECT_EQ(host.roster.state, before_copy);
            EXPECT_TRUE(saved_state().has("xuhai_saved_run"));
        }
        fs.clear_faults();
    }
}

}  // namespace
}  // namespace veltmar::xuhai
