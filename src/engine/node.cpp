/*
 * Keeps a tree of named nodes in which each parent owns its children, and walks them into and out
 * of a SceneTree. Adding links the child first, then runs the enter hooks from the top down and
 * the ready hooks from the leaves up; removing runs the exit hooks before unlinking and hands
 * ownership to the caller. Sibling names are made unique because paths look nodes up by them. Each
 * node also counts the processing, physics and grouped nodes in its subtree, itself included, and
 * changes are passed up through its ancestors. Handlers may alter the tree during these walks,
 * hence the index loops and repeated checks.
 */
#include "engine/node.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene_tree.h"

namespace veltmar {

namespace {

// Holds raw pointers: constructors add an entry and the destructor erases it. As a function static
// it exists before the first node needs it, even one made during static initialisation.
std::unordered_map<ObjectId, Node*>& node_registry() {
    static std::unordered_map<ObjectId, Node*> nodes;
    return nodes;
}

// Counts up from 1 without reusing numbers, so the id of a freed node finds nothing rather than a
// newer node.
ObjectId next_object_id() {
    static ObjectId next = 1;
    return next++;
}

// Frees asked for on nodes outside any tree; the next tree frame end takes them.
std::vector<WeakRef<Node>>& orphan_frees() {
    static std::vector<WeakRef<Node>> list;
    return list;
}

// A '/' would split the name in paths; it becomes '_'.
std::string clean_name(std::string name) {
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

// A parent with fewer children finds names by walking them.
constexpr size_t CHILD_NAMES_FROM = 32;

}  // namespace

// An index over children_ that owns nothing. unique_child_name builds it once a parent has 32
// children, and it then stays even if the count drops. Each add, rename and removal must update
// it, since get_node looks nowhere else while it exists.
struct Node::ChildNames {
    std::unordered_map<std::string, Node*> by_name;
    // Per stem and width ("Card" + "#2"), a run of numbers [from, to) known taken: the next
    // of thousands of like-named children is found without counting them again. Any
    // removal or rename forgets them, as a number may have come free.
    std::unordered_map<std::string, std::pair<long, long>> runs;
};

// Matches '*' to a run of characters and '?' to one byte, in a loop without recursion. star
// remembers the last '*' seen and mark how far into the name its run reaches.
bool name_matches(std::string_view name, std::string_view pattern) {
    size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last '*' takes one more character and matching resumes behind it.
            // For "Tabb" against "T*b" it first takes "a", then "ab" when the pattern ends too
            // early, and the final "b" fits.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

Node::Node() : id_(next_object_id()), life_(std::make_shared<LifeToken>()) {
    // Holders of the token can tell that the node is gone, because the destructor nulls this
    // pointer.
    life_->object = this;
    node_registry()[id_] = this;
}

Node::Node(std::string name) : Node() {
    name_ = clean_name(std::move(name));
}

// Copies the node's own settings under a new id and life token. Children, parent and tree are left
// out, so the subtree counts start at 1 or 0 for this node alone; duplicate raises them as it adds
// children.
Node::Node(const Node& other)
    : id_(next_object_id()),
      life_(std::make_shared<LifeToken>()),
      name_(other.name_),
      groups_(other.groups_),
      meta_(other.meta_.duplicate(true)),
      process_mode_(other.process_mode_),
      process_priority_(other.process_priority_),
      process_(other.process_),
      physics_process_(other.physics_process_),
      processing_below_(other.process_ ? 1 : 0),
      physics_below_(other.physics_process_ ? 1 : 0),
      grouped_below_(other.groups_.empty() ? 0 : 1),
      signals_blocked_(other.signals_blocked_) {
    life_->object = this;
    node_registry()[id_] = this;
}

Node::~Node() {
    // The token and registry entry go first, so handlers that run while the children are destroyed
    // can no longer reach this node through them.
    life_->object = nullptr;
    node_registry().erase(id_);
    // The index holds raw pointers to the children, so it goes before they do.
    child_names_.reset();
    // Children go while the parent's memory is still there for their back pointers.
    while (!children_.empty()) children_.pop_back();
    // By now the id no longer resolves, so listeners can use it only to recognise the node.
    freed.emit(id_);
}

Node* Node::from_instance_id(ObjectId id) {
    auto it = node_registry().find(id);
    return it == node_registry().end() ? nullptr : it->second;
}

std::unique_ptr<Node> Node::clone_self() const {
    return std::unique_ptr<Node>(new Node(*this));
}

// Copies the subtree depth first: each child is duplicated whole before it is attached. The copy
// is in no tree, so no enter or ready hooks run, and a child whose copy comes back null is skipped
// with all below it.
std::unique_ptr<Node> Node::duplicate() const {
    std::unique_ptr<Node> copy = clone_self();
    if (!copy) return nullptr;
    copy->name_ = name_;
    for (const auto& child : children_) {
        if (auto c = child->duplicate()) copy->add_child_node(std::move(c));
    }
    return copy;
}

void Node::index_child_name(Node* child) {
    if (child_names_) child_names_->by_name[child->name_] = child;
}

void Node::unindex_child_name(const Node* child) {
    if (!child_names_) return;
    auto it = child_names_->by_name.find(child->name_);
    // The entry is erased only if it is this child's own, so another node under the same name
    // keeps its place.
    if (it != child_names_->by_name.end() && it->second == child) child_names_->by_name.erase(it);
    child_names_->runs.clear();
}

// Returns the wanted name if no sibling has it, otherwise its stem with the next free number: a
// second "Card" becomes "Card2", a second "Tab02" becomes "Tab03". The name of except does not
// count as taken, which lets a node being renamed keep its own. Large families use the index,
// small ones a scan, with the same numbering.
std::string Node::unique_child_name(const std::string& wanted, const Node* except) const {
    const std::string& base = wanted;
    if (!child_names_ && children_.size() >= CHILD_NAMES_FROM) {
        child_names_ = std::make_unique<ChildNames>();
        for (const auto& c : children_) child_names_->by_name[c->name_] = c.get();
    }
    if (child_names_) {
        auto taken = [&](const std::string& name) {
            auto it = child_names_->by_name.find(name);
            return it != child_names_->by_name.end() && it->second != except;
        };
        if (!base.empty() && !taken(base)) return base;
        size_t digits_at = base.size();
        while (digits_at > 0 && base[digits_at - 1] >= '0' && base[digits_at - 1] <= '9')
            --digits_at;
        const std::string stem = base.substr(0, digits_at);
        long number = 1;
        const size_t width = base.size() - digits_at;
        // If the digits do not fit a long, from_chars leaves number at 1 and counting starts from
        // there.
        if (width > 0) std::from_chars(base.data() + digits_at, base.data() + base.size(), number);
        auto spelled = [&](long i) {
            std::string digits = std::to_string(i);
            // Pads to the original width without cutting: at width 2, 3 becomes "03" and 100 stays
            // "100".
            if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
            return stem + digits;
        };
        // The width is part of the key because "Tab3" and "Tab03" are different names and fill up
        // separately.
        const std::string key = stem + "#" + std::to_string(width);
        long from = number + 1;
        long i = from;
        auto run = child_names_->runs.find(key);
        // A start inside the known run jumps to its end. If 2 to 1000 are known taken, the next
        // "Card" tries 1001 at once.
        if (run != child_names_->runs.end() && run->second.first <= i && i < run->second.second) {
            from = run->second.first;
            i = run->second.second;
        }
        std::string name = spelled(i);
        while (taken(name)) name = spelled(++i);
        // The number returned stays outside the run, as the caller has yet to use it. The next
        // call finds it taken and moves on by one.
        child_names_->runs[key] = {from, i};
        return name;
    }
    bool clash = false;
    for (const auto& c : children_)
        if (c.get() != except && c->name_ == base) clash = true;
    if (!base.empty() && !clash) return base;
    // Split a trailing number ("Tab02" -> "Tab", 2, width 2) and count upwards from it. The
    // numbers the siblings already take are gathered in one pass, so a parent of many
    // like-named children stays linear per child.
    size_t digits_at = base.size();
    while (digits_at > 0 && base[digits_at - 1] >= '0' && base[digits_at - 1] <= '9') --digits_at;
    std::string_view stem(base.data(), digits_at);
    long number = 1;
    size_t width = base.size() - digits_at;
    if (width > 0) {
        std::from_chars(base.data() + digits_at, base.data() + base.size(), number);
    }
    std::vector<long> taken;
    for (const auto& c : children_) {
        if (c.get() == except) continue;
        std::string_view name = c->name_;
        // A name equal to the stem carries no number and is passed over, which also makes tail
        // non-empty for the checks below.
        if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
        std::string_view tail = name.substr(stem.size());
        // Only the very text a number makes counts: its digits, zero-padded to the width.
        if (tail.size() < width || (tail.size() > width && tail[0] == '0')) continue;
        long i = 0;
        auto [end, error] = std::from_chars(tail.data(), tail.data() + tail.size(), i);
        // The whole tail must be digits. The first character is tested by itself because
        // from_chars would accept a minus sign. Numbers up to the starting one are dropped, since
        // counting begins after it.
        if (tail[0] < '0' || tail[0] > '9' || error != std::errc() ||
            end != tail.data() + tail.size() || i <= number)
            continue;
        taken.push_back(i);
    }
    std::sort(taken.begin(), taken.end());
    // Finds the first gap in the sorted numbers: starting at 2 with 2, 3 and 5 taken, it stops at
    // 4.
    long i = number + 1;
    for (long t : taken) {
        if (t > i) break;
        if (t == i) ++i;
    }
    std::string digits = std::to_string(i);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return std::string(stem) + digits;
}

// The name that results may differ from the one asked for: an empty one becomes the class name,
// slashes are replaced, and under a parent a number may be added.
void Node::set_name(std::string name) {
    if (name == name_) return;
    if (name.empty()) name = class_name();
    name = clean_name(std::move(name));
    if (parent_) {
        // Its old name comes free first, as the walk below would not count it.
        parent_->unindex_child_name(this);
        name_ = parent_->unique_child_name(name, this);
        parent_->index_child_name(this);
    } else {
        name_ = std::move(name);
    }
    renamed.emit();
}

Node* Node::get_child(int index) const {
    int n = static_cast<int>(children_.size());
    // Negative indices count from the end, so -1 is the last child; anything still out of range
    // gives null.
    if (index < 0) index += n;
    if (index < 0 || index >= n) return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

int Node::get_index() const {
    if (!parent_) return -1;
    const auto& siblings = parent_->children_;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return -1;
}

// A node is not its own ancestor, so callers that must refuse the node itself test for that
// separately.
bool Node::is_ancestor_of(const Node* node) const {
    for (const Node* p = node ? node->parent_ : nullptr; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

// Takes ownership and places the child at index, or at the end if that is negative or too large.
// Naming, counting and linking all come before the tree hooks, so handlers see the child in place.
void Node::add_child_node(std::unique_ptr<Node> child, int index) {
    if (!child) return;
    if (child.get() == this || child->parent_ || child->is_ancestor_of(this)) {
        // Itself, a node that has a parent, or one of its own ancestors: a caller's bug.
        // Dropping the pointer here would free a node that is owned (or running), so it
        // is let go instead.
        std::fprintf(stderr, "node: cannot add \"%s\" under \"%s\"\n", child->name_.c_str(),
                     name_.c_str());
        (void)child.release();
        return;
    }
    Node* raw = child.get();
    if (raw->name_.empty()) raw->name_ = raw->class_name();
    // Chosen while the child is still outside children_, so it cannot clash with itself.
    raw->name_ = unique_child_name(clean_name(raw->name_), nullptr);
    index_child_name(raw);
    raw->parent_ = this;
    // Passes the whole subtree's totals to this node and its ancestors; remove_child takes the
    // same amounts away.
    count_below(raw->processing_below_, raw->physics_below_, raw->grouped_below_);
    int n = static_cast<int>(children_.size());
    if (index < 0 || index > n) index = n;
    children_.insert(children_.begin() + index, std::move(child));
    if (tree_) {
        tree_->tree_order_dirty_ = true;
        // The entire subtree enters before any of it is made ready, so a ready hook can count on
        // its descendants having been entered.
        raw->enter_tree_recursive(tree_);
        child_entered_tree.emit(raw);
        // A handler may have moved the child elsewhere in the meantime, and then it is not made
        // ready from here.
        if (raw->parent_ == this && raw->tree_) raw->ready_recursive();
    }
    on_children_changed();
    child_order_changed.emit();
}

// Returns the child to the caller, who now owns it; dropping the result frees it. Null means it
// was not a child here, or stopped being one while the exit handlers ran.
std::unique_ptr<Node> Node::remove_child(Node* child) {
    if (!child || child->parent_ != this) return nullptr;
    if (child->tree_) {
        // Exit hooks run while the child is still linked, so they can reach its parent and the
        // tree.
        child_exiting_tree.emit(child);
        child->exit_tree_recursive();
    }
    // A handler may have moved or freed it meanwhile.
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == child) {
            std::unique_ptr<Node> out = std::move(*it);
            unindex_child_name(out.get());
            children_.erase(it);
            out->parent_ = nullptr;
            count_below(-out->processing_below_, -out->physics_below_, -out->grouped_below_);
            if (tree_) tree_->tree_order_dirty_ = true;
            on_children_changed();
            child_order_changed.emit();
            return out;
        }
    }
    return nullptr;
}

// Reorders without leaving the tree, so no enter or exit hooks run. Negative targets count from
// the end, and others are clamped to the valid range.
void Node::move_child(Node* child, int to_index) {
    if (!child || child->parent_ != this) return;
    int from = child->get_index();
    int n = static_cast<int>(children_.size());
    if (to_index < 0) to_index += n;
    to_index = std::clamp(to_index, 0, n - 1);
    if (from == to_index) return;
    std::unique_ptr<Node> held = std::move(children_[static_cast<size_t>(from)]);
    children_.erase(children_.begin() + from);
    // The target is the final position, because the child has already been taken out: moving A to
    // 2 in A, B, C, D gives B, C, A, D.
    children_.insert(children_.begin() + to_index, std::move(held));
    if (tree_) tree_->tree_order_dirty_ = true;
    on_children_changed();
    child_order_changed.emit();
}

// Refuses a move that would put the node below itself. Under the same parent it only reorders, and
// a negative index leaves the order alone. Otherwise it is removed and added again, so exit and
// enter hooks run and its name may gain a number among the new siblings.
bool Node::reparent(Node* new_parent, int index) {
    if (!new_parent || !parent_ || new_parent == this || is_ancestor_of(new_parent)) return false;
    if (new_parent == parent_) {
        if (index >= 0) parent_->move_child(this, index);
        return true;
    }
    std::unique_ptr<Node> self = parent_->remove_child(this);
    if (!self) return false;
    new_parent->add_child_node(std::move(self), index);
    return true;
}

// Follows a path from this node, or from the top if it begins with '/'. An absolute path must
// start with the top node's name: the tree's root inside a tree, else the highest ancestor. Any
// step that finds nothing gives null.
Node* Node::get_node(std::string_view path) const {
    const Node* at = this;
    if (path.empty()) return nullptr;
    if (path.front() == '/') {
        if (tree_) {
            at = nullptr;
        } else {
            while (at->parent_) at = at->parent_;
        }
        path.remove_prefix(1);
        // The first component names the top node ("root").
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        const Node* top = tree_ ? tree_->root() : at;
        if (!top || first != top->name_) return nullptr;
        at = top;
        if (slash == std::string_view::npos) return const_cast<Node*>(at);
        path.remove_prefix(slash + 1);
    }
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        // Empty parts are ignored like ".", so "A//B" leads to the same node as "A/B".
        if (part.empty() || part == ".") {
            // stays
        } else if (part == "..") {
            // Going above the top node makes this null, which ends the loop.
            at = at->parent_;
        } else {
            const Node* found = nullptr;
            if (at->child_names_) {
                auto it = at->child_names_->by_name.find(std::string(part));
                if (it != at->child_names_->by_name.end()) found = it->second;
            } else {
                for (const auto& c : at->children_) {
                    if (c->name_ == part) {
                        found = c.get();
                        break;
                    }
                }
            }
            at = found;
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(at);
}

// Searches in tree order, each child followed by its own subtree before the next sibling, and
// returns the first match. This node itself is not tested.
Node* Node::find_child(std::string_view pattern, bool recursive) const {
    for (const auto& c : children_) {
        if (name_matches(c->name_, pattern)) return c.get();
        if (recursive) {
            if (Node* deeper = c->find_child(pattern, true)) return deeper;
        }
    }
    return nullptr;
}

std::vector<Node*> Node::find_children(std::string_view pattern, bool recursive) const {
    std::vector<Node*> out;
    // A std::function because the lambda has to call itself by name.
    std::function<void(const Node*)> walk = [&](const Node* n) {
        for (const auto& c : n->children_) {
            if (name_matches(c->name_, pattern)) out.push_back(c.get());
            if (recursive) walk(c.get());
        }
    };
    walk(this);
    return out;
}

// Begins with '/' and the top node's name, the form get_node takes as an absolute path.
std::string Node::get_path() const {
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->parent_) chain.push_back(n);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += '/';
        path += (*it)->name_;
    }
    return path;
}

std::string Node::get_path_to(const Node* node) const {
    if (!node) return {};
    if (node == this) return ".";
    std::vector<const Node*> mine, theirs;
    for (const Node* n = this; n; n = n->parent_) mine.push_back(n);
    for (const Node* n = node; n; n = n->parent_) theirs.push_back(n);
    // Different top nodes mean there is no common ancestor, and so no relative path.
    if (mine.back() != theirs.back()) return {};
    // Drops shared ancestors from the top until only the lowest one is left at the back of both
    // lists. From /root/A/B to /root/C that is root: two steps up and one down give "../../C".
    while (mine.size() > 1 && theirs.size() > 1 &&
           mine[mine.size() - 2] == theirs[theirs.size() - 2]) {
        mine.pop_back();
        theirs.pop_back();
    }
    // mine.back() == theirs.back() is the common ancestor.
    std::string path;
    for (size_t i = 0; i + 1 < mine.size(); ++i) path += path.empty() ? ".." : "/..";
    for (size_t i = theirs.size() - 1; i-- > 0;) {
        if (!path.empty()) path += '/';
        path += theirs[i]->name_;
    }
    return path;
}

void Node::enter_tree_recursive(SceneTree* tree) {
    // Set before the hooks, so they can already use the tree.
    tree_ = tree;
    on_notification(NOTIFICATION_ENTER_TREE);
    on_enter_tree();
    tree_entered.emit();
    // One of the hooks above may have taken the node out again, which clears tree_.
    if (tree_) tree_->node_added.emit(this);
    // Index loop: a handler may add children while we walk.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->enter_tree_recursive(tree);
}

void Node::ready_recursive() {
    for (size_t i = 0; i < children_.size(); ++i) {
        Node* c = children_[i].get();
        if (c->tree_) c->ready_recursive();
    }
    // The flag is set before the hooks run, so a nested call does not repeat them, and a node that
    // leaves and re-enters with it set is not made ready again.
    if (!ready_done_ && tree_) {
        ready_done_ = true;
        on_notification(NOTIFICATION_READY);
        on_ready();
        ready.emit();
    }
}

// Announces the exit from the top down, then runs the exit hooks from the leaves up, last child
// first. tree_ is still set during a node's own hooks and cleared before node_removed and
// tree_exited.
void Node::exit_tree_recursive() {
    tree_exiting.emit();
    for (size_t i = children_.size(); i-- > 0;) {
        // The bound is checked again because a handler may have removed children since the loop
        // began.
        if (i < children_.size() && children_[i]->tree_) children_[i]->exit_tree_recursive();
    }
    on_exit_tree();
    on_notification(NOTIFICATION_EXIT_TREE);
    SceneTree* tree = tree_;
    tree_ = nullptr;
    if (tree) tree->node_removed.emit(this);
    tree_exited.emit();
}

void Node::add_to_group(const std::string& group) {
    if (is_in_group(group)) return;
    groups_.push_back(group);
    // grouped_below_ counts nodes with at least one group, not memberships, so only the first
    // group gained and the last one lost change it.
    if (groups_.size() == 1) count_below(0, 0, 1);
}

void Node::remove_from_group(const std::string& group) {
    if (!is_in_group(group)) return;
    groups_.erase(std::remove(groups_.begin(), groups_.end(), group), groups_.end());
    if (groups_.empty()) count_below(0, 0, -1);
}

bool Node::is_in_group(const std::string& group) const {
    return std::find(groups_.begin(), groups_.end(), group) != groups_.end();
}

void Node::set_meta(std::string_view key, Value value) {
    meta_.set(key, std::move(value));
}

Value Node::get_meta(std::string_view key, const Value& fallback) const {
    return meta_.get(key, fallback);
}

bool Node::has_meta(std::string_view key) const {
    return meta_.has(key);
}

void Node::remove_meta(std::string_view key) {
    meta_.erase(key);
}

void Node::set_process(bool enabled) {
    // Without this a repeated call would count the node twice.
    if (enabled == process_) return;
    process_ = enabled;
    count_below(enabled ? 1 : -1, 0, 0);
}

void Node::set_physics_process(bool enabled) {
    if (enabled == physics_process_) return;
    physics_process_ = enabled;
    count_below(0, enabled ? 1 : -1, 0);
}

// Adds the differences to this node and each ancestor. This keeps each total equal to the node's
// own share plus its children's totals, so it must run on each change of flag, group or parent.
void Node::count_below(int process, int physics, int grouped) {
    if (process == 0 && physics == 0 && grouped == 0) return;
    for (Node* n = this; n; n = n->parent_) {
        n->processing_below_ += process;
        n->physics_below_ += physics;
        n->grouped_below_ += grouped;
    }
}

void Node::set_process_mode(ProcessMode mode) {
    process_mode_ = mode;
}

// The nearest node up the chain with a mode of its own decides; if all inherit, the result is
// Pausable.
ProcessMode Node::effective_process_mode() const {
    for (const Node* n = this; n; n = n->parent_)
        if (n->process_mode_ != ProcessMode::Inherit) return n->process_mode_;
    return ProcessMode::Pausable;
}

bool Node::can_process() const {
    // Outside a tree nothing counts as paused, so a Pausable node can process and a WhenPaused one
    // cannot.
    bool paused = tree_ && tree_->is_paused();
    switch (effective_process_mode()) {
        case ProcessMode::Always:
            return true;
        case ProcessMode::Disabled:
            return false;
        case ProcessMode::WhenPaused:
            return paused;
        default:
            return !paused;
    }
}

void Node::queue_free() {
    // Repeated requests are ignored, so a node is queued only once.
    if (queued_for_deletion_) return;
    queued_for_deletion_ = true;
    if (tree_) {
        tree_->queue_delete(this);
    } else if (parent_) {
        // Weak, because the parent may free the node before the list is taken.
        orphan_frees().push_back(weak_ref());
    }
    // A parentless node outside a tree belongs to whoever holds it: only marked.
}

// Uses the node's own tree, or the current one if it has none; with neither, fn is dropped without
// running. The life token goes along so the tree can see whether the node still exists.
void Node::call_deferred(std::function<void()> fn) {
    if (SceneTree* tree = tree_ ? tree_ : SceneTree::current()) {
        tree->call_deferred_bound(life_, std::move(fn));
    }
}

void Node::propagate_notification(int what) {
    WeakRef<Node> self = weak_ref();
    on_notification(what);
    // The node's own handler may have freed it, and then children_ must not be touched.
    if (!self.valid()) return;
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->propagate_notification(what);
}

// Used by the tree to take frees requested outside it.
std::vector<WeakRef<Node>> take_orphan_frees() {
    std::vector<WeakRef<Node>> out;
    // Swapping empties the shared list, so requests made while the caller works through the result
    // wait for the next take.
    out.swap(orphan_frees());
    return out;
}

}  // namespace veltmar
