#include "sect/department_hall_catalog.h"

#include <algorithm>
#include <array>
#include <utility>

namespace veltmar::sect {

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
        for (const HallRow& row : HALLS) out.emplace_back(row.name);
        return out;
    }();
    return names;
}

bool is_facility_department(std::string_view department) {
    return find_hall(department) != nullptr;
}

int facility_department_required_members(std::string_view department) {
    const HallRow* row = find_hall(department);
    return row ? row->required_members : 1;
}

std::string department_to_id(std::string_view department) {
    const HallRow* row = find_hall(department);
    return row ? row->id : "facility";
}

const std::vector<std::string>& facility_names_by_department(std::string_view department) {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> names = {
        {"掌门峰", {"宗主大殿", "问道静室", "护山阵台", "传令云台", "祖师祠"}},
        {"执法堂", {"明律殿", "巡山司", "问罪台", "戒册阁", "悔过崖"}},
        {"传法堂", {"启蒙斋", "讲法台", "演武场", "悟道室", "传薪阁"}},
        {"事务堂", {"执事院", "功德阁", "差遣房", "名册室", "庶务库"}},
        {"外务堂", {"迎客亭", "会盟厅", "商路驿", "灵讯台", "暗桩司"}},
        {"内务堂", {"丹膳房", "法衣坊", "静修院", "香药圃", "内库"}},
        {"藏经阁", {"典藏楼", "秘法阁", "抄经院", "悟道台", "封禁室"}},
        {"长老殿", {"议道院", "护宗院", "供奉堂", "闭关洞", "太上阁"}},
    };
    static const std::vector<std::string> none;
    for (const auto& [hall, list] : names)
        if (department == hall) return list;
    return none;
}

}  // namespace veltmar::sect
