/*
 * Draws the settings look as vector shapes sized from the layer's own rectangle, and dresses
 * ordinary buttons in it. A layer holds a kind string and two flags; its draw callback picks one
 * helper by kind, and the helpers keep no state between frames. Button styling adds a frame layer
 * and, for a text button, a label as children found again later by name. The selected state is
 * applied last, because it looks up those children. Changing a flag on a layer shows only after a
 * redraw is queued, so each change to a flag here is followed by that request.
 */
#include "xunyuan/xunyuan_settings_paint.h"

#include <cmath>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/widgets.h"
#include "ui/widget_factory.h"
#include "xunyuan/xunyuan_paint_rules.h"

namespace veltmar::xunyuan {

namespace {

using namespace paint;

Color with_alpha(Color c, float a) {
    c.a = a;
    return c;
}

// `r` is the distance from the centre to each corner, so a radius of 6 spans 12 pixels across and
// down.
void diamond(DrawList& list, Vector2 at, float r, Color color) {
    std::vector<Vector2> pts = {
        {at.x, at.y - r}, {at.x + r, at.y}, {at.x, at.y + r}, {at.x - r, at.y}};
    list.draw_polyline(pts, color, 1.0f, true, true);
}

void draw_section(DrawList& list, Vector2 size) {
    StyleBoxFlat box;
    box.bg_color = paint::PAPER;
    box.border_color = Color::from_rgba8(0x8a, 0xa0, 0x93, 0xcc);
    box.set_border_width_all(1);
    box.set_corner_radius_all(10);
    list.draw_style_box({{0, 0}, size}, box);
}

// At width 200 the journal form stops its rule at 91 and resumes at 109, while the centre diamond
// reaches from 94 to 106, which leaves 3 pixels clear on both sides. The end diamonds sit 4 pixels
// in with radius 3, so they stay inside the layer horizontally.
void draw_divider(DrawList& list, Vector2 size, bool journal) {
    const float y = size.y * 0.5f;
    const float left = 4, right = size.x - 4;
    if (journal) {
        const float mid = size.x * 0.5f;
        list.draw_line({left, y}, {mid - 9, y}, GOLD, 1.0f, true);
        list.draw_line({mid + 9, y}, {right, y}, GOLD, 1.0f, true);
        diamond(list, {mid, y}, 6, GOLD);
        diamond(list, {mid, y}, 3, GOLD);
    } else {
        list.draw_line({left, y}, {right, y}, GOLD, 1.0f, true);
    }
    diamond(list, {left, y}, 3, GOLD);
    diamond(list, {right, y}, 3, GOLD);
}

// Splits the area into six equal rows and two columns. At height 120 a row is 20 high: the rules
// lie at 20, 40, 60, 80 and 100, and the middle line of the first row runs from 6 to 14, so the
// column line never touches a row rule.
void draw_growth_lines(DrawList& list, Vector2 size) {
    const Color c = with_alpha(GOLD, 0.75f);
    const float band = size.y / 6;
    for (int i = 1; i <= 5; ++i)
        list.draw_line({0, band * static_cast<float>(i)}, {size.x, band * static_cast<float>(i)}, c,
                       1.0f, true);
    for (int i = 0; i < 6; ++i) {
        const float top = band * static_cast<float>(i);
        list.draw_line({size.x * 0.5f, top + 6}, {size.x * 0.5f, top + band - 6}, c, 1.0f, true);
    }
}

// Three upright rules make four equal columns; at width 400 they stand at 100, 200 and 300.
void draw_resource_lines(DrawList& list, Vector2 size) {
    const Color c = with_alpha(GOLD, 0.75f);
    for (int i = 1; i <= 3; ++i) {
        const float x = size.x * static_cast<float>(i) / 4;
        list.draw_line({x, 4}, {x, size.y - 4}, c, 1.0f, true);
    }
}

void draw_track(DrawList& list, Vector2 size, bool active) {
    StyleBoxFlat box;
    box.bg_color = active ? JADE : TRACK_OFF;
    box.border_color = GOLD;
    box.set_border_width_all(1);
    // Half the height as the radius rounds the ends into a pill; a height of 25 gives 12.
    box.set_corner_radius_all(std::floor(size.y * 0.5f));
    list.draw_style_box({{0, 0}, size}, box);
}

void draw_thumb(DrawList& list, Vector2 size, bool active) {
    const Vector2 centre = size * 0.5f;
    // The ring is 1 pixel wide and centred on this radius, so it reaches half a pixel further out.
    // Taking off 0.6 keeps it inside the layer: a 20 by 24 layer gets a radius of 9.4.
    const float r = std::min(size.x, size.y) * 0.5f - 0.6f;
    list.draw_circle(centre, r, Color::from_rgba8(0xfb, 0xf8, 0xee), true);
    list.draw_arc(centre, r, 0.0f, 6.2831853f, 49, active ? THUMB_RING_ON : THUMB_RING_OFF, 1.0f,
                  true);
}

// Three notched outlines nest at insets 1, 3 and 5, with notches of 6, 5 and 4 so the corners
// follow each other. Selection changes the fill and the innermost line, while the pointer only
// lightens the fill, so both states can show together.
void draw_button(DrawList& list, Vector2 size, bool active, bool highlighted) {
    const Rect2 outer{{1, 1}, {size.x - 2, size.y - 2}};
    Color fill = active ? JADE : PARCHMENT;
    if (highlighted) fill = lightened(fill, HOVER_LIGHTEN);
    std::vector<Vector2> o = notched_outline(outer, 6);
    list.draw_colored_polygon(o, fill);
    list.draw_polyline(o, BRONZE, 1.4f, true, true);
    list.draw_polyline(notched_outline({{3, 3}, {size.x - 6, size.y - 6}}, 5), GOLD, 1.1f, true,
                       true);
    list.draw_polyline(notched_outline({{5, 5}, {size.x - 10, size.y - 10}}, 4),
                       active ? ACTIVE_INNER : INACTIVE_INNER, 0.7f, true, true);
    const Rect2 sheen{{7, 7}, {size.x - 14, size.y - 14}};
    // A button 14 pixels or less in either direction has no room for the sheen, but its fill and
    // outlines are already drawn by now.
    if (sheen.size.x <= 0 || sheen.size.y <= 0) return;
    // The sheen goes on last, as stacked strips of equal height whose opacity depends on the strip
    // number.
    const float band = sheen.size.y / SHEEN_BANDS;
    for (int b = 0; b < SHEEN_BANDS; ++b)
        list.draw_rect({{sheen.position.x, sheen.position.y + band * static_cast<float>(b)},
                        {sheen.size.x, band}},
                       Color(1, 1, 0.9f, sheen_alpha(b)));
}

// The same colour goes under each state's key, so hovering, pressing or disabling does not shift
// the text away from the selected or unselected colour.
void set_text_colours(Control* c, Color color) {
    for (const char* key : {"font_color", "font_hover_color", "font_pressed_color",
                            "font_disabled_color", "font_focus_color"})
        c->add_theme_color_override(key, color);
}

}  // namespace

// `active` matters only to the track, the thumb and the button frame, and `highlighted` only to
// the button frame. A misspelt kind gives no error; it paints a button frame.
void XunyuanPaintedLayer::on_draw(DrawList& list) {
    const Vector2 size = get_size();
    if (size.x <= 0 || size.y <= 0) return;
    if (kind == "section")
        draw_section(list, size);
    else if (kind == "divider")
        draw_divider(list, size, false);
    else if (kind == "journal_divider")
        draw_divider(list, size, true);
    else if (kind == "growth_lines")
        draw_growth_lines(list, size);
    else if (kind == "resource_lines")
        draw_resource_lines(list, size);
    else if (kind == "track")
        draw_track(list, size, active);
    else if (kind == "thumb")
        draw_thumb(list, size, active);
    else
        draw_button(list, size, active, highlighted);
}

namespace xunyuan_settings_paint {

// The parent owns the new layer, and the returned pointer is only a view of it. A null parent
// gives null and creates nothing.
XunyuanPaintedLayer* layer(Control* parent, const std::string& kind, Rect2 rect) {
    if (!parent) return nullptr;
    auto made = std::make_unique<XunyuanPaintedLayer>();
    made->kind = kind;
    made->set_rect(rect);
    return parent->add_child(std::move(made));
}

// Can be called again on the same button: the frame is found by name and kept, so its signal
// handlers are connected only once, and text already moved into the label is not moved twice.
void style_button(BaseButton* button, bool selected) {
    if (!button) return;
    StyleBoxRef empty = ui::make_style(Color(0, 0, 0, 0), Color(0, 0, 0, 0), 0, 0);
    // Each state needs its own override, since one left out would still paint the theme's
    // background.
    for (const char* state : {"normal", "hover", "pressed", "disabled", "focus"})
        button->add_theme_stylebox_override(state, empty);
    button->focus_mode = FocusMode::None;
    button->cursor_shape = CursorShape::PointingHand;
    button->add_theme_color_override("font_outline_color", Color(0, 0, 0, 0));
    button->add_theme_constant_override("outline_size", 0);
    if (auto* tb = dynamic_cast<TextureButton*>(button)) tb->set_texture_paths("");
    XunyuanPaintedLayer* frame = button->get_node_as<XunyuanPaintedLayer>(FRAME_NAME);
    if (!frame) {
        frame = layer(button, "button", {{0, 0}, button->get_size()});
        frame->set_name(FRAME_NAME);
        button->move_child(frame, 0);  // under the button's label
        // The handlers hold the frame weakly and are bound to its life token, so a button that
        // outlives its frame does not reach a destroyed layer. The raw `owner` is the very button
        // that emits the signal.
        WeakRef<XunyuanPaintedLayer> weak = frame->weak_ref<XunyuanPaintedLayer>();
        Control* owner = button;
        button->resized.connect_bound(frame->life_token(), [weak, owner] {
            if (XunyuanPaintedLayer* f = weak.get()) {
                f->set_rect({{0, 0}, owner->get_size()});
                f->queue_redraw();
            }
        });
        button->mouse_entered.connect_bound(frame->life_token(), [weak] {
            if (XunyuanPaintedLayer* f = weak.get()) {
                f->highlighted = true;
                f->queue_redraw();
            }
        });
        button->mouse_exited.connect_bound(frame->life_token(), [weak] {
            if (XunyuanPaintedLayer* f = weak.get()) {
                f->highlighted = false;
                f->queue_redraw();
            }
        });
    }
    // A plain button's text moves into a label over the frame (a child draws after its
    // parent, so the button's own text would sit under the frame).
    if (auto* plain = dynamic_cast<Button*>(button); plain && !plain->get_text().empty()) {
        // The label copies the text and the font size before the button's own text is cleared
        // further down; clearing first would leave the label blank.
        auto label = ui::make_label(plain->get_text(), plain->get_theme_font_size("font_size"),
                                    HAlign::Center);
        label->set_name(LABEL_NAME);
        label->vertical_alignment = VAlign::Center;
        label->set_rect({{0, 0}, button->get_size()});
        // The label covers the whole button, so it must let the pointer through or it would take
        // the clicks.
        label->mouse_filter = MouseFilter::Ignore;
        Label* raw = button->add_child(std::move(label));
        plain->set_text("");
        WeakRef<Label> weak = raw->weak_ref<Label>();
        Control* owner = button;
        button->resized.connect_bound(raw->life_token(), [weak, owner] {
            if (Label* l = weak.get()) l->set_rect({{0, 0}, owner->get_size()});
        });
    }
    // Has to follow the creation of frame and label, which are looked up by name to receive the
    // state and colours.
    set_button_active(button, selected);
}

// Works on a button without a frame too; then only the text colours change.
void set_button_active(BaseButton* button, bool selected) {
    if (!button) return;
    if (auto* frame = button->get_node_as<XunyuanPaintedLayer>(FRAME_NAME)) {
        frame->active = selected;
        frame->queue_redraw();
    }
    const Color text = selected ? paint::SELECTED_TEXT : paint::INK;
    set_text_colours(button, text);
    // Covers the label made by the styling as well as a child named "Label" that the button
    // already carries.
    for (const char* name : {LABEL_NAME, "Label"})
        if (auto* label = button->get_node_as<Label>(name)) set_text_colours(label, text);
}

}  // namespace xunyuan_settings_paint

}  // namespace veltmar::xunyuan
