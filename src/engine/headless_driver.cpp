/*
 * Runs a scene tree and a renderer with no window loop behind them. A timed frame settles, moves
 * the driver's clock, then goes through FrameOrder, which steps the tree and calls back into
 * draw() unless the tree holds its frames. The gesture helpers are built from send(), which queues
 * an event on the tree's GuiInput, and frame(), which lets the tree take it, so an event sent
 * without a frame after it stays queued. Taps by path first wait for held frames, then look the
 * control up and aim at its visible centre.
 */
#include "engine/headless_driver.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/control.h"
#include "engine/input.h"
#include "platform/clock.h"

namespace veltmar {

namespace {
// The Null renderer also stands in when no offscreen one can be made: the constructor uses the
// renderer at once, so this must not return null.
std::unique_ptr<Renderer> own_renderer(const HeadlessOptions& o) {
    std::unique_ptr<Renderer> r = o.renderer == RendererKind::Null
                                      ? create_null_renderer(o.width, o.height)
                                      : create_offscreen_renderer(o.width, o.height);
    return r ? std::move(r) : create_null_renderer(o.width, o.height);
}
}  // namespace

// The options are copied into both arguments, not moved: the order in which arguments are
// evaluated is unspecified, and own_renderer must still find them whole.
HeadlessDriver::HeadlessDriver(HeadlessOptions options)
    : HeadlessDriver(options, own_renderer(options)) {}

HeadlessDriver::HeadlessDriver(HeadlessOptions options, std::unique_ptr<Renderer> renderer)
    : options_(options), renderer_(std::move(renderer)), redraw_(options.moved_frame_stride) {
    if (options_.as_window) renderer_->set_waits_for_pictures(false);
    tree_ = std::make_unique<SceneTree>(Vector2{CANVAS_WIDTH, CANVAS_HEIGHT});
    tree_->set_headless(true);
    const CanvasMapping& m = renderer_->mapping();
    // Pixels divided by the scale give canvas units: 750 output pixels at a scale of 0.5 show 1500
    // units. The test keeps a zero scale out of the division.
    if (m.scale > 0) tree_->set_visible_rect({m.output_to_canvas({0, 0}), m.output_size / m.scale});
}

HeadlessDriver::~HeadlessDriver() {
    // The tree goes first, while the renderer, the settle callback and the frame order still
    // exist, so nodes being destroyed can still reach them.
    tree_.reset();
    renderer_.reset();
}

void HeadlessDriver::advance_clock() {
    // The clock counts whole milliseconds and carries the fraction. At 1/60 s the first step adds
    // 16 and keeps about 0.67, the second adds 17 and keeps about 0.33, so rounding does not build
    // up.
    clock_rest_ += options_.frame_step * 1000.0;
    auto whole = static_cast<uint64_t>(clock_rest_);
    clock_ms_ += whole;
    clock_rest_ -= static_cast<double>(whole);
}

void HeadlessDriver::frame(int count) {
    for (int i = 0; i < count; ++i) {
        // Settling comes before the clock moves, so work left by the last frame ends at that
        // frame's time.
        settle_first();
        advance_clock();
        run_frame(options_.frame_step);
    }
}

void HeadlessDriver::work_frame() {
    // settle_first() is not called here: the settle callback may itself run these frames, and
    // would then call itself without end.
    run_frame(0);
}

void HeadlessDriver::undrawn_frame(bool timed) {
    tree_->ahead().set_enabled(false);
    if (timed) {
        settle_first();
        advance_clock();
    }
    // The tree is stepped directly, not through run_frame(), so draw() is not reached and the
    // longest-frame figures stay as they were.
    tree_->step(timed ? options_.frame_step : 0);
}

void HeadlessDriver::run_frame(double delta) {
    const int64_t user_began = platform::thread_user_cpu_usec();
    const int64_t used = order_.run(*tree_, *renderer_, delta, [this] { draw(); });
    // The two maxima are kept apart and may come from different frames.
    longest_frame_cpu_usec_ = std::max(longest_frame_cpu_usec_, used);
    longest_frame_user_usec_ =
        std::max(longest_frame_user_usec_, platform::thread_user_cpu_usec() - user_began);
}

void HeadlessDriver::draw() {
    // With a stride of 3 and no input, two calls return here and the third draws. Input since the
    // last drawn frame skips the count, so its effect is drawn at once.
    if (!input_since_drawn_ && ++frames_undrawn_ < options_.drawn_frame_stride) return;
    input_since_drawn_ = false;
    frames_undrawn_ = 0;
    DrawList list;
    list.set_text_raster_scale(renderer_->mapping().scale);
    draw_tree(tree_.get(), list);
    if (!options_.as_window || redraw_.wants(list)) {
        renderer_->begin_frame(options_.clear_color);
        renderer_->submit(list);
        renderer_->end_frame();
        // The list is moved away only after submit() has read it; the policy needs it to judge the
        // next frame's list.
        if (options_.as_window) redraw_.drew(std::move(list), renderer_->frame_lacked_pictures());
    }
}

void HeadlessDriver::advance(double seconds) {
    // Part of a step counts as a whole one: 0.051 s at 1/60 s is 3.06 steps, so 4 frames. The
    // small subtraction stops a quotient a hair above 6 from becoming 7.
    int n = static_cast<int>(std::ceil(seconds / options_.frame_step - 1e-9));
    frame(n < 0 ? 0 : n);
}

void HeadlessDriver::send(const InputEvent& event) {
    // Settling runs before the event is queued, so the frames it makes cannot consume it.
    settle_first();
    input_since_drawn_ = true;
    InputEvent e = event;
    if (e.timestamp_ms == 0) e.timestamp_ms = clock_ms_;
    tree_->gui().push_event(e);
}

void HeadlessDriver::press_at(Vector2 p) {
    send(InputEvent::mouse_motion(p));
    send(InputEvent::mouse_button(p, true));
    frame();
}

void HeadlessDriver::release_at(Vector2 p) {
    send(InputEvent::mouse_button(p, false));
    frame();
}

TapResult HeadlessDriver::tap_at(Vector2 p) {
    TapResult r;
    r.point = p;
    tree_->flush_layout();
    // Noted before the press, since the two frames that follow may move, hide or free the control.
    r.reached = tree_->gui().control_at(p);
    press_at(p);
    release_at(p);
    r.ok = true;
    return r;
}

Control* HeadlessDriver::find_control(std::string_view path) const {
    Node* n = tree_->root()->get_node(path);
    if (!n && tree_->current_scene()) n = tree_->current_scene()->get_node(path);
    return to_control(n);
}

bool HeadlessDriver::visible_center(const Control* control, Vector2& out) const {
    if (!control || !control->is_visible_in_tree()) return false;
    tree_->flush_layout();
    for (const CanvasItem& item : collect_canvas_items(tree_.get())) {
        if (item.control != control) continue;
        Vector2 sz = control->get_size();
        // All four corners are transformed, since a rotated control's extremes need not be its
        // first and third. The box around them is then cut by the clip and the canvas: a control
        // from 700 to 800 on a canvas 750 wide is aimed at 725.
        Vector2 pts[4] = {item.transform.xform({0, 0}), item.transform.xform({sz.x, 0}),
                          item.transform.xform(sz), item.transform.xform({0, sz.y})};
        Vector2 lo = pts[0], hi = pts[0];
        for (auto& q : pts) {
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
        }
        Rect2 rect{lo, hi - lo};
        if (item.clipped) rect = rect.intersection(item.clip);
        Rect2 canvas{{0, 0}, tree_->canvas_size()};
        rect = rect.intersection(canvas);
        if (!rect.has_area()) return false;
        out = rect.center();
        return true;
    }
    return false;
}

void HeadlessDriver::wait_for_held_frames() {
    // The limit is ten seconds of real time, not of the driver's clock, which moves one step a
    // frame however long the frame takes.
    const int64_t give_up = platform::ticks_msec() + 10000;
    while (tree_->holds_frames() && platform::ticks_msec() < give_up) frame();
}

TapResult HeadlessDriver::tap(std::string_view path) {
    TapResult r;
    // A control on held frames is not on the window yet: the player waits for its frame.
    wait_for_held_frames();
    tree_->flush_layout();
    Control* c = find_control(path);
    if (!c) {
        r.reason = "no control at \"" + std::string(path) + "\"";
        return r;
    }
    Vector2 at;
    if (!visible_center(c, at)) {
        r.reason = "\"" + std::string(path) + "\" is not visible";
        return r;
    }
    return tap_at(at);
}

void HeadlessDriver::drag(Vector2 from, Vector2 to, int steps) {
    press_at(from);
    Vector2 last = from;
    // At least one step, which also keeps the division below from zero. The last step lands
    // exactly on `to`, so the release adds no movement of its own.
    steps = steps < 1 ? 1 : steps;
    for (int i = 1; i <= steps; ++i) {
        Vector2 p = from.lerp(to, static_cast<float>(i) / static_cast<float>(steps));
        InputEvent move = InputEvent::mouse_motion(p, p - last);
        move.button_mask = MOUSE_BUTTON_MASK_LEFT;
        send(move);
        last = p;
        frame();
    }
    release_at(to);
}

void HeadlessDriver::wheel_at(Vector2 p, float steps) {
    send(InputEvent::mouse_motion(p));
    send(InputEvent::wheel_at(p, {0, steps}));
    frame();
}

void HeadlessDriver::type_text(std::string text) {
    send(InputEvent::text_input(std::move(text)));
    frame();
}

void HeadlessDriver::key(int sdl_keycode) {
    send(InputEvent::key_event(sdl_keycode, true));
    send(InputEvent::key_event(sdl_keycode, false));
    frame();
}

bool HeadlessDriver::key_named(std::string_view name) {
    static const std::pair<std::string_view, int> keys[] = {{"backspace", SDLK_BACKSPACE},
                                                            {"delete", SDLK_DELETE},
                                                            {"enter", SDLK_RETURN},
                                                            {"left", SDLK_LEFT},
                                                            {"right", SDLK_RIGHT},
                                                            {"home", SDLK_HOME},
                                                            {"end", SDLK_END}};
    for (const auto& [n, code] : keys)
        if (n == name) {
            key(code);
            return true;
        }
    return false;
}

void HeadlessDriver::back() {
    key(SDLK_ESCAPE);
}

}  // namespace veltmar
