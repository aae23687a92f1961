/*
 * Formats a person's values into ordered label and value records for display. Both builders
 * collect PersonStatRow items and turn them into records through to_array, so the order of the
 * initialiser list is the order of the rows. Values are turned into text at the time of the call,
 * so the rows must be built again after the person changes.
 */
#include "people/stat_row_rules.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/number_formatter.h"
#include "people/attribute_rules.h"
#include "people/income_rules.h"
#include "people/lifespan_rules.h"
#include "people/spirit_root_rules.h"

namespace veltmar::people {

std::string level_color_hex(int64_t index) {
    // Entries 5 and 7 hold the same hex, so the colour alone does not tell these two levels apart;
    // the level index does.
    return std::string(LEVEL_COLOR_HEX[std::clamp<int64_t>(index, 0, 7)]);
}

Color level_color(int64_t index) {
    return Color::from_html(level_color_hex(index).c_str());
}

Color evaluation_color(int64_t index) {
    return level_color(index);
}

Color mentorship_color(int64_t index) {
    return level_color(index);
}

// Unset optional fields and an empty key are left out of the record instead of being stored as
// blanks, so readers can test for their presence.
Dict PersonStatRow::to_dict() const {
    Dict row{{"label", label}, {"value", value}};
    if (color) row.set("color", *color);
    if (level_index) row.set("level_index", int64_t{*level_index});
    if (!key.empty()) row.set("key", key);
    return row;
}

std::string format_history(int64_t months) {
    // Negative months count as zero. For 30 months the division gives 2 years and a rest of 6; for
    // 24 the rest is 0 and the month part is dropped.
    int64_t m = std::max<int64_t>(0, months);
    if (m < 12) return std::to_string(m) + "月";
    int64_t years = m / 12;
    int64_t rest = m % 12;
    if (rest == 0) return std::to_string(years) + "年";
    return std::to_string(years) + "年" + std::to_string(rest) + "月";
}

namespace {

std::string compact(int64_t v) {
    return NumberFormatter::compact(v);
}

// Colour and level index come from the clamped tier, while the name may come from the stored text.
// A person without an index therefore shows its saved root name in the colour of tier 0.
PersonStatRow root_row(const Dict& person, std::string key) {
    int tier = person_spirit_root_tier(person);
    return {"灵根", mentorship_display_name(person), mentorship_color(tier), tier, std::move(key)};
}

Array to_array(const std::vector<PersonStatRow>& rows) {
    Array out;
    for (const auto& row : rows) out.push_back(row.to_dict());
    return out;
}

}  // namespace

// Rows carry no key here, so to_dict writes only label and value, plus colour and level for the
// root row. Lifespan, experience, income and comprehension are worked out with the host, while the
// four combat values are read straight from the person.
Array build_recruit_stats(const Dict& person, PeopleHost* host) {
    std::vector<PersonStatRow> rows = {
        {"性别", person.get_string("gender", "男"), {}, {}, {}},
        {"门内司职", person.get_string("member_post"), {}, {}, {}},
        {"年龄", std::to_string(displayed_age(person)) + "岁", {}, {}, {}},
        {"寿命", std::to_string(effective_lifespan(person, host)) + "岁", {}, {}, {}},
        {"修行经验", "+" + compact(effective_martial_exp_yearly(person, host)) + "/年", {}, {}, {}},
        {"灵石赚取", "+" + compact(effective_martial_points(person, host)) + "/月", {}, {}, {}},
        {"年奉灵石", compact(person.get_int("monthly_stipend", 20)) + "灵石/年", {}, {}, {}},
        {"道心", initiative_display_text(person), {}, {}, {}},
        {"悟性", comprehension_display_text(person, host), {}, {}, {}},
        root_row(person, {}),
        {"体魄", compact(person.get_int("vitality", 0)), {}, {}, {}},
        {"攻势", compact(person.get_int("attack", 0)), {}, {}, {}},
        {"守御", compact(person.get_int("defense", 0)), {}, {}, {}},
        {"身法", compact(person.get_int("speed", 0)), {}, {}, {}},
    };
    return to_array(rows);
}

Array build_leader_stats(const Dict& person, PeopleHost* host) {
    char registry[32];
    // Pads to at least three digits without cutting longer numbers: 7 becomes "007" and 1234 stays
    // "1234". The buffer has room for any 64-bit value.
    std::snprintf(registry, sizeof registry, "%03lld",
                  static_cast<long long>(person.get_int("registry_no", 0)));
    // The keys are identifiers, not units: martial_exp_daily marks a yearly figure and
    // sect_contribution_daily a monthly one. Code that finds a row by key depends on these exact
    // strings.
    std::vector<PersonStatRow> rows = {
        {"门籍编号", registry, {}, {}, "registry_no"},
        {"境界", person.get_string("jianghu_level"), {}, {}, "jianghu_level"},
        {"年龄", compact(displayed_age(person)) + "岁", {}, {}, "age"},
        {"寿命", compact(effective_lifespan(person, host)) + "岁", {}, {}, "lifespan"},
        {"门内司职", person.get_string("member_post"), {}, {}, "member_post"},
        {"修行经验",
         "+" + compact(effective_martial_exp_yearly(person, host)) + "/年",
         {},
         {},
         "martial_exp_daily"},
        {"灵石赚取",
         "+" + compact(effective_martial_points(person, host)) + "/月",
         {},
         {},
         "sect_contribution_daily"},
        {"年奉灵石",
         compact(person.get_int("monthly_stipend", 20)) + "灵石/年",
         {},
         {},
         "monthly_stipend"},
        {"道心", initiative_display_text(person), {}, {}, "initiative"},
        {"悟性", comprehension_display_text(person, host), {}, {}, "comprehension"},
        root_row(person, "mentorship"),
        {"修行履历", format_history(person.get_int("history_months", 0)), {}, {}, "history_months"},
        {"道心沉稳[体魄]", compact(person.get_int("vitality", 0)), {}, {}, "vitality"},
        {"术法造诣[攻势]", compact(person.get_int("attack", 0)), {}, {}, "attack"},
        {"护体定力[守御]", compact(person.get_int("defense", 0)), {}, {}, "defense"},
        {"行气御风[身法]", compact(person.get_int("speed", 0)), {}, {}, "speed"},
    };
    return to_array(rows);
}

}  // namespace veltmar::people
