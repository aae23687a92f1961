#pragma once

// The scene tree: owns the root, runs frames (input, physics ticks, processing, layout,
// deferred calls, frees), the pause, global service nodes and app-level notifications.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/math_types.h"
#include "engine/draw_ahead_queue.h"
#include "engine/node.h"
#include "engine/signal.h"

namespace veltmar {

class Control;
class GuiInput;
class Theme;

class SceneTree {
  public:
    // `canvas_size` is the design canvas the root's controls lay out against.
    explicit SceneTree(Vector2 canvas_size = {750.0f, 1334.0f});
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    // The most recently created tree still alive (the game runs one).
    static SceneTree* current();

    Node* root() const { return root_.get(); }
    Vector2 canvas_size() const { return canvas_size_; }
    void set_canvas_size(Vector2 size);

    // The part of the window that shows, in canvas units: the canvas itself when
    // letterboxed; larger (and starting at negative coordinates) when the window shows
    // more than the canvas. The window loop and the headless driver keep it.
    Rect2 visible_rect() const { return visible_rect_; }
    void set_visible_rect(Rect2 rect);
    Signal<Rect2> visible_rect_changed;

    // The theme every control falls back to before the built-in one (the game's font
    // theme); controls' own themes still come first.
    std::shared_ptr<Theme> theme;

    // Headless runs (tests, automated runs) draw no window; screens may skip effects.
    bool is_headless() const { return headless_; }
    void set_headless(bool headless) { headless_ = headless; }

    // One frame of `delta` seconds: queued input, physics ticks, processing, layout,
    // deferred calls, the back request and queued frees.
    void step(double delta);
    // The end-of-frame work alone (deferred calls, back request, frees).
    void flush_end_of_frame();

    // ---- pause and time
    void set_paused(bool paused);
    bool is_paused() const { return paused_; }
    void set_time_scale(double scale) { time_scale_ = scale < 0.0 ? 0.0 : scale; }
    double physics_step() const { return physics_step_; }
    uint64_t frame_count() const { return frame_count_; }
    // The frames every tree of the process has run: a clock for what was drawn lately,
    // whichever tree drew it.
    static uint64_t frames_of_every_tree() { return frames_of_every_tree_; }
    double elapsed_time() const { return elapsed_; }  // scaled seconds of processing
    double last_unscaled_delta() const { return last_unscaled_delta_; }

    // Emitted each frame before nodes process, with the scaled delta.
    Signal<double> process_frame;
    // Emitted each physics tick before nodes' physics processing, with the tick length.
    Signal<double> physics_frame;
    Signal<Node*> node_added;
    Signal<Node*> node_removed;
    Signal<bool> pause_changed;
    Signal<> back_requested;
    Signal<> app_paused;
    Signal<> app_resumed;
    Signal<> focus_lost;
    Signal<> focus_gained;
    Signal<Vector2> canvas_resized;

    // ---- app-level requests and notifications
    // Escape on desktop, back on Android: delivered once at the end of the frame.
    void request_back() { back_pending_ = true; }
    void notify_app_paused();
    void notify_app_resumed();
    void notify_focus_lost();
    void notify_focus_gained();

    // ---- drawing ahead
    // The screens to be drawn ahead before they show, and what holds the frames until drawn
    // (engine/draw_ahead_queue.h); the frame loops draw them (engine/frame_order.h).
    DrawAheadQueue& ahead() { return ahead_; }
    const DrawAheadQueue& ahead() const { return ahead_; }
    // Some root drawing ahead holds the frames: the frame loops draw nothing new.
    bool holds_frames() const { return ahead_.holds_frames(); }

    // ---- global service nodes (children of the root, reached by name from anywhere)
    Node* add_service(std::unique_ptr<Node> node);
    Node* service(const std::string& name) const;
    template <class T>
    T* service_as(const std::string& name) const {
        return dynamic_cast<T*>(service(name));
    }

    // The screen the game shows now: a child of the root after the services.
    Node* current_scene() const { return current_scene_.get(); }
    // Replaces (and frees) the current scene.
    Node* change_scene(std::unique_ptr<Node> scene);

    // ---- groups
    std::vector<Node*> get_nodes_in_group(const std::string& group) const;

    // ---- deferred work
    void call_deferred(std::function<void()> fn);
    void call_deferred_bound(const std::shared_ptr<LifeToken>& owner, std::function<void()> fn);
    // Called by Node::queue_free.
    void queue_delete(Node* node);

    // ---- layout and input
    // Containers and anchored controls ask for a layout pass; done once per frame.
    void queue_layout(Control* control);
    void flush_layout();
    GuiInput& gui();

    // Tree order numbers for sorting (refreshed on demand).
    void refresh_tree_order();

  private:
    friend class Node;
    void collect_processing(Node* node, std::vector<Node*>& out, bool physics) const;
    void run_process(double delta);
    static void run_nodes(std::vector<Node*>& nodes, double delta, bool physics);
    void run_physics(double delta);

    std::unique_ptr<Node> root_;
    WeakRef<Node> current_scene_;
    Vector2 canvas_size_;
    Rect2 visible_rect_;
    bool headless_ = false;
    bool paused_ = false;
    double time_scale_ = 1.0;
    double physics_step_ = 1.0 / 60.0;
    double physics_accum_ = 0.0;
    uint64_t frame_count_ = 0;
    static inline uint64_t frames_of_every_tree_ = 0;  // main thread only
    uint64_t physics_frame_count_ = 0;
    double elapsed_ = 0.0;
    double last_unscaled_delta_ = 0.0;
    DrawAheadQueue ahead_;
    bool back_pending_ = false;
    bool tree_order_dirty_ = true;

    struct Deferred {
        std::shared_ptr<LifeToken> owner;  // null: unbound
        std::function<void()> fn;
    };
    std::vector<Deferred> deferred_;
    std::vector<WeakRef<Node>> free_queue_;
    std::vector<std::unique_ptr<Node>> graveyard_;  // detached, freed at the frame's end
    std::vector<WeakRef<Control>> layout_queue_;
    std::unique_ptr<GuiInput> gui_;
    SceneTree* previous_current_ = nullptr;
};

}  // namespace veltmar
