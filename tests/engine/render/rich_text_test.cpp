#include <gtest/gtest.h>

#include "engine/render/font.h"
#include "engine/render/rich_text.h"
#include "engine/render/texture.h"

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

// A markup's outline size is the stroke's whole width: the ring drawn round each glyph is
// half of it, so "[outline_size=4]" round a 22 px 级 leaves the gaps between its strokes
// open. A run without the tag keeps the label's own outline.
TEST_F(RichTextLayoutTest, MarkupOutlineSizeIsTheWholeStrokeWidth) {
    base.outline_size = 3;
    const struct {
        const char* markup;
        int ring;
    } cases[] = {{"[outline_size=4]2级[/outline_size]", 2},
                 {"[outline_size=2]2级[/outline_size]", 1},
                 {"[outline_size=1]2级[/outline_size]", 1},
                 {"[outline_size=0]2级[/outline_size]", 0},
                 {"2级", 3}};
    for (const auto& c : cases) {
        RichTextLayout layout = layout_rich_text(parse_rich_text(c.markup), base, 0);
        ASSERT_EQ(layout.runs.size(), 1u) << c.markup;
        EXPECT_EQ(layout.runs[0].outline_size, c.ring) << c.markup;
    }
}

// Seen in the 450 x 800 window (six tenths of the canvas), 升级坊市's "[outline_size=4]2级"
// at 22 px keeps the gaps between 级's strokes open: its outline must not fill the glyph
// into a dark blob. Counted: the share of 级's ink box that neither fill nor outline covers.
TEST_F(RichTextLayoutTest, AnOutlinedLevelMarkupLeavesTheGlyphsGapsOpen) {
    const float window = 0.6f;
    base.size = 22;
    RichTextLayout layout =
        layout_rich_text(parse_rich_text("[outline_size=4]级[/outline_size]"), base, 0);
    ASSERT_EQ(layout.runs.size(), 1u);
    TextStyle plain = base;
    plain.size = static_cast<int>(std::lround(22 * window));
    plain.color = Color(1, 1, 1);
    plain.outline_size = 0;
    TextStyle ringed = plain;
    ringed.outline_size =
        std::max(1, static_cast<int>(std::lround(layout.runs[0].outline_size * window)));
    ringed.outline_color = Color(0, 0, 0);
    const Image glyph = render_text_image("级", plain, {0, 0});
    const Image drawn = render_text_image("级", ringed, {0, 0});
    ASSERT_FALSE(glyph.empty());
    ASSERT_FALSE(drawn.empty());
    int x0 = glyph.width, y0 = glyph.height, x1 = -1, y1 = -1;
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x)
            if (glyph.pixel(x, y)[3] >= 128)
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x),
                y1 = std::max(y1, y);
    ASSERT_GE(x1, x0);
    const int shift = ringed.outline_size;  // the ring's pad on each side
    int open = 0, all = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x, ++all)
            if (drawn.pixel(x + shift, y + shift)[3] < 128) ++open;
    const double share = static_cast<double>(open) / all;
    // Drawn as a full four-pixel ring it leaves 7 % open; as the markup means it, about half.
    EXPECT_GE(share, 0.25) << "ring " << ringed.outline_size;
}

}  // namespace
}  // namespace veltmar
