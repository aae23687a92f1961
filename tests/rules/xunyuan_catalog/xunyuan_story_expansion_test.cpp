/*
 * Checks how raw story rows, given as positional lists inside records, become story templates with
 * a dictionary of nodes. Small builders at the top make a person, choice entries and a full
 * romance row; the tests spoil or extend these and read the resulting nodes back. The first tests
 * cover one-round stories and single choices, the next two chain a start node into a follow-up and
 * a deep round. The last one builds the packaged tables and compares them with the finished
 * catalogue, which later layers may have reworded, so it compares node names there and wording on
 * the fresh build.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xunyuan_catalog/xunyuan_catalog_rules.h"
#include "xunyuan_catalog/xunyuan_story_expansion_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {
namespace {

// Nine positional slots: name, role, gender, realm index, sublevel index, persona, artifact,
// martial art, colour. Realm 2 and sublevel 4 differ on purpose of the checks below: were the two
// slots swapped, the battle assertions would fail. Tests pop the last slot to get a person the
// builder must refuse.
Array expansion_person(const char* gender = "女") {
    return Array{"顾青", "散修", gender, 2, 4, "沉静少言", "青竹剑", "青竹剑诀", "#4f82b8"};
}

// The five-slot romance form: label, stat, result, grade, duel flag. Sect-world entries stop after
// the grade, so those are written out by hand in their tests.
Array entry(const char* label, const char* stat, int grade, bool duel = false) {
    return Array{label, stat, std::string("{actor}") + label + "，顾青点头。", grade, duel};
}

Dict romance_row(Array choices, const char* id = "romance_male_901") {
    return Dict{{"id", id},
                {"name", "溪边相逢"},
                {"rarity", 3},
                {"category", "daily"},
                {"entry", "{actor}在溪边遇见顾青。"},
                {"required_actor_gender", "男"},
                {"person", expansion_person()},
                {"choices", choices}};
}

// Position matters here: grades rise 0, 1, 2 with the index, and the duel stands last, so a route
// clamped to the end of the list lands on a duel.
Array three_entries() {
    return Array{entry("静坐", "defense", 0), entry("请教", "comprehension", 1),
                 entry("比剑", "attack", 2, true)};
}

Dict node(const Dict& tpl, const char* id) {
    return tpl.get_dict("nodes").get_dict(id);
}

Array choices(const Dict& tpl, const char* id) {
    return node(tpl, id).get_array("choices");
}

// Keeps list order, so a single vector comparison shows both which choices survived and that their
// order held.
std::vector<std::string> expansion_labels(const Array& list) {
    std::vector<std::string> out;
    for (const Value& c : list) out.push_back(c.as_dict().get_string("text"));
    return out;
}

TEST(XunyuanStoryExpansion, SectWorldRowsOfTheWrongShapeAreSkipped) {
    Array short_person = expansion_person();
    short_person.pop_back();  // 8 entries
    Dict good{
        {"id", "sect_world_test"},
        {"name", "青木来使"},
        {"rarity", 9},
        {"category", "trade"},
        {"entry", "{actor}遇见青木宗的顾青。"},
        {"sect", "青木宗"},
        {"person", expansion_person("男")},
        {"choices", Array{Array{"收下", "defense", "{actor}收下了。", -3}, Array{"短", "speed"},
                          Value("not an entry"), Array{"回礼", "initiative", "{actor}回礼。", 7}}}};
    Dict short_row = good.duplicate(true);
    // The short person is the one difference from `good`, so nothing else can be the reason this
    // row is skipped.
    short_row.set("person", short_person);
    Array list;
    append_sect_world_stories(list, Array{Value("not a row"), short_row, good});
    // Three rows go in and one comes out. The assertion has to stop the test on failure, because
    // everything below reads element 0.
    ASSERT_EQ(list.size(), 1u);
    const Dict tpl = list.get_dict(0);
    EXPECT_EQ(tpl.get_string("id"), "sect_world_test");
    // The row says 9; rarity is capped at 6 instead of the row being refused.
    EXPECT_EQ(tpl.get_int("rarity"), 6);
    EXPECT_EQ(tpl.get_string("category"), "trade");
    EXPECT_FALSE(tpl.has("type_id"));
    EXPECT_EQ(tpl.get_dict("encounter").get_string("name"), "顾青");
    // The order is part of the check: story name, sect, person's name, person's role.
    EXPECT_EQ(tpl.get("highlight_terms"), Value(Array{"青木来使", "青木宗", "顾青", "散修"}));
    const Array start = choices(tpl, "start");
    ASSERT_EQ(start.size(), 2u);  // the short entry and the non-list are dropped
    EXPECT_EQ(expansion_labels(start), (std::vector<std::string>{"收下", "回礼"}));
    // Grades are clamped to 0..2, so -3 becomes 0 here and 7 becomes 2 on the next line. Index 1
    // is the fourth entry of the data, since dropped entries leave no gap.
    EXPECT_EQ(start.get_dict(0).get("xunyuan_reward_grade_override"), Value(0));
    EXPECT_EQ(start.get_dict(1).get("xunyuan_reward_grade_override"), Value(2));
    // The stat gain is 1.0 although the grade was out of range: the grade travels separately, in
    // the override.
    EXPECT_EQ(start.get_dict(0).get_dict("effects").get_dict("stats"), (Dict{{"defense", 1.0}}));
    EXPECT_EQ(start.get_dict(0).get_string("cost"), "none");
    // Romance choices carry this flag; sect-world ones must not, as these rows have no actor
    // gender to match.
    EXPECT_FALSE(start.get_dict(0).has("requires_opposite_gender"));
}

TEST(XunyuanStoryExpansion, SectWorldDefaultsAndAnEmptySect) {
    // The template function is called directly, with the person as the sole field, so each other
    // value seen below is a default.
    Dict bare{{"person", expansion_person()}};
    const Dict tpl = sect_world_template(bare);
    EXPECT_EQ(tpl.get_string("id"), "sect_world_story");
    EXPECT_EQ(tpl.get_string("name"), "宗门来使");
    EXPECT_EQ(tpl.get_int("rarity"), 2);
    EXPECT_EQ(tpl.get_string("category"), "daily");
    EXPECT_TRUE(choices(tpl, "start").empty());
    // Empty terms stay in place.
    EXPECT_EQ(tpl.get("highlight_terms"), Value(Array{"宗门来使", "", "顾青", "散修"}));
}

TEST(XunyuanStoryExpansion, RomanceChoiceFromData) {
    // Four slots are enough for a sect-world entry but not here, where the duel flag is the fifth.
    // Refusal is signalled by an empty Dict, not by a failure.
    EXPECT_TRUE(romance_choice_from_data(Array{"少", "attack", "{actor}。", 1}, expansion_person())
                    .empty());
    EXPECT_TRUE(romance_choice_from_data(Value("not a list"), expansion_person()).empty());

    Dict plain = romance_choice_from_data(entry("请教", "comprehension", 5), expansion_person());
    EXPECT_EQ(plain.get_string("text"), "请教");
    // Comparing the whole record also proves that an entry with a false flag gets no battle.
    EXPECT_EQ(plain.get_dict("effects"), (Dict{{"stats", Dict{{"comprehension", 1.0}}}}));
    EXPECT_EQ(plain.get("xunyuan_reward_grade_override"), Value(2));
    EXPECT_TRUE(plain.get_bool("requires_opposite_gender"));

    Dict duel = romance_choice_from_data(entry("比剑", "speed", -1, true), expansion_person());
    // The lower clamp: grade -1 becomes 0, and being a duel does not change that.
    EXPECT_EQ(duel.get("xunyuan_reward_grade_override"), Value(0));
    EXPECT_TRUE(duel.get_bool("requires_opposite_gender"));
    const Dict battle = duel.get_dict("effects").get_dict("battle");
    EXPECT_EQ(battle.get_string("enemy_name"), "顾青");
    EXPECT_EQ(battle.get_string("enemy_role"), "散修");
    EXPECT_EQ(battle.get_string("enemy_gender"), "女");
    EXPECT_EQ(battle.get_int("enemy_realm_index"), 2);
    EXPECT_EQ(battle.get_int("enemy_sublevel_index"), 4);
    EXPECT_EQ(battle.get_string("enemy_persona"), "沉静少言");
    // The list holds the artifact before the martial art; each lands in its own slot.
    EXPECT_EQ(battle.get_string("enemy_artifact"), "青竹剑");
    EXPECT_EQ(battle.get_string("enemy_martial_art"), "青竹剑诀");
    // Winning pays the entry's own stat, while losing costs 1.0 vitality whichever stat the entry
    // names.
    EXPECT_EQ(battle.get_dict("win").get_dict("stats"), (Dict{{"speed", 1.0}}));
    EXPECT_EQ(battle.get_dict("loss").get_dict("stats"), (Dict{{"vitality", -1.0}}));
    EXPECT_EQ(battle.get("scale"), Value(1.0));
    // Only a true flag makes a duel.
    Array truthy = entry("比剑", "speed", 1);
    // Slot 4 now holds the integer 1 instead of a bool, and the choice is still built, just
    // without a battle.
    truthy.set(4, 1);
    EXPECT_FALSE(
        romance_choice_from_data(truthy, expansion_person()).get_dict("effects").has("battle"));
}

TEST(XunyuanStoryExpansion, RomanceRowOfOneRound) {
    Array entries = three_entries();
    entries.set(1, Array{"请教", "comprehension", "{actor}请教。", 1});  // 4 entries: dropped
    Dict row = romance_row(entries);
    // The person is still a woman, so actor and person now share a gender. The builder passes the
    // value through without comparing them; the table walk is what checks that rule.
    row.set("required_actor_gender", "女");
    Array short_row_person = expansion_person();
    short_row_person.pop_back();
    Dict short_row = romance_row(three_entries(), "romance_male_902");
    short_row.set("person", short_row_person);

    Array list;
    // The last argument supplies a story's follow-up. Returning an empty Dict means there is none,
    // which is why the template ends up with the start node alone.
    append_romance_stories(list, Array{short_row, Value(3), row},
                           [](std::string_view) { return Dict(); });
    ASSERT_EQ(list.size(), 1u);
    const Dict tpl = list.get_dict(0);
    EXPECT_EQ(tpl.get_dict("nodes").size(), 1u);
    EXPECT_EQ(expansion_labels(choices(tpl, "start")), (std::vector<std::string>{"静坐", "比剑"}));
    EXPECT_TRUE(tpl.get_bool("xunyuan_romance_story"));
    EXPECT_EQ(tpl.get_string("required_actor_gender"), "女");
    // Unlike a sect-world story, a romance has no sect term, so the list is three long.
    EXPECT_EQ(tpl.get("highlight_terms"), Value(Array{"溪边相逢", "顾青", "散修"}));
    EXPECT_FALSE(tpl.has("type_id"));

    Dict bare{{"person", expansion_person()}};
    const Dict defaults = romance_template(bare, Dict());
    EXPECT_EQ(defaults.get_string("id"), "romance_story");
    EXPECT_EQ(defaults.get_string("name"), "山路相逢");
    EXPECT_EQ(defaults.get_int("rarity"), 2);
    EXPECT_EQ(defaults.get_string("required_actor_gender"), "");
}

TEST(XunyuanStoryExpansion, RomanceRouteIntoTheFollowUp) {
    // No "transition" and no "deep_choices": the first forces the fallback for the bridge text,
    // the second keeps the story at two rounds.
    Dict followup{{"route_choice_index", 7},
                  {"text", "顾青说山后另有一处洞府。"},
                  {"choices", Array{entry("同去", "speed", 2), entry("告辞", "defense", 0)}}};
    const Dict tpl = romance_template(romance_row(three_entries()), followup);
    // keys() is compared as a vector, so the order of the nodes is pinned as well as their names.
    ASSERT_EQ(tpl.get_dict("nodes").keys(),
              (std::vector<std::string>{"start", "romance_followup"}));
    const Array start = choices(tpl, "start");
    ASSERT_EQ(start.size(), 3u);
    // Index 7 is clamped to the third choice, a duel: the route keeps it, so winning leads on.
    const Dict route = start.get_dict(2);
    EXPECT_EQ(route.get_string("next"), "romance_followup");
    EXPECT_EQ(route.get_string("text"), "比剑");
    EXPECT_TRUE(route.get_bool("requires_opposite_gender"));
    EXPECT_EQ(route.get_dict("effects").get_dict("battle").get_string("enemy_name"), "顾青");
    // A choice that leads on gives up its own result and reward grade and carries `next` and
    // `transition_text` in their place.
    EXPECT_FALSE(route.has("result_text"));
    EXPECT_FALSE(route.has("xunyuan_reward_grade_override"));
    // Without a transition of its own the bridge repeats the follow-up's situation.
    EXPECT_EQ(route.get_string("transition_text"), "{actor}比剑。顾青说山后另有一处洞府。");
    EXPECT_EQ(node(tpl, "romance_followup").get_string("text"), "顾青说山后另有一处洞府。");
    EXPECT_EQ(expansion_labels(choices(tpl, "romance_followup")),
              (std::vector<std::string>{"同去", "告辞"}));
    // The other start choices are untouched.
    EXPECT_EQ(start.get_dict(0).get("xunyuan_reward_grade_override"), Value(0));
    // Just the routed choice gets a `next`; the others still end the story with their own result.
    EXPECT_FALSE(start.get_dict(0).has("next"));
}

TEST(XunyuanStoryExpansion, RomanceThreeRounds) {
    Array entries = three_entries();
    entries.set(0, Array{"", "defense", "{actor}。", 0, false});  // a route without a label
    // Index 0 moves the route away from the duel to the unlabelled entry, so this one story covers
    // a non-duel route, a default label and an authored transition.
    Dict followup{{"route_choice_index", 0},
                  {"transition", "她说洞府里有光。"},
                  {"text", "洞府幽深。"},
                  {"choices", Array{entry("入洞", "speed", 1), Array{"", "speed", "", 0, false}}},
                  {"deep_text", "洞底有一口寒潭。"},
                  {"deep_choices", Array{entry("潜潭", "vitality", 2)}}};
    const Dict tpl = romance_template(romance_row(entries), followup);
    ASSERT_EQ(tpl.get_dict("nodes").keys(),
              (std::vector<std::string>{"start", "romance_followup", "romance_deep"}));
    const Dict first = choices(tpl, "start").get_dict(0);
    EXPECT_EQ(first.get_string("text"), "继续处理");
    // The bridge is "{actor}", the label, "。", then the transition. As a transition is given, the
    // follow-up's text "洞府幽深。" does not appear in it.
    EXPECT_EQ(first.get_string("transition_text"), "{actor}继续处理。她说洞府里有光。");
    EXPECT_EQ(first.get_dict("effects"), Dict());  // a free route has no effects
    // The last follow-up choice leads on by default; the bridge falls back to the deep text.
    const Dict second = choices(tpl, "romance_followup").get_dict(1);
    EXPECT_EQ(second.get_string("next"), "romance_deep");
    EXPECT_EQ(second.get_string("text"), "继续追查");
    EXPECT_EQ(second.get_string("transition_text"), "{actor}继续追查。洞底有一口寒潭。");
    EXPECT_TRUE(second.get_bool("requires_opposite_gender"));
    EXPECT_EQ(node(tpl, "romance_deep").get_string("text"), "洞底有一口寒潭。");
    EXPECT_EQ(expansion_labels(choices(tpl, "romance_deep")), (std::vector<std::string>{"潜潭"}));

    // No start choice to lead on: the story keeps one round.
    EXPECT_EQ(romance_template(romance_row(Array()), followup).get_dict("nodes").size(), 1u);
    // Deep choices without a follow-up choice to lead on: two rounds.
    Dict no_way_down = followup.duplicate(true);
    // The deep choices stay in the record; the deep node is left out because no choice would lead
    // to it.
    no_way_down.set("choices", Array());
    EXPECT_EQ(romance_template(romance_row(three_entries()), no_way_down).get_dict("nodes").size(),
              2u);
}

// The packaged tables as the build sees them.
TEST(XunyuanStoryExpansion, PackagedStoriesInTheCatalogue) {
    Array list;
    append_sect_world_story_expansion(list);
    // Taken before the romance rows are appended to the same list, so that a shortfall in one
    // table cannot be hidden by a surplus in the other.
    EXPECT_EQ(list.size(), 26u);
    append_romance_story_expansion(list);
    ASSERT_EQ(list.size(), 26u + 90u);

    const TemplateCatalog& catalog = enabled_templates();
    int romance = 0;
    for (const Value& v : list) {
        const Dict made = v.as_dict();
        const std::string id = made.get_string("id");
        const Dict* tpl = catalog.find(id);
        // A fatal check, since `tpl` is dereferenced next; the first id absent from the catalogue
        // ends the whole test.
        ASSERT_NE(tpl, nullptr) << id;
        EXPECT_EQ(tpl->get_dict("nodes").keys(), made.get_dict("nodes").keys()) << id;
        EXPECT_FALSE(tpl->get_dict("encounter").empty()) << id;
        // The sect-world stories leave the loop here. They carry neither the romance flag nor the
        // gender rule checked below.
        if (!tpl->get_bool("xunyuan_romance_story")) continue;
        ++romance;
        // Every choice of a romance story needs an actor of the other gender.
        const std::string gender = tpl->get_string("required_actor_gender");
        EXPECT_NE(gender, tpl->get_dict("encounter").get_string("gender")) << id;
        for (const auto& [node_id, n] : tpl->get_dict("nodes"))
            for (const Value& c : n.as_dict().get_array("choices"))
                EXPECT_TRUE(c.as_dict().get_bool("requires_opposite_gender"))
                    << id << " " << node_id;
        // As built, before the revision layers: each route opens with the actor and its label.
        for (const auto& [node_id, n] : made.get_dict("nodes"))
            for (const Value& c : n.as_dict().get_array("choices")) {
                const Dict choice = c.as_dict();
                // Choices that end the story have no bridge text to check.
                if (!choice.has("next")) continue;
                // rfind with position 0 can match at the very start alone, so a result of 0 means
                // "begins with this prefix".
                EXPECT_EQ(choice.get_string("transition_text")
                              .rfind("{actor}" + choice.get_string("text") + "。", 0),
                          0u)
                    << id;
                EXPECT_FALSE(made.get_dict("nodes")
                                 .get_dict(choice.get_string("next"))
                                 .get_string("text")
                                 .empty())
                    << id;
            }
    }
    // Counts by the flag in the finished catalogue, so a romance story that lost its flag in a
    // later layer shows up here.
    EXPECT_EQ(romance, 90);

    // romance_male_050: the third start choice is the duel leading into the follow-up.
    const Dict* m50 = catalog.find("romance_male_050");
    ASSERT_NE(m50, nullptr);
    const Dict third = choices(*m50, "start").get_dict(2);
    EXPECT_EQ(third.get_string("next"), "romance_followup");
    EXPECT_FALSE(third.get_dict("effects").get_dict("battle").empty());
    EXPECT_TRUE(m50->get_dict("nodes").has("romance_deep"));
}

}  // namespace
}  // namespace veltmar::xunyuan_catalog
