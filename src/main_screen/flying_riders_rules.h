#pragma once

// The flying sword riders behind the org chart, as a simulation: batches, lanes, guide
// paths, speed profiles, steering, motion blur and trail points. The node copies the
// results onto sprites and trail lines.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math_types.h"
#include "core/random.h"

namespace veltmar::main_screen {

inline constexpr const char* ROLE_SHEET = "美术素材/UI控件/主界面/飞行角色.png";
inline constexpr Rect2 RIDERS_DEFAULT_BOUNDS{0, 0, 750, 1334};
inline constexpr int ROLE_COUNT = 10;
inline constexpr double ROLE_SCALE_MIN = 0.1425, ROLE_SCALE_MAX = 0.1575;
inline constexpr double FIRST_BATCH_DELAY_MIN = 3.0, FIRST_BATCH_DELAY_MAX = 9.0;
inline constexpr double SPAWN_PROBABILITY = 0.78;
inline constexpr double BATCH_STAGGER_MIN = 1.15, BATCH_STAGGER_MAX = 3.2;
inline constexpr float MIN_ROLE_VERTICAL_GAP = 180.0f;
inline constexpr double FLIGHT_SPEED_MIN = 86.0, FLIGHT_SPEED_MAX = 112.0;
inline constexpr double MIN_FLIGHT_SPEED = 22.0, MAX_FLIGHT_SPEED = 205.0;
inline constexpr double HEADING_TURN_RATE = 1.85;
inline constexpr double HEADING_TURN_ACCELERATION = 3.4;
inline constexpr double HEADING_TURN_RESPONSE = 2.0;
inline constexpr float CURVE_LOOKAHEAD = 24.0f;
inline constexpr double TRAIL_LIFETIME = 1.08;
inline constexpr int TRAIL_MAX_POINTS = 46;
inline constexpr float TRAIL_MIN_POINT_DISTANCE = 2.25f;
inline constexpr double RETIRED_TRAIL_LIFETIME = 0.9;
inline constexpr float RIDER_EDGE_OUTSET = 82.0f;
inline constexpr float RIDER_EXIT_MARGIN = 54.0f;
inline constexpr float RIDER_SPRITE_ALPHA = 0.5f;

struct RiderArt {
    Rect2 region;
    Vector2 tail;
    Vector2 tip;
};
const std::array<RiderArt, ROLE_COUNT>& rider_art();
// {soft, base, bright} as 0xRRGGBB for rider index i (palette i mod 5).
std::array<uint32_t, 3> rider_trail_palette(int role_index);

int wrap_role_index(int index);
Vector2 role_tail_local_position(int index, bool mirrored, float scale);
Vector2 role_authored_forward(int index, bool mirrored);
Vector2 tail_world_position(int index, bool mirrored, float scale, Vector2 position,
                            float rotation);
float wrap_angle(float a);

enum class SpeedProfile { LingerThenDash, BrakeThenGlide, SurgeAndCoast };
enum class PathMode { GentleArc, SoftSCurve };

struct SpeedPhase {
    double duration;
    double target;
};
std::vector<SpeedPhase> build_speed_phases(SpeedProfile profile, double base_speed,
                                           SeededRandom& rng);

// A cubic guide path sampled by distance.
class GuidePath {
  public:
    void build(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3);
    float length() const { return length_; }
    Vector2 point_at(float distance) const;
    Vector2 direction_at(float distance) const;

  private:
    std::vector<Vector2> samples_;
    std::vector<float> cumulative_;
    float length_ = 0;
};

struct QueuedRider {
    double delay = 0;
    int role_index = 0;
    bool toward_right = true;
    float start_y = 0;
    float end_delta_y = 0;
};

struct TrailPoint {
    Vector2 position;
    double time;
};

struct RiderFlight {
    int id = 0;
    int role_index = 0;
    bool toward_right = true;
    bool actor_alive = true;  // the screen clears it when the visual was freed elsewhere
    GuidePath curve;
    PathMode path_mode = PathMode::GentleArc;
    float path_distance = 0;
    double speed = 0;
    SpeedProfile profile = SpeedProfile::LingerThenDash;
    std::vector<SpeedPhase> phases;
    size_t phase_index = 0;
    double phase_elapsed = 0;
    double acceleration = 0, deceleration = 0;
    Vector2 heading{1, 0};
    double turn_velocity = 0;
    Vector2 position;
    float rotation = 0;
    float scale = 0.15f;
    std::vector<TrailPoint> trail;
    Vector2 trail_sample_position;
    std::vector<Vector2> drawn_trail;  // smoothed, for the lines
    float trail_strength = 1;
    float blur_ratio = 0;  // speed ratio of the motion blur
    float blur_length = 0;
};

struct RetiredTrail {
    int id = 0;
    std::vector<Vector2> points;
    double elapsed = 0;
    float alpha = 1;
};

class FlyingRidersSim {
  public:
    void configure(Rect2 bounds = RIDERS_DEFAULT_BOUNDS, bool automatic_batches = true,
                   uint64_t seed = 0);
    void update(double delta);
    void queue_random_batch();
    // The wait to the next batch chance.
    double draw_batch_wait();
    // The planned start heights of a batch of `count`.
    std::vector<float> sample_start_heights(int count);
    // Tries to start a rider; false when no height is free.
    bool start_random_flight(int role_index, bool toward_right, float start_y, float rise);
    // A free start height near `wanted`, or false.
    bool free_start_height(float wanted, float& out);

    float band_min() const { return bounds_.position.y + 0.22f * bounds_.size.y; }
    float band_max() const { return bounds_.position.y + 0.8f * bounds_.size.y; }
    Rect2 bounds() const { return bounds_; }
    double elapsed_time() const { return elapsed_; }
    std::vector<QueuedRider>& queued() { return queued_; }
    std::vector<RiderFlight>& flights() { return flights_; }
    std::vector<RetiredTrail>& retired() { return retired_; }
    SeededRandom& rng() { return rng_; }

  private:
    void update_flight(RiderFlight& f, double dt);
    void update_trail(RiderFlight& f);
    void retire(RiderFlight& f);

    Rect2 bounds_ = RIDERS_DEFAULT_BOUNDS;
    SeededRandom rng_;
    bool automatic_ = true;
    double batch_timer_ = 0;
    double elapsed_ = 0;
    int next_id_ = 1;
    std::vector<QueuedRider> queued_;
    std::vector<RiderFlight> flights_;
    std::vector<RetiredTrail> retired_;
};

}  // namespace veltmar::main_screen
