/*
 * Decides when departments divide and when halls open, and carries the change into the roster and
 * game state. read_split_plan() checks the packaged plan, which is kept once behind two accessors;
 * the split check itself goes by the roster and does not read that plan.
 * collect_department_split_dialogs() runs the check over the departments, and a split renews
 * leader titles, deals members out to the children, marks prompts and raises the sect's power.
 * check_special_hall_unlocks() announces an opened hall once, guarded by a flag in the state.
 */
#include "sect/department_split_rules.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/packaged_data.h"

#include "sect/department_hall_catalog.h"
#include "sect/org_chart_rules.h"

namespace veltmar::sect {

namespace {

// Does nothing for a department without a leader. The title is worked out from the roster as it
// stands, so a split must be marked before this runs. It goes under both keys so they agree, and
// stats are rebuilt only for a record that has a gender.
void promote_leader(SectHost& host, const std::string& department) {
    Dict leader = department_leader_member(host.roster(), department);
    if (leader.empty()) return;
    std::string post = department_leader_post(host.roster(), department);
    leader.set("member_post", post);
    leader.set("post", post);
    if (leader.has("gender")) host.rebuild_person_stats(leader);
}

}  // namespace

SplitPlanTable read_split_plan(const Value& data) {
    SplitPlanTable out;
    std::string& error = out.error;
    const Dict top = data.as_dict();
    const Value* order = top.find("recruit_root_order");
    if (!order || !order->is_array() || order->as_array().empty())
        error = "no \"recruit_root_order\" list";
    // With an error set the loop runs over an empty Array, so `order`, which may be null, is not
    // touched.
    for (const Value& v : error.empty() ? order->as_array() : Array()) {
        const std::string root = v.as_string();
        const auto& roots = org_root_departments();
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) {
            error = "\"recruit_root_order\" names " + (root.empty() ? "no hall" : root) +
                    ", which is not a root hall";
            break;
        }
        out.recruit_root_order.push_back(root);
    }
    const Value* rows = top.find("split_plan");
    if (error.empty() && (!rows || !rows->is_array() || rows->as_array().empty()))
        error = "no \"split_plan\" rows";
    std::set<std::string, std::less<>> seen;
    // Starting from 0 makes the first count at least 1, and each later one must exceed the row
    // before: counts 10, 20, 20 fail at "row 3".
    int64_t last = 0;
    for (const Value& v : error.empty() ? rows->as_array() : Array()) {
        const std::string where = "row " + std::to_string(out.plan.size() + 1);
        const Dict r = v.as_dict();
        const Value* count = r.find("member_count");
        const std::string department = r.get_string("department");
        if (!count || !count->is_int() || count->as_int() <= last) {
            error = where + " \"member_count\" is not a whole number above the row before";
        } else if (department_children(department).empty()) {
            error = where + " names " + (department.empty() ? "no department" : department) +
                    ", which has nothing to split into";
        } else if (!seen.insert(department).second) {
            error = where + " splits " + department + " a second time";
        }
        if (!error.empty()) break;
        last = count->as_int();
        out.plan.push_back({static_cast<int>(last), department});
    }
    if (!error.empty()) {
        out.plan.clear();
        out.recruit_root_order.clear();
    }
    return out;
}

namespace {

const SplitPlanTable& split_plan_table() {
    static const SplitPlanTable table = [] {
        SplitPlanTable t = read_split_plan(platform::packaged_data_table(SPLIT_PLAN_TABLE_PATH));
        if (!t.error.empty())
            std::fprintf(stderr, "department splits: %s is malformed: %s\n", SPLIT_PLAN_TABLE_PATH,
                         t.error.c_str());
        return t;
    }();
    return table;
}

}  // namespace

const std::vector<DepartmentSplitPlanRow>& fixed_department_split_plan() {
    return split_plan_table().plan;
}

const std::vector<std::string>& fixed_recruit_root_order() {
    return split_plan_table().recruit_root_order;
}

// Returns the children's names, or an empty list when the department may not split or has fewer
// filled members than DEPARTMENT_SPLIT_THRESHOLD; reaching the threshold exactly is enough.
std::vector<std::string> check_department_split_after_recruit(SectHost& host,
                                                              std::string_view department,
                                                              SeededRandom& shuffle) {
    SectRoster& roster = host.roster();
    if (department.empty() || !can_department_split(roster, department)) return {};
    if (filled_department_member_count(roster, department) < DEPARTMENT_SPLIT_THRESHOLD) return {};
    std::string name(department);
    mark_department_split(roster, name);
    promote_leader(host, name);
    // Climbs from parent to parent until an empty name ends the walk, so the leaders above get a
    // fresh title as well.
    for (std::string ancestor = department_parent(name); !ancestor.empty();
         ancestor = department_parent(ancestor))
        promote_leader(host, ancestor);
    const std::vector<std::string>& children = department_children(name);
    distribute_department_members_to_children(host, name, children, shuffle);
    for (const auto& child : children) mark_department_prompt_pending(roster, child);
    // The gain counts per child: three children add 3 * 10 = 30.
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
    // Vacant seats and entries that are not records are left behind. The people are gathered here
    // before the chain is cleared, so clearing it loses nobody.
    Array people;
    for (const Value& seat : chain)
        if (seat.is_dict() && !seat.as_dict().get_bool("vacant")) people.push_back(seat);
    shuffle.shuffle(people);
    chain.clear();
    // Deals people out in turn, so the children's shares differ by at most one: seven people over
    // three children give 3, 2 and 2. The early return on empty `children` also keeps the modulo
    // from dividing by zero.
    for (size_t i = 0; i < people.size(); ++i) {
        const std::string& child = children[i % children.size()];
        Dict person = people.get_dict(static_cast<int64_t>(i));
        std::string post = department_disciple_post(roster, child);
        person.set("member_post", post);
        person.set("post", post);
        department_member_chain(roster, child).push_back(person);
    }
    // A child without an entry gets an empty one; a leader already set is kept.
    for (const auto& child : children)
        if (!roster.department_leaders.has(child)) roster.department_leaders.set(child, Dict());
}

std::vector<DepartmentUnlockNotice> collect_department_split_dialogs(SectHost& host,
                                                                     SeededRandom& shuffle) {
    std::vector<DepartmentUnlockNotice> notices;
    // A child listed after its parent is checked in this same pass with the members it just
    // received, so one call can report both splits. They share one `shuffle`, so the list order
    // also decides the random draws.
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
        // The key is built from the hall's id, so "outer" gives department_unlocked_outer;
        // changing an id in the table would make an already announced hall count as new.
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
