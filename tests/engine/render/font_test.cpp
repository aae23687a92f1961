#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "core/utf8.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"

namespace veltmar {
namespace {

class FontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        font = Font::default_font();
        ASSERT_NE(font, nullptr) << "no system CJK font installed";
        style.font = font;
        style.size = 32;
        cjk = font->char_advance(U'中', style.size);
        ASSERT_GT(cjk, 0);
    }
    FontRef font;
    TextStyle style;
    float cjk = 0;
};

TEST_F(FontTest, MeasuresSingleLinesAndLineHeights) {
    EXPECT_FLOAT_EQ(text_width("中中中", style), 3 * cjk);
    EXPECT_FLOAT_EQ(text_width("", style), 0);
    // The widest line counts; measuring needs no renderer.
    EXPECT_FLOAT_EQ(text_width("中\n中中", style), 2 * cjk);
    EXPECT_GE(text_line_height(style), static_cast<float>(style.size));
    TextStyle bigger = style;
    bigger.size = 64;
    EXPECT_GT(text_width("中", bigger), text_width("中", style));
}

TEST_F(FontTest, SymbolsTheKaiFontLacksComeFromTheFallback) {
    for (char32_t cp : {U'◆', U'▰', U'◇', U'★', U'•', U'›', U'‹', U'→', U'●', U'×', U'\u3000'})
        EXPECT_TRUE(font->has_glyph(cp)) << "U+" << std::hex << static_cast<int>(cp);
    EXPECT_EQ(font->face_for(U'中'), 0);
    EXPECT_GT(font->face_for(U'›'), 0);
    EXPECT_GT(font->char_advance(U'›', 32), 0);
}

TEST_F(FontTest, CjkWrapsPerCharacter) {
    style.wrap = WrapMode::Word;
    std::vector<std::string> lines = break_text_lines("一二三四五六七八九十", style, cjk * 4.5f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "一二三四");
    EXPECT_EQ(lines[1], "五六七八");
    EXPECT_EQ(lines[2], "九十");
    const float lh = text_line_height(style);
    EXPECT_FLOAT_EQ(text_height("一二三四五六七八九十", style, cjk * 4.5f), 3 * lh);
    style.line_spacing = -4;
    EXPECT_FLOAT_EQ(text_height("一二三四五六七八九十", style, cjk * 4.5f), 3 * lh - 8);
}

TEST_F(FontTest, WrapModesTreatLatinWordsDifferently) {
    const float width = text_width("alpha beta", style) + 1;
    style.wrap = WrapMode::Word;
    std::vector<std::string> word = break_text_lines("alpha beta gamma", style, width);
    ASSERT_EQ(word.size(), 2u);
    EXPECT_EQ(word[0], "alpha beta");
    EXPECT_EQ(word[1], "gamma");  // the space does not start the line
    // Mixed text: the Latin word moves whole to the next line.
    std::vector<std::string> mixed = break_text_lines("中中中hello", style, cjk * 3 + 10);
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[1], "hello");
    // A word longer than the line is split rather than overflowing.
    for (const std::string& l : break_text_lines("abcdefghijklmnopqrstuvwxyz", style, 100))
        EXPECT_LE(text_width(l, style), 100.01f);
    style.wrap = WrapMode::Any;
    std::vector<std::string> any = break_text_lines("alpha beta gamma", style, width);
    ASSERT_EQ(any.size(), 2u);
    EXPECT_EQ(any[0], "alpha beta");
    EXPECT_EQ(any[1], "gamma");
    std::vector<std::string> chars = break_text_lines("abcdef", style, text_width("abcd", style));
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[1], "ef");
    style.wrap = WrapMode::None;
    EXPECT_EQ(break_text_lines("一二三\n四", style, 10).size(), 2u);  // only at '\n'
}

TEST_F(FontTest, EllipsisFitsTheWidth) {
    const std::string text = "一二三四五六七八九十";
    std::string cut = ellipsize_text(text, style, cjk * 4.5f);
    EXPECT_EQ(cut, "一二三…");
    EXPECT_LE(text_width(cut, style), cjk * 4.5f);
    EXPECT_EQ(ellipsize_text("一二", style, cjk * 4.5f), "一二");
    EXPECT_EQ(ellipsize_text(text, style, 1), "");

    // Wrapped text cut by the box height ends its last line with the ellipsis.
    style.wrap = WrapMode::Word;
    style.ellipsis = true;
    const float lh = text_line_height(style);
    TextLayout layout = layout_text(text, style, {cjk * 4.5f, lh * 2});
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_TRUE(layout.truncated);
    EXPECT_EQ(layout.lines[1].text, "五六七…");
}

TEST_F(FontTest, LayoutAlignsLinesInTheBox) {
    style.h_align = HAlign::Center;
    style.v_align = VAlign::Bottom;
    TextLayout layout = layout_text("中中", style, {200, 100});
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_FLOAT_EQ(layout.lines[0].position.x, (200 - 2 * cjk) / 2);
    EXPECT_FLOAT_EQ(layout.lines[0].position.y, 100 - text_line_height(style));
    style.h_align = HAlign::Right;
    EXPECT_FLOAT_EQ(layout_text("中", style, {200, 0}).lines[0].position.x, 200 - cjk);
}

TEST_F(FontTest, VerticalTextStacksGlyphsInColumns) {
    style.vertical = true;
    const float lh = text_line_height(style);
    TextLayout layout = layout_text("一二三四五", style, {0, lh * 3});
    ASSERT_EQ(layout.lines.size(), 5u);
    EXPECT_EQ(layout.lines[2].text, "三");
    EXPECT_FLOAT_EQ(layout.lines[1].position.y, lh);
    EXPECT_FLOAT_EQ(layout.lines[3].position.y, 0);  // a new column
    EXPECT_GT(layout.lines[3].position.x, layout.lines[0].position.x);
}

TEST_F(FontTest, FitSizeShrinksUntilTheTextFits) {
    const float box_w = cjk * 3;  // room for three glyphs at the starting size
    int size = fit_text_size("一二三四五六", style, {box_w, 0}, 8);
    EXPECT_LT(size, style.size);
    TextStyle fitted = style;
    fitted.size = size;
    EXPECT_LE(text_width("一二三四五六", fitted), box_w);
    EXPECT_EQ(fit_text_size("一", style, {box_w, 0}, 8), style.size);
    EXPECT_EQ(fit_text_size("一二三四五六七八九十一二三四五六七八九十", style, {10, 0}, 8), 8);
}

TEST_F(FontTest, LinesRasteriseAtTheRasterScale) {
    Font::LineImage one = font->line_image("宗门", 32, 0, 1.0f);
    Font::LineImage two = font->line_image("宗门", 32, 0, 2.0f);
    ASSERT_NE(one.texture, nullptr);
    ASSERT_NE(two.texture, nullptr);
    EXPECT_NEAR(two.texture->width(), one.texture->width() * 2, 4);
    Font::LineImage outlined = font->line_image("宗门", 32, 3, 1.0f);
    EXPECT_EQ(outlined.texture->width(), one.texture->width() + 6);
    EXPECT_EQ(font->line_image("   ", 32).texture, nullptr);  // blank: nothing to draw
    EXPECT_TRUE(render_text_image(" ", style, {0, 0}).empty());
    EXPECT_FALSE(render_text_image("宗", style, {0, 0}).empty());
}

// A word drawn on a layer zoomed far out (the battle field's small cards) is rasterised at
// about the size it is seen, never rounded far smaller and blurred up to it.
TEST_F(FontTest, ZoomedTextRasterisesAtTheSizeItIsSeen) {
    TextStyle big = style;
    big.size = 149;
    big.outline_size = 16;
    big.outline_color = Color(0, 0, 0);
    for (float zoom : {0.1f, 0.148f, 0.21f, 0.29f, 0.37f, 0.45f}) {
        DrawList list;
        list.set_transform(Transform2D::make({10, 10}, 0.0f, {zoom, zoom}));
        list.draw_text({0, 0, 400, 200}, "宗门", big);
        ASSERT_FALSE(list.commands().empty()) << zoom;
        for (const DrawCommand& c : list.commands()) {
            ASSERT_NE(c.texture, nullptr);
            float left = 1e9f, right = -1e9f;
            for (uint32_t i = 0; i < c.vertex_count; ++i) {
                left = std::min(left, list.vertices()[c.vertex_offset + i].position.x);
                right = std::max(right, list.vertices()[c.vertex_offset + i].position.x);
            }
            // Texture pixels per window pixel: 1 drawn as seen, a little more drawn shrunk.
            const float density = static_cast<float>(c.texture->width()) / (right - left);
            EXPECT_GE(density, 0.97f) << "zoom " << zoom;
            EXPECT_LE(density, 1.07f) << "zoom " << zoom;
        }
    }
}

TEST_F(FontTest, BrokenUtf8StillMeasures) {
    EXPECT_GT(text_width("\xE4\xB8", style), 0);  // cut short: replacement glyph
    EXPECT_NO_FATAL_FAILURE(layout_text("\xFF\xFE中", style, {50, 50}));
}

// The mappings of `path` in the process: each counts its touched pages in the resident size.
int mappings_of(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= path.size() &&
            line.compare(line.size() - path.size(), path.npos, path) == 0)
            ++n;
    return n;
}

// Fonts made of the same file read one mapping of it, held while any of them lives: the
// game's plain, figure and heavy fonts all read the CJK file.
TEST_F(FontTest, FontsOfOneFileShareItsMapping) {
    const std::string path = font->face_path(0);
    const int before = mappings_of(path);
    ASSERT_GE(before, 1);
    FontRef a = Font::open({{path, 0}});
    FontRef b = Font::open({{path, 0, true}});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(mappings_of(path), before);
    EXPECT_GT(b->char_advance(U'中', 32), 0);
    a.reset();
    EXPECT_GT(b->line_image("中文", 32).texture->width(), 0) << "its face still reads";
}

// A long run rasterises ever new texts: a font's caches stay within their bytes (lines 16 MiB,
// glyphs 8 MiB), and a line let go comes back with the same pixels.
TEST_F(FontTest, CachesStayWithinTheirBytesAndALineLetGoComesBackTheSame) {
    FontRef fresh = Font::open({{font->face_path(0), 0}});
    ASSERT_NE(fresh, nullptr);
    const std::string first_text = "宗门第一行";
    Font::LineImage first = fresh->line_image(first_text, 96);
    ASSERT_NE(first.texture, nullptr);
    const PixelBytes first_pixels = first.texture->image().pixels;
    first = {};
    const size_t budget = size_t{24} << 20;
    size_t drawn = 0;
    for (int line = 0; line < 120; ++line) {
        std::u32string text;
        for (char32_t k = 0; k < 10; ++k) text += static_cast<char32_t>(0x4E00 + line * 10) + k;
        Font::LineImage made = fresh->line_image(utf8_encode(text), 96);
        ASSERT_NE(made.texture, nullptr);
        drawn += made.texture->byte_size();
        EXPECT_LE(fresh->cache_bytes(), budget + made.texture->byte_size()) << "line " << line;
    }
    EXPECT_GT(drawn, budget) << "the run rasterised more than the caches hold";
    Font::LineImage again = fresh->line_image(first_text, 96);
    ASSERT_NE(again.texture, nullptr);
    EXPECT_TRUE(again.texture->image().pixels == first_pixels);
}

}  // namespace
}  // namespace veltmar
