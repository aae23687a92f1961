/*
 * Turns sect state into ready-to-draw text, flags and coordinates for the detail, rank, department
 * unlock and death dialogs. The functions here write nothing to the state or roster themselves:
 * they query the roster, the stage rules and the host, then return plain structs for the screens
 * to lay out. The rank view is the most involved, building two stage previews and then the
 * conditions and rewards for the later of the two. The layout helpers work from counts, indexes
 * and widths alone, so they can be called without a host.
 */
#include "sect/sect_dialog_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/number_formatter.h"
#include "people/cultivation_rules.h"
#include "sect/department_split_rules.h"
#include "sect/roster_rules.h"
#include "sect/sect_stage_rules.h"

namespace veltmar::sect {

namespace {
// The pattern must hold exactly one `%lld`, since the single argument is passed as a long long.
// Results longer than 127 bytes are cut off, and Chinese text usually takes three bytes a
// character in UTF-8.
std::string format(const char* pattern, long long a) {
    char buf[128];
    std::snprintf(buf, sizeof buf, pattern, a);
    return buf;
}
}  // namespace

// Walks the roster once to sum both income (blessing included) and stipends. The roster keeps its
// dead, so they count towards the member total and the capacity row too.
std::vector<InfoRow> sect_detail_basic_rows(SectHost& host, bool layout_version) {
    SectRoster& roster = host.roster();
    Array people = get_roster(roster);
    int64_t income = 0, stipend = 0;
    for (const Value& v : people) {
        Dict p = v.as_dict();
        income += host.effective_martial_points(p, true);
        stipend += host.yearly_stipend_for_person(p);
    }
    int64_t size = static_cast<int64_t>(people.size());
    std::vector<InfoRow> rows;
    rows.push_back({"门人总数", format("%lld人", size)});
    rows.push_back({"宗门声望", sect_power_progress_text(roster.state)});
    rows.push_back({"每月灵石", "+" + NumberFormatter::compact(income)});
    rows.push_back({"藏珍分红", "+" + NumberFormatter::compact(host.relic_monthly_dividend())});
    rows.push_back({layout_version ? "年奉" : "每年年奉", format("%lld灵石/年", stipend)});
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld/%d人", static_cast<long long>(size),
                  sect_total_member_capacity(roster.state));
    rows.push_back({"可纳弟子", buf});
    return rows;
}

// The counts are keyed by the realm index written as text, so the order of `JIANGHU_LEVELS`
// decides which label each number gets. Only the living are counted, so these rows can add up to
// less than the member total of the basic rows.
std::vector<InfoRow> sect_detail_realm_rows(const SectRoster& roster) {
    Dict counts = jianghu_level_counts(roster);
    std::vector<InfoRow> rows;
    for (size_t i = 0; i < people::JIANGHU_LEVELS.size(); ++i)
        rows.push_back(
            {std::string(people::JIANGHU_LEVELS[i]),
             format("%lld人", static_cast<long long>(counts.get_int(std::to_string(i))))});
    return rows;
}

std::vector<InfoRow> sect_detail_chronicle_rows(const Dict& state) {
    Dict metrics = state.get_dict("task_metrics");
    Array entries =
        sect_chronicle_entries([&](std::string_view key) { return metrics.get_int(key, 0); });
    std::vector<InfoRow> rows;
    for (const Value& e : entries)
        rows.push_back({e.as_dict().get_string("label"), e.as_dict().get_string("value")});
    return rows;
}

// Fills left to right, then down: index 3 lands at (300, 52). The integer division must happen
// before the cast, or odd indexes would sit half a row lower.
Vector2 sect_detail_basic_row_position(int i) {
    return {static_cast<float>((i % 2) * 300), static_cast<float>((i / 2) * 52)};
}

// Rounds an odd count up to a full line: 5 rows take 3 lines, so the height is 3 * 52 - 4 = 152,
// the same as for 6.
Vector2 sect_detail_basic_group_size(int rows) {
    return {585.0f, static_cast<float>(((rows + 1) / 2) * 52 - 4)};
}

// Five stages make one level, and the remainder gives the stars: stage 7 is level index 1 with 3
// stars. Level, stars and capacity are clamped, but `stage` is kept as passed, because the change
// text compares the raw stages.
RankPreview sect_rank_preview(int stage) {
    const auto& levels = sect_levels();
    RankPreview p;
    p.stage = stage;
    int level = std::clamp(stage / 5, 0, static_cast<int>(levels.size()) - 1);
    p.level_name = levels.empty() ? std::string() : levels[static_cast<size_t>(level)];
    p.stars = std::clamp(stage % 5 + 1, 1, 5);
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s(%d人)", p.level_name.c_str(),
                  sect_stage_total_capacity(std::clamp(stage, 0, SECT_MAX_STAGE)));
    p.rank_name = buf;
    return p;
}

std::string sect_rank_change_text(const RankPreview& current, const RankPreview& next) {
    if (next.stage <= current.stage) return "宗门已至最高品";
    int before = sect_stage_total_capacity(std::clamp(current.stage, 0, SECT_MAX_STAGE));
    int after = sect_stage_total_capacity(std::clamp(next.stage, 0, SECT_MAX_STAGE));
    char buf[256];
    // Stage 4 to 5 moves to the next level name and back to one star, so the name is announced; 5
    // to 6 keeps the name, so the star count is.
    if (next.level_name != current.level_name)
        std::snprintf(buf, sizeof buf, "晋阶为%s，门人上限%d→%d", next.level_name.c_str(), before,
                      after);
    else
        std::snprintf(buf, sizeof buf, "升至%d星，门人上限%d→%d", next.stars, before, after);
    return buf;
}

RankDialogView build_sect_rank_view(SectHost& host) {
    Dict& state = host.state();
    RankDialogView v;
    int s = sect_stage(state);
    // At the top stage both previews show the same stage, which is what makes
    // `sect_rank_change_text` report that the highest rank is reached.
    int t = std::min(s + 1, SECT_MAX_STAGE);
    v.current = sect_rank_preview(s);
    v.next = sect_rank_preview(t);

    Dict req = sect_stage_member_requirement(t);
    // Without a requirement record, the condition falls back to one member at small level 0.
    int count = static_cast<int>(req.empty() ? 1 : req.get_int("count", 1));
    int step = static_cast<int>(req.empty() ? 0 : req.get_int("small_level", 0));
    std::string label = req.get_string("label");
    int qualified = sect_members_at_or_above(host, step);
    char buf[256];
    // Only a requirement for several people shows progress; its longer line gets the smaller font.
    if (count > 1) {
        std::snprintf(buf, sizeof buf, "至少%d名成员达到%s  %d/%d", count, label.c_str(), qualified,
                      count);
        v.realm.font_size = 22;
    } else {
        std::snprintf(buf, sizeof buf, "宗门有人境界达到%s", label.c_str());
        v.realm.font_size = 25;
    }
    v.realm.text = buf;
    v.realm.satisfied = qualified >= count;

    int64_t power = state.get_int("sect_power", 0);
    int required = sect_power_required_for_stage(t);
    std::snprintf(buf, sizeof buf, "宗门声望%lld/%d", static_cast<long long>(power), required);
    v.reputation.text = buf;
    v.reputation.satisfied = power >= required;

    std::string seal = required_sect_promotion_credential_for_stage(t);
    // An empty credential name means this stage needs none; the row is then hidden and the
    // condition block uses its shorter height.
    v.credential.shown = !seal.empty();
    if (v.credential.shown) {
        bool owned = has_sect_promotion_credential(state, seal);
        std::snprintf(buf, sizeof buf, "需持有晋阶信物：%s（%d/1）",
                      sect_promotion_credential_name(seal).c_str(), owned ? 1 : 0);
        v.credential.text = buf;
        v.credential.font_size = 23;
        v.credential.satisfied = owned;
    }
    v.condition_block_height = v.credential.shown ? 295.0f : 194.0f;

    Dict rewards = sect_upgrade_reward_amounts(t);
    v.crystal = rewards.get_int("recruit_jade");
    v.formation_stone = rewards.get_int("formation_stone");
    v.token = rewards.get_int("aptitude_jade");
    // Asked of the stage rules rather than combined from the three `satisfied` flags, which only
    // describe the rows.
    v.can_upgrade = can_upgrade_sect(host);
    return v;
}

// Stars are 31 wide with gaps of 3, hence the step of 34. Three stars in a width of 200 take 99,
// so they start at 50.5, 84.5 and 118.5.
std::vector<Vector2> rank_star_positions(int count, float width) {
    count = std::clamp(count, 1, 5);
    float row = count * 31.0f + (count - 1) * 3.0f;
    float start = (width - row) / 2.0f;
    std::vector<Vector2> out;
    for (int i = 0; i < count; ++i) out.push_back({start + i * 34.0f, 0.0f});
    return out;
}

// Centres the row like the stars, but without clamping the count: two tags in 668 start at 176 and
// 342. A row wider than the container gets a negative start and overhangs both sides equally.
std::vector<Vector2> department_unlock_tag_positions(int n, float container_width) {
    float start = (container_width - n * UNLOCK_TAG_SIZE.x - (n - 1) * UNLOCK_TAG_GAP) / 2.0f;
    std::vector<Vector2> out;
    for (int i = 0; i < n; ++i)
        out.push_back({start + i * (UNLOCK_TAG_SIZE.x + UNLOCK_TAG_GAP), 0.0f});
    return out;
}

std::string department_unlock_tag_name(int index) {
    return format("Tag%02lld", index);
}

// The constant is widened before the multiplication, so the product is computed in 64 bits.
int64_t department_unlock_power_gain(int count, bool is_split) {
    // Opening a hall grants no reputation; only a split does.
    return is_split ? static_cast<int64_t>(DEPARTMENT_SPLIT_POWER_GAIN) * count : 0;
}

std::string department_unlock_power_text(int count, bool is_split) {
    return "+" + NumberFormatter::compact(department_unlock_power_gain(count, is_split));
}

// A record lacking its date of death takes the state's current year and month, or 1 where those
// are missing too. An unnamed person gets a generic wording.
std::string lifespan_death_body(const Dict& person, const Dict& state) {
    std::string name = person.get_string("name");
    if (name.empty()) name = "该门人";
    char buf[512];
    std::snprintf(
        buf, sizeof buf, "%s寿元已尽，于修仙历%lld年%lld月圆寂。\n其修为、属性与生平停留在此刻。",
        name.c_str(),
        static_cast<long long>(person.get_int("deceased_year", state.get_int("year", 1))),
        static_cast<long long>(person.get_int("deceased_month", state.get_int("month", 1))));
    return buf;
}

}  // namespace veltmar::sect
