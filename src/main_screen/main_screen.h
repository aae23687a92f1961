#pragma once

// The main screen and the sect home: building both views (from their layouts, or in code
// when a layout is missing), the HUD, the org chart map with its role cards and connectors,
// the time panel, the zoom rail, the tabs, the navigation cache, the after-month upkeep and
// the map's input. The host owns one MainScreen and forwards its frame and input to it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"
#include "engine/input.h"
#include "engine/tween.h"
#include "engine/widgets.h"
#include "main_screen/main_screen_host.h"
#include "main_screen/map_motion_rules.h"
#include "main_screen/map_zoom_rules.h"
#include "main_screen/role_card_rules.h"
#include "main_screen/time_panel_rules.h"
#include "sect/org_chart_map_rules.h"

namespace veltmar::ui {
class FloatingGains;
}

namespace veltmar::main_screen {

inline constexpr const char* MAIN_SCREEN_SCENE = "scenes/main_screen";
inline constexpr const char* SECT_HOME_SCENE = "scenes/sect_home_screen";

class MainScreen {
  public:
    // Where the map may be dragged now: the mode, the pauses and the laid-out zoom rail.
    DragAreaContext drag_context() const;
    explicit MainScreen(MainScreenHost& host);
    ~MainScreen();

    // ---- the two views
    void show_main_screen();
    void show_sect_home_screen();
    bool building() const { return building_; }
    // ---- the sect home's buildings: presses, name plates, the press glow and bounce
    void configure_sect_home_screen();
    void configure_sect_home_facility(const std::string& building, std::function<void()> action);
    static void set_sect_home_facility_glow(Control* glow, bool visible);
    void connect_sect_home_name_plate_button(BaseButton* button, Control* plate,
                                             std::function<void()> action);
    static void play_sect_home_name_plate_impact(Control* plate);
    Control* root_layer() const { return root_.get(); }
    Control* main_screen() const { return screen_.get(); }
    // A node of the current view by path (inside the layout, or the generated root).
    Node* main_screen_node(std::string_view path) const;
    Control* main_screen_control(std::string_view path) const;

    // ---- HUD
    void refresh_resource_hud(bool refresh_combat_power = true);
    Label* resource_label(const std::string& key) const;
    Label* battle_power_label() const;
    void refresh_main_upgrade_notices();
    void set_main_upgrade_notice(Control* control, bool show, std::optional<Vector2> offset = {});

    // ---- time panel
    void refresh_time_controls();
    Label* time_date_label() const { return date_label_.get(); }
    BaseButton* time_play_pause_button() const { return play_pause_.get(); }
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
    void focus_map_point(Vector2 map_point);
    // Moves the map so the person's card is centred over `seconds` (sine in and out, running
    // while the tree is paused), then runs `done`; at once without a card.
    void animate_focus_on_person_card(const Dict& person, double seconds,
                                      std::function<void()> done);
    void center_on_leader();
    Control* map_layer() const { return map_layer_.get(); }
    Control* connector_layer() const { return connector_layer_.get(); }
    Control* role_card(int64_t registry_no) const;
    size_t role_card_count() const;
    const sect::ChartLayout& chart() const { return chart_; }
    float map_content_height() const { return content_height_; }
    void refresh_role_card(const Dict& person, bool sync_attributes = true);
    void refresh_role_cards();
    void refresh_role_card_breakthrough_button(Control* card, const Dict& person);
    void sync_main_role_ready_badge(Control* card, bool ready);
    // Lets a looping animation run only while the card is near the screen.
    void track_visible_card_animation(Control* card, const TweenRef& animation);
    // Keeps the light turning about its centre after the card was resized.
    void sync_role_card_breakthrough_particles_layout(Control* card);
    // After a card was resized: the light, the ready badge and the off-screen watcher follow.
    void relay_role_card_effects(Control* card);
    // After a pinch zoom: re-lays every card's texts and effects; forgets freed cards.
    void refresh_main_map_role_card_text_antialiasing();

    // ---- input: offered every event before the controls; true when it took it
    bool handle_input(const InputEvent& event);
    void flush_pending_map_drag();
    void cancel_main_map_drag() { drag_.cancel(); }

    // ---- the navigation cache
    bool has_parked_screen() const { return parked_root_.valid(); }
    uint64_t parked_signature() const { return parked_signature_; }

    // ---- chatter
    void clear_bubbles();
    void reset_chatter();
    size_t bubble_count() const;

    // ---- decorative nodes: created once, parked with the screen
    Node* flying_roles() const { return flying_roles_.get(); }
    Node* ambient_particles() const { return ambient_.get(); }
    // Moves the decorative nodes onto the host, hidden and stopped (before a root clear).
    void park_decorative_nodes();

    // One frame of the screen's own motion (power number, chatter), in every view.
    void advance_frame(double delta);
    // Seeds the screen's own streams (chatter, the flying riders) from the host's seed.
    void seed_streams(uint64_t seed);

    MainScreenHost& host() { return host_; }

  private:
    void remember_resource_float_positions();
    bool restore_main_map_for_navigation();
    void cache_main_map_for_navigation();
    void mount_fresh_root();
    bool build_scene(const char* path);
    void build_main_hud();
    void build_generated_hud();
    void layout_sect_name_group();
    void build_center_map();
    void build_member_chain();
    Control* make_map_card(const Dict& person, const std::string& post, Vector2 slot);
    void add_connector(const Rect2& outline);
    void build_time_controls();
    void build_view_controls();
    void update_zoom_controls();
    void build_bottom_tabs();
    void build_side_shortcuts();
    void apply_main_screen_layering();
    void apply_sect_home_layering();
    void reposition_map_layer();
    void attach_decorative_nodes();
    void update_annual_bulletin_scroll(double delta);
    void advance_monthly_power_refresh();
    void show_main_role_upgrade(Control* card);
    void update_level_up_effects(double delta);
    std::vector<TweenRef> card_animations_for(Node* card);
    int dialog_depth() const { return host_.dialog_depth(); }

    MainScreenHost& host_;
    WeakRef<Control> root_;
    WeakRef<Control> screen_;  // the layout instance, null when generated
    bool building_ = false;

    // HUD
    std::unordered_map<std::string, WeakRef<Label>> resource_labels_;
    WeakRef<Label> power_label_;
    WeakRef<Control> power_frame_;
    WeakRef<Control> power_badge_;
    Vector2 power_rest_position_;
    PowerMotionState power_;
    std::vector<Dict> power_queue_;
    size_t power_cursor_ = 0;
    int64_t power_total_ = 0;

    // Map
    WeakRef<Control> map_area_;
    WeakRef<Control> map_layer_;
    WeakRef<Control> connector_layer_;
    std::unordered_map<int64_t, WeakRef<Control>> role_cards_;
    sect::ChartLayout chart_;
    float content_height_ = 0.0f;
    double zoom_ = MAIN_DEFAULT_MAP_ZOOM;
    Vector2 offset_;
    MapDrag drag_;
    bool zoom_handle_dragging_ = false;
    WeakRef<Control> zoom_handle_;
    WeakRef<Label> zoom_label_;

    // Time
    WeakRef<Label> date_label_;
    WeakRef<BaseButton> play_pause_;
    WeakRef<Label> play_pause_label_;
    int shown_pause_state_ = -1;

    // Upkeep
    bool monthly_ui_dirty_ = false;
    ui::FloatingGains* floating_gains_ = nullptr;
    std::deque<Dict> role_refresh_queue_;
    PendingRoleUpgrades pending_upgrades_;
    struct LevelUpEffect {
        WeakRef<Control> node;
        Rect2 bounds;
        double t = 0;
    };
    std::vector<LevelUpEffect> level_ups_;
    // Per card: its looping light and pulse tweens, paused off screen.
    std::unordered_map<ObjectId, std::vector<TweenRef>> card_animations_;
    WeakRef<Control> bulletin_;
    WeakRef<Label> bulletin_label_;
    BulletinScroll bulletin_scroll_;

    // Navigation cache
    WeakRef<Control> parked_root_;
    WeakRef<Control> parked_screen_;
    uint64_t parked_signature_ = 0;
    struct ParkedHud {
        std::unordered_map<std::string, WeakRef<Label>> resources;
        WeakRef<Label> power;
        WeakRef<Control> power_frame;
        WeakRef<Label> date;
        WeakRef<BaseButton> pause;
        WeakRef<Label> pause_label;
        WeakRef<Control> map_area, map_layer, connector_layer, zoom_handle;
        WeakRef<Label> zoom_label;
        std::unordered_map<int64_t, WeakRef<Control>> cards;
    } parked_hud_;

    // Chatter
    void advance_chatter(double delta);
    Control* show_chatter_for_person(const Dict& person);
    bool speaker_visible(int64_t registry_no) const;
    Rect2 bubble_rect(int64_t registry_no) const;
    ChatterSchedule chatter_{0};
    // The root of the screen's own streams (chatter, riders), from the host's seed.
    uint64_t stream_seed_ = 1;
    struct Bubble {
        int64_t registry_no;
        WeakRef<Control> node;
        double elapsed = 0;
    };
    std::vector<Bubble> bubbles_;

    // Decorative nodes
    WeakRef<Node> flying_roles_;
    WeakRef<Node> ambient_;
};

}  // namespace veltmar::main_screen
