#pragma once

// Opening the character detail of people met in encounters, over the encounter dialog with
// one dim layer, and the change rows of the result page. An encounter person is normalised
// (or its normalised record reused while current) and shown read-only; a sect member from the
// actor's card or the journal is shown as it is, editable.

#include <string>

#include <memory>
#include "core/value.h"

#include "core/math_types.h"

namespace veltmar {
class Control;
}
namespace veltmar::shell {
class GameHost;
}

namespace veltmar::xunyuan {

// The feature's host-side state.
struct XunyuanGameFields {
    bool opening_xunyuan_detail = false;
};

void open_xunyuan_role_card_detail(shell::GameHost& game, const Dict& person);
void open_xunyuan_character_detail(shell::GameHost& game, const Dict& person);
void open_xunyuan_nested_character_detail(shell::GameHost& game, const Dict& person, bool readonly);
void raise_character_dialog_over_xunyuan(shell::GameHost& game);

// The result's change rows appended to `list`, framed in the rarity's colour.
void add_xunyuan_result_rows(Control* list, const Dict& result, Color rarity_color);
// A framed row at least 72 points tall, 20 + 28 per text line, the text at size 20.
std::unique_ptr<Control> make_xunyuan_change_row(const std::string& text, Color rarity_color,
                                                 float width = 560);

}  // namespace veltmar::xunyuan
