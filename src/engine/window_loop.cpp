#include "engine/window_loop.h"

#include <SDL.h>

#include <algorithm>

#include "engine/control.h"
#include "engine/draw_ahead.h"
#include "engine/input.h"
#include "platform/clock.h"

namespace veltmar {

namespace {
void sync_output_size(SceneTree& tree, Renderer& renderer) {
    int w = 0, h = 0;
    if (SDL_Renderer* r = renderer.sdl_renderer()) {
        SDL_GetRendererOutputSize(r, &w, &h);
    } else if (SDL_Window* win = renderer.sdl_window()) {
        SDL_GetWindowSize(win, &w, &h);
    }
    if (w > 0 && h > 0) renderer.set_output_size(w, h);
    const CanvasMapping& m = renderer.mapping();
    if (m.scale > 0) tree.set_visible_rect({m.output_to_canvas({0, 0}), m.output_size / m.scale});
}

// Window points to output pixels (they differ on high-density screens).
float point_scale(Renderer& renderer) {
    SDL_Window* win = renderer.sdl_window();
    if (!win) return 1.0f;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(win, &ww, &wh);
    if (ww <= 0) return 1.0f;
    return renderer.mapping().output_size.x / static_cast<float>(ww);
}

void update_cursor(GuiInput& gui) {
    static SDL_Cursor* arrow = nullptr;
    static SDL_Cursor* hand = nullptr;
    static SDL_Cursor* ibeam = nullptr;
    static CursorShape shown = CursorShape::Arrow;
    CursorShape want = CursorShape::Arrow;
    if (Control* c = gui.hovered()) want = c->cursor_shape;
    if (want == shown) return;
    shown = want;
    if (!arrow) arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (!hand) hand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    if (!ibeam) ibeam = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    SDL_Cursor* c = want == CursorShape::PointingHand ? hand
                    : want == CursorShape::IBeam      ? ibeam
                                                      : arrow;
    if (c) SDL_SetCursor(c);
}

// A software renderer may report vsync, but its plain window surface never waits for it:
// the loop paces those frames itself.
bool presents_with_vsync(Renderer& renderer) {
    SDL_Renderer* r = renderer.sdl_renderer();
    SDL_RendererInfo info;
    return r && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) &&
           !(info.flags & SDL_RENDERER_SOFTWARE);
}
}  // namespace

int run_window_loop(SceneTree& tree, Renderer& renderer, const WindowLoopOptions& options) {
    sync_output_size(tree, renderer);
    uint64_t freq = SDL_GetPerformanceFrequency();
    uint64_t last = SDL_GetPerformanceCounter();
    bool running = true;
    int frames = 0;
    // Without vsync the loop sleeps until the next 1/60 s instead of spinning; a frame
    // that draws what the window already shows is not presented again.
    const bool vsync = presents_with_vsync(renderer);
    const uint64_t frame_ticks = std::max<uint64_t>(1, freq / 60);
    uint64_t next_frame = last;
    DrawList shown;
    DrawAhead ahead;
    bool must_present = true;
    while (running) {
        const int64_t frame_began = platform::thread_cpu_usec();
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            switch (ev.type) {
                case SDL_QUIT:
                    running = false;
                    break;
                case SDL_WINDOWEVENT:
                    must_present = true;  // exposed, resized or moved: draw again
                    if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                        sync_output_size(tree, renderer);
                    if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) tree.notify_focus_lost();
                    if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) tree.notify_focus_gained();
                    break;
                case SDL_APP_WILLENTERBACKGROUND:
                    tree.notify_app_paused();
                    break;
                case SDL_APP_DIDENTERFOREGROUND:
                    tree.notify_app_resumed();
                    break;
                default: {
                    // Mouse coordinates come in window points; the mapping is in pixels.
                    float s = point_scale(renderer);
                    if (s != 1.0f) {
                        if (ev.type == SDL_MOUSEMOTION) {
                            ev.motion.x = static_cast<int>(ev.motion.x * s);
                            ev.motion.y = static_cast<int>(ev.motion.y * s);
                        } else if (ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP) {
                            ev.button.x = static_cast<int>(ev.button.x * s);
                            ev.button.y = static_cast<int>(ev.button.y * s);
                        }
                    }
                    InputEvent e;
                    if (translate_sdl_event(ev, renderer.mapping(), e, options.drop_touch_mouse))
                        tree.gui().push_event(e);
                }
            }
        }
        uint64_t now = SDL_GetPerformanceCounter();
        double delta = static_cast<double>(now - last) / static_cast<double>(freq);
        last = now;
        // A stall (dragging the window, a breakpoint) is not replayed as one huge step.
        delta = std::clamp(delta, 0.0, 0.25);
        tree.step(delta);
        DrawList list;
        list.set_text_raster_scale(renderer.mapping().scale);
        draw_tree(&tree, list);
        bool presented = false;
        if (must_present || !list.same_as(shown)) {
            renderer.begin_frame(options.clear_color);
            renderer.submit(list);
            renderer.end_frame();
            shown = std::move(list);
            must_present = renderer.frame_lacked_pictures();
            presented = true;
        }
        ahead.step(tree, renderer, frame_began + DRAW_AHEAD_FRAME_USEC);
        update_cursor(tree.gui());
        ++frames;
        if (options.max_frames > 0 && frames >= options.max_frames) running = false;
        if (options.stop_requested && options.stop_requested()) running = false;
        if (vsync && presented && renderer.kind() == RendererKind::Window) continue;
        next_frame += frame_ticks;
        uint64_t after = SDL_GetPerformanceCounter();
        if (after + frame_ticks < next_frame || after > next_frame + frame_ticks) {
            next_frame = after;  // far behind (a stall) or a clock jump: no catching up
        } else if (next_frame > after) {
            auto ms = static_cast<Uint32>((next_frame - after) * 1000 / freq);
            if (ms > 0) SDL_Delay(ms);
        }
    }
    return 0;
}

}  // namespace veltmar
