/*
 * Checks the packaged enemy progression table and the rules that write it into story templates.
 * The first three tests pin the raw JSON, so an edit to its rows or term swaps has to be made here
 * too. The later tests build small templates with outdated values, hand them to apply_all in a
 * list, and read the results back through the same Dict handles, which share storage with that
 * list. A battle is bound when its opponent is the one its template's row names; persons met in
 * encounters then take the identity bound last under their name.
 */
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_battle_roster_rules.h"
#include "xunyuan_catalog/xunyuan_enemy_progression_rules.h"

using namespace veltmar;
namespace roster = veltmar::xunyuan_catalog::xunyuan_battle_roster;

namespace {

// Reads the packaged JSON directly, where revisions is an array in file order.
// progression::revisions(), used further down, is looked up by id, so a repeated id has to be
// caught on this raw form.
Dict progression_table() {
    return platform::packaged_data_table("data/xunyuan_enemy_progression.json").as_dict();
}

bool has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(EnemyProgressionTable, EveryRowKeepsItsForm) {
    Array rows = progression_table().get_array("revisions");
    ASSERT_EQ(rows.size(), 75u);
    std::set<std::string> ids, names;
    int roles = 0;
    for (const Value& v : rows) {
        Dict row = v.as_dict();
        const std::string id = row.get_string("id");
        EXPECT_TRUE(ids.insert(id).second) << "repeated " << id;
        const std::string name = row.get_string("name");
        names.insert(name);
        // Every opponent is a designed roster row: the layer takes its identity there.
        EXPECT_FALSE(roster::profile(name).empty()) << id << " " << name;
        // A row may leave the role out, but may not carry an empty one. The next test can't tell
        // the two apart, since get_string gives an empty string for a missing key.
        if (row.has("role")) {
            ++roles;
            EXPECT_FALSE(row.get_string("role").empty()) << id;
        }
        struct Form {
            const char* key;
            size_t min, max;
            bool realm;
        };
        // Lengths count characters, each placeholder as written.
        for (const Form& f : {Form{"entry", 58, 75, true}, Form{"before", 38, 54, false},
                              Form{"win", 29, 65, false}, Form{"loss", 29, 65, false}}) {
            const std::string text = row.get_string(f.key);
            // {actor} and {realm} add 7 characters each, so an entry holding one of both has 44 to
            // 61 left for its wording.
            const size_t n = utf8_length(text);
            EXPECT_GE(n, f.min) << id << " " << f.key;
            EXPECT_LE(n, f.max) << id << " " << f.key;
            EXPECT_TRUE(has(text, "{actor}")) << id << " " << f.key;
            // Checks both directions: entry must hold {realm} and the other three must not.
            // Binding fills it in the opening but copies win and loss as they stand, so a {realm}
            // there would stay unfilled.
            EXPECT_EQ(has(text, "{realm}"), f.realm) << id << " " << f.key;
        }
    }
    EXPECT_EQ(roles, 7);
    // Two opponents serve two templates each.
    EXPECT_EQ(names.size(), 73u);
}

TEST(EnemyProgressionTable, EveryRowNamesItsOpponent) {
    struct Row {
        const char* id;
        const char* name;
        const char* role;
    };
    // Kept in table order, because rows are compared by index. A row added in the middle has to go
    // in at the same place here, or the ones after it fail as well. An empty role means the row
    // has no role key.
    const Row want[] = {
        {"white_spirit_mouse_steals_pill", "金团", ""},
        {"white_herb_field_insect_demon", "阿壤", ""},
        {"white_pill_fragrance_bees", "闻小满", ""},
        {"green_duel_platform_challenge", "韩铮", ""},
        {"green_small_secret_realm_crack", "石越", ""},
        {"green_outer_hall_demon_shadow", "齐墨", ""},
        {"green_spirit_beast_tests_courage", "岩生", ""},
        {"green_demonic_blood_talisman", "魏烬", ""},
        {"green_herb_valley_poison_mist", "柳藏青", ""},
        {"green_spirit_mine_tide", "贺岩", ""},
        {"green_mist_ridge_array_gate", "顾回舟", ""},
        {"green_green_snake_nest", "青娘", ""},
        {"green_spirit_grain_insect_wave", "杜禾", ""},
        {"green_outer_demon_vine", "蔓娘", ""},
        {"blue_enemy_sect_probe", "崔岳", ""},
        {"blue_black_robed_duel", "墨川", ""},
        {"purple_old_enemy_soul_shadow", "程故山", ""},
        {"purple_pill_calamity_fire_crow", "赤翎", ""},
        {"purple_forbidden_array_stele", "沈照碑", ""},
        {"purple_demon_king_borrows_path", "封岳", ""},
        {"gold_beast_tide_mountain", "袁苍", ""},
        {"red_heaven_gate_account", "执雷真官", ""},
        {"green_duel_platform_outer_disciple", "贺冲", ""},
        {"green_night_patrol_shadow_cultivator", "殷潜", ""},
        {"blue_black_robed_sword_tester", "钟离策", ""},
        {"purple_demon_cultivator_borrows_array", "青魇", ""},
        {"purple_fallen_sect_heir", "林澈", ""},
        {"gold_rival_sect_protector", "裴万岳", ""},
        {"red_abandoned_thunder_envoy", "闻烬", ""},
        {"parallel_flame_crows_at_eaves", "啄焰灵鸦", ""},
        {"parallel_stone_crab_at_well", "褚汲", ""},
        {"parallel_fire_ants_follow_medicine", "焦杏", ""},
        {"parallel_outer_talisman_cultivator", "楚明符", ""},
        {"parallel_mirror_cave_maze", "照无双", ""},
        {"parallel_paper_puppet_in_storehouse", "陆折纸", ""},
        {"parallel_stone_lion_tests_steps", "武三步", ""},
        {"parallel_cold_marsh_miasma", "温瘴", ""},
        {"parallel_rock_spirit_wakes_in_mine", "彭砺", ""},
        {"parallel_bamboo_sea_illusion_array", "叶回青", ""},
        {"parallel_fire_lizard_guards_egg", "祝暖", ""},
        {"parallel_granary_mice_gnaw_array", "噬纹灵鼠", ""},
        {"parallel_withered_tree_demon_blocks_road", "葛盘根", ""},
        {"parallel_frost_river_scout", "闻寒舟", ""},
        {"parallel_bone_spear_challenger", "杜横沙", "玄雷宗资深枪修"},
        {"parallel_spirit_river_flows_backward", "江倒流", ""},
        {"parallel_traitor_elder_scabbard", "裴守鞘", ""},
        {"parallel_demon_locking_well_stele", "严破锁", ""},
        {"parallel_sea_dragon_demands_crossing", "沧角", ""},
        {"parallel_cranes_press_the_clouds", "玄翎", ""},
        {"parallel_star_officer_demands_seal", "司衡星官", ""},
        {"parallel_outer_sect_spear_disciple", "贺青锋", ""},
        {"parallel_shadow_cultivator_with_back_lamp", "纪无昼", ""},
        {"parallel_red_umbrella_blade_cultivator", "简红雨", ""},
        {"parallel_lost_sect_libationer", "谢断尘", ""},
        {"parallel_rival_law_hall_master", "厉千章", ""},
        {"parallel_sun_chasing_convict_general", "晏执衡", ""},
        {"nh_ape_spirit_fruit", "袁苍", ""},
        {"nh_crane_sword_field", "玄翎", ""},
        {"nh_merfolk_spring_song", "沧璃", ""},
        {"nh_marten_winter_herbs", "雪团", ""},
        {"nh_tree_asks_spring", "木祖", ""},
        {"romance_male_004", "拦路劫修", ""},
        {"romance_male_009", "商红绫", ""},
        {"romance_male_010", "玄雷宗修士", "玄雷宗截路客卿"},
        {"romance_male_030", "薛红药", ""},
        {"romance_male_040", "假丹案主谋", "丹坊幕后客卿"},
        {"romance_male_045", "上官秋宁", ""},
        {"romance_male_047", "渠口守阵修士", "邻宗分水阵执事"},
        {"romance_male_050", "邪修头目", "炼魂据点首领"},
        {"romance_male_060", "霍守烛", "烈阳宗守阵长老"},
        {"romance_female_010", "破阵者", ""},
        {"romance_female_013", "偷药贼", ""},
        {"romance_female_024", "霍霆安", ""},
        {"romance_female_029", "水牢看守", "冥河宗掌牢护法"},
        {"romance_female_030", "慕长歌", ""},
    };
    Array rows = progression_table().get_array("revisions");
    // Has to stop the test on a mismatch: the loop runs to rows.size() and indexes want with the
    // same i, so a longer table would read past the array.
    ASSERT_EQ(rows.size(), std::size(want));
    for (size_t i = 0; i < rows.size(); ++i) {
        Dict row = rows[i].as_dict();
        EXPECT_EQ(row.get_string("id"), want[i].id) << i;
        EXPECT_EQ(row.get_string("name"), want[i].name) << want[i].id;
        EXPECT_EQ(row.get_string("role"), want[i].role) << want[i].id;
    }
    using Swap = std::array<std::string, 3>;
    // Each entry is template id, old wording, new wording. No new wording contains an old one of
    // the same template, so a replacement is not itself matched again.
    const std::vector<Swap> swaps = {
        {"romance_male_010", "玄雷宗弟子", "玄雷宗客卿"},
        {"romance_male_010", "玄雷宗修士", "玄雷宗客卿"},
        {"romance_male_040", "足以损伤道基的假破境丹", "足以损伤高阶道基的假破境丹"},
        {"romance_male_047", "对方弟子", "分水阵执事"},
        {"romance_male_060", "教习", "长老"},
        {"romance_female_029", "冥河宗看守", "冥河宗掌牢护法"}};
    std::vector<Swap> got;
    for (const Value& v : progression_table().get_array("branch_terms"))
        for (const Value& pair : v.as_dict().get_array("terms"))
            got.push_back({v.as_dict().get_string("id"), pair.as_array().get_string(0),
                           pair.as_array().get_string(1)});
    EXPECT_EQ(got, swaps);
}

TEST(EnemyProgressionTable, BranchTermsNameRevisedTemplates) {
    Dict table = progression_table();
    std::set<std::string> revised;
    for (const Value& v : table.get_array("revisions"))
        revised.insert(v.as_dict().get_string("id"));
    Array rows = table.get_array("branch_terms");
    ASSERT_EQ(rows.size(), 5u);
    size_t swaps = 0;
    for (const Value& v : rows) {
        Dict row = v.as_dict();
        EXPECT_TRUE(revised.count(row.get_string("id"))) << row.get_string("id");
        for (const Value& pair : row.get_array("terms")) {
            ASSERT_EQ(pair.as_array().size(), 2u);
            // The old wording must not be empty, as an empty string matches at every position of a
            // text.
            EXPECT_FALSE(pair.as_array().get_string(0).empty());
            ++swaps;
        }
    }
    // Five rows give six pairs because romance_male_010 has two old wordings, both ending as
    // 玄雷宗客卿.
    EXPECT_EQ(swaps, 6u);
}

namespace {

namespace progression = veltmar::xunyuan_catalog::xunyuan_enemy_progression;

// Builds a choice whose battle carries outdated data: an old balance profile, realm index 1 and an
// old result text. Binding has to remove or overwrite these, while an unbound fight keeps its
// profile and result text. The trait is there to show that it reaches an encounter person.
Dict enemy_duel(const char* enemy, const char* role = "路人") {
    return Dict{
        {"text", "迎战"},
        {"result_text", "旧的交手"},
        {"effects", Dict{{"battle", Dict{{"enemy_name", enemy},
                                         {"enemy_role", role},
                                         {"enemy_balance_profile", Dict{{"seed", "old"}}},
                                         {"enemy_realm_index", 1},
                                         {"enemy_traits", Array{Dict{{"name", "剑心"}}}}}}}}};
}

// Wraps choices in a one-node template. The node text uses the old branch name, and the highlight
// list puts a realm label between two ordinary terms, so a refresh has to drop the middle one and
// keep its neighbours.
Dict story(const char* id, Array choices, Dict encounter = Dict()) {
    return Dict{{"id", id},
                {"entry", "旧开场"},
                {"encounter", encounter},
                {"highlight_terms", Array{"旧名", "筑基中期", "秘境"}},
                {"nodes", Dict{{"start", Dict{{"text", "九劫门弟子在此"}, {"choices", choices}}}}}};
}

Dict battle_of(const Dict& tpl, size_t i) {
    return tpl.get_dict("nodes")
        .get_dict("start")
        .get_array("choices")
        .get_dict(i)
        .get_dict("effects")
        .get_dict("battle");
}

}  // namespace

// Labels are made from the roster profile, not from the progression row. The cases cover two
// forms: 炼气 counts layers, as in 炼气六层, while the other realms here use 前期, 中期 or 后期.
TEST(EnemyProgression, RealmLabelsOfTheRosterRows) {
    struct Case {
        const char* name;
        const char* label;
    } cases[] = {{"金团", "炼气六层"},       {"顾回舟", "筑基前期"},   {"杜横沙", "元婴前期"},
                 {"玄雷宗修士", "合体后期"}, {"执雷真官", "大乘后期"}, {"袁苍", "炼虚中期"},
                 {"拦路劫修", "炼气九层"},   {"闻烬", "合体后期"},     {"薛红药", "大乘前期"}};
    for (const Case& c : cases)
        EXPECT_EQ(progression::realm_label_of(roster::profile(c.name)), c.label) << c.name;
    // Every row's label is one a later text table can name: no rank number in it.
    for (const auto& [id, row] : progression::revisions()) {
        const std::string label =
            progression::realm_label_of(roster::profile(row.as_dict().get_string("name")));
        EXPECT_EQ(label.find_first_of("0123456789"), std::string::npos) << id;
    }
}

// A refresh drops realm labels and repeated terms, keeps the rest in order and appends the new
// label. In the first case 筑基中期 and the second 秘境 go, leaving 秘境 and 祖师 ahead of 结丹前期. A label
// already listed moves to the end, and a missing list is created.
TEST(EnemyProgression, HighlightRefresh) {
    Dict tpl{{"highlight_terms", Array{"秘境", "筑基中期", "秘境", "祖师"}}};
    progression::refresh_highlights(tpl, "结丹前期");
    EXPECT_EQ(tpl.get_array("highlight_terms"), (Array{"秘境", "祖师", "结丹前期"}));
    Dict again{{"highlight_terms", Array{"结丹前期", "雷劫"}}};
    progression::refresh_highlights(again, "结丹前期");
    EXPECT_EQ(again.get_array("highlight_terms"), (Array{"雷劫", "结丹前期"}));
    Dict none;
    progression::refresh_highlights(none, "炼气六层");
    EXPECT_EQ(none.get_array("highlight_terms"), (Array{"炼气六层"}));
}

TEST(EnemyProgression, BindsListedBattlesAndSwapsTerms) {
    const Dict row = progression::revisions().get_dict("romance_male_010");
    // An old branch name still matches after canonicalisation; a second fight against the
    // same opponent is bound alike; a fight against someone else is left alone.
    Dict tpl = story("romance_male_010", Array{enemy_duel("九劫门修士"), enemy_duel("玄雷宗修士"),
                                               enemy_duel("山贼", "劫道")});
    // The getters return shared handles, so this set writes into tpl itself. It has to run before
    // apply_all for the new text to be swapped.
    tpl.get_dict("nodes").get_dict("start").get_array("choices").get_dict(2).set("text",
                                                                                 "拦下玄雷宗弟子");
    Array list{tpl};
    progression::apply_all(list);

    EXPECT_EQ(tpl.get_int("enemy_progression_version"), 2);
    const std::string entry = tpl.get_string("entry");
    // Binding fills in {realm}, while {actor} must still be there afterwards.
    EXPECT_EQ(entry.find("{realm}"), std::string::npos);
    EXPECT_NE(entry.find("合体后期"), std::string::npos);
    EXPECT_NE(entry.find("{actor}"), std::string::npos);
    for (size_t i = 0; i < 2; ++i) {
        Dict b = battle_of(tpl, i);
        EXPECT_EQ(b.get_string("enemy_name"), "玄雷宗修士") << i;
        // This row has a role, which replaces the fixture's 路人. Without one the fight keeps its
        // own, as the next test shows.
        EXPECT_EQ(b.get_string("enemy_role"), "玄雷宗截路客卿");
        EXPECT_EQ(b.get_string("enemy_combat_profile"), "玄雷宗修士");
        EXPECT_FALSE(b.has("enemy_balance_profile"));
        // Index 6 replaces the fixture's 1 and belongs to the label 合体后期, as index 5 belongs to
        // 炼虚中期 in the next test. Number and label have to change together.
        EXPECT_EQ(b.get_int("enemy_realm_index"), 6);
        EXPECT_EQ(b.get_int("enemy_sublevel_index"), 23);
        EXPECT_EQ(b.get_string("enemy_realm"), "合体后期");
        EXPECT_EQ(b.get_int("enemy_dharma_level"), 0);
        EXPECT_EQ(b.get_int("enemy_attack"), 277);
        EXPECT_EQ(b.get_int("enemy_comprehension"), 244);
        EXPECT_EQ(b.get_string("story_win_text"), row.get_string("win"));
        EXPECT_EQ(b.get_string("story_loss_text"), row.get_string("loss"));
    }
    Array choices = tpl.get_dict("nodes").get_dict("start").get_array("choices");
    // The before text goes on the choice itself, while win and loss go inside the battle Dict.
    EXPECT_EQ(choices.get_dict(0).get_string("result_text"), row.get_string("before"));
    Dict other = battle_of(tpl, 2);
    EXPECT_EQ(other.get_string("enemy_name"), "山贼");
    EXPECT_TRUE(other.has("enemy_balance_profile"));
    EXPECT_EQ(choices.get_dict(2).get_string("result_text"), "旧的交手");
    // Node and choice texts say 客卿 now (the old branch name first becomes 玄雷宗).
    EXPECT_EQ(tpl.get_dict("nodes").get_dict("start").get_string("text"), "玄雷宗客卿在此");
    // Swaps go by template and not by opponent: this choice's fight was left unbound, yet its text
    // changes.
    EXPECT_EQ(choices.get_dict(2).get_string("text"), "拦下玄雷宗客卿");
    EXPECT_EQ(tpl.get_array("highlight_terms"), (Array{"旧名", "秘境", "合体后期"}));
}

// List order decides here: mountain binds 袁苍 as 山中猿王, then fruit binds him as 献果白猿, so persons
// receive the second role. Neither progression row has a role, so both come from the fights.
TEST(EnemyProgression, EncounterPersonsTakeTheLastBoundIdentity) {
    // Two templates bind 袁苍; a third, unlisted, meets him as its person.
    Dict mountain = story("gold_beast_tide_mountain", Array{enemy_duel("袁苍", "山中猿王")});
    Dict fruit = story("nh_ape_spirit_fruit", Array{enemy_duel("袁苍", "献果白猿")},
                       Dict{{"name", "袁苍"}, {"balance_profile", "x"}});
    Dict visit = story("somewhere_else", Array{enemy_duel("路人")},
                       Dict{{"name", "袁苍"}, {"role", "过客"}, {"realm", "化神初期"}});
    // A listed template whose battles fight other people: opening and stamp only.
    Dict mouse = story("white_spirit_mouse_steals_pill", Array{enemy_duel("金须灵鼠")},
                       Dict{{"name", "金须灵鼠"}});
    Array list{mountain, fruit, visit, mouse};
    progression::apply_all(list);

    EXPECT_EQ(battle_of(mountain, 0).get_string("enemy_role"), "山中猿王");  // no role row
    // visit fights 路人 and has no progression row, but its person is called 袁苍, which is enough to
    // receive the same identity as fruit.
    for (const Dict& tpl : {fruit, visit}) {
        Dict person = tpl.get_dict("encounter");
        EXPECT_EQ(person.get_string("role"), "献果白猿") << tpl.get_string("id");
        EXPECT_EQ(person.get_string("xunyuan_combat_profile"), "袁苍");
        EXPECT_EQ(person.get_string("realm"), "炼虚中期");
        EXPECT_EQ(person.get_int("jianghu_level_index"), 5);
        EXPECT_EQ(person.get_int("jianghu_sublevel_index"), 12);
        EXPECT_EQ(person.get_int("vitality"), 229);
        EXPECT_EQ(person.get_int("xunyuan_combat_profile_version"), 2);
        EXPECT_FALSE(person.has("balance_profile"));
        // Neither person had traits before, so this list comes from the enemy_traits of the bound
        // fight.
        EXPECT_EQ(person.get_array("traits"), (Array{Dict{{"name", "剑心"}}}));
        EXPECT_EQ(tpl.get_array("highlight_terms").back(), Value("炼虚中期"));
    }
    // Meeting a bound person doesn't make a template listed, so the opening and the stamp stay
    // untouched.
    EXPECT_EQ(visit.get_string("entry"), "旧开场");
    EXPECT_FALSE(visit.has("enemy_progression_version"));

    EXPECT_EQ(mouse.get_int("enemy_progression_version"), 2);
    // The opening shows the realm of 金团, the opponent named by the row, even though the fight here
    // is against 金须灵鼠 and stays unbound.
    EXPECT_NE(mouse.get_string("entry").find("炼气六层"), std::string::npos);
    EXPECT_FALSE(battle_of(mouse, 0).has("enemy_combat_profile"));
    EXPECT_FALSE(mouse.get_dict("encounter").has("xunyuan_combat_profile"));

    // Records without the expected parts are skipped.
    Array odd{3, Dict{{"id", "romance_male_060"}}, Dict{{"id", "x"}, {"encounter", 5}}};
    progression::apply_all(odd);
    EXPECT_EQ(odd.get_dict(1).get_int("enemy_progression_version"), 2);
}
