#pragma once

// Sound output: streamed music (MP3, OGG, WAV) with fades, positions and a finished
// notification delivered on the main thread, and one-shot sounds on numbered channels with
// per-channel volume in decibels. Over SDL_mixer, or a null device when headless or when no
// device opens. Missing files load as null and play as silence; nothing here is an error.
// Main thread only, apart from what SDL_mixer itself runs on its audio thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/node.h"
#include "engine/signal.h"

namespace veltmar {

// Volume in percent (0..100, clamped) to decibels: 0 gives -80 dB, else 20 log10(p / 100).
float volume_percent_to_db(float percent);
// Decibels to linear gain 0..1 (-80 dB and below is silence).
float db_to_linear(float db);

class Sound {
  public:
    virtual ~Sound() = default;
    virtual double length_seconds() const = 0;
    const std::string& path() const { return path_; }

  protected:
    std::string path_;
};
using SoundRef = std::shared_ptr<Sound>;

class MusicTrack {
  public:
    virtual ~MusicTrack() = default;
    const std::string& path() const { return path_; }

  protected:
    std::string path_;
};
using MusicRef = std::shared_ptr<MusicTrack>;

struct AudioOptions {
    bool force_null = false;  // headless runs
    int frequency = 44100;
    int channels = 16;  // mixing channels for one-shot sounds
};

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;

    // The SDL_mixer device, or the null one when asked or when no device opens.
    static std::unique_ptr<AudioDevice> open(const AudioOptions& options = {});
    static std::unique_ptr<AudioDevice> open_null(int channels = 16);
    virtual bool is_null() const = 0;

    // ---- music (one stream at a time)
    // Null when the file is missing or does not decode. `path` is a file system path.
    virtual MusicRef load_music(const std::string& path) = 0;
    // Plays from `from_seconds`, fading in over `fade_in` seconds; `loops` 1 plays once,
    // 0 or less repeats forever. False when nothing can play.
    virtual bool play_music(const MusicRef& track, double from_seconds = 0.0, double fade_in = 0.0,
                            int loops = 1) = 0;
    // Stops (after fading out over `fade_out` seconds). A stop asked for here does not
    // count as the track finishing.
    virtual void stop_music(double fade_out = 0.0) = 0;
    virtual void pause_music() = 0;
    virtual void resume_music() = 0;
    virtual bool is_music_paused() const = 0;
    virtual bool is_music_playing() const = 0;
    // Seconds into the playing track; 0 when none or unknown.
    virtual double music_position() const = 0;
    // The track's length in seconds; 0 when unknown.
    virtual double music_length(const MusicRef& track) const = 0;
    virtual void set_music_volume_db(float db) = 0;
    virtual float music_volume_db() const = 0;
    const MusicRef& current_music() const { return current_music_; }

    // ---- one-shot sounds
    virtual SoundRef load_sound(const std::string& path) = 0;
    virtual int channel_count() const = 0;
    // Plays on `channel`, stopping what played there, starting `offset_seconds` into the
    // sound. False for a null sound, a bad channel or an offset past the end.
    virtual bool play_sound(int channel, const SoundRef& sound, double offset_seconds = 0.0) = 0;
    virtual void stop_channel(int channel) = 0;
    virtual bool is_channel_playing(int channel) const = 0;
    virtual void set_channel_volume_db(int channel, float db) = 0;
    virtual float channel_volume_db(int channel) const = 0;

    // Once a frame on the main thread: delivers notifications queued by the audio thread.
    // `delta` advances the null device's simulated playback.
    virtual void poll(double delta) = 0;

    // Emitted from poll() when a track played to its end.
    Signal<> music_finished;

  protected:
    MusicRef current_music_;
};

// The process-wide device the game plays through; a null one until set.
AudioDevice& audio_device();
void set_audio_device(std::unique_ptr<AudioDevice> device);

// A node that polls the shared device every frame, also while the tree is paused.
class AudioPump : public Node {
  public:
    AudioPump() : Node("AudioPump") {
        set_process_mode(ProcessMode::Always);
        set_process(true);
    }
    const char* class_name() const override { return "AudioPump"; }

  protected:
    void on_process(double delta) override;
};

}  // namespace veltmar
