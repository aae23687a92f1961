/*
 * Moves riders across the screen in time steps and leaves positions, angles and point lists ready
 * to draw. A batch enters the queue as delays and start heights; when a delay runs out, the entry
 * becomes a flight with its own guide path and speed phases, and a finished flight leaves a fading
 * trail. One update handles queue, flights, retired trails and batch timer in that order, so a
 * rider moves in the step that launches it. Random choices share one generator, so reordering the
 * draws changes what a seed produces.
 */
#include "main_screen/flying_riders_rules.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "main_screen/ambient_particles_rules.h"

namespace veltmar::main_screen {

namespace {
constexpr float PI_F = 3.14159265358979f;

double move_toward(double value, double target, double step) {
    if (value < target) return std::min(target, value + step);
    return std::max(target, value - step);
}

float lerpf(float a, float b, float t) {
    return a + (b - a) * t;
}
}  // namespace

// Tail and tip are measured from the top left corner of their own region, not of the sheet. Moving
// a region leaves them valid; cropping it differently does not.
const std::array<RiderArt, ROLE_COUNT>& rider_art() {
    static const std::array<RiderArt, ROLE_COUNT> art = {{
        {{8, 4, 133, 123}, {1.5f, 113.5f}, {131.5f, 113.0f}},
        {{170, 20, 141, 107}, {1.5f, 97.0f}, {139.5f, 96.0f}},
        {{329, 1, 121, 124}, {1.5f, 115.0f}, {119.5f, 114.0f}},
        {{468, 0, 124, 127}, {1.5f, 118.0f}, {122.5f, 117.0f}},
        {{610, 3, 125, 124}, {1.5f, 114.5f}, {123.5f, 113.0f}},
        {{0, 166, 147, 103}, {1.5f, 93.5f}, {145.5f, 93.0f}},
        {{183, 145, 122, 124}, {1.5f, 115.0f}, {120.5f, 114.0f}},
        {{322, 161, 135, 107}, {1.5f, 97.0f}, {133.5f, 98.0f}},
        {{475, 147, 116, 122}, {1.5f, 112.0f}, {114.5f, 111.5f}},
        {{615, 149, 124, 120}, {1.5f, 110.0f}, {122.5f, 109.0f}},
    }};
    return art;
}

std::array<uint32_t, 3> rider_trail_palette(int role_index) {
    static const std::array<uint32_t, 3> palettes[5] = {{0x68D8FF, 0xA6EFFF, 0xF5FFFF},
                                                        {0x62E5C3, 0xADFFE8, 0xF1FFF9},
                                                        {0x79BFFF, 0xBCE6FF, 0xFFFFFF},
                                                        {0xE9BA62, 0xFFE0A0, 0xFFF9E8},
                                                        {0x8DC7D8, 0xCDEFF2, 0xF8FFFF}};
    return palettes[wrap_role_index(role_index) % 5];
}

// The remainder of a negative number is negative in C++, hence the second round: -1 stays -1, then
// becomes 9.
int wrap_role_index(int index) {
    return ((index % ROLE_COUNT) + ROLE_COUNT) % ROLE_COUNT;
}

// Gives the tail as an offset from the sprite's centre, so mirroring is a sign flip. Rider 0 has a
// 133 by 123 region and its tail at (1.5, 113.5): the offset is (-65, 52) before scaling.
Vector2 role_tail_local_position(int index, bool mirrored, float scale) {
    const RiderArt& a = rider_art()[wrap_role_index(index)];
    Vector2 local = a.tail - a.region.size * 0.5f;
    if (mirrored) local.x = -local.x;
    return local * scale;
}

// Tail and tip differ in height, so the drawn direction is slightly tilted. Here x counts from the
// region's left edge, so mirroring is width minus x: rider 0's tail moves from 1.5 to 131.5.
Vector2 role_authored_forward(int index, bool mirrored) {
    const RiderArt& a = rider_art()[wrap_role_index(index)];
    Vector2 tail = a.tail, tip = a.tip;
    if (mirrored) {
        tail.x = a.region.size.x - tail.x;
        tip.x = a.region.size.x - tip.x;
    }
    Vector2 d = tip - tail;
    if (d.length_squared() <= 0.0f) return mirrored ? Vector2{-1, 0} : Vector2{1, 0};
    return d.normalized();
}

Vector2 tail_world_position(int index, bool mirrored, float scale, Vector2 position,
                            float rotation) {
    return position + role_tail_local_position(index, mirrored, scale).rotated(rotation);
}

float wrap_angle(float a) {
    while (a > PI_F) a -= 2 * PI_F;
    while (a < -PI_F) a += 2 * PI_F;
    return a;
}

// Multiplies the base speed by each row's factor, then clamps it to that row's limits.
// LingerThenDash with a base of 100 gives targets of 30, 182 and 118. The last row of each table
// has equal duration limits, so it takes no random draw, and update_flight stays in it until the
// flight ends.
std::vector<SpeedPhase> build_speed_phases(SpeedProfile profile, double base, SeededRandom& rng) {
    struct Row {
        double dmin, dmax, factor, lo, hi;
    };
    static const std::vector<Row> linger = {
        {2.0, 3.8, 0.3, 24, 38}, {1.4, 2.2, 1.82, 148, 205}, {999, 999, 1.18, 92, 142}};
    static const std::vector<Row> brake = {{1.5, 2.4, 1.38, 112, 158},
                                           {1.2, 1.9, 0.3, 24, 38},
                                           {2.0, 3.6, 0.42, 34, 50},
                                           {999, 999, 1.22, 96, 148}};
    static const std::vector<Row> surge = {{1.1, 1.8, 0.58, 46, 68},
                                           {1.2, 2.0, 1.55, 132, 180},
                                           {1.5, 2.6, 0.44, 35, 52},
                                           {1.2, 1.9, 1.42, 120, 168},
                                           {999, 999, 1.0, 82, 122}};
    const std::vector<Row>& rows = profile == SpeedProfile::LingerThenDash   ? linger
                                   : profile == SpeedProfile::BrakeThenGlide ? brake
                                                                             : surge;
    std::vector<SpeedPhase> out;
    for (const Row& r : rows) {
        double d = r.dmin == r.dmax ? r.dmin : rng.randf_range(r.dmin, r.dmax);
        out.push_back({d, std::clamp(base * r.factor, r.lo, r.hi)});
    }
    return out;
}

// Equal steps of t are not equal distances along a cubic, so points are stored with their running
// distance. The control polygon is at least as long as the curve, so spacing averages 2 units or
// less: a polygon of 914 gives 457 steps.
void GuidePath::build(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3) {
    float polygon = p0.distance_to(p1) + p1.distance_to(p2) + p2.distance_to(p3);
    int n = std::max(2, static_cast<int>(std::ceil(polygon / 2.0f)));
    samples_.clear();
    cumulative_.clear();
    for (int i = 0; i <= n; ++i) {
        float t = static_cast<float>(i) / n, u = 1 - t;
        Vector2 p =
            p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
        // The distance must go in before its point, while samples_.back() is still the previous
        // one. Both lists share the same indices.
        cumulative_.push_back(
            samples_.empty() ? 0.0f : cumulative_.back() + samples_.back().distance_to(p));
        samples_.push_back(p);
    }
    length_ = cumulative_.back();
}

// Finds the first sample at or past d and blends from the one before it. With distances 0, 2, 4
// and d = 3, that is sample 2 and t = 0.5. Distances beyond the path give an end point.
Vector2 GuidePath::point_at(float d) const {
    if (samples_.empty()) return {};
    d = std::clamp(d, 0.0f, length_);
    auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), d);
    size_t i = static_cast<size_t>(it - cumulative_.begin());
    if (i == 0) return samples_.front();
    if (i >= samples_.size()) return samples_.back();
    float span = cumulative_[i] - cumulative_[i - 1];
    float t = span > 0 ? (d - cumulative_[i - 1]) / span : 0.0f;
    return samples_[i - 1].lerp(samples_[i], t);
}

// Measures from g behind to g ahead, which evens out the corners between samples. g is 3 units, or
// 5% of a path shorter than 60. At the ends point_at clamps one side, leaving a one-sided measure.
Vector2 GuidePath::direction_at(float d) const {
    if (length_ <= 0.0f) return {1, 0};
    float g = std::min(3.0f, 0.05f * length_);
    Vector2 a = point_at(d - g), b = point_at(d + g);
    Vector2 v = b - a;
    if (v.length_squared() <= 0.0f) return {1, 0};
    return v.normalized();
}

void FlyingRidersSim::configure(Rect2 bounds, bool automatic, uint64_t seed) {
    // An empty rectangle leaves the earlier bounds in force. Riders already queued or flying are
    // kept; the random stream and batch countdown restart.
    if (bounds.has_area()) bounds_ = bounds;
    automatic_ = automatic;
    if (seed == 0) seed = 1;  // a fixed stream, never the clock
    rng_.seed(seed);
    batch_timer_ = rng_.randf_range(FIRST_BATCH_DELAY_MIN, FIRST_BATCH_DELAY_MAX);
}

// Picks a range first: 18% of waits fall in 4.5 to 9 seconds, 22% in 23 to 38, the rest in 10 to
// 22. An exponent above 1 then favours the short end of that range, one below 1 the long end.
double FlyingRidersSim::draw_batch_wait() {
    double r = rng_.randf();
    double lo = 10.0, hi = 22.0;
    if (r < 0.18) {
        lo = 4.5;
        hi = 9.0;
    } else if (r >= 0.78) {
        lo = 23.0;
        hi = 38.0;
    }
    double u = rng_.randf();
    double exponent = rng_.randf_range(0.72, 1.38);
    return lo + (hi - lo) * std::pow(u, exponent);
}

// Spaces a batch evenly inside the band. The default band runs from about 293 to 1067, so three
// riders get a stride of 198 to 300, where 198 is the required gap plus 18. The first height
// leaves room for the remaining strides.
std::vector<float> FlyingRidersSim::sample_start_heights(int count) {
    float lo = band_min(), hi = band_max();
    std::vector<float> out;
    if (count <= 1) {
        out.push_back(static_cast<float>(rng_.randf_range(lo, hi)));
        return out;
    }
    float max_stride = std::min(300.0f, (hi - lo) / static_cast<float>(count - 1));
    float stride = static_cast<float>(rng_.randf_range(MIN_ROLE_VERTICAL_GAP + 18.0f, max_stride));
    float first = static_cast<float>(rng_.randf_range(lo, hi - stride * (count - 1)));
    for (int k = 0; k < count; ++k) out.push_back(first + stride * k);
    if (rng_.randf() < 0.5) std::reverse(out.begin(), out.end());
    return out;
}

void FlyingRidersSim::queue_random_batch() {
    std::vector<int> order(ROLE_COUNT);
    for (int i = 0; i < ROLE_COUNT; ++i) order[i] = i;
    rng_.shuffle(order);
    double r = rng_.randf();
    int size = r < 0.58 ? 1 : (r < 0.9 ? 2 : 3);
    std::vector<float> heights = sample_start_heights(size);
    double slope = rng_.randf_range(-35.0, 35.0);
    double delay = 0.0;
    for (int k = 0; k < size; ++k) {
        // Delays add up because queue entries count down side by side: gaps of 2 and 1.5 give
        // delays of 0, 2 and 3.5.
        if (k > 0) delay += rng_.randf_range(BATCH_STAGGER_MIN, BATCH_STAGGER_MAX);
        QueuedRider q;
        q.delay = delay;
        q.role_index = order[k];
        q.toward_right = rng_.randf() < 0.62;
        q.start_y = heights[k];
        q.end_delta_y = static_cast<float>(slope + rng_.randf_range(-4.0, 4.0));
        queued_.push_back(q);
    }
}

// Compares heights with the live flights wherever they are across the screen; queued riders do not
// count. After the wanted height come 36 random ones, then the middles of seven equal strips,
// which may find an opening that chance missed. When the result is false, out is not written.
bool FlyingRidersSim::free_start_height(float wanted, float& out) {
    auto nearest = [&](float y) {
        float best = 1e9f;
        for (const auto& f : flights_) best = std::min(best, std::fabs(f.position.y - y));
        return best;
    };
    if (nearest(wanted) >= MIN_ROLE_VERTICAL_GAP) {
        out = wanted;
        return true;
    }
    float lo = band_min(), hi = band_max();
    for (int i = 0; i < 36; ++i) {
        float y = static_cast<float>(rng_.randf_range(lo, hi));
        if (nearest(y) >= MIN_ROLE_VERTICAL_GAP) {
            out = y;
            return true;
        }
    }
    float best_y = 0, best_d = -1;
    for (int j = 0; j < 7; ++j) {
        float y = lerpf(lo, hi, (j + 0.5f) / 7.0f);
        float d = nearest(y);
        if (d > best_d) {
            best_d = d;
            best_y = y;
        }
    }
    if (best_d >= MIN_ROLE_VERTICAL_GAP) {
        out = best_y;
        return true;
    }
    return false;
}

bool FlyingRidersSim::start_random_flight(int role_index, bool toward_right, float start_y,
                                          float rise) {
    float y;
    if (!free_start_height(start_y, y)) return false;
    float lo = band_min(), hi = band_max();
    rise = std::clamp(rise, -39.0f, 39.0f);
    float end_y = std::clamp(y + rise, lo, hi);
    float left = bounds_.position.x - RIDER_EDGE_OUTSET;
    float right = bounds_.end().x + RIDER_EDGE_OUTSET;
    Vector2 start{toward_right ? left : right, y};
    Vector2 end{toward_right ? right : left, end_y};
    PathMode mode = rng_.randf() < 0.68 ? PathMode::GentleArc : PathMode::SoftSCurve;
    double duration = start.distance_to(end) / rng_.randf_range(FLIGHT_SPEED_MIN, FLIGHT_SPEED_MAX);
    float bend = static_cast<float>(rng_.randf_range(8.0, 28.0));
    if (rng_.randf() < 0.5) bend = -bend;
    float scale = static_cast<float>(rng_.randf_range(ROLE_SCALE_MIN, ROLE_SCALE_MAX));
    auto profile = static_cast<SpeedProfile>(rng_.randi_range(0, 2));

    RiderFlight f;
    f.id = next_id_++;
    f.role_index = wrap_role_index(role_index);
    f.toward_right = toward_right;
    f.path_mode = mode;
    float dx = std::fabs(end.x - start.x), dy = end.y - start.y;
    float s = toward_right ? 1.0f : -1.0f;
    float u1 = static_cast<float>(rng_.randf_range(0.2, 0.43));
    float u2 = static_cast<float>(rng_.randf_range(0.2, 0.43));
    // Both handles point inwards along the flight. With the bend on the same side at both ends the
    // path is one arc; opposite signs make it swing over into an S.
    Vector2 out_handle{dx * u1 * s, 0.3f * dy + bend};
    Vector2 in_handle{-dx * u2 * s, -0.3f * dy + (mode == PathMode::GentleArc ? bend : -bend)};
    f.curve.build(start, start + out_handle, end + in_handle, end);
    float length = std::max(1.0f, f.curve.length());
    f.heading = f.curve.direction_at(0);
    f.position = start;
    f.scale = scale;
    bool mirrored = !toward_right;
    // Subtracting the art's own angle puts the drawn tail-to-tip line, not the picture's edge, on
    // the heading.
    f.rotation =
        wrap_angle(f.heading.angle() - role_authored_forward(f.role_index, mirrored).angle());
    double base = std::clamp(length / std::max(duration, 0.1), FLIGHT_SPEED_MIN, FLIGHT_SPEED_MAX);
    f.profile = profile;
    f.phases = build_speed_phases(profile, base, rng_);
    f.speed = f.phases.front().target;
    f.acceleration = rng_.randf_range(58.0, 92.0);
    f.deceleration = rng_.randf_range(48.0, 76.0);
    Vector2 tail = tail_world_position(f.role_index, mirrored, scale, f.position, f.rotation);
    f.trail.push_back({tail, elapsed_});
    f.trail_sample_position = tail;
    f.drawn_trail = {tail, tail};
    flights_.push_back(std::move(f));
    return true;
}

void FlyingRidersSim::update_trail(RiderFlight& f) {
    Vector2 tail =
        tail_world_position(f.role_index, !f.toward_right, f.scale, f.position, f.rotation);
    if (tail.distance_to(f.trail_sample_position) >= TRAIL_MIN_POINT_DISTANCE) {
        f.trail.push_back({tail, elapsed_});
        f.trail_sample_position = tail;
    }
    while (f.trail.size() > 2 && elapsed_ - f.trail.front().time > TRAIL_LIFETIME)
        f.trail.erase(f.trail.begin());
    while (f.trail.size() > static_cast<size_t>(TRAIL_MAX_POINTS)) f.trail.erase(f.trail.begin());
    std::vector<Vector2> drawn;
    for (const auto& p : f.trail) drawn.push_back(p.position);
    // Joins the line to the sprite between recorded samples. With a single recorded point the tail
    // is added even if it has not moved, so the line has two points.
    if (drawn.size() == 1 || tail.distance_to(drawn.back()) > 0.01f) drawn.push_back(tail);
    if (drawn.size() > 3) {
        // Averages go into a copy so that one smoothed point does not feed the next. The ends stay
        // put, keeping the line attached to the sprite. Values of 0, 10, 0 turn the middle one
        // into 5.6.
        std::vector<Vector2> smooth = drawn;
        for (size_t i = 1; i + 1 < drawn.size(); ++i)
            smooth[i] = drawn[i - 1] * 0.22f + drawn[i] * 0.56f + drawn[i + 1] * 0.22f;
        drawn.swap(smooth);
    }
    f.drawn_trail = std::move(drawn);
    f.trail_strength =
        static_cast<float>(0.72 + 0.28 * smoothstep(MIN_FLIGHT_SPEED, MAX_FLIGHT_SPEED, f.speed));
}

void FlyingRidersSim::retire(RiderFlight& f) {
    RetiredTrail r;
    r.id = f.id;
    r.points = f.drawn_trail;
    retired_.push_back(std::move(r));
}

void FlyingRidersSim::update_flight(RiderFlight& f, double dt) {
    // Speed phases.
    f.phase_elapsed += dt;
    // Left-over time carries on: 1.55 seconds in a 1.5 second phase leaves 0.05 for the next.
    // Stopping at the last phase keeps phase_index in range.
    while (f.phase_index + 1 < f.phases.size() &&
           f.phase_elapsed >= f.phases[f.phase_index].duration) {
        f.phase_elapsed -= f.phases[f.phase_index].duration;
        ++f.phase_index;
    }
    double target = std::clamp(f.phases[f.phase_index].target, MIN_FLIGHT_SPEED, MAX_FLIGHT_SPEED);
    f.speed =
        move_toward(f.speed, target, (target >= f.speed ? f.acceleration : f.deceleration) * dt);
    // Curvature brake.
    float length = std::max(1.0f, f.curve.length());
    Vector2 a = f.curve.direction_at(f.path_distance);
    Vector2 b = f.curve.direction_at(std::min(length, f.path_distance + CURVE_LOOKAHEAD));
    float angle = std::acos(std::clamp(a.dot(b), -1.0f, 1.0f));
    double ratio = std::clamp(angle / 0.42, 0.0, 1.0);
    // The cap slides from 205 on a straight to 58% of the current speed for a turn of 0.42
    // radians. At speed 100, a turn of 0.21 gives 131.5 and no braking, while 0.42 gives 58.
    double cap =
        MAX_FLIGHT_SPEED + (std::max(MIN_FLIGHT_SPEED, 0.58 * f.speed) - MAX_FLIGHT_SPEED) * ratio;
    if (f.speed > cap) f.speed = move_toward(f.speed, cap, f.deceleration * dt);
    // Advance along the path and steer at the aim point.
    f.path_distance += static_cast<float>(f.speed * dt);
    float progress = std::clamp(f.path_distance / length, 0.0f, 1.0f);
    // The rider chases a point ahead on the path instead of being placed on it, so it can drift
    // off the guide line while path_distance advances separately.
    Vector2 aim = f.curve.point_at(std::min(length, f.path_distance + CURVE_LOOKAHEAD));
    Vector2 wanted = aim - f.position;
    if (wanted.length() < 0.001f) wanted = f.curve.direction_at(f.path_distance);
    float error = wrap_angle(wanted.angle() - f.heading.angle());
    // An error of 0.5 radians asks for a rate of 1.0; from 0.925 on, the limit of 1.85 applies.
    // The next line eases the actual rate towards it.
    double wanted_rate =
        std::clamp(HEADING_TURN_RESPONSE * error, -HEADING_TURN_RATE, HEADING_TURN_RATE);
    f.turn_velocity = move_toward(f.turn_velocity, wanted_rate, HEADING_TURN_ACCELERATION * dt);
    f.heading = f.heading.rotated(static_cast<float>(f.turn_velocity * dt)).normalized();
    bool mirrored = !f.toward_right;
    f.rotation =
        wrap_angle(f.heading.angle() - role_authored_forward(f.role_index, mirrored).angle());
    f.blur_ratio =
        static_cast<float>(smoothstep(MIN_FLIGHT_SPEED, 0.88 * MAX_FLIGHT_SPEED, f.speed));
    f.blur_length = lerpf(0.35f, 5.5f, f.blur_ratio);
    f.position += f.heading * static_cast<float>(f.speed * dt);
    update_trail(f);
    // Both tests are needed. Riders start 82 units outside the bounds, already past the 54 unit
    // margin, so position alone would remove them at launch; progress alone could remove one still
    // in view.
    if (progress >= 1.0f && !bounds_.grow(RIDER_EXIT_MARGIN).has_point(f.position)) {
        f.actor_alive = false;
    }
}

void FlyingRidersSim::update(double delta) {
    // A long stall counts as 0.1 seconds at most, so riders do not leap ahead; a negative delta
    // counts as zero.
    double dt = std::clamp(delta, 0.0, 0.1);
    elapsed_ += dt;
    for (size_t i = 0; i < queued_.size();) {
        QueuedRider& q = queued_[i];
        q.delay -= dt;
        if (q.delay > 0) {
            ++i;
            continue;
        }
        QueuedRider copy = q;
        if (start_random_flight(copy.role_index, copy.toward_right, copy.start_y,
                                copy.end_delta_y)) {
            queued_.erase(queued_.begin() + static_cast<long>(i));
        } else {
            // No height was free, so the entry stays queued and tries again after a short random
            // wait.
            queued_[i].delay = rng_.randf_range(1.4, 3.4);
            ++i;
        }
    }
    for (size_t i = 0; i < flights_.size();) {
        RiderFlight& f = flights_[i];
        if (f.actor_alive) update_flight(f, dt);
        // The flag may have been cleared before this step or by update_flight just now. The trail
        // is copied before the erase, which ends the life of f.
        if (!f.actor_alive) {
            retire(f);
            flights_.erase(flights_.begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
    for (size_t i = 0; i < retired_.size();) {
        RetiredTrail& r = retired_[i];
        r.elapsed += dt;
        r.alpha = static_cast<float>(1.0 - smoothstep(0.0, RETIRED_TRAIL_LIFETIME, r.elapsed));
        if (r.elapsed >= RETIRED_TRAIL_LIFETIME) {
            retired_.erase(retired_.begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
    if (automatic_) {
        batch_timer_ -= dt;
        if (batch_timer_ <= 0) {
            if (rng_.randf() <= SPAWN_PROBABILITY) queue_random_batch();
            // A fresh wait is drawn even when the chance failed and no batch was queued.
            batch_timer_ = draw_batch_wait();
        }
    }
}

}  // namespace veltmar::main_screen
