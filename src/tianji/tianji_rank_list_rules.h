#pragma once

// The arithmetic of the ranking dialog's scrolling list: the greatest offset, which rows are
// built, where the row container and the thumb sit, the scroll bar's jump and drag, and
// which presses are taps on a portrait.

#include <cstddef>

#include "core/math_types.h"

namespace veltmar::tianji {

inline constexpr float RANK_ROW_PITCH = 92.0f;
inline constexpr float RANK_ROW_HEIGHT = 87.0f;
inline constexpr float RANK_LIST_CLIP_WIDTH = 611.0f;
inline constexpr float RANK_TAP_SLOP = 9.0f;

struct RankListGeometry {
    float row_height = RANK_ROW_PITCH;
    int visible_rows = 8;
    float portrait_from = 174.0f;  // x range of the portrait column, bounds included
    float portrait_to = 268.0f;
};

float rank_list_max_offset(size_t entries, int visible_rows, float row_height = RANK_ROW_PITCH);
float rank_list_clamp(float offset, float max_offset);
// Index of the first built row.
int rank_list_first_row(float offset, float row_height = RANK_ROW_PITCH);
// Rows from the first built one: visible_rows + 1, fewer at the end of the list.
int rank_list_built_rows(size_t entries, int first, int visible_rows);
// The row container's y: the view moves smoothly between rebuilds.
float rank_list_content_y(float offset, int first, float row_height = RANK_ROW_PITCH);
// Height of the clipping container: pitch x rows - 5.
float rank_list_clip_height(int visible_rows, float row_height = RANK_ROW_PITCH);
float rank_list_thumb_y(float track_top, float track_height, float thumb_height, float offset,
                        float max_offset);
// A press on the track outside the thumb puts the thumb's centre on the point.
float rank_list_track_jump(float point_y, float track_top, float track_height, float thumb_height,
                           float max_offset);
// A scroll bar drag of dy moves the offset in proportion to the track.
float rank_list_track_drag(float offset, float dy, float track_height, float thumb_height,
                           float max_offset);
// Whether a release at `point` (list coordinates) is a tap on a portrait.
bool rank_list_is_tap(const RankListGeometry& g, Vector2 start, Vector2 point, bool moved,
                      bool canceled);
// The entry index under a tap, or -1 outside the entries.
int rank_list_tap_index(float point_y, float offset, size_t entries,
                        float row_height = RANK_ROW_PITCH);

}  // namespace veltmar::tianji
