/*
 * Turns fighter, shield and artifact values into what the gauges draw: fill levels, texts,
 * rectangles and the mask's reveal. A DelayedBar is driven by two calls: update takes each new
 * value and decides whether the strip snaps or starts a drain, and advance then moves the strip
 * with the elapsed seconds. The other functions keep no state between calls.
 */
#include "battle_view/battle_bar_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/resource_value_rules.h"

namespace veltmar::battle_view {

namespace {

bool near(double a, double b) {
    return std::abs(a - b) <= 1e-6 * std::max(1.0, std::max(std::abs(a), std::abs(b)));
}

double sine_in_out(double t) {
    return -(std::cos(std::numbers::pi * t) - 1.0) / 2.0;
}

}  // namespace

void DelayedBar::update(double value, double maximum) {
    double m = std::max(1.0, maximum);
    double v = std::clamp(value, 0.0, m);
    max_ = m;
    live_ = v;
    if (!initialized_) {
        initialized_ = true;
        delayed_ = v;
        last_value_ = v;
        last_max_ = m;
        return;
    }
    double last_v = last_value_, last_m = last_max_;
    last_value_ = v;
    last_max_ = m;
    // An unchanged value leaves a running drain alone, so repeated updates do not restart the
    // wait.
    if (near(v, last_v) && near(m, last_m)) return;
    draining_ = false;
    // A heal or a new maximum ends the drain and snaps the strip to the live value.
    if (v >= last_v || !near(m, last_m)) {
        delayed_ = v;
        return;
    }
    // A further hit starts a new wait from wherever the strip stands: at 80 on its way from 100 to
    // 60, a drop to 40 drains 80 to 40 after another 0.35 s.
    delayed_ = std::max(delayed_, v);
    draining_ = true;
    drain_from_ = delayed_;
    drain_to_ = v;
    drain_clock_ = 0.0;
}

void DelayedBar::advance(double seconds) {
    if (!draining_) return;
    drain_clock_ += std::max(0.0, seconds);
    double t = (drain_clock_ - DELAYED_BAR_WAIT) / DELAYED_BAR_DRAIN;
    if (t <= 0.0) return;
    if (t >= 1.0) {
        delayed_ = drain_to_;
        draining_ = false;
        return;
    }
    delayed_ = drain_from_ + (drain_to_ - drain_from_) * sine_in_out(t);
}

std::string shield_bar_text(int64_t current, int64_t maximum) {
    return ui::formatted_resource_value(std::max<int64_t>(0, current)) + "/" +
           ui::formatted_resource_value(std::max<int64_t>(1, maximum));
}

HpDisplay fighter_hp_display(const Dict& fighter) {
    int64_t max_hp = 1;
    if (fighter.has("max_hp"))
        max_hp = fighter.get_int("max_hp", 1);
    else if (fighter.has("hp"))
        max_hp = fighter.get_int("hp", 1);
    max_hp = std::max<int64_t>(1, max_hp);
    // A fighter without "hp" is shown at full health.
    int64_t hp = fighter.has("hp") ? fighter.get_int("hp", max_hp) : max_hp;
    return {std::clamp<int64_t>(hp, 0, max_hp), max_hp};
}

std::string hp_bar_text(const HpDisplay& hp) {
    return ui::formatted_resource_value(hp.hp) + "/" + ui::formatted_resource_value(hp.max_hp);
}

Rect2 name_frame_fallback_rect(Vector2 holder) {
    float w = std::clamp(holder.x * 0.72f, 40.0f, std::max(40.0f, holder.x));
    float h = std::max(8.0f, w * 37.0f / 184.0f);
    return {(holder.x - w) / 2.0f, holder.y * 0.82f - h / 2.0f, w, h};
}

Rect2 padded_name_rect(Rect2 r) {
    float px = r.size.x * 0.08f;
    float py = std::max(1.0f, r.size.y * 0.10f);
    return {r.position.x - px, r.position.y - py, r.size.x + 2 * px, r.size.y + 2 * py};
}

HpBarLayout role_hp_bar_layout(Rect2 name, Rect2 realm, Vector2 art) {
    Rect2 a = realm.has_area() ? realm : name;
    if (art.x <= 0 || art.y <= 0) art = {184, 37};
    HpBarLayout l;
    l.value_font_size =
        std::clamp(static_cast<int>(std::lround(std::max(8.0f, name.size.y) * 0.48)), 4, 12);
    // A bar widened to the minimum stays centred on its anchor: a badge 20 wide at x 100 gives a
    // bar 36 wide at x 92.
    float w = std::max(36.0f, a.size.x);
    float h = std::max(8.0f, w * art.y / std::max(1.0f, art.x));
    l.rect = {a.position.x + (a.size.x - w) / 2.0f, a.position.y + a.size.y - ROLE_HP_OVERLAP, w,
              h};
    l.art_scale = {w / std::max(1.0f, art.x), h / std::max(1.0f, art.y)};
    return l;
}

double cooldown_mask_reveal(const Dict& fighter, double battle_clock) {
    if (!fighter.get_bool("alive", true)) return -1.0;
    double start = fighter.get_float("artifact_cooldown_start_time", -1.0);
    if (start < 0.0) return -1.0;
    if (!fighter.get_bool("artifact_cooldown_waiting_for_launch", false)) return -1.0;
    // The floor prevents a division by zero. Halfway through the cooldown the reveal is 0.49.
    double duration = std::max(0.001, fighter.get_float("artifact_cooldown_duration", 0.0));
    return std::clamp((battle_clock - start) / duration, 0.0, 1.0) * MASK_PRELAUNCH_REVEAL;
}

}  // namespace veltmar::battle_view
