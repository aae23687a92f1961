#include "engine/scene_tree.h"

#include <algorithm>
#include <unordered_set>

#include "engine/control.h"
#include "engine/input.h"
#include "platform/clock.h"
#include "platform/frame_budget.h"

namespace veltmar {

std::vector<WeakRef<Node>> take_orphan_frees();  // node.cpp

namespace {
SceneTree*& current_tree() {
    static SceneTree* tree = nullptr;
    return tree;
}

void free_node(Node* node) {
    if (Node* parent = node->get_parent()) {
        std::unique_ptr<Node> held = parent->remove_child(node);
        held.reset();
    }
}
}  // namespace

SceneTree::SceneTree(Vector2 canvas_size)
    : canvas_size_(canvas_size), visible_rect_({0, 0}, canvas_size) {
    previous_current_ = current_tree();
    current_tree() = this;
    root_ = std::make_unique<Node>("root");
    root_->set_process_mode(ProcessMode::Pausable);
    gui_ = std::make_unique<GuiInput>(this);
    root_->enter_tree_recursive(this);
    root_->ready_recursive();
}

SceneTree::~SceneTree() {
    // Leave the tree children-first so exit hooks still see a live tree.
    if (root_ && root_->is_inside_tree()) root_->exit_tree_recursive();
    root_.reset();
    gui_.reset();
    if (current_tree() == this) current_tree() = previous_current_;
}

SceneTree* SceneTree::current() {
    return current_tree();
}

void SceneTree::set_canvas_size(Vector2 size) {
    if (size == canvas_size_) return;
    bool whole = visible_rect_ == Rect2({0, 0}, canvas_size_);
    canvas_size_ = size;
    if (whole) set_visible_rect({{0, 0}, size});
    for (const auto& c : root_->children()) {
        if (auto* ctl = to_control(c.get())) ctl->parent_rect_changed();
        if (auto* layer = to_canvas_layer(c.get())) layer->canvas_resized();
    }
    canvas_resized.emit(size);
}

void SceneTree::set_visible_rect(Rect2 rect) {
    if (rect == visible_rect_) return;
    visible_rect_ = rect;
    visible_rect_changed.emit(rect);
}

void SceneTree::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    root_->propagate_notification(paused ? NOTIFICATION_PAUSED : NOTIFICATION_UNPAUSED);
    pause_changed.emit(paused);
}

void SceneTree::refresh_tree_order() {
    if (!tree_order_dirty_) return;
    uint64_t order = 0;
    std::function<void(Node*)> walk = [&](Node* n) {
        n->tree_order_ = order++;
        for (const auto& c : n->children()) walk(c.get());
    };
    walk(root_.get());
    tree_order_dirty_ = false;
}

void SceneTree::collect_processing(Node* node, std::vector<Node*>& out, bool physics) const {
    // A subtree where nothing processes (a map's thousands of cards) is not walked.
    if ((physics ? node->physics_below_ : node->processing_below_) == 0) return;
    if (physics ? node->physics_process_ : node->process_) out.push_back(node);
    for (const auto& c : node->children()) collect_processing(c.get(), out, physics);
}

void SceneTree::run_nodes(std::vector<Node*>& nodes, double delta, bool physics) {
    std::stable_sort(nodes.begin(), nodes.end(), [](const Node* a, const Node* b) {
        return a->get_process_priority() < b->get_process_priority();
    });
    std::vector<WeakRef<Node>> refs;
    refs.reserve(nodes.size());
    for (Node* n : nodes) refs.push_back(n->weak_ref());
    for (auto& ref : refs) {
        Node* n = ref.get();
        // Skip nodes freed, removed or queued by an earlier handler this frame.
        if (!n || !n->is_inside_tree() || n->is_queued_for_deletion() || !n->can_process())
            continue;
        if (physics ? !n->is_physics_processing() : !n->is_processing()) continue;
        if (physics)
            n->on_physics_process(delta);
        else
            n->on_process(delta);
    }
}

void SceneTree::run_process(double delta) {
    process_frame.emit(delta);
    std::vector<Node*> nodes;
    collect_processing(root_.get(), nodes, false);
    run_nodes(nodes, delta, false);
}

void SceneTree::run_physics(double delta) {
    physics_frame.emit(delta);
    std::vector<Node*> nodes;
    collect_processing(root_.get(), nodes, true);
    run_nodes(nodes, delta, true);
    ++physics_frame_count_;
}

void SceneTree::step(double delta) {
    if (delta < 0.0) delta = 0.0;
    last_unscaled_delta_ = delta;
    // A replayed run's wall clock moves with the frames (no-op on the system clock).
    platform::advance_replay_wall_clock(delta);
    double scaled = delta * time_scale_;
    gui_->dispatch_pending();
    flush_layout();
    physics_accum_ += scaled;
    // Cap the catch-up so a long stall does not spiral.
    int ticks = 0;
    while (physics_accum_ + 1e-9 >= physics_step_ && ticks < 8) {
        physics_accum_ -= physics_step_;
        run_physics(physics_step_);
        ++ticks;
    }
    if (ticks == 8) physics_accum_ = 0.0;
    if (!paused_) elapsed_ += scaled;
    run_process(scaled);
    flush_layout();
    flush_end_of_frame();
    flush_layout();
    platform::clear_busy_frame();
    ++frame_count_;
    ++frames_of_every_tree_;
}

void SceneTree::flush_end_of_frame() {
    // Deferred calls may defer more or free nodes; a bounded number of rounds.
    for (int round = 0; round < 16; ++round) {
        bool any = false;
        if (!deferred_.empty()) {
            any = true;
            std::vector<Deferred> calls;
            calls.swap(deferred_);
            for (auto& call : calls) {
                if (call.owner && !call.owner->alive()) continue;
                call.fn();
            }
        }
        if (back_pending_) {
            // The tree's signal only: no node takes it as a notification, and a walk of a
            // 2,000-person sect's tree (some 40,000 nodes) took 6 ms of the back's frame.
            any = true;
            back_pending_ = false;
            back_requested.emit();
        }
        std::vector<WeakRef<Node>> frees;
        frees.swap(free_queue_);
        for (auto& ref : take_orphan_frees()) frees.push_back(ref);
        if (!frees.empty() || !graveyard_.empty()) any = true;
        graveyard_.clear();
        for (auto& ref : frees) {
            Node* n = ref.get();
            if (!n) continue;  // an ancestor's free took it already
            if (n == root_.get()) continue;
            free_node(n);
        }
        if (!any) break;
    }
}

void SceneTree::notify_app_paused() {
    root_->propagate_notification(NOTIFICATION_APP_PAUSED);
    app_paused.emit();
}

void SceneTree::notify_app_resumed() {
    root_->propagate_notification(NOTIFICATION_APP_RESUMED);
    app_resumed.emit();
}

void SceneTree::notify_focus_lost() {
    root_->propagate_notification(NOTIFICATION_FOCUS_OUT);
    focus_lost.emit();
}

void SceneTree::notify_focus_gained() {
    root_->propagate_notification(NOTIFICATION_FOCUS_IN);
    focus_gained.emit();
}

Node* SceneTree::add_service(std::unique_ptr<Node> node) {
    if (!node) return nullptr;
    Node* raw = node.get();
    // Services come before the current scene so they are ready when it is.
    int index = current_scene_.valid() ? current_scene_.get()->get_index() : -1;
    root_->add_child_node(std::move(node), index);
    return raw;
}

Node* SceneTree::service(const std::string& name) const {
    for (const auto& c : root_->children())
        if (c->get_name() == name && c.get() != current_scene_.get()) return c.get();
    return nullptr;
}

Node* SceneTree::change_scene(std::unique_ptr<Node> scene) {
    // The old scene leaves the tree now but is freed at the end of the frame: the change
    // usually comes from one of its own handlers, still running.
    if (Node* old = current_scene_.get()) {
        if (std::unique_ptr<Node> held = root_->remove_child(old)) {
            held->queued_for_deletion_ = true;
            graveyard_.push_back(std::move(held));
        }
    }
    current_scene_.reset();
    if (!scene) return nullptr;
    Node* raw = scene.get();
    root_->add_child_node(std::move(scene));
    current_scene_ = raw->weak_ref();
    return raw;
}

std::vector<Node*> SceneTree::get_nodes_in_group(const std::string& group) const {
    std::vector<Node*> out;
    std::function<void(Node*)> walk = [&](Node* n) {
        if (n->grouped_below_ == 0) return;  // nothing under it is in any group
        if (n->is_in_group(group)) out.push_back(n);
        for (const auto& c : n->children()) walk(c.get());
    };
    walk(root_.get());
    return out;
}

void SceneTree::call_deferred(std::function<void()> fn) {
    if (fn) deferred_.push_back({nullptr, std::move(fn)});
}

void SceneTree::call_deferred_bound(const std::shared_ptr<LifeToken>& owner,
                                    std::function<void()> fn) {
    if (fn) deferred_.push_back({owner, std::move(fn)});
}

void SceneTree::queue_delete(Node* node) {
    if (node) free_queue_.push_back(node->weak_ref());
}

void SceneTree::queue_layout(Control* control) {
    if (control) layout_queue_.push_back(control->weak_ref<Control>());
}

void SceneTree::flush_layout() {
    // Sorting a container may resize children that queue again; bounded rounds.
    for (int round = 0; round < 8 && !layout_queue_.empty(); ++round) {
        std::vector<WeakRef<Control>> queue;
        queue.swap(layout_queue_);
        // Parents first so children see their final rects: by depth, in the order queued
        // (numbering the whole tree for it cost a large sect's month 2 ms a frame).
        std::vector<std::pair<int, Control*>> controls;
        std::unordered_set<Control*> seen;
        for (auto& ref : queue) {
            Control* c = ref.get();
            if (!c || !seen.insert(c).second) continue;
            int depth = 0;
            for (Node* n = c->get_parent(); n; n = n->get_parent()) ++depth;
            controls.emplace_back(depth, c);
        }
        std::stable_sort(controls.begin(), controls.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<WeakRef<Control>> refs;
        for (const auto& [depth, c] : controls) refs.push_back(c->weak_ref<Control>());
        for (auto& r : refs)
            if (Control* c = r.get()) c->run_layout();
    }
}

GuiInput& SceneTree::gui() {
    return *gui_;
}

}  // namespace veltmar
