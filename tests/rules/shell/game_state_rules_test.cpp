/*
 * Checks the record a new game starts from and the rules that repair older or partial records.
 * fresh_host_state gives the full table for a Host, with the shell's part and the modules' parts
 * merged, while start_state and fresh_start_state concern the shell's part alone. A Dict and the
 * lists inside it are handles on shared storage, so the tests look at independence and kinds as
 * well as values. Each test builds its own Host or Dict, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "shell/game_state_rules.h"
#include "shell/host.h"

#include <utility>
#include <vector>

using namespace veltmar;
using namespace veltmar::shell;

TEST(GameState, FreshCopiesAreIndependent) {
    Host host;
    Dict a = fresh_host_state(host);
    // get_array hands back a handle on the stored list, so this push changes a itself. If the
    // defaults lent one list to each new state, b would start with this item too.
    a.get_array("inventory_items").push_back(Dict{{"instance_id", 1}});
    Dict b = fresh_host_state(host);
    EXPECT_TRUE(b.get_array("inventory_items").empty());
    EXPECT_EQ(b.get_int("funds"), 100000);
    // The kind is checked here, not the value: an integer 0 in this place would fail.
    EXPECT_TRUE(b.get("market_refresh_timer").is_float());
    EXPECT_EQ(b.get_int("xunyuan_selected_registry_no"), -1);
    EXPECT_EQ(b.get_dict("spirit_products").size(), 3u);
}

// Each key of the new-game table has one owner: the shell's part never repeats a key a
// feature module declares, so the module's value is the one a new game gets.
TEST(GameState, ModulesOwnTheirStartKeys) {
    Host host;
    // The shell's part alone is searched, because the merged record is where a module's keys are
    // meant to appear.
    for (const registry::FeatureModule* m : host.modules)
        for (const std::string& key : m->state_keys)
            EXPECT_FALSE(start_state().has(key)) << m->name << " owns " << key;
    Dict fresh = fresh_host_state(host);
    EXPECT_EQ(fresh.get_int("market_level"), 1);
    EXPECT_TRUE(fresh.get_array("sect_battle_defeated_rivals").empty());
}

TEST(GameState, CountersRefuseRealsAndNegatives) {
    Dict state = fresh_start_state();
    // Funds refuse 1.5 for its kind and -1 for its sign, while reputation below may go under zero.
    // Zero itself is still a valid amount of funds.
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
    // Older records keep these levels by facility id. leader_01 gives spirit_vein its 3 unchanged,
    // leader_02 gives spirit_field 60 cut to 50, and spirit_spring, with no entry to draw on,
    // becomes 0.
    state.set("facilities", Dict{{"leader_01", 3}, {"leader_02", 60}});
    state.set("spirit_products", 7);  // not a record: replaced
    ensure_spirit_products(state);
    Dict products = state.get_dict("spirit_products");
    EXPECT_EQ(products.get_int("spirit_vein"), 3);
    EXPECT_EQ(products.get_int("spirit_field"), 50);
    EXPECT_EQ(products.get_int("spirit_spring"), 0);
}

TEST(GameState, XuhaiAttempts) {
    // The 9 comes down to the limit of 5. With no grant year stored, the current year 3 is
    // recorded.
    Dict state{{"year", 3}, {"xuhai_attempts", 9}};
    ensure_xuhai_attempt_state(state);
    EXPECT_EQ(state.get_int("xuhai_attempts"), 5);
    EXPECT_EQ(state.get_int("xuhai_last_attempt_grant_year"), 3);

    Dict empty{{"year", 0}, {"xuhai_attempts", 0}, {"xuhai_last_attempt_grant_year", 0}};
    // The result is the number of attempts added: the first call fills the count from 0 to 5, and
    // the second, for the same year, adds none and leaves it at 5.
    EXPECT_EQ(grant_xuhai_attempts_through_year(empty, 3), 5);
    EXPECT_EQ(grant_xuhai_attempts_through_year(empty, 3), 0);
    EXPECT_EQ(xuhai_attempts_remaining(empty), 5);

    // The answer is the higher of the stored realm and the one passed in: 4 against 2 stays 4, 4
    // against 6 becomes 6.
    Dict realm{{"xuhai_highest_realm_reached", 4}};
    EXPECT_EQ(xuhai_highest_realm_reached(realm, 2), 4);
    EXPECT_EQ(xuhai_highest_realm_reached(realm, 6), 6);
}

// The whole new-game table, with each default's kind: a real where a timer counts seconds,
// an integer everywhere else, empty lists and records where features fill their own.
TEST(GameState, NewGameTableHoldsEveryDefault) {
    Host host;
    const Dict fresh = fresh_host_state(host);
    const std::vector<std::pair<const char*, int64_t>> integers = {
        {"year", 0},
        {"month", 1},
        {"day", 1},
        {"sect_level_index", 0},
        {"sect_star", 1},
        {"next_registry_no", 2},
        {"recruits_this_month", 0},
        {"recruits_this_year", 0},
        {"disciples", 0},
        {"funds", 100000},
        {"recruit_jade", 80},
        {"aptitude_jade", 100},
        {"formation_stone", 0},
        {"sect_power", 0},
        {"reputation", 0},
        {"market_free_refreshes", 0},
        {"market_bonus_refreshes", 0},
        {"martial_exp", 0},
        {"member_martial_exp", 0},
        {"xunyuan_funds_multiplier", 1},
        {"xunyuan_exp_multiplier", 1},
        {"xunyuan_attribute_multiplier", 1},
        {"xunyuan_selected_registry_no", -1},
        {"tutorial_task_index", 0},
        {"cycle_task_serial", 0},
        {"last_offline_reward_unix", 0},
        {"immortal_blessing_started_at", 0},
        {"immortal_blessing_expires_at", 0},
        {"sign_in_cycle_day", 0},
        {"sign_in_last_claim_day", -1},
        {"market_level", 1},
        {"market_progression_version", 2},
        {"market_reputation", 0},
        {"market_guest_level", 0},
        {"market_pity_near_top", 0},
        {"market_pity_top", 0},
        {"inventory_capacity", 20},
        {"inventory_upgrade_count", 0},
        {"next_item_instance_id", 1},
        {"xuhai_attempts", 2},
        {"xuhai_attempt_cap", 5},
        {"xuhai_last_attempt_grant_year", 0},
        {"xuhai_highest_realm_reached", 0},
    };
    for (const auto& [key, value] : integers) {
        SCOPED_TRACE(key);
        // An absent key ends the test here, so it is reported as absent and not as a wrong kind or
        // value. The trace above names the key in the message.
        ASSERT_TRUE(fresh.has(key));
        // Comparing through get_int tells nothing certain about how the value is stored, so the
        // kind has its own check.
        EXPECT_TRUE(fresh.get(key).is_int());
        EXPECT_EQ(fresh.get_int(key), value);
    }
    EXPECT_EQ(fresh.get_string("sect_name"), "无名宗门");
    EXPECT_EQ(fresh.get_string("rank"), "初立宗门");
    ASSERT_TRUE(fresh.get("market_refresh_timer").is_float());
    EXPECT_EQ(fresh.get("market_refresh_timer").as_float(), 0.0);
    for (const char* key :
         {"promotion_credentials", "redeemed_codes", "immortal_blessing_periods", "market_slots",
          "inventory_items", "ancestor_slots", "xuhai_return_cargo_items",
          "xuhai_return_safe_items", "sect_battle_defeated_rivals"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(fresh.get(key).is_array());
        EXPECT_TRUE(fresh.get_array(key).empty());
    }
    for (const char* key :
         {"task_metrics", "tutorial_task", "cycle_task", "xuhai_equipment_loadout",
          "xuhai_support_1_loadout", "xuhai_support_2_loadout"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(fresh.get(key).is_dict());
        EXPECT_TRUE(fresh.get_dict(key).empty());
    }
    // Equality compares contents, so a product missing from the record or an extra one fails as
    // well as a wrong level.
    EXPECT_EQ(fresh.get_dict("spirit_products"),
              (Dict{{"spirit_vein", 0}, {"spirit_field", 0}, {"spirit_spring", 0}}));
}
