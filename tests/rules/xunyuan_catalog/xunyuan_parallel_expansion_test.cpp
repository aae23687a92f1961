// The parallel twins: one per base template, paired by position, same graph and rewards,
// the row's story told on it.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/utf8.h"
#include "xunyuan_catalog/xunyuan_base_pool_catalog.h"
#include "xunyuan_catalog/xunyuan_choice_rules.h"
#include "xunyuan_catalog/xunyuan_parallel_expansion_rules.h"
#include "xunyuan_catalog/xunyuan_parallel_stories_catalog.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {
namespace {

// The 140 base templates as the build hands them to the expansion.
Array base_pool() {
    // Each call builds a new list, so a test may append to it freely. The order of the three
    // appends fixes the position of every base template, and with it which story row its twin
    // receives.
    Array list;
    append_authored_pool(list);
    append_designed_expansion(list);
    append_resource_expansion(list);
    for (Value& t : list) normalize_template_event_rarity(t.as_dict());
    return list;
}

// The base pool with its twins appended, built once for the whole file.
const Array& expanded() {
    // Shared by the tests for reading; one that needs to change the list starts from base_pool()
    // instead.
    static const Array list = [] {
        Array l = base_pool();
        append_parallel_expansion(l);
        return l;
    }();
    return list;
}

// The result shares its storage with the list and is not a copy, so it must be read and not
// edited. An unknown row gives an empty Dict.
Dict twin_of(std::string_view row_id) {
    for (const Value& v : expanded())
        if (v.as_dict().get_string("id") == "parallel_" + std::string(row_id)) return v.as_dict();
    return {};
}

Array choices_of(const Dict& tpl, std::string_view node) {
    return tpl.get_dict("nodes").get_dict(node).get_array("choices");
}

// The effects without what a rebuilt duel takes anew.
Value without_duel_identity(const Dict& effects) {
    // The copy has to be deep, because the erasures below would otherwise strip the opponents in
    // the shared list. battle is then a handle into that copy, so erasing from it changes what is
    // returned.
    Dict copy = effects.duplicate(true);
    Dict battle = copy.get_dict("battle");
    // Ten keys describe who the opponent is. What remains, such as realm, scale, win and loss, has
    // to match the source exactly.
    for (const char* key : {"enemy_name", "enemy_role", "enemy_persona", "enemy_martial_art",
                            "enemy_artifact", "enemy_traits", "enemy_equipment",
                            "enemy_martial_arts", "enemy_movement_attr", "enemy_cultivation_attr"})
        battle.erase(key);
    return copy;
}

// A small row of the story table.
Dict row(std::string_view id, std::string_view subject, std::string_view entry) {
    // The row has no captions and no follow-up contexts; a test that needs them sets them itself.
    return Dict{{"id", id},
                {"name", "试炼一事"},
                {"focus", "古井寒泉"},
                {"subject", subject},
                {"entry", entry},
                {"actions", Array()},
                {"followup_actions", Array()},
                {"followup_context", Dict()},
                {"battle_context", Dict()}};
}

TEST(XunyuanParallelExpansion, OneTwinPerBaseTemplateInPairOrder) {
    const Array& list = expanded();
    // 140 templates and 140 twins. The loop reads list[140 + i] and rows[i], so a wrong size has
    // to stop the test here.
    ASSERT_EQ(list.size(), 280u);
    Array rows = xunyuan_parallel_stories::all();
    for (size_t i = 0; i < 140; ++i) {
        Dict source = list[i].as_dict();
        Dict twin = list[140 + i].as_dict();
        Dict r = rows[i].as_dict();
        SCOPED_TRACE(twin.get_string("id"));
        EXPECT_EQ(twin.get_string("id"), "parallel_" + r.get_string("id"));
        EXPECT_EQ(twin.get_int("parallel_story_index", -1), static_cast<int64_t>(i));
        EXPECT_EQ(twin.get_string("parallel_source_id"), source.get_string("id"));
        EXPECT_EQ(twin.get_string("name"), r.get_string("name"));
        EXPECT_EQ(twin.get_string("story_focus"), r.get_string("focus"));
        // The defaults differ on purpose: a rarity missing on both sides gives 0 against -1 and
        // fails instead of passing as equal.
        EXPECT_EQ(twin.get_int("rarity", 0), source.get_int("rarity", -1));
        EXPECT_EQ(twin.get_string("category"), source.get_string("category"));
        EXPECT_FALSE(twin.get_string("type_id").empty());
        Dict snodes = source.get_dict("nodes"), tnodes = twin.get_dict("nodes");
        // Same node ids in the same order, so a "next" copied from the source still leads to an
        // existing node of the twin.
        ASSERT_EQ(tnodes.keys(), snodes.keys());
        for (const std::string& node : snodes.keys()) {
            Array sc = choices_of(source, node), tc = choices_of(twin, node);
            ASSERT_EQ(tc.size(), sc.size()) << node;
            for (size_t c = 0; c < sc.size(); ++c) {
                Dict s = sc[c].as_dict(), t = tc[c].as_dict();
                EXPECT_EQ(t.get("cost"), s.get("cost"));
                EXPECT_EQ(t.get("next"), s.get("next"));
                EXPECT_EQ(t.get("jade_cost"), s.get("jade_cost"));
                EXPECT_EQ(without_duel_identity(t.get_dict("effects")),
                          without_duel_identity(s.get_dict("effects")));
                EXPECT_TRUE(t.get_bool("xunyuan_parallel_story"));
                // The choice carries the shortened form of the focus, while story_focus on the
                // template keeps the full one.
                EXPECT_EQ(t.get_string("xunyuan_event_focus"),
                          short_story_focus(r.get_string("focus")));
                EXPECT_FALSE(t.get_string("text").empty());
                // A choice with "next" leads to another node and is told by its transition; one
                // without ends the story and is told by its result. Both open with the actor.
                if (t.has("next"))
                    EXPECT_EQ(t.get_string("transition_text").rfind("{actor}", 0), 0u);
                else
                    EXPECT_EQ(t.get_string("result_text").rfind("{actor}", 0), 0u);
            }
        }
    }
}

TEST(XunyuanParallelExpansion, ACountMismatchAddsNoTwin) {
    Array list = base_pool();
    Array rows = xunyuan_parallel_stories::all();
    // Leaves 139 rows for 140 templates. Since pairing goes by position, a shorter table could
    // give stories to the wrong templates, so the expansion takes none of it.
    rows.pop_back();
#ifdef NDEBUG
    // With NDEBUG set, assertions are compiled out: the mismatch is logged with both counts and
    // the list stays at its 140 templates.
    testing::internal::CaptureStderr();
    append_parallel_expansion(list, rows);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("寻缘新故事数量与原事件池不一致：139/140"), std::string::npos) << log;
    EXPECT_EQ(list.size(), 140u);
#else
    // In a build with assertions the call ends the process, so it runs in a death test. The empty
    // pattern accepts any message.
    EXPECT_DEATH(append_parallel_expansion(list, rows), "");
#endif
}

TEST(XunyuanParallelExpansion, DuelsTakeTheSubjectAndASectRole) {
    struct Case {
        const char* row;
        const char* role;
    } cases[] = {{"flame_crows_at_eaves", "飞剑宗斗法弟子"},
                 {"frost_river_scout", "天罗宗执法弟子"}};
    for (const Case& c : cases) {
        Dict twin = twin_of(c.row);
        SCOPED_TRACE(c.row);
        int battles = 0;
        for (const std::string& node : twin.get_dict("nodes").keys())
            for (const Value& v : choices_of(twin, node)) {
                Dict battle = v.as_dict().get_dict("effects").get_dict("battle");
                if (battle.empty()) continue;
                ++battles;
                EXPECT_EQ(battle.get_string("enemy_role"), c.role);
                // Persona, artifact and martial art are the same for both rows; of the fields
                // checked here, the role is the one that depends on the row.
                EXPECT_EQ(battle.get_string("enemy_persona"),
                          "出手前会说明来意，交手时不伤及无关之人");
                EXPECT_EQ(battle.get_string("enemy_artifact"), "青锋剑");
                EXPECT_EQ(battle.get_string("enemy_martial_art"), "基础斗法诀");
            }
        // Each twin has exactly one duel, so the checks above are known to have run.
        EXPECT_EQ(battles, 1);
    }
    // The rebuilt duel keeps the source's strength and outcomes and every other key.
    Dict effects{{"battle", Dict{{"enemy_name", "旧人"},
                                 {"enemy_gender", "女"},
                                 {"enemy_realm_index", 2},
                                 {"enemy_sublevel_index", 4},
                                 {"scale", 0.9},
                                 {"route_reward_grade", 1},
                                 {"win", Dict{{"stats", Dict{{"speed", 1.0}}}}},
                                 {"loss", Dict{{"stats", Dict{{"defense", -1.0}}}}},
                                 {"enemy_traits", Array{"旧天赋"}}}}};
    // Works on the effects in place. The opponent's name comes from the row's subject, here 新人,
    // while gender and realm stay those of the old opponent.
    parallel_rebuild_battle(effects, row("some_row_of_table", "新人", "{actor}无事。"));
    Dict b = effects.get_dict("battle");
    EXPECT_EQ(b.get_string("enemy_name"), "新人");
    EXPECT_EQ(b.get_string("enemy_gender"), "女");
    EXPECT_EQ(b.get_int("enemy_realm_index", 0), 2);
    EXPECT_EQ(b.get_float("scale", 0), 0.9);
    EXPECT_EQ(b.get_int("route_reward_grade", 0), 1);
    EXPECT_EQ(b.get_dict("win").get_dict("stats").get_float("speed", 0), 1.0);
    EXPECT_EQ(b.get_dict("loss").get_dict("stats").get_float("defense", 0), -1.0);
    // The old traits are replaced, not extended, since they belonged to the former person.
    EXPECT_FALSE(b.get_array("enemy_traits") == (Array{"旧天赋"}));
}

TEST(XunyuanParallelExpansion, ThePersonIsReadFromTheOpening) {
    Dict source{{"category", "trade"},
                {"encounter", Dict{{"name", "旧人"},
                                   {"role", "旧职"},
                                   {"jianghu_level_index", 2},
                                   {"jianghu_sublevel_index", 4},
                                   {"color", "#4f82b8"}}}};
    // The first opening does not name 柳青, so there is no person. The second names her without a
    // title, which gives the general role 游历修士. In the third the role is the title right before
    // the name, 守山人, not the woodcutters met earlier, and 她 makes the gender female. In the fourth
    // 截住 stands on both sides of the name, and the role is still just 私渡客. The openings without 她
    // give 男.
    struct Case {
        const char* entry;
        const char* role;  // "" for no person
        const char* gender;
    } cases[] = {
        {"{actor}在山下见到一群鸦雀，飞来飞去。", "", ""},
        {"{actor}在坊市里与柳青擦肩而过，回头一看。", "游历修士", "男"},
        {"{actor}先遇到一群樵夫，又遇到守山人柳青，她正下山。", "守山人", "女"},
        {"{actor}在渡口截住私渡客柳青截住的船，问个明白。", "私渡客", "男"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Dict twin;
        // The result is written into twin, which starts empty, so all that is read below comes
        // from the source's encounter and the row. Level and colour are the source's.
        parallel_rebuild_encounter(twin, source, row("some_row_of_table", "柳青", c.entry));
        Dict person = twin.get_dict("encounter");
        if (std::string(c.role).empty()) {
            EXPECT_TRUE(person.empty());
            continue;
        }
        EXPECT_EQ(person.get_string("name"), "柳青");
        EXPECT_EQ(person.get_string("role"), c.role);
        EXPECT_EQ(person.get_string("gender"), c.gender);
        EXPECT_EQ(person.get_int("jianghu_level_index", 0), 2);
        EXPECT_EQ(person.get_string("color"), "#4f82b8");
        EXPECT_EQ(person.get_string("artifact"), "储物袋");
        // The persona is built around the row's focus, 古井寒泉, so it changes with the story even
        // where the artifact is the usual one.
        EXPECT_EQ(person.get_string("persona"), "行事利落，正在查明古井寒泉的来历");
    }
    // Without a person in the source the twin has none either.
    Dict twin;
    parallel_rebuild_encounter(twin, Dict{{"category", "battle"}},
                               row("some_row_of_table", "柳青", "{actor}遇到守山人柳青。"));
    EXPECT_TRUE(twin.get_dict("encounter").empty());
    // A row of its own kit.
    Dict scout;
    // The kit is chosen by row id: subject and opening are made up here, and the id
    // frost_river_scout alone brings 探阵冰针 in place of 储物袋.
    parallel_rebuild_encounter(scout, source,
                               row("frost_river_scout", "柳青", "{actor}截住探子柳青。"));
    EXPECT_EQ(scout.get_dict("encounter").get_string("artifact"), "探阵冰针");
}

TEST(XunyuanParallelExpansion, CaptionsFollowTheChoicesAndSwapWithTheDuel) {
    // The duel sits at index 1 and the row's third caption is the duel's: the two swap.
    Dict bamboo = twin_of("bamboo_sea_illusion_array");
    Array start = choices_of(bamboo, "start");
    // The three checks below index the array, so the count has to hold first.
    ASSERT_EQ(start.size(), 3u);
    EXPECT_EQ(start[1].as_dict().get_string("text"), "斩竹破开幻阵");
    EXPECT_EQ(start[2].as_dict().get_string("text"), "踏阵寻眼");
    // The first caption is not part of the swap and stays with the first choice.
    EXPECT_EQ(start[0].as_dict().get_string("text"), "折竹为记");
    // A second node of two choices uses the first two follow-up captions only.
    Array thunder = choices_of(twin_of("star_officer_demands_seal"), "thunder");
    ASSERT_EQ(thunder.size(), 2u);
    EXPECT_EQ(thunder[0].as_dict().get_string("text"), "挣断星光锁链");
    EXPECT_EQ(thunder[1].as_dict().get_string("text"), "静观星图悟道");
    // A route choice takes its follow-up transition.
    Dict maze = twin_of("mirror_cave_maze");
    EXPECT_EQ(choices_of(maze, "start")[1].as_dict().get_string("transition_text"),
              "{actor}入洞探查，洞中镜壁层层相对，越往里走，镜中那些人影便越来越像活人。");
    // The node the route leads to needs a text of its own; its wording is left open here.
    EXPECT_EQ(maze.get_dict("nodes").get_dict("inside_crack").get_string("text").empty(), false);
    // Recruit buttons read the fixed labels whatever was authored.
    Array recruit = choices_of(twin_of("medicine_valley_exile"), "start");
    EXPECT_EQ(recruit[0].as_dict().get_string("text"), "查帖");
    EXPECT_EQ(recruit[1].as_dict().get_string("text"), "玄晶测灵");
    EXPECT_EQ(recruit[2].as_dict().get_string("text"), "玄晶洗髓塑道");
}

TEST(XunyuanParallelExpansion, ChoicesBeyondTheAuthoredCaptionsKeepTheGeneratedOnes) {
    // Four choices meet three captions. The third choice ends in -1.0, a loss, and the fourth has
    // cost "high", so one setback and one uncaptioned choice are covered together.
    Array choices{stat_choice("甲", "attack", "{actor}甲。"),
                  stat_choice("乙", "defense", "{actor}乙。"),
                  stat_choice("丙", "speed", "{actor}丙。", "none", {}, {}, -1.0),
                  equipment_choice("丁", "{actor}丁。", "armor", 1, 2, "high")};
    Dict tpl =
        make_template("white_test_source", "试炼", 1, "daily", Dict(), "{actor}试炼。", choices);
    Dict r = row("some_row_of_table", "柳青", "{actor}无事。");
    // Captions are handed out by position, so the fourth choice finds none.
    r.set("actions", Array{"一招试探", "二招稳守", "三招冒进"});
    // Rewrites the template in place, so the choices are read from tpl again afterwards.
    parallel_rewrite_nodes(tpl, r);
    Array out = choices_of(tpl, "start");
    EXPECT_EQ(out[0].as_dict().get_string("text"), "一招试探");
    EXPECT_EQ(out[2].as_dict().get_string("text"), "三招冒进");
    // The setback's result tells of the misstep with its caption.
    EXPECT_EQ(out[2].as_dict().get_string("result_text").rfind("{actor}三招冒进", 0), 0u);
    // The fourth, an equipment grant at cost "high", keeps the generated caption and result.
    Dict fourth = out[3].as_dict();
    EXPECT_EQ(fourth.get_string("text"), "灵石温养");
    // The generated result names what is granted: the "armor" slot of the choice appears as 防具.
    EXPECT_NE(fourth.get_string("result_text").find("一件可替换或分解的防具"), std::string::npos);
    // The mark goes on all four choices, including the one whose caption was generated.
    for (const Value& v : out) EXPECT_TRUE(v.as_dict().get_bool("xunyuan_parallel_story"));
}

TEST(XunyuanParallelExpansion, TypeIdsFollowTheSource) {
    // An explicit type goes over as it is.
    EXPECT_EQ(twin_of("sword_pool_reflects_heart").get_string("type_id"), "secret_trace");
    // With no nodes and no type_id, category and rarity are what the derived type can rest on.
    auto source = [](const char* category, int rarity) {
        return Dict{{"id", "x"}, {"category", category}, {"rarity", rarity}, {"nodes", Dict()}};
    };
    // Rarity splits the inheritance category: 6 gives heaven_line, while 5 still gives dao_echo.
    EXPECT_EQ(parallel_source_type_id(source("inheritance", 6)), "heaven_line");
    EXPECT_EQ(parallel_source_type_id(source("inheritance", 5)), "dao_echo");
    EXPECT_EQ(parallel_source_type_id(source("trade", 1)), "market_chance");
    EXPECT_EQ(parallel_source_type_id(source("martial_art", 1)), "practice_insight");
    EXPECT_EQ(parallel_source_type_id(source("daily", 1)), "gate_tales");
    Dict marked = source("daily", 1);
    // The same daily source as above, which gave gate_tales; words in the opening can move a
    // source to another type.
    marked.set("entry", "{actor}在鬼市口");
    EXPECT_EQ(parallel_source_type_id(marked), "secret_trace");

    // A reward pass that adds crystals to a plain source moves its twin at the sync.
    Array list{make_template("white_plain", "平常事", 1, "daily", Dict(), "{actor}遇事。",
                             Array{stat_choice("看", "defense", "{actor}看。")})};
    // A deep copy, so that the crystals added to the source below do not appear in the twin as
    // well.
    Dict twin = list[0].as_dict().duplicate(true);
    twin.set("id", "parallel_plain");
    twin.set("parallel_source_id", "white_plain");
    // The type is derived while the source is still plain, which leaves it out of date once the
    // source changes.
    twin.set("type_id", parallel_source_type_id(list[0].as_dict()));
    list.push_back(twin);
    EXPECT_EQ(twin.get_string("type_id"), "gate_tales");
    // The getters reach the template stored in list[0], so this changes the source and not the
    // twin, whose type is still gate_tales until the sync.
    choices_of(list[0].as_dict(), "start")[0].as_dict().get_dict("effects").set("recruit_jade", 10);
    // Copied from the twin with the type it had before the sync, but pointing to a source that is
    // not in the list.
    Dict orphan = twin.duplicate(true);
    orphan.set("parallel_source_id", "no_such_source");
    list.push_back(orphan);
    // Finds each twin's source by parallel_source_id and derives the type again. The twin follows
    // its source to secret_trace, and the orphan, with no source to follow, keeps gate_tales.
    sync_parallel_type_ids(list);
    EXPECT_EQ(list[1].as_dict().get_string("type_id"), "secret_trace");
    EXPECT_EQ(list[2].as_dict().get_string("type_id"), "gate_tales");
}

}  // namespace
}  // namespace veltmar::xunyuan_catalog
