#pragma once

// Small node helpers the interface kit shares.

#include <string_view>
#include <vector>

#include "core/value.h"
#include "engine/control.h"
#include "engine/node.h"
#include "engine/render/texture.h"

namespace veltmar::ui {

// Live, not queued for deletion.
bool is_live(const Node* node);
// A control that draws something itself (pictures, text, panels, bars, buttons), as the
// popup reveals clip them.
bool is_drawable_control(const Node* node);
// Reads a metadata flag; a missing entry counts as false.
bool meta_flag(const Node* node, std::string_view key);
void set_meta_flag(Node* node, std::string_view key, bool value = true);
// Takes the node out of its parent now and frees it at the end of the frame.
void detach_and_free_deferred(Node* node);
// Sets the text of the label at `path` below `root`, when there is one.
void set_label_text(Node* root, std::string_view path, const std::string& text);
// The pictures the subtree's picture rects, picture buttons and nine-patches show.
std::vector<TextureRef> pictures_of(Node* root);
// Every one of them has its pixels in (a decode worker may still be making some).
bool pictures_ready(const std::vector<TextureRef>& pictures);
// Every node of the subtree, the root included, depth first in child order.
template <class Fn>
void walk_tree(Node* root, Fn&& fn) {
    if (!root) return;
    fn(root);
    for (int i = 0; i < root->get_child_count(); ++i) walk_tree(root->get_child(i), fn);
}

}  // namespace veltmar::ui
