#pragma once

// Hand-written copy for listed templates: their openings, the results of their start
// choices, the situation and choice texts of named nodes, and the fight texts of battle
// templates (assets/data/xunyuan_authored_revision.json). Prose only: labels, costs,
// effects and the node graph stay as they are.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/value.h"
#include "xunyuan_revisions/xunyuan_revision_common_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_authored_revision {

inline constexpr int VERSION = 2;

// One node's array: its situation text ("" leaves it), then one text or nothing per choice.
struct NodeTexts {
    std::string situation;
    std::vector<std::optional<std::string>> choices;
};
struct NodeRevision {
    std::string entry;
    std::vector<std::pair<std::string, NodeTexts>> nodes;  // in table order
};

struct Tables {
    KeyedRows<NodeRevision> node_revisions;
    TextListMap battle_revisions;  // [opening or "", battle result, win, loss]
    TextListMap revisions;         // [opening, start result 1, 2, 3]
};
Tables parse(const Value& raw);
const Tables& tables();

// What keeps an entry off its template (empty when it fits).
std::string node_fault(const Dict& tpl, const NodeRevision& revision);
std::string plain_fault(const Dict& tpl, const std::vector<std::string>& revision);

void apply_all(Array templates);
void apply_all(Array templates, const Tables& tables);

}  // namespace veltmar::xunyuan_revisions::xunyuan_authored_revision
