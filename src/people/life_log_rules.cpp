/*
 * Appends one dated entry to a person's log, written through a by-value handle that shares the
 * caller's record.
 */
#include "people/life_log_rules.h"

#include <cstdio>

namespace veltmar::people {

void append_person_experience(Dict person, const Dict& state, const std::string& tier_name,
                              const std::string& name, const std::string& desc,
                              const std::string& color) {
    if (person.empty()) return;
    const Value* stored = person.find("experiences");
    Array log = stored && stored->is_array() ? stored->as_array() : Array();
    char date[64];
    // Two numbers of up to 20 characters, two 3-byte UTF-8 characters and the terminator need at
    // most 47 bytes, so the date always fits.
    std::snprintf(date, sizeof date, "%lld年%lld月",
                  static_cast<long long>(state.get_int("year", 0)),
                  static_cast<long long>(state.get_int("month", 1)));
    log.push_back(Dict{{"name", name},
                       {"tier_name", tier_name},
                       {"color", color},
                       {"desc", std::string(date) + desc}});
    // A list newly made above reaches the record only through this write.
    person.set("experiences", log);
}

}  // namespace veltmar::people
