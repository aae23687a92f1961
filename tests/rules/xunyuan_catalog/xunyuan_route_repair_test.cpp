/*
 * Checks the repair table for story routes and the pass that applies it to a list of story
 * templates. The first two tests read the packaged table alone, holding its rows to a fixed form
 * and to exact values. The other three build small templates with the helpers, run
 * repair_combat_story_routes over a list of them, and read the results back through the variables
 * the templates were built in. They therefore rely on the repair changing those same dictionaries
 * in place. Expected wording comes partly from literals and partly from the table, so an edit to
 * the table may need a matching edit here.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "core/utf8.h"
#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_battle_roster_rules.h"
#include "xunyuan_catalog/xunyuan_reward_policy_rules.h"
#include "xunyuan_catalog/xunyuan_route_repair_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

using namespace veltmar;
using namespace veltmar::xunyuan_catalog;
namespace roster = veltmar::xunyuan_catalog::xunyuan_battle_roster;

namespace {

Dict repair_table() {
    return platform::packaged_data_table("data/xunyuan_route_repair.json").as_dict();
}

// Counts sentences by their closing "。", so text ending without that mark has its last sentence
// left out, and text with none gives 0. Stepping one byte past a match is enough: the mark takes
// three bytes in UTF-8 and cannot match again from its own middle.
int sentences(const std::string& text) {
    int n = 0;
    for (size_t at = text.find("。"); at != std::string::npos; at = text.find("。", at + 1)) ++n;
    return n;
}

// Every plain choice carries the same reward, attack 1.0, so a test can tell whether the repair
// kept, rebalanced or removed it. Each call builds new dictionaries, so changing one choice leaves
// its neighbours alone.
Dict repair_plain(const char* text, const char* result = "{actor}看了看。") {
    return Dict{{"text", text},
                {"result_text", result},
                {"effects", Dict{{"stats", Dict{{"attack", 1.0}}}}}};
}

// With no next the key is left out altogether rather than stored empty, which makes the choice an
// end of the story.
Dict fight(const char* text, const Dict& battle, const char* next = nullptr) {
    Dict c{{"text", text}, {"result_text", "{actor}出手。"}, {"effects", Dict{{"battle", battle}}}};
    if (next) c.set("next", next);
    return c;
}

// Fills the encounter slot of a story. The artifact matters beyond decoration: the sparring test
// expects to find it again on the opponent.
Dict repair_person(const char* name) {
    return Dict{{"name", name},
                {"role", "琴师"},
                {"gender", "男"},
                {"artifact", "焦尾琴"},
                {"martial_art", "清音诀"}};
}

// The default encounter is an empty dictionary, meaning a story without a person; the rarity
// matters where rewards are balanced again.
Dict repair_story(const char* id, Dict nodes, Dict encounter = Dict(), int rarity = 2) {
    return Dict{{"id", id},
                {"rarity", rarity},
                {"entry", "{actor}出门"},
                {"encounter", encounter},
                {"nodes", nodes}};
}

// Positions count from zero, so the index 2 used throughout these tests is the third choice of a
// node.
Dict choice_at(const Dict& tpl, const char* node, size_t i) {
    return tpl.get_dict("nodes").get_dict(node).get_array("choices").get_dict(i);
}

Dict battle_at(const Dict& tpl, const char* node, size_t i) {
    return choice_at(tpl, node, i).get_dict("effects").get_dict("battle");
}

// Leaves out the text key when none is given, so only nodes built with a text have an old one for
// the repair to replace.
Dict node(Array choices, const char* text = nullptr) {
    Dict n{{"choices", choices}};
    if (text) n.set("text", text);
    return n;
}

}  // namespace

// Holds the rows to limits that must survive rewording: strengths that agree with the roster,
// sentence counts, and an {actor} placeholder in the narrated results.
TEST(RouteRepairTable, RowsKeepTheirForm) {
    Dict t = repair_table();
    Array fights = t.get_array("fixed_fights");
    ASSERT_EQ(fights.size(), 6u);
    for (const Value& v : fights) {
        Dict row = v.as_dict();
        Dict profile = roster::profile(row.get_string("enemy"));
        ASSERT_FALSE(profile.empty()) << row.get_string("enemy");
        // The strength is written both here and in the roster, where the rank goes by the key sub.
        // Changing one side alone fails this check.
        EXPECT_EQ(row.get_int("realm"), profile.get_int("realm")) << row.get_string("enemy");
        EXPECT_EQ(row.get_int("rank"), profile.get_int("sub")) << row.get_string("enemy");
        EXPECT_EQ(row.get_int("position"), 2);
        EXPECT_FALSE(row.get_string("text").empty());
    }
    EXPECT_EQ(t.get_array("allied_templates").size(), 9u);
    Array clever = t.get_array("clever_choices");
    ASSERT_EQ(clever.size(), 4u);
    // A clever choice needs two or three sentences of result, while a parallel choice below must
    // have exactly one.
    for (const Value& v : clever) {
        const std::string result = v.as_dict().get_string("result");
        EXPECT_GE(sentences(result), 2) << result;
        EXPECT_LE(sentences(result), 3) << result;
        EXPECT_NE(result.find("{actor}"), std::string::npos);
    }
    for (const Value& v : t.get_array("parallel_choices")) {
        const std::string result = v.as_dict().get_string("result");
        EXPECT_EQ(sentences(result), 1) << result;
        EXPECT_NE(result.find("{actor}"), std::string::npos);
    }
    EXPECT_EQ(sentences(t.get_dict("sword_echo").get_string("transition")), 2);
    Dict town = t.get_dict("missing_townsfolk");
    // Each of these passages replaces story text for the player, so each needs the {actor}
    // placeholder and one to three sentences.
    for (const char* key : {"entry", "transition", "boss_result", "boss_win", "boss_loss"}) {
        const std::string text = town.get_string(key);
        EXPECT_GE(sentences(text), 1) << key;
        EXPECT_LE(sentences(text), 3) << key;
        EXPECT_NE(text.find("{actor}"), std::string::npos) << key;
    }
    EXPECT_EQ(town.get_dict("nodes").size(), 2u);
}

// Compares row by row with literals, so the order of the rows counts as well as their content.
TEST(RouteRepairTable, RowsHoldTheirFightsAndChoices) {
    Dict t = repair_table();
    struct Fight {
        const char* tpl;
        const char* enemy;
        const char* role;
        int64_t realm, rank;
        const char* text;
    } fights[] = {{"romance_male_018", "客栈盗修", "盗窃商货的散修", 2, 20, "联手拦截盗修"},
                  {"romance_male_040", "假丹贩子", "药市丹贩", 3, 8, "联手擒下丹贩"},
                  {"romance_male_050", "巡巷邪修", "掳走百姓的邪修", 4, 4, "并肩擒下邪修"},
                  {"romance_female_015", "风盗", "劫掠飞舟的盗修", 2, 14, "回身迎战风盗"},
                  {"romance_female_017", "客舍劫修", "伏击商旅的劫修", 3, 8, "与他前后迎敌"},
                  {"nh_beast_night_gate", "犯山劫修", "夜袭山门的劫修", 2, 6, "同灵兽迎敌"}};
    Array rows = t.get_array("fixed_fights");
    // This has to be an assertion that stops the test, because the loop uses the row index on the
    // fixed array as well; an extra row would otherwise read past its end.
    ASSERT_EQ(rows.size(), std::size(fights));
    for (size_t i = 0; i < rows.size(); ++i) {
        Dict row = rows.get_dict(static_cast<int64_t>(i));
        const Fight& f = fights[i];
        EXPECT_EQ(row.get_string("template"), f.tpl);
        EXPECT_EQ(row.get_string("node"), "start") << f.tpl;
        EXPECT_EQ(row.get_string("enemy"), f.enemy) << f.tpl;
        EXPECT_EQ(row.get_string("role"), f.role) << f.tpl;
        EXPECT_EQ(row.get_int("realm"), f.realm) << f.tpl;
        EXPECT_EQ(row.get_int("rank"), f.rank) << f.tpl;
        EXPECT_EQ(row.get_string("text"), f.text) << f.tpl;
    }
    // romance_male_040 and romance_male_050 also have fixed fights, while romance_male_018 has a
    // fixed fight without being listed here.
    EXPECT_EQ(t.get_array("allied_templates"),
              (Array{"romance_male_004", "romance_male_010", "romance_male_040", "romance_male_047",
                     "romance_male_050", "romance_male_060", "romance_female_010",
                     "romance_female_013", "romance_female_029"}));
    struct Clever {
        const char* tpl;
        const char* node;
        const char* text;
    } clever[] = {{"romance_female_017", "romance_followup", "以空货车诱敌入网"},
                  {"romance_female_019", "start", "用伪符诱内应留印"},
                  {"romance_male_019", "romance_deep", "改接头暗号诈出内应"},
                  {"romance_male_024", "romance_followup", "倒置阵旗诱其自缚"}};
    Array cleverness = t.get_array("clever_choices");
    ASSERT_EQ(cleverness.size(), std::size(clever));
    for (size_t i = 0; i < cleverness.size(); ++i) {
        Dict row = cleverness.get_dict(static_cast<int64_t>(i));
        EXPECT_EQ(row.get_string("template"), clever[i].tpl);
        EXPECT_EQ(row.get_string("node"), clever[i].node) << clever[i].tpl;
        EXPECT_EQ(row.get_int("position"), 2) << clever[i].tpl;
        EXPECT_EQ(row.get_string("text"), clever[i].text) << clever[i].tpl;
    }
    Array renamed = t.get_array("parallel_choices");
    ASSERT_EQ(renamed.size(), 2u);
    EXPECT_EQ(renamed.get_dict(0).get_string("template"), "parallel_red_umbrella_blade_cultivator");
    EXPECT_EQ(renamed.get_dict(0).get_string("text"), "观摩收伞刀路");
    EXPECT_EQ(renamed.get_dict(1).get_string("template"), "parallel_rival_law_hall_master");
    EXPECT_EQ(renamed.get_dict(1).get_string("text"), "登记界碑与旧案");
    Dict echo = t.get_dict("sword_echo");
    EXPECT_EQ(echo.get_string("template"), "romance_male_007");
    EXPECT_EQ(echo.get_string("text"), "错开剑鸣引乱剑归鞘");
    Dict spar = t.get_dict("sparring");
    EXPECT_EQ(spar.get_string("template"), "romance_male_004");
    EXPECT_EQ(spar.get_int("realm"), 0);
    EXPECT_EQ(spar.get_int("rank"), 8);
    EXPECT_EQ(spar.get_string("persona"), "以琴招辨明来意，点到为止");
    Dict form = t.get_dict("fixed_fight");
    EXPECT_EQ(form.get_string("gender"), "男");
    EXPECT_EQ(form.get_string("persona"), "正在阻拦或逃离追查");
    EXPECT_EQ(form.get_string("martial_art"), "散修护身诀");
    EXPECT_EQ(form.get_string("artifact"), "护身法器");
    // Both kinds of fight name the same stats: attack for a win and vitality for a loss.
    for (const Dict& d : {spar, form}) {
        EXPECT_EQ(d.get_string("win_stat"), "attack");
        EXPECT_EQ(d.get_string("loss_stat"), "vitality");
    }
    Dict route = t.get_dict("route_battle");
    EXPECT_EQ(route.get_string("win"), "战斗获胜，继续调查。");
    EXPECT_EQ(route.get_string("loss"), "{actor}未能胜过%s，撤离后向宗门报讯，未能继续此次追查。");
    // The order of the two %s matters: first the choice text, then the enemy name. {actor} is not
    // filled in by the repair and remains in the finished text.
    EXPECT_EQ(route.get_string("result"), "{actor}选择%s，与%s交手，胜负尚未分晓。");
    EXPECT_EQ(route.get_string("unnamed_enemy"), "对手");
}

// Runs a story that ends at the fight and one that goes on after it through the same call, since
// the two get their result, win and loss texts from different wording.
TEST(RouteRepair, FixedFightsWithAndWithoutARoute) {
    // romance_male_018's third choice is terminal here, romance_male_050's leads on.
    Dict terminal =
        repair_story("romance_male_018",
                     Dict{{"start", node(Array{repair_plain("甲"), repair_plain("乙"),
                                               repair_plain("跟上去", "{actor}跟着商队上路。")})}});
    Dict onward_choice = repair_plain("追进巷子");
    // Having a next is what sets this choice apart from the one in the first story. The old
    // transition text is there to show that it gets overwritten.
    onward_choice.set("next", "romance_followup");
    onward_choice.set("transition_text", "旧的过渡");
    Dict onward = repair_story(
        "romance_male_050",
        Dict{{"start", node(Array{repair_plain("甲"), repair_plain("乙"), onward_choice})},
             {"romance_followup", node(Array{repair_plain("丙")}, "旧地牢")},
             {"romance_deep",
              node(Array{fight("闯阵", make_battle("邪修头目", "首领", "男", 7, 1, "", "", "",
                                                   "attack", "vitality"))},
                   "旧石门")}},
        repair_person("捕快"));
    Array list{terminal, onward};
    repair_combat_story_routes(list);

    Dict b = battle_at(terminal, "start", 2);
    EXPECT_EQ(choice_at(terminal, "start", 2).get_string("text"), "联手拦截盗修");
    EXPECT_EQ(choice_at(terminal, "start", 2).get_string("result_text"),
              "{actor}与同行者迎上客栈盗修，双方开始交手。");
    // With no further node to lead to, the choice's former result is kept as the text for winning.
    EXPECT_EQ(b.get_string("story_win_text"), "{actor}跟着商队上路。");
    EXPECT_EQ(b.get_string("story_loss_text"),
              "{actor}与同行者未能制住客栈盗修，只得撤到安全处向宗门求援，此次追查暂止。");
    EXPECT_EQ(b.get_string("enemy_role"), "盗窃商货的散修");
    EXPECT_EQ(b.get_string("enemy_combat_profile"), "客栈盗修");
    EXPECT_EQ(b.get_string("enemy_realm"), "结丹后期");  // rank 20 on the thirty-rank scale
    // The story is not among the allied templates, so the flag has to come from the fixed fight
    // itself.
    EXPECT_TRUE(b.get_bool("ally_encounter"));
    EXPECT_TRUE(b.get_bool("show_role_card"));
    // The fallback is true, so a missing key fails as well: the repair must write false
    // explicitly.
    EXPECT_FALSE(b.get_bool("player_uses_formation", true));
    EXPECT_FALSE(b.get_bool("enemy_uses_formation", true));

    Dict route = choice_at(onward, "start", 2);
    EXPECT_EQ(route.get_string("text"), "并肩擒下邪修");
    EXPECT_EQ(route.get_string("result_text"),
              "{actor}选择并肩擒下邪修，与巡巷邪修交手，胜负尚未分晓。");
    Dict town = repair_table().get_dict("missing_townsfolk");
    // The story's own texts replace the generic route texts afterwards.
    EXPECT_EQ(route.get_string("transition_text"), town.get_string("transition"));
    Dict rb = battle_at(onward, "start", 2);
    // Winning shows the same passage as the transition to the next node, while the loss text keeps
    // the generic route wording with the enemy's name filled in.
    EXPECT_EQ(rb.get_string("story_win_text"), town.get_string("transition"));
    EXPECT_EQ(rb.get_string("story_loss_text"),
              "{actor}未能胜过巡巷邪修，撤离后向宗门报讯，未能继续此次追查。");
    EXPECT_EQ(onward.get_string("entry"), town.get_string("entry"));
    EXPECT_EQ(onward.get_dict("nodes").get_dict("romance_followup").get_string("text"),
              town.get_dict("nodes").get_string("romance_followup"));
    EXPECT_EQ(onward.get_dict("nodes").get_dict("romance_deep").get_string("text"),
              town.get_dict("nodes").get_string("romance_deep"));
    EXPECT_EQ(choice_at(onward, "romance_deep", 0).get_string("result_text"),
              town.get_string("boss_result"));
    // This fight was already in the story and has no next, yet its win and loss texts are replaced
    // along with the node texts.
    Dict boss = battle_at(onward, "romance_deep", 0);
    EXPECT_EQ(boss.get_string("story_win_text"), town.get_string("boss_win"));
    EXPECT_EQ(boss.get_string("story_loss_text"), town.get_string("boss_loss"));
    EXPECT_EQ(boss.get_string("enemy_realm"), "大乘前期");
    EXPECT_TRUE(boss.get_bool("ally_encounter"));  // an allied story
}

// Covers the rows that do not follow the fixed fight pattern: a duel with the story's own person,
// a clever solution, a choice stripped of its effects, and a renamed choice.
TEST(RouteRepair, SparringCleverAndRenamedChoices) {
    Dict spar = repair_story(
        "romance_male_004",
        Dict{{"start", node(Array{repair_plain("甲"),
                                  fight("拦路", make_battle("拦路劫修", "劫修", "男", 0, 8, "", "",
                                                            "", "attack", "vitality")),
                                  repair_plain("试琴")})}},
        repair_person("温弦"));
    Dict clever = repair_story(
        "romance_female_019",
        Dict{{"start", node(Array{repair_plain("甲"), repair_plain("乙"), repair_plain("丙")})}},
        Dict(), 3);
    Dict echo = repair_story(
        "romance_male_007",
        Dict{{"start", node(Array{repair_plain("甲"), repair_plain("乙"), repair_plain("丙")})}});
    // The choice sits in a node called later, so a repair that looked only at start would miss it.
    Dict umbrella = repair_story(
        "parallel_red_umbrella_blade_cultivator",
        Dict{{"later", node(Array{repair_plain("甲"), repair_plain("乙"), repair_plain("丙")})}});
    // The deep copy must be taken before the repair, which changes clever in place; the expected
    // reward further down is worked out from the original template and effects.
    Dict original_clever = clever.duplicate(true);
    Array list{spar, clever, echo, umbrella};
    repair_combat_story_routes(list);

    Dict duel = battle_at(spar, "start", 2);
    // Name and artifact come from the encounter person, the persona from the sparring row.
    EXPECT_EQ(duel.get_string("enemy_name"), "温弦");
    EXPECT_EQ(duel.get_string("enemy_artifact"), "焦尾琴");
    EXPECT_EQ(duel.get_string("enemy_persona"), "以琴招辨明来意，点到为止");
    // The lowest realm is labelled by layers counted from one, so rank 8 in the row reads as the
    // ninth layer.
    EXPECT_EQ(duel.get_string("enemy_realm"), "炼气九层");
    EXPECT_FALSE(duel.has("ally_encounter"));  // against the person itself
    Dict robber = battle_at(spar, "start", 1);
    // In the same story the robber is someone other than the encounter person, so this fight gets
    // the ally flag and the duel does not.
    EXPECT_TRUE(robber.get_bool("ally_encounter"));
    EXPECT_EQ(robber.get_string("enemy_combat_profile"), "拦路劫修");

    Dict c = choice_at(clever, "start", 2);
    EXPECT_EQ(c.get_string("text"), "用伪符诱内应留印");
    EXPECT_EQ(sentences(c.get_string("result_text")), 2);
    // The reward is not carried over as it was: it has to equal what balance_effect_rewards gives
    // for the original effects with the story's rarity of 3 and the new choice text.
    EXPECT_EQ(
        c.get_dict("effects"),
        balance_effect_rewards(original_clever,
                               Value(choice_at(original_clever, "start", 2).get_dict("effects")), 3,
                               2, "用伪符诱内应留印"));

    Dict e = choice_at(echo, "start", 2);
    // The attack reward the choice started with must be gone, leaving effects present but empty.
    EXPECT_TRUE(e.get_dict("effects").empty());
    EXPECT_EQ(e.get_string("text"), "错开剑鸣引乱剑归鞘");
    EXPECT_FALSE(e.get_string("transition_text").empty());

    Dict u = choice_at(umbrella, "later", 2);
    EXPECT_EQ(u.get_string("text"), "观摩收伞刀路");
    // Only the wording of a renamed choice changes; its reward stays at attack 1.0.
    EXPECT_EQ(u.get_dict("effects"), repair_plain("丙").get_dict("effects"));
}

// A template no row mentions gets no new choices. Its battles are still tied to roster profiles
// where one fits, their realm labels are rebuilt, and a fight leading onward gets the route texts.
TEST(RouteRepair, OtherTemplatesOnlyBindAndClean) {
    Dict bound = make_battle("沧角", "海蛟", "男", 3, 2, "", "", "", "attack", "vitality");
    // This battle names its profile already and has indices that differ from the 3 and 2 it was
    // built with, plus an outdated label, which shows which of them the repair goes by.
    bound.set("enemy_combat_profile", "沧角");
    bound.set("enemy_realm_index", 4);
    bound.set("enemy_sublevel_index", 18);
    bound.set("enemy_realm", "旧标签");
    bound.set("enemy_balance_profile", "kept");
    // Has no profile key, only a name the roster knows. The balance profile and the formation flag
    // are leftovers the repair must clear.
    Dict named = make_battle("青娘", "蛇母", "女", 1, 1, "", "", "", "attack", "vitality");
    named.set("enemy_balance_profile", Dict{{"seed", "x"}});
    named.set("player_uses_formation", true);
    // Matches no roster profile but has a next, so it should get route texts without a profile
    // being bound.
    Dict stranger = make_battle("山匪", "路霸", "男", 2, 5, "", "", "", "attack", "vitality");
    Dict tpl = repair_story(
        "somewhere_else",
        Dict{{"start", node(Array{fight("斗蛟", bound), fight("斗蛇", named),
                                  fight("斗匪", stranger, "after"), repair_plain("走")})}},
        Dict{{"name", "青娘"}, {"realm", "筑基初期"}});
    // Without a deep copy the last check would compare the choice with itself and pass whatever
    // the repair did.
    Dict untouched_plain = choice_at(tpl, "start", 3).duplicate(true);
    // A bare number and a story without nodes share the list, so the repair has to get past both
    // without failing.
    Array list{tpl, Value(7), Dict{{"id", "empty"}}};
    repair_combat_story_routes(list);

    Dict b0 = battle_at(tpl, "start", 0);
    EXPECT_EQ(b0.get_int("enemy_realm_index"), 4);
    EXPECT_EQ(b0.get_int("enemy_sublevel_index"), 18);
    EXPECT_EQ(b0.get_string("enemy_balance_profile"), "kept");
    // The label follows the indices: realm 4 with sublevel 18 falls in the middle stage, whatever
    // the old label said.
    EXPECT_EQ(b0.get_string("enemy_realm"), "化神中期");

    Dict b1 = battle_at(tpl, "start", 1);
    EXPECT_EQ(b1.get_string("enemy_combat_profile"), "青娘");
    // The battle was built with 1 and 1, but the bound profile decides its strength, so 29 and a
    // late stage label are expected.
    EXPECT_EQ(b1.get_int("enemy_sublevel_index"), 29);
    EXPECT_FALSE(b1.has("enemy_balance_profile"));
    EXPECT_EQ(b1.get_string("enemy_realm"), "筑基后期");
    EXPECT_FALSE(b1.get_bool("player_uses_formation", true));
    EXPECT_FALSE(b1.has("ally_encounter"));  // not an allied story
    // The encounter person is bound to the same profile as the battle, but under keys of its own.
    Dict p = tpl.get_dict("encounter");
    EXPECT_EQ(p.get_string("xunyuan_combat_profile"), "青娘");
    EXPECT_EQ(p.get_int("jianghu_sublevel_index"), 29);
    EXPECT_EQ(p.get_string("realm"), "筑基初期");  // the text stays

    Dict b2 = battle_at(tpl, "start", 2);
    EXPECT_FALSE(b2.has("enemy_combat_profile"));
    // With no profile to draw on, the label comes from the values the battle was built with, 2 and
    // 5, which is an early stage.
    EXPECT_EQ(b2.get_string("enemy_realm"), "结丹前期");
    EXPECT_EQ(b2.get_string("story_win_text"), "战斗获胜，继续调查。");
    EXPECT_EQ(choice_at(tpl, "start", 2).get_string("result_text"),
              "{actor}选择斗匪，与山匪交手，胜负尚未分晓。");
    EXPECT_EQ(choice_at(tpl, "start", 3), untouched_plain);
}
