#pragma once

// The task guide: the overlay that leads the player to the control that advances the
// active task. A lesson puts a spotlight on that control (time stands still, only it and
// the skip buttons take presses); a finger guide bobs a finger over it or shows the drag
// to its slot (time and input run free). It lives as the host's child "TaskGuideFlow" on
// layer 101 for the whole run, above the host's screens and through their rebuilds.

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "core/math_types.h"
#include "core/value.h"
#include "engine/control.h"
#include "engine/input.h"
#include "shell/guide_targets.h"
#include "tasks/guide_rules.h"

namespace veltmar {
class TextureRect;
class BaseButton;
}  // namespace veltmar

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::ui {
class SecondaryPopup;
}

namespace veltmar::tasks {

class TutorialSpotlight;

inline constexpr const char* TASK_GUIDE_FLOW_NODE = "TaskGuideFlow";
inline constexpr int TASK_GUIDE_LAYER = 101;
inline constexpr const char* SKIP_ALL_DIALOG_NODE = "SkipAllTutorialsDialog";

// The host's dialog fields a guide may find on top, in the order they are looked at.
inline constexpr const char* GUIDE_SURFACE_FIELDS[] = {"daoyou_gifts_dialog",
                                                       "notice_dialog",
                                                       "item_detail_dialog",
                                                       "settings_dialog",
                                                       "settlement_dialog",
                                                       "breakthrough_result_dialog",
                                                       "character_dialog",
                                                       "sign_in_dialog",
                                                       "offline_reward_dialog",
                                                       "batch_breakthrough_dialog",
                                                       "formation_dialog",
                                                       "spirit_product_dialog",
                                                       "facility_dialog",
                                                       "fangshi_dialog",
                                                       "inventory_dialog",
                                                       "sect_upgrade_dialog",
                                                       "sect_battle_dialog",
                                                       "xunyuan_dialog",
                                                       "xuhai_dialog",
                                                       "recruit_dialog",
                                                       "sect_detail_dialog",
                                                       "breakthrough_dialog",
                                                       "transmission_dialog",
                                                       "edit_name_dialog",
                                                       "sect_battle_team_dialog",
                                                       "immortal_blessing_dialog",
                                                       "task_dialog",
                                                       "warehouse_dialog",
                                                       "event_dialog",
                                                       "yunyou_dialog",
                                                       "sect_battle_card_dialog",
                                                       "sect_battle_result_dialog",
                                                       "sect_battle_member_dialog"};

class TaskGuideFlow : public CanvasLayer {
  public:
    TaskGuideFlow();
    ~TaskGuideFlow() override;
    const char* class_name() const override { return "TaskGuideFlow"; }

    void set_host(shell::GameHost& host) { host_ = &host; }
    void begin(shell::GameHost& host, const Dict& selected, bool automatic_lesson = true,
               bool manual_request = false);
    void begin_manual(shell::GameHost& host, const Dict& selected) {
        begin(host, selected, false, true);
    }
    void begin_followup(shell::GameHost& host, const Dict& selected) {
        begin(host, selected, false, false);
    }
    void stop();
    void auto_begin_next_task();
    bool blocks_time() const;
    bool lesson_seen(const Dict& selected) const;
    bool step_seen(const std::string& step) const;
    void complete_focus_step(const std::string& step, bool continue_route = true);
    void skip_current_step();
    bool task_is_ready();

    // Surfaces and targets.
    Control* top_surface();
    SurfaceInfo surface_info(Control* surface);
    bool surface_matches_task(Control* surface);
    void refresh_target();
    void update_visuals();
    Control* resolve(Control* surface);
    Control* resolve(Control* surface, const Dict& task);
    Control* main_screen_target(shell::GuideAsk& ask);

    // Input, ahead of the screens; true when handled (kept from them).
    bool handle_input(const InputEvent& event);
    void request_skip_all();

    // What the host, the tests and the automated runs read.
    const Dict& task() const { return task_; }
    bool idle() const { return task_.empty(); }
    bool immersive() const { return immersive_; }
    Control* target() const { return target_.get(); }
    // The light pointer on the first voyage's map: the finger alone on the next hop toward
    // the extraction point, with no lesson running (none when not shown).
    Control* route_pointer() const { return route_pointer_.get(); }
    Control* drag_target() const { return drag_target_.get(); }
    TutorialSpotlight* spotlight() const;
    TextureRect* finger() const;
    ui::SecondaryPopup* confirmation() const;
    // The spotlight dims the screen with no focus lit in it: a lesson that only dims leaves
    // the player waiting.
    bool dims_unlit() const;
    bool dims() const;
    // A control's rectangle on the screen (canvas units).
    static Rect2 screen_rect(const Control* control);
    bool usable(const Control* control) const;

  protected:
    std::unique_ptr<Node> clone_self() const override { return nullptr; }
    void on_process(double delta) override;
    void on_exit_tree() override;

  private:
    void continue_with_finger();
    void remember_presented_lesson();
    void sync_time_pause();
    void save_if_ready();
    void bind_activation(Control* control, const std::string& step);
    void disconnect_activation();
    void on_target_activated(const std::string& step, bool ends_extraction_route);
    void finish_drag(const std::string& step);
    void finish_skip_all(bool confirmed);
    void layout_confirmation();
    void ensure_children();
    void ensure_finger();
    Control* route_pointer_target();
    void update_route_pointer();
    void ensure_input_hook();
    bool cycle_phase() const;
    std::pair<int64_t, int64_t> guided_progress();
    Rect2 visible_screen() const;
    bool xuhai_has_current() const;

    shell::GameHost* host_ = nullptr;
    Dict task_;
    bool immersive_ = false;
    bool cycle_manual_route_ = false;
    bool lesson_presented_ = false;
    std::set<std::string> visited_steps_;
    std::string current_step_;
    std::string current_surface_;
    WeakRef<Control> target_;
    WeakRef<Control> drag_target_;
    WeakRef<Control> route_surface_;
    WeakRef<Control> route_pointer_;
    bool awaiting_step_ = false;
    std::string pressed_step_;
    bool dragging_focus_ = false;
    Vector2 drag_point_;
    FocusCandidate candidate_;
    bool stable_focus_ = false;
    bool transition_mask_ = false;
    std::string shown_step_;
    double last_valid_at_ = 0;
    WeakRef<BaseButton> activation_control_;
    uint64_t activation_connection_ = 0;
    std::string activation_step_;
    bool resume_after_confirmation_ = false;
    WeakRef<ui::SecondaryPopup> confirmation_;
    double elapsed_ = 0;
    double next_auto_check_ = 0;
    double finger_demo_elapsed_ = 0;
    WeakRef<TextureRect> finger_;
    WeakRef<TutorialSpotlight> spotlight_;
    uint64_t input_hook_ = 0;
};

// The host's guide flow, made on first use as the host's child (and kept from then on).
TaskGuideFlow* task_guide_flow(shell::GameHost& game, bool create);

}  // namespace veltmar::tasks
