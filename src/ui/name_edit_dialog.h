#pragma once

// The small screen on which the player renames the sect or a person: Chinese characters
// only, at most three for a person's name, and the sect name only by drawing random names.

#include <functional>
#include <string>

#include "core/value.h"

namespace veltmar {
class Control;
class SeededRandom;
}  // namespace veltmar

namespace veltmar::ui {

class DialogStack;
class SettlementHost;

inline constexpr const char* NAME_EDIT_SCENE_PATH = "scenes/name_edit_dialog";
inline constexpr const char* NAME_EDIT_DEFAULT_TITLE = "更改名字";
inline constexpr const char* NAME_EDIT_PERSON_PLACEHOLDER = "输入角色名字";
inline constexpr const char* NAME_EDIT_SECT_TIP = "点击随机，更换宗门名";
inline constexpr const char* NAME_EDIT_PERSON_TIP = "仅限中文，最多%d个字";
inline constexpr int PERSON_NAME_MAX_LENGTH = 3;
inline constexpr float NAME_EDIT_PREVIEW_SCALE = 0.675f;

using NameSubmit = std::function<void(const std::string&)>;

// Where the dialog draws random names and role-card previews from. `cards` may be null
// (no preview).
struct NameEditServices {
    ui::DialogStack& stack;
    SeededRandom& rng;
    ui::SettlementHost* cards = nullptr;
};

// `context`: {"type": "sect"} for the sect name, {"type": "role", "person": PersonRecord}
// for a person. Returns the dialog in the stack's `edit_name_dialog` field, or null when
// the stack has no root layer.
Control* open_name_edit_dialog(NameEditServices services, const std::string& title_text,
                               const std::string& current_name, int max_length,
                               NameSubmit on_submit, const Dict& context = Dict());

// The limit the dialog applies: person names whose title asks for a "姓名" keep three.
int effective_name_max_length(const std::string& title_text, int max_length, const Dict& context);

// A random sect name (never `excluded`) for the sect context, else a surname and a given
// name for the person's gender (default "男"); sanitized to `max_length`.
std::string random_edit_name(SeededRandom& rng, const Dict& context, int max_length,
                             const std::string& excluded = {});

}  // namespace veltmar::ui
