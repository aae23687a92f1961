#pragma once

// The sixteen equipment events (one base event and one twin per slot kind): their titles,
// openings and the three tiers' labels and results, the openings of a repeat visit, and
// the per-slot texts of the outcome for the actor's item
// (assets/data/xunyuan_equipment_copy.json). Applied once in the catalogue build; the
// encounter rules read `paid_choice` and the slot texts at play time.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "xunyuan_revisions/xunyuan_revision_common_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_equipment_copy {

inline constexpr int VERSION = 2;

// The six texts of a slot kind.
inline constexpr std::array<std::string_view, 6> SLOT_STATE_KEYS = {
    "first", "minor", "major", "unchanged", "minor_only", "capped"};

struct Story {
    std::string kind;
    std::string slot_word;
    std::string title;
    std::string opening;
    std::array<std::array<std::string, 2>, 3> tiers;  // [label, result] of tiers 1, 2, 3
};

struct Tables {
    KeyedRows<Story> stories;     // template id -> story
    TextMap repeat_openings;      // template id -> opening of a repeat visit
    KeyedRows<Dict> slot_states;  // slot kind -> {first, minor, major, unchanged, ...}
};
Tables parse(const Value& raw);
const Tables& tables();

// The tier of a choice: the record under the template's `equipment_kind` in its effects,
// `choice_tier`, else `xunyuan_tier`, else 0.
int64_t choice_tier(const Dict& tpl, const Dict& choice);

// The choice itself below tier 3; for tier 3 a deep copy costing "equipment_premium"
// without `ad`, carrying the story's tier-3 label and result when the template is one of
// the sixteen and no story book revised it.
Dict paid_choice(const Dict& tpl, const Dict& choice);
Dict paid_choice(const Tables& tables, const Dict& tpl, const Dict& choice);

// A slot kind's text for a state key, or "".
std::string slot_text(std::string_view kind, std::string_view key);
std::string slot_text(const Tables& tables, std::string_view kind, std::string_view key);
// The repeat opening of one of the sixteen, or "".
std::string repeat_opening(std::string_view template_id);

// What keeps a story off a template (empty when it fits): the slot kind, one node of three
// start choices, each of tier 1 to 3 at its cost.
std::string structure_fault(const Tables& tables, const Dict& tpl, const Story& story);

void apply_all(Array templates);
void apply_all(Array templates, const Tables& tables);

}  // namespace veltmar::xunyuan_revisions::xunyuan_equipment_copy
