#pragma once

// The maths of the chatter bubbles, of the rolling battle-power number and of where the map
// stands when it moves to a person.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/math_types.h"
#include "core/random.h"

namespace veltmar::main_screen {

// ---- chatter
inline constexpr double CHATTER_MIN_INTERVAL = 10.0;
inline constexpr double CHATTER_MAX_INTERVAL = 30.0;
inline constexpr int CHATTER_MAX_ACTIVE = 2;
inline constexpr int CHATTER_RECENT_LINES = 20;
inline constexpr float CHATTER_OVERLAP_MARGIN = 12.0f;
inline constexpr double BUBBLE_LIFETIME = 5.0;
inline constexpr Vector2 BUBBLE_NATIVE_SIZE{246, 138};
inline constexpr Vector2 BUBBLE_TAIL_TIP{6, 132};
// The words' room inside the board's inner rule: left/top, and right/bottom.
inline constexpr Vector2 BUBBLE_TEXT_LEAD{32, 22};
inline constexpr Vector2 BUBBLE_TEXT_TRAIL{32, 24};
inline constexpr int BUBBLE_FONT_SIZE = 22;
inline constexpr int BUBBLE_MAX_FONT_SIZE = 50;  // enough for the least zoom
// The words' least height on the canvas: 21 x 0.6 = 12.6 px in the 450 x 800 window.
inline constexpr float BUBBLE_READABLE_CANVAS_SIZE = 21.0f;
inline constexpr int BUBBLE_LAYER = 29;
inline constexpr float MAP_BAND_TOP = 192.0f;
inline constexpr float MAP_BAND_BOTTOM = 1196.0f;

// The pop curve's scale at `elapsed` seconds.
float bubble_pop_scale(double elapsed);
// The head point of a card without a speech anchor.
Vector2 default_head_position(Vector2 card_size);
bool head_in_map_band(Vector2 design_point);
// The bubble rect in card space for a head point.
Rect2 bubble_local_rect(Vector2 head, Vector2 size = BUBBLE_NATIVE_SIZE);
// The words' size on a card drawn at `card_scale` of the canvas: the laid-out 22 where that
// reads, larger where the map is zoomed out, never past 50.
int bubble_font_size(float card_scale);
// The board that holds words `text_size` big: the laid-out board, grown to the words and
// their room (the corners' ornaments stay clear of them).
Vector2 bubble_size_for_text(Vector2 text_size);
// The tail's tip, where the board meets the speaker's head, for a board `size` big.
Vector2 bubble_tail_tip(Vector2 size);
// Whether a new bubble rect (grown by 12) touches any active one.
bool bubble_overlaps(const Rect2& candidate, const std::vector<Rect2>& active);

// The countdown and speaker choice, without the screen.
class ChatterSchedule {
  public:
    explicit ChatterSchedule(uint64_t seed) : rng_(seed) {}
    // Advances the countdown; true when a line is due now (the next wait is drawn then).
    bool tick(double delta);
    double remaining() const { return remaining_; }
    // Picks among candidate registry numbers: the last speaker is left out when two or more
    // remain. -1 when none.
    int64_t pick_speaker(std::vector<int64_t> candidates);
    // Picks a line of `lines` not among the recent ones, and remembers it. Empty when all
    // lines are recent or there are none.
    std::string pick_line(const std::vector<std::string>& lines);
    void set_last_speaker(int64_t registry_no) { last_speaker_ = registry_no; }
    const std::deque<std::string>& recent_lines() const { return recent_; }
    void reset();

  private:
    SeededRandom rng_;
    double remaining_ = -1.0;
    int64_t last_speaker_ = -1;
    std::deque<std::string> recent_;
};

// ---- power motion
inline constexpr double POWER_INTERVAL = 7.0;
inline constexpr double POWER_ROLL_DURATION = 0.65;
inline constexpr double POWER_MAX_ROLL_DURATION = 2.4;
inline constexpr double POWER_FLIGHT_DURATION = 0.42;
inline constexpr double POWER_FADE_DURATION = 0.32;
inline constexpr double POWER_SHAKE_DURATION = 0.45;
// The pill counts up below the name plate and left of the gear, so it covers neither (at
// the figure's side it lay over half the gear and the plate's corner), and flies from there
// up onto the figure behind the gear's round edge.
inline constexpr Vector2 POWER_BADGE_CENTER{440, 331};
inline constexpr Vector2 POWER_BADGE_SIZE{268, 45};
inline constexpr float POWER_BADGE_EDGE = 8;  // the least room kept to the canvas's sides
inline constexpr const char* POWER_BADGE_TEXTURE = "美术素材/UI控件/主界面/战力变动框.png";
// The arrow beside the pill's amount, 2 apart, the two centred in the pill together.
inline constexpr const char* POWER_RISE_ARROW_TEXTURE = "美术素材/UI控件/主界面/绿色箭头.png";
inline constexpr const char* POWER_FALL_ARROW_TEXTURE = "美术素材/UI控件/主界面/红色箭头.png";
inline constexpr Vector2 POWER_ARROW_SIZE{18, 28};
inline constexpr float POWER_ARROW_SPACING = 2.0f;
inline constexpr const char* POWER_RISE_COLOR = "#0c8e5f";
// The rise's figure on the pill: the green a shade deeper, so it reads at 4.5 : 1 on its
// cream outline also in the small window.
inline constexpr const char* POWER_RISE_TEXT_COLOR = "#096246";
inline constexpr const char* POWER_FALL_COLOR = "#b1493a";

double rolling_duration(int64_t from, int64_t to);

// The roll's state between binds and frames; the screen draws what `frame` reports.
struct PowerMotionFrame {
    bool rolling = false;
    std::string amount_text;  // "+1234" or "-12"
    bool rise = true;
    Vector2 badge_position;  // top-left, in the label parent's coordinates
    float badge_alpha = 1.0f;
    float shake_degrees = 0.0f;
    int64_t displayed = 0;
    bool ended = false;  // the roll just ended this frame
};

// The figure and the pill's amount never show at once where the pill lies on the figure
// (`over`): the figure is hidden under it, and as the pill fades its words leave over the
// first half of the fade and the figure comes back over the second. Opacities, 0..1.
struct PowerCoverAlphas {
    float amount = 1.0f;
    float figure = 1.0f;
};
PowerCoverAlphas power_cover_alphas(bool over, float badge_alpha);

class PowerMotionState {
  public:
    // Binding a total; the first bind shows it without a roll.
    void bind(int64_t total);
    // One frame; `label_center` is the number label's rest centre (the badge lands there).
    PowerMotionFrame advance(double delta, bool active, Vector2 label_center);
    void clear_motion();
    int64_t displayed() const { return displayed_; }
    int64_t target() const { return target_; }
    bool rolling() const { return elapsed_ >= 0.0; }
    double cooldown() const { return cooldown_; }

  private:
    int64_t displayed_ = -1;
    int64_t target_ = 0;
    int64_t origin_ = 0;
    int64_t destination_ = 0;
    double elapsed_ = -1.0;
    double roll_duration_ = POWER_ROLL_DURATION;
    double cooldown_ = 0.0;
};

// ---- focus on a person's card
// Where the map stands: its zoom and offset.
struct MapView {
    double zoom = 0;
    Vector2 offset;
};

// What the map's view holds when the map moves to a person's card (a new recruit's seat, a
// department's new head, a death notice), all in screen coordinates with the card centred.
struct FocusScene {
    Rect2 screen{0, 0, 750, 1334};  // the whole canvas
    Rect2 view;                     // the part of it the map shows
    std::vector<Rect2> hud_top;     // HUD drawn over the map's upper part: the name plate,
                                    // the power figure and its pill
    std::vector<Rect2> yielding;    // HUD that fades where a card passes under it (the
                                    // tournament lines): it bounds the focused cards' room,
                                    // no other card is kept from it
    std::vector<Rect2> hud_bottom;  // and over its lower part: the task strip, the tabs
    std::vector<Rect2> hud_edges;   // the frames the map scrolls under, top and bottom:
                                    // what they hide whole is out of view
    std::vector<Rect2> hud_sides;   // the buttons down the left and right sides, each whole
    Rect2 card;                     // the focused card
    std::optional<Rect2> above;     // the card it hangs from
    std::vector<Rect2> words;       // the name and realm of every card in or near the view
    std::vector<Rect2> faces;       // and the heads
    std::vector<Rect2> face_cards;  // the words of each head's card (missing: the head alone)
    std::vector<std::vector<Rect2>> face_words;  // and each of those words apart (missing: the
                                                 // card's words judged as one)
    // The view the game opens on: every card whose words show stands whole, nothing of the
    // HUD on its picture, and the map stays as near the centred place as that allows.
    bool opening = false;
    std::vector<Rect2> pictures;       // each card's picture
    std::vector<Rect2> picture_words;  // and the words of its card
};
// Where the map moves from the centred place, and what is left in the way there.
struct FocusPlace {
    float shift = 0;    // how far down (negative: up)
    int words = 0;      // cards' words in view under the HUD
    float faces = 0;    // the share of heads in view under the HUD, added up
    int pictures = 0;   // pictures of cards whose words show that the HUD cuts
    float cramp = 0;    // how much of the margin from the HUD the focused cards lack
    bool room = false;  // the focused cards had room between the HUD above and below
    // Nothing in view lies under the HUD.
    bool unhidden() const { return words == 0 && faces <= 1e-3f && pictures == 0; }
    // And the focused cards keep their margin.
    bool clear() const { return room && unhidden() && cramp <= 0.5f; }
};
// How far to move the map down (negative: up) from the centred place. The card, with the
// card it hangs from while both fit, stands whole between the HUD above and below it; within
// that room, no card's words lie under any of the HUD, as little of any head as can be (a
// head wholly out of view is not in the way), then a margin from the HUD where it can be had,
// then as near the room's middle as can be. With too little room left (a HUD laid out for
// another window), no move. The view the game opens on also keeps the pictures of the cards
// whose words show clear of the HUD (after the heads, before the margin) and stays as near
// the centred place as can be instead of the room's middle.
FocusPlace focus_place(const FocusScene& scene);
inline float focus_shift(const FocusScene& scene) {
    return focus_place(scene).shift;
}
// The room the focused cards keep from the HUD around them, where it can be had.
inline constexpr float FOCUS_MARGIN = 16;
// The few moves sideways, by no more than `most` either way and nearest first, that take
// every card's words and head in view, the map moved down by `shift`, clear of the side
// buttons beside them: each edge at which a card just passes a button, kept where it leaves
// none under another. At most `count` of them; none when nothing meets a side button.
std::vector<float> side_moves(const FocusScene& scene, float shift, float most, size_t count);

}  // namespace veltmar::main_screen
