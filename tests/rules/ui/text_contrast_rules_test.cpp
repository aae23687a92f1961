#include <gtest/gtest.h>

#include "ui/text_contrast_rules.h"

namespace veltmar::ui {
namespace {

TEST(TextContrast, RatiosOfKnownPairs) {
    const Color white(1, 1, 1), black(0, 0, 0);
    EXPECT_NEAR(contrast_ratio(black, white), 21.0, 1e-6);
    EXPECT_NEAR(contrast_ratio(white, black), 21.0, 1e-6);
    EXPECT_NEAR(contrast_ratio(white, white), 1.0, 1e-6);
    // #767676 is the lightest grey that still reads on white; #777777 is not.
    EXPECT_GE(contrast_ratio(Color(0x76 / 255.0f, 0x76 / 255.0f, 0x76 / 255.0f), white), 4.5);
    EXPECT_LT(contrast_ratio(Color(0x77 / 255.0f, 0x77 / 255.0f, 0x77 / 255.0f), white), 4.5);
}

TEST(TextContrast, GlyphCoresDecideAndAnOutlineCanCarryTheText) {
    const Color ink(0.21f, 0.18f, 0.15f), dark_green(0.13f, 0.21f, 0.18f),
        paper(0.94f, 0.89f, 0.77f);
    // Ninety core pixels of dark ink on paper, ten anti-aliased edge pixels barely changed.
    std::vector<GlyphPixel> on_paper(90, GlyphPixel{ink, paper});
    for (int i = 0; i < 10; ++i) on_paper.push_back({Color(0.8f, 0.75f, 0.65f), paper});
    EXPECT_GT(text_contrast(on_paper), MIN_TEXT_CONTRAST);
    // The same ink on dark lacquer cannot be read.
    std::vector<GlyphPixel> on_lacquer(100, GlyphPixel{ink, dark_green});
    EXPECT_LT(text_contrast(on_lacquer), MIN_TEXT_CONTRAST);
    EXPECT_DOUBLE_EQ(text_contrast({}), 0.0);
}

}  // namespace
}  // namespace veltmar::ui
