// The main screen's sect name edit through the real host: draw, confirm, rebuilt map.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/line_edit.h"
#include "engine/render/asset_path.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "ui/secondary_popup.h"
#include "ui/ui_effects.h"

namespace veltmar::shell {
namespace {

// Drives a whole game session, in a user directory of its own, from loading through the name
// dialog to the main screen shown afterwards. The constructor sets up the directories, the popup's
// layout type and the effects override before it creates the session; the test then starts, loads
// and begins the game itself, in that order. The drawn name is followed from the input field into
// the stored state and onto the screen.
class SectNameEditTest : public ::testing::Test {
  protected:
    SectNameEditTest() {
        // The process id and the test's name go into the path, so test processes running side by
        // side do not share a directory.
        dir = std::filesystem::temp_directory_path() /
              ("veltmar-sect-name-edit-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        platform::set_user_dir(dir.string());
        set_user_root(dir.string());
        set_asset_root(platform::packaged_dir());
        ui::SecondaryPopup::register_layout_type();
        ui::set_ui_effects_override(false);
        session = std::make_unique<GameSession>(std::vector<std::string>{});
    }
    ~SectNameEditTest() override {
        // The session ends first, while its directory still exists. The removal below takes an
        // error code, so a failed delete cannot throw out of the destructor.
        session.reset();
        ui::set_ui_effects_override(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void tap_text(const std::string& text) {
        std::string why;
        ASSERT_TRUE(session->tap_text(text, why)) << why;
        session->wait(0.25);  // past the buttons' rate limit
    }

    std::filesystem::path dir;
    std::unique_ptr<GameSession> session;
};

TEST_F(SectNameEditTest, ConfirmingADrawnNameStoresItAndRebuildsTheMainScreen) {
    session->start();
    session->run_until_loaded();
    GameHost& game = session->game();
    game.start_game();
    ASSERT_EQ(game.host().screen_mode, ScreenMode::MAIN);
    const std::string before = game.host().state.get_string("sect_name");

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

    tap_text("随机");
    const std::string drawn = input->get_text();
    // The draw has to give a name other than the current one, or the stored name below would prove
    // nothing.
    EXPECT_NE(drawn, before);
    tap_text("确定");
    session->frames(2);
    EXPECT_EQ(game.host().state.get_string("sect_name"), drawn);
    EXPECT_EQ(game.dialogs().dialog("edit_name_dialog"), nullptr);
    EXPECT_EQ(game.dialogs().depth(), 0);
    EXPECT_TRUE(session->visible_text_contains(drawn));
}

}  // namespace
}  // namespace veltmar::shell
