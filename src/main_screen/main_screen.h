#pragma once

// The main screen and the sect home: building both views (from their layouts, or in code
// when a layout is missing) out of their parts, the navigation cache, the after-month
// upkeep and the map's input. The host owns one MainScreen and forwards its frame and
// input to it.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"
#include "engine/input.h"
#include "engine/screen_ahead.h"
#include "engine/tween.h"
#include "engine/widgets.h"
#include "main_screen/main_screen_host.h"
#include "main_screen/main_screen_part.h"
#include "main_screen/map_motion_rules.h"
#include "main_screen/map_zoom_rules.h"
#include "main_screen/navigation_cache_rules.h"
#include "main_screen/role_card_rules.h"
#include "main_screen/time_panel_rules.h"
#include "sect/org_chart_map_rules.h"
#include "ui/responsive_game_layout.h"

namespace veltmar::ui {
class FloatingGains;
}

namespace veltmar::main_screen {

inline constexpr const char* MAIN_SCREEN_SCENE = "scenes/main_screen";
inline constexpr const char* SECT_HOME_SCENE = "scenes/sect_home_screen";

class MainHudView;
class MainMapView;
class TimePanelView;
class SectHomeView;
class ChatterView;
class DecorationsView;
struct CardStock;

// The screen itself keeps what outlives a rebuild (the map's zoom and offset, the chart
// last laid out, the battle power's roll, the after-month queues, the parked view); its
// parts are nodes: the HUD, the map with its cards, the time panel and the sect home
// inside the view they belong to, the chatter with the bulletin and the decorations on the
// host beside it.
class MainScreen {
  public:
    // Where the map may be dragged now: the mode, the pauses and the laid-out zoom rail.
    DragAreaContext drag_context() const;
    explicit MainScreen(MainScreenHost& host);
    ~MainScreen();
    MainScreen(const MainScreen&) = delete;
    MainScreen& operator=(const MainScreen&) = delete;

    // A handle the parts and their callbacks keep; it goes null with the screen.
    ScreenRef screen_ref() const { return ScreenRef(life_); }

    // ---- the two views
    // Back on the main view once the dialogs over it closed (a voyage given up): the view
    // still showing is kept while its chart seats the same persons, its HUD refreshed in place
    // and its cards over the next frames as at a month's end; else it is shown afresh.
    void return_to_main_view();
    // Back on the main view from a signing: the view still showing is kept as above, its map
    // taking the newly seated persons' cards in place; else it is shown afresh.
    void return_to_main_view_after_signing();
    void show_main_screen();
    void show_sect_home_screen();
    bool building() const { return building_; }
    Control* root_layer() const { return root_.get(); }
    Control* main_screen() const { return screen_.get(); }
    // A node of the current view by path (inside the layout, or the generated root).
    Node* main_screen_node(std::string_view path) const;
    Control* main_screen_control(std::string_view path) const;

    // ---- HUD
    // With `notices_now` false the notices are asked for a few frames on (ask_notices).
    void refresh_resource_hud(bool refresh_combat_power = true, bool notices_now = true);
    // The counters alone, as an automatic encounter changes them: no power recount, no
    // upgrade notices.
    void refresh_auto_xunyuan_hud();
    Label* resource_label(const std::string& key) const;
    Label* battle_power_label() const;
    void refresh_main_upgrade_notices();
    // The notices scanned `frames` frames on (by the frame's advance), unless a scan is due
    // later already: one scan a frame at most, and none beside a moment that asked for room.
    void ask_notices(int frames = 1) { notices_due_ = std::max(notices_due_, frames); }
    void set_main_upgrade_notice(Control* control, bool show, std::optional<Vector2> offset = {});
    // Refits the safe-area side columns to their visible buttons (after they moved).
    void refresh_feature_groups();
    PowerMotionState& power_motion() { return power_; }

    // ---- time panel
    void refresh_time_controls();
    Label* time_date_label() const;
    BaseButton* time_play_pause_button() const;
    bool main_time_ui_visible() const;
    // The month passed: the next visible frame refreshes the HUD and the cards.
    void mark_month_passed() { monthly_ui_dirty_ = true; }
    void update_continuous_time_ui(double delta);
    void queue_annual_bulletin(int64_t stipend_paid);
    // The host's floating gains: the month's gains rise over the cards and the HUD through
    // it. Without one the pending gains are dropped each visible frame.
    void set_floating_gains(ui::FloatingGains* gains);

    // ---- the map
    double map_zoom() const { return zoom_; }
    Vector2 map_offset() const { return offset_; }
    void set_map_zoom(double zoom);
    void set_map_offset(Vector2 offset);
    // The offset as the map clamped it, without placing the layer again.
    void keep_map_offset(Vector2 offset) { offset_ = offset; }
    void focus_map_point(Vector2 map_point);
    // The HUD drawn over the map, as the map's moves to a card and the chatter keep clear
    // of it: the name plate, the power figure and its pill, the year's bulletin (shown or
    // waiting), the tournament lines, the task strip, the time panel and the frames.
    FocusScene hud_over_map() const;
    // The map's zoom and offset that put a role card in the map view the HUD leaves open:
    // below the name plate, the power figure, the bulletin and the tournament lines, above
    // the task strip, with the words of every card clear of the HUD and as little of any
    // head under it as the room allows (see focus_place), at the map's zoom, or a little
    // further out where that leaves something under the HUD. Centred in the whole view, the
    // card above it lay under the lines and the plate. The view the game opens on
    // (`opening`) also keeps the picture of every card whose words show clear of the HUD and
    // stays as near the card centred as that allows. `at_zoom`: from that zoom instead of the
    // map's (a move that also zooms, as an encounter's flight).
    MapView open_view_focus(Control* card, bool opening = false,
                            std::optional<double> at_zoom = std::nullopt) const;
    // Some visible card's name, realm or head meets `over` (canvas coordinates).
    bool card_words_or_head_meet(Rect2 over) const;
    // Fades the tournament lines out while a card's words or face lie under them, back in
    // after.
    void keep_forecast_off_cards(double delta);
    // Moves the map so the person's card stands in the open view (above) over `seconds` (sine
    // in and out, running while the tree is paused), then runs `done`; at once without a card.
    void animate_focus_on_person_card(const Dict& person, double seconds,
                                      std::function<void()> done);
    // The view the game opens on: the leader's card in the middle, as near as the cards
    // below it allow (see open_view_focus).
    void center_on_leader();
    // The cards whose words show and whose picture the HUD draws over, each cut as the look
    // checks tell it: the view the game opens on keeps them clear.
    std::vector<std::string> cards_under_hud();
    Control* map_layer() const;
    Control* connector_layer() const;
    Control* role_card(int64_t registry_no) const;
    size_t role_card_count() const;
    const sect::ChartLayout& chart() const { return chart_; }
    void set_chart(sect::ChartLayout chart);
    float map_content_height() const { return chart_.content_height; }
    void refresh_role_card(const Dict& person, bool sync_attributes = true);
    void refresh_role_cards();
    void refresh_role_card_breakthrough_button(Control* card, const Dict& person);
    void sync_main_role_ready_badge(Control* card, bool ready);
    // Lets a looping animation run only while the card is near the screen.
    void track_visible_card_animation(Control* card, const TweenRef& animation);
    // Keeps the light turning about its centre after the card was resized.
    void sync_role_card_breakthrough_particles_layout(Control* card);
    // After a pinch zoom: re-lays every card's texts and effects; forgets freed cards.
    void refresh_main_map_role_card_text_antialiasing();
    // Pauses or resumes a card's looping effects on the map that shows it.
    void play_card_animations(Node* card, bool play);
    // The cards kept for the next build of the map.
    CardStock& card_stock() { return *card_stock_; }
    // Builds the main view ahead while the game loads, within `budget_usec` a step: the
    // map's cards (with `decode_portraits` their portraits decode on workers meanwhile), the
    // battle power, then the view itself, hidden under the loading screen where the host can
    // stage a root. True once all is ready, so the first show only swaps the view in (with
    // `wait_drawn_ahead`, once the view's text and pictures are drawn ahead too).
    bool prepare_main_view(int64_t budget_usec, bool decode_portraits = false,
                           bool wait_drawn_ahead = true);
    // Which step of that the last call ran ("hand-over" once the view was swapped in), so a
    // slow loading frame can be named.
    const char* prepare_stage() const { return prepare_stage_; }
    // The sect's battle power over the living roster, as the HUD shows it.
    int64_t sect_power_total();
    // The total summed by the warm-up's last step for the first build to show; nothing
    // runs between that step and the hand-over (no month, no input in the loading screen).
    std::optional<int64_t> take_power_ahead() { return std::exchange(power_ahead_, {}); }

    // ---- input: offered every event before the controls; true when it took it
    bool handle_input(const InputEvent& event);
    void flush_pending_map_drag();
    void cancel_main_map_drag() { drag_.cancel(); }

    // ---- the navigation cache
    bool has_parked_screen() const { return parked_root_.valid(); }

    // A new sect (founded, or after a delete): nothing the screen kept for the last one stays,
    // its figure, roll, queues, parked and ahead maps and chatter; the next show builds anew.
    void forget_sect();

    // ---- chatter
    void clear_bubbles();
    void reset_chatter();
    size_t bubble_count() const;

    // ---- decorative nodes: created once, parked with the screen
    Node* flying_roles() const;
    Node* ambient_particles() const;
    // Moves the decorative nodes onto the host, hidden and stopped (before a root clear).
    void park_decorative_nodes();
    // Shows them over the map area.
    void attach_decorations(Control* area);

    // One frame of the screen's own motion (power number, chatter), in every view.
    void advance_frame(double delta);
    // Seeds the screen's own streams (chatter, the flying riders) from the host's seed.
    void seed_streams(uint64_t seed);

    MainScreenHost& host() { return host_; }

  private:
    void remember_resource_float_positions();
    bool restore_main_map_for_navigation();
    bool keep_shown_main_view(bool mend_cards = false);
    void cache_main_map_for_navigation();
    void drop_parked_root();
    void begin_building(MainView view);
    void mount_fresh_root();
    bool build_scene(const char* path);
    void find_parts();
    // The main view's parts and top HUD, then (once the map is built) the rest of its frame.
    void build_main_parts();
    void build_main_frame();
    // What the safe-area layout asks of the screen (the map's offset, the touch camera).
    ui::responsive_game_layout::MainHooks layout_hooks() const;
    template <class Part>
    Part* add_part();
    MainHudView* hud() const;
    MainMapView* map() const;
    TimePanelView* time_panel() const;
    // The view built ahead, a step at a time, into a staged root.
    bool build_main_ahead(int64_t budget_usec);
    // Swaps the view built ahead with the current one (both ways): a step builds into it.
    void swap_ahead_view();
    // Shows the view built ahead if it is complete and the sect is as it was built for;
    // otherwise drops it (its cards go back to the stock) and returns false.
    bool show_main_ahead();
    void discard_main_ahead();
    int dialog_depth() const { return host_.dialog_depth(); }

    MainScreenHost& host_;
    std::shared_ptr<LifeToken> life_;
    WeakRef<Control> root_;
    WeakRef<Control> screen_;  // the layout instance, null when generated
    bool building_ = false;

    // The parts of the view shown; they live and are parked inside its root.
    WeakRef<MainHudView> hud_;
    WeakRef<MainMapView> map_;
    WeakRef<TimePanelView> time_;
    WeakRef<SectHomeView> home_;
    // The parts beside every view, on the host.
    WeakRef<ChatterView> chatter_;
    WeakRef<DecorationsView> decorations_;
    // Where the host-side parts live when the host has no node for them.
    std::unique_ptr<Node> own_parts_;

    PowerMotionState power_;
    sect::ChartLayout chart_;
    std::unique_ptr<CardStock> card_stock_;
    std::optional<int64_t> power_ahead_;
    bool cards_ahead_done_ = false;
    bool power_ahead_done_ = false;
    uint64_t drawn_ahead_frame_ = 0;  // the last frame that waited for the view drawn ahead
    const char* prepare_stage_ = "";
    std::optional<Array> power_roster_;  // the roster being summed ahead
    size_t power_next_ = 0;
    int64_t power_sum_ = 0;
    enum class AheadStep { NONE, PARTS, FRAME, CARDS, BUTTONS, STAMP, DONE, UNAVAILABLE };
    AheadStep ahead_step_ = AheadStep::NONE;
    struct ViewRefs {
        WeakRef<Control> root;
        WeakRef<Control> screen;
        WeakRef<MainHudView> hud;
        WeakRef<MainMapView> map;
        WeakRef<TimePanelView> time;
    };
    ViewRefs ahead_;
    // The staged root the view is built ahead in, for the sect as it was then.
    ScreenAhead view_ahead_;
    double zoom_ = MAIN_DEFAULT_MAP_ZOOM;
    Vector2 offset_;
    // Where the tournament lines stand (screen coordinates), while they have any.
    std::optional<Rect2> forecast_area_;
    // What the lines' last look at the cards saw, and whether words or a head met them.
    struct ForecastKey {
        const MainMapView* map = nullptr;
        Rect2 over;
        Transform2D layer;
        size_t cards = 0;
        uint64_t card_changes = 0;
        bool operator==(const ForecastKey&) const = default;
    };
    std::optional<ForecastKey> forecast_key_;
    bool forecast_under_ = false;
    MapDrag drag_;
    bool zoom_handle_dragging_ = false;

    // Upkeep
    bool monthly_ui_dirty_ = false;
    ui::FloatingGains* floating_gains_ = nullptr;
    std::deque<Dict> role_refresh_queue_;
    int upkeep_taken_ = 0;  // of this frame's share (UPKEEP_CARDS_PER_FRAME)
    PendingRoleUpgrades pending_upgrades_;

    // Navigation cache: the main view's root with its parts, waiting on the host.
    WeakRef<Control> parked_root_;
    WeakRef<Node> parked_holder_;  // what holds it: the root or its canvas
    // The HUD's notices refreshed once this many more frames have run (0: none due).
    static constexpr int NOTICES_AFTER_FRAMES = 3;
    int notices_due_ = 0;
    WeakRef<Control> parked_screen_;
    std::optional<MapContentStamp> parked_stamp_;  // none: taken with time running
};

}  // namespace veltmar::main_screen
