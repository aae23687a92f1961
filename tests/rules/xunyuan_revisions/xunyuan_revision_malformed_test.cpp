// Malformed tables and templates never crash a layer: each packaged table with its values
// replaced one at a time by a value of the wrong kind (or removed) is read and run over the
// templates it names; odd book lines are read; the packaged tables run over templates whose
// nodes, choices and fights are of the wrong kind or missing. Nothing here checks texts,
// only that every build finishes and the list keeps its size.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/record_io.h"
#include "core/value.h"
#include "xunyuan_revisions/xunyuan_authored_revision_rules.h"
#include "xunyuan_revisions/xunyuan_choice_copy_rules.h"
#include "xunyuan_revisions/xunyuan_concise_endings_rules.h"
#include "xunyuan_revisions/xunyuan_concise_revision_rules.h"
#include "xunyuan_revisions/xunyuan_equipment_copy_rules.h"
#include "xunyuan_revisions/xunyuan_human_battle_stories_rules.h"
#include "xunyuan_revisions/xunyuan_known_choice_copy_rules.h"
#include "xunyuan_revisions/xunyuan_plain_endings_rules.h"
#include "xunyuan_revisions/xunyuan_revision_common_rules.h"
#include "xunyuan_revisions/xunyuan_revision_dump_rules.h"
#include "xunyuan_revisions/xunyuan_revisions_rules.h"
#include "xunyuan_revisions/xunyuan_story_coherence_rules.h"
#include "xunyuan_revisions/xunyuan_storybook_rules.h"

namespace veltmar::xunyuan_revisions {
namespace {

// The values put in place of a table's value.
std::vector<Value> wrong_values() {
    // Eleven values, so a spoilt place costs twelve runs: one with the value removed and one for
    // each of these. The last two are containers with contents of their own, which can pass a
    // plain test for a list or a record and reach the code behind it.
    return {Value(),
            Value(7),
            Value(-1),
            Value(2.5),
            Value("x"),
            Value(""),
            Value(true),
            Value(Dict()),
            Value(Array()),
            Value(Array{Value(), Value(3)}),
            Value(Dict{{"x", Value(Array{Value("{actor}")})}})};
}

using Path = std::vector<Value>;  // texts are keys, numbers are places in a list

// Walks depth first and writes the places below `v` into `out`, a container before its own
// children. `at` is one buffer shared by the whole recursion, so each push is undone by a pop
// before the next sibling. The root gets no path, which is why whole tables are spoilt separately.
void collect_paths(const Value& v, Path& at, std::vector<Path>& out, int depth) {
    // The root is depth 0, so the longest path collected has nine steps.
    if (depth > 8) return;
    if (const Dict* d = v.if_dict()) {
        for (const auto& [key, child] : *d) {
            at.push_back(Value(key));
            out.push_back(at);
            collect_paths(child, at, out, depth + 1);
            at.pop_back();
        }
    } else if (const Array* a = v.if_array()) {
        for (size_t i = 0; i < a->size(); ++i) {
            at.push_back(Value(static_cast<int64_t>(i)));
            out.push_back(at);
            collect_paths((*a)[i], at, out, depth + 1);
            at.pop_back();
        }
    }
}

// At most `n` paths spread over the table, the first and last always among them.
std::vector<Path> sample_paths(const Value& table, size_t n) {
    std::vector<Path> all;
    Path at;
    collect_paths(table, at, all, 0);
    if (all.size() <= n) return all;
    std::vector<Path> out;
    // With 101 paths and n = 5 the places are 0, 25, 50, 75 and 100. `n` has to be at least 2,
    // since n - 1 is the divisor; the layer cases pass 40 or 60.
    for (size_t i = 0; i < n; ++i) out.push_back(all[i * (all.size() - 1) / (n - 1)]);
    return out;
}

// A deep copy of `table` with the value at `path` replaced (removed when `with` is empty).
Value mutated(const Value& table, const Path& path, const std::optional<Value>& with) {
    // The copy has to be deep: the same table is spoilt again for the next path, and a shared
    // inner record would carry this change along.
    Value root = table.duplicate(true);
    // A Value holding a record or list is a handle, so a write through `cur` lands in `root`,
    // which is what the function returns.
    Value cur = root;
    // Stops one step short so that `cur` ends on the container of the place. For a path of a table
    // name, an id and the number 3 it takes two steps and leaves 3 as `last`.
    for (size_t i = 0; i + 1 < path.size(); ++i)
        cur = path[i].is_string() ? cur.as_dict().get(path[i].str())
                                  : cur.as_array().get(path[i].as_int());
    const Value& last = path.back();
    if (last.is_string()) {
        Dict d = cur.as_dict();
        if (with)
            d.set(last.str(), *with);
        else
            d.erase(last.str());
    } else {
        Array a = cur.as_array();
        if (with)
            a.set(last.as_int(), *with);
        else
            a.erase_at(static_cast<size_t>(last.as_int()));
    }
    return root;
}

// The templates of a pass whose ids the tables name (at most 40), in catalogue order; the
// first 40 when the tables name none (tables keyed by labels).
Array named_templates(Pass pass, const std::vector<Value>& tables) {
    // All tables are joined as JSON text, and an id counts as named when it occurs anywhere in it,
    // even as part of a longer id.
    std::string names;
    for (const Value& t : tables) names += to_json(t);
    const Array at = catalogue_at(pass);
    Array out;
    for (const Value& v : at) {
        const std::string id = v.as_dict().get_string("id");
        // An empty id has to be ruled out first, because find() meets an empty text at place 0 of
        // any string.
        if (!id.empty() && names.find(id) != std::string::npos && out.size() < 40) out.push_back(v);
    }
    if (out.empty()) out = at.slice(0, 40);
    return out;
}

// One layer as the test drives it: the pass whose catalogue it is given, the packaged files it
// reads, and a call that parses and applies them. `run` receives the tables in the order of
// `tables`, so t[1] is the second file named.
struct LayerCase {
    const char* name;
    Pass pass;
    std::vector<const char*> tables;
    size_t paths;  // how many places of each table are spoilt
    std::function<void(const std::vector<Value>& tables, Array templates)> run;
};

// The place of a row here is the test parameter, so the number of rows and the end of the Range in
// the suite's instantiation must be changed together.
std::vector<LayerCase> layer_cases() {
    namespace sc = xunyuan_story_coherence;
    return {
        {"story coherence",
         Pass::STORY_COHERENCE,
         {"xunyuan_story_coherence.json", "xunyuan_choice_copy.json"},
         40,
         [](const std::vector<Value>& t, Array templates) {
             sc::apply_all(templates, sc::parse(t[0]), xunyuan_choice_copy::parse(t[1]),
                           sc::catalogue_sources());
         }},
        {"human battle stories",
         Pass::HUMAN_BATTLE_STORIES,
         {"xunyuan_human_battle_stories.json"},
         60,
         [](const std::vector<Value>& t, Array templates) {
             namespace h = xunyuan_human_battle_stories;
             h::apply_all(templates, h::parse(t[0]));
         }},
        {"authored revision",
         Pass::AUTHORED_REVISION,
         {"xunyuan_authored_revision.json"},
         60,
         [](const std::vector<Value>& t, Array templates) {
             namespace a = xunyuan_authored_revision;
             a::apply_all(templates, a::parse(t[0]));
         }},
        {"equipment copy",
         Pass::EQUIPMENT_COPY,
         {"xunyuan_equipment_copy.json"},
         60,
         [](const std::vector<Value>& t, Array templates) {
             namespace e = xunyuan_equipment_copy;
             // This layer also answers questions at play time, so those lookups are made with the
             // spoilt tables too, over the choices as apply_all() has just left them.
             const e::Tables tables = e::parse(t[0]);
             e::apply_all(templates, tables);
             for (const Value& v : templates) {
                 const Dict tpl = v.as_dict();
                 for (const Value& c : tpl.get_dict("nodes").get_dict("start").get_array("choices"))
                     e::paid_choice(tables, tpl, c.as_dict());
             }
             // Of these four only armor is a slot kind of the packaged table; the rest ask for a
             // row that does not exist.
             for (std::string_view kind : {"weapon", "armor", "", "x"})
                 for (std::string_view key : e::SLOT_STATE_KEYS) e::slot_text(tables, kind, key);
         }},
        {"concise revision",
         Pass::CONCISE_REVISION,
         {"xunyuan_concise_revision.json", "xunyuan_concise_endings.json",
          "xunyuan_plain_endings.json"},
         40,
         [](const std::vector<Value>& t, Array templates) {
             xunyuan_concise_revision::apply_all(templates, xunyuan_concise_revision::parse(t[0]),
                                                 xunyuan_concise_endings::parse(t[1]),
                                                 xunyuan_plain_endings::parse(t[2]));
         }},
        {"story books",
         Pass::STORYBOOK,
         {"xunyuan_storybook.json"},
         40,
         [](const std::vector<Value>& t, Array templates) {
             namespace b = xunyuan_storybook;
             std::vector<std::string> books;
             for (std::string_view path : b::BOOKS) books.push_back(packaged_text(path));
             b::apply_all(templates, b::parse(t[0], books));
         }},
        {"known choice copy",
         Pass::FINISHED,
         {"xunyuan_known_choice_copy.json"},
         40,
         [](const std::vector<Value>& t, Array templates) {
             namespace k = xunyuan_known_choice_copy;
             const k::Tables tables = k::parse(t[0]);
             for (const Value& v : templates)
                 for (const Value& c :
                      v.as_dict().get_dict("nodes").get_dict("start").get_array("choices"))
                     k::action(tables, c.as_dict().get_string("text"));
             k::action(tables, "");
         }},
    };
}

class XunyuanRevisionMalformed : public ::testing::TestWithParam<size_t> {};

// Runs the layer again after each change to its tables. Each table gives 11 runs as a whole and 12
// for each sampled place, so the human battle stories with 60 places come to 11 + 60 * 12 = 731.
TEST_P(XunyuanRevisionMalformed, SpoiltTablesNeverCrash) {
    const LayerCase layer = layer_cases()[GetParam()];
    std::vector<Value> tables;
    for (const char* path : layer.tables)
        tables.push_back(packaged_table(std::string("data/") + path));
    const Array templates = named_templates(layer.pass, tables);
    ASSERT_FALSE(templates.empty()) << layer.name;
    size_t runs = 0;
    const auto run = [&](const std::vector<Value>& spoilt) {
        // A layer edits templates in place, so each run needs its own deep copy, or the result of
        // one run would be the input of the next.
        Array copy = templates.duplicate(true);
        layer.run(spoilt, copy);
        EXPECT_EQ(copy.size(), templates.size()) << layer.name;
        // Spoilt rows may give warnings and these are not judged; taking them here keeps them out
        // of the check on the untouched tables at the end.
        take_developer_warnings();
        ++runs;
    };
    // Whole tables of the wrong kind.
    for (size_t i = 0; i < tables.size(); ++i)
        for (const Value& wrong : wrong_values()) {
            std::vector<Value> spoilt = tables;
            spoilt[i] = wrong;
            run(spoilt);
        }
    // One value at a time, replaced or removed.
    for (size_t i = 0; i < tables.size(); ++i)
        for (const Path& path : sample_paths(tables[i], layer.paths)) {
            std::vector<Value> spoilt = tables;
            spoilt[i] = mutated(tables[i], path, std::nullopt);
            run(spoilt);
            for (const Value& wrong : wrong_values()) {
                // Made from `tables[i]` and not from `spoilt[i]`, so changes do not pile up.
                spoilt[i] = mutated(tables[i], path, wrong);
                run(spoilt);
            }
        }
    // The untouched tables over the same templates still run clean.
    Array copy = templates.duplicate(true);
    // Coming last, this also shows that the spoilt runs left neither the templates nor the tables
    // altered.
    layer.run(tables, copy);
    EXPECT_TRUE(take_developer_warnings().empty()) << layer.name;
    // Whole tables alone give at most 33 runs, so passing 100 means places inside the tables were
    // spoilt as well.
    EXPECT_GT(runs, 100u);
}

// The end of the range is not included: 0 to 6 are the seven rows of layer_cases(). A higher end
// would index past the vector, a lower one would leave rows untested.
INSTANTIATE_TEST_SUITE_P(Layers, XunyuanRevisionMalformed, ::testing::Range<size_t>(0, 7),
                         [](const auto& info) {
                             std::string name = layer_cases()[info.param].name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

// A book line is a key, an opening and choice cells split by |, with the parts of a cell split by
// ~. The lines below break that form at each level: no key, half a key, too few or too many cells,
// empty parts, other line ends, bytes that are not whole characters, and very long runs.
TEST(XunyuanRevisionMalformedBooks, OddLinesAreReadWithoutFault) {
    const std::vector<std::string> odd = {
        "",
        "\n\n\n",
        "#",
        "|",
        "||||",
        "~~~",
        "|~|~|~",
        "red_heaven_gate_account",
        "red_heaven_gate_account|",
        "red_heaven_gate_account||",
        "red_heaven_gate_account|{actor}来了。|~|~~|~~~|~~~~",
        "red_heaven_gate_account/|{actor}来了。|甲~乙",
        "/start|{actor}来了。|甲~乙",
        "red_heaven_gate_account/start/start|{actor}来了。|甲~乙",
        "red_heaven_gate_account|{actor}来了。|甲~乙|丙~丁|戊~己|庚~辛|壬~癸",
        "no_such_story|{actor}来了。|甲~乙",
        "red_heaven_gate_account|{actor}来了。|甲~乙\r\n\r\n",
        std::string("red_heaven_gate_account|\xe4\xb8|\xff\xfe~\x80"),
        std::string(5000, '|'),
        std::string(5000, '~'),
        std::string("red_heaven_gate_account|{actor}") + std::string(3000, 'a') + "|甲~乙",
    };
    namespace b = xunyuan_storybook;
    const Value raw = packaged_table("data/xunyuan_storybook.json");
    const Array at = catalogue_at(Pass::STORYBOOK);
    Array named;
    for (const Value& v : at)
        if (v.as_dict().get_string("id") == "red_heaven_gate_account") named.push_back(v);
    ASSERT_EQ(named.size(), 1u);
    for (const std::string& line : odd) {
        std::string all;
        for (const std::string& l : odd) all += l + "\n";
        for (const std::string& text : {line, all}) {
            b::parse_book(text);
            Array copy = named.duplicate(true);
            // The text stands as the first and the second book with an empty third, so one
            // template can be addressed from two books in the same build.
            b::apply_all(copy, b::parse(raw, {text, text, ""}));
            EXPECT_EQ(copy.size(), 1u);
            take_developer_warnings();
        }
    }
}

// Templates spoilt where the layers look: the list entry, the nodes, a node, its choices,
// a choice, its effects, its fight and the fight's lists.
Array spoilt_templates(const Array& named) {
    // Each entry breaks one template in one way. The record comes by value but is a handle, so the
    // change reaches the template that was passed in.
    const std::vector<std::function<void(Dict)>> spoil = {
        [](Dict t) { t.erase("nodes"); },
        [](Dict t) { t.set("nodes", "x"); },
        [](Dict t) { t.set("nodes", Array{Value(1)}); },
        [](Dict t) { t.get_dict("nodes").set("start", 7); },
        [](Dict t) { t.get_dict("nodes").erase("start"); },
        [](Dict t) { t.get_dict("nodes").get_dict("start").set("choices", Dict()); },
        [](Dict t) { t.get_dict("nodes").get_dict("start").set("choices", Array()); },
        [](Dict t) {
            t.get_dict("nodes").get_dict("start").set("choices", Array{Value(), Value("x")});
        },
        [](Dict t) { t.get_dict("nodes").get_dict("start").get_array("choices").pop_back(); },
        [](Dict t) {
            t.get_dict("nodes").get_dict("start").get_array("choices").push_back(
                Value(Dict{{"text", 3}}));
        },
        [](Dict t) {
            for (const Value& c : t.get_dict("nodes").get_dict("start").get_array("choices")) {
                Dict choice = c.as_dict();
                choice.set("text", 5);
                choice.set("result_text", Array());
                choice.set("effects", "x");
            }
        },
        [](Dict t) {
            for (const Value& c : t.get_dict("nodes").get_dict("start").get_array("choices")) {
                Dict effects = c.as_dict().get_dict("effects");
                if (effects.has("battle"))
                    effects.set("battle", Array{Value(1)});
                else
                    effects.set("battle", "x");
            }
        },
        [](Dict t) {
            // Keeps the fight a record and spoils what is inside it, so a layer gets past its
            // check for a fight before it meets the wrong kinds.
            for (const Value& c : t.get_dict("nodes").get_dict("start").get_array("choices")) {
                Dict battle = c.as_dict().get_dict("effects").get_dict("battle");
                for (const char* key : {"enemy_equipment", "enemy_martial_arts", "enemy_traits"})
                    battle.set(key, "x");
                battle.set("enemy_name", 9);
                battle.erase("win");
            }
        },
        [](Dict t) {
            for (const Value& c : t.get_dict("nodes").get_dict("start").get_array("choices")) {
                Dict choice = c.as_dict();
                choice.set("next", "start");  // a route back to itself
                choice.set("cost", Dict());
            }
        },
        [](Dict t) {
            Dict nodes = t.get_dict("nodes");
            // Walks a list of the keys, not the record being written. The later nodes keep their
            // ids and lose their contents, so a route to one still finds a key, with null behind
            // it.
            for (const std::string& key : nodes.keys())
                if (key != "start") nodes.set(key, Value());
        },
        [](Dict t) {
            t.set("id", 4);
            t.set("entry", Dict());
            t.set("name", Array());
        },
        [](Dict t) {
            // Records are shared handles, so start now contains itself, and a walk down every
            // child without a limit on depth would not end.
            Dict loop = t.get_dict("nodes").get_dict("start");
            loop.set("self", loop);  // a record holding itself
        },
    };
    Array out{Value(), Value(5), Value("red_heaven_gate_account"), Value(Array()), Value(Dict())};
    for (size_t i = 0; i < named.size(); ++i) {
        Dict t = named.get_dict(static_cast<int64_t>(i)).duplicate(true);
        // Ways are dealt out by place: with 17 of them, templates 0 and 17 of `named` lose their
        // nodes and template 1 gets a text for nodes.
        spoil[i % spoil.size()](t);
        out.push_back(t);
    }
    return out;
}

TEST(XunyuanRevisionMalformedTemplates, EveryLayerRunsOverSpoiltTemplates) {
    // Calling an empty std::function throws, so this and the check inside the loop stop the test
    // before that.
    ASSERT_TRUE(catalog_layers_registered());
    const xunyuan_catalog::CatalogRevisionLayers layers = catalog_layers();
    const std::vector<std::pair<Pass, std::function<void(Array)>>> runs = {
        {Pass::STORY_COHERENCE, layers.story_coherence},
        {Pass::HUMAN_BATTLE_STORIES, layers.human_battle_stories},
        {Pass::AUTHORED_REVISION, layers.authored_revision},
        {Pass::EQUIPMENT_COPY, layers.equipment_copy},
        {Pass::CONCISE_REVISION, layers.concise_revision},
        {Pass::STORYBOOK, layers.storybook},
    };
    for (const auto& [pass, run] : runs) {
        ASSERT_TRUE(run) << pass_name(pass);
        const Array at = catalogue_at(pass);
        // Every template the pass meets, each spoilt one of the ways in turn, three times over.
        for (size_t round = 0; round < 3; ++round) {
            Array named;
            // Round 0 takes templates 0, 3, 6 and so on, round 1 takes 1, 4, 7. Over the three
            // rounds each template is met once, and within a round neighbours are spoilt in
            // different ways.
            for (size_t i = round; i < at.size(); i += 3) named.push_back(at[i]);
            Array spoilt = spoilt_templates(named);
            // Taken after the five extra entries were added: a layer may skip an entry it cannot
            // read but must not drop it from the list.
            const size_t size = spoilt.size();
            run(spoilt);
            EXPECT_EQ(spoilt.size(), size) << pass_name(pass);
            take_developer_warnings();
        }
    }
    // The play-time answers over spoilt choices.
    for (const Value& v : spoilt_templates(catalogue_at(Pass::FINISHED))) {
        const Dict tpl = v.as_dict();
        for (const Value& c : tpl.get_dict("nodes").get_dict("start").get_array("choices")) {
            xunyuan_equipment_copy::paid_choice(tpl, c.as_dict());
            xunyuan_known_choice_copy::action(c.as_dict().get_string("text"));
        }
        xunyuan_equipment_copy::repeat_opening(tpl.get_string("id"));
    }
    // Leaves no warnings behind for a test that runs later in the same process.
    take_developer_warnings();
}

}  // namespace
}  // namespace veltmar::xunyuan_revisions
