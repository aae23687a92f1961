// The packaged sect-world and romance story tables, walked row by row. The build skips a
// row that does not fit without a word, so these walks are where a bad row is caught.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "battle/battle_catalog.h"
#include "core/utf8.h"
#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_choice_rules.h"
#include "xunyuan_catalog/xunyuan_story_expansion_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {
namespace {

using Faults = std::vector<std::string>;

// Shared by both tables; a row's category must match one of these exactly.
const std::set<std::string> CATEGORIES = {"daily",    "cultivation", "trade",      "battle",
                                          "calamity", "artifact",    "inheritance"};

// Counts code points, not bytes, so the limits below read as characters: "顾青" is 6 bytes in UTF-8
// but has length 2. The placeholder "{actor}" counts as 7.
size_t length(const std::string& text) {
    return utf8_length(text);
}

// The search moves on by one byte, so overlapping matches would count separately: "aaa" holds "aa"
// twice. The parts passed below, "{actor}" and single braces, cannot overlap themselves.
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Every text in a value, nested records and lists included, one after another.
std::string texts_of(const Value& v) {
    // A text is returned bare; inside a container each element is followed by "|", so a search
    // cannot match across two neighbouring fields. Keys are left out, and a number or flag adds
    // just its "|": a list of "甲" and 1 gives "甲||".
    if (v.is_string()) return v.str();
    std::string out;
    if (const Array* a = v.if_array())
        for (const Value& e : *a) out += texts_of(e) + "|";
    if (const Dict* d = v.if_dict())
        for (const auto& [key, e] : *d) out += texts_of(e) + "|";
    return out;
}

bool is_stat_key(const std::string& key) {
    return std::find(PROFILE_STAT_KEYS.begin(), PROFILE_STAT_KEYS.end(), key) !=
           PROFILE_STAT_KEYS.end();
}

// Collects what is wrong with one table value, each fault named by where it sits.
class Checker {
  public:
    // Grows over all calls and is not cleared, so each table walk uses its own Checker. Empty at
    // the end means the table passed.
    Faults faults;

    // Returns nothing, which lets a check write `return fail(...)` when going on makes no sense. A
    // plain call records the fault and carries on, so one value can yield several.
    void fail(const std::string& where, const std::string& what) {
        faults.push_back(where + ": " + what);
    }
    // A text of `lo` to `hi` code points holding "{actor}" exactly `actors` times.
    void text(const std::string& where, const Value& v, size_t lo, size_t hi, size_t actors,
              bool sentence = false) {
        // Has to come first, because the checks below read the value as a string.
        if (!v.is_string()) return fail(where, "not a text");
        const std::string& s = v.str();
        if (length(s) < lo || length(s) > hi)
            fail(where, "length " + std::to_string(length(s)) + " outside " + std::to_string(lo) +
                            "-" + std::to_string(hi));
        if (count_of(s, "{actor}") != actors) fail(where, "wrong count of {actor}");
        // Each "{actor}" brings one brace of each kind, so any surplus is some other placeholder:
        // "{actor}{name}" has one actor but two "{".
        if (count_of(s, "{") != actors || count_of(s, "}") != actors)
            fail(where, "stray placeholder");
        for (const char* word : {"TODO", "todo", "lorem", "占位", "待定", "XXX"})
            if (s.find(word) != std::string::npos) fail(where, "placeholder text");
        // "。" takes three bytes in UTF-8, hence the comparison of the last three. The size test
        // keeps the subtraction from wrapping around; a shorter text has already failed its
        // length, as callers that ask for a sentence demand at least 12 characters.
        if (sentence && s.size() >= 3 && s.substr(s.size() - 3) != "。")
            fail(where, "does not end a sentence");
    }
    // Both ends are included. The type is tested first, so as_int() is reached for integers alone.
    void integer(const std::string& where, const Value& v, int64_t lo, int64_t hi) {
        if (!v.is_int() || v.as_int() < lo || v.as_int() > hi)
            fail(where, "not an integer in " + std::to_string(lo) + ".." + std::to_string(hi));
    }
    // Two sets, because a follow-up has optional keys. Story rows pass the same set twice, which
    // makes their key list exact.
    void keys(const std::string& where, const Dict& d, const std::set<std::string>& allowed,
              const std::set<std::string>& required) {
        for (const auto& [key, value] : d)
            if (!allowed.count(key)) fail(where, "unknown key " + key);
        for (const std::string& key : required)
            if (!d.has(key)) fail(where, "missing " + key);
    }

    // The person list; its name must stand in the opening, or later layers drop the person.
    void person(const std::string& where, const Value& v, const std::string& entry) {
        const Array* p = v.if_array();
        // Stops here on any other size, since slots 0 to 8 are read by position below.
        if (!p || p->size() != 9) return fail(where, "person is not a list of 9");
        text(where + " name", (*p)[0], 2, 4, 0);
        text(where + " role", (*p)[1], 3, 8, 0);
        if ((*p)[2] != "男" && (*p)[2] != "女") fail(where, "gender");
        integer(where + " realm", (*p)[3], 0, 7);
        // The upper limit depends on the realm in slot 3: 0..8 in realm 0, 0..29 in the others.
        // Sublevel 12 is therefore a fault with realm 0 and fine with realm 1.
        integer(where + " sublevel", (*p)[4], 0, p->get_int(3) == 0 ? 8 : 29);
        text(where + " persona", (*p)[5], 6, 18, 0);
        text(where + " artifact", (*p)[6], 2, 6, 0);
        text(where + " martial art", (*p)[7], 3, 6, 0);
        // The match covers the whole string and lower case alone: "#5f966d" fits, "#5F966D" does
        // not.
        if (!std::regex_match(p->get_string(8), std::regex("#[0-9a-f]{6}"))) fail(where, "colour");
        // An empty name was already reported by the length check above. Otherwise the name must
        // occur in the opening character for character.
        if (!p->get_string(0).empty() && entry.find(p->get_string(0)) == std::string::npos)
            fail(where, "opening does not name the person");
    }

    // Three entries graded 0, 1 and 2 in some order, labels that never overlap. `route` is
    // the entry that leads on: its result is dropped by the build, so it must be empty.
    void choices(const std::string& where, const Value& v, size_t fields, int route = -1) {
        // `fields` is 5 for romance entries and 4 for sect-world ones, which have no duel flag.
        // The default route of -1 matches no index, so then every entry needs a result.
        const Array* list = v.if_array();
        if (!list || list->size() != 3) return fail(where, "not three choice entries");
        std::set<int64_t> grades;
        std::vector<std::string> labels;
        for (size_t i = 0; i < list->size(); ++i) {
            const std::string at = where + "[" + std::to_string(i) + "]";
            const Array* e = (*list)[i].if_array();
            if (!e || e->size() != fields) {
                fail(at, "not an entry of " + std::to_string(fields));
                // A malformed entry adds neither grade nor label, so the list will usually be
                // reported again for its grades further down.
                continue;
            }
            text(at + " label", (*e)[0], 4, 8, 0);
            if (!is_stat_key(e->get_string(1))) fail(at, "stat key");
            // The index is cast to a signed type so that comparing it with -1 means what it says.
            if (static_cast<int>(i) == route) {
                if ((*e)[2] != "") fail(at, "the route's result is never shown; leave it empty");
            } else {
                text(at + " result", (*e)[2], 20, 58, 1, true);
            }
            integer(at + " grade", (*e)[3], 0, 2);
            // The fallback of -1 lies outside 0..2, so it cannot pass for a real grade when the
            // set is compared.
            grades.insert(e->get_int(3, -1));
            // The build makes a duel from a true flag alone, so an integer 1 here would quietly
            // turn a planned fight into an ordinary choice.
            if (fields == 5 && !(*e)[4].is_bool()) fail(at, "duel flag");
            labels.push_back(e->get_string(0));
        }
        // With three entries, equality with this set also rules out repeats: grades 0, 1, 1
        // collapse to {0, 1} and fail.
        if (grades != std::set<int64_t>{0, 1, 2}) fail(where, "grades are not 0, 1 and 2");
        // Visits each pair once, (1,0), (2,0) and (2,1), so an overlapping pair is reported a
        // single time.
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (choice_texts_overlap(labels[i], labels[j]))
                    fail(where, "labels overlap: " + labels[j] + " / " + labels[i]);
    }

    // Fields every story row has.
    void row_head(const std::string& where, const Dict& r) {
        text(where + " name", r.get("name"), 4, 6, 0);
        integer(where + " rarity", r.get("rarity"), 1, 6);
        if (!CATEGORIES.count(r.get_string("category"))) fail(where, "category");
        // The opening names the actor exactly once and closes with "。". It is also handed to the
        // person check, which looks for the person's name in it.
        text(where + " entry", r.get("entry"), 30, 60, 1, true);
        person(where + " person", r.get("person"), r.get_string("entry"));
    }
    // Every row a record with exactly `row_keys`, an id of its own and the common fields;
    // `each` checks the rest. Returns the ids.
    std::set<std::string> rows(const Array& list, const std::set<std::string>& row_keys,
                               const std::function<void(const std::string&, const Dict&)>& each) {
        std::set<std::string> ids;
        for (size_t i = 0; i < list.size(); ++i) {
            const Dict* r = list[i].if_dict();
            if (!r) {
                // Such a row has no id to be named by, so its position stands in.
                fail("row " + std::to_string(i), "not a record");
                continue;
            }
            const std::string id = r->get_string("id");
            // insert() reports false for an id already seen. The row is still checked in full, so
            // its other faults are not hidden by the repeat.
            if (!ids.insert(id).second) fail(id, "repeated id");
            keys(id, *r, row_keys, row_keys);
            row_head(id, *r);
            // Runs even when the row already has faults, so the callback must cope with fields
            // that are absent or of another type.
            each(id, *r);
        }
        return ids;
    }
};

// Mirrors how the build picks its route: no index means the third choice, and 7 becomes 2. The
// fixed upper limit of 2 agrees with the build because the walk demands three entries; in a list
// of two the build would take index 1.
int clamped_route(const Dict& followup, const char* key) {
    return static_cast<int>(std::clamp<int64_t>(followup.get_int(key, 2), 0, 2));
}

// Works in two passes. The rows come first and yield the set of ids; the follow-ups are then
// matched against that set, while the row pass already looks into the follow-ups to learn which
// start choice is the route.
Faults romance_table_faults(const Array& rows, const Dict& followups) {
    Checker c;
    const std::set<std::string> keys = {
        "id", "name", "rarity", "category", "entry", "required_actor_gender", "person", "choices"};
    const std::set<std::string> ids = c.rows(rows, keys, [&](const std::string& id, const Dict& r) {
        // regex_match must cover the entire id, so exactly three digits are accepted.
        if (!std::regex_match(id, std::regex("romance_(male|female)_[0-9]{3}")))
            c.fail(id, "id form");
        // A story for actors of one gender meets a person of the other.
        const std::string actor = id.rfind("romance_male_", 0) == 0 ? "男" : "女";
        // The expected actor comes from the id, so id, required gender and the person's gender are
        // tied together: "romance_male_" needs an actor "男" and a person who is not.
        if (r.get_string("required_actor_gender") != actor) c.fail(id, "actor gender");
        if (r.get_array("person").get_string(2) == actor) c.fail(id, "person of the same gender");
        // An empty record means the story has one round. Without that test the default index of 2
        // would exempt the third choice from having a result.
        const Dict followup = followups.get_dict(id);
        c.choices(id + " choices", r.get("choices"), 5,
                  followup.empty() ? -1 : clamped_route(followup, "route_choice_index"));
    });
    for (const auto& [id, value] : followups) {
        // No `continue` here: an orphaned follow-up is still checked for its own faults.
        if (!ids.count(id)) c.fail(id, "follow-up of no story");
        const Dict* f = value.if_dict();
        if (!f) {
            c.fail(id, "follow-up is not a record");
            continue;
        }
        // The route indexes may be left out because they have a default. The deep texts are not
        // required at this point; whether they must be there depends on "deep_choices", handled
        // below.
        c.keys(id, *f,
               {"route_choice_index", "transition", "text", "choices", "deep_route_choice_index",
                "deep_transition", "deep_text", "deep_choices"},
               {"transition", "text", "choices"});
        for (const char* key : {"route_choice_index", "deep_route_choice_index"})
            if (f->has(key)) c.integer(id + " " + key, f->get(key), 0, 2);
        // This key alone decides whether there is a third round, and with it whether a follow-up
        // choice serves as a route.
        const bool deep = f->has("deep_choices");
        // No "{actor}" is allowed here, because the build puts "{actor}", the label and "。" in
        // front of the transition; another would name the actor twice in one text.
        c.text(id + " transition", f->get("transition"), 12, 40, 0, true);
        c.text(id + " text", f->get("text"), 24, 58, 0, true);
        c.choices(id + " follow-up choices", f->get("choices"), 5,
                  deep ? clamped_route(*f, "deep_route_choice_index") : -1);
        if (deep) {
            c.text(id + " deep transition", f->get("deep_transition"), 12, 40, 0, true);
            c.text(id + " deep text", f->get("deep_text"), 24, 58, 0, true);
            // The last round passes no route, so all three entries must have a result.
            c.choices(id + " deep choices", f->get("deep_choices"), 5);
        } else if (f->has("deep_text") || f->has("deep_transition") ||
                   f->has("deep_route_choice_index")) {
            // Without the choices no deep node is built, so these texts would go unseen by
            // players.
            c.fail(id, "deep texts without deep choices");
        }
    }
    return c.faults;
}

// The returned ids are ignored, as sect-world stories have no follow-ups to match them against.
Faults sect_world_table_faults(const Array& rows) {
    Checker c;
    const std::set<std::string> keys = {"id",    "name", "rarity", "category",
                                        "entry", "sect", "person", "choices"};
    c.rows(rows, keys, [&](const std::string& id, const Dict& r) {
        // Just the prefix is fixed; the rest of the id is free.
        if (id.rfind("sect_world_", 0) != 0) c.fail(id, "id form");
        if (r.get_string("entry").find(r.get_string("sect")) == std::string::npos)
            c.fail(id, "opening does not name the sect");
        // Four fields and no route: these stories have one round, and their entries hold no duel
        // flag.
        c.choices(id + " choices", r.get("choices"), 4);
    });
    return c.faults;
}

// Puts one fault on a line for the failure message, so a single run shows everything there is to
// mend.
std::string joined(const Faults& faults) {
    std::string out;
    for (const std::string& f : faults) out += f + "\n";
    return out;
}

// Keyed by story id. Stories absent from this record have a single round.
Dict romance_followups() {
    return platform::packaged_data_table("data/xunyuan_romance_multiround.json").as_dict();
}

TEST(XunyuanStoryTables, RomanceTableRowByRow) {
    const Array rows = xunyuan_romance_stories::all();
    // The second walk is evaluated just on failure, to print the faults.
    EXPECT_TRUE(romance_table_faults(rows, romance_followups()).empty())
        << joined(romance_table_faults(rows, romance_followups()));

    // 60 stories for men, then 30 for women, in number order.
    ASSERT_EQ(rows.size(), 90u);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Numbering restarts with the second group: i = 59 gives 60, i = 60 gives 1.
        const size_t number = i < 60 ? i + 1 : i - 59;
        // Adding 1000 and dropping the first digit pads to three places: 7 becomes "1007", then
        // "007".
        const std::string digits = std::to_string(1000 + number).substr(1);
        EXPECT_EQ(rows.get_dict(static_cast<int64_t>(i)).get_string("id"),
                  (i < 60 ? "romance_male_" : "romance_female_") + digits);
    }
}

TEST(XunyuanStoryTables, SectWorldTableHasOneStoryPerRivalSect) {
    const Array rows = xunyuan_sect_world_stories::all();
    EXPECT_TRUE(sect_world_table_faults(rows).empty()) << joined(sect_world_table_faults(rows));
    const Array rivals = battle::SectBattleCatalog::rivals();
    // Fatal on a mismatch, because the loop indexes both lists together. The comparison goes by
    // position, so the rows must also keep the rivals' order.
    ASSERT_EQ(rows.size(), rivals.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows.get_dict(static_cast<int64_t>(i)).get_string("sect"),
                  rivals.get_dict(static_cast<int64_t>(i)).get_string("name"));
}

TEST(XunyuanStoryTables, TheWalksRefuseMalformedRowsAndRepeatedIds) {
    Array person{"顾青",   "独行散修", "女",     1, 2, "沉静少言，独来独往",
                 "青竹剑", "青竹剑诀", "#5f966d"};
    // The result text is 22 characters long, counting "{actor}" as 7, so it sits just inside the
    // 20 to 58 allowed. Shortening it would make the good row fail.
    auto entry = [](const char* label, int grade) {
        return Array{label, "comprehension", "{actor}与顾青对坐半日，各自有所领悟。", grade, false};
    };
    // This row must pass on its own first; otherwise the refusals below would prove nothing about
    // the one thing each of them spoils.
    Dict good{{"id", "romance_male_001"},
              {"name", "山中偶遇"},
              {"rarity", 2},
              {"category", "daily"},
              {"entry", "{actor}在青石山中遇见散修顾青，她正独自坐在溪边静静看水。"},
              {"required_actor_gender", "男"},
              {"person", person},
              {"choices", Array{entry("静坐观水", 0), entry("请教剑意", 1), entry("同行下山", 2)}}};
    EXPECT_TRUE(romance_table_faults(Array{good}, Dict()).empty())
        << joined(romance_table_faults(Array{good}, Dict()));

    auto faults_with = [&](const std::function<void(Dict&)>& spoil) {
        // The copy must be deep. Several of the edits change nested lists in place, and with a
        // shallow copy they could reach `good` and spoil the cases that follow.
        Dict bad = good.duplicate(true);
        spoil(bad);
        return romance_table_faults(Array{bad}, Dict());
    };
    EXPECT_FALSE(faults_with([](Dict& r) { r.get_array("person").pop_back(); }).empty());
    EXPECT_FALSE(
        faults_with([](Dict& r) { r.get_array("choices").get_array(1).pop_back(); }).empty());
    EXPECT_FALSE(faults_with([](Dict& r) {
                     r.set("entry", "{actor}在青石山中遇见一名散修，她正独自坐在溪边静静看水。");
                 }).empty());
    // Turns the grades into 0, 1, 1, so 2 is missing.
    EXPECT_FALSE(
        faults_with([](Dict& r) { r.get_array("choices").get_array(2).set(3, 1); }).empty());
    EXPECT_FALSE(faults_with([](Dict& r) {
                     r.get_array("choices").get_array(2).set(0, "静坐观水");
                 }).empty());  // the first label again
    // The id still says "male", which demands an actor "男".
    EXPECT_FALSE(faults_with([](Dict& r) { r.set("required_actor_gender", "女"); }).empty());
    EXPECT_FALSE(faults_with([](Dict& r) {
                     r.get_array("choices").get_array(0).set(2, "{actor}TODO。");
                 }).empty());
    EXPECT_FALSE(romance_table_faults(Array{good, good.duplicate(true)}, Dict()).empty());
    EXPECT_FALSE(romance_table_faults(Array{good, Value("row")}, Dict()).empty());
    // A follow-up of no story, and a route entry whose result would be thrown away.
    Dict followup{{"transition", "她说溪水下游另有一处洞府。"},
                  {"text", "洞府石门半掩，门后隐约传来水声，顾青回头问他进还是不进。"},
                  {"choices", good.get_array("choices").duplicate(true)}};
    EXPECT_FALSE(romance_table_faults(Array{good}, Dict{{"romance_male_002", followup}}).empty());
    // The follow-up itself fits, so the fault comes from the row: with no route index the third
    // entry is the route, and "同行下山" still has a result.
    EXPECT_FALSE(romance_table_faults(Array{good}, Dict{{"romance_male_001", followup}}).empty());

    Dict sect = good.duplicate(true);
    // Sect-world rows allow no extra keys, so the romance field has to go before the others are
    // set.
    sect.erase("required_actor_gender");
    sect.set("id", "sect_world_test");
    sect.set("sect", "青木宗");
    sect.set("entry", "{actor}在青石山中遇见青木宗散修顾青，她正独自坐在溪边看水。");
    Array four;
    // Cuts the duel flag off, leaving the four fields this table expects.
    for (const Value& e : sect.get_array("choices")) four.push_back(e.as_array().slice(0, 4));
    sect.set("choices", four);
    EXPECT_TRUE(sect_world_table_faults(Array{sect}).empty())
        << joined(sect_world_table_faults(Array{sect}));
    // The opening still says "青木宗", so changing the sect alone breaks the rule that the opening
    // names it.
    sect.set("sect", "玄甲宗");
    EXPECT_FALSE(sect_world_table_faults(Array{sect}).empty());
}

// Later layers of the build revise these stories by node and choice position; the table
// must give each the structure those layers were written for.
TEST(XunyuanStoryTables, StoriesLaterLayersReviseHaveTheirNodes) {
    const Dict followups = romance_followups();
    std::set<std::string> ids;
    for (const Value& row : xunyuan_romance_stories::all())
        ids.insert(row.as_dict().get_string("id"));
    // Group one needs all three rounds; the next group needs exactly two, and the last exactly
    // one.
    for (const char* id : {"romance_male_010", "romance_male_019", "romance_male_040",
                           "romance_male_050", "romance_female_010", "romance_female_029"})
        EXPECT_TRUE(followups.get_dict(id).has("deep_choices")) << id;
    for (const char* id :
         {"romance_male_004", "romance_male_007", "romance_male_014", "romance_male_018",
          "romance_male_020", "romance_male_024", "romance_male_029", "romance_male_036",
          "romance_female_003", "romance_female_007", "romance_female_017", "romance_female_020"}) {
        // Checked separately because a story with no follow-up at all would also have no
        // "deep_choices" and would pass the next line.
        EXPECT_TRUE(followups.has(id)) << id;
        EXPECT_FALSE(followups.get_dict(id).has("deep_choices")) << id;
    }
    for (const char* id :
         {"romance_male_009", "romance_male_030", "romance_male_045", "romance_male_047",
          "romance_male_049", "romance_male_060", "romance_female_013", "romance_female_015",
          "romance_female_019", "romance_female_024", "romance_female_030"}) {
        // An unknown id has no follow-up either, so the id must first be shown to exist.
        EXPECT_TRUE(ids.count(id)) << id;
        EXPECT_FALSE(followups.has(id)) << id;
    }
}

TEST(XunyuanStoryTables, RevisedChoicePositionsHoldWhatTheRevisionsExpect) {
    const Dict followups = romance_followups();
    // Indexed by id, so the lambdas below can fetch a story without walking the table again.
    Dict rows;
    for (const Value& row : xunyuan_romance_stories::all())
        rows.set(row.as_dict().get_string("id"), row);
    auto entry = [&](const std::string& id, const std::string& node, int at) {
        const Dict f = followups.get_dict(id);
        // Start choices live in the story row, later rounds in the follow-up record. Any name
        // other than the first two reads the deep choices.
        const Array list = node == "start"              ? rows.get_dict(id).get_array("choices")
                           : node == "romance_followup" ? f.get_array("choices")
                                                        : f.get_array("deep_choices");
        return list.get_array(at);
    };
    auto leads_on = [&](const std::string& id, const std::string& node, int at) {
        const Dict f = followups.get_dict(id);
        // Needed because the route index defaults to 2: without this return, the third start
        // choice of a one-round story would count as leading on.
        if (f.empty()) return false;
        if (node == "start") return clamped_route(f, "route_choice_index") == at;
        // A follow-up choice leads on just when there is a deep round. For "romance_deep" the
        // answer is false, since no round comes after it.
        return node == "romance_followup" && f.has("deep_choices") &&
               clamped_route(f, "deep_route_choice_index") == at;
    };
    // Duels that lead on: each has its authored retreat, and no other story has one.
    const std::set<std::string> continuing = {
        "romance_male_004",   "romance_male_018",   "romance_male_024",
        "romance_male_040",   "romance_male_050",   "romance_female_003",
        "romance_female_010", "romance_female_017", "romance_female_020"};
    for (const auto& [id, row] : rows) {
        // Set when the choice that leads on, in either of the first two rounds, is also a duel.
        // The deep round is not searched because nothing there leads on.
        bool found = false;
        for (const char* node : {"start", "romance_followup"})
            for (int at = 0; at < 3; ++at)
                found |= leads_on(id, node, at) && entry(id, node, at).get(4) == Value(true);
        // Works both ways: a listed story must have such a duel, and a story outside the set must
        // not, so adding one to the table means extending the set too.
        EXPECT_EQ(found, continuing.count(id) == 1) << id;
    }
    // The fixed fights stand on the third start choice; four of them lead on.
    for (const char* id :
         {"romance_male_018", "romance_male_040", "romance_male_050", "romance_female_017"}) {
        EXPECT_TRUE(leads_on(id, "start", 2)) << id;
        EXPECT_EQ(entry(id, "start", 2).get(4), Value(true)) << id;
    }
    // This story has no follow-up, so its third choice is a duel that ends the story.
    EXPECT_FALSE(leads_on("romance_female_015", "start", 2));
    EXPECT_EQ(entry("romance_female_015", "start", 2).get(4), Value(true));
    EXPECT_TRUE(leads_on("romance_male_004", "start", 2));  // the sparring duel
    EXPECT_TRUE(leads_on("romance_male_007", "start", 2));  // the sword echo
    // romance_male_050's last round: three choices, the third the fight with the leader.
    const Array deep = followups.get_dict("romance_male_050").get_array("deep_choices");
    ASSERT_EQ(deep.size(), 3u);
    EXPECT_EQ(deep.get_array(2).get(4), Value(true));
    // The four clever choices end the story without a fight.
    for (auto [id, node] : std::vector<std::pair<std::string, std::string>>{
             {"romance_female_017", "romance_followup"},
             {"romance_female_019", "start"},
             {"romance_male_019", "romance_deep"},
             {"romance_male_024", "romance_followup"}}) {
        EXPECT_FALSE(leads_on(id, node, 2)) << id;
        // Compared with an explicit false, so an entry that is absent does not pass for a choice
        // without a fight.
        EXPECT_EQ(entry(id, node, 2).get(4), Value(false)) << id;
    }
    // The allied stories have a duel the actor fights beside the person.
    for (const char* id : {"romance_male_004", "romance_male_010", "romance_male_040",
                           "romance_male_047", "romance_male_050", "romance_male_060",
                           "romance_female_010", "romance_female_013", "romance_female_029"}) {
        // One duel in any round is enough. For a story without a follow-up, such as
        // romance_male_047, just the start choices can set the flag.
        bool duel = false;
        for (const char* node : {"start", "romance_followup", "romance_deep"})
            for (int at = 0; at < 3; ++at) duel |= entry(id, node, at).get(4) == Value(true);
        EXPECT_TRUE(duel) << id;
    }
    // Duels with the person: the designed roster keys them by the person's name.
    for (auto [id, name] :
         std::vector<std::pair<std::string, std::string>>{{"romance_male_009", "商红绫"},
                                                          {"romance_male_030", "薛红药"},
                                                          {"romance_male_045", "上官秋宁"},
                                                          {"romance_female_024", "霍霆安"},
                                                          {"romance_female_030", "慕长歌"}}) {
        EXPECT_EQ(rows.get_dict(id).get_array("person").get_string(0), name) << id;
        bool duel = false;
        // The start node is enough here, because these five stories have one round.
        for (int at = 0; at < 3; ++at) duel |= entry(id, "start", at).get(4) == Value(true);
        EXPECT_TRUE(duel) << id;
    }
}

TEST(XunyuanStoryTables, TermsTheEnemyRevisionsSwapStandInTheTexts) {
    const Dict followups = romance_followups();
    // Joins the row's texts with those of its follow-up, so a term may stand in any round. A story
    // without a follow-up contributes its row alone.
    auto story_text = [&](const std::string& id) {
        std::string all;
        for (const Value& row : xunyuan_romance_stories::all())
            if (row.as_dict().get_string("id") == id) all += texts_of(row);
        return all + texts_of(followups.get(id));
    };
    // Terms must occur verbatim, inside a single field. romance_male_010 is listed twice because
    // both of its terms have to be present.
    for (auto [id, term] : std::vector<std::pair<std::string, std::string>>{
             {"romance_male_010", "玄雷宗修士"},
             {"romance_male_010", "玄雷宗弟子"},
             {"romance_male_040", "足以损伤道基的假破境丹"},
             {"romance_male_047", "对方弟子"},
             {"romance_male_060", "教习"},
             {"romance_female_029", "冥河宗看守"}})
        EXPECT_NE(story_text(id).find(term), std::string::npos) << id << " " << term;
}

}  // namespace
}  // namespace veltmar::xunyuan_catalog
