#pragma once

// The staged reveal's timings and the frame's motion without a screen: stage kinds, the
// typewriter's length, cadences, the frame's target under the stage's nodes, the fade table
// of the result pages, the realm-up flash, the close and the pixel joins of the frame.

#include <string>
#include <string_view>
#include <vector>

namespace veltmar::xunyuan_popup {

enum class StageKind { Scale, Typewriter, ButtonAppear, Fade };

inline constexpr double BUTTON_APPEAR_OFFSET_Y = -30.0;
inline constexpr double BUTTON_APPEAR_START_SCALE = 0.82;
inline constexpr double BUTTON_APPEAR_DURATION = 0.3;
inline constexpr double BUTTON_APPEAR_CADENCE = 0.15;
inline constexpr double HEADER_STAGE_DURATION = 0.3;
inline constexpr double HEADER_STAGE_CADENCE = 0.2;
inline constexpr double RESULT_ROW_DURATION = 0.24;
inline constexpr double RESULT_ROW_CADENCE = 0.16;
inline constexpr double FADE_CADENCE_SHARE = 0.58;
inline constexpr double TYPEWRITER_SECONDS_PER_CHARACTER = 0.035;
inline constexpr double TYPEWRITER_MIN_SECONDS = 0.4;
inline constexpr double TYPEWRITER_MAX_SECONDS = 3.2;
inline constexpr double FRAME_STAGE_MAX_SECONDS = 0.24;
inline constexpr double TYPEWRITER_FRAME_GAP = 82.0;
inline constexpr double STAGE_FRAME_GAP = 48.0;
inline constexpr double FAST_REVEAL_SPEED = 3.0;
inline constexpr const char* REALM_UP_EFFECT_ROOT = "美术素材/特效/1";
inline constexpr int REALM_UP_EFFECT_FRAME_COUNT = 9;
inline constexpr double REALM_UP_EFFECT_FRAME_SECONDS = 0.055;
inline constexpr float REALM_UP_EFFECT_SIZE = 190.0f;
inline constexpr double REALM_LABEL_BOUNCE_SCALE = 1.12;
inline constexpr double REALM_LABEL_BOUNCE_UP = 0.12;
inline constexpr double REALM_LABEL_BOUNCE_DOWN = 0.16;
inline constexpr double CLOSE_SECONDS = 0.34;

// "美术素材/特效/1/%d.png", 1..9.
std::string realm_up_frame_path(int frame);

struct StageTiming {
    double duration = 0;
    double cadence = 0;
    // The wait after the cadence: the rest of the duration for scale and button stages.
    double trailing_wait = 0;
    double frame_seconds = 0;
};
// `characters` counts the body's visible characters (typewriter only).
StageTiming stage_timing(StageKind kind, double duration, double cadence, int characters = 0);
double typewriter_duration(int characters);

// The fade of a result node by its name (lower case): "role" 0.22, "equipment" 0.18,
// "resource" 0.1, else 0.14 seconds.
double result_fade_duration(std::string_view node_name);
// A result node's stage: buttons appear, rows scale, the rest fades.
StageKind result_stage_kind(std::string_view node_name, bool is_button);
// The result page walks a child whose name holds "header" as its children.
bool is_result_header_name(std::string_view node_name);

// The frame's bottom for a stage: never shrinks, never passes the final place, and follows
// the node needing the least (each node's bottom plus the gap).
double stage_frame_target(double final_bottom, double current_bottom,
                          const std::vector<double>& node_bottoms, StageKind kind);

// The middle piece's reach under its neighbours: at least 3 units and 2 screen pixels.
double frame_join_overlap(double vertical_screen_scale);
// y snapped to a whole screen pixel row for a popup drawn at `scale` from `origin_y`.
double snap_to_pixel_row(double y, double scale, double origin_y);
// The kept share of the middle piece above a line `line_y` (both in the piece's own units).
double middle_reveal_ratio(double line_y, double overlap, double piece_height);

}  // namespace veltmar::xunyuan_popup
