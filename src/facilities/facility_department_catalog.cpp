/*
 * Keeps the halls in one table and answers each query by an exact match on the department's name,
 * so the list, the membership test, the member requirement and the id all agree.
 */
#include "facilities/facility_department_catalog.h"

#include <algorithm>
#include <array>
#include <utility>

namespace veltmar::facilities {

namespace {

struct HallRow {
    const char* name;
    const char* id;
    int required_members;
};

constexpr std::array<HallRow, 8> HALLS{{
    {"掌门峰", "leader", 0},
    {"执法堂", "discipline", 8},
    {"传法堂", "teaching", 13},
    {"事务堂", "steward", 24},
    {"外务堂", "outer", 3},
    {"内务堂", "inner", 42},
    {"藏经阁", "library", 72},
    {"长老殿", "elder", 120},
}};

const HallRow* find_hall(std::string_view department) {
    for (const HallRow& row : HALLS)
        if (department == row.name) return &row;
    return nullptr;
}

}  // namespace

const std::vector<std::string>& facility_departments() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        // Names come out in table order, so moving a row in HALLS also reorders this list.
        for (const HallRow& row : HALLS) out.emplace_back(row.name);
        return out;
    }();
    return names;
}

bool is_facility_department(std::string_view department) { return find_hall(department) != nullptr; }

int facility_department_required_members(std::string_view department) {
    const HallRow* row = find_hall(department);
    // An unknown department needs 1 member, which differs from 掌门峰, a listed hall that needs 0.
    return row ? row->required_members : 1;
}

std::string department_to_id(std::string_view department) {
    const HallRow* row = find_hall(department);
    return row ? row->id : "facility";
}

}  // namespace veltmar::facilities
