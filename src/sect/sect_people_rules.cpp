#include "sect/sect_people_rules.h"

#include <utility>

#include "people/cultivation_rules.h"
#include "people/income_rules.h"
#include "people/lifespan_rules.h"
#include "people/person_rules.h"
#include "people/person_view_rules.h"
#include "people/stat_row_rules.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"

namespace veltmar::sect {

Array SectPeopleHost::roster() {
    return get_roster(roster_);
}

std::string SectPeopleHost::person_department(const Dict& person) {
    return sect::person_department(roster_, person);
}

std::string SectPeopleHost::department_parent(const std::string& department) {
    if (!has_last_parent_ || department != last_parent_asked_) {
        // Copied into the kept texts' room: no new text per department asked.
        last_parent_.assign(sect::department_parent_view(department));
        last_parent_asked_.assign(department);
        has_last_parent_ = true;
    }
    return last_parent_;
}

Dict SectPeopleHost::department_leader_member(const std::string& department) {
    std::optional<Dict> held;
    if (const Dict* seat = department_leader_seat(department, held)) return *seat;
    // A post nobody holds answers with one kept empty record rather than a new one per
    // question (the people rules ask twice per person and month, and only read it); one
    // written into since is replaced.
    if (!no_leader_.empty()) no_leader_ = Dict();
    return no_leader_;
}

const Dict* SectPeopleHost::department_leader_seat(const std::string& department,
                                                   std::optional<Dict>& /*held*/) {
    // The two halls' seats are the roster's own records, which may be replaced without a
    // change count to tell: read from the roster every time.
    constexpr std::string_view outer_hall = OUTER_HALL, inner_hall = INNER_HALL;
    if (department == outer_hall) return &roster_.external_hall_member;
    if (department == inner_hall) return &roster_.inner_hall_member;
    // Of the leaders' table, the last department asked, while the table is the one it was found in
    // (held, so no other takes its place) at the same change count: a hall's people ask for their
    // leader one after another, and a changed table may have moved its entries.
    const Dict& leaders = roster_.department_leaders;
    if (kept_seat_ && kept_seat_leaders_.same(leaders) &&
        kept_seat_leaders_version_ == leaders.version() && kept_seat_department_ == department)
        return kept_seat_;
    const Value* seat = leaders.find(department);
    kept_seat_ = seat ? seat->if_dict() : nullptr;
    if (kept_seat_) {
        kept_seat_leaders_ = leaders;
        kept_seat_leaders_version_ = leaders.version();
        kept_seat_department_.assign(department);
    }
    return kept_seat_;
}

std::string SectPeopleHost::department_for_leader_post(const std::string& post) {
    return sect::department_for_leader_post(roster_, post);
}

bool SectPeopleHost::is_department_leader_post(std::string_view post) {
    // The roster's kept answer read in place, without a copy of the post or the answer.
    return !sect::leader_post_department(roster_, post).empty();
}

void SectPeopleHost::increment_task_metric(std::string_view metric, int64_t amount) {
    add_state_task_metric(roster_.state, metric, amount);
}

int64_t PeopleSectHost::effective_martial_points(const Dict& person, bool include_blessing) {
    return people::effective_martial_points(person, &people_, include_blessing);
}

int64_t PeopleSectHost::settled_facility_exp(const Dict& person) {
    return people::settled_facility_exp(person, &people_);
}

SectHost::PersonPay PeopleSectHost::monthly_pay(const Dict& person) {
    const people::MonthlyPay pay = people::monthly_pay(person, &people_);
    return PersonPay{pay.points, pay.exp};
}

void PeopleSectHost::apply_monthly_cultivation(Dict person, int64_t amount) {
    people::apply_monthly_cultivation(std::move(person), amount, &people_);
}

void PeopleSectHost::update_person_jianghu_level(Dict person) {
    people::update_person_jianghu_level(std::move(person), &people_);
}

int64_t PeopleSectHost::yearly_stipend_for_person(Dict person) {
    return people::yearly_stipend_for_person(person, &people_);
}

int64_t PeopleSectHost::effective_lifespan_years(const Dict& person) {
    return people::effective_lifespan(person, &people_);
}

void PeopleSectHost::age_person_one_month(Dict person) {
    people::age_person_one_month(std::move(person), &people_);
}

bool PeopleSectHost::person_age_plain(const Dict& person, int64_t& months) {
    // The view mirrors the record's own entries: its stored months and years are the record's.
    people::PersonViewMemo* memo = people::monthly_person_view(person, &people_, false);
    if (!memo) return SectHost::person_age_plain(person, months);
    const people::PersonView& v = memo->view;
    months = v.age_months;
    return v.months_stored_int && v.age_stored_int && v.age_stored == months / 12;
}

bool PeopleSectHost::person_lifespan_expired(const Dict& person) {
    // The view mirrors the record's own entries: the marker and the age read the same.
    people::PersonViewMemo* memo = people::monthly_person_view(person, &people_, false);
    if (!memo) return SectHost::person_lifespan_expired(person);
    if (people::same_person_identity(person, roster_.leader) || memo->view.deceased) return false;
    return memo->view.age_months >= effective_lifespan_years(person) * 12;
}

bool PeopleSectHost::person_seat_known(const Dict& person, int64_t registry_no) {
    // The view the people rules used last, when it is this record's and still current for
    // the record's own entries: the rules that write a person keep its view in step.
    const people::PeopleCaches& caches = people_.caches();
    if (registry_no <= 0 || !caches.monthly_department_cache_enabled || !caches.last_view ||
        caches.last_view_identity != person.identity())
        return false;
    const people::PersonViewMemo& memo = *caches.last_view;
    return memo.holds(person, false) && !memo.view.empty && !memo.view.vacant &&
           memo.view.registry_no == registry_no;
}

int PeopleSectHost::current_small_level(const Dict& person) {
    return people::current_small_level(person);
}

void PeopleSectHost::rebuild_person_stats(Dict person) {
    bool is_leader = people::same_person_identity(person, roster_.leader);
    person.set("stats", is_leader ? people::build_leader_stats(person, &people_)
                                  : people::build_recruit_stats(person, &people_));
}

void PeopleSectHost::set_monthly_people_caches_enabled(bool enabled) {
    people::PeopleCaches& caches = people_.caches();
    caches.monthly_department_cache_enabled = enabled;
    caches.clear_monthly();
}

}  // namespace veltmar::sect
