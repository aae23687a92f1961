#include <gtest/gtest.h>

#include <set>

#include "core/utf8.h"
#include "people/sect_name_rules.h"

namespace veltmar::people {
namespace {

TEST(SanitizeChineseName, KeepsOnlyIdeographsUpToTheLimit) {
    struct Case {
        const char* in;
        int max;
        const char* out;
    } cases[] = {
        {"青云仙宗", 6, "青云仙宗"}, {"青a云 1仙!宗", 6, "青云仙宗"},
        {"abc123", 6, ""},           {"一二三四五六七八", 6, "一二三四五六"},
        {"ｑ青〇云", 10, "青云"},    {"", 6, ""},
        {"\xe4\xb8", 6, ""},  // a cut-off sequence is dropped
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_chinese_name(c.in, c.max), c.out) << c.in;
}

TEST(RandomSectName, IsAPrefixAndSuffixAndNeverTheExcludedName) {
    SeededRandom rng(5);
    std::set<std::string> seen;
    std::string last = random_sect_name(rng);
    for (int i = 0; i < 500; ++i) {
        std::string next = random_sect_name(rng, last);
        EXPECT_NE(next, last);
        EXPECT_EQ(utf8_length(next), 4u);
        EXPECT_EQ(sanitize_chinese_name(next, 6), next);
        seen.insert(next);
        last = next;
    }
    EXPECT_GT(seen.size(), 200u);
    // Without an exclusion any name may come, including a repeat.
    EXPECT_FALSE(random_sect_name(rng).empty());
}

}  // namespace
}  // namespace veltmar::people
