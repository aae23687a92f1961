/*
 * Fills the layout's formation cards from the catalogue and scrolls their list under the pointer.
 * from_layout builds the dialog and moves the layout's nodes into it; the first entry into the
 * tree then connects the close button and the input hook. The host and the tree entry may come in
 * either order: setup refreshes at once when the dialog has already entered, otherwise
 * on_enter_tree does it. Signal and input callbacks hold weak references and do nothing once the
 * dialog is gone.
 */
#include "formations/formation_dialog.h"

#include <cmath>

#include "engine/containers.h"
#include "engine/input.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "formations/formation_card.h"
#include "formations/formation_dialog_rules.h"
#include "formations/formation_screen_host.h"
#include "items/formation_catalog.h"

namespace veltmar::formations {

inline constexpr float LIST_WHEEL_STEP = 120;

FormationDialog::FormationDialog() {
    set_name("FormationDialog");
    set_rect(Rect2(0, 0, 750, 1334));
}

void adopt_layout_root(Control* root, Control& dialog) {
    dialog.mouse_filter = root->mouse_filter;
    // Taking the front child each time keeps the children's order and ends the loop, because
    // remove_child shortens the list being read.
    while (root->get_child_count() > 0) {
        Node* child = root->children().front().get();
        dialog.add_child_node(root->remove_child(child));
    }
}

std::unique_ptr<FormationDialog> FormationDialog::from_layout() {
    // Registered before the layout is instanced, so its cards can be made as FormationCard;
    // refresh passes over children of another type.
    FormationCard::register_layout_type();
    LayoutResult made = instance_layout(FORMATION_DIALOG_SCENE_PATH);
    if (!made.ok || !made.root || !made.root->as_control()) return nullptr;
    auto dialog = std::make_unique<FormationDialog>();
    adopt_layout_root(made.root->as_control(), *dialog);
    return dialog;
}

void FormationDialog::on_enter_tree() {
    Control::on_enter_tree();
    entered_ = true;
    // Re-entering the tree must not connect the button or add the hook a second time. The refresh
    // below stays outside this guard and runs on each entry that has a host.
    if (!connected_) {
        connected_ = true;
        auto weak = weak_ref<FormationDialog>();
        if (auto* close = get_node_as<BaseButton>("CloseButton"))
            close->pressed.connect_bound(life_token(), [weak] {
                if (FormationDialog* d = weak.get()) d->close_requested.emit();
            });
        if (auto* scroll = get_node_as<ScrollContainer>("PopupDialog/CardScroll")) {
            // The list follows the pointer by itself; the container's own drag stays out.
            scroll->scroll_deadzone = 1e9f;
            if (SceneTree* tree = get_tree())
                tree->gui().add_pre_gui_hook(
                    [weak](const InputEvent& e) {
                        FormationDialog* d = weak.get();
                        return d && d->scroll_input(e);
                    },
                    life_token());
        }
    }
    if (host_) refresh();
}

// True comes back for a wheel step over the list and nothing else; touch and mouse drags move the
// list but still return false.
bool FormationDialog::scroll_input(const InputEvent& e) {
    auto* scroll = get_node_as<ScrollContainer>("PopupDialog/CardScroll");
    if (!scroll || !is_visible_in_tree()) return false;
    Rect2 area = scroll->get_global_rect();
    auto move_by = [scroll](float dy) {
        scroll->set_scroll_vertical(scroll->get_scroll_vertical() - std::round(dy));
    };
    if (e.type == InputEventType::TouchDrag) {
        // Tests the point where this step began, so a finger that crosses the list's edge during
        // the step still scrolls it.
        if (!area.has_point(e.global_position - e.relative)) return false;
        move_by(e.relative.y);
        return false;
    }
    if (e.type == InputEventType::MouseButton && e.button == MOUSE_BUTTON_LEFT && !e.emulated) {
        if (e.pressed && area.has_point(e.global_position)) mouse_dragging_ = true;
        // The release counts wherever it happens; tied to the list's area, a drag that ended
        // outside would go on scrolling with the bare pointer.
        if (!e.pressed) mouse_dragging_ = false;
        return false;
    }
    if (e.type == InputEventType::MouseMotion && mouse_dragging_ && !e.emulated) {
        move_by(e.relative.y);
        return false;
    }
    if (e.type == InputEventType::Wheel && area.has_point(e.global_position)) {
        scroll->set_scroll_vertical(scroll->get_scroll_vertical() - e.wheel.y * LIST_WHEEL_STEP);
        return true;
    }
    return false;
}

void FormationDialog::setup(FormationScreenHost* host, const Dict& battle_target) {
    // Kept as a plain pointer and passed to the cards on later refreshes, so the host must outlive
    // its use here.
    host_ = host;
    target_ = battle_target.duplicate(true);
    if (entered_) refresh();
}

void FormationDialog::refresh() {
    auto* list = get_node_as<Control>("PopupDialog/CardScroll/CardList");
    if (!list) return;
    Array defs = items::all_formations();
    size_t n = 0;
    auto weak = weak_ref<FormationDialog>();
    for (const auto& child : list->children()) {
        auto* card = dynamic_cast<FormationCard*>(child.get());
        if (!card) continue;
        // n counts formation cards, not children, so other nodes do not shift the pairing. With 8
        // definitions and 10 cards, the last two are hidden.
        if (n >= defs.size()) {
            card->hide();
            continue;
        }
        card->show();
        // The mark stays on the card, so repeated refreshes do not connect the relay again and
        // emit config_requested twice for one press.
        if (!card->has_meta("formation_relay")) {
            card->set_meta("formation_relay", true);
            card->configure_requested.connect_bound(life_token(), [weak](std::string id) {
                if (FormationDialog* d = weak.get()) d->config_requested.emit(id);
            });
        }
        card->setup(host_, defs.get_dict(static_cast<int64_t>(n)), target_);
        ++n;
    }
}

}  // namespace veltmar::formations
