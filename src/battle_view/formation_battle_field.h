#pragma once

// The formation battle field: the two formation arts, one avatar card per fighter on its
// seat, the effects layer the artifacts fly in, and the camera over it all. The live battle
// dialog builds one per battle and drives it: refresh after every change of the run, strike
// feedback, artifacts and numbers.

#include <memory>
#include <vector>

#include "battle_view/artifact_flight_effect.h"
#include "battle_view/battle_camera.h"
#include "battle_view/formation_battle_field_rules.h"
#include "core/value.h"
#include "engine/coroutine.h"
#include "engine/widgets.h"

namespace veltmar::ui {
class SettlementHost;
}

namespace veltmar::battle_view {

inline constexpr const char* FORMATION_CONFIG_SCENE = "scenes/formation_config_dialog";

// The seats of a tier read from the formation configuration layout (cached per tier); the
// built-in seats when the layout has none.
const std::vector<FormationSlotEntry>& formation_config_slot_entries(int tier);
void reset_formation_slot_cache();

// ---- widget makers the battle screens build with
// A keyed picture scaled on each axis to exactly `size`, nearest filtered, ignoring input.
std::unique_ptr<TextureRect> make_battle_texture_rect(const std::string& key, Vector2 position,
                                                      Vector2 size,
                                                      StretchMode stretch = StretchMode::Scale);
std::unique_ptr<TextureRect> make_battle_formation_texture_rect(const std::string& key, Rect2 rect);
// The same art in every state, stretched to the size, never taking focus.
std::unique_ptr<TextureButton> make_battle_texture_button(const std::string& key, Vector2 position,
                                                          Vector2 size);
Label* add_battle_label(Control* parent, const std::string& text, Vector2 position, Vector2 size,
                        int font_size, Color colour = Color(1.0f, 0xf4 / 255.0f, 0xc8 / 255.0f),
                        Color outline = Color(0x1b / 255.0f, 0x1a / 255.0f, 0x17 / 255.0f),
                        int outline_size = 4, HAlign align = HAlign::Center);
Vector2 battle_texture_original_size(const std::string& key, Vector2 fallback);
void disable_control_mouse_recursive(Control* control);
// The HUD bars: the player's side shield; the enemy's shield, or the first enemy's health
// when the run shows an expedition boss's health bar. Missing bars are skipped.
void refresh_battle_hud_bars(const Dict& run, Control* player_bar, Control* enemy_bar);

class FormationBattleField : public Control {
    VELTMAR_NODE_CLASS(FormationBattleField)
    FormationBattleField();

    // Lays out the arts, places the fighters (writing their placement fields into the run)
    // and builds the cards. Call once, inside the tree or not. A side's art is left out when
    // its side fights without a shown formation.
    void setup(ui::SettlementHost& host, Dict run, bool show_enemy_art = true,
               bool show_player_art = true);
    // Brings arts, HP bars, cooldown masks and defeated looks in line with the run; shakes
    // the field when a player fighter fell since the last refresh.
    void refresh();

    Dict run() const { return run_; }
    Control* formation_layer() const { return formation_layer_.get(); }
    Control* effects_layer() const { return effects_layer_.get(); }
    Control* formation_art(const std::string& side) const;
    const BattleFormationLayout& layout() const { return layout_; }
    std::vector<Control*> cards(const std::string& side) const;
    Control* card_for_fighter(const Dict& fighter) const;
    // The union of a side's visible card art, in the formation layer; empty without cards.
    Rect2 side_visible_bounds(const std::string& side) const;
    // The same with the words hanging under the cards.
    Rect2 side_bounds_with_words(const std::string& side) const;
    // Moves a side's cards (and their rest points), its fighters' seats and its art.
    void move_side(const std::string& side, Vector2 offset);
    // The fighter's card anchor in the effects layer (where artifacts strike).
    Vec2d anchor_of(const Dict& fighter) const;

    // Strike feedback: defeated look, card hit, formation tremble and flash, then the number.
    void play_hit(const Dict& target, bool crit, const std::string& float_text,
                  double battle_speed);
    Control* show_float(const Dict& fighter, const std::string& text, bool crit);

    // An artifact on the owner's card, trail attached; flown with the motions below.
    BattleArtifact* launch_artifact(const Dict& owner);
    // One strike flight at `target`: the first of a cast flies straight off the card, later
    // ones turn back in from their roam. True when it struck.
    Task<bool> fly_strike(WeakRef<BattleArtifact> artifact, Dict target, bool first,
                          double lane_offset);
    Task<void> roam_between(WeakRef<BattleArtifact> artifact, Dict target, double duration,
                            double lane_offset);
    // Home to the owner's card, then fade out (not awaited).
    Task<void> return_home(WeakRef<BattleArtifact> artifact, Dict owner);

    BattleCamera& camera() { return camera_; }
    void apply_camera();
    // A drag of the field (parent coordinates) or a pinch about `center` (canvas points).
    void pan_by(Vector2 delta);
    void pinch(double factor, Vector2 center);

  protected:
    FormationBattleField(const FormationBattleField&) = default;

  private:
    Control* add_art(const std::string& name, const std::string& key, Rect2 rect);
    void add_cards(ui::SettlementHost& host, const std::string& side);
    double battle_speed() const;

    Dict run_;
    BattleFormationLayout layout_;
    WeakRef<Control> formation_layer_;
    WeakRef<Control> effects_layer_;
    std::vector<WeakRef<Control>> player_cards_;
    std::vector<WeakRef<Control>> enemy_cards_;
    BattleCamera camera_;
};

}  // namespace veltmar::battle_view
