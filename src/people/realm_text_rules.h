#pragma once

// Short realm texts and the stripping of rank numbers from realm mentions in story text.

#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::people {

// "炼气三层" for realm 0 (qi rank of the sublevel 0..8), else realm and phase: "元婴后期".
std::string realm_summary_from_indices(int64_t realm, int64_t sublevel);
// "击败结丹中期第3阶的妖修" -> "击败结丹中期的妖修"; qi-refining mentions are left alone.
std::string simplify_realm_mentions(std::string_view text);
// In place: texts under the story fields and the texts of `highlight_terms` lists.
void simplify_story_tree(Value value);

}  // namespace veltmar::people
