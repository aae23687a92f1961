// A tour of the finished screens with the build's art: loading, naming, the main screen
// with a dozen members, the sect home, a notice, the settlement, the settings and the sect
// detail dialog. Every picture a visible node asks for must have loaded (no placeholder
// box), and each screen is captured under the build tree (art_tour/*.png) for a look.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/headless_driver.h"
#include "engine/render/asset_path.h"
#include "engine/widgets.h"
#include "people/recruit_rules.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/settings_dialog.h"
#include "tasks/feature_unlock_rules.h"
#include "ui/notice_dialog.h"
#include "ui/secondary_popup.h"
#include "ui/settlement_launcher.h"
#include "ui/ui_effects.h"

namespace veltmar::shell {
namespace {

// Visible nodes that would draw the placeholder box: a picture named but not loaded, a
// texture button or a nine-patch without its texture.
void missing_pictures(Node* node, std::vector<std::string>& out) {
    auto* c = node->as_control();
    if (c && !c->is_visible_in_tree()) return;
    const bool sized = c && c->get_size().x > 0 && c->get_size().y > 0;
    if (auto* t = dynamic_cast<TextureRect*>(node); t && !t->texture_path.empty() && !t->texture)
        out.push_back(t->get_name() + " " + t->texture_path);
    if (auto* b = dynamic_cast<TextureButton*>(node); b && sized && !b->texture_normal)
        out.push_back(b->get_name() + " (texture button)");
    if (auto* n = dynamic_cast<NinePatchRect*>(node); n && sized && !n->texture)
        out.push_back(n->get_name() + " (nine-patch)");
    for (int i = 0; i < node->get_child_count(); ++i) missing_pictures(node->get_child(i), out);
}

class ArtTourTest : public ::testing::Test {
  protected:
    ArtTourTest() {
        dir = std::filesystem::temp_directory_path() /
              ("veltmar-art-tour-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        shots = std::filesystem::current_path() / "art_tour";
        std::filesystem::create_directories(shots);
        platform::set_user_dir(dir.string());
        set_user_root(dir.string());
        set_asset_root(platform::packaged_dir());
        SettingsDialog::register_layout_type();
        ui::SecondaryPopup::register_layout_type();
        ui::set_ui_effects_override(false);
        session = std::make_unique<GameSession>(std::vector<std::string>{});
    }
    ~ArtTourTest() override {
        session.reset();
        ui::set_ui_effects_override(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    GameHost& game() { return session->game(); }
    Host& host() { return game().host(); }

    // The screen is drawn, captured, and has every picture it asks for.
    void look(const std::string& name) {
        session->frames(2);
        EXPECT_TRUE(session->capture((shots / (name + ".png")).string())) << name;
        std::vector<std::string> missing;
        missing_pictures(session->driver().tree().root(), missing);
        EXPECT_TRUE(missing.empty()) << name << " lacks: " << ::testing::PrintToString(missing);
    }

    std::filesystem::path dir, shots;
    std::unique_ptr<GameSession> session;
};

TEST_F(ArtTourTest, EveryFinishedScreenDrawsItsOwnArt) {
    if (!platform::packaged_exists("美术素材/UI控件/bg/bg3.jpg"))
        GTEST_SKIP() << "the art is not rendered (rsvg-convert missing)";
    session->start();
    session->frames(30);
    look("loading");
    session->run_until_loaded();
    ASSERT_EQ(host().screen_mode, ScreenMode::NAME_SECT);
    look("sect_naming");

    game().start_game();
    session->settle();
    ASSERT_EQ(host().screen_mode, ScreenMode::MAIN);
    host().roster.state.set(tasks::FEATURE_UNLOCK_SEEN_KEY, tasks::all_feature_ids());
    // A dozen members: the leader and eleven recruits of the people rules.
    people::RecruitServices services;
    services.portraits = &host().portraits;
    for (int i = 0; i < 11; ++i) {
        Dict person = people::generate_recruit_candidate(
            &host().people_host, {}, people::RECRUIT_ROLL_XUNYUAN_NORMAL, false, services);
        person.set("member_post", "外务堂弟子");
        host().roster.members.push_back(person);
    }
    game().show_main_screen();
    session->wait(0.5);
    std::string why;
    for (int i = 0; i < 4; ++i) {  // zoomed out so the chart's cards show together
        ASSERT_TRUE(session->tap_path("ZoomMinusButton", why)) << why;
        session->wait(0.2);
    }
    look("main_screen");

    ui::open_notice_dialog(game().dialogs(), "宗门大殿年久失修，弟子们正在清扫落叶。");
    session->wait(0.6);
    look("notice");
    session->back();
    session->wait(0.6);

    ui::SettlementDialog* settlement = game().settlement_launcher().open_reward_settlement(
        Dict{{"funds", 1200}, {"recruit_jade", 30}, {"sect_power", 12}, {"martial_exp", 40}},
        [] {});
    ASSERT_NE(settlement, nullptr);
    session->wait(1.5);
    look("settlement");
    session->back();
    session->wait(3.0);  // the rewards fly to the bar and land
    ASSERT_TRUE(session->tap_path("SettingsButton", why)) << why;
    session->wait(0.6);
    look("settings");
    ASSERT_TRUE(session->tap_text("确定", why)) << why;
    session->wait(0.6);
    ASSERT_EQ(game().dialogs().depth(), 0);

    ASSERT_TRUE(session->tap_path("BottomTabs/SectButton", why)) << why;
    session->wait(0.3);
    ASSERT_EQ(host().screen_mode, ScreenMode::SECT_HOME);
    look("sect_home");
    ASSERT_TRUE(session->tap_path("Buildings/ZongmenHall/BuildingButton", why)) << why;
    session->wait(0.6);
    look("sect_detail");
}

}  // namespace
}  // namespace veltmar::shell
