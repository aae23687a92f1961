/*
 * Pins how loose encounter and duel records become full person records, and how an outcome is put
 * into words. Normalisation fills in name, gender, rank, portrait and rolled figures from a seed
 * kept in the growth origin, so one person at one game month comes out identical. Duel tests send
 * battle fields through the same kind of record and compare the person with its stats and battle
 * power. The other tests feed role texts, a hand-built result and fixed strings to the label, row
 * and hash functions.
 */
#include <gtest/gtest.h>

#include "battle/battle_actor_balance_rules.h"
#include "people/cultivation_rules.h"
#include "people/equipment_rules.h"
#include "people/fixed_talent_rules.h"
#include "people/resource_rules.h"
#include "rules/xunyuan/xunyuan_test_host.h"
#include "xunyuan/xunyuan_detail_rules.h"
#include "xunyuan/xunyuan_enemy_rules.h"
#include "xunyuan/xunyuan_npc_growth_rules.h"
#include "xunyuan/xunyuan_result_rules.h"

namespace {

using namespace veltmar;
using namespace veltmar::xunyuan;
using xunyuan_test::fixture_template;
using xunyuan_test::TestXunyuanHost;

// GoogleTest builds a new fixture for each TEST_F, so a month, a card list or a designed identity
// set on the host in one test does not leak into the next.
class XunyuanDetailTest : public ::testing::Test {
  protected:
    TestXunyuanHost host;
    void at_month(int64_t month) { host.set_game_month(month); }
    // Built anew on each call, so a test may alter its copy, as the colour case does. The role
    // holds sect and post in one string and there is no member_post key, which lets a test see
    // whether normalisation wrote back to its source.
    static Dict encounter() {
        return Dict{
            {"name", "沈照"},        {"role", "青霄宗外务执事"}, {"gender", "女"},
            {"color", "#a0c8f0"},    {"jianghu_level_index", 2}, {"jianghu_sublevel_index", 6},
            {"persona", "言语温和"}, {"artifact", "照影镜"},     {"martial_art", "流云诀"}};
    }
    // Folds realm and sublevel into one rank, because a person who enters a higher realm may have
    // a smaller sublevel there.
    static int small_level_of(const Dict& p) {
        return people::small_level_from_indices(p.get_int("jianghu_level_index"),
                                                p.get_int("jianghu_sublevel_index"));
    }
    // Reads the two characters after the last slash, so a path ending in /女/07.png gives 7. With
    // no slash, npos plus one wraps to 0 and the first two characters are read; text that is not a
    // number gives 0.
    static int card_number(const std::string& path) {
        size_t slash = path.rfind('/');
        return std::atoi(path.substr(slash + 1, 2).c_str());
    }
};

TEST_F(XunyuanDetailTest, SamePersonSameValuesWithinAGrowthPeriod) {
    Dict tpl = fixture_template("meet", 3, Array(), "daily", Dict{{"encounter", encounter()}});
    Dict first = xunyuan_encounter_person(host, tpl);
    Dict second = xunyuan_encounter_person(host, tpl);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.get_int("registry_no"), -1);
    EXPECT_EQ(first.get_string("registry_label"), "无");
    EXPECT_TRUE(first.get_bool("xunyuan_detail_normalized"));
    EXPECT_EQ(first.get_string("portrait_color"), "#a0c8f0");
    // A known sect's member takes the sect's canonical name and post.
    EXPECT_FALSE(first.get_string("sect_name").empty());
    EXPECT_EQ(first.get_string("xunyuan_affiliation"), first.get_string("sect_name"));
    EXPECT_GE(first.get_int("age"), 10);
    EXPECT_GE(first.get_int("lifespan"), first.get_int("age") + 20);
    EXPECT_GE(first.get_float("stipend_factor"), 0.8);
    EXPECT_LE(first.get_float("stipend_factor"), 1.2);
    EXPECT_GE(first.get_int("monthly_stipend"), 20);
    EXPECT_EQ(first.get_int("fixed_talent_version"), people::FIXED_TALENT_VERSION);
    EXPECT_EQ(first.get_dict("xunyuan_growth").get_int("version"), npc_growth::VERSION);
    EXPECT_FALSE(first.get_array("stats").empty());
    EXPECT_TRUE(xunyuan_detail_is_current(host, first));
    // Dict copies share their content, so normalising must work on a duplicate; a post written
    // into the shared encounter would appear here.
    EXPECT_TRUE(tpl.get_dict("encounter").get_string("member_post").empty()) << "the source stays";
    // Normalised again as the record itself: nothing moves.
    EXPECT_EQ(xunyuan_detail_person(host, first), first);
}

TEST_F(XunyuanDetailTest, YearsLaterTheSeedAndOriginHold) {
    Dict tpl = fixture_template("meet", 3, Array(), "daily", Dict{{"encounter", encounter()}});
    Dict young = xunyuan_encounter_person(host, tpl);
    at_month(12 * 400);
    EXPECT_FALSE(xunyuan_detail_is_current(host, young));
    // The deep copy keeps the young record intact for the comparisons below. Changing just the
    // post shows that the seed comes from the stored origin and not from the current title.
    Dict renamed = young.duplicate(true);
    renamed.set("member_post", "别的头衔");
    Dict old = xunyuan_detail_person(host, renamed);
    EXPECT_EQ(old.get_dict("xunyuan_growth_origin"), young.get_dict("xunyuan_growth_origin"));
    EXPECT_EQ(old.get_string("battle_balance_seed"), young.get_string("battle_balance_seed"));
    EXPECT_GT(small_level_of(old), small_level_of(young));
    EXPECT_EQ(old.get_string("portrait_card_path"), young.get_string("portrait_card_path"));
}

TEST_F(XunyuanDetailTest, NamesGendersAndThePlaceholder) {
    // With no name the person gets the stock name and no growth origin, so nothing carries it
    // through later months. The short form F is read as 女.
    Dict nameless = xunyuan_detail_person(host, Dict{{"gender", "F"}, {"jianghu_level_index", 1}});
    EXPECT_EQ(nameless.get_string("name"), "有缘人");
    EXPECT_EQ(nameless.get_string("gender"), "女");
    EXPECT_FALSE(nameless.has("xunyuan_growth_origin")) << "an unnamed person does not grow";
    EXPECT_EQ(nameless.get_string("member_post"), "寻缘来客");
    EXPECT_EQ(
        xunyuan_detail_person(host, Dict{{"name", "甲"}, {"gender", "?"}}).get_string("gender"),
        "男");
    EXPECT_EQ(
        xunyuan_detail_person(host, Dict{{"name", "甲"}, {"gender", "Woman"}}).get_string("gender"),
        "女");
    // A template without an encounter yields a bare placeholder. It shares the stock name with the
    // nameless person above but has another post and lacks the normalised mark, so the two can be
    // told apart.
    Dict placeholder = xunyuan_encounter_person(host, fixture_template("none", 1, Array()));
    EXPECT_EQ(placeholder.get_string("name"), "有缘人");
    EXPECT_EQ(placeholder.get_string("member_post"), "寻缘");
    EXPECT_EQ(placeholder.get_string("jianghu_level"), "炼气一层");
    EXPECT_FALSE(placeholder.get_bool("xunyuan_detail_normalized"));
    Dict bad_colour = encounter();
    bad_colour.set("color", "blue");
    EXPECT_EQ(xunyuan_encounter_person(
                  host, fixture_template("c", 1, Array(), "daily", Dict{{"encounter", bad_colour}}))
                  .get_string("portrait_color"),
              "#9fc9ff");
}

TEST_F(XunyuanDetailTest, FixedPortraits) {
    for (int i = 0; i < 300; ++i) {
        std::string seed = "客" + std::to_string(i);
        std::string female = xunyuan_fixed_portrait_card_path(host, "女", seed);
        int n = card_number(female);
        EXPECT_TRUE((n >= 1 && n <= 23) || (n >= 24 && n <= 56)) << female;
        EXPECT_NE(female.find("/女/"), std::string::npos);
        EXPECT_EQ(xunyuan_fixed_portrait_card_path(host, "女", seed), female);
        std::string male = xunyuan_fixed_portrait_card_path(host, "x", seed);
        EXPECT_NE(male.find("/男/"), std::string::npos);
    }
    // With no cards to choose from there is nothing to index, and a fixed first card is returned
    // instead.
    host.male_cards = Array();
    EXPECT_EQ(xunyuan_fixed_portrait_card_path(host, "男", "z"),
              "美术素材/UI控件/角色模板/角色立绘/男/01.png");
}

TEST_F(XunyuanDetailTest, PortraitsFromRecordsAreChecked) {
    struct NamedHost : TestXunyuanHost {
        std::string named_character_portrait(std::string_view name) override {
            return name == "雾鹿" ? "美术素材/UI控件/角色模板/角色立绘/男/39.png" : std::string();
        }
    } named;
    // The question mark picture counts as no portrait, so the named character's own card takes its
    // place.
    Dict placeholder = xunyuan_detail_person(
        named, Dict{{"name", "雾鹿"}, {"portrait_card_path", "美术素材/UI控件/遇敌/问号.png"}});
    EXPECT_EQ(placeholder.get_string("portrait_card_path"),
              "美术素材/UI控件/角色模板/角色立绘/男/39.png");
    // A path that names no picture (an edited save, an old build) gets the fixed portrait.
    Dict forged = xunyuan_detail_person(
        host, Dict{{"name", "甲"}, {"portrait_card_path", "../../etc/passwd"}});
    // The expected path is computed from the seed in the finished record, which ties the portrait
    // to the growth origin. No gender was given, hence 男.
    EXPECT_EQ(forged.get_string("portrait_card_path"),
              xunyuan_fixed_portrait_card_path(
                  host, "男", forged.get_dict("xunyuan_growth_origin").get_string("seed")));
    std::string kept = xunyuan_test::TestXunyuanHost::card("女", 7);
    EXPECT_EQ(xunyuan_detail_person(
                  host, Dict{{"name", "乙"}, {"gender", "女"}, {"portrait_card_path", kept}})
                  .get_string("portrait_card_path"),
              kept);
}

TEST_F(XunyuanDetailTest, DesignedIdentitySeedsTheRolls) {
    // The designed identity is found by the combat profile, not by the person's name. Its realm 4
    // wins over the 0 in the record, and its id follows the fate-roster prefix in the seed, so
    // renaming the person leaves the seed alone.
    host.designed["寒潭剑主"] =
        Dict{{"id", "寒潭剑主"}, {"jianghu_level_index", 4}, {"jianghu_sublevel_index", 7}};
    Dict person = xunyuan_detail_person(host, Dict{{"name", "无名剑客"},
                                                   {"xunyuan_combat_profile", "寒潭剑主"},
                                                   {"jianghu_level_index", 0}});
    EXPECT_EQ(person.get_dict("xunyuan_growth_origin").get_string("seed"), "fate-roster|寒潭剑主");
    EXPECT_EQ(person.get_int("jianghu_level_index"), 4);
    EXPECT_EQ(person.get_string("battle_balance_seed"), "fate-roster|寒潭剑主");
    // A balance profile's seed comes before the name.
    Dict balanced = xunyuan_detail_person(
        host, Dict{{"name", "丙"}, {"xunyuan_balance_profile", Dict{{"seed", "balance|7"}}}});
    EXPECT_EQ(balanced.get_dict("xunyuan_growth_origin").get_string("seed"), "balance|7");
}

TEST_F(XunyuanDetailTest, DuelOpponentIsNormalised) {
    Dict actor{{"jianghu_level_index", 2}, {"jianghu_sublevel_index", 4}};
    // Sublevel 35 lies past the last one of realm 2 and comes out as 29. The persona and the
    // initiative of 900 are planted to prove that they are dropped.
    Dict battle{{"enemy_name", "赤眉"},
                {"enemy_role", "邻宗分水阵执事"},
                {"enemy_realm_index", 2},
                {"enemy_sublevel_index", 35},
                {"enemy_artifact", "分水刺"},
                {"enemy_persona", "冷笑"},
                {"enemy_combat_profile", "赤眉老怪"},
                {"enemy_initiative", 900}};
    Dict enemy = make_battle_enemy_person(host, actor, 3, battle);
    EXPECT_EQ(enemy.get_int("registry_no"), -1);
    EXPECT_EQ(enemy.get_int("jianghu_sublevel_index"), 29);
    EXPECT_EQ(enemy.get_string("xunyuan_affiliation"), "邻宗分水阵执事");
    EXPECT_EQ(enemy.get_string("xunyuan_combat_profile"), "赤眉老怪");
    EXPECT_EQ(enemy.get_string("persona"), "");
    EXPECT_TRUE(enemy.get_array("experiences").empty());
    EXPECT_LT(enemy.get_int("initiative"), 900) << "the stored figures do not reach battle";
    EXPECT_EQ(enemy.get_string("battle_balance_context"), "xunyuan");
    EXPECT_EQ(make_battle_enemy_person(host, actor, 3, battle).get_int("attack"),
              enemy.get_int("attack"));
    // The stats are that person with its battle power beside it.
    Dict stats = make_enemy_stats(host, actor, 3, battle);
    EXPECT_EQ(stats.get_int("attack"), enemy.get_int("attack"));
    EXPECT_EQ(stats.get_string("name"), enemy.get_string("name"));
    ASSERT_TRUE(stats.has("battle_power"));
    EXPECT_GT(stats.get_int("battle_power"), 0);
    // The power is computed again from stats that already hold battle_power, and then from the
    // person without it. Equal results show that the stored power does not feed back into its own
    // sum.
    EXPECT_EQ(stats.get_int("battle_power"), host.sect_battle_power(stats));
    EXPECT_EQ(stats.get_int("battle_power"), battle_power_from_stats(host, enemy));
    // With no name, role or realm in the battle record, defaults fill in. Sublevel 12 is cut to 8
    // here, against 29 in realm 2, so the limit depends on the realm.
    Dict realm0 = make_battle_enemy_person(host, Dict{{"jianghu_level_index", 0}}, 1,
                                           Dict{{"enemy_sublevel_index", 12}});
    EXPECT_EQ(realm0.get_string("name"), "拦路修士");
    EXPECT_EQ(realm0.get_int("jianghu_sublevel_index"), 8);
    EXPECT_EQ(realm0.get_string("member_post"), "寻缘对手");
    // A name gives one entry, whose major is 8 although 9 is passed in; an empty name gives no
    // entry at all.
    Array named = xunyuan_enemy_named_entries("功法", "流云诀", 9);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].as_dict().get_string("name"), "流云诀");
    EXPECT_EQ(people::personal_item_kind(named[0].as_dict()), "martial_art");
    EXPECT_EQ(people::personal_item_major(named[0].as_dict()), 8);
    EXPECT_TRUE(xunyuan_enemy_named_entries("法器", "", 3).empty());
}

TEST_F(XunyuanDetailTest, AffiliationsAndPosts) {
    // A sect prefix is split off, so the first role gives 青霄宗 and 外务执事. The second also contains 宗
    // yet stays whole in both columns, and 散修 or 妖修 gives the affiliation while the post keeps the
    // full text.
    struct Case {
        const char* role;
        const char* affiliation;
        const char* post;
    } cases[] = {{"青霄宗外务执事", "青霄宗", "外务执事"},
                 {"邻宗分水阵执事", "邻宗分水阵执事", "邻宗分水阵执事"},
                 {"问路散修", "散修", "问路散修"},
                 {"受伤妖修", "妖修", "受伤妖修"},
                 {"", "寻缘来客", ""},
                 // 门 is tried before 宫, whatever their places in the text.
                 {"太清宫外门弟子", "太清宫外门", "弟子"}};
    for (const Case& c : cases) {
        EXPECT_EQ(people::encounter_affiliation_label(c.role), c.affiliation) << c.role;
        // The label splits the original role when the encounter mark is set. The record after the
        // loop has no mark, so its stored member_post comes back whole.
        Dict person{{"xunyuan_encounter", true}, {"xunyuan_original_role", c.role}};
        EXPECT_EQ(people::encounter_post_label(person), c.post) << c.role;
    }
    EXPECT_EQ(people::encounter_post_label(Dict{{"member_post", "青霄宗外务执事"}}),
              "青霄宗外务执事");
}

TEST_F(XunyuanDetailTest, ResultRows) {
    Dict result = empty_result(Dict(), Dict());
    EXPECT_EQ(xunyuan_result_row_texts(result), (std::vector<std::string>{"此番没有数值变化。"}));
    // The price takes 9000 to 7800 and the reward takes that to 22800, written 2.28万. The effect
    // row therefore starts at 7800, after the price.
    Dict state{{"funds", 9000}};
    people::adjust_resource(state, "funds", -1200, result, "choice_cost");
    people::adjust_resource(state, "funds", 15000, result, "effect");
    result.get_array("stat_changes")
        .push_back(Dict{{"kind", "lifespan"},
                        {"label", "寿元（年）"},
                        {"before", 120},
                        {"after", 50},
                        {"delta", -70}});
    result.get_array("item_changes")
        .push_back(Dict{
            {"kind", "armor"}, {"capped", true}, {"before", Dict{{"name", "[凡品]玄甲·10阶"}}}});
    result.set("battle", Dict{{"player_power", 12000}, {"enemy_power", 900}, {"won", true}});
    result.set("battle_power", Dict{{"before", 100}, {"after", 130}, {"delta", 30}});
    result.get_array("capped_messages").push_back("道基已达当前上限");
    std::vector<std::string> rows = xunyuan_result_row_texts(result);
    // Seven changes were recorded and the price is hidden, which leaves six. Rows follow a fixed
    // order of resources, items, stats, battle, power and messages, so the item comes before the
    // lifespan although it was added later.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "灵石  7800 ➡ 2.28万 (+1.5万)") << "the price is never a row";
    EXPECT_EQ(
        rows[1],
        "道基  当前：[凡品]玄甲·10阶\n新获：无（已达上限）\n当前属性：无\n新属性：暂无属性说明");
    EXPECT_EQ(rows[2], "寿元（年）  120 ➡ 50 (-70)");
    EXPECT_EQ(rows[3], "斗法  对手：我方战力 1.2万 / 对方战力 900，取胜");
    EXPECT_EQ(rows[4], "战力  100 ➡ 130 (+30)");
    EXPECT_EQ(rows[5], "道基已达当前上限");
    // The slot name of each kind heads its item text.
    const char* slots[][2] = {{"artifact", "法器"},
                              {"martial_art", "功法"},
                              {"crown", "命魂"},
                              {"accessory", "灵源"},
                              {"", "法器"}};
    for (const auto& [kind, slot] : slots)
        EXPECT_EQ(xunyuan_item_change_text(Dict{{"kind", kind}}).rfind(slot, 0), 0u) << kind;
    // The capped item at index 0 waits for no decision, so the search passes over it and returns
    // 1.
    result.get_array("item_changes").push_back(Dict{{"pending_decision", true}});
    EXPECT_EQ(xunyuan_first_pending_item_index(result), 1);
    EXPECT_EQ(xunyuan_first_pending_item_index(empty_result(Dict(), Dict())), -1);
}

}  // namespace

// Starting from 5381, each step multiplies by 33 and adds the code point. For 丹 that is 5381 * 33
// + 20025 = 197598. The expected values are exact, so a change to the arithmetic shows up here.
TEST(XunyuanStableHash, CountsCodePointsModuloTheLargePrime) {
    struct Case {
        const char* text;
        int64_t hash;
    } cases[] = {
        {"", 5381},
        {"abc", 193485963},
        // One code point, not its three UTF-8 bytes.
        {"丹", 197598},
        {"寻缘|age", 317659236},
        // Long enough that the product passes 32 bits before the modulus.
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 1193783270},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(veltmar::xunyuan::xunyuan_stable_hash(c.text), c.hash) << c.text;
        EXPECT_GE(veltmar::xunyuan::xunyuan_stable_hash(c.text), 0);
    }
}
