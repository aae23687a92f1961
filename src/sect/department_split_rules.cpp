#include "sect/department_split_rules.h"

#include "sect/department_hall_catalog.h"
#include "sect/org_chart_rules.h"

namespace veltmar::sect {

namespace {

void promote_leader(SectHost& host, const std::string& department) {
    Dict leader = department_leader_member(host.roster(), department);
    if (leader.empty()) return;
    std::string post = department_leader_post(host.roster(), department);
    leader.set("member_post", post);
    leader.set("post", post);
    if (leader.has("gender")) host.rebuild_person_stats(leader);
}

}  // namespace

const std::vector<DepartmentSplitPlanRow>& fixed_department_split_plan() {
    static const std::vector<DepartmentSplitPlanRow> plan = {
        {7, "外务堂"},   {16, "山门院"},  {22, "游历堂"},  {28, "探路台"},  {34, "执法堂"},
        {41, "戒律院"},  {48, "巡山台"},  {53, "山门哨"},  {59, "传法堂"},  {66, "授道院"},
        {72, "心法阁"},  {79, "演武场"},  {85, "事务堂"},  {92, "执事院"},  {98, "任务堂"},
        {103, "悬榜台"}, {109, "内务堂"}, {116, "庶务院"}, {123, "百工坊"}, {129, "采办堂"},
        {135, "藏经阁"}, {142, "典藏楼"}, {148, "秘法阁"}, {154, "传抄院"}, {160, "长老殿"},
        {167, "议道院"}, {173, "护宗院"}, {178, "镇山阁"},
    };
    return plan;
}

const std::vector<std::string>& fixed_recruit_root_order() {
    static const std::vector<std::string> order = {"外务堂", "执法堂", "传法堂", "事务堂",
                                                   "内务堂", "藏经阁", "长老殿"};
    return order;
}

std::vector<std::string> check_department_split_after_recruit(SectHost& host,
                                                              std::string_view department,
                                                              SeededRandom& shuffle) {
    SectRoster& roster = host.roster();
    if (department.empty() || !can_department_split(roster, department)) return {};
    if (filled_department_member_count(roster, department) < DEPARTMENT_SPLIT_THRESHOLD) return {};
    std::string name(department);
    mark_department_split(roster, name);
    promote_leader(host, name);
    for (std::string ancestor = department_parent(name); !ancestor.empty();
         ancestor = department_parent(ancestor))
        promote_leader(host, ancestor);
    const std::vector<std::string>& children = department_children(name);
    distribute_department_members_to_children(host, name, children, shuffle);
    for (const auto& child : children) mark_department_prompt_pending(roster, child);
    host.state().set("sect_power",
                     host.state().get_int("sect_power") +
                         DEPARTMENT_SPLIT_POWER_GAIN * static_cast<int64_t>(children.size()));
    return children;
}

void distribute_department_members_to_children(SectHost& host, std::string_view department,
                                               const std::vector<std::string>& children,
                                               SeededRandom& shuffle) {
    SectRoster& roster = host.roster();
    if (children.empty()) return;
    Array chain = department_member_chain(roster, department);
    if (chain.empty()) return;
    Array people;
    for (const Value& seat : chain)
        if (seat.is_dict() && !seat.as_dict().get_bool("vacant")) people.push_back(seat);
    shuffle.shuffle(people);
    chain.clear();
    for (size_t i = 0; i < people.size(); ++i) {
        const std::string& child = children[i % children.size()];
        Dict person = people.get_dict(static_cast<int64_t>(i));
        std::string post = department_disciple_post(roster, child);
        person.set("member_post", post);
        person.set("post", post);
        department_member_chain(roster, child).push_back(person);
    }
    for (const auto& child : children)
        if (!roster.department_leaders.has(child)) roster.department_leaders.set(child, Dict());
}

std::vector<DepartmentUnlockNotice> collect_department_split_dialogs(SectHost& host,
                                                                     SeededRandom& shuffle) {
    std::vector<DepartmentUnlockNotice> notices;
    for (const auto& department : all_org_departments()) {
        std::vector<std::string> children =
            check_department_split_after_recruit(host, department, shuffle);
        if (!children.empty()) notices.push_back({children, department});
    }
    return notices;
}

std::vector<std::string> check_special_hall_unlocks(SectHost& host) {
    SectRoster& roster = host.roster();
    std::vector<std::string> announced;
    for (const auto& hall : sorted_facility_departments()) {
        if (!department_leader_unlocked(roster, hall)) continue;
        std::string flag = "department_unlocked_" + department_to_id(hall);
        if (host.state().get_bool(flag)) continue;
        host.state().set(flag, true);
        mark_department_prompt_pending(roster, hall);
        if (hall == OUTER_HALL) roster.external_hall_unlocked = true;
        if (hall == INNER_HALL) roster.inner_hall_unlocked = true;
        announced.push_back(hall);
    }
    return announced;
}

}  // namespace veltmar::sect
