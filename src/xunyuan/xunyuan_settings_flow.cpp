// The host side of the encounter settings: the draft shared by the settings dialog and the
// roster picker, their alternation in the notice slot, confirmation and closing.

#include "engine/layout.h"
#include "engine/widgets.h"
#include "people/person_rules.h"
#include "shell/game_host.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/popup_effect.h"
#include "xunyuan/xunyuan_character_select_dialog.h"
#include "xunyuan/xunyuan_flow.h"
#include "xunyuan/xunyuan_flow_module.h"
#include "xunyuan/xunyuan_settings_dialog.h"
#include "xunyuan/xunyuan_settings_rules.h"

namespace veltmar::xunyuan {

namespace {

// The settings dialog and the picker share this one slot, so code that reads it casts to the class
// it expects before acting on what it finds.
constexpr const char* NOTICE_FIELD = "notice_dialog";

// A dialog of the given class from its layout, or null when the layout is missing or its
// root is of another kind.
template <class T>
std::unique_ptr<T> instance_dialog(shell::GameHost& game, const char* path) {
    LayoutRef layout = game.assets().feature_scene(path);
    if (!layout) return nullptr;
    LayoutResult made = layout->instance();
    // The kind is checked while the result still owns the root, so a root of the wrong class is
    // destroyed with it. Ownership passes to the caller only after the cast is known to hold.
    if (!made.ok || !dynamic_cast<T*>(made.root.get())) return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(made.root.release()));
}

// Puts a dialog in the notice slot on a pause level of its own and shows it.
void show_in_notice_slot(shell::GameHost& game, std::unique_ptr<Control> dialog) {
    // The caller empties the slot first. Without a root layer this returns before a pause begins,
    // and the dialog is destroyed with its pointer. The pause has to begin before the layer is
    // asked for, as the layer belongs to the current pause.
    ui::DialogStack& stack = game.dialogs();
    Control* root = stack.root_layer();
    if (!root) return;
    stack.begin_dialog_pause();
    if (!dialog->theme) dialog->theme = game.game_theme();
    dialog->set_z_index(stack.dialog_layer_for_current_pause());
    // Taken before the move into the root layer, which leaves `dialog` empty.
    Control* raw = dialog.get();
    stack.set_dialog(NOTICE_FIELD, raw);
    root->add_child(std::move(dialog));
    ui::prepare_buttons_in_tree(raw);
    ui::play_popup_reveal(raw);
}

}  // namespace

// An empty draft means that no edit is under way. A draft already started is kept, which carries
// the edits across the switches between dialog and picker.
void XunyuanFlow::ensure_xunyuan_settings_draft() {
    ensure_xunyuan_settings_state(flow());
    if (settings_draft_.empty()) settings_draft_ = settings_draft_from_state(flow());
}

void XunyuanFlow::open_xunyuan_settings_dialog() {
    if (!game_.feature_entry_allowed("settings")) return;
    ensure_xunyuan_settings_draft();
    ui::DialogStack& stack = game_.dialogs();
    // If the slot holds the settings dialog itself, its edits are copied out before it closes, so
    // reopening does not lose them. Another notice is simply closed.
    if (Node* notice = stack.dialog(NOTICE_FIELD)) {
        if (auto* open = dynamic_cast<XunyuanSettingsDialog*>(notice))
            settings_draft_ = open->draft_settings();
        stack.close_dialog_node(notice);
    }
    std::unique_ptr<XunyuanSettingsDialog> dialog =
        instance_dialog<XunyuanSettingsDialog>(game_, XUNYUAN_SETTINGS_DIALOG_SCENE);
    if (!dialog || !stack.root_layer()) return;
    dialog->set_name(SETTINGS_DIALOG_NAME);
    // Must happen before the dialog joins the tree, since its set-up needs the host to find the
    // automatic panel.
    dialog->configure(&game_, settings_draft_);
    // The handlers hold the token by shared pointer, so they can still ask whether the flow exists
    // before they touch `this`.
    std::shared_ptr<LifeToken> life = life_;
    dialog->character_select_requested.connect([this, life] {
        if (life->alive()) on_character_select_requested();
    });
    dialog->confirmed.connect([this, life](const Dict& settings) {
        if (life->alive()) on_settings_confirmed(settings);
    });
    dialog->close_requested.connect([this, life] {
        if (life->alive()) on_settings_closed();
    });
    show_in_notice_slot(game_, std::move(dialog));
}

// Stores the settings first, then drops the draft so that the next opening starts from the stored
// state. The label is synchronised after that, once the new settings are in place.
void XunyuanFlow::on_settings_confirmed(const Dict& settings) {
    confirm_xunyuan_settings(flow(), settings);
    settings_draft_ = Dict();
    sync_xunyuan_token_cost_label();
    if (auto* d = dynamic_cast<XunyuanSettingsDialog*>(game_.dialogs().dialog(NOTICE_FIELD)))
        game_.dialogs().close_dialog_with_effect(d);
}

// Dropping the draft discards the unconfirmed edits. The cast keeps a different notice in the slot
// from being closed by mistake.
void XunyuanFlow::on_settings_closed() {
    settings_draft_ = Dict();
    if (auto* d = dynamic_cast<XunyuanSettingsDialog*>(game_.dialogs().dialog(NOTICE_FIELD)))
        game_.dialogs().close_dialog_with_effect(d);
}

// Called from handlers of the picker that is closing. Deferring lets that signal return before the
// next dialog is built.
void XunyuanFlow::open_settings_dialog_later() {
    std::shared_ptr<LifeToken> life = life_;
    game_.call_deferred([this, life] {
        if (life->alive()) open_xunyuan_settings_dialog();
    });
}

void XunyuanFlow::on_character_select_requested() {
    ui::DialogStack& stack = game_.dialogs();
    if (auto* d = dynamic_cast<XunyuanSettingsDialog*>(stack.dialog(NOTICE_FIELD))) {
        // The draft has to be copied out before the close, because the deferred opening no longer
        // finds the dialog in the slot.
        settings_draft_ = d->draft_settings();
        stack.close_dialog_node(d);
    }
    std::shared_ptr<LifeToken> life = life_;
    game_.call_deferred([this, life] {
        if (life->alive()) open_xunyuan_character_select_dialog();
    });
}

void XunyuanFlow::open_xunyuan_character_select_dialog() {
    ensure_xunyuan_settings_draft();
    ui::DialogStack& stack = game_.dialogs();
    // For a direct call with the settings dialog still open; after on_character_select_requested
    // the slot no longer holds it.
    if (auto* d = dynamic_cast<XunyuanSettingsDialog*>(stack.dialog(NOTICE_FIELD))) {
        settings_draft_ = d->draft_settings();
        stack.close_dialog_node(d);
    }
    std::unique_ptr<XunyuanCharacterSelectDialog> picker =
        instance_dialog<XunyuanCharacterSelectDialog>(game_, XUNYUAN_CHARACTER_SELECT_DIALOG_SCENE);
    if (!picker || !stack.root_layer()) return;
    // Whatever else holds the slot is closed only once a picker exists to replace it.
    if (Node* notice = stack.dialog(NOTICE_FIELD)) stack.close_dialog_node(notice);
    picker->configure(&game_);
    std::shared_ptr<LifeToken> life = life_;
    picker->character_selected.connect([this, life](int64_t no) {
        if (life->alive()) on_character_selected(no);
    });
    picker->close_requested.connect([this, life] {
        if (life->alive()) on_character_select_closed();
    });
    show_in_notice_slot(game_, std::move(picker));
}

void XunyuanFlow::on_character_selected(int64_t registry_no) {
    // A pick of somebody who died or left meanwhile is ignored; the picker stays open.
    Dict person = flow().find_person(registry_no);
    if (person.empty() || people::is_person_deceased(person)) return;
    // Must precede the write: setting the number on an empty draft would make it look started, and
    // the stored settings would then never be filled in.
    ensure_xunyuan_settings_draft();
    settings_draft_.set(SELECTED_REGISTRY_KEY, registry_no);
    ui::DialogStack& stack = game_.dialogs();
    if (auto* d = dynamic_cast<XunyuanCharacterSelectDialog*>(stack.dialog(NOTICE_FIELD)))
        stack.close_dialog_node(d);
    open_settings_dialog_later();
}

// Leaves the draft as it was, so the settings return with the earlier designee and multipliers.
void XunyuanFlow::on_character_select_closed() {
    ui::DialogStack& stack = game_.dialogs();
    if (auto* d = dynamic_cast<XunyuanCharacterSelectDialog*>(stack.dialog(NOTICE_FIELD)))
        stack.close_dialog_node(d);
    open_settings_dialog_later();
}

// ---------------------------------------------------------------- the picker for others

Control* XunyuanFlow::open_roster_picker(RosterPickerRequest request) {
    // Loads the picker before touching the slot or the pause, so a null return leaves the open
    // dialogs as they were.
    ui::DialogStack& stack = game_.dialogs();
    std::unique_ptr<XunyuanCharacterSelectDialog> picker =
        instance_dialog<XunyuanCharacterSelectDialog>(game_, XUNYUAN_CHARACTER_SELECT_DIALOG_SCENE);
    Control* root = stack.root_layer();
    if (!picker || !root) return nullptr;
    picker->set_name(request.name);
    picker->yunyou_mode = request.yunyou_mode;
    picker->yunyou_tier = request.yunyou_tier;
    // The callbacks are copied into the handlers because the request ends with this call. They
    // carry no life check, so an opener must see to it that what it captured is still valid when
    // they run.
    if (request.cleared)
        picker->clear_requested.connect([cleared = request.cleared](bool all) { cleared(all); });
    if (!request.title.empty())
        if (auto* title = picker->get_node_as<Label>("TitleLabel")) title->set_text(request.title);
    picker->configure(&game_, request.realm_filter, request.excluded);
    if (request.picked)
        picker->character_selected.connect([picked = request.picked](int64_t no) { picked(no); });
    if (request.closed) picker->close_requested.connect([closed = request.closed] { closed(); });
    Control* raw = picker.get();
    if (request.notice_slot) {
        if (Node* notice = stack.dialog(NOTICE_FIELD)) stack.close_dialog_node(notice);
        show_in_notice_slot(game_, std::move(picker));
        return raw;
    }
    // A picker on its own level leaves the notice slot alone, so a dialog there stays open beneath
    // it. The steps match show_in_notice_slot except for the slot entry.
    stack.begin_dialog_pause();
    if (!raw->theme) raw->theme = game_.game_theme();
    raw->set_z_index(stack.dialog_layer_for_current_pause());
    root->add_child(std::move(picker));
    ui::prepare_buttons_in_tree(raw);
    ui::play_popup_reveal(raw);
    // Its own level: the back request closes it as its close button would.
    std::shared_ptr<LifeToken> life = life_;
    WeakRef<Control> weak = raw->weak_ref<Control>();
    // Goes through the signal, so the opener's `closed` callback handles a back request like a tap
    // on the close button. The weak reference turns it into a no-op once the picker is gone.
    stack.set_back_action(raw, [weak] {
        if (auto* p = dynamic_cast<XunyuanCharacterSelectDialog*>(weak.get()))
            p->close_requested.emit();
    });
    return raw;
}

// Closes by node rather than by slot, so it serves both placements; null is ignored.
void XunyuanFlow::close_roster_picker(Control* picker) {
    if (picker) game_.dialogs().close_dialog_node(picker);
}

}  // namespace veltmar::xunyuan
