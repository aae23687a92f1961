#pragma once

// Texts and geometry of the main-map role cards: the ready badge, the level-up effect and
// the pending level-up entries.

#include <cstdint>
#include <string>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::main_screen {

inline constexpr double ROLE_TEMPLATE_BREAKTHROUGH_ROTATION_SECONDS = 7.0;
inline constexpr Vector2 READY_BADGE_BASE_SIZE{114, 84};
inline constexpr float READY_BADGE_REFERENCE_WIDTH = 320.0f;
inline constexpr float READY_BADGE_RAISE = 0.3f;
inline constexpr int READY_BADGE_LAYER = 5;
inline constexpr float READY_BADGE_PULSE_SCALE = 1.06f;
inline constexpr double READY_BADGE_PULSE_SECONDS = 0.8;
inline constexpr const char* READY_BADGE_IMAGE = "美术素材/UI控件/主界面/可突破.png";

inline constexpr Vector2 LEVEL_UP_BASE_SIZE{118, 129};
inline constexpr int LEVEL_UP_LAYER = 6;
inline constexpr float LEVEL_UP_RISE = 0.24f;
inline constexpr double LEVEL_UP_SECONDS = 1.8;
inline constexpr double LEVEL_UP_FADE_IN = 0.35;
inline constexpr double LEVEL_UP_FADE_OUT_START = 1.3;
inline constexpr double LEVEL_UP_FADE_OUT = 0.5;
inline constexpr const char* LEVEL_UP_IMAGE = "美术素材/UI控件/主界面/升级.png";

// "%s %s" with the seat's post and the person's name.
std::string role_card_title(const std::string& post, const Dict& person);
// "已圆寂" for the dead, else "+%s灵石/月".
std::string role_card_income_text(const Dict& person, int64_t monthly_income);

// The ready badge over the visible bounds of the card's background.
Rect2 ready_badge_rect(Rect2 bounds);

// The level-up picture at time t: its rect and opacity.
struct LevelUpFrame {
    Rect2 rect;
    float alpha = 0.0f;
    bool done = false;
};
LevelUpFrame level_up_frame(Rect2 bounds, double t);

// The persons owing a level-up effect, in insertion order.
class PendingRoleUpgrades {
  public:
    // Marks the person when the step rose.
    void queue(int64_t registry_no, int before_step, int after_step);
    bool contains(int64_t registry_no) const;
    void erase(int64_t registry_no);
    void clear() { order_.clear(); }
    bool empty() const { return order_.empty(); }
    const std::vector<int64_t>& entries() const { return order_; }

  private:
    std::vector<int64_t> order_;
};

}  // namespace veltmar::main_screen
