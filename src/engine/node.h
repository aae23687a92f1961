#pragma once

// The retained scene tree's node: named children owned by the parent, lookup by path,
// groups, metadata, pause-aware processing, lifecycle hooks, deferred frees and calls.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "engine/signal.h"

namespace veltmar {

class SceneTree;
class Node;
class Control;
class CanvasLayer;

using ObjectId = uint64_t;

// How a node behaves when the tree is paused. Inherit takes the parent's mode; the root's
// effective mode is Pausable.
enum class ProcessMode { Inherit, Pausable, WhenPaused, Always, Disabled };

// Notifications delivered through Node::on_notification.
enum Notification : int {
    NOTIFICATION_ENTER_TREE = 10,
    NOTIFICATION_EXIT_TREE = 11,
    NOTIFICATION_READY = 13,
    NOTIFICATION_PAUSED = 14,
    NOTIFICATION_UNPAUSED = 15,
    NOTIFICATION_PREDELETE = 1,
    NOTIFICATION_APP_PAUSED = 1015,
    NOTIFICATION_APP_RESUMED = 1014,
    NOTIFICATION_FOCUS_IN = 1004,
    NOTIFICATION_FOCUS_OUT = 1005,
    NOTIFICATION_RESIZED = 2000,
    NOTIFICATION_VISIBILITY_CHANGED = 2001,
    NOTIFICATION_THEME_CHANGED = 2002,
};

// A reference that turns null when its node is freed.
template <class T>
class WeakRef {
  public:
    WeakRef() = default;
    WeakRef(std::nullptr_t) {}
    explicit WeakRef(std::shared_ptr<LifeToken> token) : token_(std::move(token)) {}
    template <class U>
    WeakRef(const WeakRef<U>& other) : token_(other.token()) {}

    bool valid() const { return token_ && token_->alive(); }
    explicit operator bool() const { return get() != nullptr; }
    // The node, or null when freed (or when it is not a T).
    T* get() const;
    T* operator->() const { return get(); }
    const std::shared_ptr<LifeToken>& token() const { return token_; }
    void reset() { token_.reset(); }

  private:
    std::shared_ptr<LifeToken> token_;
};

class Node {
  public:
    Node();
    explicit Node(std::string name);
    virtual ~Node();
    Node& operator=(const Node&) = delete;

    // A readable kind name ("Node", "Control", "Label"...), used for default child names
    // and layouts.
    virtual const char* class_name() const { return "Node"; }
    // Cheap kind tests for the hot paths (layout, drawing, hit tests).
    virtual Control* as_control() { return nullptr; }
    virtual const Control* as_control() const { return nullptr; }
    virtual CanvasLayer* as_canvas_layer() { return nullptr; }
    virtual const CanvasLayer* as_canvas_layer() const { return nullptr; }

    // ---- identity and liveness
    ObjectId get_instance_id() const { return id_; }
    static Node* from_instance_id(ObjectId id);
    static bool is_instance_id_valid(ObjectId id) { return from_instance_id(id) != nullptr; }
    const std::shared_ptr<LifeToken>& life_token() const { return life_; }
    template <class T = Node>
    WeakRef<T> weak_ref() {
        return WeakRef<T>(life_);
    }

    // ---- name and hierarchy
    const std::string& get_name() const { return name_; }
    // Renames; a clash with a sibling gets a numeric suffix.
    void set_name(std::string name);
    Node* get_parent() const { return parent_; }
    int get_child_count() const { return static_cast<int>(children_.size()); }
    Node* get_child(int index) const;  // negative counts from the end; null out of range
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    int get_index() const;  // position among the parent's children, -1 without a parent

    // Adds a child (owned by this node) and returns it. A clashing name gets a suffix.
    template <class T>
    T* add_child(std::unique_ptr<T> child) {
        T* raw = child.get();
        add_child_node(std::unique_ptr<Node>(std::move(child)), -1);
        return raw;
    }
    template <class T>
    T* add_child_at(std::unique_ptr<T> child, int index) {
        T* raw = child.get();
        add_child_node(std::unique_ptr<Node>(std::move(child)), index);
        return raw;
    }
    template <class T, class... A>
    T* create_child(A&&... args) {
        return add_child(std::make_unique<T>(std::forward<A>(args)...));
    }
    // Makes a T from `args`, names it and adds it.
    template <class T, class... A>
    T* create_named(std::string name, A&&... args) {
        auto child = std::make_unique<T>(std::forward<A>(args)...);
        child->set_name(std::move(name));
        return add_child(std::move(child));
    }
    void add_child_node(std::unique_ptr<Node> child, int index = -1);
    // Detaches a child (leaving the tree if inside it) and hands it back.
    std::unique_ptr<Node> remove_child(Node* child);
    void move_child(Node* child, int to_index);
    // Moves this node under `new_parent`, keeping its state; false when impossible.
    bool reparent(Node* new_parent, int index = -1);
    bool is_ancestor_of(const Node* node) const;

    // Path lookup: "A/B/C", "..", ".", and "/root/..." from the tree root.
    Node* get_node(std::string_view path) const;
    template <class T>
    T* get_node_as(std::string_view path) const {
        return dynamic_cast<T*>(get_node(path));
    }
    // First descendant (depth first) whose name matches `pattern` ('*' and '?' wildcards).
    Node* find_child(std::string_view pattern, bool recursive = true) const;
    std::vector<Node*> find_children(std::string_view pattern, bool recursive = true) const;
    template <class T>
    T* find_child_as(std::string_view pattern, bool recursive = true) const {
        for (Node* n : find_children(pattern, recursive))
            if (auto* t = dynamic_cast<T*>(n)) return t;
        return nullptr;
    }
    // "/root/A/B" inside a tree, else the path from the topmost ancestor.
    std::string get_path() const;
    std::string get_path_to(const Node* node) const;  // relative path, empty if unrelated

    // A copy of this node and its subtree: properties, metadata and groups, not
    // connections.
    std::unique_ptr<Node> duplicate() const;

    // ---- tree membership
    SceneTree* get_tree() const { return tree_; }
    bool is_inside_tree() const { return tree_ != nullptr; }
    bool is_node_ready() const { return ready_done_; }

    // ---- groups and metadata
    void add_to_group(const std::string& group);
    void remove_from_group(const std::string& group);
    bool is_in_group(const std::string& group) const;
    // How many nodes of this subtree (itself included) are in a group: the tree's group
    // look-ups skip a subtree where it is 0.
    int grouped_in_subtree() const { return grouped_below_; }

    void set_meta(std::string_view key, Value value);
    Value get_meta(std::string_view key, const Value& fallback = {}) const;
    bool has_meta(std::string_view key) const;
    void remove_meta(std::string_view key);

    // ---- processing
    void set_process(bool enabled);
    bool is_processing() const { return process_; }
    void set_physics_process(bool enabled);
    bool is_physics_processing() const { return physics_process_; }
    // How many nodes of this subtree (itself included) process, or physics-process: the
    // tree's frame walk skips a subtree where it is 0.
    int processing_in_subtree() const { return processing_below_; }
    int physics_processing_in_subtree() const { return physics_below_; }
    void set_process_priority(int priority) { process_priority_ = priority; }
    int get_process_priority() const { return process_priority_; }
    void set_process_mode(ProcessMode mode);
    // The mode after resolving Inherit up the parents.
    ProcessMode effective_process_mode() const;
    // Whether the node runs now, given the tree's pause.
    bool can_process() const;

    // ---- deferred work
    // Frees the node at the end of the current frame (or at once if it has no tree
    // and no owner that would do it).
    void queue_free();
    bool is_queued_for_deletion() const { return queued_for_deletion_; }
    // Runs `fn` at the end of the frame unless this node is freed first.
    void call_deferred(std::function<void()> fn);

    void set_block_signals(bool block) { signals_blocked_ = block; }

    // Sends a notification to this node, and down the subtree when `recursive`.
    void propagate_notification(int what);

    // ---- signals
    Signal<> tree_entered{&signals_blocked_};
    Signal<> tree_exiting{&signals_blocked_};
    Signal<> tree_exited{&signals_blocked_};
    Signal<> ready{&signals_blocked_};
    Signal<> renamed{&signals_blocked_};
    Signal<Node*> child_entered_tree{&signals_blocked_};
    Signal<Node*> child_exiting_tree{&signals_blocked_};
    Signal<> child_order_changed{&signals_blocked_};
    // Emitted from the destructor; handlers must not touch the node beyond its id.
    Signal<ObjectId> freed;

  protected:
    // The flag signals of subclasses pass to mute with set_block_signals.
    const bool* signal_block_flag() const { return &signals_blocked_; }
    // Copies properties, not children, parent, tree or connections (see duplicate()).
    Node(const Node& other);
    // Subclasses that can be duplicated return a copy of themselves.
    virtual std::unique_ptr<Node> clone_self() const;

    virtual void on_enter_tree() {}
    virtual void on_ready() {}
    virtual void on_exit_tree() {}
    virtual void on_process(double /*delta*/) {}
    virtual void on_physics_process(double /*delta*/) {}
    virtual void on_notification(int /*what*/) {}
    // A child was added, removed or moved.
    virtual void on_children_changed() {}

  private:
    friend class SceneTree;

    void enter_tree_recursive(SceneTree* tree);
    void ready_recursive();
    void exit_tree_recursive();
    std::string unique_child_name(const std::string& wanted, const Node* except) const;
    // The children by name, kept once a parent has many: a name made unique or a path
    // followed then costs the same beside 4,000 siblings as beside 4.
    struct ChildNames;
    void index_child_name(Node* child);
    void unindex_child_name(const Node* child);
    // Adds to the subtree counts of this node and its ancestors.
    void count_below(int process, int physics, int grouped);

    ObjectId id_ = 0;
    std::shared_ptr<LifeToken> life_;
    std::string name_;
    Node* parent_ = nullptr;
    SceneTree* tree_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    mutable std::unique_ptr<ChildNames> child_names_;
    std::vector<std::string> groups_;
    Dict meta_;
    ProcessMode process_mode_ = ProcessMode::Inherit;
    int process_priority_ = 0;
    bool process_ = false;
    bool physics_process_ = false;
    int processing_below_ = 0;
    int physics_below_ = 0;
    int grouped_below_ = 0;  // nodes of the subtree in any group
    bool ready_done_ = false;
    bool queued_for_deletion_ = false;
    bool signals_blocked_ = false;

  public:
    // Tree order among all nodes, refreshed by the tree when it needs sorting.
    uint64_t tree_order_ = 0;
};

template <class T>
T* WeakRef<T>::get() const {
    if (!valid()) return nullptr;
    Node* n = static_cast<Node*>(token_->object);
    if constexpr (std::is_same_v<T, Node>) {
        return n;
    } else {
        return dynamic_cast<T*>(n);
    }
}

// Matches '*' (any run) and '?' (one byte) wildcards.
bool name_matches(std::string_view name, std::string_view pattern);

}  // namespace veltmar
