#pragma once

// The recruit dialog's arithmetic and the talent repair it and loading use: the radar
// points, the help text size, the reveal's timing and sounds.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/math_types.h"
#include "core/random.h"
#include "core/value.h"

namespace veltmar::recruit {

inline constexpr const char* RECRUIT_DIALOG_SCENE = "scenes/recruit_dialog";
inline constexpr const char* RECRUIT_DIALOG_TITLE = "招纳贤士";
inline constexpr float RECRUIT_CLOSE_BUTTON_SIZE = 86.0f;
inline constexpr float RECRUIT_CLOSE_BUTTON_GAP = 24.0f;
inline constexpr float RECRUIT_LAYOUT_GAP = 10.0f;
inline constexpr float RECRUIT_CONTENT_BOTTOM_GAP = 60.0f;
inline constexpr float RECRUIT_BOTTOM_ROLL_VISUAL_TOP = 95.0f;
inline constexpr Rect2 RADAR_DEFAULT_CHART_RECT{30, 0, 262, 257};
inline constexpr float RADAR_VALUE_RANGE = 300.0f;
inline constexpr int64_t RADAR_LOW_VALUE = 50;
inline constexpr std::array<const char*, 6> RADAR_ATTRIBUTE_KEYS = {
    "comprehension", "initiative", "speed", "defense", "vitality", "attack"};
inline constexpr std::array<const char*, 6> RADAR_VALUE_NODES = {
    "ComprehensionValue", "InitiativeValue", "SpeedValue",
    "DefenseValue",       "VitalityValue",   "AttackValue"};
// The axis straight down, whose name goes below its value; the others' go above.
inline constexpr int RADAR_BOTTOM_AXIS = 3;
inline constexpr float RADAR_AXIS_NAME_HEIGHT = 26.0f;

// The point of axis `axis` (0 straight up, then clockwise) for value `value` on a chart.
Vector2 radar_point(Rect2 chart, int axis, double value);
// Where the chart's backdrop goes: its hexagon drawn on the grid's centre, as the character
// detail lays the two pictures out (the backdrop 396 x 338 at -97, -21 of a 262 x 257 chart).
Rect2 radar_backdrop_rect(Rect2 chart);

// The help text box: width and height for a text measuring `text_width` on one line.
struct TooltipSize {
    float width = 0;
    float height = 0;
    int lines = 1;
};
TooltipSize recruit_tooltip_size(float text_width, std::string_view text);

// Talent repair: legacy names renamed; entries without bonuses, nameless or repeated
// replaced by new unique talents; padded to four.
void migrate_trait_names(Dict person);
void ensure_person_trait_entries(Dict person, SeededRandom& rng);

// The reveal.
inline constexpr double REVEAL_ACCELERATED_SPEED = 4.0;
inline constexpr double REVEAL_ELEMENT_CADENCE = 0.18;
inline constexpr double REVEAL_ELEMENT_DURATION_SCALE = 1.35;
inline constexpr int REVEAL_SEQUENCE_POOL_SIZE = 3;
inline constexpr double REVEAL_STAMP_PAUSE = 0.07;
inline constexpr double EVALUATION_OPENING_SCALE = 3.0;
inline constexpr double EVALUATION_OVERSHOOT_SCALE = 0.6;
inline constexpr double EVALUATION_SHRINK_DURATION = 0.36;
inline constexpr double EVALUATION_SETTLE_DURATION = 0.18;
inline constexpr const char* QUALITY_EFFECT_ROOT = "美术素材/特效/1";
inline constexpr int QUALITY_EFFECT_FRAME_COUNT = 9;
inline constexpr double QUALITY_EFFECT_FRAME_SECONDS = 0.055;
inline constexpr float QUALITY_EFFECT_SIZE = 190.0f;
// The brightest channel below LOW is keyed out, above HIGH kept, smoothly between.
inline constexpr float QUALITY_EFFECT_KEY_LOW = 0.025f;
inline constexpr float QUALITY_EFFECT_KEY_HIGH = 0.16f;
inline constexpr double RADAR_ROLL_SECONDS = 0.48;
inline constexpr double LIFESPAN_ROLL_SECONDS = 0.42;
inline constexpr int REVEAL_GROUP_COUNT = 11;
inline constexpr double MIN_ACCELERATED_ROLL_REMAINING = 0.02;
inline constexpr const char* RECRUIT_EVALUATION_ART_DIR = "美术素材/UI控件/角色模板/综合评估";
inline constexpr float RECRUIT_EVALUATION_ART_SCALE = 0.9f;

// 11 cadences, the pause and the stamp's drop: 2.59 s with every node present.
double recruit_reveal_duration(int groups_present, bool stamp_present);
// What is left of a number roll after an acceleration: a quarter, at least 0.02 s.
double accelerated_roll_remaining(double remaining);
// "recruit_evaluation_high" from 6, "recruit_evaluation_mid" at 4 and 5, else none.
std::string recruit_evaluation_sound(int64_t evaluation_index);
// Talents of tier 4 and 5 flash and play "reward"; spirit roots from tier 5 flash.
bool talent_tier_flashes(int64_t tier);
bool spirit_root_tier_flashes(int64_t tier);
// The whole number a label shows (commas allowed), for the number rolls; false otherwise.
bool rollable_label_number(std::string_view text, int64_t& value);
// n.png of the stamp folder for an evaluation index (clamped to 0..7).
std::string recruit_evaluation_art_path(int64_t evaluation_index);

}  // namespace veltmar::recruit
