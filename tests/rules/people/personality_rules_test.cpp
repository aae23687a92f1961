/*
 * Pins the personality rules against a second, independent statement of them: the trait table row
 * by row, the compatible triples, and the repair of a saved trait list. The hub is
 * ensure_personality, which keeps a well-formed triple and replaces other input with a compatible
 * one, writing the result and a version number into the record it is given. Because it changes its
 * argument, tests that compare two runs copy the record before the first call. Later tests check
 * the same choice against a plain full search and against settle_personality, which must leave an
 * equal record.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/random.h"
#include "people/personality_rules.h"
#include "platform/packaged_data.h"

using namespace veltmar;
using namespace veltmar::people;

namespace {
// Builds the Array form in which a record stores its trait ids. Comparisons with it are by value
// and by position, so the order of the arguments matters.
Array ids(std::initializer_list<const char*> list) {
    Array out;
    for (const char* s : list) out.push_back(s);
    return out;
}
}  // namespace

TEST(Personality, TablesAndConflicts) {
    EXPECT_EQ(personality_traits().size(), 18u);
    EXPECT_EQ(compatible_personality_triples().size(), 199u);
    // This triple and the accepted one two lines below differ in the middle id alone, so it is
    // "practical" that cannot stand with the other two.
    EXPECT_FALSE(personality_compatible(ids({"rash", "practical", "curious"})));
    EXPECT_FALSE(personality_compatible(ids({"peaceful", "kind", "martial"})));
    EXPECT_TRUE(personality_compatible(ids({"rash", "kind", "curious"})));
    for (const auto& group : personality_groups()) {
        // Each id the groups name must resolve to a row, otherwise a triple built from the groups
        // could hold a trait without a name or weights.
        for (const std::string& id : group) EXPECT_NE(personality_trait(id), nullptr) << id;
    }
}

// Every trait row as the game shows and weighs it, in group order.
TEST(Personality, EveryTraitRow) {
    using W = std::vector<std::pair<std::string, int>>;
    // One expected row. The weights are an ordered list of pairs, so swapping two tags in the
    // table fails the comparison even when the numbers stay the same.
    struct Row {
        const char *id, *name, *description;
        W weights;
    } rows[] = {
        {"cautious",
         "审慎",
         "行事沉稳，习惯看清局势后再作决断。",
         {{"investigate", 3}, {"risk", -3}, {"fight", -1}, {"sacrifice", -2}}},
        {"brave",
         "果敢",
         "心有决断便付诸行动，遇事不易迟疑。",
         {{"fight", 3}, {"risk", 1}, {"help", 1}, {"avoid", -1}}},
        {"rash",
         "冒进",
         "性情急切，常先行一步，较少顾及后患。",
         {{"risk", 3}, {"fight", 2}, {"sacrifice", 2}, {"investigate", -1}}},
        {"thoughtful",
         "深谋",
         "思虑长远，善于从细微处揣摩局势。",
         {{"investigate", 3}, {"talk", 2}, {"risk", -1}}},
        {"peaceful",
         "随和",
         "待人宽容，不喜争执，愿以平和相处。",
         {{"talk", 3}, {"avoid", 2}, {"fight", -3}}},
        {"stubborn",
         "执拗",
         "认定的事不易更改，纵有阻碍也不愿退让。",
         {{"persist", 3}, {"avoid", -2}}},
        {"kind", "仁厚", "心怀善意，常为他人着想，不忍见人受苦。", {{"help", 3}, {"harm", -3}}},
        {"loyal",
         "重义",
         "重情守诺，知恩念情，不愿辜负他人的信任。",
         {{"loyalty", 3}, {"help", 1}}},
        {"practical",
         "务实",
         "重实际而少空谈，处事讲求稳妥与成效。",
         {{"gain", 2}, {"investigate", 1}, {"sacrifice", -1}}},
        {"selfish",
         "利己",
         "凡事先顾自身得失，不愿轻易委屈自己。",
         {{"gain", 3}, {"help", -2}, {"sacrifice", -2}}},
        {"generous", "豪爽", "性情爽朗，待人慷慨，不拘小节。", {{"spend", 3}, {"help", 1}}},
        {"frugal", "节俭", "珍惜来之不易的积累，凡事习惯量入为出。", {{"spend", -3}}},
        {"devoted",
         "求道",
         "一心向道，常怀求索之志，不易为俗务所扰。",
         {{"cultivate", 3}, {"sacrifice", 2}}},
        {"martial",
         "尚武",
         "崇尚武艺，遇强不怯，愿以磨砺精进自身。",
         {{"fight", 3}, {"equipment", 2}}},
        {"curious",
         "好奇",
         "对陌生事物怀有兴致，总想探个究竟。",
         {{"investigate", 3}, {"risk", 1}, {"talk", 1}}},
        {"cherishing_life",
         "惜命",
         "珍重自身安危，处事留有余地，不愿轻涉险境。",
         {{"sacrifice", -5}, {"risk", -3}, {"avoid", 2}}},
        {"nostalgic", "念旧", "珍惜旧日情分与相伴之物，不轻易割舍熟悉的人事。", {{"loyalty", 1}}},
        {"novelty",
         "喜新",
         "喜爱新鲜事物，乐于变化，不愿拘于旧习。",
         {{"equipment", 2}, {"risk", 1}}},
    };
    const auto& traits = personality_traits();
    // Stops here on a size mismatch, because the loop below indexes rows with the position in
    // traits and would read past its end.
    ASSERT_EQ(traits.size(), std::size(rows));
    for (size_t i = 0; i < traits.size(); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(traits[i].id, r.id) << i;
        EXPECT_EQ(traits[i].name, r.name) << r.id;
        EXPECT_EQ(traits[i].description, r.description) << r.id;
        EXPECT_EQ(traits[i].weights, r.weights) << r.id;
        // Compares addresses, not contents: the lookup must return the element inside the shared
        // table and not a copy of it. This is also why traits is bound by reference above.
        EXPECT_EQ(personality_trait(r.id), &traits[i]) << r.id;
    }
}

// A bad edit of the traits is refused whole, naming the row, rather than leaving people
// with a trait that has no name or weighs nothing.
TEST(Personality, MalformedTraitTableIsRefused) {
    // The cases start from the packaged table itself, so it must first read without an error;
    // otherwise a spoilt copy could be refused for a reason the case did not cause.
    const Value packaged = platform::packaged_data_table(PERSONALITY_TABLE_PATH);
    const PersonalityTable good = read_personality_traits(packaged);
    EXPECT_EQ(good.error, "");
    EXPECT_EQ(good.traits.size(), 18u);

    // Takes a zero-based index, while the error texts count rows from one: row(t, 3) is reported
    // as "row 4". The edits reach t only because get_array and get_dict hand out the stored
    // containers themselves.
    const auto row = [](Dict& t, int i) { return t.get_array("traits").get_dict(i); };
    struct Case {
        const char* what;
        // Applies one edit to a fresh copy of the table. Each case breaks a single thing, so the
        // expected message has one possible cause.
        std::function<void(Dict&)> spoil;
        const char* error;
    } cases[] = {
        {"no rows", [](Dict& t) { t.erase("traits"); }, "no \"traits\" rows"},
        {"no name", [&](Dict& t) { row(t, 3).erase("name"); },
         "row 4 lacks an id, a name or a description"},
        {"a misspelt id", [&](Dict& t) { row(t, 6).set("id", "kindly"); },
         "row 7: kindly is in no group"},
        {"an id twice", [&](Dict& t) { row(t, 17).set("id", "curious"); },
         "row 18: curious a second time"},
        {"no weights", [&](Dict& t) { row(t, 11).set("weights", Array()); },
         "row 12 has no weights"},
        {"a weight as text",
         [&](Dict& t) { row(t, 0).get_array("weights").get_array(1).set(1, "-3"); },
         "row 1 holds a weight that is not a tag and a whole number"},
        {"a row missing", [](Dict& t) { t.get_array("traits").pop_back(); },
         "the groups name 18 traits, the rows 17"},
    };
    for (const Case& c : cases) {
        // The deep copy keeps an edit out of the packaged table. With a shallow one, the nested
        // rows would be shared and the damage of one case would show up in the next.
        Dict spoilt = packaged.as_dict().duplicate(true);
        c.spoil(spoilt);
        const PersonalityTable t = read_personality_traits(spoilt);
        EXPECT_EQ(t.error, c.error) << c.what;
        // Refusal is all or nothing: an error in one row must leave no traits at all, including
        // those read before the bad row.
        EXPECT_TRUE(t.traits.empty()) << c.what;
    }
}

// A compatible triple comes back unchanged, yet the record is still stamped with the version. The
// display text joins the three trait names in list order.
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
    // Walks the full product of the three groups, one id from each, so that every compatible and
    // every conflicting combination goes through the keep-or-repair decision.
    const auto& g = personality_groups();
    int kept_count = 0;
    for (const std::string& a : g[0]) {
        for (const std::string& b : g[1]) {
            for (const std::string& c : g[2]) {
                const Array saved{a, b, c};
                Dict p{{"registry_no", 4}, {"name", "x"}, {"personality_traits", saved}};
                // Kept means equal by value to what was saved. Since a repair yields a compatible
                // triple, a conflicting one can never compare equal to its own repair.
                const bool kept = ensure_personality(p) == saved;
                EXPECT_EQ(kept, personality_compatible(saved)) << a << b << c;
                kept_count += kept;
            }
        }
    }
    // Ties the count of kept triples to the table of compatible ones, so a triple missing from the
    // table or listed there twice would be noticed.
    EXPECT_EQ(kept_count, static_cast<int>(compatible_personality_triples().size()));
    // In order: too short, too long, a number in place of an id, the right ids in the wrong group
    // order, and an empty id. Each must change, and each record must still receive the version.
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

// Repair is deterministic and gives up as few saved ids as it can. The second record is copied
// before the first call, because that call overwrites the saved list.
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
    // Exactly two positions survive. All three cannot, as the triple is in conflict, and two can:
    // rash, kind, curious is compatible and differs only in the middle.
    EXPECT_EQ(same, 2);
    EXPECT_TRUE(personality_compatible(fixed));

    // Without saved traits: any compatible triple, the same for the same number and name.
    std::set<std::string> picks;
    // Only the registry number varies here. More than ten different triples among the forty shows
    // that the number really takes part in the choice.
    for (int no = 1; no <= 40; ++no) {
        Dict p{{"registry_no", no}, {"name", "顾长风"}};
        Dict q = p.duplicate(true);
        Array t = ensure_personality(p);
        EXPECT_EQ(t, ensure_personality(q));
        EXPECT_TRUE(personality_compatible(t));
        picks.insert(t.get_string(0) + t.get_string(1) + t.get_string(2));
    }
    EXPECT_GT(picks.size(), 10u);

    // A story person has a fixed triple tied to the name, so neither a registry number nor a saved
    // list is needed to get it.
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
    // The choice's own tag comes first and the derived ones follow without repeating it; the
    // battle effect adds "fight". In the next case the lifespan cost adds "sacrifice" after the
    // tag taken from the text.
    EXPECT_EQ(personality_tags(choice), ids({"help", "investigate", "fight"}));
    Dict costly{{"text", "离开"}, {"lifespan_cost", true}};
    EXPECT_EQ(personality_tags(costly), ids({"avoid", "sacrifice"}));

    Dict person{{"personality_traits", ids({"cautious", "loyal", "martial"})}};
    Dict pref = personality_preference(person, ids({"fight", "risk"}));
    // cautious gives -1 for fight and -3 for risk, martial gives 3 for fight, and loyal has no
    // weight for either: -1 - 3 + 3 = -1. The reason names martial, the one trait that pulls
    // towards the choice.
    EXPECT_EQ(pref.get_float("score"), -1.0);
    EXPECT_EQ(pref.get_string("reason"), "尚武");

    Dict calm{{"personality_traits", ids({"peaceful", "frugal", "nostalgic"})}};
    Dict none = personality_preference(calm, ids({"fight"}));
    // peaceful alone weighs fight, at -3. With no trait in favour, the reason falls back to a
    // neutral phrase instead of a trait name.
    EXPECT_EQ(none.get_float("score"), -3.0);
    EXPECT_EQ(none.get_string("reason"), "权衡处境");
    // A tag listed twice counts twice.
    EXPECT_EQ(personality_preference(person, ids({"fight", "fight"})).get_float("score"), 4.0);
}

namespace {

// The repair as a full search: every compatible triple matching the saved ids (read as
// texts) in the most positions, one picked by the generator seeded from the FNV-1a hash of
// "personality/v2/<registry number>/<name>", then the fixed story persons.
Array searched_repair(const Dict& person) {
    std::vector<std::string> saved;
    for (const Value& v : person.get_array("personality_traits")) saved.push_back(v.as_string());
    // Holds pointers into the table of triples, not copies, so that table has to outlive the
    // search loop.
    std::vector<const std::vector<std::string>*> tied;
    // Starting below zero lets the first triple win even with no match at all. So tied is never
    // empty and the draw further down always has a valid range.
    int best = -1;
    for (const auto& triple : compatible_personality_triples()) {
        int matches = 0;
        // Reads at most three saved ids: a shorter list leaves the later positions unmatched, and
        // the extra ids of a longer one are ignored.
        for (size_t i = 0; i < std::min<size_t>(3, saved.size()); ++i)
            matches += triple[i] == saved[i];
        // A better score discards the earlier ties, and the equality test that follows then adds
        // the current triple as the first of the new set.
        if (matches > best) {
            best = matches;
            tied.clear();
        }
        if (matches == best) tied.push_back(&triple);
    }
    const std::string name = person.get_string("name");
    uint32_t h = 2166136261u;
    // The bytes are read as unsigned because names are multi-byte text. A signed char could be
    // negative and would flip the upper bits of the hash. The multiplication is meant to wrap at
    // 32 bits.
    for (unsigned char c :
         "personality/v2/" + std::to_string(person.get_int("registry_no", 0)) + "/" + name) {
        h ^= c;
        h *= 16777619u;
    }
    SeededRandom rng(h);
    // The range is inclusive at both ends, hence the minus one. The order of tied follows the
    // table, so reordering the table changes which triple a given person receives.
    std::vector<std::string> chosen =
        *tied[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(tied.size()) - 1))];
    if (name == "谢昭雪") chosen = {"cautious", "kind", "nostalgic"};
    Array out;
    for (const std::string& id : chosen) out.push_back(id);
    return out;
}

}  // namespace

// Saved lists that are not kept, each with several numbers and names: the repair picks what
// the full search picks, and the level update's form leaves the same record, keys in the
// same order, as ensure_personality does.
TEST(Personality, RepairPicksAsTheFullSearch) {
    // Covers no list, values that are not lists, short and long lists, conflicts, wrong order,
    // non-text entries and unknown ids. The null entry is not stored at all, so the record then
    // lacks the key.
    const std::vector<Value> saved_lists = {
        Value(),  // no list
        Value(Array()),
        Value("brave"),
        Value(7),
        Value(ids({"brave"})),
        Value(ids({"brave", "loyal"})),
        Value(ids({"rash", "practical", "curious"})),
        Value(ids({"peaceful", "kind", "martial"})),
        Value(ids({"rash", "practical", "cherishing_life"})),
        Value(ids({"kind", "brave", "martial"})),
        Value(ids({"brave", "loyal", "martial", "curious"})),
        Value(Array{Value(3), Value("practical"), Value("curious")}),
        Value(Array{Value("rash"), Value(Dict()), Value("cherishing_life")}),
        Value(ids({"", "", ""})),
        Value(ids({"unknown", "selfish", "novelty", "x"})),
    };
    const std::vector<Value> names = {Value("顾长风"), Value(""), Value(12), Value("谢昭雪")};
    for (size_t s = 0; s < saved_lists.size(); ++s) {
        for (const Value& name : names) {
            for (int no = 0; no < 24; ++no) {
                Dict p{{"registry_no", no}, {"name", name}, {"age", 20}};
                if (!saved_lists[s].is_null()) p.set("personality_traits", saved_lists[s]);
                // The expected triple and the copy q are both taken before ensure_personality
                // runs, as it replaces the saved list that the search has to read.
                const Array want = searched_repair(p);
                Dict q = p.duplicate(true);
                EXPECT_EQ(ensure_personality(p), want) << s << " " << no;
                settle_personality(q);
                EXPECT_EQ(q.get_array("personality_traits"), want) << s << " " << no;
                EXPECT_EQ(q.keys(), p.keys()) << s;
                EXPECT_EQ(q.get("personality_version"), Value(PERSONALITY_VERSION));
            }
        }
    }
    // A list that is kept stays the very list the record holds.
    const auto& g = personality_groups();
    for (const std::string& a : g[0]) {
        for (const std::string& b : g[1]) {
            for (const std::string& c : g[2]) {
                const Array saved{a, b, c};
                Dict p{{"personality_traits", saved}};
                settle_personality(p);
                // Tests identity, not equality: a compatible list must remain the same shared
                // Array. An equal copy put in its place would fail here.
                EXPECT_EQ(p.get_array("personality_traits").same(saved),
                          personality_compatible(saved))
                    << a << b << c;
            }
        }
    }
}
