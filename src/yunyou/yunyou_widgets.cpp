/*
 * Builds a label or a picture from its arguments and hands it to `parent`, which owns it from then
 * on; the pointer returned is a plain one. Both ignore the mouse, so a tap goes to whatever lies
 * beneath.
 */
#include "yunyou/yunyou_widgets.h"

#include <memory>

#include "ui/text_styling.h"
#include "ui/widget_factory.h"

namespace veltmar::yunyou {

Label* label(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
             int size, const char* colour, HAlign align, const char* outline, int outline_size,
             int smallest) {
    auto made = ui::make_label(text, size, align);
    made->set_name(name);
    made->set_rect(rect);
    made->vertical_alignment = VAlign::Center;
    made->mouse_filter = MouseFilter::Ignore;
    made->add_theme_color_override("font_color", Color::from_html(colour));
    if (outline) {
        made->add_theme_color_override("font_outline_color", Color::from_html(outline));
        made->add_theme_constant_override("outline_size", outline_size);
    } else {
        // An explicit 0 overrides whatever outline width the label would otherwise take.
        made->add_theme_constant_override("outline_size", 0);
    }
    int fitted = size;
    // Steps down one size at a time. From 20 with `smallest` 16 it measures 20, 19, 18 and 17 at
    // most, then settles on 16 unmeasured, even if that is still too wide.
    if (smallest > 0)
        while (fitted > smallest && ui::text_width_for_font(text, fitted) > rect.size.x) --fitted;
    made->add_theme_font_size_override("font_size", fitted);
    return parent->add_child(std::move(made));
}

TextureRect* picture(Control* parent, const std::string& name, TextureRef texture, Rect2 rect,
                     StretchMode mode) {
    auto t = std::make_unique<TextureRect>();
    t->set_name(name);
    t->set_texture(std::move(texture));
    t->ignore_texture_size = true;
    t->stretch_mode = mode;
    t->mouse_filter = MouseFilter::Ignore;
    t->set_rect(rect);
    return parent->add_child(std::move(t));
}

}  // namespace veltmar::yunyou
