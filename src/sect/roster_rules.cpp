#include "sect/roster_rules.h"

#include <algorithm>
#include <array>

#include "facilities/facility_department_catalog.h"
#include "sect/org_chart_rules.h"
#include "sect/sect_host.h"

namespace veltmar::sect {

namespace {

bool is_vacant(const Value& seat) {
    return seat.as_dict().get_bool("vacant");
}

bool is_filled_seat(const Value& seat) {
    return seat.is_dict() && !seat.as_dict().empty();
}

int64_t registry_of(const Dict& person) {
    return person.get_int("registry_no", 0);
}

bool external_hall_seated(const SectRoster& roster) {
    return roster.external_hall_unlocked && !roster.external_hall_member.empty();
}
bool inner_hall_seated(const SectRoster& roster) {
    return roster.inner_hall_unlocked && !roster.inner_hall_member.empty();
}

// Calls `visit(record, department)` for every seat of the roster in roster order; the
// department is the one the seat belongs to (members get the empty text).
template <class Visit>
void for_each_seat(const SectRoster& roster, Visit&& visit) {
    visit(roster.leader, std::string(LEADER_PEAK));
    for (const Value& guard : roster.leader_guards)
        if (is_filled_seat(guard)) visit(guard.as_dict(), std::string(LEADER_PEAK));
    if (external_hall_seated(roster)) visit(roster.external_hall_member, std::string(OUTER_HALL));
    if (inner_hall_seated(roster)) visit(roster.inner_hall_member, std::string(INNER_HALL));
    for (const auto& [department, leader] : roster.department_leaders)
        if (is_filled_seat(leader)) visit(leader.as_dict(), department);
    for (const Value& member : roster.members)
        if (member.is_dict() && !is_vacant(member)) visit(member.as_dict(), std::string());
    for (const auto& [department, chain] : roster.department_members)
        for (const Value& member : chain.as_array())
            if (member.is_dict() && !is_vacant(member)) visit(member.as_dict(), department);
}

}  // namespace

Array get_roster(const SectRoster& roster) {
    Array out;
    for_each_seat(roster, [&](const Dict& person, const std::string&) { out.push_back(person); });
    return out;
}

int regular_member_count(const SectRoster& roster) {
    int count = 0;
    for (const Value& member : roster.members)
        if (member.is_dict() && !is_vacant(member)) ++count;
    for (const auto& [department, chain] : roster.department_members)
        for (const Value& member : chain.as_array())
            if (member.is_dict() && !is_vacant(member)) ++count;
    return count;
}

int recruited_member_count(const SectRoster& roster) {
    int count = static_cast<int>(roster.state.get_array("expelled_slots").size());
    for (const Value& guard : roster.leader_guards)
        if (is_filled_seat(guard)) ++count;
    if (external_hall_seated(roster)) ++count;
    if (inner_hall_seated(roster)) ++count;
    for (const auto& [department, leader] : roster.department_leaders)
        if (is_filled_seat(leader)) ++count;
    return count + regular_member_count(roster);
}

Dict find_person_by_registry(const SectRoster& roster, int64_t registry_no) {
    Dict found;
    bool done = false;
    for_each_seat(roster, [&](const Dict& person, const std::string&) {
        if (!done && registry_of(person) == registry_no) {
            found = person;
            done = true;
        }
    });
    return found;
}

std::string assigned_department_for_person(const SectRoster& roster, const Dict& person) {
    if (roster.leader == person) return LEADER_PEAK;
    for (const Value& guard : roster.leader_guards)
        if (is_filled_seat(guard) && guard.as_dict() == person) return LEADER_PEAK;
    if (external_hall_seated(roster) && roster.external_hall_member == person) return OUTER_HALL;
    if (inner_hall_seated(roster) && roster.inner_hall_member == person) return INNER_HALL;
    for (const auto& [department, leader] : roster.department_leaders)
        if (is_filled_seat(leader) && leader.as_dict() == person) return department;
    for (const auto& [department, chain] : roster.department_members)
        for (const Value& member : chain.as_array())
            if (member.is_dict() && member.as_dict() == person) return department;
    for (const Value& member : roster.members) {
        if (member.is_dict() && member.as_dict() == person) {
            return first_unlocked_leader_department(roster);
        }
    }
    return std::string();
}

std::string department_from_post(SectRoster& roster, std::string_view post) {
    std::string key(post);
    auto& cache = roster.post_cache.department_from_post;
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    std::string found;
    if (post == LEADER_POST)
        found = LEADER_PEAK;
    else if (post == EXTERNAL_HALL_POST)
        found = OUTER_HALL;
    else if (post == INNER_HALL_POST)
        found = INNER_HALL;
    if (found.empty()) found = department_for_leader_post(roster, post);
    if (found.empty() && post.size() >= 6 && post.substr(post.size() - 6) == "弟子") {
        for (const auto& department : all_org_departments()) {
            if (department_disciple_post(roster, department) == post) {
                found = department;
                break;
            }
        }
    }
    if (found.empty()) {
        static const std::array<std::pair<const char*, const char*>, 5> words{{
            {"长老", "长老殿"},
            {"执事", "事务堂"},
            {"亲传", "传法堂"},
            {"内门", "内务堂"},
            {"护法", "执法堂"},
        }};
        for (const auto& [word, department] : words) {
            if (post.find(word) != std::string_view::npos) {
                found = department;
                break;
            }
        }
    }
    if (found.empty()) found = "藏经阁";
    cache.emplace(key, found);
    return found;
}

std::string person_department(SectRoster& roster, const Dict& person) {
    int64_t registry_no = registry_of(person);
    if (roster.monthly_department_cache_enabled && registry_no > 0) {
        auto it = roster.monthly_person_department_cache.find(registry_no);
        if (it != roster.monthly_person_department_cache.end()) return it->second;
    }
    std::string department = assigned_department_for_person(roster, person);
    if (department.empty()) {
        std::string post = person.get_string("member_post");
        if (roster.leader == person || post == LEADER_POST)
            department = LEADER_PEAK;
        else if (post == EXTERNAL_HALL_POST)
            department = OUTER_HALL;
        else if (post == INNER_HALL_POST)
            department = INNER_HALL;
        else
            department = department_from_post(roster, post);
    }
    if (roster.monthly_department_cache_enabled && registry_no > 0)
        roster.monthly_person_department_cache[registry_no] = department;
    return department;
}

void prepare_monthly_person_department_cache(SectRoster& roster) {
    std::string first_unlocked = first_unlocked_leader_department(roster);
    for_each_seat(roster, [&](const Dict& person, const std::string& seat_department) {
        int64_t registry_no = registry_of(person);
        if (registry_no <= 0) return;
        std::string department = seat_department;
        if (department.empty()) {
            department = first_unlocked.empty()
                             ? department_from_post(roster, person.get_string("member_post"))
                             : first_unlocked;
        }
        roster.monthly_person_department_cache[registry_no] = department;
    });
}

void clear_monthly_person_department_cache(SectRoster& roster) {
    roster.monthly_person_department_cache.clear();
}

void begin_roster_calculation(SectRoster& roster) {
    if (roster.roster_calculation_depth == 0) {
        roster.roster_calculation_members.clear();
        for (const Value& person : get_roster(roster)) {
            Dict record = person.as_dict();
            int64_t registry_no = record.has("registry_no") ? registry_of(record) : -1;
            roster.roster_calculation_members[registry_no].push_back(record);
        }
    }
    ++roster.roster_calculation_depth;
}

void end_roster_calculation(SectRoster& roster) {
    if (roster.roster_calculation_depth <= 0) return;
    if (--roster.roster_calculation_depth == 0) roster.roster_calculation_members.clear();
}

RosterCalculationScope::RosterCalculationScope(SectRoster& roster) : roster_(roster) {
    begin_roster_calculation(roster_);
}

RosterCalculationScope::RosterCalculationScope(SectHost& host, bool monthly)
    : RosterCalculationScope(host.roster()) {
    if (!monthly) return;
    monthly_host_ = &host;
    roster_.monthly_department_cache_enabled = true;
    clear_monthly_person_department_cache(roster_);
    host.set_monthly_people_caches_enabled(true);
    prepare_monthly_person_department_cache(roster_);
}

RosterCalculationScope::~RosterCalculationScope() {
    if (monthly_host_) {
        roster_.monthly_department_cache_enabled = false;
        clear_monthly_person_department_cache(roster_);
        monthly_host_->set_monthly_people_caches_enabled(false);
    }
    end_roster_calculation(roster_);
}

bool roster_contains_in_scope(const SectRoster& roster, const Dict& person) {
    int64_t registry_no = person.has("registry_no") ? registry_of(person) : -1;
    auto it = roster.roster_calculation_members.find(registry_no);
    if (it == roster.roster_calculation_members.end()) return false;
    for (const Value& record : it->second)
        if (record.as_dict().same(person)) return true;
    return false;
}

Dict jianghu_level_counts(const SectRoster& roster) {
    std::array<int64_t, 8> counts{};
    for (const Value& person : get_roster(roster)) {
        Dict record = person.as_dict();
        if (record.get_bool("deceased")) continue;
        int64_t level = std::clamp<int64_t>(record.get_int("jianghu_level_index", 0), 0, 7);
        ++counts[static_cast<size_t>(level)];
    }
    Dict out;
    for (size_t i = 0; i < counts.size(); ++i) out.set(std::to_string(i), counts[i]);
    return out;
}

Array sect_chronicle_entries(const std::function<int64_t(std::string_view)>& metric) {
    static const std::array<std::pair<const char*, const char*>, 8> rows{{
        {"寻缘次数", "xunyuan_choices"},
        {"秘境探索次数", "xuhai_explorations"},
        {"成功撤离秘境", "xuhai_extractions"},
        {"宗门挑战获胜", "sect_challenges"},
        {"累计招纳门人", "recruits"},
        {"灵产升级次数", "spirit_product_upgrades"},
        {"阵法升级次数", "formation_upgrades"},
        {"坊市购买次数", "market_purchases"},
    }};
    Array out;
    for (const auto& [label, key] : rows) {
        std::string unit = std::string_view(key) == "recruits" ? "人" : "次";
        out.push_back(Dict{{"label", label}, {"value", std::to_string(metric(key)) + unit}});
    }
    return out;
}

std::string facility_desc(std::string_view department, std::string_view facility_name) {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> phrases = {
        {"掌门峰", {"统御中枢", "镇压气运", "传令诸峰", "议定宗策", "护持山门"}},
        {"执法堂", {"校验宗规", "巡照山门", "审断过失", "封存戒册", "悬镜明律"}},
        {"传法堂", {"启蒙新徒", "讲演心法", "试炼剑招", "参悟吐纳", "推演阵理"}},
        {"事务堂", {"调拨庶务", "分派差遣", "核定功德", "收录名册", "筹办供给"}},
        {"外务堂", {"接引来客", "整备行装", "联络商盟", "放飞灵讯", "听风探讯"}},
        {"内务堂", {"调养身息", "分配丹膳", "修补法衣", "清整洞府", "熬制汤药"}},
        {"藏经阁", {"收录残卷", "校勘旧典", "封存秘本", "点检经架", "拓印法页"}},
        {"长老殿", {"会商大道", "护持道统", "指点瓶颈", "推演宗策", "坐镇殿堂"}},
    };
    std::string phrase = "聚灵助修";
    for (const auto& [hall, list] : phrases) {
        if (department != hall) continue;
        const auto& names = facilities::facility_names_by_department(department);
        size_t at = 0;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == facility_name) at = i;
        phrase = list[std::min(at, list.size() - 1)];
    }
    return std::string(facility_name) + phrase + "。";
}

namespace {

Array records_only(const Value& list) {
    Array out;
    for (const Value& entry : list.as_array())
        if (entry.is_dict()) out.push_back(entry.duplicate(true));
    return out;
}

}  // namespace

void load_roster_containers(SectRoster& roster, const Dict& payload) {
    roster.leader = payload.get_dict("leader").duplicate(true);
    roster.members = records_only(payload.get("members"));
    roster.department_members = payload.get_dict("department_members").duplicate(true);
    roster.department_leaders = payload.get_dict("department_leaders").duplicate(true);
    roster.external_hall_unlocked = payload.get_bool("external_hall_unlocked", false);
    roster.external_hall_member = payload.get_dict("external_hall_member").duplicate(true);
    roster.external_hall_prompt_shown =
        payload.get_bool("external_hall_prompt_shown", roster.external_hall_unlocked);
    roster.external_hall_prompt_pending = false;
    roster.inner_hall_unlocked = payload.get_bool("inner_hall_unlocked", false);
    roster.inner_hall_member = payload.get_dict("inner_hall_member").duplicate(true);
    roster.inner_hall_prompt_shown =
        payload.get_bool("inner_hall_prompt_shown", roster.inner_hall_unlocked);
    roster.inner_hall_prompt_pending = false;
    roster.leader_guards = records_only(payload.get("leader_guards"));
}

void store_roster_containers(const SectRoster& roster, Dict& payload, bool deep) {
    auto put = [&](const char* key, const Value& v) {
        payload.set(key, deep ? v.duplicate(true) : v);
    };
    put("leader", roster.leader);
    put("members", roster.members);
    put("department_members", roster.department_members);
    put("department_leaders", roster.department_leaders);
    put("external_hall_unlocked", roster.external_hall_unlocked);
    put("external_hall_member", roster.external_hall_member);
    put("external_hall_prompt_shown", roster.external_hall_prompt_shown);
    put("inner_hall_unlocked", roster.inner_hall_unlocked);
    put("inner_hall_member", roster.inner_hall_member);
    put("inner_hall_prompt_shown", roster.inner_hall_prompt_shown);
    put("leader_guards", roster.leader_guards);
}

}  // namespace veltmar::sect
