#pragma once

// The reward diversification, the last layer of the catalogue build: per rarity, 70 % of
// the templates with attribute rewards keep them; every other reward (and every reward of
// the low rarities) grants one resource whose kind comes from the choice's words or a
// hash. Rewards of choices that only lead on are cleared, attribute amounts capped,
// crystal amounts fixed, story texts that promise a gift the reward no longer holds are
// reworded (assets/data/xunyuan_reward_phrases.json), every normalised reward is stamped,
// and the attribute balance runs once more; last, stories that name an attribute their
// reward leaves unchanged are worded plainly (xunyuan_attribute_story_rules.h).

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan_catalog::xunyuan_reward_diversification {

inline constexpr std::string_view VERSION_KEY = "xunyuan_reward_diversification_version";
inline constexpr int VERSION = 2;
inline constexpr std::string_view ATTRIBUTE_VERSION_KEY = "xunyuan_attribute_amount_version";
inline constexpr std::array<std::string_view, 6> RESOURCE_KEYS = {
    "funds", "martial_exp", "jade", "recruit_jade", "formation_stone", "aptitude_jade"};
inline constexpr std::array<std::string_view, 9> EQUIPMENT = {
    "artifact", "martial_art", "armor",     "crown",  "heart_mirror",
    "talisman", "boots",       "accessory", "recruit"};
// The share of templates per rarity that keep their attribute rewards, in tenths.
inline constexpr int EVENT_ATTRIBUTE_SHARE_TENTHS = 7;
inline constexpr int ATTRIBUTE_CAPS[6] = {1, 1, 1, 1, 2, 3};
const std::vector<std::string_view>& training_words();

// One reward slot: its id, template, choice, reward record, outcome and the choice's words.
struct Row {
    std::string id;
    Dict tpl;
    Dict choice;
    Dict effects;
    std::string outcome;
    std::string text;
};

Row entry(const Dict& tpl, const Dict& choice, const Dict& effects, std::string_view node_id,
          int64_t index, std::string_view outcome);
bool has_positive_stat(const Dict& reward);
void clear_transition_reward(Dict reward, bool battle = false);
// 0 for a loss; 2 for a win, a "high" cost or a lifespan price; 1 otherwise.
int reward_grade(const Row& row);
// The resource kind of a row: keywords first, then the only kind held, then a hash.
std::string reward_kind(std::string_view text, std::string_view id,
                        const std::vector<std::string>& available);
void set_reward(Dict reward, std::string_view kind, int rarity, int grade, const Dict& snapshot);
// The ordered phrase pairs: gift clauses and their retellings.
const std::vector<std::pair<std::string, std::string>>& phrase_pairs();
void sync_story_reward(const Row& row);
void normalize(const Row& row, bool keep_stat);
void apply_all(Array templates);

}  // namespace veltmar::xunyuan_catalog::xunyuan_reward_diversification
