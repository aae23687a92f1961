/*
 * Gives each person three personality traits and scores choices by them. A saved list that fails
 * the group and conflict checks is replaced by a compatible triple, picked with a generator seeded
 * from the record, so equal input gives an equal pick. The static tables are built on first use
 * from one another: groups, then compatible triples, then their places. Choices become action tags
 * through their fields and keywords, and those tags are matched with the trait weights. The name
 * and preference calls go through `ensure_personality`, so they too can write to the record.
 */
#include "people/personality_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "core/random.h"
#include "people/key_hint.h"
#include "platform/packaged_data.h"

namespace veltmar::people {

namespace {

// The order inside a pair does not matter, as `no_conflict` looks for both ids. A new pair
// shortens the triple list, which shifts later picks and makes saved lists holding both ids
// invalid.
const std::vector<std::pair<std::string, std::string>>& conflicts() {
    static const std::vector<std::pair<std::string, std::string>> pairs = {
        {"rash", "practical"}, {"rash", "cherishing_life"}, {"peaceful", "martial"}};
    return pairs;
}

// A set triple for one name. It is used only when a list has to be repaired, so a valid saved
// triple under that name stays. The traits must be one of each group, in group order and without
// conflict, or the stored list would fail its check on each call.
struct FixedPersonality {
    const char* name;
    std::vector<std::string> traits;
};

const std::vector<FixedPersonality>& fixed_personalities() {
    static const std::vector<FixedPersonality> fixed = {
        {"谢昭雪", {"cautious", "kind", "nostalgic"}}};
    return fixed;
}

// Words are looked for anywhere in the text, and one text can earn several tags: "询问剑法" gives
// "investigate" through 询 and "equipment" through 剑. Row order is the order in which the tags are
// added.
const std::vector<std::pair<std::string, std::vector<std::string>>>& tag_keywords() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"investigate", {"察", "查", "询", "问", "听", "辨", "探", "看", "读"}},
        {"talk", {"谈", "劝", "商量", "说明", "讲", "请教"}},
        {"help", {"救", "护", "助", "扶", "赠", "送", "续根"}},
        {"loyalty", {"故", "旧友", "承诺", "同门", "报恩", "守诺", "祖师"}},
        {"risk", {"闯", "燃", "深入", "强行", "亲自", "试"}},
        {"avoid", {"离开", "退", "避", "绕", "放弃"}},
        {"gain", {"取", "领", "收下", "拾", "买"}},
        {"cultivate", {"悟", "修", "入定", "吐纳", "感悟", "炼"}},
        {"equipment", {"剑", "法器", "功法", "装备"}},
        {"harm", {"夺", "抢", "杀"}},
    };
    return table;
}

void push_unique(Array& list, const std::string& tag) {
    if (!list.has(Value(tag))) list.push_back(tag);
}

}  // namespace

// The order is part of the saved format: position 0 of a person's list must come from the first
// group, and so on. Reordering ids also reorders the triples, so the same seed would pick other
// traits. Each group must keep `GROUP_SIZE` ids.
const std::vector<std::vector<std::string>>& personality_groups() {
    static const std::vector<std::vector<std::string>> groups = {
        {"cautious", "brave", "rash", "thoughtful", "peaceful", "stubborn"},
        {"kind", "loyal", "practical", "selfish", "generous", "frugal"},
        {"devoted", "martial", "curious", "cherishing_life", "nostalgic", "novelty"},
    };
    return groups;
}

// `error` doubles as the stop signal: the first fault fills it, ends the reading and empties the
// result, so a caller gets the full table or none of it.
PersonalityTable read_personality_traits(const Value& data) {
    PersonalityTable out;
    std::string& error = out.error;
    std::vector<std::string> expected;
    for (const auto& group : personality_groups())
        expected.insert(expected.end(), group.begin(), group.end());
    const Value* rows = data.as_dict().find("traits");
    if (!rows || !rows->is_array() || rows->as_array().empty()) error = "no \"traits\" rows";
    // With an error already set, `rows` may be null; the empty array then skips the loop without
    // touching it.
    for (const Value& v : error.empty() ? rows->as_array() : Array()) {
        // Rows count from 1. Only accepted rows are in `out.traits`, and a refused row ends the
        // loop, so the size plus one is the current row.
        const std::string where = "row " + std::to_string(out.traits.size() + 1);
        const Dict r = v.as_dict();
        PersonalityTrait t{
            r.get_string("id"), r.get_string("name"), r.get_string("description"), {}};
        if (t.id.empty() || t.name.empty() || t.description.empty()) {
            error = where + " lacks an id, a name or a description";
            break;
        }
        if (std::find(expected.begin(), expected.end(), t.id) == expected.end()) {
            error = where + ": " + t.id + " is in no group";
            break;
        }
        if (std::any_of(out.traits.begin(), out.traits.end(),
                        [&](const PersonalityTrait& o) { return o.id == t.id; })) {
            error = where + ": " + t.id + " a second time";
            break;
        }
        const Value* weights = r.find("weights");
        if (!weights || !weights->is_array() || weights->as_array().empty()) {
            error = where + " has no weights";
            break;
        }
        for (const Value& w : weights->as_array()) {
            const Array pair = w.as_array();
            if (pair.size() != 2 || !pair[0].is_string() || pair[0].as_string().empty() ||
                !pair[1].is_int()) {
                error = where + " holds a weight that is not a tag and a whole number";
                break;
            }
            t.weights.emplace_back(pair[0].as_string(), static_cast<int>(pair[1].as_int()));
        }
        // The break in the weights loop leaves only that loop; this one keeps the faulty row out
        // and ends the reading.
        if (!error.empty()) break;
        out.traits.push_back(std::move(t));
    }
    // The accepted ids are distinct and all belong to a group, so equal counts prove that no id
    // lacks a row. With 17 good rows for the 18 ids, this is where the gap is noticed.
    if (error.empty() && out.traits.size() != expected.size())
        error = "the groups name " + std::to_string(expected.size()) + " traits, the rows " +
                std::to_string(out.traits.size());
    if (!error.empty()) out.traits.clear();
    return out;
}

const std::vector<PersonalityTrait>& personality_traits() {
    static const std::vector<PersonalityTrait> traits = [] {
        PersonalityTable t =
            read_personality_traits(platform::packaged_data_table(PERSONALITY_TABLE_PATH));
        if (!t.error.empty())
            std::fprintf(stderr, "personality: %s is malformed: %s\n", PERSONALITY_TABLE_PATH,
                         t.error.c_str());
        // A member of a local is not moved by a plain return, so the move is spelled out to avoid
        // copying the rows.
        return std::move(t.traits);
    }();
    return traits;
}

// The pointer leads into a static vector that is not changed after it is built, so it may be kept
// for the life of the program.
const PersonalityTrait* personality_trait(std::string_view id) {
    for (const PersonalityTrait& t : personality_traits()) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

namespace {

// No two conflicting ids both held.
template <class Holds>
bool no_conflict(Holds&& holds) {
    for (const auto& [a, b] : conflicts()) {
        if (holds(a) && holds(b)) return false;
    }
    return true;
}

}  // namespace

// Only conflicts are tested: an empty list, a wrong length or an unknown id passes.
// `saved_personality_valid` adds the test of length and groups.
bool personality_compatible(const std::vector<std::string>& traits) {
    return no_conflict([&](const std::string& id) {
        return std::find(traits.begin(), traits.end(), id) != traits.end();
    });
}

bool personality_compatible(const Array& traits) {
    // Read in place: a value that is not a text reads "", which no id is.
    return no_conflict([&](const std::string& id) {
        return std::any_of(traits.begin(), traits.end(),
                           [&](const Value& v) { return v.str() == id; });
    });
}

// Of the 6 × 6 × 6 = 216 triples, "rash" loses 6 with "practical" and 6 with "cherishing_life",
// one of them counted twice, and "peaceful" loses 6 with "martial": 216 - 11 - 6 = 199. A repaired
// pick is an index into this order.
const std::vector<std::vector<std::string>>& compatible_personality_triples() {
    static const std::vector<std::vector<std::string>> triples = [] {
        std::vector<std::vector<std::string>> out;
        const auto& g = personality_groups();
        for (const std::string& a : g[0]) {
            for (const std::string& b : g[1]) {
                for (const std::string& c : g[2]) {
                    std::vector<std::string> t = {a, b, c};
                    if (personality_compatible(t)) out.push_back(t);
                }
            }
        }
        return out;
    }();
    return triples;
}

namespace {

constexpr int GROUP_SIZE = 6;

// The place of `id` in group `g`, or -1 (a value that is not a text reads "", which no
// group holds).
int group_place(size_t g, const std::string& id) {
    const auto& group = personality_groups()[g];
    for (size_t i = 0; i < group.size(); ++i)
        if (group[i] == id) return static_cast<int>(i);
    return -1;
}

// The compatible triples as places in their groups, in the order of
// `compatible_personality_triples`, and which places form one.
struct TriplePlaces {
    std::vector<std::array<int8_t, 3>> triples;
    // Starts all false; `triple_places` sets the cells of the compatible triples.
    bool compatible[GROUP_SIZE][GROUP_SIZE][GROUP_SIZE] = {};
};

const TriplePlaces& triple_places() {
    static const TriplePlaces places = [] {
        TriplePlaces out;
        for (const auto& t : compatible_personality_triples()) {
            std::array<int8_t, 3> at{};
            // The ids come from the groups themselves, so no place is -1 here and the values can
            // index the table below.
            for (size_t g = 0; g < 3; ++g) at[g] = static_cast<int8_t>(group_place(g, t[g]));
            out.triples.push_back(at);
            out.compatible[at[0]][at[1]][at[2]] = true;
        }
        return out;
    }();
    return places;
}

// Three ids, one of each group in turn, no two in conflict: read in place, as every level
// update asks it of a kept personality.
bool saved_personality_valid(const Array& saved) {
    static_assert(GROUP_SIZE == 6);
    if (saved.size() != 3) return false;
    int at[3];
    // A -1 must return before the table lookup, where it would be an index out of bounds. Order
    // counts: {"kind", "cautious", "nostalgic"} fails at once, since "kind" is not in the first
    // group.
    for (size_t g = 0; g < 3; ++g)
        if ((at[g] = group_place(g, saved[g].str())) < 0) return false;
    return triple_places().compatible[at[0]][at[1]][at[2]];
}

// FNV-1a, a 32-bit hash that is the same on every device, of text taken piece by piece.
void fnv_add(uint32_t& h, std::string_view text) {
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
}

// A personality for `person`, whose saved list `stored` (or none) is not kept: of the
// compatible triples, those matching the saved ids in the most positions, one picked by a
// generator seeded from the registry number and name.
Array repaired_personality(Dict& person, const Value* stored) {
    // The saved ids as places in their groups (-1: no triple matches that position).
    int saved_at[3] = {-1, -1, -1};
    if (const Array* list = stored ? stored->if_array() : nullptr) {
        // A shorter list leaves its other positions at -1, and entries past the third are ignored.
        const size_t compare = std::min<size_t>(3, list->size());
        for (size_t g = 0; g < compare; ++g) saved_at[g] = group_place(g, (*list)[g].str());
    }
    const auto& triples = triple_places().triples;
    const auto matches_of = [&](const std::array<int8_t, 3>& t) {
        return (t[0] == saved_at[0]) + (t[1] == saved_at[1]) + (t[2] == saved_at[2]);
    };
    // Nothing saved to match (the usual case: a person's first level update) ties them all.
    const bool none_saved = saved_at[0] < 0 && saved_at[1] < 0 && saved_at[2] < 0;
    // Starting at -1 lets the first triple set the best even with no match. With nothing saved,
    // all triples tie at 0, so the counting pass is skipped.
    int best = none_saved ? 0 : -1;
    int64_t tied = none_saved ? static_cast<int64_t>(triples.size()) : 0;
    if (!none_saved) {
        for (const auto& t : triples) {
            const int matches = matches_of(t);
            if (matches > best) {
                best = matches;
                tied = 0;
            }
            // Comes after the reset, so a triple that raises the best is counted as the first of
            // its tie.
            tied += matches == best;
        }
    }
    const Value* name_value = std::as_const(person).find("name");
    static const std::string unnamed;
    const std::string& name = name_value ? name_value->str() : unnamed;
    // The seed is the hash of "personality/v2/<registry number>/<name>".
    uint32_t seed = 2166136261u;
    fnv_add(seed, "personality/v2/");
    fnv_add(seed, std::to_string(person.get_int("registry_no", 0)));
    // The slash keeps number and name apart: without it, number 1 with name "2" would hash like
    // number 12 with no name.
    fnv_add(seed, "/");
    fnv_add(seed, name);
    SeededRandom pick_rng(seed);
    // `tied` is at least 1, because the best count belongs to at least one triple, so the range is
    // not empty.
    int64_t pick = pick_rng.randi_range(0, tied - 1);
    size_t chosen = none_saved ? static_cast<size_t>(pick) : 0;
    for (size_t i = 0; !none_saved && i < triples.size(); ++i) {
        // The order of the two tests matters: `pick` counts down only on tied triples. A pick of 2
        // passes two of them and takes the third.
        if (matches_of(triples[i]) == best && pick-- == 0) {
            chosen = i;
            break;
        }
    }
    // The places were built in the order of the id triples, so one index serves both lists.
    const std::vector<std::string>* ids = &compatible_personality_triples()[chosen];
    // Runs last, so a fixed triple replaces whatever was picked.
    for (const FixedPersonality& fixed : fixed_personalities()) {
        if (name == fixed.name) ids = &fixed.traits;
    }
    Array result;
    for (const std::string& id : *ids) result.push_back(id);
    return result;
}

}  // namespace

// The version is written on both paths but not read, so an older number alone does not cause a new
// pick.
Array ensure_personality(Dict person) {
    const Value* stored = std::as_const(person).find("personality_traits");
    if (const Array* saved = stored ? stored->if_array() : nullptr;
        saved && saved_personality_valid(*saved)) {
        Array kept = *saved;  // a handle: the write below may move the record's entries
        person.set("personality_version", PERSONALITY_VERSION);
        return kept;
    }
    // `stored` points into the record, so the repair has to read it before the first `set`.
    Array result = repaired_personality(person, stored);
    person.set("personality_traits", result);
    person.set("personality_version", PERSONALITY_VERSION);
    return result;
}

// Follows the same rule as `ensure_personality`, but returns nothing and so needs no handle on a
// kept list.
void settle_personality(Dict& person) {
    static const KeyHint traits_key("personality_traits");
    static const KeyHint version_key("personality_version");
    const Value* stored = traits_key.find(person);
    if (const Array* saved = stored ? stored->if_array() : nullptr;
        !saved || !saved_personality_valid(*saved))
        person.set("personality_traits", repaired_personality(person, stored));
    // The slot is asked for after the traits are set, as that write may move the record's entries.
    version_key.slot(person) = PERSONALITY_VERSION;
}

std::string personality_names(Dict person) {
    std::string out;
    for (const Value& id : ensure_personality(person)) {
        const PersonalityTrait* t = personality_trait(id.str());
        if (!out.empty()) out += " · ";
        // An id without a trait, as when the table was malformed, is shown as the bare id.
        out += t != nullptr ? t->name : id.str();
    }
    return out;
}

Array personality_tags(const Dict& choice) {
    Array tags;
    for (const Value& tag : choice.get_array("personality_tags")) {
        if (tag.is_string()) push_unique(tags, tag.str());
    }
    std::string text = choice.get_string("text");
    for (const auto& [tag, words] : tag_keywords()) {
        for (const std::string& word : words) {
            if (text.find(word) != std::string::npos) {
                push_unique(tags, tag);
                // One word is enough for a tag, so the search goes on with the next row.
                break;
            }
        }
    }
    if (choice.get_dict("effects").has("battle")) tags.push_back("fight");
    if (choice.get_bool("lifespan_cost", false)) tags.push_back("sacrifice");
    return tags;
}

// Contributions of 2, -3 and 2 give a score of 1 and the first trait's name as the reason: an
// equal later one does not replace it. A negative one lowers the score but is not named, since
// `largest` starts at 0; with none above 0 the default reason stays.
Dict personality_preference(Dict person, const Array& action_tags) {
    double score = 0.0;
    double largest = 0.0;
    std::string reason = "权衡处境";
    for (const Value& id : ensure_personality(person)) {
        const PersonalityTrait* trait = personality_trait(id.str());
        if (trait == nullptr) continue;
        double contribution = 0.0;
        for (const Value& tag : action_tags) {
            for (const auto& [weight_tag, weight] : trait->weights) {
                if (weight_tag == tag.str()) contribution += weight;
            }
        }
        score += contribution;
        if (contribution > largest) {
            largest = contribution;
            reason = trait->name;
        }
    }
    return Dict{{"score", score}, {"reason", reason}};
}

}  // namespace veltmar::people
