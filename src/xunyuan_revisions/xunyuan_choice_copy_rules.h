#pragma once

// Authored labels and endings for the terminal choices of the parallel twins, keyed by the
// label the twin's story gives the choice (assets/data/xunyuan_choice_copy.json). Read by
// the story coherence layer while the catalogue is built.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/value.h"
#include "xunyuan_revisions/xunyuan_revision_common_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_choice_copy {

// Label -> {new label, ending}.
struct Tables {
    TextListMap copy;
};
Tables parse(const Value& raw);
const Tables& tables();

// The (label, ending) pair of a label that is a whole key, else nothing.
std::optional<std::pair<std::string, std::string>> lookup(const Tables& tables,
                                                          std::string_view action);
std::optional<std::pair<std::string, std::string>> lookup(std::string_view action);

}  // namespace veltmar::xunyuan_revisions::xunyuan_choice_copy
