/*
 * Lays out and styles label-and-value strips, whether they come from a scene or are built in code.
 * Setting a row's text chooses the value's style and then runs the general row configuration,
 * which keeps a font colour override it finds; the container layout runs the same configuration on
 * the rows it places. Rows built in code use the same child names and rectangles, so these
 * functions work on them too.
 */
#include "character/character_info_rows.h"

#include <algorithm>
#include <cstdio>

#include "engine/widgets.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::character {

namespace {

const Color INK = Color::from_html("#2f2114");
const Color OUTLINE = Color::from_html("#fff8df");
// The caption ends at x 118 and the value spans 122 to 259, so the two never overlap and 26 units
// stay free at the right of the 285 wide row.
constexpr Rect2 LABEL_RECT{28, 0, 90, 48};
constexpr Rect2 VALUE_RECT{122, 0, 137, 48};

// Gives null for an absent child and also for one that is not a label, so callers test the result.
Label* child_label(Control* row, const char* name) {
    return dynamic_cast<Label*>(row->get_node(name));
}

void style_caption(Label* label) {
    ui::style_scene_label(label, 20, INK, OUTLINE, 1);
    label->horizontal_alignment = HAlign::Left;
    label->vertical_alignment = VAlign::Center;
}

void style_value(Label* label, Color color, int outline) {
    ui::style_scene_label(label, 18, color, OUTLINE, outline);
    label->horizontal_alignment = HAlign::Right;
    label->vertical_alignment = VAlign::Center;
    label->clip_text = true;
}

}  // namespace

void configure_character_info_row(Control* row) {
    if (!row) return;
    row->set_custom_minimum_size(INFO_ROW_SIZE);
    row->set_size(INFO_ROW_SIZE);
    if (auto* frame = dynamic_cast<TextureRect*>(row->get_node("Frame"))) {
        // A row built in code fits its frame by scale. Here the rectangle does the fitting, so a
        // leftover scale would resize the picture a second time.
        frame->set_scale({1, 1});
        frame->set_rect({{0, 0}, INFO_ROW_SIZE});
        frame->ignore_texture_size = true;
        frame->stretch_mode = StretchMode::KeepAspectCentered;
    }
    if (Label* label = child_label(row, "Label")) {
        label->set_rect(LABEL_RECT);
        style_caption(label);
    }
    if (Label* value = child_label(row, "Value")) {
        value->set_rect(VALUE_RECT);
        // Restyled in place: a level gradient or colour the value carries stays.
        value->add_theme_font_size_override("font_size", 18);
        value->horizontal_alignment = HAlign::Right;
        value->vertical_alignment = VAlign::Center;
        value->clip_text = true;
        // The font colour override marks a value as already styled. Without this test, plain ink
        // would replace the colour chosen for it.
        if (!value->has_theme_color_override("font_color")) {
            value->add_theme_color_override("font_color", INK);
            value->add_theme_constant_override("outline_size", 1);
            value->add_theme_color_override("font_outline_color", OUTLINE);
        }
    }
}

void set_info_row_text(Control* row, const std::string& label_text, const std::string& value_text,
                       Color value_color, int value_level_index) {
    if (!row) return;
    row->show();
    if (Label* label = child_label(row, "Label")) {
        label->set_text(label_text);
        style_caption(label);
    }
    if (Label* value = child_label(row, "Value")) {
        value->set_text(value_text);
        value->set_rect(VALUE_RECT);
        if (value_level_index >= 0) {
            // Ink is the base for every level index from 0; index 1 keeps it, while index 3 goes
            // on to take its level colour.
            style_value(value, INK, 0);
            if (value_level_index >= 2)
                ui::apply_level_text_color(value, value_level_index,
                                           std::max(28.0f, value->get_size().y));
        } else if (value_color.a > 0) {
            style_value(value, value_color, 0);
        } else {
            style_value(value, INK, 1);
        }
    }
    configure_character_info_row(row);
}

void configure_character_info_rows_layout(Control* rows, bool keep_y) {
    if (!rows) return;
    rows->set_position({56.6f, keep_y ? rows->get_position().y : 413.85f});
    // The width holds two columns, 300 + 285, and the height six lines, 5 x 52 + 48 = 308; the
    // scale then shrinks everything by a twentieth.
    rows->set_scale({0.95f, 0.95f});
    rows->set_size({585, 308});
    for (int i = 0; i < INFO_ROW_COUNT; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "InfoRow%02d", i + 1);
        Control* row = dynamic_cast<Control*>(rows->get_node(name));
        if (!row) break;
        // Even indexes go left and odd ones right, and the integer division gives each pair one
        // line: index 5 lands at x 300, y 104.
        row->set_position({i % 2 == 0 ? 0.0f : 300.0f, static_cast<float>(i / 2) * 52});
        configure_character_info_row(row);
    }
}

std::unique_ptr<Control> make_character_long_info_row(const std::string& label_text,
                                                      const std::string& value_text) {
    auto row = std::make_unique<Control>();
    row->set_custom_minimum_size(INFO_ROW_SIZE);
    row->set_size(INFO_ROW_SIZE);
    row->clip_contents = true;

    auto frame = std::make_unique<TextureRect>();
    frame->set_name("Frame");
    frame->mouse_filter = MouseFilter::Ignore;
    if (TextureRef tex = ui::ui_texture("character_info_long")) {
        frame->set_texture(tex);
        const Vector2 ts = tex->size();
        frame->set_size(ts);
        // The guard avoids dividing by a zero texture size. A 570 x 96 texture would get a scale
        // of 0.5 on both axes and fill the row exactly.
        if (ts.x > 0 && ts.y > 0)
            frame->set_scale({INFO_ROW_SIZE.x / ts.x, INFO_ROW_SIZE.y / ts.y});
    }
    row->add_child(std::move(frame));

    auto label = ui::make_label(label_text, 20, HAlign::Left);
    label->set_name("Label");
    label->set_rect(LABEL_RECT);
    label->vertical_alignment = VAlign::Center;
    label->add_theme_color_override("font_color", INK);
    row->add_child(std::move(label));

    auto value = ui::make_label(value_text, 18, HAlign::Right);
    value->set_name("Value");
    value->set_rect(VALUE_RECT);
    value->vertical_alignment = VAlign::Center;
    value->clip_text = true;
    // This override also counts as existing styling, so a later configuration adds no outline to
    // the value.
    value->add_theme_color_override("font_color", INK);
    row->add_child(std::move(value));
    return row;
}

}  // namespace veltmar::character
