#pragma once

// The halls that carry department facilities and their five facilities each
// (assets/data/department_facilities.json): the org chart seats the halls, facilities/ builds
// the facility definitions from the same rows. Read once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar::sect {

inline constexpr const char* DEPARTMENT_FACILITY_TABLE_PATH = "data/department_facilities.json";
inline constexpr size_t FACILITIES_PER_HALL = 5;

struct FacilityRow {
    std::string id;
    std::string name;
    std::string phrase;  // the hall's action phrase for this position, ending the description
    int64_t base_gain = 0;
    int64_t growth = 0;
    int64_t cost_base = 0;
    double cost_growth = 0.0;
};

struct HallRow {
    std::string name;
    std::string id;
    int required_members = 0;
    std::vector<FacilityRow> facilities;
};

struct HallTable {
    std::vector<HallRow> halls;
    std::string error;  // empty when every row read; else what is wrong, and `halls` is empty
};

// Reads the parsed table; a missing key, a wrong type, a hall without exactly five facilities
// or a repeated name or id makes the whole table an error.
HallTable read_hall_table(const Value& data);

// The packaged table, read once; a malformed file is reported on stderr and gives no halls.
const std::vector<HallRow>& department_halls();

// The eight halls that carry department facilities, in table order.
const std::vector<std::string>& facility_departments();
bool is_facility_department(std::string_view department);

// Recruited member count at which a hall's facility tab (and its leader seat) opens;
// 1 for a name the table does not hold.
int facility_department_required_members(std::string_view department);

// The id word of a hall ("leader", "outer", ...); "facility" for every other department.
std::string department_to_id(std::string_view department);

// The five facility names of a hall, in position order; empty for any other department.
const std::vector<std::string>& facility_names_by_department(std::string_view department);

}  // namespace veltmar::sect
