// The story books over small templates: the line format, the stamps taken before any book,
// what a cell writes to each kind of choice, and lines that no longer fit.

#include <gtest/gtest.h>

#include "rules/xunyuan_revisions/revision_fixture.h"
#include "xunyuan_revisions/xunyuan_storybook_rules.h"

namespace veltmar::xunyuan_revisions {
namespace {

using namespace fixture;
namespace book = xunyuan_storybook;

// Seven input lines give four records, since comments and blank lines are dropped. The part before
// the first bar is template and node, then comes the entry, then one cell per choice, split at
// "~".
TEST(XunyuanStorybook, BookLineFormat) {
    const auto lines = book::parse_book(
        "# a comment\n"
        "   # a comment after blanks\n"
        "\n"
        "red_gate|{actor}开门。|看~{actor}看见。|斗~~{actor}败。\r\n"
        "red_gate/start|{actor}又开门。|只有标签\n"
        "red_gate/thunder/extra|{actor}雷。||\n"
        "red_gate/|空节点|甲\n");
    ASSERT_EQ(lines.size(), 4u);
    // Without a slash the node defaults to "start". A slash with nothing after it gives an empty
    // node id instead, as the last record shows, and apply_all later reports that as unknown.
    EXPECT_EQ(lines[0].node_id, "start");
    // The empty middle part has to be kept: it holds the place of the win text, so that the loss
    // text stays third. The carriage return is stripped from the last cell.
    EXPECT_EQ(lines[0].cells, (std::vector<std::vector<std::string>>{{"看", "{actor}看见。"},
                                                                     {"斗", "", "{actor}败。"}}));
    EXPECT_EQ(lines[1].template_id, "red_gate");
    EXPECT_EQ(lines[1].node_id, "start");
    // A third path segment is ignored, so "thunder/extra" still means the node "thunder". The two
    // closing bars of that line yield two cells, each with one empty part.
    EXPECT_EQ(lines[2].node_id, "thunder");
    EXPECT_EQ(lines[2].cells, (std::vector<std::vector<std::string>>{{""}, {""}}));
    EXPECT_EQ(lines[3].node_id, "");
}

// Title, retreat and persona exist for red_gate alone, so a template with another id exercises the
// paths without them. The book text is passed as the single element of a list.
book::Tables storybook_tables(const std::string& text) {
    return book::parse(json(R"({
      "titles": {"red_gate": "雷门旧账"},
      "battle_retreats": {"red_gate": "{actor}暂退一步，雷官并未追来。"},
      "personas": {"red_gate": "代祖师执掌雷试的真官。"}
    })"),
                       {text});
}

// The start node has three choices and thunder has two, and a book line must bring exactly as many
// cells. The first two start choices lead on to thunder, which makes them continuing ones.
Dict storybook_gate(const char* id = "red_gate") {
    Dict start = node(Array{route("随他对账", "thunder"), fight("接雷", enemy(), "thunder"),
                            plain("收下旧物", "{actor}收下了。")});
    // A cost other than "none" is needed here, so that the test can see the book make this choice
    // free.
    start.get_array("choices").get_dict(0).set("cost", "high");
    Dict thunder = node(Array{fight("迎雷"), plain("避雷")});
    Dict t = tpl(id, Dict{{"start", start}, {"thunder", thunder}});
    t.set("equipment_kind", "crown");
    return t;
}

// Both nodes are revised in one run, and the cells vary in how many parts they have: label alone,
// label with one text, an empty win text, and a surplus part.
TEST(XunyuanStorybook, ALineRevisesItsNode) {
    take_developer_warnings();
    Array list{storybook_gate()};
    book::apply_all(
        list,
        storybook_tables(
            "red_gate|{actor}发现雷门，找到旧账。|对账~{actor}翻开账册。|硬接~{actor}迎雷而上。|"
            "收下\n"
            "red_gate/"
            "thunder|{actor}雷云压顶。|硬扛~~{actor}被雷劈退。|躲开~{actor}躲开了。~多余\n"));
    const Dict t = list.get_dict(0);
    EXPECT_EQ(t.get_string("entry"), "{actor}发现雷门，找到旧账。");
    EXPECT_EQ(t.get_int("storybook_revision"), 1);
    EXPECT_EQ(t.get_string("name"), "雷门旧账");
    EXPECT_EQ(t.get_array("highlight_terms"), Array{Value("雷门旧账")});
    // Built from the entry that the book has just written, with 再次 put before 发现 and 又 before 找到.
    // It must therefore be made after the lines are applied.
    EXPECT_EQ(t.get_string("equipment_repeat_entry"), "{actor}再次发现雷门，又找到旧账。");
    // The continuing choice becomes free; the continuing fight takes the retreat.
    const Dict pay = choice_at(t, "start", 0);
    EXPECT_EQ(pay.get_string("text"), "对账");
    EXPECT_EQ(pay.get_string("transition_text"), "{actor}翻开账册。");
    EXPECT_EQ(pay.get_string("cost"), "none");
    // This keeps the label from before the revision, 随他对账, while the text now reads 对账. Stamping
    // after the book would lose the original.
    EXPECT_EQ(pay.get_string("reward_seed_text"), "随他对账");
    EXPECT_EQ(pay.get_string("story_source"), "red_gate/start/0");
    const Dict fight_on = battle_at(t, "start", 1);
    EXPECT_EQ(fight_on.get_string("story_win_text"), "{actor}迎雷而上。");
    // The cell supplies a label and a win text but no loss text, so the loss text comes from
    // battle_retreats.
    EXPECT_EQ(fight_on.get_string("story_loss_text"), "{actor}暂退一步，雷官并未追来。");
    EXPECT_EQ(fight_on.get_string("enemy_persona"), "代祖师执掌雷试的真官。");
    // A cell of a label only keeps the result.
    EXPECT_EQ(choice_at(t, "start", 2).get_string("result_text"), "{actor}收下了。");
    const Dict thunder = t.get_dict("nodes").get_dict("thunder");
    EXPECT_EQ(thunder.get_string("entry"), "{actor}雷云压顶。");
    EXPECT_EQ(thunder.get_string("text"), "{actor}雷云压顶。");
    EXPECT_TRUE(thunder.get_bool("standalone_continuation"));
    // With an empty win text in the cell, the result is made from the new label, while the loss
    // text is still taken from the third part.
    EXPECT_EQ(choice_at(t, "thunder", 0).get_string("result_text"), "{actor}硬扛。");
    EXPECT_EQ(battle_at(t, "thunder", 0).get_string("story_win_text"), "");
    EXPECT_EQ(battle_at(t, "thunder", 0).get_string("story_loss_text"), "{actor}被雷劈退。");
    // The surplus part 多余 has no effect, as a plain choice has no battle to lose.
    EXPECT_EQ(choice_at(t, "thunder", 1).get_string("result_text"), "{actor}躲开了。");
    EXPECT_EQ(choice_at(t, "thunder", 1).get_string("story_source"), "red_gate/thunder/1");
    EXPECT_TRUE(take_developer_warnings().empty());
}

// Four lines fail in different ways: unknown template, unknown node, empty node, and one cell for
// a node with two choices. Warnings are expected in the order of the lines.
TEST(XunyuanStorybook, LinesThatNoLongerFitAreSkipped) {
    take_developer_warnings();
    Array list{storybook_gate(), storybook_gate("red_other")};
    const Array before = list.duplicate(true);
    book::apply_all(list, storybook_tables("red_missing|{actor}无。|甲\n"
                                           "red_gate/nowhere|{actor}无。|甲\n"
                                           "red_gate/|{actor}无。|甲\n"
                                           "red_gate/thunder|{actor}少一格。|甲\n"));
    EXPECT_EQ(take_developer_warnings(),
              (std::vector<std::string>{
                  "Unknown story: red_missing", "Unknown story node: red_gate/nowhere",
                  "Unknown story node: red_gate/", "Choice count: red_gate/thunder"}));
    // Nothing of the books was written; the stamps and the last pass were.
    EXPECT_FALSE(list.get_dict(0).has("storybook_revision"));
    // A wrong count rejects the whole line; the one cell that could have been matched is not
    // applied either.
    EXPECT_EQ(choice_at(list.get_dict(0), "thunder", 0).get_string("text"), "迎雷");
    // No line names red_other, yet it has its highlight term and repeat entry, so the last pass
    // does not depend on a book entry.
    EXPECT_EQ(list.get_dict(1).get_array("highlight_terms"), Array{Value("旧名")});
    EXPECT_EQ(list.get_dict(1).get_string("equipment_repeat_entry"), "{actor}出门。");
}

TEST(XunyuanStorybook, AContinuingFightWithoutARetreatKeepsItsLossText) {
    take_developer_warnings();
    Dict t = storybook_gate("red_plain");
    // A recognisable loss text is planted before the run; without it, keeping the old text could
    // not be told apart from writing none.
    battle_at(t, "start", 1).set("story_loss_text", "{actor}原来的败局。");
    Array list{t};
    book::apply_all(list,
                    storybook_tables("red_plain|{actor}开。|甲~{actor}甲。|乙~{actor}乙。|丙\n"));
    EXPECT_EQ(battle_at(list.get_dict(0), "start", 1).get_string("story_loss_text"),
              "{actor}原来的败局。");
    // The missing retreat costs just the loss text and a warning; the rest of the cell is still
    // applied.
    EXPECT_EQ(battle_at(list.get_dict(0), "start", 1).get_string("story_win_text"), "{actor}乙。");
    EXPECT_EQ(take_developer_warnings(),
              std::vector<std::string>{"Storybook retreat text missing: red_plain"});
}

}  // namespace
}  // namespace veltmar::xunyuan_revisions
