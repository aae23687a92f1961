#pragma once

// The attribute reward amounts: within each of the three highest rarities, plain choices
// and duel outcomes apart, the single-attribute rewards are ranked by their amount and
// given the small, middle or large amount of the rarity by shares of 60, 30 and 10 per
// cent. Each keeps its attribute and is stamped final.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan_catalog::xunyuan_attribute_amounts {

inline constexpr int VERSION = 1;
inline constexpr std::string_view VERSION_KEY = "xunyuan_attribute_amount_version";
// Rarity 4, 5 and 6 by grade 0..2.
inline constexpr int RANGES[3][3] = {{1, 2, 3}, {2, 3, 4}, {3, 4, 5}};
inline constexpr int WEIGHTS[3] = {60, 30, 10};

struct Entry {
    std::string id;
    int rarity = 0;
    std::string stat;
    double amount = 0.0;
    Dict effects;
};
// "<rarity>/direct" or "<rarity>/battle".
using Groups = std::map<std::string, std::vector<Entry>>;

// The counts of grades 0, 1 and 2 for a group of `total` (largest remainder); they add up
// to `total`.
std::array<int64_t, 3> quota_counts(int64_t total);
void collect(Groups& groups, const Dict& tpl, std::string_view node_id, int64_t index,
             std::string_view outcome, const Dict& reward);
void apply_all(Array templates);

}  // namespace veltmar::xunyuan_catalog::xunyuan_attribute_amounts
