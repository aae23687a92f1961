/*
 * Covers the wording and ordering of choices: the focus taken from an event's name, the clean-up
 * of stats, the rank by cost, and the labels made for blank or colliding texts. The rules are
 * first tested one at a time on choices whose focus is set by hand. Then make_template runs them
 * together, as a template gets them. The expected labels are mostly a verb followed by the focus,
 * so changing how either is chosen shows up in several tests.
 */
#include <gtest/gtest.h>

#include "core/utf8.h"
#include "xunyuan_catalog/xunyuan_choice_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {
namespace {

// Returns the template's own list and not a copy, so calling it again after a pass shows what that
// pass did.
Array start_choices(const Dict& tpl) {
    return tpl.get_dict("nodes").get_dict("start").get_array("choices");
}

std::vector<std::string> labels(const Array& choices) {
    std::vector<std::string> out;
    for (const Value& c : choices) out.push_back(c.as_dict().get_string("text"));
    return out;
}

// Sets the focus directly, because choices made without make_template do not have one yet. A fixed
// focus also keeps the expected labels free of the naming rule tested separately below.
Dict with_focus(Dict choice, const char* focus = "山雨") {
    choice.set("xunyuan_event_focus", focus);
    return choice;
}

TEST(XunyuanChoices, EventFocusIsTheLastFourCharacters) {
    // Spaces are removed before counting, and characters are counted rather than bytes. The spaced
    // text holds the five characters 山门夜雨声, of which the last four remain. A text with nothing but
    // spaces falls back to 此事.
    for (auto [text, focus] :
         {std::pair{"山门夜雨", "山门夜雨"}, std::pair{"青石古道遇雷雨", "道遇雷雨"},
          std::pair{" 山 门 夜 雨 声 ", "门夜雨声"}, std::pair{"   ", "此事"},
          std::pair{"", "此事"}, std::pair{"剑", "剑"}})
        EXPECT_EQ(short_story_focus(text), focus) << text;
    // An explicit story_focus is preferred to the name, even when the name would give a focus of
    // full length.
    EXPECT_EQ(template_event_focus(Dict{{"name", "山门夜雨"}, {"story_focus", "古井"}}), "古井");
    EXPECT_EQ(template_event_focus(Dict{{"name", "青石古道遇雷雨"}}), "道遇雷雨");
    EXPECT_EQ(template_event_focus(Dict()), "此事");
}

TEST(XunyuanChoices, StatsKeepOneNormalisedStat) {
    struct Case {
        Dict stats;
        Dict want;
    };
    // A positive amount is rounded with halves going up and then held between 1 and 5, so 0.2
    // gives 1, 2.5 gives 3 and 7 gives 5. A negative one becomes -1, and one that is zero or
    // nearly zero is dropped. The first known stat decides: luck is skipped, but attack at 0
    // leaves the result empty although defense follows with 2.
    const std::vector<Case> cases = {
        {Dict{{"attack", 2.4}}, Dict{{"attack", 2.0}}},
        {Dict{{"attack", 0.2}}, Dict{{"attack", 1.0}}},
        {Dict{{"attack", 7}}, Dict{{"attack", 5.0}}},
        {Dict{{"attack", 2.5}}, Dict{{"attack", 3.0}}},
        {Dict{{"attack", -3}}, Dict{{"attack", -1.0}}},
        {Dict{{"luck", 4}, {"defense", 2}}, Dict{{"defense", 2.0}}},
        {Dict{{"attack", 0}, {"defense", 2}}, Dict()},
        {Dict{{"attack", 0.000001}}, Dict()},
        {Dict{{"speed", 1}, {"attack", 3}}, Dict{{"speed", 1.0}}},
        {Dict{{"luck", 2}}, Dict()},
    };
    for (const Case& c : cases) {
        // Works on a copy, so a failure message can still print the stats as they were given. The
        // funds entry is there to show that other effects are left alone.
        Dict effects{{"stats", c.stats.duplicate(true)}, {"funds", "small_reward"}};
        // Wrapping the Dict in a Value does not copy it. The function edits effects in place,
        // which is why nothing is returned.
        normalize_effect_stats(Value(effects));
        EXPECT_EQ(effects.get_dict("stats"), c.want) << Value(c.stats).debug_string();
        EXPECT_EQ(effects.get_string("funds"), "small_reward");
        // Whole numbers must come out as floats too: the integer 7 in the cases above becomes 5.0.
        for (const auto& [k, v] : effects.get_dict("stats")) EXPECT_TRUE(v.is_float()) << k;
    }
    // Duel outcomes and lists are walked too.
    Dict deep{{"battle", Dict{{"win", Dict{{"stats", Dict{{"attack", 9}}}}},
                              {"loss", Dict{{"stats", Dict{{"x", 1}, {"speed", -0.5}}}}}}},
              {"list", Array{Dict{{"stats", Dict{{"defense", 1.6}}}}}}};
    // The walk goes down through Dicts and lists alike. In the loss, x is no known stat, so speed
    // is the one that counts, and its -0.5 becomes -1.
    normalize_effect_stats(Value(deep));
    EXPECT_EQ(deep.get_dict("battle").get_dict("win").get_dict("stats"), (Dict{{"attack", 5.0}}));
    EXPECT_EQ(deep.get_dict("battle").get_dict("loss").get_dict("stats"), (Dict{{"speed", -1.0}}));
    EXPECT_EQ(deep.get_array("list").get_dict(0).get_dict("stats"), (Dict{{"defense", 2.0}}));
}

TEST(XunyuanChoices, CostSortIsStable) {
    Dict ad = stat_choice("看录像", "speed", "。", "ad");
    Dict free_a = stat_choice("甲", "speed", "。");
    Dict high = stat_choice("丙", "speed", "。", "high");
    Dict low = stat_choice("乙", "speed", "。", "low");
    Dict jade = stat_choice("丁", "speed", "。");
    // The price in jade sets the rank of a choice that has no cost word: 12 ranks 3, while the 3
    // tried below ranks only 1.
    jade.set("jade_cost", 12);
    EXPECT_EQ(choice_rank(ad), 4);
    EXPECT_EQ(choice_rank(jade), 3);
    Dict small_jade = stat_choice("戊", "speed", "。");
    small_jade.set("jade_cost", 3);
    EXPECT_EQ(choice_rank(small_jade), 1);
    // A negative price ranks as free, and so does a cost word the rule does not know, like premium
    // below.
    small_jade.set("jade_cost", -4);
    EXPECT_EQ(choice_rank(small_jade), 0);
    EXPECT_EQ(choice_rank(Dict{{"cost", "premium"}}), 0);

    // The video choice is put first on purpose. With rank 4 it has to travel past all the others
    // to the end.
    Dict tpl{{"nodes", Dict{{"start", Dict{{"choices", Array{ad, free_a, high, low, jade}}}}}}};
    sort_template_choices(tpl);
    EXPECT_EQ(labels(start_choices(tpl)),
              (std::vector<std::string>{"甲", "乙", "丙", "丁", "看录像"}));
}

TEST(XunyuanChoices, OverlapNeedsTwoCharacters) {
    // One text inside the other counts as an overlap from two characters on, in either direction
    // and after trimming. A single character such as 守 collides only with itself, and blank texts
    // never collide, not even with each other.
    EXPECT_TRUE(choice_texts_overlap("出手", "抢先出手"));
    EXPECT_TRUE(choice_texts_overlap("抢先出手", " 出手 "));
    EXPECT_FALSE(choice_texts_overlap("守", "守山"));
    EXPECT_TRUE(choice_texts_overlap("守", "守"));
    EXPECT_FALSE(choice_texts_overlap("", ""));
    EXPECT_FALSE(choice_texts_overlap("  ", "守山"));
    // A label is available when it overlaps none of those in use, so 出手 is refused because of 抢先出手
    // although the two are not equal.
    EXPECT_FALSE(choice_text_is_available("出手", {"抢先出手"}));
    EXPECT_TRUE(choice_text_is_available("守", {"守山"}));
}

TEST(XunyuanChoices, CollidingLabelsTakeTheirFirstFreeVariant) {
    Array choices{with_focus(stat_choice("出手", "attack", "。")),
                  with_focus(stat_choice("抢先出手", "speed", "。")),
                  with_focus(stat_choice("出手", "attack", "。")),
                  with_focus(stat_choice("守", "defense", "。")),
                  with_focus(stat_choice("守山", "defense", "。"))};
    ensure_choice_text_variety(choices);
    // "抢先出手" overlaps "出手": its first variant "抢先" is free. The third "出手" skips
    // "出手" and takes "正面截断"; "守" and "守山" never overlap.
    EXPECT_EQ(labels(choices),
              (std::vector<std::string>{"出手", "抢先", "正面截断", "守", "守山"}));

    // No free variant: the label stays and still counts as used.
    Array stuck{
        with_focus(route_choice("查清线索", "a")), with_focus(route_choice("追到源头", "b")),
        with_focus(route_choice("解决此事", "c")), with_focus(route_choice("查清线索", "d"))};
    // The first three labels are the very variants a route choice could take, so the fourth, a
    // repeat of the first, has nowhere to go. Keeping a repeated label is preferred to leaving the
    // choice without one.
    ensure_choice_text_variety(stuck);
    EXPECT_EQ(labels(stuck).back(), "查清线索");
}

TEST(XunyuanChoices, VariantsByKindAndStory) {
    Dict duel = with_focus(battle_choice("斗", "。", Dict{{"enemy_name", "x"}}));
    EXPECT_EQ(choice_text_variants(duel),
              (std::vector<std::string>{"试探", "稳步迎战", "倾力破阵迎敌"}));
    // Changes the same Dict, so the parallel flag alone accounts for the second set of variants.
    duel.set("xunyuan_parallel_story", true);
    EXPECT_EQ(choice_text_variants(duel),
              (std::vector<std::string>{"破阵", "迎势破局", "神意破局迎敌"}));

    // Gear names the focus in each variant, unlike the duel above, whose variants are the same for
    // every event.
    Dict gear = with_focus(equipment_choice("收", "。", "crown", 0, 1));
    EXPECT_EQ(choice_text_variants(gear),
              (std::vector<std::string>{"收下山雨", "温养山雨", "契合山雨"}));

    // Recruit choices have a single variant, so two of the same price class cannot be told apart
    // by label.
    Dict recruit = with_focus(recruit_choice("", "。", "xunyuan_normal", 0, 2, 5));
    EXPECT_EQ(choice_text_variants(recruit), (std::vector<std::string>{"玄晶测灵"}));

    // A parallel stat choice is not told apart by its stat.
    Dict stat = with_focus(stat_choice("看", "initiative", "。"));
    EXPECT_EQ(choice_text_variants(stat),
              (std::vector<std::string>{"通知门人", "安排巡守", "封锁现场"}));
    stat.set("xunyuan_parallel_story", true);
    EXPECT_EQ(choice_text_variants(stat),
              (std::vector<std::string>{"暂留现场", "查明情况", "按规处理"}));

    Dict gender = with_focus(route_choice("同行", "walk", "none", true));
    // Without next the choice no longer leads anywhere, which leaves the gender flag as the one
    // thing its variants can be chosen by.
    gender.erase("next");
    EXPECT_EQ(choice_text_variants(gender),
              (std::vector<std::string>{"合参", "隔帘合参", "静心隔帘合参"}));
}

TEST(XunyuanChoices, GeneratedLabelsForEmptyTexts) {
    struct Case {
        const char* what;
        Dict choice;
        const char* label;
    };
    Dict jade_recruit = recruit_choice("", "。", "xunyuan_high", 1, 4, 12);
    // Clears the label so that the expected text can only come from short_choice_text.
    jade_recruit.set("text", "");
    // Several cases fix which rule goes first. A video speed choice reads 推演 and not the 制住 of
    // plain speed, and a loss of attack reads 强碰 and not 截断. For gear the cost picks the verb: 收下
    // when free, 温养 at a high cost, 契合 for a video.
    const std::vector<Case> cases = {
        {"route", route_choice("", "next"), "查清山雨"},
        {"duel", battle_choice("", "。", Dict{{"enemy_name", "x"}}), "迎战山雨"},
        {"recruit", jade_recruit, "玄晶测灵"},
        {"free gear", equipment_choice("", "。", "artifact", 0, 1), "收下山雨"},
        {"paid gear", equipment_choice("", "。", "artifact", 0, 2, "high"), "温养山雨"},
        {"video gear", equipment_choice("", "。", "artifact", 0, 3, "ad"), "契合山雨"},
        {"crystals", effect_choice("", "。", Dict{{"recruit_jade", 3}}), "收取山雨"},
        {"video insight", stat_choice("", "speed", "。", "ad"), "推演山雨"},
        {"setback", stat_choice("", "attack", "。", "none", "", "", -1), "强碰山雨"},
        {"vitality", stat_choice("", "vitality", "。"), "护住山雨"},
        {"attack", stat_choice("", "attack", "。"), "截断山雨"},
        {"defense", stat_choice("", "defense", "。"), "封稳山雨"},
        {"speed", stat_choice("", "speed", "。"), "制住山雨"},
        {"initiative", stat_choice("", "initiative", "。"), "看守山雨"},
        {"comprehension", stat_choice("", "comprehension", "。"), "查清山雨"},
        {"cheap goods", effect_choice("", "。", Dict{{"funds", "small_penalty"}}, "low"),
         "买下山雨"},
        {"dear goods", effect_choice("", "。", Dict{{"funds", "large_penalty"}}, "high"),
         "购下山雨"},
        {"sale", effect_choice("", "。", Dict{{"funds", "small_reward"}}), "出售山雨"},
        {"insight", effect_choice("", "。", Dict{{"martial_exp", "small_exp"}}), "参悟山雨"},
        {"paid nothing", effect_choice("", "。", Dict(), "medium"), "处理山雨"},
        {"nothing", effect_choice("", "。", Dict()), "观察山雨"},
    };
    for (const Case& c : cases) {
        Dict choice = with_focus(c.choice);
        // The labels are tested on stats in their normalised form, the form they have inside a
        // finished template.
        normalize_effect_stats(Value(choice.get_dict("effects")));
        EXPECT_EQ(short_choice_text(choice), c.label) << c.what;
    }
    Dict no_focus = stat_choice("", "speed", "。");
    EXPECT_EQ(short_choice_text(no_focus), "制住此事");
}

TEST(XunyuanChoices, NormalisationFillsFocusEffectsAndLabels) {
    Dict blank = stat_choice("  ", "comprehension", "。");
    Dict route = route_choice("追去", "chase");
    Dict video = stat_choice("观影悟道", "attack", "。", "ad");
    Dict recruit = recruit_choice("", "。", "xunyuan_normal", 0, 2);
    // Recruit choices do not keep a label given by hand: make_template replaces 迎客 with 查帖, as the
    // list below shows.
    recruit.set("text", "迎客");
    Dict tpl = make_template("white_rain", "山门夜雨", 1, "daily", Dict(), "{actor}。",
                             Array{blank, route, video, recruit});
    Array c = start_choices(tpl);
    // The text of two spaces counted as blank and got a label from its stat and the focus. The
    // video choice, given third, moved behind the recruit because of its rank.
    EXPECT_EQ(labels(c), (std::vector<std::string>{"查清山门夜雨", "追去", "查帖", "观影悟道"}));
    for (const Value& v : c) EXPECT_EQ(v.as_dict().get_string("xunyuan_event_focus"), "山门夜雨");
    // A route choice is made without effects. An empty Dict is added, so later passes can read the
    // key on every choice.
    EXPECT_TRUE(c.get_dict(1).has("effects"));
    EXPECT_TRUE(c.get_dict(1).get_dict("effects").empty());
    EXPECT_TRUE(c.get_dict(3).get_bool("xunyuan_premium_video_text"));
    EXPECT_FALSE(c.get_dict(0).has("xunyuan_premium_video_text"));

    // Running again recomputes the focus from the current name.
    tpl.set("name", "古道遇雷");
    // Only the focus follows the new name. The label made on the first run is no longer blank, so
    // it is kept with the old focus inside.
    normalize_template_choices(tpl);
    EXPECT_EQ(start_choices(tpl).get_dict(0).get_string("xunyuan_event_focus"), "古道遇雷");
    EXPECT_EQ(start_choices(tpl).get_dict(0).get_string("text"), "查清山门夜雨");
}

TEST(XunyuanChoices, PremiumVideoLabels) {
    Dict stat = with_focus(stat_choice("观影", "attack", "。", "ad"));
    EXPECT_EQ(premium_video_choice_text(stat), "参悟山雨");
    EXPECT_EQ(premium_video_choice_text(with_focus(route_choice("追", "n", "ad"))), "指引山雨");
    EXPECT_EQ(
        premium_video_choice_text(with_focus(effect_choice("拿", "。", Dict{{"funds", "x"}}))),
        "尽取山雨");
    EXPECT_EQ(premium_video_choice_text(with_focus(effect_choice("拿", "。", Dict()))), "处理山雨");
    // The stats key is enough to make this an insight, even with nothing in it. The choice before
    // has no effects at all and gets the general verb.
    EXPECT_EQ(
        premium_video_choice_text(with_focus(effect_choice("拿", "。", Dict{{"stats", Dict()}}))),
        "参悟山雨");

    struct Case {
        Dict choice;
        const char* parallel;
        const char* other;
    };
    // These choices have no focus, so each kind has a fixed label of four characters, one for
    // parallel stories and one for the rest. Most of them are not video choices, which shows that
    // the function does not look at the cost.
    const std::vector<Case> cases = {
        {route_choice("追", "n"), "神机引路", "天机指路"},
        {battle_choice("斗", "。", Dict{{"enemy_name", "x"}}), "神意破局", "天命破局"},
        {recruit_choice("", "。", "xunyuan_normal", 0, 2), "神契延揽", "天命延揽"},
        {equipment_choice("收", "。", "boots", 0, 1), "神契认主", "天命认主"},
        {effect_choice("拿", "。", Dict{{"aptitude_jade", 5}}), "神机尽取", "天机尽取"},
        {effect_choice("悟", "。", Dict{{"martial_exp", "tiny_exp"}}), "神机顿悟", "天机顿悟"},
        {effect_choice("等", "。", Dict()), "神意抉择", "天机抉择"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(premium_video_choice_text(c.choice), c.other);
        // The deep copy keeps the parallel flag out of the shared case data.
        Dict parallel = c.choice.duplicate(true);
        parallel.set("xunyuan_parallel_story", true);
        EXPECT_EQ(premium_video_choice_text(parallel), c.parallel);
    }
}

TEST(XunyuanChoices, RecruitEventsOpenAtTheGate) {
    const std::string parallel = recruit_preview_entry(true);
    const std::string other = recruit_preview_entry(false);
    // The length counts characters of the raw text, so the seven of {actor} are included before
    // any name is put in.
    EXPECT_EQ(utf8_length(parallel), 32u);
    EXPECT_EQ(utf8_length(other), 33u);
    EXPECT_TRUE(parallel.starts_with("{actor}"));
    EXPECT_TRUE(other.starts_with("{actor}"));

    Dict person{{"name", "韩青"}, {"role", "散修"}};
    Array choices{recruit_choice("", "。", "xunyuan_normal", 0, 2),
                  recruit_choice("", "。", "xunyuan_high", 1, 4, 5),
                  recruit_choice("", "。", "xunyuan_special", 3, 7, 20)};
    Dict twin =
        make_template("parallel_guest", "山门来客", 2, "daily", person, "{actor}见客。", choices);
    normalize_recruit_preview(twin);
    EXPECT_TRUE(twin.get_dict("encounter").empty());
    EXPECT_EQ(twin.get_string("entry"), parallel);
    // The terms are worked out again without a person. Otherwise 韩青 would stay marked although the
    // encounter has been emptied.
    EXPECT_EQ(twin.get("highlight_terms"), Value(default_highlight_terms("山门来客", Dict())));
    EXPECT_EQ(labels(start_choices(twin)),
              (std::vector<std::string>{"查帖", "玄晶测灵", "玄晶洗髓塑道"}));

    // The same guest under another id gets the other opening line, while the earlier text
    // {actor}见客。 is replaced in both.
    Dict base = make_template("gold_guest", "山门来客", 5, "daily", person, "{actor}见客。",
                              Array{recruit_choice("", "。", "xunyuan_normal", 0, 2)});
    normalize_recruit_preview(base);
    EXPECT_EQ(base.get_string("entry"), other);

    Dict none = make_template("gold_walk", "山道", 5, "daily", person, "{actor}走。",
                              Array{stat_choice("走", "speed", "。")});
    // Needs a deep copy: a second handle to the same Dict would change along with it and the
    // comparison could never fail.
    Dict before = none.duplicate(true);
    normalize_recruit_preview(none);
    EXPECT_EQ(none, before);
}

}  // namespace
}  // namespace veltmar::xunyuan_catalog
