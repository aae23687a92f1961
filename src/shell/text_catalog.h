#pragma once

// The Chinese texts we author ourselves (messages, notices, story lines), kept in one table
// by id (assets/data/texts.json) so writers edit them in one place. Texts the game's design
// fixes word for word stay beside the code that shows them.

#include <string>
#include <string_view>

namespace veltmar::shell {

inline constexpr const char* TEXT_TABLE_PATH = "data/texts.json";

// The text of `id`; a missing id reads as the id itself (and is reported once on stderr),
// so a forgotten row shows up on screen instead of an empty line.
const std::string& authored_text(std::string_view id);

}  // namespace veltmar::shell
