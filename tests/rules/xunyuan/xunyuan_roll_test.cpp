/*
 * Checks how an encounter template is picked: a type is drawn by its table weight times context
 * factors, then a template of that type by its own weight, after filters for rarity, equipment,
 * recent picks and the running cycle. Draw counts are checked by comparing the host generator's
 * state with a SeededRandom given the same seed, so an added or dropped draw fails even when the
 * pick is the same. Automatic encounters take their candidates from a cached pool, which is shared
 * state and is cleared around each test. The type table and its reader are checked here too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "platform/packaged_data.h"
#include "rules/xunyuan/xunyuan_test_host.h"
#include "xunyuan/xunyuan_roll_rules.h"

namespace {

using namespace veltmar;
using namespace veltmar::xunyuan;
using xunyuan_test::fixture_template;
using xunyuan_test::stat_choice;
using xunyuan_test::TestXunyuanHost;

// The caches are emptied on both sides of a test: before, so that an older pool cannot answer for
// this host's templates, and after, so that the fixtures do not reach tests elsewhere in the same
// process.
class XunyuanRollTest : public ::testing::Test {
  protected:
    void SetUp() override { clear_roll_caches(); }
    void TearDown() override { clear_roll_caches(); }

    // One template per type of the table's first eight rows, and the rest as given.
    static Dict typed(const std::string& id, const std::string& type, int64_t rarity) {
        // The type is named outright through type_id, so type inference plays no part. The single
        // harmless stat choice keeps effects such as recruiting or gear out of the template.
        return fixture_template(id, rarity, Array{stat_choice("静坐", "vitality", 1.0)}, "daily",
                                Dict{{"type_id", type}});
    }
};

TEST_F(XunyuanRollTest, TypeWeightsWithoutRepeatOrPityTerms) {
    const char* types[] = {"gate_tales", "market_chance", "practice_insight", "dao_duel",
                           "ill_omen",   "secret_trace",  "dao_echo",         "heaven_line"};
    struct Case {
        int64_t sect_stage;
        double expected[8];
        double total;
    } cases[] = {
        {0, {28.8, 11, 13.2, 10.5, 4.2, 7.2, 2.4, 0.09}, 77.39},
        {32, {20.4, 9.35, 12, 16.1, 14.4, 9.9, 5.2, 0.45}, 87.8},
    };
    for (const Case& c : cases) {
        // Values chosen to leave only the stage factor at work: a dao heart factor of 1 cancels
        // the slope, and a roster of 6 is above the 5 at which ill_omen is barred in the early
        // stage.
        Dict context{{"dao_heart_factor", 1.0},
                     {"roster_count", 6},
                     {"can_recruit", false},
                     {"exclude_equipment", true},
                     {"sect_stage", c.sect_stage}};
        double total = 0.0;
        for (int i = 0; i < 8; ++i) {
            // An id missing from the table leaves the weight at 0, which then fails against its
            // expected value.
            double weight = 0.0;
            for (const XunyuanTypeDef& def : xunyuan_type_defs())
                if (def.id == types[i]) weight = def.weight;
            weight *= xunyuan_type_context_multiplier(types[i], context);
            EXPECT_NEAR(weight, c.expected[i], 1e-9) << types[i] << " at stage " << c.sect_stage;
            total += weight;
        }
        EXPECT_NEAR(total, c.total, 1e-9);
    }
}

// Every row of the type table: label, weight, the stage factors at stage index 1..4 and the
// dao-heart slope with its floor and ceiling (a type without them stays at 1).
TEST_F(XunyuanRollTest, EveryTypeRow) {
    struct Row {
        const char *id, *label;
        double weight;
        std::array<double, 4> stage;
        double k, floor, ceiling;
    } rows[] = {
        {"gate_tales", "山门见闻", 24.0, {1.2, 0.95, 0.9, 0.85}, 0.55, 0.9, 1.14},
        {"market_chance", "市井灵机", 11.0, {1.0, 1.0, 0.9, 0.85}, 0.55, 0.9, 1.14},
        {"practice_insight", "修行感悟", 12.0, {1.1, 1.1, 1.0, 1.0}, 0.55, 0.9, 1.14},
        {"dao_duel", "问道斗法", 14.0, {0.75, 1.0, 1.1, 1.15}, 0.35, 0.92, 1.09},
        {"ill_omen", "厄运临门", 12.0, {0.35, 1.0, 1.0, 1.2}, -0.9, 0.78, 1.18},
        {"secret_trace", "秘踪偶得", 9.0, {0.8, 1.0, 1.1, 1.1}, 1.2, 0.82, 1.3},
        {"dao_echo", "道统余响", 4.0, {0.6, 0.8, 1.2, 1.3}, 1.2, 0.82, 1.3},
        {"heaven_line", "天命一线", 0.45, {0.2, 0.4, 0.7, 1.0}, 1.6, 0.76, 1.4},
        {"artifact_seed", "器胚入手", 5.0, {1, 1, 1, 1}, 0.35, 0.92, 1.09},
        {"scripture_scroll", "经卷入怀", 5.0, {1, 1, 1, 1}, 0.35, 0.92, 1.09},
        {"armor_guard", "护身灵甲", 2.8, {1, 1, 1, 1}, 0.35, 0.92, 1.09},
        {"crown_spirit", "法冠承灵", 2.2, {1, 1, 1, 1}, 0.35, 0.92, 1.09},
        {"heart_mirror_fate", "心镜照命", 2.0, {1, 1, 1, 1}, 0.35, 0.92, 1.09},
        {"talisman_ward", "灵符镇厄", 1.7, {1, 1, 1, 1}, 0.35, 0.92, 1.09},
        {"cloud_boots", "云履踏踪", 1.5, {1, 1, 1, 1}, 0.35, 0.92, 1.09},
        {"personal_jade", "随身珍佩", 1.3, {1, 1, 1, 1}, 0.35, 0.92, 1.09},
        {"gate_guest", "山门来客", 2.6, {1, 1, 1, 1}, 0.0, 1.0, 1.0},
        {"hidden_return", "暗线回潮", 0.0, {1, 1, 1, 1}, 0.0, 1.0, 1.0},
    };
    // Rows are matched by position, so the order of the table is part of what is checked. The
    // sizes are asserted first because the loop indexes rows, defs and table.rows together.
    const auto& defs = xunyuan_type_defs();
    ASSERT_EQ(defs.size(), std::size(rows));
    const int64_t stage_at[4] = {0, 5, 16, 32};  // sect stages of stage index 1..4
    // The floors and ceilings lie partly beyond the dao heart's clamp, so read them as stored.
    const XunyuanTypeTable table =
        read_xunyuan_type_table(platform::packaged_data_table(XUNYUAN_TYPE_TABLE_PATH));
    ASSERT_EQ(table.rows.size(), std::size(rows));
    for (size_t i = 0; i < defs.size(); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(table.rows[i].stage_factors, r.stage) << r.id;
        EXPECT_DOUBLE_EQ(table.rows[i].dao_heart_k, r.k) << r.id;
        EXPECT_DOUBLE_EQ(table.rows[i].dao_heart_floor, r.floor) << r.id;
        EXPECT_DOUBLE_EQ(table.rows[i].dao_heart_ceiling, r.ceiling) << r.id;
        EXPECT_EQ(defs[i].id, r.id) << i;
        EXPECT_EQ(defs[i].label, r.label) << r.id;
        EXPECT_EQ(xunyuan_type_label(r.id), r.label) << r.id;
        EXPECT_DOUBLE_EQ(defs[i].weight, r.weight) << r.id;
        for (int s = 0; s < 4; ++s) {
            // With can_recruit set and a roster of 6, neither gate_guest nor ill_omen is barred,
            // and the multiplier is the bare stage factor even for them.
            Dict context{{"dao_heart_factor", 1.0},
                         {"roster_count", 6},
                         {"can_recruit", true},
                         {"sect_stage", stage_at[s]}};
            EXPECT_NEAR(xunyuan_type_context_multiplier(r.id, context), r.stage[s], 1e-12)
                << r.id << " at stage index " << s + 1;
        }
        // The multiplier is 1 + k × (factor - 1), held between floor and ceiling. At a factor of
        // 0.85, heaven_line gives 1 - 1.6 × 0.15 = 0.76 and just meets its floor, while gate_tales
        // gives 0.9175 and stays above its stored 0.9.
        for (double f : {XUNYUAN_DAO_HEART_FACTOR_MIN, 0.9, 1.1, XUNYUAN_DAO_HEART_FACTOR_MAX}) {
            Dict context{{"dao_heart_factor", f}};
            EXPECT_NEAR(xunyuan_dao_heart_type_multiplier(r.id, context),
                        std::clamp(1.0 + r.k * (f - 1.0), r.floor, r.ceiling), 1e-12)
                << r.id << " at dao heart " << f;
        }
    }
}

// A bad edit of the type table is refused whole, naming the row.
TEST_F(XunyuanRollTest, MalformedTypeTableIsRefused) {
    const Value packaged = platform::packaged_data_table(XUNYUAN_TYPE_TABLE_PATH);
    // The packaged table has to read without error first; otherwise the spoilt copies below could
    // fail for a reason other than the edit made to them.
    const XunyuanTypeTable good = read_xunyuan_type_table(packaged);
    EXPECT_EQ(good.error, "");
    EXPECT_EQ(good.rows.size(), 18u);

    // Returns a Dict that shares its record with the table, so an erase or set on it changes t
    // itself. The index counts from 0 and the messages from 1: index 2 is reported as row 3.
    const auto row = [](Dict& t, int i) { return t.get_array("types").get_dict(i); };
    // Each case makes one edit and expects one exact message. A number written as text is refused,
    // not converted, and a floor of 1.5 is refused because that row's ceiling is 1.3.
    struct Case {
        const char* what;
        std::function<void(Dict&)> spoil;
        const char* error;
    } cases[] = {
        {"no rows", [](Dict& t) { t.erase("types"); }, "no \"types\" rows"},
        {"no label", [&](Dict& t) { row(t, 2).erase("label"); }, "row 3 lacks an id or a label"},
        {"an id twice", [&](Dict& t) { row(t, 9).set("id", "gate_tales"); },
         "row 10: gate_tales a second time"},
        {"weight as text", [&](Dict& t) { row(t, 7).set("weight", "0.45"); },
         "row 8 \"weight\" is not a number of 0 or more"},
        {"three stage factors", [&](Dict& t) { row(t, 4).get_array("stage_factors").pop_back(); },
         "row 5 \"stage_factors\" is not four numbers of 0 or more"},
        {"floor above ceiling", [&](Dict& t) { row(t, 5).get_dict("dao_heart").set("floor", 1.5); },
         "row 6 \"dao_heart\" is not a slope with a floor up to its ceiling"},
    };
    for (const Case& c : cases) {
        // The deep copy keeps each edit to its own case. With a shared record the first case would
        // remove the rows for the cases after it.
        Dict spoilt = packaged.as_dict().duplicate(true);
        c.spoil(spoilt);
        const XunyuanTypeTable t = read_xunyuan_type_table(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        // One bad row leaves no rows at all, so a caller cannot go on with part of a table.
        EXPECT_TRUE(t.rows.empty()) << c.what;
    }
}

// For heaven_line a factor of 1.25 gives 1 + 1.6 × 0.25 = 1.4. The slope of ill_omen is negative:
// 1 - 0.9 × 0.25 = 0.775, raised to its floor of 0.78. A factor of 3.0 gives the same results as
// 1.25, so an excessive factor gains nothing more.
TEST_F(XunyuanRollTest, DaoHeartFactorBendsTheRareTypes) {
    struct Case {
        double factor;
        double heaven_line;
        double ill_omen;
    } cases[] = {{1.25, 1.4, 0.78}, {0.85, 0.76, 1.135}, {3.0, 1.4, 0.78}, {1.0, 1.0, 1.0}};
    for (const Case& c : cases) {
        Dict context{{"dao_heart_factor", c.factor}};
        EXPECT_NEAR(xunyuan_dao_heart_type_multiplier("heaven_line", context), c.heaven_line,
                    1e-12);
        EXPECT_NEAR(xunyuan_dao_heart_type_multiplier("ill_omen", context), c.ill_omen, 1e-12);
        // The slope of gate_guest is 0, so the result is exactly 1 and can be compared without a
        // tolerance.
        EXPECT_EQ(xunyuan_dao_heart_type_multiplier("gate_guest", context), 1.0);
    }
    // Without a factor the actor's dao heart over 100 counts, within the same bounds.
    EXPECT_NEAR(xunyuan_dao_heart_factor(Dict{{"person", Dict{{"initiative", 110}}}}), 1.1, 1e-12);
    // 10 / 100 = 0.1 is raised to the lower bound of 0.85. A context with no person at all counts
    // as neutral, 1.0.
    EXPECT_NEAR(xunyuan_dao_heart_factor(Dict{{"person", Dict{{"initiative", 10}}}}), 0.85, 1e-12);
    EXPECT_NEAR(xunyuan_dao_heart_factor(Dict()), 1.0, 1e-12);
}

TEST_F(XunyuanRollTest, GatesRepeatsAndStreaks) {
    Dict base{{"roster_count", 6}, {"dao_heart_factor", 1.0}};
    // Builds each context on a deep copy of base, so a key added for one check does not stay for
    // the next.
    auto with = [&](std::initializer_list<std::pair<std::string, Value>> extra) {
        Dict c = base.duplicate(true);
        for (const auto& [k, v] : extra) c.set(k, v);
        return c;
    };
    EXPECT_EQ(xunyuan_type_context_multiplier("heaven_line", with({{"heaven_line_cooldown", 1}})),
              0.0);
    // A context that has entries but no can_recruit counts as unable to recruit, and the type is
    // barred. The empty context at the end of this test is different: it applies no gate and gives
    // 1.
    EXPECT_EQ(xunyuan_type_context_multiplier("gate_guest", base), 0.0);
    EXPECT_GT(xunyuan_type_context_multiplier("gate_guest", with({{"can_recruit", true}})), 0.0);
    // Five people are too few for ill_omen while the sect is in its early stage. The next check
    // has the same roster at sect stage 5 and the type is open again.
    EXPECT_EQ(xunyuan_type_context_multiplier("ill_omen", with({{"roster_count", 5}})), 0.0);
    EXPECT_GT(
        xunyuan_type_context_multiplier("ill_omen", with({{"roster_count", 5}, {"sect_stage", 5}})),
        0.0);
    // Three pieces of equipment in a row bar equipment types such as this one; a multiplier of 0
    // means the type cannot win the type draw.
    EXPECT_EQ(xunyuan_type_context_multiplier("crown_spirit", with({{"equipment_streak", 3}})),
              0.0);
    // A type repeated twice in a row weighs a third; once is no penalty.
    double plain = xunyuan_type_context_multiplier("gate_tales", base);
    EXPECT_NEAR(xunyuan_type_context_multiplier(
                    "gate_tales", with({{"last_type_id", "gate_tales"}, {"same_type_streak", 2}})),
                plain * 0.35, 1e-12);
    EXPECT_EQ(xunyuan_type_context_multiplier(
                  "gate_tales", with({{"last_type_id", "gate_tales"}, {"same_type_streak", 1}})),
              plain);
    // Rarity streaks.
    EXPECT_EQ(
        xunyuan_rarity_repeat_multiplier(3, Dict{{"last_rarity", 3}, {"same_rarity_streak", 1}}),
        0.6);
    // Rarity repeats count sooner than type repeats: one repeat already gives 0.6 and two give
    // 0.35, where a type repeated once keeps its full weight. A negative streak, or a streak of
    // another rarity, gives 1.
    EXPECT_EQ(
        xunyuan_rarity_repeat_multiplier(3, Dict{{"last_rarity", 3}, {"same_rarity_streak", 2}}),
        0.35);
    EXPECT_EQ(
        xunyuan_rarity_repeat_multiplier(3, Dict{{"last_rarity", 3}, {"same_rarity_streak", -4}}),
        1.0);
    EXPECT_EQ(
        xunyuan_rarity_repeat_multiplier(2, Dict{{"last_rarity", 3}, {"same_rarity_streak", 2}}),
        1.0);
    // An empty context bars nothing.
    for (const char* t : {"gate_guest", "ill_omen", "heaven_line"})
        EXPECT_EQ(xunyuan_type_context_multiplier(t, Dict()), 1.0);
}

TEST_F(XunyuanRollTest, TemplateWeightTerms) {
    // With no other term at work, the weight is that of the rarity: 27 for rarity 2, 20 for 3, 7
    // for 5 and 4 for 6.
    Dict low = typed("w_low", "gate_tales", 2);
    Dict high = typed("w_high", "gate_tales", 5);
    Array recent{"w_low", "w_high"};
    Dict context{{"sect_stage", 40}};
    EXPECT_NEAR(template_final_weight(low, Array(), context), 27.0, 1e-12);
    // A recent template of rarity 2 keeps a fifth of its weight, 27 × 0.2 = 5.4, and may come
    // again. A recent one of rarity 5 drops to 0, which matters for the fallback in
    // RecentFiltersAndCycleReset.
    EXPECT_NEAR(template_final_weight(low, recent, context), 27.0 * 0.2, 1e-12);
    EXPECT_EQ(template_final_weight(high, recent, context), 0.0);
    // Stage index 1: rare plain templates weigh ×0.55; equipment templates do not.
    EXPECT_NEAR(template_final_weight(high, Array(), Dict()), 7.0 * 0.55, 1e-12);
    EXPECT_NEAR(template_final_weight(typed("w_eq", "cloud_boots", 6), Array(), Dict()), 4.0,
                1e-12);
    // The duel weighs 20 × 1.15 = 23 at sect stage 40. gate_tales stayed at its plain 27 at the
    // same stage, so the stage factors of the type table are not simply applied again to
    // templates.
    EXPECT_NEAR(template_final_weight(typed("w_duel", "dao_duel", 3), Array(), context), 20 * 1.15,
                1e-12);
    // Boosts: the text key of a rarity, negative as 0.
    Dict boosted{{"rarity_weight_multipliers", Dict{{"2", 3.0}, {"5", -1.0}}}, {"sect_stage", 40}};
    // The boost multiplies the rarity weight: 27 × 3 = 81.
    EXPECT_NEAR(template_final_weight(low, Array(), boosted), 81.0, 1e-12);
    EXPECT_EQ(template_final_weight(high, Array(), boosted), 0.0);
}

TEST_F(XunyuanRollTest, TypeInference) {
    // The armour sits inside the win outcome of a battle, not among the direct effects of the
    // choice. The case below expects armor_guard, so inference has to look into battle outcomes
    // and rank the gear above the duel.
    auto battle_choice =
        Dict{{"text", "应战"},
             {"effects", Dict{{"battle", Dict{{"win", Dict{{"armor", Dict{{"family", 0}}}}}}}}}};
    // Templates without a type_id, and the type inferred from their effects, text, category and
    // rarity. i_heaven and i_trace have the same entry text: rarity 6 makes it heaven_line and
    // rarity 5 secret_trace. The last case names its type, which is taken as it stands even though
    // the table has no such row.
    struct Case {
        Dict tpl;
        const char* type;
    } cases[] = {
        {fixture_template("i_armor", 3, Array{battle_choice}), "armor_guard"},
        {fixture_template("i_recruit", 5,
                          Array{xunyuan_test::effect_choice("收徒", Dict{{"recruit", Dict()}})}),
         "gate_guest"},
        {fixture_template("i_heaven", 6, Array{stat_choice("拜", "attack", 1)}, "daily",
                          Dict{{"entry", "{actor}望见天门洞开。"}}),
         "heaven_line"},
        {fixture_template("i_trace", 5, Array{stat_choice("拜", "attack", 1)}, "daily",
                          Dict{{"entry", "{actor}望见天门洞开。"}}),
         "secret_trace"},
        {fixture_template("i_echo", 4, Array{stat_choice("拜", "attack", 1)}, "inheritance"),
         "dao_echo"},
        {fixture_template("i_omen", 2, Array{stat_choice("拜", "attack", 1)}, "calamity"),
         "ill_omen"},
        {fixture_template("i_duel", 2, Array{stat_choice("拜", "attack", 1)}, "battle"),
         "dao_duel"},
        {fixture_template("i_jade", 2,
                          Array{xunyuan_test::effect_choice("取", Dict{{"recruit_jade", 5}})}),
         "secret_trace"},
        {fixture_template("i_trade", 1, Array{stat_choice("买", "attack", 1)}, "trade"),
         "market_chance"},
        {fixture_template("i_art", 1, Array{stat_choice("读", "attack", 1)}, "martial_art"),
         "practice_insight"},
        {fixture_template("i_plain", 1, Array{stat_choice("坐", "attack", 1)}), "gate_tales"},
        {fixture_template("i_named", 1, Array{stat_choice("坐", "attack", 1)}, "daily",
                          Dict{{"type_id", "custom_row"}}),
         "custom_row"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(template_type_id(c.tpl), c.type) << c.tpl.get_string("id");
    // A type without a table row is shown by its id, so a label is never empty for it.
    EXPECT_EQ(xunyuan_type_label("custom_row"), "custom_row");
    // The checks from here on use cases[0] and cases[1] by position, so the armour and recruit
    // rows have to stay first in the list. The recruit template is the one kept out of automatic
    // encounters.
    EXPECT_EQ(template_type_label(cases[0].tpl), "护身灵甲");
    EXPECT_TRUE(template_is_equipment(cases[0].tpl));
    EXPECT_FALSE(template_auto_allowed(cases[1].tpl));
    EXPECT_TRUE(template_auto_allowed(cases[0].tpl));
}

TEST_F(XunyuanRollTest, Availability) {
    Dict female = typed("a_f", "gate_tales", 1);
    // The spaces and capitals are deliberate input: the requirement is normalised before it is
    // compared with the person's 女.
    female.set("required_actor_gender", " Female ");
    EXPECT_TRUE(template_available_for_context(female, Dict{{"person", Dict{{"gender", "女"}}}}));
    EXPECT_FALSE(template_available_for_context(female, Dict{{"person", Dict{{"gender", "男"}}}}));
    // A gender requirement cannot be met without a person, so even the empty context refuses the
    // template. The recruit template further down behaves the other way: an empty context lets it
    // through.
    EXPECT_FALSE(template_available_for_context(female, Dict()));
    // Equipment asks for enough standing: for these boots of rarity 6, level index 5 is too low
    // and 6 is enough. With no person in the context the level is not asked.
    Dict boots = typed("a_boots", "cloud_boots", 6);
    EXPECT_FALSE(
        template_available_for_context(boots, Dict{{"person", Dict{{"jianghu_level_index", 5}}}}));
    EXPECT_TRUE(
        template_available_for_context(boots, Dict{{"person", Dict{{"jianghu_level_index", 6}}}}));
    EXPECT_TRUE(template_available_for_context(boots, Dict{{"sect_stage", 1}}));
    // The key x has no meaning for the rules; it only makes the context non-empty, and a missing
    // can_recruit then counts as no.
    EXPECT_FALSE(template_available_for_context(typed("a_guest", "gate_guest", 5), Dict{{"x", 1}}));
    EXPECT_TRUE(template_available_for_context(typed("a_guest", "gate_guest", 5), Dict()));
    EXPECT_FALSE(
        template_available_for_context(typed("a_omen", "ill_omen", 2), Dict{{"roster_count", 5}}));
    // Spaces, case and English words are accepted for either gender. An unknown text becomes the
    // empty string instead of falling to one of the two.
    EXPECT_EQ(normalized_gender(" M "), "男");
    EXPECT_EQ(normalized_gender("woman"), "女");
    EXPECT_EQ(normalized_gender("其他"), "");
}

TEST_F(XunyuanRollTest, RollDrawsOnceForTypeAndOnceForTemplate) {
    TestXunyuanHost host;
    // Alternates two types with rarities 1 to 3 and adds no equipment. The searches for rarity 4
    // and for equipment at the end of the test therefore find nothing.
    for (int i = 0; i < 6; ++i)
        host.templates.push_back(
            typed("d" + std::to_string(i), i % 2 ? "gate_tales" : "market_chance", 1 + i % 3));
    Dict context{{"roster_count", 6}, {"sect_stage", 3}};
    host.rng_.seed(99);
    Dict first = roll_template(host, Array(), 1, context);
    uint64_t after = host.rng_.state();
    // A second generator with the same seed makes the two expected draws; equal states afterwards
    // show that the roll used exactly that many.
    SeededRandom expected(99);
    expected.randf();
    expected.randf();
    EXPECT_EQ(after, expected.state()) << "one real for the type, one for the template";
    host.rng_.seed(99);
    EXPECT_EQ(roll_template(host, Array(), 1, context).get_string("id"), first.get_string("id"));
    // The default is true, so this passes only when the key is present and false: a roll that does
    // not reset the cycle still has to say so.
    EXPECT_FALSE(first.get_bool("selection_cycle_reset", true));
    EXPECT_TRUE(first.get_array("selection_cycle_ids").empty());

    // Nothing qualifies: an empty record and no draw at all.
    uint64_t before = host.rng_.state();
    // No draw on an empty result means that a failed search does not shift the random sequence for
    // whatever is rolled next.
    EXPECT_TRUE(roll_template(host, Array(), 4, context).empty());
    EXPECT_TRUE(roll_template(host, Array(), 1, Dict{{"equipment_only", true}}).empty());
    EXPECT_EQ(host.rng_.state(), before);
}

TEST_F(XunyuanRollTest, ForcedTypeAndEquipmentStreakFallBackToTemplateWeights) {
    TestXunyuanHost host;
    host.templates =
        Array{typed("e_art", "artifact_seed", 3), typed("e_scroll", "scripture_scroll", 3),
              typed("e_tale", "gate_tales", 1)};
    // Every equipment type weighs 0: the type draw yields none and one draw picks among all.
    Dict context{{"equipment_only", true}, {"equipment_streak", 3}};
    host.rng_.seed(5);
    Dict rolled = roll_template(host, Array(), 1, context);
    EXPECT_TRUE(template_is_equipment(rolled));
    // A reference generator moved on by a single real. It is used again for the forced type below,
    // which also has to cost exactly one draw.
    SeededRandom one(5);
    one.randf();
    EXPECT_EQ(host.rng_.state(), one.state());
    // A forced type makes no type draw.
    host.rng_.seed(5);
    EXPECT_EQ(roll_template(host, Array(), 1, Dict{{"forced_type_id", "scripture_scroll"}})
                  .get_string("id"),
              "e_scroll");
    EXPECT_EQ(host.rng_.state(), one.state());
}

TEST_F(XunyuanRollTest, RecentFiltersAndCycleReset) {
    TestXunyuanHost host;
    // Both templates have rarity 5 on purpose: a recent template of that rarity weighs 0, which
    // brings about the case where no weight is left to draw by.
    host.templates = Array{typed("r1", "gate_tales", 5), typed("r2", "gate_tales", 5)};
    Dict context{{"forced_type_id", "gate_tales"}};
    // Both among the six most recent: the hard filter is dropped; both weigh 0, so the pick
    // is a uniform integer draw.
    host.rng_.seed(3);
    // An encounter is still returned when both candidates are recent; blocking recent ones
    // strictly would leave a small catalogue with no result. The forced type takes no draw, so the
    // integer pick is the only one.
    Dict rolled = roll_template(host, Array{"r1", "r2"}, 1, context);
    EXPECT_FALSE(rolled.empty());
    SeededRandom uniform(3);
    uniform.randi_range(0, 1);
    EXPECT_EQ(host.rng_.state(), uniform.state());
    // Only r1 recent: r2 always.
    for (uint64_t s = 0; s < 20; ++s) {
        host.rng_.seed(s);
        EXPECT_EQ(roll_template(host, Array{"r1"}, 1, context).get_string("id"), "r2");
    }
    // Every passing template seen in the cycle: all of them, and the cycle resets.
    Dict cycle{{"cycle_seen_ids", Array{"r1", "r2"}}};
    Dict reset = roll_template(host, Array(), 1, cycle);
    // The result carries the reset flag and the ids of the passing templates, which tells the
    // caller that its list of seen ids has run out and must be started afresh.
    EXPECT_TRUE(reset.get_bool("selection_cycle_reset"));
    EXPECT_EQ(reset.get_array("selection_cycle_ids"), (Array{"r1", "r2"}));
    // With r2 still unseen, the choice narrows to it and the cycle goes on without a reset.
    Dict narrowed = roll_template(host, Array(), 1, Dict{{"cycle_seen_ids", Array{"r1"}}});
    EXPECT_EQ(narrowed.get_string("id"), "r2");
    EXPECT_FALSE(narrowed.get_bool("selection_cycle_reset"));
}

TEST_F(XunyuanRollTest, AutomaticPoolLeavesOutRecruitsAndEarlyOmens) {
    TestXunyuanHost host;
    // p_guest has no type_id and becomes a recruit template through its effect. The context below
    // allows recruiting, so its absence from the pool comes from the rule for automatic encounters
    // and not from can_recruit.
    host.templates = Array{
        typed("p_tale", "gate_tales", 1), typed("p_omen", "ill_omen", 2),
        fixture_template("p_guest", 5,
                         Array{xunyuan_test::effect_choice("收徒", Dict{{"recruit", Dict()}})})};
    // There is no sect_stage, so the sect counts as being in its early stage and p_omen stays out.
    // The person is given because gender and level belong to what a pool is chosen by.
    Dict context{{"auto_xunyuan", true}, {"can_recruit", true}, {"person", Dict{{"gender", "男"}}}};
    Array pool = auto_template_pool(host, context);
    // Asserted, not expected, because the next line reads the first element.
    ASSERT_EQ(pool.size(), 1u);
    EXPECT_EQ(pool[0].as_dict().get_string("id"), "p_tale");
    // Later in the sect's life the omen comes in, under another key.
    Dict later = context.duplicate(true);
    // The stage is part of the cache key, so this context gets a pool of its own with two
    // templates instead of the cached one with a single template.
    later.set("sect_stage", 5);
    EXPECT_EQ(auto_template_pool(host, later).size(), 2u);
    // A cached pool is handed out unchanged even when the catalogue list moved.
    host.templates.push_back(typed("p_new", "gate_tales", 1));
    // The pool still has one template although p_new now fits. Whoever changes the catalogue
    // during a run has to call clear_roll_caches for the change to show.
    EXPECT_EQ(auto_template_pool(host, context).size(), 1u);
    // The roll of an automatic encounter draws from the pool.
    for (uint64_t s = 0; s < 10; ++s) {
        host.rng_.seed(s);
        EXPECT_EQ(roll_template(host, Array(), 1, context).get_string("id"), "p_tale");
    }
    // At most 64 pools: the 65th key empties the cache first.
    for (int realm = 0; realm < 70; ++realm) {
        Dict c = context.duplicate(true);
        c.set("person", Dict{{"gender", "女"}, {"jianghu_level_index", realm}});
        auto_template_pool(host, c);
    }
    // The rebuilt pool holds p_tale and p_new. A count of 1 would mean that the old pool had
    // survived the loop.
    EXPECT_EQ(auto_template_pool(host, context).size(), 2u) << "rebuilt after the cache emptied";
}

TEST_F(XunyuanRollTest, RollNeverReturnsFilteredOrUnavailableTemplates) {
    TestXunyuanHost host;
    const char* types[] = {"gate_tales",  "market_chance", "dao_duel",     "ill_omen",
                           "heaven_line", "artifact_seed", "crown_spirit", "personal_jade",
                           "gate_guest",  "secret_trace"};
    for (int i = 0; i < 40; ++i) {
        // Since 7 leaves a remainder of 1 when divided by 6, the rarities simply run 1 to 6 and
        // start again, while the types repeat every ten templates. Types and rarities are thus
        // mixed instead of rising together.
        Dict t = typed("q" + std::to_string(i), types[i % 10], 1 + (i * 7) % 6);
        if (i % 9 == 0) t.set("required_actor_gender", i % 2 ? "女" : "男");
        host.templates.push_back(t);
    }
    // Contexts come from a generator of their own, because the host's is reseeded for each roll.
    // The fixed seed makes a failing context come up again on the next run.
    SeededRandom contexts(4242);
    for (int n = 0; n < 400; ++n) {
        Dict person{{"gender", contexts.randi_range(0, 1) ? "男" : "女"},
                    {"jianghu_level_index", contexts.randi_range(0, 7)},
                    {"initiative", contexts.randi_range(20, 200)}};
        // Entries of a braced list are evaluated from left to right, so the draws happen in the
        // order written. Moving or adding an entry changes this context and those after it.
        Dict context{{"person", person},
                     {"can_recruit", contexts.randi_range(0, 1) == 1},
                     {"roster_count", contexts.randi_range(0, 12)},
                     {"sect_stage", contexts.randi_range(0, 54)},
                     {"equipment_streak", contexts.randi_range(0, 4)},
                     {"heaven_line_cooldown", contexts.randi_range(0, 1)},
                     {"exclude_equipment", contexts.randi_range(0, 3) == 0},
                     {"last_rarity", contexts.randi_range(0, 6)},
                     {"same_rarity_streak", contexts.randi_range(0, 3)}};
        // About one context in five asks for an exact rarity. It may lie below min_rarity, in
        // which case nothing qualifies and the empty result is skipped below.
        if (contexts.randi_range(0, 4) == 0)
            context.set("exact_rarity", contexts.randi_range(1, 6));
        int64_t min_rarity = contexts.randi_range(1, 4);
        uint64_t seed = contexts.next_u64();
        host.rng_.seed(seed);
        Dict rolled = roll_template(host, Array(), min_rarity, context);
        // An empty result is a valid answer when the filters leave nothing, so only actual picks
        // are checked.
        if (rolled.empty()) continue;
        EXPECT_TRUE(template_available_for_context(rolled, context)) << rolled.get_string("id");
        EXPECT_GE(rolled.get_int("rarity"), min_rarity);
        if (context.get_bool("exclude_equipment")) {
            EXPECT_FALSE(template_is_equipment(rolled));
        }
        if (context.has("exact_rarity")) {
            EXPECT_EQ(rolled.get_int("rarity"), context.get_int("exact_rarity"));
        }
        // The same seed and context have to give the same template again. This also covers what
        // the first roll may have left in the caches: it must not alter the second.
        host.rng_.seed(seed);
        EXPECT_EQ(roll_template(host, Array(), min_rarity, context).get_string("id"),
                  rolled.get_string("id"));
        // The roll hands out a copy: changing it leaves the catalogue alone.
        rolled.set("name", "改");
    }
    for (const Value& v : host.templates) EXPECT_NE(v.as_dict().get_string("name"), "改");
}

// A rarity outside the range takes the nearest row: 0 reads as the lowest and 9 as the highest.
// The weight of 20 for rarity 3 is the base used in TemplateWeightTerms.
TEST_F(XunyuanRollTest, RarityInfoClamps) {
    EXPECT_EQ(rarity_info(0).get_string("name"), "白");
    EXPECT_EQ(rarity_info(9).get_string("color"), "#c4233e");
    EXPECT_EQ(rarity_info(3).get_float("weight"), 20.0);
}

}  // namespace

TEST_F(XunyuanRollTest, TemplateSetInterfaces) {
    // A plain list stands in for the host's catalogue, since these functions take the templates
    // directly. Both gate_tales entries have rarity 2, which makes the mean below easy to follow.
    const std::vector<Dict> set{typed("s_a", "gate_tales", 2), typed("s_b", "gate_tales", 2),
                                typed("s_c", "market_chance", 5)};
    EXPECT_TRUE(xunyuan_type_has_template(set, "gate_tales"));
    EXPECT_TRUE(xunyuan_type_has_template(set, "market_chance"));
    EXPECT_FALSE(xunyuan_type_has_template(set, "heaven_line"));
    EXPECT_FALSE(xunyuan_type_has_template({}, "gate_tales"));

    // The factor is the mean boost over the templates of a type. For gate_tales both templates
    // have a boost of 3, so the mean is 3 whatever their weights. market_chance has only a rarity
    // 5 template, so a boost for rarity 2 leaves it at 1.
    struct Case {
        const char* type;
        Dict context;
        double expected;
    } cases[] = {
        // No boosts and no streak: 1 without looking at the set.
        {"gate_tales", Dict{{"last_rarity", 0}, {"same_rarity_streak", 3}}, 1.0},
        {"gate_tales", Dict{{"last_rarity", 2}, {"same_rarity_streak", 0}}, 1.0},
        // Every template of the type is rarity 2: the weighted mean is the boost itself.
        {"gate_tales", Dict{{"rarity_weight_multipliers", Dict{{"2", 3.0}}}}, 3.0},
        {"market_chance", Dict{{"rarity_weight_multipliers", Dict{{"2", 3.0}}}}, 1.0},
        // A negative boost counts as 0.
        {"market_chance", Dict{{"rarity_weight_multipliers", Dict{{"5", -1.0}}}}, 0.0},
        // No template of the type: B is 0, so 1.
        {"heaven_line", Dict{{"rarity_weight_multipliers", Dict{{"2", 3.0}}}}, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(xunyuan_type_rarity_multiplier(c.type, set, c.context), c.expected, 1e-12)
            << c.type;
}

TEST_F(XunyuanRollTest, EmptyDrawsTakeNoRandomNumber) {
    TestXunyuanHost host;
    host.rng_.seed(7);
    const uint64_t before = host.rng_.state();
    // With no templates there is no type to name, and the answer is an empty id. A caller has to
    // test for that before using it.
    EXPECT_EQ(roll_xunyuan_type(host, {}, Dict{{"roster_count", 6}}), "");
    EXPECT_TRUE(weighted_template_pick(host, {}, Array(), Dict()).empty());
    EXPECT_EQ(host.rng_.state(), before);

    // With a single template the result is fixed whatever number is drawn, so no seed has to be
    // set for these two checks.
    const std::vector<Dict> one{typed("p_only", "gate_tales", 1)};
    EXPECT_EQ(weighted_template_pick(host, one, Array(), Dict()).get_string("id"), "p_only");
    EXPECT_EQ(roll_xunyuan_type(host, one, Dict{{"roster_count", 6}}), "gate_tales");
}
