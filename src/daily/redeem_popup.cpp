// The settings' 兑换码: the entry popup, its submission and the result popup.

#include "battle/xunyuan_flow_service.h"
#include "daily/daily_reward_rules.h"
#include "daily/daily_rewards_catalog.h"
#include "daily/daily_screens.h"
#include "daily/daily_widgets.h"
#include "daily/redeem_code_rules.h"
#include "engine/line_edit.h"
#include "shell/game_host.h"
#include "shell/text_catalog.h"
#include "ui/dialog_stack.h"
#include "ui/notice_dialog.h"
#include "ui/secondary_popup.h"
#include "ui/settlement_launcher.h"
#include "ui/text_styling.h"

namespace veltmar::daily {

namespace {

// Besides naming the popup, this tells it apart from other dialogs when a granted code closes it.
constexpr const char* REDEEM_POPUP_NAME = "RedeemCodePopup";
constexpr const char* RESULT_POPUP_NAME = "RedeemResultPopup";
constexpr float POPUP_CONTENT_HEIGHT = 205;

// Follows the same order as the entry popup: mount, configure, add the parts, finish. When
// mounting gives no popup, the message is not shown.
void open_result_popup(shell::GameHost& game, const std::string& title,
                       const std::string& message) {
    ui::DialogStack& stack = game.dialogs();
    ui::SecondaryPopup* popup = ui::mount_secondary_popup(stack, RESULT_POPUP_NAME);
    if (!popup) return;
    popup->configure(title, POPUP_CONTENT_HEIGHT);
    Label* body = popup->add_body_label("MessageLabel", message, {12, 20, 468, 90}, HAlign::Center);
    if (body) body->vertical_alignment = VAlign::Center;
    TextureButton* ok = popup->add_texture_button("ConfirmButton", "知道了",
                                                  ui::NOTICE_BUTTON_IMAGE, {135, 126, 222, 70});
    if (auto* caption = ok->get_node_as<Label>("Label"))
        ui::style_bright_button_label(caption, caption->get_theme_font_size("font_size"));
    if (body) body->add_theme_color_override("font_color", Color::from_html(widgets::INK));
    WeakRef<ui::SecondaryPopup> weak = popup->weak_ref<ui::SecondaryPopup>();
    shell::GameHost* g = &game;
    // The popup is held weakly, so a press after it has gone closes nothing.
    ok->pressed.connect([g, weak] {
        if (ui::SecondaryPopup* p = weak.get()) g->dialogs().close_dialog_with_effect(p);
    });
    ui::finish_secondary_popup(stack, popup);
}

// Without the service the amount is 0. The redeem rules then refuse a gift that contains a supply,
// while a gift without one does not need this number.
int64_t supply_funds(shell::GameHost& game) {
    auto* flow = game.host().features.service<battle::XunyuanFlowService>();
    return flow ? flow->xunyuan_ad_resource_reward("funds") : 0;
}

}  // namespace

// Builds the entry popup and wires its field and buttons. The handlers outlive this call, so they
// keep weak references to the field and the popup and check them on each use.
void open_redeem_code_dialog(shell::GameHost& game) {
    ui::DialogStack& stack = game.dialogs();
    ui::SecondaryPopup* popup = ui::mount_secondary_popup(stack, REDEEM_POPUP_NAME);
    if (!popup) return;
    popup->configure("兑换码", POPUP_CONTENT_HEIGHT);
    Control* content = popup->content_root();
    // The picture is the field's parent, so the field's rectangle below counts from the frame's
    // corner and moves with it.
    TextureRect* frame = widgets::picture(content, "InputFrame",
                                          widgets::control_art("设置/输入框"), {46, 6, 400, 72});
    auto field = std::make_unique<LineEdit>();
    field->set_name("CodeInput");
    // No length cap on the raw field: a pasted code keeps its dashes and blanks until the
    // cleaning below, which takes the code's 24 characters.
    field->alignment = HAlign::Center;
    field->placeholder_text = "请输入兑换码";
    field->set_rect({18, 8, 364, 56});
    field->add_theme_font_size_override("font_size", 26);
    field->add_theme_color_override("font_color", Color::from_html(widgets::INK));
    field->add_theme_color_override("font_placeholder_color", Color::from_html("#6b5a44"));
    field->add_theme_color_override("caret_color", Color::from_html(widgets::INK));
    // The frame picture is the field's look.
    field->add_theme_stylebox_override("normal", StyleBox::make_empty());
    // The focused look is emptied too; otherwise a default box could be drawn over the frame once
    // the field takes the focus.
    field->add_theme_stylebox_override("focus", StyleBox::make_empty());
    LineEdit* input = frame->add_child(std::move(field));
    frame->mouse_filter = MouseFilter::Pass;
    // Only letters and digits stay, letters upper-cased; the caret follows the end.
    WeakRef<LineEdit> weak_input = input->weak_ref<LineEdit>();
    // Runs on each change of the text, typed or pasted. "ab-1" is replaced by "AB1" and the caret
    // goes to column 3.
    input->text_changed.connect([weak_input](const std::string& text) {
        LineEdit* e = weak_input.get();
        if (!e) return;
        const std::string form = redeem::input_form(text);
        // Text that is already in its final form is left alone, which keeps the caret in place
        // while editing in the middle. It also ends the round if setting the text reports a
        // change, as cleaning a clean text changes nothing.
        if (form == text) return;
        e->set_text(form);
        // The form holds ASCII letters and digits, so its size in bytes is also its number of
        // columns.
        e->set_caret_column(static_cast<int>(form.size()));
    });
    if (Label* note = popup->add_body_label("NoteLabel", "仅限输入英文字母和数字",
                                            {12, 82, 468, 40}, HAlign::Center))
        note->add_theme_color_override("font_color", Color::from_html(widgets::INK));
    TextureButton* submit = popup->add_texture_button("SubmitButton", "立即兑换",
                                                      ui::NOTICE_BUTTON_IMAGE, {14, 128, 222, 70});
    TextureButton* close = popup->add_texture_button("CloseButton", "关闭", ui::CANCEL_BUTTON_IMAGE,
                                                     {256, 128, 222, 70});
    // The caption's present size is passed back in, so the bright style is applied without
    // choosing a new size.
    for (TextureButton* b : {submit, close})
        if (auto* caption = b->get_node_as<Label>("Label"))
            ui::style_bright_button_label(caption, caption->get_theme_font_size("font_size"));
    shell::GameHost* g = &game;
    WeakRef<ui::SecondaryPopup> weak = popup->weak_ref<ui::SecondaryPopup>();
    // The text is read at the moment of the press, so later edits are included. The popup is not
    // closed here; the outcome decides that.
    submit->pressed.connect([g, weak_input] {
        LineEdit* e = weak_input.get();
        if (e) submit_redeem_code_on_screen(*g, e->get_text());
    });
    close->pressed.connect([g, weak] {
        if (ui::SecondaryPopup* p = weak.get()) g->dialogs().close_dialog_with_effect(p);
    });
    ui::finish_secondary_popup(stack, popup);
    WeakRef<LineEdit> focus = weak_input;
    // Focus is asked for in a deferred call, after this function has finished the popup. The field
    // may be gone by then, hence the weak reference.
    game.call_deferred([focus] {
        if (LineEdit* e = focus.get()) e->grab_focus();
    });
}

// Hands the text and the present supply amount to the submission and shows its outcome. Outcomes
// other than a grant return from the switch and leave the entry popup open, so the player can
// correct the code.
void submit_redeem_code_on_screen(shell::GameHost& game, const std::string& text) {
    const RedeemSubmission s = submit_redeem_code(game.host(), text, supply_funds(game));
    switch (s.kind) {
        case RedeemSubmission::RESULT_POPUP:
            open_result_popup(game, s.title, s.message);
            return;
        case RedeemSubmission::TIP:
            game.show_small_tip(s.message);
            return;
        case RedeemSubmission::NO_SUPPLY:
            game.show_small_tip(shell::authored_text("daily.redeem.no_supply"));
            return;
        // A grant leaves the switch and goes on to the display steps below; the gift shown is the
        // one the submission returned.
        case RedeemSubmission::GRANTED:
            break;
    }
    game.refresh_resource_hud();
    // The settlement gets its own copy, in which the pill map is replaced by a list of display
    // items. The pills are read from the submission's gift, since the copy no longer has them.
    Dict bundle = s.gift.duplicate(true);
    bundle.erase("pills");
    const Array items = pill_display_items(s.gift.get_dict("pills"));
    if (!items.empty()) bundle.set("items", items);
    // The "notice_dialog" field can hold a different dialog, so the name is compared before
    // closing.
    if (Node* open = game.dialogs().dialog("notice_dialog"))
        if (open->get_name() == REDEEM_POPUP_NAME) game.dialogs().close_dialog_node(open);
    // The callback is empty because the entry popup has already been dealt with above.
    game.settlement_launcher().open_reward_settlement(bundle, {}, true);
}

}  // namespace veltmar::daily
