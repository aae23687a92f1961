/*
 * Builds and refreshes the widget tree of a role card: pictures are found by name under
 * `CharacterPreview` or made when missing, labels are used where found, and both are filled from a
 * person. `populate_role_card_scene` runs the steps in order: sizes, pictures, realm label, title,
 * then the hit area, whose box is measured from the pictures. Title and realm layouts start from
 * authored measures kept as node metadata, so a card can be laid out again at another size without
 * drift. Previews then hide parts, scale the card into a holder and switch off its input. The
 * map's base size and vertical inset live in function statics shared by all callers.
 */
#include "ui/role_card_scene.h"

#include <algorithm>
#include <cmath>

#include "people/person_rules.h"

#include "engine/effects/canvas_effects.h"
#include "engine/layout.h"
#include "engine/render/font.h"
#include "people/portrait_rules.h"
#include "ui/button_feedback.h"
#include "ui/covered_text.h"
#include "ui/node_util.h"
#include "ui/role_card_placement.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::ui {

namespace {

// A count, not a flag, so PortraitsHeldAtQuarter scopes can nest: when the inner one ends, the
// count is still 1.
int portraits_held_small = 0;  // main thread only

Color card_hex(const char* h) {
    return Color::from_html(h);
}

void set_linear(TextureRect* t) {
    if (t) t->filter = TextureFilter::Linear;
}

Vector2 meta_vec(const Node* n, const char* key, Vector2 fallback) {
    Value v = n->get_meta(key);
    return v.type() == Value::Type::Vector2 ? v.as_vector2() : fallback;
}

struct Authored {
    Vector2 base;
    Rect2 rect;
    int font = 0;
    int outline = 0;
};

// Read once from the label and kept, so later layouts never scale scaled values.
Authored authored_of(Label* label, Rect2 fallback_rect, int fallback_font, int fallback_outline) {
    // The first call must come before anything resizes the label or overrides its font, since what
    // it finds then is stored for good. A title read at 50 and drawn at half size as 25 is still
    // laid out from 50 the next time.
    if (!label->has_meta("role_template_authored_base_size")) {
        Vector2 parent = role_template_preview_size_for_label(label);
        const Control* p = to_control(label->get_parent());
        Vector2 base = (p && p->get_size().x > 0 && p->get_size().y > 0) ? parent : ROLE_CARD_SIZE;
        label->set_meta("role_template_authored_base_size", base);
        Rect2 r = label->get_rect();
        // A rectangle without area, a font size of 0 or a missing outline is replaced by its
        // fallback, each judged apart, so a label may mix its own values with fallback ones.
        if (r.size.x <= 0 || r.size.y <= 0) r = fallback_rect;
        label->set_meta("role_template_authored_rect_position", r.position);
        label->set_meta("role_template_authored_rect_size", r.size);
        int font = label->get_theme_font_size();
        label->set_meta("role_template_authored_font_size", font > 0 ? font : fallback_font);
        int outline = label->get_theme_constant("outline_size", 0);
        label->set_meta("role_template_authored_outline_size",
                        outline > 0 ? outline : fallback_outline);
    }
    Authored a;
    a.base = meta_vec(label, "role_template_authored_base_size", ROLE_CARD_SIZE);
    a.rect = {meta_vec(label, "role_template_authored_rect_position", fallback_rect.position),
              meta_vec(label, "role_template_authored_rect_size", fallback_rect.size)};
    a.font = static_cast<int>(
        label->get_meta("role_template_authored_font_size", fallback_font).as_int());
    a.outline = static_cast<int>(
        label->get_meta("role_template_authored_outline_size", fallback_outline).as_int());
    return a;
}

// The anchors and the custom minimum are cleared before the rectangle is set, so that neither
// pulls the label away from `r`. Clipping without wrapping keeps long text on one line inside it.
void apply_label_rect(Label* label, Rect2 r) {
    label->set_anchors_preset(LayoutPreset::TopLeft, true);
    label->set_custom_minimum_size({0, 0});
    label->set_position(r.position);
    label->set_size(r.size);
    label->horizontal_alignment = HAlign::Center;
    label->vertical_alignment = VAlign::Center;
    label->set_wrap(WrapMode::None);
    label->clip_text = true;
    label->add_theme_font_override("font", ui_font());
    label->add_theme_constant_override("line_spacing", 0);
}

// The smallest glyph a preview's title and realm take in the holder's own units: dialogs
// draw a holder near the canvas scale, where 22 reads at the default window.
constexpr float PREVIEW_READABLE_TEXT = 22.0f;

// Widens `label` about its centre to hold `text` at `size`, within `room` (its parent's
// units), and tall enough for the glyphs and outline.
void refit_preview_label(Label* label, const std::string& text, int size, float room) {
    int outline = label->get_theme_constant("outline_size", 0);
    FontRef f = ui_font();
    // Without a font the width is guessed from the byte count, which for Chinese text, mostly
    // three bytes a character in UTF-8, comes out large rather than small. Text 300 wide with
    // outline 13 needs 334.
    float needed = (f ? f->string_width(text, size) : static_cast<float>(text.size() * size)) +
                   static_cast<float>(2 * outline + 8);
    Rect2 r = label->get_rect();
    Vector2 centre = r.position + r.size / 2.0f;
    // The label never gets narrower or lower than it was, even when `room` is smaller. Growing
    // about the saved centre spreads the gain evenly to both sides.
    float w = std::max(r.size.x, std::min(room, needed));
    float h = std::max(r.size.y, static_cast<float>(size) * 1.3f);
    label->set_text(text);
    label->add_theme_font_size_override("font_size", size);
    label->set_position({centre.x - w / 2.0f, centre.y - h / 2.0f});
    label->set_size({w, h});
}

// A preview drawn small (a picker's grid, a seat) would shrink its own lettering past
// reading: the title and realm keep PREVIEW_READABLE_TEXT, the title dropping its post where
// post and name no longer fit across the card.
void keep_preview_text_readable(Control* card, const std::string& post, const std::string& name) {
    float scale = card->get_scale().x;
    if (scale <= 0.0f) return;
    // Font sizes are in card units and shrink with the card, so the limit is divided by the scale:
    // at 0.3 it is 22 / 0.3, rounded up to 74. Rounding down to 73 would draw at 21.9, under the
    // limit.
    int floor = static_cast<int>(std::ceil(PREVIEW_READABLE_TEXT / scale));
    float width = role_template_visible_bounds(card).size.x;
    if (auto* title = card->get_node_as<Label>("CharacterPreview/RoleLabel");
        title && title->is_visible()) {
        int outline = title->get_theme_constant("outline_size", 0);
        // `room` is for the glyphs alone, while the refit below gets the whole `width`, because it
        // adds the outline's share itself.
        float room = width - static_cast<float>(2 * outline + 8);
        FontRef f = ui_font();
        ReadableRoleTitle t = readable_role_title(
            post, name, title->get_theme_font_size(), floor, room,
            [&](const std::string& text, int size) {
                return f ? f->string_width(text, size) : static_cast<float>(text.size() * size);
            });
        // Comparing sizes is enough: readable_role_title drops the post only when it also raises
        // the size to the floor.
        if (t.font_size != title->get_theme_font_size())
            refit_preview_label(title, t.text, t.font_size, width);
    }
    auto* realm = card->get_node_as<Label>("CharacterPreview/LevelBadge");
    if (realm && realm->is_visible() && realm->get_theme_font_size() < floor)
        refit_preview_label(realm, realm->get_text(), floor, width);
    // Grown about their own centres, the two lines would run into each other and the realm
    // past the card's foot: stack them again.
    auto* title = card->get_node_as<Label>("CharacterPreview/RoleLabel");
    auto* preview = card->get_node_as<Control>("CharacterPreview");
    if (!title || !realm || !preview || !title->is_visible() || !realm->is_visible()) return;
    // Both labels sit directly under the preview, so their centres share its coordinates and its
    // height is the bottom edge. The centres are read after the refits, which may have changed
    // positions and heights.
    auto centre_y = [](const Label* l) { return l->get_position().y + l->get_size().y / 2.0f; };
    PreviewLines lines =
        stack_preview_lines(centre_y(title), title->get_theme_font_size(), centre_y(realm),
                            realm->get_theme_font_size(), preview->get_size().y);
    title->set_position({title->get_position().x, lines.title_centre - title->get_size().y / 2.0f});
    realm->set_position({realm->get_position().x, lines.realm_centre - realm->get_size().y / 2.0f});
}

}  // namespace

void apply_role_card_texture_sampling(Node* node) {
    walk_tree(node, [](Node* n) { set_linear(dynamic_cast<TextureRect*>(n)); });
}

void prepare_role_card_scene(Control* card) {
    if (!card) return;
    // Sizes are settled from the outside in: the card first, then its minimum and the preview,
    // which both fall back to the card's size. Missing pictures are later made at the preview's
    // size, so a zero left here would give them no area.
    if (card->get_size().x <= 0 || card->get_size().y <= 0) card->set_size(ROLE_CARD_SIZE);
    if (card->custom_minimum_size().x <= 0 || card->custom_minimum_size().y <= 0)
        card->set_custom_minimum_size(card->get_size());
    card->mouse_filter = MouseFilter::Ignore;
    card->clip_contents = false;
    if (auto* preview = card->get_node_as<Control>("CharacterPreview")) {
        preview->show();
        if (preview->get_size().x <= 0 || preview->get_size().y <= 0)
            preview->set_size(card->get_size());
        preview->mouse_filter = MouseFilter::Ignore;
    }
    apply_role_card_texture_sampling(card);
}

TextureRect* ensure_role_card_texture_rect(Control* parent, const std::string& name) {
    if (!parent) return nullptr;
    // A picture already there keeps its rectangle; only its filter and mouse handling are set
    // again. Refilling a card therefore does not undo sizes that the map's scaling has given.
    auto* found = dynamic_cast<TextureRect*>(parent->get_node(name));
    if (!found) {
        auto made = std::make_unique<TextureRect>();
        made->set_name(name);
        made->ignore_texture_size = true;
        made->stretch_mode = StretchMode::KeepAspectCentered;
        // A plain rectangle, not anchors: the map's card scaling resizes every picture of
        // the card itself, and anchors would scale them twice.
        made->set_rect({{0, 0}, parent->get_size()});
        found = parent->add_child(std::move(made));
    }
    found->mouse_filter = MouseFilter::Ignore;
    set_linear(found);
    return found;
}

PortraitsHeldAtQuarter::PortraitsHeldAtQuarter() {
    ++portraits_held_small;
}

PortraitsHeldAtQuarter::~PortraitsHeldAtQuarter() {
    --portraits_held_small;
}

// Can run again on the same card, since pictures are reused by name. Children are moved to rising
// indices from 0, so a later move does not disturb the ones already placed; their order is the
// drawing order, with the background first and the face above it. Without a `CharacterPreview`
// nothing is done.
void configure_role_card_portrait(Control* card, const Dict& person, bool with_portrait) {
    if (!card) return;
    auto* preview = card->get_node_as<Control>("CharacterPreview");
    if (!preview) return;
    preview->set_z_index(0);
    TextureRect* bg = ensure_role_card_texture_rect(preview, "RoleBg");
    bg->set_visible(with_portrait);
    bg->set_texture_path(people::role_template_background_path(person));
    preview->move_child(bg, 0);

    TextureRect* glow = ensure_role_card_texture_rect(preview, "BreakthroughReadyEffect");
    glow->set_texture_path(std::string(ROLE_TEMPLATE_ART_FOLDER) + "/突破光效.png");
    glow->set_rect(BREAKTHROUGH_READY_EFFECT_RECT);
    glow->pivot_offset = BREAKTHROUGH_READY_EFFECT_RECT.size / 2.0f;
    glow->hide();
    glow->set_rotation(0);
    preview->move_child(glow, 1);

    TextureRect* mask = ensure_role_card_texture_rect(preview, "AvatarMask");
    mask->set_visible(with_portrait);
    const std::string portrait = people::shown_portrait_card_path(person);
    // While a PortraitsHeldAtQuarter object lives, the portrait gets divisor 4, set ahead of its
    // path.
    if (portraits_held_small > 0) mask->held_divisor = 4;
    mask->set_texture_path(portrait);
    mask->clip_contents = false;
    // The head is what the card is for: the look checks find anything drawn over it.
    mark_face(mask, people::is_person_portrait(portrait) ? people::PORTRAIT_HEAD_UV : Rect2());
    preview->move_child(mask, 2);
    // A picture inside the mask would show over the mask's own portrait, so it is hidden and
    // emptied.
    if (auto* inner = mask->get_node_as<TextureRect>("PortraitPreview")) {
        inner->hide();
        inner->set_texture(nullptr);
    }

    TextureRect* dharma = ensure_role_card_texture_rect(preview, "DharmaTitleBadge");
    std::string badge = people::role_template_dharma_badge_path(person);
    // Cleared first, since an empty badge path skips the next assignment and a reused card would
    // keep the last person's badge.
    dharma->set_texture(nullptr);
    if (!badge.empty()) dharma->set_texture_path(badge);
    dharma->set_visible(with_portrait && !badge.empty());
    dharma->set_rect(dharma_badge_rect(preview->get_size()));
    preview->move_child(dharma, 3);

    TextureRect* realm = ensure_role_card_texture_rect(preview, "RealmTag");
    realm->set_texture(ui_texture(realm_badge_texture_key(person)));
    preview->move_child(realm, 4);
    auto* level = preview->get_node_as<Label>("LevelBadge");
    if (level) {
        level->horizontal_alignment = HAlign::Center;
        level->vertical_alignment = VAlign::Center;
        level->clip_text = true;
        preview->move_child(level, 5);
    }
    TextureRect* name_frame = ensure_role_card_texture_rect(preview, "NameFrame");
    name_frame->hide();
    name_frame->set_texture(nullptr);
    // Taking index 4 pushes the realm tag to 5 and the level label to 6, so the text still lies
    // over its tag.
    preview->move_child(name_frame, 4);
    // The loop takes child 0 until none is left, so it relies on detach_and_free_deferred removing
    // the child from the slot at once; only the freeing may wait.
    if (auto* slot = preview->get_node_as<Control>("PortraitSlot")) {
        slot->hide();
        while (slot->get_child_count() > 0) detach_and_free_deferred(slot->get_child(0));
    }
    realm->set_visible(with_portrait);
    if (level) level->set_visible(with_portrait);
    apply_role_card_deceased_visuals(card, person);
}

void apply_role_card_deceased_visuals(Control* card, const Dict& person) {
    if (!card) return;
    // Both values are written, 0 and 1, so a card refilled with a living person gets its colour
    // back. Only the background and the portrait lose colour; badge, tag and labels keep theirs.
    bool dead = people::is_person_deceased(person);
    for (const char* path : {"CharacterPreview/RoleBg", "CharacterPreview/AvatarMask"})
        if (auto* c = card->get_node_as<Control>(path))
            set_subtree_saturation(c, dead ? 0.0f : 1.0f);
    card->set_meta("deceased_visual", dead);
}

WordsBand::WordsBand(std::string label) : label(std::move(label)) {
    // `this->` is needed: the parameter hides the member and has just been moved from, so the
    // plain name would read a moved-from string.
    set_name(this->label + "Band");
    mouse_filter = MouseFilter::Ignore;
}

void WordsBand::on_draw(DrawList& list) {
    auto* parent = to_control(get_parent());
    // The label is looked up by name at each draw instead of being held by pointer, so the band
    // follows changed text, moves and hiding, and draws nothing once the label is gone.
    auto* words = parent ? parent->get_node_as<Label>(label) : nullptr;
    if (!words || !words->is_visible() || words->get_text().empty()) return;
    const TextStyle style = words->text_style();
    const TextLayout layout = layout_text(words->get_text(), style, words->get_size());
    // The label's own box carried into this band's space (the band covers the parent).
    const Transform2D to_self = get_transform().affine_inverse() * words->get_transform();
    for (const TextLine& line : layout.lines) {
        if (line.text.empty() || line.width <= 0) continue;
        const Rect2 at = to_self.xform_rect(Rect2(line.position, {line.width, line.height}));
        const float grow = at.size.y * pad;
        StyleBoxFlat band;
        band.bg_color = Color::from_html(ROLE_CARD_TITLE_OUTLINE_COLOR).with_alpha(opacity);
        band.set_corner_radius_all(at.size.y * 0.5f + grow);
        band.shadow_color = band.bg_color.with_alpha(0.35f);
        band.shadow_size = grow;
        list.draw_style_box(at.grow(grow), band);
    }
}

WordsBand* ensure_words_band(Label* label) {
    auto* parent = label ? to_control(label->get_parent()) : nullptr;
    if (!parent) return nullptr;
    auto* band = dynamic_cast<WordsBand*>(parent->get_node(label->get_name() + "Band"));
    if (!band) band = parent->add_child(std::make_unique<WordsBand>(label->get_name()));
    band->set_rect(Rect2({0, 0}, parent->get_size()));
    // The band must stand just before the label to be drawn under it. With the label at 6, a band
    // at 2 goes to 5, because taking it out shifts the label down by one; a band at 9 goes to 6
    // and pushes the label to 7.
    const int at = label->get_index();
    if (band->get_index() != at - 1) parent->move_child(band, band->get_index() < at ? at - 1 : at);
    return band;
}

void configure_role_card_labels(Control* card, const std::string& name_text,
                                const std::string& role_text, const std::string& /*income*/) {
    if (!card) return;
    Control* preview = card->get_node_as<Control>("CharacterPreview");
    Label* title = card->get_node_as<Label>("CharacterPreview/RoleLabel");
    if (title && preview) {
        title->show();
        // The text must be set before the layout, which measures it to choose the font size.
        title->set_text(role_card_title_text(role_text, name_text));
        title->set_z_index(0);
        apply_role_card_title_label_layout(title);
        // The title goes last to lie over the pictures, and only then is the band placed, as its
        // index is taken from the title's.
        preview->move_child(title, preview->get_child_count() - 1);
        ensure_words_band(title);
        // An instance id rather than a pointer is stored, so the metadata cannot hold a dangling
        // address.
        card->set_meta("role_label", static_cast<int64_t>(title->get_instance_id()));
    }
    if (auto* name = card->find_child_as<Label>("NameLabel")) {
        name->hide();
        card->set_meta("name_label", static_cast<int64_t>(name->get_instance_id()));
    }
    if (auto* frame = card->find_child_as<Control>("IncomeFrame")) frame->hide();
    if (auto* income = card->find_child_as<Label>("IncomeLabel")) {
        income->hide();
        income->set_text("");
        card->set_meta("income_label", static_cast<int64_t>(income->get_instance_id()));
    }
}

void add_role_card_hit_area(SettlementHost& host, Control* card, const Dict& person) {
    if (!card || person.empty()) return;
    // Refilling a card would otherwise stack one button on another.
    if (Node* old = card->get_node("FullCardHit")) detach_and_free_deferred(old);
    auto hit = std::make_unique<Button>();
    hit->set_name("FullCardHit");
    hit->flat = true;
    hit->focus_mode = FocusMode::None;
    hit->mouse_filter = MouseFilter::Stop;
    // The bounds of the art, not the card's box, take the click, so the pictures must already be
    // set when this runs.
    hit->set_rect(role_template_visible_bounds(card));
    // The button keeps a bare pointer to the host, which must outlive it. The person is held in
    // the lambda's own `Dict`, as the `person` reference may not last beyond this call.
    SettlementHost* h = &host;
    Dict who = person;
    hit->pressed.connect([h, who] {
        // Readiness is asked at the press, not when the card is built; a deceased person goes to
        // the character dialog without that question.
        if (!people::is_person_deceased(who) && h->person_ready_for_breakthrough(who))
            h->open_breakthrough_dialog(who);
        else
            h->open_character_dialog(who);
    });
    card->add_child(std::move(hit));
}

void populate_role_card_scene(SettlementHost& host, Control* card, const std::string& name_text,
                              const std::string& role_text, const std::string& income_text,
                              bool with_portrait, const Dict& person, bool connect_dialog) {
    if (!card) return;
    if (auto* button = dynamic_cast<BaseButton*>(card)) make_button_surface_empty(button);
    card->mouse_filter = MouseFilter::Ignore;
    prepare_role_card_scene(card);
    // An empty person shows the sect leader, but the last line tests `person`, not `who`, so such
    // a card gets no hit area.
    Dict who = person.empty() ? host.sect_leader() : person;
    configure_role_card_portrait(card, who, with_portrait);
    if (with_portrait)
        if (auto* level = card->get_node_as<Label>("CharacterPreview/LevelBadge"))
            apply_role_card_realm_label(level, who);
    configure_role_card_labels(card, name_text, role_text, income_text);
    if (connect_dialog && !person.empty()) add_role_card_hit_area(host, card, person);
}

Vector2 role_template_preview_size_for_label(const Label* label) {
    const Control* p = label ? to_control(label->get_parent()) : nullptr;
    if (p && p->get_size().x > 0 && p->get_size().y > 0) return p->get_size();
    return ROLE_CARD_SIZE;
}

void apply_role_card_title_label_layout(Label* label) {
    if (!label) return;
    Vector2 preview = role_template_preview_size_for_label(label);
    Authored a = authored_of(label, ROLE_CARD_TITLE_LABEL_FALLBACK_RECT,
                             ROLE_CARD_TITLE_FALLBACK_FONT_SIZE, ROLE_CARD_TITLE_FALLBACK_OUTLINE);
    Rect2 r = role_template_scaled_rect_from_base(a.rect.position, a.rect.size, a.base, preview);
    int outline = role_template_scaled_outline_size_from_base(a.outline, a.base, preview);
    int font = role_template_scaled_font_size_from_base(a.font, a.base, preview);
    // The minimum scales with the card too: on a 250 x 230 preview of a 500 x 460 base, 30 becomes
    // 15. Left at 30 it would exceed the starting size, 50 scaled to 25, and the title would never
    // shrink.
    int minimum =
        role_template_scaled_font_size_from_base(ROLE_CARD_TITLE_MIN_FONT_SIZE, a.base, preview);
    FontRef f = ui_font();
    std::string text = label->get_text();
    font = role_card_title_font_size(font, minimum, outline, r.size.x, [&](int size) {
        return f ? f->string_width(text, size) : static_cast<float>(text.size() * size);
    });
    apply_label_rect(label, r);
    label->set_ellipsis(false);
    label->add_theme_font_size_override("font_size", font);
    label->add_theme_color_override("font_color", card_hex(ROLE_CARD_TITLE_COLOR));
    label->add_theme_color_override("font_outline_color", card_hex(ROLE_CARD_TITLE_OUTLINE_COLOR));
    label->add_theme_constant_override("outline_size", outline);
}

// Returns the preview size it scaled to, so the caller can scale the outline, untouched here, by
// the same ratio. Unlike the title, the realm text is not measured: its font depends on the sizes
// alone.
Vector2 apply_role_card_realm_label_layout(Label* label) {
    if (!label) return ROLE_CARD_SIZE;
    Vector2 preview = role_template_preview_size_for_label(label);
    Authored a =
        authored_of(label, ROLE_CARD_REALM_LABEL_FALLBACK_RECT, ROLE_CARD_REALM_FALLBACK_FONT_SIZE,
                    ROLE_CARD_REALM_LABEL_FALLBACK_OUTLINE_SIZE);
    Rect2 r = role_template_scaled_rect_from_base(a.rect.position, a.rect.size, a.base, preview);
    apply_label_rect(label, r);
    label->set_ellipsis(false);
    label->add_theme_font_size_override(
        "font_size", role_template_scaled_font_size_from_base(a.font, a.base, preview));
    return preview;
}

void apply_role_card_realm_label(Label* label, const Dict& person) {
    if (!label) return;
    // Comes before the outline override below: its first run records the label's authored outline,
    // and reading after the override would record the scaled one instead.
    Vector2 preview = apply_role_card_realm_label_layout(label);
    // Kept for apply_main_map_role_card_text_antialiasing, which scales the outline again from
    // this 12 and not from the authored value.
    label->set_meta("role_template_runtime_realm_outline_size", ROLE_CARD_REALM_OUTLINE_SIZE);
    Vector2 base = meta_vec(label, "role_template_authored_base_size", ROLE_CARD_SIZE);
    label->set_text(role_card_realm_text(person));
    label->add_theme_color_override("font_color", card_hex(ROLE_CARD_REALM_COLOR));
    label->add_theme_color_override("font_outline_color", card_hex(ROLE_CARD_REALM_OUTLINE_COLOR));
    label->add_theme_constant_override(
        "outline_size",
        role_template_scaled_outline_size_from_base(ROLE_CARD_REALM_OUTLINE_SIZE, base, preview));
}

void normalize_static_role_template_card(Control* card) {
    if (!card) return;
    card->set_meta("skip_wuxia_impact", true);
    walk_tree(card, [](Node* n) {
        Control* c = n->as_control();
        if (!c) return;
        if (auto* b = dynamic_cast<BaseButton*>(c)) {
            b->focus_mode = FocusMode::None;
            if (ButtonImpactEffect* impact = button_impact(b)) {
                // The impact's transform is undone before the effect is detached, so a button
                // caught in mid-press does not stay deformed.
                impact->reset_impact_transform();
                detach_and_free_deferred(impact);
            }
        }
        c->mouse_filter = MouseFilter::Ignore;
        c->pivot_offset = {0, 0};
    });
    WeakRef<Control> weak = card->weak_ref<Control>();
    // A second, deferred pass sets mouse handling and pivots again, in case code that runs after
    // this call has changed them. The reference is weak because the card may be freed before the
    // pass runs.
    card->call_deferred([weak] {
        walk_tree(weak.get(), [](Node* n) {
            if (Control* c = n->as_control()) {
                c->mouse_filter = MouseFilter::Ignore;
                c->pivot_offset = {0, 0};
            }
        });
    });
}

std::unique_ptr<Control> make_character_template_preview(SettlementHost& host, const Dict& person,
                                                         Vector2 size, const std::string& role_text,
                                                         bool show_background, bool show_realm,
                                                         bool /*show_name_frame*/,
                                                         bool show_name_text, float multiplier,
                                                         bool readable_text) {
    auto holder = std::make_unique<Control>("CharacterTemplatePreview");
    holder->set_anchors_preset(LayoutPreset::TopLeft);
    holder->set_position({0, 0});
    holder->set_size(size);
    holder->set_custom_minimum_size(size);
    holder->mouse_filter = MouseFilter::Ignore;
    std::unique_ptr<Control> card;
    LayoutResult made = instance_layout(MAIN_ROLE_CARD_SCENE_PATH);
    // The layout's root passes to `card` only when it is a control; otherwise a shell built in
    // code stands in. The next check adds `CharacterPreview` if needed, since the portrait step
    // gives up without it.
    if (made.ok && made.root && made.root->as_control())
        card.reset(made.root.release()->as_control());
    else
        card = make_node_card_shell();
    if (!card->get_node("CharacterPreview")) {
        auto preview = std::make_unique<Control>("CharacterPreview");
        preview->set_size(ROLE_CARD_SIZE);
        card->add_child(std::move(preview));
    }
    Control* raw = card.get();
    populate_role_card_scene(host, raw, person.get_string("name", "无名"), role_text, "", true,
                             person, false);
    apply_role_template_visibility_options(raw, show_background, show_realm, show_realm, false,
                                           show_name_text);
    // Placement comes after the visibility options, as the art's bounds count visible pictures
    // only, and before the readable text, which divides by the card's scale.
    place_scaled_role_card_in_holder(raw, size, multiplier);
    if (readable_text)
        keep_preview_text_readable(raw, role_text, person.get_string("name", "无名"));
    normalize_static_role_template_card(raw);
    holder->add_child(std::move(card));
    return holder;
}

std::unique_ptr<Control> make_portrait_card(SettlementHost& host, const Dict& person, Vector2 size,
                                            float multiplier) {
    // Passes no role text and switches the realm and name off while the background stays on.
    return make_character_template_preview(host, person, size, {}, true, false, false, false,
                                           multiplier);
}

std::unique_ptr<Control> make_choice_portrait_card(SettlementHost& host, const Dict& person,
                                                   Vector2 size, float multiplier) {
    return make_character_template_preview(host, person, size, {}, true, false, false, false,
                                           multiplier);
}

void hide_dialog_nodes(Node* root, const std::vector<std::string>& paths) {
    if (!root) return;
    for (const std::string& p : paths)
        if (auto* c = root->get_node_as<Control>(p)) c->hide();
}

Control* add_dialog_character_template(SettlementHost& host, Control* dialog,
                                       const std::string& node_name, const Dict& person, Rect2 rect,
                                       const std::string& role_text, bool show_background,
                                       bool show_realm, bool show_name_frame, bool show_name_text,
                                       float multiplier) {
    if (!dialog) return nullptr;
    auto make_card = [&](Vector2 size) {
        std::unique_ptr<Control> card = make_node_card(host, person.get_string("name"), role_text,
                                                       "", true, person, true, false);
        card->set_name("RoleCardPreview");
        apply_role_template_visibility_options(card.get(), show_background, show_realm, show_realm,
                                               show_name_frame, show_name_text);
        place_scaled_role_card_in_holder(card.get(), size, multiplier);
        normalize_static_role_template_card(card.get());
        return card;
    };
    // A holder of this name is refilled, not replaced, so repeated calls keep one node and earlier
    // pointers to it stay valid.
    if (auto* holder = dialog->get_node_as<Control>(node_name)) {
        set_top_left_control_rect(holder, rect.position, rect.size);
        holder->show();
        holder->clip_contents = false;
        holder->mouse_filter = MouseFilter::Ignore;
        Control* card = holder->find_child_as<Control>("RoleCardPreview");
        if (!card) card = holder->find_child_as<Control>("RoleCard");
        if (card) {
            // Position, size, minimum and scale are taken before the refill and put back after it,
            // so the card stays as it was first fitted. `multiplier` therefore counts only when a
            // card is made.
            Vector2 pos = card->get_position();
            Vector2 size = card->get_size();
            if (size.x <= 0 || size.y <= 0) size = role_template_base_size(card);
            Vector2 min = card->custom_minimum_size();
            Vector2 scale = card->get_scale();
            populate_role_card_scene(host, card, person.get_string("name"), role_text, "", true,
                                     person, false);
            apply_role_template_visibility_options(card, show_background, show_realm, show_realm,
                                                   show_name_frame, show_name_text);
            walk_tree(card, [](Node* n) {
                if (Control* c = n->as_control()) c->mouse_filter = MouseFilter::Ignore;
            });
            set_top_left_control_rect(card, pos, size);
            card->set_custom_minimum_size(min);
            card->set_scale(scale);
            normalize_static_role_template_card(card);
            card->show();
            return holder;
        }
        while (holder->get_child_count() > 0) detach_and_free_deferred(holder->get_child(0));
        holder->add_child(make_card(holder->get_size()));
        return holder;
    }
    auto holder = std::make_unique<Control>(node_name);
    holder->set_rect(rect);
    holder->mouse_filter = MouseFilter::Ignore;
    holder->add_child(make_card(rect.size));
    return dialog->add_child(std::move(holder));
}

namespace {

struct MainCardMeasures {
    bool known = false;
    Vector2 base = ROLE_CARD_SIZE;
    float inset = -1.0f;
};

// The inset the chart's connectors use: measured once, then the last placed card's.
float& main_card_inset() {
    // A negative value means not measured yet; it does not come back later, as both writers store
    // 0 or more.
    static float inset = -1.0f;
    return inset;
}

MainCardMeasures& main_card_measures() {
    static MainCardMeasures m;
    if (!m.known) {
        // Marked known before the attempt, so a layout that fails is not tried again: the base
        // stays 500 x 460 and the inset becomes 0.
        m.known = true;
        LayoutResult made = instance_layout(MAIN_ROLE_CARD_SCENE_PATH);
        if (made.ok && made.root && made.root->as_control()) {
            // The card lives only until this block's end; just its numbers are kept. With a 460
            // high base and art 400 high, the inset is (299 - 260) / 2 = 19.5.
            Control* card = made.root->as_control();
            m.base = role_template_base_size(card);
            Rect2 b = role_template_visible_bounds(card);
            m.inset = main_map_card_vertical_inset(m.base.y * MAIN_MAP_ROLE_CARD_SCALE,
                                                   b.size.y * MAIN_MAP_ROLE_CARD_SCALE);
        } else {
            m.inset = 0.0f;
        }
    }
    return m;
}

}  // namespace

Vector2 main_role_template_base_size() {
    return main_card_measures().base;
}
float main_map_role_card_vertical_inset() {
    float& inset = main_card_inset();
    if (inset < 0) inset = main_card_measures().inset;
    return inset;
}
void remember_main_map_role_card_vertical_inset(float inset) {
    main_card_inset() = std::max(0.0f, inset);
}
Vector2 main_map_role_card_visual_size() {
    return main_role_template_base_size() * MAIN_MAP_ROLE_CARD_SCALE;
}

void apply_main_map_role_card_text_antialiasing(Control* card) {
    if (!card) return;
    if (auto* title = card->get_node_as<Label>("CharacterPreview/RoleLabel"))
        apply_role_card_title_label_layout(title);
    if (auto* realm = card->get_node_as<Label>("CharacterPreview/LevelBadge")) {
        Vector2 preview = apply_role_card_realm_label_layout(realm);
        // A label without an outline stays without one. Otherwise the size kept by
        // apply_role_card_realm_label goes first, then the authored one, then 5: on a 325 x 299
        // preview of a 500 x 460 base, 12 gives 7.8, rounded to 8.
        if (realm->get_theme_constant("outline_size", 0) > 0) {
            int authored = static_cast<int>(
                realm
                    ->get_meta("role_template_runtime_realm_outline_size",
                               realm->get_meta("role_template_authored_outline_size",
                                               ROLE_CARD_REALM_LABEL_FALLBACK_OUTLINE_SIZE))
                    .as_int());
            Vector2 base = meta_vec(realm, "role_template_authored_base_size", ROLE_CARD_SIZE);
            realm->add_theme_constant_override(
                "outline_size",
                role_template_scaled_outline_size_from_base(authored, base, preview));
        }
    }
}

std::unique_ptr<Control> make_person_placeholder_card(const Dict& person, Vector2 size) {
    PlaceholderCardMetrics m = placeholder_card_metrics(size);
    auto holder = std::make_unique<Control>("PersonPlaceholderCard");
    holder->set_size(size);
    holder->mouse_filter = MouseFilter::Ignore;
    auto panel = std::make_unique<Panel>();
    panel->set_name("Panel");
    panel->set_rect({{0, 0}, size});
    panel->add_theme_stylebox_override("panel",
                                       make_style(card_hex("#f4ead6"), card_hex("#8f7a53"), 2, 10));
    holder->add_child(std::move(panel));
    Color c = Color::from_html(person.get_string("portrait_color", "#9fc9ff").c_str(),
                               card_hex("#9fc9ff"));
    auto emblem = std::make_unique<Panel>();
    emblem->set_name("Emblem");
    emblem->set_rect({m.emblem_position, {m.emblem_side, m.emblem_side}});
    // Half the side as corner radius makes the emblem a circle, and the initial below gets the
    // same rectangle so that it sits in the middle.
    emblem->add_theme_stylebox_override("panel",
                                        make_style(c.with_alpha(0.2f), c, 2, m.emblem_corner));
    holder->add_child(std::move(emblem));
    // The default covers a missing name and the next test an empty one; the first byte is read
    // below, so the name must not be empty.
    std::string name = person.get_string("name", "无名");
    if (name.empty()) name = "无名";
    size_t first_len = 1;
    // In UTF-8 the lead byte tells the character's length: 无 starts with 0xE6 and takes 3 bytes, a
    // plain Latin letter takes 1. Cutting after one byte would split a Chinese character.
    unsigned char lead = static_cast<unsigned char>(name[0]);
    if (lead >= 0xF0)
        first_len = 4;
    else if (lead >= 0xE0)
        first_len = 3;
    else if (lead >= 0xC0)
        first_len = 2;
    auto initial = make_label(name.substr(0, first_len), m.initial_font, HAlign::Center);
    initial->set_name("Initial");
    initial->vertical_alignment = VAlign::Center;
    initial->set_rect({m.emblem_position, {m.emblem_side, m.emblem_side}});
    initial->add_theme_color_override("font_color", c);
    holder->add_child(std::move(initial));
    auto name_label = make_label(name, m.name_font, HAlign::Center);
    name_label->set_name("Name");
    name_label->set_rect(m.name_rect);
    name_label->add_theme_color_override("font_color", card_hex("#214d3f"));
    holder->add_child(std::move(name_label));
    // Shows the stored `jianghu_level` as it is, not the line worked out by role_card_realm_text.
    auto realm = make_label(person.get_string("jianghu_level"), m.realm_font, HAlign::Center);
    realm->set_name("Realm");
    realm->set_rect(m.realm_rect);
    realm->add_theme_color_override("font_color", card_hex("#6b5531"));
    holder->add_child(std::move(realm));
    return holder;
}

}  // namespace veltmar::ui
