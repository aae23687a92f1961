#pragma once

// The geometry of the painted look of the encounter settings screens: the palette, the
// notched outline of a framed button (corners cut at a notch no larger than a quarter of
// the shorter side), the hover lightening and the faint sheen's bands.

#include <vector>

#include "core/math_types.h"

namespace veltmar::xunyuan::paint {

inline constexpr Color INK{0x24 / 255.0f, 0x1f / 255.0f, 0x16 / 255.0f, 1};
inline constexpr Color JADE{0x20 / 255.0f, 0x5d / 255.0f, 0x48 / 255.0f, 1};
inline constexpr Color GOLD{0xb2 / 255.0f, 0x9a / 255.0f, 0x61 / 255.0f, 1};
inline constexpr Color PAPER{0.96f, 0.94f, 0.86f, 0.86f};
inline constexpr Color PARCHMENT{0xf2 / 255.0f, 0xe8 / 255.0f, 0xcf / 255.0f, 1};
inline constexpr Color SELECTED_TEXT{0xff / 255.0f, 0xf5 / 255.0f, 0xdc / 255.0f, 1};
inline constexpr Color ACTIVE_INNER{0xe2 / 255.0f, 0xc9 / 255.0f, 0x91 / 255.0f, 1};
inline constexpr Color INACTIVE_INNER{0xff / 255.0f, 0xf8 / 255.0f, 0xe5 / 255.0f, 1};
inline constexpr Color BRONZE{0x5a / 255.0f, 0x43 / 255.0f, 0x22 / 255.0f, 1};
inline constexpr Color TRACK_OFF{0x89 / 255.0f, 0x89 / 255.0f, 0x82 / 255.0f, 1};
inline constexpr Color THUMB_RING_ON{0x73 / 255.0f, 0x99 / 255.0f, 0x89 / 255.0f, 1};
inline constexpr Color THUMB_RING_OFF{0x77 / 255.0f, 0x79 / 255.0f, 0x71 / 255.0f, 1};
inline constexpr float HOVER_LIGHTEN = 0.045f;
inline constexpr int SHEEN_BANDS = 8;

// min(notch, a quarter of the rectangle's shorter side).
float effective_notch(Rect2 rect, float notch);
// The twelve corners of the outline, clockwise from the top edge's left end.
std::vector<Vector2> notched_outline(Rect2 rect, float notch);
// Each channel moved `amount` of the way towards white; alpha kept.
Color lightened(Color c, float amount);
// The sheen's opacity in band b (0 at the top) of eight.
float sheen_alpha(int band);

}  // namespace veltmar::xunyuan::paint
