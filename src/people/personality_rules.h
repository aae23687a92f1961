#pragma once

// Personality: three traits per person, one from each of three groups. They show on the
// character dialog and weigh the action tags of encounter choices for automatic choosing.

#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::people {

constexpr int PERSONALITY_VERSION = 2;

struct PersonalityTrait {
    std::string id;
    std::string name;
    std::string description;
    std::vector<std::pair<std::string, int>> weights;  // action tag -> weight
};

// The three groups of six ids, in order.
const std::vector<std::vector<std::string>>& personality_groups();
// The traits with their names, tooltips and tag weights (assets/data/personality_traits.json),
// read once; a malformed file is reported on stderr and gives no traits.
inline constexpr const char* PERSONALITY_TABLE_PATH = "data/personality_traits.json";
const std::vector<PersonalityTrait>& personality_traits();

struct PersonalityTable {
    std::vector<PersonalityTrait> traits;
    std::string error;  // empty when every row read; else what is wrong, and `traits` is empty
};
// Every id of the groups needs exactly one row, and every row at least one weight.
PersonalityTable read_personality_traits(const Value& data);
// The trait of an id, or nullptr.
const PersonalityTrait* personality_trait(std::string_view id);

// False when the list holds both ids of a conflicting pair.
bool personality_compatible(const std::vector<std::string>& traits);
bool personality_compatible(const Array& traits);
// Every compatible triple, group 1 outermost (199 of 216).
const std::vector<std::vector<std::string>>& compatible_personality_triples();

// The person's three ids, assigned (and stored with `personality_version`) when the saved
// list is missing, malformed or incompatible. The pick depends only on the registry number
// and name, never on the game's generator.
Array ensure_personality(Dict person);
// The same for a caller that does not read the ids (a level update).
void settle_personality(Dict& person);
// The three shown names joined by " · ".
std::string personality_names(Dict person);
// Action tags of an encounter choice: its own `personality_tags`, keyword tags of its
// `text`, then "fight" for a battle and "sacrifice" for a lifespan cost.
Array personality_tags(const Dict& choice);
// {score, reason}: the summed tag weights of the person's traits and the name of the trait
// that contributed most (or "权衡处境").
Dict personality_preference(Dict person, const Array& action_tags);

}  // namespace veltmar::people
