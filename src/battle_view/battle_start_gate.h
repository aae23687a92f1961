#pragma once

// The staged opening of every live battle: the field dims, the title and the side bars fly
// in around two counter-rotating rings with drifting particles, hold, the start sound plays,
// everything returns to its place and the gate asks for the battle to begin. It blocks the
// input below it and runs while the tree is paused.

#include <string>
#include <vector>

#include "battle_view/battle_start_gate_rules.h"
#include "engine/control.h"
#include "engine/signal.h"
#include "engine/tween.h"
#include "engine/widgets.h"

namespace veltmar::battle_view {

// A control the gate has moved away holds its resting place under this key.
inline constexpr const char* GATE_REST_META = "battle_gate_rest_position";

class BattleStartGate : public Control {
    VELTMAR_NODE_CLASS(BattleStartGate)
    BattleStartGate();
    ~BattleStartGate() override;

    StartGateSettings settings;
    // Emitted once, when the introduction is over and everything is back in place.
    Signal<> battle_start_requested;

    // Only the first call acts; any of the four may be null.
    void play_sequence(Control* title_frame, Control* title_label, Control* enemy_bar,
                       Control* player_bar);
    bool rings_turning() const { return spinning_; }

  protected:
    BattleStartGate(const BattleStartGate&) = default;
    void on_enter_tree() override;
    void on_exit_tree() override;
    void on_process(double delta) override;

  private:
    struct Item {
        WeakRef<Control> control;
        Vector2 rest, focus;
        int z = 0;
    };
    struct NameLabel {
        WeakRef<Label> label;
        Color font, outline;
        int outline_size = 1;
    };
    void build();
    void configure_particles();
    void run_sequence();
    void restore();

    bool started_ = false;
    bool spinning_ = false;
    bool emitted_ = false;
    bool restored_ = false;
    std::vector<Item> top_, bottom_;
    std::vector<NameLabel> names_;
    TweenRef tween_;
};

}  // namespace veltmar::battle_view
