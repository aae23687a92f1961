#pragma once

// Short forms of long choice labels, for the buttons that carry a known-attribute note
// beside the label (assets/data/xunyuan_known_choice_copy.json). Read at play time.

#include <string>
#include <string_view>

#include "core/value.h"
#include "xunyuan_revisions/xunyuan_revision_common_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_known_choice_copy {

// Full label -> its short form.
struct Tables {
    TextMap short_actions;
};
Tables parse(const Value& raw);
const Tables& tables();  // the packaged table, read once

// The short form when the whole label is a key, else the label itself.
std::string action(std::string_view text);
std::string action(const Tables& tables, std::string_view text);

}  // namespace veltmar::xunyuan_revisions::xunyuan_known_choice_copy
