/*
 * Pins the layout arithmetic of popups: frame heights and slices, the close button, the unrolling
 * scroll, secondary and confirm dialogs, text fitting, and placement in the window. Most tests
 * feed plain numbers to a planning function and compare the returned positions. The window tests
 * chain three steps: a JSON snapshot is parsed, turned into safe and content rectangles, and the
 * content size then limits the popup's scale. One input struct is changed step by step in the
 * height test, so its checks depend on their order.
 */
#include <gtest/gtest.h>

#include "ui/popup_frame_rules.h"
#include "ui/window_layout_rules.h"

namespace veltmar::ui {
namespace {

TEST(PopupFrameHeight, MinimumGapsAndFixedHeights) {
    FrameHeightInput in;
    EXPECT_FLOAT_EQ(frame_minimum_height(in.frame_top, in.slices), 364.5f);
    in.content_bottom = 0;
    // With no content the 364.5 minimum applies, rounded up to a whole 365.
    EXPECT_FLOAT_EQ(frame_target_height(in), 365);
    in.content_bottom = 600;
    EXPECT_FLOAT_EQ(frame_target_height(in), 680);
    // Measured from the drawn top of the 145-high bottom roll: 50 + gap.
    in.content_gap = frame_content_gap(std::nullopt, 20.0f, std::nullopt, 145);
    EXPECT_FLOAT_EQ(in.content_gap, 70);
    EXPECT_FLOAT_EQ(frame_content_gap(std::nullopt, 20.0f, 500.0f, 145), 20);
    // A fixed height replaces the content height but still obeys the minimum, so 200 becomes 365,
    // and 1000.2 rounds up to 1001.
    in.frame_height = 200;
    EXPECT_FLOAT_EQ(frame_target_height(in), 365);
    in.frame_height = 1000.2f;
    EXPECT_FLOAT_EQ(frame_target_height(in), 1001);
    // The fixed height has to be cleared first, so that the dialog height of 900 is what decides
    // here.
    in.frame_height.reset();
    in.resize_or_fit = false;
    in.dialog_height = 900;
    EXPECT_FLOAT_EQ(frame_target_height(in), 900);
}

TEST(PopupFrameHeight, SlicesOverlapAndTheMinimumHasOneMiddleSlice) {
    FrameSliceSizes slices;
    FrameSlicePlan plan = plan_frame_slices(730, 365, DEFAULT_FRAME_TOP, 61, slices);
    EXPECT_EQ(plan.middle.size(), 1u);
    EXPECT_FLOAT_EQ(plan.title.position.y, DEFAULT_FRAME_TOP - 14.5f);
    // The 145-high bottom roll ends flush with the frame: 365 - 145 = 220.
    EXPECT_FLOAT_EQ(plan.bottom.position.y, 220);
    plan = plan_frame_slices(730, 1080, DEFAULT_FRAME_TOP, 61, slices);
    float band_end = plan.middle_band.position.y + plan.middle_band.size.y;
    EXPECT_FLOAT_EQ(band_end, plan.bottom.position.y + 3);
    // Slices are 145 high but step by 142, so neighbours overlap by 3 and leave no seam.
    EXPECT_FLOAT_EQ(plan.middle[1].position.y - plan.middle[0].position.y, 142);
    // Enough slices to cover the band; the last is cut by it.
    EXPECT_GE(plan.middle.back().position.y + 145, plan.middle_band.size.y);
}

TEST(PopupFrameCloseButton, LongFramesSitUnderTabsShortOnesAtTheDialogBottom) {
    CloseButtonPlan p = plan_close_button(1080, std::nullopt, 730, 1080, {60, 60}, 0, 50);
    EXPECT_TRUE(p.long_frame);
    EXPECT_EQ(p.size, CLOSE_BUTTON_SIZE);
    EXPECT_FLOAT_EQ(p.position.y, 1140);
    p = plan_close_button(1080, 1200.0f, 730, 1080, {60, 60}, 0, 50);
    // The button follows the lower edge it is given: 1200 + 60, where the call without that value
    // used 1080 + 60.
    EXPECT_FLOAT_EQ(p.position.y, 1260);
    EXPECT_FLOAT_EQ(p.position.x, (730 - 86) / 2.0f);
    p = plan_close_button(500, std::nullopt, 668, 500, {86, 86}, 0, 50);
    EXPECT_FALSE(p.long_frame);
    EXPECT_FLOAT_EQ(p.position.y, 500 - 86 + 50);
}

TEST(PopupScroll, ProgressMovesTheRollAndGrowsThePaper) {
    ScrollGeometry g;
    g.roll_start = {0, 95.5f + 127};
    g.roll_end = {0, 935};
    g.band_y = 95.5f + 127 - 3;
    g.band_full_size = {730, 935 + 3 - g.band_y};
    // At progress 0 the paper runs from 3 above the roll's top to 3 below it, hence 6.
    EXPECT_FLOAT_EQ(scroll_band_height(g, 0), 6);
    EXPECT_FLOAT_EQ(scroll_band_height(g, 1), g.band_full_size.y);
    // Progress above 1 is clamped, so the roll stops at its end position.
    EXPECT_FLOAT_EQ(scroll_roll_position(g, 2).y, 935);
    EXPECT_FLOAT_EQ(scroll_roll_position(g, 0.5f).y, (222.5f + 935) / 2);
}

TEST(SecondaryPopup, ConfigureArithmetic) {
    SecondaryPopupPlan p = plan_secondary_popup(0);
    EXPECT_FLOAT_EQ(p.total_height, 137);
    EXPECT_TRUE(p.middle.empty());
    EXPECT_FLOAT_EQ(p.bottom.position.y, 81);
    p = plan_secondary_popup(196);
    // The body height is added to the fixed 137, and the bottom moves down by the same 196, from
    // 81 to 277.
    EXPECT_FLOAT_EQ(p.total_height, 333);
    ASSERT_EQ(p.middle.size(), 3u);
    EXPECT_FLOAT_EQ(p.middle[0].position.y, 126);
    EXPECT_FLOAT_EQ(p.middle[1].position.y, 189);
    EXPECT_FLOAT_EQ(p.middle[2].position.y, 252);
    EXPECT_FLOAT_EQ(p.middle[1].size.y, 63);
    EXPECT_FLOAT_EQ(p.middle[2].size.y, 277 + 16 - 252);  // clear of the bottom's rim
    EXPECT_FLOAT_EQ(p.bottom.position.y, 277);
    EXPECT_EQ(p.content, Rect2(30, 97, 492, 196));
    EXPECT_FLOAT_EQ(p.dismiss_hint.position.y, 333 + 80);
    // A negative body height counts as zero.
    EXPECT_FLOAT_EQ(plan_secondary_popup(-40).total_height, 137);
    // A last piece starting just above the bottom would have covered all of it.
    p = plan_secondary_popup(196 + 62);
    // The bottom sits at 81 + 258 = 339, so the last piece may reach 355 at most.
    EXPECT_LE(p.middle.back().position.y + p.middle.back().size.y, p.bottom.position.y + 16);
}

TEST(ConfirmLayout, ShortMessagesKeepTheMinimumBody) {
    ConfirmLayout c = plan_confirm_layout(60);
    EXPECT_FLOAT_EQ(c.body_height, 108);
    // The button row stays 22 below the body: 108 + 22 = 130, and 160 + 22 = 182 for the longer
    // message.
    EXPECT_FLOAT_EQ(c.button_row_y, 130);
    EXPECT_FLOAT_EQ(c.content_height + 137 - 0, 108 + 245);
    c = plan_confirm_layout(160);
    EXPECT_FLOAT_EQ(c.button_row_y, 182);
    EXPECT_EQ(c.cancel_position, Vector2(256, 182));
}

// Every character is `size` wide: easy to reason about.
float square_measure(std::string_view text, int size) {
    size_t chars = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts a three-byte Chinese
    // character once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++chars;
    return static_cast<float>(chars * size);
}

TEST(TextFitting, FittedSizeAndWrapping) {
    EXPECT_EQ(fitted_size(square_measure, "", 100, 30), 30);
    EXPECT_EQ(fitted_size(square_measure, "abc", 100, 0), 1);
    // Four characters at 25 fill the width of 100 exactly, which still counts as fitting. The
    // result never drops below 1, even when the width is 0.
    EXPECT_EQ(fitted_size(square_measure, "abcd", 100, 30), 25);
    EXPECT_EQ(fitted_size(square_measure, "abcd", 0, 30), 1);
    // Three characters take 75 of the 77 available; a fourth would need 100.
    EXPECT_EQ(wrap_body_text(square_measure, "一二三四五", 77, 25), "一二三\n四五");
    EXPECT_EQ(wrap_body_text(square_measure, "一\n二三", 77, 25), "一\n二三");
    // A lone over-wide character stays on its own line, never after an empty one.
    EXPECT_EQ(wrap_body_text(square_measure, "一二", 10, 25), "一\n二");
    // A closing mark never opens a line: it takes the character before it along.
    EXPECT_EQ(wrap_body_text(square_measure, "一二三。四", 77, 25), "一二\n三。四");
    EXPECT_EQ(wrap_body_text(square_measure, "一二三，", 77, 25), "一二\n三，");
    // A code goes down whole; one longer than a line is cut where the line ends.
    EXPECT_EQ(wrap_body_text(square_measure, "一二[S03:2]", 202, 25), "一二\n[S03:2]");
    // The line holds six characters (150 of 152), and the code has eight, so its last two go to
    // the next line.
    EXPECT_EQ(wrap_body_text(square_measure, "一[S03:13]", 152, 25), "一\n[S03:1\n3]");
    // A height of 60 is two lines of 30 with one gap between them, so the spacing of 5 is added
    // once.
    EXPECT_FLOAT_EQ(body_text_height(60, 30, 5), 65);
    EXPECT_FLOAT_EQ(body_text_height(60, 30, 0), 60);
}

TEST(WindowLayout, WholeWindowWithoutInsets) {
    LayoutFrame f = compute_layout_frame({0, 0, 750, 1334}, std::nullopt);
    EXPECT_EQ(f.content_rect, Rect2(16, 16, 718, 1302));
    EXPECT_EQ(f.design_offset, Vector2(0, 0));
    PopupPlacement p = place_popup({750, 1334}, {}, f.content_rect.size, 1);
    // Width is the tighter limit: 718/750 is smaller than 1302/1334.
    EXPECT_NEAR(p.factor, 718.0f / 750.0f, 1e-5);
    // Centred: the popup's centre lands on the design centre.
    Vector2 centre = p.position + p.pivot * (1 - p.factor) + Vector2(375, 667) * p.factor;
    EXPECT_NEAR(centre.x, 375, 1e-3);
    EXPECT_NEAR(centre.y, 667, 1e-3);
}

TEST(WindowLayout, SnapshotsAreCheckedAndScaled) {
    auto s = parse_layout_snapshot_json(
        R"({"window":[1500,2668],"bars":[0,100,0,60],"cutout":[0,120,0,0],"gestures":[0,0,0,90]})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->render, Rect2(0, 0, 1500, 2668));
    // Window pixels are halved to design units. The larger top inset wins, 120 over 100, giving
    // 60. Gestures only shrink the interaction rectangle, whose bottom inset is 45 instead of 30.
    LayoutFrame f = compute_layout_frame({0, 0, 750, 1334}, s);
    EXPECT_EQ(f.display_safe_rect, Rect2(0, 60, 750, 1334 - 60 - 30));
    EXPECT_EQ(f.interaction_safe_rect, Rect2(0, 60, 750, 1334 - 60 - 45));
    EXPECT_EQ(f.content_rect, Rect2(16, 76, 718, 1212));
    // The safe area's centre is 60 + 1244 / 2 = 682, which is 15 below the design centre of 667.
    EXPECT_EQ(f.design_offset, Vector2(0, 15));

    // Malformed fields take defaults; a non-record is refused.
    auto bad = parse_layout_snapshot_json(R"({"window":"big","bars":[1,2],"cutout":[0,"x",0,0]})");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->window, Vector2(750, 1334));
    EXPECT_FLOAT_EQ(bad->bars.top, 0);
    EXPECT_FALSE(parse_layout_snapshot_json("[1,2,3]"));
    EXPECT_FALSE(parse_layout_snapshot_json("not json"));

    // An empty render rectangle leaves the whole window safe.
    auto empty = parse_layout_snapshot_json(R"({"render":[0,0,0,0],"bars":[0,200,0,0]})");
    ASSERT_TRUE(empty);
    f = compute_layout_frame({0, 0, 750, 1334}, empty);
    EXPECT_EQ(f.display_safe_rect, Rect2(0, 0, 750, 1334));
}

TEST(WindowLayout, PopupCentresOnItsFootprint) {
    PopupPlacement p = place_popup({600, 800}, {100, 0, 400, 400}, {718, 1302}, 1);
    EXPECT_FLOAT_EQ(p.factor, 1);
    // The footprint's centre (300, 200) is what lands on the design centre, not the middle of the
    // 600 by 800 popup.
    EXPECT_EQ(p.position + Vector2(300, 200), Vector2(375, 667));
}

}  // namespace
}  // namespace veltmar::ui
