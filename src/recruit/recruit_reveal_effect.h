#pragma once

// The two motions of a recruitment: the reveal of the recruit dialog (groups pop in one
// after another, numbers roll up, rare talents flash, the evaluation stamp drops last; a
// tap speeds it up four times) and the sign transition (the dialog fades, the card flies
// onto the rebuilt map while the map pans to the seat, and lands with a bounce). Both are
// frame-driven and guarded by a generation, so a stale run stops at its next step.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/value.h"
#include "engine/control.h"
#include "engine/signal.h"
#include "engine/tween.h"

namespace veltmar::ui {
class SettlementRevealSequence;
class SettlementNumberRoll;
}  // namespace veltmar::ui

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::recruit {

inline constexpr const char* REVEAL_CONTROLLER_NAME = "RecruitRevealController";
inline constexpr const char* TRANSITION_CANVAS_NAME = "SafeTransitionCanvas";
inline constexpr const char* ARRIVAL_CARD_NAME = "RecruitArrivalRoleCard";
inline constexpr const char* ARRIVAL_BLOCKER_NAME = "RecruitArrivalInputBlocker";
inline constexpr const char* PERSISTENT_CANVAS_META = "persistent_layout_canvas";

class RecruitRevealController : public Node {
  public:
    RecruitRevealController();
    const char* class_name() const override { return "RecruitRevealController"; }

    void setup(Control* dialog, shell::GameHost* game);
    void play();
    bool is_playing() const { return playing_; }
    bool is_accelerated() const { return accelerated_; }
    void accelerate();
    void finish_immediately();
    int64_t generation() const { return generation_; }
    // Seconds of reveal time since the first frame (scaled by the acceleration).
    double elapsed() const { return elapsed_; }
    const std::vector<std::string>& played_sounds() const { return sounds_; }
    size_t flashes_started() const { return flashes_; }

    Signal<> reveal_finished;

  protected:
    std::unique_ptr<Node> clone_self() const override { return nullptr; }
    void on_process(double delta) override;
    void on_exit_tree() override;

  private:
    struct Group {
        std::vector<WeakRef<Control>> nodes;
        int talent_slot = -1;  // 0..3 for a talent group
        int index = 0;
    };
    void build_groups();
    void stop_motion();
    void hide_all();
    void show_all();
    void start_group(const Group& group);
    void start_flash(Control* target);
    void start_roll(const char* path, double seconds);
    void start_stamp();
    void finish_run();
    Control* find(const std::string& path) const;
    void sound(const std::string& kind);
    bool accepts_tap(const InputEvent& event);

    WeakRef<Control> dialog_;
    shell::GameHost* game_ = nullptr;
    std::vector<WeakRef<ui::SettlementRevealSequence>> pool_;
    size_t cursor_ = 0;
    std::vector<Group> groups_;
    std::vector<WeakRef<ui::SettlementNumberRoll>> rolls_;
    struct Flash {
        WeakRef<Control> rect;
        double elapsed = 0;
    };
    std::vector<Flash> flash_list_;
    TweenRef stamp_tween_;
    bool stamp_recorded_ = false;
    Vector2 stamp_position_, stamp_scale_{1, 1}, stamp_pivot_;
    Color stamp_color_{1, 1, 1, 1};

    int64_t generation_ = 0;
    bool playing_ = false;
    bool accelerated_ = false;
    // The run: wait a frame, then the groups, then the pause and the stamp.
    int phase_ = 0;
    size_t next_group_ = 0;
    double elapsed_ = 0;
    double next_at_ = 0;
    std::vector<std::pair<double, WeakRef<Control>>> pending_flashes_;
    std::vector<std::string> sounds_;
    size_t flashes_ = 0;
    ConnectionId tap_hook_ = 0;
};

// Starts (or restarts) the reveal of the open recruit dialog, a frame after the layout
// settled; without visual effects the reveal is complete at once.
void start_recruit_reveal_sequence(shell::GameHost& game);
RecruitRevealController* recruit_reveal_controller(Control* dialog);

// The sign transition; `done` runs when it ends, however it ends.
void play_recruit_sign_transition(shell::GameHost& game, const Dict& signed_person,
                                  std::function<void()> done);
void clear_recruit_transition_overlay(shell::GameHost& game);

}  // namespace veltmar::recruit
