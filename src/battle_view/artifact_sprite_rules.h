#pragma once

// The artifact's look: which of the 24 sprites a fighter flies, where each is cut from its
// sheet and where its tail is, the trail palettes, and the trail's point list with its
// pruning, smoothing and simplification.

#include <cstdint>
#include <string>
#include <vector>

#include "battle_view/artifact_flight_rules.h"
#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::battle_view {

inline constexpr int ARTIFACT_COUNT = 24;
inline constexpr int ARTIFACTS_PER_SHEET = 12;
inline constexpr double ARTIFACT_VISUAL_LENGTH = 96.0;
inline constexpr double ARTIFACT_VISUAL_SCALE = 0.7;
inline constexpr double TRAIL_LIFETIME = 1.08;
inline constexpr int TRAIL_MAX_POINTS = 46;
inline constexpr double TRAIL_MIN_POINT_DISTANCE = 2.25;
inline constexpr double TRAIL_SIMPLIFY_TOLERANCE = 0.6;
inline constexpr int ARTIFACT_Z = 90;
inline constexpr int TRAIL_BASE_Z = 70;
inline constexpr int CROWDED_FIGHTER_COUNT = 20;
inline constexpr Vec2d ARTIFACT_AUTHORED_FORWARD{-1.0, 0.0};

struct ArtifactSprite {
    int index = 1;  // 1..24
    int sheet = 1;  // 1..2
    int cell = 0;   // 0..11
    Rect2 region;   // sheet pixels
    Vector2 tail_anchor{0.98f, 0.5f};
    Vector2 drawn_size;  // 67.2 wide, the region's aspect
};

std::string artifact_identity_key(const Dict& actor);
int artifact_index_for_actor(const Dict& actor);
ArtifactSprite artifact_sprite(int index);

struct TrailPalette {
    Color base, bright, soft, accent, spark;
    Dict to_record() const;  // hex texts under the five keys
};
TrailPalette trail_palette(int artifact_index, const std::string& side);
// Whether a run's teams hold more than 20 fighters: one composite trail line each.
bool crowded_battle(const Dict& run);

struct TrailPoint {
    Vec2d pos;
    double time = 0.0;  // the tree's seconds, millisecond resolution
};
// Appends a tail point (when far enough from the last) and prunes by age and count.
void add_trail_point(std::vector<TrailPoint>& points, Vec2d tail, double now);
std::vector<Vec2d> smooth_trail_points(const std::vector<Vec2d>& points);
std::vector<Vec2d> simplify_trail_points(const std::vector<Vec2d>& points,
                                         double tolerance = TRAIL_SIMPLIFY_TOLERANCE);
// The line a trail draws: positions oldest first (a lone point doubled with the tail),
// smoothed, then simplified.
std::vector<Vec2d> trail_geometry(const std::vector<TrailPoint>& points, Vec2d tail);

// The tail of a sprite drawn at `center` heading `forward`.
Vec2d artifact_tail(const ArtifactSprite& sprite, Vec2d center, Vec2d forward);
// The sprite's rotation for a heading (the art points left).
double artifact_rotation(Vec2d forward);

}  // namespace veltmar::battle_view
