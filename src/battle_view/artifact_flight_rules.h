#pragma once

// The flight of a battle artifact: the turn model with inertia, the arc step, the coast
// rules, the lane guidance and the time stepping that keeps a flight the same at every
// frame rate and battle speed. Everything here is plain numbers on an `ArtifactBody`; the
// view drives the steppers once per physics tick and draws what they report.

#include <cmath>
#include <functional>
#include <string>

#include "core/math_types.h"

namespace veltmar::battle_view {

struct Vec2d {
    double x = 0.0;
    double y = 0.0;
    constexpr Vec2d() = default;
    constexpr Vec2d(double x_, double y_) : x(x_), y(y_) {}
    explicit Vec2d(Vector2 v) : x(v.x), y(v.y) {}
    Vector2 to_vector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }
    constexpr Vec2d operator+(Vec2d o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2d operator-(Vec2d o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2d operator*(double s) const { return {x * s, y * s}; }
    constexpr Vec2d operator-() const { return {-x, -y}; }
    constexpr bool operator==(const Vec2d&) const = default;
    double length() const { return std::sqrt(x * x + y * y); }
    double angle() const { return std::atan2(y, x); }
    Vec2d normalized() const {
        double l = length();
        return l > 0.0 ? Vec2d{x / l, y / l} : Vec2d{};
    }
    Vec2d rotated(double a) const {
        double c = std::cos(a), s = std::sin(a);
        return {x * c - y * s, x * s + y * c};
    }
    static Vec2d from_angle(double a) { return {std::cos(a), std::sin(a)}; }
};

struct FlightRect {
    double x = 0, y = 0, w = 0, h = 0;
    double end_x() const { return x + w; }
    double end_y() const { return y + h; }
    Vec2d center() const { return {x + w / 2, y + h / 2}; }
    FlightRect shrunk(double by) const { return {x + by, y + by, w - 2 * by, h - 2 * by}; }
    bool contains(Vec2d p) const { return p.x >= x && p.y >= y && p.x < end_x() && p.y < end_y(); }
};

// ---- motion constants (points, seconds of motion time)
inline constexpr double BASE_SPEED = 420.0;
inline constexpr double LAUNCH_SPEED = 116.0;
inline constexpr double MIN_SPEED = 340.0;
inline constexpr double MAX_SPEED = 500.0;
inline constexpr double APPROACH_MIN_SPEED = 24.0;
inline constexpr double ACCELERATION = 320.0;
inline constexpr double DECELERATION = 236.0;
inline constexpr double TURN_RATE = 3.2;
inline constexpr double TURN_ACCELERATION = 4.0;
inline constexpr double TURN_RESPONSE = 4.0;
inline constexpr double HIT_RADIUS = 12.0;
inline constexpr double REARM_RADIUS = HIT_RADIUS + 4.0;
inline constexpr double PHYSICS_STEP = 1.0 / 60.0;
inline constexpr double ROAM_TRAIL_STRENGTH = 0.82;
inline constexpr double BOUNDARY_STEER_DISTANCE = 150.0;
inline constexpr double BOUNDARY_STEER_WEIGHT = 1.75;
inline constexpr double FADE_COAST_TIME = 0.24;

inline constexpr double UTURN_TIME_DISTANCE_SCALE = 780.0;
inline constexpr double UTURN_BASE_COAST_TIME = 0.18;
inline constexpr double UTURN_MIN_COAST_TIME = 0.24;
inline constexpr double UTURN_MAX_COAST_TIME = 0.46;
inline constexpr double UTURN_SHORT_DISTANCE = 160.0;
inline constexpr double UTURN_REPEAT_MIN_COAST_TIME = 0.14;
inline constexpr double UTURN_REPEAT_MAX_COAST_TIME = 0.26;
inline constexpr double UTURN_DISTANCE_COAST_SCALE = 0.18;
inline constexpr double UTURN_BASE_COAST_DISTANCE = 42.0;
inline constexpr double UTURN_MIN_COAST_DISTANCE = 54.0;
inline constexpr double UTURN_MAX_COAST_DISTANCE = 126.0;
inline constexpr double UTURN_REPEAT_MIN_COAST_DISTANCE = 46.0;
inline constexpr double UTURN_REPEAT_MAX_COAST_DISTANCE = 72.0;

inline constexpr double RETURN_HOME_TIME_DISTANCE_SCALE = 1100.0;
inline constexpr double RETURN_HOME_BASE_COAST_TIME = 0.0;
inline constexpr double RETURN_HOME_MAX_COAST_TIME = 0.08;
inline constexpr double RETURN_HOME_DISTANCE_COAST_SCALE = 0.08;
inline constexpr double RETURN_HOME_BASE_COAST_DISTANCE = 0.0;
inline constexpr double RETURN_HOME_MIN_COAST_DISTANCE = 0.0;
inline constexpr double RETURN_HOME_MAX_COAST_DISTANCE = 18.0;
inline constexpr double RETURN_HOME_DISTANCE_COAST_RATIO = 0.08;

// The per-flight steering record the safety bounds and the turn model share.
struct SteeringState {
    bool returning = false;
    double turn_velocity = 0.0;
    double guidance_distance = -1.0;  // negative: none
};

// Everything one artifact carries from one motion to the next, and the report of its
// last flight.
struct ArtifactBody {
    Vec2d center;
    Vec2d forward{-1.0, 0.0};
    Vec2d velocity;
    SteeringState steering;
    double motion_remainder = 0.0;
    Vec2d hit_center;
    // report
    bool last_hit = false;
    std::string end_reason;
    bool escaped = false;
    double flight_distance = 0.0;
    double flight_elapsed = 0.0;
    double peak_speed = 0.0;
    bool roaming = false;
    double roam_elapsed = 0.0;
};

// Where the speeds come from: the run's battle speed and the fighter's artifact scale, or
// the fallback the caller passes when the artifact has no run.
struct PlaybackSource {
    bool has_run = false;
    double battle_speed = 1.0;
    double artifact_speed_scale = 1.0;
    double fallback = 1.0;
};
double battle_playback_speed(const PlaybackSource& source);
double motion_playback_speed(const PlaybackSource& source);
// Reads and clears the carried motion time.
double take_motion_remainder(ArtifactBody& body);

double smoothstep(double a, double b, double x);
double wrap_angle(double a);
double signed_angle(Vec2d from, Vec2d to);

// One sub-step of the turn model; updates the steering state's turn rate.
Vec2d steer_direction_with_inertia(Vec2d current, Vec2d target, double delta,
                                   SteeringState& steering);
Vec2d integrate_arc(Vec2d center, Vec2d before, Vec2d after, double distance);
double segment_distance_to_point(Vec2d a, Vec2d b, Vec2d point);
Vec2d current_velocity(const ArtifactBody& body, Vec2d preferred_direction);
Vec2d guidance_point(Vec2d center, Vec2d target_center, double lane_offset);
Vec2d boundary_steered_direction(Vec2d center, Vec2d desired_direction);

double uturn_coast_time(double distance);
double uturn_coast_distance(double distance);
double return_home_coast_time(double distance);
double return_home_coast_distance(double distance);

// What the steppers tell the view: trail samples per sub-step, a pose per tick.
class FlightObserver {
  public:
    virtual ~FlightObserver() = default;
    virtual void sample(Vec2d center, Vec2d forward) {
        (void)center;
        (void)forward;
    }
    virtual void submit(Vec2d center, Vec2d forward, double strength) {
        (void)center;
        (void)forward;
        (void)strength;
    }
};

// The target card as the flight sees it at the start of a tick.
struct TargetProbe {
    bool tracked = false;   // a card and a layer exist
    bool defeated = false;  // the card shows the defeated look
    Vec2d anchor;           // the card's anchor in the layer
};
using TargetSource = std::function<TargetProbe()>;

enum class FlightSignal { NeedTick, Done };

// A strike flight (first move, reacquire and return home configure it). Construct, then
// call `resume` with no tick until it asks for one, and after each physics tick with the
// tick's length. `cancel` ends it as the battle ends.
class StrikeFlight {
  public:
    struct Options {
        Vec2d from_center;
        Vec2d target_center;
        double lane_offset = 0.0;
        double min_coast_time = 0.0;
        double min_coast_distance = 0.0;
        double trail_strength = 1.0;
        bool has_center = true;      // the body's centre is set; else from_center
        bool has_hit_center = true;  // the body's hit centre is set; else target_center
    };
    StrikeFlight(ArtifactBody& body, const Options& options, PlaybackSource playback,
                 FlightObserver* observer = nullptr);
    // tick < 0: no new tick (spend only the carried remainder).
    FlightSignal resume(double tick, const TargetSource& target = {});
    void cancel();
    bool done() const { return done_; }
    double time_limit() const { return time_limit_; }
    double distance_limit() const { return distance_limit_; }
    bool extending() const { return extending_; }
    Vec2d final_center() const { return body_.center; }

  private:
    void finish(bool cancelled);
    ArtifactBody& body_;
    PlaybackSource playback_;
    FlightObserver* observer_;
    Vec2d target_center_;
    double lane_offset_;
    double min_coast_time_;
    double min_coast_distance_;
    double trail_strength_;
    Vec2d u_;
    double v_;
    double distance_limit_;
    double time_limit_;
    double elapsed_ = 0.0;
    double path_ = 0.0;
    double coast_distance_ = 0.0;
    bool coast_done_ = false;
    bool armed_ = false;
    bool extending_ = false;
    bool done_ = false;
};

// The options of the three strike flights.
StrikeFlight::Options move_options(const ArtifactBody& body, Vec2d from, Vec2d to, bool softer,
                                   double lane_offset);
StrikeFlight::Options reacquire_options(const ArtifactBody& body, Vec2d from, Vec2d to,
                                        double lane_offset);
// Sets the hit centre home and settles the carried velocity first.
StrikeFlight::Options return_home_options(ArtifactBody& body, Vec2d from, Vec2d to,
                                          double lane_offset);
void prepare_return_home_velocity(ArtifactBody& body, Vec2d center, Vec2d to_center);

// The sweeping flight between strikes, `duration` seconds of battle time.
class RoamFlight {
  public:
    RoamFlight(ArtifactBody& body, Vec2d from_center, Vec2d anchor_center, double duration,
               double artifact_speed, double lane_offset, PlaybackSource playback,
               FlightObserver* observer = nullptr);
    FlightSignal resume(double tick);
    void cancel() { finish(); }
    bool done() const { return done_; }

  private:
    void finish();
    ArtifactBody& body_;
    PlaybackSource playback_;
    FlightObserver* observer_;
    double duration_;
    double scale_;
    double search_heading_;
    double search_sign_;
    Vec2d u_;
    double v_;
    double elapsed_ = 0.0;
    bool done_ = false;
};

// The last 0.24 s of motion time: slows to a stop while fading out.
class FadeCoast {
  public:
    FadeCoast(ArtifactBody& body, PlaybackSource playback);
    // Advances by one tick; false once the coast is over.
    bool tick(double tick_length);
    double alpha() const { return 1.0 - fade_; }
    bool done() const { return elapsed_ >= FADE_COAST_TIME - 1e-12; }

  private:
    ArtifactBody& body_;
    PlaybackSource playback_;
    Vec2d heading_;
    double v0_;
    double elapsed_ = 0.0;
    double fade_ = 0.0;
};

}  // namespace veltmar::battle_view
