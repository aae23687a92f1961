/*
 * Drives BackgroundMusic through a fake output and simulated frames, so fades, gaps and battle
 * switches are checked without sound or real time. The director calls load, play and volume on the
 * output it was built with, and the test reads back the recorded plays. The fake never reports the
 * end of a track: a test calls on_track_finished itself. The output is declared before the
 * director, so it outlives it.
 */
#include "shell/music_director.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace veltmar::shell {
namespace {

// A player that plays nothing but keeps the position a real one would report.
class FakeOutput : public MusicOutput {
  public:
    std::set<std::string> available;
    // Path and start position of each play call, in order; a resumed track shows up with a start
    // other than 0.
    std::vector<std::pair<std::string, double>> plays;
    std::string playing;
    double position = 0.0;
    double length = 100.0;
    double volume_db = 0.0;
    int stops = 0;

    // Answers from the set at the moment of the call, so a test can add a track later and a new
    // attempt then succeeds.
    bool load(const std::string& path) override { return available.count(path) > 0; }
    void play(const std::string& path, double from) override {
        plays.emplace_back(path, from);
        playing = path;
        position = from;
    }
    void stop() override {
        playing.clear();
        ++stops;
    }
    void set_volume_db(double db) override { volume_db = db; }
    // A non-empty path is the whole playing state, so clearing it is how a test ends a track.
    bool is_playing() const override { return !playing.empty(); }
    double position_seconds() const override { return position; }
    double length_seconds() const override { return playing.empty() ? 0.0 : length; }

    // Advances the director and the fake playhead together.
    void run(BackgroundMusic& m, double seconds, bool battle, double dt = 0.1) {
        // The small margin stops rounding from adding a frame: ten additions of 0.1 come to just
        // under 1.0, which would otherwise allow an eleventh.
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            // The playhead moves first, so the director sees the position at the end of the frame.
            if (is_playing()) position += dt;
            m.process(dt, battle);
        }
    }
};

FakeOutput all_tracks() {
    FakeOutput out;
    for (const char* t :
         {"音频/bgm1.mp3", "音频/bgm2.mp3", "音频/战斗bgm1.mp3", "音频/战斗bgm2.mp3"})
        out.available.insert(t);
    return out;
}

// Decibels are 20 times the base 10 logarithm of the fraction, so 10 percent gives -20. Zero has
// no logarithm and gets the floor of -80.
TEST(VolumeToDecibel, SilenceAndClamp) {
    EXPECT_EQ(volume_percent_to_db(0.0), -80.0);
    EXPECT_EQ(volume_percent_to_db(-5.0), -80.0);
    EXPECT_NEAR(volume_percent_to_db(100.0), 0.0, 1e-9);
    EXPECT_NEAR(volume_percent_to_db(150.0), 0.0, 1e-9);
    EXPECT_NEAR(volume_percent_to_db(10.0), -20.0, 1e-9);
}

TEST(BackgroundMusic, NormalTracksAlternateWithFadesAndGap) {
    FakeOutput out = all_tracks();
    BackgroundMusic m(out);
    m.enter();
    ASSERT_EQ(out.plays.size(), 1u);
    EXPECT_EQ(out.plays[0].first, "音频/bgm1.mp3");
    out.run(m, 3.0, false);
    EXPECT_NEAR(m.gain(), 0.5, 0.02);  // halfway through the 6 s fade in
    out.run(m, 5.0, false);
    EXPECT_NEAR(m.gain(), 1.0, 1e-9);
    // The next frame moves the playhead to 97.1 of 100, which leaves 2.9 s of the 6 s fade.
    out.position = 97.0;  // 3 s left: fading out over the end
    out.run(m, 0.1, false);
    EXPECT_NEAR(m.gain(), 2.9 / 6.0, 0.02);

    out.playing.clear();
    m.on_track_finished();
    EXPECT_EQ(m.phase(), "gap");
    EXPECT_EQ(m.track_index(), 1);
    // Still silent after 1.9 s and playing after 2.1 s, which brackets the gap.
    out.run(m, 1.9, false);
    EXPECT_EQ(out.plays.size(), 1u);
    out.run(m, 0.2, false);
    ASSERT_EQ(out.plays.size(), 2u);
    EXPECT_EQ(out.plays[1].first, "音频/bgm2.mp3");
}

TEST(BackgroundMusic, BattlePlaysEachTrackThreeTimes) {
    FakeOutput out = all_tracks();
    BackgroundMusic m(out);
    m.enter();
    out.run(m, 1.3, true);
    EXPECT_EQ(m.context(), "battle");
    EXPECT_EQ(out.plays.back().first, "音频/战斗bgm1.mp3");
    for (int play = 1; play <= 2; ++play) {
        m.on_track_finished();
        EXPECT_EQ(out.plays.back().first, "音频/战斗bgm1.mp3");
        EXPECT_EQ(m.completed_loops(), play);
        out.position = 10.0;
        m.process(0.01, true);
        EXPECT_NEAR(m.gain(), 1.0, 1e-9) << "a replay starts at full gain";
    }
    // The third finish, after the first start and two replays, moves to the next track and resets
    // the loop count.
    m.on_track_finished();
    EXPECT_EQ(out.plays.back().first, "音频/战斗bgm2.mp3");
    EXPECT_EQ(m.completed_loops(), 0);
    EXPECT_EQ(m.phase(), "playing");
}

TEST(BackgroundMusic, LeavingBattleResumesNormalCheckpointEvenWithinTheFade) {
    FakeOutput out = all_tracks();
    BackgroundMusic m(out);
    m.enter();
    out.run(m, 20.0, false);
    const double position = out.position;
    m.set_battle_active(true);  // battle begins: checkpoint taken, fading out
    out.run(m, 0.5, true);
    EXPECT_EQ(m.phase(), "switch");
    // The fade has run for 0.5 s by now, so a checkpoint taken at its end would miss this
    // tolerance.
    EXPECT_NEAR(m.context_checkpoints().at("normal").position, position, 1e-6);
    out.run(m, 0.3, false);  // left again before the fade ended
    out.run(m, 1.3, false);
    EXPECT_EQ(m.context(), "normal");
    EXPECT_EQ(out.plays.back().first, "音频/bgm1.mp3");
    EXPECT_NEAR(out.plays.back().second, position, 1e-6);
}

TEST(BackgroundMusic, MissingTracksKeepStateAndTiming) {
    FakeOutput out;  // no track files at all
    BackgroundMusic m(out);
    m.enter();
    EXPECT_TRUE(out.plays.empty());
    EXPECT_EQ(m.phase(), "playing");
    out.run(m, 3.0, false);
    // With nothing playing, the fade still follows the director's own clock: 3 s of 6.
    EXPECT_NEAR(m.gain(), 0.5, 0.02);
    m.set_volume_percent(0.0);
    // No frame runs in between, so the setter itself must pass the volume on.
    EXPECT_EQ(out.volume_db, -80.0);
    out.run(m, 1.3, true);
    EXPECT_EQ(m.context(), "battle");
    out.available.insert("音频/战斗bgm1.mp3");  // a later start tries again
    m.on_track_finished();
    EXPECT_EQ(out.plays.size(), 1u);
}

TEST(BackgroundMusic, PausedStreamDoesNoFrameWork) {
    FakeOutput out = all_tracks();
    BackgroundMusic m(out);
    m.enter();
    m.set_stream_paused(true);
    // Battle is requested for 5 s, far longer than the 1.3 s that is enough for a switch
    // elsewhere, so an unpaused director would have changed context.
    out.run(m, 5.0, true);
    EXPECT_EQ(m.context(), "normal");
    EXPECT_EQ(m.phase_time(), 0.0);
}

}  // namespace
}  // namespace veltmar::shell
