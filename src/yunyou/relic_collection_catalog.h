#pragma once

// The relic collection's catalogue (藏珍录, assets/data/relic_collection.json): the twenty
// true red and true rainbow top-loot items that can be collected, each effect key's value
// at ranks 1 to 5, the keys' labels, and the texts and detail rows built from them. The
// definitions themselves are the expedition's top-loot records.

#include <string>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar::yunyou {

inline constexpr const char* RELIC_TABLE_PATH = "data/relic_collection.json";
inline constexpr int MAX_RANK = 5;

struct RelicEffect {
    std::string key;
    std::vector<double> values;  // ranks 1..5
};
struct RelicRow {
    std::string id;
    std::string name;
    std::string quality;
    int w = 1, h = 1;
    std::vector<RelicEffect> effects;
};
struct EffectLabel {
    std::string key;
    std::string label;
    std::string kind;  // "fraction" or "count"
};

const std::vector<RelicRow>& relic_rows();
const std::vector<EffectLabel>& effect_labels();
// Copies needed in total for ranks 0..5.
const std::vector<int64_t>& rank_totals();
// The cap of a summed economy key (0 for other keys).
double economy_cap(const std::string& key);

// The twenty ids, red 1..10 then rainbow 1..10.
const std::vector<std::string>& ids();
bool is_relic(const std::string& id);
// A deep copy of the top-loot definition with `definition_id` and `effects`; empty for
// other ids.
Dict definition(const std::string& id);
// effect key -> value at the rank (clamped to 1..5); empty at rank 0 or for other ids.
Dict rank_effects(const std::string& id, int64_t rank);
std::string effect_text(const std::string& id, int64_t rank);
std::string effects_text(const Dict& values);
std::string number_text(double value);
std::string label(const std::string& key);
struct AttributeRow {
    std::string label;
    std::string value;
};
std::vector<AttributeRow> attribute_rows(const std::string& id, int64_t rank);

}  // namespace veltmar::yunyou
