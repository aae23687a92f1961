#pragma once

// Splits of full departments and the announcements of newly opened root halls.

#include <string>
#include <string_view>
#include <vector>

#include "core/random.h"
#include "core/value.h"
#include "sect/sect_host.h"

namespace veltmar::sect {

inline constexpr int DEPARTMENT_SPLIT_POWER_GAIN = 10;

// The planned splits in order, each due by a recruited member count, and the root order the
// recruitment placement walks (assets/data/department_split_plan.json). Read once; a
// malformed file is reported on stderr and plans nothing.
inline constexpr const char* SPLIT_PLAN_TABLE_PATH = "data/department_split_plan.json";
struct DepartmentSplitPlanRow {
    int member_count = 0;
    std::string department;
};
const std::vector<DepartmentSplitPlanRow>& fixed_department_split_plan();
const std::vector<std::string>& fixed_recruit_root_order();

struct SplitPlanTable {
    std::vector<DepartmentSplitPlanRow> plan;
    std::vector<std::string> recruit_root_order;
    std::string error;  // empty when both lists read whole; else what is wrong, and both are empty
};
// Counts must rise row by row; a department must have children and split only once; the
// root order names root halls only.
SplitPlanTable read_split_plan(const Value& data);

// A queued notice: the departments to announce, and the department that split (empty for
// newly opened halls).
struct DepartmentUnlockNotice {
    std::vector<std::string> departments;
    std::string split_parent;
};

// `shuffle` is the unsaved global generator, so a split does not move the saved sequence.
std::vector<std::string> check_department_split_after_recruit(SectHost& host,
                                                              std::string_view department,
                                                              SeededRandom& shuffle);
void distribute_department_members_to_children(SectHost& host, std::string_view department,
                                               const std::vector<std::string>& children,
                                               SeededRandom& shuffle);
std::vector<DepartmentUnlockNotice> collect_department_split_dialogs(SectHost& host,
                                                                     SeededRandom& shuffle);
std::vector<std::string> check_special_hall_unlocks(SectHost& host);

}  // namespace veltmar::sect
