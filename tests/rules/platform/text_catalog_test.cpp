#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "core/utf8.h"
#include "platform/packaged_data.h"
#include "platform/text_catalog.h"

namespace veltmar::platform {
namespace {

// Every row of the authored-text table: a dotted lower-case id, and a Chinese text that
// decodes cleanly and keeps its bracketed code (if any) at the end. A code names one text
// only: a player who reports it must say which message they saw.
TEST(TextCatalog, EveryRowIsAWellFormedChineseText) {
    Value data = platform::packaged_data_table(TEXT_TABLE_PATH);
    ASSERT_TRUE(data.is_dict());
    ASSERT_FALSE(data.as_dict().empty());
    const std::regex id_form("[a-z0-9_]+(\\.[a-z0-9_]+)+");
    const std::regex code_inside("\\[[A-Z][0-9]{2}\\].");
    const std::regex code_at_end("\\[[A-Z][0-9]{2}\\]$");
    std::map<std::string, std::string> code_owner;
    for (const auto& [id, text] : data.as_dict()) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(std::regex_match(id, id_form));
        ASSERT_TRUE(text.is_string());
        const std::string& t = text.as_string();
        bool chinese = false;
        for (char32_t c : utf8_decode(t)) {
            EXPECT_NE(c, U'\uFFFD');
            chinese = chinese || (c >= 0x4E00 && c <= 0x9FFF);
        }
        EXPECT_TRUE(chinese);
        EXPECT_FALSE(std::regex_search(t, code_inside));
        std::smatch code;
        if (std::regex_search(t, code, code_at_end)) {
            const auto [at, fresh] = code_owner.emplace(code.str(), id);
            EXPECT_TRUE(fresh) << code.str() << " is also " << at->second << "'s";
        }
        EXPECT_EQ(authored_text(id), t);
    }
}

TEST(TextCatalog, AMissingIdReadsAsItself) {
    EXPECT_EQ(authored_text("no.such.text"), "no.such.text");
}

// Named fields fill their braces; a field the code does not pass stays visible.
TEST(TextCatalog, FieldsFillTheirBraces) {
    EXPECT_EQ(authored_text("recruit.reshape.crystal_short", {{"cost", "300"}}),
              "玄晶不足，重塑道基需要300玄晶。[J05]");
    EXPECT_EQ(authored_text("recruit.reshape.crystal_short", {{"price", "300"}}),
              "玄晶不足，重塑道基需要{cost}玄晶。[J05]");
}

}  // namespace
}  // namespace veltmar::platform
