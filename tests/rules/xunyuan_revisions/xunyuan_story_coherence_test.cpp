// The story coherence layer over small templates: the twins' endings and labels, the
// encounter introduction, the battle identity, the battle stories and the shortening.

#include <gtest/gtest.h>

#include "rules/xunyuan_revisions/revision_fixture.h"
#include "xunyuan_revisions/xunyuan_story_coherence_rules.h"

namespace veltmar::xunyuan_revisions {
namespace {

using namespace fixture;
namespace coherence = xunyuan_story_coherence;

// Endings, next actions and battle identities are keyed by the twin's id without its "parallel_"
// prefix, so "parallel_crab" finds "crab". Allied battles and base battle endings use the full
// template id, and equipment endings use a choice label. The third part of a battle identity is a
// portrait id; the empty one for crab and "fire_crow" for crow drive the two card outcomes in the
// twin fight test.
coherence::Tables coherence_tables() {
    return coherence::parse(json(R"({
      "endings": {"crab": "井水重新清亮，巡井的弟子也松了口气。"},
      "next_actions": {"crab": "循着水声下井"},
      "battle_identities": {"crab": ["褚汲", "井下潜修", ""], "crow": ["啄焰灵鸦", "檐上火鸦", "fire_crow"]},
      "allied_battles": {"romance_male_060": ["霍守烛", "烈阳宗守阵长老", "男"],
                         "romance_male_004": ["拦路劫修", "山道劫修", "男"]},
      "base_battle_endings": {"green_duel": "台下弟子齐声喝彩，百招后不分胜负的传言就此作罢。"},
      "equipment_endings": {"拾起铜胚": "把铜胚收入袖中带回。", "换来的新名": "新名的结果。"}
    })"));
}

// Each row maps an old label to a new label and an ending. The second row renames its choice to a
// label that is also a key in equipment_endings, which lets ResultsAreShortened show which of the
// two endings wins and under which label the lookup is done.
xunyuan_choice_copy::Tables copy() {
    return xunyuan_choice_copy::parse(json(R"({"copy": {
      "撒盐驱虫": ["撒盐驱虫", "盐粒落处虫群四散，井沿上只剩几道湿痕。"],
      "松绳放钳": ["换来的新名", "这条结尾不会留下。"],
      "探查井底": ["下井细看", "井底石缝里藏着半截断绳，已经带回查验。"]
    }})"));
}

// The first function supplies the source entries and the second turns a portrait id into a path,
// for example "fire_crow" into "非人类立绘/fire_crow.png". Crab alone carries a follow-up transition.
// Nameless is listed here but has no ending in the tables, which is what produces the warning in
// the recruit twin test.
coherence::Sources sources() {
    return {[] {
                return Array{Dict{{"id", "crab"},
                                  {"followup_context", Dict{{"transition", "井下水声越来越响。"}}}},
                             Dict{{"id", "crow"}}, Dict{{"id", "nameless"}}, Dict{{"id", "egg"}}};
            },
            [](std::string_view id) { return "非人类立绘/" + std::string(id) + ".png"; }};
}

// What marks a template as a twin is parallel_source_id, not its id: the recruit twin test erases
// that field and the template is then left alone. Passing "gate_guest" as the type makes a recruit
// twin, which skips the authored endings.
Dict twin(const char* id, Array choices, const char* type = "dao_duel") {
    Dict t = tpl(id, Dict{{"start", node(choices)}}, "{actor}来到井边。");
    t.set("parallel_source_id", "white_source");
    t.set("type_id", type);
    return t;
}

// The stats are written into the choice's nested effects. A negative value such as speed -1 is
// what selects the mishap ending in the first test.
Dict with_stats(Dict choice, Dict stats) {
    choice.get_dict("effects").set("stats", stats);
    return choice;
}

// Calls can be nested to stack several effects on one choice, as the funds and recruit_jade case
// does. The value is the same for each key, so the expected sentences follow from which keys are
// present.
Dict with_effect(Dict choice, const char* key) {
    choice.get_dict("effects").set(key, "tiny_reward");
    return choice;
}

// One twin holds a choice for each rule, and the expectations address them by position, so a new
// choice belongs at the end of the array. Warnings are drained first so that the closing check
// sees those of this run alone.
TEST(XunyuanStoryCoherence, TwinChoicesTakeTheirEndings) {
    take_developer_warnings();
    Array list{twin("parallel_crab",
                    Array{plain("守在井边"), plain("离开井边"), plain("观察水纹"),
                          with_stats(plain("离开水边"), Dict{{"speed", -1.0}}),
                          with_stats(plain("撒盐驱虫"), Dict{{"speed", -1.0}}),
                          with_effect(plain("守井收钱"), "funds"),
                          with_effect(with_effect(plain("撒盐驱虫"), "funds"), "recruit_jade"),
                          plain("探查井底"), plain("撒盐驱虫 "), route("下井", "deep"),
                          fight("持剑逼出石螯")})};
    coherence::apply_all(list, coherence_tables(), copy(), sources());
    const Dict t = list.get_dict(0);
    const auto result = [&](size_t i) {
        return choice_at(t, "start", i).get_string("result_text");
    };
    // The usual shape is "{actor}", the label, a full stop and the twin's ending. This one counts
    // 7 + 5 + 18 = 30 characters, under the limit of 42, so the label stays.
    EXPECT_EQ(result(0), "{actor}守在井边。井水重新清亮，巡井的弟子也松了口气。");
    // A label of leaving takes a fixed closing sentence in place of the twin's ending. Choice 3
    // also begins with 离开 but has a negative stat, and there the mishap ending takes precedence.
    EXPECT_EQ(result(1), "{actor}离开井边。此番没有继续介入，相关缘由已记入巡行记录。");
    // Longer than 42 characters: the label and its full stop go.
    EXPECT_EQ(result(2), "{actor}将查得的线索与注意事项记入札记，这次探查到此结束，未再贸然深入。");
    // Longer than 42: the shortening drops the label and its full stop.
    EXPECT_EQ(
        result(3),
        "{actor}"
        "处置途中出了差错，消耗超过预料，只得停止尝试、返回宗门调养，并将未竟之事交给值守执事。");
    // The choice copy wins over the mishap ending; its label stays.
    EXPECT_EQ(result(4), "{actor}撒盐驱虫。盐粒落处虫群四散，井沿上只剩几道湿痕。");
    // The funds effect appends a reward sentence. With its label the finished text would count 7 +
    // 5 + 18 + 9 = 39, so the final length alone does not explain the missing label. With the
    // longer reward wording that ResultsAreShortened feeds in, the count would be 46, over the
    // limit.
    EXPECT_EQ(result(5), "{actor}井水重新清亮，巡井的弟子也松了口气。另获宗门灵石酬赏。");
    // The ending comes from the choice copy, followed by the funds sentence and then the jade
    // sentence. With the label it would count 7 + 5 + 19 + 9 + 9 = 49, so the label is dropped.
    EXPECT_EQ(result(6),
              "{actor}盐粒落处虫群四散，井沿上只剩几道湿痕。另获宗门灵石酬赏。所得玄晶一并入库。");
    EXPECT_EQ(choice_at(t, "start", 7).get_string("text"), "下井细看");
    // A trailing blank is another label.
    EXPECT_EQ(choice_at(t, "start", 8).get_string("text"), "撒盐驱虫 ");
    // Because the copy table is matched on the exact label, this choice falls back to the twin's
    // own ending, and the blank survives in front of the full stop.
    EXPECT_EQ(result(8), "{actor}撒盐驱虫 。井水重新清亮，巡井的弟子也松了口气。");
    // The route takes the authored label and the follow-up transition.
    EXPECT_EQ(choice_at(t, "start", 9).get_string("text"), "循着水声下井");
    // The new label is used here, not the original 下井, so the relabelling has to come before the
    // transition text is composed.
    EXPECT_EQ(choice_at(t, "start", 9).get_string("transition_text"),
              "{actor}循着水声下井。井下水声越来越响。");
    // A route leads on to another node, so its story sits in transition_text and the result is
    // left empty.
    EXPECT_EQ(result(9), "");
    EXPECT_EQ(t.get_int("story_coherence_version"), 1);
    EXPECT_TRUE(take_developer_warnings().empty());
}

// Three fights compare an identity without a portrait, one with a portrait and none at all.
TEST(XunyuanStoryCoherence, TwinFightsTakeTheirIdentityAndTexts) {
    Array list{twin("parallel_crab", Array{fight("持剑逼出石螯")}),
               twin("parallel_crow", Array{fight("挥剑驱鸦")}),
               twin("parallel_unlisted_fight", Array{fight("拔剑")})};
    coherence::Tables t = coherence_tables();
    // These two twins have no ending in the shared tables. Adding one keeps them from being
    // handled like "nameless" in the next test, which stays as it was and raises a warning.
    t.endings.add("crow", "檐上火星尽灭。");
    t.endings.add("unlisted_fight", "事毕。");
    coherence::apply_all(list, t, copy(), sources());
    const Dict crab = battle_at(list.get_dict(0), "start", 0);
    EXPECT_EQ(crab.get_string("enemy_name"), "褚汲");
    EXPECT_EQ(crab.get_string("enemy_role"), "井下潜修");
    // The fallback of true makes this fail if the flag was not written at all, so it proves an
    // explicit false. An empty portrait id in the identity row leads to the hidden card and the
    // question mark picture.
    EXPECT_FALSE(crab.get_bool("show_role_card", true));
    EXPECT_EQ(crab.get_string("enemy_portrait_card_path"), coherence::QUESTION_MARK_CARD);
    // The details of the fixture's opponent are blanked, since they would otherwise describe 石螯
    // under the name 褚汲. The third twin below, which has no identity row, still shows such a
    // persona.
    for (const char* key : {"enemy_persona", "enemy_artifact", "enemy_movement_attr"})
        EXPECT_EQ(crab.get_string(key), "") << key;
    EXPECT_TRUE(crab.get_array("enemy_equipment").empty());
    // The win text joins the label, the new opponent's name and the twin's ending, so the identity
    // must be in place before the texts are written.
    EXPECT_EQ(crab.get_string("story_win_text"),
              "{actor}持剑逼出石螯，与褚汲交手后占得上风。井水重新清亮，巡井的弟子也松了口气。");
    EXPECT_EQ(crab.get_string("story_loss_text"),
              "{actor}持剑逼出石螯，却未能压制褚汲，只得暂退并将险情报回宗门，此事仍待后续处理。");
    // The result is never cut: a comma follows its label.
    EXPECT_EQ(choice_at(list.get_dict(0), "start", 0).get_string("result_text"),
              "{actor}持剑逼出石螯，褚汲随即出手，胜负尚待分晓。");
    const Dict crow = battle_at(list.get_dict(1), "start", 0);
    EXPECT_TRUE(crow.get_bool("show_role_card"));
    EXPECT_EQ(crow.get_string("enemy_portrait_card_path"), "非人类立绘/fire_crow.png");
    // Without an identity row the fight keeps its opponent.
    EXPECT_EQ(battle_at(list.get_dict(2), "start", 0).get_string("enemy_name"), "石螯");
    EXPECT_EQ(battle_at(list.get_dict(2), "start", 0).get_string("enemy_persona"), "脾气暴躁");
}

// Three ways for a twin-like template to keep its plain results: a recruit type, a missing ending,
// and no parallel_source_id. The first and third share the id "parallel_crab", for which an ending
// does exist, so the id alone decides nothing.
TEST(XunyuanStoryCoherence, RecruitTwinsAndTwinsWithoutAnEndingKeepStepA) {
    take_developer_warnings();
    Array list{twin("parallel_crab", Array{plain("守在井边"), fight("拔剑")}, "gate_guest"),
               twin("parallel_nameless", Array{plain("守在井边")})};
    list.push_back(twin("parallel_crab", Array{plain("守在井边")}));
    list.get_dict(2).erase("parallel_source_id");  // not a twin at all
    coherence::apply_all(list, coherence_tables(), copy(), sources());
    EXPECT_EQ(choice_at(list.get_dict(0), "start", 0).get_string("result_text"), "{actor}看了看。");
    // The fight of a recruit twin still gets its story in step D.
    EXPECT_EQ(choice_at(list.get_dict(0), "start", 1).get_string("result_text"),
              "{actor}拔剑，迎上石螯，交手结果尚未分晓。");
    EXPECT_EQ(choice_at(list.get_dict(1), "start", 0).get_string("result_text"), "{actor}看了看。");
    EXPECT_EQ(choice_at(list.get_dict(2), "start", 0).get_string("result_text"), "{actor}看了看。");
    // The version is stamped on each template, including those whose texts were left unchanged.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(list.get_dict(i).get_int("story_coherence_version"), 1);
    // One warning is expected for three templates: the recruit twin and the non-twin are passed
    // over silently, and the id is reported without its prefix.
    EXPECT_EQ(take_developer_warnings(),
              std::vector<std::string>{"Missing authored story ending: nameless"});
}

// The same person is put into three templates. The flag xunyuan_nonhuman_role_event separates the
// two that keep him from the one that loses him.
TEST(XunyuanStoryCoherence, EncounterPersonsAreIntroducedOrDropped) {
    const Dict person{{"name", "金团"},       {"role", "灵鼠"},
                      {"gender", "男"},       {"persona", "贪嘴"},
                      {"artifact", "金须铃"}, {"traits", Array{Value("机灵")}}};
    // The entry names the role 灵鼠 twice, to show that each mention gets the name and not just the
    // first. The fight's opponent has the person's name, ready for the identity sync checked
    // below.
    Dict twice = tpl("nh_a", Dict{{"start", node(Array{fight("捉鼠", enemy("金团"))})}},
                     "{actor}见灵鼠钻进药库，灵鼠又钻了出来。");
    twice.set("xunyuan_nonhuman_role_event", true);
    // A deep copy gives each template its own person, so emptying the encounter of the third
    // cannot disturb the other two.
    twice.set("encounter", person.duplicate(true));
    Dict unnamed =
        tpl("nh_b", Dict{{"start", node(Array{plain("看")})}}, "{actor}听见仓里有响动。");
    unnamed.set("xunyuan_nonhuman_role_event", true);
    unnamed.set("encounter", person.duplicate(true));
    Dict human = tpl("white_c", Dict{{"start", node(Array{fight("拦下", enemy("金团"))})}});
    human.set("encounter", person.duplicate(true));
    Array list{twice, unnamed, human};
    coherence::apply_all(list, coherence_tables(), copy(), sources());
    EXPECT_EQ(list.get_dict(0).get_string("entry"),
              "{actor}见灵鼠“金团”钻进药库，灵鼠“金团”又钻了出来。");
    // The role does not occur in this entry, so there is no place to insert the name and a
    // separate sentence is appended instead.
    EXPECT_EQ(list.get_dict(1).get_string("entry"),
              "{actor}听见仓里有响动。附近弟子称其为“金团”。");
    EXPECT_TRUE(list.get_dict(2).get_dict("encounter").empty());
    // The non-human fight takes the person's identity; the dropped person's fight does not.
    const Dict synced = battle_at(list.get_dict(0), "start", 0);
    EXPECT_EQ(synced.get_string("enemy_role"), "灵鼠");
    EXPECT_EQ(synced.get_string("enemy_artifact"), "金须铃");
    EXPECT_EQ(synced.get_array("enemy_traits"), Array{Value("机灵")});
    // The sync overwrites just the fields that the person has; a missing one leaves the opponent's
    // value standing instead of blanking it.
    EXPECT_EQ(synced.get_string("enemy_martial_art"), "夹石功");  // the person has none
    EXPECT_TRUE(synced.get_bool("show_role_card"));
    // The opponent here is also called 金团, so a matching name is not enough once the encounter has
    // been emptied.
    EXPECT_EQ(battle_at(list.get_dict(2), "start", 0).get_string("enemy_role"), "井中妖物");
}

TEST(XunyuanStoryCoherence, BattleStoriesAreCompleted) {
    Dict named_other = enemy("旁人");
    // Removing the key, not blanking it, sets up the case where the story has to fall back to 对手.
    named_other.erase("enemy_name");
    Dict kept = enemy();
    kept.set("story_win_text", "");
    Array list{
        tpl("romance_male_060", Dict{{"start", node(Array{fight("并肩守阵")})}}),
        tpl("romance_male_004", Dict{{"start", node(Array{fight("一同御敌")})}}),
        tpl("green_duel", Dict{{"start", node(Array{fight("登台比试")})}}),
        tpl("white_anon",
            Dict{{"start", node(Array{fight("出手", named_other), fight("再战", kept)})}}),
    };
    coherence::apply_all(list, coherence_tables(), copy(), sources());
    const Dict allied = battle_at(list.get_dict(0), "start", 0);
    EXPECT_EQ(allied.get_string("enemy_name"), "霍守烛");
    EXPECT_FALSE(allied.get_bool("show_role_card", true));
    EXPECT_EQ(allied.get_string("enemy_portrait_card_path"), coherence::QUESTION_MARK_CARD);
    // Allied battles clear less than twin identities do: here the movement attribute survives,
    // while a twin's is blanked.
    EXPECT_EQ(allied.get_string("enemy_movement_attr"), "横行");  // left as it was
    EXPECT_TRUE(allied.get_array("enemy_traits").empty());
    // This row has the same three parts as the one for 霍守烛, yet the card is shown and no portrait
    // path is written.
    EXPECT_TRUE(battle_at(list.get_dict(1), "start", 0).get_bool("show_role_card"));
    EXPECT_FALSE(battle_at(list.get_dict(1), "start", 0).has("enemy_portrait_card_path"));
    const Dict duel = battle_at(list.get_dict(2), "start", 0);
    // The authored ending speaks of a draw, 不分胜负, which would contradict a victory, so the win
    // text says 赢得半招 instead. Unlike a twin's win text, it has no label in front.
    EXPECT_EQ(duel.get_string("story_win_text"),
              "{actor}台下弟子齐声喝彩，百招后赢得半招的传言就此作罢。");
    EXPECT_EQ(
        duel.get_string("story_loss_text"),
        "{actor}登台比试，却未能胜过石螯。收手退开后，将此次经过报回宗门，未竟之事另作安排。");
    EXPECT_EQ(choice_at(list.get_dict(2), "start", 0).get_string("result_text"),
              "{actor}登台比试，迎上石螯，交手结果尚未分晓。");
    // The old result becomes the win text; a missing name reads as the opponent.
    const Dict anon = battle_at(list.get_dict(3), "start", 0);
    EXPECT_EQ(anon.get_string("story_win_text"), "{actor}出手。");
    EXPECT_EQ(choice_at(list.get_dict(3), "start", 0).get_string("result_text"),
              "{actor}出手，迎上对手，交手结果尚未分晓。");
    // A win text already there, even an empty one, keeps all three.
    EXPECT_EQ(choice_at(list.get_dict(3), "start", 1).get_string("result_text"), "{actor}出手。");
    // Checking for the key's absence shows that the choice was skipped as a whole: the empty win
    // text counts as present, so no loss text was added.
    EXPECT_FALSE(battle_at(list.get_dict(3), "start", 1).has("story_loss_text"));
}

TEST(XunyuanStoryCoherence, ResultsAreShortened) {
    // 42 against 43 characters, "{actor}" counted as seven.
    const auto lead_and = [](size_t length) {
        // The lead counts 7 + 2 + 1 = 10 characters. For 42 the loop adds 31 fillers to reach 41,
        // and the full stop makes 42. Lengths below 11 cannot be met, as the lead and the final
        // stop already take that many.
        std::string text = "{actor}收下。";
        while (text_length(text) + 1 < length) text += "字";
        return text + "。";
    };
    const std::string keep = lead_and(42);
    const std::string cut = lead_and(43);
    // The helper is checked first, because an error of one character would put both samples on the
    // same side of the limit and make the later expectations meaningless.
    ASSERT_EQ(text_length(keep), 42u);
    ASSERT_EQ(text_length(cut), 43u);
    Array list{
        tpl("white_a",
            Dict{{"start",
                  node(Array{
                      plain("收下", keep.c_str()), plain("收下", cut.c_str()),
                      plain("拾起铜胚", "{actor}得到一件可替换或分解的法器。"),
                      plain("收卷",
                            "{actor}"
                            "得到一卷可替换或分解的功法。宗门按这次巡行记录发放灵石酬赏。")})}}),
        twin("parallel_egg", Array{plain("拾起铜胚"), plain("松绳放钳")}),
    };
    // The egg twin gets an ending of its own so that the test can show the equipment ending
    // replacing it.
    coherence::Tables t = coherence_tables();
    t.endings.add("egg", "铜胚入手。");
    coherence::apply_all(list, t, copy(), sources());
    const Dict base = list.get_dict(0);
    EXPECT_EQ(choice_at(base, "start", 0).get_string("result_text"), keep);
    // The expected text drops "收下。" from the lead, taking 43 characters down to 40. The offset for
    // substr is a byte count, hence size() and not text_length.
    EXPECT_EQ(choice_at(base, "start", 1).get_string("result_text"),
              "{actor}" + cut.substr(std::string("{actor}收下。").size()));
    // The equipment endings are the twins' alone.
    EXPECT_EQ(choice_at(base, "start", 2).get_string("result_text"), "{actor}得到一件法器。");
    // The input counts 7 + 14 + 16 = 37 characters, already under the limit, so these stock
    // phrases are shortened whatever the length.
    EXPECT_EQ(choice_at(base, "start", 3).get_string("result_text"),
              "{actor}得到一卷功法。另获宗门灵石酬赏。");
    // The whole result is replaced, label included, although label and ending together would be
    // far below 42 characters.
    EXPECT_EQ(choice_at(list.get_dict(1), "start", 0).get_string("result_text"),
              "{actor}把铜胚收入袖中带回。");
    // Matched under the label the choice copy gave it.
    EXPECT_EQ(choice_at(list.get_dict(1), "start", 1).get_string("text"), "换来的新名");
    EXPECT_EQ(choice_at(list.get_dict(1), "start", 1).get_string("result_text"),
              "{actor}新名的结果。");
}

}  // namespace
}  // namespace veltmar::xunyuan_revisions
