/*
 * Runs the encounter rules inside a whole game Host, so the services under test are the ones its
 * features register. The fixture looks them up by type, and the tests steer them through
 * host.roster.state, writing the year, month, funds or jade there before calling a rule. Dict
 * copies share their contents: a rule that settles a duel changes the very person the test holds,
 * and duplicate(true) is used where a starting record must stay untouched.
 */
#include <gtest/gtest.h>

#include "battle/battle_actor_balance_rules.h"
#include "battle/battle_flow_rules.h"
#include "battle/battle_module.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "shell/host.h"
#include "xunyuan/xunyuan_choice_rules.h"
#include "xunyuan/xunyuan_detail_rules.h"
#include "xunyuan/xunyuan_enemy_rules.h"
#include "xunyuan/xunyuan_module.h"
#include "xunyuan/xunyuan_npc_growth_rules.h"
#include "xunyuan/xunyuan_result_rules.h"
#include "xunyuan_catalog/xunyuan_battle_roster_rules.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"
#include "xunyuan_catalog/xunyuan_nonhuman_stories_catalog.h"

using namespace veltmar;

namespace {

class XunyuanModuleTest : public ::testing::Test {
  protected:
    Host host;
    // Needs the battle feature registered on the host, since the pointer that is looked up is
    // dereferenced at once.
    battle::BattleHost& battle_host() {
        return host.features.service<battle::BattleService>()->battle_host();
    }
    registry::XunyuanService& rules() { return *host.features.service<registry::XunyuanService>(); }
    xunyuan::XunyuanHost& rules_host() { return *host.features.service<xunyuan::XunyuanHost>(); }
    // The experience has to be set before update_person_jianghu_level runs, because that call
    // works the realm out again from the record; this puts the leader at cultivation step 40
    // whatever was rolled.
    Dict leader() {
        Dict leader = shell::roll_host_leader(host);
        leader.set("martial_exp", people::cultivation_exp_for_step(40));
        leader.set("cultivation_bank_model", false);
        people::update_person_jianghu_level(leader, &host.people_host, true);
        return leader;
    }
};

// The fixture's accessors dereference these services unchecked, so their registration is asserted
// here, along with the dictionary of known attribute choices in a fresh state.
TEST_F(XunyuanModuleTest, OwnsTheAttributeMemory) {
    EXPECT_TRUE(shell::fresh_host_state(host).get("xunyuan_known_attribute_choices").is_dict());
    ASSERT_NE(host.features.service<registry::XunyuanService>(), nullptr);
    ASSERT_NE(host.features.service<xunyuan::XunyuanHost>(), nullptr);
}

// Settles the same choice twice: once as a win through the pending battle, which must charge the
// price and pay the speed reward, and once as a loss through finish_battle_choice, which must
// charge nothing.
TEST_F(XunyuanModuleTest, BattleHostSettlesAWonDuelThroughTheRules) {
    Dict person = leader();
    host.roster.state.set("funds", 50000);
    Dict win{{"stats", Dict{{"speed", 2.0}}}, {"xunyuan_attribute_amount_version", 1}};
    Dict choice{{"text", "拔剑"},
                {"cost", "none"},
                {"equipment_fixed_cost", 1},
                {"effects", Dict{{"battle", Dict{{"enemy_name", "剑客"},
                                                 {"enemy_realm_index", 1},
                                                 {"win", win},
                                                 {"loss", Dict{{"martial_exp", "tiny_exp"}}}}}}}};
    Dict tpl{{"id", "module_duel"},
             {"rarity", 5},
             {"nodes", Dict{{"start", Dict{{"choices", Array{choice}}}}}}};
    xunyuan::XunyuanHost& rh = rules_host();
    // The pending result comes from the rules and is handed back at settlement, so it has to be
    // made before the battle is parked on the battle host.
    Dict pending = xunyuan::begin_battle_choice(rh, host.roster.state, person, tpl, choice);
    int64_t price = xunyuan::equipment_encounter_price(person, "artifact");
    // Read before the battle is settled, because the win raises speed on this same record;
    // afterwards the value must be exactly 2 higher.
    int64_t speed = people::base_attribute_value(person, "speed", &host.people_host);
    // Holds what finish_xunyuan_battle needs to settle the duel. It must be empty again
    // afterwards, so that one win cannot be paid out twice.
    battle_host().set_pending_xunyuan_battle(Dict{
        {"person", person}, {"template", tpl}, {"choice", choice}, {"pending_result", pending}});
    battle_host().set_sect_battle_run(Dict{{"xunyuan_battle", true}});
    battle::finish_xunyuan_battle(battle_host(), true);
    EXPECT_EQ(host.roster.state.get_int("funds"), 50000 - price);
    EXPECT_EQ(people::base_attribute_value(person, "speed", &host.people_host), speed + 2);
    EXPECT_TRUE(battle_host().pending_xunyuan_battle().empty());

    Dict result = battle_host().finish_battle_choice(person, tpl, choice, pending, false);
    // The default of true makes a result without the "won" key fail as well.
    EXPECT_FALSE(result.get_dict("battle").get_bool("won", true));
    for (const Value& row : result.get_array("resource_changes"))
        EXPECT_NE(row.as_dict().get_string("source"), "choice_cost") << "a lost duel costs nothing";
    // Compared with the funds left by the win, since that earlier payment is still in the state;
    // the loss may not take them any lower.
    EXPECT_GE(host.roster.state.get_int("funds"), 50000 - price);
}

TEST_F(XunyuanModuleTest, BattleHostFixedPortraitIsTheRulesOne) {
    std::string path = battle_host().fixed_portrait_card_path("女", "敌宗|3|1");
    EXPECT_FALSE(path.empty());
    EXPECT_EQ(path, rules().fixed_portrait_card_path("女", "敌宗|3|1"));
    EXPECT_EQ(path, battle_host().fixed_portrait_card_path("女", "敌宗|3|1"));
}

TEST_F(XunyuanModuleTest, EncounterContextGrowsWithGameTimeAndHoldsWithinAMonth) {
    Dict opponent{{"name", "执雷真官"},
                  {"member_post", "天门雷官"},
                  {"jianghu_level_index", 5},
                  {"jianghu_sublevel_index", 0}};
    // Splits a running month into the calendar the state keeps: 36000 becomes year 3000, month 1,
    // because months count from 1. Each call grows a new deep copy, so no growth carries over from
    // the call before.
    auto prepared = [&](int64_t month) {
        host.roster.state.set("year", month / 12);
        host.roster.state.set("month", month % 12 + 1);
        Dict p = opponent.duplicate(true);
        battle::BattleActorBalance::apply(&host.people_host, p, "xunyuan", "执雷真官|seed");
        return p;
    };
    Dict month0 = prepared(0);
    EXPECT_EQ(month0.get_dict("xunyuan_growth_origin").get_string("seed"), "执雷真官|seed");
    EXPECT_EQ(month0.get_dict("xunyuan_growth").get_int("month"), 0);
    EXPECT_EQ(month0.get_int("jianghu_level_index"), 5);
    Dict later = prepared(12 * 3000);
    // Realm and sublevel are folded into one number before comparing, because a rise in realm can
    // come with a lower sublevel.
    EXPECT_GT(people::small_level_from_indices(later.get_int("jianghu_level_index"),
                                               later.get_int("jianghu_sublevel_index")),
              people::small_level_from_indices(5, 0));
    // Built again from the untouched opponent, so equality shows that growth depends on the month
    // and the seed, not on how often it was applied.
    EXPECT_EQ(prepared(12 * 3000), later) << "the same values within a month";
    // The detail of the same record shows the same values twice (a colour is the one value
    // a record without one is dealt at random).
    later.set("portrait_color", "#a0c8f0");
    Dict detail = rules().detail_person(later);
    EXPECT_EQ(rules().detail_person(later), detail);
    EXPECT_TRUE(xunyuan::xunyuan_detail_is_current(rules_host(), detail));
}

}  // namespace

namespace {

// A video choice left after the legacy and equipment conversions is shown but can never be
// taken (its request goes no further), so the built catalogue must keep none.
TEST_F(XunyuanModuleTest, NoEnabledTemplateKeepsAnUntakeableVideoChoice) {
    xunyuan::XunyuanHost& rh = rules_host();
    for (const Dict& tpl : rh.enabled_templates())
        for (const auto& [node_id, node] : tpl.get_dict("nodes"))
            for (const Value& v : node.as_dict().get_array("choices")) {
                // The conversions nest in a fixed order: the legacy story conversion runs first,
                // and the equipment conversion works on its result. The check applies to the
                // choice after both.
                Dict shown = xunyuan::paid_equipment_choice(
                    rh, tpl, xunyuan_catalog::paid_legacy_story_choice(tpl, v.as_dict()));
                EXPECT_FALSE(xunyuan::is_video_choice(shown))
                    << tpl.get_string("id") << "/" << node_id << ": " << shown.get_string("text");
            }
}

}  // namespace

namespace {

// A designed opponent takes its roster figures at the start of the game and grows toward
// its potential with game time, the same all month.
TEST_F(XunyuanModuleTest, DesignedOpponentGrowsWithGameTime) {
    // The roster is data and may lack this row; without it there are no designed figures to
    // compare, so the test is skipped, not failed.
    if (xunyuan_catalog::xunyuan_battle_roster::profile("执雷真官").empty())
        GTEST_SKIP() << "the roster has no such row";
    Dict actor = leader();
    Dict battle{{"enemy_name", "执雷真官"},
                {"enemy_role", "天门雷官"},
                {"enemy_realm_index", 5},
                {"enemy_combat_profile", "执雷真官"}};
    // Sets the date and then builds the opponent anew from the battle entry, so nothing but game
    // time differs between two meetings.
    auto met = [&](int64_t month) {
        host.roster.state.set("year", month / 12);
        host.roster.state.set("month", month % 12 + 1);
        return xunyuan::make_battle_enemy_person(rules_host(), actor, 6, battle);
    };
    Dict first = met(0);
    EXPECT_EQ(first.get_int("dharma_level"), 3);
    // The growth seed is built from the profile name and not from the acting leader, which keeps
    // the opponent's growth tied to its roster row.
    EXPECT_EQ(first.get_dict("xunyuan_growth_origin").get_string("seed"), "fate-roster|执雷真官");
    Dict later = met(12 * 2000);
    EXPECT_GT(later.get_int("attack"), first.get_int("attack"));
    Dict again = met(12 * 2000);
    // Compares the combat attributes and the sublevel one by one; the rest of the two records is
    // not required to match.
    for (const char* key : xunyuan::STAT_KEYS)
        EXPECT_EQ(again.get_int(key), later.get_int(key)) << key;
    EXPECT_EQ(again.get_int("jianghu_sublevel_index"), later.get_int("jianghu_sublevel_index"));
}

}  // namespace

namespace {

// A non-human character shown with the question-mark placeholder takes its own portrait.
TEST_F(XunyuanModuleTest, NamedCreatureTakesItsPortrait) {
    // The first character of the catalogue serves as the sample, hence the check that there is one
    // before begin() is dereferenced.
    const Dict& characters = xunyuan_catalog::xunyuan_nonhuman_stories::characters();
    ASSERT_FALSE(characters.empty());
    Dict row = characters.begin()->second.as_dict();
    std::string portrait = xunyuan_catalog::xunyuan_nonhuman_stories::portrait_for_named_character(
        row.get_string("name"));
    ASSERT_FALSE(portrait.empty());
    Dict shown = rules().detail_person(Dict{{"name", row.get_string("name")},
                                            {"portrait_card_path", "美术素材/UI控件/遇敌/问号.png"},
                                            {"portrait_color", "#a0c8f0"}});
    // Which path is right depends on the art packaged with the build. The fallback is computed
    // from the growth seed that detail_person wrote into the record, so both branches have an
    // exact expected value.
    if (host.portraits.packaged_exists(portrait))
        EXPECT_EQ(shown.get_string("portrait_card_path"), portrait);
    else  // the art not drawn (a build without it): the fixed portrait stands in
        EXPECT_EQ(shown.get_string("portrait_card_path"),
                  rules().fixed_portrait_card_path(
                      "男", shown.get_dict("xunyuan_growth_origin").get_string("seed")));
}

}  // namespace

namespace {

// 玄晶 paid for a choice is counted for the tasks, as the other features count their spends.
TEST_F(XunyuanModuleTest, JadePaidCountsForTheTasks) {
    // The payment must show in two places of the same state: the balance drops from 50 to 38, and
    // the task metric rises by the same 12.
    Dict person = leader();
    host.roster.state.set("recruit_jade", 50);
    Dict choice{{"text", "换"},
                {"cost", "none"},
                {"jade_cost", 12},
                {"effects", Dict{{"stats", Dict{{"speed", 1.0}}}}}};
    Dict tpl{{"id", "module_jade"},
             {"rarity", 2},
             {"nodes", Dict{{"start", Dict{{"choices", Array{choice}}}}}}};
    // Taken before the choice is resolved so that the increase is measured, whatever the count
    // was; a metric not yet recorded reads as 0.
    int64_t before = host.roster.state.get_dict("task_metrics").get_int("recruit_jade_spent", 0);
    xunyuan::resolve_choice(rules_host(), host.roster.state, person, tpl, choice);
    EXPECT_EQ(host.roster.state.get_dict("task_metrics").get_int("recruit_jade_spent", 0),
              before + 12);
    EXPECT_EQ(host.roster.state.get_int("recruit_jade"), 38);
}

}  // namespace
