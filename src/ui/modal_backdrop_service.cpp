/*
 * Finds the topmost visible backdrop in the group on each sync and makes the rest transparent
 * through self_modulate. Candidates are compared by canvas layer, then summed z, and the tree
 * order is consulted only to break a tie. Visibility is judged without self_modulate, so the
 * service's own hiding does not feed back into the next sync.
 */
#include "ui/modal_backdrop_service.h"

#include "engine/scene_tree.h"

namespace veltmar::ui {

ModalBackdropService::ModalBackdropService() {
    set_name(MODAL_BACKDROP_SERVICE_NAME);
    // Dialogs can pause the tree, and the backdrops must still be sorted out meanwhile.
    set_process_mode(ProcessMode::Always);
    set_process_priority(1000);
    set_process(true);
}

// Calling this again returns the service already registered under the name.
ModalBackdropService* ModalBackdropService::install(SceneTree& tree) {
    if (auto* s = tree.service_as<ModalBackdropService>(MODAL_BACKDROP_SERVICE_NAME)) return s;
    return static_cast<ModalBackdropService*>(
        tree.add_service(std::make_unique<ModalBackdropService>()));
}

// Pairs compare the layer first, so a higher canvas layer beats any z. A backdrop at z 5 under a
// parent at z 10 counts as 15, unless its own z is absolute.
std::pair<int, int> ModalBackdropService::depth(const Control* b) {
    int layer = b->canvas_layer_index();
    int z = 0;
    for (const Control* c = b; c;) {
        z += c->get_z_index();
        if (!c->z_as_relative) break;
        c = dynamic_cast<const Control*>(c->get_parent());
    }
    return {layer, z};
}

// Leaves out self_modulate on purpose: a backdrop hidden by the sync would otherwise stop being a
// candidate and be reset to full opacity.
float ModalBackdropService::backdrop_visible_alpha(const ColorRect* b) {
    float alpha = b->color.a;
    for (const Control* c = b; c; c = dynamic_cast<const Control*>(c->get_parent())) {
        alpha *= c->modulate.a;
        if (c->top_level) break;
    }
    return alpha;
}

void ModalBackdropService::sync_backdrops() {
    SceneTree* tree = get_tree();
    if (!tree) return;
    ColorRect* top = nullptr;
    std::pair<int, int> top_depth;
    std::vector<ColorRect*> candidates;
    bool tied = false;  // two at the top's depth: the later in the tree covers
    for (Node* n : tree->get_nodes_in_group("modal_backdrops")) {
        auto* b = dynamic_cast<ColorRect*>(n);
        if (!b) continue;
        if (!b->is_visible_in_tree() || b->is_queued_for_deletion() ||
            backdrop_visible_alpha(b) <= 0.01f) {
            // Opacity is given back while the backdrop is out of the contest, so it is not left
            // transparent from an earlier sync.
            b->self_modulate.a = 1.0f;
            continue;
        }
        candidates.push_back(b);
        auto d = depth(b);
        if (!top || d > top_depth) {
            top = b;
            top_depth = d;
            // A new, higher top makes any tie found below it irrelevant.
            tied = false;
        } else if (d == top_depth) {
            tied = true;
        }
    }
    // The tree's order only for a tie: numbering a large sect's map of 40,000 nodes after
    // each change of the tree took a month's frame 2 ms.
    if (tied) {
        tree->refresh_tree_order();
        for (ColorRect* b : candidates)
            if (depth(b) == top_depth && b->tree_order_ > top->tree_order_) top = b;
    }
    for (ColorRect* b : candidates) {
        float want = b == top ? 1.0f : 0.0f;
        if (b->self_modulate.a != want) b->self_modulate.a = want;
    }
}

}  // namespace veltmar::ui
