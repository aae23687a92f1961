/*
 * Checks the record containers through their visible behaviour: handles to one container see each
 * other's writes, duplicates stand apart, and a key keeps its place until it is erased. Several
 * tests run the same steps on a container and on a reference, such as a std::vector or an
 * unwatched twin, and compare the two. Others follow the version and the watch counts, which must
 * move with changes and stay still for reads. Watch counts are looked up by slot number alone and
 * outlive a container, so tests take them before a step and compare differences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/record_io.h"
#include "core/value.h"
#include "core/value_parts.h"

using namespace veltmar;

namespace {
// The key table is bounded and program-wide: once a test floods it, later keys are owned
// by their entries. The watched-fill case needs its model's keys shared, so they go in
// before any test runs, whichever share of the tests this process runs.
const Dict SHARED_BEFORE_ANY_FLOOD{{"a", 1}, {"b", 2}};
}  // namespace

TEST(Value, DictsAndArraysAreSharedHandles) {
    Dict person{{"name", "林青"}, {"age", 18}};
    Array roster{person};
    // The getter hands back a handle to the stored record, not a copy, so the write below is seen
    // through person as well.
    Dict same_person = roster.get_dict(0);
    same_person.set("age", 19);
    EXPECT_EQ(person.get_int("age"), 19);
    EXPECT_TRUE(same(Value(person), roster.get(0)));

    // A duplicate is a new record: its age becomes 30 while person keeps 19.
    Dict copy = person.duplicate();
    copy.set("age", 30);
    EXPECT_EQ(person.get_int("age"), 19);
    EXPECT_FALSE(copy.same(person));
}

TEST(Value, ShallowDuplicateSharesNestedRecordsDeepDoesNot) {
    Dict inner{{"x", 1}};
    Dict outer{{"inner", inner}};
    // Both copies are taken before inner changes. The shallow one stores the same handle to inner
    // and so reads 2 afterwards; the deep one has its own inner record, still holding 1.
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
    // Numbers of different kinds are unequal even when their values match, and the next line asks
    // the same of numbers nested in dicts. Key order, by contrast, shows only through keys().
    EXPECT_FALSE(Value(1) == Value(1.0));
    EXPECT_FALSE(Value(Dict{{"a", 1}}) == Value(Dict{{"a", 1.0}}));
}

TEST(Value, TypedGettersNeverThrow) {
    Dict d{{"i", 7}, {"r", -2.9}, {"s", "文"}, {"b", true}, {"arr", Array{1, 2}}};
    EXPECT_EQ(d.get_int("r"), -2);  // toward zero
    EXPECT_DOUBLE_EQ(d.get_float("i"), 7.0);
    // A value of the wrong kind gives the caller's fallback: text is not parsed as a number, and
    // the integer 7 below is not turned into the text "7".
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
    // Later keys move down one place, so k11 lands at position 10. Lookup has to follow that
    // shift: k299 must still be found although its position changed.
    d.erase("k10");
    EXPECT_FALSE(d.has("k10"));
    EXPECT_EQ(d.get_int("k299"), 299);
    EXPECT_EQ(d.keys()[10], "k11");
    // A key that was erased and set again counts as new and goes last; it does not regain its old
    // place.
    d.set("k10", 5);
    EXPECT_EQ(d.keys().back(), "k10");
}

// Small dicts are scanned, larger ones indexed: every size around the switch behaves alike.
TEST(Value, DictsOfEverySizeKeepFirstPlaceAndFindEveryKey) {
    for (int n : {0, 1, 7, 8, 9, 16, 17, 40, 129}) {
        SCOPED_TRACE(n);
        Dict d;
        for (int i = 0; i < n; ++i) d.set("key_" + std::to_string(i), i);
        // Writing through the index operator to a present key must change only its value, not its
        // place. With n = 7 the values become 0, 1, 2, -3, 4, 5, -6.
        for (int i = 0; i < n; i += 3) d["key_" + std::to_string(i)] = Value(-i);  // rewrites
        ASSERT_EQ(d.size(), static_cast<size_t>(n));
        // Taken before the erase, so the copy must still hold key_1 and must not gain "late".
        Dict copy = d.duplicate();
        d.erase("key_1");
        d.set("late", true);
        for (int i = 0; i < n; ++i) {
            const std::string key = "key_" + std::to_string(i);
            EXPECT_EQ(copy.get_int(key, 999), i % 3 == 0 ? -i : i);
            if (i != 1) {
                EXPECT_EQ(d.get_int(key, 999), i % 3 == 0 ? -i : i);
            }
            if (i != 1) {
                EXPECT_EQ(copy.keys()[static_cast<size_t>(i)], key);
            }
        }
        EXPECT_FALSE(d.has("key_1"));
        // "key_" is the beginning of the numbered keys but was never set, so a lookup that
        // compared only a prefix would fail here.
        EXPECT_FALSE(d.has("key_"));
        EXPECT_EQ(d.keys().back(), "late");
        EXPECT_EQ(copy.size(), static_cast<size_t>(n));
        // For n of 0 or 1 there is no key_1, and setting it would add an entry instead of
        // rewriting one.
        if (n > 1) {
            copy.set("key_1", Value(1));  // present: the copy keeps its length and order
            EXPECT_EQ(copy.size(), static_cast<size_t>(n));
        }
        Dict reserved;
        reserved.reserve(static_cast<size_t>(n));
        // Making room ahead must not show in the result: filling the reserved dict in the copy's
        // order gives equal contents and the same key order.
        for (const auto& [k, v] : copy) reserved.set(k, v);
        EXPECT_EQ(reserved, copy);
        EXPECT_EQ(reserved.keys(), copy.keys());
    }
}

// A dict made like a model holds what setting the model's keys in turn gives: the same keys,
// order, values and change count, every key found and no other, and it grows and erases
// alike after. Models small and indexed, with a key of their own, and given fewer values.
TEST(Value, DictsMadeLikeAModelMatchKeysSetInTurn) {
    const std::string own_key(200, 'k');  // too long to share: the model's entry holds it
    struct Case {
        const char* name;
        int keys;
        bool own;
        // May differ from the model's key count. Values pair with keys from the front, and the
        // shorter side decides: 12 keys with 5 values give gain_0 to gain_4, and 2 keys with 3
        // values drop the third value.
        size_t values;
    };
    const Case cases[] = {{"empty", 0, false, 0},           {"two", 2, false, 2},
                          {"eight", 8, false, 8},           {"indexed", 12, false, 12},
                          {"a key of its own", 3, true, 4}, {"fewer values", 12, false, 5},
                          {"more values", 2, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dict model;
        for (int i = 0; i < c.keys; ++i) model.set("gain_" + std::to_string(i), i);
        if (c.own) model.set(own_key, 1);
        std::vector<Value> values;
        for (size_t i = 0; i < c.values; ++i) values.emplace_back(static_cast<int64_t>(i * 7));
        DictSlab slab;
        const Dict made = slab.make_like(model, values.data(), values.size());
        // The reference is built by plain set calls on the same keys and values, so it defines
        // what make_like must produce, the version included.
        Dict set = slab.make(c.values);
        const std::vector<std::string> keys = model.keys();
        for (size_t i = 0; i < c.values && i < keys.size(); ++i) set.set(keys[i], values[i]);
        EXPECT_EQ(made, set);
        EXPECT_EQ(made.keys(), set.keys());
        EXPECT_EQ(made.version(), set.version());
        for (const std::string& key : keys) EXPECT_EQ(made.has(key), set.has(key)) << key;
        EXPECT_FALSE(made.has("gain_"));
        // The loop variable is a handle, so these changes reach made and set themselves. After
        // them, the comparisons below show whether a dict made from a model still appends, erases
        // and rewrites like one built key by key.
        for (Dict d : {made, set}) {
            d.set("late", true);
            if (!keys.empty()) d.erase(keys.front());
            d.set("gain_1", Value(-1));
        }
        EXPECT_EQ(made, set);
        EXPECT_EQ(made.keys(), set.keys());
        EXPECT_EQ(made.version(), set.version());
    }
}

// Keys are shared texts up to a bounded count and length; keys past either bound (a flood
// of distinct names, as a forged file may hold) are held by their entries. Both kinds
// behave alike in dicts small and large, in copies, and when let go on other threads.
TEST(Value, KeysOfEveryKindAndCountBehaveAlike) {
    Dict flood;
    // The flood comes first, so that names first seen after it can fall past the table's bound.
    // The dict is read again at the end, to show that its own keys survived everything in between.
    for (int i = 0; i < 40000; ++i) flood.set("flood_" + std::to_string(i), i);
    const std::string long_key(100, 'k');
    // The two long keys agree in their first 100 characters, so telling them apart takes the whole
    // text or its length. The empty text is a key like the others.
    const std::vector<std::string> keys = {
        "name", "", "flood_39999", long_key, "past_the_flood", long_key + "2", "姓名"};
    // The padding goes in ahead of the keys, so the same seven keys are tried in dicts of 7, 10
    // and 47 entries.
    for (size_t room : {size_t{0}, size_t{3}, size_t{40}}) {
        SCOPED_TRACE(room);
        Dict d;
        for (size_t i = 0; i < room; ++i) d.set("pad_" + std::to_string(i), Value());
        for (size_t i = 0; i < keys.size(); ++i) d.set(keys[i], static_cast<int64_t>(i));
        Dict copy = d.duplicate();
        // Erasing from d must leave the copy alone. In d the keys after it move down one place,
        // which is why long_key is expected at room + 3 in the copy but at room + 2 in d.
        ASSERT_TRUE(d.erase(keys[2]));
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(copy.get_int(keys[i], -1), static_cast<int64_t>(i));
            EXPECT_EQ(d.get_int(keys[i], -1), i == 2 ? -1 : static_cast<int64_t>(i));
        }
        EXPECT_EQ(copy.keys()[room + 3], long_key);
        EXPECT_EQ(d.keys()[room + 2], long_key);
        EXPECT_FALSE(copy == d);
        // The key returns at the end of d, in a different place than in the copy, and the two are
        // equal again because order does not count.
        d.set(keys[2], int64_t{2});
        EXPECT_EQ(copy, d);
        // The copy is moved into the thread, so its record is let go there and not here. The keys
        // d holds must outlive that, which the lookup after the join checks.
        std::thread([gone = std::move(copy), &long_key]() mutable {
            std::string all;
            for (const auto& [k, v] : gone) all += k;
            EXPECT_NE(all.find(long_key + "2"), std::string::npos);
            gone = Dict();
        }).join();
        EXPECT_EQ(d.get_int("past_the_flood"), 4);
        d.clear();
        EXPECT_FALSE(d.has(long_key));
    }
    EXPECT_EQ(flood.get_int("flood_12345"), 12345);
}

// An array holds its items in its own block, grows out of it, and reorders them in place:
// every change gives what a plain list gives, whether the array was made empty, from a
// list, or read from a record (room for exactly its items, carved with its neighbours), and
// a copy let go on another thread keeps the rest intact.
TEST(Value, ArrayChangesMatchAPlainList) {
    using List = std::vector<Value>;
    const std::string long_text = "突破至筑基期，闭关三月";  // past a string's own room
    // One step in two forms: what is done to the Array, and the same effect spelled out on a
    // std::vector. The list form states the expected result, including cases where the step must
    // do nothing.
    struct Change {
        const char* name;
        std::function<void(Array&)> array;
        std::function<void(List&)> list;
    };
    const auto at = [](List& l, size_t i) { return l.begin() + static_cast<std::ptrdiff_t>(i); };
    // The steps run in this order on one array, each starting from what the last one left, so
    // moving one changes what later ones test. From an empty start, the first four give dict,
    // array, text, 8; erasing the second leaves dict, text, 8; erasing the value 8 and popping
    // both ends leaves nothing, so "append itself" then runs on an empty array.
    const std::vector<Change> changes = {
        {"push text", [&](Array& a) { a.push_back(long_text); },
         [&](List& l) { l.push_back(long_text); }},
        {"insert first",
         [](Array& a) {
             a.insert(0, Dict{{"k", 1}});
         },
         [&](List& l) {
             l.insert(l.begin(), Dict{{"k", 1}});
         }},
        {"insert midway", [](Array& a) { a.insert(a.size() / 2, Array{7}); },
         [&](List& l) { l.insert(at(l, l.size() / 2), Array{7}); }},
        {"insert past the end", [](Array& a) { a.insert(a.size() + 5, 8); },
         [](List& l) { l.push_back(8); }},
        {"erase the second", [](Array& a) { a.erase_at(1); },
         [&](List& l) {
             if (l.size() > 1) l.erase(at(l, 1));
         }},
        {"erase out of range", [](Array& a) { a.erase_at(999); }, [](List&) {}},
        {"erase a value", [](Array& a) { a.erase(Value(8)); },
         [](List& l) {
             // Only the first equal item goes, and a missing value leaves the list as it was.
             auto it = std::find(l.begin(), l.end(), Value(8));
             if (it != l.end()) l.erase(it);
         }},
        {"pop front", [](Array& a) { a.pop_front(); },
         [](List& l) {
             if (!l.empty()) l.erase(l.begin());
         }},
        {"pop back", [](Array& a) { a.pop_back(); },
         [](List& l) {
             if (!l.empty()) l.pop_back();
         }},
        {"append itself", [](Array& a) { a.append_array(a); },
         [](List& l) {
             // The list is copied first because a vector may not insert a range of its own
             // elements. The Array gets itself as the argument and must add only the items it held
             // at the start, doubling once.
             const List copy = l;
             l.insert(l.end(), copy.begin(), copy.end());
         }},
        {"append another",
         [&](Array& a) {
             a.append_array(Array{long_text, 3.5});
         },
         [&](List& l) {
             l.push_back(long_text);
             l.push_back(3.5);
         }},
        {"grow", [](Array& a) { a.resize(a.size() + 3); }, [](List& l) { l.resize(l.size() + 3); }},
        {"set the last", [](Array& a) { a.set(-1, "末"); },
         [](List& l) {
             if (!l.empty()) l.back() = "末";
         }},
        {"reverse", [](Array& a) { a.reverse(); },
         [](List& l) { std::reverse(l.begin(), l.end()); }},
        {"sort by kind",
         [](Array& a) {
             a.sort_custom([](const Value& x, const Value& y) { return x.type() < y.type(); });
         },
         [](List& l) {
             // Many items share a kind, so the order among equals shows. Comparing with a stable
             // sort requires sort_custom to keep equal items in their earlier order.
             std::stable_sort(l.begin(), l.end(),
                              [](const Value& x, const Value& y) { return x.type() < y.type(); });
         }},
        {"shrink", [](Array& a) { a.resize(2); },
         [](List& l) { l.resize(std::min<size_t>(2, l.size())); }},
        {"clear", [](Array& a) { a.clear(); }, [](List& l) { l.clear(); }},
        {"pop on empty", [](Array& a) { a.pop_back(); }, [](List&) {}},
        {"push after clearing", [&](Array& a) { a.push_back(long_text); },
         [&](List& l) { l.push_back(long_text); }},
    };
    const List start = {1, long_text, Dict{{"name", long_text}}, Array{1, "二"}, 2.0};
    struct Start {
        const char* name;
        std::function<Array()> make;
    };
    const std::vector<Start> starts = {
        {"made empty", [] { return Array(); }},
        {"made from a list",
         [&] {
             return Array{start[0], start[1], start[2], start[3], start[4]};
         }},
        {"read from a record",
         [&] {
             // The array is encoded between two neighbours and picked out of the decoded record.
             // The outer record is a temporary, so the returned handle must keep its items alive
             // alone. Its nested records are new ones, equal to those in start by content and not
             // by identity.
             Array a{start[0], start[1], start[2], start[3], start[4]};
             Array record{Array{0}, a, Array{long_text}};
             return decode_cbor(encode_cbor(record)).value.as_array().get_array(1);
         }},
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(s.name);
        Array a = s.make();
        // The list begins with the same items as the array: none for the empty start, the five of
        // start for the others.
        List l = a.empty() ? List{} : start;
        for (const Change& c : changes) {
            SCOPED_TRACE(c.name);
            // A deep copy taken before the step, so that it shares no nested record with the array
            // under test.
            const Array before = a.duplicate(true);
            c.array(a);
            c.list(l);
            ASSERT_EQ(a.size(), l.size());
            // Indexing through a const reference picks the reading operator; the mutable one would
            // count as a change to the array.
            const Array& read = a;
            for (size_t i = 0; i < l.size(); ++i) EXPECT_EQ(read[i], l[i]) << i;
            EXPECT_EQ(List(read.begin(), read.end()), l);
            // The capture is another handle to the snapshot, made on this thread and dropped on
            // the other, and the array must stay intact for the next step.
            std::thread([gone = before]() mutable { gone = Array(); }).join();
        }
    }
}

TEST(Value, RecordsThatHoldThemselvesCompareCopyAndPrint) {
    Array loop{Value(1)};
    // The array now holds a handle to itself: loop is [1, loop], without end. Walks over nested
    // records therefore need a depth limit, or they would never return.
    loop.push_back(Value(loop));
    Dict knot{{"name", "结"}};
    knot.set("self", Value(knot));
    Dict a{{"k", 1}}, b{{"k", 1}};
    a.set("other", Value(b));
    b.set("other", Value(a));  // two records holding each other

    EXPECT_TRUE(loop == loop) << "the same record";
    // Same shape as loop but a separate record. Comparing them descends through equal pairs until
    // the cap, and there they count as equal only if they are the same record, which they are not.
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
    // Steps down through the second item until it reaches the original loop. Each array passed on
    // the way is a fresh copy, so levels counts how many the deep copy made before it went back to
    // sharing.
    while (deepest.is_array() && !deepest.as_array().same(loop)) {
        deepest = deepest.as_array()[1];
        ++levels;
    }
    EXPECT_EQ(levels, VALUE_MAX_DEPTH + 1) << "the last level a shallow copy sharing the rest";
    Dict knot_copy = knot.duplicate(true);
    EXPECT_EQ(knot_copy.get_string("name"), "结");

    // Printing has to end as well: past its limit it writes a marker in place of the contents,
    // {...} for a dict and [...] for an array.
    const std::string printed = Value(knot).debug_string();
    EXPECT_NE(printed.find("{...}"), std::string::npos);
    EXPECT_NE(Value(loop).debug_string().find("[...]"), std::string::npos);
    EXPECT_NE(Value(a).debug_string().find("{...}"), std::string::npos);
}

// Every way of changing a record, through any handle, moves its version; reads through a
// const handle do not. The autosave trusts an unmoved version to mean unchanged contents.
TEST(Value, EveryChangeMovesTheVersionReadsDoNot) {
    using ArrayChange = std::function<void(Array&)>;
    const std::vector<std::pair<const char*, ArrayChange>> array_changes = {
        {"index write", [](Array& a) { a[0] = Value(9); }},
        {"set", [](Array& a) { a.set(1, Value(9)); }},
        {"push_back", [](Array& a) { a.push_back(Value(9)); }},
        {"append", [](Array& a) { a.append(Value(9)); }},
        {"append_array", [](Array& a) { a.append_array(Array{1}); }},
        {"insert", [](Array& a) { a.insert(0, Value(9)); }},
        {"erase_at", [](Array& a) { a.erase_at(0); }},
        {"erase", [](Array& a) { a.erase(Value(2)); }},
        {"pop_back", [](Array& a) { a.pop_back(); }},
        {"pop_front", [](Array& a) { a.pop_front(); }},
        {"clear", [](Array& a) { a.clear(); }},
        {"resize", [](Array& a) { a.resize(1); }},
        {"reverse", [](Array& a) { a.reverse(); }},
        {"sort", [](Array& a) { a.sort_custom([](const Value&, const Value&) { return false; }); }},
        {"front", [](Array& a) { a.front() = Value(9); }},
        {"back", [](Array& a) { a.back() = Value(9); }},
        {"iterator write", [](Array& a) { *a.begin() = Value(9); }},
    };
    // The change goes through one handle and the version is read through another, so the version
    // must belong to the record and not to the handle. The sort's comparison answers false for
    // each pair and so moves nothing, yet it still has to count.
    for (const auto& [name, change] : array_changes) {
        Array a{1, 2, 3};
        Array handle = a;
        const uint64_t before = a.version();
        change(handle);
        EXPECT_NE(a.version(), before) << name;
    }
    using DictChange = std::function<void(Dict&)>;
    const std::vector<std::pair<const char*, DictChange>> dict_changes = {
        {"set", [](Dict& d) { d.set("a", Value(9)); }},
        {"set new", [](Dict& d) { d.set("z", Value(9)); }},
        {"index write", [](Dict& d) { d["a"] = Value(9); }},
        {"find write", [](Dict& d) { *d.find("a") = Value(9); }},
        {"known write", [](Dict& d) { d.at_known("a", d.find("a")) = Value(9); }},
        {"erase", [](Dict& d) { d.erase("a"); }},
        {"clear", [](Dict& d) { d.clear(); }},
        {"merge",
         [](Dict& d) {
             d.merge(Dict{{"y", 1}});
         }},
    };
    for (const auto& [name, change] : dict_changes) {
        // Small and indexed dicts alike.
        for (int extra : {0, 20}) {
            // The same key is changed in a dict of 1 entry and in one of 21, since the two sizes
            // are looked up in different ways.
            Dict d{{"a", 1}};
            for (int i = 0; i < extra; ++i) d.set("k" + std::to_string(i), i);
            Dict handle = d;
            const uint64_t before = d.version();
            change(handle);
            EXPECT_NE(d.version(), before) << name << " with " << extra << " more keys";
        }
    }

    Dict d{{"a", 1}, {"list", Value(Array{1, 2})}};
    const Array list = d.get_array("list");
    const uint64_t dict_before = d.version(), list_before = list.version();
    // Reads go through a const reference because the mutable find and index operator hand out an
    // entry that can be written directly, and so count as changes themselves.
    const Dict& reader = d;
    EXPECT_EQ(reader.get_int("a"), 1);
    EXPECT_NE(reader.find("a"), nullptr);
    EXPECT_TRUE(reader.has("list"));
    for (const auto& [k, v] : reader) EXPECT_FALSE(k.empty());
    for (const Value& v : list) EXPECT_TRUE(v.is_int());
    EXPECT_EQ(list[1].as_int(), 2);
    EXPECT_EQ(d.duplicate(true), d);
    EXPECT_EQ(d.version(), dict_before);
    EXPECT_EQ(list.version(), list_before);
    // The outer dict only holds a handle to the list, and that handle did not change. Whoever
    // relies on versions to spot changes must therefore check the nested records too, not just the
    // outermost one.
    d.get_array("list").push_back(Value(3));
    EXPECT_EQ(d.version(), dict_before) << "a nested change moves the nested record's version";
    EXPECT_NE(list.version(), list_before);
}

// A watched container counts each change once more at its watcher's slot, and its version
// moves exactly as an unwatched twin's does under the same steps (reads and room made ahead
// move neither). A cache that skips reading a watched part relies on both.
TEST(Value, WatchedChangesCountAtTheWatchersSlot) {
    constexpr uint32_t SLOT = 4321;
    using ArrayStep = std::function<void(Array&)>;
    // Some steps may change nothing, such as erasing an absent value or setting out of range. The
    // test does not say how far each should move the version, only that watched and unwatched
    // arrays agree.
    const std::vector<std::pair<const char*, ArrayStep>> array_steps = {
        {"index write", [](Array& a) { a[0] = Value(9); }},
        {"set", [](Array& a) { a.set(1, Value(9)); }},
        {"set out of range", [](Array& a) { a.set(7, Value(9)); }},
        {"push_back", [](Array& a) { a.push_back(Value(9)); }},
        {"append_array", [](Array& a) { a.append_array(a); }},
        {"insert", [](Array& a) { a.insert(0, Value(9)); }},
        {"erase_at", [](Array& a) { a.erase_at(0); }},
        {"erase", [](Array& a) { a.erase(Value(2)); }},
        {"erase absent", [](Array& a) { a.erase(Value(7)); }},
        {"pop_back", [](Array& a) { a.pop_back(); }},
        {"pop_front", [](Array& a) { a.pop_front(); }},
        {"clear", [](Array& a) { a.clear(); }},
        {"resize", [](Array& a) { a.resize(5); }},
        {"reverse", [](Array& a) { a.reverse(); }},
        {"sort", [](Array& a) { a.sort_custom([](const Value&, const Value&) { return false; }); }},
        {"front", [](Array& a) { a.front() = Value(9); }},
        {"back", [](Array& a) { a.back(); }},
        {"iterators", [](Array& a) { std::fill(a.begin(), a.end(), Value(9)); }},
        {"reserve", [](Array& a) { a.reserve(100); }},
        {"reads", [](Array& a) { EXPECT_EQ(std::as_const(a)[0].as_int() + a.get_int(1), 3); }},
        {"duplicate changed", [](Array& a) { a.duplicate().push_back(Value(9)); }},
    };
    for (const auto& [name, step] : array_steps) {
        Array watched{1, 2, 3}, twin{1, 2, 3};
        const Array reader = watched;
        // The mark is set through a const handle and belongs to the record, so it also holds for
        // the handle made afterwards and for changes made through it.
        reader.watch(SLOT);
        Array handle = watched;
        // The starting numbers are read after marking, so only the step itself is measured.
        const uint64_t version = watched.version(), twin_version = twin.version();
        const uint64_t count = watch_count(SLOT);
        step(handle);
        step(twin);
        EXPECT_EQ(watched.version() - version, twin.version() - twin_version) << name;
        // The twin runs the same step but is unwatched, so the slot may move only for the watched
        // array. This also shows that a duplicate does not inherit the mark: a push on the copy
        // must not count here.
        EXPECT_EQ(watch_count(SLOT) - count, twin.version() - twin_version) << name;
        EXPECT_EQ(watched.watcher(), SLOT) << name;
    }
    using DictStep = std::function<void(Dict&)>;
    const std::vector<std::pair<const char*, DictStep>> dict_steps = {
        {"set", [](Dict& d) { d.set("a", Value(9)); }},
        {"set new", [](Dict& d) { d.set("z", Value(9)); }},
        {"index", [](Dict& d) { d["a"]; }},
        {"find", [](Dict& d) { d.find("a"); }},
        {"known write", [](Dict& d) { d.at_known("a", d.find("a")) = Value(9); }},
        {"erase", [](Dict& d) { d.erase("a"); }},
        {"erase absent", [](Dict& d) { d.erase("q"); }},
        {"clear", [](Dict& d) { d.clear(); }},
        {"merge",
         [](Dict& d) {
             d.merge(Dict{{"y", 1}, {"a", 2}}, true);
         }},
        {"reserve", [](Dict& d) { d.reserve(100); }},
        {"reads",
         [](Dict& d) {
             // A const view again, since the mutable find is a counted step of its own in this
             // table.
             const Dict& r = d;
             EXPECT_TRUE(r.has("a") && r.find("a") && r.get_int("a") == 1);
         }},
        {"duplicate changed", [](Dict& d) { d.duplicate(true).set("a", Value(9)); }},
    };
    for (const auto& [name, step] : dict_steps)
        for (int extra : {0, 20}) {  // scanned and indexed
            Dict watched{{"a", 1}}, twin{{"a", 1}};
            // Both dicts are filled by the same calls, so they hold the same keys in the same
            // order and differ only in the mark.
            for (int i = 0; i < extra; ++i) {
                watched.set("k" + std::to_string(i), i);
                twin.set("k" + std::to_string(i), i);
            }
            std::as_const(watched).watch(SLOT);
            Dict handle = watched;
            const uint64_t version = watched.version(), twin_version = twin.version();
            const uint64_t count = watch_count(SLOT);
            step(handle);
            step(twin);
            EXPECT_EQ(watched.version() - version, twin.version() - twin_version) << name << extra;
            EXPECT_EQ(watch_count(SLOT) - count, twin.version() - twin_version) << name << extra;
        }

    // A dict a reader filled against a watched model of its kind: unwatched until marked,
    // then counting like any other.
    Dict model{{"a", 1}, {"b", 2}};
    model.watch(SLOT);
    Dict filled;
    {
        // The inner block ends the filler's life before filled is examined.
        DictFill fill(filled, {&model});
        fill.entry("a") = Value(1);
        fill.entry("b") = Value(2);
        EXPECT_EQ(fill.finish(), 0);
    }
    // The model lends its keys but not its watcher, so the first write to filled must leave the
    // model's slot alone. The version must also match that of a dict made directly with the same
    // two entries.
    EXPECT_EQ(filled.watcher(), 0u);
    EXPECT_EQ(filled.version(), (Dict{{"a", 1}, {"b", 2}}).version());
    const uint64_t model_count = watch_count(SLOT);
    filled.set("a", 5);
    EXPECT_EQ(watch_count(SLOT), model_count);
    filled.watch(SLOT + 1);
    const uint64_t filled_count = watch_count(SLOT + 1);
    filled.set("a", 6);
    EXPECT_EQ(watch_count(SLOT + 1), filled_count + 1);

    // Marked again by its watcher it stays its; by another it is shared, and stays so.
    Array list{1};
    list.watch(SLOT);
    list.watch(SLOT);
    EXPECT_EQ(list.watcher(), SLOT);
    // A second, different watcher turns the mark into WATCH_SHARED. From then on neither the first
    // watcher nor a zero can change it back.
    list.watch(SLOT + 1);
    EXPECT_EQ(list.watcher(), WATCH_SHARED);
    list.watch(SLOT);
    list.watch(0);
    EXPECT_EQ(list.watcher(), WATCH_SHARED);
    const uint64_t mine = watch_count(SLOT), shared = watch_count(WATCH_SHARED);
    // A shared record counts only at the shared slot. The first watcher's own slot stays still
    // although the list changed, so that slot alone no longer tells it about this list.
    list.push_back(2);
    EXPECT_EQ(watch_count(SLOT), mine);
    EXPECT_EQ(watch_count(WATCH_SHARED), shared + 1);
    Array unwatched{1};
    unwatched.push_back(2);
    EXPECT_EQ(unwatched.watcher(), 0u);
    EXPECT_EQ(watch_count(WATCH_SHARED), shared + 1);

    // A yielding watcher marks only the unwatched, and gives way whole to another watcher,
    // counting that as one change at its slot.
    Array free{1}, taken{1};
    taken.watch(SLOT);
    free.watch(WATCH_YIELDING);
    taken.watch(WATCH_YIELDING);
    EXPECT_EQ(free.watcher(), WATCH_YIELDING);
    EXPECT_EQ(taken.watcher(), SLOT);
    const uint64_t yielding = watch_count(WATCH_YIELDING);
    free.push_back(2);
    EXPECT_EQ(watch_count(WATCH_YIELDING), yielding + 1);
    // The take-over itself counts once at the yielding slot, which makes yielding + 2 with the
    // push before it. That tells the yielding watcher something happened, because later changes
    // count only at the new slot.
    free.watch(SLOT + 1);
    EXPECT_EQ(free.watcher(), SLOT + 1);
    EXPECT_EQ(watch_count(WATCH_YIELDING), yielding + 2);
    const uint64_t its = watch_count(SLOT + 1);
    free.push_back(3);
    EXPECT_EQ(watch_count(SLOT + 1), its + 1);
    EXPECT_EQ(watch_count(WATCH_YIELDING), yielding + 2);
}

TEST(Value, AKnownEntryIsWrittenOnlyWhileItIsStillThatKeys) {
    // Each case keeps a reference from an earlier write of "a", changes the dict, then writes
    // "a" through the kept one: the write must land under "a" whatever became of the pointer.
    using Change = std::function<const Value*(Dict&, const Value*)>;
    // Holds the same key "a", so a kept entry cannot be accepted on its key alone: it must also
    // lie in the dict being written.
    Dict elsewhere{{"a", 5}, {"b", 6}};
    const std::vector<std::pair<const char*, Change>> cases = {
        {"unchanged", [](Dict&, const Value* kept) { return kept; }},
        {"none kept", [](Dict&, const Value*) { return static_cast<const Value*>(nullptr); }},
        {"another key's entry", [](Dict& d, const Value*) { return &d["b"]; }},
        {"moved down by an erase",
         [](Dict& d, const Value* kept) {
             // With first, a, b, the erase moves a from the second place to the first, so the kept
             // address may now belong to b.
             d.erase("first");
             return kept;
         }},
        {"moved by growing",
         [](Dict& d, const Value* kept) {
             // Forty new keys can move the entries to other storage and leave the kept pointer
             // dangling. It may then be compared as an address, but not read through.
             for (int i = 0; i < 40; ++i) d.set("g" + std::to_string(i), i);
             return kept;
         }},
        {"erased and put back last",
         [](Dict& d, const Value* kept) {
             d.erase("a");
             d.set("a", 7);
             return kept;
         }},
        {"another dict's entry",
         [&](Dict&, const Value*) { return static_cast<const Value*>(elsewhere.find("a")); }},
        {"inside an entry, not at its value",
         [](Dict&, const Value* kept) {
             // Eight bytes past the value's start: an address that can lie within the entry's
             // storage without being where a value begins. The test only passes it on and does not
             // read through it.
             return reinterpret_cast<const Value*>(reinterpret_cast<const char*>(kept) + 8);
         }},
    };
    for (const auto& [name, change] : cases) {
        for (int extra : {0, 20}) {  // scanned and indexed
            Dict d{{"first", 0}, {"a", 1}, {"b", 2}};
            for (int i = 0; i < extra; ++i) d.set("k" + std::to_string(i), i);
            const Value* kept = &d["a"];
            const Value* hint = change(d, kept);
            // The snapshots are taken after the change, so what follows measures the at_known
            // write alone.
            const std::vector<std::string> keys_before = d.keys();
            const Dict copy_before = d.duplicate();
            const uint64_t version_before = d.version();
            d.at_known("a", hint) = Value(42);
            EXPECT_EQ(d.get_int("a"), 42) << name << " +" << extra;
            // The write may neither add a second "a" nor move the one that is there.
            EXPECT_EQ(d.keys(), keys_before) << name << " +" << extra;
            Dict expected = copy_before;
            expected.set("a", 42);
            EXPECT_EQ(d, expected) << name << " +" << extra;
            // One write counts as one change, whether the kept pointer was usable or the key had
            // to be looked up.
            EXPECT_EQ(d.version(), version_before + 1) << name << " +" << extra;
            EXPECT_EQ(elsewhere.get_int("a"), 5) << name << " +" << extra;
        }
    }
    Dict without{{"b", 2}};
    // The hint is a real entry for "a", but in another dict. The key is absent here, so it is
    // added after b, as the index operator would do.
    without.at_known("a", elsewhere.find("a")) = Value(1);
    EXPECT_EQ(without.keys(), (std::vector<std::string>{"b", "a"})) << "absent: appended";
}
