/*
 * Supplies the fixed clock value, the starting state and the person records that the facility
 * tests share. Times are whole seconds, so an expected end can be written as FACILITY_T0 plus a
 * duration.
 */
#pragma once

#include "core/value.h"
#include "facilities/sect_facility_catalog.h"
#include "items/fangshi_rules.h"

namespace veltmar::facilities::testing {

inline constexpr int64_t FACILITY_T0 = 1'800'000'000;

inline Dict fresh_state(int64_t funds = 0) {
    Dict s{{"funds", funds}, {"year", 0}, {"month", 1}};
    items::ensure_state(s);
    return s;
}

// Adds count pieces by separate calls and ignores each result, so the state needs room for them.
inline void give(Dict& state, const char* category, int tier, int count = 1) {
    for (int i = 0; i < count; ++i) items::add_xuhai_loot(state, material(category, tier));
}

inline Dict person(int64_t registry_no, int realm_index = 0, int sublevel = 0) {
    return Dict{{"registry_no", registry_no},
                {"name", "弟子" + std::to_string(registry_no)},
                {"jianghu_level_index", realm_index},
                {"jianghu_sublevel_index", sublevel},
                {"comprehension", 50},
                {"equipment", Array()},
                {"martial_arts", Array()}};
}

}  // namespace veltmar::facilities::testing
