#pragma once

// The designed enemy roster: 83 authored opponents and encounter persons, keyed by their
// Chinese names (compared exactly). A row fixes realm, rank on the thirty-rank scale,
// dharma tier, fighting style and the six final base attributes. Battle preparation,
// the encounter person detail and the fixed talents all take a listed person's identity
// from here; the table (assets/data/xunyuan_designed_roster.json) never changes.

#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::xunyuan_catalog::xunyuan_battle_roster {

// Written on every person that takes a roster identity, as `xunyuan_combat_profile_version`.
inline constexpr int VERSION = 2;

// Id -> {realm, sub, dharma, style, innate: six ints vitality..comprehension}, in stored
// order. Read-only: callers that change a row take `profile`.
const Dict& profiles();

// A deep copy of the row named `id`, or an empty record for a name not in the table.
Dict profile(std::string_view id);

// When the person's `xunyuan_combat_profile` names a row: writes the row's realm and rank
// indices, both dharma keys, the version and the six attributes onto the person, in that
// order, and returns a copy of the row. Otherwise returns an empty record and leaves the
// person untouched. The person's realm text is never written.
Dict apply_identity(Dict person);

// The style of the row named `name`, empty when there is none.
std::string style_of(std::string_view name);

// Installs the roster where other rules wait for it: the fixed talents take a listed
// name's style, and battle preparation under "xunyuan" takes a listed person's identity.
void install_identity_hooks();

}  // namespace veltmar::xunyuan_catalog::xunyuan_battle_roster
