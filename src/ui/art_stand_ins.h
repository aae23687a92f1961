#pragma once

// Finds what a screen draws where it has no picture of the thing: the item's first character
// on its tile, a flat panel behind missing art, a disc or a plain card for a person, and role
// cards whose portrait is hidden or not loaded. Play scripts (`expect_art`) and the art tour
// fail on them.

#include <string>
#include <vector>

namespace veltmar {
class Node;
}

namespace veltmar::ui {

// Visible stand-ins under `scope`, one line each (the node and what it stands in for).
std::vector<std::string> find_art_stand_ins(Node* scope);
// Visible role cards (each holds a `CharacterPreview`) under `scope` showing no portrait.
std::vector<std::string> find_cards_without_portrait(Node* scope);

}  // namespace veltmar::ui
