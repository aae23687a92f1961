#pragma once

// The host as the game's root node: start-up in its fixed order, the per-frame update,
// the screens of the shell (loading, sect naming) and the main screen it owns, the back
// request, application pause and resume, the settings dialog and the
// save deletion, and the interface kit's host: result screens with their reward flight,
// the tip box, the floating gains and the touch camera. The records live in `Host`; this
// node owns it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/control.h"
#include "engine/screen_ahead.h"
#include "main_screen/main_screen_host.h"
#include "platform/worker_thread.h"
#include "shell/authenticated_save.h"
#include "shell/game_feature.h"
#include "shell/host.h"
#include "shell/host_assets.h"
#include "shell/loading_task_rules.h"
#include "shell/settings_file.h"
#include "ui/child_dialog_owner.h"
#include "ui/dialog_stack.h"
#include "ui/touch_camera.h"
#include "ui/ui_host.h"

namespace veltmar {
class Label;
class LineEdit;
class TextureProgressBar;
class AudioDevice;
}  // namespace veltmar

namespace veltmar::ui {
class FloatingGains;
class SettlementLauncher;
}  // namespace veltmar::ui

namespace veltmar::main_screen {
class MainScreen;
}

namespace veltmar::shell {

class BackgroundMusicNode;
class SettingsDialog;

inline constexpr const char* BLOCKED_SAVE_TITLE = "存档无法读取";
inline constexpr const char* BLOCKED_SAVE_BUTTON = "退出游戏";
inline constexpr const char* RECOVERED_SAVE_TIP = "已从有效备份恢复进度，损坏存档已保留。";
// The same recovery when the main file that failed could not be kept, or was not there.
inline constexpr const char* RECOVERED_SAVE_TIP_UNKEPT = "已从有效备份恢复进度，损坏存档未能保留。";
inline constexpr const char* RECOVERED_SAVE_TIP_NO_MAIN = "已从有效备份恢复进度。";
// The feature id of the spirit stone supply offer (a rewarded ad), once a feature opens it.
inline constexpr const char* FUNDS_SUPPLY_FEATURE = "funds_supply";

inline const char* recovered_save_tip(AuthenticatedSave::DamagedMain damaged) {
    switch (damaged) {
        case AuthenticatedSave::DamagedMain::KEPT:
            return RECOVERED_SAVE_TIP;
        case AuthenticatedSave::DamagedMain::LOST:
            return RECOVERED_SAVE_TIP_UNKEPT;
        case AuthenticatedSave::DamagedMain::NONE:
            break;
    }
    return RECOVERED_SAVE_TIP_NO_MAIN;
}
inline constexpr const char* QUIT_CONFIRM_TEXT = "确定要退出《Veltmar》吗？";
inline constexpr const char* DATE_FORMAT = "修仙历%d年%d月%d日";
inline constexpr double BUTTON_EFFECT_SCAN_INTERVAL = 1.0;

struct GameOptions {
    // The process arguments, for the automated-run sandbox.
    std::vector<std::string> args;
    // Headless: no window, no sound, the render warm-up is skipped.
    bool headless = false;
    // Seed the generator from this instead of the system's entropy (tests).
    std::optional<uint64_t> seed;
    // A sandboxed start that reads the sandbox save as it is on disk (the `reload` of a
    // play script); a plain sandboxed start reads nothing.
    bool sandbox_reads_save = false;
    // The save is read and loaded on a worker while the loading screen draws (the window
    // build); otherwise start-up reads it before the loading screen appears.
    bool load_in_background = false;
};

// GATED: a feature before the main screen (the account gate) gave no access; nothing loaded.
enum class StartUpEnd { NOT_STARTED, BLOCKED, GATED, LOADING_SAVED, LOADING_NEW };

// The ink colour of a tip that names none.
inline constexpr const char* TIP_INK_COLOUR = "#3b2a14";

// The sect name edit of the main screen.
inline constexpr const char* SECT_NAME_EDIT_TITLE = "修改宗门名";
inline constexpr int SECT_NAME_EDIT_MAX_LENGTH = 10;
inline constexpr const char* PERSON_NAME_EDIT_TITLE = "更改姓名";

// Nodes under the host that outlive a root clear: the main screen's decorative effects and
// the year-end bulletin strip (a root parked for navigation carries PARKED_ROOT_META).
inline constexpr const char* PARKED_ROOT_META = "parked_main_root";
// Nodes a feature marks to outlive every root clear (the recruit sign transition's canvas).
inline constexpr const char* PERSISTENT_CANVAS_META = "persistent_layout_canvas";
// A host child carrying this runs a transition that hides the main screen's time display
// (the recruit sign transition).
inline constexpr const char* HIDES_MAIN_TIME_UI_META = "hides_main_time_ui";
inline constexpr const char* LONG_LIVED_CHILDREN[] = {"MainScreenFlyingRoles",
                                                      "MainAmbientParticles", "AnnualBulletin"};

// UiHost and SettlementHost (under MainScreenHost) share `reward_flight_active`: the one
// flag in `Host` answers both, so the dialog stack's time pause and the month clock both see
// a running flight.
class GameHost : public Control,
                 public ui::UiHost,
                 public main_screen::MainScreenHost,
                 public ui::TouchCameraHost {
  public:
    const char* class_name() const override { return "GameHost"; }
    explicit GameHost(GameOptions options = {});
    ~GameHost() override;

    Host& host() { return *host_; }
    ui::DialogStack& dialogs() { return *dialogs_; }
    HostAssets& assets() { return assets_; }
    ui::SettlementLauncher& settlement_launcher() { return *settlement_launcher_; }
    ui::FloatingGains& floating_gains() { return *floating_gains_; }
    ui::TouchCamera& touch_camera() { return *touch_camera_; }
    main_screen::MainScreen& main_screen() { return *main_screen_; }
    AudioSettings& audio_settings() { return *audio_settings_; }
    const GameOptions& options() const { return options_; }

    // ---- start-up: runs once when the host enters the tree
    void start_up();
    StartUpEnd start_up_end() const { return start_up_end_; }
    // Decides the sandbox from the arguments while the save path is the default.
    bool configure_test_save_sandbox();
    // False once start-up stopped the game (blocked save).
    bool update_enabled() const { return update_enabled_; }
    // The save is still being read on its worker; nothing of `host()` may be touched.
    bool save_load_pending() const { return save_load_.is_started(); }
    // Loading, the naming screen's world in the making, a named sect waiting for it, or a
    // claim for its save: frames go by until workers and budgeted steps end, as many as the
    // machine's speed asks. The loading's last moment, its bar full, is time, not work.
    bool waiting_on_workers() const;
    // Waits for a save read in the background and finishes start-up with it.
    void finish_save_load();

    // Quitting is asked of whoever runs the loop.
    bool quit_requested() const { return quit_requested_; }
    std::function<void()> on_quit;
    void quit();

    // ---- the per-frame update, in its fixed order
    void update(double delta);

    // ---- screens
    // The current screen's root layer (the restored one after a cached main map returns).
    Control* screen_root() const;
    // Drawn ahead under the loading screen: a copy of a feature's screen. With `under`, the
    // copy is hidden there instead and goes with it (a screen's next page drawn ahead while
    // the screen shows).
    void draw_scene_ahead(const LayoutRef& layout, Control* under = nullptr);
    // Frees the screen and mounts a fresh root layer, which it returns.
    Control* clear_root() override;
    bool stage_root(ScreenAhead& ahead) override;
    Control* show_staged_root(Control* root) override;
    Node* park_root(Control* root) override;
    void show_parked_root(Control* root) override;
    void show_loading_screen();
    void update_loading_progress(double delta);
    void release_scenes_drawn_ahead(int64_t budget_usec);
    // The screens' copies made to be drawn ahead that are not drawn yet.
    int scenes_waiting_ahead() const;
    void finish_loading_flow();
    const LoadingProgress& loading() const { return loading_; }
    std::vector<registry::LoadingTask> build_loading_tasks();

    void show_name_screen();
    bool show_name_screen_scene();
    void start_game();
    // Founds the sect named at the start, once the prepared world is complete.
    void finish_start_game();
    // What the screens kept of the sect shown so far goes: the main screen's figure, queues
    // and parked map, the year's bulletin.
    void forget_shown_sect();
    void begin_new_world_preparation();
    bool step_new_world_preparation(int budget_usec = 2000);
    void update_sect_name_tip(const std::string& message = {});
    LineEdit* sect_name_input() const;

    void show_main_screen() override;
    // The main view the closed dialogs left, kept where it still fits (see
    // `MainScreen::return_to_main_view`).
    void return_to_main_screen();
    // From a signing: the map still showing takes the new cards in place.
    void return_to_main_screen_after_signing();
    void show_sect_home_screen();
    void refresh_time_controls() override;
    // Without `refresh_combat_power` the power figure keeps its own refresh.
    void refresh_resource_hud(bool refresh_combat_power = true);
    void refresh_role_card(const Dict& person);

    bool feature_available(const std::string& feature_id) const;
    bool feature_entry_allowed(const std::string& feature_id) override;
    bool feature_path_available(const std::string& node_path) override;
    void refresh_feature_unlocks(int batch_ready) override;
    // The features' own back handling (the tournament), asked before the dialog stack.
    bool tournament_handle_back(bool from_backdrop) override;
    // The wandering squads' dialog closes its picker or purchase popup first.
    bool yunyou_close_child_dialog(Node* dialog) override {
        auto* owner = dynamic_cast<ui::ChildDialogOwner*>(dialog);
        return owner && owner->close_child_dialog();
    }
    // The game sides of the registered features (`shell/feature_list.h`).
    const GameFeatureRegistry& game_features() const { return standard_game_features(); }
    // Opens a registered feature with its opener's options; an id no feature opens does
    // nothing.
    void open_feature(const std::string& id, const Dict& args);

    // Opens the sect name edit (title, current name, maximum length, the confirmed name's
    // sink); a tool or test may replace it.
    std::function<void(const std::string&, const std::string&, int,
                       std::function<void(const std::string&)>)>
        name_edit_opener;

    // ---- back request, quitting, application notifications
    void handle_back_request();
    // The in-game quit: saves a founded sect; a failed save is told, and the player chooses
    // between going back to the game and quitting anyway.
    void save_and_quit();
    // The quit save of a window close or a quit signal: the same save, without asking.
    // False when a save was due and failed (the reason goes to stderr).
    bool save_on_close();
    // The game ended without its last progress kept.
    bool quit_save_failed() const { return quit_save_failed_; }
    void on_app_paused();
    void on_app_resumed();

    // ---- settings and save deletion
    void open_settings_dialog();
    void open_delete_save_confirm_dialog();
    bool delete_save_and_restart();
    SettingsDialog* settings_dialog() const;

    // ---- tips: every small tip of the game goes through the interface kit's tip box
    void show_small_tip(const std::string& text, const std::string& colour = TIP_INK_COLOUR);
    // Too few spirit stones for what the player asked: the funds supply offer where a
    // feature opens it, else a notice in the caller's own words (`text_id` in the texts).
    void open_funds_short(const std::string& text_id);
    const std::vector<std::string>& shown_tips() const { return shown_tips_; }

    // ---- UiHost
    bool user_time_paused() const override { return host_->user_time_paused; }
    // A feature module that holds the month (a due tournament) also pauses world time.
    bool feature_unlock_blocks_time() const override;
    // A lesson of the task guide shows its spotlight or its skip-all confirmation.
    bool task_guide_blocks_time() const override;
    void set_user_time_paused(bool paused) override;
    void set_time_paused(bool paused) override { host_->is_time_paused = paused; }
    void request_second_refresh() override { button_effect_scan_timer_ = 1.0; }
    void request_settlement_dismiss(Node* dialog) override;
    ThemeRef game_theme() override;
    void show_small_tip_box(const std::string& text) override { show_small_tip(text); }
    void reset_feature_dialog_state() override;

    // ---- UiHost and SettlementHost
    bool reward_flight_active() const override { return host_->reward_flight_active; }

    // ---- SettlementHost
    ui::DialogStack* dialog_stack() override { return dialogs_.get(); }
    Control* root_layer() override { return dialogs_->root_layer(); }
    bool is_main_screen_mode() override { return host_->screen_mode == ScreenMode::MAIN; }
    bool main_time_ui_visible() override;
    Control* main_screen_control(std::string_view path) override;
    Control* role_card_for(int64_t registry_no) override;
    Array pending_monthly_point_gains() override { return host_->pending_monthly_point_gains; }
    void set_reward_flight_active(bool active) override;
    bool expedition_running() override;
    void save_active_expedition() override;
    // The one recomputation of the time pause, over every source the dialog stack reads.
    void sync_time_pause_state() override { dialogs_->sync_time_pause_state(); }
    void play_ui_sound(const std::string& kind) override;
    Dict sect_leader() override { return host_->roster.leader; }
    // A ready person's card opens the breakthrough dialog (through the feature registry).
    bool person_ready_for_breakthrough(const Dict& person) override;
    bool batch_breakthrough_ready() override;
    void open_breakthrough_dialog(const Dict& person) override;
    void open_character_dialog(const Dict& person) override;
    void close_breakthrough_result_dialog(Node* dialog) override;

    // ---- MainScreenHost
    sect::SectHost& sect_host() override { return host_->sect_host; }
    Node* host_node() override { return this; }
    main_screen::MainView view() override;
    void set_view(main_screen::MainView view) override;
    bool is_time_paused() override { return host_->is_time_paused; }
    void toggle_time_pause() override;
    bool feature_unlocked(const std::string& id) override { return feature_available(id); }
    bool recruit_transition_running() override;
    // The encounter button's flow (the encounter feature's), neutral without it.
    bool xunyuan_animation_running() override;
    bool xunyuan_entry_pause_active() override;
    void play_xunyuan_sequence() override;
    void sync_xunyuan_token_cost_label() override;
    Control* xunyuan_button() override;
    void dismiss_xunyuan_result(Node* dialog) override;
    void open_feature(const std::string& id) override;
    bool feature_opens(const std::string& id) override { return game_features().opens(id); }
    void open_sect_name_edit(const std::string& current,
                             std::function<void(const std::string&)> done) override;
    // Renames a person (Chinese only, three characters at most): the confirmed name goes
    // into the record itself, the main screen is shown again and `after` runs.
    void open_person_name_edit(Dict person, std::function<void()> after = {});
    void open_reward_settlement(const Dict& rewards, std::function<void()> on_dismiss) override;
    ui::WindowLayoutService* window_layout() override;
    bool notice_condition(const std::string& control_path) override;
    void add_feature_hud(Control& hud) override;
    // The HUD's 战力 and its monthly recount read the battle feature's power.
    int64_t sect_battle_power(const Dict& person) override;

    // ---- TouchCameraHost: the main map pans and zooms while nothing covers it; a screen
    // in front may offer its own surface (ui::CameraSurfaceService)
    Control* current_surface() override;
    bool is_map_layer(const Control* surface) const override;
    Rect2 interaction_safe_rect() const override;
    bool point_in_drag_area(const Control* surface, Vector2 root_point) override;
    void cancel_mouse_map_drag() override;
    void pan_surface(Control* surface, Vector2 delta) override;
    void zoom_surface(Control* surface, float factor) override;
    void refresh_map_card_text() override;
    void save_battle_camera_if_changed() override;
    // The music plays its battle tracks while this holds: the team battle dialog is visible
    // and no settlement dialog is open over it.
    bool team_battle_on_screen();
    void push_input(const InputEvent& event) override;
    uint64_t now_ms() override;
    void call_deferred(std::function<void()> fn) override { Node::call_deferred(std::move(fn)); }

    // The offered surface service when `surface` is its surface, else null.
    ui::CameraSurfaceService* surface_service(const Control* surface);

  protected:
    // The host is one of a kind: duplicating a tree never copies it.
    std::unique_ptr<Node> clone_self() const override { return nullptr; }
    void on_enter_tree() override;
    void on_exit_tree() override;
    void on_ready() override;
    void on_process(double delta) override;

  private:
    // Hides and frees every child but `keep` and the long-lived ones (the screen's clear).
    void release_screen(const Node* keep);
    // The root layer's mount: the design canvas where there is one, or the root itself.
    Node* mount_root(bool hidden, Control*& root);

    void show_blocked_save_modal(const std::string& message);
    // Start-up after the save is in: the blocked modal, or the new sect and the music.
    void finish_start_up(bool loading_screen_shown);
    bool start_save_load();
    // True once the worker's load is joined (at once when none runs).
    bool poll_save_load();
    void build_loading_screen_nodes();
    void update_loading_visuals();
    void build_name_screen_code();
    void install_sound();
    void start_music();
    void randomize_sect_name_field();
    void refresh_sect_name_leader_preview(Control* slot);

    GameOptions options_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<ui::DialogStack> dialogs_;
    std::unique_ptr<AudioSettings> audio_settings_;
    HostAssets assets_;
    std::unique_ptr<ui::SettlementLauncher> settlement_launcher_;
    std::unique_ptr<ui::FloatingGains> floating_gains_;
    std::unique_ptr<ui::TouchCamera> touch_camera_;
    std::unique_ptr<main_screen::MainScreen> main_screen_;
    ConnectionId touch_hook_ = 0;
    WeakRef<Control> root_;
    WeakRef<Node> canvas_;
    WeakRef<Node> music_;
    // The copies of screens drawn ahead (draw_scene_ahead), let go a budget at a time.
    std::vector<std::unique_ptr<ScreenAhead>> scenes_ahead_;

    StartUpEnd start_up_end_ = StartUpEnd::NOT_STARTED;
    bool started_ = false;
    // A back request that came while a change waited for its save: taken once it is answered.
    bool back_waits_for_save_ = false;
    bool update_enabled_ = true;
    bool quit_requested_ = false;
    bool quit_save_failed_ = false;
    std::string recovered_tip_;  // told once the main screen is up
    // The background load; the sinks' calls it made wait here for the main thread.
    platform::WorkerThread<bool> save_load_;
    std::vector<std::function<void()>> deferred_sink_calls_;
    std::function<void()> restore_sinks_;

    double button_effect_scan_timer_ = 0.0;

    // Time of frames whose month's end waited (a heavy moment's and the two after it), and
    // how many frames ago the last heavy moment was.
    static constexpr int MONTH_WAITS_FRAMES_AFTER_BUSY = 3;
    static constexpr double MONTH_HOLD_LIMIT_SECONDS = 0.25;
    double held_clock_delta_ = 0.0;
    int frames_since_busy_ = MONTH_WAITS_FRAMES_AFTER_BUSY;

    // Loading screen.
    LoadingProgress loading_;
    bool loading_memory_given_back_ = false;
    WeakRef<TextureProgressBar> loading_bar_;
    WeakRef<Control> loading_status_panel_;
    WeakRef<Label> loading_status_label_;
    float loading_status_width_ = LOADING_STATUS_MIN_WIDTH;

    // Sect naming.
    WeakRef<LineEdit> sect_name_input_;
    WeakRef<Label> sect_name_tip_;
    WeakRef<Control> leader_preview_;
    // The leader's pictures, decoding while the loading screen shows.
    std::vector<TextureRef> leader_pictures_;
    std::vector<TextureRef> feature_pictures_;  // the loading's, until it ends
    // The sect is founded and its main screen is being made behind the naming screen.
    bool founding_build_ = false;
    bool founding_view_ready_ = false;
    bool founding_saving_ = false;
    void step_founding_build();
    // The prepared ranking world is complete; a start waits for it with the name chosen.
    bool prepared_new_world_ = false;
    bool starting_new_game_ = false;
    std::string pending_sect_name_;

    WeakRef<SettingsDialog> settings_dialog_;
    std::vector<std::string> shown_tips_;
};

// The live save payload of a host (what `save_game` would write).
Dict live_payload(GameHost& game);

// The run's first scene: a feature's boot scene when one stands before the main screen,
// else a game host made with `options` and `on_quit`.
std::unique_ptr<Node> first_scene(SceneTree& tree, const GameOptions& options,
                                  std::function<void()> on_quit);

}  // namespace veltmar::shell
