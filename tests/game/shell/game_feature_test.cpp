// The game side of the feature registry: what it refuses, and that the registered features
// open what their controls name.

#include <gtest/gtest.h>

#include "shell/game_feature.h"
#include "shell/standard_features.h"

namespace veltmar::shell {
namespace {

TEST(GameFeatureRegistry, TheStandardListRegistersCleanly) {
    const GameFeatureRegistry& registry = standard_game_features();
    // The message calls front() on the list, which is only valid when it holds an error; gtest
    // evaluates the streamed part only after the check fails, so a clean list never reaches it.
    EXPECT_TRUE(registry.errors().empty()) << registry.errors().front();
    for (const GameFeature* f : registry) {
        EXPECT_EQ(check_game_feature(*f), "") << f->name;
        // A game feature is tied to its rules side by name alone, so the same name must be found
        // in the standard rules registry.
        EXPECT_NE(standard_feature_registry().find(f->name), nullptr) << f->name;
    }
    // These are the ids that controls pass to be opened, not the names of features.
    for (const char* id :
         {"settings_dialog", "CaveWorld", "ForgePavilion", "AlchemyPavilion", "warehouse"})
        EXPECT_TRUE(feature_opens(id)) << id;
    EXPECT_FALSE(feature_opens("no_such_feature"));
}

TEST(GameFeatureRegistry, FaultyFeaturesAreRefused) {
    registry::FeatureRegistry rules;
    for (const char* name : {"one", "two", "three"}) {
        // Built once, on the first pass, and outlives the rules registry. The count already added
        // picks the slot: "one" takes 0, "two" 1, "three" 2, so a further name needs a larger
        // vector.
        static std::vector<registry::FeatureModule> modules(3);
        registry::FeatureModule& m = modules[rules.modules().size()];
        m.name = name;
        ASSERT_EQ(rules.add(m), "");
    }
    // Does nothing when called; the checks below need only an opener that is not null.
    auto opener = [](GameHost&, const Dict&) {};
    auto named = [](const char* name) {
        GameFeature f;
        f.name = name;
        return f;
    };
    struct Case {
        const char* what;
        GameFeature feature;
        // A part of the expected message, matched as a substring.
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"no name", GameFeature{}, "no name"});
    {
        // "one" has a rules module, so the fault planted here is what gets refused, not a missing
        // rules side.
        GameFeature f = named("one");
        f.opens = {{"Shop", nullptr}};
        cases.push_back({"an id without its opener", f, "'Shop' has no opener"});
    }
    {
        GameFeature f = named("one");
        f.opens = {{"Shop", opener}, {"Shop", opener}};
        cases.push_back({"an id twice", f, "'Shop' twice"});
    }
    {
        GameFeature f = named("one");
        f.notices = {{"ShopButton", nullptr}};
        cases.push_back({"a notice without its condition", f, "notice lacks"});
    }
    {
        GameFeature f = named("one");
        f.guide_targets = {{"shop_dialog", nullptr}};
        cases.push_back({"a guide target without its finder", f, "guide target lacks"});
    }
    {
        GameFeature f = named("one");
        f.preload_scenes = {{"商店", ""}};
        cases.push_back({"a preload without its path", f, "preload lacks"});
    }
    // Faultless but for its name, which was not added to the rules above.
    cases.push_back({"no rules side", named("four"), "no rules module"});
    for (const Case& c : cases) {
        // A fresh registry for each case, so no clash with an earlier one can supply the reason.
        GameFeatureRegistry r;
        const std::string reason = r.add(c.feature, rules);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        EXPECT_TRUE(r.features().empty()) << c.what;
    }

    // From here one registry is shared and order matters: "one" must be in first for the later
    // three to clash with it.
    GameFeatureRegistry r;
    GameFeature one = named("one");
    one.opens = {{"Shop", opener}};
    one.notices = {{"ShopButton", [](GameHost&) { return true; }}};
    GameFeature two = named("two");
    two.opens = {{"Shop", opener}};
    GameFeature three = named("three");
    // A different condition does not help: the clash is over the button's name.
    three.notices = {{"ShopButton", [](GameHost&) { return false; }}};
    EXPECT_EQ(r.add(one, rules), "");
    EXPECT_NE(r.add(one, rules).find("registered twice"), std::string::npos);
    EXPECT_NE(r.add(two, rules).find("opened elsewhere"), std::string::npos);
    EXPECT_NE(r.add(three, rules).find("belongs to one"), std::string::npos);
    // The refused additions leave the first owner's opener in place.
    EXPECT_TRUE(r.opens("Shop"));
    EXPECT_FALSE(r.opens("Forge"));
}

}  // namespace
}  // namespace veltmar::shell
