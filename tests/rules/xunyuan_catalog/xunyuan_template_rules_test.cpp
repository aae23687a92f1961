/*
 * Checks the functions that build encounter records and the rules that adjust them afterwards.
 * Choice constructors write small records with a caption, a cost and effects; make_template sorts
 * and normalises them into a template under nodes, start, choices, and the resource and jade
 * events yield templates of the same layout. Rarity normalisation then works on a finished
 * template in place, reading the effects that its choices grant. The helpers below rebuild a
 * minimal template and read the choices back, so the assertions see what the template stores and
 * not what was passed in. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include "xunyuan_catalog/xunyuan_profile_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {
namespace {

// Follows the path nodes, start, which is where make_template places the choices it is given. A
// change to that layout has to be made here too, since the tests reach the choices through this
// helper.
Dict start_node(const Dict& tpl) {
    return tpl.get_dict("nodes").get_dict("start");
}

Array template_start_choices(const Dict& tpl) {
    return start_node(tpl).get_array("choices");
}

// The default rarity of 3 matters to callers: the last rarity check expects 3 to survive
// normalisation untouched. The category is "daily" and the person record is empty, so effects can
// come from the choice alone.
Dict one_choice_template(const Dict& choice, int rarity = 3) {
    return make_template("blue_test", "试炼之事", rarity, "daily", Dict(), "{actor}在山中。",
                         Array{choice});
}

TEST(XunyuanTemplateModel, RarityInfoClampsToTheTable) {
    // Cases 0 and 9 lie outside the table of 1 to 6. They must give the same name, colour and
    // weight as the nearest end, so 0 reads as row 1 and 9 as row 6.
    struct Case {
        int64_t rarity;
        const char* name;
        const char* color;
        double weight;
    };
    for (const Case& c : {Case{0, "白", "#F2F2E8", 30.0}, Case{1, "白", "#F2F2E8", 30.0},
                          Case{3, "蓝", "#186bae", 20.0}, Case{6, "红", "#c4233e", 4.0},
                          Case{9, "红", "#c4233e", 4.0}}) {
        Dict info = rarity_info(c.rarity);
        EXPECT_EQ(info.get_string("name"), c.name) << c.rarity;
        EXPECT_EQ(info.get_string("color"), c.color) << c.rarity;
        EXPECT_EQ(info.get("weight"), Value(c.weight)) << c.rarity;
    }
}

TEST(XunyuanTemplateModel, RecruitLabelsByJadeCost) {
    // The costs sit on both sides of each threshold: 1 still has the free label, 2 starts the
    // middle one, 19 ends it and 20 starts the last.
    for (auto [cost, label] : {std::pair{0, "查帖"}, std::pair{1, "查帖"}, std::pair{2, "玄晶测灵"},
                               std::pair{19, "玄晶测灵"}, std::pair{20, "玄晶洗髓塑道"}})
        EXPECT_EQ(recruit_choice_text(cost), label) << cost;
    // The authored label is never used, and the price is kept only when there is one.
    Dict free = recruit_choice("拜见来客", "来客入门。", "xunyuan_normal", 0, 2);
    EXPECT_EQ(free.get_string("text"), "查帖");
    EXPECT_FALSE(free.has("jade_cost"));
    // The recruit effect holds the roll mode and the evaluation range and nothing else. The price
    // belongs to the choice itself, as the paid case below shows, and a price of 0 leaves the key
    // out altogether.
    EXPECT_EQ(
        free.get_dict("effects").get_dict("recruit"),
        (Dict{{"roll_mode", "xunyuan_normal"}, {"min_evaluation", 0}, {"max_evaluation", 2}}));
    Dict paid = recruit_choice("", "来客入门。", "xunyuan_special", 3, 7, 20);
    EXPECT_EQ(paid.get("jade_cost"), Value(20));
    EXPECT_EQ(paid.get_string("text"), "玄晶洗髓塑道");
}

TEST(XunyuanTemplateModel, HighlightTermsKeepFirstOccurrences) {
    // With no person there is only the title and the fixed words: 1 + 12 = 13, with the last fixed
    // word at index 12.
    Array plain = default_highlight_terms("山门夜雨", Dict());
    ASSERT_EQ(plain.size(), 13u);
    EXPECT_EQ(plain.get_string(0), "山门夜雨");
    EXPECT_EQ(plain.get_string(1), "秘境");
    EXPECT_EQ(plain.get_string(12), "剑碑");

    // A name that is a fixed word is listed once, first; empty fields and repeats drop out.
    Dict person{{"name", "韩青"}, {"role", "鬼市"}, {"realm", "筑基初期"}, {"artifact", ""}};
    // The title, three filled person fields and twelve fixed words make 16 candidates. The title
    // 心魔 and the role 鬼市 are fixed words as well, so their later copies drop out and 14 terms
    // remain, the person's fields standing before the fixed words.
    Array terms = default_highlight_terms("心魔", person);
    std::vector<std::string> got;
    for (const Value& v : terms) got.push_back(v.str());
    std::vector<std::string> want = {"心魔", "韩青", "鬼市", "筑基初期", "秘境", "祖师", "雷劫",
                                     "丹劫", "天门", "魔尊", "仙城",     "龙门", "灵矿", "剑碑"};
    EXPECT_EQ(got, want);
}

TEST(XunyuanTemplateModel, ChoiceConstructorsWriteTheirShapes) {
    Dict route = route_choice("追过去", "chase");
    // Whole-record equality also proves what is absent: an ordinary route carries no
    // requires_opposite_gender key, which appears when the last argument asks for it.
    EXPECT_EQ(route, (Dict{{"text", "追过去"}, {"cost", "none"}, {"next", "chase"}}));
    EXPECT_TRUE(route_choice("同行", "walk", "low", true).get_bool("requires_opposite_gender"));

    // The amount -1 is stored as the floating value -1.0. The empty experience argument adds no
    // key to the effects, while the funds grade is kept as a word and not turned into a number.
    Dict stat = stat_choice("硬接", "attack", "{actor}吃了亏。", "low", "small_penalty", "", -1);
    EXPECT_EQ(stat.get_dict("effects"),
              (Dict{{"stats", Dict{{"attack", -1.0}}}, {"funds", "small_penalty"}}));

    // The last argument becomes a true flag under its own name on the choice, outside the effects.
    // Without it the key is missing rather than false.
    Dict video = equipment_choice("契合法器", "法器认主。", "armor", 1, 3, "ad");
    EXPECT_TRUE(video.get_bool("ad"));
    EXPECT_EQ(video.get_dict("effects"),
              (Dict{{"armor", Dict{{"family", 1}, {"choice_tier", 3}}}}));
    EXPECT_FALSE(equipment_choice("收下", "收好。", "armor", 0, 1).has("ad"));

    Dict duel = battle_choice("迎战", "刀光乍起。", Dict{{"enemy_name", "贺七"}});
    EXPECT_EQ(duel.get_dict("effects").get_dict("battle").get_string("enemy_name"), "贺七");
}

TEST(XunyuanTemplateModel, DuelRecordCarriesTheGeneratedProfile) {
    Dict b = make_battle("贺七", "山匪头目", "男", 2, 4, "凶悍", "开山刀法", "铁背刀", "attack",
                         "defense");
    // The two functions take the same facts in a different order: make_battle wants the martial
    // art before the artifact, profile wants the artifact first. Both are strings, so a swap would
    // compile and show up only in the assertions below.
    const Dict p = profile("贺七", "山匪头目", 2, 4, "凶悍", "铁背刀", "开山刀法");
    EXPECT_EQ(b.get_string("enemy_martial_art"), "开山刀法");
    EXPECT_EQ(b.get_string("enemy_artifact"), "铁背刀");
    EXPECT_EQ(b.get_string("enemy_realm"), realm_label(2, 4));
    EXPECT_EQ(b.get("enemy_realm_index"), Value(2));
    EXPECT_EQ(b.get("enemy_sublevel_index"), Value(4));
    // These fields are copied from the generated profile under an "enemy_" prefix, so calling
    // profile with the same inputs must give equal values.
    for (const char* key : {"dharma_level", "dharma_level_index", "initiative", "comprehension",
                            "martial_exp", "mentorship_index", "traits", "equipment",
                            "martial_arts", "movement_attr", "cultivation_attr"})
        EXPECT_EQ(b.get(std::string("enemy_") + key), p.get(key)) << key;
    // The four combat values are left out of the record, although the profile fields above are
    // copied in.
    for (const char* key : {"enemy_vitality", "enemy_attack", "enemy_defense", "enemy_speed"})
        EXPECT_FALSE(b.has(key)) << key;
    EXPECT_EQ(b.get("scale"), Value(1.0));
    // The last two names are the stat won and the stat lost: a win gives +1 of the first and a
    // loss takes 1 of the second. The scale is 1.0 unless passed, as the call with 1.5 shows.
    EXPECT_EQ(b.get_dict("win"), (Dict{{"stats", Dict{{"attack", 1.0}}}}));
    EXPECT_EQ(b.get_dict("loss"), (Dict{{"stats", Dict{{"defense", -1.0}}}}));
    EXPECT_EQ(
        make_battle("贺七", "山匪头目", "男", 2, 4, "", "", "", "speed", "speed", 1.5).get("scale"),
        Value(1.5));
}

TEST(XunyuanTemplateModel, TemplateConstructorOrdersAndNormalisesChoices) {
    // The high-cost choice is passed first and has to come out second, behind the one with the
    // default cost. Its amount of 2.4 is stored as 2.0, so the template step rounds what the
    // choice constructor was given.
    Array choices{stat_choice("细看", "comprehension", "看清了。", "high", "", "", 2.4),
                  stat_choice("离开", "speed", "走了。")};
    Dict tpl = make_template("green_rain", "山门夜雨", 2, "daily", Dict(), "{actor}夜行。", choices,
                             Dict{{"type_id", "practice_insight"}, {"rarity", 4}});
    EXPECT_EQ(tpl.get_string("id"), "green_rain");
    EXPECT_TRUE(tpl.get_bool("enabled"));
    EXPECT_EQ(tpl.get("rarity"), Value(4));  // the extra overwrites
    EXPECT_EQ(tpl.get_string("type_id"), "practice_insight");
    EXPECT_EQ(tpl.get_array("highlight_terms").get_string(0), "山门夜雨");
    Array sorted = template_start_choices(tpl);
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted.get_dict(0).get_string("text"), "离开");
    EXPECT_EQ(sorted.get_dict(1).get_dict("effects").get_dict("stats").get("comprehension"),
              Value(2.0));
    // No focus was supplied, so the choice receives the template's title as its focus.
    EXPECT_EQ(sorted.get_dict(0).get_string("xunyuan_event_focus"), "山门夜雨");
}

TEST(XunyuanTemplateModel, ResourceAndCrystalEventsHoldThreeChoices) {
    // The type passed as the fourth argument decides the category: market_chance gives trade. The
    // three choices keep their order of taking, studying and declining, and the encounter record
    // is empty because no person takes part.
    Dict coins = resource_event("white_coins", "拾到钱袋", 1, "market_chance", "{actor}拾到钱袋。",
                                "收下", "收了灵石。", "small_reward", "琢磨", "comprehension",
                                "有所领悟。", "送还", "initiative", "心安。");
    EXPECT_EQ(coins.get_string("category"), "trade");
    EXPECT_EQ(coins.get_string("type_id"), "market_chance");
    EXPECT_TRUE(coins.get_dict("encounter").empty());
    Array c = template_start_choices(coins);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c.get_dict(0).get_dict("effects"), (Dict{{"funds", "small_reward"}}));
    EXPECT_EQ(c.get_dict(1).get_dict("effects").get_dict("stats"), (Dict{{"comprehension", 1.0}}));
    EXPECT_EQ(c.get_dict(2).get_string("text"), "送还");

    Dict jade = jade_event("green_jade", "玄晶碎屑", 2, "secret_trace", "{actor}见晶屑。", "拾起",
                           "拾得三枚。", 3, "参看", "comprehension", "看出纹路。", "绕开",
                           "defense", "无事。");
    EXPECT_EQ(jade.get_string("category"), "artifact");
    // The count of 3 crystals is stored as a plain number under recruit_jade, where the funds of
    // the event above are a grade word.
    EXPECT_EQ(template_start_choices(jade).get_dict(0).get_dict("effects"),
              (Dict{{"recruit_jade", 3}}));
}

TEST(XunyuanTemplateModel, CategoryOfEachType) {
    // Two types map to inheritance, so the mapping cannot be inverted. The last two cases, an
    // everyday type and an empty one, both give daily.
    for (auto [type, category] :
         {std::pair{"market_chance", "trade"}, std::pair{"practice_insight", "cultivation"},
          std::pair{"dao_duel", "battle"}, std::pair{"ill_omen", "calamity"},
          std::pair{"secret_trace", "artifact"}, std::pair{"dao_echo", "inheritance"},
          std::pair{"heaven_line", "inheritance"}, std::pair{"gate_guest", "daily"},
          std::pair{"", "daily"}})
        EXPECT_EQ(category_for_type(type), category) << type;
}

TEST(XunyuanTemplateModel, DeepKeyTestSearchesNestedRecordsAndLists) {
    // The path to the deepest key runs list, record, list, record. The key counts even though its
    // value is an empty record, and a bare string equal to the key does not count, because keys
    // are compared and values are not.
    Value nested(Dict{{"a", Array{1, Dict{{"b", Array{Dict{{"recruit", Dict()}}}}}}}});
    EXPECT_TRUE(parallel_dictionary_has_key(nested, "recruit"));
    EXPECT_TRUE(parallel_dictionary_has_key(nested, "b"));
    EXPECT_FALSE(parallel_dictionary_has_key(nested, "armor"));
    EXPECT_FALSE(parallel_dictionary_has_key(Value("recruit"), "recruit"));

    // Only effects are searched: a key in the person or the texts does not count.
    Dict tpl = one_choice_template(stat_choice("看", "speed", "看了。"));
    tpl.set("encounter", Dict{{"recruit", true}});
    EXPECT_FALSE(parallel_template_has_effect(tpl, "recruit"));
    EXPECT_TRUE(parallel_template_has_effect(tpl, "stats"));
}

TEST(XunyuanTemplateModel, EventRarityFollowsTheGrantedEffect) {
    // The boots sit in the win outcome, two levels below the choice's effects, so the search has
    // to enter the duel record to find them. The loss outcome holds a stat, which has no bearing
    // on rarity.
    Dict battle{{"enemy_name", "贺七"},
                {"win", Dict{{"boots", Dict{{"family", 0}, {"choice_tier", 1}}}}},
                {"loss", Dict{{"stats", Dict{{"defense", -1.0}}}}}};
    struct Case {
        const char* what;
        Array choices;
        int64_t rarity;
        const char* kind;  // "" when none
    };
    // Every template starts at rarity 2, so another number comes from the effect found. Recruiting
    // wins over equipment and leaves the kind empty. With a talisman first and a martial art
    // second, the martial art is still chosen, so the order of kinds decides and not the order of
    // choices. The last case holds recruit_jade, which is a different key from recruit, and stays
    // at 2.
    const std::vector<Case> cases = {
        {"recruit at 3", Array{recruit_choice("", "来客。", "xunyuan_normal", 0, 2)}, 5, ""},
        {"armor", Array{equipment_choice("收下", "收好。", "armor", 0, 1)}, 4, "armor"},
        {"recruit beats equipment",
         Array{equipment_choice("收下", "收好。", "accessory", 0, 1),
               recruit_choice("", "来客。", "xunyuan_normal", 0, 2)},
         5, ""},
        {"equipment inside a duel outcome", Array{battle_choice("迎战", "交手。", battle)}, 6,
         "boots"},
        {"first kind in table order",
         Array{equipment_choice("收下", "收好。", "talisman", 0, 1),
               equipment_choice("收起", "收好。", "martial_art", 0, 1)},
         3, "martial_art"},
        {"stats, resources and duel fields",
         Array{stat_choice("看", "speed", "看了。", "none", "small_reward", "small_exp"),
               effect_choice("拿", "拿了。", Dict{{"recruit_jade", 3}, {"aptitude_jade", 5}}),
               battle_choice("斗", "斗了。",
                             Dict{{"enemy_name", "x"}, {"win", Dict{{"stats", Dict()}}}})},
         2, ""},
    };
    for (const Case& c : cases) {
        Dict tpl = make_template("green_case", "试例", 2, "daily", Dict(), "{actor}。", c.choices);
        normalize_template_event_rarity(tpl);
        EXPECT_EQ(tpl.get("rarity"), Value(c.rarity)) << c.what;
        EXPECT_EQ(tpl.get_string("equipment_kind"), c.kind) << c.what;
        // The second run works on a copy, so the first result stays available for comparison.
        // Equality of the whole record means that a repeated run changes no field at all.
        Dict again = tpl.duplicate(true);
        normalize_template_event_rarity(again);
        EXPECT_EQ(again, tpl) << c.what << ": idempotent";
    }
    // A kind set by an earlier run stays on a template that no longer grants it.
    Dict tpl = one_choice_template(stat_choice("看", "speed", "看了。"));
    tpl.set("equipment_kind", "crown");
    normalize_template_event_rarity(tpl);
    EXPECT_EQ(tpl.get_string("equipment_kind"), "crown");
    // Rarity is left at the helper's default of 3, since a stat effect gives no reason to change
    // it.
    EXPECT_EQ(tpl.get("rarity"), Value(3));
}

TEST(XunyuanTemplateModel, ConstructorsNeverShareRecords) {
    Dict a = one_choice_template(stat_choice("看", "speed", "看了。"));
    Dict b = one_choice_template(stat_choice("看", "speed", "看了。"));
    // The two templates are equal in content, yet same() must be false for the choice list and for
    // the effects inside it. Sharing either would let an edit to one template appear in the other.
    EXPECT_EQ(a, b);
    EXPECT_FALSE(template_start_choices(a).same(template_start_choices(b)));
    EXPECT_FALSE(template_start_choices(a).get_dict(0).get_dict("effects").same(
        template_start_choices(b).get_dict(0).get_dict("effects")));
}

}  // namespace
}  // namespace veltmar::xunyuan_catalog
