/*
 * Runs the window's frames: queued SDL events become tree input, the tree is stepped and drawn
 * into a list, and the redraw policy decides whether that list is presented. Events are pumped
 * before the step, so that input and output size are current when the frame uses them. A list the
 * policy declines is kept, so it can still be shown later without drawing the tree again. The
 * real-time loop adds the pacing: a presented vsync frame paces itself, and other frames sleep
 * towards a deadline.
 */
#include "engine/window_loop.h"

#include <SDL.h>

#include <algorithm>

#include "engine/control.h"
#include "engine/input.h"

namespace veltmar {

namespace {
void sync_output_size(SceneTree& tree, Renderer& renderer) {
    int w = 0, h = 0;
    if (SDL_Renderer* r = renderer.sdl_renderer()) {
        SDL_GetRendererOutputSize(r, &w, &h);
    } else if (SDL_Window* win = renderer.sdl_window()) {
        SDL_GetWindowSize(win, &w, &h);
    }
    // A size that reads as zero is ignored, so the renderer keeps the last usable one.
    if (w > 0 && h > 0) renderer.set_output_size(w, h);
    const CanvasMapping& m = renderer.mapping();
    // The visible rect is in canvas units: an output 1440 pixels wide at scale 2 shows 720 units,
    // starting where output pixel (0, 0) falls on the canvas. The test on the scale also keeps the
    // division from zero.
    if (m.scale > 0) tree.set_visible_rect({m.output_to_canvas({0, 0}), m.output_size / m.scale});
}

// Window points to output pixels (they differ on high-density screens).
float point_scale(Renderer& renderer) {
    SDL_Window* win = renderer.sdl_window();
    if (!win) return 1.0f;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(win, &ww, &wh);
    if (ww <= 0) return 1.0f;
    // An output of 2880 pixels in a window of 1440 points gives 2. Without a window or a usable
    // width the factor stays 1.
    return renderer.mapping().output_size.x / static_cast<float>(ww);
}

// The statics keep the cursors and the last shape for the whole process. Cursors are created at
// the first change of shape, then reused, and a frame that wants the same shape returns early.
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

// A window made smaller than its minimum behind SDL's back (a window manager that ignores the
// hint, a resize by another program) is put back to it: below it the texts are too small.
void keep_minimum_size(Renderer& renderer) {
    SDL_Window* win = renderer.sdl_window();
    if (!win) return;
    int w = 0, h = 0, min_w = 0, min_h = 0;
    SDL_GetWindowSize(win, &w, &h);
    SDL_GetWindowMinimumSize(win, &min_w, &min_h);
    // Each side is raised on its own: a 500 x 900 window with a minimum of 720 x 600 becomes 720 x
    // 900.
    if (w < min_w || h < min_h) SDL_SetWindowSize(win, std::max(w, min_w), std::max(h, min_h));
}
}  // namespace

WindowLoop::WindowLoop(SceneTree& tree, Renderer& renderer, WindowLoopOptions options)
    : tree_(tree),
      renderer_(renderer),
      options_(std::move(options)),
      redraw_(options_.moved_frame_stride) {
    // No resize event need have arrived before the first frame, so the size is read here once.
    sync_output_size(tree_, renderer_);
}

bool WindowLoop::pump_events() {
    bool open = true;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                // The rest of the queue is still drained after a quit; only the return value
                // changes.
                open = false;
                break;
            case SDL_WINDOWEVENT:
                redraw_.redraw();  // exposed, resized or moved: draw again, whole
                renderer_.invalidate();
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    // The minimum is enforced first, so the sync reads the size SDL reports after
                    // the correction.
                    keep_minimum_size(renderer_);
                    sync_output_size(tree_, renderer_);
                }
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) tree_.notify_focus_lost();
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) tree_.notify_focus_gained();
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                tree_.notify_app_paused();
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                tree_.notify_app_resumed();
                break;
            default: {
                // Mouse coordinates come in window points; the mapping is in pixels.
                float s = point_scale(renderer_);
                // The event itself is rescaled before translation, because the mapping expects
                // pixels: x = 101 at a factor of 1.5 becomes 151, the fraction being cut off.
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
                if (translate_sdl_event(ev, renderer_.mapping(), e, options_.drop_touch_mouse)) {
                    if (options_.event_clock_ms) e.timestamp_ms = options_.event_clock_ms();
                    tree_.gui().push_event(e);
                }
            }
        }
    }
    return open;
}

// The list is moved from in either case: to `left_out_` when declined, to the policy once drawn. A
// caller must not use it afterwards.
void WindowLoop::present(DrawList& list, bool every_change) {
    if (!redraw_.wants(list, every_change)) {
        left_out_ = std::move(list);
        return;
    }
    left_out_.reset();
    renderer_.begin_frame(options_.clear_color);
    renderer_.submit(list);
    renderer_.end_frame();
    redraw_.drew(std::move(list), renderer_.frame_lacked_pictures());
    ++presents_;
}

void WindowLoop::present_last_frame() {
    if (!left_out_) return;
    // The list is taken out and the member reset before presenting, since `present` writes
    // `left_out_` itself and may put the list back.
    DrawList list = std::move(*left_out_);
    left_out_.reset();
    present(list, true);
}

void WindowLoop::run_frame(double delta) {
    order_.run(tree_, renderer_, delta, [this] {
        DrawList list;
        // The scale is set before drawing, so that texts are recorded for the pixels they will
        // cover.
        list.set_text_raster_scale(renderer_.mapping().scale);
        draw_tree(&tree_, list);
        present(list);
    });
    update_cursor(tree_.gui());
}

void WindowLoop::present_now() {
    // No step runs here, so pending layout is settled explicitly before the tree is drawn.
    tree_.flush_layout();
    DrawList list;
    list.set_text_raster_scale(renderer_.mapping().scale);
    draw_tree(&tree_, list);
    present(list, true);
}

int WindowLoop::run() {
    uint64_t freq = SDL_GetPerformanceFrequency();
    uint64_t last = SDL_GetPerformanceCounter();
    bool running = true;
    int frames = 0;
    // Without vsync the loop sleeps until the next 1/60 s instead of spinning; a frame
    // that draws what the window already shows is not presented again.
    const bool vsync = presents_with_vsync(renderer_) && renderer_.kind() == RendererKind::Window;
    // The floor of 1 keeps the deadline moving even if the counter ran below 60 ticks a second.
    const uint64_t frame_ticks = std::max<uint64_t>(1, freq / 60);
    uint64_t next_frame = last;
    while (running) {
        if (!pump_events()) running = false;
        uint64_t now = SDL_GetPerformanceCounter();
        double delta = static_cast<double>(now - last) / static_cast<double>(freq);
        last = now;
        // A stall (dragging the window, a breakpoint) is not replayed as one huge step.
        delta = std::clamp(delta, 0.0, 0.25);
        // The count shows afterwards whether this frame reached the window; `run_frame` itself
        // does not report it.
        const uint64_t presented_before = presents_;
        run_frame(delta);
        const bool presented = presents_ != presented_before;
        ++frames;
        if (options_.max_frames > 0 && frames >= options_.max_frames) running = false;
        if (options_.stop_requested && options_.stop_requested()) running = false;
        if (vsync && presented) continue;
        // The deadline advances by a fixed step, so work time comes out of the sleep: 5 ms of work
        // leaves about 11 ms.
        next_frame += frame_ticks;
        uint64_t after = SDL_GetPerformanceCounter();
        if (after + frame_ticks < next_frame || after > next_frame + frame_ticks) {
            next_frame = after;  // far behind (a stall) or a clock jump: no catching up
        } else if (next_frame > after) {
            // Whole milliseconds are rounded down, so 11.6 ms sleeps 11. The deadline keeps the
            // remainder, so the rounding does not add up over frames.
            auto ms = static_cast<Uint32>((next_frame - after) * 1000 / freq);
            if (ms > 0) SDL_Delay(ms);
        }
    }
    return 0;
}

int run_window_loop(SceneTree& tree, Renderer& renderer, const WindowLoopOptions& options) {
    return WindowLoop(tree, renderer, options).run();
}

}  // namespace veltmar
