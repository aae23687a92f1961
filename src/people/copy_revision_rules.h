#pragma once

// Wording revision: retired terms (most of them about blood) replaced by their current
// wording in the texts of a loaded save and of the built encounter templates. The table is
// assets/data/copy_revision.json; longer terms come before the shorter ones they contain,
// and at each position the first listed term that matches wins.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.h"

namespace veltmar::people {

// The rows in table order (term, replacement).
const std::vector<std::pair<std::string, std::string>>& copy_revision_rows();
bool copy_revision_loaded();

// Keys whose values are never revised, at any depth.
bool is_copy_revision_preserved_key(std::string_view key);

// The revised text. Empty texts and packaged or per-user paths come back unchanged.
std::string revise_copy_text(std::string_view text);

// Revises a loaded save payload or authored content (encounter templates) in place: every
// text except under preserved keys, the names the player typed included, so no retired term
// survives a load. Keys themselves are never revised.
void rewrite_tree(Value value);

// The role text an identity seed was built from before the rain-ritual role was renamed:
// "祈雨祭司" for "行云阵师", any other role unchanged.
std::string identity_seed_role(std::string_view role);

}  // namespace veltmar::people
