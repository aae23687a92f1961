#pragma once

// The bridge between the rounds of a story: every route choice gets the sentence shown when
// it leads on, and every node a route reaches gets the situation shown there. The authored
// table covers the second node of the base list's stories of two rounds; anything still
// missing is written from the story's category. Texts a template already carries stay.

#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::xunyuan_catalog {

// {transition, text} of a template id, or an empty record.
Dict authored_multiround_context(std::string_view id);

// Fills the missing transition and situation texts of one template in place. Templates of
// one node, and recruit templates, are left alone.
void ensure_authored_multiround_story_context(Dict tpl);

// The transition after `action` (the route choice's label); `deep` when the route leaves a
// node other than "start". Begins with "{actor}".
std::string story_transition_text(const Dict& tpl, std::string_view action, bool deep);
// The situation of the node reached (the action is not used).
std::string story_route_situation(const Dict& tpl, std::string_view action, bool deep);

}  // namespace veltmar::xunyuan_catalog
