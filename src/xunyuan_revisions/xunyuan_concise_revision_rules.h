#pragma once

// The concise revision: shorter openings for listed templates and later nodes (a node so
// opened reads on its own, without the transition that leads there), every ending the
// concise map knows in its concise form, the fixed win texts of two allied fights, and at
// the end the plain endings over the whole list (assets/data/xunyuan_concise_revision.json).

#include <string>
#include <string_view>

#include "core/value.h"
#include "xunyuan_revisions/xunyuan_concise_endings_rules.h"
#include "xunyuan_revisions/xunyuan_plain_endings_rules.h"
#include "xunyuan_revisions/xunyuan_revision_common_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_concise_revision {

struct Tables {
    TextMap entries;    // template id -> opening
    TextMap nodes;      // "template id/node id" -> node opening
    TextMap win_texts;  // template id -> the win text of its start-node fights
};
Tables parse(const Value& raw);
const Tables& tables();

// The openings, the ending walk and the fixed win texts, template by template; no plain
// endings.
void apply_concise(Array templates, const Tables& tables,
                   const xunyuan_concise_endings::Tables& endings);
// The layer: `apply_concise`, then the plain endings over the whole list.
void apply_all(Array templates);
void apply_all(Array templates, const Tables& tables,
               const xunyuan_concise_endings::Tables& endings,
               const xunyuan_plain_endings::Tables& plain);

// The ending walk over any value: each text under "result_text", "story_win_text" or
// "story_loss_text" that is a whole key of the map takes its concise form.
void rewrite_endings(const Value& value, const xunyuan_concise_endings::Tables& endings);

}  // namespace veltmar::xunyuan_revisions::xunyuan_concise_revision
