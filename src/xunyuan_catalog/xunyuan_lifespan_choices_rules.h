#pragma once

// Lifespan-cost choices: six parallel stories offer, in place of one first-round terminal
// choice, a variant paid with years of the acting person's life. The price follows the
// person's realm and is asked when the choice is taken. Table:
// assets/data/xunyuan_lifespan_choices.json.

#include <cstdint>

#include "core/value.h"

namespace veltmar::xunyuan_catalog::xunyuan_lifespan_choices {

// Years by realm index 0..7: 10, 20, 40, 70, 110, 160, 220, 300.
int64_t cost_for_realm(int64_t realm);
// The price for the person: its `jianghu_level_index` clamped to 0..7 (0 when absent).
int64_t cost(const Dict& person);
// True when any amount of the choice's `effects.stats` is below 0.
bool is_negative(const Dict& choice);
// Replaces the first matching start-node choice of each listed story, in place.
void apply_all(Array templates);

}  // namespace veltmar::xunyuan_catalog::xunyuan_lifespan_choices
