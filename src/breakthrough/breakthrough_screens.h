#pragma once

// The breakthrough screens: the single breakthrough dialog with its top panel, the
// confirmation's resolution effect, the result page with its rolling numbers, and the
// batch dialog with its list. One object per game host, offered to the people rules as
// their feedback service.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "breakthrough/breakthrough_module.h"
#include "core/value.h"
#include "engine/control.h"
#include "engine/timer.h"

namespace veltmar {
class Label;
class BaseButton;
class TextureButton;
class TextureRect;
struct InputEvent;
}  // namespace veltmar

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::breakthrough {

inline constexpr const char* BREAKTHROUGH_DIALOG_SCENE_PATH = "scenes/breakthrough_dialog";
inline constexpr const char* BREAKTHROUGH_RESULT_DIALOG_SCENE_PATH =
    "scenes/breakthrough_result_dialog";
inline constexpr const char* BATCH_BREAKTHROUGH_DIALOG_SCENE_PATH =
    "scenes/batch_breakthrough_dialog";
inline constexpr const char* BATCH_BREAKTHROUGH_ROW_SCENE_PATH = "scenes/batch_breakthrough_row";
inline constexpr const char* CLICK_EFFECT_ROOT = "美术素材/特效/点击特效2_突破帧";

// Art by path or texture key; art that is not there leaves the node empty (the screens draw
// their own stand-in behind it) instead of the engine's missing-art look.
void set_art(TextureButton* button, const std::string& path);
void set_art(TextureRect* rect, const std::string& path);
void set_key_art(TextureRect* rect, const std::string& key);
// The dialog's confirm button, in the layout or in the code-built stand-in; null when none.
BaseButton* confirm_button_of(Control* dialog);

class BreakthroughScreens : public BreakthroughFeedback {
  public:
    explicit BreakthroughScreens(shell::GameHost& game);

    // ---- the single dialog
    void open_breakthrough_dialog(const Dict& person);
    Control* breakthrough_dialog() const;
    void populate_breakthrough_dialog(const Dict& person);
    void refresh_breakthrough_cost_and_confirm(const Dict& person);
    void select_grade(const std::string& grade_id, bool animate);
    BaseButton* breakthrough_grade_button(const std::string& grade_id) const;
    void confirm_breakthrough_with_effect(const Dict& person);
    void set_breakthrough_dialog_resolving(bool disabled);
    std::vector<TextureRef> click_effect_frames();

    // ---- the result page
    bool open_result_dialog(const Dict& person, bool succeeded, const Array& rows) override;
    Control* result_dialog() const;
    void close_breakthrough_result_dialog();
    void close_result_dialog() override { close_breakthrough_result_dialog(); }
    void request_result_skip();

    // ---- the batch dialog
    void open_batch_breakthrough_dialog();
    Control* batch_dialog() const;
    void populate_batch_breakthrough_dialog();
    void on_batch_row_grade_requested(int64_t registry_no, const std::string& grade_id);
    void on_batch_global_grade_requested(const std::string& grade_id);
    void confirm_batch_breakthrough();
    // Puts the list's scroll handle where the list stands (each frame while open).
    void place_batch_scroll_handle();
    // Builds the rows near the view in full (with their cards) and turns the rest light.
    void refresh_batch_row_window();
    void populate_batch_breakthrough_role_card(Control* row, const Dict& person);

    // ---- feedback of the rules
    void open_funds_supply_dialog() override;
    void close_batch_grade_dropdown() override;
    void refresh_after_funds_supply() override;
    void refresh_after_breakthrough(const Dict& person, bool sync_attributes) override;

    // The events played, in order (the screen tests read them).
    std::vector<std::string> played_sounds;
    // The last batch summary shown.
    BatchSummary last_batch_summary;

  private:
    // single dialog
    std::unique_ptr<Control> build_dialog_from_layout(bool& from_layout);
    void style_dialog(Control* dialog);
    void populate_character_top(Control* dialog, const Dict& person);
    void populate_grade_card(const Dict& person, const std::string& grade_id);
    void populate_built(Control* dialog, const Dict& person);
    void apply_selection_visuals(Control* dialog, const std::string& selected, bool animate);
    void play_resolution_sequence(Control* dialog, BaseButton* confirm);
    // Starts "breakthrough_success" early, `lead` seconds before the 23-frame burst ends, so
    // its impact meets the burst's end; stamps the dialog's `success_audio_started`.
    void schedule_success_audio(Control* dialog, double lead);
    void finish_resolution(WeakRef<Control> dialog);
    void on_breakthrough_dialog_exit();
    Control* ensure_overlay(Control* dialog, BaseButton* confirm);
    void clear_resolution_focus(Control* dialog, BaseButton* confirm);
    void play_click_effect(BaseButton* button, bool forced, std::function<void()> done) override;
    Control* ensure_click_effect(BaseButton* button);

    // result page
    void populate_result_rows(Control* dialog, bool succeeded, const Array& rows);
    void play_result_reveal(int generation, bool succeeded);
    void reveal_result_rows(int generation, size_t index);
    void finish_result_reveal(int generation);
    void fast_finish_result(int generation);
    bool result_sequence_current(int generation) const;

    // batch
    void refresh_batch_grades(int64_t registry_no);
    void set_batch_summary(Control* dialog);
    void set_batch_resolving(Control* dialog, bool on);
    void open_batch_dropdown(int64_t registry_no, Control* grade_button);
    void close_batch_dropdown();
    void configure_batch_row(Control* row, const BatchRowData& data, const Dict& person);
    void finish_batch(WeakRef<Control> dialog);
    void on_batch_dialog_exit();
    void on_batch_scroll_input(const InputEvent& event, bool on_handle);

    void play_sound(const std::string& kind);

    shell::GameHost& game_;
    WeakRef<Control> dialog_;
    WeakRef<Control> result_;
    WeakRef<Control> batch_;
    WeakRef<Control> dropdown_row_;
    int64_t dropdown_registry_ = -1;
    bool batch_handle_dragging_ = false;
    bool batch_track_dragging_ = false;
    std::vector<TextureRef> frames_;
    std::vector<TimerRef> timers_;
    // result page
    std::function<void()> result_on_closed_;
    bool result_owns_pause_ = false;
    WeakRef<Node> result_canvas_;
    std::vector<std::pair<WeakRef<Control>, bool>> batch_disabled_before_;
};

// The screens of one game host, kept in the feature's slot on the host.
struct BreakthroughScreensSlot {
    std::unique_ptr<BreakthroughScreens> screens;
};
BreakthroughScreens* breakthrough_screens(shell::GameHost& game);

// The scroll frame's settings for the dialog laid out from its screen layout.
Dict breakthrough_dialog_template_config();

}  // namespace veltmar::breakthrough
