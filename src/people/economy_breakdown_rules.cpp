/*
 * Explains a person's monthly experience or spirit-stone income as a list of labelled
 * contributions. The calculation is replayed stage by stage: each stage hands its new running
 * total to add_total, which stores only the change, so the rows add up to the final total.
 * mental_stages supplies the running attribute values behind the first rows. Labels double as
 * data: source_category reads them to pick a group, grouped_rows merges by group, and
 * economy_breakdown_lines prints the result. The order of stages matters, because percentages
 * apply to what the earlier stages left.
 */
#include "people/economy_breakdown_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/int_math.h"
#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/income_rules.h"
#include "people/lifespan_rules.h"
#include "people/people_host.h"
#include "people/person_rules.h"
#include "people/spirit_root_rules.h"

namespace veltmar::people {

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A malformed entry yields an empty Dict, so callers read a bonus of 0 and skip it without a type
// check of their own.
Dict trait_bonuses(const Value& entry) {
    if (!entry.is_dict()) return Dict();
    const Value* bonuses = entry.as_dict().find("bonuses");
    return (bonuses && bonuses->is_dict()) ? bonuses->as_dict() : Dict();
}

std::string name_or(const Dict& record, const char* fallback) {
    std::string name = record.get_string("name");
    return name.empty() ? std::string(fallback) : name;
}

}  // namespace

// Takes the new running total, not the increment: with a stored total of 14, passing 18 adds a row
// of +4, and passing 10 adds a row of -4. Dict is passed by value but shares its contents, so the
// caller sees both the row and the new total.
void add_total(Dict data, std::string_view label, int64_t total) {
    Array rows = data.get_array("rows");
    if (!data.has("rows")) data.set("rows", rows);
    rows.push_back(Dict{{"label", label}, {"amount", total - data.get_int("total", 0)}});
    data.set("total", total);
}

int64_t income_amount(double value) {
    return clamped_spirit_income(value);
}

// Each stage holds the attribute as it stands after that source, not the source's own share.
// Clamping is applied to the stored value only, while raw keeps the unclamped sum, so a later
// malus is taken from the true sum. The base stage is pushed unconditionally, so callers get at
// least one row.
Array mental_stages(PeopleHost* host, const Dict& person, std::string_view key) {
    bool comprehension = key == "comprehension";
    Array stages;
    auto stage = [&](const std::string& label, int64_t value) {
        stages.push_back(
            Dict{{"label", label}, {"value", clamped_base_attribute_value(person, key, value)}});
    };
    int64_t b = person.get_int(key, 0);
    int64_t raw = b;
    stage(comprehension ? "悟性基础" : "道心基础调整", b);
    int64_t pills = person.get_dict("facility_innate").get_int(key, 0);
    if (person.get("facility_innate").is_dict() && pills != 0) {
        raw += pills;
        stage(comprehension ? "丹药·悟性" : "丹药·道心", raw);
    }
    if (comprehension && host) {
        int64_t warehouse = host->warehouse_comprehension_bonus(person);
        if (warehouse != 0) {
            raw += warehouse;
            stage("宝库·悟性", raw);
        }
    }
    double talent_total = 0.0;
    const Array traits = person.get_array("traits");  // a const walk is no change
    for (const Value& entry : traits) {
        double v = trait_bonuses(entry).get_float(key, 0.0);
        if (v == 0.0) continue;
        // A bonus below 1 in size is a fraction of the base b, without pills or warehouse;
        // anything else is flat points. With b = 60, bonuses of 0.1 and 5 bring talent_total to 6
        // and then 11. The sum is rounded afresh for each stage, so fractions are not lost between
        // traits.
        talent_total += std::fabs(v) < 1.0 ? static_cast<double>(b) * v : v;
        stage("天赋·" + name_or(entry.as_dict(), "天赋") + "（" +
                  (comprehension ? "悟性" : "道心") + "）",
              raw + round_to_int(talent_total));
    }
    return stages;
}

Dict economy_breakdown(PeopleHost* host, const Dict& person, bool exp) {
    Dict data{{"rows", Array()}, {"total", int64_t{0}}};
    if (person.empty() || is_person_deceased(person)) return data;
    bool encounter = is_encounter_person(person);
    bool leader = is_leader_person(person, host);
    int root = person_spirit_root_tier(person);
    std::string root_label = "灵根·" + mentorship_display_name(person);
    std::string post = person.get_string("member_post");

    // Experience for these people comes from stored figures and skips every bonus below; their
    // income still takes the ordinary path. A basis of 100, a rate of 1.2 and a monthly value of
    // 125 give rows of 100, 20 and 5, and the total is the stored monthly value either way.
    if (exp && is_tianji_person(person)) {
        int64_t monthly = person.get_int("tianji_monthly_exp", 0);
        if (person.has("tianji_exp_basis")) {
            double basis = person.get_float("tianji_exp_basis", 0.0);
            add_total(data, "境界修行基准", round_to_int(basis));
            add_total(data, "个人成长调整",
                      round_to_int(basis * person.get_float("tianji_exp_rate", 1.0)));
            add_total(data, "修行经历调整", monthly);
        } else {
            add_total(data, "自身修行", monthly);
        }
        return data;
    }

    double raw = 0.0;
    if (exp) {
        for (const Value& s : mental_stages(host, person, "comprehension")) {
            Dict stage = s.as_dict();
            int64_t v = stage.get_int("value", 1);
            // Each stage replaces the previous estimate. A comprehension of 50 gives 4 + 10 = 14,
            // or 6 + 12 = 18 for the leader.
            add_total(data, stage.get_string("label"),
                      leader ? 6 + floor_div(v, 4) : 4 + floor_div(v, 5));
        }
        // The total now becomes the result of the real formula, so this row absorbs whatever
        // separates it from the comprehension estimate above, and it may be negative.
        add_total(data, root_label,
                  martial_exp_daily_for_comprehension(effective_comprehension(person, host), root,
                                                      leader));
        raw = static_cast<double>(data.get_int("total"));
    } else {
        int step = current_small_level(person);
        double realm = base_spirit_income_for_level(step);
        add_total(data, "境界基础", income_amount(realm));
        int64_t expected = expected_mental_stat_for_level(step, root, leader);
        raw = realm;
        for (const Value& s : mental_stages(host, person, "initiative")) {
            Dict stage = s.as_dict();
            // Initiative is measured against the value expected at this step and moves income by
            // at most 20 % either way: 45 against 50 gives 0.9, while 70 against 50 is held at
            // 1.2. The lower bound of 1 on the divisor prevents a division by zero.
            double factor = std::clamp(static_cast<double>(stage.get_int("value", 1)) /
                                           static_cast<double>(std::max<int64_t>(1, expected)),
                                       0.8, 1.2);
            // Restarts from realm for each stage, so the factors replace one another instead of
            // compounding.
            raw = realm * factor;
            add_total(data, stage.get_string("label"), income_amount(raw));
        }
        bool leadership_post = is_leadership_post(post, host);
        if (leader || leadership_post) {
            raw *= leader ? 1.1 : 1.08;
            add_total(data, "门内司职", income_amount(raw));
        }
        raw *= spirit_root_income_multiplier(root);
        add_total(data, root_label, income_amount(raw));
        // Drops the fraction: the flat bonuses and percentages below build on the whole amount
        // already shown.
        raw = static_cast<double>(data.get_int("total"));
        if (!encounter && !leader) {
            Dict sect_leader = host ? host->leader() : Dict();
            int64_t c = sect_leader.empty() ? 0 : effective_comprehension(sect_leader, host);
            raw += static_cast<double>(floor_div(c, 12));
            add_total(data, "掌门带动", income_amount(raw));
            if (leadership_post) {
                raw += static_cast<double>(floor_div(c, 18));
                add_total(data, "领导岗位带动", income_amount(raw));
            }
        }
    }

    // Percentages are summed before they multiply raw: with raw = 100, arts of 0.1 and 0.2 give
    // 110 and then 130, not 132.
    double pool = 0.0;
    const char* art_key = exp ? "exp_bonus" : "point_bonus";
    const Array martial_arts = person.get_array("martial_arts");  // a const walk is no change
    for (const Value& entry : martial_arts) {
        if (!entry.is_dict()) continue;
        double v = entry.as_dict().get_float(art_key, 0.0);
        if (v == 0.0) continue;
        pool += v;
        add_total(data, "功法·" + name_or(entry.as_dict(), "功法"),
                  exp ? round_to_int(raw * (1.0 + pool)) : income_amount(raw * (1.0 + pool)));
    }

    // These flat bonuses come after the arts and before the traits, so trait percentages raise
    // them and art percentages do not. Each is added to the stored total, since raw is not updated
    // here.
    if (exp) {
        if (!encounter) {
            std::string department = host ? host->person_department(person) : std::string();
            int64_t facility = host ? host->department_exp_bonus(department) : 0;
            if (facility != 0)
                add_total(data, department + "设施", data.get_int("total") + facility);
            if (!leader && host) {
                Dict sect_leader = host->leader();
                int64_t c = sect_leader.empty() ? 0 : effective_comprehension(sect_leader, host);
                add_total(data, "掌门指点", data.get_int("total") + floor_div(c, 24));
                // Holders of a leadership position get a tenth of the sect leader's comprehension
                // in place of the guidance from a direct superior and a parent hall leader.
                if (is_leadership_position(post, host)) {
                    add_total(data, "领导岗位指点", data.get_int("total") + floor_div(c, 10));
                } else {
                    Dict direct = direct_leader_for_person(person, host);
                    if (!direct.empty())
                        add_total(data, "直属上级·" + name_or(direct, "角色"),
                                  data.get_int("total") +
                                      floor_div(effective_comprehension(direct, host), 14));
                    Dict parent = parent_hall_leader_for_person(person, direct, host);
                    if (!parent.empty())
                        add_total(data, "上级堂主·" + name_or(parent, "角色"),
                                  data.get_int("total") +
                                      floor_div(effective_comprehension(parent, host), 18));
                }
            }
        }
        // The row holds the lift needed to reach 1, so a total of -3 yields +4.
        if (data.get_int("total") < 1) add_total(data, "基础修行保障", 1);
        raw = static_cast<double>(data.get_int("total"));
        // For experience the traits form a fresh pool over the new base. Income keeps its pool, so
        // art and trait percentages add up there: 0.1 and 0.2 on 100 give 130, where experience
        // without flat bonuses gives 110 and then 132.
        pool = 0.0;
    }

    const char* trait_key = exp ? "cultivation_speed_percent" : "spirit_stone_income_percent";
    const Array traits = person.get_array("traits");  // a const walk is no change
    for (const Value& entry : traits) {
        double v = trait_bonuses(entry).get_float(trait_key, 0.0);
        if (v == 0.0) continue;
        pool += v;
        add_total(data, "天赋·" + name_or(entry.as_dict(), "天赋"),
                  exp ? round_to_int(raw * (1.0 + pool)) : income_amount(raw * (1.0 + pool)));
    }

    bool blessing = !encounter && host && host->immortal_blessing_active();
    if (exp) {
        // The last experience multipliers compound in m and are applied to this fixed base, so the
        // rounding of one row does not feed into the next.
        double base = static_cast<double>(data.get_int("total"));
        double m = 1.0;
        if (host && host->is_relic_collection_member(person)) {
            double passive = host->relic_collection_effects().get_float("passive_exp", 0.0);
            if (passive != 0.0) {
                m += passive;
                add_total(data, "藏珍录", round_to_int(base * m));
            }
        }
        if (blessing) {
            m *= IMMORTAL_BLESSING_MULTIPLIER;
            add_total(data, "仙门赐福", round_to_int(base * m));
        }
        if (!encounter && host) {
            Dict seat = host->cave_seat(person);
            if (!seat.empty()) {
                char label[256];
                // The "级）" ending is what source_category looks for to recognise a cave row.
                std::snprintf(label, sizeof label, "%s（%lld级）", seat.get_string("name").c_str(),
                              static_cast<long long>(seat.get_int("level", 1)));
                add_total(data, label, round_to_int(base * m * host->cave_multiplier(person)));
            }
        }
    } else if (blessing) {
        int64_t total = data.get_int("total");
        if (total > 0)
            add_total(data, "仙门赐福",
                      round_to_int(static_cast<double>(total) * IMMORTAL_BLESSING_MULTIPLIER));
    }
    return data;
}

// Matches on the label text written above, so rewording a label can move its row to another group.
// The prefix tests come first because names come from data: an art whose name contains "指点" still
// counts as an art. Unmatched labels, such as "境界基础", fall to the person's own base.
std::string source_category(std::string_view label) {
    if (std::string_view(label).starts_with("天赋·")) return "天赋加成";
    if (std::string_view(label).starts_with("丹药·")) return "丹药加成";
    if (std::string_view(label).starts_with("功法·")) return "功法加成";
    if (std::string_view(label).starts_with("灵根·")) return "灵根加成";
    if (label == "宝库·悟性" || std::string_view(label).ends_with("设施")) return "宗门设施加成";
    if (contains(label, "带动") || contains(label, "指点") ||
        std::string_view(label).starts_with("直属上级·") ||
        std::string_view(label).starts_with("上级堂主·"))
        return "宗门指点加成";
    if (label == "门内司职") return "司职加成";
    if (contains(label, "级）")) return "洞天加成";
    if (label == "藏珍录" || label == "仙门赐福") return std::string(label) + "加成";
    return "自身基础";
}

// Groups keep the order in which they first appear. One whose rows cancel out, such as +5 and -5,
// is dropped, which leaves the sum unchanged; negative groups stay.
Array grouped_rows(const Dict& data) {
    std::vector<std::pair<std::string, int64_t>> groups;
    const Array rows = data.get_array("rows");  // a const walk is no change
    for (const Value& row : rows) {
        Dict r = row.as_dict();
        std::string category = source_category(r.get_string("label"));
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& g) { return g.first == category; });
        if (it == groups.end())
            groups.emplace_back(category, r.get_int("amount"));
        else
            it->second += r.get_int("amount");
    }
    Array out;
    for (const auto& [category, amount] : groups) {
        if (amount != 0) out.push_back(Dict{{"label", category}, {"amount", amount}});
    }
    return out;
}

std::vector<std::string> economy_breakdown_lines(PeopleHost* host, const Dict& person,
                                                 std::string_view kind) {
    if (is_person_deceased(person)) return {"角色已故，当前收益为0"};
    bool exp = kind == "exp";
    Dict data = economy_breakdown(host, person, exp);
    std::vector<std::string> lines;
    lines.push_back(exp ? "修行经验来源（每年）" : "灵石赚取来源（每月）");
    for (const Value& row : grouped_rows(data)) {
        Dict r = row.as_dict();
        // Amounts are monthly; experience is shown per year, hence the 12, here and in the closing
        // total. A negative amount brings its own minus sign, so only the plus is added by hand.
        int64_t amount = r.get_int("amount") * (exp ? 12 : 1);
        lines.push_back(r.get_string("label") + "：" + (amount >= 0 ? "+" : "") +
                        std::to_string(amount) + (exp ? "经验" : "灵石"));
    }
    int64_t total = data.get_int("total");
    lines.push_back(exp ? "每年修行合计：" + std::to_string(total * 12) + "经验"
                        : "每月赚取合计：" + std::to_string(total) + "灵石");
    return lines;
}

}  // namespace veltmar::people
