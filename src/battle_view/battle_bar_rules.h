#pragma once

// The battle's gauges as numbers: the delayed bar pair (the live fill drops at once, the
// decrease strip waits and then drains), the HP bar's layout on a card, the cooldown mask's
// reveal and the texts on the bars.

#include <string>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::battle_view {

inline constexpr double DELAYED_BAR_WAIT = 0.35;
inline constexpr double DELAYED_BAR_DRAIN = 0.85;
inline constexpr double MASK_PRELAUNCH_REVEAL = 0.98;
inline constexpr double MASK_DARKNESS = 0.5;
inline constexpr int ROLE_HP_OVERLAP = 1;

// One live bar and its decrease strip. `update` takes each new value; `advance` runs the
// drain in real seconds.
class DelayedBar {
  public:
    void update(double value, double maximum);
    void advance(double seconds);
    double live() const { return live_; }
    double delayed() const { return delayed_; }
    double maximum() const { return max_; }
    bool draining() const { return draining_; }

  private:
    bool initialized_ = false;
    double last_value_ = 0.0;
    double last_max_ = 1.0;
    double live_ = 1.0;
    double delayed_ = 1.0;
    double max_ = 1.0;
    bool draining_ = false;
    double drain_from_ = 0.0;
    double drain_to_ = 0.0;
    double drain_clock_ = 0.0;
};

// "%s/%s" of the compact texts, the values held at 0 and 1 as the bars hold them.
std::string shield_bar_text(int64_t current, int64_t maximum);
struct HpDisplay {
    int64_t hp = 0;
    int64_t max_hp = 1;
};
HpDisplay fighter_hp_display(const Dict& fighter);
std::string hp_bar_text(const HpDisplay& hp);

// The fallback name area of a card holder of this size.
Rect2 name_frame_fallback_rect(Vector2 holder_size);
// Grows a name label's rectangle into the name area.
Rect2 padded_name_rect(Rect2 label_rect);

struct HpBarLayout {
    Rect2 rect;  // in the holder
    Vector2 art_scale;
    int value_font_size = 8;
};
// Under the realm badge rectangle (or the name area when the badge is empty).
HpBarLayout role_hp_bar_layout(Rect2 name_rect, Rect2 realm_rect, Vector2 art_size);

// The cooldown mask: hidden (a negative value) or its reveal ratio 0..0.98.
double cooldown_mask_reveal(const Dict& fighter, double battle_clock);

}  // namespace veltmar::battle_view
