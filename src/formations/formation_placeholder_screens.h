#pragma once

// Plain code-built stand-ins for the formation list and the configuration dialog, used when
// their layouts cannot be loaded: the same content, rebuilt after every action.

#include <memory>
#include <string>

#include "core/value.h"
#include "engine/control.h"

namespace veltmar::formations {

class FormationScreenHost;

void open_placeholder_formation_list(FormationScreenHost& host, const Dict& battle_target);
void open_placeholder_formation_config(FormationScreenHost& host, const std::string& formation_id,
                                       const Dict& battle_target);
// Rebuilds an open code-built screen in place of itself.
void refresh_placeholder_screen(FormationScreenHost& host, Node* screen);

std::unique_ptr<Control> make_formation_list_card(FormationScreenHost& host, const Dict& definition,
                                                  const Dict& battle_target);
std::unique_ptr<Control> make_formation_placeholder(FormationScreenHost& host,
                                                    const Dict& definition, Vector2 board_size);

}  // namespace veltmar::formations
