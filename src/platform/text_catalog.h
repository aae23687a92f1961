#pragma once

// The Chinese texts we author ourselves (messages, notices, story lines), kept in one table
// by id (assets/data/texts.json) so writers edit them in one place. Texts the game's design
// fixes word for word stay beside the code that shows them.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace veltmar::platform {

inline constexpr const char* TEXT_TABLE_PATH = "data/texts.json";

// The text of `id`; a missing id reads as the id itself (and is reported once on stderr),
// so a forgotten row shows up on screen instead of an empty line.
const std::string& authored_text(std::string_view id);

// The text of `id` with each `{name}` replaced by its value; a name left without a value
// stays as written, so a mismatch between table and code shows on screen.
std::string authored_text(
    std::string_view id,
    std::initializer_list<std::pair<std::string_view, std::string_view>> fields);

}  // namespace veltmar::platform
