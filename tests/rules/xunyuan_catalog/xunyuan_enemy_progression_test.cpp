#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/utf8.h"
#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_battle_roster_rules.h"

using namespace veltmar;
namespace roster = veltmar::xunyuan_catalog::xunyuan_battle_roster;

namespace {

Dict progression_table() {
    return platform::packaged_data_table("data/xunyuan_enemy_progression.json").as_dict();
}

bool has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(EnemyProgressionTable, EveryRowKeepsItsForm) {
    Array rows = progression_table().get_array("revisions");
    ASSERT_EQ(rows.size(), 75u);
    std::set<std::string> ids, names;
    int roles = 0;
    for (const Value& v : rows) {
        Dict row = v.as_dict();
        const std::string id = row.get_string("id");
        EXPECT_TRUE(ids.insert(id).second) << "repeated " << id;
        const std::string name = row.get_string("name");
        names.insert(name);
        // Every opponent is a designed roster row: the layer takes its identity there.
        EXPECT_FALSE(roster::profile(name).empty()) << id << " " << name;
        if (row.has("role")) {
            ++roles;
            EXPECT_FALSE(row.get_string("role").empty()) << id;
        }
        struct Form {
            const char* key;
            size_t min, max;
            bool realm;
        };
        // Lengths count characters, each placeholder as written.
        for (const Form& f : {Form{"entry", 58, 75, true}, Form{"before", 38, 54, false},
                              Form{"win", 29, 65, false}, Form{"loss", 29, 65, false}}) {
            const std::string text = row.get_string(f.key);
            const size_t n = utf8_length(text);
            EXPECT_GE(n, f.min) << id << " " << f.key;
            EXPECT_LE(n, f.max) << id << " " << f.key;
            EXPECT_TRUE(has(text, "{actor}")) << id << " " << f.key;
            EXPECT_EQ(has(text, "{realm}"), f.realm) << id << " " << f.key;
        }
    }
    EXPECT_EQ(roles, 7);
    // Two opponents serve two templates each.
    EXPECT_EQ(names.size(), 73u);
}

TEST(EnemyProgressionTable, BranchTermsNameRevisedTemplates) {
    Dict table = progression_table();
    std::set<std::string> revised;
    for (const Value& v : table.get_array("revisions"))
        revised.insert(v.as_dict().get_string("id"));
    Array rows = table.get_array("branch_terms");
    ASSERT_EQ(rows.size(), 5u);
    size_t swaps = 0;
    for (const Value& v : rows) {
        Dict row = v.as_dict();
        EXPECT_TRUE(revised.count(row.get_string("id"))) << row.get_string("id");
        for (const Value& pair : row.get_array("terms")) {
            ASSERT_EQ(pair.as_array().size(), 2u);
            EXPECT_FALSE(pair.as_array().get_string(0).empty());
            ++swaps;
        }
    }
    EXPECT_EQ(swaps, 6u);
}
