#pragma once

// The treasury (宝库): nine pages of 10 x 12 cells with the stored items as cards, the
// expedition loadout, the safe box and the cargo hold below, and the organise and batch
// sale column. Items move by drag and drop between all of them; a click opens the item's
// detail, a double click moves it between the page and the ship.

#include <optional>
#include <set>
#include <string>

#include "core/value.h"
#include "engine/control.h"

namespace veltmar::registry {
class XuhaiPrepScreen;
}

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::treasury {

// The landing-place ghost of a drag over a drop zone, and its colour where it cannot land.
inline constexpr const char* DROP_GHOST_NAME = "DropGhost";
inline constexpr const char* DROP_REFUSED_COLOUR = "#c4233e";

class TreasuryDialog : public Control {
    VELTMAR_NODE_CLASS(TreasuryDialog)
    TreasuryDialog();
    static void register_layout_type();

    void setup(shell::GameHost& game);
    // The same, as the expedition preparation screen's storage view: the lower panels then
    // show and edit that screen's working records (`prep_screen` implements
    // XuhaiPrepScreen).
    void setup_xuhai_prep(shell::GameHost& game, Node* prep_screen);
    // The linked preparation screen, or null (never linked, or freed since).
    registry::XuhaiPrepScreen* xuhai_prep() const;
    // Preparation mode: the screen's records over the state before an action, and the
    // state's result back into them after it.
    void pull_prep();
    void push_prep();
    // Rebuilds from the state keeping the scroll; leaves the sale mode.
    void refresh_treasury();
    // Rebuilds keeping the sale mode, the selection and the scroll.
    void refresh_blessing();
    // Rebuilds at the first frame the pointer is up and no drag runs, keeping the scroll.
    void defer_refresh_preserving_scroll();
    // The landing place's ghost over a drop zone: the item's colour where it fits, red where
    // it does not.
    void show_drop_ghost(Control* zone, Rect2 where, bool accepted, const std::string& colour);
    int rebuild_count() const { return rebuilds_; }

    void press_tab(int page);
    bool selecting() const { return selecting_; }
    const std::set<std::string>& selected_ids() const { return selected_; }
    bool include_supplies() const { return include_supplies_; }
    bool include_rare() const { return include_rare_; }

    float scroll_offset() const { return offset_; }
    float scroll_ratio() const;
    void set_scroll_ratio(float ratio);

    // The action column.
    void cancel_or_begin_sell();
    void select_sale_items();
    void toggle_item_selection(const std::string& id);
    void set_include_supplies(bool on);
    void set_include_rare(bool on);
    // With the selection the player confirmed selling despite the relic warning.
    void confirm_sell(std::optional<std::set<std::string>> confirmed = std::nullopt);
    void organize_current_page();
    void store_return_cargo();

    // The click on a card after its double-click wait, and the double click.
    void open_card_detail(const std::string& zone, const std::string& id);
    void card_double_click(const std::string& zone, const std::string& id);
    void open_loadout_detail(const std::string& slot);

    // A drop as the drop areas report it: the target zone ("treasury", "safe", "cargo" or
    // a loadout slot), the payload, and the place and size in cells.
    void handle_drop(const std::string& target, const Dict& payload, int gx, int gy, int w, int h);

  protected:
    TreasuryDialog(const TreasuryDialog&) = default;
    void on_enter_tree() override;
    void on_process(double delta) override;
    bool intercept_pointer(const InputEvent& event) override;

  private:
    void rebuild(bool normalise);
    void route_drop(const std::string& target, const Dict& payload, int gx, int gy, int w, int h);
    void build_tabs();
    void build_page_grid();
    void build_loadout_and_safe();
    void add_loadout_caption(Control* card, const std::string& slot, const Dict& held);
    void build_cargo();
    void build_actions();
    void build_close();
    void close_dialog();
    Control* make_card(Control* parent, const Dict& item, const std::string& zone,
                       const std::string& prefix, Vector2 origin, float step, float cell,
                       std::pair<int, int> size);
    Control* make_drop_zone(Control* parent, const std::string& name, const std::string& zone,
                            Rect2 rect, int columns, int rows, float step);
    void update_marks();
    void update_sale_total();
    void apply_scroll();
    void layout_strips();
    void hand_state_back();
    bool persist_transfer(const Dict& undo);
    bool cargo_equipped() const;

    shell::GameHost* game_ = nullptr;
    WeakRef<Node> prep_;
    int page_ = 0;
    bool selecting_ = false;
    std::set<std::string> selected_;
    bool include_supplies_ = false;
    bool include_rare_ = false;
    float offset_ = 0;
    bool grid_drag_ = false;
    bool handle_drag_ = false;
    bool track_drag_ = false;
    bool refresh_pending_ = false;
    float pending_ratio_ = 0;
    int rebuilds_ = 0;
    // A click waiting for a possible second one.
    std::string click_zone_;
    std::string click_id_;
    double click_left_ = 0;
};

}  // namespace veltmar::treasury
