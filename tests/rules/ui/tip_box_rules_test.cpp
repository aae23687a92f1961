#include <gtest/gtest.h>

#include "ui/floating_gain_rules.h"
#include "ui/text_contrast_rules.h"
#include "ui/tip_box_rules.h"

namespace veltmar::ui {
namespace {

TEST(TipBoxRules, RowsStopEightyEightApart) {
    EXPECT_NEAR(tip_target_y(0), 586.96f, 1e-3);
    EXPECT_NEAR(tip_target_y(1) - tip_target_y(0), 88.0f, 1e-3);
    EXPECT_EQ(tip_start_position({400, 60}), (Vector2{175, 1394}));
    EXPECT_NEAR(tip_total_duration(0.5), 0.5 + 0.24 + 0.35 + 1.25, 1e-9);
}

TEST(TipBoxRules, FitPicksFirstSizeThatFits) {
    // 10 points of width per font size point.
    auto measure = [](int size) { return size * 15.0f; };
    TipFit fit = choose_tip_font_size(measure);
    EXPECT_EQ(fit.font_size, 23);  // 23 * 15 = 345 <= 356
    EXPECT_TRUE(fit.fits);
    TipFit too_long = choose_tip_font_size([](int size) { return size * 100.0f; });
    EXPECT_EQ(too_long.font_size, 21);
    EXPECT_FALSE(too_long.fits);
    EXPECT_EQ(choose_tip_font_size([](int) { return 10.0f; }).font_size, 28);
}

TEST(TipBoxRules, ALineTooLongAtTheFloorWidensTheTipUpToTheWidest) {
    struct Case {
        float width_at_min, widening;
    };
    for (const Case& c :
         {Case{100, 0}, Case{356, 0}, Case{420, 64}, Case{626, 270}, Case{2000, 270}})
        EXPECT_FLOAT_EQ(tip_widening(c.width_at_min), c.widening) << c.width_at_min;
}

TEST(TipBoxRules, WordsReadOnTheDarkBandInTheHueAsked) {
    // The band's lighter flecks, as drawn under a tip's words: a jade that read on the
    // band's dark read at 2.5 : 1 on these.
    const Color band = Color::from_html("#524838");
    struct Case {
        const char* asked;
        bool kept;  // drawn exactly as asked
    };
    const Case cases[] = {
        {"#3b2a14", false},  // the default ink: the paper tone instead
        {"#3e916d", false},  // the upgrade's jade: read at 4.1 : 1 before
        {"#c4233e", false},  // a refusal's red
        {"#c4723d", false},  // the save's amber
        {"#ffe9a0", true},   // a light gold reads as it is
    };
    for (const Case& c : cases) {
        Color asked = Color::from_html(c.asked);
        Color drawn = tip_text_color(asked);
        EXPECT_GE(contrast_ratio(drawn, band), MIN_TEXT_CONTRAST) << c.asked;
        EXPECT_EQ(drawn == asked, c.kept) << c.asked;
    }
    // A lightened colour keeps its hue's order of channels.
    Color jade = tip_text_color(Color::from_html("#3e916d"));
    EXPECT_GT(jade.g, jade.b);
    EXPECT_GT(jade.b, jade.r);
    Color red = tip_text_color(Color::from_html("#c4233e"));
    EXPECT_GT(red.r, red.b);
    EXPECT_GT(red.b, red.g);
}

TEST(FloatingGainRules, MonthlyEntriesFloatWhereTheyBelong) {
    Array pending{Dict{{"resource", "funds"}, {"amount", 500}, {"source", "character_total"}},
                  Dict{{"resource", "funds"}, {"amount", -40}, {"source", "yearly_stipend"}},
                  Dict{{"resource", "funds"}, {"amount", 12}, {"source", "spirit_product"}},
                  Dict{{"registry_no", 7}, {"amount", 0}},
                  Dict{{"registry_no", 8}, {"amount", -3}},
                  Dict{{"registry_no", 9}, {"amount", 25}},
                  Dict{{"resource", "funds"}, {"amount", 6}, {"source", "relic_dividend"}}};
    auto first = take_monthly_floaters(pending);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].where, MonthlyFloater::Where::Funds);
    EXPECT_EQ(first[0].text, "-40");
    EXPECT_EQ(first[0].color, GAIN_NEGATIVE_COLOR);
    EXPECT_EQ(first[1].where, MonthlyFloater::Where::SpiritProduct);
    EXPECT_EQ(first[2].where, MonthlyFloater::Where::Card);
    EXPECT_EQ(first[2].registry_no, 9);
    EXPECT_EQ(first[2].text, "+25");
    ASSERT_EQ(pending.size(), 1u);  // the seventh waits for the next frame
    auto second = take_monthly_floaters(pending);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].text, "+6");
    EXPECT_TRUE(pending.empty());
}

TEST(FloatingGainRules, SpiritFloaterGeometry) {
    SpiritFloaterGeometry g = spirit_floater_geometry(50.2f, {300, 100});
    EXPECT_FLOAT_EQ(g.text_width, 55);
    EXPECT_FLOAT_EQ(g.group_width, 55 + 2 + 42.5f);
    EXPECT_FLOAT_EQ(g.group_position.x, 300 - g.group_width / 2);
    EXPECT_EQ(g.icon_position, (Vector2{57, 0.75f}));
}

}  // namespace
}  // namespace veltmar::ui
