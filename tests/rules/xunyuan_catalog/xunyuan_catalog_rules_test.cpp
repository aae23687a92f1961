/*
 * Checks how the template catalogue is built, stored and loaded. The small tests run one rule on
 * hand-made templates. They rely on Dict and Array being shared handles, so a change made through
 * a template shows in the choice it was built from. The larger tests call build_templates, either
 * with options or with a runner that decides whether each step is carried out, or read
 * enabled_templates, which is built once and shared. Revision layers are registered for the whole
 * process, so the test that replaces them has to put the saved ones back.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/record_io.h"
#include "xunyuan_catalog/xunyuan_catalog_loading.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"
#include "xunyuan_catalog/xunyuan_choice_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {
namespace {

// Gives one free and two video choices. Templates order their choices by cost, so the free one is
// at index 0 and the video ones at 1 and 2, which the tests below rely on. Three choices also make
// each such template worth 4 loading units.
Dict legacy_template(const char* id) {
    return make_template(id, "祖师遗训", 6, "inheritance", Dict(), "{actor}。",
                         Array{stat_choice("静听", "comprehension", "。"),
                               stat_choice("观影悟道", "comprehension", "。", "ad"),
                               equipment_choice("契合", "。", "artifact", 0, 3, "ad")});
}

TEST(XunyuanCatalog, PaidLegacyChoices) {
    for (const char* id : {"red_founder_final_lesson", "parallel_guardian_tree_speaks"}) {
        Dict tpl = legacy_template(id);
        Array choices = tpl.get_dict("nodes").get_dict("start").get_array("choices");
        Dict free = choices.get_dict(0);
        // same() asks whether both are one object, not whether they are equal. A choice that needs
        // no change comes back as the very Dict passed in, without a copy.
        EXPECT_TRUE(paid_legacy_story_choice(tpl, free).same(free));
        for (int i : {1, 2}) {
            Dict video = choices.get_dict(i);
            Dict paid = paid_legacy_story_choice(tpl, video);
            EXPECT_FALSE(paid.same(video));
            EXPECT_EQ(paid.get_string("cost"), "high");
            EXPECT_FALSE(paid.has("ad"));
            EXPECT_FALSE(paid.has("xunyuan_premium_video_text"));
            EXPECT_TRUE(video.has("xunyuan_premium_video_text"));  // the original is untouched
            // Converting twice changes nothing: once the ad mark is gone, the choice is returned
            // as it is.
            EXPECT_TRUE(paid_legacy_story_choice(tpl, paid).same(paid));
            // The effects are copied along with the choice, so a later pass that edits the paid
            // choice cannot alter the video one.
            EXPECT_FALSE(paid.get_dict("effects").same(video.get_dict("effects")));
        }
    }
    // The same choices under an id outside the legacy list keep their video form, so it is the id
    // that decides and not the shape of the story.
    Dict other = legacy_template("red_other_lesson");
    Dict video = other.get_dict("nodes").get_dict("start").get_array("choices").get_dict(2);
    EXPECT_TRUE(paid_legacy_story_choice(other, video).same(video));
}

TEST(XunyuanCatalog, DuelSeedText) {
    Dict tpl{{"id", "blue_duel"}};
    EXPECT_EQ(battle_outcome_seed_text(tpl, Dict{{"text", "迎战"}}),
              "blue_duel|迎战|runtime_battle");
    // reward_seed_text takes the place of the label in the seed. A label can thus be reworded
    // without changing the seed, as long as this key holds the earlier text.
    EXPECT_EQ(battle_outcome_seed_text(tpl, Dict{{"text", "迎战"}, {"reward_seed_text", "拔剑"}}),
              "blue_duel|拔剑|runtime_battle");
}

TEST(XunyuanCatalog, DuelOutcomeRewardsSkipTheRouteWin) {
    Dict battle{{"enemy_name", "贺七"},
                {"win", Dict{{"stats", Dict{{"attack", 1.0}}}}},
                {"loss", Dict{{"stats", Dict{{"attack", -1.0}}}}}};
    // Each choice gets its own deep copy of the battle. With a shared one, paying the terminal
    // duel would also change the route's win, and battle could not serve below as the untouched
    // reference.
    Dict terminal = battle_choice("迎战", "刀光乍起。", battle.duplicate(true));
    terminal.set("reward_seed_text", "拔刀");
    Dict route = battle_choice("闯关", "闯过去。", battle.duplicate(true));
    // The next key is what makes this duel a route: winning leads on to another node, so only its
    // loss is paid.
    route.set("next", "gate");
    // Has neither win nor loss. Both are still offered to the callback, as empty outcomes.
    Dict no_loss = battle_choice("硬闯", "。", Dict{{"enemy_name", "x"}});
    Dict empty = battle_choice("空斗", "。", Dict());
    Dict plain = stat_choice("走开", "speed", "。");
    Dict tpl{{"id", "blue_duel"},
             {"nodes",
              Dict{{"start", Dict{{"choices", Array{terminal, route, no_loss, empty, plain}}}}}}};
    std::vector<std::string> calls;
    // The number 3 stands in the list to show that entries which are not templates are passed
    // over.
    apply_battle_outcome_rewards(Array{tpl, Value(3)}, [&calls](const Dict& t, const Dict& outcome,
                                                                bool won, std::string_view seed) {
        // Records the size of the outcome as it was before payment, so 1 means the written stats
        // were present and 0 that there was no such outcome.
        calls.push_back(std::string(seed) + (won ? " win " : " loss ") +
                        std::to_string(outcome.size()));
        return Dict{{"martial_exp", "tiny_exp"}, {"from", t.get_string("id")}};
    });
    // Win comes before loss, and choices keep their order in the node. The route has no win entry,
    // and neither the empty battle nor the plain stat choice appears at all.
    EXPECT_EQ(calls,
              (std::vector<std::string>{
                  "blue_duel|拔刀|runtime_battle win 1", "blue_duel|拔刀|runtime_battle loss 1",
                  "blue_duel|闯关|runtime_battle loss 1", "blue_duel|硬闯|runtime_battle win 0",
                  "blue_duel|硬闯|runtime_battle loss 0"}));
    const Dict paid = Dict{{"martial_exp", "tiny_exp"}, {"from", "blue_duel"}};
    // The callback's result replaces the outcome as a whole. The attack stat written there before
    // is gone because the callback did not return it.
    EXPECT_EQ(terminal.get_dict("effects").get_dict("battle").get_dict("win"), paid);
    EXPECT_EQ(route.get_dict("effects").get_dict("battle").get_dict("win"), battle.get_dict("win"));
    EXPECT_EQ(route.get_dict("effects").get_dict("battle").get_dict("loss"), paid);
    EXPECT_TRUE(empty.get_dict("effects").get_dict("battle").empty());
    EXPECT_EQ(plain.get_dict("effects"), (Dict{{"stats", Dict{{"speed", 1.0}}}}));
}

// Calls f with the template, the node id and the choice, for each choice in each node. The Dicts
// are handles into the catalogue, so the callbacks here only read them.
template <class F>
void each_choice(const Array& templates, F&& f) {
    for (const Value& t : templates)
        for (const auto& [node_id, node] : t.as_dict().get_dict("nodes"))
            for (const Value& c : node.as_dict().get_array("choices"))
                f(t.as_dict(), node_id, c.as_dict());
}

// Collects the win of every duel that leads on to another node. A missing win is kept as an empty
// value, so the lists of two builds stay aligned and a lost win shows up as a difference.
Array route_duel_wins(const Array& templates) {
    Array wins;
    each_choice(templates, [&wins](const Dict&, const std::string&, const Dict& choice) {
        const Dict battle = choice.get_dict("effects").get_dict("battle");
        if (choice.has("next") && !battle.empty())
            wins.push_back(battle.get("win", Value()).duplicate(true));
    });
    return wins;
}

// The built catalogue: duel rewards leave route wins alone, nothing is stamped without the
// attribute balance, and the legacy stories keep no video choice.
TEST(XunyuanCatalog, BuiltDuelRewardsStampsAndLegacyChoices) {
    const Array built = build_templates();
    const Array unbalanced = build_templates({.with_attribute_balance = false});
    // The build up to and with the duel rewards, without the layers after them.
    const std::set<std::string_view> later = {"attribute balance", "attribute amounts",
                                              "reward diversification"};
    // A step takes effect only if the runner calls run, so leaving out the call skips it. This
    // build stops short of the three named passes but still pays the duels.
    const Array paid =
        build_templates({}, [&later](std::string_view name, const std::function<void()>& run) {
            if (!later.count(name)) run();
        });
    EXPECT_EQ(Value(route_duel_wins(paid)), Value(route_duel_wins(unbalanced)));
    // Guards the comparison above. If the reward pass had done nothing at all, the route wins
    // would agree as well and prove nothing.
    EXPECT_NE(Value(paid), Value(unbalanced));
    // An empty build has no duels to count, so the lower bound applies only when templates were
    // produced.
    if (!built.empty()) {
        EXPECT_GT(route_duel_wins(paid).size(), 0u);
    }

    int stamped = 0;
    each_choice(unbalanced, [&stamped](const Dict&, const std::string&, const Dict& choice) {
        // Choices without a duel give an empty battle here, and asking that for win or loss gives
        // empty Dicts in turn, so they add nothing to the count.
        const Dict battle = choice.get_dict("effects").get_dict("battle");
        for (const char* key : {"win", "loss"})
            if (battle.get_dict(key).has("xunyuan_attribute_amount_version")) ++stamped;
    });
    EXPECT_EQ(stamped, 0);

    int legacy = 0;
    each_choice(built, [&legacy](const Dict& tpl, const std::string& node, const Dict& choice) {
        const std::string id = tpl.get_string("id");
        if (std::find(LEGACY_PAID_STORY_IDS.begin(), LEGACY_PAID_STORY_IDS.end(), id) ==
            LEGACY_PAID_STORY_IDS.end())
            return;
        // Counts the choices that got past the id filter. Without the lower bound after the loop,
        // a list of ids that matched nothing would pass unnoticed.
        ++legacy;
        EXPECT_FALSE(is_ad_choice(choice)) << id << "/" << node;
        EXPECT_FALSE(choice.has("xunyuan_premium_video_text")) << id << "/" << node;
    });
    if (!built.empty()) {
        EXPECT_GT(legacy, 0);
    }
}

TEST(XunyuanCatalog, BuiltOnceAndAlike) {
    const TemplateCatalog& first = enabled_templates();
    // Compares addresses: the second call must return the same object and not an equal rebuild.
    EXPECT_EQ(&first, &enabled_templates());
    // 140 base templates, their 140 twins, 36 non-human, 26 sect-world and 90 romance stories.
    EXPECT_EQ(first.size(), 432u);
    EXPECT_EQ(first[0].get_string("id"), "white_pill_furnace_fire");
    ASSERT_EQ(first.size(), 432u);
    // The blocks stand in the order of the sum above. Twin i is at 140 + i, the non-human stories
    // fill 280 to 315, the sect-world ones 316 to 341 and the romances 342 to 431. Adding a story
    // to one block shifts every index after it.
    for (size_t i = 0; i < 140; ++i)
        EXPECT_EQ(first[140 + i].get_string("parallel_source_id"), first[i].get_string("id")) << i;
    EXPECT_TRUE(first[280].get_string("id").starts_with("nh_"));
    EXPECT_TRUE(first[315].get_string("id").starts_with("nh_"));
    EXPECT_TRUE(first[342].get_string("id").starts_with("romance_male_"));
    EXPECT_TRUE(first[431].get_string("id").starts_with("romance_female_"));
    int64_t units = 0;
    for (const Dict& t : first) units += template_loading_units(t);
    EXPECT_EQ(first.loading_units(), units);

    // Two builds from the same tables are the same bytes.
    EXPECT_EQ(encode_cbor(Value(build_templates())), encode_cbor(Value(build_templates())));
}

TEST(XunyuanCatalog, CatalogueKeepsEnabledTemplatesInOrder) {
    Dict a = legacy_template("white_a");
    Dict b = legacy_template("white_b");
    b.set("enabled", false);
    Dict c = legacy_template("white_c");
    // Both the disabled template and the entry that is not a Dict are dropped, so white_c moves up
    // from position 2 to 1.
    TemplateCatalog catalog(Array{a, b, c, Value("not a template")});
    ASSERT_EQ(catalog.size(), 2u);
    EXPECT_EQ(catalog[0].get_string("id"), "white_a");
    EXPECT_EQ(catalog[1].get_string("id"), "white_c");
    EXPECT_EQ(catalog.find("white_c"), &catalog[1]);
    EXPECT_EQ(catalog.find("white_b"), nullptr);
    // A template counts one unit for itself and one for each choice, so two templates with three
    // choices give 8.
    EXPECT_EQ(catalog.loading_units(), 2 * (1 + 3));
    Dict copy = catalog.copy(0);
    EXPECT_EQ(copy, a);
    // Empties a list deep inside the copy. The catalogue still holds three choices afterwards,
    // which a shallow copy would not ensure.
    copy.get_dict("nodes").get_dict("start").get_array("choices").clear();
    EXPECT_EQ(catalog[0].get_dict("nodes").get_dict("start").get_array("choices").size(), 3u);
    // An index past the end gives an empty Dict instead of failing.
    EXPECT_TRUE(catalog.copy(9).empty());
}

TEST(XunyuanCatalog, RevisionLayersRunInOrderAndTheStorybookOnlyWhenAsked) {
    // The layers are global to the process and are restored at the end. The checks in between use
    // EXPECT, which carries on after a failure, while an ASSERT could leave the test before the
    // restore.
    const CatalogRevisionLayers saved = catalog_revision_layers();
    std::vector<std::string> calls;
    // The name is captured by value because the returned function outlives this call. calls is
    // captured by reference, so all layers write to one list.
    auto layer = [&calls](const char* name) {
        return [&calls, name](Array) { calls.push_back(name); };
    };
    CatalogRevisionLayers layers;
    layers.story_coherence = layer("coherence");
    layers.human_battle_stories = layer("human");
    layers.authored_revision = layer("authored");
    layers.equipment_copy = layer("equipment");
    layers.concise_revision = layer("concise");
    layers.storybook = layer("storybook");
    register_catalog_revision_layers(layers);
    build_templates();
    EXPECT_EQ(calls, (std::vector<std::string>{"coherence", "human", "authored", "equipment",
                                               "concise", "storybook"}));
    calls.clear();
    build_templates({.with_storybook = false});
    EXPECT_EQ(calls.size(), 5u);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "storybook"), 0);

    // Absent layers are skipped.
    register_catalog_revision_layers({});
    calls.clear();
    build_templates();
    EXPECT_TRUE(calls.empty());
    register_catalog_revision_layers(saved);
}

TEST(XunyuanCatalog, StepNamesFollowTheRunner) {
    std::vector<std::string> ran;
    build_templates({}, [&ran](std::string_view name, const std::function<void()>& run) {
        // The passes on each template repeat once per template: keep first runs only.
        if (std::find(ran.begin(), ran.end(), name) == ran.end()) ran.emplace_back(name);
        // The step still has to be carried out, since later steps work on what earlier ones
        // produced.
        run();
    });
    // The list may name steps that this build had no reason to run, so only those that ran are
    // kept before the order is compared. A step that ran without being listed makes the two lists
    // differ as well.
    const std::vector<std::string> names = build_step_names();
    std::vector<std::string> listed;
    for (const std::string& n : names)
        if (std::find(ran.begin(), ran.end(), n) != ran.end()) listed.push_back(n);
    EXPECT_EQ(listed, ran);
    const std::vector<std::string> without = build_step_names({.with_storybook = false});
    EXPECT_EQ(without.size() + 1, names.size());
    // Without the attribute balance the build ends after the female portraits.
    const std::vector<std::string> unbalanced = build_step_names({.with_attribute_balance = false});
    EXPECT_EQ(unbalanced.back(), "female portraits");
    EXPECT_NE(std::find(names.begin(), names.end(), "duel outcome rewards"), names.end());
}

TEST(XunyuanCatalog, LoadingWalkHandlesAtLeastOneTemplateAFrame) {
    Array built;
    for (int i = 0; i < 5; ++i)
        built.push_back(legacy_template(("white_" + std::to_string(i)).c_str()));
    TemplateCatalog catalog(built);
    std::vector<std::string> seen;
    int finished = 0;
    // The second warmer has neither function set. The walk has to check for that, because calling
    // an empty std::function throws.
    std::vector<CatalogWarmer> warmers = {
        {[&seen](const Dict& t) { seen.push_back(t.get_string("id")); },
         [&finished] { ++finished; }},
        {{}, {}}};
    // A fake clock: each reading moves the time on by 10, so the results do not depend on the
    // speed of the machine.
    int64_t now = 0;
    // Every template takes 10 us.
    auto clock = [](void* at) { return *static_cast<int64_t*>(at) += 10; };
    auto budget = [&](int64_t usec) { return platform::FrameBudget(usec, clock, &now); };
    CatalogWalk walk;
    platform::FrameBudget none = budget(0);
    EXPECT_FALSE(step_catalog_walk(catalog, walk, warmers, none));  // one template
    EXPECT_EQ(walk.index, 1u);
    EXPECT_EQ(walk.units_done, 4.0);
    // With 10 us a template, the time spent is 10, 20 and then 30, which passes 25 after the
    // third. The walk goes on from index 1 and so stops at 4.
    platform::FrameBudget some = budget(25);
    EXPECT_FALSE(step_catalog_walk(catalog, walk, warmers, some));
    EXPECT_EQ(walk.index, 4u);
    EXPECT_EQ(finished, 0);
    // walk carries the position from frame to frame, so only the fifth template is left. The
    // finish function runs now, once, and not at the end of the earlier frames.
    platform::FrameBudget ample = budget(1000);
    EXPECT_TRUE(step_catalog_walk(catalog, walk, warmers, ample));
    EXPECT_EQ(walk.units_done, static_cast<double>(catalog.loading_units()));
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.back(), "white_4");
    EXPECT_EQ(finished, 1);
}

// Holds over every template of the finished catalogue.
TEST(XunyuanCatalog, InvariantsOverEveryTemplate) {
    const TemplateCatalog& catalog = enabled_templates();
    std::set<std::string> ids;
    for (const Dict& tpl : catalog) {
        const std::string id = tpl.get_string("id");
        EXPECT_TRUE(ids.insert(id).second) << "repeated id " << id;
        const Dict nodes = tpl.get_dict("nodes");
        ASSERT_TRUE(nodes.has("start")) << id;
        // Recruit events are tested first because their rules hold whatever else the template
        // grants. The equipment rarities apply only to the rest.
        const bool recruits = parallel_template_has_effect(tpl, "recruit");
        if (recruits) {
            EXPECT_EQ(tpl.get_int("rarity"), 5) << id;
            EXPECT_TRUE(tpl.get_dict("encounter").empty()) << id;
        } else {
            for (const auto& [kind, rarity] : EQUIPMENT_EVENT_RARITY) {
                if (!parallel_template_has_effect(tpl, kind)) continue;
                EXPECT_EQ(tpl.get_int("rarity"), rarity) << id;
                EXPECT_EQ(tpl.get_string("equipment_kind"), kind) << id;
                // The first kind in table order that the template grants settles its rarity and
                // equipment_kind. Going on would test a template that grants two kinds against
                // both.
                break;
            }
        }
        const bool romance = tpl.get_bool("xunyuan_romance_story");
        for (const auto& [node_id, node] : nodes) {
            // Started afresh for each node: a label may return elsewhere in the story but not
            // among the choices shown together.
            std::set<std::string> labels;
            for (const Value& v : node.as_dict().get_array("choices")) {
                const Dict choice = v.as_dict();
                const std::string where = id + "/" + node_id + " " + choice.get_string("text");
                EXPECT_FALSE(choice.get_string("text").empty()) << where;
                EXPECT_TRUE(choice.has("effects")) << where;
                // Two recruit choices of one price class may share their fixed label.
                const bool recruit = choice.get_dict("effects").has("recruit");
                // insert stands on the left of the || so that it always runs and recruit labels
                // are recorded too. A later choice of another kind with the same text then still
                // fails.
                EXPECT_TRUE(labels.insert(choice.get_string("text")).second || recruit) << where;
                if (romance) {
                    EXPECT_TRUE(choice.get_bool("requires_opposite_gender")) << where;
                }
            }
        }
    }
}

}  // namespace
}  // namespace veltmar::xunyuan_catalog
