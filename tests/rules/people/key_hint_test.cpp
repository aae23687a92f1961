#include "people/key_hint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltmar::people {
namespace {

Dict record_of(const std::vector<std::string>& keys) {
    Dict d;
    for (size_t i = 0; i < keys.size(); ++i) d.set(keys[i], static_cast<int64_t>(i));
    return d;
}

// One hint read through records of other shapes in turn, each answered as a search answers
// it: the key at another place, a record shorter than the place last found, the key absent,
// a key of the same length differing in its first or last byte at that place, and a large
// record. Keys short and long, since they are compared in different ways.
TEST(KeyHint, AnswersAsASearchWhateverTheRecordBefore) {
    for (const std::string key :
         {"speed", "lifespan_factor", "spirit_root_level", "stat_growth_factors"}) {
        std::string last_off = key;
        last_off.back() = '#';
        std::string first_off = key;
        first_off.front() = '#';
        std::vector<std::string> large;
        for (int i = 0; i < 40; ++i) large.push_back("entry_" + std::to_string(i));
        large.insert(large.begin() + 25, key);
        // Each near miss stands where the record before held the key.
        const std::vector<Dict> records = {
            record_of({"a", "b", key}),
            record_of({"a", "b", last_off}),
            record_of({"a", "b", first_off}),
            record_of({"a"}),
            record_of({"a", "b", key + "_old", key}),
            record_of({"a", "b", "c", key + "x"}),
            record_of({"x", "y", "z", last_off}),
            record_of({key, "a", "b"}),
            record_of({first_off, "a", "b"}),
            record_of(large),
            Dict(),
            record_of({"x", "y", "z", "w", "v", "u", "t", key}),
            record_of({"a", "b", key}),
        };
        const KeyHint hint(key);
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < records.size(); ++i) {
                const Dict& d = records[i];
                const uint64_t version = d.version();
                EXPECT_EQ(hint.find(d), d.find(key)) << key << " " << i;
                EXPECT_EQ(d.version(), version) << i;
            }
        }
    }
}

// A write through the hint is operator[]'s: the same entry, a missing key appended last, and
// one change counted either way.
TEST(KeyHint, SlotWritesAsOperatorIndexDoes) {
    const KeyHint hint("lifespan");
    const std::vector<std::vector<std::string>> shapes = {{"age", "lifespan", "name"},
                                                          {"lifespan"},
                                                          {"age", "name"},
                                                          {},
                                                          {"name", "age", "lifespan"}};
    for (const auto& keys : shapes) {
        Dict by_hint = record_of(keys);
        Dict by_index = record_of(keys);
        const uint64_t before = by_hint.version();
        hint.slot(by_hint) = 500;
        by_index["lifespan"] = 500;
        EXPECT_EQ(by_hint.keys(), by_index.keys());
        EXPECT_EQ(by_hint, by_index);
        EXPECT_EQ(by_hint.version() - before, by_index.version() - before);
    }
}

}  // namespace
}  // namespace veltmar::people
