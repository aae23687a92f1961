/*
 * Pins the layout arithmetic, listing filters and sort orders of the character picker, and the
 * shapes and shades of the painted buttons. The functions are called directly with plain numbers
 * and records, so no host or drawn window is needed. Most expected values can be worked out by
 * hand from the card, row and track sizes, which makes a changed constant show up as a failed sum.
 */
#include <gtest/gtest.h>

#include "core/utf8.h"
#include "xunyuan/xunyuan_character_select_rules.h"
#include "xunyuan/xunyuan_paint_rules.h"

namespace {

using namespace veltmar;
using namespace veltmar::xunyuan;

// Cards stand three to a row. One row is 226 high and rows are 20 apart, so 7 cards need 3 * 226 +
// 2 * 20 = 718. A fractional scroll limit rounds up: 1210.2 - 900 = 310.2 gives 311, so the last
// pixels can still be reached.
TEST(XunyuanPickerRules, GridHeightAndWindow) {
    EXPECT_EQ(picker::content_height(0), 0);
    EXPECT_EQ(picker::content_height(3), 226);
    EXPECT_EQ(picker::content_height(7), 718) << "3 rows, 2 gaps";
    EXPECT_EQ(picker::max_scroll(718, 900), 0);
    EXPECT_EQ(picker::max_scroll(1210.2f, 900), 311);
    struct Case {
        float scroll, view;
        size_t cards, first, end;
    } cases[] = {
        {0, 900, 30, 0, 15},      // rows 0..3 in view, one more below
        {246, 900, 30, 0, 18},    // row 1 at the top: one above is row 0
        {740, 900, 30, 6, 24},    // rows 3..6 in view: from row 2 to row 7
        {5000, 900, 30, 30, 30},  // past the end: nothing
        {0, 900, 4, 0, 4},       {0, 900, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The range is half open and counted in cards. With rows 246 apart, scroll 740 starts in
        // row 3 and its view ends at 1640, in row 6; one spare row on each side gives rows 2 to 7,
        // cards 6 up to but not including 24.
        auto [first, end] = picker::window_range(c.scroll, c.view, c.cards);
        EXPECT_EQ(first, c.first) << c.scroll;
        EXPECT_EQ(end, c.end) << c.scroll;
    }
}

// A realm argument of -1 lists every realm, while any other value must equal the record's own. An
// exclusion has to match the whole number, so "7" leaves 17 listed.
TEST(XunyuanPickerRules, WhoIsListedAndInWhichOrder) {
    std::vector<std::string> excluded{"7"};
    EXPECT_FALSE(picker::picker_lists(Value(Dict{{"registry_no", 7}}), -1, excluded))
        << "the text 7 excludes registry number 7";
    EXPECT_TRUE(picker::picker_lists(Value(Dict{{"registry_no", 17}}), -1, excluded));
    EXPECT_FALSE(picker::picker_lists(Value(Dict{{"registry_no", 3}, {"deceased", true}}), -1, {}));
    EXPECT_FALSE(picker::picker_lists(Value(Dict{{"registry_no", 3}, {"vacant", true}}), -1, {}));
    EXPECT_FALSE(
        picker::picker_lists(Value(Dict{{"registry_no", 3}, {"member_post", "敌宗斗修"}}), -1, {}));
    EXPECT_FALSE(picker::picker_lists(Value("not a record"), -1, {}));
    Dict realm3{{"registry_no", 4}, {"jianghu_level_index", 3}};
    EXPECT_TRUE(picker::picker_lists(Value(realm3), 3, {}));
    EXPECT_FALSE(picker::picker_lists(Value(realm3), 2, {}));
    EXPECT_FALSE(picker::picker_lists(Value(Dict{{"registry_no", 5}}), 0, {}))
        << "a missing realm reads -1";
    // Read only: the power cache trusts an unmoved version.
    const uint64_t version = realm3.version();
    picker::picker_lists(Value(realm3), 3, {"9"});
    EXPECT_EQ(realm3.version(), version);

    // The first two records differ only in registry number, which isolates the tie rule; the third
    // has a higher sublevel.
    Dict a{{"registry_no", 9}, {"jianghu_level_index", 1}, {"jianghu_sublevel_index", 2}};
    Dict b{{"registry_no", 4}, {"jianghu_level_index", 1}, {"jianghu_sublevel_index", 2}};
    Dict c{{"registry_no", 2}, {"jianghu_level_index", 1}, {"jianghu_sublevel_index", 5}};
    EXPECT_TRUE(picker::power_order_before(a, 100, b, 90)) << "power first";
    EXPECT_TRUE(picker::power_order_before(b, 90, a, 90)) << "ties: the lower number";
    EXPECT_TRUE(picker::power_order_before(c, 90, b, 90)) << "then the higher sublevel";
    EXPECT_TRUE(picker::contribution_order_before(a, 0.0, b, 0.0) == false);
    EXPECT_TRUE(picker::contribution_order_before(b, 0.0, a, 0.0)) << "zero shares: by number";
    EXPECT_TRUE(picker::contribution_order_before(a, 0.5, b, 0.2));
}

// The track is 900 high with a handle of 120 and a margin of 2 at both ends, which leaves 900 -
// 120 - 4 = 776 for the handle to move.
TEST(XunyuanPickerRules, ScrollBarEnds) {
    picker::ScrollBar bar{232, 900, 120};
    EXPECT_EQ(bar.travel(), 776);
    EXPECT_EQ(picker::handle_top(bar, 0, 500), 234);
    EXPECT_EQ(picker::handle_top(bar, 500, 500), 232 + 2 + 776);
    EXPECT_EQ(picker::handle_top(bar, 9999, 500), 232 + 2 + 776) << "clamped";
    // A press at the very top or bottom of the track reaches the ends.
    EXPECT_EQ(picker::scroll_for_track_press(bar, 0, 500), 0);
    EXPECT_EQ(picker::scroll_for_track_press(bar, 900, 500), 500);
    // A press centres the handle on the pointer: taking off the margin of 2 and half the handle,
    // 60, leaves 388, half of the travel and so half of the 500 to scroll.
    EXPECT_EQ(picker::scroll_for_track_press(bar, 2 + 60 + 388, 500), 250) << "the middle";
    // The handle dragged past either end stops there.
    EXPECT_EQ(picker::scroll_after_handle_drag(bar, 234, -300, 500), 0);
    EXPECT_EQ(picker::scroll_after_handle_drag(bar, 234, 2000, 500), 500);
    EXPECT_EQ(picker::scroll_after_handle_drag(bar, 234, 388, 500), 250);
    // Here 50 - 60 - 4 would be negative, so the travel is held at 1.
    picker::ScrollBar tight{0, 50, 60};
    EXPECT_EQ(tight.travel(), 1) << "never below 1";
}

TEST(XunyuanPickerRules, CardNamesAndPowerRow) {
    EXPECT_EQ(picker::card_name(2), "Character_002");
    EXPECT_EQ(picker::card_name(1234), "Character_1234");
    // Counts every character as one font size wide, so the expected widths are exact and depend on
    // no font.
    auto width = [](const std::string& text, int size) {
        return static_cast<float>(utf8_length(text) * size);
    };
    picker::PowerRowLayout row = picker::power_row_layout("战力 1197", 26, width);
    EXPECT_EQ(row.font_size, 22);
    // Seven characters at size 22 are 154 wide, within the 194 - 26 - 12 = 156 allowed. Icon and
    // text are centred together, so the icon starts at (194 - 26 - 154) / 2 = 7.
    const float text = 7 * 22;
    EXPECT_FLOAT_EQ(row.icon_position.x, (194 - 26 - text) / 2);
    EXPECT_FLOAT_EQ(row.icon_position.y, 188);
    EXPECT_FLOAT_EQ(row.label_rect.position.x, row.icon_position.x + 26);
    EXPECT_FLOAT_EQ(row.label_rect.position.y, 184);
    EXPECT_FLOAT_EQ(row.label_rect.size.x, text + 2);
    // A long text shrinks until it fits the card less the icon less 12.
    picker::PowerRowLayout small = picker::power_row_layout("战力 12345678901", 26, width);
    EXPECT_LE(14.0f * small.font_size, 194 - 26 - 12);
    // Fourteen characters share 156, and 156 / 14 is a little over 11, so 11 is the largest whole
    // size that fits.
    EXPECT_EQ(small.font_size, 11);
}

TEST(XunyuanPaintRules, NotchesShrinkOnSmallButtons) {
    // 16 high less the inset of 1 on each side: 14, a quarter of which is 3.5.
    Rect2 outer{{1, 1}, {118, 14}};
    EXPECT_FLOAT_EQ(paint::effective_notch(outer, 6), 3.5f);
    EXPECT_FLOAT_EQ(paint::effective_notch({{0, 0}, {200, 60}}, 6), 6);
    // The outline runs clockwise from the top left, three points to a corner, hence twelve. Each
    // corner steps in by the full notch of 6 across and by half of it, 3, down.
    std::vector<Vector2> o = paint::notched_outline({{0, 0}, {100, 40}}, 6);
    ASSERT_EQ(o.size(), 12u);
    EXPECT_EQ(o[0], Vector2(6, 0));
    EXPECT_EQ(o[1], Vector2(94, 0));
    EXPECT_EQ(o[2], Vector2(94, 3));
    EXPECT_EQ(o[3], Vector2(100, 6));
    EXPECT_EQ(o[4], Vector2(100, 34));
    EXPECT_EQ(o[5], Vector2(94, 37));
    EXPECT_EQ(o[6], Vector2(94, 40));
    EXPECT_EQ(o[11], Vector2(6, 3)) << "the left side mirrors the right";
    Color lit = paint::lightened(paint::JADE, paint::HOVER_LIGHTEN);
    EXPECT_NEAR(lit.g, paint::JADE.g + (1 - paint::JADE.g) * 0.045f, 1e-6);
    EXPECT_FLOAT_EQ(paint::sheen_alpha(0), 0.017f);
    // One eighth of the first value: 0.017 / 8 = 0.002125.
    EXPECT_FLOAT_EQ(paint::sheen_alpha(7), 0.002125f);
}

}  // namespace
