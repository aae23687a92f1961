#include "facilities/cultivation_streaks_effect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/render/draw_list.h"

namespace veltmar::facilities {

namespace {

// A fixed fraction 0..1 from the phase and a streak's number, so the same resident always
// draws the same pattern.
double fraction(int phase, int streak, int salt) {
    uint32_t h = static_cast<uint32_t>(phase) * 2654435761u ^
                 static_cast<uint32_t>(streak * 40503 + salt * 9973);
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return (h & 0xffff) / 65535.0;
}

constexpr int SEGMENTS = 6;

}  // namespace

CultivationStreaksEffect::CultivationStreaksEffect(int phase)
    : phase_(((phase % STREAK_PHASE_MODULUS) + STREAK_PHASE_MODULUS) % STREAK_PHASE_MODULUS) {
    set_name("CultivationStreaks");
    mouse_filter = MouseFilter::Ignore;
    set_process(true);
    set_process_mode(ProcessMode::Always);
}

int CultivationStreaksEffect::phase_of(const std::string& registry_no) {
    char* end = nullptr;
    const long long n = std::strtoll(registry_no.c_str(), &end, 10);
    if (registry_no.empty() || !end || *end != '\0') return 0;
    return static_cast<int>(((n % STREAK_PHASE_MODULUS) + STREAK_PHASE_MODULUS) %
                            STREAK_PHASE_MODULUS);
}

void CultivationStreaksEffect::on_process(double delta) {
    // Wrapped so a dialog left open for days keeps its precision.
    elapsed_ = std::fmod(elapsed_ + delta, 3600.0);
}

void CultivationStreaksEffect::on_draw(DrawList& list) {
    const Vector2 size = get_size();
    if (size.x <= 0 || size.y <= 0) return;
    list.push_clip_rect(Rect2({0, 0}, size));
    // The phase also shifts the whole cycle, so neighbours never rise together.
    const double offset = phase_ / static_cast<double>(STREAK_PHASE_MODULUS);
    for (int i = 0; i < STREAK_COUNT; ++i) {
        const double x = size.x * (0.12 + 0.76 * fraction(phase_, i, 1));
        const double speed = 0.28 + 0.3 * fraction(phase_, i, 2);  // cycles a second
        const double length = size.y * (0.22 + 0.2 * fraction(phase_, i, 3));
        const double sway = 3.0 + 5.0 * fraction(phase_, i, 4);
        const double cycle = std::fmod(elapsed_ * speed + offset + fraction(phase_, i, 5), 1.0);
        // The head climbs from below the seat to above it.
        const double head = size.y + length - cycle * (size.y + length * 2);
        const bool gold = i % 3 == 0;
        // A tinted sheath that shows on the pale cards, a light core that glows on the dark.
        const Color sheath = gold ? Color(0.85f, 0.62f, 0.16f, 1) : Color(0.16f, 0.62f, 0.46f, 1);
        const Color core = gold ? Color(1.0f, 0.9f, 0.55f, 1) : Color(0.7f, 1.0f, 0.85f, 1);
        std::array<Vector2, SEGMENTS + 1> points;
        std::array<double, SEGMENTS + 1> strength;
        for (int s = 0; s <= SEGMENTS; ++s) {
            const double t = s / static_cast<double>(SEGMENTS);  // 0 at the head
            const double y = head + t * length;
            points[s] = Vector2(static_cast<float>(x + sway * std::sin(y * 0.045 + i)),
                                static_cast<float>(y));
            // Strong at the head, gone at the tail, and softer near the seat's edges.
            strength[s] = (1.0 - t) * std::sin(std::clamp(y / size.y, 0.0, 1.0) * 3.14159265);
        }
        auto shaded = [&](Color c, double alpha) {
            std::array<Color, SEGMENTS + 1> colours;
            for (int s = 0; s <= SEGMENTS; ++s) {
                colours[s] = c;
                colours[s].a = static_cast<float>(alpha * strength[s]);
            }
            return colours;
        };
        list.draw_polyline_colors(points, shaded(sheath, 0.45), gold ? 5.0f : 4.0f, true);
        list.push_blend_mode(BlendMode::Additive);
        list.draw_polyline_colors(points, shaded(core, 0.9), gold ? 2.0f : 1.6f, true);
        list.pop_blend_mode();
    }
    list.pop_clip_rect();
}

}  // namespace veltmar::facilities
