/*
 * Checks how ensure_authored_multiround_story_context fills in the linking texts of a story of
 * several rounds: transition_text on a choice that leads on, and text on the node it leads to.
 * Small stories are built by story(), passed through the filler, and compared with two packaged
 * tables, one keyed by template id and one keyed by category with a "deep" entry for later rounds.
 * The two table walks pin the shape of those sentences, because the later tests glue them together
 * from parts. The filler works on the template in place, and the Dict getters hand out shared
 * storage, so the tests prepare and inspect a template through route_of() and get_dict().
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/utf8.h"
#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_multiround_context_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {
namespace {

// Two rounds: start -> second, and a third node reached from the second.
Dict story(const char* id, const char* category, bool third = false) {
    // In "start" the closing choice is at index 0 and the route at index 1, which is why the tests
    // read route_of(tpl, "start", 1). Neither node is given a "text", so whatever stands there
    // later came from the filler.
    Dict nodes{
        {"start", Dict{{"choices", Array{stat_choice("守住", "defense", "{actor}守住。"),
                                         route_choice("追下去", "second")}}}},
        {"second", Dict{{"choices", Array{stat_choice("收手", "defense", "{actor}收手。")}}}}};
    if (third) {
        // The getters reach into nodes itself, so this push_back changes the story being built.
        // The new route lands behind the stat choice, at index 1 of "second".
        nodes.get_dict("second").get_array("choices").push_back(route_choice("再探", "third"));
        nodes.set("third",
                  Dict{{"choices", Array{stat_choice("了结", "defense", "{actor}了结。")}}});
    }
    // The name is the same literal that named() puts in place of {name}; changing one without the
    // other breaks the generic comparisons.
    return make_multi_template(id, "古洞异响", 3, category, Dict(), "{actor}听见异响。", nodes);
}

// The returned Dict shares its storage with the template, so a set() on it edits the template.
// TextsAlreadyThereStay relies on this.
Dict route_of(const Dict& tpl, const char* node, size_t at) {
    return tpl.get_dict("nodes").get_dict(node).get_array("choices").get_dict(
        static_cast<int64_t>(at));
}

std::string node_text(const Dict& tpl, const char* node) {
    return tpl.get_dict("nodes").get_dict(node).get_string("text");
}

Dict generic() {
    return platform::packaged_data_table("data/xunyuan_multiround_generic.json").as_dict();
}

// Stands in for the filler's own name substitution when an expected sentence is built. The search
// restarts at the front after each replacement and still ends, because the inserted name does not
// contain the mark.
std::string named(std::string text) {
    const std::string mark = "{name}";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, mark.size(), "古洞异响");
    return text;
}

TEST(XunyuanMultiroundContext, AuthoredTableWalk) {
    const Dict table =
        platform::packaged_data_table("data/xunyuan_multiround_context.json").as_dict();
    // The ids are written out so that a lost, renamed or extra row in the packaged table fails the
    // comparison at the end.
    const std::set<std::string> want = {"green_small_secret_realm_crack",
                                        "green_herb_valley_poison_mist",
                                        "blue_secret_realm_crystal",
                                        "blue_broken_tower_jade",
                                        "purple_spirit_vein_fire_calamity",
                                        "purple_old_oath_in_record",
                                        "purple_old_enemy_soul_shadow",
                                        "gold_half_sect_seal",
                                        "red_heaven_gate_account",
                                        "red_founder_final_lesson",
                                        "blue_cave_map_keeper",
                                        "purple_demon_cultivator_borrows_array",
                                        "gold_mystic_mirror_fairy",
                                        "red_abandoned_thunder_envoy",
                                        "red_ancestral_soul_lamp_keeper"};
    std::set<std::string> got;
    for (const auto& [id, v] : table) {
        got.insert(id);
        const Dict pair = v.as_dict();
        // keys() is compared as a vector, so the order of the two keys is fixed along with their
        // names.
        EXPECT_EQ(pair.keys(), (std::vector<std::string>{"transition", "text"})) << id;
        const std::string transition = pair.get_string("transition");
        const std::string text = pair.get_string("text");
        // rfind with position 0 tests for a prefix. The sentence has to open with "后，" because the
        // filler sets it directly behind the actor and the choice's caption: "{actor}追下去" + "后，…".
        EXPECT_EQ(transition.rfind("后，", 0), 0u) << id;
        // The limits count characters, not bytes; a Chinese character takes three bytes in UTF-8,
        // so size() would give about three times as much. The leading "后，" counts as two of the
        // characters.
        EXPECT_GE(utf8_length(transition), 23u) << id;
        EXPECT_LE(utf8_length(transition), 33u) << id;
        EXPECT_GE(utf8_length(text), 31u) << id;
        EXPECT_LE(utf8_length(text), 38u) << id;
        // Authored sentences are used as they stand, without a name being filled in, so a brace
        // here would reach the finished story.
        EXPECT_EQ(text.find('{'), std::string::npos) << id;
        EXPECT_EQ(transition.find('{'), std::string::npos) << id;
    }
    EXPECT_EQ(got, want);
}

TEST(XunyuanMultiroundContext, GenericTableWalk) {
    const Dict table = generic();
    EXPECT_EQ(table.keys(), (std::vector<std::string>{"transitions", "situations"}));
    // One sentence per kind of affair, and "deep" for the rounds after the second node. The order
    // matters, since keys() is compared as a vector.
    const std::vector<std::string> keys = {"battle",      "calamity", "trade", "inheritance",
                                           "cultivation", "other",    "deep"};
    for (const char* group : {"transitions", "situations"}) {
        const Dict sentences = table.get_dict(group);
        EXPECT_EQ(sentences.keys(), keys) << group;
        for (const std::string& key : keys) {
            const std::string s = sentences.get_string(key);
            EXPECT_GE(utf8_length(s), 12u) << group << " " << key;
            // The full stop "。" is three bytes long in UTF-8, hence the last three bytes.
            EXPECT_EQ(s.substr(s.size() - 3), "。") << group << " " << key;
            // For a transition the filler writes "{actor}" and the caption in front itself, so a
            // second actor in the sentence would name the person twice.
            EXPECT_EQ(s.find("{actor}"), std::string::npos) << group << " " << key;
            // The full name of the affair stands where the sentence names it, and only there.
            const bool names = key == "inheritance" || key == "other" || key == "deep";
            EXPECT_EQ(s.find("{name}") != std::string::npos, names) << group << " " << key;
            // With the name filled in no brace may be left, which rules out any placeholder other
            // than {name}.
            EXPECT_EQ(named(s).find('{'), std::string::npos) << group << " " << key;
        }
    }
}

TEST(XunyuanMultiroundContext, OneNodeAndRecruitTemplatesAreLeftAlone) {
    Dict single = make_template("white_one", "独处", 1, "daily", Dict(), "{actor}。",
                                Array{stat_choice("坐", "defense", "{actor}坐。")});
    // A deep copy is needed because the filler edits in place; nodes shared between both would
    // change together and the comparison would prove nothing.
    const Dict before = single.duplicate(true);
    ensure_authored_multiround_story_context(single);
    EXPECT_EQ(single, before);

    // This story has a route from "start" that would otherwise receive a transition. A single
    // recruit choice in its second node is enough to leave the entire template unchanged.
    Dict recruit = story("blue_gate_story", "battle");
    recruit.get_dict("nodes").get_dict("second").get_array("choices").push_back(
        recruit_choice("", "{actor}引客入门。", "xunyuan_normal", 0, 2));
    const Dict untouched = recruit.duplicate(true);
    ensure_authored_multiround_story_context(recruit);
    EXPECT_EQ(recruit, untouched);
}

TEST(XunyuanMultiroundContext, AuthoredContextOnTheRouteFromStart) {
    Dict tpl = story("blue_cave_map_keeper", "artifact");
    const Dict authored = authored_multiround_context("blue_cave_map_keeper");
    // Without this stop, a missing authored row would turn the comparisons below into comparisons
    // with empty strings.
    ASSERT_FALSE(authored.empty());
    ensure_authored_multiround_story_context(tpl);
    const std::string transition = route_of(tpl, "start", 1).get_string("transition_text");
    EXPECT_EQ(transition.rfind("{actor}追下去后，", 0), 0u) << transition;
    // The authored sentence brings its own "后，", so it is joined straight onto the caption "追下去".
    EXPECT_EQ(transition, "{actor}追下去" + authored.get_string("transition"));
    EXPECT_EQ(node_text(tpl, "second"), authored.get_string("text"));
    // Terminal choices get nothing.
    EXPECT_FALSE(route_of(tpl, "start", 0).has("transition_text"));
}

TEST(XunyuanMultiroundContext, TextsAlreadyThereStay) {
    Dict tpl = story("blue_cave_map_keeper", "artifact", true);
    route_of(tpl, "start", 1).set("transition_text", "{actor}早有打算。");
    tpl.get_dict("nodes").get_dict("second").set("text", "洞中早有人来过。");
    // A node whose own opening is present but empty still gets its situation.
    tpl.get_dict("nodes").get_dict("third").set("entry", "");
    ensure_authored_multiround_story_context(tpl);
    EXPECT_EQ(route_of(tpl, "start", 1).get_string("transition_text"), "{actor}早有打算。");
    EXPECT_EQ(node_text(tpl, "second"), "洞中早有人来过。");
    EXPECT_EQ(node_text(tpl, "third"), named(generic().get_dict("situations").get_string("deep")));
}

TEST(XunyuanMultiroundContext, LaterRoundsGetTheDeepTextsEvenWithAnAuthoredContext) {
    Dict tpl = story("blue_cave_map_keeper", "artifact", true);
    ensure_authored_multiround_story_context(tpl);
    const Dict g = generic();
    // Generic sentences do not bring "后，" with them, so it is added between the caption "再探" and
    // the sentence, unlike in the authored case.
    EXPECT_EQ(route_of(tpl, "second", 1).get_string("transition_text"),
              "{actor}再探后，" + named(g.get_dict("transitions").get_string("deep")));
    EXPECT_EQ(node_text(tpl, "third"), named(g.get_dict("situations").get_string("deep")));
}

TEST(XunyuanMultiroundContext, GenericTextsByCategory) {
    // A twin of an authored story has an id of its own, so it reads the generic texts.
    const Dict g = generic();
    // Artifact and daily have no sentences of their own and share those under "other"; the other
    // five categories read the key of the same name.
    for (auto [category, key] :
         std::vector<std::pair<const char*, const char*>>{{"battle", "battle"},
                                                          {"calamity", "calamity"},
                                                          {"trade", "trade"},
                                                          {"inheritance", "inheritance"},
                                                          {"cultivation", "cultivation"},
                                                          {"artifact", "other"},
                                                          {"daily", "other"}}) {
        Dict tpl = story("parallel_stone_boat_guide", category);
        ensure_authored_multiround_story_context(tpl);
        EXPECT_EQ(route_of(tpl, "start", 1).get_string("transition_text"),
                  "{actor}追下去后，" + named(g.get_dict("transitions").get_string(key)))
            << category;
        EXPECT_EQ(node_text(tpl, "second"), named(g.get_dict("situations").get_string(key)))
            << category;
    }
    // Without a name the affair is "这桩机缘".
    Dict nameless = story("parallel_nameless", "daily");
    // The daily category reads the "other" sentence, one of those that hold {name}, so the
    // substitute for a missing name has a place to appear.
    nameless.erase("name");
    EXPECT_NE(story_route_situation(nameless, "", false).find("这桩机缘"), std::string::npos);
}

}  // namespace
}  // namespace veltmar::xunyuan_catalog
