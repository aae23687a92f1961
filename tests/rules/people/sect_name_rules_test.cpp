/*
 * Checks the cleaning of typed sect names and the drawing of random ones from a packaged table of
 * prefixes and suffixes. The two meet in one rule: a drawn name must pass through the cleaning
 * unchanged. The table reader is tested on spoilt copies and must refuse a bad one entirely.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/utf8.h"
#include "people/name_table_catalog.h"
#include "people/sect_name_rules.h"
#include "platform/packaged_data.h"

namespace veltmar::people {
namespace {

TEST(SanitizeChineseName, KeepsOnlyIdeographsUpToTheLimit) {
    struct Case {
        const char* in;
        // Counts the characters kept, not those read. The second case has eight characters and a
        // limit of 6, yet all four ideographs survive, because the other four are dropped before
        // they count.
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

// Each draw excludes the name drawn just before it, the way a player asking again would expect a
// different one.
TEST(RandomSectName, IsAPrefixAndSuffixAndNeverTheExcludedName) {
    SeededRandom rng(5);
    std::set<std::string> seen;
    std::string last = random_sect_name(rng);
    for (int i = 0; i < 500; ++i) {
        std::string next = random_sect_name(rng, last);
        EXPECT_NE(next, last);
        // Two characters from the prefix and two from the suffix; the length is in characters, not
        // bytes.
        EXPECT_EQ(utf8_length(next), 4u);
        EXPECT_EQ(sanitize_chinese_name(next, 6), next);
        seen.insert(next);
        last = next;
    }
    // The 24 prefixes and 20 suffixes allow 480 names, so 500 draws reach well over 200 of them
    // unless one half hardly varies.
    EXPECT_GT(seen.size(), 200u);
    // Without an exclusion any name may come, including a repeat.
    EXPECT_FALSE(random_sect_name(rng).empty());
}

// Every entry of the two tables, in the order the draws index them.
TEST(RandomSectName, EveryPrefixAndSuffixRow) {
    EXPECT_EQ(
        sect_name_prefixes(),
        (std::vector<std::string>{"青云", "玄霜", "太虚", "赤霞", "归元", "藏锋", "映月", "凌霄",
                                  "问玄", "飞星", "紫府", "天衍", "沧澜", "玉衡", "碧落", "九华",
                                  "灵墟", "长生", "寒月", "云岚", "栖霞", "玄璇", "昆吾", "瀚海"}));
    EXPECT_EQ(sect_name_suffixes(),
              (std::vector<std::string>{"仙宗", "玄门", "灵宗", "道宗", "仙谷", "洞天", "仙阁",
                                        "剑宗", "丹宗", "道院", "仙门", "灵谷", "道宫", "仙府",
                                        "灵山", "剑阁", "丹阁", "道庭", "仙盟", "灵院"}));
}

// A bad edit of the parts file is refused whole, naming the list and the row.
TEST(RandomSectName, MalformedPartsTableIsRefused) {
    const Value packaged = platform::packaged_data_table(SECT_NAME_PARTS_TABLE_PATH);
    EXPECT_EQ(read_sect_name_parts(packaged).error, "");
    // Edits use zero-based indexes while messages count rows from one: suffix 4 is "row 5", and a
    // name appended after the 24 prefixes is "row 25".
    struct Case {
        const char* what;
        std::function<void(Dict&)> spoil;
        const char* error;
    } cases[] = {
        {"no prefixes", [](Dict& t) { t.erase("prefixes"); },
         "\"prefixes\" is not a list of names"},
        {"a three-character suffix", [](Dict& t) { t.get_array("suffixes")[4] = Value("仙谷口"); },
         "\"suffixes\" row 5: 仙谷口 is not 2 characters long"},
        {"a prefix twice", [](Dict& t) { t.get_array("prefixes").push_back("青云"); },
         "\"prefixes\" row 25: 青云 stands twice"},
        {"a number for a suffix", [](Dict& t) { t.get_array("suffixes")[0] = Value(3); },
         "\"suffixes\" row 1 is not a name"},
    };
    for (const Case& c : cases) {
        // A deep copy, since the edits go into the nested lists and would otherwise spoil the
        // packaged table for the cases after it.
        Dict spoilt = packaged.as_dict().duplicate(true);
        c.spoil(spoilt);
        const SectNameParts t = read_sect_name_parts(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        // A fault in one list empties both, so a caller never gets prefixes without matching
        // suffixes.
        EXPECT_TRUE(t.prefixes.empty() && t.suffixes.empty()) << c.what;
    }
}

}  // namespace
}  // namespace veltmar::people
