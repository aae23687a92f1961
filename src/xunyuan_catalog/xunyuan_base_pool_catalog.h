#pragma once

// The first 140 templates of the catalogue, built from three packaged tables:
//   data/xunyuan_base_pool.json           the 90 authored templates
//   data/xunyuan_designed_expansion.json  the 30 designed person encounters
//   data/xunyuan_resource_expansion.json  10 spirit-stone and 10 玄晶 encounters
// Their order is a contract: the parallel twins pair with them by position, and later
// tables address them by id, node id and choice index.
//
// A pool or designed row: {id, name, rarity, category, type_id?, person?, entry, nodes},
// `nodes` mapping node id to its choices in authored order. A choice has a `kind`:
//   stat       {text, stat, amount?, cost?, funds?, martial_exp?, result}  (amount -1: setback)
//   effects    {text, effects, cost?, result}
//   route      {text, next, cost?}
//   duel       {text, cost?, result, battle: {name?, role?, gender?, realm?, sublevel?,
//               persona, martial_art?, artifact?, win, loss, scale}}  (missing identity
//               fields are the person's: a designed opponent is the person met)
//   equipment  {text, equipment, family, tier, cost?, result}
//   recruit    {roll_mode, min_evaluation, max_evaluation, jade_cost, result}  (fixed labels)
// A row without `person` meets an omen, a person that reads as no one.
// A resource row: {id, name, rarity, type_id, entry, reward: {text, result, funds |
// recruit_jade}, insight: {text, stat, result}, safe: {text, stat, result}}.

#include "core/value.h"

namespace veltmar::xunyuan_catalog {

inline constexpr const char* BASE_POOL_TABLE = "data/xunyuan_base_pool.json";
inline constexpr const char* DESIGNED_EXPANSION_TABLE = "data/xunyuan_designed_expansion.json";
inline constexpr const char* RESOURCE_EXPANSION_TABLE = "data/xunyuan_resource_expansion.json";

// The template of one pool or designed row, built with the catalogue's constructors (so its
// choices are cost-sorted and normalised); empty when the row does not have that shape.
Dict base_template_from_row(const Dict& row);
// The template of one resource row; empty when the row does not have that shape.
Dict resource_template_from_row(const Dict& row);

// Each appends its table's templates to the end of `list`, in table order. A row that does
// not fit its shape is left out and reported on stderr.
void append_authored_pool(Array list);
void append_designed_expansion(Array list);
void append_resource_expansion(Array list);

}  // namespace veltmar::xunyuan_catalog
