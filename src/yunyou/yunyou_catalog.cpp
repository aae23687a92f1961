/*
 * Reads the packaged squad table into typed rows once and hands out the same read-only tables from
 * then on. The helpers copy lists leniently: absent entries keep the defaults of the structs, so
 * callers can meet empty vectors or zeros and must check sizes before they index.
 */
#include "yunyou/yunyou_catalog.h"

#include "platform/packaged_data.h"

namespace veltmar::yunyou {

namespace {

// Fills a fixed array from a list of any length. Surplus entries are ignored and absent ones keep
// what `to` held: for N = 8 and a list of 5, places 5 to 7 stay as they were.
template <size_t N>
void read_ints(const Array& from, std::array<int64_t, N>& to) {
    for (size_t i = 0; i < N && i < from.size(); ++i) to[i] = from[i].as_int(0);
}

std::vector<double> read_reals(const Array& from) {
    std::vector<double> out;
    for (const Value& v : from) out.push_back(v.as_float(0.0));
    return out;
}

std::vector<std::string> read_texts(const Array& from) {
    std::vector<std::string> out;
    for (const Value& v : from) out.push_back(v.as_string());
    return out;
}

YunyouTables load() {
    YunyouTables t;
    Dict d = platform::packaged_data_table(YUNYOU_TABLE_PATH).as_dict();
    read_ints(d.get_array("caps"), t.caps);
    read_ints(d.get_array("hours"), t.hours);
    read_ints(d.get_array("innate_target"), t.innate_target);
    t.stats = read_texts(d.get_array("stats"));
    for (const Value& v : d.get_array("squads")) {
        Dict r = v.as_dict();
        // Filled by position, so the order here must follow the field order of SquadRow. Four
        // price columns of the same type stand side by side, and swapping two of them would still
        // compile.
        t.squads.push_back({r.get_int("squad"), static_cast<int>(r.get_int("tier")),
                            r.get_string("realm"), r.get_int("hours"), r.get_int("price"),
                            r.get_int("version3_price"), r.get_int("version2_price"),
                            r.get_int("legacy_price")});
    }
    for (const Value& v : d.get_array("reward_tiers")) {
        Dict r = v.as_dict();
        // The jade and stone amounts sit in a nested table, while gold, income and item budget are
        // read from the row itself.
        Dict full = r.get_dict("resource_full");
        RewardTier tier;
        tier.tier = static_cast<int>(r.get_int("tier"));
        tier.realm = r.get_string("realm");
        tier.full_gold = r.get_int("full_gold");
        tier.income = r.get_int("income");
        tier.item_budget = r.get_int("item_budget");
        tier.recruit_jade = full.get_int("recruit_jade");
        tier.aptitude_jade = full.get_int("aptitude_jade");
        tier.formation_stone = full.get_int("formation_stone");
        tier.red = r.get_float("red");
        tier.rainbow = r.get_float("rainbow");
        tier.route = static_cast<int>(r.get_int("route"));
        Array sand = r.get_array("sand_grades");
        Array herb = r.get_array("herb_grades");
        // The grade lists hold low then high. An absent entry reads as 1, so a row without a list
        // gets the range 1 to 1 and not grade 0.
        tier.sand_low = static_cast<int>(sand.get_int(0, 1));
        tier.sand_high = static_cast<int>(sand.get_int(1, 1));
        tier.herb_low = static_cast<int>(herb.get_int(0, 1));
        tier.herb_high = static_cast<int>(herb.get_int(1, 1));
        t.reward_tiers.push_back(tier);
    }
    t.extra_kinds = read_texts(d.get_array("extra_kinds"));
    t.extra_weights = read_reals(d.get_array("extra_weights"));
    Array realms = d.get_array("route_realms");
    for (size_t i = 0; i < t.route_realms.size() && i < realms.size(); ++i)
        t.route_realms[i] = static_cast<int>(realms[i].as_int(0));
    for (const Value& v : d.get_array("material_groups")) {
        Dict r = v.as_dict();
        t.material_groups.push_back({r.get_string("group"), r.get_float("weight")});
    }
    t.pill_kind_weights = read_reals(d.get_array("pill_kind_weights"));
    t.pill_qualities = read_texts(d.get_array("pill_qualities"));
    t.quality_order = read_texts(d.get_array("quality_order"));
    for (const Value& v : d.get_array("quality_routes")) {
        Dict r = v.as_dict();
        QualityRoute q;
        q.route = static_cast<int>(r.get_int("route"));
        Array w = r.get_array("weights");
        // Bounded by both lengths: a short list leaves the remaining weights at 0.
        for (size_t i = 0; i < q.weights.size() && i < w.size(); ++i)
            q.weights[i] = w[i].as_float(0.0);
        q.highest_grade = static_cast<int>(r.get_int("highest_grade"));
        t.quality_routes.push_back(q);
    }
    for (const auto& [key, name] : d.get_dict("resource_names"))
        t.resource_names.emplace_back(key, name.as_string());
    t.reward_rules = d.get_int("reward_rules");
    return t;
}

}  // namespace

const YunyouTables& tables() {
    // A function-local static, so the load runs on the first call and the language guarantees a
    // single initialisation even with several threads. The returned reference stays valid until
    // the program's static objects are destroyed.
    static const YunyouTables t = load();
    return t;
}

}  // namespace veltmar::yunyou
