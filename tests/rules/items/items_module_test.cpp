#include <gtest/gtest.h>

#include "items/fangshi_rules.h"
#include "registry/feature_module.h"
#include "sect/monthly_advance_rules.h"
#include "shell/host.h"

namespace veltmar::items {
const registry::FeatureModule& feature_module();
}

using namespace veltmar;

namespace {

// A host with the items module alone, over the shell's start state.
struct ItemsHost {
    registry::FeatureRegistry registry;
    std::unique_ptr<Host> host;
    ItemsHost() {
        EXPECT_EQ(registry.add(items::feature_module()), "");
        host = std::make_unique<Host>(registry);
        host->roster.state = shell::fresh_host_state(*host);
    }
};

}  // namespace

// The month's free refresh (under the cap) and the spirit products' yield reach the state
// through the module's advance steps; the yield is credited as its own gain.
TEST(ItemsModule, MonthlyRefreshAndSpiritIncome) {
    items::fangshi_hooks().now_unix = [] { return int64_t{1000}; };
    ItemsHost h;
    Dict& state = h.host->roster.state;
    state.set("spirit_products",
              Dict{{"spirit_vein", 1}, {"spirit_field", 1}, {"spirit_spring", 1}});
    state.set("market_free_refreshes", 9);
    ASSERT_TRUE(sect::advance_month(h.host->sect_host).advanced);
    EXPECT_EQ(state.get_int("market_free_refreshes"), 10);
    bool credited = false;
    for (const Value& g : h.host->pending_monthly_point_gains)
        if (g.as_dict().get_string("source") == "spirit_product") {
            EXPECT_EQ(g.as_dict().get_int("amount"), 528 + 486 + 570);
            credited = true;
        }
    EXPECT_TRUE(credited);
    ASSERT_TRUE(sect::advance_month(h.host->sect_host).advanced);
    EXPECT_EQ(state.get_int("market_free_refreshes"), 10) << "capped";
}

// Loading maps an old eight-level market, normalises without rolling an offer, and hands
// back a treasure map whose beast battle never reported back.
TEST(ItemsModule, LoadSteps) {
    ItemsHost h;
    const registry::FeatureModule& m = items::feature_module();
    Dict loaded{{"market_level", 5}};
    m.migrate_state(*h.host, loaded);
    EXPECT_EQ(loaded.get_int("market_level"), 12);

    Dict& state = h.host->roster.state;
    state.set("treasure_map_pending_battles",
              Array{Dict{{"pending_id", "treasure_map_battle_9"},
                         {"definition_id", "treasure_map_02_complete"}}});
    m.ensure_loaded(*h.host);
    EXPECT_TRUE(state.get_array("market_slots").empty()) << "no roll at load";
    EXPECT_TRUE(items::pending_treasure_map_battles(state).empty());
    EXPECT_EQ(items::inventory_quantity(state, "treasure_map_02_complete"), 1);

    m.new_game(*h.host);
    EXPECT_EQ(state.get_array("market_slots").size(), 5u);
}
