// The concise revision with its concise endings and the plain endings, over small
// templates: exact whole-text matching, the fields each walk looks at, and the loss chain.

#include <gtest/gtest.h>

#include "rules/xunyuan_revisions/revision_fixture.h"
#include "xunyuan_revisions/xunyuan_concise_revision_rules.h"
#include "xunyuan_revisions/xunyuan_known_choice_copy_rules.h"
#include "xunyuan_revisions/xunyuan_plain_endings_rules.h"

namespace veltmar::xunyuan_revisions {
namespace {

using namespace fixture;
namespace concise = xunyuan_concise_revision;
namespace plain_endings = xunyuan_plain_endings;

// A node key is the template id, a slash and the node id. The key green_gate/missing names a node
// that gate() does not have, so the run must get past an entry without a target.
concise::Tables concise_tables() {
    return concise::parse(json(R"({
      "entries": {"green_gate": "{actor}走到雾岭阵门前。"},
      "nodes": {"green_gate/inside": "{actor}进了阵门。", "green_gate/missing": "{actor}不会用到。"},
      "win_texts": {"nh_beast_night_gate": "{actor}与岩生并肩守住了山门。"}
    })"));
}

// The keys are matched as whole texts. The second value, {actor}败了。, is also a key of the plain
// text table below, which lets a test follow one text through both steps.
xunyuan_concise_endings::Tables endings() {
    return xunyuan_concise_endings::parse(json(R"({"copy": {
      "{actor}长长的结尾，说了许多。": "{actor}短结尾。",
      "{actor}长长的败局，说了许多。": "{actor}败了。"
    }})"));
}

// The text table applies to several keys, the loss_text table to the loss of a fight alone. The
// value {actor}输了一阵。 is itself a key of loss_text, so a loss can be changed twice in one pass.
plain_endings::Tables plain_tables() {
    return plain_endings::parse(json(R"({
      "text": {"{actor}败了。": "{actor}输了一阵。", "{actor}朴素前。": "{actor}朴素后。", "旧名": "新名"},
      "loss_text": {"{actor}输了一阵。": "{actor}被对手击退。", "{actor}只在败局里。": "{actor}被打败了。"}
    })"));
}

// The first three start choices are near twins: the exact long ending, the same with a trailing
// blank, and the same with another placeholder. Just the first is a key of the endings. The fight
// carries the exact text as its loss.
Dict gate(const char* id = "green_gate") {
    Dict start = node(Array{plain("看", "{actor}长长的结尾，说了许多。"),
                            plain("听", "{actor}长长的结尾，说了许多。 "),
                            plain("问", "{门人}长长的结尾，说了许多。"), route("进", "inside")});
    Dict loss_twin = enemy();
    loss_twin.set("story_loss_text", "{actor}长长的结尾，说了许多。");
    Dict inside = node(Array{fight("斗", loss_twin)}, "阵门里雾气翻涌。");
    Dict later = node(Array{plain("歇")});
    return tpl(id, Dict{{"start", start}, {"inside", inside}, {"later", later}});
}

TEST(XunyuanConciseRevision, OpeningsAndEndingsByWholeText) {
    Dict disabled = gate();
    // A disabled template is revised like an enabled one; the expectations below would fail if it
    // were skipped.
    disabled.set("enabled", false);
    Array list{disabled};
    concise::apply_concise(list, concise_tables(), endings());
    const Dict t = list.get_dict(0);
    EXPECT_EQ(t.get_string("entry"), "{actor}走到雾岭阵门前。");
    EXPECT_EQ(choice_at(t, "start", 0).get_string("result_text"), "{actor}短结尾。");
    // A trailing blank or a filled-in name is another text.
    EXPECT_EQ(choice_at(t, "start", 1).get_string("result_text"), "{actor}长长的结尾，说了许多。 ");
    EXPECT_EQ(choice_at(t, "start", 2).get_string("result_text"), "{门人}长长的结尾，说了许多。");
    // The listed node opens on its own; its text and the leading transition stay.
    const Dict inside = t.get_dict("nodes").get_dict("inside");
    EXPECT_EQ(inside.get_string("entry"), "{actor}进了阵门。");
    // The flag goes with the new opening: the listed node gets both, and the node later, which is
    // not listed, gets no flag.
    EXPECT_TRUE(inside.get_bool("standalone_continuation"));
    EXPECT_EQ(inside.get_string("text"), "阵门里雾气翻涌。");
    EXPECT_EQ(choice_at(t, "start", 3).get_string("transition_text"), "{actor}往里走。");
    EXPECT_FALSE(t.get_dict("nodes").get_dict("later").has("standalone_continuation"));
    // The same text under the loss of a fight takes the same concise form.
    EXPECT_EQ(battle_at(t, "inside", 0).get_string("story_loss_text"), "{actor}短结尾。");
}

TEST(XunyuanConciseRevision, FixedWinTextsComeAfterTheWalkOnStartFightsOnly) {
    Dict night = tpl("nh_beast_night_gate",
                     Dict{{"start", node(Array{fight("守门"), plain("巡夜"), route("追", "far")})},
                          {"far", node(Array{fight("远斗")})}});
    // The win text is planted as a key of the endings. The walk alone would leave {actor}短结尾。
    // here, so finding the fixed text shows that it is written last.
    Dict won = battle_at(night, "start", 0);
    won.set("story_win_text", "{actor}长长的结尾，说了许多。");
    Array list{night};
    concise::apply_concise(list, concise_tables(), endings());
    const Dict t = list.get_dict(0);
    EXPECT_EQ(battle_at(t, "start", 0).get_string("story_win_text"),
              "{actor}与岩生并肩守住了山门。");
    // The fight in far had no win text and must not gain one: the fixed text is for fights in the
    // start node.
    EXPECT_FALSE(battle_at(t, "far", 0).has("story_win_text"));
    EXPECT_EQ(choice_at(t, "start", 1).get_string("result_text"), "{actor}看了看。");
}

TEST(XunyuanConciseRevision, ThePlainEndingsSeeTheConciseTextsAndTwiceChangesNothing) {
    Dict t = tpl(
        "white_loss",
        Dict{{"start", node(Array{fight("斗"), plain("败", "{actor}长长的败局，说了许多。")})}});
    // Written through the shared handle, so it has to come before t is used in the list. The same
    // long text now stands both as a loss and as a plain result.
    battle_at(t, "start", 0).set("story_loss_text", "{actor}长长的败局，说了许多。");
    Array list{t};
    // The loss goes through three steps: the long text becomes {actor}败了。, then {actor}输了一阵。, then
    // {actor}被对手击退。 With the plain step run before the concise one, the first lookup would find
    // nothing.
    concise::apply_all(list, concise_tables(), endings(), plain_tables());
    const Array once = list.duplicate(true);
    // The concise loss is a key of the plain text, whose value is a key of the loss map.
    EXPECT_EQ(battle_at(list.get_dict(0), "start", 0).get_string("story_loss_text"),
              "{actor}被对手击退。");
    // The same text as a result ends at the plain text.
    EXPECT_EQ(choice_at(list.get_dict(0), "start", 1).get_string("result_text"),
              "{actor}输了一阵。");
    EXPECT_EQ(list.get_dict(0).get_string("name"), "新名");
    // The second pass is stable because {actor}被对手击退。 is a key of no table, and {actor}输了一阵。 is a
    // key for losses alone, so as a result it stays.
    concise::apply_all(list, concise_tables(), endings(), plain_tables());
    EXPECT_EQ(list, once);
}

TEST(XunyuanPlainEndings, OnlyTheSixTextKeysAreLookedUp) {
    Dict t = tpl("white_keys",
                 Dict{{"start", node(Array{route("走", "b", "{actor}朴素前。"),
                                           plain("{actor}朴素前。", "{actor}只在败局里。")})}},
                 "{actor}朴素前。");
    // Both terms are keys of the text table, but they are bare strings in a list and not values
    // under a looked-up key.
    t.set("highlight_terms", Array{Value("旧名"), Value("{actor}朴素前。")});
    Dict battle = enemy("旧名");
    battle.set("story_loss_text", "{actor}只在败局里。");
    // The same loss key is put under the win and the loss, so the difference between them can come
    // from nothing but the field.
    battle.set("story_win_text", "{actor}只在败局里。");
    // One trait is a record with a name and the other a bare string with the same text; the walk
    // must go into the list, change the first and leave the second.
    battle.set("enemy_traits", Array{Dict{{"name", "旧名"}}, Value("旧名")});
    t.get_dict("nodes").get_dict("start").get_array("choices").push_back(fight("斗", battle));
    Array list{t};
    // Wrapping the list in a Value shares its records, so the changes made through the wrapper are
    // seen in list afterwards.
    plain_endings::apply(Value(list), plain_tables());
    const Dict out = list.get_dict(0);
    EXPECT_EQ(out.get_string("name"), "新名");
    EXPECT_EQ(out.get_string("entry"), "{actor}朴素后。");
    EXPECT_EQ(out.get_array("highlight_terms"), (Array{Value("旧名"), Value("{actor}朴素前。")}));
    // The transition is not among the keys looked up, so it keeps a text that would have matched.
    EXPECT_EQ(choice_at(out, "start", 0).get_string("transition_text"), "{actor}朴素前。");
    EXPECT_EQ(choice_at(out, "start", 1).get_string("text"), "{actor}朴素后。");
    // A loss key elsewhere than under the loss text stays.
    EXPECT_EQ(choice_at(out, "start", 1).get_string("result_text"), "{actor}只在败局里。");
    // The fight was pushed after the route and the plain choice, so its index is 2.
    const Dict b = battle_at(out, "start", 2);
    EXPECT_EQ(b.get_string("story_win_text"), "{actor}只在败局里。");
    EXPECT_EQ(b.get_string("story_loss_text"), "{actor}被打败了。");
    // enemy_name is a key of its own: 旧名 is changed under name but not here.
    EXPECT_EQ(b.get_string("enemy_name"), "旧名");
    EXPECT_EQ(b.get_array("enemy_traits"), (Array{Dict{{"name", "新名"}}, Value("旧名")}));
    for (const Value& loose : {Value(Array()), Value("{actor}朴素前。"), Value(3)})
        plain_endings::apply(loose, plain_tables());  // nothing to change, nothing to break
}

TEST(XunyuanKnownChoiceCopy, OnlyAWholeLabelIsShortened) {
    const auto t = xunyuan_known_choice_copy::parse(
        json(R"({"short_actions": {"循着水声下井细看": "下井细看", "取灯，照亮": "取灯"}})"));
    // Besides the exact label, the cases are one with a trailing blank, one with an ASCII comma
    // where the key has a full-width one, and an empty label. A label that is not found comes back
    // as it was given.
    for (auto [label, shown] : {std::pair{"循着水声下井细看", "下井细看"},
                                {"循着水声下井细看 ", "循着水声下井细看 "},
                                {"取灯,照亮", "取灯,照亮"},
                                {"", ""}})
        EXPECT_EQ(xunyuan_known_choice_copy::action(t, label), shown) << label;
}

}  // namespace
}  // namespace veltmar::xunyuan_revisions
