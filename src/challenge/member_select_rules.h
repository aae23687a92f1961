#pragma once

// The member selection of a sect challenge (for a host without the formation
// configuration): the four sort tabs and their order, pages of nine, the selection kept
// within the seat limit, a card press, the one-tap recommendation and the dialog's texts.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/value.h"

namespace veltmar::challenge {

inline constexpr int MEMBER_PAGE_SIZE = 9;
inline constexpr int MIN_TEAM_SIZE = 1;
inline constexpr int DEFAULT_MEMBER_LIMIT = 17;
inline constexpr const char* EMPTY_TEAM_NOTICE = "请至少选择 1 名出战角色。";

struct SortMode {
    const char* id;
    const char* label;
};
inline constexpr SortMode SORT_MODES[4] = {
    {"power", "综合"}, {"realm", "境界"}, {"comprehension", "悟性"}, {"initiative", "道心"}};

// A mode not in the table reads as "power".
std::string normalized_sort_mode(const std::string& mode);
// The living people, by the mode's score descending, ties by the lower registry number.
Array sorted_members(const Array& people, const std::function<int64_t(const Dict&)>& score);
int64_t member_page_count(int64_t roster_size);
int64_t clamp_member_page(int64_t page, int64_t roster_size);
// Drops entries from the end until the selection fits the limit.
std::vector<int64_t> trimmed_selection(std::vector<int64_t> selected, int64_t limit);
// Removes a selected person; adds one only while below the limit.
std::vector<int64_t> toggled_selection(std::vector<int64_t> selected, int64_t registry_no,
                                       int64_t limit);
// The first `limit` registry numbers of the roster in power order.
std::vector<int64_t> recommended_selection(const Array& by_power, int64_t limit);
std::string selected_count_text(int64_t count, int64_t limit);
std::string page_text(int64_t page, int64_t page_count);

}  // namespace veltmar::challenge
