#pragma once

// The chatter and bulletin part: the members' speech bubbles over their cards, and the
// year-end bulletin strip that scrolls under the sect name. It lives on the host beside
// the screen, so its stream and a running bulletin outlive every rebuild.

#include <optional>
#include <vector>

#include "main_screen/main_screen_part.h"
#include "main_screen/map_motion_rules.h"
#include "main_screen/time_panel_rules.h"

namespace veltmar::main_screen {

inline constexpr const char* CHATTER_PART = "MainScreenChatter";

class ChatterView : public MainScreenPart {
  public:
    explicit ChatterView(MainScreen& screen);

    void seed(uint64_t seed);
    void clear_bubbles();
    void reset();
    size_t bubble_count() const;
    // One frame of the bubbles and of the next speaker.
    void advance(double delta);
    // One frame of the bulletin strip: shown from the queue, scrolled, dropped at its end.
    void advance_bulletin(double delta);
    // Where the bulletin strip stands, or will stand while a message waits for it, in the
    // host's coordinates; none without either.
    std::optional<Rect2> bulletin_band() const;

  private:
    Control* show_for_person(const Dict& person);
    bool speaker_visible(int64_t registry_no) const;
    Rect2 bubble_rect(int64_t registry_no, Vector2 size) const;
    // The strip's rectangle for the screen as it stands; none without a sect name frame.
    std::optional<Rect2> strip_rect() const;
    // How large a card is drawn on the canvas (the map's zoom times the card's own scale).
    float card_canvas_scale(Control* card) const;

    ChatterSchedule chatter_{0};
    struct Bubble {
        int64_t registry_no;
        WeakRef<Control> node;
        double elapsed = 0;
    };
    std::vector<Bubble> bubbles_;
    WeakRef<Control> bulletin_;
    WeakRef<Label> bulletin_label_;
    BulletinScroll bulletin_scroll_;
};

}  // namespace veltmar::main_screen
