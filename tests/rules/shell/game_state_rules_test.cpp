#include <gtest/gtest.h>

#include "shell/game_state_rules.h"
#include "shell/host.h"

using namespace veltmar;
using namespace veltmar::shell;

TEST(GameState, FreshCopiesAreIndependent) {
    Host host;
    Dict a = fresh_host_state(host);
    a.get_array("inventory_items").push_back(Dict{{"instance_id", 1}});
    Dict b = fresh_host_state(host);
    EXPECT_TRUE(b.get_array("inventory_items").empty());
    EXPECT_EQ(b.get_int("funds"), 100000);
    EXPECT_TRUE(b.get("market_refresh_timer").is_float());
    EXPECT_EQ(b.get_int("xunyuan_selected_registry_no"), -1);
    EXPECT_EQ(b.get_dict("spirit_products").size(), 3u);
}

// Each key of the new-game table has one owner: the shell's part never repeats a key a
// feature module declares, so the module's value is the one a new game gets.
TEST(GameState, ModulesOwnTheirStartKeys) {
    Host host;
    for (const registry::FeatureModule* m : host.modules)
        for (const std::string& key : m->state_keys)
            EXPECT_FALSE(start_state().has(key)) << m->name << " owns " << key;
    Dict fresh = fresh_host_state(host);
    EXPECT_EQ(fresh.get_int("market_level"), 1);
    EXPECT_TRUE(fresh.get_array("sect_battle_defeated_rivals").empty());
}

TEST(GameState, CountersRefuseRealsAndNegatives) {
    Dict state = fresh_start_state();
    EXPECT_FALSE(set_resource_counter(state, "funds", 1.5));
    EXPECT_FALSE(set_resource_counter(state, "funds", -1));
    EXPECT_TRUE(set_resource_counter(state, "reputation", -5));
    EXPECT_TRUE(set_resource_counter(state, "funds", 0));
    EXPECT_EQ(state.get_int("funds"), 0);
}

TEST(GameState, DefaultTablesOfOtherRecords) {
    EXPECT_EQ(default_warehouse_levels().get_int("gate_camp"), 1);
}

TEST(GameState, SpiritProductsMigrateFromLegacyFacilities) {
    Dict state;
    state.set("facilities", Dict{{"leader_01", 3}, {"leader_02", 60}});
    state.set("spirit_products", 7);  // not a record: replaced
    ensure_spirit_products(state);
    Dict products = state.get_dict("spirit_products");
    EXPECT_EQ(products.get_int("spirit_vein"), 3);
    EXPECT_EQ(products.get_int("spirit_field"), 50);
    EXPECT_EQ(products.get_int("spirit_spring"), 0);
}

TEST(GameState, XuhaiAttempts) {
    Dict state{{"year", 3}, {"xuhai_attempts", 9}};
    ensure_xuhai_attempt_state(state);
    EXPECT_EQ(state.get_int("xuhai_attempts"), 5);
    EXPECT_EQ(state.get_int("xuhai_last_attempt_grant_year"), 3);

    Dict empty{{"year", 0}, {"xuhai_attempts", 0}, {"xuhai_last_attempt_grant_year", 0}};
    EXPECT_EQ(grant_xuhai_attempts_through_year(empty, 3), 5);
    EXPECT_EQ(grant_xuhai_attempts_through_year(empty, 3), 0);
    EXPECT_EQ(xuhai_attempts_remaining(empty), 5);

    Dict realm{{"xuhai_highest_realm_reached", 4}};
    EXPECT_EQ(xuhai_highest_realm_reached(realm, 2), 4);
    EXPECT_EQ(xuhai_highest_realm_reached(realm, 6), 6);
}
