/*
 * Holds the chatter lists to the limits their display relies on, then checks where single lines
 * are broken. The first test walks both lists for length, characters, duplicates and break
 * position; the second fixes the wrapped text of chosen lines.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/utf8.h"
#include "people/chatter_catalog.h"

using namespace veltmar;
using namespace veltmar::people;

TEST(Chatter, EveryLineFitsItsForm) {
    const auto& male = chatter_lines_for_gender("男");
    const auto& female = chatter_lines_for_gender("女");
    ASSERT_EQ(male.size(), 100u);
    ASSERT_EQ(female.size(), 100u);
    // Same address: an empty gender gets the male list itself.
    EXPECT_EQ(&chatter_lines_for_gender(""), &male);
    // Shared by both lists, so a line may not appear in both.
    std::set<std::string> seen;
    int male_rows = 0, female_rows = 0;
    for (int g = 0; g < 2; ++g) {
        for (const std::string& line : g == 0 ? male : female) {
            EXPECT_TRUE(seen.insert(line).second) << line;
            EXPECT_TRUE(is_all_cjk_ideographs(line)) << line;  // no punctuation
            size_t n = utf8_length(line);
            EXPECT_GE(n, g == 0 ? 4u : 5u) << line;
            EXPECT_LE(n, g == 0 ? 12u : 13u) << line;
            // A negative position means no break, which is allowed only up to 10 characters.
            int at = chatter_wrap_break(line);
            if (n > 10) {
                EXPECT_GE(at, 0) << line;
            }
            if (at >= 0) {
                EXPECT_GE(at, 2) << line;
                EXPECT_LE(at, 8) << line;
                ++(g == 0 ? male_rows : female_rows);
            }
        }
    }
    EXPECT_EQ(male_rows, 45);
    EXPECT_EQ(female_rows, 53);
    EXPECT_EQ(chatter_wrap_row_count(), 98u);
}

TEST(Chatter, Wrapping) {
    EXPECT_EQ(wrap_chatter_line("开饭了没"), "开饭了没");
    EXPECT_EQ(wrap_chatter_line("算了今天还是走路吧"), "算了\n今天还是走路吧");
    EXPECT_EQ(wrap_chatter_line("先尝一口应该死不了吧"), "先尝一口\n应该死不了吧");
    // 13 characters split into 7 and 6.
    EXPECT_EQ(wrap_chatter_line("一二三四五六七八九十一二三"), "一二三四五六七\n八九十一二三");
    std::string long_text = "一二三四五六七八九十一二三四五六七八九十一二";
    // 22 characters are cut once, after 10; the remaining 12 are not split again.
    EXPECT_EQ(wrap_chatter_line(long_text),
              utf8_substr(long_text, 0, 10) + "\n" + utf8_substr(long_text, 10));
}
