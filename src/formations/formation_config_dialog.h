#pragma once

// The configuration of one formation over the layout `scenes/formation_config_dialog`: the
// header, the board layer of the formation's tier with its seats, the status line, the
// automatic fill, clearing and upgrade, the roster of candidates (card content built only
// near the visible rows), drag against tap over the roster, and the confirmation that moves
// a person here from another formation.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/value.h"
#include "engine/control.h"
#include "engine/signal.h"
#include "formations/formation_dialog_rules.h"

namespace veltmar {
class ScrollContainer;
class GridContainer;
struct InputEvent;
}  // namespace veltmar

namespace veltmar::ui {
class SecondaryPopup;
}

namespace veltmar::formations {

class FormationScreenHost;

inline constexpr const char* ROLE_TEMPLATE_NAME = "角色模板";

class FormationConfigDialog : public Control {
    VELTMAR_NODE_CLASS(FormationConfigDialog)
    FormationConfigDialog();
    ~FormationConfigDialog() override;

    Signal<> back_requested;
    Signal<> change_formation_requested;
    Signal<std::string> start_requested;

    void setup(FormationScreenHost* host, const std::string& formation_id,
               const Dict& battle_target = Dict());
    void refresh(bool rebuild_roster = true);

    const std::string& formation_id() const { return formation_id_; }
    const Dict& battle_target() const { return target_; }
    // The registry numbers seated here.
    Array member_numbers() const;
    // This formation when the person sits here, else the first formation holding them.
    std::string occupied_formation_id(int64_t registry_no) const;

    // ---- the roster
    void tap_card(int64_t registry_no);
    void auto_configure();
    void clear_seats();
    void render_window();
    bool handle_roster_input(const InputEvent& event);
    ui::SecondaryPopup* reassignment_popup() const;
    void confirm_reassignment();
    void close_reassignment_popup();
    int64_t pending_reassignment() const { return pending_no_; }

    // ---- what the tests look at
    std::vector<Control*> seats() const;
    int seat_redraws() const { return seat_redraws_; }
    int card_rebuilds() const { return card_rebuilds_; }
    const Array& roster_list() const { return roster_; }
    RenderWindow rendered_window() const { return rendered_; }

    // The dialog from its layout, or null when the layout is missing.
    static std::unique_ptr<FormationConfigDialog> from_layout();

  protected:
    FormationConfigDialog(const FormationConfigDialog&) = default;
    void on_enter_tree() override;

  private:
    void activate_board_layer(int64_t tier);
    void select_board_layer(int64_t tier);
    void refresh_header(int64_t tier, int64_t level);
    void refresh_stat_row(const char* path, const std::string& key, double value);
    void refresh_battle_buttons();
    void refresh_seats(bool rebuild, int64_t limit, const Array& seated);
    void refresh_upgrade(int64_t level);
    void refresh_roster(bool rebuild);
    void request_render();
    void build_card_content(Control* card, const Dict& person, bool selected, bool elsewhere);
    std::unique_ptr<Control> make_role_template(const Dict& person, Vector2 target, bool selected,
                                                bool elsewhere, bool seat_mode);
    Vector2 template_base_size();
    void store_seats(const std::string& id, const Array& numbers);
    void show_message(const std::string& text);
    void open_reassignment(int64_t registry_no, const std::string& other);
    void append_member(int64_t registry_no);
    int64_t seat_limit() const;
    int64_t stones_owned() const;
    void connect_buttons();

    FormationScreenHost* host_ = nullptr;
    std::string formation_id_;
    Dict definition_;
    Dict target_;
    bool ready_ = false;
    bool buttons_connected_ = false;
    int64_t pending_no_ = -1;
    std::string pending_from_;
    WeakRef<ui::SecondaryPopup> popup_;
    Vector2 base_size_;
    bool base_measured_ = false;
    // Board layers out of the tree, freed with the dialog (a copy of the dialog holds none).
    struct DetachedLayers {
        std::map<std::string, std::unique_ptr<Node>> m;
        DetachedLayers() = default;
        DetachedLayers(const DetachedLayers&) {}
        DetachedLayers& operator=(const DetachedLayers&) { return *this; }
    };
    DetachedLayers detached_layers_;
    WeakRef<Control> seat_layer_;

    struct SeatState {
        SeatSignature signature;
        bool has_signature = false;
        Rect2 marker;
    };
    std::map<uint64_t, SeatState> seat_states_;
    int seat_redraws_ = 0;

    Array roster_;
    std::map<int64_t, std::pair<bool, std::string>> card_signatures_;
    RenderWindow rendered_;
    bool render_pending_ = false;
    int card_rebuilds_ = 0;

    RosterDrag drag_;
    Vector2 drag_start_;
    int tracked_touch_ = -1;
};

}  // namespace veltmar::formations
