#pragma once

// The fixed tree of halls under the sect leader: its tables, titles, leader seats,
// member chains, splits and prompt flags. Every org-chart feature asks these; none keeps
// its own copy of the tree.

#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "sect/sect_roster.h"

namespace veltmar::sect {

inline constexpr int DEPARTMENT_SPLIT_THRESHOLD = 6;
inline constexpr int TERMINAL_DEPARTMENT_CAPACITY = 6;
inline constexpr const char* LEADER_POST = "掌门";
inline constexpr const char* EXTERNAL_HALL_POST = "外务堂执事";
inline constexpr const char* INNER_HALL_POST = "内务堂执事";
inline constexpr const char* LEADER_GUARD_POST = "宗门亲传";
inline constexpr const char* LEGACY_LEADER_GUARD_POST = "掌门护法";
inline constexpr const char* OUTER_HALL = "外务堂";
inline constexpr const char* INNER_HALL = "内务堂";
inline constexpr const char* LEADER_PEAK = "掌门峰";

const std::vector<std::string>& org_root_departments();
const std::vector<std::string>& member_posts();
// The fixed titles of root halls; empty when a hall has none.
std::string department_leader_posts_entry(std::string_view department);

// Tree operations (the empty text means none).
const std::vector<std::string>& department_children(std::string_view department);
std::string department_parent(std::string_view department);
// The same, as a view of the org chart's own text (it lives as long as the program).
std::string_view department_parent_view(std::string_view department);
int department_depth(std::string_view department);
std::string facility_root_department(std::string_view department);
const std::vector<std::string>& all_org_departments();
void append_org_department(std::vector<std::string>& out, const std::string& department);
const std::vector<std::string>& sorted_facility_departments();

// Names and titles.
std::string department_display_name(std::string_view department);
std::string department_team_suffix(std::string_view department);
std::string department_disciple_post(SectRoster& roster, std::string_view department);
std::string department_leader_title(std::string_view department);
std::string department_leader_post(SectRoster& roster, std::string_view department);
std::string department_for_leader_post(SectRoster& roster, std::string_view post);
// The same answer without a copy: the roster's kept last answer, valid until the next question.
const std::string& leader_post_department(SectRoster& roster, std::string_view post);
bool is_leader_guard_post(std::string_view post);
int post_rank(SectRoster& roster, std::string_view post);
std::string next_member_post(const SectRoster& roster);
void invalidate_department_post_cache(SectRoster& roster);

// Leader seats.
bool department_leader_unlocked(const SectRoster& roster, std::string_view department);
Dict department_leader_member(const SectRoster& roster, std::string_view department);
void set_department_leader_member(SectRoster& roster, std::string_view department, Dict person);
std::vector<std::string> unlocked_leader_departments(const SectRoster& roster);
std::string first_unlocked_leader_department(const SectRoster& roster);
// The same, with the sect's `recruited_member_count` already known.
std::string first_unlocked_leader_department(const SectRoster& roster, int recruited);

// Member chains and splits.
Array department_member_chain(SectRoster& roster, std::string_view department);
int filled_department_member_count(SectRoster& roster, std::string_view department);
bool department_has_split(const SectRoster& roster, std::string_view department);
bool can_department_split(const SectRoster& roster, std::string_view department);
void mark_department_split(SectRoster& roster, std::string_view department);
int department_recruit_capacity(const SectRoster& roster, std::string_view department);
bool department_chain_full(SectRoster& roster, std::string_view department);

// Prompt flags.
std::string department_prompt_key(std::string_view department);
bool is_department_prompt_pending(const SectRoster& roster, std::string_view department);
bool is_department_prompt_shown(const SectRoster& roster, std::string_view department);
void mark_department_prompt_pending(SectRoster& roster, std::string_view department);
void clear_department_prompt_pending(SectRoster& roster, std::string_view department);
void mark_department_prompt_shown(SectRoster& roster, std::string_view department);

}  // namespace veltmar::sect
