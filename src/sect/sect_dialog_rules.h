#pragma once

// What the sect dialogs show: the detail rows, the rank comparison with its conditions and
// rewards, the department unlock notice and the death notice texts.

#include <string>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"
#include "sect/sect_host.h"

namespace veltmar::sect {

struct InfoRow {
    std::string label;
    std::string value;
};

// Detail dialog layout constants.
inline constexpr float LONG_DIALOG_BASE_WIDTH = 668.0f;
inline constexpr float SECT_DETAIL_FIRST_TITLE_Y = 188.0f;
inline constexpr float SECT_DETAIL_TITLE_ROW_GAP = 68.4f;
inline constexpr float SECT_DETAIL_SECTION_GAP = 12.0f;
inline constexpr float SECT_DETAIL_ROW_MARGIN_X = 30.0f;
inline constexpr float SECT_DETAIL_ROW_BASE_WIDTH = 585.0f;
inline constexpr float SECT_DETAIL_ROW_SCALE = (668.0f - 2 * 30.0f) / 585.0f;

// `layout_version` names the stipend row "年奉", the built dialog "每年年奉".
std::vector<InfoRow> sect_detail_basic_rows(SectHost& host, bool layout_version);
std::vector<InfoRow> sect_detail_realm_rows(const SectRoster& roster);
std::vector<InfoRow> sect_detail_chronicle_rows(const Dict& state);
// The basic rows' places: two columns of 300, rows of 52.
Vector2 sect_detail_basic_row_position(int index);
Vector2 sect_detail_basic_group_size(int rows);

struct RankPreview {
    int stage = 0;
    std::string level_name;
    int stars = 1;
    std::string rank_name;  // "%s(%d人)"
};
struct ConditionRow {
    bool shown = true;
    std::string text;
    int font_size = 25;
    bool satisfied = false;
};
struct RankDialogView {
    RankPreview current;
    RankPreview next;
    ConditionRow realm;
    ConditionRow reputation;
    ConditionRow credential;
    int64_t crystal = 0;          // recruit_jade
    int64_t formation_stone = 0;  // formation_stone
    int64_t token = 0;            // aptitude_jade
    bool can_upgrade = false;
    float condition_block_height = 194.0f;
};
RankPreview sect_rank_preview(int stage);
RankDialogView build_sect_rank_view(SectHost& host);
// What the next stage changes, in one line under the two previews, so that two previews
// of one level never read alike without a word.
std::string sect_rank_change_text(const RankPreview& current, const RankPreview& next);
// The star row of a rank preview in a "Stars" control of `width`.
std::vector<Vector2> rank_star_positions(int count, float width);

// The department unlock notice.
inline constexpr Vector2 UNLOCK_TAG_SIZE{150, 74};
inline constexpr float UNLOCK_TAG_GAP = 16.0f;
std::vector<Vector2> department_unlock_tag_positions(int count, float container_width);
std::string department_unlock_tag_name(int index_one_based);
// The reputation the notice shows: what the split granted; 0 for newly opened halls.
int64_t department_unlock_power_gain(int department_count, bool is_split);
std::string department_unlock_power_text(int department_count, bool is_split);

// The death notice's body text.
std::string lifespan_death_body(const Dict& person, const Dict& state);

}  // namespace veltmar::sect
