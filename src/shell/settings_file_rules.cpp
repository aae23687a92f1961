/*
 * Holds the device preferences in memory and moves them to and from one small file, checking
 * values on the way in. Loading verifies the byte count, decodes the record and clamps what it
 * finds; without a usable record the volumes and speed keep their current values. The volume and
 * speed setters save at once unless told not to, while a camera change only starts a countdown
 * that update() runs down, so a long drag does not write on every step. Each save writes the whole
 * record, so it also settles a waiting camera.
 */
#include "shell/settings_file.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "core/record_io.h"
#include "platform/file_system.h"
#include "shell/atomic_user_file.h"

namespace veltmar::shell {

namespace {

constexpr double APPROX_EPSILON = 0.00001;

double clamp_percent(double v, double fallback) {
    // Tested first because std::clamp would let NaN through. Infinity also takes the fallback
    // rather than 100.
    if (!std::isfinite(v)) return fallback;
    return std::clamp(v, 0.0, 100.0);
}

}  // namespace

double valid_battle_speed(double speed) {
    // Exact comparison works because these three values have exact doubles; 2.5 and NaN become
    // 1.0.
    return (speed == 1.0 || speed == 2.0 || speed == 3.0) ? speed : 1.0;
}

Dict validated_battle_camera(const Value& value) {
    if (!value.is_dict()) return {};
    Dict d = value.as_dict();
    const Value* zoom = d.find("zoom");
    const Value* pan = d.find("pan");
    if (!zoom || !zoom->is_number() || !pan || pan->type() != Value::Type::Vector2) return {};
    const double z = zoom->as_float();
    const Vector2 p = pan->as_vector2();
    if (!std::isfinite(z) || !std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    bool adjusted;
    // A stored flag decides by itself, even against a moved pan. Without one, a difference from
    // pan (0, 0) and zoom 1 decides: zoom 1.3 alone counts as adjusted.
    if (const Value* flag = d.find("camera_user_adjusted"))
        adjusted = flag->truthy();
    else
        adjusted = std::abs(p.x) >= APPROX_EPSILON || std::abs(p.y) >= APPROX_EPSILON ||
                   std::abs(z - BATTLE_CAMERA_DEFAULT_ZOOM) >= APPROX_EPSILON;
    if (!adjusted) return {};
    // Builds a fresh record, so other keys are dropped. Zoom 5 becomes 2; the pan is not limited.
    return Dict{{"zoom", std::clamp(z, BATTLE_CAMERA_MIN_ZOOM, BATTLE_CAMERA_MAX_ZOOM)},
                {"pan", Value(p)},
                {"camera_user_adjusted", true}};
}

std::string settings_file_bytes(const Dict& record) {
    std::string body = encode_cbor(Value(record));
    std::string out;
    const uint32_t n = static_cast<uint32_t>(body.size());
    // Lowest byte first on any machine: a 300-byte body starts with 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
    out += body;
    return out;
}

Dict settings_record_from_bytes(std::string_view bytes) {
    if (bytes.size() < 4) return {};
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    // The count must match exactly, so a cut-off file and one with extra bytes are both refused.
    // The size check above keeps this subtraction from wrapping.
    if (n != bytes.size() - 4) return {};
    RecordResult r = decode_cbor(bytes.substr(4));
    if (!r.ok || !r.value.is_dict()) return {};
    return r.value.as_dict();
}

AudioSettings::AudioSettings(platform::FileSystem& fs, std::string settings_file_path)
    : fs_(fs), path_(std::move(settings_file_path)) {}

Dict AudioSettings::settings_record() const {
    return Dict{{"version", SETTINGS_VERSION},
                {"music_volume", music_volume_},
                {"sound_effect_volume", effect_volume_},
                {"battle_default_speed", get_default_battle_speed()},
                {"multiplayer_battle_camera", Value(camera_.duplicate(true))}};
}

void AudioSettings::load_audio_settings() {
    camera_ = Dict();
    platform::ReadResult read = fs_.read_file(path_, platform::DEFAULT_READ_LIMIT);
    Dict record = settings_record_from_bytes(read.ok() ? read.bytes : std::string());
    if (!record.empty()) {
        music_volume_ = clamp_percent(record.get_float("music_volume", DEFAULT_MUSIC_VOLUME),
                                      DEFAULT_MUSIC_VOLUME);
        effect_volume_ =
            clamp_percent(record.get_float("sound_effect_volume", DEFAULT_SOUND_EFFECT_VOLUME),
                          DEFAULT_SOUND_EFFECT_VOLUME);
        // Must not persist: camera_ is still empty here, so a save would overwrite the stored
        // camera.
        set_default_battle_speed(record.get_float("battle_default_speed", 1.0), false);
        camera_ = validated_battle_camera(record.get("multiplayer_battle_camera"));
    }
    if (on_sound_effect_volume) on_sound_effect_volume(effect_volume_);
}

bool AudioSettings::save_audio_settings() {
    const int code = write_user_file(fs_, path_, settings_file_bytes(settings_record()));
    // A failed write leaves dirty_ set, so a later flush tries again.
    if (code != 0) {
        std::cerr << "Unable to save settings: " << path_ << " (" << code << ")\n";
        return false;
    }
    dirty_ = false;
    timer_left_ = -1.0;
    return true;
}

void AudioSettings::set_music_volume(double percent, bool persist) {
    // A non-finite volume becomes silence here, not the default used when loading.
    music_volume_ = clamp_percent(percent, 0.0);
    if (on_music_volume) on_music_volume(music_volume_);
    if (persist) save_audio_settings();
}

void AudioSettings::set_sound_effect_volume(double percent, bool persist) {
    effect_volume_ = clamp_percent(percent, 0.0);
    if (on_sound_effect_volume) on_sound_effect_volume(effect_volume_);
    if (persist) save_audio_settings();
}

void AudioSettings::set_default_battle_speed(double value, bool persist) {
    battle_speed_ = valid_battle_speed(value);
    if (persist) save_audio_settings();
}

void AudioSettings::remember_battle_camera(bool on_team_battle_layer, bool fixed_duel,
                                           Dict zoom_state) {
    if (!on_team_battle_layer || fixed_duel) return;
    // Marks even a camera moved back to the default as chosen; otherwise validation would reject
    // it.
    zoom_state.set("camera_user_adjusted", true);
    Dict camera = validated_battle_camera(Value(zoom_state));
    if (camera.empty() || camera == camera_) return;
    camera_ = camera;
    dirty_ = true;
    // Each new camera restarts the wait, while an unchanged one returns above and leaves it
    // running.
    timer_left_ = BATTLE_CAMERA_SAVE_DELAY;
}

void AudioSettings::flush_battle_camera_settings() {
    if (dirty_) save_audio_settings();
}

void AudioSettings::update(double delta) {
    if (timer_left_ < 0.0) return;
    timer_left_ -= delta;
    if (timer_left_ <= 0.0) {
        // Negative means stopped. Left at exactly 0.0, the timer would still count as running and
        // fire again.
        timer_left_ = -1.0;
        flush_battle_camera_settings();
    }
}

}  // namespace veltmar::shell
