/*
 * Turns the command line into one run of the game and the process's exit code. The arguments are
 * parsed into a single options record first; then the signal handlers, the user folder and its
 * lock are set up, all before SDL starts. From there control takes one of four ways: a play script
 * in a window, a play script offscreen, a run of headless frames, or the interactive window. The
 * game's own ways end alike: a quit save where one is due, then the requested screenshot or state
 * file, and only then is the scene let go, since those steps read the live game.
 */
#include "shell/run_game.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/record_io.h"
#include "engine/audio/audio_device.h"
#include "engine/demo_screen.h"
#include "engine/headless_driver.h"
#include "engine/render/asset_path.h"
#include "engine/render/renderer.h"
#include "engine/window_driver.h"
#include "engine/window_loop.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/os_info.h"
#include "platform/process_memory.h"
#include "platform/quit_signal.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/settings_dialog.h"
#include "shell/text_catalog.h"
#include "ui/secondary_popup.h"
#include "ui/text_size.h"
#include "ui/ui_effects.h"

namespace veltmar::shell {

namespace {

// Printed to stdout for --help and to stderr after a bad option. Nothing ties it to parse_options,
// so a new option needs a line here as well as a branch there.
const char* USAGE =
    "usage: veltmar [options] [tests/.../NAME.play]\n"
    "  --headless         run offscreen, no window and no sound\n"
    "  --frames N         run N frames of a fixed 1/60 s step, then exit\n"
    "  --screenshot FILE  write the last frame as PNG (headless)\n"
    "  --dump-state FILE  write the live save payload as JSON when the run ends\n"
    "  --user-dir DIR     use DIR as the per-user folder\n"
    "  --seed N           seed the generator with N (a whole number), so a new game\n"
    "                     replays exactly\n"
    "  --platform NAME    desktop (the default) or android: the Android paths with the\n"
    "                     simulated store and ad services\n"
    "  --demo             show the engine demo screen\n"
    "  --window           play the script in a real window (needs a display)\n"
    "  --motions          play the interface's motions in a play script, as the game does\n"
    "  --compare-shots DIR  compare each shot of the script with DIR's of that name\n"
    "  --help             show this text\n"
    "A play script under a tests/ folder runs as an automated run in a sandboxed save.\n";

// 2026-01-01 00:00:00 UTC: where a seeded headless run's clock starts.
constexpr int64_t REPLAY_START_UNIX = 1767225600;

// An empty string or a frame count of 0 means the option was not given. That is unambiguous
// because parse_options refuses empty values and a --frames below 1.
struct Options {
    bool headless = false;
    int frames = 0;
    std::string screenshot;
    std::string dump_state;
    std::string user_dir;
    std::string script;
    std::string platform = "desktop";
    bool demo = false;
    bool window = false;
    bool motions = false;
    std::string compare_shots;
    // Optional rather than 0 by default, because 0 is a valid seed and must differ from no seed at
    // all.
    std::optional<uint64_t> seed;
};

// The smallest window: below it a text the size check passes in the default window (its
// scale of the canvas) would come out under the readable size.
const int MIN_WINDOW_WIDTH = static_cast<int>(std::lround(CANVAS_WIDTH * ui::DEFAULT_WINDOW_SCALE));
const int MIN_WINDOW_HEIGHT =
    static_cast<int>(std::lround(CANVAS_HEIGHT * ui::DEFAULT_WINDOW_SCALE));

// Returns 2, the exit code for bad options, so that a caller can report and leave in one return
// statement.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "veltmar: %s\n%s", message.c_str(), USAGE);
    return 2;
}

// -1 to go on, else the exit code.
int parse_options(const std::vector<std::string>& args, Options& o) {
    // A repeated option keeps its last value, but a second script path is refused as an unexpected
    // argument. Rules that involve two options wait until after the loop, so the order of the
    // arguments does not matter.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i onto it, so the loop does not
        // read it again as an option. It fails, leaving out and i alone, when the value is missing
        // or empty.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) return false;
            out = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--window") {
            o.window = true;
        } else if (a == "--motions") {
            o.motions = true;
        } else if (a == "--compare-shots") {
            if (!value(o.compare_shots)) return usage_error("--compare-shots needs a folder");
        } else if (a == "--frames") {
            std::string v;
            if (!value(v)) return usage_error("--frames needs a value");
            char* end = nullptr;
            // The end pointer must reach the terminating zero, so "12x" is refused although strtol
            // reads 12 from it. The range check comes before the cast to int below.
            long n = std::strtol(v.c_str(), &end, 10);
            if (!end || *end != '\0' || n < 1 || n > MAX_RUN_FRAMES)
                return usage_error("--frames needs a positive whole number, not \"" + v + "\"");
            o.frames = static_cast<int>(n);
        } else if (a == "--seed") {
            std::string v;
            if (!value(v)) return usage_error("--seed needs a value");
            char* end = nullptr;
            // strtoull returns its largest value both for 18446744073709551615 and for anything
            // greater, so only ERANGE tells them apart. It never clears errno, hence the reset
            // first.
            errno = 0;
            unsigned long long n = std::strtoull(v.c_str(), &end, 10);
            if (!end || *end != '\0' || errno == ERANGE || v[0] == '-' || v[0] == '+')
                return usage_error("--seed needs a whole number from 0 to 2^64-1, not \"" + v +
                                   "\"");
            o.seed = static_cast<uint64_t>(n);
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return usage_error("--screenshot needs a file");
        } else if (a == "--dump-state") {
            if (!value(o.dump_state)) return usage_error("--dump-state needs a file");
        } else if (a == "--user-dir") {
            if (!value(o.user_dir)) return usage_error("--user-dir needs a folder");
        } else if (a == "--platform") {
            if (!value(o.platform) || (o.platform != "desktop" && o.platform != "android"))
                return usage_error("--platform needs desktop or android");
        } else if (!a.empty() && a[0] == '-') {
            return usage_error("unknown option \"" + a + "\"");
        } else if (is_sandbox_script_argument(a) && o.script.empty()) {
            o.script = a;
        } else {
            return usage_error("unexpected argument \"" + a + "\"");
        }
    }
    // A script lifts the need for --headless, because run_script captures the picture from its
    // session, windowed or not.
    if (!o.screenshot.empty() && !o.headless && o.script.empty())
        return usage_error("--screenshot needs --headless");
    if (o.window && (o.script.empty() || o.headless))
        return usage_error("--window plays a play script, and not with --headless");
    if ((!o.compare_shots.empty() || o.motions) && o.script.empty())
        return usage_error("--compare-shots and --motions need a play script");
    if (!o.script.empty() && find_sandbox_script({o.script}).empty())
        return usage_error("the play script \"" + o.script +
                           "\" must be an existing file under a tests/ folder");
    // Outside the exit codes 0 and 2 returned above, so run_game can test for code >= 0.
    return -1;
}

// The file system returns an error code, with 0 for success; this turns it into true for success.
bool write_text(const std::string& path, const std::string& text) {
    return platform::real_file_system().write_replacing(path, text) == 0;
}

// True when no file was asked for, so callers can pass the option on untested. A missing game is a
// failure once a file is named: --demo with --dump-state ends with code 1.
bool dump_state(GameHost* game, const std::string& file) {
    if (file.empty()) return true;
    if (!game) return false;
    if (!write_text(file, to_json(Value(live_payload(*game)), true) + "\n")) {
        std::fprintf(stderr, "veltmar: cannot write the state %s\n", file.c_str());
        return false;
    }
    return true;
}

// The display SDL's video driver opened, or why there is none: the offscreen and dummy
// drivers show nothing, so a windowed run there would go on unseen.
bool display_opened(std::string& why) {
    // SDL returns null while no video driver is running; the empty name then counts as no display.
    // The reason is written only when the answer is false.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (!name.empty() && name != "offscreen" && name != "dummy") return true;
    why = "no display to open the window on (video driver \"" + name + "\")";
    return false;
}

// Plays one script to its end, in the given window or offscreen when there is none. The session
// takes over the window and is destroyed on return, so the caller can shut SDL down afterwards.
int run_script(const Options& o, const std::vector<std::string>& args,
               std::unique_ptr<WindowDriver> window = nullptr) {
    std::ifstream in(o.script, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A script that does not parse is reported as one failure with exit code 1, before any session
    // exists.
    PlayScript script = parse_play_script(text.str());
    if (!script.ok) {
        std::printf("%s: %s\n0 passed, 1 failed\n", o.script.c_str(), script.reason.c_str());
        return 1;
    }
    // Read before the window is moved into the session: the pointer is null afterwards, and the
    // test after the play would take each run for an offscreen one.
    const bool windowed = window != nullptr;
    // A script meets settled screens: dialogs open and close at once, in a window too,
    // unless it asks for the motions.
    ui::set_ui_effects_override(o.motions);
    std::unique_ptr<GameSession> made = windowed
                                            ? std::make_unique<GameSession>(args, std::move(window))
                                            : std::make_unique<GameSession>(args);
    GameSession& session = *made;
    // The seed and the comparison folder are handed over before start(), so they are in place when
    // the game is first made.
    session.seed = o.seed;
    session.shots_like = o.compare_shots;
    // The first start loads as a headless run's does, so that the two runs of a script take
    // the same frames; a `reload` reads the save on a worker, as the window build does.
    session.start();
    // The result collects the script's own failures. The steps below add theirs to the same count
    // before the closing line and the exit code are taken from it, so a failed quit save,
    // screenshot or state file fails the run.
    PlayResult r = session.play(script);
    // A quit signal, or the window closed, ends the script with the quit save, as it ends
    // the game's own window.
    if (platform::quit_signal_received() ||
        (windowed && session.stopping() && !session.quit_requested()))
        if (GameHost* game = session.current_game(); game && !game->save_on_close())
            ++r.command_failures;
    if (!o.screenshot.empty() && !session.capture(o.screenshot)) ++r.command_failures;
    if (!dump_state(session.current_game(), o.dump_state)) ++r.command_failures;
    std::printf("%s\n", r.closing_line().c_str());
    return r.exit_code();
}

// A play script in a real window: the window's own loop, renderer and present, input through
// SDL's event queue, shots from the window's pixels.
int run_script_in_window(const Options& o, const std::vector<std::string>& args) {
    std::string why;
    // An SDL error fills the reason and skips the display check, which would otherwise overwrite
    // it with its own text.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) why = SDL_GetError();
    if (!why.empty() || !display_opened(why)) {
        std::fprintf(stderr, "veltmar: --window: %s; run the script with --headless instead\n",
                     why.c_str());
        SDL_Quit();
        return 1;
    }
    // The window a player first gets; a shot of another size resizes it for the shot.
    const WindowOptions player;
    std::unique_ptr<WindowDriver> window =
        WindowDriver::open(player.width, player.height, MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT, why);
    if (!window) {
        std::fprintf(stderr, "veltmar: --window: cannot open a window: %s\n", why.c_str());
        SDL_Quit();
        return 1;
    }
    // The window is moved in and is gone when this returns, so SDL_Quit comes after the last use
    // of it.
    const int code = run_script(o, args, std::move(window));
    SDL_Quit();
    return code;
}

// Runs the game or the demo without a window and returns 0, or 1 when the start was blocked, or a
// save, the screenshot or the state file failed.
int run_headless(const Options& o, const std::vector<std::string>& args) {
    HeadlessOptions ho;
    // The null renderer suffices when nobody looks at the picture; a screenshot needs the
    // offscreen one, which has pixels to read.
    ho.renderer = o.screenshot.empty() ? RendererKind::Null : RendererKind::Offscreen;
    HeadlessDriver driver(ho);
    if (o.demo) {
        driver.tree().change_scene(make_demo_screen());
        driver.frame(o.frames > 0 ? o.frames : 1);
    } else {
        GameOptions go;
        go.args = args;
        go.headless = true;
        go.seed = o.seed;
        bool quit = false;
        driver.tree().change_scene(first_scene(driver.tree(), go, [&quit] { quit = true; }));
        // The loop below steps all frames but the last, and the frame() after it makes the last
        // one. With --frames 5 that is four steps and one frame; without the option, no steps and
        // one frame.
        const int frames = o.frames > 0 ? o.frames : 1;
        // Only the last frame is drawn, and only when it is captured.
        for (int i = 0; i + 1 < frames && !quit && !platform::quit_signal_received(); ++i)
            driver.tree().step(driver.frame_step());
        // A quit from inside the game ends the stepping but still gets this frame, while a quit
        // signal skips it and goes straight to the save below.
        if (!platform::quit_signal_received()) driver.frame();
    }
    int code = 0;
    // The cast gives null for the demo screen or any other scene that is not the game, and these
    // checks are then passed over.
    if (auto* game = dynamic_cast<GameHost*>(driver.tree().current_scene())) {
        if (game->start_up_end() == StartUpEnd::BLOCKED) code = 1;
        // The save runs only after a quit signal. A run that merely reaches its last frame writes
        // no quit save here.
        if (platform::quit_signal_received() && !game->save_on_close()) code = 1;
        if (game->quit_save_failed()) code = 1;
    }
    if (!o.screenshot.empty() && !driver.capture_png(o.screenshot)) {
        std::fprintf(stderr, "veltmar: cannot write the screenshot %s\n", o.screenshot.c_str());
        code = 1;
    }
    if (!dump_state(dynamic_cast<GameHost*>(driver.tree().current_scene()), o.dump_state)) code = 1;
    driver.tree().change_scene(nullptr);
    return code;
}

int run_window(const Options& o, const std::vector<std::string>& args) {
    // The second attempt leaves audio out, so a machine without working sound still gets its
    // window.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_AUDIO) != 0 &&
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "veltmar: cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    if (std::string why; !display_opened(why)) {
        std::fprintf(stderr, "veltmar: %s; run with --headless to play without one\n", why.c_str());
        SDL_Quit();
        return 1;
    }
    // Stays 1 unless the window loop runs and returns its own code, so a renderer that could not
    // be made counts as a failed run.
    int result = 1;
    // One sound device for the music and the effects, open while the tree lives.
    set_audio_device(AudioDevice::open());
    {
        // The inner block ends the tree first and the renderer after it, in reverse order of their
        // making, before the audio device and SDL are shut down below.
        WindowOptions wo;
        wo.min_width = MIN_WINDOW_WIDTH;
        wo.min_height = MIN_WINDOW_HEIGHT;
        std::unique_ptr<Renderer> renderer = create_window_renderer(wo);
        if (!renderer) {
            std::fprintf(stderr, "veltmar: cannot open a window: %s\n", SDL_GetError());
        } else {
            SceneTree tree(Vector2{CANVAS_WIDTH, CANVAS_HEIGHT});
            if (o.demo) {
                tree.change_scene(make_demo_screen());
            } else {
                GameOptions go;
                go.args = args;
                // Set only here: the headless run leaves it at its default.
                go.load_in_background = true;
                go.seed = o.seed;
                // The in-game quit posts the same SDL_QUIT event that closing the window gives, so
                // it reaches the loop through the event queue and not from within a scene's call.
                tree.change_scene(first_scene(tree, go, [] {
                    SDL_Event e{};
                    e.type = SDL_QUIT;
                    SDL_PushEvent(&e);
                }));
            }
            WindowLoopOptions loop;
            // 0 when --frames was not given.
            loop.max_frames = o.frames;
            loop.stop_requested = [] { return platform::quit_signal_received(); };
            result = run_window_loop(tree, *renderer, loop);
            // Closing the window or a quit signal: the quit save of the in-game quit.
            if (auto* game = dynamic_cast<GameHost*>(tree.current_scene())) {
                // Runs after the loop has returned and while the scene still lives, as the save
                // reads the game's state.
                if (!game->save_on_close()) {
                    result = 1;
                    // After a quit signal no box is shown: it would wait for a button and hold up
                    // the end of the process. The exit code still tells of the failure.
                    if (!platform::quit_signal_received())
                        SDL_ShowSimpleMessageBox(
                            SDL_MESSAGEBOX_ERROR, authored_text("quit.save_failed.title").c_str(),
                            save_failure_reason(game->host()).c_str(), nullptr);
                }
                if (game->start_up_end() == StartUpEnd::BLOCKED) result = 1;
            }
            // Written after the quit save, so the file holds the state the run ended with.
            if (!dump_state(dynamic_cast<GameHost*>(tree.current_scene()), o.dump_state))
                result = 1;
            tree.change_scene(nullptr);
        }
    }
    set_audio_device(nullptr);
    SDL_Quit();
    return result;
}

}  // namespace

void show_error_box(const char* title, const std::string& message) {
    std::atomic<bool> closed{false};
    // The message box blocks the calling thread, so a second thread looks for a quit signal every
    // 20 ms. It leaves with _Exit, which runs no destructors or exit handlers and so does not wait
    // for the blocked thread.
    std::thread watch([&closed] {
        while (!closed.load()) {
            if (platform::quit_signal_received()) std::_Exit(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, message.c_str(), nullptr) != 0)
        std::fprintf(stderr, "veltmar: no message box: %s\n", SDL_GetError());
    // Must come before the join: the watcher loops until it sees this flag, and the join would
    // otherwise never return.
    closed = true;
    watch.join();
}

// The order matters: options come first, so --help or a bad option touches no folder; the signal
// hint precedes any SDL start; and the user folder is chosen before it is made and locked.
int run_game(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    Options options;
    if (int code = parse_options(args, options); code >= 0) return code;

    platform::limit_malloc_arenas();
    // Our handlers, not SDL's: a quit signal ends the run through the quit save.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    platform::install_quit_signal_handlers();
    if (!options.user_dir.empty()) platform::set_user_dir(options.user_dir);
    platform::set_android_paths(options.platform == "android");
    // The save store names the folder to the player when it cannot be used.
    if (int code = platform::ensure_user_dir(); code != 0)
        std::fprintf(stderr, "veltmar: cannot use the user folder %s (code %d)\n",
                     platform::user_dir().c_str(), code);
    // One game per folder: a second one would overwrite the first one's saves unseen.
    if (!options.demo && platform::lock_user_dir() == EWOULDBLOCK) {
        const std::string message = authored_text("start.folder_in_use");
        // The message goes to stderr in each mode, but the box only to the interactive window,
        // since a headless or scripted run may have nobody to press its button.
        std::fprintf(stderr, "veltmar: %s (%s)\n", message.c_str(), platform::user_dir().c_str());
        if (!options.headless && options.script.empty()) show_error_box("Veltmar", message);
        return 1;
    }
    use_game_folders();

    // A seeded headless run, and a seeded play script, replays exactly: its wall clock
    // starts at a fixed moment and moves with the frames.
    if (options.seed && (options.headless || !options.script.empty()))
        platform::set_replay_wall_clock(REPLAY_START_UNIX);
    if (options.window) {
        // The last argument 0 keeps a driver the environment already names.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        return run_script_in_window(options, args);
    }
    if (options.headless || !options.script.empty()) {
        // No display and no sound device, whatever the environment says.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // A script takes precedence over plain headless frames, so --headless with a script still
        // plays the script.
        if (!options.script.empty()) return run_script(options, args);
        return run_headless(options, args);
    }
    return run_window(options, args);
}

}  // namespace veltmar::shell
