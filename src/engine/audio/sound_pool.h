#pragma once

// A fixed pool of one-shot voices over the device's channels: a sound takes the first idle
// voice; when all are busy the voice at a rotating index is stopped and reused.

#include <vector>

#include "engine/audio/audio_device.h"

namespace veltmar {

class SoundPool {
  public:
    static constexpr int DEFAULT_VOICES = 6;

    // Voices use the device's channels first_channel .. first_channel + voices - 1 (as many
    // as the device has).
    explicit SoundPool(AudioDevice& device, int voices = DEFAULT_VOICES, int first_channel = 0);

    int voice_count() const { return static_cast<int>(channels_.size()); }
    // The voice that played it, or -1 (null sound, offset past the end, no voices).
    int play(const SoundRef& sound, double from_seconds = 0.0);
    void stop_all();
    bool is_voice_playing(int voice) const;
    int next_steal_index() const { return next_steal_; }

    // Every voice at this volume (also those started later).
    void set_volume_db(float db);
    float volume_db() const { return volume_db_; }
    void set_voice_volume_db(int voice, float db);

  private:
    AudioDevice& device_;
    std::vector<int> channels_;
    int next_steal_ = 0;
    float volume_db_ = 0.0f;
};

}  // namespace veltmar
