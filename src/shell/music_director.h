#pragma once

// The background music director: two normal tracks alternating with fades and a gap,
// battle music while a team battle is on screen, and a checkpoint so leaving a battle
// resumes the normal track where it was. It drives the engine's music player through
// `MusicOutput`, so its state and timing run without any audio device or track file.

#include <map>
#include <set>
#include <string>

namespace veltmar::shell {

inline constexpr double FADE_SECONDS = 3.0;
inline constexpr double NORMAL_FADE_SECONDS = 6.0;
inline constexpr double NORMAL_GAP = 2.0;
inline constexpr double SWITCH_FADE_SECONDS = 1.2;
inline constexpr double SILENT_DB = -80.0;
inline constexpr int BATTLE_PLAYS_PER_TRACK = 3;

// 0 % is silence (-80 dB); anything else its linear-to-decibel value.
double volume_percent_to_db(double percent);

class MusicOutput {
  public:
    virtual ~MusicOutput() = default;
    // Prepares a track (a private, non-looping copy); false when it is missing.
    virtual bool load(const std::string& path) = 0;
    virtual void play(const std::string& path, double from_seconds) = 0;
    virtual void stop() = 0;
    virtual void set_volume_db(double db) = 0;
    virtual bool is_playing() const = 0;
    virtual double position_seconds() const = 0;
    // Length of the playing track; 0 or less when unknown.
    virtual double length_seconds() const = 0;
};

class BackgroundMusic {
  public:
    struct Checkpoint {
        int index = 0;
        int loops = 0;
        double position = 0.0;
    };

    static const char* const NORMAL_TRACKS[2];
    static const char* const BATTLE_TRACKS[2];

    // `audio_folder` is prefixed to the track names ("音频/bgm1.mp3").
    BackgroundMusic(MusicOutput& output, std::string audio_folder = "音频/");

    // Entering the tree: loads the four tracks and starts the first normal one.
    void enter();
    // One frame: the battle test of the host, then the fades. Nothing while paused.
    void process(double delta, bool battle_active);
    void set_stream_paused(bool paused) { stream_paused_ = paused; }

    void set_volume_percent(double percent);
    void set_battle_active(bool active);
    void advance(double delta);
    // The player's track-finished notification.
    void on_track_finished();

    const std::string& context() const { return context_; }
    const std::string& phase() const { return phase_; }
    int track_index() const { return track_index_; }
    int completed_loops() const { return completed_loops_; }
    double phase_time() const { return phase_time_; }
    double gain() const { return gain_; }
    const std::map<std::string, Checkpoint>& context_checkpoints() const { return checkpoints_; }
    std::string current_track_path() const;

  private:
    void start_track(double position);
    void apply_gain();

    MusicOutput& output_;
    std::string folder_;
    std::string context_ = "normal";
    std::string desired_context_ = "normal";
    int track_index_ = 0;
    int completed_loops_ = 0;
    std::string phase_ = "playing";
    double phase_time_ = 0.0;
    double gain_ = 0.0;
    double fade_start_gain_ = 0.0;
    double target_volume_ = 100.0;
    bool stream_paused_ = false;
    std::set<std::string> loaded_;
    std::map<std::string, Checkpoint> checkpoints_;
};

}  // namespace veltmar::shell
