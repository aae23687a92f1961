#pragma once

// The task guide's decisions that need no screen: which lessons count as seen, which
// surfaces belong to a task, the step keys, the shortest way to an extraction point, the
// spotlight's and the bubble's geometry, the finger's motion, the focus that must settle
// before a lesson shows it, and what a lesson lets through of the player's input.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::tasks {

inline constexpr double FOCUS_SETTLE_SECONDS = 0.22;
inline constexpr double DRAG_DEMO_DURATION = 2.2;
inline constexpr double TRANSITION_GRACE_SECONDS = 0.35;
inline constexpr double AUTO_CHECK_INTERVAL = 0.25;
inline constexpr float FOCUS_TOLERANCE = 2.0f;
inline constexpr Vector2 GUIDE_FINGER_SIZE{78, 73};
inline constexpr Vector2 GUIDE_FINGER_TIP{13, 7};
inline constexpr double FINGER_BOB_PERIOD = 0.96;
inline constexpr const char* STARTUP_STEP = "startup_xunyuan";
inline constexpr const char* EXTRACT_TASK_ID = "tutorial_xuhai_extract";

// ---- lessons
Dict startup_lesson_record();
bool is_startup_lesson(const Dict& task);
// "tutorial_xunyuan" for the opening lesson, else the task's id.
std::string lesson_id(const Dict& task);
bool lesson_seen(const Dict& state, const Dict& task);
// The extraction task's guide leads up to entering an expedition and no further.
bool extraction_route_finished(const Dict& state, const Dict& task, bool xuhai_dialog_has_current);

// ---- surfaces
enum class SurfaceKind { NONE, MAIN_SCREEN, DIALOG, SECT_FACILITY, XUHAI_RESUME, INSIDE_XUHAI };
struct SurfaceInfo {
    SurfaceKind kind = SurfaceKind::NONE;
    // The host's dialog field holding it (DIALOG), e.g. "notice_dialog".
    std::string field;
    // The surface's node name.
    std::string name;
};
bool is_facility_metric(std::string_view metric);
// main_or_home: the host's mode is MAIN or SECT_HOME; spirit_dialog_open: the host's spirit
// product dialog exists.
bool surface_matches_task(const SurfaceInfo& surface, std::string_view metric, bool main_or_home,
                          bool spirit_dialog_open);
bool is_xunyuan_result_surface(const SurfaceInfo& surface, std::string_view metric);

// ---- step keys
// The node path with every "@" followed by digits removed, then every remaining "@".
std::string clean_node_path(std::string_view path);
struct StepParts {
    std::string task_id;
    std::string surface_name;
    int screen_mode = 0;
    std::string path;
    int64_t progress = 0;
    uint64_t identity = 0;
    // The yunyou dispatch button's caption (its two captions are two steps).
    std::string caption;
    bool cycle_manual_route = false;
};
std::string step_key(const StepParts& parts);

// ---- the extraction route
// The id of the first hop of a shortest path (in hops, earlier neighbours first) from
// `current` to the nearest node of type "extract"; empty when none is reachable, when the
// ship stands on it, or the walk breaks off.
std::string extraction_next_node(const Dict& route, const std::string& current);

// ---- the spotlight
struct SpotlightGeometry {
    Vector2 center;
    float half_diagonal = 0;
    float margin = 0;
    float radius = 0;
    float clear_radius = 0;
    float feather = 0;
    // What the dim receives as its focus radius: the clear radius plus the feather.
    float shader_radius = 0;
    // The click animation's scale.
    float click_scale = 1;
};
SpotlightGeometry spotlight_geometry(Rect2 focus);
inline constexpr float BUBBLE_MAX_WIDTH = 424;
inline constexpr Vector2 BUBBLE_PADDING{28, 15};
inline constexpr Vector2 SKIP_BUTTON_SIZE{166, 56};
inline constexpr float SKIP_BUTTON_GAP = 12;
float bubble_width(Rect2 safe);
float bubble_text_width(Rect2 safe);
struct BubbleLayout {
    Rect2 bubble;  // relative to `full`
    Rect2 heading;
    Rect2 explanation;
};
// The bubble above the circle, or below it when that would leave the safe area's top band.
BubbleLayout bubble_layout(const SpotlightGeometry& g, Rect2 safe, Rect2 full, float text_height);
Vector2 skip_button_position(Rect2 safe, Rect2 full);
Vector2 skip_all_button_position(Rect2 safe, Rect2 full);

// ---- the finger
double smoothstep(double a, double b, double x);
struct FingerPose {
    Vector2 position;  // the image's top-left
    float opacity = 1;
};
// The bob over the target, or with a drag target the demonstration gliding to it.
FingerPose finger_pose(Rect2 target, const Rect2* drag_target, double demo_elapsed, double elapsed);

// ---- the focus that settles
struct FocusCandidate {
    std::string step;
    double since = 0;
    Rect2 rect;
    // A new step, or the rect moved or resized by more than the tolerance: restarts the
    // settle. Returns whether it restarted.
    bool update(const std::string& new_step, Rect2 new_rect, double now);
    void clear() { *this = FocusCandidate(); }
};

// ---- input during a lesson, once the screens that the last press opened are counted
enum class LessonInput { PASS, BLOCK, PASS_AND_HOLD, PASS_AND_RELEASE };
struct LessonInputFacts {
    bool spotlight_visible = false;
    bool key = false;
    bool pointer = false;
    bool press = false;
    bool release = false;
    bool motion = false;
    bool press_held = false;
    bool focus_stable = false;
    bool target_usable = false;
    bool in_circle = false;
    bool in_target = false;
    bool on_skip = false;
};
LessonInput lesson_input(const LessonInputFacts& facts);

}  // namespace veltmar::tasks
