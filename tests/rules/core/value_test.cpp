#include <gtest/gtest.h>

#include "core/value.h"

using namespace veltmar;

TEST(Value, DictsAndArraysAreSharedHandles) {
    Dict person{{"name", "林青"}, {"age", 18}};
    Array roster{person};
    Dict same_person = roster.get_dict(0);
    same_person.set("age", 19);
    EXPECT_EQ(person.get_int("age"), 19);
    EXPECT_TRUE(same(Value(person), roster.get(0)));

    Dict copy = person.duplicate();
    copy.set("age", 30);
    EXPECT_EQ(person.get_int("age"), 19);
    EXPECT_FALSE(copy.same(person));
}

TEST(Value, ShallowDuplicateSharesNestedRecordsDeepDoesNot) {
    Dict inner{{"x", 1}};
    Dict outer{{"inner", inner}};
    Dict shallow = outer.duplicate(false);
    Dict deep = outer.duplicate(true);
    inner.set("x", 2);
    EXPECT_EQ(shallow.get_dict("inner").get_int("x"), 2);
    EXPECT_EQ(deep.get_dict("inner").get_int("x"), 1);
}

TEST(Value, EqualityIgnoresKeyOrderButKeepsTypes) {
    Dict a{{"a", 1}, {"b", 2.0}};
    Dict b{{"b", 2.0}, {"a", 1}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(b.keys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(Value(1) == Value(1.0));
    EXPECT_FALSE(Value(Dict{{"a", 1}}) == Value(Dict{{"a", 1.0}}));
}

TEST(Value, TypedGettersNeverThrow) {
    Dict d{{"i", 7}, {"r", -2.9}, {"s", "文"}, {"b", true}, {"arr", Array{1, 2}}};
    EXPECT_EQ(d.get_int("r"), -2);  // toward zero
    EXPECT_DOUBLE_EQ(d.get_float("i"), 7.0);
    EXPECT_EQ(d.get_int("s", 5), 5);
    EXPECT_EQ(d.get_string("i", "x"), "x");
    EXPECT_EQ(d.get_int("missing", 3), 3);
    EXPECT_TRUE(d.get_dict("arr").empty());
    EXPECT_EQ(d.get_array("arr").size(), 2u);
    EXPECT_TRUE(d.get_bool("b"));
    EXPECT_TRUE(Value(1).is_int());
    EXPECT_TRUE(Value(1.0).is_float());
}

TEST(Value, EraseKeepsOrderAndIndex) {
    Dict d;
    for (int i = 0; i < 300; ++i) d.set("k" + std::to_string(i), i);
    d.erase("k10");
    EXPECT_FALSE(d.has("k10"));
    EXPECT_EQ(d.get_int("k299"), 299);
    EXPECT_EQ(d.keys()[10], "k11");
    d.set("k10", 5);
    EXPECT_EQ(d.keys().back(), "k10");
}

// Small dicts are scanned, larger ones indexed: every size around the switch behaves alike.
TEST(Value, DictsOfEverySizeKeepFirstPlaceAndFindEveryKey) {
    for (int n : {0, 1, 7, 8, 9, 16, 17, 40, 129}) {
        SCOPED_TRACE(n);
        Dict d;
        for (int i = 0; i < n; ++i) d.set("key_" + std::to_string(i), i);
        for (int i = 0; i < n; i += 3) d["key_" + std::to_string(i)] = Value(-i);  // rewrites
        ASSERT_EQ(d.size(), static_cast<size_t>(n));
        Dict copy = d.duplicate();
        d.erase("key_1");
        d.set("late", true);
        for (int i = 0; i < n; ++i) {
            const std::string key = "key_" + std::to_string(i);
            EXPECT_EQ(copy.get_int(key, 999), i % 3 == 0 ? -i : i);
            if (i != 1) EXPECT_EQ(d.get_int(key, 999), i % 3 == 0 ? -i : i);
            if (i != 1) EXPECT_EQ(copy.keys()[static_cast<size_t>(i)], key);
        }
        EXPECT_FALSE(d.has("key_1"));
        EXPECT_FALSE(d.has("key_"));
        EXPECT_EQ(d.keys().back(), "late");
        EXPECT_EQ(copy.size(), static_cast<size_t>(n));
        if (n > 1) {
            copy.set("key_1", Value(1));  // present: the copy keeps its length and order
            EXPECT_EQ(copy.size(), static_cast<size_t>(n));
        }
        Dict reserved;
        reserved.reserve(static_cast<size_t>(n));
        for (const auto& [k, v] : copy) reserved.set(k, v);
        EXPECT_EQ(reserved, copy);
        EXPECT_EQ(reserved.keys(), copy.keys());
    }
}

TEST(Value, RecordsThatHoldThemselvesCompareCopyAndPrint) {
    Array loop{Value(1)};
    loop.push_back(Value(loop));
    Dict knot{{"name", "结"}};
    knot.set("self", Value(knot));
    Dict a{{"k", 1}}, b{{"k", 1}};
    a.set("other", Value(b));
    b.set("other", Value(a));  // two records holding each other

    EXPECT_TRUE(loop == loop) << "the same record";
    Array twin{Value(1)};
    twin.push_back(Value(twin));
    EXPECT_FALSE(loop == twin) << "beyond the cap only identity counts";
    EXPECT_FALSE(a == b);
    EXPECT_EQ(knot.get_dict("self").get_string("name"), "结");

    Array copy = loop.duplicate(true);
    EXPECT_FALSE(copy.same(loop));
    EXPECT_FALSE(copy[1].as_array().same(loop)) << "copied down to the cap";
    Value deepest(copy);
    int levels = 0;
    while (deepest.is_array() && !deepest.as_array().same(loop)) {
        deepest = deepest.as_array()[1];
        ++levels;
    }
    EXPECT_EQ(levels, VALUE_MAX_DEPTH + 1) << "the last level a shallow copy sharing the rest";
    Dict knot_copy = knot.duplicate(true);
    EXPECT_EQ(knot_copy.get_string("name"), "结");

    const std::string printed = Value(knot).debug_string();
    EXPECT_NE(printed.find("{...}"), std::string::npos);
    EXPECT_NE(Value(loop).debug_string().find("[...]"), std::string::npos);
    EXPECT_NE(Value(a).debug_string().find("{...}"), std::string::npos);
}
