#pragma once

// The battle's gauges: the side shield bars of the HUD, the small HP bar of every card and
// the cooldown mask over a card's background.

#include <memory>
#include <string>

#include "battle_view/battle_bar_rules.h"
#include "engine/widgets.h"

namespace veltmar::battle_view {

// The owner of a live bar and its decrease strip; drains the strip in real seconds.
class DelayedBarPair : public Control {
    VELTMAR_NODE_CLASS(DelayedBarPair)
    DelayedBarPair();
    void bind(TextureProgressBar* live, TextureProgressBar* delayed);
    void update_pair(double value, double maximum);
    const DelayedBar& state() const { return bar_; }

  protected:
    DelayedBarPair(const DelayedBarPair&) = default;
    void on_process(double delta) override;

  private:
    void show();
    DelayedBar bar_;
    WeakRef<TextureProgressBar> live_;
    WeakRef<TextureProgressBar> delayed_;
};

// "PlayerShieldHud" or "EnemyShieldHud", 410 x 64, not attached.
std::unique_ptr<DelayedBarPair> make_battle_shield_bar(const std::string& side,
                                                       const std::string& sect_name,
                                                       Vector2 position);
void update_battle_shield_bar(Control* bar, int64_t current, int64_t maximum);

Rect2 battle_role_name_frame_rect(Control* holder);
Rect2 battle_role_realm_frame_rect(Control* holder);
// Adds "RoleHpBar" under the card's realm badge.
DelayedBarPair* add_battle_role_hp_bar(Control* holder);
void update_formation_avatar_hp_bar(Control* card, const Dict& fighter);
void update_formation_avatar_artifact_cooldown_mask(Control* card, const Dict& fighter,
                                                    const Dict& run);

}  // namespace veltmar::battle_view
