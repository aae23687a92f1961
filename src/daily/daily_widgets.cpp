/*
 * Builds the labels, pictures and buttons of the daily dialogs and opens a finished dialog on the
 * stack. Most makers set up a node, add it to the parent, which then owns it, and return a plain
 * pointer for further changes. Both button makers get their art through set_button_picture.
 * open_fitted_dialog comes last, once the dialog's tree is built, because it fits that tree and
 * prepares its buttons.
 */
#include "daily/daily_widgets.h"

#include <algorithm>

#include "shell/game_host.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/dialog_template.h"
#include "ui/node_util.h"
#include "ui/popup_effect.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"

namespace veltmar::daily::widgets {

std::string control_art(const std::string& file) {
    return std::string(CONTROL_ART) + file + ".png";
}

Label* label(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
             int size, const char* colour, HAlign align) {
    auto made = ui::make_label(text, size, align);
    made->set_name(name);
    made->set_rect(rect);
    made->vertical_alignment = VAlign::Center;
    made->mouse_filter = MouseFilter::Ignore;
    const Color ink = Color::from_html(colour);
    made->add_theme_color_override("font_color", ink);
    // Dark text keeps a pale paper halo, so it reads on the tinted bands and wash too.
    const bool dark = ink.r + ink.g + ink.b < 1.2f;
    // Dark means the three channels sum to less than 1.2: INK gives about 0.38 and gets a 3 px
    // outline, LIGHT gives about 2.8 and gets none.
    made->add_theme_color_override("font_outline_color", Color::from_html(PAPER_HALO));
    made->add_theme_constant_override("outline_size", dark ? 3 : 0);
    // Shrinks one step at a time and stops at 14, so a text still too wide at 14 runs past the
    // rect. A size of 14 or less is kept as given.
    int fitted = size;
    while (fitted > 14 && ui::text_width_for_font(text, fitted) > rect.size.x) --fitted;
    made->add_theme_font_size_override("font_size", fitted);
    return parent->add_child(std::move(made));
}

TextureRect* picture(Control* parent, const std::string& name, const std::string& path, Rect2 rect,
                     bool keep_aspect) {
    auto t = std::make_unique<TextureRect>();
    t->set_name(name);
    t->set_texture(ui::load_ui_image(path));
    t->ignore_texture_size = true;
    t->stretch_mode = keep_aspect ? StretchMode::KeepAspectCentered : StretchMode::Scale;
    t->mouse_filter = MouseFilter::Ignore;
    t->set_rect(rect);
    return parent->add_child(std::move(t));
}

void set_button_picture(TextureButton* button, const std::string& path) {
    TextureRef t = ui::load_ui_image(path);
    // One picture serves the four states, so a caller that wants another look for one of them has
    // to set that texture after this call, as the gifts dialog does for its disabled claim button.
    button->texture_normal = button->texture_pressed = button->texture_hover =
        button->texture_disabled = t;
    ui::ensure_art_fallback(button, t != nullptr, Color::from_html("#2f8a68"),
                            Color::from_html("#221b14"), 3, 10);
}

TextureButton* picture_button(Control* parent, const std::string& name, const std::string& path,
                              const std::string& caption, Rect2 rect, int size) {
    auto b = std::make_unique<TextureButton>();
    b->set_name(name);
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::Scale;
    b->focus_mode = FocusMode::None;
    b->set_rect(rect);
    TextureButton* made = parent->add_child(std::move(b));
    set_button_picture(made, path);
    auto text = ui::make_label(caption, size, HAlign::Center);
    text->set_name("Label");
    text->set_rect(Rect2({0, 0}, rect.size));
    text->vertical_alignment = VAlign::Center;
    // The caption covers the whole button, so it must let the pointer through for the press to
    // reach the button below.
    text->mouse_filter = MouseFilter::Ignore;
    Label* l = made->add_child(std::move(text));
    ui::style_bright_button_label(l, size);
    return made;
}

TextureButton* close_button(Control* parent, Rect2 rect, std::function<void()> on_press) {
    auto close = std::make_unique<TextureButton>();
    close->set_name("CloseButton");
    close->ignore_texture_size = true;
    close->stretch_mode = StretchMode::Scale;
    close->set_rect(rect);
    TextureButton* made = parent->add_child(std::move(close));
    set_button_picture(made, control_art("关闭按钮"));
    made->pressed.connect(std::move(on_press));
    return made;
}

void ignore_pointer(Node* node) {
    ui::walk_tree(node, [](Node* n) {
        if (Control* c = n->as_control()) c->mouse_filter = MouseFilter::Ignore;
    });
}

Control* open_fitted_dialog(shell::GameHost& game, const char* field,
                            std::unique_ptr<Control> dialog, std::optional<float> top) {
    const Vector2 size = dialog->get_size();
    Rect2 footprint({0, 0}, size);
    if (top) {
        // A footprint around the dialog whose middle is the canvas's middle when the dialog
        // stands `top` from the canvas's top: placed unscaled, it lands there.
        const float middle = 667 - *top;
        // Takes the larger distance from the middle to either edge, so the footprint covers the
        // dialog. A 1200 high dialog with top 200 has its middle at 467, giving max(934, 1466) =
        // 1466 and a footprint from -266 to 1200.
        const float height = std::max(2 * middle, 2 * (size.y - middle));
        footprint = Rect2(0, middle - height / 2, size.x, height);
    }
    dialog->theme = game.game_theme();
    // The flag holds back the stack's own reveal while the dialog is not yet fitted. It comes off
    // after the fit, and the reveal is then played below at the final size and place.
    ui::set_meta_flag(dialog.get(), "suppress_popup_reveal");
    Control* opened = game.dialogs().open_dialog(field, std::move(dialog), true);
    // The dialog was moved into the call, so after a null the caller has nothing left to retry
    // with.
    if (!opened) return nullptr;
    // Has to be set before the fit, which places the dialog by this footprint.
    opened->set_meta("window_popup_footprint", Value(footprint));
    ui::fit_dialog_control_to_screen(ui::WindowLayoutService::of(opened->get_tree()), opened, 1.0f);
    opened->remove_meta("suppress_popup_reveal");
    ui::prepare_buttons_in_tree(opened);
    ui::play_popup_reveal(opened);
    return opened;
}

}  // namespace veltmar::daily::widgets
