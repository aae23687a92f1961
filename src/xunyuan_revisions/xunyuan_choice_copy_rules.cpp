/*
 * Finds the replacement label and ending of a choice by its exact label. The one-argument lookup
 * uses the packaged table, while the other form works on a table the caller supplies.
 */
#include "xunyuan_revisions/xunyuan_choice_copy_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_choice_copy {

Tables parse(const Value& raw) {
    Tables t;
    if (const Dict* d = raw.if_dict())
        t.copy = read_text_list_map(d->get("copy"), 2, "choice copy");
    return t;
}

const Tables& tables() {
    // Parsed on the first call and kept until the process ends.
    static const Tables t = parse(packaged_table("data/xunyuan_choice_copy.json"));
    return t;
}

std::optional<std::pair<std::string, std::string>> lookup(const Tables& tables,
                                                          std::string_view action) {
    const std::vector<std::string>* row = tables.copy.find(action);
    if (!row) return std::nullopt;
    // Reading both positions relies on the row length of 2 that parse asks for.
    return std::make_pair((*row)[0], (*row)[1]);
}

std::optional<std::pair<std::string, std::string>> lookup(std::string_view action) {
    return lookup(tables(), action);
}

}  // namespace veltmar::xunyuan_revisions::xunyuan_choice_copy
