#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/random.h"
#include "core/record_io.h"

using namespace veltmar;

namespace {

// A record touching every value type, awkward numbers and text, and a key order that is
// not sorted.
Dict sample_record() {
    Dict person{{"zeta", 1}, {"alpha", 2.0}, {"mid", "沈清玄"}};
    Array numbers{0,
                  -1,
                  23,
                  24,
                  255,
                  256,
                  65535,
                  65536,
                  int64_t{4294967296},
                  std::numeric_limits<int64_t>::max(),
                  std::numeric_limits<int64_t>::min()};
    Array reals{1.0, 0.1, -0.0, 0.1 + 0.2, 1e300, 5e-324, -2.5, 1e20, 123456789.125};
    Dict record;
    record.set("version", 2);
    record.set("person", person);
    record.set("numbers", numbers);
    record.set("reals", reals);
    record.set("flags", Array{true, false, nullptr});
    record.set("text", "宗门 \"引号\" \\ \n\t\x01 😀");
    record.set("empty_array", Array());
    record.set("empty_dict", Dict());
    record.set("nested", Array{Array{Array{Dict{{"deep", 3}}}}});
    record.set("position", Vector2(1.5f, -0.1f));
    record.set("area", Rect2(0.0f, 2.0f, 750.0f, 1334.0f));
    record.set("tint", Color(0.62f, 0.79f, 1.0f, 0.5f));
    record.set("", "empty key");
    return record;
}

struct Format {
    const char* name;
    std::function<std::string(const Value&)> write;
    std::function<RecordResult(std::string_view)> read;
};

const Format FORMATS[] = {
    {"json", [](const Value& v) { return to_json(v); }, parse_json},
    {"json_pretty", [](const Value& v) { return to_json(v, true); }, parse_json},
    {"cbor", encode_cbor, decode_cbor},
};

Value nest(int levels) {
    Value v = 0;
    for (int i = 0; i < levels; ++i) v = Array{v};
    return v;
}

}  // namespace

TEST(RecordIo, RoundTripKeepsTypesOrderAndText) {
    const Value original = sample_record();
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(f.name);
        const std::string bytes = f.write(original);
        ASSERT_FALSE(bytes.empty());
        RecordResult back = f.read(bytes);
        ASSERT_TRUE(back.ok) << back.reason;
        // Content equality is type-strict (1 differs from 1.0); the JSON text of the result
        // also pins the key order.
        EXPECT_EQ(back.value, original);
        EXPECT_EQ(to_json(back.value), to_json(original));
        EXPECT_EQ(back.value.as_dict().keys(), original.as_dict().keys());
        EXPECT_TRUE(back.value.as_dict().get_array("reals").get(0).is_float());
        EXPECT_TRUE(std::signbit(back.value.as_dict().get_array("reals").get_float(2)));
    }
}

TEST(RecordIo, RealsThatAreNotFiniteRoundTrip) {
    const double inf = std::numeric_limits<double>::infinity();
    const Array reals{inf, -inf, std::numeric_limits<double>::quiet_NaN()};
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(f.name);
        RecordResult back = f.read(f.write(Value(reals)));
        ASSERT_TRUE(back.ok) << back.reason;
        Array a = back.value.as_array();
        ASSERT_EQ(a.size(), 3u);
        EXPECT_EQ(a.get_float(0), inf);
        EXPECT_EQ(a.get_float(1), -inf);
        EXPECT_TRUE(a.get(2).is_float() && std::isnan(a.get_float(2)));
    }
}

TEST(RecordIo, NestingUpToTheCapWritesAndReads) {
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(f.name);
        const Value at_cap = nest(RECORD_MAX_DEPTH);
        RecordResult back = f.read(f.write(at_cap));
        ASSERT_TRUE(back.ok) << back.reason;
        EXPECT_EQ(back.value, at_cap);
        // One level more is refused on writing, so nothing written is unreadable; a typed
        // value counts the levels of its written form.
        EXPECT_EQ(f.write(nest(RECORD_MAX_DEPTH + 1)), "");
        Value typed = Vector2(1, 2);
        for (int i = 0; i < RECORD_MAX_DEPTH - 2; ++i) typed = Array{typed};
        RecordResult typed_back = f.read(f.write(typed));
        ASSERT_TRUE(typed_back.ok) << typed_back.reason;
        EXPECT_EQ(typed_back.value, typed);
        for (int i = 0; i < 2; ++i) typed = Array{typed};
        EXPECT_EQ(f.write(typed), "");
    }
}

// A sink handing out buffers no longer than asked: every head, float and text crosses
// buffer ends somewhere, and the octets must still be encode_cbor's.
struct TightSink : CborSink {
    std::string octets;
    std::vector<char> buffer;
    bool finished = false;
    size_t extra = 0;
    std::span<char> next(std::string_view filled, size_t need) override {
        octets.append(filled);
        buffer.assign(need + extra, '\0');
        extra = (extra + 5) % 23;
        return {buffer.data(), buffer.size()};
    }
    void finish(std::string_view filled) override {
        octets.append(filled);
        finished = true;
    }
};

TEST(RecordIo, StreamedCborIsTheSameOctetsInAnyBuffers) {
    Dict record = sample_record();
    record.set("long", std::string(1000, 'x'));
    TightSink sink;
    ASSERT_TRUE(write_cbor(Value(record), sink));
    EXPECT_TRUE(sink.finished);
    EXPECT_EQ(sink.octets, encode_cbor(Value(record)));

    TightSink deep;
    EXPECT_FALSE(write_cbor(nest(RECORD_MAX_DEPTH + 1), deep));
    EXPECT_FALSE(deep.finished);
    std::string out = "head";
    EXPECT_FALSE(append_cbor(nest(RECORD_MAX_DEPTH + 1), out));
    EXPECT_EQ(out, "head") << "nothing appended";
    ASSERT_TRUE(append_cbor(Value(record), out, 48));
    EXPECT_EQ(out, "head" + encode_cbor(Value(record)));
    EXPECT_GE(out.capacity(), out.size() + 48);
}

TEST(RecordIo, ARecordHoldingItselfIsNotWritten) {
    Array loop;
    loop.push_back(1);
    loop.push_back(loop);
    EXPECT_EQ(to_json(loop), "");
    EXPECT_EQ(encode_cbor(loop), "");
    loop.clear();  // break the cycle so the handles can be freed
}

TEST(RecordIo, JsonTextForm) {
    EXPECT_EQ(to_json(1.0), "1.0");
    EXPECT_EQ(to_json(-0.0), "-0.0");
    EXPECT_EQ(to_json(0.1), "0.1");
    EXPECT_EQ(to_json(1e20), "1.0e+20");
    EXPECT_EQ(to_json(int64_t{-9007199254740993}), "-9007199254740993");
    EXPECT_EQ(to_json("a\"b\\c\n\x1f"), R"("a\"b\\c\n\u001f")");
    EXPECT_EQ(to_json("宗门"), "\"宗门\"");
    EXPECT_EQ(to_json("\xff"), "\"\xEF\xBF\xBD\"");  // bad bytes become U+FFFD
    EXPECT_EQ(to_json(Dict{{"b", 1}, {"a", Array{1.5, "x"}}}), R"({"b":1,"a":[1.5,"x"]})");
    EXPECT_EQ(to_json(Vector2(1.5f, 2.0f)), R"({"$Vector2":[1.5,2]})");
    EXPECT_EQ(to_json(Vector2(0.1f, 0.0f)), R"({"$Vector2":[0.1,0]})");
    EXPECT_EQ(to_json(Dict{{"a", 1}, {"b", Array{}}, {"c", Dict{}}}, true),
              "{\n  \"a\": 1,\n  \"b\": [],\n  \"c\": {}\n}");
    EXPECT_EQ(to_json(Array{1, Array{2}}, true), "[\n  1,\n  [\n    2\n  ]\n]");
}

TEST(RecordIo, JsonReadingKeepsIntegersApartFromReals) {
    struct Case {
        const char* text;
        Value expected;
    };
    const Case cases[] = {
        {"1", 1},
        {"1.0", 1.0},
        {"-0", 0},
        {"1e2", 100.0},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"0.30000000000000004", 0.1 + 0.2},
        {" \"\\u5b97\\u95e8\" ", "宗门"},
        {"\"\\ud83d\\ude00\"", "😀"},
        {"{\"$Vector2\":[1,2]}", Vector2(1, 2)},  // hand-written ints
        {"{\"$Color\":[1,0.5,0,1]}", Color(1, 0.5f, 0, 1)},
        {"{\"$Vector2\":\"x\"}", Dict{{"$Vector2", "x"}}},  // wrong shape: a plain dict
        {"{\"$Vector2\":[1,2],\"k\":0}", Dict{{"$Vector2", Array{1, 2}}, {"k", 0}}},
        {"{\"a\":1,\"a\":2}", Dict{{"a", 2}}},  // the last duplicate wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordResult r = parse_json(c.text);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.value, c.expected);
        EXPECT_EQ(r.value.type(), c.expected.type());
    }
    RecordResult ordered = parse_json(R"({"z":1,"a":2,"m":3})");
    EXPECT_EQ(ordered.value.as_dict().keys(), (std::vector<std::string>{"z", "a", "m"}));
}

TEST(RecordIo, BadJsonGivesAnError) {
    const std::string deep_ok = std::string(128, '[') + std::string(128, ']');
    ASSERT_TRUE(parse_json(deep_ok).ok);
    const std::string cases[] = {
        "",
        "{",
        "[1,",
        "{\"a\":}",
        "{\"a\" 1}",
        "tru",
        "1 2",
        "[1,]",
        "'a'",
        "// note\n1",
        "NaN",
        "\"\xff\"",                         // not UTF-8
        "\"\\ud800\"",                      // lone surrogate
        "\"a\nb\"",                         // raw control character
        "9223372036854775808",              // beyond int64
        "-123456789012345678901234567890",  // beyond int64, too long for the parser
        "1e400",                            // beyond double
        std::string(129, '[') + std::string(129, ']'),
        std::string(200000, '['),  // hostile depth
        std::string("{\"a\":") + std::string(1000, '{'),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        RecordResult r = parse_json(text);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.reason.empty());
        EXPECT_TRUE(r.value.is_null());
    }
}

TEST(RecordIo, CborBytesAreStandard) {
    struct Case {
        Value value;
        std::string bytes;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {0, "\x00"s},
        {23, "\x17"s},
        {24, "\x18\x18"s},
        {-1, "\x20"s},
        {-500, "\x39\x01\xf3"s},
        {65535, "\x19\xff\xff"s},
        {70000, "\x1a\x00\x01\x11\x70"s},
        {int64_t{1} << 40, "\x1b\x00\x00\x01\x00\x00\x00\x00\x00"s},
        {std::numeric_limits<int64_t>::min(), "\x3b\x7f\xff\xff\xff\xff\xff\xff\xff"s},
        {std::string(300, 'a'), "\x79\x01\x2c"s + std::string(300, 'a')},
        {1.0, "\xfa\x3f\x80\x00\x00"s},  // exact in float32: the short form
        {0.1, "\xfb\x3f\xb9\x99\x99\x99\x99\x99\x9a"s},
        {true, "\xf5"s},
        {nullptr, "\xf6"s},
        {"宗", "\x63\xe5\xae\x97"s},
        {Dict{{"b", 1}, {"a", Array{}}}, "\xa2\x61\x62\x01\x61\x61\x80"s},
        // The typed values' tags: 0x56454C01..03, each over an array of float32.
        {Vector2(0.5f, 1.5f), "\xda\x56\x45\x4c\x01\x82\xfa\x3f\x00\x00\x00\xfa\x3f\xc0\x00\x00"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.debug_string());
        EXPECT_EQ(encode_cbor(c.value), c.bytes);
        RecordResult r = decode_cbor(c.bytes);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.value, c.value);
    }
    EXPECT_EQ(encode_cbor(Rect2(1, 2, 3, 4)).substr(0, 6), "\xda\x56\x45\x4c\x02\x84"s);
    EXPECT_EQ(encode_cbor(Color(1, 1, 1, 1)).substr(0, 6), "\xda\x56\x45\x4c\x03\x84"s);
}

TEST(RecordIo, CborReadsOtherWritersForms) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        Value expected;
    };
    const Case cases[] = {
        {"\x9f\x01\x02\xff"s, Array{1, 2}},         // indefinite array
        {"\xbf\x61\x6b\x01\xff"s, Dict{{"k", 1}}},  // indefinite map
        {"\x7f\x62\x61\x62\x61\x63\xff"s, "abc"},   // chunked text
        {"\xf9\x3c\x00"s, 1.0},                     // half float
        {"\xf9\x00\x01"s, std::ldexp(1.0, -24)},    // half subnormal
        {"\x19\x00\x05"s, 5},                       // non-shortest integer
    };
    for (const Case& c : cases) {
        RecordResult r = decode_cbor(c.bytes);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.value, c.expected);
    }
}

// Sibling maps of one kind are read against the last one read at their depth; whatever
// order their keys come in (alike, parted at the first key or later, repeated, fewer or
// more, too long to share, two kinds taking turns), each reads as it does alone: the same
// entries in the same order, every key found, absent ones not, the same change count, and
// it changes afterwards like any dict.
TEST(RecordIo, SiblingMapsReadAsEachDoesAlone) {
    using Keys = std::vector<std::string>;
    const auto text_head = [](size_t n) {
        std::string h;
        if (n < 24) {
            h.push_back(static_cast<char>(0x60 + n));
        } else {
            h.push_back('\x78');
            h.push_back(static_cast<char>(n));
        }
        return h;
    };
    // A map of `keys` (repeats kept as written), each holding its place number; or, when
    // `indefinite`, the same entries up to a break.
    const auto map_bytes = [&](const Keys& keys, bool indefinite) {
        std::string out(1, indefinite ? '\xbf' : static_cast<char>(0xb8));
        if (!indefinite) out.push_back(static_cast<char>(keys.size()));
        for (size_t i = 0; i < keys.size(); ++i) {
            out += text_head(keys[i].size()) + keys[i];
            out.push_back(static_cast<char>(i % 24));
        }
        if (indefinite) out.push_back('\xff');
        return out;
    };
    Keys person;
    for (int k = 0; k < 20; ++k) person.push_back("field_" + std::to_string(k));
    const Keys small{"year", "month", "text"};
    const auto with = [](Keys keys, size_t at, const std::string& key) {
        keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(std::min(at, keys.size())), key);
        return keys;
    };
    const auto without = [](Keys keys, size_t at) {
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(at));
        return keys;
    };
    Keys swapped = person;
    std::swap(swapped[7], swapped[8]);
    Keys reversed(person.rbegin(), person.rend());
    const std::string long_key(80, 'k');
    struct Case {
        const char* name;
        std::vector<Keys> maps;
    };
    const Case cases[] = {
        {"alike", {person, person, person}},
        {"small alike", {small, small, small}},
        {"parted at the first key", {person, reversed, person}},
        {"parted midway", {person, swapped, person}},
        {"one more at the end", {person, with(person, 99, "extra"), person}},
        {"one more midway", {person, with(person, 5, "extra"), person}},
        {"one fewer", {person, without(person, 19), without(person, 0), person}},
        {"a key repeated", {person, with(person, 12, "field_3"), with(small, 3, "year")}},
        {"a long key", {with(person, 4, long_key), with(person, 4, long_key), person}},
        {"two kinds in turn", {person, small, person, small, person, small}},
        {"three kinds in turn", {person, small, swapped, person, small, swapped}},
        {"grows past the scanned size", {small, with(with(small, 3, "a"), 4, "b"), person}},
        {"empty between", {person, {}, person, {}}},
    };
    for (const Case& c : cases) {
        for (const bool indefinite : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (indefinite ? ", indefinite" : ""));
            std::string bytes(1, static_cast<char>(0x80 + c.maps.size()));
            for (const Keys& keys : c.maps) bytes += map_bytes(keys, indefinite);
            RecordResult all = decode_cbor(bytes);
            ASSERT_TRUE(all.ok) << all.reason;
            const Array read = all.value.as_array();
            ASSERT_EQ(read.size(), c.maps.size());
            for (size_t m = 0; m < c.maps.size(); ++m) {
                SCOPED_TRACE("map " + std::to_string(m));
                RecordResult one = decode_cbor(map_bytes(c.maps[m], indefinite));
                ASSERT_TRUE(one.ok) << one.reason;
                const Dict alone = one.value.as_dict();
                Dict got = read.get_dict(static_cast<int64_t>(m));
                EXPECT_EQ(got.keys(), alone.keys());
                EXPECT_EQ(got.version(), alone.version());
                for (const auto& [k, v] : alone) {
                    ASSERT_NE(got.find(k), nullptr) << k;
                    EXPECT_EQ(*got.find(k), v) << k;
                }
                for (const char* absent : {"absent", "field_99", "yea", "texts"})
                    EXPECT_FALSE(got.has(absent)) << absent;
                // Changed after reading: grown, a key erased, every key still found.
                Dict copy = alone.duplicate();
                for (int i = 0; i < 12; ++i) {
                    got.set("added_" + std::to_string(i), i);
                    copy.set("added_" + std::to_string(i), i);
                }
                if (!alone.empty()) {
                    EXPECT_TRUE(got.erase(alone.begin()->first));
                    EXPECT_TRUE(copy.erase(alone.begin()->first));
                }
                EXPECT_EQ(got.keys(), copy.keys());
                for (const auto& [k, v] : copy) EXPECT_EQ(got.get(k), v) << k;
            }
        }
    }
}

TEST(RecordIo, BadCborGivesAnError) {
    using namespace std::string_literals;
    const std::string cases[] = {
        ""s,
        "\x19\x01"s,                                      // truncated integer
        "\x63\x61\x62"s,                                  // truncated text
        "\x7b\xff\xff\xff\xff\xff\xff\xff\xff"s,          // text longer than the input
        "\x9b\x00\x00\x00\x01\x00\x00\x00\x00"s,          // 2^32 items promised
        "\xbb\x7f\xff\xff\xff\xff\xff\xff\xff"s,          // absurd map size
        "\xa1\x01\x02"s,                                  // integer key
        "\xa1\xf6\x02"s,                                  // null key
        "\x41\x61"s,                                      // byte string
        "\xc1\x00"s,                                      // a tag we do not know
        "\xda\x56\x45\x4c\x01\x81\xfa\x00\x00\x00\x00"s,  // Vector2 of one component
        "\xda\x56\x45\x4c\x01\x82\x61\x61\x00"s,          // Vector2 of text
        "\xf7"s,                                          // undefined
        "\xf8\x20"s,                                      // other simple value
        "\xff"s,                                          // stray break
        "\x1c"s,                                          // reserved additional information
        "\x1f"s,                                          // indefinite integer
        "\x01\x02"s,                                      // trailing bytes
        "\x1b\x80\x00\x00\x00\x00\x00\x00\x00"s,          // 2^63: beyond int64
        "\x3b\x80\x00\x00\x00\x00\x00\x00\x00"s,          // -1 - 2^63: beyond int64
        "\x9f\x01"s,                                      // indefinite array never closed
        "\x7f\x01\xff"s,                                  // chunk that is not text
        std::string(129, '\x81') + "\x00"s,               // nested past the cap
        std::string(100000, '\x9f'),                      // hostile depth
    };
    for (const std::string& bytes : cases) {
        RecordResult r = decode_cbor(bytes);
        EXPECT_FALSE(r.ok) << "accepted " << testing::PrintToString(bytes.substr(0, 16));
        EXPECT_FALSE(r.reason.empty());
    }
    EXPECT_TRUE(decode_cbor(std::string(128, '\x81') + "\x00"s).ok);
}

TEST(RecordIo, EveryTruncationAndCorruptionFailsCleanly) {
    const std::string json = to_json(sample_record());
    const std::string cbor = encode_cbor(sample_record());
    for (size_t n = 0; n < cbor.size(); ++n) EXPECT_FALSE(decode_cbor(cbor.substr(0, n)).ok) << n;
    for (size_t n = 0; n < json.size(); ++n) {
        // A cut right after a complete top-level number would be valid; ours is a record.
        EXPECT_FALSE(parse_json(json.substr(0, n)).ok) << n;
    }
    // Flipped bytes may happen to stay valid; they must never crash or throw.
    SeededRandom rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::string c = cbor;
        std::string j = json;
        for (int k = 0; k < 3; ++k) {
            c[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(c.size()) - 1))] =
                static_cast<char>(rng.next_u32());
            j[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(j.size()) - 1))] =
                static_cast<char>(rng.next_u32());
        }
        RecordResult rc = decode_cbor(c);
        RecordResult rj = parse_json(j);
        EXPECT_EQ(rc.ok, rc.reason.empty());
        EXPECT_EQ(rj.ok, rj.reason.empty());
    }
}

namespace {

// The members of a large array in the forms other writers use too (chunked text, indefinite
// containers, half floats, a repeated key, a typed value, a nested long array), each
// followed by its own reading.
struct LargeArray {
    std::string bytes;               // a definite array of every member
    std::vector<size_t> offsets;     // where each member begins
    std::vector<std::string> parts;  // each member's octets
};

LargeArray large_array(size_t members) {
    using namespace std::string_literals;
    const std::string forms[] = {
        "\x7f\x62\x61\x62\x61\x63\xff"s, "\x9f\x01\x02\xff"s,
        "\xbf\x61\x6b\x01\xff"s,         "\xf9\x3c\x00"s,
        "\xa2\x61\x6b\x01\x61\x6b\x02"s, encode_cbor(Vector2(0.5f, 1.5f)),
    };
    LargeArray out;
    out.bytes = "\x9a"s;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.bytes.push_back(static_cast<char>((members >> shift) & 0xFF));
    Array long_list;
    for (int i = 0; i < 80; ++i) long_list.push_back(i * 7);
    for (size_t i = 0; i < members; ++i) {
        std::string part;
        if (i % 50 == 7) {
            part = forms[(i / 50) % std::size(forms)];
        } else {
            Dict person{{"registry_no", static_cast<int64_t>(i)},
                        {"name", "弟子" + std::to_string(i)},
                        {"power", static_cast<double>(i) * 1.5},
                        {"history", i % 9 == 0 ? Value(long_list) : Value(Array{"突破至筑基期"})}};
            part = encode_cbor(person);
        }
        out.offsets.push_back(out.bytes.size());
        out.bytes += part;
        out.parts.push_back(std::move(part));
    }
    return out;
}

}  // namespace

TEST(RecordIo, LargeArraysReadAsTheirMembersDo) {
    const LargeArray big = large_array(9000);
    ASSERT_GT(big.bytes.size(), size_t{768} * 1024);  // large enough to share out
    Array expected;
    for (const std::string& part : big.parts) {
        RecordResult one = decode_cbor(part);
        ASSERT_TRUE(one.ok) << one.reason;
        expected.push_back(one.value);
    }
    RecordResult r = decode_cbor(big.bytes);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.value, Value(expected));
    EXPECT_EQ(to_json(r.value), to_json(Value(expected)));
    // Members still held elsewhere outlive the array, whichever thread releases it.
    Dict kept;
    Array kept_history;
    {
        const Array members = r.value.as_array();
        kept = members.get_dict(4000);
        kept_history = members.get_dict(8991).get_array("history");
        r = RecordResult();
    }
    EXPECT_EQ(kept, expected.get_dict(4000));
    EXPECT_EQ(kept_history, expected.get_dict(8991).get_array("history"));
    // A kept member still changes like any dict: it grows past the room it was read with,
    // loses a key, and is let go on another thread after the rest.
    Dict grown = expected.get_dict(4000).duplicate();
    for (int i = 0; i < 40; ++i) {
        kept.set("added_" + std::to_string(i), i);
        grown.set("added_" + std::to_string(i), i);
    }
    EXPECT_TRUE(kept.erase("name"));
    EXPECT_TRUE(grown.erase("name"));
    EXPECT_EQ(kept, grown);
    std::thread([gone = std::move(kept)]() mutable { gone = Dict(); }).join();
    // Inside a record, after a long array too short to share out, and followed by more.
    Array short_list;
    for (int i = 0; i < 100; ++i) short_list.push_back(Array{i});
    Dict payload{{"before", short_list}, {"members", Value(expected)}, {"after", "尾"}};
    RecordResult inside = decode_cbor(encode_cbor(payload));
    ASSERT_TRUE(inside.ok) << inside.reason;
    EXPECT_EQ(inside.value, Value(payload));
}

// Large arrays are shared out by guessing where members begin from how the first ones
// open and how long they are; members that mislead either guess still read back exactly,
// and a fault in their last member is still reported where one thread meets it.
TEST(RecordIo, LargeArraysReadExactlyWhereTheirBytesMislead) {
    using namespace std::string_literals;
    const std::string mark = "FAULT!";  // the last member's text, whose head becomes a fault
    // A whole member as it opens, hidden in text, so a guess may begin inside a member.
    const std::string decoy = encode_cbor(Dict{{"registry_no", -1}, {"note", "假"}});
    auto members = [&](size_t count, const std::function<std::string(size_t)>& note) {
        Array out;
        for (size_t i = 0; i < count; ++i)
            out.push_back(Dict{{"registry_no", static_cast<int64_t>(i)},
                               {"note", i + 1 == count ? mark : note(i)}});
        return out;
    };
    Array tail;
    for (int i = 0; i < 40000; ++i) tail.push_back(Array{i, "尾"});
    struct Case {
        std::string name;
        Value record;
    };
    const Case cases[] = {
        {"decoys in every member",
         members(7000, [&](size_t i) { return std::string(i % 7 * 9, 'x') + decoy + decoy; })},
        {"decoys at every step of a member's bytes",
         members(16000, [&](size_t) { return "\xa2\x6b"s + "\xa2\x6bregistry_no\x18"s + "尾"; })},
        {"later members far longer",
         members(4000, [](size_t i) { return std::string(i / 8, 'y'); })},
        {"later members far shorter, then a long array",
         Dict{{"members", members(4000, [](size_t i) { return std::string(500 - i / 8, 'z'); })},
              {"after", tail}}},
        {"members that open alike nowhere",
         [&] {
             Array out;
             for (int i = 0; i < 80000; ++i)
                 out.push_back(i % 3 == 0 ? Value(i * 0.25)
                                          : Value(Array{i, i == 79999 ? mark : std::to_string(i)}));
             return Value(out);
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = encode_cbor(c.record);
        ASSERT_GT(bytes.size(), size_t{600} * 1024);  // large enough to share out
        RecordResult r = decode_cbor(bytes);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.value, c.record);
        EXPECT_EQ(encode_cbor(r.value), bytes);
        std::string faulty = bytes;
        const size_t at = faulty.rfind("\x66" + mark);
        ASSERT_NE(at, std::string::npos);
        faulty[at] = '\xf7';
        RecordResult bad = decode_cbor(faulty);
        EXPECT_FALSE(bad.ok);
        EXPECT_EQ(bad.reason,
                  "CBOR byte " + std::to_string(at + 1) + ": undefined is not a record value");
    }
}

TEST(RecordIo, FaultsInLargeArraysReportTheFirstOne) {
    using namespace std::string_literals;
    const LargeArray big = large_array(9000);
    // Two members swapped for a fault: the reason names the first fault and its byte, wherever
    // the members are read. `at` is the byte past the fault's start where it is seen.
    struct Case {
        std::string fault;
        size_t at;
        std::string reason;
    };
    const Case cases[] = {
        {"\x41\x61"s, 1, "byte strings are not record values"},
        {"\x1f"s, 1, "indefinite integer"},
        {"\xf7"s, 1, "undefined is not a record value"},
        {"\xa1\x01\x02"s, 1, "map key is not text"},
        {"\xbb\x7f\xff\xff\xff\xff\xff\xff\xff"s, 9, "truncated map"},
        {"\xc1\x00"s, 1, "unknown tag 1"},
    };
    for (const Case& c : cases) {
        for (size_t first : {size_t{3}, size_t{4000}, size_t{8990}}) {
            SCOPED_TRACE(c.reason + " at member " + std::to_string(first));
            std::string bytes = big.bytes;
            for (size_t member : {size_t{8995}, first})  // the later one first: offsets hold
                bytes.replace(big.offsets[member], big.parts[member].size(), c.fault);
            RecordResult r = decode_cbor(bytes);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.reason,
                      "CBOR byte " + std::to_string(big.offsets[first] + c.at) + ": " + c.reason);
        }
    }
    for (size_t cut : {big.offsets[1] + 1, big.offsets[5000] + 3, big.bytes.size() - 1}) {
        RecordResult r = decode_cbor(std::string_view(big.bytes).substr(0, cut));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.reason.find("truncated"), std::string::npos) << r.reason;
    }
}
