// shot_compare SCRIPT SHOTS LIKE [STATE LIKE_STATE [KEY...]]: each `shot FILE` line of the
// play script SCRIPT, as one run wrote it to SHOTS/FILE, beside the same line's picture of
// another run, LIKE/FILE (see `--compare-shots`); with STATE, the first run's state at its
// end (its `--dump-state` file) beside the other's, every value the same but those of the
// record keys KEY (fields each run draws afresh). Prints a FAIL line for each shot beyond the
// bound (and where the states part) and "N passed, M failed"; exits 1 on a failure, 2 on a
// misuse.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/record_io.h"
#include "engine/render/image_compare.h"
#include "engine/render/texture.h"
#include "shell/automated_run_rules.h"

int main(int argc, char** argv) {
    using namespace veltmar;
    if (argc != 4 && argc < 6) {
        std::fprintf(stderr, "usage: shot_compare SCRIPT SHOTS LIKE [STATE LIKE_STATE [KEY...]]\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    const shell::PlayScript script = shell::parse_play_script(text.str());
    if (!in || !script.ok) {
        std::fprintf(stderr, "shot_compare: cannot read %s: %s\n", argv[1], script.reason.c_str());
        return 2;
    }
    int passed = 0, failed = 0;
    for (const shell::PlayCommand& c : script.commands) {
        if (c.op != shell::PlayOp::SHOT) continue;
        const std::string file = (std::filesystem::path(argv[2]) / c.text).string();
        const Image shot = image_decode_file(file);
        const std::string why =
            shot.empty()
                ? std::string("was not taken (") + file + ")"
                : shot_difference(shot, (std::filesystem::path(argv[3]) / c.text).string());
        if (why.empty()) {
            ++passed;
            continue;
        }
        ++failed;
        std::printf("FAIL line %d: shot %s %s\n", c.line, c.text.c_str(), why.c_str());
    }
    if (argc >= 6) {
        auto read = [](const char* file) {
            std::ifstream f(file, std::ios::binary);
            std::stringstream all;
            all << f.rdbuf();
            return f ? parse_json(all.str()) : RecordResult{};
        };
        const RecordResult state = read(argv[4]), like = read(argv[5]);
        const std::vector<std::string> ignored(argv + 6, argv + argc);
        const std::string why = !state.ok ? std::string("was not written or not read")
                                : !like.ok
                                    ? std::string("has nothing to compare with")
                                    : shell::state_difference(state.value, like.value, ignored);
        if (why.empty()) {
            ++passed;
        } else {
            ++failed;
            std::printf("FAIL: the state at the end, %s, beside %s: %s\n", argv[4], argv[5],
                        why.c_str());
        }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed > 0 ? 1 : 0;
}
