/*
 * Pins how text is read as code points and how two hashes read text. Malformed UTF-8 is not an
 * error here: bad bytes turn into U+FFFD, and decoding, counting and stable_hash must agree on
 * that. The hash tests compare with literal results, so a change in decoding can surface there as
 * a changed hash.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/stable_hash.h"
#include "core/utf8.h"

using namespace veltmar;

TEST(Utf8, CountsCodePointsAndReplacesBadBytes) {
    struct Case {
        std::string text;
        std::u32string decoded;
    };
    const char32_t R = UTF8_REPLACEMENT;
    const Case cases[] = {
        {"", U""},
        {"abc", U"abc"},
        {"沈清玄", U"沈清玄"},
        {"a沈😀", U"a沈😀"},
        {"\xff", {R}},
        {"\xe6\xb2", {R}},  // a character cut short counts once
        {"\xe6\xb2"
         "a",
         {R, U'a'}},
        {"\xc0\xaf", {R, R}},                // overlong form
        {"\xed\xa0\x80", {R, R, R}},         // surrogate
        {"\xf4\x90\x80\x80", {R, R, R, R}},  // above U+10FFFF
        {"\x80沈", {R, U'沈'}},              // stray continuation byte
        {"\xef\xbf\xbd", {R}},               // U+FFFD itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(utf8_decode(c.text), c.decoded);
        // The count is checked against the decoded text, so both functions must split bad bytes
        // alike: E6 B2 counts as one, C0 AF as two.
        EXPECT_EQ(utf8_length(c.text), c.decoded.size());
    }
}

TEST(Utf8, EncodeAndIterate) {
    const std::string text = "宗门a😀";
    EXPECT_EQ(utf8_encode(utf8_decode(text)), text);
    // A lone surrogate and a value above U+10FFFF have no UTF-8 form, so each is written as the
    // three bytes of U+FFFD.
    EXPECT_EQ(utf8_encode(U"\xD800\x110000"
                          "a"),
              "\xef\xbf\xbd\xef\xbf\xbd"
              "a");

    std::u32string walked;
    // utf8_next moves pos itself. At the end it returns U+FFFD and leaves pos alone, so only the
    // bound here ends the walk.
    for (size_t pos = 0; pos < text.size();) walked.push_back(utf8_next(text, pos));
    EXPECT_EQ(walked, U"宗门a😀");
    size_t end = text.size();
    EXPECT_EQ(utf8_next(text, end), UTF8_REPLACEMENT);
    EXPECT_EQ(end, text.size());
}

TEST(Utf8, SubstringByCodePoints) {
    const std::string text = "沈清玄abc";
    EXPECT_EQ(utf8_substr(text, 1, 2), "清玄");
    EXPECT_EQ(utf8_substr(text, 2), "玄abc");
    EXPECT_EQ(utf8_substr(text, 0, 0), "");
    EXPECT_EQ(utf8_substr(text, 5, 10), "c");
    EXPECT_EQ(utf8_substr(text, 6, 1), "");
    EXPECT_EQ(utf8_substr(text, 99), "");
    // Offsets are in bytes: three characters of three bytes each end at 9.
    EXPECT_EQ(utf8_offset(text, 3), 9u);
}

TEST(Utf8, CjkIdeographs) {
    EXPECT_FALSE(is_cjk_ideograph(0x4DFF));
    EXPECT_TRUE(is_cjk_ideograph(0x4E00));
    EXPECT_TRUE(is_cjk_ideograph(0x9FFF));
    EXPECT_FALSE(is_cjk_ideograph(0xA000));
    EXPECT_TRUE(is_all_cjk_ideographs("沈清玄"));
    EXPECT_FALSE(is_all_cjk_ideographs(""));
    EXPECT_FALSE(is_all_cjk_ideographs("沈a"));
    EXPECT_FALSE(is_all_cjk_ideographs("沈。"));  // punctuation is outside the block
    EXPECT_FALSE(is_all_cjk_ideographs("沈\xe6\xb2"));
}

TEST(StableHash, WalksCodePoints) {
    struct Case {
        std::string text;
        int64_t hash;
    };
    // A step is hash * 33 plus the code point, starting from 5381: a bad byte gives 5381 * 33 +
    // 65533 = 243106.
    const Case cases[] = {
        {"", 5381},
        {"abc", 193485963},
        {"artifact", 1585831237},
        {"沈清玄", 224592790},  // three steps, one per character
        {"\xff", 243106},       // a bad byte hashes as U+FFFD
        {"a\xe6\xb2"
         "b",
         195645317},
    };
    for (const Case& c : cases) EXPECT_EQ(stable_hash(c.text), c.hash) << c.text;
    // Without reduction along the way, 100001 steps would overflow int64_t.
    const std::string long_text(100000, '\x7f');
    const int64_t h = stable_hash(long_text + "沈");
    EXPECT_GE(h, 0);
    EXPECT_LT(h, STABLE_HASH_MODULUS);
}

TEST(TextHash32, FrozenValues) {
    // Catalogue orders and saved memories depend on these exact values.
    const std::pair<const char*, uint32_t> cases[] = {
        {"", 2166136261u},
        {"a", 3826002220u},
        {"foobar", 3214735720u},
        {"执雷真官", 3649829263u},
        {"white_spirit_mouse_steals_pill/start/0/direct", 3661915505u},
        {"abc/training", 2147350138u},
    };
    for (const auto& [text, hash] : cases) EXPECT_EQ(text_hash32(text), hash) << text;
}
