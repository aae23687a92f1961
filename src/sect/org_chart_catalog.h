#pragma once

// The sect's fixed department tree (assets/data/org_chart.json): the root halls in order and,
// for each parent, its children in order. Read once; the org chart rules index it.

#include <string>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar::sect {

inline constexpr const char* ORG_CHART_TABLE_PATH = "data/org_chart.json";
inline constexpr int ORG_MAX_DEPTH = 4;  // root, court, sub-court, team

struct OrgTable {
    std::vector<std::string> roots;
    std::vector<std::pair<std::string, std::vector<std::string>>> children;
    std::string
        error;  // empty when the tree read whole; else what is wrong, and the lists are empty
};

// Reads the parsed table. Every parent must already stand in the tree (a root or a child of
// an earlier row), a name may stand only once, and no branch may run deeper than four levels.
OrgTable read_org_table(const Value& data);

// The packaged tree, read once; a malformed file is reported on stderr and gives no tree.
const OrgTable& org_table();

}  // namespace veltmar::sect
