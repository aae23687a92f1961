/*
 * Builds the tournament's popups as widget trees and reports button presses through the caller's
 * callbacks; the game state itself is not touched. The invitation is put together unattached on a
 * 750 by 1334 canvas, then attach() begins the pause and mounts it, and its handlers are connected
 * last. The two-button choice gets its frame from the shared secondary popup and closes itself
 * before its action runs, unless told to stay. Both openers return null when mounting fails.
 */
#include "challenge/tournament_dialog.h"

#include <cstdio>

#include "challenge/tournament_rules.h"
#include "core/number_formatter.h"
#include "engine/containers.h"
#include "engine/scene_tree.h"
#include "engine/tween.h"
#include "engine/widgets.h"
#include "people/realm_text_rules.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/notice_dialog.h"
#include "ui/popup_effect.h"
#include "ui/popup_template.h"
#include "ui/secondary_popup.h"
#include "ui/text_styling.h"
#include "ui/widget_factory.h"

namespace veltmar::challenge {

namespace {

constexpr const char* ICON_ROOT = "美术素材/UI控件/资源图标/";
constexpr const char* LONG_BUTTON_1 = "美术素材/UI控件/长通用按钮1.png";
constexpr const char* LONG_BUTTON_2 = "美术素材/UI控件/长通用按钮2.png";

// One reward column: key looks up the amount in the rewards Dict, name is the caption, and icon is
// a file name appended to ICON_ROOT.
struct RewardCell {
    const char* key;
    const char* name;
    const char* icon;
};
// The invitation's loop runs to 4 and its column spacing is worked out for that number, so a fifth
// entry needs both changed along with the size here.
constexpr RewardCell CELLS[4] = {{"funds", "灵石", "灵石.png"},
                                 {"recruit_jade", "玄晶", "玄晶.png"},
                                 {"formation_stone", "阵法石", "阵法石.png"},
                                 {"aptitude_jade", "宗门令", "宗门令.png"}};

Color dark_hex(const char* h) {
    return Color::from_html(h, Color(0, 0, 0, 1));
}

// Adds a centred, word-wrapping label to parent, which owns it from then on; the returned pointer
// is for further styling. Ignoring the mouse matters when the parent is a button: a caption
// covering it would otherwise take the tap.
Label* place_text(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                  int size, const char* colour = "#2b1d10") {
    auto l = ui::make_label(text, size, HAlign::Center);
    l->set_name(name);
    l->set_rect(rect);
    l->vertical_alignment = VAlign::Center;
    l->set_wrap(WrapMode::Word);
    l->mouse_filter = MouseFilter::Ignore;
    l->add_theme_color_override("font_color", dark_hex(colour));
    return parent->add_child(std::move(l));
}

// The art is stretched to rect whatever its own size, and the same picture serves the four button
// states, so the texture does not change on a press. An empty caption adds no label.
TextureButton* picture_button(Control* parent, const std::string& name, const std::string& art,
                              Rect2 rect, const std::string& caption, int size = 30) {
    auto b = std::make_unique<TextureButton>();
    b->set_name(name);
    b->set_rect(rect);
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::Scale;
    b->focus_mode = FocusMode::None;
    b->set_texture_paths(art, art, art, art);
    TextureButton* raw = parent->add_child(std::move(b));
    if (!caption.empty()) {
        Label* l = place_text(raw, "Label", caption, Rect2(Vector2(), rect.size), size, "#fff7dc");
        ui::style_scene_label(l, size, dark_hex("#fff7dc"), dark_hex("#3b2a14"), 3);
    }
    return raw;
}

// A full-canvas popup on its own dialog level.
Control* attach(ui::DialogStack& stack, std::unique_ptr<Control> dialog) {
    Control* root = stack.root_layer();
    if (!root) return nullptr;
    stack.begin_dialog_pause(true);
    if (ThemeRef theme = stack.host().game_theme()) dialog->theme = theme;
    // Read after begin_dialog_pause, since the layer belongs to the pause just begun; asked
    // earlier, it would answer for the state before this dialog.
    dialog->set_z_index(stack.dialog_layer_for_current_pause());
    Control* raw = root->add_child(std::move(dialog));
    ui::prepare_buttons_in_tree(raw);
    // Opened as the calendar stops: its first drawing is paid ahead, not in this frame.
    if (SceneTree* tree = raw->get_tree()) tree->ahead().hold_until_drawn(raw);
    return raw;
}

// Builds the canvas and its dark backdrop, unattached. Both stop the mouse, so a tap beside the
// paper does not reach the screen underneath.
std::unique_ptr<Control> paper_canvas(const char* name) {
    auto c = std::make_unique<Control>();
    c->set_name(name);
    c->set_rect(Rect2(0, 0, 750, 1334));
    c->mouse_filter = MouseFilter::Stop;
    auto shade = std::make_unique<ColorRect>(Color(0.04f, 0.03f, 0.02f, 0.72f));
    shade->set_name("Backdrop");
    shade->set_rect(Rect2(0, 0, 750, 1334));
    shade->mouse_filter = MouseFilter::Stop;
    c->add_child(std::move(shade));
    return c;
}

}  // namespace

Control* open_tournament_invitation(ui::DialogStack& stack, const Dict& event,
                                    const std::string& title, const Dict& rewards,
                                    InvitationActions actions) {
    auto made = paper_canvas(TOURNAMENT_INVITATION);
    // Moving the unique_ptr later hands over ownership without moving the widget, so c and the
    // child pointers taken from it stay good once attach() has succeeded.
    Control* c = made.get();
    place_text(c, "TitleLabel", title, Rect2(75, 160, 600, 80), 38, "#3b2a14");
    // The scroll-paper frame every feature dialog wears; it lays the title on its plate.
    ui::PopupTemplate::apply_to_dialog(c, Dict{{"frame_width", 750},
                                               {"frame_top", 125},
                                               {"frame_height", 1190},
                                               {"resize_dialog", false},
                                               {"fit_frame_to_content", false},
                                               {"layout_close_button", false}});
    // Sent back to the first place among the children, so that it is drawn behind what the
    // template has added.
    if (Node* shade = c->get_node("Backdrop")) c->move_child(shade, 0);
    bool team = event.get_string("type") == "team";
    auto art = std::make_unique<TextureRect>();
    art->set_name("Illustration");
    art->set_rect(Rect2(95, 260, 560, 300));
    art->ignore_texture_size = true;
    art->stretch_mode = StretchMode::KeepAspectCentered;
    art->mouse_filter = MouseFilter::Ignore;
    art->set_texture_path(team ? "美术素材/UI控件/宗门大比/宗门大比插画.png"
                               : "美术素材/UI控件/宗门大比/单人战插画.png");
    c->add_child(std::move(art));
    char line[256];
    std::snprintf(line, sizeof line, "%s即将开始，是否派弟子参加？", title.c_str());
    place_text(c, "InviteText", line, Rect2(75, 585, 600, 90), 32);

    auto frame = std::make_unique<Panel>();
    frame->set_name("RewardFrame");
    frame->set_rect(Rect2(75, 700, 600, 300));
    frame->mouse_filter = MouseFilter::Ignore;
    frame->add_theme_stylebox_override(
        "panel",
        ui::make_style(Color(0.99f, 0.96f, 0.88f, 1), Color(0.62f, 0.46f, 0.22f, 1), 3, 16));
    Control* f = c->add_child(std::move(frame));
    // Thin brush strokes on the pale cells fade at a small window: the reward words take a
    // deeper ink on a paper rim.
    ui::style_scene_label(
        place_text(f, "RewardTitle", "获胜奖励", Rect2(0, 12, 600, 50), 32, "#5e3610"), 32,
        dark_hex("#5e3610"), dark_hex("#fbf1d6"), 2);
    for (int k = 0; k < 4; ++k) {
        // Columns are 132 wide on a step of 142, leaving gaps of 10: they start at 20, 162, 304
        // and 446, and the last ends at 578 inside the 600-wide frame.
        float x = 20.0f + static_cast<float>(k) * 142.0f;
        auto cell = std::make_unique<Panel>();
        cell->set_name(std::string("RewardCell") + std::to_string(k + 1));
        cell->set_rect(Rect2(x, 72, 132, 206));
        cell->mouse_filter = MouseFilter::Ignore;
        cell->add_theme_stylebox_override(
            "panel",
            ui::make_style(Color(0.93f, 0.86f, 0.7f, 1), Color(0.55f, 0.4f, 0.2f, 1), 2, 12));
        Control* cc = f->add_child(std::move(cell));
        auto icon = std::make_unique<TextureRect>();
        icon->set_name("Icon");
        icon->set_rect(Rect2(26, 14, 80, 80));
        icon->ignore_texture_size = true;
        icon->stretch_mode = StretchMode::KeepAspectCentered;
        icon->mouse_filter = MouseFilter::Ignore;
        icon->set_texture_path(std::string(ICON_ROOT) + CELLS[k].icon);
        cc->add_child(std::move(icon));
        place_text(cc, "Amount", NumberFormatter::compact(rewards.get_int(CELLS[k].key, 0)),
                   Rect2(0, 100, 132, 50), 30, "#2b1d10");
        ui::style_scene_label(place_text(cc, "Name", CELLS[k].name, Rect2(0, 148, 132, 44), 26), 26,
                              dark_hex("#4a3620"), dark_hex("#fbf1d6"), 2);
    }
    TextureButton* join = picture_button(c, "ParticipateButton", LONG_BUTTON_1,
                                         Rect2(239, 1030, 272, 86), "参加", 34);
    // Under the bottom roll, as on the other scroll-paper dialogs.
    TextureButton* close = picture_button(c, "CloseButton", "美术素材/UI控件/关闭按钮.png",
                                          Rect2(335, 1204, 80, 80), "");
    Control* raw = attach(stack, std::move(made));
    // On failure the tree has been destroyed, so join and close must not be touched past this
    // point.
    if (!raw) return nullptr;
    auto weak = raw->weak_ref<Control>();
    // A press runs the caller's action and does not close the invitation; closing is left to that
    // action. An empty action makes the button do nothing.
    join->pressed.connect_bound(raw->life_token(), [weak, a = actions.participate] {
        if (weak.valid() && a) a();
    });
    close->pressed.connect_bound(raw->life_token(), [weak, a = actions.close] {
        if (weak.valid() && a) a();
    });
    return raw;
}

ui::SecondaryPopup* open_tournament_choice(
    ui::DialogStack& stack, const char* name, const std::string& title, const std::string& text,
    const std::string& first_label, const std::string& second_label, std::function<void()> first,
    std::function<void()> second, double second_delay, bool close_on_first) {
    ui::SecondaryPopup* popup = ui::mount_secondary_popup(stack, name);
    if (!popup) return nullptr;
    popup->configure(title, TOURNAMENT_POPUP_HEIGHT);
    std::string wrapped = popup->wrap_body_text(text, 468, 25);
    popup->add_body_label("BodyLabel", wrapped, {12, 0, 468, 110}, HAlign::Center);
    Color ink = Color::from_rgba8(0xff, 0xf7, 0xdc);
    TextureButton* a = popup->add_texture_button("FirstButton", first_label, LONG_BUTTON_1,
                                                 {24, 124, 214, 70}, 27, ink);
    TextureButton* b = popup->add_texture_button("SecondButton", second_label, LONG_BUTTON_2,
                                                 {254, 124, 214, 70}, 27, ink);
    // The backdrop's tap does nothing: only the buttons answer.
    popup->install_backdrop({750, 1334}, [] {});
    ui::finish_secondary_popup(stack, popup);
    ui::DialogStack* s = &stack;
    auto weak = popup->weak_ref<ui::SecondaryPopup>();
    // The stack is held as a plain pointer and so must outlive the popup. With close_on_first the
    // popup is closed before the action runs; without it the popup stays up and closing it is left
    // to the caller.
    a->pressed.connect_bound(popup->life_token(), [s, weak, first, close_on_first] {
        ui::SecondaryPopup* p = weak.get();
        if (!p) return;
        if (close_on_first) s->close_dialog_node(p);
        if (first) first();
    });
    b->pressed.connect_bound(popup->life_token(), [s, weak, second] {
        ui::SecondaryPopup* p = weak.get();
        if (!p) return;
        s->close_dialog_node(p);
        if (second) second();
    });
    // With SKIP_BUTTON_DELAY, for example, the button takes no press for the first 0.35 seconds; 0
    // or less leaves it enabled from the start. The weak reference covers a button that is gone
    // when the interval ends.
    if (second_delay > 0) {
        b->set_disabled(true);
        auto bw = b->weak_ref<TextureButton>();
        TweenRef t = create_tween(popup);
        t->tween_interval(second_delay);
        t->tween_callback([bw] {
            if (TextureButton* btn = bw.get()) btn->set_disabled(false);
        });
    }
    return popup;
}

}  // namespace veltmar::challenge
