/*
 * Turns the packaged story table into lookups and template records. The first call to `tables()`
 * reads the JSON and derives the map from story to character; later calls share that one static
 * copy. Single-row lookups hand out deep copies, while `characters()` and `event_character()`
 * return references into the shared tables. `all()` walks the stories and passes each choice row
 * through `built_choice`, which picks one of the three public builders. These share the grade
 * clamp, so cost and reward grade agree.
 */
#include "xunyuan_catalog/xunyuan_nonhuman_stories_catalog.h"

#include <algorithm>
#include <cstdio>

#include "platform/packaged_data.h"

namespace veltmar::xunyuan_catalog::xunyuan_nonhuman_stories {

namespace {

struct Tables {
    Dict characters;
    Dict attributes;
    Array stories;
    Dict event_character;
};

// The deep copy keeps these records apart from the packaged table they are read from. Story ids
// are mapped here once, so `event_character()` needs no search.
const Tables& tables() {
    static const Tables t = [] {
        Tables out;
        Dict d = platform::packaged_data_table("data/xunyuan_nonhuman_stories.json")
                     .as_dict()
                     .duplicate(true);
        out.characters = d.get_dict("characters");
        out.attributes = d.get_dict("fixed_attributes");
        out.stories = d.get_array("stories");
        for (const Value& v : out.stories) {
            Dict story = v.as_dict();
            out.event_character.set(story.get_string("id"), story.get_string("character_id"));
        }
        return out;
    }();
    return t;
}

int64_t clamped_grade(int64_t grade) {
    return std::clamp<int64_t>(grade, 0, 2);
}

// Clamping comes first, so a grade of 5 costs "medium" just as 2 does, and -1 costs "none" like 0.
const char* grade_cost(int64_t grade) {
    return clamped_grade(grade) == 2 ? "medium" : "none";
}

std::string trimmed(std::string_view text) {
    const char* blanks = " \t\r\n";
    size_t a = text.find_first_not_of(blanks);
    if (a == std::string_view::npos) return {};
    size_t b = text.find_last_not_of(blanks);
    return std::string(text.substr(a, b - a + 1));
}

std::string without_actor(std::string_view text) {
    std::string out(text);
    const std::string actor = "{actor}";
    // After an erase the search resumes at the same index, because the following text has moved
    // there; "{actor}{actor}走" becomes "走".
    for (size_t at = out.find(actor); at != std::string::npos; at = out.find(actor, at))
        out.erase(at, actor.size());
    return trimmed(out);
}

// Only "b" and "r" are tested; any other `builder`, an absent one included, gives a stat choice.
Dict built_choice(const Dict& row) {
    std::string builder = row.get_string("builder");
    int64_t grade = row.get_int("grade", 0);
    if (builder == "b")
        return battle_choice(row.get_string("action"), row.get_string("result"), grade,
                             row.get_string("win_stat", "attack"));
    if (builder == "r")
        return route_choice(row.get_string("action"), row.get_string("next"),
                            row.get_string("transition"), grade);
    return stat_choice(row.get_string("action"), row.get_string("result"), grade,
                       row.get_string("stat"));
}

}  // namespace

const Dict& characters() {
    return tables().characters;
}

Dict character(std::string_view id) {
    return tables().characters.get_dict(id).duplicate(true);
}

Dict fixed_attributes(std::string_view id) {
    return tables().attributes.get_dict(id).duplicate(true);
}

const Dict& event_character() {
    return tables().event_character;
}

Array all() {
    Array out;
    for (const Value& v : tables().stories) {
        Dict row = v.as_dict();
        Dict nodes;
        for (const auto& [node_id, node_value] : row.get_dict("nodes")) {
            Dict source = node_value.as_dict();
            Array choices;
            for (const Value& c : source.get_array("choices"))
                choices.push_back(built_choice(c.as_dict()));
            Dict node{{"choices", choices}};
            // A node without a situation text gets no `text` key at all, rather than an empty one.
            if (std::string text = source.get_string("text"); !text.empty()) node.set("text", text);
            nodes.set(node_id, node);
        }
        out.push_back(Dict{{"id", row.get_string("id")},
                           {"name", row.get_string("name")},
                           {"rarity", row.get_int("rarity", 1)},
                           {"type_id", row.get_string("type_id")},
                           {"character_id", row.get_string("character_id")},
                           {"entry", row.get_string("entry")},
                           {"nodes", nodes}});
    }
    return out;
}

std::string portrait_path(std::string_view character_id) {
    int64_t number = tables().characters.get_dict(character_id).get_int("portrait", 1);
    // The clamp to 0..99 holds the number to two digits, so the name fits the buffer: 7 gives
    // "/07.png", eight bytes with the terminator.
    char file[16];
    std::snprintf(file, sizeof file, "/%02d.png",
                  static_cast<int>(std::clamp<int64_t>(number, 0, 99)));
    return std::string(PORTRAIT_FOLDER) + file;
}

std::string portrait_for_named_character(std::string_view name) {
    std::string wanted = trimmed(name);
    // Without this exit a blank name would match a character row whose own name is empty.
    if (wanted.empty()) return {};
    for (const auto& [id, row] : tables().characters)
        if (row.as_dict().get_string("name") == wanted) return portrait_path(id);
    return {};
}

Dict stat_choice(std::string_view action, std::string_view result, int64_t grade,
                 std::string_view stat) {
    return Dict{{"text", action},
                {"cost", grade_cost(grade)},
                {"result_text", result},
                {"effects", Dict{{"stats", Dict{{std::string(stat), 1.0}}}}},
                {"xunyuan_reward_grade_override", clamped_grade(grade)}};
}

// The duel itself is not built here: `effects` stays empty, the pending flag marks the choice, and
// the stat to win waits under its own key. Cost is "none" at every grade.
Dict battle_choice(std::string_view action, std::string_view result, int64_t grade,
                   std::string_view win_stat) {
    return Dict{{"text", action},
                {"cost", "none"},
                {"result_text", result},
                {"effects", Dict{}},
                {"xunyuan_pending_character_battle", true},
                {"xunyuan_battle_win_stat", win_stat},
                {"xunyuan_reward_grade_override", clamped_grade(grade)}};
}

// The sentence opens with its own "{actor}", so the one in `transition` is removed to avoid naming
// the actor twice: action "离开" with transition " {actor}走远" gives "{actor}离开，走远".
Dict route_choice(std::string_view action, std::string_view next, std::string_view transition,
                  int64_t grade) {
    return Dict{
        {"text", action},
        {"cost", grade_cost(grade)},
        {"next", next},
        {"transition_text", "{actor}" + std::string(action) + "，" + without_actor(transition)},
        {"xunyuan_reward_grade_override", clamped_grade(grade)}};
}

}  // namespace veltmar::xunyuan_catalog::xunyuan_nonhuman_stories
