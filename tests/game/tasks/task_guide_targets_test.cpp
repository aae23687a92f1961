// Where the task guide points on each screen that is built: for every row of its target
// table with a screen, the control it finds is the one the screen carries and it can be
// pressed (the voyage's map, its rival crews and its resume prompt among them); and which of
// two dialogs counts as the one on top.

#include <gtest/gtest.h>

#include "battle/formation_rules.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "formations/formation_module.h"
#include "game/game_host_fixture.h"
#include "items/fangshi_rules.h"
#include "items/formation_catalog.h"
#include "main_screen/main_screen.h"
#include "shell/game_host.h"
#include "tasks/guide_engine_tree.h"
#include "tasks/guide_rules.h"
#include "tasks/guide_search_rules.h"
#include "tasks/task_catalog.h"
#include "tasks/task_guide_flow.h"
#include "tasks/task_rules.h"
#include "tasks/task_screens.h"
#include "tasks/tasks_module.h"
#include "tasks/tutorial_task_availability_rules.h"
#include "xuhai/xuhai_resume.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai_gear/xuhai_gear_service.h"
#include "xuhai_gear/xuhai_run_service.h"

namespace veltmar::tasks {
namespace {

class GuideTargetsTest : public game_test::GameHostFixture {
  protected:
    GuideTargetsTest() : GameHostFixture("guide-targets") {
        found_sect();
        open_all_features();
        state().set("funds", 100000000);
        state().set("formation_stone", 5000);
        state().set("aptitude_jade", 5000);
        Dict a{{"registry_no", 2},
               {"name", "林青"},
               {"member_post", "外门弟子"},
               {"gender", "男"},
               {"age_months", 240}};
        Dict b{{"registry_no", 3},
               {"name", "苏婉"},
               {"member_post", "外门弟子"},
               {"gender", "女"},
               {"age_months", 230}};
        host().roster.members.push_back(a);
        host().roster.members.push_back(b);
        session->frames(3);
    }
    Dict& state() { return host().roster.state; }
    // The guide of the chain's row `index`, started as the task shortcut starts it, after
    // the screen it is to point on was opened.
    Control* guided(int64_t index) {
        state().set("tutorial_task_index", index);
        state().set("tutorial_task", Dict());
        Dict task = active_main_task(host_tasks(game()));
        TaskGuideFlow* flow = task_guide_flow(game(), true);
        flow->begin_manual(game(), task);
        session->frames(3);
        return flow->target();
    }
    // The same for the cycle task of row `serial`, once the chain is done (a cycle task is
    // guided once per serial: each call starts it as new).
    Control* guided_cycle(int64_t serial) {
        state().set("tutorial_task_index", TUTORIAL_TASK_COUNT);
        state().set("cycle_task_guide_started_serial", -1);
        state().set("cycle_task_serial", serial);
        state().set("cycle_task", Dict());
        Dict task = active_main_task(host_tasks(game()));
        TaskGuideFlow* flow = task_guide_flow(game(), true);
        flow->begin_manual(game(), task);
        session->frames(3);
        return flow->target();
    }
    void expect_target(int64_t index, const std::string& name) {
        Control* target = guided(index);
        ASSERT_NE(target, nullptr) << tutorial(index).get_string("id");
        EXPECT_EQ(target->get_name(), name) << tutorial(index).get_string("id");
        EXPECT_TRUE(task_guide_flow(game(), false)->usable(target));
    }
    void tap(const std::string& path) {
        std::string why;
        ASSERT_TRUE(session->tap_path(path, why)) << why;
        session->frames(20);
    }
};

TEST_F(GuideTargetsTest, TheMainScreenEntryOfEachGuide) {
    expect_target(12, "TrainButton");               // market
    expect_target(14, "SpiritVeinShortcutButton");  // construction
    expect_target(2, "FormationShortcutButton");    // formation
    expect_target(9, "RankButton");                 // sect rank
    expect_target(17, "SectButton");                // caves, from the main view
}

TEST_F(GuideTargetsTest, TheMarketsPurchaseAndUpgradeButtons) {
    game().open_feature("market", Dict());
    session->frames(20);
    ASSERT_NE(game().dialogs().dialog("fangshi_dialog"), nullptr);
    expect_target(12, "PurchaseButton");
    expect_target(8, "UpgradeButton");
    tap("FangshiDialog/UpgradeButton");
    ASSERT_NE(game().dialogs().dialog("notice_dialog"), nullptr);
    EXPECT_EQ(game().dialogs().dialog("notice_dialog")->get_name(), "FangshiUpgradeDialog");
    expect_target(8, "UpgradeConfirmButton");
}

TEST_F(GuideTargetsTest, TheTreasurysFormationChartAndItsUnlock) {
    ASSERT_TRUE(items::add_item(state(), "formation_01_complete", 1, &host().rng));
    game().open_feature("warehouse", Dict());
    session->frames(20);
    Control* card = guided(1);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->get_name().rfind("TreasuryItem_", 0), 0u) << card->get_name();
    std::string why;
    ASSERT_TRUE(session->tap_path(game().get_tree()->root()->get_path_to(card), why)) << why;
    session->frames(20);
    ASSERT_NE(game().dialogs().dialog("item_detail_dialog"), nullptr);
    Control* unlock = guided(1);
    ASSERT_NE(unlock, nullptr);
    EXPECT_TRUE(session->visible_text_contains("解锁阵法"));
    EXPECT_TRUE(task_guide_flow(game(), false)->usable(unlock));
}

TEST_F(GuideTargetsTest, TheFormationListItsConfigurationAndARosterCard) {
    items::unlock_formation(state(), "formation_01");
    game().open_feature("formation", Dict());
    session->frames(20);
    ASSERT_NE(game().dialogs().dialog("formation_dialog"), nullptr);
    expect_target(2, "ConfigButton");
    tap("FormationCard01/ConfigButton");
    Node* config = game().dialogs().dialog("formation_dialog");
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->get_name(), "FormationConfigDialog");
    expect_target(2, "UpgradeButton");
    Control* card = guided(3);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->get_name().rfind("RoleCard", 0), 0u) << card->get_name();
}

// Seating a member, the finger prefers a person seated nowhere to one who sits in another
// formation (whose card leads to the reassignment question), whatever the cards' order.
TEST_F(GuideTargetsTest, TheMemberTaskPrefersAFreePersonToOneSeatedElsewhere) {
    items::unlock_formation(state(), "formation_01");
    items::unlock_formation(state(), "formation_02");
    Dict second = state().get_dict("formations").get_dict("formation_02");
    second.set("members", Array{Value(1), Value(2)});
    game().open_feature("formation", Dict());
    session->frames(20);
    tap("FormationCard01/ConfigButton");
    ASSERT_EQ(game().dialogs().dialog("formation_dialog")->get_name(), "FormationConfigDialog");
    Control* card = guided(3);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->get_name(), "RoleCard003") << "the leader and 林青 sit in the second one";
    // With everyone seated elsewhere, the first card of a person seated elsewhere.
    second.set("members", Array{Value(1), Value(2), Value(3)});
    card = guided(3);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->get_name(), "RoleCard001");
}

// The loadout task in the treasury: the finger rests on a piece of gear, glides to the empty
// slot it fits and fades there, round after round; a drop elsewhere keeps the step, a drop in
// the slot leads on to the next piece, and with two slots filled only the repair charm is led,
// to a support slot.
TEST_F(GuideTargetsTest, TheLoadoutTaskDemonstratesEachPiecesDragToItsSlot) {
    for (const char* id : {"xuhai_ship_gray_1", "xuhai_cargo_gray_1", "xuhai_repair_gray"})
        ASSERT_TRUE(items::add_item(state(), id, 1, &host().rng)) << id;
    game().open_feature("warehouse", Dict());
    session->frames(20);
    ASSERT_NE(guided(5), nullptr);
    TaskGuideFlow* flow = task_guide_flow(game(), false);
    ASSERT_FALSE(flow->immersive());
    auto centre = [](const Control* c) { return TaskGuideFlow::screen_rect(c).center(); };
    // Finger tips over one round of the demonstration (2.2 s): near the piece, at the slot,
    // and faded out.
    auto watch_round = [&](Control* item, Control* slot) {
        float nearest_slot = 1e9f, nearest_item = 1e9f;
        float faintest = 1;
        for (int i = 0; i < 140; ++i) {
            session->frames(1);
            TextureRect* f = flow->finger();
            if (!f->is_visible()) continue;
            const Vector2 tip = f->get_position() + GUIDE_FINGER_TIP;
            faintest = std::min(faintest, f->modulate.a);
            if (f->modulate.a < 1) continue;
            nearest_slot = std::min(nearest_slot, (tip - centre(slot)).length());
            nearest_item = std::min(nearest_item, (tip - centre(item)).length());
        }
        EXPECT_LT(nearest_item, 1.0f) << "it rests on the piece";
        EXPECT_LT(nearest_slot, 1.0f) << "it arrives at the slot";
        EXPECT_LT(faintest, 0.05f) << "it fades before the next round";
    };
    Control* first = flow->target();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_name().rfind("TreasuryItem_", 0), 0u) << first->get_name();
    Control* slot = flow->drag_target();
    ASSERT_NE(slot, nullptr);
    const std::string slot_name = slot->get_name();
    EXPECT_TRUE(slot_name == "LoadoutShip" || slot_name == "LoadoutCargo") << slot_name;
    watch_round(first, slot);

    // Dropped on the paper beside the grid: the same piece and slot again.
    session->drag(centre(first), {375, 1000}, 20);
    session->frames(10);
    ASSERT_NE(flow->target(), nullptr);
    EXPECT_EQ(flow->drag_target()->get_name(), slot_name);
    // Dropped in its slot: the other piece of gear, to the other slot.
    session->drag(centre(flow->target()), centre(flow->drag_target()), 20);
    session->frames(10);
    ASSERT_NE(flow->drag_target(), nullptr);
    EXPECT_NE(flow->drag_target()->get_name(), slot_name);
    session->drag(centre(flow->target()), centre(flow->drag_target()), 20);
    session->frames(10);
    // Two slots filled: the repair charm, to the first support slot.
    ASSERT_NE(flow->target(), nullptr);
    ASSERT_NE(flow->drag_target(), nullptr);
    EXPECT_EQ(flow->drag_target()->get_name(), "LoadoutSupport1");
    watch_round(flow->target(), flow->drag_target());
}

TEST_F(GuideTargetsTest, TheConstructionDialogsFirstAffordableFacility) {
    game().open_feature("construction", Dict());
    session->frames(20);
    ASSERT_NE(game().dialogs().dialog("facility_dialog"), nullptr);
    Control* action = guided(14);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->get_name(), "ActionButton");
    EXPECT_TRUE(action->get_parent()->has_meta("facility_id"));
    state().set("funds", 0);
    EXPECT_EQ(guided(14), nullptr) << "nothing affordable: no target";
}

TEST_F(GuideTargetsTest, TheSectHomeBuildingsAndTheWayBack) {
    game().show_sect_home_screen();
    session->frames(10);
    ASSERT_EQ(host().screen_mode, ScreenMode::SECT_HOME);
    expect_target(17, "BuildingButton");
    EXPECT_EQ(guided(17)->get_parent()->get_name(), "CaveWorld");
    EXPECT_EQ(guided(20)->get_parent()->get_name(), "ForgePavilion");
    EXPECT_EQ(guided(22)->get_parent()->get_name(), "AlchemyPavilion");
    expect_target(9, "RankButton");
    expect_target(12, "ReturnButton");  // the sect home has no market tab
    expect_target(2, "ReturnButton");
}

TEST_F(GuideTargetsTest, TheFacilityPagesButtons) {
    game().open_feature("CaveWorld", Dict());
    session->frames(20);
    expect_target(18, "AutoAssign");
    expect_target(19, "Upgrade");
    session->back();
    session->frames(30);
    game().open_feature("ForgePavilion", Dict());
    session->frames(20);
    Control* refine = guided(21);
    ASSERT_NE(refine, nullptr);
    EXPECT_TRUE(refine->get_name() == "StartRefine" || refine->get_name() == "CharacterPicker")
        << refine->get_name();
    session->back();
    session->frames(30);
    game().open_feature("AlchemyPavilion", Dict());
    session->frames(20);
    expect_target(23, "BrewButton");
}

TEST_F(GuideTargetsTest, TheSpiritProductsUpgradeAndItsConfirm) {
    game().show_sect_home_screen();
    session->frames(5);
    expect_target(13, "BuildingButton");
    tap("Buildings/SpiritProduct/BuildingButton");
    ASSERT_NE(game().dialogs().dialog("spirit_product_dialog"), nullptr);
    // Without the materials no card is offered; with the spring's two and one, its button.
    EXPECT_EQ(guided(13), nullptr);
    for (const char* id : {"spirit_product_material_common_01", "spirit_product_material_common_01",
                           "spirit_product_material_common_02"})
        ASSERT_TRUE(items::add_item(state(), id));
    Control* upgrade = guided(13);
    ASSERT_NE(upgrade, nullptr);
    EXPECT_EQ(upgrade->get_name(), "UpgradeButton");
    std::string why;
    ASSERT_TRUE(session->tap_path(game().get_tree()->root()->get_path_to(upgrade), why)) << why;
    session->frames(20);
    Node* popup = game().dialogs().dialog("notice_dialog");
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(popup->get_name().find("UpgradeDialog"), std::string::npos);
    expect_target(13, "ConfirmButton");
}

TEST_F(GuideTargetsTest, TheChallengePageAndTheRivalCarousel) {
    items::unlock_formation(state(), "formation_01");
    game().open_feature("challenge", Dict());
    session->frames(20);
    ASSERT_NE(game().dialogs().dialog("xuhai_dialog"), nullptr);
    expect_target(4, "SectChallengeButton");
    expect_target(6, "XuhaiChallengeButton");
    tap("SectChallengeButton");
    ASSERT_NE(game().dialogs().dialog("sect_battle_dialog"), nullptr);
    Control* challenge = guided(4);
    ASSERT_NE(challenge, nullptr);
    EXPECT_EQ(challenge->get_name(), "ChallengeButton");
    EXPECT_EQ(challenge->get_parent()->get_name(), "CenterCard");
}

TEST_F(GuideTargetsTest, TheExpeditionsPreparationPageFirstAsksForItsFormation) {
    items::unlock_formation(state(), "formation_01");
    game().open_feature("xuhai_prep",
                        Dict{{"formation_id", "formation_01"}, {"route_id", "qingming"}});
    session->frames(20);
    Node* xuhai = game().dialogs().dialog("xuhai_dialog");
    ASSERT_NE(xuhai, nullptr);
    ASSERT_NE(xuhai->get_node("PrepScreen/EnterButton"), nullptr);
    // No one seated yet: the formation's button, then, with the leader seated, the voyage's.
    Control* target = guided(6);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target, xuhai->get_node("PrepScreen/FormationButton/Action"));
    const int64_t leader = host().roster.members.front().as_dict().get_int("registry_no");
    ASSERT_TRUE(battle::set_formation_members(formations::host_formations(host()), "formation_01",
                                              Array{leader}));
    game().open_feature("xuhai_prep",
                        Dict{{"formation_id", "formation_01"}, {"route_id", "qingming"}});
    session->frames(20);
    xuhai = game().dialogs().dialog("xuhai_dialog");
    target = guided(6);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target, xuhai->get_node("PrepScreen/EnterButton/Action"));
}

TEST_F(GuideTargetsTest, TheHoldNotEmptyQuestionTakesTheGuidesConfirm) {
    items::unlock_formation(state(), "formation_01");
    const int64_t leader = host().roster.members.front().as_dict().get_int("registry_no");
    ASSERT_TRUE(battle::set_formation_members(formations::host_formations(host()), "formation_01",
                                              Array{leader}));
    // Something left in the hold from an earlier voyage.
    ASSERT_TRUE(items::add_item(state(), "inventory_material_02_01", 1, &host().rng));
    Array inventory = state().get_array("inventory_items");
    state().set("xuhai_return_cargo_items", Array{inventory.get_dict(0).duplicate(true)});
    state().set("inventory_items", Array());
    game().open_feature("xuhai_prep",
                        Dict{{"formation_id", "formation_01"}, {"route_id", "qingming"}});
    session->frames(20);
    tap("PrepScreen/EnterButton/Action");
    Node* xuhai = game().dialogs().dialog("xuhai_dialog");
    ASSERT_NE(xuhai, nullptr);
    // The leader alone is below the route's advice: that question takes the finger on its
    // 确定 too (without it a newcomer met the warning with no guide).
    if (xuhai->get_node("LowPowerPopup")) {
        Control* warned = guided(6);
        ASSERT_NE(warned, nullptr);
        EXPECT_EQ(warned->get_name(), "ConfirmEnterButton");
        EXPECT_EQ(warned->get_parent()->get_parent()->get_name(), "LowPowerPopup");
        tap("LowPowerPopup/ContentRoot/ConfirmEnterButton");
    }
    ASSERT_NE(xuhai->get_node("StorageNotEmptyPopup"), nullptr);
    Control* target = guided(6);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->get_name(), "ConfirmEnterButton");
    EXPECT_EQ(target->get_parent()->get_parent()->get_name(), "StorageNotEmptyPopup");
}

// A stand-in of the expedition's run: attempts and open routes as a test sets them.
struct StandInRun : xuhai_gear::XuhaiRunService {
    int64_t attempts = 1;
    bool routes_open = true;
    int64_t attempts_remaining(shell::GameHost&) override { return attempts; }
    bool route_unlocked(shell::GameHost&, const std::string& route) override {
        return routes_open && route == "qingming";
    }
    std::string route_unlock_message(const std::string&) override { return ""; }
    void open_map_select(shell::GameHost&, const std::string&) override {}
    void close_and_end_pause(shell::GameHost&) override {}
    void start_map(shell::GameHost&, Dict&, const std::string&, const Dict&) override {}
    void save_active_run(shell::GameHost&, Dict&, bool, bool) override {}
    void draw_map(shell::GameHost&, Dict&, bool) override {}
};

TEST_F(GuideTargetsTest, TheRouteSelectPointsAtItsFirstRoute) {
    items::unlock_formation(state(), "formation_01");
    const int64_t leader = host().roster.members.front().as_dict().get_int("registry_no");
    ASSERT_TRUE(battle::set_formation_members(formations::host_formations(host()), "formation_01",
                                              Array{leader}));
    game().open_feature("xuhai_map", Dict{{"formation_id", "formation_01"}});
    session->frames(20);
    Node* xuhai = game().dialogs().dialog("xuhai_dialog");
    ASSERT_NE(xuhai, nullptr);
    expect_target(6, "QinglanButton");
}

TEST_F(GuideTargetsTest, TheVoyageTasksAreOfferedOnceAVoyageCanBeEntered) {
    HostTasks& tasks = host_tasks(game());
    const Dict explore = resolve_task_for_progress(tasks, tutorial(6), 6);
    ASSERT_EQ(explore.get_string("id"), "tutorial_xuhai_explore");
    auto* real = host().features.service<xuhai_gear::XuhaiRunService>();
    ASSERT_NE(real, nullptr);
    StandInRun run;
    host().features.provide<xuhai_gear::XuhaiRunService>(run);
    // A formation, but no one seated in it.
    items::unlock_formation(state(), "formation_01");
    EXPECT_FALSE(can_complete(tasks, explore));
    const int64_t leader = host().roster.members.front().as_dict().get_int("registry_no");
    ASSERT_TRUE(battle::set_formation_members(formations::host_formations(host()), "formation_01",
                                              Array{leader}));
    EXPECT_TRUE(can_complete(tasks, explore));
    // No attempt left, or no route open to the sect.
    run.attempts = 0;
    EXPECT_FALSE(can_complete(tasks, explore));
    run.attempts = 1;
    run.routes_open = false;
    EXPECT_FALSE(can_complete(tasks, explore));
    host().features.provide<xuhai_gear::XuhaiRunService>(*real);

    // Over the run itself: with no attempt left, a run left open with time on a route still
    // offered is entered again; one without its time, or on a route no longer offered, is not.
    state().set("xuhai_attempts", 0);
    EXPECT_FALSE(can_complete(tasks, explore));
    struct Case {
        Dict saved;
        bool offered;
    };
    const Case cases[] = {
        {Dict{{"active", true}, {"route_id", "qingming"}, {"time_remaining", 5}}, true},
        {Dict{{"active", true}, {"route_id", "qingming"}}, false},
        {Dict{{"active", true}, {"route_id", "qingming"}, {"time_remaining", -1}}, false},
        {Dict{{"active", false}, {"route_id", "qingming"}, {"time_remaining", 5}}, false},
        {Dict{{"active", true}, {"route_id", "nowhere"}, {"time_remaining", 5}}, false},
    };
    for (const Case& c : cases) {
        state().set("xuhai_saved_run", c.saved);
        EXPECT_EQ(can_complete(tasks, explore), c.offered) << c.saved.get_int("time_remaining", -9);
    }
}

// A voyage started on qingming as the preparation page's 出航 starts it.
class GuideVoyageTest : public GuideTargetsTest {
  protected:
    xuhai_gear::XuhaiGearService* gear() {
        return host().features.service<xuhai_gear::XuhaiGearService>();
    }
    Control* dialog() { return gear()->expedition_dialog(game()); }
    void start_voyage() {
        items::unlock_formation(state(), "formation_01");
        const int64_t leader = host().roster.leader.get_int("registry_no");
        ASSERT_TRUE(battle::set_formation_members(formations::host_formations(host()),
                                                  "formation_01", Array{leader}));
        state().set("active_formation_id", "formation_01");
        game().open_feature("xuhai_map", Dict{{"formation_id", "formation_01"}});
        session->frames(5);
        const Dict route = xuhai::route_by_id("qingming");
        gear()->show_prep(game(), "formation_01", route);
        session->frames(5);
        ASSERT_NE(dialog(), nullptr);
        Dict* run = gear()->run_record(dialog());
        ASSERT_NE(run, nullptr);
        host().rng.set_state(2);
        host().features.service<xuhai_gear::XuhaiRunService>()->start_map(game(), *run,
                                                                          "formation_01", route);
        session->frames(10);
        ASSERT_TRUE(dialog()->has_meta("current"));
    }
    // The first hop from the ship's node towards the nearest extraction point.
    std::string next_hop() {
        return extraction_next_node(dialog()->get_meta("route").as_dict(),
                                    dialog()->get_meta("current").str());
    }
};

TEST_F(GuideVoyageTest, OnTheMapTheNextNodeTowardsExtractionThenTheRivalsAttack) {
    start_voyage();
    const std::string hop = next_hop();
    ASSERT_FALSE(hop.empty());
    Control* target = guided_cycle(10);  // cycle_xuhai_extract
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target, dialog()->get_node("MapScreen/MapViewport/MapContent/Nodes/MapNode_" + hop +
                                         "/HitArea"));
    EXPECT_TRUE(task_guide_flow(game(), false)->usable(target));
    // While the ship sails there is no map target.
    tap("MapScreen/MapViewport/MapContent/Nodes/MapNode_" + hop + "/HitArea");
    if (dialog()->get_meta("moving").as_bool()) {
        EXPECT_EQ(guided_cycle(10), nullptr);
    }
    // Sail on until a rival crew stops the ship, then the guide points at 迎战.
    for (int i = 0; i < 12 && !dialog()->get_node("EncounterPopup"); ++i) {
        session->frames(150);
        const std::string next = next_hop();
        if (next.empty()) break;
        tap("MapScreen/MapViewport/MapContent/Nodes/MapNode_" + next + "/HitArea");
    }
    session->frames(150);
    Node* popup = dialog()->get_node("EncounterPopup");
    ASSERT_NE(popup, nullptr) << "no rival met on this voyage";
    target = guided_cycle(10);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->get_name(), "AttackButton");
    EXPECT_TRUE(task_guide_flow(game(), false)->usable(target));
}

TEST_F(GuideVoyageTest, AtAnExtractionPointTheGuideTakesItsExtraction) {
    start_voyage();
    Dict* run = gear()->run_record(dialog());
    ASSERT_NE(run, nullptr);
    std::string exit;
    for (const Value& v : run->get_dict("route").get_array("nodes"))
        if (v.as_dict().get_string("t") == "extract") {
            exit = v.as_dict().get_string("id");
            break;
        }
    ASSERT_FALSE(exit.empty());
    // The ship brought to the extraction point, the map drawn again.
    run->set("current", exit);
    host().features.service<xuhai_gear::XuhaiRunService>()->draw_map(game(), *run, false);
    session->frames(5);
    Control* target = guided_cycle(10);  // cycle_xuhai_extract
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(button_caption(EngineGuideTree{}, static_cast<Node*>(target)), "撤离秘境");
    EXPECT_TRUE(task_guide_flow(game(), false)->usable(target));
    const int64_t before = task_metric_value(host_tasks(game()), "xuhai_extractions");
    std::string why;
    ASSERT_TRUE(session->tap_path("MapScreen/FixedHUD/SearchActions/" + target->get_name(), why))
        << why;
    session->frames(20);
    EXPECT_EQ(task_metric_value(host_tasks(game()), "xuhai_extractions"), before + 1);
}

TEST_F(GuideVoyageTest, ARunLeftOpenIsTakenUpAgainFromItsPrompt) {
    start_voyage();
    const std::string current = dialog()->get_meta("current").str();
    session->start(true);
    session->run_until_loaded();
    session->frames(5);
    ASSERT_TRUE(xuhai::has_resumable_run(game()));
    xuhai::show_resume_prompt(game());
    session->frames(5);
    Node* prompt = game().dialogs().root_layer()->get_node("XuhaiResumePopup");
    ASSERT_NE(prompt, nullptr);
    Control* target = guided_cycle(10);  // cycle_xuhai_extract
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->get_name(), "ResumeButton");
    EXPECT_TRUE(task_guide_flow(game(), false)->usable(target));
    // Its press goes on to the map, where the guide takes the next node.
    tap("XuhaiResumePopup/ContentRoot/ResumeButton");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->get_meta("current").str(), current);
    target = task_guide_flow(game(), false)->target();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->get_name(), "HitArea");
    EXPECT_EQ(target->get_parent()->get_name(), "MapNode_" + next_hop());
}

TEST_F(GuideTargetsTest, TheWanderingSquadsFirstSquadsDispatch) {
    game().open_feature("yunyou", Dict());
    session->frames(30);
    ASSERT_NE(game().dialogs().dialog("yunyou_dialog"), nullptr);
    Control* target = guided_cycle(11);  // cycle_yunyou
    ASSERT_NE(target, nullptr);
    ASSERT_NE(dynamic_cast<BaseButton*>(target), nullptr);
    const std::string caption = button_caption(EngineGuideTree{}, static_cast<Node*>(target));
    EXPECT_TRUE(caption == "确认出发" || caption == "一键派遣") << caption;
    EXPECT_TRUE(task_guide_flow(game(), false)->usable(target));
}

TEST_F(GuideTargetsTest, TheDailyRewardsEntriesAndTheirClaims) {
    HostTasks& tasks = host_tasks(game());
    const Dict welfare = resolve_task_for_progress(tasks, tutorial(10), 10);
    ASSERT_EQ(welfare.get_string("id"), "tutorial_welfare");
    // The welfare is offered while the offline reward waits: the starter gift at first, then
    // only after time away (here the last claim lies ahead of the clock).
    EXPECT_TRUE(can_complete(tasks, welfare));
    state().set("feature_welfare_starter_claimed", true);
    state().set("last_offline_reward_unix", int64_t{4000000000});
    EXPECT_FALSE(can_complete(tasks, welfare));
    state().set("feature_welfare_starter_claimed", false);
    state().erase("last_offline_reward_unix");

    expect_target(10, "WelfareButton");
    expect_target(11, "SignInButton");
    game().open_feature("welfare", Dict());
    session->frames(20);
    ASSERT_NE(game().dialogs().dialog("offline_reward_dialog"), nullptr);
    expect_target(10, "ClaimButton");
    game().dialogs().close_dialog_node(game().dialogs().dialog("offline_reward_dialog"));
    session->frames(5);
    game().open_feature("sign_in", Dict());
    session->frames(20);
    ASSERT_NE(game().dialogs().dialog("sign_in_dialog"), nullptr);
    expect_target(11, "ClaimButton");
}

TEST_F(GuideTargetsTest, OfTwoDialogsAtOneDepthTheLaterInTreeOrderIsOnTop) {
    game().open_feature("market", Dict());
    session->frames(20);
    TaskGuideFlow* flow = task_guide_flow(game(), true);
    Control* market = dynamic_cast<Control*>(game().dialogs().dialog("fangshi_dialog"));
    ASSERT_EQ(flow->top_surface(), market);
    // A second dialog at the same layer and z, later among the root's children, wins.
    auto twin = std::make_unique<Control>("TwinDialog");
    twin->set_rect(market->get_rect());
    twin->set_z_index(market->get_z_index());
    Control* raw = market->get_parent()->add_child(std::move(twin));
    game().dialogs().set_dialog("task_dialog", raw);
    EXPECT_EQ(flow->top_surface(), raw);
    // With the dialog pause held and no known dialog visible there is no surface.
    raw->hide();
    market->hide();
    EXPECT_EQ(flow->top_surface(), nullptr);
}

}  // namespace
}  // namespace veltmar::tasks
