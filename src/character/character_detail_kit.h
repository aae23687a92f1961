#pragma once

// The character detail's small helpers, shared by the dialog's files (character_detail_
// dialog.cpp: the frame, the tabs and the attribute page; character_detail_pages.cpp: the
// dharma, equipment and experience pages). Not for other folders.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/widgets.h"
#include "shell/text_catalog.h"
#include "ui/node_util.h"
#include "ui/small_widgets.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::character::detail_kit {

inline const Color INK = Color::from_html("#1f140d");
// Where the equipment page's twelve combat values stand unless the layout says otherwise.
inline const Rect2 EQUIPMENT_STAT_FRAME_RECT(0, 724, 617, 237);
inline const Color LIGHT = Color::from_html("#fff8df");
// The captions over the values: a softer ink that still reads at the default window.
inline const Color CAPTION_INK = Color::from_html("#3b2a14");
inline const Color GREEN = Color::from_html("#1f7c3f");
inline const Color RED = Color::from_html("#c4233e");

template <class T>
T* at(Node* root, const std::string& path) {
    return root ? dynamic_cast<T*>(root->get_node(path)) : nullptr;
}

template <class T>
T* ensure(Control* parent, const std::string& name, Rect2 rect, int z = 0) {
    if (!parent) return nullptr;
    if (auto* found = dynamic_cast<T*>(parent->get_node(name))) return found;
    auto made = std::make_unique<T>();
    made->set_name(name);
    made->set_rect(rect);
    made->set_z_index(z);
    return parent->add_child(std::move(made));
}

// Pinned on its rectangle, remembered the first time so later layouts never add up.
inline void capture(Control* c) {
    if (!c || c->has_meta("character_detail_position")) return;
    c->set_meta("character_detail_position", Value(c->get_position()));
    c->set_meta("character_detail_size", Value(c->get_size()));
}

inline Rect2 remembered(Control* c) {
    capture(c);
    return Rect2(c->get_meta("character_detail_position").as_vector2(c->get_position()),
                 c->get_meta("character_detail_size").as_vector2(c->get_size()));
}

inline void shift(Control* c, float dy) {
    if (!c) return;
    Rect2 r = remembered(c);
    c->set_rect(Rect2(r.position + Vector2(0, dy), r.size));
}

inline Label* label(Control* parent, const std::string& name, Rect2 rect, int size,
                    HAlign align = HAlign::Center, Color colour = INK, Color outline = LIGHT,
                    int outline_size = 1) {
    Label* l = ensure<Label>(parent, name, rect);
    if (!l) return nullptr;
    ui::style_scene_label(l, size, colour, outline, outline_size);
    l->horizontal_alignment = align;
    l->vertical_alignment = VAlign::Center;
    l->clip_text = true;
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}

inline void set_text(Label* l, const std::string& text, int size, Color colour,
                     Color outline = LIGHT, int outline_size = 1) {
    if (!l) return;
    l->show();
    l->set_text(text);
    const HAlign align = l->horizontal_alignment;  // the styling centres; keep the label's own
    ui::style_scene_label(l, size, colour, outline_size > 0 ? outline : Color(0, 0, 0, 0),
                          outline_size);
    l->horizontal_alignment = align;
}

inline TextureRef load_ui_image_or_null(const char* path) {
    return ui::load_ui_image(path);
}

// The numeric labels clip and shrink to stay on one line.
inline void set_numeric(Label* l, const std::string& text, int size, Color colour,
                        Color outline = LIGHT, int outline_size = 1) {
    if (!l) return;
    set_text(l, text, size, colour, outline, outline_size);
    l->clip_text = true;
    ui::fit_label(l, size);
    // Never below what the default window reads: a figure a little wider than its box runs
    // past it rather than shrink.
    constexpr int READABLE = 21;
    if (l->get_theme_font_size() < std::min(size, READABLE)) {
        l->add_theme_font_size_override("font_size", std::min(size, READABLE));
        l->clip_text = false;
    }
}

// A panel drawn behind art that is not there, so no control goes blank.
inline void paper_back(Control* owner, bool has_art, const char* fill, const char* border,
                       int radius = 12) {
    ui::ensure_art_fallback(owner, has_art, Color::from_html(fill), Color::from_html(border), 2,
                            radius);
}

inline void clear_press(BaseButton* b) {
    if (b) b->pressed.disconnect_all();
}

inline std::string fmt(const char* pattern, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, args...);
    return buf;
}

// The middle panel's eight captions, which the panel's art would carry.
inline const std::string& middle_caption(int i) {
    static const char* const IDS[] = {"character.caption.post",    "character.caption.gender",
                                      "character.caption.age",     "character.caption.lifespan",
                                      "character.caption.stipend", "character.caption.income",
                                      "character.caption.root",    "character.caption.cultivation"};
    return shell::authored_text(IDS[std::clamp(i, 0, 7)]);
}

inline Control* parent_of(Node* c) {
    return c && c->get_parent() ? c->get_parent()->as_control() : nullptr;
}

// Children whose names start with `prefix` go at once, collected first.
inline void drop_children(Node* parent, const std::string& prefix) {
    std::vector<Node*> doomed;
    for (const auto& child : parent->children())
        if (child->get_name().rfind(prefix, 0) == 0) doomed.push_back(child.get());
    for (Node* n : doomed) ui::detach_and_free_deferred(n);
}

inline Vector2 position_in(Control* c, Control* dialog) {
    Vector2 p;
    for (Control* n = c; n && n != dialog; n = parent_of(n)) p += n->get_position();
    return p;
}

}  // namespace veltmar::character::detail_kit
