#pragma once

// The expedition dialog: one full-screen page the map selection opens, which carries the
// run keys as one record (`run`) from the preparation page through the run. This folder
// draws its preparation page (formation, power and carried value, the loadout cards, the
// safe box and the hold with their items, the pickers, the entry sequence) and offers the
// item card kit the run's storage screen shares. The treasury edits the page's working
// records while it is open over it (registry::XuhaiPrepScreen).

#include <memory>
#include <string>

#include "core/value.h"
#include "engine/widgets.h"
#include "registry/expedition_screen.h"
#include "xuhai_gear/xuhai_gear_module.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::xuhai_gear {

class XuhaiLootDragItem;
class XuhaiLootDropZone;
class XuhaiSearchAudio;

inline constexpr const char* XUHAI_DIALOG_FIELD = "xuhai_dialog";
inline constexpr const char* PREP_SCREEN_SCENE = "scenes/xuhai_prep_screen";

// The gear host of a screen: the host's answers and the game's tips.
class GameGearHost : public HostGear {
  public:
    GameGearHost(shell::GameHost& game);
    void show_tip(const std::string& text, bool success) override;
    // A move during a run commits the saved run with it, in the same save.
    void write_active_run(Dict& run, Dict& state) override;

  private:
    shell::GameHost& game_;
};

class XuhaiExpeditionDialog : public Control, public registry::XuhaiPrepScreen {
    VELTMAR_NODE_CLASS(XuhaiExpeditionDialog)
    XuhaiExpeditionDialog();

    void setup(shell::GameHost* game);
    Dict& run() { return run_; }
    GearHost& gear();

    // ---- the preparation page
    void show_prep(const std::string& formation_id, const Dict& route);
    void resume_prep_after_formation(const std::string& formation_id);
    void request_enter_map(bool storage_confirmed = false, bool power_confirmed = false);
    void press_back();
    void show_support_picker(const std::string& slot);
    void show_equipment_picker(const std::string& slot);
    void select_owned(const std::string& slot, const Dict& candidate);
    void handle_equipment_drop(const std::string& slot, const Dict& item, const std::string& zone);
    void show_notice(const std::string& message, const std::string& title = "提示");
    // Frees the pages and popups; with `keep_map` the map screen stays, parked.
    void clear_pages(bool keep_map);
    // The back request on an open popup (its cancel), the preparation page (its back) or the
    // storage screen (back to the map); false when none of them is showing.
    bool handle_back();

    // registry::XuhaiPrepScreen
    Dict& prep_records() override { return run_; }
    void draw_prep() override;
    void defer_prep_refresh() override;
    void show_prep_notice(const std::string& text) override { show_notice(text); }

    // ---- the storage screen, drawn over the parked map during a run
    // The open loot box of a node and source (rolled once, then kept), its hidden items
    // searched one by one; `box_key` empty: made from the node and the source.
    void show_loot(const Dict& node, const std::string& box_key = "",
                   const std::string& source = "物资箱");
    // The hold view: the loadout, the safe box and the hold, no box.
    void show_cargo();
    // A full rebuild; without a box it keeps the mode it is in.
    void draw_storage(const Dict& box = Dict());
    bool storage_open() const;
    // The storage screen drawn again at the next frame (not during a drag).
    void defer_storage_redraw() { defer_storage_refresh(); }
    // Cancels the search, writes the box back and shows the map again.
    void close_storage();

    // ---- the card kit (the storage screen shares it)
    XuhaiLootDragItem* loot_card(Control* parent, const Dict& item, const std::string& zone,
                                 Rect2 rect, const std::string& name);
    XuhaiLootDragItem* loadout_card(Control* parent, const std::string& slot, const Dict& item,
                                    Rect2 rect, const std::string& caption,
                                    const std::string& name);
    void draw_loadout(Control* parent, Vector2 origin, bool prep_mode);

  protected:
    XuhaiExpeditionDialog(const XuhaiExpeditionDialog&) = default;
    void on_process(double delta) override;

  private:
    void clear_children() { clear_pages(false); }
    // An invisible drop zone over a grid whose items are the run's `<zone>_items`.
    XuhaiLootDropZone* add_drop_zone(Control* parent, const std::string& name,
                                     const std::string& zone, Vector2 at, std::pair<int, int> grid,
                                     float step, int capacity);
    void draw_grid_cells(Control* parent, Vector2 origin, std::pair<int, int> grid, float cell,
                         float step, int capacity, const std::string& prefix);
    void loot_title(Control* parent, const std::string& text, float center_y, float width,
                    float left, int font = 25);
    void on_prep_drop(const std::string& zone, const Dict& item, const std::string& from,
                      std::pair<int, int> slot, std::pair<int, int> size);
    void quick_move(const Dict& item, const std::string& from);
    void open_detail(const Dict& item, const std::string& slot);
    void confirm_popup(const std::string& name, const std::string& title, const std::string& body,
                       std::function<void()> confirm);
    void on_storage_drop(const std::string& zone, const Dict& item, const std::string& from,
                         std::pair<int, int> slot, std::pair<int, int> size, bool confirmed);
    void storage_quick_move(const Dict& item, const std::string& from);
    void defer_storage_refresh();
    void checkpoint_run();
    void start_search();
    // The dialog's search sound, made on first use; stopped with the search.
    XuhaiSearchAudio* search_audio();
    void stop_search_sound();
    void step_search(double delta);
    void sync_discard_strip();

    shell::GameHost* game_ = nullptr;
    std::shared_ptr<GameGearHost> gear_;
    Dict run_;
    bool refresh_pending_ = false;
    bool pick_saving_ = false;  // a picked item's save is written off the frame
    bool storage_refresh_pending_ = false;
    bool drag_seen_ = false;
    // The search under way: its item, box, serial and the time it has run.
    std::string search_item_;
    std::string search_box_;
    int64_t search_serial_ = 0;
    double search_seconds_ = 0;
    double search_elapsed_ = 0;
};

// A slot button's box in its item's quality colour (gray without one), lighter when hovered
// or pressed and darker when disabled while it holds an item; an empty slot stays gray.
void apply_quality_slot_style(Control* button, const std::string& quality, bool holds_item);

// The live expedition dialog, or null.
XuhaiExpeditionDialog* expedition_dialog(shell::GameHost& game);
// Opens (or reuses) the expedition dialog in the stack's `xuhai_dialog` slot.
XuhaiExpeditionDialog* open_expedition_dialog(shell::GameHost& game);

}  // namespace veltmar::xuhai_gear
