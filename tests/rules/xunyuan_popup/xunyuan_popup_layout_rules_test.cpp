// The popup's golden measures: paper and safe area by rarity, the choice page's plan, the
// frame's minima, the fit to the design canvas, titles and the text estimate.

#include <gtest/gtest.h>

#include "core/utf8.h"
#include "xunyuan_popup/xunyuan_popup_layout_rules.h"

namespace {

using namespace veltmar;
using namespace veltmar::xunyuan_popup;

std::string repeat(const char* ch, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += ch;
    return s;
}

// The layout's column from the rarity-1 safe top, as the popup reads it with no layout.
PopupLayout default_layout() {
    PopupLayout l;
    place_layout_column(l, planned_safe_top(0, 1));
    return l;
}

TEST(XunyuanPopupLayout, SafeAreaAndFrameHeightsByRarity) {
    struct Case {
        int rarity;
        double safe_top;
        double frame_less_content;  // with a 148-high bottom picture
    } cases[] = {{1, 58, 60}, {2, 58, 61}, {3, 59, 61}, {4, 59, 43}, {5, 59, 49}, {6, 59, 42}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(planned_safe_top(0, c.rarity), c.safe_top) << c.rarity;
        EXPECT_DOUBLE_EQ(frame_height_for_content_bottom(500, 148, c.rarity) - 500,
                         c.frame_less_content)
            << c.rarity;
        // The two conversions undo each other.
        double h = frame_height_for_content_bottom(700, 148, c.rarity);
        EXPECT_DOUBLE_EQ(safe_bottom_for_height(h, 148, c.rarity), 700) << c.rarity;
    }
    // Out of range rarities take the nearest table row.
    EXPECT_EQ(clamp_rarity(0), 1);
    EXPECT_EQ(clamp_rarity(7), 6);
    EXPECT_EQ(template_rarity(Dict()), 1);
    EXPECT_DOUBLE_EQ(planned_safe_top(0, 0), planned_safe_top(0, 1));
    EXPECT_DOUBLE_EQ(planned_safe_top(0, 9), planned_safe_top(0, 6));
    // A drawn piece scales the picture's metrics; a missing picture leaves them as they are.
    EXPECT_DOUBLE_EQ(built_safe_top(10, 64, 128, 4), 10 + 27.5 + 4);
    EXPECT_DOUBLE_EQ(built_safe_top(0, 0, 0, 4), 59);
    EXPECT_DOUBLE_EQ(title_color_center_y(0, 128, 128, 3), 34.5);
    EXPECT_DOUBLE_EQ(bottom_aligned_button_y(900, 73), 900 - 73 - 32);
    EXPECT_EQ(frame_piece_path(3, 1), "美术素材/UI控件/寻缘系统/3-1.png");
    EXPECT_EQ(title_frame_path(8), "美术素材/UI控件/寻缘系统/6-0.png");
}

TEST(XunyuanPopupLayout, TheColumnRunsFromTheSafeTop) {
    PopupLayout l = default_layout();
    EXPECT_FLOAT_EQ(l.character_header_position.y, 58);
    EXPECT_FLOAT_EQ(l.big_separator_position.y, 285);
    EXPECT_FLOAT_EQ(l.body_position.y, 317);
    EXPECT_FLOAT_EQ(l.encounter_card_step, 235);
    // A layout body box is held to 500 x 170 at x 66 or more, its font to 29 or more.
    PopupLayout wide;
    wide.body_position.x = 20;
    wide.body_size = {640, 400};
    wide.body_font_size = 24;
    place_layout_column(wide, 59);
    EXPECT_EQ(wide.body_position.x, 66);
    EXPECT_EQ(wide.body_size, (Vector2{500, 170}));
    EXPECT_EQ(wide.body_font_size, 29);
}

TEST(XunyuanPopupLayout, CompactPagesUpToSeventySixCharactersAndTwoChoices) {
    EXPECT_TRUE(compact_choice_page(2, repeat("字", 76)));
    EXPECT_FALSE(compact_choice_page(2, repeat("字", 77)));
    EXPECT_FALSE(compact_choice_page(3, repeat("字", 10)));
    EXPECT_TRUE(compact_choice_page(0, ""));
}

TEST(XunyuanPopupLayout, ChoicePlanGoldenFrame) {
    PopupLayout l = default_layout();
    auto fixed = [](double h) { return [h](std::string_view, int, double) { return h; }; };
    ChoiceLayoutPlan p = choice_layout_plan(false, "x", 3, l, fixed(100));
    EXPECT_DOUBLE_EQ(p.frame_height, 763);  // 317 + 100 + 24 + 202 + 120
    EXPECT_EQ(p.middle_count, 3);
    EXPECT_FLOAT_EQ(p.choice_buttons_position.y, 317 + 100 + 24);
    EXPECT_FLOAT_EQ(p.choice_buttons_position.x, 88);
    // Five choices plan three buttons; none plans no area and ends 144 under the body.
    EXPECT_DOUBLE_EQ(choice_layout_plan(false, "x", 5, l, fixed(100)).frame_height, 763);
    EXPECT_DOUBLE_EQ(choice_layout_plan(true, "x", 0, l, fixed(100)).frame_height, 317 + 100 + 144);
    EXPECT_EQ(choice_layout_plan(true, "x", 0, l, fixed(100)).middle_count, 2);
    // An empty body plans at least 48.
    EXPECT_FLOAT_EQ(choice_layout_plan(false, "", 1, l, fixed(20)).body_size.y, 48);
    EXPECT_DOUBLE_EQ(choice_button_area_height(2, 60, 11), 131);
}

TEST(XunyuanPopupLayout, ALongBodyShrinksItsFontStepByStep) {
    PopupLayout l = default_layout();
    std::vector<int> asked;
    // 14 units per size point: fits (<= 300) from size 21 down.
    auto estimate = [&](std::string_view, int size, double) {
        asked.push_back(size);
        return size * 14.5;
    };
    ChoiceLayoutPlan p = choice_layout_plan(false, "长文", 3, l, estimate);
    EXPECT_EQ(p.body_font_size, 20);
    EXPECT_FLOAT_EQ(p.body_size.y, 290);
    EXPECT_EQ(asked.front(), 29);
    EXPECT_EQ(asked.back(), 20);
    // Never below 18: a text still too tall gets the 300 box at 18.
    ChoiceLayoutPlan huge =
        choice_layout_plan(false, "长文", 3, l, [](std::string_view, int, double) { return 900; });
    EXPECT_EQ(huge.body_font_size, 18);
    EXPECT_FLOAT_EQ(huge.body_size.y, 300);
    // A text that fits keeps its size.
    ChoiceLayoutPlan fits =
        choice_layout_plan(false, "短", 3, l, [](std::string_view, int, double) { return 120; });
    EXPECT_EQ(fits.body_font_size, 29);
}

TEST(XunyuanPopupLayout, FrameMinimaAndPieces) {
    FrameGeometry compact = frame_geometry({}, 0, {}, 0, 0, 2, 0);
    FrameGeometry full = frame_geometry({}, 0, {}, 0, 0, 3, 0);
    EXPECT_DOUBLE_EQ(compact.height, 516);
    EXPECT_DOUBLE_EQ(full.height, 636);
    // The middle count is held to 2..3.
    EXPECT_DOUBLE_EQ(frame_geometry({}, 0, {}, 0, 0, 7, 0).height, 636);
    // A taller target rounds up; one middle piece reaches 3 under the bottom roll.
    FrameGeometry g = frame_geometry({750, 127}, 0, {750, 145}, 0, 0, 3, 800.2);
    EXPECT_DOUBLE_EQ(g.height, 801);
    EXPECT_FLOAT_EQ(g.bottom.position.y, 801 - 145);
    EXPECT_FLOAT_EQ(g.middle.position.y, 127);
    EXPECT_FLOAT_EQ(g.middle.end().y, g.bottom.position.y + 3);
}

TEST(XunyuanPopupLayout, FitNeverScalesUpAndKeepsTheTopLow) {
    Rect2 frame(0, 0, 750, 600);
    ScreenFit short_fit = fit_to_design_screen({750, 600}, {750, 1334}, frame);
    EXPECT_NEAR(short_fit.scale, 722.0f / 750.0f, 1e-6);
    EXPECT_NEAR(short_fit.scale, 0.96267f, 1e-5);
    // Centred: the scaled popup's left edge sits at (750 - 722) / 2.
    float left = short_fit.position.x + short_fit.pivot.x * (1 - short_fit.scale);
    EXPECT_NEAR(left, 14.0f, 1e-3);
    // A tall frame scales to 1184 / H and keeps its top at 74 or lower.
    ScreenFit tall = fit_to_design_screen({750, 1400}, {750, 1334}, Rect2(0, 0, 750, 1400));
    EXPECT_NEAR(tall.scale, 1184.0f / 1400.0f, 1e-6);
    float top = tall.position.y + tall.pivot.y * (1 - tall.scale);
    EXPECT_GE(top, 74.0f - 1e-3);
    EXPECT_FLOAT_EQ(fit_to_design_screen({0, 0}, {750, 1334}, frame).scale, 1.0f);
}

TEST(XunyuanPopupLayout, TitlesAndTextEstimates) {
    EXPECT_EQ(title_font_size("一二三四"), 44);
    EXPECT_EQ(title_font_size("一二三四五六"), 38);
    EXPECT_EQ(title_font_size("一二三四五六七"), 32);
    EXPECT_EQ(short_title("  "), "寻缘");
    EXPECT_EQ(title_font_size(""), 44);
    EXPECT_EQ(event_type_title(Dict()), "寻缘事件");
    EXPECT_EQ(event_type_title(Dict{{"name", " 旧剑 "}}), "旧剑");
    EXPECT_EQ(short_title(event_type_title(Dict{{"name", ""}})), "寻缘");
    EXPECT_NEAR(approx_text_width("12+3", 20), 43.2, 1e-9);
    EXPECT_NEAR(approx_text_width("剑", 20), 18.4, 1e-9);
    // Lines break at the width; blank lines add nothing; an empty text is one line.
    auto ten = [](std::string_view) { return 10.0; };
    EXPECT_DOUBLE_EQ(estimated_text_height("", 20, 100, ten, 20), 1 * 28 + 8);
    // 10 characters of 10.4 fit 9 per 100-wide line: two lines.
    EXPECT_DOUBLE_EQ(estimated_text_height("一二三四五六七八九十", 20, 100, ten, 20), 2 * 28 + 8);
    EXPECT_DOUBLE_EQ(estimated_text_height("一\n\n二", 20, 100, ten, 30), 2 * 34 + 8);
    // A character measured 0 counts 1 wide.
    EXPECT_DOUBLE_EQ(estimated_text_height(
                         repeat("字", 200), 20, 100, [](std::string_view) { return 0.0; }, 20),
                     3 * 28 + 8);
}

}  // namespace
