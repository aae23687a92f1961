/*
 * Runs the background music as a small state machine with the phases "playing", "gap" and
 * "switch". Each frame process notes whether a battle is on and advance moves the fades, while
 * on_track_finished picks what follows a track that ran out. The loudness sent to the output is
 * the fade gain times the player's volume. A change of context fades out first, and only then is
 * the new track started.
 */
#include "shell/music_director.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace veltmar::shell {

const char* const BackgroundMusic::NORMAL_TRACKS[2] = {"bgm1.mp3", "bgm2.mp3"};
const char* const BackgroundMusic::BATTLE_TRACKS[2] = {"战斗bgm1.mp3", "战斗bgm2.mp3"};

double volume_percent_to_db(double percent) {
    // NaN and infinity count as silence. 50 gives 20 * log10(0.5), about -6 dB; 0 is caught below
    // because its logarithm is minus infinity.
    if (!std::isfinite(percent)) percent = 0.0;
    double gain = std::clamp(percent, 0.0, 100.0) / 100.0;
    if (gain <= 0.0) return SILENT_DB;
    return 20.0 * std::log10(gain);
}

BackgroundMusic::BackgroundMusic(MusicOutput& output, std::string audio_folder)
    : output_(output), folder_(std::move(audio_folder)) {}

std::string BackgroundMusic::current_track_path() const {
    const auto& tracks = context_ == "battle" ? BATTLE_TRACKS : NORMAL_TRACKS;
    return folder_ + tracks[track_index_ & 1];
}

void BackgroundMusic::enter() {
    for (const auto* list : {NORMAL_TRACKS, BATTLE_TRACKS})
        for (int i = 0; i < 2; ++i) {
            std::string path = folder_ + list[i];
            // A track that fails here is not given up: start_track tries it again when its turn
            // comes.
            if (output_.load(path)) loaded_.insert(path);
        }
    context_ = desired_context_ = "normal";
    track_index_ = 0;
    completed_loops_ = 0;
    start_track(0.0);
}

void BackgroundMusic::process(double delta, bool battle_active) {
    // While paused neither the fades nor the battle test run, so a battle that began meanwhile is
    // noticed on the first frame after.
    if (stream_paused_) return;
    set_battle_active(battle_active);
    advance(delta);
}

void BackgroundMusic::set_volume_percent(double percent) {
    if (!std::isfinite(percent)) percent = 0.0;
    target_volume_ = std::clamp(percent, 0.0, 100.0);
    apply_gain();
}

void BackgroundMusic::set_battle_active(bool active) {
    const std::string wanted = active ? "battle" : "normal";
    // Compares with the wanted context, not the current one, so the same answer every frame
    // doesn't restart the fade.
    if (wanted == desired_context_) return;
    // A reversal during the fade keeps the checkpoint taken when the switch began. The fade
    // restarts from the present gain, so the sound doesn't jump: turned back at gain 0.5, it falls
    // from 0.5 over another 1.2 s.
    if (phase_ != "switch") {
        Checkpoint cp;
        cp.index = track_index_;
        cp.loops = completed_loops_;
        cp.position =
            (phase_ == "playing" && output_.is_playing()) ? output_.position_seconds() : 0.0;
        checkpoints_[context_] = cp;
    }
    desired_context_ = wanted;
    phase_ = "switch";
    phase_time_ = 0.0;
    fade_start_gain_ = gain_;
}

void BackgroundMusic::advance(double delta) {
    phase_time_ += delta;
    if (phase_ == "switch") {
        gain_ = fade_start_gain_ * (1.0 - std::min(1.0, phase_time_ / SWITCH_FADE_SECONDS));
        if (phase_time_ >= SWITCH_FADE_SECONDS) {
            output_.stop();
            context_ = desired_context_;
            Checkpoint cp;
            // Only the normal context resumes where it was. A battle takes the default checkpoint:
            // first track, no loops, position 0.
            if (context_ == "normal") {
                auto it = checkpoints_.find("normal");
                if (it != checkpoints_.end()) cp = it->second;
            }
            track_index_ = cp.index & 1;
            completed_loops_ = cp.loops;
            start_track(cp.position);
            return;
        }
    } else if (phase_ == "gap") {
        if (phase_time_ >= NORMAL_GAP) {
            start_track(0.0);
            return;
        }
    } else {
        const bool battle = context_ == "battle";
        const double fade = battle ? FADE_SECONDS : NORMAL_FADE_SECONDS;
        gain_ = std::min(1.0, phase_time_ / fade);
        // Battle passes count 0, 1, 2, and only the last fades out; normal tracks fade on every
        // pass.
        const bool final_pass = !battle || completed_loops_ >= BATTLE_PLAYS_PER_TRACK - 1;
        const double length = output_.length_seconds();
        if (final_pass && length > 0.0 && output_.is_playing()) {
            double left = std::max(0.0, length - output_.position_seconds());
            // The lower of fade-in and fade-out wins. In a normal track with 3 s left, 3 / 6 caps
            // the gain at 0.5. An unknown length means no fade-out.
            gain_ = std::min(gain_, left / fade);
        }
        gain_ = std::clamp(gain_, 0.0, 1.0);
    }
    apply_gain();
}

void BackgroundMusic::apply_gain() {
    const double product = gain_ * target_volume_ / 100.0;
    output_.set_volume_db(product <= 0.0 ? SILENT_DB : 20.0 * std::log10(product));
}

void BackgroundMusic::start_track(double position) {
    const std::string path = current_track_path();
    if (!loaded_.count(path)) {
        if (output_.load(path))
            loaded_.insert(path);
        else
            std::cerr << "Missing music track: " << path << "\n";
    }
    phase_ = "playing";
    phase_time_ = 0.0;
    // Silenced before play, so the track doesn't begin at the last one's loudness.
    gain_ = 0.0;
    apply_gain();
    if (loaded_.count(path)) output_.play(path, position);
}

void BackgroundMusic::on_track_finished() {
    // The running switch picks the next track itself, and counting here would disturb it.
    if (phase_ == "switch") return;
    ++completed_loops_;
    if (context_ == "battle" && completed_loops_ < BATTLE_PLAYS_PER_TRACK) {
        start_track(0.0);
        // Has to follow start_track, which sets the timer to 0. The gain itself rises at the next
        // advance.
        phase_time_ = FADE_SECONDS;  // the replay starts at full gain
        return;
    }
    track_index_ = 1 - track_index_;
    completed_loops_ = 0;
    gain_ = 0.0;
    phase_time_ = 0.0;
    // Normal tracks are parted by a silent gap that advance ends; battle tracks follow at once.
    if (context_ == "normal") {
        phase_ = "gap";
        apply_gain();
    } else {
        start_track(0.0);
    }
}

}  // namespace veltmar::shell
