#pragma once

// The sect's promotion seals (晋阶信物): one per sect level, needed to enter it. The sect's
// stage rules ask which one a level needs; the reward lists show their names.

#include <string>
#include <string_view>

namespace veltmar::ui {

inline constexpr int PROMOTION_SEAL_LEVELS = 10;

// The seal id needed to enter sect level 1..10; empty for any other level.
std::string promotion_seal_for_level(int level);
// The seal's name; an id the table does not hold reads as itself.
std::string promotion_seal_name(std::string_view seal_id);

}  // namespace veltmar::ui
