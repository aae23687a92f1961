#pragma once

// The full-canvas result screen for rewards, battle outcomes, newly opened features and the
// end of an expedition. Configured once from a settlement record, it reveals its parts in a
// staged sequence timed to the result sound, counts marked amounts up, and reports taps and
// button presses as signals; the launchers decide what they do.

#include <string>
#include <vector>

#include "core/value.h"
#include "engine/widgets.h"
#include "ui/congratulations_particle_effect.h"
#include "ui/settlement_reveal_sequence.h"
#include "ui/settlement_reward_rules.h"

namespace veltmar::ui {

inline constexpr float DESCRIPTION_Y = 620.0f;
inline constexpr float VICTORY_DESCRIPTION_Y = 590.0f;
inline constexpr float RIGHT_ACTION_ICON_GAP = 6.0f;
inline constexpr const char* VICTORY_TITLE_ART = "美术素材/UI控件/结算页/战斗胜利.png";
inline constexpr const char* FEATURE_TITLE_ART = "美术素材/UI控件/结算页/新功能开放.png";

class SettlementDialog : public Control {
    VELTMAR_NODE_CLASS(SettlementDialog)
    SettlementDialog();

    // From the packaged layout; nodes it lacks are built in code, so the screen always works.
    static std::unique_ptr<SettlementDialog> create();
    static void register_layout_type();
    // Adds every node the screen expects that is missing.
    void ensure_nodes();

    // Applies a record now when ready, else keeps a copy until then.
    void configure(const Dict& data);

    double extraction_counter_clockwise_speed = -0.18;
    double extraction_clockwise_speed = 0.18;

    const std::string& current_kind() const { return kind_; }
    bool dismiss_enabled() const { return dismiss_enabled_; }
    bool sound_pending() const { return sound_pending_; }
    // Seconds from the reveal's start until the sequence runs (the sound's lead).
    double reveal_lead() const { return lead_; }
    std::vector<Control*> reward_cells() const;
    Control* reward_items() const;
    SettlementRevealSequence* reveal_sequence() const;
    // Runs the frame's extraction turn by hand.
    void turn_extraction_effects(double delta);

    Signal<> dismiss_requested;
    Signal<> left_action_requested;
    Signal<> right_action_requested;
    Signal<> reveal_started;

    bool on_gui_input(const InputEvent& event) override;

  protected:
    SettlementDialog(const SettlementDialog&) = default;
    void on_ready() override;
    void on_process(double delta) override { turn_extraction_effects(delta); }

  private:
    void apply(const Dict& data);
    void layout_rewards(const Array& rewards, bool multi_row);
    void layout_right_button(bool show_video);
    void start_reveal(int generation);
    void begin_sequence(int generation);
    void start_amount_rolls(int generation);
    Control* node(const char* path) const { return get_node_as<Control>(path); }

    Dict pending_;
    bool has_pending_ = false;
    std::string kind_ = "reward";
    bool dismiss_enabled_ = true;
    bool sound_pending_ = false;
    int generation_ = 0;
    double lead_ = 0.0;
    WeakRef<Control> feature_icon_;
    WeakRef<Control> blocker_;
    bool wired_ = false;
};

// The texture of a frame reference ("item_frame:N"), a packaged path, or null.
TextureRef settlement_frame_texture(const std::string& frame);

}  // namespace veltmar::ui
