// The game's sound: the host plays the click and the event sounds at the settings' volume,
// silently when headless, and every sound the build rendered decodes where the game looks.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/audio_device.h"
#include "engine/render/asset_path.h"
#include "engine/render/texture.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "game/game_host_fixture.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/music_director.h"
#include "ui/settlement_launcher.h"
#include "ui/ui_sound_manager.h"

namespace veltmar::shell {
namespace {

std::vector<std::string> effect_paths() {
    std::vector<std::string> paths{std::string(ui::BUTTON_SOUND_PATH)};
    for (const auto& [event, file] : ui::EVENT_SOUNDS)
        paths.push_back(*ui::event_sound_path(event));
    for (const char* clip : {"搜索音效", "搜刮普通", "搜刮稀有", "搜刮极品"})
        paths.push_back(std::string("音频/") + clip + ".mp3");
    return paths;
}

class GameSoundTest : public game_test::GameHostFixture {
  protected:
    GameSoundTest() : GameHostFixture("game-sound", false) {}
};

TEST_F(GameSoundTest, TheHostSoundsClicksAndRewardsAtTheSettingsVolumeAndSilentlyHeadless) {
    session = std::make_unique<GameSession>(std::vector<std::string>{});
    session->start();
    session->run_until_loaded();
    GameHost& game = session->game();
    game.start_game();
    session->settle();
    ASSERT_EQ(game.host().screen_mode, ScreenMode::MAIN);
    ui::UISoundManager* sounds = ui::UISoundManager::of(game.get_tree());
    ASSERT_NE(sounds, nullptr);
    EXPECT_TRUE(audio_device().is_null());  // headless: nothing reaches a speaker
    std::vector<std::string> played;
    sounds->sound_played.connect([&](const std::string& kind) { played.push_back(kind); });

    // A button anywhere clicks, and the click was found among the built sounds.
    std::string why;
    ASSERT_TRUE(session->tap_path("MapArea/TimePanel/TimePlayPauseButton", why)) << why;
    ASSERT_EQ(played, (std::vector<std::string>{"button"}));
    EXPECT_GE(sounds->last_voice(), 0);

    // The effect volume of the settings reaches the sound manager, now and when changed.
    EXPECT_DOUBLE_EQ(sounds->get_volume_percent(),
                     game.audio_settings().sound_effect_volume_percent());
    game.audio_settings().set_sound_effect_volume(25.0);
    EXPECT_DOUBLE_EQ(sounds->get_volume_percent(), 25.0);
    EXPECT_NEAR(sounds->pool()->volume_db(), -12.04, 0.01);

    // A reward screen sounds its reward, and its flight the spirit stones.
    played.clear();
    ui::SettlementDialog* screen =
        game.settlement_launcher().open_reward_settlement(Dict{{"funds", 1200}}, [] {});
    ASSERT_NE(screen, nullptr);
    for (Control* cell : screen->reward_cells()) {  // art we lack: give the icons pixels
        auto* icon = cell->get_node_as<TextureRect>("Icon");
        if (icon && !icon->texture)
            icon->set_texture(Texture::create(Image::create(8, 8, Color(1, 1, 1, 1)), "icon"));
    }
    session->wait(1.5);
    EXPECT_NE(std::find(played.begin(), played.end(), "reward"), played.end());
    EXPECT_GE(sounds->last_voice(), 0);
    session->back();
    session->wait(2.0);
    EXPECT_NE(std::find(played.begin(), played.end(), "reward_flight"), played.end());
}

TEST_F(GameSoundTest, EveryBuiltSoundDecodesAtThePathTheGamePlays) {
    if (platform::packaged_overlay_dirs().empty() ||
        !platform::packaged_exists(std::string(ui::BUTTON_SOUND_PATH)))
        GTEST_SKIP() << "the sounds were not built (lame missing)";
    std::unique_ptr<AudioDevice> device = AudioDevice::open();  // the dummy driver decodes
    if (device->is_null()) GTEST_SKIP() << "no mixer device";
    for (const std::string& path : effect_paths()) {
        platform::PathResult r = platform::resolve_packaged_path(path);
        ASSERT_TRUE(r.ok) << path;
        SoundRef sound = device->load_sound(r.path);
        ASSERT_NE(sound, nullptr) << path;
        EXPECT_GT(sound->length_seconds(), 0.1) << path;
        EXPECT_LT(sound->length_seconds(), 6.0) << path;
    }
    for (const auto* list : {BackgroundMusic::NORMAL_TRACKS, BackgroundMusic::BATTLE_TRACKS})
        for (int i = 0; i < 2; ++i) {
            const std::string path = std::string("音频/") + list[i];
            platform::PathResult r = platform::resolve_packaged_path(path);
            MusicRef track = r.ok ? device->load_music(r.path) : nullptr;
            ASSERT_NE(track, nullptr) << path;
            EXPECT_GE(device->music_length(track),
                      list == BackgroundMusic::NORMAL_TRACKS ? 60.0 : 30.0)
                << path;
        }
}

}  // namespace
}  // namespace veltmar::shell
