#include "people/person_view_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "people/attribute_rules.h"
#include "people/cultivation_rules.h"
#include "people/income_rules.h"
#include "people/lifespan_rules.h"
#include "people/person_rules.h"
#include "people/spirit_root_rules.h"
#include "people/talent_catalog.h"
#include "person_rules_host.h"

namespace veltmar::people {
namespace {

using testing::PersonRulesHost;

Dict bonus_trait(Dict bonuses) {
    return Dict{{"name", "t"}, {"tier", 1}, {"bonuses", bonuses}};
}

// Records of every shape the monthly rules meet.
std::vector<Dict> mixed_people() {
    std::vector<Dict> out;
    Dict bank{{"registry_no", 2},     {"member_post", "外门弟子"}, {"initiative", 40},
              {"comprehension", 55},  {"mentorship_index", 5},     {"dharma_level", 1},
              {"jianghu_level", "x"}, {"age_months", 250},         {"lifespan", 120}};
    start_cultivation_bank_segment(bank, 9, 17000);
    bank.set("traits",
             Array{bonus_trait(Dict{{"initiative", 0.1}, {"comprehension", 15}}), Value(3),
                   bonus_trait(Dict{{"spirit_stone_income_percent", 0.05},
                                    {"cultivation_speed_percent", 0.1},
                                    {"lifespan", 0.25}})});
    bank.set("martial_arts", Array{Dict{{"exp_bonus", 0.15}, {"point_bonus", 0.05}}, Value("x"),
                                   Dict{{"point_bonus", 0.2}}});
    bank.set("facility_innate", Dict{{"comprehension", 7}, {"initiative", 3}});
    bank.set("recruit_innate_adjustment", Dict{{"initiative", 2}});
    bank.set("facility_lifespan", 30);
    bank.set("lifespan_sacrificed", 4);
    out.push_back(bank);

    Dict ready = bank.duplicate(true);
    ready.set("registry_no", 3);
    start_cultivation_bank_segment(ready, 9, 18500);
    out.push_back(ready);

    // The total form, ready at a stored gate, and ready with an unreadable gate.
    out.push_back(Dict{{"registry_no", 4},
                       {"martial_exp", cultivation_exp_for_step(30) + 5},
                       {"breakthrough_ready", true},
                       {"breakthrough_gate_step", 28},
                       {"dharma_level_index", 3},
                       {"initiative", 900},
                       {"age", 31}});
    out.push_back(Dict{{"registry_no", 5},
                       {"martial_exp", cultivation_exp_for_step(12)},
                       {"breakthrough_ready", true},
                       {"breakthrough_gate_step", "?"},
                       {"comprehension", -20}});
    out.push_back(Dict{{"registry_no", 6},
                       {"xunyuan_encounter", true},
                       {"tianji_id", "a"},
                       {"tianji_monthly_exp", 77},
                       {"member_post", "掌门"},
                       {"mentorship_index", 11}});
    out.push_back(
        Dict{{"registry_no", 7}, {"deceased", true}, {"vacant", true}, {"martial_exp", 900}});
    out.push_back(Dict());
    return out;
}

TEST(PersonView, ReadsWhatTheRecordRulesRead) {
    for (const Dict& p : mixed_people()) {
        SCOPED_TRACE(p.get_int("registry_no"));
        PersonView v = read_person_view(p);
        EXPECT_EQ(v.empty, p.empty());
        EXPECT_EQ(v.deceased, is_person_deceased(p));
        EXPECT_EQ(v.vacant, is_person_vacant(p));
        EXPECT_EQ(v.encounter, is_encounter_person(p));
        EXPECT_EQ(v.tianji, is_tianji_person(p));
        EXPECT_EQ(v.tianji_monthly_exp, p.get_int("tianji_monthly_exp"));
        EXPECT_EQ(v.registry_no, person_registry_no(p));
        EXPECT_EQ(v.member_post, p.get_string("member_post"));
        EXPECT_EQ(v.spirit_root_tier, person_spirit_root_tier(p));
        EXPECT_EQ(v.small_level, current_small_level(p));
        EXPECT_EQ(v.initiative, effective_initiative(p, nullptr));
        EXPECT_EQ(std::clamp<int64_t>(v.comprehension_sum, 1, v.attribute_cap),
                  effective_comprehension(p, nullptr));
        EXPECT_EQ(v.attribute_cap, base_attribute_cap(p));
        EXPECT_EQ(v.art_point_bonus, martial_art_point_bonus(p));
        EXPECT_EQ(v.art_exp_bonus, martial_art_exp_bonus(p));
        EXPECT_EQ(v.trait_income_percent, trait_spirit_stone_income_bonus(p));
        EXPECT_EQ(v.trait_speed_percent, trait_percent_bonus(p, "cultivation_speed_percent"));
        EXPECT_EQ(v.age_months, person_age_months(p));
        EXPECT_EQ(v.lifespan_trait_bonus,
                  trait_scaled_bonus(p, "lifespan", static_cast<double>(p.get_int("lifespan"))));
        EXPECT_EQ(v.jianghu_level_empty, p.get_string("jianghu_level").empty());
    }
}

struct Figures {
    int64_t points = 0;
    int64_t exp = 0;
    int64_t lifespan = 0;
    bool operator==(const Figures&) const = default;
};

Figures figures(const Dict& p, PeopleHost* host) {
    return {effective_martial_points(p, host), settled_facility_exp(p, host),
            effective_lifespan(p, host)};
}

// A remembered view is handed out in a later month only while nothing it read changed,
// however deep the change, and however many lists and tables the person holds.
TEST(PersonView, RememberedViewFollowsEveryChange) {
    const std::vector<std::pair<const char*, std::function<void(Dict)>>> changes = {
        {"own field", [](Dict p) { p.set("initiative", 200); }},
        {"talent bonus",
         [](Dict p) {
             p.get_array("traits")[0].as_dict().get_dict("bonuses").set("initiative", 0.9);
         }},
        {"talent replaced",
         [](Dict p) {
             p.get_array("traits").set(2, bonus_trait(Dict{{"lifespan", 500}}));
         }},
        {"martial art",
         [](Dict p) { p.get_array("martial_arts")[2].as_dict().set("point_bonus", 1.5); }},
        {"facility innate",
         [](Dict p) { p.get_dict("facility_innate").set("comprehension", 300); }},
        {"recruit adjustment",
         [](Dict p) { p.get_dict("recruit_innate_adjustment").set("comprehension", 30); }},
        // Through const reads down to it: only the art itself counts the change.
        {"last martial art",
         [](Dict p) { p.get_array("martial_arts").get_dict(-1).set("exp_bonus", 2.5); }},
    };
    // The same person with a long list of martial arts: more containers than a view keeps
    // beside itself.
    Dict many_arts = mixed_people().front();
    for (int i = 0; i < 24; ++i)
        many_arts.get_array("martial_arts").push_back(Dict{{"exp_bonus", 0.01 * i}});
    for (const auto& [name, change] : changes)
        for (bool many : {false, true}) {
            SCOPED_TRACE(std::string(name) + (many ? ", many arts" : ""));
            PersonRulesHost host;
            Dict p = many ? many_arts.duplicate(true) : mixed_people().front();
            PeopleCaches& caches = host.caches();
            caches.monthly_department_cache_enabled = true;
            Figures before = figures(p, &host);
            caches.clear_monthly();  // a month later: the view is kept
            ASSERT_EQ(caches.monthly_person_views.size(), 1u);
            change(p);
            Figures remembered = figures(p, &host);
            caches.monthly_department_cache_enabled = false;
            caches.clear_monthly();
            Figures fresh = figures(p, &host);
            EXPECT_EQ(remembered, fresh);
            EXPECT_NE(before, fresh);
        }
}

// A part a view read may change through a handle taken anywhere (here before any view was
// read), the records staying as they were; the part may be held by two persons' records,
// and two views may count their parts' changes at one watch slot. Each view whose part
// changed is read again; the other one still holds.
TEST(PersonView, PartsChangedOutsideTheRecordAreSeen) {
    struct Case {
        const char* name;
        bool shared;                               // the second person holds the changed part too
        std::function<Value(Dict&, Dict&)> share;  // the part changed, after sharing it or not
        std::function<void(Value&)> change;
    };
    const std::vector<Case> cases = {
        {"talent bonuses", false,
         [](Dict& a, Dict&) {
             return Value(a.get_array("traits").get_dict(0).get_dict("bonuses"));
         },
         [](Value& part) { part.as_dict().set("initiative", 0.9); }},
        {"shared talent", true,
         [](Dict& a, Dict& b) {
             const Value bonus_trait = a.get_array("traits").get(0);
             b.get_array("traits").set(0, bonus_trait);
             return Value(bonus_trait.as_dict().get_dict("bonuses"));
         },
         [](Value& part) { part.as_dict().set("comprehension", 40); }},
        {"shared martial arts", true,
         [](Dict& a, Dict& b) {
             b.set("martial_arts", a.get_array("martial_arts"));
             return Value(a.get_array("martial_arts"));
         },
         [](Value& part) {
             part.as_array().push_back(Dict{{"point_bonus", 0.5}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dict a = mixed_people().front();
        Dict b = a.duplicate(true);
        b.set("registry_no", 9);
        Value part = c.share(a, b);

        // The month's remembered views, each at the slot of its own memo.
        PersonRulesHost host, plain;
        host.caches().monthly_department_cache_enabled = true;
        const Figures a_before = figures(a, &host), b_before = figures(b, &host);
        host.caches().clear_monthly();
        EXPECT_EQ(figures(a, &host), a_before);
        EXPECT_EQ(figures(b, &host), b_before);
        host.caches().clear_monthly();
        // Two views counted at one slot.
        PersonViewParts a_parts, b_parts;
        read_person_view(a, &a_parts);
        read_person_view(b, &b_parts);
        a_parts.watch(77);
        b_parts.watch(77);
        ASSERT_TRUE(a_parts.hold(a, true) && b_parts.hold(b, true));

        c.change(part);
        const Figures a_fresh = figures(a, &plain), b_fresh = figures(b, &plain);
        EXPECT_NE(a_fresh, a_before);
        EXPECT_EQ(b_fresh != b_before, c.shared);
        EXPECT_EQ(figures(a, &host), a_fresh);
        EXPECT_EQ(figures(b, &host), b_fresh);
        EXPECT_FALSE(a_parts.hold(a, true));
        EXPECT_EQ(b_parts.hold(b, true), !c.shared);
        EXPECT_TRUE(a_parts.hold(a, false)) << "the records themselves are unchanged";
        EXPECT_EQ(b_parts.hold(b, true), !c.shared) << "a second check answers the same";
    }
}

// Monthly passes (pay, cultivation across a gate, ageing) with the remembered views and
// without them, the persons asked in each month's order (indices into the people; the last
// is a newcomer), each person's month in one go or the pay and the ageing as two walks as
// the sect makes them: the records, figures and draws they leave.
// With `read_ahead`, the views are also read ahead between months, two at a time, as the
// frames before a month do.
auto play_months(bool remembered, const std::vector<std::vector<size_t>>& orders, bool walks_apart,
                 bool read_ahead = false) {
    PersonRulesHost host;
    host.leader_posts["剑堂堂主"] = "剑堂";
    std::vector<Dict> people = mixed_people();
    people[1].set("member_post", "剑堂堂主");
    Dict joining = people[0].duplicate(true);
    joining.set("registry_no", 8);
    people.push_back(joining);
    std::vector<int64_t> totals;
    for (const std::vector<size_t>& order : orders) {
        if (read_ahead) {
            host.roster_list.clear();
            for (size_t i : order) host.roster_list.push_back(people[i]);
            while (warm_person_views(host, 2) > 0) {
            }
        }
        host.caches().monthly_department_cache_enabled = remembered;
        host.caches().clear_monthly();
        int64_t total = 0;
        auto pay = [&](Dict& p) {
            total += effective_martial_points(p, &host);
            apply_monthly_cultivation(p, settled_facility_exp(p, &host) * 300, &host);
        };
        auto age = [&](Dict& p) {
            age_person_one_month(p, &host);
            total += effective_lifespan(p, &host);
        };
        for (size_t i : order) {
            pay(people[i]);
            if (!walks_apart) age(people[i]);
        }
        if (walks_apart)
            for (size_t i : order) age(people[i]);
        totals.push_back(total);
        host.caches().clear_monthly();
        host.caches().monthly_department_cache_enabled = false;
    }
    return std::make_tuple(people, totals, host.upgrades_queued, host.generator.next_u64());
}

void expect_same_months(const std::vector<std::vector<size_t>>& orders, bool walks_apart) {
    auto [kept, kept_totals, kept_upgrades, kept_draw] = play_months(true, orders, walks_apart);
    auto [fresh, fresh_totals, fresh_upgrades, fresh_draw] =
        play_months(false, orders, walks_apart);
    auto [ahead, ahead_totals, ahead_upgrades, ahead_draw] =
        play_months(true, orders, walks_apart, true);
    EXPECT_EQ(ahead_totals, fresh_totals);
    EXPECT_EQ(ahead_upgrades, fresh_upgrades);
    EXPECT_EQ(ahead_draw, fresh_draw);
    for (size_t i = 0; i < ahead.size(); ++i) EXPECT_EQ(ahead[i], fresh[i]) << i;
    EXPECT_EQ(kept_totals, fresh_totals);
    EXPECT_EQ(kept_upgrades, fresh_upgrades);
    EXPECT_GT(kept_upgrades, 0);
    EXPECT_EQ(kept_draw, fresh_draw);
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i], fresh[i]) << i;
        EXPECT_EQ(kept[i].keys(), fresh[i].keys()) << i;
    }
}

TEST(PersonView, YearOfMonthsMatchesFreshReads) {
    expect_same_months(std::vector<std::vector<size_t>>(12, {0, 1, 2, 3, 4, 5, 6}), false);
}

// The month finds each view through last month's order while it can: a sect whose order
// changes, whose persons leave, join, come twice or stay away until their views are swept
// reads as it would afresh.
TEST(PersonView, MonthsInChangingOrdersMatchFreshReads) {
    std::vector<std::vector<size_t>> orders = {{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6},
                                               {6, 5, 4, 3, 2, 1, 0}, {0, 2, 3, 4, 5, 6},
                                               {1, 0, 7, 2, 3, 4, 5}, {0, 1, 0, 2, 1, 3, 7, 4}};
    // Away long enough for the sweep to drop the views, then back in another order.
    for (int month = 0; month < 10; ++month) orders.push_back({2, 7, 3});
    orders.push_back({0, 1, 2, 3, 4, 5, 6, 7});
    orders.push_back({7, 6, 5, 4, 3, 2, 1, 0});
    orders.push_back({0, 1, 2, 3, 4, 5, 6, 7});
    expect_same_months(orders, true);
}

// Read ahead a budget at a time, the views serve the month without a read of their own; a
// record changed since is read again by the month; the read-ahead rests once a pass finds
// every view current, and while the month runs.
TEST(PersonView, ViewsReadAheadServeTheMonth) {
    PersonRulesHost host;
    std::vector<Dict> people = mixed_people();  // six records and an empty seat
    for (const Dict& p : people) host.roster_list.push_back(p);
    PeopleCaches& caches = host.caches();
    auto reads = [&] {
        uint32_t n = 0;
        for (const auto& [id, memo] : caches.monthly_person_views) n += memo->reads;
        return n;
    };
    EXPECT_EQ(warm_person_views(host, 4), 4u);
    EXPECT_EQ(warm_person_views(host, 4), 2u);
    EXPECT_EQ(warm_person_views(host, 4), 0u) << "a pass that finds them current";
    EXPECT_EQ(warm_person_views(host, 4), 0u);
    EXPECT_EQ(reads(), 6u);

    people[2].set("initiative", 901);
    caches.monthly_department_cache_enabled = true;
    caches.clear_monthly();
    EXPECT_EQ(warm_person_views(host, 4), 0u) << "not inside the month";
    PersonRulesHost plain;
    for (Dict& p : people) {
        if (p.empty()) continue;  // an empty seat, which the month does not pay
        EXPECT_EQ(effective_martial_points(p, &host), effective_martial_points(p, &plain));
        age_person_one_month(p, &host);
    }
    EXPECT_EQ(reads(), 7u) << "only the changed record read again";
    caches.clear_monthly();
    caches.monthly_department_cache_enabled = false;
    EXPECT_EQ(warm_person_views(host, 4), 0u) << "the month left every view current";
}

}  // namespace
}  // namespace veltmar::people
