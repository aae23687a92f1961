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

struct DepartmentSplitPlanRow {
    int member_count;
    const char* department;
};
const std::vector<DepartmentSplitPlanRow>& fixed_department_split_plan();
const std::vector<std::string>& fixed_recruit_root_order();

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
