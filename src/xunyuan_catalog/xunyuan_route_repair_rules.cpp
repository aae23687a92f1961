/*
 * Edits encounter templates in place from a packaged table of corrections.
 * repair_combat_story_routes visits the choices of each template node by node, and repair_choice
 * matches them to table rows by template id, node id and position, replaces texts, rewards or
 * duels, and then brings whatever battle the choice now holds into line. The missing townsfolk
 * rewrite comes last for a template, because it overrides texts the general pass has set. Dict and
 * Array act as handles on shared records, so by-value parameters and copies still write into the
 * caller's templates.
 */
#include "xunyuan_catalog/xunyuan_route_repair_rules.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "people/realm_text_rules.h"
#include "platform/packaged_data.h"
#include "xunyuan_catalog/xunyuan_battle_roster_rules.h"
#include "xunyuan_catalog/xunyuan_reward_policy_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {

namespace {

const Dict& table() {
    static const Dict t = platform::packaged_data_table("data/xunyuan_route_repair.json").as_dict();
    return t;
}

// Each "%s" of the form in turn takes the next value.
std::string fill_route_form(std::string form, std::initializer_list<std::string_view> values) {
    // The search resumes behind the inserted value, so a "%s" inside a value is never filled. "%s
    // beats %s" with "A%s" and "B" becomes "A%s beats %s", then the search from 3 finds the second
    // slot and gives "A%s beats B". Surplus values are dropped and unfilled slots stay.
    size_t at = 0;
    for (std::string_view v : values) {
        at = form.find("%s", at);
        if (at == std::string::npos) break;
        form.replace(at, 2, v);
        at += v.size();
    }
    return form;
}

// A row without a node matches that position in every node of its template. A row without a
// position reads as -1 and matches nothing, since positions are list indexes from 0.
bool addresses(const Dict& row, std::string_view tpl_id, std::string_view node_id,
               int64_t position) {
    return row.get_string("template") == tpl_id &&
           (!row.has("node") || row.get_string("node") == node_id) &&
           row.get_int("position", -1) == position;
}

// The first matching row wins, so table order decides between duplicates. The pointer leads into
// the rows themselves and is null when none match.
const Dict* find_row(const Array& rows, std::string_view tpl_id, std::string_view node_id,
                     int64_t position) {
    for (const Value& v : rows)
        if (const Dict* row = v.if_dict(); row && addresses(*row, tpl_id, node_id, position))
            return row;
    return nullptr;
}

// Returns the battle held by the choice, so writes to it reach the template. The empty record
// returned when there is none is detached: callers must test empty() before setting anything.
Dict battle_of(const Dict& choice) {
    const Value* effects = choice.find("effects");
    if (effects == nullptr || !effects->is_dict()) return Dict();
    const Value* battle = effects->as_dict().find("battle");
    if (battle == nullptr || !battle->is_dict()) return Dict();
    return battle->as_dict();
}

// The table steps are not exclusive: a choice may match several, and later ones overwrite earlier
// ones. The battle part at the end must stay last, as it works on the effects and text they leave
// behind.
void repair_choice(const Dict& tpl, Dict encounter, bool allied, std::string_view node_id,
                   int64_t position, Dict choice) {
    const Dict& t = table();
    const std::string id = tpl.get_string("id");

    const Dict echo = t.get_dict("sword_echo");
    if (addresses(echo, id, node_id, position)) {
        // No reward of its own: the echo only leads on. Readers expect a record here.
        choice.set("effects", Dict());
        choice.set("text", echo.get_string("text"));
        choice.set("transition_text", echo.get_string("transition"));
    }

    const Dict spar = t.get_dict("sparring");
    if (addresses(spar, id, node_id, position)) {
        // A duel with the encounter person itself: no ally stands beside the actor.
        choice.set(
            "effects",
            Dict{{"battle",
                  make_battle(encounter.get_string("name"), encounter.get_string("role"),
                              encounter.get_string("gender"),
                              static_cast<int>(spar.get_int("realm")),
                              static_cast<int>(spar.get_int("rank")), spar.get_string("persona"),
                              encounter.get_string("martial_art"), encounter.get_string("artifact"),
                              spar.get_string("win_stat"), spar.get_string("loss_stat"))}});
    }

    if (const Dict* clever = find_row(t.get_array("clever_choices"), id, node_id, position)) {
        const std::string text = clever->get_string("text");
        choice.set("text", text);
        choice.set("result_text", clever->get_string("result"));
        // Clamped while still 64 bits wide, so a huge value cannot wrap in the cast: 9 becomes 6,
        // and a missing rarity counts as 1.
        const int rarity = static_cast<int>(std::clamp<int64_t>(tpl.get_int("rarity", 1), 1, 6));
        const Value effects = choice.has("effects") ? choice.get("effects") : Value(Dict());
        // Grade 2 is the highest. The new text is also the seed, so rewording a row can change
        // which rewards are picked.
        choice.set("effects", balance_effect_rewards(tpl, effects, rarity, 2, text));
    }

    if (const Dict* fight = find_row(t.get_array("fixed_fights"), id, node_id, position)) {
        const Dict form = t.get_dict("fixed_fight");
        const std::string enemy = fight->get_string("enemy");
        // Read before result_text is replaced below; the old result becomes the win text of the
        // duel. If a clever row matched too, this is already that row's result.
        const std::string before = choice.get_string("result_text");
        Dict battle = make_battle(
            enemy, fight->get_string("role"), form.get_string("gender"),
            static_cast<int>(fight->get_int("realm")), static_cast<int>(fight->get_int("rank")),
            form.get_string("persona"), form.get_string("martial_art"), form.get_string("artifact"),
            form.get_string("win_stat"), form.get_string("loss_stat"));
        battle.set("ally_encounter", true);
        battle.set("show_role_card", true);
        battle.set("story_win_text",
                   before.empty() ? fill_route_form(form.get_string("win"), {enemy}) : before);
        battle.set("story_loss_text", fill_route_form(form.get_string("loss"), {enemy}));
        choice.set("effects", Dict{{"battle", battle}});
        choice.set("text", fight->get_string("text"));
        choice.set("result_text", fill_route_form(form.get_string("result"), {enemy}));
    }

    if (const Dict* renamed = find_row(t.get_array("parallel_choices"), id, node_id, position)) {
        choice.set("text", renamed->get_string("text"));
        choice.set("result_text", renamed->get_string("result"));
    }

    // Fetched afresh, since the steps above may have replaced the effects. Choices without a fight
    // end here.
    Dict battle = battle_of(choice);
    if (battle.empty()) return;
    const std::string enemy = battle.get_string("enemy_name");
    // The flag is only ever set here, never cleared; a duel with the encounter person gets no ally
    // from this line.
    if (allied && enemy != encounter.get_string("name")) battle.set("ally_encounter", true);

    const Dict profile = xunyuan_battle_roster::profile(enemy);
    // A battle that already names a combat profile keeps its own ranks. Otherwise the roster's
    // ranks replace them, and this must happen before enemy_realm is worded from the two indexes.
    if (!profile.empty() && !battle.has("enemy_combat_profile")) {
        battle.set("enemy_combat_profile", enemy);
        battle.set("enemy_realm_index", profile.get_int("realm"));
        battle.set("enemy_sublevel_index", profile.get_int("sub"));
        battle.set("enemy_dharma_level", profile.get_int("dharma"));
        battle.set("enemy_dharma_level_index", profile.get_int("dharma"));
        battle.erase("enemy_balance_profile");
        // The encounter is shared by all choices of the template, so this change is seen by the
        // choices handled after it.
        if (!encounter.empty() && encounter.get_string("name") == enemy) {
            encounter.set("xunyuan_combat_profile", enemy);
            xunyuan_battle_roster::apply_identity(encounter);
        }
    }
    // Designed and authored enemies alike read their realm on the thirty-rank scale now.
    battle.set("enemy_realm",
               people::realm_summary_from_indices(battle.get_int("enemy_realm_index", 0),
                                                  battle.get_int("enemy_sublevel_index", 0)));

    // A won duel leads on to another node, so these texts replace even those a fixed fight set
    // above. The result line takes the choice text first and the enemy second, and needs the final
    // wording of both.
    if (choice.has("next")) {
        const Dict route = t.get_dict("route_battle");
        const std::string shown = enemy.empty() ? route.get_string("unnamed_enemy") : enemy;
        const std::string lead_on = choice.get_string("transition_text");
        battle.set("story_win_text", lead_on.empty() ? route.get_string("win") : lead_on);
        battle.set("story_loss_text", fill_route_form(route.get_string("loss"), {shown}));
        choice.set("result_text",
                   fill_route_form(route.get_string("result"), {choice.get_string("text"), shown}));
    }
    battle.set("player_uses_formation", false);
    battle.set("enemy_uses_formation", false);
}

// The story of the missing townsfolk: its opening, the cells below, and the leader's fight.
void rewrite_missing_townsfolk(Dict tpl) {
    const Dict texts = table().get_dict("missing_townsfolk");
    if (tpl.get_string("id") != texts.get_string("template")) return;
    tpl.set("entry", texts.get_string("entry"));
    Dict nodes = tpl.get_dict("nodes");
    for (const auto& [node_id, text] : texts.get_dict("nodes"))
        if (const Value* node = nodes.find(node_id); node != nullptr && node->is_dict())
            node->as_dict().set("text", text);
    const std::string transition = texts.get_string("transition");
    Array start = nodes.get_dict("start").get_array("choices");
    // Index 2 is the third choice; a shorter list is left alone.
    if (start.size() > 2 && start[2].is_dict()) {
        Dict choice = start.get_dict(2);
        choice.set("transition_text", transition);
        Dict battle = battle_of(choice);
        // The general pass may have copied the former transition into the win text, so it is set
        // again here.
        if (!battle.empty()) battle.set("story_win_text", transition);
    }
    for (const Value& c : nodes.get_dict("romance_deep").get_array("choices")) {
        const Dict* choice = c.if_dict();
        if (choice == nullptr) continue;
        Dict battle = battle_of(*choice);
        if (battle.empty()) continue;
        // The pointer is to a const Dict; the copied handle allows the write and still reaches the
        // same record.
        Dict(*choice).set("result_text", texts.get_string("boss_result"));
        battle.set("story_win_text", texts.get_string("boss_win"));
        battle.set("story_loss_text", texts.get_string("boss_loss"));
    }
}

}  // namespace

void repair_combat_story_routes(Array templates) {
    const Array allied_ids = table().get_array("allied_templates");
    for (const Value& t : templates) {
        const Dict* tp = t.if_dict();
        if (tp == nullptr) continue;
        Dict tpl = *tp;
        const bool allied = allied_ids.has(Value(tpl.get_string("id")));
        const Value* e = tpl.find("encounter");
        const Dict encounter = e != nullptr && e->is_dict() ? e->as_dict() : Dict();
        for (const auto& [node_id, node_value] : tpl.get_dict("nodes")) {
            const Dict* node = node_value.if_dict();
            if (node == nullptr) continue;
            Array choices = node->get_array("choices");
            // The index counts entries that are not records too, so it stays equal to the position
            // used in the table.
            for (size_t i = 0; i < choices.size(); ++i)
                if (const Dict* choice = choices[i].if_dict())
                    repair_choice(tpl, encounter, allied, node_id, static_cast<int64_t>(i),
                                  *choice);
        }
        // Must follow the loop, or the route texts would overwrite the leader's result, win and
        // loss lines on choices that lead on.
        rewrite_missing_townsfolk(tpl);
    }
}

}  // namespace veltmar::xunyuan_catalog
