#pragma once

// The ranking dialog's texts and decisions, without a screen: the boards of each scope and
// their headers, value texts, the calendar and countdown lines, the reward strip, the
// poll's revision, the sect icon cell and a label's shrinking.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::tianji {

inline constexpr const char* TIANJI_DIALOG_TITLE = "天机榜";
inline constexpr const char* SCOPE_CAPTIONS[2] = {"宗内排行", "世界排行"};
inline constexpr const char* CLAIM_CAPTION = "领取奖励";
inline constexpr const char* CLAIM_FAILED_TIP = "存档未完成，奖励已保留，请重试。";
inline constexpr const char* LEFT_BOARD_TIP = "该人物已离榜，返回最新天机榜。";
inline constexpr const char* SCROLL_HINT = "上下滑动查看全部角色";
inline constexpr const char* NO_REWARD_TEXT = "前30名每十年结算奖励";
inline constexpr int ICON_COLUMNS = 10;
inline constexpr int ICON_ROWS = 5;

struct BoardHeaders {
    std::string name;   // "弟子", "宗门" or "人物"
    std::string value;  // "战力", "境界", ...
};
BoardHeaders board_headers(bool world_page, int board);
// The world board key of tab 0..2.
std::string world_board_key(int board);

// The value column of an entry.
std::string board_value_text(bool world_page, int board, int64_t value);
// "修仙历%d年%d月", "距离结算排名%d年%d月", "全宗%d人 · %s排行".
std::string calendar_text(int64_t year, int64_t month);
std::string countdown_text(int64_t remaining_months);
std::string internal_subtitle(size_t people, const std::string& board_caption);

// What the reward strip of a world board shows.
struct RewardStrip {
    std::string summary;
    // Resource key and amount, in the strip's order (funds, recruit_jade, formation_stone,
    // aptitude_jade); empty: the strip shows NO_REWARD_TEXT.
    std::vector<std::pair<std::string, int64_t>> rewards;
    bool claimable = false;
};
// `pending` is the board's pending record (empty when none), `best` the first own entry of
// the board (empty when none); `settlement_month` is the next settlement's month.
RewardStrip reward_strip(std::string_view board, const Dict& pending, const Dict& best,
                         int64_t settlement_month);

// A hash of what the poll re-renders for: the world month, the sect name, the pending
// rewards.
uint64_t dialog_revision(int64_t world_month, const std::string& sect_name, const Dict& pending);

// A row's captions.
std::string row_name(const Dict& person);
std::string row_post(const Dict& person);
// "散修", the player's sect name for 0, else the sect's catalogue name.
std::string row_affiliation(int64_t sect, const std::string& own_sect_name);
// The atlas cell of a sect index: column, row.
std::pair<int, int> sect_icon_cell(int64_t index);

// From `nominal` down by 1 while above 14 and `width_at(size)` is wider than `width`.
int fitted_font_size(int nominal, float width, const std::function<float(int)>& width_at);

}  // namespace veltmar::tianji
