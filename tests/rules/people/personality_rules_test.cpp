#include <gtest/gtest.h>

#include <set>

#include "people/personality_rules.h"

using namespace veltmar;
using namespace veltmar::people;

namespace {
Array ids(std::initializer_list<const char*> list) {
    Array out;
    for (const char* s : list) out.push_back(s);
    return out;
}
}  // namespace

TEST(Personality, TablesAndConflicts) {
    EXPECT_EQ(personality_traits().size(), 18u);
    EXPECT_EQ(compatible_personality_triples().size(), 199u);
    EXPECT_FALSE(personality_compatible(ids({"rash", "practical", "curious"})));
    EXPECT_FALSE(personality_compatible(ids({"peaceful", "kind", "martial"})));
    EXPECT_TRUE(personality_compatible(ids({"rash", "kind", "curious"})));
    for (const auto& group : personality_groups()) {
        for (const std::string& id : group) EXPECT_NE(personality_trait(id), nullptr) << id;
    }
}

TEST(Personality, ValidTriplesAreKept) {
    Dict person{{"registry_no", 3},
                {"name", "沈清玄"},
                {"personality_traits", ids({"brave", "loyal", "martial"})}};
    Array kept = ensure_personality(person);
    EXPECT_EQ(kept, ids({"brave", "loyal", "martial"}));
    EXPECT_EQ(person.get_int("personality_version"), 2);
    EXPECT_EQ(personality_names(person), "果敢 · 重义 · 尚武");
}

// A saved list is kept as it stands exactly when it is three ids, one of each group in
// order, none in conflict: every triple of the groups, and lists of other shapes.
TEST(Personality, OnlyWellFormedTriplesAreKeptAsTheyStand) {
    const auto& g = personality_groups();
    int kept_count = 0;
    for (const std::string& a : g[0]) {
        for (const std::string& b : g[1]) {
            for (const std::string& c : g[2]) {
                const Array saved{a, b, c};
                Dict p{{"registry_no", 4}, {"name", "x"}, {"personality_traits", saved}};
                const bool kept = ensure_personality(p) == saved;
                EXPECT_EQ(kept, personality_compatible(saved)) << a << b << c;
                kept_count += kept;
            }
        }
    }
    EXPECT_EQ(kept_count, static_cast<int>(compatible_personality_triples().size()));
    const std::vector<Array> malformed = {
        ids({"brave", "loyal"}),
        ids({"brave", "loyal", "martial", "curious"}),
        Array{Value("brave"), Value(3), Value("martial")},
        ids({"brave", "martial", "loyal"}),
        ids({"", "loyal", "martial"}),
    };
    for (const Array& saved : malformed) {
        Dict p{{"registry_no", 4}, {"name", "x"}, {"personality_traits", saved}};
        EXPECT_NE(ensure_personality(p), saved);
        EXPECT_EQ(p.get_int("personality_version"), 2);
    }
}

TEST(Personality, RepairKeepsTheMostPositionsAndIsStable) {
    Dict a{{"registry_no", 5},
           {"name", "林照雪"},
           {"personality_traits", ids({"rash", "practical", "curious"})}};
    Dict b = a.duplicate(true);
    Array fixed = ensure_personality(a);
    EXPECT_EQ(fixed, ensure_personality(b));
    ASSERT_EQ(fixed.size(), 3u);
    int same = (fixed.get_string(0) == "rash") + (fixed.get_string(1) == "practical") +
               (fixed.get_string(2) == "curious");
    EXPECT_EQ(same, 2);
    EXPECT_TRUE(personality_compatible(fixed));

    // Without saved traits: any compatible triple, the same for the same number and name.
    std::set<std::string> picks;
    for (int no = 1; no <= 40; ++no) {
        Dict p{{"registry_no", no}, {"name", "顾长风"}};
        Dict q = p.duplicate(true);
        Array t = ensure_personality(p);
        EXPECT_EQ(t, ensure_personality(q));
        EXPECT_TRUE(personality_compatible(t));
        picks.insert(t.get_string(0) + t.get_string(1) + t.get_string(2));
    }
    EXPECT_GT(picks.size(), 10u);

    Dict story{{"name", "谢昭雪"}};
    EXPECT_EQ(ensure_personality(story), ids({"cautious", "kind", "nostalgic"}));
    // Wrong group order is repaired too.
    Dict swapped{{"name", "x"}, {"personality_traits", ids({"kind", "brave", "martial"})}};
    EXPECT_NE(ensure_personality(swapped), ids({"kind", "brave", "martial"}));
}

TEST(Personality, TagsAndPreference) {
    Dict choice{{"text", "仔细查看后出手救人"},
                {"effects", Dict{{"battle", Dict{{"enemy_name", "妖修"}}}}},
                {"personality_tags", ids({"help"})}};
    EXPECT_EQ(personality_tags(choice), ids({"help", "investigate", "fight"}));
    Dict costly{{"text", "离开"}, {"lifespan_cost", true}};
    EXPECT_EQ(personality_tags(costly), ids({"avoid", "sacrifice"}));

    Dict person{{"personality_traits", ids({"cautious", "loyal", "martial"})}};
    Dict pref = personality_preference(person, ids({"fight", "risk"}));
    EXPECT_EQ(pref.get_float("score"), -1.0);
    EXPECT_EQ(pref.get_string("reason"), "尚武");

    Dict calm{{"personality_traits", ids({"peaceful", "frugal", "nostalgic"})}};
    Dict none = personality_preference(calm, ids({"fight"}));
    EXPECT_EQ(none.get_float("score"), -3.0);
    EXPECT_EQ(none.get_string("reason"), "权衡处境");
    // A tag listed twice counts twice.
    EXPECT_EQ(personality_preference(person, ids({"fight", "fight"})).get_float("score"), 4.0);
}
