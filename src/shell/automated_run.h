#pragma once

// Plays a script against the live game with a fixed 1/60 s step, in a headless engine or in a
// real window: taps through the real input path, waits, checks on the live save payload,
// saves, reloads and captures. Headless, every frame is drawn offscreen as the window draws
// it (a capture draws the frame again at its own size); in a window each frame is the window
// loop's own.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"
#include "engine/render/texture.h"
#include "shell/automated_run_rules.h"

namespace veltmar {
class DrawList;
class HeadlessDriver;
class WindowDriver;
class Renderer;
class Control;
class Node;
}  // namespace veltmar

namespace veltmar::shell {

class GameHost;

// The game's files in the current user folder and its packaged assets, the layouts the shell
// builds by type registered: what a run of the game sets up before its first scene.
void use_game_folders();
// For sessions made by tests and benchmarks: `dir` emptied and made the user folder, then
// `use_game_folders`, with the UI effects off so frames do not wait on animations.
void use_fresh_user_folder(const std::filesystem::path& dir);

struct PlayResult {
    int passed = 0;
    int failed = 0;
    int command_failures = 0;
    bool quit = false;  // the game asked to quit before the script ended
    int exit_code() const { return failed > 0 || command_failures > 0 ? 1 : 0; }
    // "N passed, M failed": a command that could not run counts as failed.
    std::string closing_line() const {
        return std::to_string(passed) + " passed, " + std::to_string(failed + command_failures) +
               " failed";
    }
};

class GameSession {
  public:
    // `args` are the process arguments (the sandbox rule reads them).
    explicit GameSession(std::vector<std::string> args);
    // The same in a real window: its own loop's frames, input through SDL's queue, shots
    // and the contrast check from the window's pixels.
    GameSession(std::vector<std::string> args, std::unique_ptr<WindowDriver> window);
    ~GameSession();

    // Starts (or restarts) the game: a fresh host on a fresh screen.
    void start(bool sandbox_reads_save = false);
    // Takes the running game down without saving, as a restart does first.
    void stop();
    // Starts read the save on a worker while the loading screen draws, as the window does.
    bool load_in_background = false;
    // The generator's seed for every start (a new game then replays exactly).
    std::optional<uint64_t> seed;
    // Every frame drawn as the window draws it; off, frames only step (a soak of centuries
    // checks the game, not the screen).
    bool draws_frames = true;
    GameHost& game();
    // The game host when it is the current scene (not before the account gate lets it in).
    GameHost* current_game() const;
    HeadlessDriver& driver() { return *driver_; }
    // Every `shot FILE` is also compared with `shots_like`/FILE (the same line's picture of
    // another run); a shot that differs beyond a small bound fails its line.
    std::string shots_like;
    bool quit_requested() const { return quit_; }
    // The game asked to quit, or a quit signal arrived: frames and waits stop at once.
    bool stopping() const;

    // What `expect frame_ms_max` allows a frame, before the sanitizer builds' scale.
    double frame_bound_ms = GROSS_FRAME_MS;
    // The process's next tap spins `ms` of the main thread's CPU in its frames, once (what
    // VELTMAR_PLANT_FRAME_MS plants in the first tap).
    static void plant_long_frame(double ms);

    // Fixed steps, each drawn.
    void frames(int64_t count);
    void wait(double seconds);

    // The topmost visible control whose own text is `text`; null when none.
    Control* find_text_control(const std::string& text) const;
    // Some visible control holds `text` (a rich text with or without its markup).
    bool visible_text_contains(const std::string& text) const;
    bool tap_text(const std::string& text, std::string& reason);
    // A node path from the tree's root or the current scene, or a path inside the main
    // screen's layout.
    bool tap_path(const std::string& path, std::string& reason);
    // A press and a release at a design canvas point, whatever is drawn there.
    void tap_point(Vector2 at);
    // A press, `steps` motions and a release at design canvas points, one frame each.
    void drag(Vector2 from, Vector2 to, int steps = 8);
    void back();
    void type_text(const std::string& text);
    bool capture(const std::string& file, int width = 750, int height = 1334);
    Image capture_image(int width = 750, int height = 1334);
    // A draw list rendered into a width x height window's pixels.
    Image render_list(const DrawList& list, int width, int height);
    // The labels of the top dialog (of the screen, with none open) that read below 4.5 : 1
    // (3 : 1 from 24 px) in a window of the size given, one line each: text, node path and
    // ratio.
    std::vector<std::string> low_contrast_text(int width = 750, int height = 1334);
    // The texts of the top dialog (of the screen) drawn below 12 px in the default window,
    // and the lines whose glyphs stand lower than a player reads there.
    std::vector<std::string> small_text();
    // The texts of the top dialog (of the screen) that another control paints over.
    std::vector<std::string> covered_text();

    // The live save payload, with `screen_mode` and what the screen shows beside it; with
    // `path` naming it, what costs a drawing of the tree too.
    Dict live_record(const std::string& path = "");
    bool set_value(const std::string& key, const Value& value);

    // Runs until the screen mode is not LOADING, or `max_frames` have passed.
    void run_until_loaded(int64_t max_frames = 100000);
    // Runs frames in which no time passes while the game has work left (waits on its workers:
    // loading, a named sect's world, a save; budgeted steps spread over frames), then a
    // loading's last frames: a script's next step finds the game at the same moment on a slow
    // machine as on a fast one. Every frame of `frames` and `wait` begins with that work done.
    void settle();

    PlayResult play(const PlayScript& script);
    // One of the script's checks of the game as it stands, counted into `result`.
    void run_check(const PlayCommand& c, PlayResult& result);

  private:
    // A lesson dimming the screen with nothing lit long enough to read: the stretch now and
    // the longest so far, in seconds of the run; and how long its focus has been lit.
    void note_unlit_lesson();
    double unlit_seconds_ = 0;
    double longest_unlit_ = 0;
    double lit_seconds_ = 0;
    // The game noted work left for a later frame (platform::note_work_left): a budget that
    // stopped, its workers, or a screen held until drawn ahead.
    bool work_left() const;
    // Frames of no time until no work is left. Bounded by real time, since the workers are.
    void finish_work();
    // The top dialog, or the screen with none open: what the text checks look at.
    Node* top_scope();
    // The offscreen renderer of that output size, made on first use.
    Renderer* capture_renderer(int width, int height);
    // Every look check a shot runs, counted into `result`.
    void report_look(PlayResult& result, const PlayCommand& c);
    // The longest frame since the last call, in microseconds of the main thread's CPU in the
    // program's own code (the kernel's reclaiming on a machine short of memory left out).
    int64_t take_longest_frame_usec();
    // A planted long frame, when one waits, joins the frames of the tap about to be made.
    void plant_in_tap();
    // The `shot` command: the capture, its comparison and the look checks.
    void shoot(const PlayCommand& c, PlayResult& result);
    std::vector<std::string> args_;
    std::unique_ptr<HeadlessDriver> driver_;
    WindowDriver* window_ = nullptr;
    std::vector<std::unique_ptr<Renderer>> capture_renderers_;
    bool quit_ = false;
    bool finishing_work_ = false;
};

const char* screen_mode_name(int mode);

}  // namespace veltmar::shell
