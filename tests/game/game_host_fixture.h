#pragma once

// A headless game session in a user folder of its own, removed afterwards. The folder's name
// carries the test's tag, the process and the test, so parallel runs never share a save.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/asset_path.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/settings_dialog.h"
#include "tasks/feature_unlock_rules.h"
#include "ui/secondary_popup.h"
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

    // Every month-locked feature presented, as a sect well into the game has them; a new
    // sect has them all locked.
    void open_all_features() {
        host().roster.state.set(tasks::FEATURE_UNLOCK_SEEN_KEY, tasks::all_feature_ids());
        game().refresh_feature_unlocks(-1);
    }

    std::filesystem::path dir;
    std::unique_ptr<shell::GameSession> session;
};

}  // namespace veltmar::game_test
