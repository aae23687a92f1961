/*
 * Builds trees of nodes from JSON descriptions and reads facts out of those descriptions without
 * building. A name is turned into one normal path, which keys a cache of parsed descriptions;
 * Builder then walks a description recursively, creating a node from the type table, applying its
 * properties, and adding its children. Custom types have to be registered before a description
 * that names them is built, since the table is searched during the build. Bad properties, unknown
 * types and failed children become warnings, so a result can be ok and still carry some. The type
 * table, property handlers and description cache are shared by every call.
 */
#include "engine/layout.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "core/record_io.h"
#include "engine/containers.h"
#include "engine/line_edit.h"
#include "engine/render/asset_path.h"
#include "engine/widgets.h"

namespace veltmar {

namespace {

// The table is a local static, filled on the first call, so it is ready even when another file's
// static initialiser registers a type. Callers get a reference, and `register_layout_type` writes
// to this same map.
std::map<std::string, NodeFactory>& factories() {
    static std::map<std::string, NodeFactory> map = [] {
        std::map<std::string, NodeFactory> m;
        auto add = [&](const char* name, NodeFactory f) { m[name] = std::move(f); };
        add("Node", [] { return std::make_unique<Node>(); });
        add("CanvasLayer", [] { return std::make_unique<CanvasLayer>(); });
        add("Control", [] { return std::make_unique<Control>(); });
        add("Label", [] { return std::make_unique<Label>(); });
        add("RichTextLabel", [] { return std::make_unique<RichTextLabel>(); });
        add("Button", [] { return std::make_unique<Button>(); });
        add("TextureButton", [] { return std::make_unique<TextureButton>(); });
        add("TextureRect", [] { return std::make_unique<TextureRect>(); });
        add("NinePatchRect", [] { return std::make_unique<NinePatchRect>(); });
        add("ColorRect", [] { return std::make_unique<ColorRect>(); });
        add("Panel", [] { return std::make_unique<Panel>(); });
        add("PanelContainer", [] { return std::make_unique<PanelContainer>(); });
        add("ProgressBar", [] { return std::make_unique<ProgressBar>(); });
        add("TextureProgressBar", [] { return std::make_unique<TextureProgressBar>(); });
        add("HSlider", [] { return std::make_unique<HSlider>(); });
        add("SpinBox", [] { return std::make_unique<SpinBox>(); });
        add("OptionPicker", [] { return std::make_unique<OptionPicker>(); });
        add("LineEdit", [] { return std::make_unique<LineEdit>(); });
        add("VBoxContainer", [] { return std::make_unique<VBoxContainer>(); });
        add("HBoxContainer", [] { return std::make_unique<HBoxContainer>(); });
        add("GridContainer", [] { return std::make_unique<GridContainer>(); });
        add("MarginContainer", [] { return std::make_unique<MarginContainer>(); });
        add("CenterContainer", [] { return std::make_unique<CenterContainer>(); });
        add("ScrollContainer", [] { return std::make_unique<ScrollContainer>(); });
        return m;
    }();
    return map;
}

// `apply_property` asks these in list order and stops at the first one that returns true, so an
// earlier handler wins over a later one for the same key.
std::vector<PropertyHandler>& handlers() {
    static std::vector<PropertyHandler> list;
    return list;
}

std::map<std::string, Value>& cache() {
    static std::map<std::string, Value> map;
    return map;
}

// Takes a Vector2, an array of exactly two numbers, or one number for both axes: [3, 4] gives (3,
// 4) and 2 gives (2, 2). `out` is left alone when the value is refused.
bool read_vec2(const Value& v, Vector2& out) {
    if (v.type() == Value::Type::Vector2) {
        out = v.as_vector2();
        return true;
    }
    if (v.is_array()) {
        Array a = v.as_array();
        if (a.size() != 2 || !a[0].is_number() || !a[1].is_number()) return false;
        out = {static_cast<float>(a[0].as_float()), static_cast<float>(a[1].as_float())};
        return true;
    }
    if (v.is_number()) {
        float f = static_cast<float>(v.as_float());
        out = {f, f};
        return true;
    }
    return false;
}

// One number fills all four slots, a Rect2 gives x, y, width, height, and an array must hold
// exactly four numbers. The array is checked while it is copied, so [1, 2, "x", 4] has already
// written two slots when it returns false; use `out` only after true.
bool read_four(const Value& v, float out[4]) {
    if (v.is_number()) {
        for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(v.as_float());
        return true;
    }
    if (v.type() == Value::Type::Rect2) {
        Rect2 r = v.as_rect2();
        out[0] = r.position.x, out[1] = r.position.y, out[2] = r.size.x, out[3] = r.size.y;
        return true;
    }
    if (!v.is_array()) return false;
    Array a = v.as_array();
    if (a.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        if (!a[i].is_number()) return false;
        out[i] = static_cast<float>(a[i].as_float());
    }
    return true;
}

// Takes a Color, a string that `Color::from_html` understands, or numbers. Three numbers are made
// opaque, so [1, 0, 0] reads as [1, 0, 0, 1]. Through `read_four` a lone number sets alpha too:
// 0.5 gives 0.5 in all four channels.
bool read_color(const Value& v, Color& out) {
    if (v.type() == Value::Type::Color) {
        out = v.as_color();
        return true;
    }
    if (v.is_string()) {
        // Passed as the fallback for text that does not parse. Its negative channels cannot come
        // from a written colour, so comparing with it tells a failure from a real colour such as
        // black.
        Color bad(-1, -1, -1, -1);
        Color c = Color::from_html(v.str().c_str(), bad);
        if (c == bad) return false;
        out = c;
        return true;
    }
    float f[4];
    // Three elements are handled before `read_four`, which refuses any array that does not have
    // four. The second call sees four elements, so it skips this branch and the recursion ends.
    if (v.is_array() && v.as_array().size() == 3) {
        Array a = v.as_array();
        // Alpha is appended to a duplicate so that the array in the description, which may be the
        // cached one, keeps its three elements for the next build.
        Array b = a.duplicate();
        b.push_back(1.0);
        return read_color(Value(b), out);
    }
    if (read_four(v, f)) {
        out = {f[0], f[1], f[2], f[3]};
        return true;
    }
    return false;
}

// An integer is passed through unchecked as the flag bits themselves; anything else is looked up
// by name. `ok` is overwritten on every call, and the SIZE_FILL returned with a false `ok` is a
// placeholder that callers must not store.
int read_size_flags(const Value& v, bool& ok) {
    ok = true;
    if (v.is_int()) return static_cast<int>(v.as_int());
    static const std::map<std::string, int> names = {{"shrink_begin", SIZE_SHRINK_BEGIN},
                                                     {"fill", SIZE_FILL},
                                                     {"expand", SIZE_EXPAND},
                                                     {"expand_fill", SIZE_EXPAND_FILL},
                                                     {"shrink_center", SIZE_SHRINK_CENTER},
                                                     {"shrink_end", SIZE_SHRINK_END}};
    auto it = names.find(v.str());
    if (it == names.end()) {
        ok = false;
        return SIZE_FILL;
    }
    return it->second;
}

// Callers pass the control's own field as `out`. It is written for a known word alone, so a
// misspelt one leaves the alignment the control already had.
bool read_halign(const Value& v, HAlign& out) {
    const std::string& s = v.str();
    if (s == "left")
        out = HAlign::Left;
    else if (s == "center")
        out = HAlign::Center;
    else if (s == "right")
        out = HAlign::Right;
    else
        return false;
    return true;
}

bool read_valign(const Value& v, VAlign& out) {
    const std::string& s = v.str();
    if (s == "top")
        out = VAlign::Top;
    else if (s == "center")
        out = VAlign::Center;
    else if (s == "bottom")
        out = VAlign::Bottom;
    else
        return false;
    return true;
}

// The same contract as the alignment readers: an unknown name returns false and leaves the field
// passed in as it was.
bool read_stretch(const Value& v, StretchMode& out) {
    static const std::map<std::string, StretchMode> names = {
        {"scale", StretchMode::Scale},
        {"tile", StretchMode::Tile},
        {"keep", StretchMode::Keep},
        {"keep_centered", StretchMode::KeepCentered},
        {"keep_aspect", StretchMode::KeepAspect},
        {"keep_aspect_centered", StretchMode::KeepAspectCentered},
        {"keep_aspect_covered", StretchMode::KeepAspectCovered}};
    auto it = names.find(v.str());
    if (it == names.end()) return false;
    out = it->second;
    return true;
}

// The names are matched exactly, in lower case with underscores, so "Full_Rect" is refused.
bool read_preset(const Value& v, LayoutPreset& out) {
    static const std::map<std::string, LayoutPreset> names = {
        {"top_left", LayoutPreset::TopLeft},
        {"top_right", LayoutPreset::TopRight},
        {"bottom_left", LayoutPreset::BottomLeft},
        {"bottom_right", LayoutPreset::BottomRight},
        {"center_left", LayoutPreset::CenterLeft},
        {"center_top", LayoutPreset::CenterTop},
        {"center_right", LayoutPreset::CenterRight},
        {"center_bottom", LayoutPreset::CenterBottom},
        {"center", LayoutPreset::Center},
        {"left_wide", LayoutPreset::LeftWide},
        {"top_wide", LayoutPreset::TopWide},
        {"right_wide", LayoutPreset::RightWide},
        {"bottom_wide", LayoutPreset::BottomWide},
        {"vcenter_wide", LayoutPreset::VCenterWide},
        {"hcenter_wide", LayoutPreset::HCenterWide},
        {"full_rect", LayoutPreset::FullRect}};
    auto it = names.find(v.str());
    if (it == names.end()) return false;
    out = it->second;
    return true;
}

// A boolean is accepted as well as a word: true means wrapping at words and false means none.
// Wrapping with `WrapMode::Any` has to be asked for by name.
bool read_wrap(const Value& v, WrapMode& out) {
    const std::string& s = v.str();
    if (v.is_bool()) {
        out = v.as_bool() ? WrapMode::Word : WrapMode::None;
        return true;
    }
    if (s == "none")
        out = WrapMode::None;
    else if (s == "word")
        out = WrapMode::Word;
    else if (s == "any")
        out = WrapMode::Any;
    else
        return false;
    return true;
}

// A key of the control's own widget kind; no answer when the kind has no such key.
std::optional<bool> apply_widget_property(Control* c, const std::string& key, const Value& v) {
    // The blocks are not exclusive: a control that passes several of these casts can take keys
    // from each, and the first match returns. `return setter, true` runs the setter and then
    // answers true. A value of the wrong type mostly falls through to the end, while readers such
    // as `read_halign` answer false at once; either way the key ends up as a warning in Builder.
    float f4[4];
    Color col;
    if (auto* l = dynamic_cast<Label*>(c)) {
        if (key == "text" && v.is_string()) return l->set_text(v.str()), true;
        if (key == "horizontal_alignment") return read_halign(v, l->horizontal_alignment);
        if (key == "vertical_alignment") return read_valign(v, l->vertical_alignment);
        if (key == "autowrap") {
            // Read into a local first, so the label changes through `set_wrap` and not at all when
            // the value is refused.
            WrapMode w;
            if (!read_wrap(v, w)) return false;
            l->set_wrap(w);
            return true;
        }
        if (key == "ellipsis" && v.is_bool()) return l->set_ellipsis(v.as_bool()), true;
        if (key == "clip_text" && v.is_bool()) return l->clip_text = v.as_bool(), true;
        if (key == "vertical" && v.is_bool()) return l->vertical = v.as_bool(), true;
        if (key == "max_lines_visible" && v.is_int())
            return l->max_lines_visible = static_cast<int>(v.as_int()), true;
    }
    if (auto* r = dynamic_cast<RichTextLabel*>(c)) {
        if (key == "text" && v.is_string()) return r->set_text(v.str()), true;
        if (key == "fit_content" && v.is_bool()) return r->fit_content = v.as_bool(), true;
    }
    if (auto* b = dynamic_cast<BaseButton*>(c)) {
        if (key == "disabled" && v.is_bool()) return b->set_disabled(v.as_bool()), true;
        if (key == "toggle_mode" && v.is_bool()) return b->toggle_mode = v.as_bool(), true;
        if (key == "button_pressed" && v.is_bool())
            return b->set_pressed_no_signal(v.as_bool()), true;
        if (key == "action_on_press" && v.is_bool()) return b->action_on_press = v.as_bool(), true;
    }
    if (auto* b = dynamic_cast<Button*>(c)) {
        if (key == "text" && v.is_string()) return b->set_text(v.str()), true;
        if (key == "flat" && v.is_bool()) return b->flat = v.as_bool(), true;
        if (key == "alignment") return read_halign(v, b->alignment);
        if (key == "icon" && v.is_string()) return b->icon = texture_cache().get(v.str()), true;
    }
    if (auto* b = dynamic_cast<TextureButton*>(c)) {
        // Shared by the four texture keys. The minimum size is updated after the slot changes
        // because it can depend on the texture; a value that is not a string changes nothing.
        auto tex = [&](TextureRef& slot) {
            if (!v.is_string()) return false;
            slot = texture_cache().get(v.str());
            b->update_minimum_size();
            return true;
        };
        if (key == "texture_normal") return tex(b->texture_normal);
        if (key == "texture_pressed") return tex(b->texture_pressed);
        if (key == "texture_hover") return tex(b->texture_hover);
        if (key == "texture_disabled") return tex(b->texture_disabled);
        if (key == "ignore_texture_size" && v.is_bool())
            return b->ignore_texture_size = v.as_bool(), b->update_minimum_size(), true;
        if (key == "stretch_mode") return read_stretch(v, b->stretch_mode);
        if (key == "flip_h" && v.is_bool()) return b->flip_h = v.as_bool(), true;
        if (key == "flip_v" && v.is_bool()) return b->flip_v = v.as_bool(), true;
    }
    if (auto* t = dynamic_cast<TextureRect*>(c)) {
        if (key == "texture" && v.is_string()) return t->set_texture_path(v.str()), true;
        // Two key names write the same field, so when both are present the one applied last
        // decides.
        if ((key == "expand" || key == "ignore_texture_size") && v.is_bool())
            return t->ignore_texture_size = v.as_bool(), t->update_minimum_size(), true;
        if (key == "stretch_mode") return read_stretch(v, t->stretch_mode);
        if (key == "flip_h" && v.is_bool()) return t->flip_h = v.as_bool(), true;
        if (key == "flip_v" && v.is_bool()) return t->flip_v = v.as_bool(), true;
        // The four values are x, y, width and height. A single number is accepted too: 8 gives a
        // region at (8, 8) of size 8 by 8.
        if (key == "region" && read_four(v, f4))
            return t->region = {f4[0], f4[1], f4[2], f4[3]}, true;
        // Any string other than "nearest" selects linear filtering and counts as applied, so it
        // gives no warning.
        if (key == "filter" && v.is_string()) {
            t->filter = v.str() == "nearest" ? TextureFilter::Nearest : TextureFilter::Linear;
            return true;
        }
    }
    if (auto* n = dynamic_cast<NinePatchRect*>(c)) {
        if (key == "texture" && v.is_string()) return n->set_texture_path(v.str()), true;
        // One number sets the same margin on all four sides. The minimum size is refreshed by hand
        // because the margins are written straight into the array.
        if (key == "patch_margin" && read_four(v, f4)) {
            for (int i = 0; i < 4; ++i) n->patch_margin[i] = f4[i];
            n->update_minimum_size();
            return true;
        }
        if (key == "draw_center" && v.is_bool()) return n->draw_center = v.as_bool(), true;
        if (key == "region" && read_four(v, f4))
            return n->region = {f4[0], f4[1], f4[2], f4[3]}, true;
    }
    if (auto* cr = dynamic_cast<ColorRect*>(c)) {
        if (key == "color" && read_color(v, col)) return cr->color = col, true;
    }
    if (auto* r = dynamic_cast<Range*>(c)) {
        if (key == "min_value" && v.is_number()) return r->min_value = v.as_float(), true;
        if (key == "max_value" && v.is_number()) return r->max_value = v.as_float(), true;
        if (key == "step" && v.is_number()) return r->step = v.as_float(), true;
        if (key == "value" && v.is_number()) return r->set_value_no_signal(v.as_float()), true;
    }
    if (auto* p = dynamic_cast<ProgressBar*>(c)) {
        if (key == "show_percentage" && v.is_bool()) return p->show_percentage = v.as_bool(), true;
    }
    if (auto* p = dynamic_cast<TextureProgressBar*>(c)) {
        auto tex = [&](TextureRef& slot) {
            if (!v.is_string()) return false;
            slot = texture_cache().get(v.str());
            p->update_minimum_size();
            return true;
        };
        if (key == "texture_under") return tex(p->texture_under);
        if (key == "texture_progress") return tex(p->texture_progress);
        if (key == "texture_over") return tex(p->texture_over);
    }
    if (auto* e = dynamic_cast<LineEdit*>(c)) {
        if (key == "text" && v.is_string()) return e->set_text(v.str()), true;
        if (key == "placeholder_text" && v.is_string()) return e->placeholder_text = v.str(), true;
        if (key == "max_length" && v.is_int())
            return e->max_length = static_cast<int>(v.as_int()), true;
        if (key == "editable" && v.is_bool()) return e->set_editable(v.as_bool()), true;
        if (key == "secret" && v.is_bool()) return e->secret = v.as_bool(), true;
        if (key == "alignment") return read_halign(v, e->alignment);
    }
    if (auto* g = dynamic_cast<GridContainer*>(c)) {
        if (key == "columns" && v.is_int())
            return g->set_columns(static_cast<int>(v.as_int())), true;
    }
    if (auto* b = dynamic_cast<BoxContainer*>(c)) {
        // Stored as the theme constant "separation", through the same call that the "constants"
        // group of `theme_overrides` uses, and not in a field of the box.
        if (key == "separation" && v.is_number())
            return b->add_theme_constant_override("separation", static_cast<int>(v.as_int())), true;
        // "center" and "end" are recognised; every other string means begin and is reported as
        // applied.
        if (key == "alignment" && v.is_string()) {
            const std::string& s = v.str();
            b->alignment = s == "center" ? BoxAlignment::Center
                                         : (s == "end" ? BoxAlignment::End : BoxAlignment::Begin);
            return true;
        }
    }
    if (auto* m = dynamic_cast<MarginContainer*>(c)) {
        // The values are cut to whole numbers towards zero, so 4.9 becomes 4.
        if (key == "margins" && read_four(v, f4)) {
            m->set_margins(static_cast<int>(f4[0]), static_cast<int>(f4[1]),
                           static_cast<int>(f4[2]), static_cast<int>(f4[3]));
            return true;
        }
    }
    if (auto* s = dynamic_cast<ScrollContainer*>(c)) {
        // Both scroll axes share this reader. `out` is the container's own field and keeps its
        // mode when the word is unknown.
        auto mode = [&](ScrollMode& out) {
            const std::string& t = v.str();
            if (t == "disabled")
                out = ScrollMode::Disabled;
            else if (t == "auto")
                out = ScrollMode::Auto;
            else if (t == "always")
                out = ScrollMode::AlwaysShow;
            else if (t == "never")
                out = ScrollMode::NeverShow;
            else
                return false;
            return true;
        };
        if (key == "horizontal_scroll_mode") return mode(s->horizontal_scroll_mode);
        if (key == "vertical_scroll_mode") return mode(s->vertical_scroll_mode);
    }
    return std::nullopt;
}

// A key every control has; false when unknown or of the wrong type.
bool apply_control_property(Control* c, const std::string& key, const Value& v) {
    // Most conditions test the key and read the value together, so a known key with a bad value
    // matches nothing further down and reaches the final false. The locals are scratch space and
    // mean something only inside the branch whose read succeeded.
    Vector2 v2;
    float f4[4];
    Color col;
    if (key == "position" && read_vec2(v, v2)) return c->set_position(v2), true;
    if (key == "size" && read_vec2(v, v2)) return c->set_size(v2), true;
    if (key == "custom_minimum_size" && read_vec2(v, v2))
        return c->set_custom_minimum_size(v2), true;
    if (key == "anchors" && read_four(v, f4)) {
        // The index is cast to `Side`, so the four numbers in the description must follow the
        // order of that enum's values. The same holds for the offsets below.
        for (int i = 0; i < 4; ++i) c->set_anchor(static_cast<Side>(i), f4[i], true);
        return true;
    }
    if (key == "offsets" && read_four(v, f4)) {
        for (int i = 0; i < 4; ++i) c->set_offset(static_cast<Side>(i), f4[i]);
        return true;
    }
    if (key == "anchors_preset") {
        LayoutPreset p;
        if (!read_preset(v, p)) return false;
        c->set_anchors_and_offsets_preset(p);
        return true;
    }
    if (key == "pivot_offset" && read_vec2(v, v2)) return c->pivot_offset = v2, true;
    if (key == "scale" && read_vec2(v, v2)) return c->set_scale(v2), true;
    if (key == "rotation_degrees" && v.is_number())
        return c->set_rotation_degrees(static_cast<float>(v.as_float())), true;
    if (key == "modulate" && read_color(v, col)) return c->modulate = col, true;
    if (key == "self_modulate" && read_color(v, col)) return c->self_modulate = col, true;
    if (key == "visible" && v.is_bool()) return c->set_visible(v.as_bool()), true;
    if (key == "clip_contents" && v.is_bool()) return c->clip_contents = v.as_bool(), true;
    if (key == "top_level" && v.is_bool()) return c->top_level = v.as_bool(), true;
    if (key == "z_index" && v.is_int()) return c->set_z_index(static_cast<int>(v.as_int())), true;
    if (key == "z_as_relative" && v.is_bool()) return c->z_as_relative = v.as_bool(), true;
    if (key == "tooltip_text" && v.is_string()) return c->tooltip_text = v.str(), true;
    if (key == "mouse_filter" && v.is_string()) {
        const std::string& s = v.str();
        if (s == "stop")
            c->mouse_filter = MouseFilter::Stop;
        else if (s == "pass")
            c->mouse_filter = MouseFilter::Pass;
        else if (s == "ignore")
            c->mouse_filter = MouseFilter::Ignore;
        else
            return false;
        return true;
    }
    if (key == "mouse_default_cursor_shape" && v.is_string()) {
        // "pointing_hand" is the one special word; any other string gives the arrow and counts as
        // applied.
        c->cursor_shape =
            v.str() == "pointing_hand" ? CursorShape::PointingHand : CursorShape::Arrow;
        return true;
    }
    // The size flags need a separate `ok` because every integer is a possible flag value, which
    // leaves no number free to signal failure.
    bool ok = false;
    if (key == "size_flags_horizontal") {
        int f = read_size_flags(v, ok);
        if (ok) c->size_flags_horizontal = f;
        return ok;
    }
    if (key == "size_flags_vertical") {
        int f = read_size_flags(v, ok);
        if (ok) c->size_flags_vertical = f;
        return ok;
    }
    if (key == "size_flags_stretch_ratio" && v.is_number())
        return c->size_flags_stretch_ratio = static_cast<float>(v.as_float()), true;
    if (key == "theme_overrides" && v.is_dict()) {
        // Entries are taken one by one: a value that does not read as a colour or number is
        // skipped, and the key as a whole still counts as applied. A bad entry therefore gives no
        // warning.
        Dict d = v.as_dict();
        for (const auto& [name, val] : d.get_dict("colors"))
            if (read_color(val, col)) c->add_theme_color_override(name, col);
        for (const auto& [name, val] : d.get_dict("constants"))
            if (val.is_number())
                c->add_theme_constant_override(name, static_cast<int>(val.as_int()));
        for (const auto& [name, val] : d.get_dict("font_sizes"))
            if (val.is_number())
                c->add_theme_font_size_override(name, static_cast<int>(val.as_int()));
        return true;
    }
    return false;
}
// Applies one property; false when unknown or of the wrong type.
bool apply_property(Node& node, const std::string& key, const Value& v) {
    // Handlers come before everything built in, so they can add keys to any kind of node or
    // replace the meaning of an existing key. Returning false passes the key on to the code below.
    for (auto& h : handlers())
        if (h(node, key, v)) return true;
    if (key == "process_priority" && v.is_int()) {
        node.set_process_priority(static_cast<int>(v.as_int()));
        return true;
    }
    // A canvas layer stops here with its two keys and never reaches the control properties, so
    // "position" on a layer is reported as not applied.
    if (auto* layer = to_canvas_layer(&node)) {
        if (key == "layer" && v.is_int()) {
            layer->layer = static_cast<int>(v.as_int());
            return true;
        }
        if (key == "visible" && v.is_bool()) {
            layer->visible = v.as_bool();
            return true;
        }
        return false;
    }
    auto* c = to_control(&node);
    // A node that is neither a layer nor a control takes just "process_priority" and whatever the
    // handlers accept.
    if (!c) return false;
    // An engaged answer, true or false, is final. With no answer, the key is tried as one that
    // every control has. Testing the optional without reading its value would turn a refusal into
    // a success.
    if (std::optional<bool> applied = apply_widget_property(c, key, v)) return *applied;
    return apply_control_property(c, key, v);
}

// Picks string values under "texture", "icon" or any key that begins with "texture_". `rfind` with
// position 0 tests only the start, so "texture_normal" matches and "ignore_texture_size" does not.
// Repeated paths are kept, and the values are not checked for existence.
void collect_texture_paths(const Dict& props, std::vector<std::string>& out) {
    for (const auto& [key, val] : props) {
        if (!val.is_string()) continue;
        if (key == "texture" || key.rfind("texture_", 0) == 0 || key == "icon")
            out.push_back(val.str());
    }
}

// Holds the state of one build, so each instancing call makes its own. Whoever starts from a named
// layout must push its path on `stack` first, or the layout could include itself once before the
// cycle is noticed.
struct Builder {
    std::vector<std::string> warnings;
    std::vector<std::string> stack;  // nested layouts, to refuse cycles
    // Number of `build` calls in progress, counted through nested layouts as well. Every return
    // after the increment has to take it back, or later siblings would run into the limit early.
    int depth = 0;

    // Returns null when this node cannot be made, always with a warning that says why. `where` is
    // the label used in warnings: the root is ".", its child "Box" is "./Box", an unnamed third
    // child of that is "./Box/2", and content of a nested layout has its name added, as in
    // "./Box<menu>".
    std::unique_ptr<Node> build(const Value& desc, const std::string& where) {
        if (!desc.is_dict()) {
            warnings.push_back(where + ": a node must be an object");
            return nullptr;
        }
        // Levels 1 to 64 are built and the 65th is refused, which bounds the recursion for very
        // deep descriptions.
        if (++depth > 64) {
            --depth;
            warnings.push_back(where + ": nested too deep");
            return nullptr;
        }
        Dict d = desc.as_dict();
        std::unique_ptr<Node> node;
        std::string nested = d.get_string("layout");
        if (!nested.empty()) {
            // Compares normalised paths, so a cycle is found even if the names are spelt
            // differently. The stack holds only layouts now being built, so using one layout twice
            // side by side is allowed.
            if (std::find(stack.begin(), stack.end(), layout_path(nested)) != stack.end()) {
                warnings.push_back(where + ": layout \"" + nested + "\" includes itself");
                --depth;
                return nullptr;
            }
            const Value* inner = nullptr;
            Value holder;
            std::string reason;
            if (!load_cached(nested, holder, reason)) {
                warnings.push_back(where + ": " + reason);
                --depth;
                return nullptr;
            }
            inner = &holder;
            stack.push_back(layout_path(nested));
            // The root of the nested layout becomes this node. The outer description's name,
            // properties, meta, groups and children are then applied on top of it, which is how
            // one use of a layout is customised. A "type" given beside "layout" is not used.
            node = build(*inner, where + "<" + nested + ">");
            stack.pop_back();
            // The inner call has already recorded the reason, so no second warning is added.
            if (!node) {
                --depth;
                return nullptr;
            }
        } else {
            std::string type = d.get_string("type", "Control");
            auto it = factories().find(type);
            if (it == factories().end()) {
                // A plain Control stands in so that the node's children still have a parent and
                // the rest of the layout appears.
                warnings.push_back(where + ": unknown type \"" + type + "\", made a Control");
                node = std::make_unique<Control>();
            } else {
                node = it->second();
            }
        }
        std::string name = d.get_string("name");
        if (!name.empty()) node->set_name(name);
        // Properties are set while the node has no parent and before this description's children
        // are added; the caller attaches the node after `build` returns. A refused property costs
        // a warning, not the node.
        for (const auto& [key, val] : d.get_dict("props"))
            if (!apply_property(*node, key, val))
                warnings.push_back(where + ": property \"" + key + "\" not applied");
        for (const auto& [key, val] : d.get_dict("meta")) node->set_meta(key, val);
        for (const Value& g : d.get_array("groups"))
            if (g.is_string()) node->add_to_group(g.str());
        Array kids = d.get_array("children");
        for (size_t i = 0; i < kids.size(); ++i) {
            std::string child_where =
                where + "/" + kids[i].as_dict().get_string("name", std::to_string(i));
            // A child that fails is left out and its siblings are still built, so a child's index
            // in the tree can be lower than its index in the description.
            if (auto child = build(kids[i], child_where)) node->add_child_node(std::move(child));
        }
        --depth;
        return node;
    }

    // Fills `out` on success and `reason` on failure. It is static because it needs no build
    // state, which lets the free functions below use the same cache.
    static bool load_cached(const std::string& name, Value& out, std::string& reason) {
        std::string key = layout_path(name);
        auto it = cache().find(key);
        if (it != cache().end()) {
            out = it->second;
            return true;
        }
        ResolvedPath rp = resolve_asset_path(key);
        if (!rp.ok) {
            reason = "layout \"" + name + "\" refused: " + rp.reason;
            return false;
        }
        // Binary mode hands the parser the bytes as stored, without newline translation on
        // platforms that do it. A path that was accepted may still have no file, which is what the
        // test after this finds.
        std::ifstream in(rp.path, std::ios::binary);
        if (!in) {
            reason = "layout \"" + name + "\" is missing";
            return false;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        RecordResult parsed = parse_json(ss.str());
        if (!parsed.ok) {
            reason = "layout \"" + name + "\" does not parse: " + parsed.reason;
            return false;
        }
        // Stored only once parsing has succeeded. A missing or broken file leaves no entry, so the
        // next request reads it again and can succeed after the file is corrected.
        cache()[key] = parsed.value;
        out = parsed.value;
        return true;
    }
};

}  // namespace

std::string layout_path(std::string_view name) {
    std::string n(name);
    if (n.rfind("res://", 0) == 0) n.erase(0, 6);
    // The length test must come first: for a name such as "hud", `size() - 5` would wrap round and
    // `substr` would throw.
    if (n.size() < 5 || n.substr(n.size() - 5) != ".json") n += ".json";
    return n.rfind("scenes/", 0) == 0 ? n : "scenes/" + n;
}

// Builds a fresh tree from the stored description on every call, without looking at the cache for
// the layout itself; layouts nested in it still go through the cache.
LayoutResult Layout::instance() const {
    Builder b;
    b.stack.push_back(path);
    LayoutResult r;
    r.root = b.build(description, ".");
    r.warnings = std::move(b.warnings);
    r.ok = r.root != nullptr;
    // A root that fails does so before any of its properties or children are handled, so the first
    // warning is the cause.
    if (!r.ok) r.reason = r.warnings.empty() ? "empty layout" : r.warnings.front();
    return r;
}

// Returns null on failure and prints the reason to stderr. Success means the text parsed; unknown
// types and bad properties show up later, when `instance` runs. The result holds its own Value, so
// it can still be instanced after the cache is cleared.
LayoutRef load_layout(std::string_view name) {
    Value desc;
    std::string reason;
    if (!Builder::load_cached(std::string(name), desc, reason)) {
        std::fprintf(stderr, "layout: %s\n", reason.c_str());
        return nullptr;
    }
    auto layout = std::make_shared<Layout>();
    layout->path = layout_path(name);
    layout->description = desc;
    return layout;
}

// A cached layout counts as existing without a look at its file. Otherwise this asks about the
// file and does not parse it, so true does not promise that the layout will load.
bool layout_exists(std::string_view name) {
    if (cache().count(layout_path(name))) return true;
    return asset_exists(layout_path(name));
}

// The description has no path of its own, so the stack starts empty and cycles are tracked from
// the first nested layout onwards.
LayoutResult instance_layout_value(const Value& description) {
    LayoutResult r;
    Builder b;
    r.root = b.build(description, ".");
    r.warnings = std::move(b.warnings);
    r.ok = r.root != nullptr;
    if (!r.ok) r.reason = r.warnings.empty() ? "empty layout" : r.warnings.front();
    return r;
}

// The text is parsed on every call and is not put in the cache. Layouts it refers to by name are.
LayoutResult instance_layout_json(std::string_view json_text) {
    RecordResult parsed = parse_json(json_text);
    if (!parsed.ok) {
        LayoutResult r;
        r.reason = "layout does not parse: " + parsed.reason;
        return r;
    }
    return instance_layout_value(parsed.value);
}

// Loads and builds in one step. Unlike `load_layout`, it prints nothing and hands the load error
// back in `reason`.
LayoutResult instance_layout(std::string_view name) {
    Value desc;
    std::string reason;
    if (!Builder::load_cached(std::string(name), desc, reason)) {
        LayoutResult r;
        r.reason = reason;
        return r;
    }
    Builder b;
    b.stack.push_back(layout_path(name));
    LayoutResult r;
    r.root = b.build(desc, ".");
    r.warnings = std::move(b.warnings);
    r.ok = r.root != nullptr;
    if (!r.ok) r.reason = r.warnings.empty() ? "empty layout" : r.warnings.front();
    return r;
}

// Lists node paths, node types and referenced files without creating nodes, so no factory or
// property handler runs. `node_paths` and `node_types` are parallel: the same index describes the
// same node.
LayoutInfo inspect_layout(std::string_view name) {
    LayoutInfo info;
    Value desc;
    if (!Builder::load_cached(std::string(name), desc, info.reason)) return info;
    // Starts with the layout's own path, as in Builder, so that a layout which refers back to it
    // is not entered again.
    std::vector<std::string> stack{layout_path(name)};
    // A `std::function` rather than a plain lambda, because the body calls itself by name through
    // the reference capture.
    std::function<void(const Value&, const std::string&)> walk = [&](const Value& v,
                                                                     const std::string& path) {
        // The limit counts layouts nested in one another, not levels of the node tree.
        if (!v.is_dict() || stack.size() > 64) return;
        Dict d = v.as_dict();
        std::string nested = d.get_string("layout");
        std::string type = d.get_string("type", "Control");
        if (!nested.empty()) {
            // Recorded before the cycle and load tests, so a layout that is missing or already
            // being walked is still listed as a resource.
            info.resources.push_back(layout_path(nested));
            Value inner;
            std::string reason;
            if (std::find(stack.begin(), stack.end(), layout_path(nested)) == stack.end() &&
                Builder::load_cached(nested, inner, reason)) {
                // The node takes the type of the nested layout's root, and that root's children
                // are listed under this node's path, matching the way `build` merges the two.
                type = inner.as_dict().get_string("type", "Control");
                collect_texture_paths(inner.as_dict().get_dict("props"), info.resources);
                stack.push_back(layout_path(nested));
                for (const Value& k : inner.as_dict().get_array("children")) {
                    std::string n = k.as_dict().get_string("name");
                    walk(k, path == "." ? n : path + "/" + n);
                }
                stack.pop_back();
            }
        }
        // Added after the nested layout's children, so callers should not expect a parent to come
        // before its children in the lists.
        info.node_paths.push_back(path);
        info.node_types.push_back(type);
        collect_texture_paths(d.get_dict("props"), info.resources);
        for (const Value& k : d.get_array("children")) {
            // The root's "." is left out of its children's paths: "Box" under the root is "Box",
            // and "Title" inside that is "Box/Title".
            std::string n = k.as_dict().get_string("name");
            walk(k, path == "." ? n : path + "/" + n);
        }
    };
    walk(desc, ".");
    // Tells that the named layout itself was loaded. A nested one that failed to load does not
    // change it.
    info.ok = true;
    return info;
}

// The next request for any layout reads its file again. Trees already built and Layout objects
// already handed out are not affected.
void clear_layout_cache() {
    cache().clear();
}

// Registering a name again replaces its factory, built-in names included. Nodes made earlier stay
// as they are, since the table is consulted once for each node built.
void register_layout_type(const std::string& type, NodeFactory factory) {
    factories()[type] = std::move(factory);
}

// Lays out a tree at a given size by calling the layout steps directly, with no frame needed. Does
// nothing for a null root.
void layout_offscreen(Control* root, Vector2 area) {
    if (!root) return;
    root->set_position({0, 0});
    root->set_size(area);
    // Parents before children, a few rounds so nested containers settle.
    std::function<void(Node*)> pass = [&](Node* n) {
        if (auto* c = to_control(n)) {
            // The root is left out because its rectangle was set from `area` above and must not be
            // worked out again from a parent.
            if (c != root) c->parent_rect_changed();
            c->run_layout();
        }
        // Children are visited even when the node is not a control, so controls below a plain node
        // are laid out too.
        for (const auto& k : n->children()) pass(k.get());
    };
    for (int i = 0; i < 3; ++i) pass(root);
}

// Builds a temporary copy of the layout, lays it out in `area` and returns the target's rectangle
// in the root's coordinates. If the layout fails, its root is not a control or the path finds no
// control, `out` comes back without `ok` being set. The tree is owned by `r` and goes away on
// return.
LayoutRectResult layout_node_rect(std::string_view name, std::string_view node_path, Vector2 area) {
    LayoutRectResult out;
    LayoutResult r = instance_layout(name);
    auto* root = r.ok ? to_control(r.root.get()) : nullptr;
    if (!root) return out;
    layout_offscreen(root, area);
    auto* target = to_control(root->get_node(node_path));
    if (!target) return out;
    Transform2D xf = target == root ? Transform2D() : target->get_transform_to(root);
    // Maps the target's top left and bottom right corners and takes the difference as the size.
    // With a transform that doubles and then moves by (10, 20), a 50 by 30 control gives corners
    // (10, 20) and (110, 80), so the size is 100 by 60.
    Vector2 a = xf.xform({0, 0}), b = xf.xform(target->get_size());
    out.rect = {a, b - a};
    out.ok = true;
    return out;
}

}  // namespace veltmar
