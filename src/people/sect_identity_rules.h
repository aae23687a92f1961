#pragma once

// Sect identity of story persons: retired sect branch names mapped to the canonical rival
// sects, and the affiliation a person takes from its post. The rival sects themselves (id,
// name, tags, in catalogue order) belong to the battle rules and are passed in.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar::people {

// Retired branch -> canonical rival sect, 16 rows in table order
// (assets/data/sect_branches.json, read once; a malformed file is reported on stderr and
// renames nothing).
inline constexpr const char* SECT_BRANCH_TABLE_PATH = "data/sect_branches.json";
const std::vector<std::pair<std::string, std::string>>& sect_branches();

struct SectBranchTable {
    std::vector<std::pair<std::string, std::string>> rows;
    std::string error;  // empty when every row read; else what is wrong, and `rows` is empty
};
// A retired name stands once, and no name is both retired and canonical.
SectBranchTable read_sect_branches(const Value& data);
// The 16 raider sects of the expedition's normal enemy groups, levels 1..16
// (assets/data/expedition_sects.json, read once; a malformed file is reported on stderr and
// gives an empty list).
inline constexpr const char* EXPEDITION_SECT_TABLE_PATH = "data/expedition_sects.json";
inline constexpr size_t EXPEDITION_SECT_COUNT = 16;
const std::vector<std::string>& expedition_sects();

struct ExpeditionSectTable {
    std::vector<std::string> sects;
    std::string error;  // empty when every row read; else what is wrong, and `sects` is empty
};
// One name per raider level, none twice.
ExpeditionSectTable read_expedition_sects(const Value& data);

// The text with every branch name replaced, row by row.
std::string canonical_sect_text(std::string_view text);
// The first rival sect (catalogue order) whose name occurs in the canonical text; empty
// when none does.
Dict sect_by_name(std::string_view text, const Array& rival_sects);
// Makes the person a member of the sect named in `affiliation`; nothing when none is.
void apply_sect_identity(Dict person, std::string_view affiliation, const Array& rival_sects);
// In place: every text canonicalised except under id, next, source and the portrait paths.
void unify_story(Value value);

}  // namespace veltmar::people
