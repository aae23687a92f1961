/*
 * Walks a node tree depth first, parent before children, and appends a line of text to one shared
 * list for each match. Both public functions start such a walk with an empty list and change
 * nothing in the tree. A hidden control ends the walk there, so its whole subtree goes unreported.
 */
#include "ui/art_stand_ins.h"

#include <algorithm>
#include <cmath>

#include "engine/control.h"
#include "engine/theme.h"
#include "engine/widgets.h"

namespace veltmar::ui {

namespace {

// A node that is no control never counts as hidden, so the walk goes on through it to its
// children.
bool hidden(Node* node) {
    auto* c = node->as_control();
    return c && !c->is_visible_in_tree();
}

std::string with_parent(Node* node) {
    Node* parent = node->get_parent();
    return (parent ? parent->get_name() + "/" : "") + node->get_name();
}

// A flat box round enough to be a disc: the code-drawn stand-in for a person or an icon.
bool drawn_as_disc(const Control* c) {
    if (!dynamic_cast<const Panel*>(c)) return false;
    StyleBoxRef box = c->get_theme_stylebox("panel");
    if (!box || box->kind != StyleBox::Kind::Flat) return false;
    Vector2 size = c->get_size();
    float side = std::min(size.x, size.y);
    // A control with no size yet is no disc; the sides may differ by up to 2.
    if (side <= 0 || std::abs(size.x - size.y) > 2) return false;
    // Each corner must reach within 1 of half the side: at 40 x 40 a radius of 19 passes and 18
    // fails.
    for (float r : box->flat.corner_radius)
        if (r * 2 < side - 2) return false;
    return true;
}

// The tests are independent, so one node can give several lines, such as a round panel named
// ArtFallback.
void stand_ins(Node* node, std::vector<std::string>& out) {
    if (hidden(node)) return;
    const std::string& name = node->get_name();
    // The treasury's and the market's tile without art: the name's first character.
    if (auto* l = dynamic_cast<Label*>(node); l && name == "IconGlyph" && !l->get_text().empty())
        out.push_back(with_parent(node) + " (the first character " + l->get_text() + ")");
    if (name == "ArtFallback") out.push_back(with_parent(node) + " (a panel for missing art)");
    if (name == "PersonPlaceholderCard") out.push_back(with_parent(node) + " (a plain card)");
    if (auto* c = node->as_control(); c && drawn_as_disc(c))
        out.push_back(with_parent(node) + " (a disc)");
    for (int i = 0; i < node->get_child_count(); ++i) stand_ins(node->get_child(i), out);
}

void faceless(Node* node, std::vector<std::string>& out) {
    if (hidden(node)) return;
    if (node->get_name() == "CharacterPreview") {
        // A missing mask, a hidden one and one without a texture are all reported alike, and the
        // walk goes no deeper into the preview.
        auto* face = node->get_node_as<TextureRect>("AvatarMask");
        if (!face || !face->is_visible_in_tree() || !face->texture)
            out.push_back(with_parent(node));
        return;
    }
    for (int i = 0; i < node->get_child_count(); ++i) faceless(node->get_child(i), out);
}

}  // namespace

std::vector<std::string> find_art_stand_ins(Node* scope) {
    std::vector<std::string> out;
    if (scope) stand_ins(scope, out);
    return out;
}

std::vector<std::string> find_cards_without_portrait(Node* scope) {
    std::vector<std::string> out;
    if (scope) faceless(scope, out);
    return out;
}

}  // namespace veltmar::ui
