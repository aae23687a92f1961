// veltmar_synth SCORE OUT.wav: renders one text score to a WAV file and prints its levels.

#include <cstdio>
#include <fstream>
#include <sstream>

#include "synth_render.h"

// Reads, parses, renders, writes and then measures, each step only if the one before it succeeded.
// Exits 2 on a wrong argument count, 1 when the score can't be read or parsed or the WAV can't be
// written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: veltmar_synth SCORE OUT.wav\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "veltmar_synth: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    veltmar::synth::ParseResult parsed = veltmar::synth::parse_score(text.str());
    if (!parsed.ok) {
        std::fprintf(stderr, "%s: %s\n", argv[1], parsed.error.c_str());
        return 1;
    }
    veltmar::synth::Audio audio = veltmar::synth::render_score(parsed.score);
    std::string error;
    if (!veltmar::synth::write_wav(argv[2], audio, error)) {
        std::fprintf(stderr, "veltmar_synth: %s\n", error.c_str());
        return 1;
    }
    veltmar::synth::Levels l = veltmar::synth::measure(audio);
    std::printf("%s: %.2f s, peak %.1f dBFS, mean %.1f dBFS, loudest 0.4 s %.1f dBFS\n", argv[2],
                audio.seconds(), l.peak_db, l.mean_db, l.loudest_window_db);
    return 0;
}
