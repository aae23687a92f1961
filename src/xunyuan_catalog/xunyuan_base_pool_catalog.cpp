/*
 * Turns the rows of three packaged JSON tables into encounter templates and appends them to the
 * caller's list. Each append function pairs a table path with a row builder; append_table reads
 * the table, runs the builder on its rows and pushes what comes back. An empty Dict is the sign of
 * failure at each level: an unusable choice empties its template, and an empty template is
 * reported and left out. Templates go to the end of the list, so the order in which the append
 * functions are called fixes their positions.
 */
#include "xunyuan_catalog/xunyuan_base_pool_catalog.h"

#include <cstdio>
#include <string>

#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_profile_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {

namespace {

// The role an omen's person carries; it makes the person read as no one.
constexpr const char* OMEN_ROLE = "寻缘异象";

// A row without a cost is passed on as "none", so the constructors get an explicit value.
std::string cost_of(const Dict& choice) {
    return choice.get_string("cost", "none");
}

// A field of a duel opponent: its own value, else the person's under the person's key.
std::string opponent_text(const Dict& battle, const Dict& person, const char* key) {
    // Presence decides, not content: an empty string written in the battle record still overrides
    // the person's text.
    return battle.has(key) ? battle.get_string(key) : person.get_string(key);
}

int64_t opponent_int(const Dict& battle, const Dict& person, const char* key) {
    // With `realm` 0 in the battle record and 3 in the person the result is 0; only a missing key
    // falls back to 3.
    return battle.has(key) ? battle.get_int(key) : person.get_int(key);
}

// The choice of one row, or an empty record when its kind is unknown or a field is missing.
Dict choice_from_row(const Dict& c, const Dict& person) {
    const std::string kind = c.get_string("kind");
    const std::string text = c.get_string("text");
    const std::string result = c.get_string("result");
    if (kind == "stat") {
        if (!c.has("stat")) return Dict();
        // Without an `amount` the choice is a gain of 1.0; a setback has to be written out as a
        // negative number.
        return stat_choice(text, c.get_string("stat"), result, cost_of(c), c.get_string("funds"),
                           c.get_string("martial_exp"), c.get_float("amount", 1.0));
    }
    if (kind == "effects") {
        const Value* effects = c.find("effects");
        if (!effects || !effects->is_dict()) return Dict();
        // The effects are handed over as a duplicate, not as the table row's own record.
        return effect_choice(text, result, effects->as_dict().duplicate(true), cost_of(c));
    }
    if (kind == "route") {
        if (c.get_string("next").empty()) return Dict();
        return route_choice(text, c.get_string("next"), cost_of(c));
    }
    if (kind == "duel") {
        const Value* b = c.find("battle");
        if (!b || !b->is_dict()) return Dict();
        const Dict& battle = b->as_dict();
        const std::string name = opponent_text(battle, person, "name");
        // For a row that meets an omen, `person` is the empty record and not the omen made by
        // person_of, so a duel there must name its opponent itself or it is refused.
        if (name.empty()) return Dict();
        // Persona, both story texts and scale are read from the battle record alone; the identity
        // fields may come from the person.
        return battle_choice(
            text, result,
            make_battle(name, opponent_text(battle, person, "role"),
                        opponent_text(battle, person, "gender"),
                        static_cast<int>(opponent_int(battle, person, "realm")),
                        static_cast<int>(opponent_int(battle, person, "sublevel")),
                        battle.get_string("persona"), opponent_text(battle, person, "martial_art"),
                        opponent_text(battle, person, "artifact"), battle.get_string("win"),
                        battle.get_string("loss"), battle.get_float("scale", 1.0)),
            cost_of(c));
    }
    if (kind == "equipment") {
        if (c.get_string("equipment").empty()) return Dict();
        return equipment_choice(text, result, c.get_string("equipment"),
                                static_cast<int>(c.get_int("family")),
                                static_cast<int>(c.get_int("tier", 1)), cost_of(c));
    }
    // A recruit choice takes its price from `jade_cost` and does not go through cost_of.
    if (kind == "recruit") {
        return recruit_choice(text, result, c.get_string("roll_mode"),
                              static_cast<int>(c.get_int("min_evaluation")),
                              static_cast<int>(c.get_int("max_evaluation")),
                              static_cast<int>(c.get_int("jade_cost")));
    }
    // An unknown kind ends here and costs the row its whole template, not just this choice.
    return Dict();
}

// The person of a row as `_p` makes it: an omen when the row names no one.
Dict person_of(const Dict& row, const Dict& person) {
    // An explicit but empty person record counts as no person too. The omen bears the row's own
    // name, with realm and sublevel 0.
    if (person.empty())
        return encounter_person(row.get_string("name"), OMEN_ROLE, "男", 0, 0, "", "", "", "");
    return encounter_person(person.get_string("name"), person.get_string("role"),
                            person.get_string("gender", "男"), person.get_int("realm"),
                            person.get_int("sublevel"), person.get_string("persona"),
                            person.get_string("artifact"), person.get_string("martial_art"),
                            person.get_string("color"));
}

// `build` must answer with an empty Dict for a row it cannot use; nothing else tells this function
// to skip it.
void append_table(Array list, const char* path, Dict (*build)(const Dict&)) {
    // `root` and `rows` point into this value, so it has to live as long as the loop below.
    const Value table = platform::packaged_data_table(path);
    const Dict* root = table.if_dict();
    const Value* rows = root ? root->find("templates") : nullptr;
    if (!rows || !rows->is_array()) {
        std::fprintf(stderr, "encounter catalogue: %s holds no templates\n", path);
        return;
    }
    int64_t index = 0;
    for (const Value& row : rows->as_array()) {
        Dict tpl = row.is_dict() ? build(row.as_dict()) : Dict();
        if (tpl.empty())
            std::fprintf(stderr, "encounter catalogue: %s row %lld skipped\n", path,
                         static_cast<long long>(index));
        else
            list.push_back(tpl);
        // Skipped rows are counted as well, so the number on stderr is the row's zero-based place
        // in the table, not in `list`.
        ++index;
    }
}

}  // namespace

Dict base_template_from_row(const Dict& row) {
    const std::string id = row.get_string("id");
    const Value* nodes_value = row.find("nodes");
    if (id.empty() || !nodes_value || !nodes_value->is_dict()) return Dict();
    const Dict& row_nodes = nodes_value->as_dict();
    // The single-node case at the end relies on this check: a lone node is then certain to be
    // "start".
    if (!row_nodes.has("start")) return Dict();
    const Dict person = row.get_dict("person");

    Dict nodes;
    for (const auto& [node_id, list] : row_nodes) {
        const Array* rows = list.if_array();
        if (!rows || rows->empty()) return Dict();
        Array choices;
        for (const Value& c : *rows) {
            Dict choice = c.is_dict() ? choice_from_row(c.as_dict(), person) : Dict();
            // One bad choice refuses the whole row. Leaving out only that choice would move the
            // ones behind it to other indices, and later tables address choices by index.
            if (choice.empty()) return Dict();
            choices.push_back(choice);
        }
        nodes.set(node_id, Dict{{"choices", choices}});
    }

    Dict extra;
    // Set only when the row has the key, so a row without a type is passed on with no `type_id`
    // instead of an empty one.
    if (row.has("type_id")) extra.set("type_id", row.get_string("type_id"));
    const std::string name = row.get_string("name");
    const int rarity = static_cast<int>(row.get_int("rarity", 1));
    const std::string category = row.get_string("category", "daily");
    const std::string entry = row.get_string("entry");
    const Dict encounter = person_of(row, person);
    // A template with one node hands over its bare list of choices; with two or more, the whole
    // node map goes to the other constructor.
    if (nodes.size() == 1)
        return make_template(id, name, rarity, category, encounter, entry,
                             nodes.get_dict("start").get_array("choices"), extra);
    return make_multi_template(id, name, rarity, category, encounter, entry, nodes, extra);
}

// All three parts, reward, insight and safe, must be present and filled; the kind of reward then
// picks the constructor.
Dict resource_template_from_row(const Dict& row) {
    const std::string id = row.get_string("id");
    const Dict reward = row.get_dict("reward");
    const Dict insight = row.get_dict("insight");
    const Dict safe = row.get_dict("safe");
    if (id.empty() || reward.empty() || insight.empty() || safe.empty()) return Dict();
    const int rarity = static_cast<int>(row.get_int("rarity", 1));
    // Jade is tested first, so a row holding both `recruit_jade` and `funds` becomes a jade event.
    if (reward.has("recruit_jade"))
        return jade_event(
            id, row.get_string("name"), rarity, row.get_string("type_id"), row.get_string("entry"),
            reward.get_string("text"), reward.get_string("result"),
            static_cast<int>(reward.get_int("recruit_jade")), insight.get_string("text"),
            insight.get_string("stat"), insight.get_string("result"), safe.get_string("text"),
            safe.get_string("stat"), safe.get_string("result"));
    // Neither kind of reward is present, so there is nothing to build. Funds are passed on as
    // text, while jade above is a whole number.
    if (!reward.has("funds")) return Dict();
    return resource_event(
        id, row.get_string("name"), rarity, row.get_string("type_id"), row.get_string("entry"),
        reward.get_string("text"), reward.get_string("result"), reward.get_string("funds"),
        insight.get_string("text"), insight.get_string("stat"), insight.get_string("result"),
        safe.get_string("text"), safe.get_string("stat"), safe.get_string("result"));
}

void append_authored_pool(Array list) {
    append_table(list, BASE_POOL_TABLE, base_template_from_row);
}

// Both person tables share one row shape and therefore one builder.
void append_designed_expansion(Array list) {
    append_table(list, DESIGNED_EXPANSION_TABLE, base_template_from_row);
}

// Resource rows have fixed parts instead of nodes, so they need a builder of their own.
void append_resource_expansion(Array list) {
    append_table(list, RESOURCE_EXPANSION_TABLE, resource_template_from_row);
}

}  // namespace veltmar::xunyuan_catalog
