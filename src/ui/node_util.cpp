/*
 * Answers small questions about scene nodes and makes small changes to them. The flag helpers and
 * is_live accept a null node, so a caller can pass on a lookup that found nothing. pictures_of and
 * pictures_ready work as a pair: the first gathers a subtree's textures without null entries, the
 * second asks whether all of them are ready.
 */
#include "ui/node_util.h"

#include <algorithm>
#include <memory>

#include "engine/containers.h"
#include "engine/line_strip.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"

namespace veltmar::ui {

bool is_drawable_control(const Node* n) {
    return dynamic_cast<const TextureRect*>(n) || dynamic_cast<const Label*>(n) ||
           dynamic_cast<const BaseButton*>(n) || dynamic_cast<const ColorRect*>(n) ||
           dynamic_cast<const NinePatchRect*>(n) || dynamic_cast<const Panel*>(n) ||
           dynamic_cast<const PanelContainer*>(n) || dynamic_cast<const Range*>(n) ||
           dynamic_cast<const RichTextLabel*>(n) || dynamic_cast<const LineStrip*>(n);
}

bool is_live(const Node* node) {
    return node && !node->is_queued_for_deletion();
}

bool meta_flag(const Node* node, std::string_view key) {
    return node && node->get_meta(key).truthy();
}

void set_meta_flag(Node* node, std::string_view key, bool value) {
    if (node) node->set_meta(key, Value(value));
}

void detach_and_free_deferred(Node* node) {
    if (!node) return;
    // Looked up before the removal, while the node can still name its own tree; the current tree
    // is the fallback.
    SceneTree* tree = node->get_tree() ? node->get_tree() : SceneTree::current();
    Node* parent = node->get_parent();
    if (!parent) {
        node->queue_free();
        return;
    }
    std::unique_ptr<Node> owned = parent->remove_child(node);
    if (!owned) return;
    owned->queue_free();  // outside a tree this only marks it as going
    if (!tree) return;    // freed here, with nobody left to do it later
    // A shared holder lets the lambda be copied, which a captured unique_ptr would not; resetting
    // it frees the node.
    auto holder = std::make_shared<std::unique_ptr<Node>>(std::move(owned));
    tree->call_deferred([holder] { holder->reset(); });
}

std::vector<TextureRef> pictures_of(Node* root) {
    std::vector<TextureRef> out;
    walk_tree(root, [&out](Node* n) {
        if (auto* r = dynamic_cast<TextureRect*>(n)) out.push_back(r->texture);
        if (auto* p = dynamic_cast<NinePatchRect*>(n)) out.push_back(p->texture);
        if (auto* b = dynamic_cast<TextureButton*>(n))
            for (const TextureRef& t : {b->texture_normal, b->texture_pressed, b->texture_hover,
                                        b->texture_disabled, b->texture_focused})
                out.push_back(t);
    });
    // A rect or button state without a picture adds a null, and pictures_ready dereferences each
    // entry.
    std::erase(out, nullptr);
    return out;
}

bool pictures_ready(const std::vector<TextureRef>& pictures) {
    // An empty list counts as ready, so a subtree without pictures holds nobody up.
    return std::all_of(pictures.begin(), pictures.end(),
                       [](const TextureRef& t) { return t->ready(); });
}

void set_label_text(Node* root, std::string_view path, const std::string& text) {
    if (auto* label = root->get_node_as<Label>(path)) label->set_text(text);
}

}  // namespace veltmar::ui
