/*
 * Tests how the encounter's reward multipliers and chosen person become a token cost, and how
 * progress rewards, the token label and top-up amounts are worked out. The settings tests share a
 * fixture that writes raw values into the host's state, calls a rule, then reads the same state
 * back, since reading a setting can also rewrite it. The other tests mostly feed values from both
 * sides of a threshold, so a shifted boundary or a lost clamp shows up. The last one spoils copies
 * of the packaged tier table to pin the exact refusal messages.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/utf8.h"
#include "people/cultivation_rules.h"
#include "platform/packaged_data.h"
#include "rules/xunyuan/xunyuan_flow_test_host.h"
#include "xunyuan/xunyuan_result_rules.h"
#include "xunyuan/xunyuan_settings_rules.h"
#include "xunyuan/xunyuan_topup_rules.h"

namespace {

using namespace veltmar;
using namespace veltmar::xunyuan;
using xunyuan_test::TestFlowHost;

// Member 2 starts alive; the record stays reachable through designee so a test can mark the death
// later.
class XunyuanSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { designee = f.add_member(2, "林青"); }
    Dict state() { return f.host.state(); }
    // Writes the keys straight into the state, past any normalising. Setting on the returned
    // dictionary works because copies share storage.
    void settings(int64_t funds, int64_t exp, int64_t attribute, int64_t registry) {
        state().set(FUNDS_MULTIPLIER_KEY, funds);
        state().set(EXP_MULTIPLIER_KEY, exp);
        state().set(ATTRIBUTE_MULTIPLIER_KEY, attribute);
        state().set(SELECTED_REGISTRY_KEY, registry);
    }
    TestFlowHost f;
    Dict designee;
};

TEST_F(XunyuanSettingsTest, TokenCostOfTheSettings) {
    // The cost is the product of the three multipliers, tripled when a person is chosen: 2 × 3 × 5
    // = 30, and 90 with number 2. A registry of -1 means nobody.
    struct Case {
        int64_t funds, exp, attribute, registry, cost;
    } cases[] = {{1, 1, 1, -1, 1}, {1, 1, 1, 2, 3},        {5, 1, 1, -1, 5},     {2, 3, 5, -1, 30},
                 {2, 3, 5, 2, 90}, {10, 10, 10, -1, 1000}, {10, 10, 10, 2, 3000}};
    for (const Case& c : cases) {
        settings(c.funds, c.exp, c.attribute, c.registry);
        EXPECT_EQ(current_xunyuan_token_cost(f), c.cost)
            << c.funds << "/" << c.exp << "/" << c.attribute << " with " << c.registry;
    }
    EXPECT_EQ(token_cost(Dict{{FUNDS_MULTIPLIER_KEY, 0}}, false), 1) << "never below 1";
    // The floor holds for the whole product: -2 tripled still costs 1, where normalising the
    // multiplier to 1 first would give 3.
    EXPECT_EQ(token_cost(Dict{{FUNDS_MULTIPLIER_KEY, -2}}, true), 1);
    EXPECT_EQ(token_cost(Dict(), false), 1);
}

TEST_F(XunyuanSettingsTest, StoredValuesNormaliseOnEveryRead) {
    // Values above 10 come down to 10, while an in-between 4 or 7 falls to 1, not to its
    // neighbour. A whole float counts as a number, text does not, and a null row stands for a
    // missing key.
    struct Case {
        Value stored;
        int64_t read;
    } cases[] = {{Value(4), 1},   {Value(20), 10}, {Value(0), 1},   {Value(-3), 1},  {Value(7), 1},
                 {Value(12), 10}, {Value(3), 3},   {Value(5.0), 5}, {Value("5"), 1}, {Value(), 1}};
    for (const Case& c : cases) {
        if (c.stored.is_null())
            state().erase(EXP_MULTIPLIER_KEY);
        else
            state().set(EXP_MULTIPLIER_KEY, c.stored);
        EXPECT_EQ(xunyuan_setting_multiplier(f, EXP_MULTIPLIER_KEY), c.read);
        EXPECT_EQ(state().get(EXP_MULTIPLIER_KEY), Value(c.read)) << "stored back";
    }
    // An automatic encounter resolving reads every multiplier as 1, the settings kept.
    settings(10, 10, 10, -1);
    state().set(AUTO_RESOLVING_FLAG, true);
    EXPECT_EQ(xunyuan_setting_multiplier(f, FUNDS_MULTIPLIER_KEY), 1);
    EXPECT_EQ(f.host.funds_reward_multiplier(), 1) << "the rules' own reading agrees";
    state().erase(AUTO_RESOLVING_FLAG);
    // Getting 10 without setting it again shows that the read under the flag did not store its 1.
    EXPECT_EQ(xunyuan_setting_multiplier(f, FUNDS_MULTIPLIER_KEY), 10);
}

TEST_F(XunyuanSettingsTest, ADeadOrMissingDesigneeDropsTheTripleCost) {
    settings(2, 1, 1, 2);
    EXPECT_EQ(current_xunyuan_token_cost(f), 6);
    EXPECT_EQ(selected_xunyuan_person(f).get_string("name"), "林青");
    // The first cost read after the death drops from 2 × 3 = 6 to 2 and also clears the stored
    // number, which the next line checks.
    designee.set("deceased", true);
    EXPECT_EQ(current_xunyuan_token_cost(f), 2);
    EXPECT_EQ(state().get_int(SELECTED_REGISTRY_KEY), -1);
    EXPECT_TRUE(selected_xunyuan_person(f).empty());
    state().set(SELECTED_REGISTRY_KEY, 77);  // nobody
    ensure_xunyuan_settings_state(f);
    EXPECT_EQ(state().get_int(SELECTED_REGISTRY_KEY), -1);
    state().erase(SELECTED_REGISTRY_KEY);
    ensure_xunyuan_settings_state(f);
    EXPECT_EQ(state().get(SELECTED_REGISTRY_KEY), Value(-1)) << "a missing key is stored as -1";
}

TEST_F(XunyuanSettingsTest, DraftNormalisesAndConfirmationWritesOnce) {
    auto lookup = [this](int64_t no) { return f.find_person(no); };
    Dict draft = normalized_settings_draft(
        Dict{{FUNDS_MULTIPLIER_KEY, 20}, {EXP_MULTIPLIER_KEY, 4}, {SELECTED_REGISTRY_KEY, 2}},
        lookup);
    EXPECT_EQ(draft.get_int(FUNDS_MULTIPLIER_KEY), 10);
    EXPECT_EQ(draft.get_int(EXP_MULTIPLIER_KEY), 1);
    // The attribute key was left out above and comes back as 1, so the draft holds all four keys.
    EXPECT_EQ(draft.get_int(ATTRIBUTE_MULTIPLIER_KEY), 1);
    EXPECT_EQ(draft.get_int(SELECTED_REGISTRY_KEY), 2);
    EXPECT_EQ(draft.size(), 4u);

    settings(1, 1, 1, -1);
    Dict from_state = settings_draft_from_state(f);
    EXPECT_EQ(token_cost(from_state, false), 1);
    // Confirming without a change still writes and counts.
    confirm_xunyuan_settings(f, from_state);
    EXPECT_EQ(f.metrics[SETTINGS_SAVED_METRIC], 1);
    confirm_xunyuan_settings(f, draft);
    EXPECT_EQ(f.metrics[SETTINGS_SAVED_METRIC], 2);
    EXPECT_EQ(state().get_int(FUNDS_MULTIPLIER_KEY), 10);
    EXPECT_EQ(state().get_int(SELECTED_REGISTRY_KEY), 2);
    // A designee who died since the draft was made is stored as -1.
    designee.set("deceased", true);
    // The draft still says 2, so confirmation has to look the person up again.
    confirm_xunyuan_settings(f, draft);
    EXPECT_EQ(state().get_int(SELECTED_REGISTRY_KEY), -1);
}

TEST(XunyuanProgressTest, RealmIndexAndFundsTable) {
    // A realm spans seven stages: 13 / 7 gives 1, 14 / 7 gives 2. The index is held within 0 to 7,
    // so -4 gives 0 and 80 gives 7.
    struct Case {
        int stage, index;
    } cases[] = {{-4, 0}, {0, 0},  {6, 0},  {7, 1},  {13, 1}, {14, 2}, {20, 2},
                 {21, 3}, {28, 4}, {41, 5}, {42, 6}, {49, 7}, {54, 7}, {80, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(xunyuan_progress_realm_index(c.stage), c.index) << c.stage;
    EXPECT_EQ(xunyuan_progress_funds_reward_for_realm("medium_reward", 4), 60000);
    EXPECT_EQ(xunyuan_progress_funds_reward_for_realm("tiny_reward", -1), 300);
    // Realm 9 is paid as the top realm, just as -1 is paid as the lowest; an unknown scale pays 0.
    EXPECT_EQ(xunyuan_progress_funds_reward_for_realm("large_reward", 9), 960000);
    EXPECT_EQ(xunyuan_progress_funds_reward_for_realm("huge_exp", 3), 0);
    TestFlowHost f;
    // Stage 30 is in realm 30 / 7 = 4, so the result must match the direct lookup above.
    f.stage = 30;
    EXPECT_EQ(xunyuan_progress_funds_reward(f, "medium_reward"), 60000);
}

TEST(XunyuanProgressTest, ExperienceRewardAndItsRounding) {
    EXPECT_EQ(xunyuan_progress_exp_reward(Dict(), 4, "medium_exp"), 0);
    // Step 40 is in realm 2; its rank share stays below the floor 300 × 4 × 1.6.
    Dict person{{"martial_exp", people::cultivation_exp_for_step(40)},
                {"cultivation_bank_model", false}};
    ASSERT_EQ(people::current_small_level(person), 40);
    // Guards the next expectation: while the rank share is under 1920 the floor decides, and 1920
    // rounds to 1900. A changed cultivation table would stop the test here.
    ASSERT_LT(people::cultivation_rank_exp_for_step(40) * 0.08 * 1.75, 1920);
    EXPECT_EQ(xunyuan_progress_exp_reward(person, 4, "medium_exp"), 1900);
    // An unknown scale falls back to the small one, unlike the funds lookup, which pays 0.
    EXPECT_EQ(xunyuan_progress_exp_reward(person, 4, "no_such_scale"),
              xunyuan_progress_exp_reward(person, 4, "small_exp"));
    Dict novice{{"martial_exp", 0}, {"cultivation_bank_model", false}};
    EXPECT_GE(xunyuan_progress_exp_reward(novice, 1, "tiny_exp"), 100);
    // Halves round up, to hundreds at first (150 gives 200) and to thousands for larger amounts
    // (10500 gives 11000). The result is at least 100, even for a negative input.
    struct Case {
        double raw;
        int64_t out;
    } rounding[] = {{37, 100},     {149, 100},     {150, 200}, {9949, 9900},
                    {9950, 10000}, {10500, 11000}, {-5, 100}};
    for (const Case& c : rounding) EXPECT_EQ(rounded_xunyuan_exp_reward(c.raw), c.out) << c.raw;
}

TEST(XunyuanTokenLabelTest, TextColourAndSize) {
    EXPECT_EQ(xunyuan_token_cost_text(0, 1), "0/1");
    EXPECT_EQ(xunyuan_token_cost_text(123456, 3000), "12.3万/3000");
    // Too few tokens paint the owned number red in a span of its own; the slash and the cost keep
    // the normal colour.
    std::string short_of = xunyuan_token_cost_rich_text(0, 3);
    EXPECT_NE(short_of.find("[color=#ff4a4a]0[/color]"), std::string::npos) << short_of;
    EXPECT_NE(short_of.find("[color=#fffbf1]/3"), std::string::npos);
    EXPECT_EQ(xunyuan_token_cost_rich_text(3, 3).find("#ff4a4a"), std::string::npos)
        << "exactly the cost is enough";
    // Each character as wide as the size: five fit 111 at 22; a longer text takes the
    // smallest readable size, never less.
    auto width = [](const std::string& text, int size) {
        return static_cast<float>(veltmar::utf8_length(text) * size);
    };
    // 5 × 22 = 110 fits within 111. Nine characters at 21 need 189 and still get 21, so the
    // minimum wins over fitting.
    EXPECT_EQ(xunyuan_token_label_font_size("100/1", width), 22);
    EXPECT_EQ(xunyuan_token_label_font_size("123456789", width), 21);
    EXPECT_EQ(xunyuan_token_label_font_size("12345678901234", width), 21);
}

TEST(XunyuanTopUpTest, SupplyByResourceAndTier) {
    // A tier covers eleven steps: 21 / 11 gives 1, 22 / 11 gives 2. Negative steps count as tier
    // 0, and steps past 218 stay in tier 19.
    struct Case {
        int64_t step;
        int tier;
        int64_t funds;
    } cases[] = {{-5, 0, 100000},     {0, 0, 100000},     {10, 0, 100000},     {11, 1, 120000},
                 {21, 1, 120000},     {22, 2, 150000},    {208, 18, 26000000}, {209, 19, 30000000},
                 {218, 19, 30000000}, {400, 19, 30000000}};
    for (const Case& c : cases) {
        EXPECT_EQ(xunyuan_ad_funds_tier_for_small_level(c.step), c.tier) << c.step;
        EXPECT_EQ(xunyuan_ad_resource_reward("funds", c.step), c.funds) << c.step;
        EXPECT_EQ(xunyuan_ad_resource_reward("aptitude_jade", c.step), 200);
        EXPECT_EQ(xunyuan_ad_resource_reward("recruit_jade", c.step), 100);
    }
    EXPECT_TRUE(is_supplied_resource("aptitude_jade"));
    EXPECT_FALSE(is_supplied_resource("formation_stone"));
    EXPECT_EQ(supplied_resource_name("recruit_jade"), "玄晶");
}

// Every tier of the funds supply: its first and last step and the amount either pays.
TEST(XunyuanTopUpTest, EveryFundsTierRow) {
    struct Row {
        int64_t first, last, funds;
    } rows[] = {
        {0, 10, 100000},      {11, 21, 120000},     {22, 32, 150000},     {33, 43, 200000},
        {44, 54, 300000},     {55, 65, 500000},     {66, 76, 1000000},    {77, 87, 1500000},
        {88, 98, 2200000},    {99, 109, 3000000},   {110, 120, 4500000},  {121, 131, 6000000},
        {132, 142, 7500000},  {143, 153, 10000000}, {154, 164, 12000000}, {165, 175, 15000000},
        {176, 186, 18000000}, {187, 197, 22000000}, {198, 208, 26000000}, {209, 218, 30000000},
    };
    // The row's position serves as its tier number, so the counts must match before the loop
    // indexes rows.
    ASSERT_EQ(std::size(rows), static_cast<size_t>(XUNYUAN_AD_FUNDS_TIER_COUNT));
    for (int tier = 0; tier < XUNYUAN_AD_FUNDS_TIER_COUNT; ++tier) {
        const Row& r = rows[tier];
        for (int64_t step : {r.first, r.last}) {
            EXPECT_EQ(xunyuan_ad_funds_tier_for_small_level(step), tier) << step;
            EXPECT_EQ(xunyuan_ad_funds_reward_for_small_level(step), r.funds) << step;
        }
    }
}

// A bad edit of the funds tiers is refused whole rather than paying a tier a neighbour's amount.
TEST(XunyuanTopUpTest, MalformedFundsTierTableIsRefused) {
    const Value packaged = platform::packaged_data_table(XUNYUAN_AD_FUNDS_TIER_PATH);
    // The packaged table has to pass first, or the spoilt copies could fail for some other reason.
    EXPECT_EQ(read_xunyuan_ad_funds_tiers(packaged).error, "");
    // The extra 40000000 keeps the rising order, so only the count is wrong; 900000 is below tier
    // 6's 1000000; the text has the right digits but the wrong type.
    struct Case {
        const char* what;
        std::function<void(Array&)> spoil;
        const char* error;
    } cases[] = {
        {"a tier short", [](Array& v) { v.pop_back(); },
         "\"funds_by_tier\" is not one amount for each tier 0..19"},
        {"a tier more", [](Array& v) { v.push_back(40000000); },
         "\"funds_by_tier\" is not one amount for each tier 0..19"},
        {"a falling tier", [](Array& v) { v.set(7, 900000); },
         "tier 7 is not a whole number at least the tier below"},
        {"an amount as text", [](Array& v) { v.set(2, "150000"); },
         "tier 2 is not a whole number at least the tier below"},
    };
    for (const Case& c : cases) {
        // The deep copy keeps the packaged table intact for the other cases. The array taken from
        // it shares its storage, so spoiling funds changes what is read below.
        Dict spoilt = packaged.as_dict().duplicate(true);
        Array funds = spoilt.get_array("funds_by_tier");
        c.spoil(funds);
        const AdFundsTierTable t = read_xunyuan_ad_funds_tiers(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        EXPECT_TRUE(t.funds.empty()) << c.what;
    }
}

}  // namespace
