// The authored revision over small templates: which opening stands when tables meet, what
// each table writes, and entries that no longer fit their template.

#include <gtest/gtest.h>

#include "rules/xunyuan_revisions/revision_fixture.h"
#include "xunyuan_revisions/xunyuan_authored_revision_rules.h"

namespace veltmar::xunyuan_revisions {
namespace {

using namespace fixture;
namespace authored = xunyuan_authored_revision;

// Slots are read by position. In node_revisions slot 0 of a node's array is its situation and slot
// i + 1 belongs to choice i; null leaves that choice alone. In battle_revisions the four texts are
// opening, fight result, win and loss. In revisions they are the opening and then one result per
// choice. An empty opening or situation writes nothing.
authored::Tables tables() {
    return authored::parse(json(R"({
      "node_revisions": {
        "red_gate": {"entry": "{actor}登上雷门。",
                     "start": ["", "{actor}先去对账。", "{actor}收下旧物。", "{actor}焚香。"],
                     "thunder": ["雷云压顶。", null, "{actor}避开雷势。"]},
        "blue_start_only": {"entry": "{actor}来到塔前。", "start": ["", null, "新结果二。", "新结果三。"]},
        "blue_short": {"entry": "{actor}改过的开头。", "start": ["", "一", "二"]}
      },
      "battle_revisions": {
        "red_gate": ["{actor}雷门开启。", "{actor}迎上雷官。", "{actor}胜了。", "{actor}败了。"],
        "green_two_fights": ["", "{actor}拔剑。", "{actor}两战皆胜。", "{actor}两战皆败。"],
        "ghost_id": ["", "甲", "乙", "丙"]
      },
      "revisions": {
        "white_plain": ["{actor}新开头。", "{actor}结果一。", "{actor}结果二。", "{actor}结果三。"],
        "white_empty_battle": ["{actor}新开头。", "一", "二", "三"],
        "white_wrong_count": ["{actor}新开头。", "一", "二", "三"]
      }
    })"));
}

// Three choices in start and two in thunder, matching the four and three slots of the table. The
// route and the fight are there because each takes its text in a different place than a plain
// choice does.
Dict red_gate() {
    return tpl("red_gate",
               Dict{{"start", node(Array{route("随他对账", "thunder"), plain("收下旧物"),
                                         plain("焚香敬天")})},
                    {"thunder", node(Array{fight("接雷"), plain("避雷", "{actor}躲开。")})}});
}

TEST(XunyuanAuthoredRevision, NodeAndBattleTablesOnOneTemplate) {
    // Drops warnings left by earlier tests, so the check for none at the end speaks for this run
    // alone.
    take_developer_warnings();
    Array list{red_gate()};
    authored::apply_all(list, tables());
    const Dict t = list.get_dict(0);
    // The battle table's opening wins over the node table's.
    EXPECT_EQ(t.get_string("entry"), "{actor}雷门开启。");
    // A route choice takes its text as transition; its result stays.
    EXPECT_EQ(choice_at(t, "start", 0).get_string("transition_text"), "{actor}先去对账。");
    // route() sets no result_text, so a key found here would mean the table text had been written
    // to both places.
    EXPECT_FALSE(choice_at(t, "start", 0).has("result_text"));
    // Choice 1 takes slot 2 of the array, since slot 0 is the situation.
    EXPECT_EQ(choice_at(t, "start", 1).get_string("result_text"), "{actor}收下旧物。");
    // The start node's empty situation leaves it without a text.
    EXPECT_FALSE(t.get_dict("nodes").get_dict("start").has("text"));
    EXPECT_EQ(t.get_dict("nodes").get_dict("thunder").get_string("text"), "雷云压顶。");
    // The null battle choice gets the battle table's texts; the other its node text.
    EXPECT_EQ(choice_at(t, "thunder", 0).get_string("result_text"), "{actor}迎上雷官。");
    EXPECT_EQ(battle_at(t, "thunder", 0).get_string("story_win_text"), "{actor}胜了。");
    EXPECT_EQ(battle_at(t, "thunder", 0).get_string("story_loss_text"), "{actor}败了。");
    EXPECT_EQ(choice_at(t, "thunder", 1).get_string("result_text"), "{actor}避开雷势。");
    // The stamp marks a template that was rewritten; templates that are skipped do not get it.
    EXPECT_EQ(t.get_int("authored_revision"), 2);
    EXPECT_TRUE(take_developer_warnings().empty());
}

// Three fights in two nodes share one row of the table, and a fight that leads on to another node
// is treated like one that ends the story.
TEST(XunyuanAuthoredRevision, BattleTableGivesEveryFightTheSameTexts) {
    Dict two =
        tpl("green_two_fights",
            Dict{{"start", node(Array{fight("拔剑"), plain("观望"), fight("追击", enemy(), "b")})},
                 {"b", node(Array{fight("再战"), plain("收手")})}},
            "{actor}原来的开头。");
    // An empty battle record is no fight: the battle step passes it by.
    Dict empty_battle = plain("空战");
    // Replaces the whole effects record, so the stats from plain() are gone and the empty battle
    // is all that is left.
    empty_battle.set("effects", Dict{{"battle", Dict()}});
    // The push goes through the shared handles into two, where the new choice becomes index 2 of
    // node b. It has to happen before the list is handed to apply_all.
    two.get_dict("nodes").get_dict("b").get_array("choices").push_back(empty_battle);
    Array list{two};
    authored::apply_all(list, tables());
    const Dict t = list.get_dict(0);
    EXPECT_EQ(t.get_string("entry"), "{actor}原来的开头。");  // empty opening keeps it
    // The first element spells out std::pair so that the list's element type can be deduced; the
    // bare braces after it then convert to that type.
    for (auto [node_id, i] : {std::pair{"start", 0}, {"start", 2}, {"b", 0}}) {
        SCOPED_TRACE(std::string(node_id) + std::to_string(i));
        EXPECT_EQ(choice_at(t, node_id, i).get_string("result_text"), "{actor}拔剑。");
        EXPECT_EQ(battle_at(t, node_id, i).get_string("story_win_text"), "{actor}两战皆胜。");
        EXPECT_EQ(battle_at(t, node_id, i).get_string("story_loss_text"), "{actor}两战皆败。");
    }
    // This is the default result of plain(), so the battle table left the choices without a fight
    // alone.
    EXPECT_EQ(choice_at(t, "b", 1).get_string("result_text"), "{actor}看了看。");
    EXPECT_TRUE(battle_at(t, "b", 2).empty());
    EXPECT_EQ(choice_at(t, "b", 2).get_string("result_text"), "{actor}看了看。");
}

TEST(XunyuanAuthoredRevision, PlainTableAndEntriesThatNoLongerFit) {
    take_developer_warnings();
    Dict empty_battle = plain("空战");
    // The plain table is stricter than the battle table: here an empty battle record is enough to
    // turn the whole entry down, with a warning.
    empty_battle.set("effects", Dict{{"battle", Dict()}});
    // Index 0 fits, with three choices for three results. Index 1 holds a battle key. Index 2 has
    // four choices for three results. Index 3 has three choices, but its node array has two texts
    // after the situation. Index 4 is in no table.
    Array list{
        tpl("white_plain", Dict{{"start", node(Array{plain("甲"), plain("乙"), plain("丙")})}}),
        tpl("white_empty_battle",
            Dict{{"start", node(Array{plain("甲"), plain("乙"), empty_battle})}}),
        tpl("white_wrong_count",
            Dict{{"start", node(Array{plain("甲"), plain("乙"), plain("丙"), plain("丁")})}}),
        tpl("blue_short", Dict{{"start", node(Array{plain("甲"), plain("乙"), plain("丙")})}}),
        tpl("white_unlisted", Dict{{"start", node(Array{plain("甲")})}}),
    };
    // The copy must be deep. A shallow one would share its records with the list, and the
    // comparison below would hold whatever apply_all changed.
    const Array before = list.duplicate(true);
    authored::apply_all(list, tables());
    const Dict plain_t = list.get_dict(0);
    EXPECT_EQ(plain_t.get_string("entry"), "{actor}新开头。");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(choice_at(plain_t, "start", i).get_string("result_text"),
                  std::string("{actor}结果") +
                      (i == 0   ? "一"
                       : i == 1 ? "二"
                                : "三") +
                      "。");
    // The three that no longer fit are left whole, without a stamp; so is the unlisted one.
    for (size_t i = 1; i < 5; ++i) EXPECT_EQ(list.get_dict(i), before.get_dict(i)) << i;
    // The order counts as well: the warnings follow the templates at index 1, 2 and 3. The
    // unlisted template at index 4 raises none.
    EXPECT_EQ(take_developer_warnings(),
              (std::vector<std::string>{"Use a node-specific revision for branching battles",
                                        "Authored choice count changed: white_wrong_count",
                                        "Node choices changed: blue_short"}));
}

TEST(XunyuanAuthoredRevision, AStartArrayWithANullKeepsThatChoiceAndTwiceChangesNothing) {
    Array list{
        tpl("blue_start_only",
            Dict{{"start", node(Array{plain("甲", "{actor}原一。"), plain("乙"), plain("丙")})}}),
        tpl("ghost_neighbour", Dict{{"start", node(Array{plain("甲")})}})};
    // The second pass meets a template that is already rewritten and stamped; both its texts and
    // its stamp must come out equal to the first pass.
    authored::apply_all(list, tables());
    const Array once = list.duplicate(true);
    authored::apply_all(list, tables());
    EXPECT_EQ(list, once);
    // Slot 1 of the table's array is null, so choice 0 keeps the text it was built with, while
    // choice 1 takes slot 2.
    EXPECT_EQ(choice_at(list.get_dict(0), "start", 0).get_string("result_text"), "{actor}原一。");
    EXPECT_EQ(choice_at(list.get_dict(0), "start", 1).get_string("result_text"), "新结果二。");
    EXPECT_FALSE(list.get_dict(1).has("authored_revision"));
}

}  // namespace
}  // namespace veltmar::xunyuan_revisions
