#pragma once

// Device-wide preferences in `settings.dat`, apart from the save (deleting the save keeps
// them): music and effect volumes, the default battle speed and the remembered camera of
// team battles. The file is a 32-bit little-endian byte count and one serialised record,
// replaced through a staging file so a crash mid-write never loses the preferences.

#include <functional>
#include <string>

#include "core/value.h"

namespace veltmar::platform {
class FileSystem;
}

namespace veltmar::shell {

inline constexpr int64_t SETTINGS_VERSION = 2;
inline constexpr double DEFAULT_MUSIC_VOLUME = 40.0;
inline constexpr double DEFAULT_SOUND_EFFECT_VOLUME = 100.0;
inline constexpr double BATTLE_CAMERA_SAVE_DELAY = 0.5;
inline constexpr double BATTLE_CAMERA_MIN_ZOOM = 0.2;
inline constexpr double BATTLE_CAMERA_MAX_ZOOM = 2.0;
inline constexpr double BATTLE_CAMERA_DEFAULT_ZOOM = 1.0;

// A camera record {zoom, pan, camera_user_adjusted: true}, or empty when the value is
// not a usable, user-adjusted camera.
Dict validated_battle_camera(const Value& value);
// 1.0, 2.0 or 3.0; anything else reads as 1.0.
double valid_battle_speed(double speed);

// The bytes of the file for a record, and the record back (empty when malformed).
std::string settings_file_bytes(const Dict& record);
Dict settings_record_from_bytes(std::string_view bytes);

class AudioSettings {
  public:
    AudioSettings(platform::FileSystem& fs, std::string settings_file_path);

    void load_audio_settings();
    bool save_audio_settings();

    void set_music_volume(double percent, bool persist = true);
    void set_sound_effect_volume(double percent, bool persist = true);
    double get_default_battle_speed() const { return valid_battle_speed(battle_speed_); }
    void set_default_battle_speed(double value, bool persist = true);

    // `on_team_battle_layer`: the layer is the formation layer of the current team battle.
    void remember_battle_camera(bool on_team_battle_layer, bool fixed_duel, Dict zoom_state);
    void flush_battle_camera_settings();
    // The one-shot camera timer; runs while the tree is paused.
    void update(double delta);

    double music_volume_percent() const { return music_volume_; }
    double sound_effect_volume_percent() const { return effect_volume_; }
    const Dict& multiplayer_battle_camera() const { return camera_; }
    bool battle_camera_settings_dirty() const { return dirty_; }
    bool camera_timer_running() const { return timer_left_ >= 0.0; }
    const std::string& settings_file_path() const { return path_; }
    Dict settings_record() const;

    // Where the volumes go: the music director and the sound manager, when they exist.
    std::function<void(double)> on_music_volume;
    std::function<void(double)> on_sound_effect_volume;

  private:
    platform::FileSystem& fs_;
    std::string path_;
    double music_volume_ = DEFAULT_MUSIC_VOLUME;
    double effect_volume_ = DEFAULT_SOUND_EFFECT_VOLUME;
    double battle_speed_ = 1.0;
    Dict camera_;
    bool dirty_ = false;
    double timer_left_ = -1.0;
};

}  // namespace veltmar::shell
