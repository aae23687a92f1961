// The game's executable: a window on the design canvas, or a headless run that renders
// offscreen (for CI and automated runs) and can write the last frame as a PNG.

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/control.h"
#include "engine/demo_screen.h"
#include "engine/headless_driver.h"
#include "engine/render/asset_path.h"
#include "engine/render/renderer.h"
#include "engine/widgets.h"
#include "engine/window_loop.h"
#include "platform/folders.h"

namespace {

using namespace veltmar;

const char* USAGE =
    "usage: veltmar [options]\n"
    "  --headless         render offscreen, no window and no sound\n"
    "  --frames N         stop after N frames (a headless run defaults to 1)\n"
    "  --screenshot FILE  write the last frame as PNG (headless)\n"
    "  --user-dir DIR     use DIR as the per-user folder\n"
    "  --demo             show the engine demo screen\n"
    "  --help             show this text\n";

struct Options {
    bool headless = false;
    int frames = 0;
    std::string screenshot;
    std::string user_dir;
    bool demo = false;
};

// Parses argv; returns -1 to go on, else the exit code.
int parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "veltmar: %s needs a value\n%s", name, USAGE);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--frames") {
            const char* v = value("--frames");
            if (!v) return 2;
            char* end = nullptr;
            long n = std::strtol(v, &end, 10);
            if (!end || *end != '\0' || n < 1 || n > 100000000) {
                std::fprintf(stderr,
                             "veltmar: --frames needs a positive whole number, not \"%s\"\n%s", v,
                             USAGE);
                return 2;
            }
            o.frames = static_cast<int>(n);
        } else if (a == "--screenshot") {
            const char* v = value("--screenshot");
            if (!v) return 2;
            o.screenshot = v;
        } else if (a == "--user-dir") {
            const char* v = value("--user-dir");
            if (!v) return 2;
            o.user_dir = v;
        } else {
            std::fprintf(stderr, "veltmar: unknown option \"%s\"\n%s", argv[i], USAGE);
            return 2;
        }
    }
    if (!o.screenshot.empty() && !o.headless) {
        std::fprintf(stderr, "veltmar: --screenshot needs --headless\n%s", USAGE);
        return 2;
    }
    return -1;
}

// The first picture: a plain background and the calendar line.
std::unique_ptr<Control> make_first_picture() {
    auto root = std::make_unique<Control>("FirstPicture");
    root->set_full_rect();
    auto* bg = root->create_named<ColorRect>("Background", Color::from_rgba8(236, 226, 204));
    bg->set_full_rect();
    auto* date = root->create_named<Label>("Date", "修仙历0年1月1日");
    date->add_theme_font_size_override("font_size", 48);
    date->add_theme_color_override("font_color", Color::from_rgba8(58, 42, 30));
    date->horizontal_alignment = HAlign::Center;
    date->vertical_alignment = VAlign::Center;
    date->set_anchors_and_offsets_preset(LayoutPreset::HCenterWide);
    return root;
}

std::unique_ptr<Control> make_screen(const Options& o) {
    return o.demo ? make_demo_screen() : make_first_picture();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int code = parse_options(argc, argv, options);
    if (code >= 0) return code;

    if (!options.user_dir.empty()) platform::set_user_dir(options.user_dir);
    if (platform::ensure_user_dir() != 0)
        std::fprintf(stderr, "veltmar: cannot create the user folder %s\n",
                     platform::user_dir().c_str());
    set_user_root(platform::user_dir());
    set_asset_root(platform::packaged_dir());

    if (options.headless) {
        // No display and no sound device, whatever the environment says.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        HeadlessDriver driver;
        driver.tree().change_scene(make_screen(options));
        driver.frame(options.frames > 0 ? options.frames : 1);
        if (!options.screenshot.empty() && !driver.capture_png(options.screenshot)) {
            std::fprintf(stderr, "veltmar: cannot write the screenshot %s\n",
                         options.screenshot.c_str());
            return 1;
        }
        return 0;
    }

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "veltmar: cannot start SDL: %s\n", SDL_GetError());
        return 1;
    }
    int result = 1;
    {
        std::unique_ptr<Renderer> renderer = create_window_renderer();
        if (!renderer) {
            std::fprintf(stderr, "veltmar: cannot open a window\n");
        } else {
            SceneTree tree(Vector2{CANVAS_WIDTH, CANVAS_HEIGHT});
            tree.change_scene(make_screen(options));
            WindowLoopOptions loop;
            loop.max_frames = options.frames;
            result = run_window_loop(tree, *renderer, loop);
        }
    }
    SDL_Quit();
    return result;
}
