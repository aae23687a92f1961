#pragma once

// Safe areas: the layout snapshot the native bridge reports (checked field by field), the
// safe rectangles it gives, and how the design canvas and its popups are placed in them.

#include <optional>
#include <string>
#include <string_view>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::ui {

inline constexpr Vector2 DESIGN{750, 1334};
inline constexpr Vector2 DESIGN_CENTER{375, 667};
inline constexpr float ART_MARGIN = 16.0f;

struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// A snapshot in physical pixels. Fields that are missing or malformed take their defaults.
struct LayoutSnapshot {
    Vector2 window{750, 1334};
    Rect2 render{0, 0, 750, 1334};
    Insets bars;
    Insets cutout;
    Insets gestures;
};

// Only a keyed record gives a snapshot; anything else (a list, a number, bad JSON) none.
std::optional<LayoutSnapshot> parse_layout_snapshot(const Value& record);
std::optional<LayoutSnapshot> parse_layout_snapshot_json(std::string_view json_text);

// The safe part of the drawn area, relative to the render origin, in pixels.
Rect2 safe_pixels(const LayoutSnapshot& snapshot, bool with_gestures);

struct LayoutFrame {
    Rect2 full_rect;
    Rect2 display_safe_rect;
    Rect2 interaction_safe_rect;
    Rect2 content_rect;
    Vector2 design_offset;  // translation of the design canvas
};
// `full_rect` is the visible window in canvas units.
LayoutFrame compute_layout_frame(Rect2 full_rect, const std::optional<LayoutSnapshot>& snapshot);

struct PopupPlacement {
    float factor = 1;
    Vector2 pivot;
    Vector2 position;
};
// Centres `footprint` (in the popup's own space) on the design centre, scaled down to the
// content rectangle and never above `max_scale`.
PopupPlacement place_popup(Vector2 popup_size, Rect2 footprint, Vector2 content_size,
                           float max_scale);

}  // namespace veltmar::ui
