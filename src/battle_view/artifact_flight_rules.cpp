/*
 * Turns motion time into artifact movement by advancing an ArtifactBody in sub-steps of at most
 * 1/60 s. Each stepper takes over the body's centre, direction and velocity and writes them back,
 * so consecutive motions join without a jump. A strike or roam sub-step picks a wished direction,
 * passes it through safety_steer and the turn model, then moves along an arc. Time left when a
 * flight stops early goes into motion_remainder, which the next strike or roam spends before a new
 * tick. The option builders read the body's current state, so they belong after the previous
 * motion has ended.
 */
#include "battle_view/artifact_flight_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "battle_view/artifact_hit_effect_rules.h"

namespace veltmar::battle_view {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double TINY = 0.001;

double sign_of(double v) {
    return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0;
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// Moves v towards target without overshooting, with separate rates for gaining and losing speed.
// Going from 116 to 420 takes 304 / 320 = 0.95 s.
double approach_speed(double v, double target, double delta) {
    if (v < target) return std::min(target, v + ACCELERATION * delta);
    if (v > target) return std::max(target, v - DECELERATION * delta);
    return v;
}

}  // namespace

// The upper limit of 3 applies to a run's speed; a fallback has just the lower limit of 1.
double battle_playback_speed(const PlaybackSource& s) {
    if (s.has_run) return std::clamp(s.battle_speed, 1.0, 3.0);
    return std::max(1.0, s.fallback);
}

// The artifact scale multiplies the battle speed when there is a run; a fallback is used alone.
double motion_playback_speed(const PlaybackSource& s) {
    if (s.has_run) return battle_playback_speed(s) * std::max(1.0, s.artifact_speed_scale);
    return std::max(1.0, s.fallback);
}

double take_motion_remainder(ArtifactBody& body) {
    double r = std::max(0.0, body.motion_remainder);
    body.motion_remainder = 0.0;
    return r;
}

// Needs a != b, since the span is a divisor. Input outside the span is clamped, and the slope is
// zero at both ends.
double smoothstep(double a, double b, double x) {
    double s = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return 3 * s * s - 2 * s * s * s;
}

// Gives an angle in [-PI, PI). fmod keeps the sign of its input, hence the correction for
// negatives. For 3/2 PI: fmod(5/2 PI, 2 PI) is PI/2, and the result is -PI/2. Exactly PI comes out
// as -PI.
double wrap_angle(double a) {
    a = std::fmod(a + PI, 2 * PI);
    if (a < 0) a += 2 * PI;
    return a - PI;
}

double signed_angle(Vec2d from, Vec2d to) {
    return wrap_angle(to.angle() - from.angle());
}

Vec2d steer_direction_with_inertia(Vec2d current, Vec2d target, double delta,
                                   SteeringState& steering) {
    // A zero vector would otherwise get angle 0 and face right; the fallback direction is left.
    if (current.length() <= TINY) current = {-1.0, 0.0};
    if (target.length() <= TINY) return current.normalized();
    double omega = steering.turn_velocity;
    double alpha = wrap_angle(target.angle() - current.angle());
    // With the target almost behind, the shorter side can flip from one sub-step to the next. A
    // turn already under way keeps its side: alpha -3.0 with omega 0.5 becomes +3.0.
    if (std::abs(alpha) > 2.5 && std::abs(omega) > 0.1) alpha = std::abs(alpha) * sign_of(omega);
    double wanted = std::clamp(TURN_RESPONSE * alpha, -TURN_RATE, TURN_RATE);
    double g = steering.guidance_distance;
    // With a guidance distance, the wanted rate is that of the circular arc through the guidance
    // point at BASE_SPEED. Alpha 0.5 at distance 400 gives 2 * 420 * 0.479 / 400, about 1.0 rad/s.
    // For a target at a right angle or further back, it turns at the full rate.
    if (g >= 0.0) {
        if (std::abs(alpha) < PI / 2)
            wanted = std::clamp(2.0 * BASE_SPEED * std::sin(alpha) / std::max(1.0, g), -TURN_RATE,
                                TURN_RATE);
        else
            wanted = sign_of(alpha) * TURN_RATE;
    }
    // The turn rate eases towards the wanted one and is also capped by the turn acceleration. From
    // rest with 3.2 wanted and delta 1/60, easing alone would add 0.30, but the cap allows 0.067.
    double change = std::clamp((wanted - omega) * (1.0 - std::exp(-6.0 * delta)),
                               -TURN_ACCELERATION * delta, TURN_ACCELERATION * delta);
    double next = omega + change;
    steering.turn_velocity = next;
    // Averaging the old and new rate gives the angle turned under constant angular acceleration.
    return Vec2d::from_angle(current.angle() + (omega + next) / 2.0 * delta);
}

// Moves along the chord of a circular arc: the chord points halfway between both directions and is
// shorter than the arc by sin(eta) / eta. A quarter turn over 100 points moves the centre about
// 90. Near zero the factor is set to 1 to avoid 0 / 0.
Vec2d integrate_arc(Vec2d center, Vec2d before, Vec2d after, double distance) {
    double phi = signed_angle(before, after);
    double eta = phi / 2.0;
    double k = std::abs(eta) > 0.0001 ? std::sin(eta) / eta : 1.0;
    return center + before.normalized().rotated(eta) * (distance * k);
}

double segment_distance_to_point(Vec2d a, Vec2d b, Vec2d p) {
    Vec2d ab = b - a;
    double len2 = ab.x * ab.x + ab.y * ab.y;
    // A segment of almost no length is treated as the point a, which avoids dividing by zero.
    if (len2 <= 1e-6) return (p - a).length();
    double t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0, 1.0);
    return (p - (a + ab * t)).length();
}

// A moving body keeps its velocity unchanged, with no speed limit applied here. A still one gets
// LAUNCH_SPEED along the first usable direction: preferred, forward, then left.
Vec2d current_velocity(const ArtifactBody& body, Vec2d preferred) {
    if (body.velocity.length() > TINY) return body.velocity;
    Vec2d dir = preferred;
    if (dir.length() <= TINY) dir = body.forward;
    if (dir.length() <= TINY) dir = {-1.0, 0.0};
    return dir.normalized() * LAUNCH_SPEED;
}

// Shifts the aim sideways so that artifacts approach in separate lanes. The shift fades out
// between 650 and 300 points, so the last stretch aims at the target itself. An offset of 100 is
// capped at 86, and at 475 points away it counts half: 43.
Vec2d guidance_point(Vec2d center, Vec2d target_center, double lane_offset) {
    Vec2d t = target_center - center;
    double len = t.length();
    if (len <= TINY) return target_center;
    double side = lane_offset < 0 ? -1.0 : 1.0;
    Vec2d perpendicular = Vec2d{-t.y, t.x}.normalized() * side;
    double strength = smoothstep(300.0, 650.0, len);
    return target_center + perpendicular * (std::min(std::abs(lane_offset), 86.0) * strength);
}

Vec2d boundary_steered_direction(Vec2d center, Vec2d desired) {
    FlightRect b = flight_bounds_rect();
    Vec2d push;
    double strength = 0.0;
    // The push grows from 0 at BOUNDARY_STEER_DISTANCE to 1 at the edge, and stays 1 beyond it.
    // Strength takes the nearest edge's amount, not the sum, so a corner changes the push
    // direction without doubling its force.
    auto edge = [&](double distance, Vec2d away) {
        if (distance >= BOUNDARY_STEER_DISTANCE) return;
        double amount = 1.0 - std::clamp(distance / BOUNDARY_STEER_DISTANCE, 0.0, 1.0);
        push = push + away * amount;
        strength = std::max(strength, amount);
    };
    edge(center.x - b.x, {1, 0});
    edge(b.end_x() - center.x, {-1, 0});
    edge(center.y - b.y, {0, 1});
    edge(b.end_y() - center.y, {0, -1});
    if (strength <= 0.0 || push.length() <= 0.0) return desired.normalized();
    return (desired.normalized() + push.normalized() * (strength * BOUNDARY_STEER_WEIGHT))
        .normalized();
}

// Short hops have their own ramp, from 0.14 s at 0 to just under 0.26 s below 160 points. The
// other formula starts at about 0.385 s at 160 and reaches its 0.46 s cap near 218.
double uturn_coast_time(double d) {
    if (d < UTURN_SHORT_DISTANCE)
        return lerp(UTURN_REPEAT_MIN_COAST_TIME, UTURN_REPEAT_MAX_COAST_TIME,
                    d / UTURN_SHORT_DISTANCE);
    return std::clamp(d / UTURN_TIME_DISTANCE_SCALE + UTURN_BASE_COAST_TIME, UTURN_MIN_COAST_TIME,
                      UTURN_MAX_COAST_TIME);
}

// Follows the same split: 46 to 72 points below 160, then 0.18 * d + 42, which reaches the 126 cap
// near 467.
double uturn_coast_distance(double d) {
    if (d < UTURN_SHORT_DISTANCE)
        return lerp(UTURN_REPEAT_MIN_COAST_DISTANCE, UTURN_REPEAT_MAX_COAST_DISTANCE,
                    d / UTURN_SHORT_DISTANCE);
    return std::clamp(UTURN_DISTANCE_COAST_SCALE * d + UTURN_BASE_COAST_DISTANCE,
                      UTURN_MIN_COAST_DISTANCE, UTURN_MAX_COAST_DISTANCE);
}

// Grows with distance up to 0.08 s at 88 points, so a return starts turning home far sooner than a
// reacquire does.
double return_home_coast_time(double d) {
    return std::min(uturn_coast_time(d),
                    std::clamp(d / RETURN_HOME_TIME_DISTANCE_SCALE + RETURN_HOME_BASE_COAST_TIME,
                               0.0, RETURN_HOME_MAX_COAST_TIME));
}

// The smallest of the three limits wins. At 100 points that is 8; from 225 points on it stays at
// 18.
double return_home_coast_distance(double d) {
    return std::min(
        {uturn_coast_distance(d),
         std::clamp(RETURN_HOME_DISTANCE_COAST_SCALE * d + RETURN_HOME_BASE_COAST_DISTANCE,
                    RETURN_HOME_MIN_COAST_DISTANCE, RETURN_HOME_MAX_COAST_DISTANCE),
         std::max(0.0, RETURN_HOME_DISTANCE_COAST_RATIO * d)});
}

// ---------------------------------------------------------------- strike flight

StrikeFlight::StrikeFlight(ArtifactBody& body, const Options& o, PlaybackSource playback,
                           FlightObserver* observer)
    : body_(body),
      playback_(playback),
      observer_(observer),
      target_center_(o.target_center),
      lane_offset_(o.lane_offset),
      min_coast_time_(o.min_coast_time),
      min_coast_distance_(o.min_coast_distance),
      trail_strength_(o.trail_strength) {
    // Both flags default to true, so the flight starts from the body's own centre and hit centre.
    // The option's points replace them when a flag is cleared.
    if (!o.has_center) body_.center = o.from_center;
    if (!o.has_hit_center) body_.hit_center = o.target_center;
    Vec2d c = body_.center;
    Vec2d h = body_.hit_center;
    Vec2d preferred = target_center_ - c;
    // Starting on the target gives no direction to it, so the body's heading is used, or straight
    // up if it has none.
    if (preferred.length() <= TINY) {
        preferred = body_.forward.length() > TINY ? body_.forward : Vec2d{0.0, -1.0};
    }
    Vec2d velocity = current_velocity(body_, preferred);
    v_ = std::clamp(velocity.length(), LAUNCH_SPEED, BASE_SPEED);
    u_ = velocity.normalized();
    // The path limit allows the direct distance, one full circle at the turning radius and 2200
    // spare points. For d = 500 at speed 420, r is 131 and the limit about 3525.
    double r = std::max(80.0, v_ / TURN_RATE);
    double d = std::max(1.0, (c - target_center_).length());
    distance_limit_ = d + 2.0 * PI * r + 2200.0;
    double budget = PI / TURN_RATE;
    if (min_coast_distance_ >= UTURN_MIN_COAST_DISTANCE)
        budget += 0.9 + std::abs(lane_offset_) / 80.0;
    // Counted in motion time, so faster playback reaches it sooner on the clock. With d = 500 and
    // no coast it is 1.47 + 0.98 + 5, about 7.45 s.
    time_limit_ = std::clamp(d / MIN_SPEED + budget + min_coast_time_ + 5.0, 5.0, 12.0);
    body_.end_reason.clear();
    // A flight starting within REARM_RADIUS of the hit centre can't hit until it has left that
    // circle.
    armed_ = (c - h).length() > REARM_RADIUS;
    // When it starts close and points more than 0.65 rad (about 37 degrees) away, it first flies
    // on to gain room for the turn.
    extending_ = (c - h).length() < 450.0 && std::abs(signed_angle(u_, h - c)) > 0.65;
    body_.last_hit = false;
    body_.escaped = false;
    body_.flight_distance = 0.0;
    body_.flight_elapsed = 0.0;
    body_.peak_speed = v_;
    if (observer_) observer_->submit(c, u_, trail_strength_);
}

// Spends carried time first, then the tick, once per call. It returns NeedTick when both are used
// up, and Done on later calls after the end.
FlightSignal StrikeFlight::resume(double tick, const TargetSource& target) {
    bool tick_available = tick >= 0.0;
    while (!done_) {
        // Checked between batches of motion, not per sub-step, so elapsed_ can pass the limit by
        // part of a batch.
        if (elapsed_ >= time_limit_) {
            body_.end_reason = "timeout";
            finish(false);
            break;
        }
        // Carried time is already motion time and must not be scaled again. A new tick is: 1/60 s
        // at speed 3 becomes 0.05 s, or three sub-steps.
        double motion = take_motion_remainder(body_);
        if (motion <= 1e-6) {
            if (!tick_available) return FlightSignal::NeedTick;
            tick_available = false;
            motion = std::max(0.0, tick) * motion_playback_speed(playback_);
        }
        if (target) {
            TargetProbe probe = target();
            if (probe.tracked) {
                if (probe.defeated) {
                    body_.end_reason = "target_lost";
                    // Nothing has moved yet in this batch, so the whole of it is handed on to the
                    // next motion.
                    body_.motion_remainder = motion;
                    finish(false);
                    break;
                }
                // Guidance and the hit test follow the card together; without a tracked card, both
                // keep their last points.
                target_center_ = probe.anchor;
                body_.hit_center = probe.anchor;
            }
        }
        Vec2d c = body_.center;
        Vec2d h = body_.hit_center;
        bool stopped = false;
        while (motion > 0.0) {
            double delta = std::min(PHYSICS_STEP, motion);
            motion -= delta;
            elapsed_ += delta;
            if (!coast_done_ && elapsed_ >= min_coast_time_ &&
                coast_distance_ >= min_coast_distance_)
                coast_done_ = true;
            Vec2d g = guidance_point(c, target_center_, lane_offset_);
            if (extending_) {
                if ((c - h).length() >= 650.0)
                    extending_ = false;
                else
                    g = c + u_ * 700.0;
            }
            Vec2d desired = g - c;
            body_.steering.guidance_distance = desired.length();
            if (desired.length() <= TINY) desired = u_;
            Vec2d guided = desired.normalized();
            // During the coast the turn is phased in by whichever of time and distance has
            // progressed less. At a ratio of 0.5, half the angle to the guided direction is
            // allowed. With both minimums at zero the coast ends in the first sub-step.
            if (!coast_done_) {
                double ratio = std::min(elapsed_ / std::max(min_coast_time_, TINY),
                                        coast_distance_ / std::max(min_coast_distance_, TINY));
                guided = u_.rotated(smoothstep(0.0, 1.0, ratio) * signed_angle(u_, guided));
            }
            // Comes after guidance and coast, so that neither can override its result before the
            // turn model.
            guided = safety_steer(body_.steering, c, guided, h);
            Vec2d u2 = steer_direction_with_inertia(u_, guided, delta, body_.steering);
            double v2 = approach_speed(v_, BASE_SPEED, delta);
            body_.peak_speed = std::max(body_.peak_speed, v2);
            Vec2d c2 = integrate_arc(c, u_, u2, (v_ + v2) / 2.0 * delta);
            double step = (c2 - c).length();
            path_ += step;
            if (!coast_done_) coast_distance_ += step;
            if (observer_) observer_->sample(c2, u2);
            // Read before this sub-step can arm the flight, so the step that leaves the circle
            // doesn't count as a hit.
            bool was_armed = armed_;
            if ((c2 - h).length() > REARM_RADIUS) armed_ = true;
            // Tests the whole segment travelled, not just its end, so a pass between two positions
            // is noticed.
            bool hit = was_armed && segment_distance_to_point(c, c2, h) <= HIT_RADIUS;
            c = c2;
            u_ = u2;
            v_ = v2;
            if (hit) {
                body_.end_reason = "hit";
                body_.last_hit = true;
                stopped = true;
                break;
            }
            // Tested after the hit, so a hit in the same sub-step takes precedence.
            if (path_ >= distance_limit_) {
                body_.escaped = true;
                body_.end_reason = "distance_limit";
                stopped = true;
                break;
            }
        }
        body_.center = c;
        body_.forward = u_;
        body_.velocity = u_ * v_;
        if (observer_) observer_->submit(c, u_, trail_strength_);
        if (stopped) {
            // If a hit comes in the first of three sub-steps, the other 2/60 s goes to the next
            // motion.
            body_.motion_remainder = motion;
            finish(false);
        }
    }
    return FlightSignal::Done;
}

void StrikeFlight::cancel() {
    // Keeps the report of a flight that has already ended, for example a hit.
    if (done_) return;
    finish(true);
}

// Closes the report and submits a last pose with a weaker trail. Cancelling replaces the outcome.
void StrikeFlight::finish(bool cancelled) {
    done_ = true;
    if (cancelled) {
        body_.last_hit = false;
        body_.end_reason = "cancelled";
    }
    if (body_.end_reason.empty()) body_.end_reason = "timeout";
    body_.flight_distance = path_;
    body_.flight_elapsed = elapsed_;
    body_.forward = u_;
    body_.velocity = u_ * v_;
    if (observer_) observer_->submit(body_.center, u_, trail_strength_ * 0.82);
}

StrikeFlight::Options move_options(const ArtifactBody&, Vec2d from, Vec2d to, bool softer,
                                   double lane_offset) {
    StrikeFlight::Options o;
    o.from_center = from;
    o.target_center = to;
    // The softer variant narrows the lane to 55% and weakens the trail; the coast minimums stay at
    // zero in both.
    o.lane_offset = softer ? lane_offset * 0.55 : lane_offset;
    o.trail_strength = softer ? 0.62 : 1.0;
    return o;
}

StrikeFlight::Options reacquire_options(const ArtifactBody& body, Vec2d from, Vec2d to,
                                        double lane_offset) {
    double d = (to - body.center).length();
    Vec2d velocity = current_velocity(body, to - body.center);
    Vec2d target_dir = d > TINY ? (to - body.center) : velocity;
    // 0 means already heading for the target, 1 means flying directly away. The longer of the
    // distance rule and this angle rule wins: directly away at 100 points gives 0.38 s and 92
    // points.
    double ratio = std::clamp(std::abs(signed_angle(velocity, target_dir)) / PI, 0.0, 1.0);
    StrikeFlight::Options o;
    o.from_center = from;
    o.target_center = to;
    o.lane_offset = lane_offset;
    o.min_coast_time = std::max(uturn_coast_time(d), lerp(0.08, 0.38, ratio));
    o.min_coast_distance = std::max(uturn_coast_distance(d), lerp(28.0, 92.0, ratio));
    o.trail_strength = 0.98;
    return o;
}

// Gives a still body full BASE_SPEED along its heading, or towards home without one. A body
// already at home is left untouched.
void prepare_return_home_velocity(ArtifactBody& body, Vec2d center, Vec2d to) {
    if ((to - center).length() <= TINY) return;
    Vec2d velocity = body.velocity;
    if (velocity.length() <= TINY) {
        Vec2d dir = body.forward.length() > TINY ? body.forward : to - center;
        velocity = dir.normalized() * BASE_SPEED;
    }
    double speed = std::clamp(velocity.length(), APPROACH_MIN_SPEED, MAX_SPEED);
    body.forward = velocity.normalized();
    body.velocity = body.forward * speed;
    body.center = center;
}

StrikeFlight::Options return_home_options(ArtifactBody& body, Vec2d from, Vec2d to,
                                          double lane_offset) {
    // Set here because StrikeFlight keeps the body's hit centre by default and would test against
    // the previous target.
    body.hit_center = to;
    prepare_return_home_velocity(body, body.center, to);
    double d = (to - body.center).length();
    StrikeFlight::Options o;
    o.from_center = from;
    o.target_center = to;
    o.lane_offset = lane_offset;
    o.min_coast_time = return_home_coast_time(d);
    o.min_coast_distance = return_home_coast_distance(d);
    o.trail_strength = 0.86;
    return o;
}

// ---------------------------------------------------------------- roam

RoamFlight::RoamFlight(ArtifactBody& body, Vec2d, Vec2d anchor, double duration,
                       double artifact_speed, double lane_offset, PlaybackSource playback,
                       FlightObserver* observer)
    : body_(body),
      playback_(playback),
      observer_(observer),
      duration_(std::max(0.0, duration)),
      scale_(std::max(artifact_speed, 1.0)),
      search_sign_(lane_offset < 0 ? -1.0 : 1.0) {
    Vec2d c = body_.center;
    // Without a carried velocity, the roam starts away from the anchor.
    Vec2d preferred = c - anchor;
    if (preferred.length() <= TINY)
        preferred = body_.forward.length() > TINY ? body_.forward : Vec2d{0.0, -1.0};
    Vec2d velocity = current_velocity(body_, preferred);
    v_ = std::clamp(velocity.length(), LAUNCH_SPEED, BASE_SPEED);
    u_ = velocity.normalized();
    search_heading_ = u_.angle();
    body_.roaming = true;
    // Clears the distance left by a strike, so the turn model steers by angle alone.
    body_.steering.guidance_distance = -1.0;
    body_.roam_elapsed = 0.0;
}

FlightSignal RoamFlight::resume(double tick) {
    bool tick_available = tick >= 0.0;
    while (!done_ && elapsed_ < duration_) {
        double motion = take_motion_remainder(body_);
        if (motion <= 1e-6) {
            if (!tick_available) return FlightSignal::NeedTick;
            tick_available = false;
            // Uses the scale given to the roam, not the one in the playback source.
            motion = std::max(0.0, tick) * battle_playback_speed(playback_) * scale_;
        }
        Vec2d c = body_.center;
        while (motion > 0.0 && elapsed_ < duration_) {
            // The third bound stops the roam exactly at its duration. Motion runs scale_ times
            // faster than elapsed_: at scale 2, a sub-step of 1/60 s uses 1/120 s of the duration.
            double delta = std::min({PHYSICS_STEP, motion, (duration_ - elapsed_) * scale_});
            motion -= delta;
            elapsed_ += delta / scale_;
            // Swings up to 0.85 rad to either side of the starting heading, one full swing per
            // 2.86 s of motion time. The sign of the lane offset picks the first side.
            double sweep = std::sin(elapsed_ * scale_ * 2.2) * 0.85 * search_sign_;
            Vec2d desired = Vec2d::from_angle(search_heading_ + sweep);
            desired = boundary_steered_direction(c, desired);
            desired = safety_steer(body_.steering, c, desired);
            Vec2d u2 = steer_direction_with_inertia(u_, desired, delta, body_.steering);
            double v2 = approach_speed(v_, std::clamp(BASE_SPEED, LAUNCH_SPEED, MAX_SPEED), delta);
            Vec2d c2 = integrate_arc(c, u_, u2, (v_ + v2) / 2.0 * delta);
            c = c2;
            u_ = u2;
            v_ = v2;
            body_.roam_elapsed = elapsed_;
            if (observer_) observer_->sample(c, u_);
        }
        body_.center = c;
        body_.forward = u_;
        body_.velocity = u_ * v_;
        if (observer_) observer_->submit(c, u_, ROAM_TRAIL_STRENGTH);
        if (elapsed_ >= duration_) body_.motion_remainder = motion;
    }
    // Also reached with a zero duration, where the loop is skipped and carried time stays for the
    // next motion.
    finish();
    return FlightSignal::Done;
}

void RoamFlight::finish() {
    // Makes a cancel after the normal end harmless, with no second pose submitted.
    if (done_) return;
    done_ = true;
    body_.roaming = false;
    body_.forward = u_;
    body_.velocity = u_ * v_;
    if (observer_) observer_->submit(body_.center, u_, ROAM_TRAIL_STRENGTH);
}

// ---------------------------------------------------------------- fade

FadeCoast::FadeCoast(ArtifactBody& body, PlaybackSource playback)
    : body_(body), playback_(playback) {
    Vec2d velocity = body_.velocity;
    if (velocity.length() <= 0.0) {
        Vec2d heading = body_.forward.length() > 0.0 ? body_.forward : Vec2d{-1.0, 0.0};
        velocity = heading.normalized() * LAUNCH_SPEED;
    }
    heading_ = velocity.normalized();
    v0_ = velocity.length();
}

// The last step is cut to land on FADE_COAST_TIME, and that call already returns false although it
// moved the body. Averaging the speeds before and after makes the distance nearly independent of
// tick length: from 420 it covers about 50 points.
bool FadeCoast::tick(double tick_length) {
    if (done()) return false;
    double delta = std::min(std::max(tick_length, 0.0) * motion_playback_speed(playback_),
                            FADE_COAST_TIME - elapsed_);
    double before = v0_ * (1.0 - smoothstep(0.0, FADE_COAST_TIME, elapsed_));
    elapsed_ += delta;
    double after = v0_ * (1.0 - smoothstep(0.0, FADE_COAST_TIME, elapsed_));
    body_.center = body_.center + heading_ * ((before + after) / 2.0 * delta);
    fade_ = smoothstep(0.0, FADE_COAST_TIME, elapsed_);
    body_.velocity = heading_ * after;
    return !done();
}

}  // namespace veltmar::battle_view
