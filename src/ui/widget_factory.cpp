/*
 * Builds the labels, buttons, stat rows, panels, resource entries and person cards that code-made
 * screens put together. Text starts in make_label or font_look and frames come from make_ui_style
 * or make_style. Special variants build a plain widget first and then set the same theme overrides
 * again, so the last setting wins and base look must come before variant look. Factories hand
 * their result over as a unique_ptr, while raw pointers to inner labels stay usable only as long
 * as the widget that owns them. Inner nodes carry names, and other code finds them by those names.
 */
#include "ui/widget_factory.h"

#include "ui/role_card_rules.h"

#include <algorithm>
#include <cmath>

#include "core/utf8.h"
#include "engine/layout.h"
#include "ui/button_feedback.h"
#include "ui/level_color_rules.h"
#include "ui/resource_value_rules.h"
#include "ui/role_card_scene.h"
#include "ui/settlement_host.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"

namespace veltmar::ui {

namespace {

// Fully transparent; passed as the outline colour where a text has no outline.
constexpr Color NONE{0, 0, 0, 0};

// Sets all five font overrides each time, so a second call leaves nothing of the first. That is
// how make_time_button, with outline size 0, clears the 4 pixel outline that make_button set: the
// size becomes 0 and the colour transparent. A negative size counts as 0.
void font_look(Control* c, int size, Color color, Color outline, int outline_size) {
    c->add_theme_font_override("font", ui_font());
    c->add_theme_font_size_override("font_size", size);
    c->add_theme_color_override("font_color", color);
    c->add_theme_color_override("font_outline_color", outline_size > 0 ? outline : NONE);
    c->add_theme_constant_override("outline_size", std::max(0, outline_size));
}

// Leaves the "disabled" frame alone; style_locked_button sets that one itself.
void button_frames(Button* b, StyleBoxRef normal, StyleBoxRef hover, StyleBoxRef pressed) {
    b->add_theme_stylebox_override("normal", std::move(normal));
    b->add_theme_stylebox_override("hover", std::move(hover));
    b->add_theme_stylebox_override("pressed", std::move(pressed));
}

// Sets the minimum as well as the present size, so the control has its full size at once and a
// later layout cannot make it smaller.
void set_both(Control* c, Vector2 size) {
    c->set_custom_minimum_size(size);
    c->set_size(size);
}

// A framed row: the label fills, the value keeps its minimum width.
struct Cell {
    // Owns the whole row. The three pointers below are borrowed from its tree; they survive moving
    // this unique_ptr out of the cell, because the panel itself does not move, but die with the
    // panel.
    std::unique_ptr<PanelContainer> panel;
    Label* left = nullptr;
    Label* right = nullptr;
    HBoxContainer* row = nullptr;
};

// Puts an HBoxContainer with two labels into a framed panel. The panel gets no size here, so each
// caller sets its own, and callers restyle the labels through the returned pointers.
Cell make_cell(StyleBoxRef frame, int separation, const std::string& label, int label_size,
               HAlign label_align, const std::string& value, int value_size, HAlign value_align,
               float value_min_width) {
    Cell cell;
    cell.panel = std::make_unique<PanelContainer>();
    cell.panel->add_theme_stylebox_override("panel", std::move(frame));
    auto row = std::make_unique<HBoxContainer>();
    row->add_theme_constant_override("separation", separation);
    // The row and both labels let the mouse through, so they do not take taps meant for what lies
    // under them.
    row->mouse_filter = MouseFilter::Ignore;
    auto left = make_label(label, label_size, label_align);
    left->set_name("LabelText");
    // The label takes all spare width, which pushes the value to the right end of the row.
    left->size_flags_horizontal = SIZE_EXPAND_FILL;
    auto right = make_label(value, value_size, value_align);
    right->set_name("ValueText");
    right->set_custom_minimum_size({value_min_width, 0});
    cell.left = row->add_child(std::move(left));
    cell.right = row->add_child(std::move(right));
    // The row goes in last and is the panel's only child; make_transmission_stat_cell relies on
    // finding it at index 0.
    cell.row = cell.panel->add_child(std::move(row));
    return cell;
}

}  // namespace

// The dark colour is only a starting value; cells and cards override it by setting "font_color"
// again.
std::unique_ptr<Label> make_label(const std::string& text, int font_size, HAlign align) {
    auto l = std::make_unique<Label>(text);
    l->horizontal_alignment = align;
    l->vertical_alignment = VAlign::Center;
    l->mouse_filter = MouseFilter::Ignore;
    l->add_theme_font_override("font", ui_font());
    l->add_theme_font_size_override("font_size", font_size);
    l->add_theme_color_override("font_color", Color::from_rgba8(0x2b, 0x2c, 0x35));
    return l;
}

// The content margins are fixed and do not follow the border width, so a thicker border does not
// move the content. With the 5 pixel border of the close button they are still 12 and 10.
StyleBoxRef make_style(Color fill, Color border, int border_width, int radius) {
    StyleBoxFlat flat;
    flat.bg_color = fill;
    flat.border_color = border;
    flat.set_border_width_all(static_cast<float>(border_width));
    for (float& r : flat.corner_radius) r = static_cast<float>(radius);
    StyleBoxRef box = StyleBox::make_flat(flat);
    box->content_margin[0] = box->content_margin[2] = 12;
    box->content_margin[1] = box->content_margin[3] = 10;
    return box;
}

// Can be called on every refresh. The panel is looked up by name, so a second call without art
// adds no duplicate, and the colours of the first call stay. A null owner is ignored.
void ensure_art_fallback(Control* owner, bool has_art, Color fill, Color border, int border_width,
                         int radius) {
    if (!owner) return;
    Node* existing = owner->get_node("ArtFallback");
    if (has_art) {
        if (existing) existing->queue_free();
        return;
    }
    if (existing) return;
    auto back = std::make_unique<Panel>();
    back->set_name("ArtFallback");
    back->set_rect(Rect2({0, 0}, owner->get_size()));
    back->set_full_rect();
    back->mouse_filter = MouseFilter::Ignore;
    back->add_theme_stylebox_override("panel", make_style(fill, border, border_width, radius));
    Panel* raw = owner->add_child(std::move(back));
    // add_child puts the panel after the existing children, where it would cover them; index 0
    // puts it behind.
    owner->move_child(raw, 0);
}

// Base of every button here. The size is a minimum only, so a longer text can still widen the
// button. Hover shares the normal art and only a press switches to the dark panel.
std::unique_ptr<Button> make_button(const std::string& text, Vector2 size) {
    auto b = std::make_unique<Button>(text);
    b->set_custom_minimum_size(size);
    remove_button_font_outline(b.get());
    font_look(b.get(), 20, hex_color(BRIGHT_BUTTON_TEXT_COLOR),
              hex_color(BRIGHT_BUTTON_OUTLINE_COLOR), 4);
    button_frames(b.get(), make_ui_style("button", 10), make_ui_style("button", 10),
                  make_ui_style("panel_dark", 10));
    prepare_wuxia_impact_button(b.get());
    return b;
}

std::unique_ptr<Button> make_primary_button(const std::string& text, Vector2 size) {
    auto b = make_button(text, size);
    font_look(b.get(), 20, hex_color("#fff4bd"), hex_color("#173324"), 4);
    // One frame serves all three states, so hovering or pressing does not change the frame.
    StyleBoxRef s = make_ui_style("button_primary", 10);
    button_frames(b.get(), s, s, s);
    return b;
}

std::unique_ptr<Button> make_secondary_button(const std::string& text, Vector2 size) {
    auto b = make_button(text, size);
    font_look(b.get(), 20, hex_color("#fff4bd"), hex_color("#111111"), 6);
    StyleBoxRef s = make_ui_style("button_secondary", 10);
    button_frames(b.get(), s, s, s);
    return b;
}

// Changes the look only and does not disable the button; whether a press does anything is up to
// the caller. The "disabled" frame is set too, so the button looks the same grey if it is disabled
// later.
void style_locked_button(Button* button) {
    if (!button) return;
    // Keeps the font size the button already has, so a locked button does not change its text
    // size; 20 is used only when no positive size is known.
    font_look(button, button->get_theme_font_size() > 0 ? button->get_theme_font_size() : 20,
              hex_color("#ffffff"), hex_color("#111111"), 6);
    StyleBoxRef grey = make_style(hex_color("#777777"), hex_color("#3d3d3d"), 4, 14);
    button_frames(button, grey, grey,
                  make_style(hex_color("#666666"), hex_color("#3d3d3d"), 4, 14));
    button->add_theme_stylebox_override("disabled", grey);
}

std::unique_ptr<Button> make_disabled_action_button(const std::string& text, Vector2 size) {
    auto b = make_button(text, size);
    style_locked_button(b.get());
    return b;
}

// Touches the frames only, so it can be applied again to a live button without losing its font
// settings.
void apply_time_button_style(Button* button, bool) {
    if (!button) return;
    StyleBoxRef s = make_ui_style("main_time_frame", 8);
    button_frames(button, s, s, s);
}

std::unique_ptr<Button> make_time_button(const std::string& text, Vector2 size, bool paused) {
    auto b = make_button(text, size);
    font_look(b.get(), 21, hex_color("#2f2114"), NONE, 0);
    apply_time_button_style(b.get(), paused);
    return b;
}

// Unlike the other buttons it uses flat frames instead of art, so it shows even when no texture
// loads. The white border marks the hover state.
std::unique_ptr<Button> make_close_button(Vector2 size) {
    auto b = make_button("×", size);
    font_look(b.get(), 42, hex_color("#ffffff"), hex_color("#5b1515"), 6);
    button_frames(b.get(), make_style(hex_color("#e34b4b"), hex_color("#6e2020"), 5, 28),
                  make_style(hex_color("#ff6868"), hex_color("#ffffff"), 5, 28),
                  make_style(hex_color("#b83131"), hex_color("#6e2020"), 5, 28));
    return b;
}

// For most positions the given prefix, place and size are used as they are. A y within half a unit
// of 520 is a signal rather than a place: it replaces all three with fixed values.
std::unique_ptr<PanelContainer> make_name_cell(const std::string& prefix, const std::string& value,
                                               Vector2 position, Vector2 size) {
    std::string shown_prefix = prefix;
    // The leader's name row of the character page sits at one fixed place, split in two.
    if (std::abs(position.y - 520.0f) < 0.5f) {
        // Only x decides the half: below 100 is the family name, else the given name. The halves
        // span 32 to 364 and 386 to 718, which leaves 32 at both edges of a 750 wide screen and a
        // gap of 22.
        bool left = position.x < 100;
        shown_prefix = left ? "姓" : "名";
        position = left ? Vector2{32, 558} : Vector2{386, 558};
        size = {332, 86};
    }
    Cell cell = make_cell(make_ui_style("nameplate", 20), 16, shown_prefix, 31, HAlign::Center,
                          value, 32, HAlign::Center, 0);
    // Reverses the sharing that make_cell set up: here the prefix keeps a fixed 76 and the value
    // takes the spare width.
    cell.left->size_flags_horizontal = SIZE_FILL;
    cell.left->set_custom_minimum_size({76, 0});
    cell.left->add_theme_color_override("font_color", hex_color("#0f4f3f"));
    cell.right->size_flags_horizontal = SIZE_EXPAND_FILL;
    cell.panel->set_position(position);
    set_both(cell.panel.get(), size);
    // The explicit move is needed because a member of a local struct is not moved on return by
    // itself.
    return std::move(cell.panel);
}

// A missing colour and a fully transparent one mean the same: the dark default without outline. A
// visible colour gets a thin dark outline so that light tones stay readable on the frame.
std::unique_ptr<PanelContainer> make_stat_cell(const std::string& label, const std::string& value,
                                               std::optional<Color> value_color) {
    Cell cell = make_cell(make_ui_style("slot", 10), 10, label, 20, HAlign::Left, value, 22,
                          HAlign::Right, 110);
    cell.panel->set_custom_minimum_size({321, 62});
    if (value_color && value_color->a > 0) {
        cell.right->add_theme_color_override("font_color", *value_color);
        cell.right->add_theme_color_override("font_outline_color", hex_color("#111827"));
        cell.right->add_theme_constant_override("outline_size", 2);
    } else {
        cell.right->add_theme_color_override("font_color", hex_color("#363743"));
        cell.right->add_theme_constant_override("outline_size", 0);
    }
    return std::move(cell.panel);
}

std::unique_ptr<PanelContainer> make_recruit_stat_cell(const std::string& label,
                                                       const std::string& value,
                                                       std::optional<Color> value_color,
                                                       int level_index) {
    Cell cell = make_cell(make_style(hex_color("#d7e6f2"), hex_color("#b8c9d7"), 0, 16), 8, label,
                          18, HAlign::Left, value, 19, HAlign::Right, 92);
    cell.panel->set_custom_minimum_size({304, 38});
    if (value_color && value_color->a > 0) {
        cell.right->add_theme_color_override("font_color", *value_color);
        cell.right->add_theme_color_override("font_outline_color", hex_color("#111827"));
        cell.right->add_theme_constant_override("outline_size", 2);
        // Comes after the plain colour, so whatever it sets on the label wins. The level counts
        // only together with a visible value_color; -1 means no level.
        if (level_index >= 0) apply_level_text_color(cell.right, level_index, 28);
    }
    return std::move(cell.panel);
}

std::unique_ptr<PanelContainer> make_wide_stat_cell(const std::string& label,
                                                    const std::string& value) {
    Cell cell = make_cell(make_style(hex_color("#f8fbff"), hex_color("#3a3a3a"), 3, 10), 10, label,
                          21, HAlign::Left, value, 22, HAlign::Right, 150);
    cell.panel->set_custom_minimum_size({420, 46});
    cell.panel->size_flags_horizontal = SIZE_SHRINK_CENTER;
    return std::move(cell.panel);
}

// Adds a third, empty label to a wide stat cell. Its 72 wide place is reserved from the start, so
// the value does not shift when a gain is written in later; the caller finds the label by
// gain_name.
std::unique_ptr<PanelContainer> make_transmission_stat_cell(const std::string& label,
                                                            const std::string& value,
                                                            const std::string& gain_name) {
    auto panel = make_wide_stat_cell(label, value);
    auto* row = dynamic_cast<HBoxContainer*>(panel->get_child(0));
    auto gain = make_label("", 22, HAlign::Right);
    gain->set_name(gain_name);
    gain->set_custom_minimum_size({72, 0});
    gain->add_theme_color_override("font_color", hex_color("#39d353"));
    gain->add_theme_color_override("font_outline_color", hex_color("#111827"));
    gain->add_theme_constant_override("outline_size", 2);
    if (row) row->add_child(std::move(gain));
    return panel;
}

std::unique_ptr<PanelContainer> make_badge(const std::string& text, Color color) {
    auto panel = std::make_unique<PanelContainer>();
    // Counts characters, not bytes, since a Chinese character takes three bytes in UTF-8. Two
    // characters give 2 * 24 + 34 = 82; one would give 58 and is raised to 74.
    float width = std::max(74.0f, static_cast<float>(utf8_length(text)) * 24 + 34);
    panel->set_custom_minimum_size({width, 62});
    panel->add_theme_stylebox_override("panel", make_style(color, hex_color("#202431"), 3, 8));
    auto label = make_label(text, 20, HAlign::Center);
    apply_level_text_color_on_fill(label.get(), 0, color);
    panel->add_child(std::move(label));
    return panel;
}

std::unique_ptr<PanelContainer> make_center_panel(Vector2 size, const std::string& key) {
    auto panel = std::make_unique<PanelContainer>();
    set_both(panel.get(), size);
    // Centres the panel on the 750 x 1334 design screen: a size of 650 x 900 lands at (50, 217).
    // The position is computed once, so changing the size later needs a new position.
    panel->set_position((Vector2{750, 1334} - size) * 0.5f);
    panel->add_theme_stylebox_override("panel", make_ui_style(key, 24));
    return panel;
}

// Goes through the whole subtree, the given node included. Nodes that are not controls are passed
// over, but their children are still visited.
void set_control_tree_mouse_filter(Node* node, MouseFilter filter) {
    if (!node) return;
    if (auto* c = dynamic_cast<Control*>(node)) c->mouse_filter = filter;
    for (const auto& child : node->children()) set_control_tree_mouse_filter(child.get(), filter);
}

std::unique_ptr<PanelContainer> make_resource_pill(
    const std::string& label_text, const Value& value, bool show_plus,
    const std::string& resource_key, std::map<std::string, WeakRef<Label>>* value_labels) {
    auto pill = std::make_unique<PanelContainer>();
    // No panel margins: the parts sit at fixed places inside the 263 x 67 body.
    pill->add_theme_stylebox_override("panel", StyleBox::make_empty());
    set_both(pill.get(), {263, 67});
    auto body = std::make_unique<Control>("Body");
    body->set_custom_minimum_size({263, 67});
    body->mouse_filter = MouseFilter::Ignore;
    body->add_child(make_main_texture_rect(resource_pill_icon_key(resource_key), {30, 9}, {50, 50}))
        ->set_name("Icon");
    auto name = make_label(label_text, 22, HAlign::Left);
    name->set_name("NameLabel");
    name->set_rect({96, 8, 104, 27});
    name->add_theme_color_override("font_color", hex_color("#2e271f"));
    body->add_child(std::move(name));
    auto shown = make_label(resource_display_value(value), 21, HAlign::Left);
    shown->set_name("ValueLabel");
    // With a plus the value must end before the sign at x 210: 96 + 104 = 200. Without it the text
    // may run on to 220. Longer text is clipped, not drawn over the neighbour.
    shown->set_rect({96, 34, show_plus ? 104.0f : 124.0f, 28});
    shown->add_theme_color_override("font_color", hex_color("#33261b"));
    shown->clip_text = true;
    Label* value_label = body->add_child(std::move(shown));
    // The map gets a weak reference, so it does not keep the label alive after the pill is gone. A
    // second pill with the same key replaces the first one's entry.
    if (!resource_key.empty() && value_labels)
        (*value_labels)[resource_key] = value_label->weak_ref<Label>();
    if (show_plus)
        body->add_child(make_main_texture_rect("main_zoom_plus", {210, 37}, {22, 22}))
            ->set_name("Plus");
    pill->add_child(std::move(body));
    return pill;
}

// The node names are a contract: make_node_card looks up "CharacterPreview/LevelBadge" by path, so
// renaming a node here breaks the filling.
std::unique_ptr<Control> make_node_card_shell() {
    auto card = std::make_unique<Control>("RoleCard");
    card->set_size({500, 460});
    card->mouse_filter = MouseFilter::Ignore;
    auto preview = std::make_unique<Control>("CharacterPreview");
    preview->set_size({500, 460});
    preview->mouse_filter = MouseFilter::Ignore;
    // The card's pictures are drawn for the whole 500 x 460 card; the map scales them with
    // the card's other children.
    for (const char* name : {"RoleBg", "RealmTag", "IncomeFrame"}) {
        auto t = std::make_unique<TextureRect>();
        t->set_name(name);
        t->mouse_filter = MouseFilter::Ignore;
        // The rect, not the picture's own size, decides how big the node is; the picture is fitted
        // into it without distortion.
        t->ignore_texture_size = true;
        t->stretch_mode = StretchMode::KeepAspectCentered;
        t->set_rect({{0, 0}, preview->get_size()});
        preview->add_child(std::move(t));
    }
    for (const char* name : {"LevelBadge", "RoleLabel", "NameLabel", "IncomeLabel"}) {
        auto l = make_label("", 16, HAlign::Center);
        l->set_name(name);
        Label* added = preview->add_child(std::move(l));
        // The title and realm lines sit where the card art leaves room for them.
        if (std::string_view(name) == "RoleLabel") {
            added->set_rect(ROLE_CARD_TITLE_LABEL_FALLBACK_RECT);
            added->add_theme_font_size_override("font_size", ROLE_CARD_TITLE_FALLBACK_FONT_SIZE);
        } else if (std::string_view(name) == "LevelBadge") {
            added->set_rect(ROLE_CARD_REALM_LABEL_FALLBACK_RECT);
            added->add_theme_font_size_override("font_size", ROLE_CARD_REALM_FALLBACK_FONT_SIZE);
        }
    }
    auto slot = std::make_unique<Control>("PortraitSlot");
    // Starts hidden, as the empty card has no portrait yet.
    slot->hide();
    preview->add_child(std::move(slot));
    card->add_child(std::move(preview));
    return card;
}

// Loads the layout or falls back to the shell, then fills portrait, realm line and texts in the
// same way for both. The texts are shown as given; only portrait and realm are read from the
// person.
std::unique_ptr<Control> make_node_card(SettlementHost& host, const std::string& name_text,
                                        const std::string& role_text,
                                        const std::string& income_text, bool with_portrait,
                                        const Dict& person, bool main_avatar_style,
                                        bool connect_dialog) {
    std::unique_ptr<Control> card;
    LayoutResult made =
        instance_layout(main_avatar_style ? MAIN_ROLE_CARD_SCENE_PATH : ROLE_CARD_SCENE_PATH);
    // A layout whose root is not a control counts as missing too, so the code below always has a
    // card.
    if (made.ok && made.root && made.root->as_control()) {
        // Ownership passes from the layout result to the card. The check above has shown that
        // as_control is not null, so the released root cannot be lost.
        card.reset(made.root.release()->as_control());
        card->set_name("RoleCard");
        // A layout that gives no usable size would leave the card with an empty area.
        if (card->get_size().x <= 0 || card->get_size().y <= 0) card->set_size(ROLE_CARD_SIZE);
    } else {
        card = make_node_card_shell();
    }
    auto* button = dynamic_cast<BaseButton*>(card.get());
    if (button) make_button_surface_empty(button);
    prepare_role_card_scene(card.get());
    // The leader stands in for the pictures only. The tap area below tests the original person, so
    // a card made without one is not tappable.
    Dict who = person.empty() ? host.sect_leader() : person;
    configure_role_card_portrait(card.get(), who, with_portrait);
    if (with_portrait)
        if (auto* level = card->get_node_as<Label>("CharacterPreview/LevelBadge")) {
            apply_role_card_realm_label(level, who);
            // Stores the label's instance id instead of a pointer, so the meta value holds no
            // reference that could outlive the label.
            card->set_meta("level_badge", static_cast<int64_t>(level->get_instance_id()));
        }
    configure_role_card_labels(card.get(), name_text, role_text, income_text);
    // The tap goes through the full-card hit area alone, so a button root never presses.
    card->mouse_filter = MouseFilter::Ignore;
    if (connect_dialog && !person.empty()) add_role_card_hit_area(host, card.get(), person);
    return card;
}

}  // namespace veltmar::ui
