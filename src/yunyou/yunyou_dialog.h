#pragma once

// 云游寻珍: the wandering squads' dialog. One row per squad (at least three: missing ones
// are locked "待扩充" rows), each with its six seats, a time or reward strip and one
// action; claim-all and the purchase of the next squad below the list; the roster picker
// for a seat. Rows are built lazily within a frame budget and freed out of view. Every
// rule is the squads' rules (yunyou_rules, yunyou_action_rules); the dialog calls them and
// redraws.

#include <cstdint>
#include <string>
#include <vector>

#include "core/value.h"
#include "engine/containers.h"
#include "engine/widgets.h"
#include "ui/child_dialog_owner.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::yunyou {

inline constexpr const char* YUNYOU_DIALOG_FIELD = "yunyou_dialog";
inline constexpr const char* YUNYOU_ART = "美术素材/UI控件/云游/";
inline constexpr Vector2 ROW_SIZE{627, 248};
inline constexpr float ROW_STRIDE = 258;
inline constexpr int ROW_BUILD_BUDGET_USEC = 4000;
inline constexpr float LIST_VIEWPORT = 3 * 248 + 20;

// "%02d:%02d:%02d" of max(0, seconds), hours not wrapped at 24.
std::string clock_text(int64_t seconds);
// The rows [first, end) a scroll position keeps built: the visible ones and one beyond each
// side.
std::pair<int, int> row_window(float scroll, float viewport, int rows);

class YunyouDialog : public Control, public ui::ChildDialogOwner {
    VELTMAR_NODE_CLASS(YunyouDialog)
    YunyouDialog();

    void setup(shell::GameHost* host);
    void refresh();
    bool close_child_dialog() override;

    // Presses, for the buttons and for tests.
    void claim(int64_t index);
    void act(int64_t index);
    void open_seat(int64_t index, int64_t seat);
    void open_expansion();

    ScrollContainer* list() const { return list_.get(); }
    Control* row(int position) const;
    const std::vector<int64_t>& order() const { return order_; }
    Control* picker() const { return selector_.get(); }
    Control* expansion() const { return expansion_.get(); }
    // Builds the window's empty rows within the budget; the rest wait a frame.
    void build_visible_rows();

  protected:
    YunyouDialog(const YunyouDialog&) = default;
    void on_process(double delta) override;
    void on_exit_tree() override;

  private:
    void build_row(Control* card, int64_t index);
    void build_strip(Control* card, int64_t index, const Dict& squad, const std::string& state,
                     int tier);
    void after_action(const Dict& result);
    void tick_clock();
    void place_handle();
    void jump_handle(float pointer_y);
    std::string status_stamp();

    shell::GameHost* host_ = nullptr;
    WeakRef<ScrollContainer> list_;
    WeakRef<VBoxContainer> column_;
    WeakRef<Label> summary_;
    WeakRef<TextureButton> claim_all_;
    WeakRef<Control> track_;
    WeakRef<Control> handle_;
    struct Timer {
        WeakRef<Label> label;
        int64_t end = 0;
    };
    std::vector<Timer> timers_;
    std::string stamp_;
    Array squads_;
    std::vector<int64_t> order_;
    std::vector<bool> available_realms_;
    WeakRef<Control> selector_;
    WeakRef<Control> expansion_;
    double clock_ = 0;
    bool rows_pending_ = false;
    bool handle_drag_ = false;
    float last_scroll_ = -1;
    int rows_built_ = 0;
};

// Opens the dialog (the feature's opener); null when the feature is locked.
YunyouDialog* open_yunyou_dialog(shell::GameHost& game);
YunyouDialog* yunyou_dialog(shell::GameHost& game);

}  // namespace veltmar::yunyou
