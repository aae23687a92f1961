#pragma once

// How the task guide finds the control to press on a screen: `usable` (shown, enabled,
// its centre on the screen and inside every clipping ancestor) and `pick` (the first
// usable button matching a name pattern, tried in order, else the first usable button in
// tree order whose text begins with a prefix). Written over any tree that answers the
// questions below, so the rules are tested over a small tree of their own and the game
// runs them over its scene tree:
//
//   using Node = ...;                       a pointer, null for none
//   int child_count(Node) / Node child(Node, int) / Node parent(Node)
//   std::string_view name(Node)
//   bool alive(Node)                        exists and is not being freed
//   bool visible_in_tree(Node)
//   bool is_button(Node) / bool disabled(Node)
//   bool is_label(Node) / std::string text(Node)   a text button's or a label's own text
//   bool clips(Node)                        clips its children
//   Rect2 screen_rect(Node) / Rect2 screen()

#include <initializer_list>
#include <string_view>

#include "core/math_types.h"

namespace veltmar::tasks {

// "*" matches any run of characters.
inline bool glob_match(std::string_view pattern, std::string_view text) {
    size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

template <class Tree>
bool usable(const Tree& tree, typename Tree::Node node) {
    if (!node || !tree.alive(node) || !tree.visible_in_tree(node)) return false;
    if (tree.is_button(node) && tree.disabled(node)) return false;
    const Vector2 centre = tree.screen_rect(node).center();
    if (!tree.screen().has_point(centre)) return false;
    for (auto a = tree.parent(node); a; a = tree.parent(a))
        if (tree.clips(a) && !tree.screen_rect(a).has_point(centre)) return false;
    return true;
}

// Every descendant of `root` in tree order (depth first, children in order), until `visit`
// returns true; the node it stopped at, or null.
template <class Tree, class Visit>
typename Tree::Node find_descendant(const Tree& tree, typename Tree::Node root, Visit&& visit) {
    const int n = tree.child_count(root);
    for (int i = 0; i < n; ++i) {
        auto c = tree.child(root, i);
        if (!c) continue;
        if (visit(c)) return c;
        if (auto deeper = find_descendant(tree, c, visit)) return deeper;
    }
    return typename Tree::Node{};
}

// The text a button reads as: a text button's own, replaced by its child "Label" when it
// has one; with neither, the first child label's.
template <class Tree>
std::string button_caption(const Tree& tree, typename Tree::Node button) {
    std::string text = tree.text(button);
    const int n = tree.child_count(button);
    for (int i = 0; i < n; ++i) {
        auto c = tree.child(button, i);
        if (c && tree.is_label(c) && tree.name(c) == "Label") return tree.text(c);
    }
    if (!text.empty()) return text;
    for (int i = 0; i < n; ++i) {
        auto c = tree.child(button, i);
        if (c && tree.is_label(c)) return tree.text(c);
    }
    return text;
}

template <class Tree>
typename Tree::Node pick(const Tree& tree, typename Tree::Node surface,
                         std::initializer_list<std::string_view> names,
                         std::initializer_list<std::string_view> prefixes = {}) {
    if (!surface) return typename Tree::Node{};
    for (std::string_view pattern : names)
        if (auto found = find_descendant(tree, surface, [&](auto n) {
                return tree.is_button(n) && glob_match(pattern, tree.name(n)) && usable(tree, n);
            }))
            return found;
    if (prefixes.size() == 0) return typename Tree::Node{};
    return find_descendant(tree, surface, [&](auto n) {
        if (!tree.is_button(n) || !usable(tree, n)) return false;
        const std::string caption = button_caption(tree, n);
        for (std::string_view prefix : prefixes)
            if (std::string_view(caption).substr(0, prefix.size()) == prefix) return true;
        return false;
    });
}

}  // namespace veltmar::tasks
