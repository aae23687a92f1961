#include <gtest/gtest.h>

#include "engine/render/rich_text.h"

namespace veltmar {
namespace {

TEST(RichTextParse, NestedTagsStackTheirStyles) {
    RichText rt = parse_rich_text(
        "[center]甲[color=#ff0000]乙[outline_size=3]丙[/outline_size][/color]丁[/center]戊");
    ASSERT_EQ(rt.spans.size(), 5u);
    EXPECT_EQ(rt.plain_text(), "甲乙丙丁戊");
    EXPECT_EQ(rt.spans[0].align, HAlign::Center);
    EXPECT_FALSE(rt.spans[0].color.has_value());
    EXPECT_EQ(rt.spans[1].color, Color(1, 0, 0));
    EXPECT_EQ(rt.spans[2].color, Color(1, 0, 0));
    EXPECT_EQ(rt.spans[2].outline_size, 3);
    EXPECT_EQ(rt.spans[3].text, "丁");
    EXPECT_FALSE(rt.spans[3].color.has_value());
    EXPECT_EQ(rt.spans[3].align, HAlign::Center);
    EXPECT_EQ(rt.spans[4].align, HAlign::Left);
}

TEST(RichTextParse, EscapesAndLenientText) {
    struct Case {
        const char* in;
        const char* plain;
    };
    const Case cases[] = {
        {"[lb]3[rb] 层", "[3] 层"},
        {"[foo]x[/foo]", "[foo]x[/foo]"},  // unknown tags stay text
        {"a[/color]b", "a[/color]b"},      // nothing to close
        {"[color=nonsense]x[/color]", "[color=nonsense]x[/color]"},
        {"a [ b ] c", "a [ b ] c"},
        {"[color=#00ff00]open", "open"},  // left open: runs to the end
        {"[[center]x", "[x"},
        {"trailing [", "trailing ["},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_rich_text(c.in).plain_text(), c.plain) << c.in;
    EXPECT_EQ(parse_rich_text(escape_rich_text("[url=x]")).plain_text(), "[url=x]");
}

TEST(RichTextParse, ClosingAnOuterTagClosesInnerOnes) {
    RichText rt = parse_rich_text("[color=#ffffff][outline_size=2]a[/color]b");
    ASSERT_EQ(rt.spans.size(), 2u);
    EXPECT_EQ(rt.spans[0].outline_size, 2);
    EXPECT_FALSE(rt.spans[1].outline_size.has_value());
    EXPECT_FALSE(rt.spans[1].color.has_value());
}

TEST(RichTextParse, UrlSpansKeepTheirTargets) {
    RichText rt = parse_rich_text("看[url=task:7]任务[/url]或[url]https://x.y[/url]");
    ASSERT_EQ(rt.spans.size(), 4u);
    EXPECT_EQ(rt.spans[1].url, "task:7");
    EXPECT_EQ(rt.spans[1].text, "任务");
    EXPECT_EQ(rt.spans[3].url, "https://x.y");
    EXPECT_TRUE(rt.spans[0].url.empty());
}

class RichTextLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base.font = Font::default_font();
        ASSERT_NE(base.font, nullptr);
        base.size = 32;
        cjk = base.font->char_advance(U'中', base.size);
    }
    TextStyle base;
    float cjk = 0;
};

TEST_F(RichTextLayoutTest, UrlHitRectsFollowTheLayout) {
    RichText rt = parse_rich_text("一二[url=go]三四五[/url]六");
    RichTextLayout layout = layout_rich_text(rt, base, cjk * 4.5f);
    EXPECT_EQ(layout.line_count, 2);
    // The link wraps: one hit rect per line piece.
    ASSERT_EQ(layout.urls.size(), 2u);
    EXPECT_FLOAT_EQ(layout.urls[0].rect.position.x, 2 * cjk);
    EXPECT_FLOAT_EQ(layout.urls[0].rect.size.x, 2 * cjk);
    EXPECT_FLOAT_EQ(layout.urls[1].rect.position.x, 0);
    const float lh = base.font->line_height(base.size);
    ASSERT_NE(layout.url_at({2.5f * cjk, lh * 0.5f}), nullptr);
    EXPECT_EQ(*layout.url_at({2.5f * cjk, lh * 0.5f}), "go");
    EXPECT_EQ(layout.url_at({0.5f * cjk, lh * 0.5f}), nullptr);
    EXPECT_NE(layout.url_at({0.5f * cjk, lh * 1.5f}), nullptr);
    EXPECT_EQ(layout.url_at({1.5f * cjk, lh * 1.5f}), nullptr);
}

TEST_F(RichTextLayoutTest, HeightCountsWrappedLinesAndCentres) {
    const float lh = base.font->line_height(base.size);
    RichText rt = parse_rich_text("一二三四五六七八九十\n[center]中[/center]");
    base.line_spacing = 2;
    RichTextLayout layout = layout_rich_text(rt, base, cjk * 4.5f);
    EXPECT_EQ(layout.line_count, 4);
    EXPECT_FLOAT_EQ(layout.content_height, 4 * lh + 3 * 2);
    EXPECT_FLOAT_EQ(rich_text_height(rt, base, cjk * 4.5f), layout.content_height);
    const RichRun& centred = layout.runs.back();
    EXPECT_EQ(centred.text, "中");
    EXPECT_FLOAT_EQ(centred.position.x, (cjk * 4.5f - cjk) / 2);
    EXPECT_FLOAT_EQ(rich_text_height(parse_rich_text(""), base, 100), 0);
}

TEST_F(RichTextLayoutTest, SpanStylesReachTheRuns) {
    base.color = Color(1, 1, 1);
    RichText rt = parse_rich_text("a[color=#102030][font_size=16]b[/font_size][/color]");
    RichTextLayout layout = layout_rich_text(rt, base, 0);
    ASSERT_EQ(layout.runs.size(), 2u);
    EXPECT_EQ(layout.runs[0].color, Color(1, 1, 1));
    EXPECT_EQ(layout.runs[1].size, 16);
    EXPECT_FLOAT_EQ(layout.runs[1].color.r, 0x10 / 255.0f);
    // Both share the line's baseline.
    EXPECT_FLOAT_EQ(layout.runs[0].baseline, layout.runs[1].baseline);
}

}  // namespace
}  // namespace veltmar
