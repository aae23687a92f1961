#pragma once

// The halls that carry department facilities: the org chart seats them, facilities/ builds
// their facilities from the same table.

#include <string>
#include <string_view>
#include <vector>

namespace veltmar::sect {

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
