/*
 * Builds and refreshes the battle's delayed bars (the shield bar of each side and the HP bar on a
 * role card) and the darkened wipe over a card's background. A builder hangs named pictures, two
 * progress bars and a label under a DelayedBarPair and binds the two bars to it; the update
 * functions later find these children by name, so the names are part of the contract. An update
 * hands value and maximum to the shared bar state, which holds a live and a delayed value, and
 * frame processing then lets the delayed one drain. The HP bar is placed from frames measured on
 * the template card, so that card has to be in the holder first.
 */
#include "battle_view/battle_bar.h"

#include <algorithm>

#include "battle_view/battle_avatar_card.h"
#include "battle_view/formation_battle_field.h"
#include "engine/scene_tree.h"
#include "ui/role_card_placement.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"

namespace veltmar::battle_view {

namespace {

// Splits 0xRRGGBB into channels from 0 to 1, always opaque: 0x1b160d gives 27/255, 22/255 and
// 13/255.
Color hex(unsigned rgb) {
    return Color(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f,
                 1.0f);
}

// The parent owns the label and the returned pointer only borrows it. The name is set here because
// later updates look labels up by it.
Label* add_label(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                 int font_size, Color colour, Color outline, int outline_size) {
    Label* label = add_battle_label(parent, text, rect.position, rect.size, font_size, colour,
                                    outline, outline_size, HAlign::Center);
    label->set_name(name);
    return label;
}

// The bar starts full on a 0 to 1 range, without a signal; the first update of the pair replaces
// both range and value.
TextureProgressBar* add_progress(Control* parent, const std::string& name, const char* fill_key,
                                 Rect2 rect, int z) {
    auto bar = std::make_unique<TextureProgressBar>();
    bar->set_name(name);
    bar->texture_progress = ui::ui_texture(fill_key);
    bar->nine_patch_stretch = true;
    bar->set_range(0.0, 1.0, 0.001);
    bar->set_value_no_signal(1.0);
    bar->set_rect(rect);
    bar->set_z_index(z);
    bar->mouse_filter = MouseFilter::Ignore;
    return parent->add_child(std::move(bar));
}

TextureRect* add_picture(Control* parent, const std::string& name, const char* key, Rect2 rect,
                         int z = 0) {
    auto pic = std::make_unique<TextureRect>();
    pic->set_name(name);
    pic->set_texture(ui::ui_texture(key));
    pic->ignore_texture_size = true;
    pic->stretch_mode = StretchMode::Scale;
    pic->set_rect(rect);
    pic->set_z_index(z);
    pic->mouse_filter = MouseFilter::Ignore;
    return parent->add_child(std::move(pic));
}

// A rectangle without width or height fails, which lets the frame lookups below pass over
// collapsed art.
bool positive(Rect2 r) {
    return r.size.x > 0 && r.size.y > 0;
}

}  // namespace

// Processing stays on for the node's whole life; on_process returns at once when nothing drains.
DelayedBarPair::DelayedBarPair() {
    mouse_filter = MouseFilter::Ignore;
    set_process(true);
}

// Holds the bars weakly, since their parent owns them and may drop them first. Passing null clears
// that side, and the pair then ignores updates until both are bound again.
void DelayedBarPair::bind(TextureProgressBar* live, TextureProgressBar* delayed) {
    live_ = live ? live->weak_ref<TextureProgressBar>() : WeakRef<TextureProgressBar>();
    delayed_ = delayed ? delayed->weak_ref<TextureProgressBar>() : WeakRef<TextureProgressBar>();
}

// With either bar gone it returns before touching the stored state, so values and picture do not
// drift apart.
void DelayedBarPair::update_pair(double value, double maximum) {
    if (!live_.valid() || !delayed_.valid()) return;
    bar_.update(value, maximum);
    show();
}

void DelayedBarPair::show() {
    auto* live = live_.get();
    auto* delayed = delayed_.get();
    if (!live || !delayed) return;
    // Both bars share one range, set before the values so that these are read against the new
    // maximum. The step is a thousandth of it: 5 for a maximum of 5000, 0.001 for a maximum of 1.
    for (auto* b : {live, delayed}) b->set_range(0.0, bar_.maximum(), 0.001 * bar_.maximum());
    live->set_value_no_signal(bar_.live());
    delayed->set_value_no_signal(bar_.delayed());
}

// Advances only the stored state, then redraws both bars from it. Outside a scene tree the passed
// delta stands in for the unscaled one.
void DelayedBarPair::on_process(double delta) {
    if (!bar_.draining()) return;
    // Real seconds: the drain does not follow the battle speed.
    double real = get_tree() ? get_tree()->last_unscaled_delta() : delta;
    bar_.advance(real);
    show();
}

// Any side other than "enemy" gets the player's name and art. The caller owns the result, which
// reads "0/0" over full bars until its first update.
std::unique_ptr<DelayedBarPair> make_battle_shield_bar(const std::string& side,
                                                       const std::string& sect_name,
                                                       Vector2 position) {
    bool enemy = side == "enemy";
    auto bar = std::make_unique<DelayedBarPair>();
    bar->set_name(enemy ? "EnemyShieldHud" : "PlayerShieldHud");
    bar->set_rect(Rect2(position, {410, 64}));
    add_picture(bar.get(), "NameFrame", "battle_name_frame", Rect2(5, 0, 400, 16));
    // Heavy strokes: the brush face's thin ones greyed into the frame's light paper.
    add_label(bar.get(), "NameLabel", sect_name, Rect2(25, -10, 360, 36), 24, hex(0x1b160d),
              hex(0xfff8df), 1)
        ->add_theme_font_override("font", ui::heavy_font());
    add_picture(bar.get(), "ShieldFrame", "battle_shield_frame", Rect2(0, 31, 410, 29));
    // The delayed bar has the same rectangle as the live one but lies beneath it, so a loss shows
    // as the strip where it still reaches past the live fill.
    auto* delayed =
        add_progress(bar.get(), "ShieldDecreaseProgress",
                     enemy ? "battle_enemy_shield_decrease" : "battle_player_shield_decrease",
                     Rect2(4, 33, 401, 24), 1);
    auto* live = add_progress(bar.get(), "ShieldProgress",
                              enemy ? "battle_enemy_shield_fill" : "battle_player_shield_fill",
                              Rect2(4, 33, 401, 24), 2);
    add_label(bar.get(), "ValueLabel", "0/0", Rect2(24, 30, 360, 28), 21, Color(1, 1, 1, 1),
              hex(0x2c1a12), 5)
        ->set_z_index(3);
    bar->bind(live, delayed);
    return bar;
}

// A null or a control of another type is ignored. The bar takes current as at least 0 and maximum
// as at least 1, so 0 of 0 draws an empty bar; the text is made from the unclamped figures.
void update_battle_shield_bar(Control* bar, int64_t current, int64_t maximum) {
    auto* pair = dynamic_cast<DelayedBarPair*>(bar);
    if (!pair) return;
    pair->update_pair(static_cast<double>(std::max<int64_t>(0, current)),
                      static_cast<double>(std::max<int64_t>(1, maximum)));
    if (auto* label = pair->get_node_as<Label>("ValueLabel"))
        label->set_text(shield_bar_text(current, maximum));
}

// Tries the visible art of the name frame, then the role label's padded box, then a rectangle
// derived from the holder's size. The result is in holder coordinates, and a null holder still
// yields 80 by 16.
Rect2 battle_role_name_frame_rect(Control* holder) {
    if (!holder) return Rect2(0, 0, 80, 16);
    Rect2 fallback = name_frame_fallback_rect(holder->get_size());
    Control* tpl = battle_role_template_card(holder);
    if (!tpl) return fallback;
    Vector2 base = ui::role_template_base_size(tpl);
    if (base.x <= 0 || base.y <= 0) return fallback;
    auto* frame = tpl->get_node_as<TextureRect>("CharacterPreview/NameFrame");
    if (frame && frame->is_visible() && frame->texture) {
        Rect2 r =
            control_local_rect_in_ancestor(frame, holder, ui::texture_rect_visible_bounds(frame));
        // Art that covers nearly the whole card is not taken as a name strip: on a 100 by 150
        // holder the limits are 96 wide and 54 high.
        if (positive(r) && r.size.x <= holder->get_size().x * 0.96f &&
            r.size.y <= holder->get_size().y * 0.36f)
            return r;
    }
    if (auto* label = tpl->get_node_as<Label>("CharacterPreview/RoleLabel")) {
        Rect2 r = control_local_rect_in_ancestor(label, holder, Rect2({0, 0}, label->get_size()));
        return padded_name_rect(r);
    }
    return fallback;
}

// Prefers the realm tag's visible art, then the level badge's full box. Unlike the name frame
// there is no estimate: an empty rectangle means that no usable realm mark was found.
Rect2 battle_role_realm_frame_rect(Control* holder) {
    Control* tpl = battle_role_template_card(holder);
    if (!tpl) return {};
    Vector2 base = ui::role_template_base_size(tpl);
    if (base.x <= 0 || base.y <= 0) return {};
    auto* tag = tpl->get_node_as<TextureRect>("CharacterPreview/RealmTag");
    if (tag && tag->is_visible_in_tree() && tag->texture) {
        Rect2 r = control_local_rect_in_ancestor(tag, holder, ui::texture_rect_visible_bounds(tag));
        // The tag may stick out a little past the card, hence 105% of its width; on a 100 by 150
        // holder it may measure up to 105 by 63.
        if (positive(r) && r.size.x <= holder->get_size().x * 1.05f &&
            r.size.y <= holder->get_size().y * 0.42f)
            return r;
    }
    auto* badge = tpl->get_node_as<Control>("CharacterPreview/LevelBadge");
    if (badge && badge->is_visible()) {
        Rect2 r = control_local_rect_in_ancestor(badge, holder, Rect2({0, 0}, badge->get_size()));
        if (positive(r)) return r;
    }
    return {};
}

// Measures the name and realm frames once, at the moment of the call, so the template card must
// already have its final layout. The holder owns the bar; the returned pointer is borrowed.
DelayedBarPair* add_battle_role_hp_bar(Control* holder) {
    if (!holder) return nullptr;
    TextureRef frame_art = ui::ui_texture("battle_role_hp_frame");
    TextureRef fill_art = ui::ui_texture("battle_role_hp_fill");
    // The layout needs the art's size: the frame's if loaded, else the fill's, else 184 by 37.
    Vector2 art = frame_art ? frame_art->size() : fill_art ? fill_art->size() : Vector2(184, 37);
    HpBarLayout l = role_hp_bar_layout(battle_role_name_frame_rect(holder),
                                       battle_role_realm_frame_rect(holder), art);
    auto bar = std::make_unique<DelayedBarPair>();
    bar->set_name("RoleHpBar");
    bar->set_rect(l.rect);
    bar->set_z_index(55);
    bar->set_meta("value_font_size", l.value_font_size);
    Rect2 inner({0, 0}, l.rect.size);
    auto* frame = add_picture(bar.get(), "HpFrame", "battle_role_hp_frame", inner, 0);
    frame->filter = TextureFilter::Nearest;
    auto* delayed =
        add_progress(bar.get(), "HpDecreaseProgress", "battle_role_hp_decrease", inner, 1);
    auto* live = add_progress(bar.get(), "HpProgress", "battle_role_hp_fill", inner, 2);
    // The text keeps its line height and stays centred on the bar, so a thin bar does not
    // push it below.
    float line = std::max(l.rect.size.y, static_cast<float>(l.value_font_size) + 4.0f);
    // With a bar 10 high and font size 12 the line is 16 high and starts at -3, so it overhangs by
    // 3 above and below.
    Label* value =
        add_label(bar.get(), "ValueLabel", "0/0",
                  Rect2(1, (l.rect.size.y - line) / 2.0f, std::max(1.0f, l.rect.size.x - 2), line),
                  l.value_font_size, Color(1, 1, 1, 1), hex(0x27160f), 1);
    // A figure read at a glance on the bar's fill and, grown, under the card on the field's
    // paint: inside a heavy dark outline, as the tips' words.
    ui::style_scene_label(value, l.value_font_size, Color(1, 1, 1, 1), hex(0x27160f), 3);
    value->horizontal_alignment = HAlign::Center;
    value->vertical_alignment = VAlign::Center;
    // The line may be taller than the bar, so it must not be cut off.
    value->clip_text = false;
    value->set_z_index(3);

    bar->bind(live, delayed);
    return holder->add_child(std::move(bar));
}

// Remembers the last shown HP and maximum in the card's metadata and returns when both are
// unchanged. Code that changes the bar by other means must clear that entry, or the next equal
// update is skipped.
void update_formation_avatar_hp_bar(Control* card, const Dict& fighter) {
    if (!card) return;
    auto* bar = card->get_node_as<DelayedBarPair>("RoleHpBar");
    if (!bar || !bar->get_node("HpProgress")) return;
    HpDisplay hp = fighter_hp_display(fighter);
    Value shown = card->get_meta("battle_hp_display");
    if (shown.is_array() && shown.as_array().size() == 2 && shown.as_array().get_int(0) == hp.hp &&
        shown.as_array().get_int(1) == hp.max_hp)
        return;
    card->set_meta("battle_hp_display", Array{hp.hp, hp.max_hp});
    // The bar works on the share of HP, not the figure: 300 of 1200 becomes 0.25 of 1. A change of
    // the maximum alone therefore moves it too.
    bar->update_pair(static_cast<double>(hp.hp) / static_cast<double>(hp.max_hp), 1.0);
    if (auto* label = bar->get_node_as<Label>("ValueLabel")) {
        label->set_text(hp_bar_text(hp));
        // The new text may need more height than the label has, so it is centred again on the
        // larger of the two.
        float text_height = std::max(label->get_size().y, label->get_combined_minimum_size().y);
        label->set_position({1.0f, (bar->get_size().y - text_height) / 2.0f});
    }
}

// Creates the mask under the card's background picture on first use and reuses it afterwards.
// Without a template card or that picture nothing happens.
void update_formation_avatar_artifact_cooldown_mask(Control* card, const Dict& fighter,
                                                    const Dict& run) {
    Control* tpl = battle_role_template_card(card);
    auto* bg = tpl ? tpl->get_node_as<TextureRect>("CharacterPreview/RoleBg") : nullptr;
    if (!bg) return;
    Node* existing = bg->get_node("ArtifactCooldownMask");
    auto* mask = dynamic_cast<Control*>(existing);
    // A node of this name that is no control or has no shade inside cannot serve as the mask, so
    // it is removed and built anew below.
    if (existing && (!mask || !mask->get_node("Shade"))) {
        existing->queue_free();
        bg->remove_child(existing).reset();
        mask = nullptr;
    }
    if (!mask) {
        // A wipe: the darkened copy of the background shows over the part not yet revealed.
        auto clip = std::make_unique<Control>("ArtifactCooldownMask");
        // Clipping is what makes the wipe: the shade keeps the full background size and the mask's
        // rectangle decides how much of it shows.
        clip->clip_contents = true;
        clip->mouse_filter = MouseFilter::Ignore;
        auto shade = std::make_unique<TextureRect>();
        shade->set_name("Shade");
        shade->mouse_filter = MouseFilter::Ignore;
        shade->self_modulate = Color(0, 0, 0, static_cast<float>(MASK_DARKNESS));
        clip->add_child(std::move(shade));
        mask = bg->add_child(std::move(clip));
    }
    auto* shade = mask->get_node_as<TextureRect>("Shade");
    // The background's texture and drawing settings are copied on every call, so the shade still
    // matches after the picture has been changed.
    if (shade->texture != bg->texture) shade->set_texture(bg->texture);
    shade->ignore_texture_size = bg->ignore_texture_size;
    shade->stretch_mode = bg->stretch_mode;
    shade->filter = bg->filter;
    double reveal = cooldown_mask_reveal(fighter, run.get_float("battle_clock", 0.0));
    // A negative reveal means there is nothing to cover; the mask is only hidden and stays ready
    // for the next cooldown.
    if (reveal < 0.0) {
        mask->hide();
        return;
    }
    Vector2 size = bg->get_size();
    // On a background 100 by 200 with a reveal of 0.25, top is 50: the mask covers y 50 to 200 and
    // the shade sits at -50 inside it, which keeps its picture exactly over the background's. A
    // growing reveal moves the edge down until at 1 the mask has no height.
    float top = static_cast<float>(size.y * reveal);
    mask->set_rect(Rect2(0, top, size.x, size.y - top));
    shade->set_rect(Rect2(0, -top, size.x, size.y));
    mask->set_meta("reveal_ratio", reveal);
    mask->show();
}

}  // namespace veltmar::battle_view
