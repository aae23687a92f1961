#pragma once

// A plain sect roster ordered the way the sect battle picks its people, for the formation
// hosts of the rules and the screen tests: people carry their battle power under "power".

#include <algorithm>
#include <vector>

#include "sect/roster_rules.h"
#include "sect/sect_roster.h"

namespace veltmar::formations::testing {

// The living of `sect`, strongest first, ties by registry number.
inline Array living_by_power(const sect::SectRoster& sect) {
    std::vector<Dict> people;
    for (const Value& v : sect::get_roster(sect))
        if (!v.as_dict().get_bool("deceased")) people.push_back(v.as_dict());
    std::stable_sort(people.begin(), people.end(), [](const Dict& a, const Dict& b) {
        if (a.get_int("power") != b.get_int("power"))
            return a.get_int("power") > b.get_int("power");
        return a.get_int("registry_no") < b.get_int("registry_no");
    });
    Array out;
    for (const Dict& p : people) out.push_back(p);
    return out;
}

}  // namespace veltmar::formations::testing
