#pragma once

// Renders a score to normalised stereo samples, measures them and writes WAV files.

#include <string>
#include <vector>

#include "synth_score.h"

namespace veltmar::synth {

struct Audio {
    int rate = 44100;
    std::vector<float> left, right;
    double seconds() const { return rate > 0 ? static_cast<double>(left.size()) / rate : 0.0; }
};

struct Levels {
    double peak_db = -120.0;
    double mean_db = -120.0;            // RMS over the whole sound
    double loudest_window_db = -120.0;  // RMS of the loudest 0.4 s
};

// Mixed, reverberated, wrapped into a loop when the score loops, and scaled so the
// score's loudness is met without the peak passing its ceiling.
Audio render_score(const Score& score);
Levels measure(const Audio& audio);
// 16-bit PCM stereo. False with a reason when the file cannot be written.
bool write_wav(const std::string& path, const Audio& audio, std::string& error);

}  // namespace veltmar::synth
