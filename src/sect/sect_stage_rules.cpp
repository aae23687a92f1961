/*
 * Turns the stored level and star into one stage number and answers from it what the next climb
 * needs, what it pays and how many people the sect may hold. A stage is level * 5 + star - 1, and
 * the tables are read by splitting it again. A climb runs through sect_upgrade_block_reason, which
 * tests power, members and seal for the stage above the current one; apply_sect_upgrade changes
 * the state only when that gives no reason. Power and seals are thresholds: a climb spends
 * neither.
 */
#include "sect/sect_stage_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/int_math.h"
#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"
#include "ui/promotion_seal_catalog.h"

namespace veltmar::sect {

namespace {

// One row per level and one column per star, so stage 7 (level 1, star 3) needs 110. The values
// are totals to have reached, not steps to add up.
constexpr std::array<std::array<int, 5>, 11> POWER_REQUIREMENTS{{
    {0, 20, 40, 50, 60},
    {70, 80, 110, 160, 180},
    {200, 230, 260, 310, 330},
    {360, 420, 470, 540, 570},
    {630, 680, 760, 810, 870},
    {950, 1010, 1100, 1190, 1230},
    {1310, 1390, 1500, 1590, 1670},
    {1760, 1870, 1950, 2050, 2130},
    {2220, 2290, 2360, 2430, 2480},
    {2590, 2650, 2690, 2750, 2810},
    {2930, 2960, 3000, 3040, 3090},
}};

constexpr std::array<std::array<int, 5>, 11> TOTAL_CAPACITY{{
    {5, 6, 7, 8, 9},
    {11, 13, 15, 17, 19},
    {22, 25, 28, 31, 34},
    {38, 42, 46, 50, 54},
    {59, 64, 69, 74, 79},
    {85, 91, 97, 103, 109},
    {116, 123, 130, 137, 144},
    {152, 160, 168, 176, 184},
    {193, 202, 211, 220, 229},
    {237, 245, 253, 261, 269},
    {271, 273, 275, 277, 279},
}};

// Rows stand for levels 8 to 10, hence the `level - 8` where it is read.
constexpr std::array<std::array<int, 5>, 3> HIGH_REALM_MEMBER_REQUIREMENTS{{
    {1, 2, 3, 4, 5},
    {5, 6, 7, 8, 9},
    {9, 10, 12, 14, 16},
}};

// Indexed by the sect's level, 1 to 7; the first entry keeps the numbering aligned, since level 0
// writes its label by itself.
constexpr const char* REALM_NAMES[] = {"炼气", "筑基", "结丹", "元婴",
                                       "化神", "炼虚", "合体", "大乘"};
constexpr const char* PHASE_NAMES[] = {"前期", "中期", "后期"};
constexpr const char* CHINESE_DIGITS[] = {"一", "二", "三", "四", "五",
                                          "六", "七", "八", "九", "十"};

int clamp_stage(int stage) {
    return std::clamp(stage, 0, SECT_MAX_STAGE);
}

// Clamping first keeps both indexes inside the table: stage -3 reads the first cell, stage 60 the
// last.
int table_at(const std::array<std::array<int, 5>, 11>& table, int stage) {
    stage = clamp_stage(stage);
    return table[static_cast<size_t>(stage / 5)][static_cast<size_t>(stage % 5)];
}

}  // namespace

// Indexed by level; set_sect_stage reads it with 0 to 10, so the list must keep eleven names.
const std::vector<std::string>& sect_levels() {
    static const std::vector<std::string> names = {"初立宗门", "灵脉初稳", "山门初开", "弟子渐众",
                                                   "一方小宗", "声名渐起", "名动一域", "玄门大宗",
                                                   "仙门望宗", "修真重宗", "万象仙宗"};
    return names;
}

// A state without the two fields gives 0 * 5 + 1 - 1 = 0, the lowest stage. The clamp works on the
// 64-bit value, before the cast to int could cut it.
int sect_stage(const Dict& state) {
    int64_t stage = state.get_int("sect_level_index", 0) * 5 + state.get_int("sect_star", 1) - 1;
    return static_cast<int>(std::clamp<int64_t>(stage, 0, SECT_MAX_STAGE));
}

// The inverse of sect_stage: 54 becomes level 10, star 5. The rank name is stored beside the
// numbers, so a stage change made elsewhere would leave it stale.
void set_sect_stage(Dict& state, int stage) {
    stage = clamp_stage(stage);
    int level = std::clamp(stage / 5, 0, 10);
    state.set("sect_level_index", level);
    state.set("sect_star", std::clamp(stage % 5 + 1, 1, 5));
    state.set("rank", sect_levels()[static_cast<size_t>(level)]);
}

int sect_power_required_for_stage(int stage) {
    return table_at(POWER_REQUIREMENTS, stage);
}

// At the top stage this stays at that stage's own requirement, 3090.
int sect_next_power_required(const Dict& state) {
    return sect_power_required_for_stage(std::min(sect_stage(state) + 1, SECT_MAX_STAGE));
}

std::string sect_power_progress_text(const Dict& state) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld/%d", static_cast<long long>(state.get_int("sect_power")),
                  sect_next_power_required(state));
    return buf;
}

int sect_stage_total_capacity(int stage) {
    return table_at(TOTAL_CAPACITY, stage);
}

// Only the first star of a new level asks for a seal: stage 5 asks for level 1's, stage 6 for
// none. Stage 0 is a multiple of 5 too and is ruled out separately.
std::string required_sect_promotion_credential_for_stage(int stage) {
    if (stage <= 0 || stage % 5 != 0) return std::string();
    return ui::promotion_seal_for_level(stage / 5);
}

std::string next_sect_promotion_credential(const Dict& state) {
    return required_sect_promotion_credential_for_stage(sect_stage(state) + 1);
}

// Puts an empty list in the state when the field is missing or is not an array.
Array ensure_sect_promotion_credentials(Dict& state) {
    Value* owned = state.find("promotion_credentials");
    if (owned && owned->is_array()) return owned->as_array();
    Array fresh;
    state.set("promotion_credentials", fresh);
    return fresh;
}

// An empty id means the stage asks for no seal, so it counts as owned; sect_upgrade_block_reason
// relies on this for most stages.
bool has_sect_promotion_credential(const Dict& state, const std::string& seal_id) {
    if (seal_id.empty()) return true;
    return state.get_array("promotion_credentials").has(seal_id);
}

// True only when the seal is newly added; an empty or already owned id changes nothing in the
// list. The list is not set back into the state, so this depends on the returned Array sharing its
// storage with the stored one.
bool grant_sect_promotion_credential(Dict& state, const std::string& seal_id) {
    if (seal_id.empty()) return false;
    Array owned = ensure_sect_promotion_credentials(state);
    if (owned.has(seal_id)) return false;
    owned.push_back(seal_id);
    return true;
}

std::string sect_promotion_credential_name(const std::string& seal_id) {
    return ui::promotion_seal_name(seal_id);
}

Dict sect_stage_member_requirement(int stage) {
    if (stage < 1 || stage > SECT_MAX_STAGE) return Dict();
    int level = stage / 5;
    int star = stage % 5 + 1;
    if (level == 0) {
        // Stage 0 has returned already, so star is at least 2 here and `star - 2` starts at 0. The
        // digit names start at one, so step 2 is labelled 三层.
        static constexpr int steps[] = {2, 5, 8, 8};  // stars 2..5
        int step = steps[star - 2];
        return Dict{{"small_level", step},
                    {"count", 1},
                    {"label", std::string("炼气") + CHINESE_DIGITS[step] + "层"}};
    }
    if (level <= 7) {
        // Stars 1 and 2 ask for the early phase, 3 for the middle, 4 and 5 for the late one. Each
        // realm spans 30 steps: stage 7 (level 1, star 3) gives 9 + 0 + 10 = 19, 筑基中期.
        int phase = star <= 2 ? 0 : (star == 3 ? 1 : 2);
        int step = 9 + (level - 1) * 30 + phase * 10;
        return Dict{{"small_level", step},
                    {"count", 1},
                    {"label", std::string(REALM_NAMES[level]) + PHASE_NAMES[phase]}};
    }
    // The step stays at 209, which level 7 reached with 9 + 180 + 20; from here on only the head
    // count grows, from 1 at stage 40 to 16 at stage 54.
    int count = HIGH_REALM_MEMBER_REQUIREMENTS[static_cast<size_t>(level - 8)]
                                              [static_cast<size_t>(star - 1)];
    return Dict{{"small_level", 209}, {"count", count}, {"label", "大乘后期"}};
}

// Halves round up and negative results become 0: 25 gives floor(2.5 + 0.5) * 10 = 30.
int round_sect_reward_to_ten(double value) {
    return std::max(0, static_cast<int>(std::floor(value / 10.0 + 0.5)) * 10);
}

// A new level pays 10, 200 and 100; any other star pays 5, 50 and 30, the last being 25 rounded.
Dict sect_upgrade_reward_amounts(int target_stage) {
    bool new_level = target_stage > 0 && target_stage % 5 == 0;
    double multiplier = new_level ? 2.0 : 0.5;
    return Dict{{"recruit_jade", new_level ? 10 : 5},
                {"aptitude_jade", round_sect_reward_to_ten(100 * multiplier)},
                {"formation_stone", round_sect_reward_to_ten(50 * multiplier)}};
}

int sect_members_at_or_above(SectHost& host, int small_level) {
    int count = 0;
    for (const Value& person : get_roster(host.roster())) {
        Dict record = person.as_dict();
        if (record.empty() || record.get_bool("deceased")) continue;
        if (host.current_small_level(record) >= small_level) ++count;
    }
    return count;
}

// Gives the first unmet condition only, in the order power, members, seal. An empty string means
// the climb is open, which can_upgrade_sect tests for.
std::string sect_upgrade_block_reason(SectHost& host) {
    const SectRoster& roster = host.roster();
    int target = sect_stage(roster.state) + 1;
    if (target > SECT_MAX_STAGE) return "宗门已至最高品";
    if (roster.state.get_int("sect_power") < sect_power_required_for_stage(target))
        return "宗门声望不足，请继续招纳门人、成立分脉或挑战宗争";
    Dict requirement = sect_stage_member_requirement(target);
    if (!requirement.empty()) {
        int needed = static_cast<int>(requirement.get_int("count"));
        int qualified =
            sect_members_at_or_above(host, static_cast<int>(requirement.get_int("small_level")));
        if (qualified < needed) {
            char buf[256];
            std::snprintf(buf, sizeof buf, "宗门需至少%d名成员达到%s（当前%d名）", needed,
                          requirement.get_string("label").c_str(), qualified);
            return buf;
        }
    }
    std::string seal = required_sect_promotion_credential_for_stage(target);
    if (!has_sect_promotion_credential(roster.state, seal))
        return "需持有晋阶信物：" + sect_promotion_credential_name(seal);
    return std::string();
}

bool can_upgrade_sect(SectHost& host) {
    return sect_stage(host.state()) < SECT_MAX_STAGE && sect_upgrade_block_reason(host).empty();
}

// Climbs one stage per call. The target is fixed before set_sect_stage runs, because reading the
// stage afterwards would already give the new one.
Dict apply_sect_upgrade(SectHost& host) {
    if (!can_upgrade_sect(host)) return Dict();
    Dict& state = host.state();
    int target = sect_stage(state) + 1;
    Dict rewards = sect_upgrade_reward_amounts(target);
    set_sect_stage(state, target);
    host.increment_task_metric("sect_upgrades", 1);
    // The reward keys double as the state's resource fields, so a new reward needs a field of the
    // same name. Adding saturates instead of wrapping around.
    for (const auto& [key, amount] : rewards)
        state.set(key, saturating_add(state.get_int(key), amount.as_int()));
    host.refresh_resource_hud();
    return rewards;
}

int sect_total_member_capacity(const Dict& state) {
    return sect_stage_total_capacity(sect_stage(state));
}

// The leader and one place per unlocked leader department come off the total: at stage 0 with two
// such departments, 5 - 3 leaves 2.
int sect_member_capacity(const SectRoster& roster) {
    int leadership = 1 + static_cast<int>(unlocked_leader_departments(roster).size());
    return std::max(0, sect_total_member_capacity(roster.state) - leadership);
}

std::string sect_member_count_text(const SectRoster& roster) {
    return std::to_string(get_roster(roster).size()) + "/" +
           std::to_string(sect_total_member_capacity(roster.state));
}

}  // namespace veltmar::sect
