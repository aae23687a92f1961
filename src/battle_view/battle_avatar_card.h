#pragma once

// The avatar cards of the battle field: a static role card (or an expedition boss's large
// card) per fighter, its visible anchor, the defeated look and the hit reaction.

#include <memory>

#include "core/value.h"
#include "engine/tween.h"
#include "engine/widgets.h"

namespace veltmar::ui {
class SettlementHost;
}

namespace veltmar::battle_view {

inline constexpr const char* XUHAI_BOSS_ROLE_CARD_SCENE = "scenes/xuhai_boss_role_card";

// The holder's first child (the template card), or null.
Control* battle_role_template_card(Control* holder);
// A finished card for a fighter: named, sized, styled, with its HP bar unless a boss.
std::unique_ptr<Control> make_formation_avatar_card(ui::SettlementHost& host, const Dict& fighter,
                                                    bool first_card, bool enemy,
                                                    Vector2 main_card_size);
// Centre of the card's visible art, card coordinates.
Vector2 formation_avatar_visible_anchor(Control* card);
// The card's visible art in card coordinates (the whole card without a template card).
Rect2 formation_avatar_visible_rect(Control* card);
// The visible art with the words grown to hang under it (HP figure, name, realm), card
// coordinates.
Rect2 formation_avatar_rect_with_words(Control* card);
// The card's anchor at rest, in `layer`'s coordinates; (0, 0) without card or layer.
Vector2 battle_card_anchor_in_layer(Control* card, Control* layer);
// The rectangle of `rect` (local to `control`) in `ancestor`'s coordinates.
Rect2 control_local_rect_in_ancestor(const Control* control, const Control* ancestor, Rect2 rect);

Color battle_role_card_state_modulate(Control* card);
void set_battle_role_card_defeated(Control* card, bool defeated);
bool battle_role_card_defeated(Control* card);
// The card's dent, shake and flash; runs on by itself.
void animate_formation_avatar_hit(Control* card, double battle_speed, bool critical);

// Keeps the seat card's name and HP figure readable at the current zoom (call as it moves).
void keep_battle_card_text_readable(Control* holder);

// An expedition boss's card in a holder of `size`: its portrait, realm badge, name and realm
// text (the ordinary role card when the boss card's layout is missing).
std::unique_ptr<Control> make_xuhai_boss_template_preview(ui::SettlementHost& host,
                                                          const Dict& fighter, Vector2 size);
// Fits the boss card's realm text into its realm badge.
void fit_xuhai_boss_realm_label(Control* holder);

// Boss portrait from its sheet (null when the sheet is missing).
TextureRef xuhai_boss_art_texture(int64_t art_index);

}  // namespace veltmar::battle_view
