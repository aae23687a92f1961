#pragma once

// A founded sect in a headless game with a user folder of its own, for the benchmarks that
// measure a screen of the running game; the folder goes with it.

#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/control.h"
#include "engine/render/asset_path.h"
#include "engine/render/renderer.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "shell/automated_run.h"
#include "shell/game_host.h"
#include "shell/settings_dialog.h"
#include "ui/secondary_popup.h"
#include "ui/ui_effects.h"

namespace veltmar::bench {

// The process's CPU time in ms, every thread's: what a screen left open costs the device.
inline double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The calling thread's CPU time in ms: what a frame costs the main thread.
inline double thread_cpu_ms() {
    return static_cast<double>(platform::thread_cpu_usec()) / 1000.0;
}

// The tree's draw list as the window loop makes it, at the renderer's text scale.
inline DrawList draw_list_of(SceneTree& tree, Renderer& renderer) {
    DrawList list;
    list.set_text_raster_scale(renderer.mapping().scale);
    draw_tree(&tree, list);
    return list;
}

// Puts `list` on the screen and keeps it as `shown`.
inline void present(Renderer& renderer, DrawList list, DrawList& shown) {
    renderer.begin_frame(Color(0.08f, 0.07f, 0.07f, 1));
    renderer.submit(list);
    renderer.end_frame();
    shown = std::move(list);
}

struct BenchSect {
    std::filesystem::path dir;
    std::unique_ptr<shell::GameSession> session;

    explicit BenchSect(const std::string& name, std::optional<uint64_t> seed = std::nullopt) {
        dir = std::filesystem::temp_directory_path() /
              ("veltmar-" + name + "-bench-" + std::to_string(::getpid()));
        shell::use_fresh_user_folder(dir);
        session = std::make_unique<shell::GameSession>(std::vector<std::string>{});
        session->seed = seed;
        session->start();
        session->run_until_loaded();
        session->game().start_game();
        session->settle();  // the world may still be in the making
    }
    ~BenchSect() {
        session.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    BenchSect(const BenchSect&) = delete;
    BenchSect& operator=(const BenchSect&) = delete;
};

}  // namespace veltmar::bench
