#pragma once

// A headless game session in a user folder of its own, removed afterwards. The folder's name
// carries the test's tag, the process and the test, so parallel runs never share a save.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/record_io.h"
#include "engine/headless_driver.h"
#include "engine/render/asset_path.h"
#include "platform/fault_file_system.h"
#include "platform/folders.h"
#include "shell/authenticated_save.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "shell/settings_dialog.h"
#include "tasks/feature_unlock_rules.h"
#include "ui/secondary_popup.h"
#include "ui/text_styling.h"
#include "ui/ui_effects.h"

namespace veltmar::game_test {

class GameHostFixture : public ::testing::Test {
  protected:
    // `tag` names the folder; without `open_session` the test makes the session itself.
    explicit GameHostFixture(const std::string& tag, bool open_session = true) {
        dir = std::filesystem::temp_directory_path() /
              ("veltmar-" + tag + "-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        shell::use_fresh_user_folder(dir);
        if (open_session)
            session = std::make_unique<shell::GameSession>(std::vector<std::string>{});
    }
    ~GameHostFixture() override {
        session.reset();
        ui::set_ui_effects_override(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    shell::GameHost& game() { return session->game(); }
    Host& host() { return game().host(); }

    // Loads and founds a new sect, up to the main screen. The tutorial's lessons are
    // switched off, as the player's skip-all does, so that taps reach the screens; the
    // guide's own tests call `enable_tutorials`.
    void start_new_game() {
        session->start();
        session->run_until_loaded();
        game().start_game();
        session->settle();
        skip_tutorials();
    }
    // The same, checking the naming screen and the main screen on the way.
    void found_sect() {
        session->start();
        session->run_until_loaded();
        ASSERT_EQ(host().screen_mode, ScreenMode::NAME_SECT);
        game().start_game();
        session->settle();
        ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
        skip_tutorials();
    }
    void skip_tutorials() { host().roster.state.set("tutorials_skipped_all", true); }
    void enable_tutorials() { host().roster.state.erase("tutorials_skipped_all"); }

    // A button's caption (its `Label`) reads at a size a small window shows, keeps `margin`
    // inside the button's sides, and with the caption hidden the picture under its words is
    // the button's plain fill (nothing bright: no curl or rim of the art under the words).
    void expect_caption_clear(Control* button, float margin) {
        ASSERT_NE(button, nullptr);
        auto* label = button->get_node_as<Label>("Label");
        ASSERT_NE(label, nullptr) << button->get_name();
        const int size = label->get_theme_font_size("font_size");
        EXPECT_GE(size, 20) << button->get_name();
        const float text = ui::text_width_for_font(label->get_text(), size) +
                           2.0f * label->get_theme_constant("outline_size");
        const Rect2 r = label->get_rect();
        const float left = r.center().x - text / 2, right = r.center().x + text / 2;
        EXPECT_GE(left, margin) << button->get_name() << " left";
        EXPECT_LE(right, button->get_size().x - margin) << button->get_name() << " right";
        label->hide();
        session->frames(1);
        const Image shot = session->capture_image();
        label->show();
        const Transform2D to_canvas = button->get_global_transform();
        const Vector2 a = to_canvas.xform(Vector2{left, r.center().y - size * 0.5f});
        const Vector2 b = to_canvas.xform(Vector2{right, r.center().y + size * 0.5f});
        int bright = 0;
        for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
            for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x) {
                const uint8_t* p = shot.pixel(x, y);
                if (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2] > 170.0f) ++bright;
            }
        EXPECT_EQ(bright, 0) << button->get_name() << ": art drawn under the words";
    }

    // Every month-locked feature presented, as a sect well into the game has them; a new
    // sect has them all locked.
    void open_all_features() {
        host().roster.state.set(tasks::FEATURE_UNLOCK_SEEN_KEY, tasks::all_feature_ids());
        game().refresh_feature_unlocks(-1);
    }

    // Every later write of the save fails on its rename (as a disk error would), until
    // `mend_saves`: what a failed save puts back shows through the screens.
    void fail_saves() {
        shell::finish_gameplay_autosave(host(), true);  // the worker holds the store it replaces
        save_faults = std::make_unique<platform::FaultFileSystem>();
        save_faults->fail(platform::FileOp::Rename, EIO);
        auto store = std::make_unique<shell::AuthenticatedSave>(*save_faults);
        store->set_user_root(platform::user_dir());
        host().persistence.protected_save = std::move(store);
    }
    void mend_saves() {
        shell::finish_gameplay_autosave(host(), true);
        if (save_faults) save_faults->clear_faults();
    }
    // Frames until no change waits for its save (its answer given), then one more.
    void frames_until_saved() {
        session->settle();
        session->frames(1);
    }

    // A tap saved off its frame, and the game ended right after it, as a quit signal or a
    // kill ends it in a window. `arrange` brings a fresh game up to the tap (a session is
    // made for each run), `tap` makes it, and `effect` reads what the tap changes from a
    // save's payload. A first run plays the tap to its answer: what it did then is the whole
    // change. Each moment then ends a run: a quit `quit_after` frames of window time after
    // the tap (none waiting for the save worker first), or (-1) a kill the moment the save
    // file first holds a change. Reopened, the change is wholly there or wholly absent.
    void expect_saved_whole(const std::function<void()>& arrange, const std::function<void()>& tap,
                            const std::function<Value(const Dict& payload)>& effect,
                            const std::vector<int>& moments) {
        auto fresh = [this] {
            session.reset();
            shell::use_fresh_user_folder(dir);
            session = std::make_unique<shell::GameSession>(std::vector<std::string>{});
            session->seed = 85;  // each run the same game
        };
        auto window_frame = [this] {
            session->driver().tree().step(session->driver().frame_step());
        };
        auto up_to_the_tap = [&](Value& before) {
            fresh();
            ASSERT_NO_FATAL_FAILURE(arrange());
            host().autosave_ready = true;
            ASSERT_TRUE(shell::save_game(host()));
            before = effect(shell::game_save_payload(host(), true));
            ASSERT_NO_FATAL_FAILURE(tap());
        };
        Value before, whole;
        ASSERT_NO_FATAL_FAILURE(up_to_the_tap(before));
        frames_until_saved();
        whole = effect(shell::game_save_payload(host(), true));
        ASSERT_FALSE(whole == before) << "the tap changed nothing: " << to_json(before);
        session.reset();
        for (const int quit_after : moments) {
            SCOPED_TRACE(quit_after < 0
                             ? std::string("a kill once written")
                             : "a quit " + std::to_string(quit_after) + " frames after the tap");
            Value before_this, found;
            ASSERT_NO_FATAL_FAILURE(up_to_the_tap(before_this));
            ASSERT_TRUE(before_this == before) << "the same game each run";
            if (quit_after >= 0) {
                for (int i = 0; i < quit_after; ++i) window_frame();
                ASSERT_TRUE(game().save_on_close());
                session.reset();
                shell::GameSession reopened{std::vector<std::string>{}};
                reopened.start();
                reopened.run_until_loaded();
                found = effect(shell::game_save_payload(reopened.game().host(), true));
            } else {
                shell::AuthenticatedSave reader(platform::real_file_system());
                reader.set_user_root(platform::user_dir());
                found = before;
                for (int i = 0; i < 600 && found == before; ++i) {
                    window_frame();
                    found = effect(reader.read_save(host().save_path));
                }
                session.reset();
            }
            EXPECT_TRUE(found == whole || (quit_after < 0 && found == before))
                << "reopened " << to_json(found) << "\nwhole " << to_json(whole) << "\nbefore "
                << to_json(before);
        }
    }

    std::filesystem::path dir;
    std::unique_ptr<shell::GameSession> session;
    std::unique_ptr<platform::FaultFileSystem> save_faults;
};

}  // namespace veltmar::game_test
