#pragma once

// The encounter popup's words and picture cells: the two-line copy naming both sides, the
// realm and formation lines, the button labels by mode, the raider level icon's sheet and
// cell, and the full-width brackets that keep a name from opening markup.

#include <cstdint>
#include <string>

#include "core/value.h"

namespace veltmar::xuhai::encounter {

inline constexpr const char* EMPHASIS_COLOR = "#b86522";
inline constexpr const char* DEFAULT_PLAYER = "我方远征队";
inline constexpr const char* DEFAULT_ENEMY = "秘境敌人";

// "[" -> "［", "]" -> "］".
std::string escape_bbcode(const std::string& value);
std::string encounter_copy_bbcode(const std::string& player_name, const std::string& enemy_name,
                                  const std::string& mode, bool is_boss);
std::string normal_mode(const std::string& mode);  // "passive" or "active"
std::string attack_label(const std::string& mode);
std::string bypass_label(const std::string& mode);
std::string realm_line(const Dict& enemy);
std::string formation_line(const Dict& enemy);
// The level icon: sheet 0..3 ("美术素材/UI控件/遇敌/敌人%d.png" with sheet + 1), column and
// row 0..1 of its 2 x 2 grid.
struct IconCell {
    int sheet = 0, column = 0, row = 0;
};
IconCell enemy_icon_cell(int64_t level);
std::string enemy_sheet_path(int sheet);
// The help's three paragraphs, headings in the emphasis colour.
std::string help_bbcode();

}  // namespace veltmar::xuhai::encounter
