#pragma once

// Idle chatter of members on the main map: 100 lines per gender and the two-row wrap of a
// speech bubble (assets/data/chatter_lines.json).

#include <string>
#include <string_view>
#include <vector>

namespace veltmar::people {

constexpr size_t CHATTER_WRAP_LIMIT = 10;

// The female lines for "女", the male lines for any other value.
const std::vector<std::string>& chatter_lines_for_gender(std::string_view gender);
// The text with at most one line break: at the authored break for the line, else after
// min(10, ceil(length / 2)) characters when it is longer than 10.
std::string wrap_chatter_line(std::string_view text);
// The authored break of a line, or -1.
int chatter_wrap_break(std::string_view text);
// Number of authored wrap rows (98 when the table is complete).
size_t chatter_wrap_row_count();

}  // namespace veltmar::people
