// The packaged story revision tables walked row by row: counts, lengths, placeholders and
// endings. The layers skip a row of another shape, so these walks are where one is caught.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/packaged_data.h"
#include "rules/xunyuan_revisions/table_checker.h"
#include "xunyuan_revisions/xunyuan_human_battle_stories_rules.h"
#include "xunyuan_revisions/xunyuan_story_coherence_rules.h"

namespace veltmar::xunyuan_revisions {
namespace {

using fixture::TableChecker;

Value table(const char* name) {
    return platform::packaged_data_table(std::string("data/") + name);
}

#define EXPECT_NO_FAULTS(checker)                                                                \
    do {                                                                                         \
        std::string all;                                                                         \
        for (const std::string& f : (checker).faults) all += f + "\n";                           \
        EXPECT_TRUE((checker).faults.empty()) << (checker).faults.size() << " faults:\n" << all; \
    } while (0)

TEST(XunyuanRevisionTables, StoryCoherence) {
    const Dict t = table("xunyuan_story_coherence.json").as_dict();
    TableChecker c;
    c.record("endings", t.get("endings"), 140,
             [&](auto at, auto, const Value& v) { c.text(at, v, 21, 33, 0, "。"); });
    c.record("next_actions", t.get("next_actions"), 15,
             [&](auto at, auto, const Value& v) { c.text(at, v, 6, 7, 0); });
    size_t with_character = 0;
    c.record("battle_identities", t.get("battle_identities"), 17,
             [&](auto at, auto, const Value& v) {
                 if (const Array* row = c.list(at, v, 3)) {
                     c.text(at + " name", (*row)[0], 2, 4, 0);
                     c.text(at + " role", (*row)[1], 4, 6, 0);
                     if (!row->get_string(2).empty()) ++with_character;
                 }
             });
    EXPECT_EQ(with_character, 2u);
    c.record("allied_battles", t.get("allied_battles"), 9, [&](auto at, auto, const Value& v) {
        if (const Array* row = c.list(at, v, 3)) {
            c.text(at + " name", (*row)[0], 2, 6, 0);
            c.text(at + " role", (*row)[1], 4, 8, 0);
            if ((*row)[2] != "男") c.fail(at, "the foe of an allied fight is a man");
        }
    });
    c.record("base_battle_endings", t.get("base_battle_endings"), 31,
             [&](auto at, auto, const Value& v) { c.text(at, v, 19, 30, 0, "。"); });
    c.record("equipment_endings", t.get("equipment_endings"), 0,
             [&](auto at, auto key, const Value& v) {
                 c.text(at + " key", Value(key), 4, 7, 0);
                 c.text(at, v, 10, 15, 0, "。");
             });
    EXPECT_NO_FAULTS(c);
    // The rows the layer reads are the rows written.
    const auto parsed = xunyuan_story_coherence::parse(Value(t));
    EXPECT_EQ(parsed.endings.size(), 140u);
    EXPECT_EQ(parsed.battle_identities.size(), 17u);
}

TEST(XunyuanRevisionTables, ChoiceCopy) {
    TableChecker c;
    size_t same = 0;
    c.record("copy", table("xunyuan_choice_copy.json").as_dict().get("copy"), 118,
             [&](auto at, auto key, const Value& v) {
                 c.text(at + " key", Value(key), 4, 7, 0);
                 if (const Array* row = c.list(at, v, 2)) {
                     c.text(at + " label", (*row)[0], 4, 8, 0);
                     c.text(at + " ending", (*row)[1], 21, 41, 0, "。");
                     if (row->get_string(0) == key) ++same;
                 }
             });
    EXPECT_NO_FAULTS(c);
    EXPECT_EQ(same, 43u);  // the rows that change the ending alone
}

TEST(XunyuanRevisionTables, HumanBattleStories) {
    const Value raw = table("xunyuan_human_battle_stories.json");
    TableChecker c;
    std::map<std::string, std::set<int64_t>> portraits;
    size_t two_node = 0, second_node_fights = 0;
    c.record("stories", raw.as_dict().get("stories"), 27, [&](auto at, auto, const Value& v) {
        const Dict s = v.as_dict();
        c.text(at + " name", s.get("name"), 4, 6, 0);
        c.text(at + " entry", s.get("entry"), 30, 70, fixture::ANY_ACTORS, "。");
        if (const Array* e = c.list(at + " enemy", s.get("enemy"), 7)) {
            c.text(at + " enemy name", (*e)[0], 2, 4, 0);
            c.text(at + " enemy role", (*e)[1], 3, 8, 0);
            const std::string gender = e->get_string(2);
            if (gender != "男" && gender != "女") c.fail(at, "gender");
            const int64_t number = e->get_int(3);
            if (number < 1 || number > 16 || !portraits[gender].insert(number).second)
                c.fail(at, "portrait number not 1-16 or used twice for its gender");
            c.text(at + " persona", (*e)[4], 10, 32, 0, "。");
            c.text(at + " artifact", (*e)[5], 2, 5, 0);
            c.text(at + " martial art", (*e)[6], 2, 6, 0);
        }
        const Dict nodes = s.get_dict("nodes");
        if (!nodes.has("start")) c.fail(at, "no start node");
        size_t fights = 0;
        for (const auto& [node_id, node] : nodes) {
            const Dict n = node.as_dict();
            const bool second = node_id != "start";
            if (second) {
                ++two_node;
                static const std::set<std::string> seconds = {"inside_crack", "inside_valley",
                                                              "old_story", "thunder_chain"};
                if (!seconds.count(node_id)) c.fail(at, "second node " + node_id);
                c.text(at + " " + node_id + " text", n.get("text"), 25, 60, fixture::ANY_ACTORS,
                       "。");
            } else if (n.has("text")) {
                c.fail(at, "the start node's text is the opening");
            }
            const Array rows = n.get_array("choices");
            const size_t want = node_id == "inside_crack" || node_id == "inside_valley" ? 2 : 3;
            if (rows.size() != want) c.fail(at + " " + node_id, "row count");
            std::set<std::string> labels;
            for (const Value& r : rows) {
                const Array row = r.as_array();
                if (row.size() == 3) {
                    ++fights;
                    if (second) ++second_node_fights;
                }
                if (row.size() < 2 || row.size() > 3) c.fail(at, "row of another shape");
                c.text(at + " label", row.get(0), 4, 6, 0);
                if (!labels.insert(row.get_string(0)).second) c.fail(at, "label repeats");
                for (size_t i = 1; i < row.size(); ++i)
                    c.text(at + " " + row.get_string(0), row.get(static_cast<int64_t>(i)), 25, 60,
                           fixture::SOME_ACTORS, "。");
            }
        }
        if (fights != 1) c.fail(at, "not exactly one fight row");
    });
    EXPECT_NO_FAULTS(c);
    EXPECT_EQ(two_node, 7u);
    EXPECT_EQ(second_node_fights, 4u);
    EXPECT_EQ(xunyuan_human_battle_stories::parse(raw).stories.size(), 27u);
}

}  // namespace
}  // namespace veltmar::xunyuan_revisions
