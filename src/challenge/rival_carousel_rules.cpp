#include "challenge/rival_carousel_rules.h"

#include <algorithm>
#include <cmath>

#include "battle_view/card_carousel_rules.h"
#include "core/number_formatter.h"

namespace veltmar::challenge {

namespace {

using battle_view::CardCarouselMotion;
constexpr int64_t LAST_POSITION = 25;

Vector2 lerp(Vector2 a, Vector2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Color lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace

// ---- what a card shows ---------------------------------------------------------------------

CardLook card_look(bool defeated, bool unlocked, bool realm_unlocked) {
    if (defeated) return {{0.78f, 0.78f, 0.78f, 0.82f}, "已通关", {0.75f, 0.75f, 0.75f, 0.9f}};
    if (!unlocked)
        return {{0.55f, 0.55f, 0.55f, 0.78f},
                realm_unlocked ? "待挑战" : "待解锁",
                {0.72f, 0.72f, 0.72f, 0.92f}};
    return {{1, 1, 1, 1}, "挑战", {1, 1, 1, 1}};
}

std::string realm_tag(int64_t realm_index) {
    static const char* TAGS[8] = {"炼气", "筑基", "结丹", "元婴", "化神", "炼虚", "合体", "大乘"};
    return TAGS[std::clamp<int64_t>(realm_index, 0, 7)];
}

std::string card_art_path(int64_t position) {
    return std::string(CHALLENGE_ART_ROOT) + std::to_string(position % 9 + 1) + ".png";
}

std::string card_button_art_path(int64_t position) {
    std::string n = std::to_string(position % 9 + 1);
    return std::string(CHALLENGE_ART_ROOT) + n + "-" + n + ".png";
}

std::string reward_label(const std::string& name, int64_t amount) {
    return name + "\n+" + NumberFormatter::compact(amount);
}

int64_t navigation_limit(int64_t max_unlocked_index) {
    return std::clamp<int64_t>(max_unlocked_index + 1, 0, LAST_POSITION);
}

int64_t initial_selection(int64_t limit, const std::function<bool(int64_t)>& unlocked,
                          const std::function<bool(int64_t)>& defeated) {
    for (int64_t i = 0; i <= limit; ++i)
        if (!unlocked(i) || !defeated(i)) return i;
    return limit;
}

// ---- where a card sits ---------------------------------------------------------------------

CardPlacement place_card(double distance, const CarouselLayout& layout) {
    CardPlacement out;
    double a = std::fabs(distance);
    if (a > 2.05) {
        out.visible = false;
        return out;
    }
    bool right = distance > 0;
    Vector2 side = right ? layout.right_position : layout.left_position;
    Vector2 hidden = right ? layout.right_hidden_position : layout.left_hidden_position;
    float near = static_cast<float>(std::min(a, 1.0));
    float far = static_cast<float>(std::clamp(a - 1.0, 0.0, 1.0));
    if (a <= 1.0) {
        out.position = lerp(layout.center_position, side, near);
        out.scale = layout.center_scale + (layout.side_scale - layout.center_scale) * near;
        out.tint = lerp(Color(1, 1, 1, 1), layout.side_tint, near);
    } else {
        out.position = lerp(side, hidden, far);
        out.scale = layout.side_scale + (layout.hidden_scale - layout.side_scale) * far;
        out.tint = lerp(layout.side_tint, layout.hidden_tint, far);
    }
    if (distance == 0.0) out.position = layout.center_position;
    out.glow = static_cast<float>(std::clamp(1.0 - 1.35 * a, 0.0, 1.0));
    out.z = static_cast<int>(std::lround(100.0 - 30.0 * a));
    return out;
}

// ---- motion ------------------------------------------------------------------------------------

void RivalCarouselMotion::set_offset(double offset) {
    drag_offset = std::clamp(offset, -MAX_DRAG_OFFSET, MAX_DRAG_OFFSET);
}

int RivalCarouselMotion::direction_for(double offset) const {
    if (offset < -0.001 && selected < limit) return 1;
    if (offset > 0.001 && selected > 0) return -1;
    return 0;
}

bool RivalCarouselMotion::busy(uint64_t now_ms) const {
    return navigation_locked || sliding || now_ms < next_navigation_ms;
}

bool RivalCarouselMotion::take_chrome_bounce(uint64_t now_ms, bool forced) {
    if (!forced && now_ms < next_chrome_bounce_ms) return false;
    next_chrome_bounce_ms = now_ms + CHROME_BOUNCE_COOLDOWN_MSEC;
    return true;
}

CarouselBounce RivalCarouselMotion::begin_drag(Vector2 point, uint64_t now_ms) {
    if (sliding)
        complete_now();
    else if (navigation_locked)
        return CarouselBounce::NONE;
    direction = direction_for(drag_offset);
    dragging = true;
    drag_start = drag_last = point;
    drag_total = 0.0;
    drag_velocity_x = 0.0;
    last_sample_ms = now_ms;
    drag_bounced = false;
    return CarouselBounce::NONE;
}

CarouselBounce RivalCarouselMotion::update_drag(Vector2 point, uint64_t now_ms) {
    if (!dragging) return CarouselBounce::NONE;
    double elapsed =
        std::max(static_cast<double>(now_ms - std::min(now_ms, last_sample_ms)) / 1000.0, 0.001);
    double instant = (point.x - drag_last.x) / elapsed;
    drag_velocity_x += (instant - drag_velocity_x) * 0.42;
    drag_total = point.x - drag_start.x;
    drag_last = point;
    last_sample_ms = now_ms;
    bool toward_missing =
        (drag_total > 0 && selected == 0) || (drag_total < 0 && selected >= limit);
    double counted = toward_missing ? drag_total * EDGE_RESISTANCE : drag_total;
    double offset =
        std::clamp(counted / DRAG_PIXELS_PER_STEP, -MANUAL_DRAG_LIMIT, MANUAL_DRAG_LIMIT);
    direction = direction_for(offset);
    CarouselBounce bounce = CarouselBounce::NONE;
    if (!drag_bounced && std::fabs(drag_total) >= DRAG_BOUNCE_DISTANCE) {
        drag_bounced = true;
        if (toward_missing)
            bounce =
                drag_total < 0 ? CarouselBounce::BOUNDARY_RIGHT : CarouselBounce::BOUNDARY_LEFT;
        else
            bounce = CarouselBounce::CHROME;
    }
    set_offset(offset);
    return bounce;
}

void RivalCarouselMotion::finish_drag(uint64_t now_ms) {
    if (!dragging) return;
    dragging = false;
    double projected = drag_offset + drag_velocity_x * 0.18 / DRAG_PIXELS_PER_STEP;
    double velocity = drag_velocity_x;
    if ((drag_total <= -SWIPE_THRESHOLD || velocity <= -FLICK_VELOCITY ||
         projected <= -PROJECTED_SWIPE) &&
        selected < limit) {
        slide_toward(selected + 1, velocity, now_ms, true);
    } else if ((drag_total >= SWIPE_THRESHOLD || velocity >= FLICK_VELOCITY ||
                projected >= PROJECTED_SWIPE) &&
               selected > 0) {
        slide_toward(selected - 1, velocity, now_ms, true);
    } else {
        direction = direction_for(drag_offset);
        slide_to_index = selected;
        animate_to(0.0, velocity, now_ms);
    }
    drag_total = 0.0;
    drag_velocity_x = 0.0;
}

bool RivalCarouselMotion::slide_toward(int64_t target, double velocity, uint64_t now_ms,
                                       bool release) {
    if (!release && busy(now_ms)) return false;
    int64_t t = std::clamp<int64_t>(target, 0, limit);
    t = std::clamp<int64_t>(t, selected - 1, selected + 1);
    slide_to_index = t;
    if (t == selected) {
        direction = 0;
        animate_to(0.0, velocity, now_ms);
        return true;
    }
    direction = t > selected ? 1 : -1;
    animate_to(direction > 0 ? -1.0 : 1.0, velocity, now_ms);
    return true;
}

void RivalCarouselMotion::animate_to(double target, double velocity, uint64_t now_ms) {
    navigation_locked = true;
    sliding = true;
    next_navigation_ms = now_ms + CLICK_COOLDOWN_MSEC;
    slide_progress = 0.0;
    slide_start = drag_offset;
    slide_target = target;
    slide_weight = CardCarouselMotion::velocity_weight(velocity);
    slide_seconds = CardCarouselMotion::duration_for_velocity(layout.tween_duration, slide_weight);
}

bool RivalCarouselMotion::step(double seconds) {
    if (!sliding) return false;
    slide_progress = std::min(1.0, slide_progress + std::max(0.0, seconds) / slide_seconds);
    if (slide_progress < 1.0) {
        // The sign of the target step: -1 toward the next rival.
        double step_sign =
            slide_target < slide_start ? -1.0 : (slide_target > slide_start ? 1.0 : 0.0);
        double overshoot = CardCarouselMotion::overshoot_target(
            slide_target, step_sign, CardCarouselMotion::FRAME_OVERSHOOT_BASE,
            CardCarouselMotion::FRAME_OVERSHOOT_VELOCITY, slide_weight);
        set_offset(CardCarouselMotion::frame_offset(slide_start, slide_target, overshoot,
                                                    slide_progress, layout.fast_time_ratio,
                                                    layout.fast_distance_ratio));
        return false;
    }
    set_offset(slide_target);
    sliding = false;
    selected = slide_to_index;
    direction = 0;
    drag_offset = 0.0;
    navigation_locked = false;
    return true;
}

void RivalCarouselMotion::complete_now() {
    if (!sliding && !navigation_locked) return;
    // A settle lands where it started; only a slide moves the selection.
    sliding = false;
    selected = std::clamp<int64_t>(slide_to_index, 0, limit);
    direction = 0;
    slide_progress = 1.0;
    navigation_locked = false;
    drag_offset = 0.0;
}

CarouselBounce RivalCarouselMotion::press_left(uint64_t now_ms) {
    if (dragging) return CarouselBounce::NONE;
    if (sliding)
        complete_now();
    else if (navigation_locked)
        return CarouselBounce::NONE;
    next_navigation_ms = 0;
    if (selected == 0) return CarouselBounce::NONE;
    slide_toward(selected - 1, 0.0, now_ms);
    return CarouselBounce::CHROME_FORCED;
}

CarouselBounce RivalCarouselMotion::press_right(uint64_t now_ms) {
    if (dragging) return CarouselBounce::NONE;
    if (sliding)
        complete_now();
    else if (navigation_locked)
        return CarouselBounce::NONE;
    next_navigation_ms = 0;
    if (selected >= limit) return CarouselBounce::BOUNDARY_RIGHT;
    slide_toward(selected + 1, 0.0, now_ms);
    return CarouselBounce::CHROME_FORCED;
}

CarouselBounce RivalCarouselMotion::tap_card(int64_t position, uint64_t now_ms) {
    if (dragging) return CarouselBounce::NONE;
    if (sliding)
        complete_now();
    else if (navigation_locked)
        return CarouselBounce::NONE;
    next_navigation_ms = 0;
    if (position == selected) return CarouselBounce::CHROME_FORCED;
    if (position > limit) return CarouselBounce::BOUNDARY_RIGHT;
    slide_toward(position, 0.0, now_ms);
    return CarouselBounce::CHROME_FORCED;
}

CarouselFrame carousel_frame(Rect2 safe, Vector2 title_size, Vector2 back_size,
                             Vector2 back_label_size, const CarouselLayout& layout) {
    CarouselFrame f;
    f.factor =
        std::min({1.0f, safe.size.x / CAROUSEL_DESIGN_SIZE.x, safe.size.y / CAROUSEL_FIT_HEIGHT});
    f.factor = std::max(f.factor, 0.01f);
    f.screen_position = safe.center() - CAROUSEL_DESIGN_SIZE * f.factor / 2.0f;
    f.safe_local = Rect2((safe.position - f.screen_position) / f.factor, safe.size / f.factor);
    const Rect2& r = f.safe_local;
    float centre_x = r.position.x + r.size.x / 2.0f;
    f.title_position = {centre_x - title_size.x / 2.0f, r.position.y + CAROUSEL_EDGE_GAP};
    f.cards_position = r.center() - (layout.center_position + CAROUSEL_CARD_SIZE / 2.0f);
    float bottom = r.position.y + r.size.y - CAROUSEL_EDGE_GAP;
    f.back_position = {centre_x - back_size.x / 2.0f, bottom - back_size.y};
    f.back_label_position = {centre_x - back_label_size.x / 2.0f, bottom - back_label_size.y};
    return f;
}

}  // namespace veltmar::challenge
