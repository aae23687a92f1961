// A relic commit while an expedition screen shows the return lists: the preparation page and
// the preparation screen an open treasury edits take the state's lists as committed (so the
// treasury's next redraw cannot write stale lists back), and a run under way keeps its own.

#include <gtest/gtest.h>

#include "battle/formation_rules.h"
#include "engine/node.h"
#include "formations/formation_module.h"
#include "game/game_host_fixture.h"
#include "items/formation_catalog.h"
#include "registry/expedition_screen.h"
#include "registry/item_detail_service.h"
#include "shell/game_host.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai_gear/xuhai_gear_service.h"
#include "yunyou/relic_actions.h"

namespace veltmar::yunyou {
namespace {

Dict pearl(const std::string& id, int gx, int gy) {
    return Dict{{"instance_id", id},
                {"id", "loot_green_1"},
                {"definition_id", "loot_green_1"},
                {"name", "古镜"},
                {"inventory_kind", "xuhai_loot"},
                {"quality", "green"},
                {"w", 1},
                {"h", 1},
                {"storage_w", 1},
                {"storage_h", 1},
                {"value", 40},
                {"sell_price", 40},
                {"gx", gx},
                {"gy", gy},
                {"searched", true}};
}

std::vector<std::string> ids(const Array& list) {
    std::vector<std::string> out;
    for (const Value& v : list) out.push_back(v.as_dict().get_string("instance_id"));
    return out;
}

class RelicReturnStorageTest : public game_test::GameHostFixture {
  protected:
    RelicReturnStorageTest() : GameHostFixture("relic-return-storage") {
        found_sect();
        open_all_features();
        session->frames(3);
    }
    Dict& state() { return host().roster.state; }
    xuhai_gear::XuhaiGearService* gear() {
        return host().features.service<xuhai_gear::XuhaiGearService>();
    }
    registry::ItemDetailService* treasury_service() {
        return host().features.service<registry::ItemDetailService>();
    }
    // A relic in the treasury, collected: one transactional commit of the relic actions.
    void collect_a_relic(int64_t instance, const std::string& relic = "loot_top_red_1") {
        Array items = state().get_array("inventory_items");
        items.push_back(Dict{{"instance_id", instance},
                             {"definition_id", relic},
                             {"quantity", 1},
                             {"inventory_page", 0},
                             {"gx", 9},
                             {"gy", 11},
                             {"storage_w", 1},
                             {"storage_h", 1}});
        state().set("inventory_items", items);
        state().set("next_item_instance_id", instance + 1);
        const Dict result = collect_relic(game(), "inventory", std::to_string(instance), false);
        ASSERT_TRUE(result.get_bool("ok", false)) << result.get_string("reason");
    }
    void open_prep() {
        items::unlock_formation(state(), "formation_01");
        const int64_t leader = host().roster.leader.get_int("registry_no");
        ASSERT_TRUE(battle::set_formation_members(formations::host_formations(host()),
                                                  "formation_01", Array{leader}));
        state().set("active_formation_id", "formation_01");
        gear()->show_prep(game(), "formation_01", xuhai::route_by_id("qingming"));
        session->frames(5);
    }
};

TEST_F(RelicReturnStorageTest, TheOpenPreparationPageShowsTheListsARelicCommitLeaves) {
    state().set("xuhai_return_safe_items", Array{Value(pearl("a", 0, 0))});
    open_prep();
    Control* dialog = gear()->expedition_dialog(game());
    ASSERT_NE(dialog, nullptr);
    Dict* run = gear()->run_record(dialog);
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(ids(run->get_array("safe_items")), std::vector<std::string>{"a"});
    ASSERT_NE(dialog->find_child("SafeItem_a"), nullptr);

    // The state's lists moved on without the page (as a sale from them would).
    state().set("xuhai_return_safe_items", Array{Value(pearl("b", 1, 0))});
    state().set("xuhai_return_cargo_items", Array{Value(pearl("c", 0, 0))});
    collect_a_relic(40);
    EXPECT_EQ(ids(run->get_array("safe_items")), std::vector<std::string>{"b"});
    EXPECT_EQ(ids(run->get_array("cargo_items")), std::vector<std::string>{"c"});
    EXPECT_GE(run->get_int("safe_capacity"), 4);
    session->frames(3);
    EXPECT_NE(dialog->find_child("SafeItem_b"), nullptr) << "the page is drawn again";
    EXPECT_EQ(dialog->find_child("SafeItem_a"), nullptr);
    // Copies: the page's own moves never reach the saved lists behind its back.
    run->get_array("safe_items").get_dict(0).set("gx", 3);
    EXPECT_EQ(state().get_array("xuhai_return_safe_items").get_dict(0).get_int("gx"), 1);

    // A run under way keeps the lists it sails with.
    run->set("item_detail_source", "xuhai_exploration");
    state().set("xuhai_return_safe_items", Array());
    collect_a_relic(41, "loot_top_red_2");
    EXPECT_EQ(ids(run->get_array("safe_items")), std::vector<std::string>{"b"});
}

TEST_F(RelicReturnStorageTest, TheTreasurysLinkedScreenTakesTheCommittedLists) {
    // The treasury opened as a preparation screen's storage view, over that screen's records.
    game().open_feature("warehouse",
                        Dict{{"xuhai_prep", Dict{{"safe_items", Array{Value(pearl("a", 0, 0))}}}}});
    session->frames(5);
    registry::XuhaiPrepScreen* prep = treasury_service()->linked_prep_screen();
    ASSERT_NE(prep, nullptr);
    ASSERT_EQ(ids(state().get_array("xuhai_return_safe_items")), std::vector<std::string>{"a"});

    state().set("xuhai_return_safe_items", Array{Value(pearl("b", 1, 0))});
    collect_a_relic(50);
    EXPECT_EQ(ids(prep->prep_records().get_array("safe_items")), std::vector<std::string>{"b"});
    session->frames(5);
    // The treasury redrew after the collect from its screen's records: the committed list
    // stands, the stale one did not come back.
    EXPECT_EQ(ids(state().get_array("xuhai_return_safe_items")), std::vector<std::string>{"b"});
    ASSERT_NE(treasury_service()->linked_prep_screen(), nullptr);
}

}  // namespace
}  // namespace veltmar::yunyou
