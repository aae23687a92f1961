/*
 * Tests for volume conversion, the sound pool's choice of voices, and playback through a mixer
 * device. Sounds are generated as WAV files in a temporary folder, so their exact lengths are
 * known and offsets and end times can be checked. The pool test runs on a null device whose time
 * moves by the amount passed to poll, while the mixer test waits in real time and polls to receive
 * the end-of-track signal.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "engine/audio/audio_device.h"
#include "engine/audio/sound_pool.h"

namespace veltmar {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        // The random suffix keeps runs that share the system's temporary folder apart.
        path_ = fs::temp_directory_path() / ("veltmar_audio_" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters in a destructor.
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

// 16-bit stereo PCM at 44.1 kHz: a quiet tone of `seconds`.
std::string write_wav(const TempDir& dir, const std::string& name, double seconds) {
    // A part of a frame is cut off: 0.5 seconds gives 22050 frames and, at 4 bytes per frame,
    // 88200 data bytes.
    const uint32_t rate = 44100, channels = 2, frames = static_cast<uint32_t>(rate * seconds);
    const uint32_t data = frames * channels * 2;
    std::string path = dir.file(name);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte preamble: the 44-byte header less 8 is 36, plus the
    // samples.
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(channels * 2);
    u16(16);
    out.write("data", 4);
    u32(data);
    for (uint32_t i = 0; i < frames; ++i) {
        // A square wave that flips every 50 frames, so one period is 100 frames, or 441 Hz. The
        // level of 500 is small against the 16-bit limit of 32767.
        auto s = static_cast<int16_t>(((i / 50) % 2) ? 500 : -500);
        u16(static_cast<uint16_t>(s));
        u16(static_cast<uint16_t>(s));
    }
    // The stream is flushed and closed as the function exits, so the caller can load the file at
    // once.
    return path;
}

TEST(Audio, VolumePercentToDecibels) {
    EXPECT_FLOAT_EQ(volume_percent_to_db(0), -80.0f);
    EXPECT_FLOAT_EQ(volume_percent_to_db(100), 0.0f);
    // Half amplitude is 20 * log10(0.5), about -6.02 dB. Input outside 0 to 100 is clamped, as the
    // 150 and -5 cases show.
    EXPECT_NEAR(volume_percent_to_db(50), -6.0206f, 1e-3f);
    EXPECT_FLOAT_EQ(volume_percent_to_db(150), 0.0f);
    EXPECT_FLOAT_EQ(volume_percent_to_db(-5), -80.0f);
    // The floor maps to exact silence, where the plain formula would give 0.0001.
    EXPECT_FLOAT_EQ(db_to_linear(-80.0f), 0.0f);
    EXPECT_NEAR(db_to_linear(-6.0206f), 0.5f, 1e-4f);
}

TEST(Audio, PoolStealsTheRotatingVoiceWhenAllAreBusy) {
    TempDir dir;
    auto dev = AudioDevice::open_null();
    SoundRef click = dev->load_sound(write_wav(dir, "click.wav", 0.5));
    ASSERT_NE(click, nullptr);
    EXPECT_NEAR(click->length_seconds(), 0.5, 1e-3);
    SoundPool pool(*dev);
    ASSERT_EQ(pool.voice_count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pool.play(click), i);
    EXPECT_EQ(pool.play(click), 0);  // the seventh takes voice 1 (index 0)
    EXPECT_EQ(pool.next_steal_index(), 1);
    EXPECT_EQ(pool.play(click), 1);
    // One poll longer than the 0.5 second clip ends the voices without any real waiting.
    dev->poll(0.6);
    EXPECT_FALSE(pool.is_voice_playing(0));
    EXPECT_EQ(pool.play(click), 0);         // an idle voice goes first again
    EXPECT_EQ(pool.play(click, 0.75), -1);  // past the end
    pool.set_volume_db(volume_percent_to_db(0));
    // Nothing is playing on channel 3 now, so the pool's volume reaches idle voices too.
    EXPECT_FLOAT_EQ(dev->channel_volume_db(3), -80.0f);

    // Missing files are silent, never an error.
    EXPECT_EQ(dev->load_sound(dir.file("nope.mp3")), nullptr);
    EXPECT_EQ(dev->load_music(dir.file("nope.ogg")), nullptr);
    EXPECT_EQ(pool.play(nullptr), -1);
    EXPECT_FALSE(dev->play_music(nullptr));
}

TEST(Audio, MixerDevicePlaysOffsetsAndReportsTheTrackEndOnTheMainThread) {
    TempDir dir;
    auto dev = AudioDevice::open();
    if (dev->is_null()) GTEST_SKIP() << "no audio device, not even the dummy one";
    SoundRef sound = dev->load_sound(write_wav(dir, "hit.wav", 1.0));
    ASSERT_NE(sound, nullptr);
    EXPECT_NEAR(sound->length_seconds(), 1.0, 0.01);
    EXPECT_TRUE(dev->play_sound(0, sound, 0.5));
    EXPECT_TRUE(dev->is_channel_playing(0));
    EXPECT_FALSE(dev->play_sound(1, sound, 2.0));
    dev->set_channel_volume_db(0, -6.0f);
    EXPECT_FLOAT_EQ(dev->channel_volume_db(0), -6.0f);

    MusicRef track = dev->load_music(write_wav(dir, "short.wav", 0.15));
    ASSERT_NE(track, nullptr);
    EXPECT_NEAR(dev->music_length(track), 0.15, 0.02);
    int finished = 0;
    // The counter and flag are plain variables, which is sound only if the signal is emitted on
    // this thread; the second slot checks that.
    dev->music_finished.connect([&] { ++finished; });
    std::thread::id main_thread = std::this_thread::get_id();
    bool on_main = true;
    dev->music_finished.connect(
        [&] { on_main = on_main && std::this_thread::get_id() == main_thread; });

    ASSERT_TRUE(dev->play_music(track));
    // Far beyond the track's end however busy the machine: only a lost callback reaches it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (finished == 0 && std::chrono::steady_clock::now() < deadline) {
        // The delay lets the device play in real time, and poll gives it the chance to deliver the
        // signal here.
        SDL_Delay(10);
        dev->poll(0.01);
    }
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(on_main);

    // A stop asked for is not a natural end.
    MusicRef longer = dev->load_music(write_wav(dir, "long.wav", 2.0));
    // Starting at 0.5 of 2.0 seconds leaves 1.5 to play, far more than the roughly 50 ms polled
    // below, so a finish signal could come only from the stop.
    ASSERT_TRUE(dev->play_music(longer, 0.5));
    dev->stop_music();
    for (int i = 0; i < 5; ++i) {
        SDL_Delay(10);
        dev->poll(0.01);
    }
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(dev->is_music_playing());
}

}  // namespace
}  // namespace veltmar
