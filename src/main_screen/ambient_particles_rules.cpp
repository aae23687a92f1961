/*
 * Computes the motion of the ambient particles, a drifting cloud and a rising smoke image, without
 * touching any node. The ambient field is seeded once by configure and then moved by update, with
 * positions wrapped into its bounds. The cloud and smoke flows keep their own clocks, and each
 * advance call returns a frame with position and visibility. SmokeFlow needs start before advance,
 * since start sets its path and resets its timers.
 */
#include "main_screen/ambient_particles_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veltmar::main_screen {

namespace {
constexpr double TAU = 6.283185307179586;
constexpr uint32_t PALETTE[4] = {0xFFD45F, 0xFFF0A0, 0xFFFFFF, 0xFFBD45};
}  // namespace

// Strides through the grid by a fixed step, wrapping at the cell count, so consecutive indices
// land apart. Cells stay distinct for one full grid only while the step shares no factor with the
// cell count.
GridCell ambient_start_cell(int i) {
    int c = (i * DISTRIBUTION_PERMUTATION_STEP) % (DISTRIBUTION_COLUMNS * DISTRIBUTION_ROWS);
    return {c % DISTRIBUTION_COLUMNS, c / DISTRIBUTION_COLUMNS};
}

// Treats the area as a torus, with the left and top edges included and the right and bottom
// excluded. With left 0 and width 100, x = 230 becomes 30; x = -30 keeps its sign through fmod and
// becomes 70 after one width is added.
Vector2 wrap_into_bounds(Vector2 p, Rect2 b) {
    if (!b.has_area()) return p;
    float left = b.position.x, right = b.end().x, top = b.position.y, bottom = b.end().y;
    if (p.x < left || p.x >= right) {
        p.x = left + std::fmod(p.x - left, b.size.x);
        if (p.x < left) p.x += b.size.x;
        // Adding the width to a tiny negative remainder can round to exactly the right edge, which
        // is outside, so it is moved back to the left one.
        if (p.x >= right) p.x -= b.size.x;
    }
    if (p.y < top || p.y >= bottom) {
        p.y = top + std::fmod(p.y - top, b.size.y);
        if (p.y < top) p.y += b.size.y;
        if (p.y >= bottom) p.y -= b.size.y;
    }
    return p;
}

// Cycles through the palette and unpacks 0xRRGGBB into unit floats: index 5 takes entry 1,
// 0xFFF0A0, giving about 1.0, 0.94, 0.63. Alpha is set separately by the field.
Color ambient_tint(int i) {
    uint32_t rgb = PALETTE[i % 4];
    return Color{((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
                 1.0f};
}

void AmbientField::configure(Rect2 bounds, bool motes_available, bool glows_available) {
    // Bounds without area are ignored and the previous ones stay in force.
    if (bounds.has_area()) bounds_ = bounds;
    // A repeated call keeps the particles and their motion and only folds them into the new
    // bounds.
    if (!particles_.empty()) {
        for (auto& p : particles_) p.position = wrap_into_bounds(p.position, bounds_);
        return;
    }
    // The fixed seed gives the same layout on every run, so adding, removing or reordering a draw
    // below changes all values after it.
    SeededRandom rng(AMBIENT_SEED);
    float cell_w = bounds_.size.x / DISTRIBUTION_COLUMNS;
    float cell_h = bounds_.size.y / DISTRIBUTION_ROWS;
    int index = 0;
    struct Source {
        AmbientSource kind;
        const char* name;
        int count;
        bool available;
    } sources[] = {{AmbientSource::LightMotes, "LightMotes", AMBIENT_MOTE_COUNT, motes_available},
                   {AmbientSource::SoftGlow, "SoftGlow", AMBIENT_GLOW_COUNT, glows_available}};
    for (const Source& s : sources) {
        // A skipped source does not advance the index, so the next one takes over its cells and
        // tints.
        if (!s.available) continue;
        bool glow = s.kind == AmbientSource::SoftGlow;
        for (int n = 1; n <= s.count; ++n, ++index) {
            AmbientParticle p;
            p.source = s.kind;
            char name[48];
            std::snprintf(name, sizeof name, "%s_%02d", s.name, n);
            p.name = name;
            p.global_index = index;
            GridCell cell = ambient_start_cell(index);
            Vector2 centre{bounds_.position.x + (cell.column + 0.5f) * cell_w,
                           bounds_.position.y + (cell.row + 0.5f) * cell_h};
            // The jitter stays below half a cell, so a particle starts between 0.08 and 0.92 of
            // its cell's width and height.
            float jx = static_cast<float>(rng.randf_range(-0.42, 0.42)) * cell_w;
            float jy = static_cast<float>(rng.randf_range(-0.42, 0.42)) * cell_h;
            p.position = wrap_into_bounds(centre + Vector2{jx, jy}, bounds_);
            double angle = rng.randf_range(0.0, TAU);
            double speed = rng.randf_range(28.0, 78.0);
            // Glows draw a second time and drop the first result; base_alpha does the same, so a
            // glow uses two more draws than a mote.
            if (glow) speed = rng.randf_range(22.0, 56.0);
            p.velocity = Vector2{static_cast<float>(std::cos(angle) * speed),
                                 static_cast<float>(std::sin(angle) * speed)};
            p.base_scale = glow ? rng.randf_range(0.3, 0.62) : rng.randf_range(0.12, 0.3);
            p.base_alpha = rng.randf_range(0.72, 1.0);
            if (glow) p.base_alpha = rng.randf_range(0.3, 0.56);
            p.rotation = static_cast<float>(rng.randf_range(0.0, TAU));
            p.phase = rng.randf_range(0.0, TAU);
            p.frequency = rng.randf_range(0.42, 1.1);
            p.turn_strength = rng.randf_range(0.28, 0.78);
            p.wander_strength = rng.randf_range(3.0, 10.0);
            p.angular_velocity = rng.randf_range(-0.16, 0.16);
            p.brightness_phase = rng.randf_range(0.0, TAU);
            p.brightness_frequency = rng.randf_range(1.0, 2.8);
            p.brightness_floor = rng.randf_range(0.18, 0.42);
            p.scale_phase = rng.randf_range(0.0, TAU);
            p.scale_frequency = rng.randf_range(0.9, 2.35);
            p.scale_amount = rng.randf_range(0.24, 0.55);
            p.tint = ambient_tint(index);
            p.alpha = static_cast<float>(p.base_alpha);
            p.scale = static_cast<float>(p.base_scale);
            particles_.push_back(std::move(p));
        }
    }
}

void AmbientField::update(double delta) {
    if (particles_.empty() || !bounds_.has_area()) return;
    // A negative step counts as zero and a long stall is cut to the maximum frame, so particles do
    // not leap.
    double dt = std::clamp(delta, 0.0, AMBIENT_MAX_FRAME);
    elapsed_ = std::fmod(elapsed_ + dt, 10000.0);
    double T = elapsed_;
    for (auto& p : particles_) {
        double turn = std::sin(T * p.frequency + p.phase) * p.turn_strength;
        // Rotation bends the path but keeps the speed; the wander below is added to the position
        // only and never builds up in the velocity.
        p.velocity = p.velocity.rotated(static_cast<float>(turn * dt));
        double w = T * p.frequency * 1.73 + p.phase * 0.61;
        Vector2 wander{static_cast<float>(std::cos(w) * p.wander_strength),
                       static_cast<float>(std::sin(0.83 * w) * p.wander_strength)};
        p.position += (p.velocity + wander) * static_cast<float>(dt);
        p.rotation += static_cast<float>(p.angular_velocity * dt);
        double bright = 0.5 + 0.5 * std::sin(T * p.brightness_frequency + p.brightness_phase);
        // Alpha swings between base_alpha times the floor and base_alpha itself: base 0.8 with
        // floor 0.25 gives 0.2 to 0.8.
        p.alpha = static_cast<float>(p.base_alpha *
                                     (p.brightness_floor + (1.0 - p.brightness_floor) * bright));
        p.scale = static_cast<float>(
            p.base_scale *
            (1.0 + std::sin(T * p.scale_frequency + p.scale_phase) * p.scale_amount));
        p.position = wrap_into_bounds(p.position, bounds_);
    }
}

// Eases from 0 to 1 between a and b. The early returns also cover a equal to b, so the division
// never meets zero there.
double smoothstep(double a, double b, double x) {
    if (x <= a) return 0.0;
    if (x >= b) return 1.0;
    double t = (x - a) / (b - a);
    return t * t * (3.0 - 2.0 * t);
}

// Repeats a crossing followed by a wait, and returns the default frame while the clock is negative
// or waiting. With travel 10 and wait 5, clock 17 gives t = 2 and ratio 0.2, and the fade weight
// is smoothstep(0, 0.5, 0.2) = 0.352.
CloudFrame CloudFlow::advance(double delta) {
    CloudFrame f;
    clock_ += delta;
    if (clock_ < 0.0) return f;
    double period = settings_.travel_duration + settings_.wait_duration;
    double t = period > 0.0 ? std::fmod(clock_, period) : 0.0;
    if (t >= settings_.travel_duration) return f;
    double ratio = std::clamp(t / std::max(0.001, settings_.travel_duration), 0.0, 1.0);
    // Both ends lie 12 units beyond the design area, with the cloud's own width added on the left;
    // a negative direction swaps them.
    double from = -width_ - 12.0, to = settings_.design_width + 12.0;
    if (settings_.direction < 0) std::swap(from, to);
    f.visible = true;
    f.x = static_cast<float>(from + (to - from) * ratio);
    double weight = ratio < 0.5 ? smoothstep(0.0, 0.5, ratio) : 1.0 - smoothstep(0.5, 1.0, ratio);
    f.alpha = static_cast<float>(settings_.min_alpha +
                                 (settings_.max_alpha - settings_.min_alpha) * weight);
    return f;
}

void SmokeFlow::start(const SmokeFlowSettings& s, Vector2 start_position, Vector2 texture_size) {
    settings_ = s;
    Vector2 tex = texture_size.x > 0 && texture_size.y > 0 ? texture_size : Vector2{750, 1333};
    size_ = tex * static_cast<float>(s.smoke_scale);
    start_ = start_position;
    // The path ends at the right design edge, one scaled image height above the top.
    end_ = {s.design_size.x, -size_.y};
    travel_ = pause_ = 0;
    waiting_ = false;
}

SmokeFrame SmokeFlow::advance(double delta) {
    SmokeFrame f;
    if (waiting_) {
        pause_ += delta;
        if (pause_ >= settings_.pause_duration) {
            // Time beyond the pause is dropped, and this call returns the start position without
            // moving.
            travel_ = pause_ = 0;
            waiting_ = false;
            f.position = start_;
            return f;
        }
        f.visible = false;
        f.position = end_;
        return f;
    }
    travel_ += delta;
    double ratio = std::clamp(travel_ / std::max(0.001, settings_.travel_duration), 0.0, 1.0);
    f.position = start_.lerp(end_, static_cast<float>(ratio));
    // The clamped ratio puts the last frame exactly on the end point, already hidden; the pause
    // starts counting on the next call.
    if (ratio >= 1.0) {
        waiting_ = true;
        f.visible = false;
    }
    return f;
}

}  // namespace veltmar::main_screen
