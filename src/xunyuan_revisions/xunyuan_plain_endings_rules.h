#pragma once

// Plainer wording of whole texts (assets/data/xunyuan_plain_endings.json): `text` replaces a
// whole text under any of the six text keys, then `loss_text` turns a loss text into one
// that says plainly the actor was beaten. Run once, at the end of the concise revision.

#include <array>
#include <string_view>

#include "core/value.h"
#include "xunyuan_revisions/xunyuan_revision_common_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_plain_endings {

inline constexpr std::array<std::string_view, 6> TEXT_KEYS = {
    "name", "entry", "text", "result_text", "story_win_text", "story_loss_text"};

struct Tables {
    TextMap text;
    TextMap loss_text;
};
Tables parse(const Value& raw);
const Tables& tables();

// Walks any value: every record and list in it, each text under a text key looked up
// whole. In place; texts standing directly in a list are never looked up.
void apply(const Value& value);
void apply(const Value& value, const Tables& tables);

}  // namespace veltmar::xunyuan_revisions::xunyuan_plain_endings
