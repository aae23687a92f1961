/*
 * Plays music and channel sounds through one of two backends behind the same interface: SDL_mixer,
 * or a silent device that only counts time. AudioDevice::open() tries the mixer first and falls
 * back to the silent one, so callers get a working object either way. One shared device serves the
 * program, and AudioPump polls it from the frame hook. Polling is what runs down the silent
 * device's clocks, and what turns the mixer's end-of-music callback into the music_finished signal
 * on the polling thread.
 */
#include "engine/audio/audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "engine/scene_tree.h"

namespace veltmar {

// Full volume is 0 dB and 50 percent about -6 dB. Zero has no logarithm, so it maps to -80, which
// db_to_linear() turns back into exact silence; non-finite input counts as zero.
float volume_percent_to_db(float percent) {
    float linear = std::clamp(std::isfinite(percent) ? percent : 0.0f, 0.0f, 100.0f) / 100.0f;
    return linear > 0.0f ? 20.0f * std::log10(linear) : -80.0f;
}

// Gains above 0 dB are capped at 1, so a sound can be lowered but not boosted.
float db_to_linear(float db) {
    if (!std::isfinite(db) || db <= -80.0f) return 0.0f;
    return std::min(1.0f, std::pow(10.0f, db / 20.0f));
}

namespace {

// With the error code overload, a path that can't be examined counts as missing instead of
// throwing.
bool file_exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Scales to the mixer's 0 to 128 steps: -6.02 dB gives 64, and anything below about -48 dB rounds
// to 0.
int mix_volume(float db) {
    return static_cast<int>(std::lround(db_to_linear(db) * MIX_MAX_VOLUME));
}

// ---- the null device: plays nothing, keeps time so channels free themselves

class NullSound : public Sound {
  public:
    NullSound(std::string path, double length) : length_(length) { path_ = std::move(path); }
    double length_seconds() const override { return length_; }

  private:
    double length_;
};

class NullTrack : public MusicTrack {
  public:
    explicit NullTrack(std::string path) { path_ = std::move(path); }
};

// The length of a plain PCM WAV from its header; 1 s for anything else.
double guess_length(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char h[44] = {};
    if (!in.read(h, 44) || std::string_view(h, 4) != "RIFF" || std::string_view(h + 8, 4) != "WAVE")
        return 1.0;
    // Reads a little-endian number. The uint8_t casts matter where char is signed: a byte of 0x80
    // or more would otherwise be sign-extended and fill the higher bits.
    auto u32 = [&](int o) {
        return static_cast<uint32_t>(static_cast<uint8_t>(h[o])) |
               static_cast<uint32_t>(static_cast<uint8_t>(h[o + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(h[o + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(h[o + 3])) << 24;
    };
    // With a byte rate of 176400 and 352800 bytes of data the length is 2 s. A zero rate takes the
    // 1 s default instead of dividing by zero.
    uint32_t byte_rate = u32(28), data = u32(40);
    return byte_rate > 0 ? static_cast<double>(data) / byte_rate : 1.0;
}

// Each channel holds the seconds it has left, and poll() counts them down. Music has no known
// length here, so it runs until stop_music() and music_finished is not emitted; fades and loop
// counts are ignored.
class NullAudio : public AudioDevice {
  public:
    explicit NullAudio(int channels)
        : left_(static_cast<size_t>(std::max(1, channels)), 0.0),
          volume_(static_cast<size_t>(std::max(1, channels)), 0.0f) {}
    bool is_null() const override { return true; }

    MusicRef load_music(const std::string& path) override {
        return file_exists(path) ? std::make_shared<NullTrack>(path) : nullptr;
    }
    bool play_music(const MusicRef& track, double from, double, int) override {
        if (!track) return false;
        current_music_ = track;
        position_ = std::max(0.0, from);
        playing_ = true;
        paused_ = false;
        return true;
    }
    void stop_music(double) override {
        playing_ = false;
        paused_ = false;
    }
    // Pausing takes effect only while music plays, so a stopped device does not report itself as
    // paused.
    void pause_music() override { paused_ = playing_; }
    void resume_music() override { paused_ = false; }
    bool is_music_paused() const override { return paused_; }
    bool is_music_playing() const override { return playing_; }
    double music_position() const override { return playing_ ? position_ : 0.0; }
    double music_length(const MusicRef&) const override { return 0.0; }
    void set_music_volume_db(float db) override { music_db_ = db; }
    float music_volume_db() const override { return music_db_; }

    SoundRef load_sound(const std::string& path) override {
        return file_exists(path) ? std::make_shared<NullSound>(path, guess_length(path)) : nullptr;
    }
    int channel_count() const override { return static_cast<int>(left_.size()); }
    bool play_sound(int channel, const SoundRef& sound, double offset) override {
        if (!sound || channel < 0 || channel >= channel_count()) return false;
        // A 2 s sound started at 0.5 s keeps its channel busy for 1.5 s. An offset at or past the
        // end is refused and leaves the channel as it was.
        double rest = sound->length_seconds() - std::max(0.0, offset);
        if (rest <= 0.0) return false;
        left_[channel] = rest;
        return true;
    }
    void stop_channel(int channel) override {
        if (channel >= 0 && channel < channel_count()) left_[channel] = 0.0;
    }
    bool is_channel_playing(int channel) const override {
        return channel >= 0 && channel < channel_count() && left_[channel] > 0.0;
    }
    void set_channel_volume_db(int channel, float db) override {
        if (channel >= 0 && channel < channel_count()) volume_[channel] = db;
    }
    float channel_volume_db(int channel) const override {
        return channel >= 0 && channel < channel_count() ? volume_[channel] : -80.0f;
    }
    void poll(double delta) override {
        // Written this way round, the test also turns away NaN, which would otherwise spoil the
        // position for good.
        if (!(delta > 0.0)) return;
        for (double& l : left_) l = std::max(0.0, l - delta);
        if (playing_ && !paused_) position_ += delta;
    }

  private:
    std::vector<double> left_;
    std::vector<float> volume_;
    double position_ = 0.0;
    float music_db_ = 0.0f;
    bool playing_ = false;
    bool paused_ = false;
};

// ---- SDL_mixer

class MixSound : public Sound {
  public:
    MixSound(std::string path, Mix_Chunk* chunk, double length) : chunk_(chunk), length_(length) {
        path_ = std::move(path);
    }
    ~MixSound() override {
        if (chunk_) Mix_FreeChunk(chunk_);
    }
    double length_seconds() const override { return length_; }
    Mix_Chunk* chunk() const { return chunk_; }

  private:
    Mix_Chunk* chunk_;
    double length_;
};

class MixTrack : public MusicTrack {
  public:
    MixTrack(std::string path, Mix_Music* music) : music_(music) { path_ = std::move(path); }
    ~MixTrack() override {
        if (music_) Mix_FreeMusic(music_);
    }
    Mix_Music* music() const { return music_; }

  private:
    Mix_Music* music_;
};

// Written by SDL_mixer's thread (or inside Mix_HaltMusic), read in poll().
std::atomic<uint64_t> g_finished_generation{0};
std::atomic<uint64_t> g_play_generation{0};
// Records which play has ended, not just that one did. The hook is a plain function without a user
// pointer, so the counters live at file scope, and they are atomic because it may run on the
// mixer's thread.
void SDLCALL on_music_finished() {
    g_finished_generation.store(g_play_generation.load());
}

class MixAudio : public AudioDevice {
  public:
    // Returns null on failure after undoing the steps already taken, so the caller can fall back.
    // The result of Mix_Init is not checked: a missing decoder does not prevent opening, and files
    // that need it simply fail to load.
    static std::unique_ptr<AudioDevice> open(const AudioOptions& o) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        if (Mix_OpenAudio(o.frequency, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            std::fprintf(stderr, "warning: no audio device (%s); sound is off\n", Mix_GetError());
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        auto dev = std::unique_ptr<MixAudio>(new MixAudio());
        // The mixer may grant a different number of channels than asked for, so the per-channel
        // arrays are sized from its answer.
        dev->channels_ = Mix_AllocateChannels(std::max(1, o.channels));
        dev->cuts_.resize(static_cast<size_t>(dev->channels_));
        dev->volume_.assign(static_cast<size_t>(dev->channels_), 0.0f);
        Mix_QuerySpec(&dev->freq_, &dev->format_, &dev->out_channels_);
        Mix_HookMusicFinished(on_music_finished);
        return dev;
    }

    ~MixAudio() override {
        // Order matters. The hook goes first so that halting reports nothing, and playback stops
        // before the buffers it reads are freed. The references are dropped by hand because
        // members are destroyed only after this body, when the mixer would already be closed.
        Mix_HookMusicFinished(nullptr);
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
        for (auto& c : cuts_) c.reset();
        current_music_.reset();
        held_.clear();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool is_null() const override { return false; }

    MusicRef load_music(const std::string& path) override {
        if (!file_exists(path)) return nullptr;
        Mix_Music* m = Mix_LoadMUS(path.c_str());
        if (!m) return nullptr;
        return std::make_shared<MixTrack>(path, m);
    }

    bool play_music(const MusicRef& track, double from, double fade_in, int loops) override {
        auto* t = dynamic_cast<MixTrack*>(track.get());
        if (!t || !t->music()) return false;
        // Stopping the old track is ours, not a natural end.
        stopped_generation_ = g_play_generation.load();
        Mix_HaltMusic();
        // The counter must rise after the halt, so that the halt's callback still records the old
        // number. If play 4 is cut off, poll() sees 4, equal to stopped_generation_, and stays
        // quiet; when play 5 runs out, 5 matches the current play and is reported.
        g_play_generation.fetch_add(1);
        // The mixer takes -1 as endless, so zero or a negative count loops forever.
        int mix_loops = loops <= 0 ? -1 : loops;
        int ms = static_cast<int>(std::max(0.0, fade_in) * 1000.0);
        double pos = std::max(0.0, from);
        if (Mix_FadeInMusicPos(t->music(), mix_loops, ms, pos) != 0) return false;
        // Holding the track keeps its Mix_Music alive while it plays. If the start failed above,
        // the previous music has been halted all the same.
        current_music_ = track;
        paused_ = false;
        Mix_VolumeMusic(mix_volume(music_db_));
        return true;
    }

    void stop_music(double fade_out) override {
        // Marked before stopping because a fade ends later, on the mixer's side, and that end must
        // not be reported as a natural one.
        stopped_generation_ = g_play_generation.load();
        if (fade_out > 0.0 && Mix_PlayingMusic())
            Mix_FadeOutMusic(static_cast<int>(fade_out * 1000.0));
        else
            Mix_HaltMusic();
        paused_ = false;
    }
    void pause_music() override {
        Mix_PauseMusic();
        // Mix_PlayingMusic also counts paused music, so this is true whenever there was something
        // to pause.
        paused_ = Mix_PlayingMusic() != 0;
    }
    void resume_music() override {
        Mix_ResumeMusic();
        paused_ = false;
    }
    bool is_music_paused() const override { return paused_ && Mix_PausedMusic(); }
    bool is_music_playing() const override { return Mix_PlayingMusic() != 0; }
    double music_position() const override {
        auto* t = dynamic_cast<MixTrack*>(current_music_.get());
        if (!t || !Mix_PlayingMusic()) return 0.0;
        // The mixer answers with a negative number when the format can't tell its position;
        // callers get 0 instead.
        double p = Mix_GetMusicPosition(t->music());
        return p > 0.0 ? p : 0.0;
    }
    double music_length(const MusicRef& track) const override {
        auto* t = dynamic_cast<MixTrack*>(track.get());
        if (!t) return 0.0;
        double d = Mix_MusicDuration(t->music());
        return d > 0.0 ? d : 0.0;
    }
    void set_music_volume_db(float db) override {
        music_db_ = db;
        Mix_VolumeMusic(mix_volume(db));
    }
    float music_volume_db() const override { return music_db_; }

    SoundRef load_sound(const std::string& path) override {
        if (!file_exists(path)) return nullptr;
        Mix_Chunk* c = Mix_LoadWAV(path.c_str());
        if (!c) return nullptr;
        // Loading converts the samples to the device's format, so the device's byte rate gives the
        // length whatever the file's own rate was.
        double length = static_cast<double>(c->alen) / bytes_per_second();
        return std::make_shared<MixSound>(path, c, length);
    }

    int channel_count() const override { return channels_; }

    bool play_sound(int channel, const SoundRef& sound, double offset) override {
        auto* s = dynamic_cast<MixSound*>(sound.get());
        if (!s || !s->chunk() || channel < 0 || channel >= channels_) return false;
        // The channel is halted before its cut is released, since the mixer may still be reading
        // those bytes. This also means that a refusal further down leaves the channel silent.
        Mix_HaltChannel(channel);
        cuts_[channel].reset();
        Mix_Chunk* chunk = s->chunk();
        if (offset > 0.0) {
            // Start later by playing a copy cut at a whole frame.
            int frame = frame_bytes();
            // Dividing and multiplying as integers rounds down to a whole frame; a cut inside one
            // would misalign samples and channels. At 176400 bytes per second with 4-byte frames,
            // 0.0001 s is 17 bytes, rounded to 16.
            auto skip = static_cast<uint64_t>(offset * bytes_per_second()) / frame * frame;
            if (skip >= chunk->alen) return false;
            auto cut = std::make_unique<Cut>();
            cut->bytes.assign(chunk->abuf + skip, chunk->abuf + chunk->alen);
            cut->chunk =
                Mix_QuickLoad_RAW(cut->bytes.data(), static_cast<Uint32>(cut->bytes.size()));
            if (!cut->chunk) return false;
            chunk = cut->chunk;
            // The quick-loaded chunk points into the cut's bytes without copying them, so the cut
            // has to live as long as the channel plays it. Moving the pointer leaves the buffer
            // where it is.
            cuts_[channel] = std::move(cut);
        }
        // Replaced only after the halt, as this may free the previous sound. Stopping a channel
        // does not drop the entry; it stays until the next sound or the destructor.
        held_[channel] = sound;
        Mix_Volume(channel, mix_volume(volume_[channel]));
        return Mix_PlayChannel(channel, chunk, 0) >= 0;
    }

    void stop_channel(int channel) override {
        if (channel < 0 || channel >= channels_) return;
        Mix_HaltChannel(channel);
        cuts_[channel].reset();
    }
    bool is_channel_playing(int channel) const override {
        return channel >= 0 && channel < channels_ && Mix_Playing(channel) != 0;
    }
    void set_channel_volume_db(int channel, float db) override {
        if (channel < 0 || channel >= channels_) return;
        volume_[channel] = db;
        Mix_Volume(channel, mix_volume(db));
    }
    float channel_volume_db(int channel) const override {
        return channel >= 0 && channel < channels_ ? volume_[channel] : -80.0f;
    }

    // Handles each finished play once. It emits only if that play was not stopped on purpose and
    // is still the latest, so an end noticed after a new track has started is dropped.
    void poll(double) override {
        uint64_t done = g_finished_generation.load();
        if (done != delivered_generation_) {
            delivered_generation_ = done;
            if (done != stopped_generation_ && done == g_play_generation.load())
                music_finished.emit();
        }
    }

  private:
    struct Cut {
        std::vector<Uint8> bytes;
        Mix_Chunk* chunk = nullptr;
        // This body runs before the bytes member is destroyed, so the chunk never outlives the
        // memory it points to.
        ~Cut() {
            if (chunk) Mix_FreeChunk(chunk);  // a quick-loaded chunk leaves the bytes to us
        }
    };
    MixAudio() = default;
    int frame_bytes() const {
        // 16-bit stereo gives 16 / 8 * 2 = 4 bytes. The minimum of 1 protects the divisions that
        // use this value.
        return std::max(1, (SDL_AUDIO_BITSIZE(format_) / 8) * out_channels_);
    }
    double bytes_per_second() const {
        return std::max(1.0, static_cast<double>(freq_) * frame_bytes());
    }

    int channels_ = 0;
    int freq_ = 44100;
    Uint16 format_ = MIX_DEFAULT_FORMAT;
    int out_channels_ = 2;
    std::vector<std::unique_ptr<Cut>> cuts_;
    std::vector<float> volume_;
    std::map<int, SoundRef> held_;  // keeps a playing sound's chunk alive
    float music_db_ = 0.0f;
    bool paused_ = false;
    uint64_t stopped_generation_ = 0;
    uint64_t delivered_generation_ = 0;
};

std::unique_ptr<AudioDevice>& shared_device() {
    static std::unique_ptr<AudioDevice> device;
    return device;
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::open(const AudioOptions& options) {
    if (!options.force_null) {
        if (auto dev = MixAudio::open(options)) return dev;
    }
    return open_null(options.channels);
}

std::unique_ptr<AudioDevice> AudioDevice::open_null(int channels) {
    return std::make_unique<NullAudio>(channels);
}

// Opens the silent device when none has been set, so the reference is always usable; real sound
// needs set_audio_device() to be called with an opened device.
AudioDevice& audio_device() {
    auto& d = shared_device();
    if (!d) d = AudioDevice::open_null();
    return *d;
}

// Destroys the previous device, so a reference taken from audio_device() must not be kept across
// this call.
void set_audio_device(std::unique_ptr<AudioDevice> device) {
    shared_device() = std::move(device);
}

void AudioPump::on_process(double) {
    // Real seconds: the null device's playback does not follow the game's time scale.
    SceneTree* tree = get_tree();
    // Without a tree the delta is 0, which freezes the silent device's clocks; the mixer device
    // ignores the value and still delivers music_finished.
    audio_device().poll(tree ? tree->last_unscaled_delta() : 0.0);
}

}  // namespace veltmar
