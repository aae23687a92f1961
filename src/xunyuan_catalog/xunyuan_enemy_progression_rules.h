#pragma once

// Enemy progression: 75 authored encounters fight a designed opponent of the roster. Each
// battle against the listed opponent takes the opponent's realm, rank, dharma tier and six
// innate attributes, a realm label made from them, and fresh story texts; afterwards every
// encounter person of the catalogue who is one of those opponents takes the same identity.
// The rows are assets/data/xunyuan_enemy_progression.json.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan_catalog::xunyuan_enemy_progression {

inline constexpr int VERSION = 2;

// Template id -> {name, role?, entry, before, win, loss}, in stored order. A row whose
// opponent is not a roster id is left out (with a developer warning).
const Dict& revisions();
// Template id -> the ordered (old, new) swaps of its texts.
using Terms = std::vector<std::pair<std::string, std::string>>;
const std::vector<std::pair<std::string, Terms>>& branch_terms();

// The roster row's realm label on the thirty-rank scale ("炼气六层", "合体后期").
std::string realm_label_of(const Dict& profile);

// Binds the listed battles, then the encounter persons of the same names, in place.
void apply_all(Array templates);

// Realm terms of the highlight list give way to `label`, which ends the list once.
void refresh_highlights(Dict tpl, std::string_view label);
// The swaps applied to the node texts and the choice texts of a template.
void replace_copy(Dict tpl, const Terms& terms);
// Canonical sect names first, then each swap in order, every occurrence.
std::string replace_terms(std::string_view text, const Terms& terms);

}  // namespace veltmar::xunyuan_catalog::xunyuan_enemy_progression
