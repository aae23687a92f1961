/*
 * Pins how wording in saves and stories is rewritten: a term table for copy, a pass that shortens
 * realm mentions, and a table that renames retired sects. String functions are checked first, then
 * the tree walkers, which edit nested records in place but leave certain keys alone. The two sect
 * tables come from readers that return either rows or an error text, so spoilt copies of the
 * packaged data must give the exact message and no rows. Affiliation comes last, since a name must
 * be canonical before it can be matched to a rival.
 */
#include <gtest/gtest.h>

#include <functional>

#include "people/copy_revision_rules.h"
#include "people/realm_text_rules.h"
#include "people/sect_identity_rules.h"
#include "platform/packaged_data.h"

using namespace veltmar;
using namespace veltmar::people;

// Terms are found by searching the text, so a replacement that held a term would change again on
// the next revision. Comparing each replacement with every term, its own included, rules that out.
TEST(CopyRevision, TableHoldsNoTermInAnyReplacement) {
    ASSERT_TRUE(copy_revision_loaded());
    const auto& rows = copy_revision_rows();
    // Adding or removing a row means changing this count too; it also catches a table that loads
    // only in part.
    ASSERT_EQ(rows.size(), 135u);
    for (const auto& [term, replacement] : rows) {
        EXPECT_FALSE(term.empty());
        for (const auto& [other, unused] : rows) {
            EXPECT_EQ(replacement.find(other), std::string::npos)
                << replacement << " holds " << other;
        }
        // Revising a replacement again changes nothing.
        EXPECT_EQ(revise_copy_text(replacement), replacement);
        // This guards the order of the rows as well: a short term reached before a longer one that
        // contains it would eat part of the longer term, and the result would differ from that
        // row's replacement.
        EXPECT_EQ(revise_copy_text(term), replacement) << term;
    }
}

TEST(CopyRevision, FirstListedTermWins) {
    // 气血 alone becomes 生命, but inside 气血有所损伤 it becomes 元气. That holds only while the longer
    // wording is matched before the short term.
    EXPECT_EQ(revise_copy_text("长老气血有所损伤"), "长老元气有所损伤");
    EXPECT_EQ(revise_copy_text("气血充盈"), "生命充盈");
    EXPECT_EQ(revise_copy_text("血芽初醒"), "灵芽初醒");
    EXPECT_EQ(revise_copy_text("以血认主，再以血符封印"), "凝神认主，再以暗符封印");
    EXPECT_EQ(revise_copy_text("{actor}割破指尖滴血入阵，古阵应声亮起"),
              "{actor}凝神将灵力注入阵眼，古阵应声亮起");
    EXPECT_EQ(revise_copy_text(""), "");
    // Both paths hold wording that is replaced in ordinary text, yet they come back unchanged; a
    // revised path would no longer name the same resource.
    EXPECT_EQ(revise_copy_text("res://气血.png"), "res://气血.png");
    EXPECT_EQ(revise_copy_text("美术素材/血河宗.png"), "美术素材/血河宗.png");
    EXPECT_EQ(revise_copy_text("平常的一句话"), "平常的一句话");
    // Broken bytes in a saved text stay as they are; the valid stretches are revised.
    std::string broken = std::string("气血") + "\xff\xfe" + "气血";
    EXPECT_EQ(revise_copy_text(broken), std::string("生命") + "\xff\xfe" + "生命");
}

// Every text of a loaded save is revised, the names a player typed included.
TEST(CopyRevision, TreeRevisesEveryTextButThePreservedKeys) {
    // Dict copies share their contents, so sect_record, leader and outsider remain handles on what
    // the payload holds. The walker works in place, and its effect is read back through these
    // handles.
    Dict sect_record{{"id", "血河宗"}, {"name", "血河宗"}};
    Dict leader{{"registry_no", 1},
                {"name", "血符老祖"},
                {"surname", "血"},
                {"traits", Array{Dict{{"name", "气血充盈"}, {"desc", "气血 +30"}}}},
                {"equipment", Array{Dict{{"name", "苍狼热血"}, {"source", "血线"}}}}};
    Dict outsider{{"registry_no", -1}, {"name", "血符魔修"}};
    Dict payload{{"state", Dict{{"sect_name", "血河宗"}, {"log", Array{"气血受损"}}}},
                 {"rivals", Array{sect_record}},
                 {"leader", leader},
                 {"outsider", outsider},
                 {"story", Dict{{"sect_id", "x"}, {"sect_name", "血河宗"}}},
                 {"seed", "气血"}};
    rewrite_tree(payload);
    EXPECT_EQ(sect_record.get_string("id"), "血河宗");
    EXPECT_EQ(sect_record.get_string("name"), "玄冥宗");
    EXPECT_EQ(payload.get_dict("state").get_string("sect_name"), "玄冥宗");
    EXPECT_EQ(payload.get_dict("state").get_array("log").get_string(0), "元气受损");
    EXPECT_EQ(leader.get_string("name"), "暗符老祖");
    EXPECT_EQ(leader.get_string("surname"), "血");  // no term on its own
    Dict trait = leader.get_array("traits").get_dict(0);
    EXPECT_EQ(trait.get_string("name"), "生命充盈");
    EXPECT_EQ(trait.get_string("desc"), "生命 +30");
    Dict item = leader.get_array("equipment").get_dict(0);
    EXPECT_EQ(item.get_string("name"), "苍狼灵粹");
    EXPECT_EQ(item.get_string("source"), "血线");
    EXPECT_EQ(outsider.get_string("name"), "暗符修士");
    EXPECT_EQ(payload.get_dict("story").get_string("sect_name"), "玄冥宗");
    // 气血 stays under seed, while the same word in a trait's desc becomes 生命: here the key decides,
    // not the text.
    EXPECT_EQ(payload.get_string("seed"), "气血");

    // The outsider above has registry_no -1 and this person has 1, yet the name changes the same
    // way, so the renaming does not hinge on that number.
    Dict tpl{{"encounter", Dict{{"registry_no", 1}, {"name", "血符魔修"}}}};
    rewrite_tree(tpl);
    EXPECT_EQ(tpl.get_dict("encounter").get_string("name"), "暗符修士");
    EXPECT_EQ(identity_seed_role("行云阵师"), "祈雨祭司");
    EXPECT_EQ(identity_seed_role("长老"), "长老");
}

TEST(RealmText, SummariesAndMentions) {
    // Indices past either end are clamped: realm 9 reads as the last realm and sublevel 40 as its
    // last phase, while -1 and -5 give the first layer. The first realm shows its layer counted
    // from one, so sublevel 2 reads 三层; later realms show only the phase, so sublevel 25 reads 后期.
    EXPECT_EQ(realm_summary_from_indices(9, 40), "大乘后期");
    EXPECT_EQ(realm_summary_from_indices(0, 2), "炼气三层");
    EXPECT_EQ(realm_summary_from_indices(3, 25), "元婴后期");
    EXPECT_EQ(realm_summary_from_indices(-1, -5), "炼气一层");
    // The rank goes together with its optional 第, whether written in ASCII digits, Chinese
    // numerals or full-width digits. The phase before it stays.
    EXPECT_EQ(simplify_realm_mentions("击败结丹中期第3阶的妖修"), "击败结丹中期的妖修");
    EXPECT_EQ(simplify_realm_mentions("元婴圆满十阶与化神初期１２阶"), "元婴圆满与化神初期");
    EXPECT_EQ(simplify_realm_mentions("炼气三层"), "炼气三层");
    // With no number before 阶 there is no rank to remove, so the text is left alone.
    EXPECT_EQ(simplify_realm_mentions("筑基前期阶"), "筑基前期阶");

    Dict tree{{"text", "结丹中期第3阶"},
              {"name", "结丹中期第3阶"},
              {"highlight_terms", Array{"元婴后期9阶"}},
              {"nodes", Array{Dict{{"result_text", "化神中期一阶"}}}}};
    // The key decides what is shortened: text, result_text and the highlight terms change, name
    // does not. Highlight terms get the same treatment as the text, so the two keep the same
    // wording.
    simplify_story_tree(tree);
    EXPECT_EQ(tree.get_string("text"), "结丹中期");
    EXPECT_EQ(tree.get_string("name"), "结丹中期第3阶");
    EXPECT_EQ(tree.get_array("highlight_terms").get_string(0), "元婴后期");
    EXPECT_EQ(tree.get_array("nodes").get_dict(0).get_string("result_text"), "化神中期");
}

// Every retired branch with the canonical rival sect it is renamed to, in table order.
TEST(SectIdentity, EveryBranchRow) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"青霄宗", "紫霄宗"}, {"白鹤门", "灵泉宗"}, {"玄水阁", "沧澜宗"}, {"断岳门", "玄甲宗"},
        {"紫微宫", "星罗宗"}, {"幽泉宗", "冥河宗"}, {"赤阳殿", "炽焱宗"}, {"金乌观", "昊日宗"},
        {"血河宗", "玄冥宗"}, {"九劫门", "玄雷宗"}, {"万象宗", "无量宗"}, {"天门盟", "太虚宗"},
        {"天机阁", "玉衡宗"}, {"太一门", "太乙宗"}, {"无极宫", "道源宗"}, {"归藏宗", "归墟宗"},
    };
    EXPECT_EQ(sect_branches(), rows);
    // The added suffix proves that a name is replaced inside a longer text, not only when it is
    // the whole string.
    for (const auto& [retired, canonical] : rows)
        EXPECT_EQ(canonical_sect_text(retired + "弟子"), canonical + "弟子") << retired;
}

// A bad edit of the branches is refused whole, naming the row, rather than renaming a sect
// twice or into itself.
TEST(SectIdentity, MalformedBranchTableIsRefused) {
    const Value packaged = platform::packaged_data_table(SECT_BRANCH_TABLE_PATH);
    const SectBranchTable good = read_sect_branches(packaged);
    EXPECT_EQ(good.error, "");
    EXPECT_EQ(good.rows.size(), 16u);

    // Returns a handle that shares the table's contents, so a set or erase on it spoils t itself.
    // i counts from 0 while the messages count from 1: row(t, 3) is reported as row 4.
    const auto row = [](Dict& t, int i) { return t.get_array("branches").get_dict(i); };
    // The chain cases cover both directions. Row 16 retiring 灵泉宗 clashes with row 2, which renames
    // 白鹤门 to it; row 6 renaming to 玄水阁 clashes with row 3, which retires that name.
    struct Case {
        const char* what;
        std::function<void(Dict&)> spoil;
        const char* error;
    } cases[] = {
        {"no rows", [](Dict& t) { t.erase("branches"); }, "no \"branches\" rows"},
        {"no canonical name", [&](Dict& t) { row(t, 3).erase("canonical"); },
         "row 4 does not map a retired name to another canonical one"},
        {"renamed into itself", [&](Dict& t) { row(t, 0).set("canonical", "青霄宗"); },
         "row 1 does not map a retired name to another canonical one"},
        {"retired twice", [&](Dict& t) { row(t, 8).set("retired", "白鹤门"); },
         "row 9: 白鹤门 is retired twice"},
        {"a canonical name retired later", [&](Dict& t) { row(t, 15).set("retired", "灵泉宗"); },
         "row 16 chains a retired name into another row"},
        {"renamed into a retired name", [&](Dict& t) { row(t, 5).set("canonical", "玄水阁"); },
         "row 6 chains a retired name into another row"},
    };
    for (const Case& c : cases) {
        // A deep copy gives each case the good table to start from; a shallow one would share the
        // rows and carry one case's damage into the next.
        Dict spoilt = packaged.as_dict().duplicate(true);
        c.spoil(spoilt);
        const SectBranchTable t = read_sect_branches(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        EXPECT_TRUE(t.rows.empty()) << c.what;
    }
}

// The raider sect of each expedition level, 1 to 16.
TEST(SectIdentity, EveryExpeditionSectRow) {
    // The position is the level minus one, so 玄甲宗 at index 1 belongs to level 2. Whole vectors are
    // compared, so swapping two names fails.
    EXPECT_EQ(expedition_sects(),
              (std::vector<std::string>{"飞剑宗", "玄甲宗", "青木宗", "灵泉宗", "玄雷宗", "金焰宗",
                                        "沧澜宗", "天罗宗", "冥河宗", "炽焱宗", "星罗宗", "古玄宗",
                                        "昊日宗", "玄冥宗", "太虚宗", "归墟宗"}));
}

// A bad edit of the raider sects is refused whole, naming the row, rather than giving two
// levels one sect or a level none.
TEST(SectIdentity, MalformedExpeditionSectTableIsRefused) {
    const Value packaged = platform::packaged_data_table(EXPEDITION_SECT_TABLE_PATH);
    EXPECT_EQ(read_expedition_sects(packaged).error, "");
    // For a repeated name the message points at the later row: 飞剑宗 already stands in row 1, and
    // the copy put at index 15 is reported as row 16.
    struct Case {
        const char* what;
        std::function<void(Dict&)> spoil;
        const char* error;
    } cases[] = {
        {"no list", [](Dict& t) { t.erase("sects"); }, "\"sects\" is not a list of names"},
        {"a sect twice", [](Dict& t) { t.get_array("sects")[15] = Value("飞剑宗"); },
         "\"sects\" row 16: 飞剑宗 stands twice"},
        {"an empty name", [](Dict& t) { t.get_array("sects")[6] = Value(""); },
         "\"sects\" row 7 is not a name"},
        {"a level short", [](Dict& t) { t.get_array("sects").resize(15); },
         "\"sects\" holds 15 names, not one for each of the 16 raider levels"},
        {"a level too many", [](Dict& t) { t.get_array("sects").push_back("无名宗"); },
         "\"sects\" holds 17 names, not one for each of the 16 raider levels"},
    };
    for (const Case& c : cases) {
        Dict spoilt = packaged.as_dict().duplicate(true);
        c.spoil(spoilt);
        const ExpeditionSectTable t = read_expedition_sects(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        EXPECT_TRUE(t.sects.empty()) << c.what;
    }
}

TEST(SectIdentity, BranchesAndAffiliation) {
    EXPECT_EQ(expedition_sects().size(), 16u);
    Array rivals{Dict{{"id", "lingquan"}, {"name", "灵泉宗"}, {"tags", Array{"水", "疗"}}},
                 Dict{{"id", "zixiao"}, {"name", "紫霄宗"}, {"tags", Array{"雷"}}}};
    EXPECT_EQ(canonical_sect_text("青霄宗与白鹤门"), "紫霄宗与灵泉宗");
    // Both names stand in the text. The expected answer is the one listed first in rivals,
    // although 紫霄宗 comes first in the text.
    EXPECT_EQ(sect_by_name("紫霄宗与灵泉宗", rivals).get_string("id"), "lingquan");
    EXPECT_TRUE(sect_by_name("无名小派", rivals).empty());

    Dict person{{"member_post", "白鹤门长老"}};
    // The post names a retired sect that rivals does not list. It has to become 灵泉宗 before the
    // lookup can supply the id and the tags.
    apply_sect_identity(person, "白鹤门长老", rivals);
    EXPECT_EQ(person.get_string("sect_name"), "灵泉宗");
    EXPECT_EQ(person.get_string("sect_id"), "lingquan");
    EXPECT_EQ(person.get_string("member_post"), "灵泉宗长老");
    EXPECT_EQ(person.get_string("post"), "灵泉宗长老");
    EXPECT_EQ(person.get_string("xunyuan_affiliation"), "灵泉宗");
    EXPECT_EQ(person.get_array("sect_traits").size(), 2u);
    // The traits must be a separate array: if it were shared, editing this person's traits would
    // edit the rival sect's tags too.
    EXPECT_FALSE(person.get_array("sect_traits").same(rivals.get_dict(0).get_array("tags")));

    Dict stranger{{"member_post", "散修"}};
    apply_sect_identity(stranger, "散修", rivals);
    // A post that names no known sect adds no keys at all, not even empty ones.
    EXPECT_EQ(stranger.size(), 1u);

    Dict story{{"id", "白鹤门"},
               {"text", "白鹤门来客"},
               {"portrait_card_path", "白鹤门.png"},
               {"nodes", Array{"天机阁"}}};
    unify_story(story);
    EXPECT_EQ(story.get_string("id"), "白鹤门");
    EXPECT_EQ(story.get_string("text"), "灵泉宗来客");
    EXPECT_EQ(story.get_string("portrait_card_path"), "白鹤门.png");
    EXPECT_EQ(story.get_array("nodes").get_string(0), "玉衡宗");
}
