#pragma once

// The roster picker: a scrolling 3-column grid of role cards, one per living person of the
// sect, each with its battle power (or, for a wandering squad, its contribution). Only the
// rows in view and one row above and below are built as cards (the grid counts the rows
// above as blank space); the custom scroll bar's track and handle scroll the grid. The picker
// only reports the pick: whoever opened it decides what it means and closes it.
//
// Openers: the encounter settings, the tournament's entrant, the facilities' seats and pills,
// the wandering squads; the exclusion list of the automatic encounters extends it (it may
// replace the population, the card, the tap and the close, and use the protected parts).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/value.h"
#include "engine/control.h"
#include "engine/signal.h"

namespace veltmar {
class ScrollContainer;
class GridContainer;
}  // namespace veltmar
namespace veltmar::shell {
class GameHost;
}

namespace veltmar::xunyuan {

inline constexpr const char* CHARACTER_SELECT_DIALOG_NAME = "XunyuanCharacterSelectDialog";
inline constexpr const char* POWER_ICON_PATH = "美术素材/UI控件/寻缘设置/战力图标.png";
inline constexpr const char* PICKER_CARD_FRAME_PATH = "美术素材/UI控件/寻缘设置/角色框.png";

// A wandering squad's share of a person at a realm tier, from the wandering-squad feature
// when it offers one (`bonus` 0..1 and its text, "12.5%").
class RosterContributionService {
  public:
    virtual ~RosterContributionService() = default;
    virtual double bonus(const Dict& person, int64_t tier) = 0;
    virtual std::string bonus_text(const Dict& person, int64_t tier) = 0;
};

class XunyuanCharacterSelectDialog : public Control {
    VELTMAR_NODE_CLASS(XunyuanCharacterSelectDialog)
    XunyuanCharacterSelectDialog();
    // Registers the layout type "XunyuanCharacterSelectDialog" (once).
    static void register_layout_type();

    // Set before the picker enters the screen.
    bool yunyou_mode = false;
    int64_t yunyou_tier = 0;

    // A card was tapped (never for a negative registry number).
    Signal<int64_t> character_selected{signal_block_flag()};
    Signal<> close_requested{signal_block_flag()};
    // Wandering-squad mode only: true from "全部取消", false from "取消选择".
    Signal<bool> clear_requested{signal_block_flag()};

    // Excluded registry numbers are compared as texts. Repopulates at once when set up.
    void configure(shell::GameHost* host, int64_t realm_filter = -1,
                   std::vector<std::string> excluded = {});

    const std::vector<Dict>& people() const { return people_; }
    // The indices [first, end) of the built cards (the grid's children, in order).
    std::pair<size_t, size_t> rendered() const { return rendered_; }
    float max_scroll() const;
    ScrollContainer* character_scroll() const;
    GridContainer* character_grid() const;
    Control* scroll_track() const;
    Control* scroll_handle() const;
    // Scrolls to a position (clamped), places the handle and refills the window now.
    void scroll_to(float position);

  protected:
    XunyuanCharacterSelectDialog(const XunyuanCharacterSelectDialog&) = default;
    void on_ready() override;

    // ---- what an extension may replace
    // The set-up when the picker enters the screen; an override does its own first, then
    // calls this.
    virtual void setup();
    virtual void populate_characters();
    virtual std::unique_ptr<Control> make_character_card(const Dict& person, bool populate);
    virtual void select_character(int64_t registry_no);
    virtual void close();

    // ---- what an extension may use
    void sort_by_power_and_realm(std::vector<Dict>& people);
    void render_window();
    void refresh_scroll();
    void queue_render_window();
    void populate_card(Control* card, const Dict& person);
    int64_t power_of(const Dict& person);
    double contribution_of(const Dict& person);

    shell::GameHost* host_ = nullptr;
    int64_t realm_filter_ = -1;
    std::vector<std::string> excluded_;
    std::vector<Dict> people_;
    std::map<int64_t, int64_t> power_cache_;
    std::pair<size_t, size_t> rendered_{0, 0};

  private:
    void build_squad_actions();
    void place_handle();
    void on_track_input(const InputEvent& event);
    void on_handle_input(const InputEvent& event);
    bool set_up_ = false;
    bool dragging_handle_ = false;
    bool dragging_track_ = false;
    bool window_queued_ = false;
    float drag_from_y_ = 0;
    float drag_handle_top_ = 0;
};

}  // namespace veltmar::xunyuan
