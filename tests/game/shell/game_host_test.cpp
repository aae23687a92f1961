// The host's start-up, screens, quitting, settings and save deletion in a headless engine.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/number_formatter.h"
#include "engine/headless_driver.h"
#include "engine/line_edit.h"
#include "engine/render/texture.h"
#include "engine/widgets.h"
#include "game/game_host_fixture.h"
#include "main_screen/main_hud_rules.h"
#include "main_screen/main_screen.h"
#include "people/recruit_rules.h"
#include "people/sect_name_rules.h"
#include "platform/file_system.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "shell/loading_task_rules.h"
#include "shell/settings_dialog.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/secondary_popup.h"
#include "ui/settlement_launcher.h"
#include "ui/tip_box.h"
#include "ui/window_layout_service.h"

namespace veltmar::shell {
namespace {

class GameHostTest : public game_test::GameHostFixture {
  protected:
    GameHostTest() : GameHostFixture("game-host") {}

    std::string save_file() const { return (dir / "autosave.dat").string(); }

    void tap(const std::string& text) {
        std::string why;
        ASSERT_TRUE(session->tap_text(text, why)) << why;
    }
    // A node of the main screen's layout, by its path there.
    void tap_main(const std::string& path) {
        std::string why;
        ASSERT_TRUE(session->tap_path(path, why)) << why;
    }
    static constexpr const char* PLAY_PAUSE = "MapArea/TimePanel/TimePlayPauseButton";
    static void corrupt(const std::string& path) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << std::string(200, 'x');
    }
};

// The loading screen's parts at their places on the design canvas; the status panel a
// rounded black strip at 70 %, centred over the bar.
TEST_F(GameHostTest, TheLoadingScreenPlacesItsParts) {
    session->start();
    ASSERT_EQ(host().screen_mode, ScreenMode::LOADING);
    auto rect_of = [&](const char* name) {
        auto* c = dynamic_cast<Control*>(game().find_child(name, true));
        EXPECT_NE(c, nullptr) << name;
        return c ? c->get_rect() : Rect2{};
    };
    EXPECT_EQ(rect_of("LoadingGameLogo"), Rect2({189.5f, 48}, {371, 352}));
    EXPECT_EQ(rect_of("LoadingAgeNotice"), Rect2({40, 40}, {111, 142}));
    EXPECT_EQ(rect_of("LoadingBarFrame"), Rect2({65.5f, 1107}, {619, 38}));
    EXPECT_EQ(rect_of("LoadingBarFill"), Rect2({65.5f + 29, 1107 + 10}, {561, 18}));
    const Rect2 status = rect_of("LoadingStatusPanel");
    // Its band is grown around the status line's legible size; it stays centred above the bar.
    EXPECT_LE(status.position.y + status.size.y, 1107);
    EXPECT_GE(status.size.x, 196);
    EXPECT_FLOAT_EQ(status.position.x + status.size.x / 2, 375);
    auto* panel = dynamic_cast<Control*>(game().find_child("LoadingStatusPanel", true));
    ASSERT_NE(panel, nullptr);
    StyleBoxRef box = panel->get_theme_stylebox("panel");
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ(box->flat.corner_radius[0], 13);
    EXPECT_FLOAT_EQ(box->flat.bg_color.a, 0.7f);
    // On the window the age notice keeps to the safe area's top left, the logo to its top
    // centre 48 down, and the notice, status and bar stand together on its bottom edge.
    auto* service = ui::WindowLayoutService::of(game().get_tree());
    ASSERT_NE(service, nullptr);
    const Rect2 safe = service->safe_design_rect();
    auto at = [&](const char* name) {
        auto* c = dynamic_cast<Control*>(game().find_child(name, true));
        return c ? c->get_global_transform().origin : Vector2(-1, -1);
    };
    EXPECT_EQ(at("LoadingAgeNotice"), safe.position);
    EXPECT_EQ(at("LoadingGameLogo"), safe.position + Vector2((safe.size.x - 371) / 2, 48));
    EXPECT_FLOAT_EQ(at("LoadingHealthNotice").y + 100, safe.position.y + safe.size.y);
    EXPECT_FLOAT_EQ(at("LoadingBarFrame").y - at("LoadingHealthNotice").y, 1107 - 1210);
}

TEST_F(GameHostTest, NewGameLoadsNamesAndFoundsOnce) {
    session->start();
    EXPECT_EQ(game().start_up_end(), StartUpEnd::LOADING_NEW);
    EXPECT_EQ(host().screen_mode, ScreenMode::LOADING);
    EXPECT_FALSE(host().roster.leader.empty());  // rolled before the loading screen
    EXPECT_TRUE(session->visible_text_contains("正在准备"));
    int frames = 0;
    std::map<std::string, int> frames_of;  // by the status the loading screen showed
    // The driver's own frames, the loading's work not finished ahead of each.
    session->driver().set_settle({});
    // The screens' copies drawn ahead under the loading screen, hidden: a few at a time, each
    // let go once drawn, not every screen's at once (each holds its pictures).
    auto copies_alive = [this] {
        int n = 0;
        if (Control* root = game().screen_root())
            for (const auto& child : root->children())
                if (const Control* c = child->as_control();
                    c && !c->is_visible() && !child->is_queued_for_deletion())
                    ++n;
        return n;
    };
    int most_copies = 0;
    while (host().screen_mode == ScreenMode::LOADING && frames < 100000) {
        ++frames_of[game().loading().status().name];
        session->driver().frame();
        ++frames;
        most_copies = std::max(most_copies, copies_alive());
    }
    EXPECT_GE(most_copies, 1);
    EXPECT_LE(most_copies, 2 * shell::SCENES_AHEAD_AT_ONCE);
    // Every task (the shell's and the features') shows for a frame at least, then the 0.12 s
    // hand-over delay; the budgeted tasks and the pictures decoded ahead take the frames
    // the machine's speed gives them, so only the least is fixed.
    for (const registry::LoadingTask& t : game().loading().tasks)
        EXPECT_GE(frames_of[t.name], 1) << t.name;
    EXPECT_GE(frames_of["修仙世界"], 1);
    EXPECT_GE(frames_of["藏珍录"], 1);
    EXPECT_GE(frames, static_cast<int>(game().loading().tasks.size()) + 8);
    ASSERT_EQ(host().screen_mode, ScreenMode::NAME_SECT);
    EXPECT_FALSE(host().autosave_ready);
    EXPECT_FALSE(std::filesystem::exists(save_file()));

    LineEdit* field = game().sect_name_input();
    ASSERT_NE(field, nullptr);
    const std::string drawn = field->get_text();
    EXPECT_EQ(people::sanitize_chinese_name(drawn, 6), drawn);
    const Dict first_leader = host().roster.leader;
    tap("随机");
    EXPECT_NE(field->get_text(), drawn);
    // The layout's button also rolls a new leader.
    EXPECT_FALSE(same(Value(host().roster.leader), Value(first_leader)));
    EXPECT_EQ(host().roster.leader.get_int("registry_no", 0), 1);
    EXPECT_TRUE(session->visible_text_contains(host().roster.leader.get_string("name")));

    field->set_text("abc");
    game().start_game();
    EXPECT_EQ(host().screen_mode, ScreenMode::NAME_SECT);
    EXPECT_TRUE(session->visible_text_contains("请使用中文为宗门取名"));
    EXPECT_EQ(host().roster.state.get_string("sect_name"), "无名宗门");

    field->set_text("青云仙宗");
    tap("开始游戏");
    session->settle();
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    const Dict founded = host().roster.state;
    game().start_game();  // a second press does nothing
    EXPECT_TRUE(same(Value(host().roster.state), Value(founded)));
    EXPECT_EQ(host().roster.state.get_string("sect_name"), "青云仙宗");
    EXPECT_TRUE(host().autosave_ready);
    EXPECT_TRUE(std::filesystem::exists(save_file()));
    EXPECT_TRUE(session->visible_text_contains("修仙历0年1月"));
}

// A saved sect's main screen is built under the loading screen, which is all that shows until
// the hand-over; the root built then takes the screen's place and name.
TEST_F(GameHostTest, ASavedSectsMainScreenIsBuiltUnderTheLoadingScreen) {
    found_sect();
    for (int64_t i = 0; i < 8; ++i) {
        Dict p = people::generate_recruit_candidate(&host().people_host);
        p.set("registry_no", i + 2);
        host().roster.members.push_back(Value(p));
    }
    ASSERT_TRUE(save_game(host()));
    session->start();
    ASSERT_EQ(game().start_up_end(), StartUpEnd::LOADING_SAVED);
    ObjectId staged = 0;
    int frames = 0;
    // Frames that draw little run far ahead of the decode workers the loading waits for.
    while (host().screen_mode == ScreenMode::LOADING && frames < 20000) {
        int shown = 0;
        for (const auto& child : game().children()) {
            auto* canvas = child->as_canvas_layer();
            if (!canvas || child->is_queued_for_deletion() ||
                !child->get_name().starts_with("SafeGameCanvas"))
                continue;
            if (canvas->visible) {
                ++shown;
                EXPECT_NE(child->find_child("LoadingStatusPanel", true), nullptr) << frames;
            } else if (child->find_child("MainMapPart", true)) {
                staged = child->get_child(0)->get_instance_id();
            }
        }
        EXPECT_EQ(shown, 1) << frames;
        session->frames(1);
        ++frames;
    }
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    ASSERT_NE(staged, 0u) << "no main screen was built ahead";
    EXPECT_EQ(game().screen_root()->get_instance_id(), staged);
    session->frames(1);
    Node* canvas = game().screen_root()->get_parent();
    EXPECT_EQ(canvas->get_name(), "SafeGameCanvas");
    EXPECT_TRUE(canvas->as_canvas_layer()->visible);
    EXPECT_EQ(game().find_child("LoadingStatusPanel", true), nullptr);
    for (int64_t no = 1; no <= 9; ++no) EXPECT_NE(game().role_card_for(no), nullptr) << no;
    EXPECT_TRUE(session->visible_text_contains(host().roster.state.get_string("sect_name")));
    // The map still takes taps: a card opens its person.
    std::string why;
    ASSERT_TRUE(session->tap_path(
        game().get_tree()->root()->get_path_to(game().role_card_for(1)->get_node("FullCardHit")),
        why))
        << why;
}

TEST_F(GameHostTest, MonthsRunOnlyWhileTimeRuns) {
    found_sect();
    session->wait(10.05);
    EXPECT_EQ(host().roster.state.get_int("month", 0), 2);
    tap_main(PLAY_PAUSE);
    EXPECT_TRUE(host().user_time_paused);
    session->wait(30);
    EXPECT_EQ(host().roster.state.get_int("month", 0), 2);
    tap_main(PLAY_PAUSE);
    EXPECT_FALSE(host().user_time_paused);
    session->wait(10);
    EXPECT_EQ(host().roster.state.get_int("month", 0), 3);
    // Open dialogs do not stop the clock.
    game().open_settings_dialog();
    session->wait(10);
    EXPECT_EQ(host().roster.state.get_int("month", 0), 4);
}

// A month whose end falls in the frame that brings the main view back (as the save that
// stopped time answers) or in the two after it, where the view finishes its return, ends in
// the frame after those, their time kept: no month is lost or lengthened.
TEST_F(GameHostTest, AMonthsEndWaitsOutTheFramesThatBringTheMainViewBack) {
    found_sect();
    session->wait(1.0);
    const int64_t month = host().roster.state.get_int("month", 0);
    host().month_timer = GAME_SECONDS_PER_MONTH - 0.001;
    game().show_main_screen();  // taken in the next frame, as a save's answer is
    for (int frame = 1; frame <= 3; ++frame) {
        session->frames(1);
        EXPECT_EQ(host().roster.state.get_int("month", 0), month)
            << "not beside the view's return, frame " << frame;
    }
    session->frames(1);
    EXPECT_EQ(host().roster.state.get_int("month", 0), month + 1);
    EXPECT_NEAR(host().month_timer, 4.0 / 60.0 - 0.001, 1e-6);
    // A frame with no such moment ends its month itself.
    host().month_timer = GAME_SECONDS_PER_MONTH - 0.001;
    session->frames(1);
    EXPECT_EQ(host().roster.state.get_int("month", 0), month + 2);
    // Heavy moments one after another hold it a quarter second at most.
    host().month_timer = GAME_SECONDS_PER_MONTH - 0.001;
    int frames = 0;
    while (host().roster.state.get_int("month", 0) == month + 2 && frames < 60) {
        game().show_main_screen();
        session->frames(1);
        ++frames;
    }
    EXPECT_EQ(host().roster.state.get_int("month", 0), month + 3);
    EXPECT_LE(frames, 16);
}

// A button made outside the screen's root, by a service or an effect's own layer, is
// rate-limited and pressed like every other, once; one marked so keeps only the rate limit.
TEST_F(GameHostTest, ButtonsAddedOutsideTheRootAreStillPrepared) {
    found_sect();
    Node* tree_root = session->driver().tree().root();
    auto layer = std::make_unique<Node>("DetachedEffectLayer");
    auto* plain = layer->add_child(std::make_unique<Button>());
    auto* marked = layer->add_child(std::make_unique<TextureButton>());
    marked->set_meta("skip_wuxia_impact", true);
    tree_root->add_child(std::move(layer));
    // Prepared at the end of the frame, after its builder configured it.
    EXPECT_EQ(ui::button_rate_limiter(plain), nullptr);
    session->wait(0.1);
    EXPECT_NE(ui::button_rate_limiter(plain), nullptr);
    EXPECT_NE(ui::button_impact(plain), nullptr);
    EXPECT_NE(ui::button_rate_limiter(marked), nullptr);
    EXPECT_EQ(ui::button_impact(marked), nullptr);
    // Prepared again by a dialog's own pass, it still carries one of each.
    ui::prepare_buttons_in_tree(plain);
    int limiters = 0, impacts = 0;
    for (const auto& c : plain->children()) {
        limiters += dynamic_cast<ui::ButtonClickRateLimiter*>(c.get()) != nullptr;
        impacts += dynamic_cast<ui::ButtonImpactEffect*>(c.get()) != nullptr;
    }
    EXPECT_EQ(limiters, 1);
    EXPECT_EQ(impacts, 1);
}

TEST_F(GameHostTest, QuittingBeforeTheSectIsFoundedWritesNoSave) {
    session->start();
    session->run_until_loaded();
    ASSERT_EQ(host().screen_mode, ScreenMode::NAME_SECT);
    session->back();
    EXPECT_TRUE(session->visible_text_contains("确定要退出《Veltmar》吗？"));
    tap("确定");
    session->frames(30);
    EXPECT_TRUE(session->quit_requested());
    EXPECT_FALSE(std::filesystem::exists(save_file()));
}

TEST_F(GameHostTest, QuittingAFoundedSectSavesIt) {
    found_sect();
    host().roster.state.set("funds", 4321);
    session->back();
    tap("确定");
    session->frames(30);
    EXPECT_TRUE(session->quit_requested());
    session->start();
    EXPECT_EQ(game().start_up_end(), StartUpEnd::LOADING_SAVED);
    session->run_until_loaded();
    EXPECT_EQ(host().screen_mode, ScreenMode::MAIN);
    EXPECT_EQ(host().roster.state.get_int("funds", 0), 4321);
    EXPECT_TRUE(host().autosave_ready);
}

TEST_F(GameHostTest, GoingToTheBackgroundSavesOnlyAReadyGame) {
    session->start();
    session->run_until_loaded();
    session->driver().tree().notify_app_paused();
    session->driver().tree().notify_app_resumed();
    EXPECT_FALSE(std::filesystem::exists(save_file()));
    game().start_game();
    session->settle();
    host().roster.state.set("funds", 2468);
    session->driver().tree().notify_app_paused();
    session->start();
    session->run_until_loaded();
    EXPECT_EQ(host().roster.state.get_int("funds", 0), 2468);
}

TEST_F(GameHostTest, BackCancelsAndClosesDialogsFirst) {
    found_sect();
    game().open_settings_dialog();
    ASSERT_NE(game().settings_dialog(), nullptr);
    session->back();
    session->frames(30);
    EXPECT_EQ(game().settings_dialog(), nullptr);
    EXPECT_FALSE(session->visible_text_contains("确定要退出"));
    session->back();
    tap("取消");
    session->frames(30);
    EXPECT_FALSE(session->quit_requested());
}

TEST_F(GameHostTest, DamagedSaveWithAGoodBackupShowsTheRecoveredTip) {
    found_sect();
    const std::string name = host().roster.leader.get_string("name");
    ASSERT_TRUE(save_game(host()));  // the first save becomes the backup
    session->start();                // settles the host; nothing new is written
    corrupt(save_file());
    session->start();
    EXPECT_EQ(game().start_up_end(), StartUpEnd::LOADING_SAVED);
    session->run_until_loaded();
    EXPECT_EQ(host().screen_mode, ScreenMode::MAIN);
    // Told on the main screen, not under the loading screen that goes with it.
    const auto& tips = game().shown_tips();
    EXPECT_NE(std::find(tips.begin(), tips.end(), RECOVERED_SAVE_TIP), tips.end());
    EXPECT_EQ(host().roster.leader.get_string("name"), name);
}

TEST_F(GameHostTest, UnreadableSaveBlocksWithoutRollingALeader) {
    found_sect();
    ASSERT_TRUE(save_game(host()));
    session->start();
    for (const char* suffix : {"", ".bak", ".tmp", ".legacy"})
        if (std::filesystem::exists(save_file() + suffix)) corrupt(save_file() + suffix);
    session->start();
    ASSERT_EQ(game().start_up_end(), StartUpEnd::BLOCKED);
    EXPECT_TRUE(host().roster.leader.empty());
    EXPECT_FALSE(game().update_enabled());
    EXPECT_TRUE(session->visible_text_contains("存档无法读取"));
    std::ifstream in(save_file(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(200, 'x'));
    tap("退出游戏");
    EXPECT_TRUE(session->quit_requested());
}

TEST_F(GameHostTest, SettingsDialogSendsOnlyRealChanges) {
    found_sect();
    game().open_settings_dialog();
    SettingsDialog* d = game().settings_dialog();
    ASSERT_NE(d, nullptr);
    game().open_settings_dialog();
    EXPECT_EQ(game().settings_dialog(), d);
    int speed_signals = 0;
    d->battle_default_speed_changed.connect([&](int) { ++speed_signals; });
    session->frames(30);
    std::string why;
    ASSERT_TRUE(session->tap_path(d->get_path_to(d->get_node("SpeedButton1")), why) ||
                session->tap_text("1倍", why))
        << why;
    EXPECT_EQ(speed_signals, 0);  // the selected speed again
    ASSERT_TRUE(session->tap_text("3倍", why)) << why;
    EXPECT_EQ(speed_signals, 1);
    EXPECT_EQ(d->battle_default_speed(), 3);
    EXPECT_EQ(game().audio_settings().get_default_battle_speed(), 3.0);
    d->set_battle_default_speed(7);  // out of 1..3: the first speed
    EXPECT_EQ(d->battle_default_speed(), 1);
    d->set_battle_default_speed(3);
    d->music_slider()->set_value(62.5);
    EXPECT_DOUBLE_EQ(game().audio_settings().music_volume_percent(), 62.5);
    EXPECT_TRUE(session->visible_text_contains("63%"));
    d->set_audio_values(10, 20);  // pushed in by the host: no change sent back
    EXPECT_DOUBLE_EQ(game().audio_settings().music_volume_percent(), 62.5);
    EXPECT_EQ(volume_percent_text(-3), "0%");
    EXPECT_EQ(volume_percent_text(100.4), "100%");
}

TEST_F(GameHostTest, DeletingTheSaveStartsOver) {
    found_sect();
    host().roster.state.set("funds", 5);
    host().roster.members.push_back(Value(Dict{{"registry_no", 2}, {"name", "甲"}}));
    ASSERT_TRUE(save_game(host()));
    ASSERT_TRUE(game().delete_save_and_restart());
    EXPECT_EQ(host().screen_mode, ScreenMode::NAME_SECT);
    EXPECT_FALSE(host().autosave_ready);
    EXPECT_FALSE(host().has_loaded_save);
    EXPECT_EQ(host().roster.state.get_int("funds", 0), 100000);
    EXPECT_TRUE(host().roster.members.empty());
    EXPECT_FALSE(host().roster.leader.empty());
    EXPECT_FALSE(std::filesystem::exists(save_file()));
    session->start();
    EXPECT_EQ(game().start_up_end(), StartUpEnd::LOADING_NEW);
}

// Deleted through the settings and founded again, the new sect's screen shows nothing of the
// old one: the power figure stands at the lone leader's power at once (no roll from the old
// figure), and no refresh, level-up or queue of the old sect is left to run.
TEST_F(GameHostTest, AFoundingAfterADeleteShowsNothingOfTheDeletedSect) {
    found_sect();
    main_screen::MainScreen& screen = game().main_screen();
    ASSERT_TRUE(session->set_value("made_members", Value(int64_t{60})));
    game().refresh_resource_hud();
    session->wait(6.0);  // the figure rolls up to the sect's
    ASSERT_NE(screen.battle_power_label(), nullptr);
    const std::string old_figure = screen.battle_power_label()->get_text();
    // A month's upkeep under way when the save goes.
    screen.mark_month_passed();
    session->frames(1);
    tap_main("SettingsButton");
    session->frames(2);
    tap("删档重玩");
    session->frames(2);
    tap("确定");
    session->frames(30);
    ASSERT_EQ(host().screen_mode, ScreenMode::NAME_SECT);
    tap("开始游戏");
    session->settle();
    session->frames(3);
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    Label* power = screen.battle_power_label();
    ASSERT_NE(power, nullptr);
    const int64_t lone = screen.sect_power_total();
    EXPECT_EQ(power->get_text(), NumberFormatter::compact(lone)) << "was " << old_figure;
    EXPECT_NE(old_figure, power->get_text());
    EXPECT_EQ(screen.power_motion().displayed(), lone);
    EXPECT_FALSE(screen.power_motion().rolling());
    EXPECT_EQ(screen.role_card_count(), 1u);
}

// The question before a delete is the settings' secondary popup at its own height, not the
// shared confirm that grows with its text; 取消 leaves the sect as it was.
TEST_F(GameHostTest, TheDeleteQuestionIsASecondaryPopupOfItsOwnHeight) {
    found_sect();
    tap_main("SettingsButton");
    session->frames(2);
    tap("删档重玩");
    session->frames(30);
    auto* popup = dynamic_cast<ui::SecondaryPopup*>(game().dialogs().dialog("notice_dialog"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->get_name(), "DeleteSaveSecondaryDialog");
    EXPECT_EQ(popup->title(), "删档重玩");
    ASSERT_NE(popup->title_label(), nullptr);
    EXPECT_EQ(popup->title_label()->get_text(), "删档重玩");
    ASSERT_NE(popup->content_root(), nullptr);
    EXPECT_FLOAT_EQ(popup->content_root()->get_size().y, 205.0f);
    // Every part of the popup stays inside its frame.
    const Rect2 frame = popup->get_global_rect();
    for (const char* name : {"BodyLabel", "ConfirmButton", "CancelButton"}) {
        auto* part = popup->content_root()->find_child_as<Control>(name);
        ASSERT_NE(part, nullptr) << name;
        const Rect2 r = part->get_global_rect();
        EXPECT_GE(r.position.y, frame.position.y) << name;
        EXPECT_LE(r.position.y + r.size.y, frame.position.y + frame.size.y) << name;
    }
    tap("取消");
    session->frames(30);
    EXPECT_EQ(game().dialogs().dialog("notice_dialog"), nullptr);
    EXPECT_EQ(host().screen_mode, ScreenMode::MAIN);
}

// An autosave copies the game as its frame leaves it, the month clock moved: a save whose
// copy outruns its budget is finished in frames of no time after that frame, so one that fits
// must copy the same month timer (else a replay on a busy machine reads back another save).
TEST_F(GameHostTest, AnAutosaveCopiesTheMonthTimerItsFrameEndsWith) {
    found_sect();
    session->wait(1.0);
    ASSERT_FALSE(world_time_stopped(host()));
    host().roster.state.set("funds", host().roster.state.get_int("funds", 0) + 1);
    double live = -1.0;
    for (int i = 0; i < 600 && live < 0.0; ++i) {
        session->frames(1);
        if (host().persistence.autosave_worker) live = host().month_timer;
    }
    // On a loaded machine the copy may be spread and written between two looks: the frame it
    // was made in is then unknown, and there is nothing to compare.
    if (live < 0.0) GTEST_SKIP() << "no autosave worker was seen at a frame's end";
    finish_gameplay_autosave(host(), true);
    AuthenticatedSave reader(platform::real_file_system());
    reader.set_user_root(platform::user_dir());
    const Dict saved = reader.read_save(host().save_path);
    ASSERT_FALSE(saved.empty()) << reader.error;
    EXPECT_EQ(saved.get_dict("state").get_int("funds", -1),
              host().roster.state.get_int("funds", -2));
    EXPECT_DOUBLE_EQ(saved.get_float("month_timer", -1.0), live);
}

TEST_F(GameHostTest, ARewardFlightStopsTheMonthClockUntilItLands) {
    found_sect();
    int dismissed = 0;
    ui::SettlementLauncher& launcher = game().settlement_launcher();
    ui::SettlementDialog* screen = launcher.open_reward_settlement(
        Dict{{"funds", 1200}, {"martial_exp", 40}}, [&] { ++dismissed; });
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(game().dialogs().dialog("settlement_dialog"), screen);
    for (Control* cell : screen->reward_cells()) {  // art we lack: give the icons pixels
        auto* icon = cell->get_node_as<TextureRect>("Icon");
        if (icon && !icon->texture)
            icon->set_texture(Texture::create(Image::create(8, 8, Color(1, 1, 1, 1)), "icon"));
    }
    // An open result screen is a dialog, and dialogs do not stop the clock.
    const double opened_at = host().month_timer;
    session->wait(1.5);
    EXPECT_GT(host().month_timer, opened_at + 1.0);
    EXPECT_FALSE(world_time_stopped(host()));

    // The back request dismisses the screen and its rewards take off.
    session->back();
    EXPECT_EQ(launcher.settlement_dialog(), nullptr);
    EXPECT_EQ(dismissed, 1);
    ASSERT_TRUE(game().reward_flight_active());
    EXPECT_TRUE(host().reward_flight_active);
    EXPECT_TRUE(host().is_time_paused);
    EXPECT_EQ(game().dialogs().depth(), 0);
    const double flying_at = host().month_timer;
    const int64_t day = host().roster.state.get_int("day", 0);
    session->wait(0.4);
    EXPECT_DOUBLE_EQ(host().month_timer, flying_at);
    EXPECT_EQ(host().roster.state.get_int("day", 0), day);
    // Back during the flight is held: no quit question over flying icons.
    session->back();
    EXPECT_FALSE(session->visible_text_contains(QUIT_CONFIRM_TEXT));

    session->wait(1.5);  // every icon has landed
    EXPECT_FALSE(game().reward_flight_active());
    EXPECT_FALSE(host().is_time_paused);
    EXPECT_EQ(launcher.flight().layer(), nullptr);
    session->wait(1.0);
    EXPECT_GT(host().month_timer, flying_at + 0.9);
    EXPECT_EQ(dismissed, 1);
    // The player's pause still holds on its own.
    tap_main(PLAY_PAUSE);
    EXPECT_TRUE(host().is_time_paused);
}

TEST_F(GameHostTest, ABackRequestLeavesAResultScreenThatNeedsAnAction) {
    found_sect();
    ui::SettlementLauncher& launcher = game().settlement_launcher();
    ui::SettlementDialog* held = launcher.open_settlement_dialog(Dict{{"requires_action", true}});
    ASSERT_NE(held, nullptr);
    session->wait(1.5);
    session->back();
    EXPECT_EQ(launcher.settlement_dialog(), held);
    EXPECT_FALSE(session->visible_text_contains(QUIT_CONFIRM_TEXT));
    EXPECT_FALSE(game().reward_flight_active());
}

// A back request that comes while a change waits for its save waits with it, as a tap does:
// what it would close may yet be put back.
TEST_F(GameHostTest, ABackRequestWaitsForAChangeWaitingForItsSave) {
    found_sect();
    host().autosave_ready = true;
    game().open_settings_dialog();
    session->frames(2);
    ASSERT_NE(game().settings_dialog(), nullptr);
    std::vector<bool> answers;
    host().roster.state.set("funds", host().roster.state.get_int("funds") + 1);
    save_in_background(host(), {}, [&answers](bool saved) { answers.push_back(saved); });
    session->driver().tree().request_back();
    session->driver().undrawn_frame(false);  // not settled first, as a window's frame
    EXPECT_TRUE(answers.empty());
    EXPECT_NE(game().settings_dialog(), nullptr) << "the request waits";
    session->frames(30);
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(game().settings_dialog(), nullptr);
}

TEST_F(GameHostTest, ASaveFailureIsToldInTheTipBoxAboveAResultScreen) {
    auto tip_texts = [](Node* parent) {
        std::vector<std::string> out;
        for (const auto& child : parent->children())
            if (child->get_name() == "SmallTipBox" && !child->is_queued_for_deletion())
                if (auto* l = child->get_node_as<Label>("Frame/Content/Prefix"))
                    out.push_back(l->get_text());
        return out;
    };
    found_sect();
    ui::SettlementDialog* screen =
        game().settlement_launcher().open_reward_settlement(Dict{{"funds", 10}});
    ASSERT_NE(screen, nullptr);
    Node* result_canvas = screen->get_parent();
    ASSERT_NE(result_canvas, nullptr);
    // A file where the save's folder should be: the write cannot succeed.
    const auto blocker = dir / "not_a_folder";
    std::ofstream(blocker) << "x";
    host().save_path = (blocker / "autosave.dat").string();
    EXPECT_FALSE(save_game(host()));
    const std::string reason = save_failure_reason(host());
    ASSERT_FALSE(reason.empty());
    // The tip goes above the result screen, in the save colour (lightened to read on the
    // band), and nowhere else.
    std::vector<std::string> shown = tip_texts(result_canvas);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(tip_texts(game().dialogs().root_layer()).size() > 0);
    EXPECT_EQ(game().shown_tips().back(), shown[0]);
    Node* tip = result_canvas->get_node("SmallTipBox");
    auto* label = tip->get_node_as<Label>("Frame/Content/Prefix");
    EXPECT_EQ(label->get_theme_color("font_color"),
              ui::tip_text_color(Color::from_html(SAVE_TIP_COLOUR)));
    // Once told, a second failure stays quiet.
    EXPECT_FALSE(save_game(host()));
    EXPECT_EQ(tip_texts(result_canvas).size(), 1u);
    // A tip in no colour is in ink (drawn light over the dark band, as every dark ink is),
    // on the root layer once the screen has gone.
    game().settlement_launcher().close_settlement_dialog();
    session->frames(1);
    game().show_small_tip("提示");
    std::vector<std::string> on_root = tip_texts(game().dialogs().root_layer());
    ASSERT_EQ(on_root.size(), 1u);
    EXPECT_EQ(on_root[0], "提示");
    EXPECT_EQ(game()
                  .dialogs()
                  .root_layer()
                  ->get_node("SmallTipBox")
                  ->get_node_as<Label>("Frame/Content/Prefix")
                  ->get_theme_color("font_color"),
              ui::tip_text_color(Color::from_html(TIP_INK_COLOUR)));
    session->wait(2.5);
    EXPECT_TRUE(tip_texts(game().dialogs().root_layer()).empty());
}

TEST_F(GameHostTest, TouchesPanTheMainMapAndTapsStillReachButtons) {
    found_sect();
    session->frames(1);
    ASSERT_NE(game().current_surface(), nullptr);
    EXPECT_EQ(game().current_surface(), game().main_screen().map_layer());
    GuiInput& gui = session->driver().tree().gui();
    // A one-finger drag over the map moves it and presses nothing.
    const Vector2 offset = game().main_screen().map_offset();
    const Vector2 from{375, 700};
    gui.dispatch(InputEvent::touch(from, true));
    gui.dispatch(InputEvent::touch_drag(from + Vector2{40, 30}, {40, 30}));
    gui.dispatch(InputEvent::touch(from + Vector2{40, 30}, false));
    EXPECT_TRUE(game().touch_camera().points().empty());
    EXPECT_NE(game().main_screen().map_offset(), offset);
    EXPECT_FALSE(host().user_time_paused);
    // A touch tap on the play/pause button comes back as a click.
    BaseButton* pause = game().main_screen().time_play_pause_button();
    ASSERT_NE(pause, nullptr);
    const Vector2 at = pause->get_global_rect().center();
    gui.dispatch(InputEvent::touch(at, true));
    gui.dispatch(InputEvent::touch(at, false));
    session->frames(2);
    EXPECT_TRUE(host().user_time_paused);
    // An open dialog takes the map away from the camera.
    game().open_settings_dialog();
    EXPECT_EQ(game().current_surface(), nullptr);
}

TEST_F(GameHostTest, TheMainScreenFollowsTheMonthsAndTheSectHome) {
    found_sect();
    open_all_features();
    main_screen::MainScreen& screen = game().main_screen();
    ASSERT_NE(screen.time_date_label(), nullptr);
    EXPECT_EQ(game().view(), main_screen::MainView::MAIN);
    Label* funds = screen.resource_label("funds");
    ASSERT_NE(funds, nullptr);
    host().roster.state.set("funds", 4321);
    host().sect_host.refresh_resource_hud();  // the sect rules' hook reaches the bar
    EXPECT_NE(funds->get_text().find("4321"), std::string::npos) << funds->get_text();
    session->wait(10.1);
    EXPECT_NE(screen.time_date_label()->get_text().find("修仙历0年2月"), std::string::npos);

    // The sect home and back: the cached map returns, and the host's root is the shown one.
    game().show_sect_home_screen();
    session->frames(2);
    EXPECT_EQ(host().screen_mode, ScreenMode::SECT_HOME);
    EXPECT_TRUE(screen.has_parked_screen());
    session->back();
    session->frames(2);
    EXPECT_EQ(host().screen_mode, ScreenMode::MAIN);
    ASSERT_NE(game().screen_root(), nullptr);
    EXPECT_EQ(game().screen_root(), screen.root_layer());
    EXPECT_TRUE(game().screen_root()->is_visible_in_tree());
    // The map parked where it stood comes back as the one screen, under its own name.
    int canvases = 0;
    for (const auto& child : game().children()) {
        EXPECT_NE(child->get_name(), "ParkedMainCanvas");
        canvases += child->get_name() == "SafeGameCanvas";
    }
    EXPECT_EQ(canvases, 1);
    EXPECT_EQ(game().screen_root()->get_parent()->get_name(), "SafeGameCanvas");
    // The decorative nodes survive every root clear.
    for (const char* name : {"MainScreenFlyingRoles", "MainAmbientParticles"})
        EXPECT_NE(game().find_child(name, true), nullptr) << name;
    // A back request on the main screen asks before quitting, it does not quit at once.
    session->back();
    EXPECT_TRUE(session->visible_text_contains(QUIT_CONFIRM_TEXT));
    EXPECT_FALSE(session->quit_requested());
}

// A reload builds the main screen ahead, under the loading screen, and shows it at the
// hand-over: its cards read as those of a reload built in place, and every button of it is
// prepared (its click rate limit) as there.
TEST_F(GameHostTest, AReloadShowsTheSameCardsAndPreparesTheButtonsOfTheViewBuiltAhead) {
    found_sect();
    open_all_features();
    session->set_value("made_members", Value(int64_t{12}));
    session->settle();
    session->frames(10);
    shell::save_game(host());
    struct Shown {
        std::map<int64_t, std::string> cards;
        std::vector<std::string> unprepared;
    };
    auto shown = [&] {
        Shown now;
        EXPECT_EQ(host().screen_mode, ScreenMode::MAIN);
        std::vector<Dict> persons{host().roster.leader};
        for (const Value& m : host().roster.members) persons.push_back(m.as_dict());
        for (const Dict& p : persons) {
            const int64_t no = p.get_int("registry_no", -1);
            Control* card = game().main_screen().role_card(no);
            auto* words = card ? card->get_node_as<Label>("CharacterPreview/RoleLabel") : nullptr;
            now.cards[no] = words ? words->get_text() : "(none)";
        }
        ui::walk_tree(game().screen_root(), [&](Node* n) {
            auto* b = dynamic_cast<BaseButton*>(n);
            if (b && !ui::meta_flag(b, ui::SKIP_CLICK_RATE_LIMIT) && !ui::button_rate_limiter(b))
                now.unprepared.push_back(b->get_path());
        });
        return now;
    };
    session->stop();
    session->load_in_background = true;
    session->start(true);
    session->run_until_loaded();
    session->load_in_background = false;
    session->frames(5);
    const Shown ahead = shown();
    // The same sect's screen built again in place.
    game().show_main_screen();
    session->frames(5);
    const Shown in_place = shown();
    ASSERT_EQ(in_place.cards.size(), 13u);
    for (const auto& [no, words] : in_place.cards) EXPECT_NE(words, "(none)") << "card " << no;
    EXPECT_EQ(ahead.cards, in_place.cards);
    EXPECT_EQ(ahead.unprepared, in_place.unprepared);
    EXPECT_TRUE(ahead.unprepared.empty()) << ahead.unprepared.front();
}

TEST_F(GameHostTest, TheSectNameEditAsksForTheTitleAndLimitAndRebuildsTheMap) {
    found_sect();
    std::string title;
    int limit = 0;
    game().name_edit_opener = [&](const std::string& t, const std::string& current, int max,
                                  std::function<void(const std::string&)> done) {
        title = t;
        limit = max;
        EXPECT_EQ(current, host().roster.state.get_string("sect_name"));
        done("太虚宗");
    };
    tap_main("EditNameButton");
    EXPECT_EQ(title, "修改宗门名");
    EXPECT_EQ(limit, 10);
    EXPECT_EQ(host().roster.state.get_string("sect_name"), "太虚宗");
    EXPECT_TRUE(session->visible_text_contains("太虚宗"));
}

TEST_F(GameHostTest, TheYearEndBulletinAndTheFacilityCacheGoThroughTheHost) {
    found_sect();
    host().roster.state.set("annual_spirit_income", 5000);
    host().sect_host.queue_annual_bulletin(1200);
    ASSERT_EQ(host().roster.state.get_array("annual_bulletins").size(), 1u);
    session->frames(2);
    EXPECT_NE(game().get_node("AnnualBulletin"), nullptr);

    const Dict facilities = host().roster.state.get_dict("facilities");
    const int64_t before = host().people_host.department_exp_bonus("掌门峰");
    Dict raised = facilities.duplicate(true);
    for (const std::string& id : raised.keys()) raised.set(id, 50);
    host().roster.state.set("facilities", Value(raised));
    // Cached until the progress caches are reset.
    EXPECT_EQ(host().people_host.department_exp_bonus("掌门峰"), before);
    reset_progress_calculation_caches(host());
    EXPECT_GT(host().people_host.department_exp_bonus("掌门峰"), before);
}

TEST_F(GameHostTest, FeaturesOpenOnlyThroughTheRegistry) {
    found_sect();
    game().open_feature("settings_dialog");
    EXPECT_NE(game().settings_dialog(), nullptr);
    session->back();
    session->frames(30);
    ASSERT_EQ(game().settings_dialog(), nullptr);

    // A sect-home building of the facilities feature: its view is counted and saved.
    std::filesystem::remove(save_file());
    game().open_feature("CaveWorld");
    EXPECT_EQ(host().roster.state.get_dict("task_metrics").get_int("cave_views"), 1);
    EXPECT_TRUE(std::filesystem::exists(save_file()));
    EXPECT_EQ(game().dialogs().depth(), 1) << "the cave world holds one pause level";
    session->back();
    session->frames(30);
    EXPECT_EQ(game().dialogs().depth(), 0);

    // A feature no module opens does nothing.
    const Dict before = host().roster.state.duplicate(true);
    game().open_feature("no_such_feature");
    EXPECT_EQ(host().roster.state, before);
    EXPECT_EQ(game().dialogs().depth(), 0);
}

// Every control that names a feature either opens a registered one or shows greyed.
TEST_F(GameHostTest, ControlsOfUnbuiltFeaturesShowGreyed) {
    found_sect();
    open_all_features();
    std::vector<std::pair<std::string, std::string>> controls;  // path, feature id
    for (const main_screen::SideShortcut& s : main_screen::side_shortcuts())
        controls.emplace_back(s.node, *s.feature ? s.feature : "settings_dialog");
    for (const main_screen::BottomTab& t : main_screen::bottom_tabs())
        if (std::string_view(t.node) != "SectButton" && std::string_view(t.node) != "XunyuanButton")
            controls.emplace_back(std::string("BottomTabs/") + t.node, t.feature);
    auto check = [this](const std::string& path, const std::string& feature) {
        auto* button = dynamic_cast<BaseButton*>(game().main_screen_control(path));
        ASSERT_NE(button, nullptr) << path;
        const bool opens = feature_opens(feature);
        EXPECT_EQ(button->is_disabled(), !opens) << path << " (" << feature << ")";
        EXPECT_EQ(button->modulate == Color(1, 1, 1, 1), opens) << path;
    };
    for (const auto& [path, feature] : controls)
        if (feature != "batch") check(path, feature);
    // The batch shortcut waits, greyed, until somebody is ready to break through.
    auto* batch =
        dynamic_cast<BaseButton*>(game().main_screen_control("BatchBreakthroughShortcutButton"));
    ASSERT_NE(batch, nullptr);
    EXPECT_TRUE(batch->is_disabled());
    EXPECT_EQ(batch->modulate, Color::from_html("#777777"));
    EXPECT_TRUE(feature_opens("warehouse"));
    // Nor does a leader at a gate count: the batch never lists the sect's strongest.
    host().roster.leader.set("martial_exp", int64_t{100000000});
    session->wait(1.2);
    EXPECT_TRUE(batch->is_disabled());
    EXPECT_EQ(batch->modulate, Color::from_html("#777777"));

    game().show_sect_home_screen();
    session->frames(2);
    for (const char* building : {"CaveWorld", "SpiritProduct", "ForgePavilion", "AlchemyPavilion"})
        check(std::string("Buildings/") + building + "/BuildingButton", building);
    EXPECT_TRUE(feature_opens("CaveWorld"));
}

TEST(PlayScriptDrag, TakesFourPointsAndOptionalSteps) {
    PlayScript ok = parse_play_script("drag 1 2 3.5 4\ndrag 0 0 10 10 3\n");
    ASSERT_TRUE(ok.ok) << ok.reason;
    ASSERT_EQ(ok.commands.size(), 2u);
    EXPECT_EQ(ok.commands[0].op, PlayOp::DRAG);
    EXPECT_EQ(ok.commands[0].value.as_array().get_float(2), 3.5);
    EXPECT_EQ(ok.commands[0].frames, 8);
    EXPECT_EQ(ok.commands[1].frames, 3);
    for (const char* bad : {"drag 1 2 3", "drag 1 2 x 4", "drag 1 2 3 4 0", "drag 1 2 3 4 5 6"})
        EXPECT_FALSE(parse_play_script(bad).ok) << bad;
}

TEST_F(GameHostTest, FeatureTexturesAreCachedFirstInFirstOut) {
    session->start();
    HostAssets& assets = game().assets();
    for (int i = 0; i < 129; ++i)
        ASSERT_TRUE(image_write_png(Image::create(2, 2, Color(1, 0, 0, 1)),
                                    (dir / ("t" + std::to_string(i) + ".png")).string()));
    ASSERT_NE(assets.cached_feature_texture("user://t0.png"), nullptr);
    for (int i = 1; i < 128; ++i)
        assets.cached_feature_texture("user://t" + std::to_string(i) + ".png");
    assets.cached_feature_texture("user://t0.png");  // a hit does not refresh it
    assets.cached_feature_texture("user://t128.png");
    EXPECT_FALSE(assets.feature_texture_cache().has("user://t0.png"));
    EXPECT_TRUE(assets.feature_texture_cache().has("user://t1.png"));
    EXPECT_EQ(assets.feature_texture_cache().size(), 128u);
    EXPECT_EQ(assets.cached_feature_texture("user://missing.png"), nullptr);

    // The loading's preloads stop at their budget: one more is not decoded at all, while a
    // screen asking for it still gets it.
    assets.feature_texture_cache().clear();
    const int side = 1024;  // 4 MiB of pixels each
    const int fit = static_cast<int>(PRELOADED_TEXTURE_BYTES / (size_t{side} * side * 4));
    for (int i = 0; i <= fit; ++i)
        ASSERT_TRUE(image_write_png(Image::create(side, side, Color(0, 0, 1, 1)),
                                    (dir / ("big" + std::to_string(i) + ".png")).string()));
    const size_t alive = live_texture_bytes();
    for (int i = 0; i < fit; ++i)
        EXPECT_NE(assets.preload_texture("user://big" + std::to_string(i) + ".png"), nullptr) << i;
    const std::string past = "user://big" + std::to_string(fit) + ".png";
    EXPECT_EQ(assets.preload_texture(past), nullptr);
    EXPECT_LE(live_texture_bytes() - alive, PRELOADED_TEXTURE_BYTES);
    EXPECT_NE(assets.cached_feature_texture(past), nullptr);

    // An image inside the user folder opens by its absolute path; one elsewhere does not.
    EXPECT_NE(load_image_texture((dir / "t5.png").string()), nullptr);
    auto outside = std::filesystem::temp_directory_path() / "veltmar-outside-image.png";
    ASSERT_TRUE(image_write_png(Image::create(2, 2), outside.string()));
    EXPECT_EQ(load_image_texture(outside.string()), nullptr);
    std::filesystem::remove(outside);
    // Layouts: a missing one is not remembered; a present one is kept.
    EXPECT_EQ(assets.feature_scene("scenes/no_such_screen"), nullptr);
    EXPECT_NE(assets.feature_scene("scenes/settings_dialog"), nullptr);
    EXPECT_EQ(assets.feature_scene_cache().count("scenes/settings_dialog"), 1u);
}

TEST_F(GameHostTest, ConfirmingADrawnNameStoresItAndRebuildsTheMainScreen) {
    found_sect();
    GameHost& game = session->game();
    const std::string before = game.host().roster.state.get_string("sect_name");

    std::string why;
    ASSERT_TRUE(session->tap_path("EditNameButton", why)) << why;
    session->frames(2);
    Node* dialog = game.dialogs().dialog("edit_name_dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(game.dialogs().depth(), 1);
    EXPECT_TRUE(session->visible_text_contains("修改宗门名"));
    auto* input = dynamic_cast<LineEdit*>(dialog->find_child("NameInput", true));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->get_text(), before);

    tap("随机");
    session->wait(0.25);  // past the buttons' rate limit
    const std::string drawn = input->get_text();
    EXPECT_NE(drawn, before);
    tap("确定");
    session->frames(2);
    EXPECT_EQ(game.host().roster.state.get_string("sect_name"), drawn);
    EXPECT_EQ(game.dialogs().dialog("edit_name_dialog"), nullptr);
    EXPECT_EQ(game.dialogs().depth(), 0);
    EXPECT_TRUE(session->visible_text_contains(drawn));
}

}  // namespace
}  // namespace veltmar::shell

namespace veltmar::shell {
namespace {

// A command that cannot run fails the run and is counted in its closing line.
// A step that runs frames lets the loading finish, however slow the machine: the script's
// next check finds the naming screen.
TEST_F(GameHostTest, AFailedCommandCountsInTheClosingLine) {
    session->start();
    PlayScript script = parse_play_script(
        "frames 2\ntap NoSuchButton\ntap_text 没有这个按钮\nexpect screen_mode == \"NAME_SECT\"\n");
    ASSERT_TRUE(script.ok) << script.reason;
    PlayResult r = session->play(script);
    EXPECT_EQ(r.exit_code(), 1);
    EXPECT_EQ(r.closing_line(), "1 passed, 2 failed");
}

// A text looked for as absent fails the run when it is on screen.
TEST_F(GameHostTest, ExpectNoTextFailsOnAVisibleText) {
    session->start();
    PlayScript script = parse_play_script(
        "wait 2\nexpect_text 开始游戏\nexpect_no_text 开始游戏\nexpect_no_text {actor}\n");
    ASSERT_TRUE(script.ok) << script.reason;
    EXPECT_FALSE(parse_play_script("expect_no_text\n").ok);
    PlayResult r = session->play(script);
    EXPECT_EQ(r.closing_line(), "2 passed, 1 failed");
}

// The longest frame is read from the last frame check on against the runner's one bound, and
// a failing check names the step the frame fell in: a long frame planted in a tap is caught
// there, and the check after it sees none since. (Any frame takes more than a nanosecond of
// CPU.)
TEST_F(GameHostTest, FrameChecksReadTheLongestFrameSinceTheLastAndNameItsStep) {
    session->start();
    EXPECT_FALSE(parse_play_script("expect frame_ms_max < 16.7\n").ok);
    EXPECT_FALSE(parse_play_script("expect frame_ms_max <= 16.7\n").ok);
    PlayScript script = parse_play_script(
        "expect frame_ms_max\nwait 2\ntap_text 开始游戏\nexpect frame_ms_max\n"
        "expect frame_ms_max\n");
    ASSERT_TRUE(script.ok) << script.reason;
    GameSession::plant_long_frame(GROSS_FRAME_MS + 10);
    testing::internal::CaptureStdout();
    PlayResult r = session->play(script);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.closing_line(), "2 passed, 1 failed");
    EXPECT_NE(printed.find("FAIL line 4: expect frame_ms_max < "), std::string::npos) << printed;
    EXPECT_NE(printed.find("in line 3: tap_text 开始游戏)"), std::string::npos) << printed;

    // The first check sees no frame of the long tap to come; the third none since the second.
    // (A long frame, not a bound of no time: a few short frames can read no user time at all,
    // the kernel splitting the thread's time by its clock ticks.)
    script = parse_play_script(
        "expect frame_ms_max\ntap 40 40\nexpect frame_ms_max\nexpect frame_ms_max\n");
    ASSERT_TRUE(script.ok) << script.reason;
    GameSession::plant_long_frame(GROSS_FRAME_MS + 10);
    testing::internal::CaptureStdout();
    r = session->play(script);
    const std::string second = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.closing_line(), "2 passed, 1 failed");
    EXPECT_NE(second.find("FAIL line 3: expect frame_ms_max < "), std::string::npos) << second;
    EXPECT_NE(second.find("in line 2: tap 40 40)"), std::string::npos) << second;
}

// A screen held until drawn ahead shows before a script's next input or frame of time, in
// frames in which no time passes: a script taps only what the window would show.
TEST_F(GameHostTest, AScriptGoesOnOnceAHeldScreenShowsWithNoTimePassing) {
    session->start();
    session->wait(2);
    SceneTree& tree = session->driver().tree();
    auto* held = tree.current_scene()->create_named<Label>("HeldNotice", "稍候片刻");
    held->set_rect({100, 400, 400, 60});
    tree.ahead().hold_until_drawn(held);
    ASSERT_TRUE(tree.holds_frames());
    const double elapsed = tree.elapsed_time();
    session->settle();
    EXPECT_FALSE(tree.holds_frames());
    EXPECT_EQ(tree.elapsed_time(), elapsed);
}

}  // namespace
}  // namespace veltmar::shell
