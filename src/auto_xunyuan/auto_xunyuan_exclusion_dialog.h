#pragma once

// The exclusion list of the automatic encounters (不参与名单): the roster picker's card grid,
// where a tap toggles a member in or out of the selection instead of picking one, with two
// filter tabs (everyone / the selection), a count line, Save and Cancel. A gesture of its
// own runs over the card list before any control sees it: a drag scrolls the list, only a
// short tap (8 px at most) toggles a card, and second fingers and the mouse events a touch
// is mirrored into are swallowed. Nothing is stored until Save; the panel that opened the
// list stores what `saved` reports.

#include <cstdint>
#include <set>
#include <vector>

#include "xunyuan/xunyuan_character_select_dialog.h"

namespace veltmar::auto_xunyuan {

inline constexpr const char* EXCLUSION_DIALOG_NAME = "AutoXunyuanExclusionDialog";
inline constexpr const char* EXCLUSION_DIALOG_SCENE = "scenes/auto_xunyuan_exclusion_dialog";
inline constexpr float TAP_SLOP = 8;
inline constexpr float WHEEL_STEP = 80;
// The gesture area: the card list and the count line, less the tabs and the scroll bar.
inline constexpr float GESTURE_LEFT = 54;
inline constexpr float GESTURE_RIGHT = 704;
inline constexpr float GESTURE_TOP = 158;

// A member's mark on its card: a small box with a tick when the member is in the selection.
class SelectionMark : public Control {
    VELTMAR_NODE_CLASS(SelectionMark)
    SelectionMark() { mouse_filter = MouseFilter::Ignore; }
    bool selected = false;
    void on_draw(DrawList& list) override;

  protected:
    SelectionMark(const SelectionMark&) = default;
};

class AutoXunyuanExclusionDialog : public xunyuan::XunyuanCharacterSelectDialog {
    VELTMAR_NODE_CLASS(AutoXunyuanExclusionDialog)
    AutoXunyuanExclusionDialog();
    // Registers the layout type "AutoXunyuanExclusionDialog" (once).
    static void register_layout_type();

    // The chosen registry numbers, in list order.
    Signal<const std::vector<int64_t>&> saved{signal_block_flag()};

    // Before entering the tree: the selection starts as the stored list of living members.
    void configure_exclusions(shell::GameHost* host);
    std::vector<int64_t> selected_registries() const;
    bool selected_only() const { return selected_only_; }
    bool finished() const { return finished_; }
    bool is_selected(int64_t registry) const { return draft_excluded_.count(registry) > 0; }

    // The actions, as the buttons run them.
    void select_filter(bool selected_only);
    void save();
    // The gesture rule, given every input event first; true when it took the event.
    bool handle_gesture(const InputEvent& event);
    bool gesture_area_contains(Vector2 local) const;
    // The registry number of the card under a point of the dialog, or -1.
    int64_t registry_at(Vector2 local) const;

  protected:
    AutoXunyuanExclusionDialog(const AutoXunyuanExclusionDialog&) = default;
    void setup() override;
    void populate_characters() override;
    std::unique_ptr<Control> make_character_card(const Dict& person, bool populate) override;
    void select_character(int64_t registry_no) override;
    void close() override;
    void on_exit_tree() override;
    void on_notification(int what) override;

  private:
    void rebuild_filtered_cards();
    void update_count();
    void cancel_gesture();
    Control* card_for(int64_t registry) const;
    Vector2 to_local(Vector2 canvas) const;
    // A descendant's rectangle in the dialog's own coordinates.
    Rect2 rect_in_dialog(const Control* c) const;

    std::set<int64_t> draft_excluded_;
    std::vector<Dict> all_people_;
    bool selected_only_ = false;
    bool finished_ = false;
    int gesture_pointer_ = -2;  // -2 none, -1 the mouse, else a finger
    Vector2 gesture_start_;
    Vector2 gesture_last_;
    bool gesture_dragged_ = false;
    int64_t gesture_registry_ = -1;
    float gesture_scroll_ = 0;
};

}  // namespace veltmar::auto_xunyuan
