/*
 * Checks the rules behind the recruit dialog as plain calculations, with no window: radar
 * geometry, help box size, talent repair and renaming, and the timing, sounds and pictures of the
 * reveal. The talent functions change the person they are given, so those tests read the result
 * back from the same Dict. Random talents come from a fixed seed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/random.h"
#include "people/talent_catalog.h"
#include "recruit/recruit_dialog_rules.h"

using namespace veltmar;
using namespace veltmar::recruit;

TEST(RecruitDialogRules, RadarPoints) {
    const Rect2 chart = RADAR_DEFAULT_CHART_RECT;
    const Vector2 centre{30 + 131, 257 * 0.548638f};
    // The radius is the smaller of a width and a height limit: 0.355 * 262 = 93.01 against 0.364 *
    // 257 = 93.548, so the width decides.
    const float full = std::min(0.355f * 262, 0.364f * 257);
    // A value of 0 lands on the centre whichever axis is asked for.
    Vector2 zero = radar_point(chart, 3, 0);
    EXPECT_NEAR(zero.x, centre.x, 1e-3);
    EXPECT_NEAR(zero.y, centre.y, 1e-3);
    Vector2 top = radar_point(chart, 0, 300);
    EXPECT_NEAR(top.x, centre.x, 1e-3);
    // 300 reaches the full radius, and y grows downward, so the top of the chart is centre minus
    // radius.
    EXPECT_NEAR(top.y, centre.y - full, 1e-3);
    Vector2 over = radar_point(chart, 0, 900);
    EXPECT_NEAR(over.y, top.y, 1e-3) << "clamped at the full radius";
    Vector2 right = radar_point(chart, 1, 150);  // -30 degrees: up and to the right
    EXPECT_GT(right.x, centre.x);
    EXPECT_LT(right.y, centre.y);
}

TEST(RecruitDialogRules, HelpTextSize) {
    // Width 840 is cut to 360 and 100 is raised to 150. Height is 56 for one line and 112 for
    // three, so 28 for each added line. The wide box reports three lines even for a single
    // character.
    struct Case {
        float width;
        const char* text;
        float w, h;
        int lines;
    } cases[] = {{840, "x", 360, 112, 3}, {100, "x", 150, 56, 1}, {100, "a\nb\nc", 150, 112, 3}};
    for (const auto& c : cases) {
        TooltipSize t = recruit_tooltip_size(c.width, c.text);
        EXPECT_EQ(t.width, c.w);
        EXPECT_EQ(t.height, c.h);
        EXPECT_EQ(t.lines, c.lines);
    }
}

TEST(RecruitDialogRules, TalentRepair) {
    SeededRandom rng(9);
    const Dict valid = people::generate_trait_entry(rng);
    // Two talents, one without bonuses: four distinct names.
    Dict a{{"traits", Array{valid.duplicate(true), Dict{{"name", "无名"}}}}};
    // The second entry has a name but no bonuses, so it does not count as valid; one talent is
    // kept and three new ones bring the list to four.
    ensure_person_trait_entries(a, rng);
    Array ta = a.get_array("traits");
    ASSERT_EQ(ta.size(), 4u);
    std::set<std::string> names;
    for (const Value& t : ta) names.insert(t.as_dict().get_string("name"));
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(ta.get_dict(0).get_string("name"), valid.get_string("name")) << "order kept";
    // A repeated name is replaced; five valid ones stay five.
    Dict b{{"traits", Array{valid.duplicate(true), valid.duplicate(true)}}};
    ensure_person_trait_entries(b, rng);
    EXPECT_NE(b.get_array("traits").get_dict(1).get_string("name"), valid.get_string("name"));
    Array five;
    Dict used;
    for (int i = 0; i < 5; ++i) {
        Dict t = people::generate_unique_trait_entry(rng, used);
        // Recording each name keeps the five distinct; a repeat would be replaced by the repair
        // and break the comparison below.
        used.set(t.get_string("name"), true);
        five.push_back(t);
    }
    // The deep copy leaves five untouched as the expected value.
    Dict c{{"traits", five.duplicate(true)}};
    ensure_person_trait_entries(c, rng);
    EXPECT_EQ(c.get_array("traits"), five);
    // Not a list at all.
    Dict d{{"traits", "破损"}};
    // A string where the list should be counts as no talents, and four are made.
    ensure_person_trait_entries(d, rng);
    EXPECT_EQ(d.get_array("traits").size(), 4u);
}

// A saved person's legacy talent names take their current names, in place; names the
// table does not list (and entries without a name) stay as they are.
TEST(RecruitDialogRules, LegacyTalentNamesAreRenamedInPlace) {
    Dict person{{"traits", Array{Dict{{"name", "初元坚体"}, {"tier", 0}},
                                 Dict{{"name", "寿火绵长"}, {"tier", 2}},
                                 Dict{{"name", "不在表中"}, {"tier", 1}}, Dict{{"tier", 1}}}}};
    migrate_trait_names(person);
    const Array traits = person.get_array("traits");
    EXPECT_EQ(traits.get_dict(0).get_string("name"), "磐石之躯");
    EXPECT_EQ(traits.get_dict(1).get_string("name"), "寿元长青");
    EXPECT_EQ(traits.get_dict(1).get_int("tier"), 2);
    EXPECT_EQ(traits.get_dict(2).get_string("name"), "不在表中");
    // The rename must not add an empty name to an entry that had none.
    EXPECT_FALSE(traits.get_dict(3).has("name"));
    Dict none;
    // Without a traits key nothing may be created, so the Dict stays empty.
    migrate_trait_names(none);
    EXPECT_TRUE(none.empty());
}

TEST(RecruitDialogRules, RevealTimingAndSounds) {
    EXPECT_NEAR(recruit_reveal_duration(REVEAL_GROUP_COUNT, true), 2.59, 1e-9);
    EXPECT_NEAR(accelerated_roll_remaining(0.4), 0.1, 1e-9);
    EXPECT_NEAR(accelerated_roll_remaining(0.05), 0.02, 1e-9);
    EXPECT_EQ(recruit_evaluation_sound(3), "");
    EXPECT_EQ(recruit_evaluation_sound(4), "recruit_evaluation_mid");
    EXPECT_EQ(recruit_evaluation_sound(6), "recruit_evaluation_high");
    // Talents of tiers 5, 0, 4, 1 flash in slots 0 and 2.
    const int tiers[] = {5, 0, 4, 1};
    std::vector<int> flashes;
    for (int i = 0; i < 4; ++i)
        if (talent_tier_flashes(tiers[i])) flashes.push_back(i);
    EXPECT_EQ(flashes, (std::vector<int>{0, 2}));
    // Spirit roots need a higher tier than talents: 4 flashes for a talent but not here.
    EXPECT_FALSE(spirit_root_tier_flashes(4));
    EXPECT_TRUE(spirit_root_tier_flashes(5));
    int64_t v = 0;
    // The comma is skipped and the value comes back through v; a decimal with a unit or an empty
    // text is refused.
    EXPECT_TRUE(rollable_label_number("1,234", v));
    EXPECT_EQ(v, 1234);
    EXPECT_FALSE(rollable_label_number("1.2万", v));
    EXPECT_FALSE(rollable_label_number("", v));
    // The number is held to 1 through 8: 9 gives picture 8 and -1 gives picture 1.
    EXPECT_EQ(recruit_evaluation_art_path(9), std::string(RECRUIT_EVALUATION_ART_DIR) + "/8.png");
    EXPECT_EQ(recruit_evaluation_art_path(-1), std::string(RECRUIT_EVALUATION_ART_DIR) + "/1.png");
}
