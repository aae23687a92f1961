#pragma once

// Result screens' effects: the staged reveal that slams elements in one after another, and
// the rolling counter that counts a label from one integer to another. Both run while the
// tree is paused.

#include <cstdint>
#include <vector>

#include "engine/tween.h"
#include "engine/widgets.h"
#include "ui/number_roll_rules.h"
#include "ui/settlement_reveal_rules.h"

namespace veltmar::ui {

class SettlementRevealSequence : public Node {
  public:
    SettlementRevealSequence();
    const char* class_name() const override { return "SettlementRevealSequence"; }

    RevealSettings settings;

    // Reveals the visible elements in order; `sequence_finished` when done, at once when
    // nothing was revealed.
    void play(const std::vector<Control*>& elements, double duration_scale = 1.0,
              double title_lead = 0.0, int title_index = 1);
    void stop_and_restore();
    void speed_up(double multiplier = 4.0);
    double total_duration(int element_count, double duration_scale = 1.0) const;

    bool is_running() const { return running_; }
    int generation() const { return generation_; }
    double speed_multiplier() const { return speed_; }

    Signal<> sequence_finished;

    static void register_layout_type();

  protected:
    std::unique_ptr<Node> clone_self() const override;

  private:
    struct ElementState {
        WeakRef<Control> element;
        Vector2 scale{1, 1};
        Color color{1, 1, 1, 1};
        bool visible = true;
        Vector2 pivot;
    };
    void start_element(Control* element, const ElementState& state, double delay, double scale,
                       const RevealSettings& s);
    void tween_done(const TweenRef& tween, int generation);

    std::vector<TweenRef> tweens_;
    std::vector<ElementState> states_;
    double speed_ = 1.0;
    int generation_ = 0;
    bool running_ = false;
};

inline constexpr const char* NUMBER_ROLL_SCENE_PATH = "scenes/effects/settlement_number_roll";

class SettlementNumberRoll : public Control {
    VELTMAR_NODE_CLASS(SettlementNumberRoll)
    SettlementNumberRoll();

    // Made from its layout, else built plainly.
    static std::unique_ptr<SettlementNumberRoll> create();

    // The roll must already be a sibling of `label` (same parent).
    void configure(Label* label, int64_t from_value, int64_t to_value, double duration);
    void start();
    void finish_immediately();
    // Advances by hand (the frame hook does it while running).
    void advance(double delta);

    double roll_duration = 0.35;
    double elapsed = 0.0;
    bool is_running() const { return running_; }
    const NumberRollPlan& plan() const { return plan_; }
    Label* outgoing_label() const { return outgoing_.get(); }
    Label* incoming_label() const { return incoming_.get(); }

    Signal<> roll_finished;

    static void register_layout_type();

  protected:
    SettlementNumberRoll(const SettlementNumberRoll&) = default;
    void on_process(double delta) override { advance(delta); }

  private:
    void apply_frame(const NumberRollFrame& frame);
    void finish();

    WeakRef<Label> source_;
    WeakRef<Label> outgoing_;
    WeakRef<Label> incoming_;
    NumberRollPlan plan_;
    bool running_ = false;
    bool finished_ = false;
};

// The widest decimal digit of the label's font at its size.
char widest_digit(const Label* label);

}  // namespace veltmar::ui
