/*
 * Reshapes a dialog's existing child nodes into one of two standard layouts, long or short, and
 * places full-screen page backgrounds. Both templates look nodes up by name, pass an options Dict
 * to PopupTemplate::apply_to_dialog, then let PopupTemplate::layout_title place the title. The
 * long layout multiplies its constants by a scale taken from the dialog's width, while the short
 * one forces a fixed size. No state is kept here: what is set lives on the nodes, so a template
 * can be applied again.
 */
#include "ui/dialog_template.h"

#include <cmath>

#include "ui/popup_template.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/window_layout_service.h"

namespace veltmar::ui {

namespace {
constexpr Color TEMPLATE_TITLE_COLOR = Color::from_rgba8(0x1c, 0x18, 0x0f);
constexpr Color NO_OUTLINE{0, 0, 0, 0};

void frame_without_texture(Control* frame) {
    if (auto* t = dynamic_cast<TextureRect*>(frame)) {
        t->set_texture(nullptr);
        t->stretch_mode = StretchMode::KeepAspectCentered;
    }
}

// The minimum is set first, so the new size is not requested while an older, larger minimum still
// applies.
void size_both(Control* c, Vector2 size) {
    c->set_custom_minimum_size(size);
    c->set_size(size);
}
}  // namespace

// The result is in the coordinates of the found control's parent: y 40 with height 100 gives 140.
// A null dialog or a missing node gives 0.
float scene_control_bottom(const Control* dialog, std::string_view path) {
    if (!dialog) return 0;
    auto* c = dialog->get_node_as<Control>(path);
    return c ? c->get_position().y + c->get_size().y : 0;
}

void fit_dialog_control_to_screen(WindowLayoutService* service, Control* dialog, float max_scale) {
    if (service && dialog) service->fit_popup(dialog, max_scale);
}

// The current width wins, and the custom minimum stands in before layout has given the dialog a
// size. A width of 334 gives 0.5; with neither width set, the scale is 1.
float long_dialog_template_scale(const Control* dialog) {
    if (!dialog) return 1;
    float w = dialog->get_size().x > 0 ? dialog->get_size().x : dialog->custom_minimum_size().x;
    return w > 0 ? w / LONG_DIALOG_BASE_WIDTH : 1;
}

void apply_long_dialog_template(Control* dialog, const Dict& configuration) {
    if (!dialog) return;
    // Read before apply_to_dialog, which is asked to resize the dialog, so the positions below
    // follow the width the dialog had on entry.
    float s = long_dialog_template_scale(dialog);
    auto* frame = dialog->get_node_as<Control>("PopupFrame");
    if (!frame) frame = dialog->get_node_as<Control>("BackdropPlaceholder");
    if (!frame) return;
    Dict options{{"reference_nodes", Array{"PopupFrame", "BackdropPlaceholder"}},
                 {"hide_nodes", Array{"PopupFrame", "BackdropPlaceholder"}},
                 {"resize_dialog", Value(true)}};
    // Caller keys are copied last, so they replace the defaults above. The merged options also
    // steer the title and close button steps at the end.
    for (const std::string& key : configuration.keys()) options.set(key, configuration.get(key));
    PopupTemplate::apply_to_dialog(dialog, options);

    // Set after apply_to_dialog, so these values replace any position or size that call gave the
    // frame.
    frame->set_position(LONG_DIALOG_POPUP_POSITION * s);
    frame->set_size(LONG_DIALOG_POPUP_SIZE * s);
    frame_without_texture(frame);

    auto* title_frame = dialog->get_node_as<Control>("TitleFrame");
    if (!title_frame) title_frame = dialog->get_node_as<Control>("TitlePlaceholder");
    if (title_frame) {
        title_frame->hide();
        title_frame->set_position(LONG_DIALOG_TITLE_FRAME_POSITION * s);
        title_frame->set_size(LONG_DIALOG_TITLE_FRAME_SIZE * s);
        if (auto* t = dynamic_cast<TextureRect*>(title_frame))
            t->set_texture(ui_texture("title_frame"));
    }
    if (auto* label = dialog->get_node_as<Label>("TitleLabel")) {
        label->add_theme_font_override("font", ui_font());
        label->add_theme_color_override("font_color", TEMPLATE_TITLE_COLOR);
        label->add_theme_color_override("font_outline_color", NO_OUTLINE);
        label->add_theme_constant_override("outline_size", 0);
        // lround rounds halves away from zero: at width 501 the scale is 0.75, and 42 * 0.75 =
        // 31.5 becomes 32.
        label->add_theme_font_size_override(
            "font_size", static_cast<int>(std::lround(LONG_DIALOG_TITLE_FONT_SIZE * s)));
        label->horizontal_alignment = HAlign::Center;
        label->vertical_alignment = VAlign::Center;
    }
    PopupTemplate::layout_title(dialog, options);
    if (options.get_bool("layout_close_button", true)) layout_long_dialog_close_button(dialog);
}

// The template must come first because it changes the dialog's size, which the fitting step then
// works from.
void fit_long_dialog_to_screen(WindowLayoutService* service, Control* dialog,
                               const Dict& configuration) {
    apply_long_dialog_template(dialog, configuration);
    fit_dialog_control_to_screen(service, dialog, 1.0f);
}

void layout_long_dialog_close_button(Control* dialog) {
    PopupTemplate::layout_close_button(
        dialog, Dict{{"close_button_size", Value(LONG_DIALOG_CLOSE_SIZE)},
                     {"close_button_bottom_gap", Value(LONG_DIALOG_CLOSE_BOTTOM_GAP)},
                     {"close_button_extra_y", Value(LONG_DIALOG_CLOSE_EXTRA_Y)}});
}

// Runs the whole long template again with an empty configuration, so the default options apply,
// close button included.
void apply_long_dialog_title_scale(Control* dialog) {
    apply_long_dialog_template(dialog);
}

// Any earlier dialog size is replaced by 668 x 500 and nothing is scaled. An empty title leaves
// the label's present text alone.
void apply_short_dialog_template(Control* dialog, const std::string& title) {
    if (!dialog) return;
    size_both(dialog, SHORT_DIALOG_BASE_SIZE);
    auto* background = dialog->get_node_as<TextureRect>("Background");
    if (!background) background = dialog->get_node_as<TextureRect>("PopupFrame");
    if (background) {
        background->set_texture(nullptr);
        background->stretch_mode = StretchMode::KeepAspectCentered;
        background->set_position(SHORT_DIALOG_POPUP_POSITION);
        size_both(background, SHORT_DIALOG_POPUP_SIZE);
        background->mouse_filter = MouseFilter::Ignore;
    }
    if (auto* tf = dialog->get_node_as<TextureRect>("TitleFrame")) {
        tf->set_position(SHORT_DIALOG_TITLE_FRAME_POSITION);
        tf->set_size(SHORT_DIALOG_TITLE_FRAME_SIZE);
        tf->set_texture(ui_texture("title_frame"));
    }
    if (auto* label = dialog->get_node_as<Label>("TitleLabel")) {
        if (!title.empty()) label->set_text(title);
        label->set_position(SHORT_DIALOG_TITLE_LABEL_POSITION);
        label->set_size(SHORT_DIALOG_TITLE_LABEL_SIZE);
        style_scene_label(label, SHORT_DIALOG_TITLE_FONT_SIZE, TEMPLATE_TITLE_COLOR, NO_OUTLINE, 0);
    }
    Dict options{{"reference_nodes", Array{"PopupFrame", "Background"}},
                 {"hide_nodes", Array{"PopupFrame", "Background"}},
                 {"resize_dialog", Value(true)}};
    PopupTemplate::apply_to_dialog(dialog, options);
    PopupTemplate::layout_title(dialog, options);
}

void layout_dialog_screen_background(WindowLayoutService* service, Control* dialog,
                                     TextureRect* background, const std::string& texture_path,
                                     int layer) {
    if (!dialog || !background) return;
    int open_layer = static_cast<int>(dialog->get_meta("dialog_open_layer", Value(layer)).as_int());
    // The dialog is only ever raised. With open layer 40, a dialog at z 10 moves to 40 and one at
    // 60 stays, while the background goes to 39 in both cases.
    dialog->set_z_index(std::max(dialog->get_z_index(), open_layer));
    // Top level and absolute z detach the background from its parent's position and z, so the
    // canvas origin and layer below hold wherever it sits in the tree.
    background->top_level = true;
    background->z_as_relative = false;
    background->set_z_index(open_layer - 1);
    background->set_position({0, 0});
    size_both(background, {750, 1334});
    background->set_texture_path(texture_path);
    background->ignore_texture_size = true;
    background->stretch_mode = StretchMode::KeepAspectCentered;
    background->mouse_filter = MouseFilter::Ignore;
    // The metadata is written before registration, so it is already on the node when the service
    // receives it. Without a service the background is still fully laid out.
    if (service) {
        // Keeps its absolute z: the page background always lies one below its page.
        background->set_meta("window_fullscreen_original_z", Value(open_layer - 1));
        service->register_fullscreen(background);
    }
}

}  // namespace veltmar::ui
