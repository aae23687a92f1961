/*
 * Builds the notice and confirm popups in three stages: mount_secondary_popup opens a pause level
 * and puts an empty popup in the slot, the caller measures the text and adds body and buttons, and
 * finish_secondary_popup centres and reveals the result. The buttons reach the popup through a
 * weak reference and mark it with a metadata flag on the first accepted press. The caller's
 * callback is handed to the stack's closing effect instead of running inside the press.
 */
#include "ui/notice_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/layout.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/popup_effect.h"
#include "ui/secondary_popup.h"
#include "ui/tip_box.h"

namespace veltmar::ui {

// The packed layout when it loads; otherwise the same popup built in code, so a missing
// layout never swallows a question whose answer someone waits for.
std::unique_ptr<SecondaryPopup> make_secondary_popup() {
    SecondaryPopup::register_layout_type();
    LayoutResult result = instance_layout(SECONDARY_POPUP_LAYOUT);
    // The type is checked before ownership is released, so a layout with some other root stays
    // owned by the result and is freed with it.
    if (result.ok && dynamic_cast<SecondaryPopup*>(result.root.get()))
        return std::unique_ptr<SecondaryPopup>(static_cast<SecondaryPopup*>(result.root.release()));
    std::fprintf(stderr, "notice: layout %s unavailable (%s); building the popup in code\n",
                 SECONDARY_POPUP_LAYOUT, result.reason.c_str());
    return std::make_unique<SecondaryPopup>();
}

SecondaryPopup* mount_secondary_popup(DialogStack& stack, const char* name) {
    if (Node* old = stack.dialog("notice_dialog")) stack.close_dialog_node(old);
    // The pause level is opened before the popup is built because the z index below is asked for
    // the current pause; the failure path has to close it again.
    stack.begin_dialog_pause(true);
    Control* root = stack.root_layer();
    std::unique_ptr<SecondaryPopup> popup = root ? make_secondary_popup() : nullptr;
    if (!popup) {
        stack.end_dialog_pause();
        return nullptr;
    }
    popup->set_name(name);
    clear_small_tips(root->get_tree());
    if (ThemeRef theme = stack.host().game_theme()) popup->theme = theme;
    popup->top_level = true;
    popup->set_z_index(stack.dialog_layer_for_current_pause());
    // The slot gets the raw pointer before add_child takes ownership; the move leaves the object
    // at the same address, so the pointer stays good.
    stack.set_dialog("notice_dialog", popup.get());
    return root->add_child(std::move(popup));
}

void finish_secondary_popup(DialogStack& stack, SecondaryPopup* popup) {
    // Centring comes after the caller has set the final content height, and the buttons must
    // already be in the popup for the preparation to reach them.
    popup->center_on({750, 1334});
    if (Label* hint = popup->dismiss_hint()) hint->hide();
    prepare_buttons_in_tree(popup);
    play_popup_reveal(popup);
    (void)stack;
}

SecondaryPopup* open_notice_dialog(DialogStack& stack, const std::string& message,
                                   NoticeOptions options) {
    SecondaryPopup* popup = mount_secondary_popup(stack, "NoticeSecondaryDialog");
    if (!popup) return nullptr;
    const std::string title = options.show_title ? "山门告示" : "提示";
    popup->configure(title, 196);
    // The body grows to hold every line (a long name once pushed the last words out), and
    // the button stands under it.
    // Wrapped ahead as the confirmation is, so that no line starts with a closing mark (the
    // label's own wrap once left a lone "。" on the last line).
    const std::string wrapped = popup->wrap_body_text(message, 468, 25);
    // Short messages keep a body of 98 and a content height of 196. A text 160 tall gives a body
    // of 160, a content height of 258 and a button top at 174, so the button keeps the same gap to
    // the body and to the bottom.
    const float body = std::max(98.0f, std::ceil(popup->body_text_height(wrapped, 468, 25, 5)));
    popup->configure(title, 196 + (body - 98));
    popup->add_body_label("BodyLabel", wrapped, {12, 0, 468, body}, HAlign::Center);
    // White on the green button: the cream of the other labels falls just short of 4.5 : 1.
    TextureButton* close =
        popup->add_texture_button("CloseButton", options.button_text, NOTICE_BUTTON_IMAGE,
                                  {135, body + 14, 222, 70}, 27, Color(1, 1, 1, 1));
    // The popup can be gone by the time the button fires, so the handler holds no plain pointer to
    // it.
    WeakRef<SecondaryPopup> weak = popup->weak_ref<SecondaryPopup>();
    DialogStack* s = &stack;
    connect_pressed_once(close, [s, weak, on_close = options.on_close] {
        SecondaryPopup* p = weak.get();
        // The flag makes a further press during the closing effect do nothing, so on_close is not
        // queued twice.
        if (!p || meta_flag(p, "notice_close_started")) return;
        set_meta_flag(p, "notice_close_started");
        s->close_dialog_with_effect(p, [on_close] {
            if (on_close) on_close();
        });
    });
    finish_secondary_popup(stack, popup);
    return popup;
}

SecondaryPopup* open_confirm_dialog(DialogStack& stack, const std::string& message,
                                    std::function<void()> on_confirm,
                                    std::function<void()> on_cancel, const std::string& title) {
    SecondaryPopup* popup = mount_secondary_popup(stack, "ConfirmSecondaryDialog");
    if (!popup) return nullptr;
    if (stack.notice_blocker()) stack.add_notice_blocker();  // dim and layer the current level
    popup->configure(title, 196);
    std::string wrapped = popup->wrap_body_text(message, CONFIRM_BODY_WIDTH, 25);
    // The text is measured first and the plan then supplies the body height, the content height
    // and both button positions, so the popup is configured again with the planned height.
    ConfirmLayout layout =
        plan_confirm_layout(popup->body_text_height(wrapped, CONFIRM_BODY_WIDTH, 25, 5));
    popup->configure(title, layout.content_height);
    popup->add_body_label("BodyLabel", wrapped, {12, 0, CONFIRM_BODY_WIDTH, layout.body_height},
                          HAlign::Center);
    Color text = Color::from_rgba8(0xff, 0xf7, 0xdc);
    TextureButton* confirm =
        popup->add_texture_button("ConfirmButton", "确定", NOTICE_BUTTON_IMAGE,
                                  {layout.confirm_position, {222, 70}}, 27, text);
    TextureButton* cancel = popup->add_texture_button(
        "CancelButton", "取消", CANCEL_BUTTON_IMAGE, {layout.cancel_position, {222, 70}}, 27, text);
    WeakRef<SecondaryPopup> weak = popup->weak_ref<SecondaryPopup>();
    DialogStack* s = &stack;
    // Makes the handler for either button; the two differ only in the action they carry.
    auto choose = [s, weak](std::function<void()> action) {
        return [s, weak, action = std::move(action)] {
            SecondaryPopup* p = weak.get();
            // Both buttons share this one flag on the popup, so pressing confirm and then cancel
            // while it closes still yields only the first answer.
            if (!p || meta_flag(p, "choice_submitted")) return;
            set_meta_flag(p, "choice_submitted");
            s->close_dialog_with_effect(p, [action] {
                // An empty action is allowed, as with the default on_cancel: the popup then just
                // closes.
                if (action) action();
            });
        };
    };
    connect_pressed_once(confirm, choose(std::move(on_confirm)));
    connect_pressed_once(cancel, choose(std::move(on_cancel)));
    finish_secondary_popup(stack, popup);
    return popup;
}

}  // namespace veltmar::ui
