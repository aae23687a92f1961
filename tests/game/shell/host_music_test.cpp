// The music director as a node over the (null) audio device, headless.
#include "shell/host_music.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/scene_tree.h"
#include "platform/folders.h"

namespace veltmar::shell {
namespace {

// Points the packaged folder at a fresh temporary one for each test, so the tracks found are the
// stubs written in SetUp.
class HostMusicTest : public ::testing::Test {
  protected:
    std::filesystem::path dir;
    std::string previous_packaged;
    std::unique_ptr<AudioDevice> device = AudioDevice::open_null();

    void SetUp() override {
        // mkdtemp fills in the X's in place, so the template must be a writable array.
        char tmpl[] = "/tmp/veltmar-music-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir / "音频");
        for (const char* name : {"bgm1.mp3", "bgm2.mp3", "战斗bgm1.mp3"})
            std::ofstream(dir / "音频" / name) << "x";
        // Read before the override, because TearDown has to put this value back for later tests.
        previous_packaged = platform::packaged_dir();
        platform::set_packaged_dir(dir.string());
    }
    void TearDown() override {
        platform::set_packaged_dir(previous_packaged);
        std::filesystem::remove_all(dir);
    }
    void run(SceneTree& tree, double seconds) {
        // The small margin absorbs rounding: ten additions of 0.1 fall just short of 1.0, so
        // without it a 1.0 s run would take an eleventh step.
        for (double t = 0; t < seconds - 1e-9; t += 0.1) {
            device->poll(0.1);
            tree.step(0.1);
        }
    }
};

TEST_F(HostMusicTest, PlaysThroughTheDeviceAndSwitchesForBattle) {
    SceneTree tree;
    bool battle = false;
    auto* music = tree.root()->add_child(std::make_unique<BackgroundMusicNode>(*device, 40.0));
    // Captured by reference, so flipping the local flag below is what the node sees on its next
    // check.
    music->battle_active = [&battle] { return battle; };
    EXPECT_EQ(music->get_name(), "BackgroundMusic");
    ASSERT_TRUE(device->current_music());
    EXPECT_TRUE(device->current_music()->path().ends_with("bgm1.mp3"));

    tree.set_paused(true);  // keeps playing while the tree is paused
    run(tree, 6.0);
    EXPECT_NEAR(music->director().gain(), 1.0, 1e-6);
    // With the gain at 1, only the 40 percent setting is left in the device volume.
    EXPECT_NEAR(device->music_volume_db(), volume_percent_to_db(40.0), 0.01);

    battle = true;
    run(tree, 1.3);
    EXPECT_EQ(music->director().context(), "battle");
    EXPECT_TRUE(device->current_music()->path().ends_with("战斗bgm1.mp3"));
    battle = false;
    run(tree, 1.3);
    EXPECT_TRUE(device->current_music()->path().ends_with("bgm1.mp3"));
    // bgm1 had about 6 s behind it before the battle, and this run lasts only 1.3 s, so a
    // restarted track could not be past 5.
    EXPECT_GT(device->music_position(), 5.0) << "normal music resumes where it was";

    device->pause_music();  // the application went to the background
    const double t = music->director().phase_time();
    run(tree, 1.0);
    // Exact equality holds because the phase clock must not advance at all while the device is
    // paused, unlike under the tree pause above.
    EXPECT_EQ(music->director().phase_time(), t);
}

}  // namespace
}  // namespace veltmar::shell
