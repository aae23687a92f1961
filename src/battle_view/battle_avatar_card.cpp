/*
 * Builds the fighter cards that stand on the battle field and keeps them legible, measurable and
 * in step with the fight. A card is a holder whose first child is the role template, and almost
 * everything here finds its labels through that child. State travels as metadata on the holder and
 * its labels: the anchor, the rest position, the defeated flag, the full texts and the labels'
 * laid-out sizes. The builder writes the first of these; text fitting, defeat styling and the hit
 * shake read and extend them later, so their keys must agree.
 */
#include "battle_view/battle_avatar_card.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "battle_view/battle_bar.h"
#include "battle_view/damage_digit_rules.h"
#include "battle_view/formation_battle_field_rules.h"
#include "engine/effects/canvas_effects.h"
#include "engine/layout.h"
#include "engine/render/font.h"
#include "ui/role_card_placement.h"
#include "ui/role_card_rules.h"
#include "ui/role_card_scene.h"
#include "ui/text_contrast.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

#include <unordered_map>

namespace veltmar::battle_view {

namespace {

const char* const BOSS_SHEETS[3] = {"美术素材/UI控件/秘境地图/秘境怪物1.png",
                                    "美术素材/UI控件/秘境地图/秘境怪物2.png",
                                    "美术素材/UI控件/秘境地图/秘境怪物3.png"};

// Metadata that is missing or isn't an array yields the fallback, so callers needn't check whether
// a point was ever stored.
Vector2 meta_point(const Node* n, const char* key, Vector2 fallback) {
    Value v = n->get_meta(key);
    if (v.is_array()) return record_point(v, fallback);
    return fallback;
}

void set_meta_point(Node* n, const char* key, Vector2 p) {
    n->set_meta(key, point_record(p));
}

// The bounds are in the template's own units, before its scale in the holder. Stored ones win if
// they hold at least four numbers; otherwise the template is measured on the spot.
Rect2 stored_visible_bounds(Control* card) {
    Value v = card->get_meta("visible_bounds");
    if (v.is_array() && v.as_array().size() >= 4) {
        Array a = v.as_array();
        return Rect2(static_cast<float>(a.get_float(0)), static_cast<float>(a.get_float(1)),
                     static_cast<float>(a.get_float(2)), static_cast<float>(a.get_float(3)));
    }
    return ui::role_template_visible_bounds(card);
}

}  // namespace

// Fills the boss layout from the fighter record. If the layout can't be instanced or its root
// isn't a control, the ordinary character preview stands in, so a card is still returned. The
// parts are looked up one by one, and a layout that lacks one simply goes without it.
std::unique_ptr<Control> make_xuhai_boss_template_preview(ui::SettlementHost& host,
                                                          const Dict& fighter, Vector2 size) {
    LayoutResult made = instance_layout(XUHAI_BOSS_ROLE_CARD_SCENE);
    if (!made.ok || !made.root || !made.root->as_control())
        return ui::make_character_template_preview(host, fighter, size, "", true, true, true, true,
                                                   1.0f, false);
    auto holder = std::make_unique<Control>("CharacterTemplatePreview");
    holder->set_size(size);
    holder->set_custom_minimum_size(size);
    holder->mouse_filter = MouseFilter::Ignore;
    // Ownership moves from the layout result to the card. The check above has already shown that
    // the root converts to a control, so releasing it here can't lose the node.
    std::unique_ptr<Control> card(made.root.release()->as_control());
    if (auto* preview = card->get_node_as<Control>("CharacterPreview"))
        preview->clip_contents = false;
    if (auto* avatar = card->get_node_as<TextureRect>("CharacterPreview/AvatarMask")) {
        avatar->set_texture(xuhai_boss_art_texture(fighter.get_int("boss_art_index", 0)));
        avatar->clip_contents = false;
        avatar->set_z_index(1);
    }
    if (auto* tag = card->get_node_as<TextureRect>("CharacterPreview/RealmTag")) {
        // Badges are numbered from 1 while the level index starts at 0: index 0 takes badge 1, and
        // index 7 or above takes badge 8.
        int64_t realm = std::clamp<int64_t>(fighter.get_int("jianghu_level_index", 0) + 1, 1, 8);
        tag->set_texture(ui::ui_texture("realm_badge_" + std::to_string(realm)));
        tag->set_z_index(2);
    }
    if (auto* name = card->get_node_as<Label>("CharacterPreview/RoleLabel")) {
        name->set_text(fighter.get_string("name", "沧溟兽王"));
        name->set_z_index(3);
    }
    if (auto* realm = card->get_node_as<Label>("CharacterPreview/LevelBadge")) {
        ui::apply_role_card_realm_label(realm, fighter);
        realm->set_z_index(3);
    }
    ui::place_scaled_role_card_in_holder(card.get(), size);
    ui::normalize_static_role_template_card(card.get());
    holder->add_child(std::move(card));
    // Must follow add_child, because the fitting finds the template as the holder's first child
    // and would return early on an empty holder.
    fit_xuhai_boss_realm_label(holder.get());
    return holder;
}

namespace {

void style_identity_text(Control* holder) {
    Control* card = battle_role_template_card(holder);
    if (!card) return;
    if (auto* name = card->get_node_as<Label>("CharacterPreview/RoleLabel")) {
        name->add_theme_color_override("font_color", ROLE_TEXT_COLOR);
        // Adds to whatever rim the label has now, so a second call on the same card would thicken
        // it again.
        int outline = name->get_theme_constant("outline_size", 0);
        name->add_theme_constant_override("outline_size", outline + ROLE_TEXT_OUTLINE_EXTRA);
    }
}

}  // namespace

// Shrinks the realm text until it fits 82 percent of the badge's visible width, and centres the
// label across the badge without changing its height or vertical place. For a badge showing 100
// units the label gets 82, starting 9 units in.
void fit_xuhai_boss_realm_label(Control* holder) {
    Control* tpl = battle_role_template_card(holder);
    if (!tpl) return;
    auto* label = tpl->get_node_as<Label>("CharacterPreview/LevelBadge");
    auto* badge = tpl->get_node_as<TextureRect>("CharacterPreview/RealmTag");
    if (!label || !badge) return;
    Rect2 bounds = ui::texture_rect_visible_bounds(badge);
    bounds.position += badge->get_position();
    float width = bounds.size.x * 0.82f;
    // A minimum width could hold the label wider than the badge allows, and clipping or an
    // ellipsis would hide letters where the font should shrink instead.
    label->set_custom_minimum_size({});
    label->clip_text = false;
    label->set_ellipsis(false);
    label->set_position(
        {bounds.position.x + (bounds.size.x - width) / 2.0f, label->get_position().y});
    label->set_size({width, label->get_size().y});
    int outline = label->get_theme_constant("outline_size", 0);
    // The loop has no condition of its own; it ends when the text, its rim on both sides and 2
    // units of slack fit, or at size 1. With a width of 82 and a rim of 4, the text may take 72.
    for (int size = std::max(1, label->get_theme_font_size());; --size) {
        label->add_theme_font_size_override("font_size", size);
        float w = text_width(label->get_text(), label->text_style());
        if (size <= 1 || w + 2.0f * outline + 2.0f <= width) break;
    }
}

namespace {

// On-canvas glyph size the seat cards' name and HP figures keep at any zoom; the card
// itself is a portrait drawn small, so its own lettering would shrink past reading.
constexpr float READABLE_CARD_TEXT = 22.0f;
// On-canvas width of the dark rim around those words.
constexpr float READABLE_CARD_RIM = 3.0f;

// Takes the shorter of the two transformed axes, so under uneven scaling the text is sized for the
// tighter one. A card collapsed on either axis gives 0, which callers must test before dividing.
float drawn_scale(const Control* c) {
    Transform2D t = c->get_global_transform();
    return std::min(std::hypot(t.x.x, t.x.y), std::hypot(t.y.x, t.y.y));
}

// Centred where laid out; Below hangs from an edge in the heavy brush face (the name and
// realm under the card); Under hangs from an edge in the label's own face (the HP figure
// under its bar, which it would hide grown over it).
enum class Place { Centred, Below, Under };

// The widest line of `text` in `style`.
float widest_line(const std::string& text, const TextStyle& style) {
    float widest = 0.0f;
    size_t from = 0;
    while (from <= text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        widest = std::max(widest, text_width(text.substr(from, end - from), style));
        from = end + 1;
    }
    return widest;
}

// The size and rim `label` was laid out at, before grow_label grew it.
int base_size(Label* label) {
    // Slots 4 and 5 of this array, size and rim, follow the rectangle's four numbers as grow_label
    // stores them. Until that has happened, the label's current theme values are still the
    // laid-out ones.
    return label->has_meta("readable_base")
               ? static_cast<int>(label->get_meta("readable_base").as_array().get_int(4))
               : label->get_theme_font_size();
}
int base_outline(Label* label) {
    return label->has_meta("readable_base")
               ? static_cast<int>(label->get_meta("readable_base").as_array().get_int(5))
               : label->get_theme_constant("outline_size", 0);
}

// The size grow_label gives `label` (its laid-out size where that already reads).
int readable_size(Label* label) {
    float s = drawn_scale(label);
    if (s <= 0.0f) return base_size(label);
    // At a drawn scale of 0.5 the label needs 22 / 0.5 = 44 units; one laid out at 30 grows to 44,
    // while one laid out at 50 stays at 50.
    return std::max(base_size(label), static_cast<int>(std::ceil(READABLE_CARD_TEXT / s)));
}

// Light words on the field's paint read by their strokes inside a dark rim. Grown, they keep
// a rim as heavy on screen as the HP figure's, not the card's own hairline drawn small; the
// name and realm under the card take the heavy brush face, whose strokes stay light there.
int grown_outline(Label* label) {
    float s = drawn_scale(label);
    int base = base_outline(label);
    // A label laid out without a rim doesn't gain one. Otherwise a scale of 0.5 asks for at least
    // 3 / 0.5 = 6 units.
    if (base <= 0 || s <= 0.0f) return base;
    return std::max(base, static_cast<int>(std::ceil(READABLE_CARD_RIM / s)));
}

// Grows `label` to READABLE_CARD_TEXT on the canvas, centred where it was laid out, or with
// Below hanging from `edge` (in its parent), clear of the portrait.
void grow_label(Label* label, float edge, Place place) {
    float s = drawn_scale(label);
    if (s <= 0.0f) return;
    // Recorded once, before the first change. Later calls start from this record and not from the
    // label's present state, so repeated zooming neither piles up growth nor drifts the centre.
    if (!label->has_meta("readable_base")) {
        Rect2 r = label->get_rect();
        label->set_meta("readable_base", Array{r.position.x, r.position.y, r.size.x, r.size.y,
                                               label->get_theme_font_size(),
                                               label->get_theme_constant("outline_size", 0)});
    }
    Array b = label->get_meta("readable_base").as_array();
    Rect2 base(static_cast<float>(b.get_float(0)), static_cast<float>(b.get_float(1)),
               static_cast<float>(b.get_float(2)), static_cast<float>(b.get_float(3)));
    int size = readable_size(label);
    // Nothing is laid out again while size, edge and text are unchanged. The size is a rounded-up
    // whole number, so small zoom movements often end here.
    if (label->get_meta("readable_size", 0).as_int() == size &&
        label->get_meta("readable_edge", 0.0).as_float() == edge &&
        label->get_meta("readable_text", "").str() == label->get_text())
        return;
    label->set_meta("readable_edge", edge);
    label->set_meta("readable_text", label->get_text());
    label->set_meta("readable_size", size);
    label->add_theme_font_size_override("font_size", size);
    // Every override below is set for both outcomes, so a label that was grown earlier gets its
    // own rim and face back when the camera comes close.
    const bool grown = size != base_size(label);
    label->add_theme_constant_override("outline_size",
                                       grown ? grown_outline(label) : base_outline(label));
    if (place == Place::Below)
        label->add_theme_font_override("font", grown ? ui::heavy_font() : nullptr);
    if (!grown) {
        // Readable where it was laid out (a close camera, the duel's large cards): left there.
        label->set_position(base.position);
        label->set_size(base.size);
        return;
    }
    label->set_custom_minimum_size({});
    label->clip_text = false;
    label->set_ellipsis(false);
    int outline = label->get_theme_constant("outline_size", 0);
    const std::string text = label->get_text();
    const auto lines = static_cast<float>(1 + std::count(text.begin(), text.end(), '\n'));
    // Never narrower than the laid-out box; otherwise the widest line plus the rim on both sides
    // and 4 units of slack.
    float w = std::max(base.size.x, widest_line(text, label->text_style()) +
                                        2.0f * static_cast<float>(outline) + 4.0f);
    // The lines of a broken figure stand close, as one figure's.
    label->add_theme_constant_override("line_spacing",
                                       lines > 1 ? -static_cast<int>(std::lround(size * 0.3f)) : 0);
    // Several lines are measured by the label itself, which is why font, rim and line spacing are
    // set first. A single line gets 1.3 times its size: 57.2 units at size 44.
    float h = std::max(base.size.y,
                       lines > 1 ? label->get_minimum_size().y : static_cast<float>(size) * 1.3f);
    float cx = base.position.x + base.size.x / 2.0f;
    // A centred label grows evenly up and down from its old middle; the other two places start at
    // the edge and reach downwards.
    float y = place == Place::Centred ? base.position.y + (base.size.y - h) / 2.0f : edge;
    label->set_position({cx - w / 2.0f, y});
    label->set_size({w, h});
}

// The width `text` takes in `label` grown to `size` (as grow_label will draw it).
float width_at(Label* label, const std::string& text, int size, Place place) {
    // Works on a copy of the style, so a text can be tried at a size without touching the label.
    TextStyle style = label->text_style();
    style.size = size;
    style.outline_size = grown_outline(label);
    if (place == Place::Below) style.font = ui::heavy_font();
    return widest_line(text, style) + 2.0f * static_cast<float>(style.outline_size);
}

// Neighbouring seats stand about 1.4 card widths apart: grown words wider than this would run
// into the next card's, so they give up what matters least — the title its post, the realm
// its step — and the HP figure, which keeps all of "now/max", breaks before its maximum.
constexpr float NEIGHBOUR_ROOM = 1.35f;

// Chooses what each label says, before grow_label decides how big it is drawn. Each full text is
// kept in metadata, so a shortened one returns as soon as there is room. The HP figure goes first,
// because breaking it in two empties the realm label.
void fit_grown_words(Control* holder, Control* tpl, Label* value, Label* title, Label* realm) {
    float room = holder->get_meta("battle_lone_seat").as_bool()
                     ? std::numeric_limits<float>::infinity()
                     : stored_visible_bounds(tpl).size.x * drawn_scale(tpl) * NEIGHBOUR_ROOM;
    // The room is in canvas units and each label measures in its own. Bounds 200 wide drawn at 0.5
    // leave 200 * 0.5 * 1.35 = 135 on the canvas, or 270 units for a label drawn at the same
    // scale. A lone seat has no limit.
    auto room_of = [&](Label* l) {
        float s = drawn_scale(l);
        return s > 0.0f ? room / s : 0.0f;
    };
    bool hp_broken = false;
    if (value) {
        // The bar writes "now/max" at each change; the whole figure is kept to come back to.
        std::string shown = value->get_text();
        // Takes out the break an earlier call put in, so that "1200", newline, "/3400" reads as
        // "1200/3400" again. A text without a slash doesn't replace the stored figure.
        std::erase(shown, '\n');
        if (shown.find('/') != std::string::npos) value->set_meta("battle_hp_text", shown);
        std::string full = value->get_meta("battle_hp_text", shown).str();
        size_t slash = full.find('/');
        int size = readable_size(value);
        // Breaks only a figure that has really grown; at its laid-out size it is left whole even
        // if it is wide.
        bool crowded = slash != std::string::npos && size > base_size(value) &&
                       width_at(value, full, size, Place::Under) > room_of(value);
        value->set_text(crowded ? full.substr(0, slash) + "\n" + full.substr(slash) : full);
        hp_broken = crowded;
    }
    if (realm) {
        // The realm gives up its step and keeps its stage (筑基后期 -> 筑基); under an HP
        // figure on two lines it gives up its words, and the tag's colour tells it.
        if (!realm->has_meta("battle_realm_text") ||
            (!realm->get_text().empty() &&
             realm->get_text() != realm->get_meta("battle_realm_short", "").str()))
            realm->set_meta("battle_realm_text", realm->get_text());
        std::string full = realm->get_meta("battle_realm_text").str();
        // Walks over two UTF-8 characters, not two bytes: bytes of the form 10xxxxxx continue a
        // character and are passed over. For 筑基后期 the cut falls after 6 bytes, leaving 筑基. A
        // shorter text is kept whole.
        size_t cut = 0;
        for (int glyphs = 0; cut < full.size() && glyphs < 2; ++glyphs) {
            ++cut;
            while (cut < full.size() && (static_cast<unsigned char>(full[cut]) & 0xC0) == 0x80)
                ++cut;
        }
        std::string stage = full.substr(0, cut);
        realm->set_meta("battle_realm_short", stage);
        int size = readable_size(realm);
        bool crowded =
            size > base_size(realm) && width_at(realm, full, size, Place::Below) > room_of(realm);
        realm->set_text(hp_broken ? std::string() : crowded ? stage : full);
    }
    // The name parts are stored for ordinary cards only, so a boss card's title keeps the text it
    // was built with.
    if (title && holder->has_meta("battle_name")) {
        std::string post = holder->get_meta("battle_post", "").str();
        std::string name = holder->get_meta("battle_name").str();
        // A grown title goes through the shortening helper, which measures candidates with
        // width_at in the heavy face they will be drawn in. Otherwise the full title is restored.
        int size = readable_size(title);
        if (size > base_size(title))
            title->set_text(ui::readable_role_title(post, name, 0, size, room_of(title),
                                                    [&](const std::string& text, int at) {
                                                        return width_at(title, text, at,
                                                                        Place::Below);
                                                    })
                                .text);
        else
            title->set_text(ui::role_card_title_text(post, name));
    }
}

}  // namespace

// Refits a card's words to its current drawn scale; the result goes stale when the scale or a text
// changes, so it has to be called again then. Texts are chosen first, since their length sets the
// label sizes, and then the labels are placed from top to bottom, each one starting where the one
// above ended.
void keep_battle_card_text_readable(Control* holder) {
    Control* tpl = battle_role_template_card(holder);
    auto* preview = tpl ? tpl->get_node_as<Control>("CharacterPreview") : nullptr;
    if (!preview) return;
    auto* value = holder->get_node_as<Label>("RoleHpBar/ValueLabel");
    fit_grown_words(holder, tpl, value, tpl->get_node_as<Label>("CharacterPreview/RoleLabel"),
                    tpl->get_node_as<Label>("CharacterPreview/LevelBadge"));
    // Grown, the figure hangs under its bar, whose fill it would hide.
    if (value)
        if (auto* bar = to_control(value->get_parent()))
            grow_label(value, bar->get_size().y, Place::Under);
    // Grown words cannot stay inside the card's frames: they hang under it, the HP figure
    // first, then the name, then the realm, clear of the team bars above the cards.
    Rect2 card = stored_visible_bounds(tpl);
    // The name and realm are children of the preview, so the card's lower edge is converted from
    // template to preview units by taking off the preview's own offset.
    float below = card.position.y + card.size.y - preview->get_position().y;
    auto bottom_in_preview = [&](Label* l) {
        // The HP figure belongs to the bar and not to the preview, so its lower edge goes out to
        // the canvas and back in through the preview's inverse transform.
        Vector2 p = l->get_global_transform().xform(Vector2(0, l->get_size().y));
        return preview->get_global_transform().affine_inverse().xform(p).y;
    };
    if (value && value->is_visible_in_tree()) below = std::max(below, bottom_in_preview(value));
    for (const char* path : {"CharacterPreview/RoleLabel", "CharacterPreview/LevelBadge"}) {
        auto* label = tpl->get_node_as<Label>(path);
        if (!label || !label->is_visible() || label->get_text().empty()) continue;
        label->set_z_index(60);
        grow_label(label, below, Place::Below);
        // A label left at its laid-out size still sits in its old place on the card and takes no
        // room below it.
        if (label->get_theme_font_size() != base_size(label))
            below = label->get_position().y + label->get_size().y;
    }
    // A boss card's realm words sit in its badge (other cards hold their HP bar over it):
    // grown and hanging under the card, they would leave the badge an empty plate.
    auto* realm = tpl->get_node_as<Label>("CharacterPreview/LevelBadge");
    if (auto* badge = tpl->get_node_as<Control>("CharacterPreview/RealmTag"); badge && !value)
        badge->set_visible(!realm || !realm->is_visible() ||
                           realm->get_theme_font_size() == base_size(realm));
}

// Relies on the template being the first child. Anything else added to the holder, such as the HP
// bar, has to come after it.
Control* battle_role_template_card(Control* holder) {
    if (!holder || holder->get_child_count() == 0) return nullptr;
    return to_control(holder->get_child(0));
}

TextureRef xuhai_boss_art_texture(int64_t art_index) {
    // The sheet must be known before its size is. A throwaway size is enough to learn which sheet
    // the index falls on; the cell is then worked out again from the real dimensions.
    BossArtCell probe = xuhai_boss_art_cell(art_index, {2, 2});
    TextureRef sheet = ui::load_ui_image(BOSS_SHEETS[probe.sheet]);
    if (!sheet) return nullptr;
    BossArtCell cell = xuhai_boss_art_cell(art_index, sheet->size());
    Rect2i r{static_cast<int>(cell.region.position.x), static_cast<int>(cell.region.position.y),
             static_cast<int>(cell.region.size.x), static_cast<int>(cell.region.size.y)};
    return texture_crop(sheet, r, sheet->name() + "#boss");
}

// Assembles a seat's card, boss or ordinary, and gives it its starting metadata. The size is set
// before the anchor is measured, and the HP bar goes in last, behind the template in the child
// list. Boss cards get no bar here, which is also how the text fitting tells when to hide their
// badge.
std::unique_ptr<Control> make_formation_avatar_card(ui::SettlementHost& host, const Dict& fighter,
                                                    bool first_card, bool enemy,
                                                    Vector2 main_card_size) {
    (void)enemy;
    Vector2 size = formation_avatar_card_size(fighter, first_card, main_card_size);
    bool boss = fighter.get_bool("xuhai_boss", false);
    std::unique_ptr<Control> holder =
        boss ? make_xuhai_boss_template_preview(host, fighter, size)
             : ui::make_character_template_preview(host, fighter, size,
                                                   fighter.get_string("member_post", ""), true,
                                                   true, false, true, 1.0f, false);
    holder->set_name(first_card ? "FormationRoleCardCenter" : "FormationRoleCard");
    if (!boss) {
        // The title's parts, so that grown words can drop the post where seats crowd.
        holder->set_meta("battle_post", fighter.get_string("member_post", ""));
        holder->set_meta("battle_name", fighter.get_string("name", "无名"));
    }
    holder->set_size(size);
    holder->set_custom_minimum_size(size);
    style_identity_text(holder.get());
    holder->mouse_filter = MouseFilter::Ignore;
    // Reaches the whole tree below the holder, so no label or picture inside the card catches the
    // pointer in its place.
    ui::set_control_tree_mouse_filter(holder.get(), MouseFilter::Ignore);
    holder->set_z_index(first_card ? FIRST_CARD_Z : CARD_Z);
    // A snapshot in holder units, read later by the hit animation and the layer lookup. Moving the
    // card leaves it valid; resizing or rescaling the template doesn't.
    set_meta_point(holder.get(), "avatar_anchor", formation_avatar_visible_anchor(holder.get()));
    holder->modulate = Color(1, 1, 1, 1);
    bool alive = fighter.get_bool("alive", true);
    holder->set_meta("battle_was_alive", alive);
    // Records the state without styling the card. The battle_defeated_applied mark is left unset,
    // so the first call to set_battle_role_card_defeated does its full work even when the flag
    // already matches.
    holder->set_meta("battle_defeated", !alive);
    if (!boss) add_battle_role_hp_bar(holder.get());
    return holder;
}

Vector2 formation_avatar_visible_anchor(Control* card) {
    if (!card) return {};
    Control* tpl = battle_role_template_card(card);
    if (!tpl) return card->get_size() * 0.5f;
    Rect2 bounds = stored_visible_bounds(tpl);
    // Uses the x scale for both axes, so the template must be scaled evenly. A centre of (100,
    // 150) at scale 0.5 in a template placed at (10, 0) gives (60, 75).
    return tpl->get_position() + bounds.center() * tpl->get_scale().x;
}

Rect2 formation_avatar_visible_rect(Control* card) {
    if (!card) return {};
    Control* tpl = battle_role_template_card(card);
    if (!tpl) return Rect2({0, 0}, card->get_size());
    Rect2 bounds = stored_visible_bounds(tpl);
    float s = tpl->get_scale().x;
    return Rect2(tpl->get_position() + bounds.position * s, bounds.size * s);
}

// The portrait's rectangle widened by the words that are showing, which may hang well below the
// card once grown. Ask after the text has been refitted, or the old label sizes are counted.
// Hidden labels add nothing.
Rect2 formation_avatar_rect_with_words(Control* card) {
    Rect2 out = formation_avatar_visible_rect(card);
    Control* tpl = battle_role_template_card(card);
    if (!tpl) return out;
    for (const char* path : {"CharacterPreview/RoleLabel", "CharacterPreview/LevelBadge"})
        if (auto* l = tpl->get_node_as<Label>(path); l && l->is_visible_in_tree())
            out = out.merge(control_local_rect_in_ancestor(l, card, Rect2({}, l->get_size())));
    if (auto* v = card->get_node_as<Label>("RoleHpBar/ValueLabel"); v && v->is_visible_in_tree())
        out = out.merge(control_local_rect_in_ancestor(v, card, Rect2({}, v->get_size())));
    return out;
}

Rect2 control_local_rect_in_ancestor(const Control* control, const Control* ancestor, Rect2 rect) {
    if (!control) return rect;
    Transform2D t = control->get_transform_to(ancestor);
    // Two opposite corners are enough while the transform only moves and scales. The minimum and
    // absolute values below keep the size positive if an axis is mirrored.
    Vector2 a = t.xform(rect.position), b = t.xform(rect.position + rect.size);
    return Rect2(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

Vector2 battle_card_anchor_in_layer(Control* card, Control* layer) {
    if (!card || !layer) return {};
    Vector2 anchor = meta_point(card, "avatar_anchor", card->get_size() * 0.5f);
    // Uses the rest position when one is stored, so whatever is aimed at the card doesn't tremble
    // along with its shake. A card that was never struck falls back to where it stands.
    Vector2 rest = meta_point(card, "battle_hit_base_position", card->get_position());
    Vector2 in_parent = rest + anchor;
    auto* parent = to_control(card->get_parent());
    // When the layer is the card's own parent, the point is already in its units. Otherwise it
    // goes out to the canvas and back in through the layer.
    if (!parent || parent == layer) return in_parent;
    Vector2 canvas = parent->get_global_transform().xform(in_parent);
    return layer->get_global_transform().affine_inverse().xform(canvas);
}

Color battle_role_card_state_modulate(Control* card) {
    Color alive(1, 1, 1, 1);
    if (card && card->get_meta("battle_defeated", false).as_bool()) return defeated_modulate(alive);
    return alive;
}

bool battle_role_card_defeated(Control* card) {
    return card && card->get_meta("battle_defeated", false).as_bool();
}

// Turns the defeated look on or off, and can be undone. Repeating the current state does nothing
// once it has been applied; a change redoes the tint, the name's colours and the saturation of
// everything below the card.
void set_battle_role_card_defeated(Control* card, bool defeated) {
    if (!card) return;
    if (card->get_meta("battle_defeated_applied", false).as_bool() &&
        card->get_meta("battle_defeated", false).as_bool() == defeated)
        return;
    card->set_meta("battle_defeated", defeated);
    card->set_meta("battle_defeated_applied", true);
    card->modulate = battle_role_card_state_modulate(card);
    // A fallen fighter's card is greyed on purpose.
    ui::mark_dimmed(card, defeated);
    Control* tpl = battle_role_template_card(card);
    if (auto* name = tpl ? tpl->get_node_as<Label>("CharacterPreview/RoleLabel") : nullptr) {
        if (defeated) {
            // The living colours are set aside before the greys overwrite them. Revival puts them
            // back and removes the record, so the next defeat saves whatever colours the name has
            // by then.
            if (!name->has_meta("battle_alive_font_color")) {
                Color c = name->get_theme_color("font_color", Color(1, 1, 1, 1));
                Color o = name->get_theme_color("font_outline_color", Color(0, 0, 0, 1));
                name->set_meta("battle_alive_font_color", Array{c.r, c.g, c.b, c.a});
                name->set_meta("battle_alive_outline_color", Array{o.r, o.g, o.b, o.a});
            }
            name->add_theme_color_override("font_color",
                                           Color(0xb0 / 255.0f, 0xb0 / 255.0f, 0xb0 / 255.0f, 1));
            name->add_theme_color_override("font_outline_color",
                                           Color(0x25 / 255.0f, 0x25 / 255.0f, 0x25 / 255.0f, 1));
        } else if (name->has_meta("battle_alive_font_color")) {
            auto colour = [&](const char* key) {
                Array a = name->get_meta(key).as_array();
                return Color(static_cast<float>(a.get_float(0)), static_cast<float>(a.get_float(1)),
                             static_cast<float>(a.get_float(2)),
                             static_cast<float>(a.get_float(3)));
            };
            name->add_theme_color_override("font_color", colour("battle_alive_font_color"));
            name->add_theme_color_override("font_outline_color",
                                           colour("battle_alive_outline_color"));
            name->remove_meta("battle_alive_font_color");
            name->remove_meta("battle_alive_outline_color");
        }
    }
    // Everything below the card greys: portrait, HP bar and cooldown mask alike.
    for (const auto& child : card->children())
        if (auto* c = child->as_control()) set_subtree_saturation(c, defeated ? 0.0f : 1.0f);
}

// Shakes, scales and flashes the card from its rest position, then puts it back. A new strike
// replaces a running one and doesn't add to it. Cards outside the tree are left alone.
void animate_formation_avatar_hit(Control* card, double battle_speed, bool critical) {
    if (!card || !card->is_inside_tree()) return;
    // Shared by every card and keyed by instance id. The weak pointers don't keep a finished tween
    // alive, and an entry is erased when its animation ends normally.
    static std::unordered_map<ObjectId, std::weak_ptr<Tween>> running;
    if (auto old = running[card->get_instance_id()].lock()) old->kill();
    Value tween_id = card->get_meta("battle_hit_tween_serial", int64_t(0));
    int64_t serial = tween_id.as_int() + 1;
    card->set_meta("battle_hit_tween_serial", serial);
    // Stored on the first strike only. Taking the position again during a shake would make a
    // displaced point the new rest, and the card would creep away strike by strike.
    if (!card->has_meta("battle_hit_base_position"))
        set_meta_point(card, "battle_hit_base_position", card->get_position());
    Vector2 rest = meta_point(card, "battle_hit_base_position", card->get_position());
    // The tween just stopped may have left the card shifted and enlarged, so both are reset before
    // the new run starts.
    card->set_position(rest);
    card->set_scale({1, 1});
    Vector2 anchor = meta_point(card, "avatar_anchor", card->get_size() * 0.5f);
    // The anchor is held inside the card, so the scaling can't swing around a point beyond its
    // edges.
    anchor.x = std::clamp(anchor.x, 0.0f, card->get_size().x);
    anchor.y = std::clamp(anchor.y, 0.0f, card->get_size().y);
    card->set_pivot_offset(anchor);
    Color flash(1.0f, 0x77 / 255.0f, 0x77 / 255.0f, 1.0f);
    Color pale(1.0f, 0xaa / 255.0f, 0xaa / 255.0f, 1.0f);
    card->modulate = flash;
    WeakRef<Control> ref = card->weak_ref<Control>();
    TweenRef tween = create_tween(card);
    running[card->get_instance_id()] = tween;
    card->set_meta("battle_hit_tween", true);
    auto steps = card_hit_steps(critical, battle_speed);
    // The shake is an offset from the card's rest point, read as it plays: the dialog may
    // move the card's side (its rest point with it) while the card shakes.
    auto shake_from_rest = [ref](Vector2 from, Vector2 to) {
        return [ref, from, to](float t) {
            Control* c = ref.get();
            if (!c) return;
            Vector2 at = meta_point(c, "battle_hit_base_position", c->get_position());
            c->set_position(at + from + (to - from) * t);
        };
    };
    // Carries the end of one step into the start of the next, beginning at zero, so the shake has
    // no jumps: offsets A then B play as 0 to A, then A to B.
    Vector2 offset;
    for (size_t i = 0; i < steps.size(); ++i) {
        const CardHitStep& s = steps[i];
        Transition trans = i == 0 ? Transition::Quad : Transition::Sine;
        Ease ease = i == 0 || i + 1 == steps.size() ? Ease::Out : Ease::InOut;
        tween->tween_method(shake_from_rest(offset, s.offset), 0.0f, 1.0f, s.arrive)
            .set_trans(Transition::Sine)
            .set_ease(ease);
        offset = s.offset;
        tween->parallel()
            .tween_property(card, "scale", s.scale, s.arrive)
            .set_trans(trans)
            .set_ease(ease);
        if (i == 0) tween->parallel().tween_property(card, "modulate", pale, s.duration);
        if (i == 1) {
            // The state is read on every tick and not when the tween is built, so a fighter who
            // falls during the flash turns to the defeated tint at once and doesn't fade back to a
            // living one.
            tween->parallel().tween_method(
                [ref, pale](float t) {
                    if (Control* c = ref.get()) {
                        Color state = battle_role_card_state_modulate(c);
                        c->modulate = battle_role_card_defeated(c) ? state : pale.lerp(state, t);
                    }
                },
                0.0f, 1.0f, s.duration);
        }
        // When the movement arrives early, a parallel wait holds the step open for its full
        // duration. A step arriving at 0.05 s of 0.08 s rests for the last 0.03 s.
        if (s.duration > s.arrive) tween->parallel().tween_interval(s.duration);
    }
    tween->tween_callback([ref, serial] {
        Control* c = ref.get();
        // Each strike raises the serial, so an ending that belongs to an older one leaves the card
        // to the newer. The weak reference covers a card freed in the meantime.
        if (!c || c->get_meta("battle_hit_tween_serial", int64_t(0)).as_int() != serial) return;
        c->set_position(meta_point(c, "battle_hit_base_position", c->get_position()));
        c->set_scale({1, 1});
        // Settles on the tint of the card's present state, which may have changed since the strike
        // began.
        c->modulate = battle_role_card_state_modulate(c);
        c->remove_meta("battle_hit_tween");
        running.erase(c->get_instance_id());
    });
    card->set_meta("battle_hit_tween_serial", serial);
}

}  // namespace veltmar::battle_view
