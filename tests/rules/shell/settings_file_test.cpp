/*
 * Checks how AudioSettings stores, loads and validates volumes, battle speed and the battle
 * camera. Tests set values on one object, then look at the file's bytes or load a second object
 * from the same path. A fault file system counts operations and makes chosen ones fail, so the
 * number of writes and the survival of the old file can be asserted. Camera changes are delayed by
 * a timer that moves only when update is called.
 */
#include "shell/settings_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>

#include "core/record_io.h"
#include "platform/fault_file_system.h"
#include "shell_test_support.h"

namespace veltmar::shell {
namespace {

using platform::FileOp;

class SettingsTest : public ::testing::Test {
  protected:
    testing::TempDir dir;
    platform::FaultFileSystem fs;
    // Initialised from dir, so it must stay declared after it.
    std::string path = dir.file("settings.dat");

    // Puts a record on disk without going through the setters, so values they might not let
    // through can be tested.
    void store(const Dict& record) { testing::spit(path, settings_file_bytes(record)); }
    // A fresh object, so what it returns comes from the file and not from memory.
    AudioSettings loaded() {
        AudioSettings s(fs, path);
        s.load_audio_settings();
        return s;
    }
};

TEST_F(SettingsTest, RoundTripAndByteLayout) {
    AudioSettings s(fs, path);
    double effects_seen = -1;
    s.on_sound_effect_volume = [&](double v) { effects_seen = v; };
    s.set_music_volume(55.5);
    s.set_sound_effect_volume(20.0);
    s.set_default_battle_speed(3.0);
    s.remember_battle_camera(true, false, Dict{{"zoom", 1.5}, {"pan", Value(Vector2{3, -4})}});
    // No update ran since the camera change, so the explicit save must include the pending camera
    // without waiting for the timer.
    ASSERT_TRUE(s.save_audio_settings());
    EXPECT_EQ(effects_seen, 20.0);

    const std::string bytes = testing::slurp(path);
    ASSERT_GE(bytes.size(), 4u);
    // The file starts with a little-endian 32-bit length of the body alone: 104 bytes in all would
    // store 100. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended.
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    EXPECT_EQ(n, bytes.size() - 4);
    RecordResult r = decode_cbor(std::string_view(bytes).substr(4));
    ASSERT_TRUE(r.ok);
    Dict record = r.value.as_dict();
    // Compares the order as well as the names, so reordering the fields counts as a change of
    // layout.
    EXPECT_EQ(record.keys(),
              (std::vector<std::string>{"version", "music_volume", "sound_effect_volume",
                                        "battle_default_speed", "multiplayer_battle_camera"}));
    EXPECT_EQ(record.get("version"), Value(2));
    EXPECT_FALSE(testing::exists(path + ".tmp"));

    AudioSettings back = loaded();
    EXPECT_EQ(back.music_volume_percent(), 55.5);
    EXPECT_EQ(back.sound_effect_volume_percent(), 20.0);
    EXPECT_EQ(back.get_default_battle_speed(), 3.0);
    EXPECT_EQ(back.multiplayer_battle_camera(), s.multiplayer_battle_camera());
    EXPECT_EQ(back.multiplayer_battle_camera().get_float("zoom"), 1.5);
}

TEST_F(SettingsTest, StoredValuesAreClampedOrDefaulted) {
    // Volumes are pulled to the nearest end of 0 to 100, but an unsupported speed is not rounded:
    // 2.5 falls back to 1.0.
    store(Dict{
        {"music_volume", 150.0}, {"sound_effect_volume", -3.0}, {"battle_default_speed", 2.5}});
    AudioSettings a = loaded();
    EXPECT_EQ(a.music_volume_percent(), 100.0);
    EXPECT_EQ(a.sound_effect_volume_percent(), 0.0);
    EXPECT_EQ(a.get_default_battle_speed(), 1.0);

    store(Dict{{"battle_default_speed", 0.0}});
    AudioSettings b = loaded();
    EXPECT_EQ(b.get_default_battle_speed(), 1.0);
    // Fields absent from the record take their defaults, 40 for music and 100 for effects.
    EXPECT_EQ(b.music_volume_percent(), 40.0);
    EXPECT_EQ(b.sound_effect_volume_percent(), 100.0);

    // An empty file, a length of 5 with only three bytes behind it, and a file shorter than the
    // length field all load as defaults.
    for (const std::string& junk :
         {std::string(), std::string("\x05\0\0\0abc", 7), std::string("xx")}) {
        testing::spit(path, junk);
        AudioSettings c = loaded();
        EXPECT_EQ(c.music_volume_percent(), 40.0);
        EXPECT_TRUE(c.multiplayer_battle_camera().empty());
    }
}

TEST(BattleCamera, Validation) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Value in;
        bool kept;
        double zoom;
    };
    // A stored flag decides by itself: true keeps even the default view, false drops a zoomed one.
    // Without the flag, a view counts as adjusted when it differs from zoom 1.0 and zero pan.
    // Finite zooms are clamped to 0.2 to 2.0, while infinite, NaN or wrongly typed values discard
    // the whole record.
    const std::vector<Case> cases = {
        {"not a record", Value(5), false, 0},
        {"flagged",
         Value(Dict{{"zoom", 1.0}, {"pan", Value(Vector2{})}, {"camera_user_adjusted", true}}),
         true, 1.0},
        {"old record at the default view", Value(Dict{{"zoom", 1.0}, {"pan", Value(Vector2{})}}),
         false, 0},
        {"old record panned", Value(Dict{{"zoom", 1.0}, {"pan", Value(Vector2{5, 0})}}), true, 1.0},
        {"old record zoomed", Value(Dict{{"zoom", 0.5}, {"pan", Value(Vector2{})}}), true, 0.5},
        {"integer zoom clamped", Value(Dict{{"zoom", 5}, {"pan", Value(Vector2{1, 1})}}), true,
         2.0},
        {"small zoom clamped", Value(Dict{{"zoom", 0.01}, {"pan", Value(Vector2{1, 1})}}), true,
         0.2},
        {"flag false",
         Value(Dict{{"zoom", 1.5}, {"pan", Value(Vector2{1, 1})}, {"camera_user_adjusted", false}}),
         false, 0},
        {"infinite zoom", Value(Dict{{"zoom", inf}, {"pan", Value(Vector2{1, 1})}}), false, 0},
        {"NaN pan", Value(Dict{{"zoom", 1.5}, {"pan", Value(Vector2{std::nanf(""), 0})}}), false,
         0},
        {"pan as an array", Value(Dict{{"zoom", 1.5}, {"pan", Value(Array{1.0, 2.0})}}), false, 0},
        {"zoom as text", Value(Dict{{"zoom", "1.5"}, {"pan", Value(Vector2{1, 1})}}), false, 0},
    };
    for (const auto& c : cases) {
        Dict out = validated_battle_camera(c.in);
        EXPECT_EQ(!out.empty(), c.kept) << c.name;
        if (!c.kept || out.empty()) continue;
        EXPECT_EQ(out.get_float("zoom"), c.zoom) << c.name;
        EXPECT_TRUE(out.get_bool("camera_user_adjusted")) << c.name;
        // Old records gain the flag here, so the output has the same three keys whichever form
        // came in.
        EXPECT_EQ(out.keys(), (std::vector<std::string>{"zoom", "pan", "camera_user_adjusted"}));
    }
}

TEST_F(SettingsTest, CameraChangesWithinHalfASecondWriteOnce) {
    AudioSettings s(fs, path);
    // A save finishes by renaming its temporary file, so renames count completed writes.
    const int renames = fs.calls(FileOp::Rename);
    for (int i = 1; i <= 5; ++i) {
        s.remember_battle_camera(true, false,
                                 Dict{{"zoom", 1.0 + i * 0.1}, {"pan", Value(Vector2{})}});
        // Five rounds add up to 1.0 s, twice the delay, yet no gap between changes reaches half a
        // second.
        s.update(0.2);
    }
    EXPECT_EQ(fs.calls(FileOp::Rename), renames) << "each change restarts the timer";
    EXPECT_TRUE(s.battle_camera_settings_dirty());
    // 0.2 + 0.31 = 0.51 s since the last change, just past the delay.
    s.update(0.31);
    EXPECT_EQ(fs.calls(FileOp::Rename), renames + 1);
    EXPECT_FALSE(s.battle_camera_settings_dirty());
    EXPECT_NEAR(loaded().multiplayer_battle_camera().get_float("zoom"), 1.5, 1e-9);

    s.remember_battle_camera(true, false, Dict{{"zoom", 1.5}, {"pan", Value(Vector2{})}});
    EXPECT_FALSE(s.battle_camera_settings_dirty()) << "an unchanged camera is not rewritten";
    // Zoom 0.7 differs from the stored 1.5, so either call would set the dirty flag if it were
    // accepted.
    s.remember_battle_camera(false, false, Dict{{"zoom", 0.7}, {"pan", Value(Vector2{})}});
    s.remember_battle_camera(true, true, Dict{{"zoom", 0.7}, {"pan", Value(Vector2{})}});
    EXPECT_FALSE(s.battle_camera_settings_dirty()) << "other layers and fixed duels are ignored";

    s.remember_battle_camera(true, false, Dict{{"zoom", 0.7}, {"pan", Value(Vector2{})}});
    s.flush_battle_camera_settings();  // a drag release writes at once
    EXPECT_EQ(fs.calls(FileOp::Rename), renames + 2);
    // The flush must also stop the timer, or a later update could write the same camera again.
    EXPECT_FALSE(s.camera_timer_running());
}

TEST_F(SettingsTest, FailedWriteKeepsThePreviousFile) {
    AudioSettings s(fs, path);
    s.set_music_volume(10.0);
    // The setter alone has already written the file, with no explicit save.
    const std::string before = testing::slurp(path);
    fs.fail(FileOp::Write, ENOSPC, ".tmp");
    s.set_music_volume(90.0);
    EXPECT_FALSE(s.save_audio_settings());
    EXPECT_EQ(testing::slurp(path), before);
    // Memory holds 90 by now, but a new load still finds 10.
    EXPECT_EQ(loaded().music_volume_percent(), 10.0);
    // Without this the write would fail first and the rename would never be reached. Now the
    // temporary file is written and only the final swap fails, which must leave the old bytes too.
    fs.clear_faults();
    fs.fail(FileOp::Rename, EIO);
    EXPECT_FALSE(s.save_audio_settings());
    EXPECT_EQ(testing::slurp(path), before);
}

}  // namespace
}  // namespace veltmar::shell
