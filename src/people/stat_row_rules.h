#pragma once

// The cached display rows a person carries in `stats`, and the eight level colours shared
// by realms, evaluations, spirit roots and talent tiers. (Talent tier colours are
// `bonus_tier_level_index` / `bonus_tier_color` of the talent catalogue.)

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::people {

class PeopleHost;

// Index 7 is drawn as a gradient from #e16211 to #49158c.
inline constexpr std::array<std::string_view, 8> LEVEL_COLOR_HEX = {
    "#8B9098", "#F2F2E8", "#2b8f4c", "#186bae", "#49158c", "#e16211", "#c4233e", "#e16211"};
inline constexpr std::string_view LEVEL_GRADIENT_END_HEX = "#49158c";

// Index clamped to 0..7.
std::string level_color_hex(int64_t index);
Color level_color(int64_t index);
Color evaluation_color(int64_t index);
Color mentorship_color(int64_t index);

struct PersonStatRow {
    std::string label;
    std::string value;
    std::optional<Color> color;
    std::optional<int> level_index;
    std::string key;  // leader rows only
    Dict to_dict() const;
};

// "0月", "1年", "2年6月".
std::string format_history(int64_t months);

// The general rows (candidates, members, outsiders) and the leader's longer rows, as the
// records stored in `stats`.
Array build_recruit_stats(const Dict& person, PeopleHost* host);
Array build_leader_stats(const Dict& person, PeopleHost* host);

}  // namespace veltmar::people
