#pragma once

// Automated runs: which command-line argument turns the save sandbox on, and the play
// scripts (parsing, paths into the live save payload, the checks of `expect`).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::shell {

inline constexpr const char* PLAY_SCRIPT_EXTENSION = ".play";
inline constexpr const char* SANDBOX_SAVE_PREFIX = "e2e_";
inline constexpr const char* SANDBOX_SAVE_EXTENSION = ".save";
// The longest run a command may ask for, in frames of 1/60 s (the --frames bound too): a
// bit under 20 days of play.
inline constexpr long long MAX_RUN_FRAMES = 100000000;

// The argument that names a play script: it ends with ".play" and begins with "tests/"
// (bare or under "res://") or contains "/tests/" (back-slashes read as slashes). The file
// must also exist and lie under a folder named tests, so a stray argument in a player's
// build never moves the save. Empty when no argument qualifies.
std::string find_sandbox_script(const std::vector<std::string>& args);
// The argument rule alone (no file checks).
bool is_sandbox_script_argument(std::string_view arg);
// The sandbox save file for a script, in `user_dir`.
std::string sandbox_save_path(const std::string& user_dir, std::string_view script);

enum class PlayOp {
    WAIT,
    FRAMES,
    TAP_TEXT,
    TAP,
    TAP_POINT,
    BACK,
    EXPECT,
    EXPECT_TEXT,
    EXPECT_NO_TEXT,
    SET,
    SAVE,
    RELOAD,
    SHOT,
    DRAG,
    RECRUIT_OFFER,
    EXPECT_CONTRAST,
    EXPECT_TEXT_SIZE,
    EXPECT_ART,
    EXPECT_NO_OVERLAP,
    TYPE,
    KEY,
    OPEN,
    EXPECT_FRAME_MS
};

// `expect frame_ms_max`: no frame took GROSS_FRAME_MS or more of the main thread's CPU in the
// program's own code (the kernel's reclaiming on a machine short of memory left out). A
// guard against gross faults only (a synchronous save of a large sect, a screen built whole in
// one frame): the runs' frames read up to about 2.5 times longer on a busy machine than alone,
// and the bound stands far above any of them (docs/performance.md). The 16.7 ms budget is
// measured by the benchmarks (scripts/bench), never here.
inline constexpr const char* FRAME_MS_MAX_KEY = "frame_ms_max";
inline constexpr double GROSS_FRAME_MS = 50.0;
// VELTMAR_PLANT_FRAME_MS=N: the process's first tap spins N ms of the main thread's CPU in
// the frames it runs (the sanitizer builds scale it as they scale the bound), a planted long
// frame the frame checks and scripts/bench must catch.
inline constexpr const char* PLANT_FRAME_ENV = "VELTMAR_PLANT_FRAME_MS";

struct PlayCommand {
    int line = 0;
    PlayOp op = PlayOp::WAIT;
    std::string text;      // tap text, path, expect key, set key, shot file, roll mode
    std::string compare;   // expect operator
    Value value;           // expect and set values; a drag's [x1, y1, x2, y2]; an offer's charge
    double seconds = 0.0;  // wait
    int64_t frames = 0;    // frames; a drag's motion steps
    std::string source;    // the line as written (a long frame names the step it fell in)
};

struct PlayScript {
    bool ok = false;
    std::string reason;  // "line N: ..." on failure
    std::vector<PlayCommand> commands;
};

PlayScript parse_play_script(std::string_view text);

// A dotted path into a record: keys, array indices and `length` of an array, record or
// text. Null optional when the path leads nowhere.
std::optional<Value> value_at_path(const Value& root, std::string_view path);
// Writes `value` at a dotted path of records (the last record must exist); false when the
// path does not lead to a record.
bool assign_at_path(const Dict& root, std::string_view path, const Value& value);

// `actual OP expected` for ==, !=, <, <=, >, >= (numbers compare across int and real) and
// contains (text within text, element within array, key within record).
bool expect_holds(const Value& actual, std::string_view op, const Value& expected);
bool is_expect_operator(std::string_view op);

// Where two runs' end states (`--dump-state`) part: "" when they hold the same, else the first
// path that differs with both values ("month_timer: 7.41 against 7.43"). Record keys named in
// `ignored` are passed over at any depth: fields each run draws afresh on purpose.
std::string state_difference(const Value& a, const Value& b,
                             const std::vector<std::string>& ignored = {});

}  // namespace veltmar::shell
