#pragma once

// The scene tree as the guide's searches read it (guide_search_rules.h).

#include <string>
#include <string_view>

#include "core/math_types.h"
#include "engine/control.h"
#include "engine/widgets.h"

namespace veltmar::tasks {

Rect2 control_screen_rect(const Control* control);

struct EngineGuideTree {
    using Node = veltmar::Node*;
    Rect2 screen_rect_{0, 0, 750, 1334};

    int child_count(Node n) const { return n->get_child_count(); }
    Node child(Node n, int i) const { return n->get_child(i); }
    Node parent(Node n) const { return n->get_parent(); }
    std::string_view name(Node n) const { return n->get_name(); }
    bool alive(Node n) const { return n->is_inside_tree() && !n->is_queued_for_deletion(); }
    bool visible_in_tree(Node n) const {
        const Control* c = n->as_control();
        return !c || c->is_visible_in_tree();
    }
    bool is_button(Node n) const { return dynamic_cast<BaseButton*>(n) != nullptr; }
    bool disabled(Node n) const {
        auto* b = dynamic_cast<BaseButton*>(n);
        return b && b->is_disabled();
    }
    bool is_label(Node n) const { return dynamic_cast<Label*>(n) != nullptr; }
    std::string text(Node n) const {
        if (auto* b = dynamic_cast<Button*>(n)) return b->get_text();
        if (auto* l = dynamic_cast<Label*>(n)) return l->get_text();
        return std::string();
    }
    bool clips(Node n) const {
        const Control* c = n->as_control();
        return c && c->clip_contents;
    }
    Rect2 screen_rect(Node n) const { return control_screen_rect(n->as_control()); }
    Rect2 screen() const { return screen_rect_; }
};

}  // namespace veltmar::tasks
