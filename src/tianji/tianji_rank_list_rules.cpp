/*
 * Pure functions that convert between entry indexes, scroll offsets and pixel positions. Offsets
 * grow downwards from 0 to the greatest offset, and the divisors are kept at 1 or more so that
 * short lists and tracks do not divide by zero.
 */
#include "tianji/tianji_rank_list_rules.h"

#include <algorithm>
#include <cmath>

namespace veltmar::tianji {

float rank_list_max_offset(size_t entries, int visible_rows, float row_height) {
    // Signed, so 3 entries in 8 rows give -5 and then 0 instead of wrapping; 20 entries give 12 x
    // 92 = 1104.
    const long extra = static_cast<long>(entries) - static_cast<long>(visible_rows);
    return std::max(0.0f, static_cast<float>(extra) * row_height);
}

float rank_list_clamp(float offset, float max_offset) {
    return std::clamp(offset, 0.0f, std::max(0.0f, max_offset));
}

int rank_list_first_row(float offset, float row_height) {
    return static_cast<int>(std::floor(offset / std::max(1.0f, row_height)));
}

int rank_list_built_rows(size_t entries, int first, int visible_rows) {
    // The extra row covers the part uncovered when the first is cut off. With 20 entries and first
    // 12, only 8 are left to build.
    const long left = static_cast<long>(entries) - first;
    return static_cast<int>(std::clamp<long>(left, 0, visible_rows + 1));
}

float rank_list_content_y(float offset, int first, float row_height) {
    return -(offset - static_cast<float>(first) * row_height);
}

float rank_list_clip_height(int visible_rows, float row_height) {
    // The 5 is the gap between pitch and row height, dropped after the last row: 8 rows give 731.
    return row_height * static_cast<float>(visible_rows) - 5.0f;
}

float rank_list_thumb_y(float track_top, float track_height, float thumb_height, float offset,
                        float max_offset) {
    return track_top + (track_height - thumb_height) * offset / std::max(1.0f, max_offset);
}

float rank_list_track_jump(float point_y, float track_top, float track_height, float thumb_height,
                           float max_offset) {
    // On a 700 track from 0 with a 100 thumb, a press at 350 gives 300 / 600 x 1104 = 552. Presses
    // near the ends fall outside the range, so the caller clamps.
    return (point_y - track_top - thumb_height / 2) / std::max(1.0f, track_height - thumb_height) *
           max_offset;
}

float rank_list_track_drag(float offset, float dy, float track_height, float thumb_height,
                           float max_offset) {
    // On that same track, a drag of 60 adds 110.4.
    return offset + dy / std::max(1.0f, track_height - thumb_height) * max_offset;
}

bool rank_list_is_tap(const RankListGeometry& g, Vector2 start, Vector2 point, bool moved,
                      bool canceled) {
    if (canceled || moved) return false;
    if ((point - start).length() >= RANK_TAP_SLOP) return false;
    const float height = g.row_height * static_cast<float>(g.visible_rows);
    if (point.x < 0 || point.y < 0 || point.x >= RANK_LIST_CLIP_WIDTH || point.y >= height)
        return false;
    return point.x >= g.portrait_from && point.x <= g.portrait_to;
}

int rank_list_tap_index(float point_y, float offset, size_t entries, float row_height) {
    // Point 50 at offset 200 gives 250 / 92, row 2; the gap under a row counts as that row.
    const int index = static_cast<int>(std::floor((point_y + offset) / std::max(1.0f, row_height)));
    return index >= 0 && static_cast<size_t>(index) < entries ? index : -1;
}

}  // namespace veltmar::tianji
