#pragma once

// The time panel part: the date bar with its paused note and the play/pause button, inside
// the map area.

#include "main_screen/main_screen_part.h"

namespace veltmar::main_screen {

inline constexpr const char* TIME_PANEL_PART = "TimePanelPart";

class TimePanelView : public MainScreenPart {
  public:
    explicit TimePanelView(MainScreen& screen);

    void build(Control* map_area);
    void apply_layers();
    void refresh();
    // Shows the play/pause icon again on the next refresh (a restored view).
    void forget_shown_state() { shown_pause_state_ = -1; }
    Label* date_label() const { return date_label_.get(); }
    BaseButton* play_pause_button() const { return play_pause_.get(); }

  private:
    void place_pause_note(Label* note, Label* date);
    WeakRef<Label> date_label_;
    WeakRef<BaseButton> play_pause_;
    int shown_pause_state_ = -1;
};

}  // namespace veltmar::main_screen
