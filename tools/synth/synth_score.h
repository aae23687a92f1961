#pragma once

// A sound's text score: header settings, named voices and timed notes. The format is
// described in docs/sound.md.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace veltmar::synth {

using Params = std::map<std::string, double>;

struct VoiceSpec {
    std::string name;
    std::string type;  // pluck, flute, bell, chime, gong, drum, block, wind
    Params params;
};

struct Note {
    double start_beat = 0.0;
    double beats = 1.0;
    double frequency = 440.0;
    std::string voice;
    Params params;  // the voice's, overridden by the line's and the note's own
};

struct Score {
    int rate = 44100;
    double tempo = 60.0;        // beats per minute
    double length_beats = 0.0;  // 0: up to the last note's end plus the tail
    bool loop = false;
    double tail_seconds = 2.0;
    double loudness_db = -16.0;
    bool measure_mean = false;  // music: the mean level; effects: the loudest 0.4 s
    double ceiling_db = -1.0;
    double limit_db = 0.0;  // how far the limiter may pull the loudest peaks down
    double reverb_mix = 0.2;
    double reverb_size = 0.6;
    double reverb_damp = 0.4;
    uint64_t seed = 1;
    std::map<std::string, VoiceSpec> voices;
    std::vector<Note> notes;

    double seconds_per_beat() const { return 60.0 / tempo; }
};

struct ParseResult {
    bool ok = false;
    Score score;
    std::string error;  // "line N: why" when not ok
};

ParseResult parse_score(std::string_view text);
// A pitch name ("A4", "F#3", "Bb5") or a frequency ("220hz"); 0 when it is neither.
double pitch_frequency(std::string_view pitch);

}  // namespace veltmar::synth
