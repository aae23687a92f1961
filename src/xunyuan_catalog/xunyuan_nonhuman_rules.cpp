/*
 * Gives events their non-human characters and decides which person card each event shows.
 * Character rows and fixed attributes from the story catalogue are merged into profiles, which
 * then fill encounter persons and the `enemy_` fields of battles.
 * `append_nonhuman_story_expansion` builds new templates from the stories, while
 * `curate_nonhuman_role_event` adjusts one existing template in place. Both rely on Dict values
 * being handles to the stored records.
 */
#include "xunyuan_catalog/xunyuan_nonhuman_rules.h"

#include <algorithm>
#include <cstdio>

#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_human_identity_rules.h"
#include "xunyuan_catalog/xunyuan_nonhuman_stories_catalog.h"
#include "xunyuan_catalog/xunyuan_profile_rules.h"
#include "xunyuan_catalog/xunyuan_reward_amount_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {

namespace {

// A character row with the defaults a missing field takes.
struct Character {
    std::string name, role, gender, persona, artifact, martial_art, color;
    int64_t realm = 1, sublevel = 0;
};

// An unknown id does not fail here but yields a character made of defaults. Callers that must tell
// the difference check the catalogue row themselves, as `fixed_nonhuman_encounter` does.
Character character_row(std::string_view id) {
    Dict row = xunyuan_nonhuman_stories::character(id);
    Character c;
    c.name = row.get_string("name", "山中灵修");
    c.role = row.get_string("role", "非人灵修");
    c.gender = row.get_string("gender", "男");
    c.realm = row.get_int("realm", 1);
    c.sublevel = row.get_int("sublevel", 0);
    c.persona = row.get_string("persona", "在山中修行多年");
    c.artifact = row.get_string("artifact", "护身灵器");
    c.martial_art = row.get_string("martial_art", "山野修行法");
    c.color = row.get_string("color", "#739f6b");
    return c;
}

Dict nonhuman_person_of(const Character& c) {
    return encounter_person(c.name, c.role, c.gender, c.realm, c.sublevel, c.persona, c.artifact,
                            c.martial_art, c.color);
}

template <size_t N>
bool listed(const std::array<std::string_view, N>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Calls `each` with the battle record of every choice of every node that holds one.
template <class Each>
void for_each_battle_choice(const Dict& tpl, Each each) {
    // Malformed nodes, choices and effects are skipped level by level. The callback receives the
    // stored records, so what it sets lands in the template.
    const Dict* nodes = tpl.find("nodes") ? tpl.find("nodes")->if_dict() : nullptr;
    if (!nodes) return;
    for (const auto& [node_id, node] : *nodes) {
        const Dict* n = node.if_dict();
        const Value* choices = n ? n->find("choices") : nullptr;
        if (!choices || !choices->is_array()) continue;
        for (const Value& c : *choices->if_array()) {
            if (!c.is_dict()) continue;
            Dict choice = c.as_dict();
            const Value* effects = choice.find("effects");
            const Dict* e = effects ? effects->if_dict() : nullptr;
            const Value* battle = e ? e->find("battle") : nullptr;
            if (!battle || !battle->is_dict()) continue;
            each(choice, battle->as_dict());
        }
    }
}

// The empty check matters because searching for an empty string succeeds at position 0 and would
// count a nameless person as named.
bool entry_names(const std::string& entry, const std::string& name) {
    return !name.empty() && entry.find(name) != std::string::npos;
}

}  // namespace

// All or nothing: the first bad row stops the reading and the accepted rows are dropped, so a
// caller sees either the full list or an error with no rows. Template ids and character ids must
// each be unique, which ties one event to one character.
EventCharacterTable read_nonhuman_event_characters(const Value& data) {
    EventCharacterTable out;
    std::string& error = out.error;
    const Value* rows = data.as_dict().find("event_characters");
    if (!rows || !rows->is_array() || rows->as_array().empty())
        error = "no \"event_characters\" rows";
    for (const Value& v : error.empty() ? rows->as_array() : Array()) {
        // Counts from 1. Rows before this one were all accepted, so after two good rows the
        // message says "row 3", the true place in the list.
        const std::string where = "row " + std::to_string(out.rows.size() + 1);
        const Dict r = v.as_dict();
        EventCharacter row{r.get_string("template_id"), r.get_string("character_id")};
        if (row.template_id.empty() || row.character_id.empty()) {
            error = where + " lacks a \"template_id\" or a \"character_id\"";
        } else {
            for (const EventCharacter& o : out.rows) {
                if (o.template_id == row.template_id)
                    error = where + ": \"template_id\" " + row.template_id + " a second time";
                else if (o.character_id == row.character_id)
                    error = where + ": \"character_id\" " + row.character_id + " a second time";
                if (!error.empty()) break;
            }
        }
        if (!error.empty()) break;
        out.rows.push_back(std::move(row));
    }
    if (!error.empty()) out.rows.clear();
    return out;
}

// A malformed table is reported once, at first use, and leaves the list empty; lookups then rest
// on the story catalogue alone.
const std::vector<EventCharacter>& base_nonhuman_event_characters() {
    static const std::vector<EventCharacter> rows = [] {
        EventCharacterTable t = read_nonhuman_event_characters(
            platform::packaged_data_table(NONHUMAN_EVENT_CHARACTER_PATH));
        if (!t.error.empty())
            std::fprintf(stderr, "non-human events: %s is malformed: %s\n",
                         NONHUMAN_EVENT_CHARACTER_PATH, t.error.c_str());
        return std::move(t.rows);
    }();
    return rows;
}

// The event table wins over the story catalogue when both know the template. An event in neither
// gives an empty id.
std::string nonhuman_character_for_event(std::string_view template_id) {
    for (const EventCharacter& e : base_nonhuman_event_characters())
        if (e.template_id == template_id) return e.character_id;
    return xunyuan_nonhuman_stories::event_character().get_string(template_id);
}

// An empty path doubles as the sign that an event has no featured character;
// `curate_nonhuman_role_event` relies on that.
std::string nonhuman_portrait_for_event(std::string_view template_id) {
    std::string character = nonhuman_character_for_event(template_id);
    return character.empty() ? std::string() : xunyuan_nonhuman_stories::portrait_path(character);
}

// Starts from the computed profile and lays the fixed numbers over it; stats without a fixed value
// keep the computed one. A character lacking either its row or its fixed attributes gives an empty
// record.
Dict fixed_nonhuman_runtime_profile(std::string_view character_id) {
    Dict row = xunyuan_nonhuman_stories::character(character_id);
    Dict fixed = xunyuan_nonhuman_stories::fixed_attributes(character_id);
    if (row.empty() || fixed.empty()) return {};
    const Character c = character_row(character_id);
    Dict p = profile(c.name, c.role, c.realm, c.sublevel, c.persona, c.artifact, c.martial_art);
    p.set("dharma_level", fixed.get_int("dharma", 0));
    p.set("dharma_level_index", fixed.get_int("dharma", 0));
    Dict stats = fixed.get_dict("stats");
    for (std::string_view key : PROFILE_STAT_KEYS)
        if (stats.has(key)) p.set(key, stats.get_int(key, 0));
    p.set("traits", profile_traits(c.name, c.role, c.persona, c.realm));
    // Has to follow the stat loop: movement is derived from speed and cultivation from
    // comprehension, and earlier they would reflect the computed stats instead of the fixed ones.
    p.set("movement_attr", profile_movement_attr(c.martial_art, p.get_int("speed", 0)));
    p.set("cultivation_attr",
          profile_cultivation_attr(p.get_int("comprehension", 0), c.realm, c.sublevel));
    return p;
}

Dict fixed_nonhuman_encounter(std::string_view character_id) {
    if (xunyuan_nonhuman_stories::character(character_id).empty()) return {};
    Dict person = nonhuman_person_of(character_row(character_id));
    // Where person and profile share a field, the profile wins. A known character without fixed
    // attributes stays the plain person.
    for (const auto& [key, v] : fixed_nonhuman_runtime_profile(character_id)) person.set(key, v);
    return person;
}

void apply_fixed_nonhuman_battle(Dict battle, std::string_view character_id) {
    const Dict p = fixed_nonhuman_runtime_profile(character_id);
    // Leaving before the first write keeps the battle exactly as it was when the character has no
    // fixed profile.
    if (p.empty()) return;
    const Character c = character_row(character_id);
    battle.set("enemy_name", c.name);
    battle.set("enemy_role", c.role);
    battle.set("enemy_gender", c.gender);
    battle.set("enemy_realm_index", c.realm);
    battle.set("enemy_sublevel_index", c.sublevel);
    battle.set("enemy_realm", realm_label(c.realm, c.sublevel));
    battle.set("enemy_persona", c.persona);
    battle.set("enemy_artifact", c.artifact);
    battle.set("enemy_martial_art", c.martial_art);
    for (std::string_view key : PROFILE_STAT_KEYS)
        battle.set("enemy_" + std::string(key), p.get_int(key, 0));
    for (const char* key :
         {"dharma_level", "dharma_level_index", "martial_exp", "mentorship_index"})
        battle.set(std::string("enemy_") + key, p.get_int(key, 0));
    // Deep copies give the battle lists of its own, apart from those of the profile.
    for (const char* key : {"traits", "equipment", "martial_arts"})
        battle.set(std::string("enemy_") + key, p.get_array(key).duplicate(true));
    battle.set("enemy_movement_attr", p.get_string("movement_attr"));
    battle.set("enemy_cultivation_attr", p.get_string("cultivation_attr"));
}

void append_nonhuman_story_expansion(Array list) {
    for (const Value& v : xunyuan_nonhuman_stories::all()) {
        const Dict story = v.as_dict();
        const Character c = character_row(story.get_string("character_id"));
        const int rarity = static_cast<int>(story.get_int("rarity", 1));
        // The deep copy keeps the catalogue's stories intact: the pending marks erased below
        // vanish only from the new template.
        Dict nodes = story.get_dict("nodes").duplicate(true);
        for (const auto& [node_id, node] : nodes) {
            for (const Value& cv : node.as_dict().get_array("choices")) {
                Dict choice = cv.as_dict();
                // Only choices marked as pending become battles; the others keep the effects they
                // were written with.
                if (!choice.get_bool("xunyuan_pending_character_battle")) continue;
                // A missing override means grade 2, and values outside the range are pulled in: 5
                // becomes 2, -1 becomes 0.
                const int64_t grade =
                    std::clamp<int64_t>(choice.get_int("xunyuan_reward_grade_override", 2), 0, 2);
                // The last argument rises with rarity: 0.925 at rarity 1, 0.975 at rarity 3.
                Dict battle =
                    make_battle(c.name, c.role, c.gender, static_cast<int>(c.realm),
                                static_cast<int>(c.sublevel), c.persona, c.martial_art, c.artifact,
                                choice.get_string("xunyuan_battle_win_stat", "attack"), "vitality",
                                0.9 + rarity * 0.025);
                battle.set("route_reward_grade", grade);
                // Replaces the effects as a whole, so anything else the pending choice listed
                // there is gone.
                choice.set("effects", Dict{{"battle", battle}});
                choice.erase("xunyuan_pending_character_battle");
                choice.erase("xunyuan_battle_win_stat");
            }
        }
        const std::string type = story.get_string("type_id", "gate_tales");
        list.push_back(
            make_multi_template(story.get_string("id"), story.get_string("name", "山中奇缘"),
                                rarity, category_for_type(type), nonhuman_person_of(c),
                                story.get_string("entry"), nodes, Dict{{"type_id", type}}));
    }
}

bool looks_nonhuman_role_text(std::string_view text) {
    return text_has_any(text, NONHUMAN_ROLE_KEYWORDS);
}

// The results are copied out of the packaged table once; an id without a result gives an empty
// text.
std::string text_only_event_result(std::string_view template_id) {
    static const Dict results = platform::packaged_data_table("data/xunyuan_nonhuman_stories.json")
                                    .as_dict()
                                    .get_dict("text_only_results")
                                    .duplicate(true);
    return results.get_string(template_id);
}

// The spoils of victory become the direct effects of the choice, and the loss side goes away with
// the battle record. A battle without a `win` record grants 1.0 comprehension instead. The same
// result text goes on each converted choice.
void convert_xunyuan_battles_to_text(Dict tpl, std::string_view result_text) {
    for_each_battle_choice(tpl, [&](Dict choice, const Dict& battle) {
        if (battle.empty()) return;
        Dict win = battle.get_dict("win");
        Dict effects =
            win.empty() ? Dict{{"stats", Dict{{"comprehension", 1.0}}}} : win.duplicate(true);
        choice.set("effects", effects);
        choice.set("result_text", result_text);
    });
}

// The order of steps counts. Battles are turned into text first, so the last loop finds only those
// that remain, and the encounter is cleared before the person is read from it.
void curate_nonhuman_role_event(Dict tpl) {
    const std::string id = tpl.get_string("id");
    if (listed(XUNYUAN_TEXT_ONLY_EVENTS, id))
        convert_xunyuan_battles_to_text(tpl, text_only_event_result(id));
    // Clearing removes only the authored person; an event with a featured character still receives
    // that character below.
    if (listed(XUNYUAN_TEXT_ONLY_NO_ROLE_EVENTS, id)) tpl.set("encounter", Dict());

    const std::string character = nonhuman_character_for_event(id);
    const std::string portrait = nonhuman_portrait_for_event(id);
    const bool featured = !portrait.empty();
    tpl.set("xunyuan_nonhuman_role_event", featured);

    const std::string entry = tpl.get_string("entry");
    Dict person = tpl.get_dict("encounter");
    const int64_t story_index = tpl.get_int("parallel_story_index", -1);
    // Applies to templates with a parallel index whose story is not told around a person: index 95
    // lies in the person range and is exempt, index 12 is suppressed unless its story id is
    // listed.
    const bool suppress_parallel = tpl.has("parallel_story_index") && story_index >= 0 &&
                                   !featured && !parallel_story_uses_person_role(tpl, story_index);
    // Judged on the authored person, before a featured one replaces it. The opening is part of the
    // searched text, so a keyword there is enough even if name and role contain none.
    const bool suppress_nonhuman =
        !tpl.get_bool("xunyuan_romance_story") && !person.empty() &&
        looks_nonhuman_role_text(person.get_string("name") + " " + person.get_string("role") + " " +
                                 entry);
    if (featured) person = fixed_nonhuman_encounter(character);
    if (!person.empty()) {
        const std::string name = person.get_string("name");
        if (featured) {
            // The branches run by precedence: a featured character takes its own portrait, a
            // suppressed person is dropped unless the opening names it, and anyone left without a
            // portrait gets a human one.
            person.set("portrait_card_path", portrait);
        } else if ((suppress_parallel || suppress_nonhuman) && !entry_names(entry, name)) {
            person = Dict();
        } else if (person.get_string("portrait_card_path").empty()) {
            // Seeding with the template id gives the same event the same face on each run.
            person.set("portrait_card_path",
                       xunyuan_human_portrait_path(person.get_string("gender", "男"), id));
        }
        // Written back explicitly because `person` may by now be a new record, or an empty one
        // that clears the card.
        tpl.set("encounter", person);
    }

    // Without a featured character, a battle changes only when the enemy's name or role sounds
    // non-human, and then it merely hides the card. The opening is not consulted here.
    for_each_battle_choice(tpl, [&](const Dict&, Dict battle) {
        if (featured) {
            apply_fixed_nonhuman_battle(battle, character);
            battle.set("show_role_card", true);
            battle.set("enemy_portrait_card_path", portrait);
        } else if (looks_nonhuman_role_text(battle.get_string("enemy_name") + " " +
                                            battle.get_string("enemy_role"))) {
            battle.set("show_role_card", false);
        }
    });
}

}  // namespace veltmar::xunyuan_catalog
