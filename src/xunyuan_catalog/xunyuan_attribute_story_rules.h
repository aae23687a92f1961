#pragma once

// Stories and the attributes they tell of. A story may say an attribute grew ("悟性见长")
// only where its reward raises that attribute: the attribute balance keeps such a reward on
// the attribute its story names, and the last reward layer words every other name of an
// attribute plainly ("见识渐长"), a great gain said of it modestly ("守御大进" becomes
// "守护之能更稳"), so no story promises what its reward does not give.
// The names and plain words: assets/data/xunyuan_attribute_words.json.

#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan_catalog {

// The text a player reads for a reward slot: a duel's win or loss story when it has one,
// else the choice's result text.
std::string slot_story_text(const Dict& choice, std::string_view outcome);
// The attribute keys a text names, in the attributes' order ("答道心…" is speech, not a name).
std::vector<std::string> attributes_named(std::string_view text);
// The attribute keys a text tells as grown: named in a clause that tells of no harm.
std::vector<std::string> attributes_told_grown(std::string_view text);
// The text with the name of every attribute the reward leaves unchanged in plain words.
std::string plainly_worded(std::string_view text, const Dict& reward);
// The text with a great gain said of an attribute its reward raises by a single point told
// modestly ("体魄大进" becomes "体魄更健"): one point is the least a reward gives.
std::string great_gains_sized(std::string_view text, const Dict& reward);
// The text without the clauses that tell an attribute grown, by any word of it ("脚程也快了"),
// that the reward does not raise; a clause naming a resource or a raised attribute stays, and
// the actor a dropped clause opened with stays with the growth told after it.
std::string untrue_growth_dropped(std::string_view text, const Dict& reward);
// Words each slot's story plainly where it names an attribute its reward leaves unchanged.
void word_stories_by_their_rewards(Array templates);

}  // namespace veltmar::xunyuan_catalog
