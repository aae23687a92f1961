#pragma once

// The development dump of the catalogue: the template list as each revision layer meets
// it in the build, and the keys of the layer's tables that the list does not meet there
// (a template id, node or text that no template holds where the layer looks). The tables'
// keys are copied from these lists; the coupling test and tools/xunyuan_dump read them.

#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::xunyuan_revisions {

enum class Pass {
    STORY_COHERENCE,
    HUMAN_BATTLE_STORIES,
    AUTHORED_REVISION,
    EQUIPMENT_COPY,
    CONCISE_REVISION,
    PLAIN_ENDINGS,  // inside the concise revision, after its own rewrites
    STORYBOOK,
    FINISHED,  // the built catalogue, every template (the play-time copy)
};
inline constexpr Pass ALL_PASSES[] = {Pass::STORY_COHERENCE,   Pass::HUMAN_BATTLE_STORIES,
                                      Pass::AUTHORED_REVISION, Pass::EQUIPMENT_COPY,
                                      Pass::CONCISE_REVISION,  Pass::PLAIN_ENDINGS,
                                      Pass::STORYBOOK,         Pass::FINISHED};

std::string_view pass_name(Pass pass);
bool pass_from_name(std::string_view name, Pass& out);

// Every template of a fresh build (enabled or not) as it stands when the pass runs: a deep
// copy, in catalogue order.
Array catalogue_at(Pass pass);

// Called by the registered layers with the list just before they run (no-op unless a dump
// is being taken on this thread).
void observe_pass(Pass pass, const Array& templates);

// One table's keys that the pass does not meet, as "<table>: <key>".
struct PassReport {
    std::vector<std::string> unmet;
    std::vector<std::string> warnings;  // developer warnings of the layer's run
};
// Runs the pass's layer over a copy of `at_pass` with its tables watched.
PassReport check_pass(Pass pass, const Array& at_pass);

}  // namespace veltmar::xunyuan_revisions
