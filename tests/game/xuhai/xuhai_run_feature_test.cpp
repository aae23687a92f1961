// The expedition run in the real game host: the entry's route select, a run started on the
// map, the back request that never frees the voyage's dialog, a reload that keeps the saved
// run, and the entry that will not open the route select over a saved run no dialog holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "battle/formation_rules.h"
#include "engine/render/font.h"
#include "engine/widgets.h"
#include "formations/formation_module.h"
#include "game/game_host_fixture.h"
#include "items/formation_catalog.h"
#include "items/xuhai_item_catalog.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "rules/shell/shell_test_support.h"
#include "shell/authenticated_save.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "shell/text_catalog.h"
#include "treasury/host_treasury.h"
#include "ui/dialog_stack.h"
#include "xuhai/xuhai_enemy_catalog.h"
#include "xuhai/xuhai_flow.h"
#include "xuhai/xuhai_map_screen.h"
#include "xuhai/xuhai_map_select_screen.h"
#include "xuhai/xuhai_route_catalog.h"
#include "xuhai/xuhai_run_rules.h"
#include "xuhai/xuhai_voyage_flow.h"
#include "xuhai/xuhai_voyage_rules.h"
#include "xuhai_gear/xuhai_drag_widgets.h"
#include "xuhai_gear/xuhai_gear_service.h"
#include "xuhai_gear/xuhai_live_run.h"
#include "xuhai_gear/xuhai_loadout_rules.h"
#include "xuhai_gear/xuhai_loot_box_rules.h"
#include "xuhai_gear/xuhai_run_service.h"
#include "xuhai_gear/xuhai_search_audio.h"

namespace veltmar::xuhai::testing {
namespace {

class XuhaiRunFeatureTest : public game_test::GameHostFixture {
  protected:
    XuhaiRunFeatureTest() : GameHostFixture("xuhai_run") {}

    Dict& state() { return host().roster.state; }
    xuhai_gear::XuhaiRunService* run_service() {
        return host().features.service<xuhai_gear::XuhaiRunService>();
    }
    xuhai_gear::XuhaiGearService* gear_service() {
        return host().features.service<xuhai_gear::XuhaiGearService>();
    }
    Control* dialog() { return gear_service()->expedition_dialog(game()); }
    void close_and_end_pause_for_test() {
        run_service()->close_and_end_pause(game());
        session->frames(5);
    }

    // A new sect with every feature open and its leader alone in the first formation.
    void found_with_formation() {
        start_new_game();
        open_all_features();
        items::unlock_formation(state(), "formation_01");
        const int64_t leader = host().roster.leader.get_int("registry_no");
        ASSERT_TRUE(battle::set_formation_members(formations::host_formations(host()),
                                                  "formation_01", Array{leader}));
        state().set("active_formation_id", "formation_01");
    }

    // The route select, then qingming's preparation page, then the start on its map.
    void start_qingming() {
        game().open_feature("xuhai_map", Dict{{"formation_id", "formation_01"}});
        session->frames(5);
        ASSERT_NE(dialog(), nullptr);
        ASSERT_NE(dialog()->get_node(MAP_SELECT_NAME), nullptr);
        gear_service()->show_prep(game(), "formation_01", route_by_id("qingming"));
        session->frames(5);
        Dict* run = gear_service()->run_record(dialog());
        ASSERT_NE(run, nullptr);
        run_service()->start_map(game(), *run, "formation_01", route_by_id("qingming"));
        frames_until_saved();
        session->frames(9);
    }

    // The qingming run started on its map: its dialog and its run record.
    void open_run(Control*& d, Dict*& run) {
        ASSERT_NO_FATAL_FAILURE(start_qingming());
        d = dialog();
        ASSERT_NE(d, nullptr);
        run = gear_service()->run_record(d);
        ASSERT_NE(run, nullptr);
    }
};

TEST_F(XuhaiRunFeatureTest, BackKeepsTheVoyageAndAReloadKeepsItsSavedRun) {
    found_with_formation();
    ASSERT_NE(run_service(), nullptr);
    EXPECT_EQ(run_service()->attempts_remaining(game()), 2);
    EXPECT_TRUE(run_service()->route_unlocked(game(), "qingming"));
    EXPECT_FALSE(run_service()->route_unlocked(game(), "guixu"));

    start_qingming();
    ASSERT_NE(dialog(), nullptr);
    ASSERT_NE(dialog()->get_node("MapScreen/MapViewport/MapContent/Nodes"), nullptr);
    EXPECT_TRUE(run_service()->run_open(game()));
    EXPECT_EQ(state().get_int("xuhai_attempts"), 1);
    const Dict saved = state().get_dict("xuhai_saved_run").duplicate(true);
    EXPECT_TRUE(saved.get_bool("active"));
    EXPECT_EQ(saved.get_string("route_id"), "qingming");
    // The marks the task guide reads to point at the next node.
    EXPECT_EQ(dialog()->get_meta("current").str(), saved.get_string("current"));
    EXPECT_EQ(dialog()->get_meta("route").as_dict().get_string("id"), "qingming");
    EXPECT_FALSE(dialog()->get_meta("moving").as_bool());

    // However often back is pressed, the map and its dialog stay.
    for (int i = 0; i < 3; ++i) {
        session->back();
        session->frames(10);
    }
    ASSERT_NE(dialog(), nullptr);
    EXPECT_NE(dialog()->get_node("MapScreen"), nullptr);
    EXPECT_TRUE(run_service()->run_open(game()));

    // A reload: the saved run stands with no dialog holding it.
    session->start(true);
    session->run_until_loaded();
    session->frames(5);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(state().get_dict("xuhai_saved_run").get_string("current"),
              saved.get_string("current"));
    EXPECT_EQ(state().get_int("xuhai_attempts"), 1);
    const Dict reloaded = state().get_dict("xuhai_saved_run").duplicate(true);

    // The loaded game offers it back at once, and the entry does not open the route select
    // over it (the next start would overwrite it): the same prompt stands.
    EXPECT_TRUE(session->visible_text_contains("秘境远征尚未结束，是否继续探索？"));
    game().open_feature("xuhai_map", Dict{{"formation_id", "formation_01"}});
    session->frames(5);
    Control* d = dialog();
    EXPECT_TRUE(d == nullptr || d->get_node(MAP_SELECT_NAME) == nullptr);
    EXPECT_TRUE(session->visible_text_contains("秘境远征尚未结束，是否继续探索？"));
    EXPECT_EQ(state().get_dict("xuhai_saved_run"), reloaded);
}

// The start is saved off its frame: no map until the save holds, and a failed one puts the
// attempt and the saved run back, tells why, and leaves the preparation page standing.
TEST_F(XuhaiRunFeatureTest, AStartWhoseSaveFailsSpendsNoAttempt) {
    found_with_formation();
    fail_saves();
    ASSERT_NO_FATAL_FAILURE(start_qingming());
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->get_node("MapScreen"), nullptr) << "no map drawn";
    EXPECT_EQ(state().get_int("xuhai_attempts"), 2);
    EXPECT_FALSE(state().get_dict("xuhai_saved_run").get_bool("active"));
    EXPECT_TRUE(session->visible_text_contains("远征未开始，本次未消耗次数。"));

    mend_saves();
    close_and_end_pause_for_test();
    ASSERT_NO_FATAL_FAILURE(start_qingming());
    EXPECT_NE(dialog()->get_node("MapScreen/MapViewport/MapContent/Nodes"), nullptr);
    EXPECT_EQ(state().get_int("xuhai_attempts"), 1);
}

// The start (出航) is saved off its frame, and saved whole: a quit in the frame after it (the
// quit save settles the waiting write) and a kill once its write is done (its answer not yet
// given) both leave the attempt spent, the voyage on and the start counted for the tasks.
// A checkpoint the run asks for the next frame waits for a frame in which time passes: in
// the frames of no time an automated run gives a slow machine's unfinished work, the save
// would start a frame early, and the autosave's scans (which a running save holds) keep
// that frame's lead, so the months saved later differ from a fast machine's.
TEST_F(XuhaiRunFeatureTest, ACheckpointForTheNextFrameWaitsForAFrameOfTime) {
    start_new_game();
    frames_until_saved();
    shell::AuthenticatedSave reader(platform::real_file_system());
    reader.set_user_root(platform::user_dir());
    auto saved_mark = [&] {
        shell::finish_gameplay_autosave(host(), true);
        return reader.read_save(host().save_path).get_dict("state").get_int("checkpoint_mark", 0);
    };
    ASSERT_EQ(saved_mark(), 0);
    state().set("checkpoint_mark", 1);
    GameRunHost(game(), nullptr).request_gameplay_checkpoint();
    SceneTree& tree = session->driver().tree();
    for (int i = 0; i < 3; ++i) tree.step(0.0);
    EXPECT_FALSE(host().persistence.gameplay_checkpoint_pending);
    EXPECT_EQ(saved_mark(), 0) << "saved in a frame of no time";
    tree.step(session->driver().frame_step());
    EXPECT_EQ(saved_mark(), 1);
}

TEST_F(XuhaiRunFeatureTest, AStartIsSavedWholeByAQuitOrAKillRightAfterIt) {
    for (const bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "a quit in the frame after" : "a kill once written");
        if (!session) {
            shell::use_fresh_user_folder(dir);
            session = std::make_unique<shell::GameSession>(std::vector<std::string>{});
        }
        found_with_formation();
        host().autosave_ready = true;
        ASSERT_TRUE(shell::save_game(host()));
        const int64_t explored =
            state().get_dict("task_metrics").get_int(xuhai::EXPLORATIONS_METRIC, 0);
        game().open_feature("xuhai_map", Dict{{"formation_id", "formation_01"}});
        session->frames(5);
        gear_service()->show_prep(game(), "formation_01", route_by_id("qingming"));
        session->frames(5);
        Dict* run = gear_service()->run_record(dialog());
        ASSERT_NE(run, nullptr);
        run_service()->start_map(game(), *run, "formation_01", route_by_id("qingming"));
        ASSERT_TRUE(shell::background_saves_pending(host()));
        Dict saved;
        if (quit) {
            session->driver().undrawn_frame(false);  // a window's frame, not settled first
            ASSERT_TRUE(game().save_on_close());
            session.reset();
            shell::GameSession reopened{std::vector<std::string>{}};
            reopened.start();
            reopened.run_until_loaded();
            saved = reopened.game().host().roster.state.duplicate(true);
        } else {
            // The file as a kill finds it the moment the write is done, whatever the answer.
            shell::AuthenticatedSave reader(platform::real_file_system());
            reader.set_user_root(platform::user_dir());
            for (int i = 0; i < 100000 && saved.get_int("xuhai_attempts", 2) == 2; ++i) {
                session->driver().undrawn_frame(false);
                saved = reader.read_save(host().save_path).get_dict("state");
            }
        }
        EXPECT_EQ(saved.get_int("xuhai_attempts"), 1);
        EXPECT_TRUE(saved.get_dict("xuhai_saved_run").get_bool("active"));
        EXPECT_EQ(saved.get_dict("task_metrics").get_int(xuhai::EXPLORATIONS_METRIC, 0),
                  explored + 1);
    }
}

// 使用遁空符 is saved whole: a quit at any frame of its save, or a kill once the file
// changes, keeps the spent charge together with the escape it gave (the ship away from the
// crew that stopped it, the encounter over), or neither, so the reopened voyage never meets
// the same crew and pays a second charge.
// A boss met on the voyage shows its own card in the encounter: its portrait, name and realm,
// as its battle's seat card does, in place of the raiders' level icon.
TEST_F(XuhaiRunFeatureTest, ABossEncounterShowsTheBossCard) {
    Control* d = nullptr;
    Dict* run = nullptr;
    found_with_formation();
    ASSERT_NO_FATAL_FAILURE(open_run(d, run));
    Dict boss = enemies::boss_data(0, "large", "purple", "qingming");
    ASSERT_TRUE(boss.get_bool("is_boss"));
    run->set("pending_enemy", boss);
    run->set("pending_encounter_node", xuhai_gear::LiveRun(*run).current());
    show_encounter_dialog(game(), d, "active");
    session->frames(5);
    auto* card = d->get_node_as<Control>(
        "EncounterPopup/PopupRoot/EnemyVisualSlot/BossVisualHost/BossRoleTemplate");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->get_size(), Vector2(212, 212));
    EXPECT_FALSE(d->get_node_as<Control>("EncounterPopup/PopupRoot/EnemyVisualSlot/EnemyIcon")
                     ->is_visible_in_tree());
    Control* tpl = card->get_child_count() ? to_control(card->get_child(0)) : nullptr;
    ASSERT_NE(tpl, nullptr);
    auto* portrait = tpl->get_node_as<TextureRect>("CharacterPreview/AvatarMask");
    ASSERT_NE(portrait, nullptr);
    EXPECT_TRUE(portrait->texture) << "the boss's portrait from its sheet";
    auto* name = tpl->get_node_as<Label>("CharacterPreview/RoleLabel");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->get_text(), boss.get_string("name"));
    // The realm reads on the popup's own line, not squeezed into the small card's badge.
    auto* realm = tpl->get_node_as<Label>("CharacterPreview/LevelBadge");
    ASSERT_NE(realm, nullptr);
    EXPECT_FALSE(realm->is_visible_in_tree());
    EXPECT_FALSE(tpl->get_node_as<Control>("CharacterPreview/RealmTag")->is_visible_in_tree());
    EXPECT_TRUE(session->visible_text_contains(boss.get_string("realm_label")));
    session->driver().frame();
    EXPECT_TRUE(session->driver().capture_png("xuhai_boss_encounter.png"));  // under build/
}

TEST_F(XuhaiRunFeatureTest, AnEscapeTalismanIsSavedWholeByAQuitOrAKill) {
    Control* d = nullptr;
    Dict* run = nullptr;
    expect_saved_whole(
        [&] {
            found_with_formation();
            ASSERT_NO_FATAL_FAILURE(open_run(d, run));
            Dict talisman;
            for (const Value& v : items::support_options("escape")) talisman = v.as_dict();
            ASSERT_FALSE(talisman.empty());
            talisman.set("inventory_instance_id", "77");
            talisman.set("instance_id", "77");
            run->set("support_1_item", talisman);
            run->set("support_1_charges", items::escape_remaining_uses(talisman));
            const std::string at = xuhai_gear::LiveRun(*run).current();
            Array groups = run->get_array("enemy_groups");
            Dict crew = groups.empty() ? Dict() : groups.get_dict(0);
            ASSERT_FALSE(crew.empty());
            crew.set("node_id", at);
            crew.set("alive", true);
            GameVoyageHost voyage_host(game(), d);
            ASSERT_TRUE(voyage::maybe_trigger_roaming_encounter(voyage_host, *run, at, "active"));
            show_encounter_dialog(game(), d, "active");
            session->frames(5);
        },
        [&] {
            std::string why;
            ASSERT_TRUE(session->tap_text("使用遁空符", why)) << why;
        },
        [](const Dict& p) {
            const Dict r = p.get_dict("state").get_dict("xuhai_saved_run");
            return Value(Dict{{"active", r.get("active").duplicate(true)},
                              {"charges", r.get("support_1_charges").duplicate(true)},
                              {"at", r.get("pending_encounter_node").duplicate(true)}});
        },
        {0, 1, 2, 3, 6, -1});
}

// The voyage's other taps saved off their frames, each ended by a quit or a kill at every
// moment of its save: a choice paid in time (绕开 a crew met on the way, a day
// spent), the repair talisman and gear dragged from the safe box onto the loadout during the
// run. Reopened, what the tap did is wholly there or wholly absent.
TEST_F(XuhaiRunFeatureTest, APaidChoiceARepairAndAnEquipAreSavedWholeByAQuitOrAKill) {
    const std::vector<int> moments = {0, 1, 2, 3, 6, -1};
    Control* d = nullptr;
    Dict* run = nullptr;
    auto saved_run = [](const Dict& p) { return p.get_dict("state").get_dict("xuhai_saved_run"); };
    SCOPED_TRACE("a choice paid in time");
    expect_saved_whole(
        [&] {
            found_with_formation();
            ASSERT_NO_FATAL_FAILURE(open_run(d, run));
            const std::string at = xuhai_gear::LiveRun(*run).current();
            Array groups = run->get_array("enemy_groups");
            ASSERT_FALSE(groups.empty());
            Dict crew = groups.get_dict(0);
            crew.set("node_id", at);
            crew.set("alive", true);
            run->set("pending_encounter_time_cost", 1);
            GameVoyageHost voyage_host(game(), d);
            ASSERT_TRUE(voyage::maybe_trigger_roaming_encounter(voyage_host, *run, at, "active"));
            show_encounter_dialog(game(), d, "active");
            session->frames(5);
        },
        [&] {
            std::string why;
            ASSERT_TRUE(session->tap_text("绕开", why)) << why;
        },
        [&](const Dict& p) {
            const Dict r = saved_run(p);
            return Value(Dict{{"time_remaining", r.get("time_remaining").duplicate(true)},
                              {"cost", r.get("pending_encounter_time_cost").duplicate(true)},
                              {"at", r.get("pending_encounter_node").duplicate(true)}});
        },
        moments);
    SCOPED_TRACE("the repair talisman used from the hold view");
    expect_saved_whole(
        [&] {
            found_with_formation();
            ASSERT_NO_FATAL_FAILURE(open_run(d, run));
            Dict talisman;
            for (const Value& v : items::support_options("repair"))
                if (v.as_dict().get_string("id") == "xuhai_repair_blue") talisman = v.as_dict();
            ASSERT_FALSE(talisman.empty());
            talisman.set("inventory_instance_id", "88");
            talisman.set("instance_id", "88");
            run->set("support_1_item", talisman);
            run->set("support_1_charges", 500);
            const int64_t maximum = xuhai_gear::shield_max_value(*run);
            xuhai_gear::sync_shield_percent(*run, maximum - 1000, maximum);
            gear_service()->show_cargo(d);
            session->frames(3);
            std::string why;
            ASSERT_TRUE(session->tap_path("XuhaiExpeditionDialog/LoadoutSupport1", why)) << why;
            session->frames(5);
        },
        [&] {
            std::string why;
            ASSERT_TRUE(session->tap_text("使用", why)) << why;
        },
        [&](const Dict& p) {
            Dict r = saved_run(p).duplicate(true);
            return Value(Dict{{"shield", xuhai_gear::shield_current_value(r)},
                              {"item", r.get("support_1_item").duplicate(true)},
                              {"charges", r.get("support_1_charges").duplicate(true)}});
        },
        moments);
    SCOPED_TRACE("gear equipped during the run");
    expect_saved_whole(
        [&] {
            found_with_formation();
            ASSERT_NO_FATAL_FAILURE(open_run(d, run));
            Dict screen = items::equipment_options("screen").get_dict(0).duplicate(true);
            for (auto [k, v] :
                 Dict{{"instance_id", "g5"}, {"gx", 0}, {"gy", 0}, {"searched", true}})
                screen.set(k, v);
            run->set("safe_items", Array{Value(screen)});
            gear_service()->show_cargo(d);
            session->frames(3);
        },
        [&] {
            auto* card = d->get_node_as<Control>("SafeItem_g5");
            auto* slot = d->get_node_as<Control>("LoadoutScreen");
            ASSERT_TRUE(card && slot);
            session->drag(card->get_global_rect().center(), slot->get_global_rect().center());
        },
        [&](const Dict& p) {
            const Dict r = saved_run(p);
            return Value(Dict{{"worn", p.get_dict("state")
                                           .get_dict("xuhai_equipment_loadout")
                                           .get_dict("screen")
                                           .get("inventory_instance_id")
                                           .duplicate(true)},
                              {"aboard", r.get_dict("equipment")
                                             .get_dict("screen")
                                             .get("inventory_instance_id")
                                             .duplicate(true)},
                              {"safe", static_cast<int64_t>(r.get_array("safe_items").size())}});
        },
        moments);
}

// Gear dragged from the safe box onto its loadout card during the run, its save failing on
// the disk: the array core is back in the safe box on the redrawn view, the slot as it was,
// the saved run untouched and the tip said; with saves working the same drag equips it.
TEST_F(XuhaiRunFeatureTest, AnEquipDuringTheRunWhoseSaveFailsPutsTheGearBack) {
    found_with_formation();
    Control* d = nullptr;
    Dict* run = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_run(d, run));
    Dict screen = items::equipment_options("screen").get_dict(0).duplicate(true);
    for (auto [k, v] : Dict{{"instance_id", "g5"}, {"gx", 0}, {"gy", 0}, {"searched", true}})
        screen.set(k, v);
    run->set("safe_items", Array{Value(screen)});
    gear_service()->show_cargo(d);
    session->frames(3);
    const Dict run_before = run->duplicate(true);
    const Dict saved_before = state().get_dict("xuhai_saved_run").duplicate(true);
    auto drag = [&] {
        auto* card = d->get_node_as<Control>("SafeItem_g5");
        auto* slot = d->get_node_as<Control>("LoadoutScreen");
        ASSERT_TRUE(card && slot);
        session->drag(card->get_global_rect().center(), slot->get_global_rect().center());
        frames_until_saved();
        session->frames(5);
    };
    fail_saves();
    ASSERT_NO_FATAL_FAILURE(drag());
    mend_saves();
    ASSERT_FALSE(game().shown_tips().empty());
    EXPECT_EQ(game().shown_tips().back(), xuhai_gear::EQUIP_SAVE_FAILED_TIP);
    for (const char* k : {"safe_items", "cargo_items", "equipment", "support_1_item",
                          "support_1_charges", "time_max", "shield_max_value"})
        EXPECT_EQ(run->get(k), run_before.get(k)) << k;
    EXPECT_EQ(state().get_dict("xuhai_saved_run"), saved_before);
    EXPECT_NE(d->get_node("SafeItem_g5"), nullptr) << "drawn back in the safe box";

    ASSERT_NO_FATAL_FAILURE(drag());
    EXPECT_EQ(run->get_dict("equipment").get_dict("screen").get_string("inventory_instance_id"),
              "g5");
    EXPECT_TRUE(run->get_array("safe_items").empty());
    EXPECT_EQ(state()
                  .get_dict("xuhai_saved_run")
                  .get_dict("equipment")
                  .get_dict("screen")
                  .get_string("inventory_instance_id"),
              "g5");
}

// The same gear equipped from its detail popup in the hold view: a failed save keeps the
// popup open and the gear in the safe box; a written one closes it and the view shows the
// gear on its card.
TEST_F(XuhaiRunFeatureTest, AnEquipFromTheDetailDuringTheRunWaitsForItsSave) {
    found_with_formation();
    Control* d = nullptr;
    Dict* run = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_run(d, run));
    Dict screen = items::equipment_options("screen").get_dict(0).duplicate(true);
    for (auto [k, v] : Dict{{"instance_id", "g5"}, {"gx", 0}, {"gy", 0}, {"searched", true}})
        screen.set(k, v);
    run->set("safe_items", Array{Value(screen)});
    gear_service()->show_cargo(d);
    session->frames(3);
    std::string why;
    ASSERT_TRUE(session->tap_path("XuhaiExpeditionDialog/SafeItem_g5", why)) << why;
    session->wait(0.6);  // a single press waits out the double click's time
    ASSERT_NE(treasury::item_detail_dialog(game()), nullptr) << "the detail opens";
    const std::string equip = "ItemDetailDialog/ContentRoot/ActionButton";
    const Value safe_before = run->get("safe_items").duplicate(true);
    fail_saves();
    ASSERT_TRUE(session->tap_path(equip, why)) << why;
    frames_until_saved();
    session->frames(5);
    mend_saves();
    EXPECT_EQ(game().shown_tips().back(), xuhai_gear::EQUIP_SAVE_FAILED_TIP);
    EXPECT_NE(treasury::item_detail_dialog(game()), nullptr) << "the popup stays open";
    EXPECT_TRUE(run->get("safe_items") == safe_before);
    EXPECT_TRUE(run->get_dict("equipment").get_dict("screen").empty());

    session->wait(0.4);
    ASSERT_TRUE(session->tap_path(equip, why)) << why;
    frames_until_saved();
    session->frames(5);
    EXPECT_EQ(treasury::item_detail_dialog(game()), nullptr);
    EXPECT_EQ(game().shown_tips().back(), "装备成功");
    EXPECT_EQ(run->get_dict("equipment").get_dict("screen").get_string("inventory_instance_id"),
              "g5");
    EXPECT_EQ(d->get_node("SafeItem_g5"), nullptr) << "the view is drawn again";
    auto* card = d->get_node_as<xuhai_gear::XuhaiLootDragItem>("LoadoutScreen");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->loot.get_string("inventory_instance_id"), "g5") << "on its card";
}

// A voyage saved by an older build: its array core from before the instance form (stored
// broken at 0) and both substats under their old keys. Resumed from the prompt after a
// reload, the gear is migrated on the run, the loadout and the saved run, the core made
// whole once.
TEST_F(XuhaiRunFeatureTest, AResumedVoyageMigratesGearFromAnOlderBuild) {
    found_with_formation();
    Control* d = nullptr;
    Dict* run = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_run(d, run));
    Dict core = items::equipment_options("screen").get_dict(0).duplicate(true);
    Dict banner = items::equipment_options("banner").get_dict(0).duplicate(true);
    for (Dict* r : {&core, &banner}) {
        r->erase("xuhai_screen_instance_version");
        r->erase("xuhai_substat_version");
        r->set("substat_quality", "green");
    }
    core.set("instance_id", "c1");
    core.set("inventory_instance_id", "c1");
    core.set("durability_current", 0);
    core.set("substat_key", "health_value");
    banner.set("instance_id", "b1");
    banner.set("inventory_instance_id", "b1");
    banner.set("substat_key", "artifact_damage");
    Dict saved = state().get_dict("xuhai_saved_run").duplicate(true);
    Dict gear = saved.get_dict("equipment").duplicate(true);
    gear.set("screen", core);
    gear.set("banner", banner);
    saved.set("equipment", gear);
    state().set("xuhai_saved_run", saved);
    state().set("xuhai_active_equipment", gear.duplicate(true));
    state().set("xuhai_equipment_loadout", gear.duplicate(true));
    ASSERT_TRUE(shell::save_game(host()));

    session->start(true);
    session->run_until_loaded();
    session->frames(5);
    std::string why;
    ASSERT_TRUE(session->tap_path("XuhaiResumePopup/ContentRoot/ResumeButton", why)) << why;
    frames_until_saved();
    session->frames(5);
    ASSERT_NE(dialog(), nullptr);
    run = gear_service()->run_record(dialog());
    ASSERT_NE(run, nullptr);
    const Dict placed[] = {run->get_dict("equipment"), state().get_dict("xuhai_equipment_loadout"),
                           state().get_dict("xuhai_active_equipment"),
                           state().get_dict("xuhai_saved_run").get_dict("equipment")};
    const char* where[] = {"the run", "the loadout", "the run copy", "the saved run"};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(where[i]);
        const Dict s = placed[i].get_dict("screen");
        EXPECT_EQ(s.get_int("xuhai_screen_instance_version", 0), 1);
        EXPECT_GT(s.get_int("durability_current", 0), 0) << "made whole";
        EXPECT_EQ(s.get_int("durability_current", 0), s.get_int("durability_original_max", -1));
        EXPECT_EQ(s.get_string("substat_key"), "health_percent");
        EXPECT_EQ(s.get_int("xuhai_substat_version", 0), items::COMBAT_SUBSTAT_VERSION);
        const Dict b = placed[i].get_dict("banner");
        EXPECT_EQ(b.get_string("substat_key"), "artifact_damage_percent");
        EXPECT_EQ(b.get_int("xuhai_substat_version", 0), items::COMBAT_SUBSTAT_VERSION);
    }
}

// The ship bobs at rest on the drawn map, is still while it sails to a node tapped on the
// map, and bobs again once the map is drawn where it arrived.
TEST_F(XuhaiRunFeatureTest, TheShipBobsOnlyAtRest) {
    found_with_formation();
    Control* d = nullptr;
    Dict* run = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_run(d, run));
    auto* bob = d->get_node_as<XuhaiShipMarkerIdle>(
        "MapScreen/MapViewport/MapContent/ShipMarker/FloatVisual");
    ASSERT_NE(bob, nullptr);
    EXPECT_TRUE(bob->is_idle_enabled());
    xuhai_gear::LiveRun live(*run);
    const Array next = route_node(live.route(), live.current()).get_array("n");
    ASSERT_FALSE(next.empty());
    const std::string hop = next[0].str();
    std::string why;
    ASSERT_TRUE(session->tap_path(
        "XuhaiExpeditionDialog/MapScreen/MapViewport/MapContent/Nodes/MapNode_" + hop + "/HitArea",
        why))
        << why;
    session->frames(1);
    ASSERT_TRUE(d->get_meta("moving").as_bool());
    EXPECT_FALSE(bob->is_idle_enabled()) << "still while it sails";
    for (int i = 0; i < 600 && d->get_meta("moving").as_bool(); ++i) session->frames(1);
    session->frames(3);
    EXPECT_EQ(xuhai_gear::LiveRun(*gear_service()->run_record(d)).current(), hop);
    EXPECT_TRUE(bob->is_idle_enabled()) << "at rest where it arrived";
}

// A start whose save fails tells why, its code whole inside the notice's frame, however long
// the store's message (a read-only folder's is the longest).
TEST_F(XuhaiRunFeatureTest, AFailedStartTellsItsWholeCode) {
    found_with_formation();
    fail_saves();
    for (const int error : {EACCES, ENOENT}) {
        SCOPED_TRACE(error);
        save_faults->clear_faults();
        save_faults->fail(platform::FileOp::Open, error);
        ASSERT_NO_FATAL_FAILURE(start_qingming());
        const std::string reason = shell::save_failure_reason(host());
        const std::string code = reason.substr(reason.find('['));
        auto* label = dialog()->find_child_as<Label>("NoticeBody");
        ASSERT_NE(label, nullptr);
        const TextStyle style = label->text_style();
        bool code_on_a_line = false;
        for (const std::string& line :
             break_text_lines(label->get_text(), style, label->get_size().x)) {
            EXPECT_LE(text_width(line, style), 468.0f) << line;
            if (line.find(code) != std::string::npos) code_on_a_line = true;
        }
        EXPECT_TRUE(code_on_a_line) << code;
        close_and_end_pause_for_test();
    }
}

// The map built hidden while the preparation page shows is the one the start shows: the
// same nodes and links as a map built by the start itself, and the nodes the ship can reach
// from where it starts open to a tap (the hidden copy knew no start point).
TEST_F(XuhaiRunFeatureTest, AMapBuiltAheadIsTheMapAStartBuildsItself) {
    struct Seen {
        std::vector<std::string> nodes, links;
    };
    auto sail = [&](int frames_on_prep, bool built_ahead) {
        Seen seen;
        game().open_feature("xuhai_map", Dict{{"formation_id", "formation_01"}});
        session->frames(5);
        gear_service()->show_prep(game(), "formation_01", route_by_id("qingming"));
        session->frames(frames_on_prep);
        WeakRef<Control> ahead;
        if (auto* a = dialog()->get_node_as<Control>(xuhai_gear::MAP_SCREEN_AHEAD))
            ahead = a->weak_ref<Control>();
        Dict* run = gear_service()->run_record(dialog());
        if (!run) {
            ADD_FAILURE() << "no run record";
            return seen;
        }
        run_service()->start_map(game(), *run, "formation_01", route_by_id("qingming"));
        session->frames(3);
        Control* map = dialog()->get_node_as<Control>("MapScreen");
        if (!map) {
            ADD_FAILURE() << "no map";
            return seen;
        }
        EXPECT_EQ(map == ahead.get(), built_ahead);
        EXPECT_TRUE(map->is_visible_in_tree());
        EXPECT_EQ(dialog()->get_node(xuhai_gear::MAP_SCREEN_AHEAD), nullptr);
        const Dict route = run->get_dict("route");
        const std::string current = run->get_string("current");
        Node* nodes = map->get_node("MapViewport/MapContent/Nodes");
        Node* links = map->get_node("MapViewport/MapContent/Links");
        if (!nodes || !links) {
            ADD_FAILURE() << "no nodes or links";
            return seen;
        }
        for (int i = 0; i < nodes->get_child_count(); ++i) {
            Node* node = nodes->get_child(i);
            const std::string id = node->get_meta("node_id").str();
            auto* hit = node->get_node_as<BaseButton>("HitArea");
            // Only the ship's own node refuses the tap: one out of reach says why.
            if (hit) {
                EXPECT_EQ(hit->is_disabled(), id == current) << id;
            }
            seen.nodes.push_back(node->get_name());
        }
        for (int i = 0; i < links->get_child_count(); ++i)
            seen.links.push_back(links->get_child(i)->get_name());
        std::sort(seen.nodes.begin(), seen.nodes.end());
        std::sort(seen.links.begin(), seen.links.end());
        return seen;
    };
    found_with_formation();
    const Seen built_at_start = sail(0, false);
    // A second sect in a fresh folder: its start takes the map built ahead.
    session.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    shell::use_fresh_user_folder(dir);
    session = std::make_unique<shell::GameSession>(std::vector<std::string>{});
    found_with_formation();
    const Seen taken = sail(120, true);
    EXPECT_FALSE(built_at_start.nodes.empty());
    EXPECT_FALSE(built_at_start.links.empty());
    EXPECT_EQ(taken.nodes, built_at_start.nodes);
    EXPECT_EQ(taken.links, built_at_start.links);
}

// The hold view's organise button keeps its words inside, clear of the art's rims and curls.
TEST_F(XuhaiRunFeatureTest, TheHoldsOrganiseCaptionKeepsAMarginInside) {
    found_with_formation();
    state()
        .get_dict("xuhai_equipment_loadout")
        .set("cargo", Dict{{"instance_id", "hold"},
                           {"inventory_instance_id", "hold"},
                           {"definition_id", "xuhai_cargo_gray_1"},
                           {"xuhai_slot", "cargo"},
                           {"w", 4},
                           {"h", 3}});
    start_qingming();
    Control* d = dialog();
    ASSERT_NE(d, nullptr);
    gear_service()->show_cargo(d);
    session->frames(2);
    expect_caption_clear(d->get_node_as<Control>("CargoOrganizeButton"), 12);
}

// The storage screen carries its 批量删除 button beside the safe box in both modes, and a tap
// on it tells how items are deleted.
TEST_F(XuhaiRunFeatureTest, TheStorageScreenCarriesItsBulkDeleteButton) {
    found_with_formation();
    start_qingming();
    Control* d = dialog();
    ASSERT_NE(d, nullptr);
    gear_service()->show_cargo(d);
    session->frames(2);
    auto* bulk = d->get_node_as<Control>("BulkDeleteButton");
    ASSERT_NE(bulk, nullptr);
    EXPECT_FLOAT_EQ(bulk->get_position().y, 614);
    EXPECT_FLOAT_EQ(bulk->get_size().y, 49);
    expect_caption_clear(bulk, 12);
    const size_t tips = game().shown_tips().size();
    std::string why;
    ASSERT_TRUE(session->tap_path("XuhaiExpeditionDialog/BulkDeleteButton", why)) << why;
    session->frames(2);
    ASSERT_EQ(game().shown_tips().size(), tips + 1);
    EXPECT_EQ(game().shown_tips().back(), "按住物品拖到底部即可删除");
}

// The questions before sailing stand their message in the middle of the paper above their
// buttons, one line or two.
TEST_F(XuhaiRunFeatureTest, TheQuestionsBeforeSailingCentreTheirMessage) {
    found_with_formation();
    state().set("xuhai_return_safe_items", Array{Dict{{"instance_id", "r1"},
                                                      {"id", "loot_top_red_2"},
                                                      {"name", "真龙逆鳞"},
                                                      {"quality", "red"},
                                                      {"top_tier", true},
                                                      {"w", 1},
                                                      {"h", 2},
                                                      {"gx", 0},
                                                      {"gy", 0},
                                                      {"searched", true},
                                                      {"return_zone", "safe"}}});
    game().open_feature("xuhai_map", Dict{{"formation_id", "formation_01"}});
    session->frames(5);
    gear_service()->show_prep(game(), "formation_01", route_by_id("qingming"));
    session->frames(5);
    std::string why;
    ASSERT_TRUE(session->tap_path("XuhaiExpeditionDialog/PrepScreen/EnterButton/Action", why))
        << why;
    session->frames(20);
    auto expect_centred = [&](const char* popup, const char* body) {
        Control* p = dialog()->get_node_as<Control>(popup);
        ASSERT_NE(p, nullptr) << popup;
        auto* text = p->get_node_as<RichTextLabel>(std::string("ContentRoot/") + body);
        auto* ok = p->get_node_as<Control>("ContentRoot/ConfirmEnterButton");
        ASSERT_TRUE(text && ok) << popup;
        const float top = text->get_position().y, h = text->get_content_height();
        EXPECT_GT(h, 0.0f);
        EXPECT_NEAR(top + h / 2, ok->get_position().y / 2, 2.0f) << popup;
    };
    if (dialog()->get_node("LowPowerPopup")) {
        expect_centred("LowPowerPopup", "LowPowerBody");
        ASSERT_TRUE(session->tap_path(
            "XuhaiExpeditionDialog/LowPowerPopup/ContentRoot/ConfirmEnterButton", why))
            << why;
        session->frames(20);
    }
    expect_centred("StorageNotEmptyPopup", "StorageNotEmptyBody");
}

// A node's loot box on the storage screen: rolled once, its hidden items searched one by
// one as frames pass (the magnifier on the card being searched), the same box shown again
// as it was left after the hold view, and the close back to the map.
TEST_F(XuhaiRunFeatureTest, TheLootBoxIsSearchedItemByItemAndKeptThroughTheRun) {
    found_with_formation();
    Control* d = nullptr;
    Dict* run = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_run(d, run));
    Dict node = route_node(run->get_dict("route"), run->get_string("current"));
    ASSERT_FALSE(node.empty());

    gear_service()->show_loot(d, node, "", "物资箱");
    session->frames(2);
    ASSERT_NE(d->get_node("LootFrame"), nullptr);
    ASSERT_NE(d->get_node("CloseStorageButton"), nullptr);
    const std::string key = run->get_string("active_loot_box_key");
    ASSERT_FALSE(key.empty());
    auto hidden = [&] {
        int n = 0;
        for (const Value& v : run->get_dict("loot_boxes").get_dict(key).get_array("items"))
            n += v.as_dict().get_bool("searched", true) ? 0 : 1;
        return n;
    };
    const Array rolled = run->get_array("loot_items").duplicate(true);
    ASSERT_FALSE(rolled.empty());
    const int before = hidden();
    ASSERT_GT(before, 0);
    const std::string first = run->get_string("searching_item_id");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(d->get_node("LootItem_" + first + "/SearchMagnifier"), nullptr);
    // The magnifier circles the card's centre: radius clamp(short edge x 0.055, 3, 8), at
    // 4.2 rad a second (one frame is 1/60 s).
    {
        auto* card = dynamic_cast<Control*>(d->get_node("LootItem_" + first));
        auto* glass = dynamic_cast<Control*>(d->get_node("LootItem_" + first + "/SearchMagnifier"));
        ASSERT_NE(card, nullptr);
        ASSERT_NE(glass, nullptr);
        auto offset = [&] {
            return glass->get_position() + glass->get_size() / 2 - card->get_size() / 2;
        };
        Vector2 size = card->get_size();
        float radius = std::clamp(std::min(size.x, size.y) * 0.055f, 3.0f, 8.0f);
        session->frames(1);
        Vector2 a = offset();
        session->frames(1);
        Vector2 b = offset();
        EXPECT_NEAR(a.length(), radius, 0.05);
        EXPECT_NEAR(b.length(), radius, 0.05);
        double turn = std::remainder(b.angle() - a.angle(), 6.283185307179586);
        EXPECT_NEAR(turn, 4.2 / 60.0, 0.01);
    }
    // The search sound runs under the queue.
    auto* audio = dynamic_cast<xuhai_gear::XuhaiSearchAudio*>(d->get_node("LootSearchAudio"));
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->search_requested());

    // Frames until the first reveal (a search lasts seconds, never a minute).
    for (int i = 0; i < 3600 && hidden() == before; ++i) session->frames(1);
    EXPECT_EQ(hidden(), before - 1);
    EXPECT_NE(run->get_string("searching_item_id"), first);

    // The hold view stops the search and writes the box back; opening it again shows the
    // same items, nothing rolled anew.
    gear_service()->show_cargo(d);
    session->frames(2);
    EXPECT_EQ(d->get_node("LootFrame"), nullptr);
    EXPECT_EQ(run->get_string("active_loot_box_key"), "");
    EXPECT_FALSE(audio->search_requested());
    const int left = hidden();
    gear_service()->show_loot(d, node, "", "物资箱");
    session->frames(2);
    EXPECT_EQ(run->get_string("active_loot_box_key"), key);
    EXPECT_EQ(hidden(), left);
    ASSERT_EQ(run->get_array("loot_items").size(), rolled.size());
    for (size_t i = 0; i < rolled.size(); ++i)
        EXPECT_EQ(run->get_array("loot_items").get_dict(i).get_string("instance_id"),
                  rolled.get_dict(i).get_string("instance_id"));

    // Back closes the storage screen onto the map; the run stays open.
    session->back();
    session->frames(5);
    EXPECT_EQ(d->get_node("LoadoutFrame"), nullptr);
    EXPECT_NE(d->get_node("MapScreen"), nullptr);
    EXPECT_TRUE(run_service()->run_open(game()));
}

// The box's cards: an unsearched one shows the pale frame with its pattern under the search
// mask; a found item's icon pops from 1.5 back to its size in 0.18 s (the card keeps its
// own); a purple-or-better find gleams, a sweep that moves, while it lies in the box where it
// was found, and not once it was moved.
TEST_F(XuhaiRunFeatureTest, BoxCardsShowTheirPatternPopAndGleam) {
    found_with_formation();
    Control* d = nullptr;
    Dict* run = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_run(d, run));
    Dict node = route_node(run->get_dict("route"), run->get_string("current"));
    gear_service()->show_loot(d, node, "", "物资箱");
    session->frames(2);
    const std::string first = run->get_string("searching_item_id");
    ASSERT_FALSE(first.empty());
    const std::string card_path = "LootItem_" + first;
    Control* card = d->get_node_as<Control>(card_path);
    ASSERT_NE(card, nullptr);
    Node* pattern = card->get_node("LootFrameTexture");
    Node* mask = card->get_node("SearchMask_" + first);
    ASSERT_NE(pattern, nullptr) << "an unsearched card shows the frame pattern";
    ASSERT_NE(mask, nullptr);
    EXPECT_LT(pattern->get_index(), mask->get_index());
    EXPECT_EQ(card->get_node("Icon"), nullptr);

    for (int i = 0; i < 3600 && !d->get_node(card_path + "/Icon"); ++i) session->frames(1);
    auto* icon = d->get_node_as<Control>(card_path + "/Icon");
    ASSERT_NE(icon, nullptr) << "the first item was revealed";
    EXPECT_GT(icon->get_scale().x, 1.3f) << "the icon pops";
    EXPECT_FLOAT_EQ(d->get_node_as<Control>(card_path)->get_scale().x, 1.0f);
    session->wait(0.2);
    icon = d->get_node_as<Control>(card_path + "/Icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_FLOAT_EQ(icon->get_scale().x, 1.0f);

    // Two rare finds in the box, one of them moved once: only the other gleams.
    Array items = run->get_array("loot_items");
    ASSERT_GE(items.size(), 2u);
    Dict gleaming = items.get_dict(0), moved = items.get_dict(1);
    for (Dict item : {gleaming, moved}) {
        item.set("searched", true);
        item.set("quality", "orange");
    }
    moved.set("search_shimmer_consumed", true);
    gear_service()->show_cargo(d);
    session->frames(2);
    gear_service()->show_loot(d, node, "", "物资箱");
    session->frames(2);
    const std::string lit = "LootItem_" + gleaming.get_string("instance_id");
    ASSERT_NE(d->get_node(lit), nullptr);
    EXPECT_EQ(d->get_node("LootItem_" + moved.get_string("instance_id") + "/SearchQualityShimmer"),
              nullptr);
    // Its frame's fill stays see-through pressed too: the gradient under it is its colour.
    for (const char* look : {"normal", "hover", "pressed"}) {
        StyleBoxRef box = d->get_node_as<Control>(lit)->get_theme_stylebox(look);
        ASSERT_NE(box, nullptr) << look;
        EXPECT_FLOAT_EQ(box->flat.bg_color.a, 0.0f) << look;
    }
    auto* gleam = d->get_node_as<Control>(lit + "/SearchQualityShimmer/Gleam");
    ASSERT_NE(gleam, nullptr) << "a rare find in its box gleams";
    const float x = gleam->get_position().x;
    session->wait(0.5);
    gleam = d->get_node_as<Control>(lit + "/SearchQualityShimmer/Gleam");
    ASSERT_NE(gleam, nullptr);
    EXPECT_NE(gleam->get_position().x, x) << "the gleam sweeps";
}

// Both support slots show on the map: an empty one as a gray box, a filled one in its
// item's quality colour, each standing out from the status panel around them.
TEST_F(XuhaiRunFeatureTest, BothSupportSlotsShowFilledOrEmpty) {
    found_with_formation();
    Control* d = nullptr;
    Dict* run = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_run(d, run));
    run->set("support_1_item", Dict{{"id", "xuhai_escape_blue"},
                                    {"definition_id", "xuhai_escape_blue"},
                                    {"name", "遁空符"},
                                    {"quality", "blue"},
                                    {"inventory_instance_id", "77"}});
    run->set("support_1_charges", 2);
    run->set("support_2_item", Dict());
    run->set("support_2_charges", 0);
    run_service()->draw_map(game(), *run, false);
    session->frames(3);
    const std::string frame = "MapScreen/FixedHUD/BottomGroup/RealmFrame/";
    auto* filled = d->get_node_as<BaseButton>(frame + "SupportSlot1");
    auto* empty = d->get_node_as<BaseButton>(frame + "SupportSlot2");
    ASSERT_TRUE(filled && empty);
    EXPECT_FALSE(filled->is_disabled());
    EXPECT_TRUE(empty->is_disabled());
    const Image shot = session->capture_image();
    // The mean colour of a strip inside a slot's left edge, clear of its icon.
    struct Rgb {
        double r = 0, g = 0, b = 0;
    };
    auto strip = [&](float x, float y) {
        Rgb m;
        int n = 0;
        for (int dy = -10; dy <= 10; ++dy) {
            const uint8_t* p = shot.pixel(static_cast<int>(x), static_cast<int>(y) + dy);
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
            ++n;
        }
        m.r /= n;
        m.g /= n;
        m.b /= n;
        return m;
    };
    const Rect2 a = filled->get_global_rect(), b = empty->get_global_rect();
    const Rgb panel = strip(a.position.x - 6, a.center().y);
    const Rgb blue = strip(a.position.x + 3, a.center().y);
    const Rgb gray = strip(b.position.x + 3, b.center().y);
    auto distance = [](Rgb x, Rgb y) {
        return std::abs(x.r - y.r) + std::abs(x.g - y.g) + std::abs(x.b - y.b);
    };
    EXPECT_GT(blue.b, blue.r + 30) << "the filled slot shows its quality";
    EXPECT_GT(distance(gray, panel), 60) << "the empty slot is drawn, not the panel behind";
    EXPECT_LT(std::max({gray.r, gray.g, gray.b}) - std::min({gray.r, gray.g, gray.b}), 24)
        << "and it is gray";
}

// On the hold view, a repair talisman in a support slot and then a time core in the safe box
// are tapped: each popup offers 使用, each use acts on the run (the shield restored from the
// reserve, the voyage time added) and the hold view is drawn again, not the map.
TEST_F(XuhaiRunFeatureTest, SupportsAreUsedFromTheirPopupsOnTheHoldView) {
    found_with_formation();
    Control* d = nullptr;
    Dict* run = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_run(d, run));
    Dict talisman;
    for (const Value& v : items::support_options("repair"))
        if (v.as_dict().get_string("id") == "xuhai_repair_blue") talisman = v.as_dict();
    ASSERT_FALSE(talisman.empty());
    talisman.set("inventory_instance_id", "88");
    talisman.set("instance_id", "88");
    run->set("support_1_item", talisman);
    run->set("support_1_charges", 500);
    const int64_t maximum = xuhai_gear::shield_max_value(*run);
    ASSERT_GT(maximum, 1000);
    xuhai_gear::sync_shield_percent(*run, maximum - 1000, maximum);

    gear_service()->show_cargo(d);
    session->frames(3);
    ASSERT_NE(d->get_node("LoadoutFrame"), nullptr);
    std::string why;
    ASSERT_TRUE(session->tap_path("XuhaiExpeditionDialog/LoadoutSupport1", why)) << why;
    session->frames(5);
    ASSERT_TRUE(session->visible_text_contains("使用")) << "the popup offers the use";
    ASSERT_TRUE(session->tap_text("使用", why)) << why;
    session->frames(5);
    EXPECT_EQ(xuhai_gear::shield_current_value(*run), maximum - 500);
    EXPECT_TRUE(run->get_dict("support_1_item").empty()) << "its reserve is spent";
    EXPECT_TRUE(state().get_dict("xuhai_saved_run").get_dict("support_1_item").empty());
    // The hold view stays, drawn anew with the slot empty; the map is still parked under it.
    EXPECT_NE(d->get_node("LoadoutFrame"), nullptr);
    EXPECT_TRUE(session->visible_text_contains("当前装备"));
    EXPECT_EQ(d->get_node("LoadoutSupport1/EquipmentIcon"), nullptr);

    // A time core in the safe box: its popup offers 使用 too, and the hold view stays.
    Dict core = items::time_core_option(2);
    for (auto [k, v] :
         Dict{{"instance_id", "c9"}, {"gx", 0}, {"gy", 0}, {"w", 2}, {"h", 2}, {"searched", true}})
        core.set(k, v);
    run->set("safe_items", Array{Value(core)});
    const int64_t time_max = run->get_int("time_max");
    gear_service()->show_cargo(d);
    session->frames(3);
    ASSERT_TRUE(session->tap_path("XuhaiExpeditionDialog/SafeItem_c9", why)) << why;
    session->frames(30);
    ASSERT_TRUE(session->visible_text_contains("使用")) << "the core's popup offers the use";
    ASSERT_TRUE(session->tap_text("使用", why)) << why;
    session->frames(5);
    EXPECT_EQ(run->get_int("time_max"), time_max + core.get_int("time_add"));
    EXPECT_TRUE(run->get_array("safe_items").empty());
    EXPECT_NE(d->get_node("LoadoutFrame"), nullptr);
    EXPECT_EQ(d->get_node("SafeItem_c9"), nullptr);
}

// Gear dragged onto the loadout during a run: the move and the saved run are written in the
// one save of the move, so every save written after it has them agreeing (a game killed
// between two saves finds the gear once, not in the loadout and the old run both).
TEST_F(XuhaiRunFeatureTest, EquippingDuringARunSavesTheRunWithTheMove) {
    found_with_formation();
    Control* d = nullptr;
    Dict* run = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_run(d, run));
    Array screens = items::equipment_options("screen");
    ASSERT_FALSE(screens.empty());
    Dict screen = screens.get_dict(0).duplicate(true);
    for (auto [k, v] : Dict{{"instance_id", "g5"}, {"gx", 0}, {"gy", 0}, {"searched", true}})
        screen.set(k, v);
    run->set("safe_items", Array{Value(screen)});
    gear_service()->show_cargo(d);
    session->frames(3);
    auto* card = d->get_node_as<Control>("SafeItem_g5");
    auto* slot = d->get_node_as<Control>("LoadoutScreen");
    ASSERT_TRUE(card && slot);

    // Every main save file written from here on, as written (the backup keeps older ones).
    struct Recording : shell::testing::ForwardingFileSystem {
        std::vector<std::string> written;
        int write_file(const std::string& p, std::string_view b,
                       const platform::WriteOptions& o) override {
            if (p.find(".bak") == std::string::npos) written.emplace_back(b);
            return ForwardingFileSystem::write_file(p, b, o);
        }
    } files;
    // The save worker writes through the store it started with: none runs across a swap.
    shell::finish_gameplay_autosave(host(), true, false);
    auto kept = std::move(host().persistence.protected_save);
    host().persistence.protected_save = std::make_unique<shell::AuthenticatedSave>(files);
    session->drag(card->get_global_rect().center(), slot->get_global_rect().center());
    session->frames(30);
    shell::finish_gameplay_autosave(host(), true, false);
    auto recording = std::move(host().persistence.protected_save);
    host().persistence.protected_save = std::move(kept);
    ASSERT_FALSE(run->get_dict("equipment").get_dict("screen").empty()) << "the drop equipped it";

    int saves = 0;
    for (const std::string& bytes : files.written) {
        Dict saved = recording->decode(bytes).get_dict("state");
        if (saved.empty()) continue;
        ++saves;
        const Dict worn = saved.get_dict("xuhai_equipment_loadout").get_dict("screen");
        EXPECT_FALSE(worn.empty()) << "save " << saves;
        const Dict aboard =
            saved.get_dict("xuhai_saved_run").get_dict("equipment").get_dict("screen");
        EXPECT_EQ(aboard.get_string("inventory_instance_id"), "g5") << "save " << saves;
        EXPECT_EQ(worn.get_string("inventory_instance_id"), "g5") << "save " << saves;
        EXPECT_TRUE(saved.get_dict("xuhai_saved_run").get_array("safe_items").empty())
            << "save " << saves;
    }
    EXPECT_GE(saves, 1);
}

}  // namespace
}  // namespace veltmar::xuhai::testing
