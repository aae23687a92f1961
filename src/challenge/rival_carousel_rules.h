#pragma once

// The rival carousel without its nodes: what each card of the 26 rivals shows and how it
// looks (locked, beaten, open), the navigation limit and first selection, and the motion:
// drag with its resistance at the ends, the swipe decision on release, the slide and
// settle along the two-phase curve with the navigation lock and cooldown, and where each
// card sits, how large and how dark, at each distance from the centre. The slide's curve
// and duration are the card carousel motion of the battle screens. Offsets are in card
// steps; a negative offset moves the cards left, toward the next rival.

#include <cstdint>
#include <functional>
#include <string>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::challenge {

inline constexpr Vector2 CAROUSEL_DESIGN_SIZE{750, 1334};
inline constexpr Vector2 CAROUSEL_CARD_SIZE{387, 869};
inline constexpr double SWIPE_THRESHOLD = 78.0;
inline constexpr double MAX_DRAG_OFFSET = 1.12;
inline constexpr double MANUAL_DRAG_LIMIT = 0.94;
inline constexpr uint64_t CHROME_BOUNCE_COOLDOWN_MSEC = 170;
inline constexpr uint64_t CLICK_COOLDOWN_MSEC = 260;
inline constexpr double DRAG_PIXELS_PER_STEP = 340.0;
inline constexpr double EDGE_RESISTANCE = 0.28;
inline constexpr double FLICK_VELOCITY = 620.0;
inline constexpr double PROJECTED_SWIPE = 0.42;
inline constexpr double DRAG_BOUNCE_DISTANCE = 12.0;
inline constexpr const char* DEFEATED_RIVAL_NOTICE = "该敌宗已被击败，不能再次挑战。";
inline constexpr const char* DEFAULT_LOCK_REASON = "宗门最高境界达到【%s】后解锁该挑战。";
inline constexpr const char* CHALLENGE_ART_ROOT = "美术素材/UI控件/宗门挑战/";

// ---- what a card shows ---------------------------------------------------------------------

struct CardLook {
    Color button_tint{1, 1, 1, 1};
    std::string label;
    Color label_tint{1, 1, 1, 1};
};

// First match wins: beaten, locked with the realm met ("待挑战"), locked ("待解锁"), open.
CardLook card_look(bool defeated, bool unlocked, bool realm_unlocked);
std::string realm_tag(int64_t realm_index);
// The card art of a catalogue position (nine arts repeat) and its button art.
std::string card_art_path(int64_t position);
std::string card_button_art_path(int64_t position);
// "玄晶\n+5" and the like, with the compact number form.
std::string reward_label(const std::string& name, int64_t amount);

// The highest position the centre may show: one beyond the last realm-unlocked rival.
int64_t navigation_limit(int64_t max_unlocked_index);
// The first rival up to the limit that is locked or not yet beaten; the limit when all are.
int64_t initial_selection(int64_t limit, const std::function<bool(int64_t)>& unlocked,
                          const std::function<bool(int64_t)>& defeated);

// ---- where a card sits ---------------------------------------------------------------------

struct CarouselLayout {
    Vector2 center_position{181.5f, 298};
    Vector2 left_position{-184, 242};
    Vector2 right_position{595, 242};
    Vector2 left_hidden_position{-440, 242};
    Vector2 right_hidden_position{800, 242};
    float center_scale = 1.0f;
    float side_scale = 0.88f;
    float hidden_scale = 0.78f;
    Color side_tint{0.46f, 0.46f, 0.46f, 0.92f};
    Color hidden_tint{0.3f, 0.3f, 0.3f, 0.76f};
    double tween_duration = 0.8;
    double fast_time_ratio = 0.2;
    double fast_distance_ratio = 0.8;
};

struct CardPlacement {
    bool visible = true;
    Vector2 position;
    float scale = 1.0f;
    Color tint{1, 1, 1, 1};
    float glow = 0.0f;  // the glow layer's alpha; hidden at 0.01 and below
    int z = 100;
};

CardPlacement place_card(double distance, const CarouselLayout& layout = {});

// ---- the screen in the safe area -------------------------------------------------------------

// Where the screen and its chrome go for a safe design rectangle: the whole screen scaled
// by `factor` (never above 1, so a tall enough 1200) about its top-left corner and centred
// on the safe area; `safe_local` is the safe area in the screen's own units. The title sits
// 16 below its top, the back button and label 16 above its bottom, both centred, and the
// cards layer puts the centre card's centre on its centre.
struct CarouselFrame {
    float factor = 1.0f;
    Vector2 screen_position;
    Rect2 safe_local;
    Vector2 title_position;
    Vector2 cards_position;
    Vector2 back_position;
    Vector2 back_label_position;
};

inline constexpr float CAROUSEL_FIT_HEIGHT = 1200.0f;
inline constexpr float CAROUSEL_EDGE_GAP = 16.0f;

CarouselFrame carousel_frame(Rect2 safe, Vector2 title_size, Vector2 back_size,
                             Vector2 back_label_size, const CarouselLayout& layout = {});

// ---- motion ------------------------------------------------------------------------------------

enum class CarouselBounce { NONE, CHROME, CHROME_FORCED, BOUNDARY_LEFT, BOUNDARY_RIGHT };

class RivalCarouselMotion {
  public:
    CarouselLayout layout;
    int64_t selected = 0;
    int64_t limit = 0;
    double drag_offset = 0.0;
    int direction = 0;
    bool navigation_locked = false;

    bool dragging = false;
    Vector2 drag_start;
    Vector2 drag_last;
    double drag_total = 0.0;
    double drag_velocity_x = 0.0;
    uint64_t last_sample_ms = 0;
    bool drag_bounced = false;

    bool sliding = false;
    double slide_start = 0.0;
    double slide_target = 0.0;
    double slide_progress = 0.0;
    double slide_seconds = 0.85;
    double slide_weight = 0.0;
    int64_t slide_to_index = 0;  // selected when a slide ends (selected itself for a settle)
    uint64_t next_navigation_ms = 0;
    uint64_t next_chrome_bounce_ms = 0;

    void set_offset(double offset);
    int direction_for(double offset) const;
    bool busy(uint64_t now_ms) const;

    CarouselBounce begin_drag(Vector2 point, uint64_t now_ms);
    CarouselBounce update_drag(Vector2 point, uint64_t now_ms);
    void finish_drag(uint64_t now_ms);
    // Arrows, taps and releases; a busy carousel refuses all but a release.
    bool slide_toward(int64_t target, double velocity, uint64_t now_ms, bool release = false);
    CarouselBounce press_left(uint64_t now_ms);
    CarouselBounce press_right(uint64_t now_ms);
    CarouselBounce tap_card(int64_t position, uint64_t now_ms);
    // Advances a running slide; true on the frame it ends.
    bool step(double seconds);
    void complete_now();
    // A chrome bounce may play now (unforced ones at most every 170 ms).
    bool take_chrome_bounce(uint64_t now_ms, bool forced);

  private:
    void animate_to(double target, double velocity, uint64_t now_ms);
};

}  // namespace veltmar::challenge
