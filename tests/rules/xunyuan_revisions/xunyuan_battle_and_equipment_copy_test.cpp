// The human battle stories and the equipment copy over small templates.

#include <gtest/gtest.h>

#include "rules/xunyuan_revisions/revision_fixture.h"
#include "xunyuan_revisions/xunyuan_equipment_copy_rules.h"
#include "xunyuan_revisions/xunyuan_human_battle_stories_rules.h"

namespace veltmar::xunyuan_revisions {
namespace {

using namespace fixture;
namespace human = xunyuan_human_battle_stories;
namespace equipment = xunyuan_equipment_copy;

// In an enemy row the first text is the name, the third the gender, the fourth a portrait number,
// and the last two the new artifact and martial art. A choice row of two texts is label and
// outcome; a row of three is for a fight and holds label, win and loss. Rows pair with choices by
// position, so green_short with its single row fits just a template with one choice.
human::Tables human_tables() {
    return human::parse(json(R"({"stories": {
      "green_crack": {
        "name": "裂隙寻踪", "entry": "{actor}在裂隙口遇见一名散修。",
        "enemy": ["石越", "裂隙散修", "女", 1, "行事谨慎，只认实证。", "寒铁锥", "踏石步"],
        "nodes": {
          "start": {"choices": [["守住裂口", "{actor}守了一夜。"], ["入隙追查", "{actor}钻进裂隙。"],
                                ["记下方位", "{actor}记下方位。"]]},
          "inside": {"text": "裂隙深处石壁渗水。",
                     "choices": [["拾取灵石", "{actor}拾起灵石。"], ["与她交手", "{actor}胜了。", "{actor}败了。"]]}
        }
      },
      "green_short": {
        "name": "试名", "entry": "{actor}试。", "enemy": ["甲", "乙", "男", 2, "丙", "丁", "戊"],
        "nodes": {"start": {"choices": [["一", "一"]]}}
      }
    }})"));
}

// Shaped to match the rows of green_crack: three choices in start, then a plain one and a fight in
// inside. Start has no text and inside has one, so both cases of the node text are covered. The
// flag is set to true so that the test can see it cleared.
Dict crack() {
    Dict start = node(Array{plain("守"), route("入", "inside"), plain("记")});
    Dict inside = node(Array{plain("拾"), fight("斗")}, "旧的深处。");
    Dict t = tpl("green_crack", Dict{{"start", start}, {"inside", inside}});
    t.set("xunyuan_nonhuman_role_event", true);
    return t;
}

TEST(XunyuanHumanBattleStories, AStoryRetellsItsTemplate) {
    Array list{crack()};
    human::apply_all(list, human_tables());
    const Dict t = list.get_dict(0);
    EXPECT_EQ(t.get_string("name"), "裂隙寻踪");
    EXPECT_EQ(t.get_string("entry"), "{actor}在裂隙口遇见一名散修。");
    // The fallback is true, so a flag that was merely removed would fail here; it has to be stored
    // as false.
    EXPECT_FALSE(t.get_bool("xunyuan_nonhuman_role_event", true));
    // The terms are the new story name followed by the new enemy name.
    EXPECT_EQ(t.get_array("highlight_terms"), (Array{Value("裂隙寻踪"), Value("石越")}));
    EXPECT_EQ(t.get_int("human_battle_story_version"), 1);
    EXPECT_FALSE(t.get_dict("nodes").get_dict("start").has("text"));  // had none
    EXPECT_EQ(t.get_dict("nodes").get_dict("inside").get_string("text"), "裂隙深处石壁渗水。");
    const Dict go_in = choice_at(t, "start", 1);
    EXPECT_EQ(go_in.get_string("text"), "入隙追查");
    // The second text of a row goes to the transition when the choice is a route, and to the
    // result when it is plain.
    EXPECT_EQ(go_in.get_string("transition_text"), "{actor}钻进裂隙。");
    EXPECT_EQ(go_in.get_string("result_text"), "");
    EXPECT_EQ(go_in.get_string("xunyuan_event_focus"), "裂隙寻踪");
    // The fight's result is composed, not read from the table: the actor, the label 与她交手, then the
    // enemy name 石越 and a fixed ending. The outcome is left open because the win and loss texts go
    // into the battle record.
    EXPECT_EQ(choice_at(t, "inside", 0).get_string("result_text"), "{actor}拾起灵石。");
    EXPECT_EQ(choice_at(t, "inside", 1).get_string("result_text"),
              "{actor}与她交手，石越随即应战，胜负尚待分晓。");
    const Dict battle = battle_at(t, "inside", 1);
    EXPECT_EQ(battle.get_string("enemy_name"), "石越");
    EXPECT_EQ(battle.get_string("enemy_gender"), "女");
    // The path is built from the enemy row: gender 女 gives the folder and the number 1, padded to
    // two digits, gives 01.png.
    EXPECT_EQ(battle.get_string("enemy_portrait_card_path"),
              "美术素材/UI控件/角色模板/角色立绘/女/01.png");
    EXPECT_TRUE(battle.get_bool("show_role_card"));
    // The old enemy had 横行 here. The movement attribute is removed, while the cultivation
    // attribute on the next line is kept.
    EXPECT_FALSE(battle.has("enemy_movement_attr"));
    EXPECT_EQ(battle.get_string("enemy_cultivation_attr"), "水行");
    EXPECT_EQ(battle.get_string("story_win_text"), "{actor}胜了。");
    EXPECT_EQ(battle.get_string("story_loss_text"), "{actor}败了。");
    // The profile is taken from the enemy as it was before the retelling. The seed joins the old
    // name, role and realm with bars; the text joins the old name, role, persona, artifact and
    // martial art with blanks.
    EXPECT_EQ(
        battle.get_dict("enemy_balance_profile"),
        (Dict{{"seed", "石螯|井中妖物|炼气五层"}, {"text", "石螯 井中妖物 脾气暴躁 铁钳 夹石功"}}));
    // The old names stay as balance names; another item keeps its own name.
    const Array equipment = battle.get_array("enemy_equipment");
    // This item is renamed because its name equals the old enemy_artifact, 铁钳. 石甲 matches nothing
    // and gets no balance name.
    EXPECT_EQ(equipment.get_dict(0), (Dict{{"name", "寒铁锥"}, {"xunyuan_balance_name", "铁钳"}}));
    EXPECT_EQ(equipment.get_dict(1), (Dict{{"name", "石甲"}}));
    EXPECT_EQ(battle.get_string("enemy_martial_art"), "踏石步");
}

// On the second pass the enemy is already called 石越, so a profile built again would hold the new
// names. The one stored by the first pass has to win.
TEST(XunyuanHumanBattleStories, TwiceKeepsTheFirstProfileAndEmptyItemsStayEmpty) {
    Dict bare = enemy();
    bare.set("enemy_artifact", "");
    Dict t = crack();
    Dict inside = t.get_dict("nodes").get_dict("inside");
    // Swaps the fight inside the shared choices array, so the change reaches t without setting the
    // nodes again.
    inside.get_array("choices").set(1, fight("斗", bare));
    Array list{t};
    human::apply_all(list, human_tables());
    const Array once = list.duplicate(true);
    human::apply_all(list, human_tables());
    EXPECT_EQ(list, once);
    const Dict battle = battle_at(list.get_dict(0), "inside", 1);
    EXPECT_EQ(battle.get_string("enemy_artifact"), "");
    // With an empty artifact there is no old name to match, so the item 铁钳 keeps its name although
    // the table offers 寒铁锥.
    EXPECT_EQ(battle.get_array("enemy_equipment").get_dict(0), (Dict{{"name", "铁钳"}}));
    EXPECT_EQ(battle.get_dict("enemy_balance_profile").get_string("seed"),
              "石螯|井中妖物|炼气五层");
}

TEST(XunyuanHumanBattleStories, AStoryThatNoLongerFitsIsLeftWhole) {
    take_developer_warnings();
    Dict wrong_fight = crack();
    // The fight row meets a plain choice: its two texts would not fit.
    wrong_fight.get_dict("nodes").get_dict("inside").get_array("choices").set(1, plain("斗"));
    // The first template has the right number of choices but the wrong kind, the second has two
    // choices for one row, and the third has no story at all.
    Array list{wrong_fight,
               tpl("green_short", Dict{{"start", node(Array{plain("甲"), plain("乙")})}}),
               tpl("green_unlisted", Dict{{"start", node(Array{fight("斗")})}})};
    const Array before = list.duplicate(true);
    human::apply_all(list, human_tables());
    // The mismatch of green_crack sits in its second node, yet its name, opening and start node
    // must be unchanged too: a story is applied as a whole or not at all.
    EXPECT_EQ(list, before);
    // One warning for each listed story that does not fit, in list order; the unlisted template is
    // passed over in silence.
    EXPECT_EQ(take_developer_warnings(),
              (std::vector<std::string>{"Human story choice structure changed: green_crack",
                                        "Human story choice structure changed: green_short"}));
}

// A story row holds the reward slot, the word for its kind, the name, the opening and then three
// pairs of label and result, one per choice. The slot must equal the template's equipment_kind and
// also picks the group in slot_states.
equipment::Tables equipment_tables() {
    return equipment::parse(json(R"({
      "stories": {"blue_embryo": ["artifact", "法器", "铜胚认主", "{actor}发现一枚铜胚。",
                                  ["温养铜胚", "{actor}温养了铜胚。"], ["祭炼铜胚", "{actor}祭炼了铜胚。"],
                                  ["血祭认主", "{actor}以血认主。"]]},
      "repeat_openings": {"blue_embryo": "{actor}又来到铜胚前。"},
      "slot_states": {"artifact": {"first": "{actor}初得。", "minor": "小进。", "major": "大进。",
                                   "unchanged": "如旧。", "minor_only": "{actor}小成。", "capped": "{actor}已满。"}}
    })"));
}

// The tier can sit under either of two keys, and tier_key lets a test choose which one.
Dict grant(const char* text, int tier, const char* cost, const char* tier_key = "choice_tier") {
    Dict c{{"text", text},
           {"cost", cost},
           {"result_text", "{actor}得到了它。"},
           {"effects", Dict{{"artifact", Dict{{"family", 1}, {tier_key, tier}}}}}};
    // The std::string makes this compare the characters; two const char pointers would be compared
    // by address.
    if (std::string(cost) == "ad") c.set("ad", true);
    return c;
}

// The three costs none, high and ad stand in tier order, and the equipment copy expects them so:
// another cost in one of these places makes it refuse the event.
Dict embryo(const char* id = "blue_embryo") {
    Dict t = tpl(id, Dict{{"start", node(Array{grant("甲", 1, "none"), grant("乙", 2, "high"),
                                               grant("丙", 3, "ad")})}});
    t.set("equipment_kind", "artifact");
    return t;
}

TEST(XunyuanEquipmentCopy, TheSixteenTakeTheirTextsAndTheirPremiumChoice) {
    // Both templates are built alike except for the id, so a difference in outcome comes from the
    // table lookup alone.
    Array list{embryo(), embryo("blue_other")};
    equipment::apply_all(list, equipment_tables());
    const Dict t = list.get_dict(0);
    EXPECT_EQ(t.get_string("name"), "铜胚认主");
    EXPECT_EQ(t.get_array("highlight_terms"), (Array{Value("铜胚认主"), Value("法器")}));
    EXPECT_EQ(t.get_string("equipment_repeat_entry"), "{actor}又来到铜胚前。");
    // This text comes from the capped entry of the artifact slot, not from the story row, so it is
    // shared by the slot.
    EXPECT_EQ(t.get_string("equipment_capped_entry"), "{actor}已满。");
    EXPECT_EQ(t.get_int("equipment_copy_version"), 2);
    // The first two costs stay as they were; the third was ad and becomes equipment_premium, and
    // its ad flag must go with it.
    const char* costs[] = {"none", "high", "equipment_premium"};
    const char* labels[] = {"温养铜胚", "祭炼铜胚", "血祭认主"};
    for (int i = 0; i < 3; ++i) {
        const Dict c = choice_at(t, "start", i);
        EXPECT_EQ(c.get_string("cost"), costs[i]);
        EXPECT_EQ(c.get_string("text"), labels[i]);
        EXPECT_FALSE(c.has("ad"));
        EXPECT_EQ(c.get_string("xunyuan_event_focus"), "铜胚认主");
    }
    EXPECT_EQ(choice_at(t, "start", 2).get_string("result_text"), "{actor}以血认主。");
    // An equipment event that is not one of them is left as it is.
    EXPECT_EQ(list.get_dict(1), embryo("blue_other"));
}

TEST(XunyuanEquipmentCopy, PaidChoiceByTier) {
    const equipment::Tables t = equipment_tables();
    const Dict tpl_listed = embryo();
    Dict tpl_booked = embryo();
    // With this key set the premium choice keeps its own label 丙 instead of the table's 血祭认主,
    // though the cost still changes.
    tpl_booked.set("storybook_revision", 1);
    const Dict tpl_other = embryo("blue_other");
    struct Case {
        const char* name;
        Dict tpl;
        Dict choice;
        bool same;  // the very record comes back
        const char* cost;
        const char* text;
    } cases[] = {
        {"tier 1", tpl_listed, grant("甲", 1, "none"), true, "none", "甲"},
        {"tier 2", tpl_listed, grant("乙", 2, "high"), true, "high", "乙"},
        {"tier 3 listed", tpl_listed, grant("丙", 3, "ad"), false, "equipment_premium", "血祭认主"},
        {"tier 3 booked", tpl_booked, grant("丙", 3, "ad"), false, "equipment_premium", "丙"},
        {"tier 3 other", tpl_other, grant("丙", 3, "ad"), false, "equipment_premium", "丙"},
        {"xunyuan_tier 3", tpl_other, grant("丙", 3, "ad", "xunyuan_tier"), false,
         "equipment_premium", "丙"},
        {"no kind", tpl("white_x", Dict()), grant("丙", 3, "ad"), true, "ad", "丙"},
    };
    // Tier 3 is what triggers the change, under either tier key, but the template must also have
    // an equipment_kind: the row without one gets its ad choice back as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dict paid = equipment::paid_choice(t, c.tpl, c.choice);
        // same() asks for the identical record, not an equal one. Lower tiers must get their own
        // record back, while a changed choice must be a new one.
        EXPECT_EQ(paid.same(c.choice), c.same);
        EXPECT_EQ(paid.get_string("cost"), c.cost);
        EXPECT_EQ(paid.get_string("text"), c.text);
        if (!c.same) {
            EXPECT_FALSE(paid.has("ad"));
            EXPECT_TRUE(c.choice.get_bool("ad"));  // the given record is untouched
            // Feeding the result in again must give an equal record, so paying twice does no
            // further change.
            EXPECT_EQ(equipment::paid_choice(t, c.tpl, paid), paid);
        }
    }
}

TEST(XunyuanEquipmentCopy, AnEventThatNoLongerFitsKeepsItsTexts) {
    take_developer_warnings();
    // Each of the three templates breaks one condition: the slot differs from the table's
    // artifact, the second choice has another cost, or there is a second node.
    Dict kind = embryo();
    kind.set("equipment_kind", "boots");
    Dict cost = embryo();
    // choice_at returns a shared handle, so this edits the template cost itself.
    choice_at(cost, "start", 1).set("cost", "medium");
    Dict nodes = embryo();
    nodes.get_dict("nodes").set("more", node(Array{plain("甲")}));
    Array list{kind, cost, nodes};
    const Array before = list.duplicate(true);
    equipment::apply_all(list, equipment_tables());
    EXPECT_EQ(list, before);
    // All three templates have the same id, so it is the order that ties each warning to its
    // template.
    EXPECT_EQ(take_developer_warnings(),
              (std::vector<std::string>{"Equipment copy and reward slot differ: blue_embryo",
                                        "Equipment acquisition method changed",
                                        "Review equipment routes after structure changes"}));
    EXPECT_EQ(equipment::slot_text(equipment_tables(), "artifact", "minor_only"), "{actor}小成。");
    // An unknown slot gives an empty text, not an error.
    EXPECT_EQ(equipment::slot_text(equipment_tables(), "crown", "first"), "");
}

}  // namespace
}  // namespace veltmar::xunyuan_revisions
