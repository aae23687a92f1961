/*
 * Turns a record of window measurements in pixels into the canvas rectangles that screens are laid
 * out in, and fits popups into the room left. parse_layout_snapshot reads the record, safe_pixels
 * cuts the blocked edges off, and compute_layout_frame converts the result to canvas units. Bad or
 * absent measurements fall back to simpler values instead of failing the whole layout. The
 * functions keep no state, so the same input gives the same result.
 */
#include "ui/window_layout_rules.h"

#include <algorithm>
#include <cmath>

#include "core/record_io.h"

namespace veltmar::ui {

namespace {

// A list of `n` finite numbers, or nothing.
std::optional<std::vector<float>> numbers(const Dict& record, std::string_view key, size_t n) {
    // All or nothing: a wrong length, a non-number, NaN or infinity drops the whole list, so
    // callers can index it without checks.
    const Value* v = record.find(key);
    if (!v || !v->is_array()) return std::nullopt;
    Array a = v->as_array();
    if (a.size() != n) return std::nullopt;
    std::vector<float> out;
    for (size_t i = 0; i < n; ++i) {
        const Value& e = a[i];
        if (!e.is_number()) return std::nullopt;
        double d = e.as_float();
        if (!std::isfinite(d)) return std::nullopt;
        out.push_back(static_cast<float>(d));
    }
    return out;
}

Insets insets(const Dict& record, std::string_view key) {
    auto n = numbers(record, key, 4);
    if (!n) return {};
    // Negative insets make no sense; treat them as none.
    return {std::max(0.0f, (*n)[0]), std::max(0.0f, (*n)[1]), std::max(0.0f, (*n)[2]),
            std::max(0.0f, (*n)[3])};
}

}  // namespace

std::optional<LayoutSnapshot> parse_layout_snapshot(const Value& value) {
    if (!value.is_dict()) return std::nullopt;
    Dict record = value.as_dict();
    LayoutSnapshot s;
    if (auto w = numbers(record, "window", 2)) s.window = {(*w)[0], (*w)[1]};
    // Must follow the window: without a valid "render" list the drawing area is taken to be the
    // whole window.
    s.render = {0, 0, s.window.x, s.window.y};
    if (auto r = numbers(record, "render", 4)) s.render = {(*r)[0], (*r)[1], (*r)[2], (*r)[3]};
    s.bars = insets(record, "bars");
    s.cutout = insets(record, "cutout");
    s.gestures = insets(record, "gestures");
    return s;
}

std::optional<LayoutSnapshot> parse_layout_snapshot_json(std::string_view json_text) {
    RecordResult parsed = parse_json(json_text);
    if (!parsed.ok) return std::nullopt;
    return parse_layout_snapshot(parsed.value);
}

Rect2 safe_pixels(const LayoutSnapshot& s, bool with_gestures) {
    // Takes the larger inset per edge, not the sum, because a bar and a cutout cover the same
    // strip: 80 and 120 at the top give 120.
    float l = std::max(s.bars.left, s.cutout.left);
    float t = std::max(s.bars.top, s.cutout.top);
    float r = std::max(s.bars.right, s.cutout.right);
    float b = std::max(s.bars.bottom, s.cutout.bottom);
    if (with_gestures) {
        l = std::max(l, s.gestures.left);
        t = std::max(t, s.gestures.top);
        r = std::max(r, s.gestures.right);
        b = std::max(b, s.gestures.bottom);
    }
    Rect2 safe{l, t, std::max(1.0f, s.window.x - l - r), std::max(1.0f, s.window.y - t - b)};
    Rect2 cut = safe.intersection(s.render);
    // Makes the result relative to the drawing area: a safe top at 120 with drawing starting at 80
    // becomes 40.
    cut.position -= s.render.position;
    return cut;
}

LayoutFrame compute_layout_frame(Rect2 full_rect, const std::optional<LayoutSnapshot>& snapshot) {
    LayoutFrame f;
    f.full_rect = full_rect;
    f.display_safe_rect = full_rect;
    f.interaction_safe_rect = full_rect;
    // Without a snapshot, or with an empty size that would divide by zero, the full rectangle
    // counts as safe.
    if (snapshot && snapshot->render.size.x > 0 && snapshot->render.size.y > 0 &&
        full_rect.size.x > 0 && full_rect.size.y > 0) {
        // Pixels per canvas unit, per axis. With 1500 pixels on a 750 wide canvas it is 2, so a
        // 100 pixel inset becomes 50 units.
        Vector2 scale{snapshot->render.size.x / full_rect.size.x,
                      snapshot->render.size.y / full_rect.size.y};
        auto to_canvas = [&](Rect2 px) {
            return Rect2{full_rect.position.x + px.position.x / scale.x,
                         full_rect.position.y + px.position.y / scale.y, px.size.x / scale.x,
                         px.size.y / scale.y};
        };
        f.display_safe_rect = to_canvas(safe_pixels(*snapshot, false));
        f.interaction_safe_rect = to_canvas(safe_pixels(*snapshot, true));
    }
    Rect2 d = f.display_safe_rect;
    f.content_rect = {d.position.x + ART_MARGIN, d.position.y + ART_MARGIN,
                      std::max(0.0f, d.size.x - 2 * ART_MARGIN),
                      std::max(0.0f, d.size.y - 2 * ART_MARGIN)};
    // The shift that brings the design centre onto the centre of the content area.
    f.design_offset = f.content_rect.center() - DESIGN_CENTER;
    return f;
}

PopupPlacement place_popup(Vector2 popup_size, Rect2 footprint, Vector2 content_size,
                           float max_scale) {
    PopupPlacement p;
    // An empty footprint means the whole popup counts as its visible part.
    Rect2 fp = footprint.size.x > 0 && footprint.size.y > 0 ? footprint : Rect2{{0, 0}, popup_size};
    p.factor = std::min({max_scale, content_size.x / std::max(1e-6f, fp.size.x),
                         content_size.y / std::max(1e-6f, fp.size.y)});
    p.pivot = popup_size * 0.5f;
    // Scaling about the pivot puts a point q at position + pivot * (1 - factor) + q * factor.
    // Solving for the footprint's centre places that centre, not the popup's, on DESIGN_CENTER.
    p.position = DESIGN_CENTER - fp.center() * p.factor - p.pivot * (1 - p.factor);
    return p;
}

}  // namespace veltmar::ui
