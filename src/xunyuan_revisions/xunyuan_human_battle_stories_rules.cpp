/*
 * Retells battle templates with a human opponent while recording the old opponent's identity for
 * balancing. parse keeps only stories of the expected shape, and apply_all checks each one against
 * its template with structure_fault before apply_story writes anything. apply_story depends on
 * that check, since it indexes nodes, choices and texts directly. For fights it calls bind_enemy,
 * which must save the balance profile before it overwrites the names the profile is built from.
 */
#include "xunyuan_revisions/xunyuan_human_battle_stories_rules.h"

#include <cstdio>

namespace veltmar::xunyuan_revisions::xunyuan_human_battle_stories {

namespace {

bool read_enemy(const Value& v, Enemy& out) {
    const Array* list = v.if_array();
    // The columns are name, role, gender, portrait number, persona, artifact and martial art. The
    // portrait must be an integer, tested before it is read.
    if (!list || list->size() != 7 || !(*list)[3].is_int()) return false;
    out.portrait = (*list)[3].as_int();
    // The && chain fills gender before it is compared, so the comparisons must stay after the
    // read_text calls.
    return read_text((*list)[0], out.name) && read_text((*list)[1], out.role) &&
           read_text((*list)[2], out.gender) && read_text((*list)[4], out.persona) &&
           read_text((*list)[5], out.artifact) && read_text((*list)[6], out.martial_art) &&
           (out.gender == "男" || out.gender == "女") && out.portrait >= 1 && out.portrait <= 16;
}

bool read_story(const Value& v, Story& out) {
    const Dict* d = v.if_dict();
    if (!d || !read_text(d->get("name"), out.name) || !read_text(d->get("entry"), out.entry) ||
        !read_enemy(d->get("enemy"), out.enemy))
        return false;
    const Dict* nodes = dict_at(*d, "nodes");
    if (!nodes) return false;
    for (const auto& [node_id, value] : *nodes) {
        const Dict* node = value.if_dict();
        if (!node) return false;
        StoryNode out_node;
        out_node.id = node_id;
        // A missing text is allowed and stays unset, which apply_story treats differently from a
        // given one; a text of the wrong type rejects the whole story.
        if (const Value* text = node->find("text")) {
            std::string t;
            if (!read_text(*text, t)) return false;
            out_node.text = t;
        }
        const Array* rows = array_at(*node, "choices");
        if (!rows) return false;
        for (const Value& row : *rows) {
            std::vector<std::string> texts;
            // The length is tested here because both two and three texts are valid. Which of them
            // a choice needs depends on the template, so structure_fault decides that later.
            if (!read_texts(row, 0, texts) || texts.size() < 2 || texts.size() > 3) return false;
            out_node.choices.push_back(std::move(texts));
        }
        out.nodes.push_back(std::move(out_node));
    }
    return true;
}

// The artifact or the martial art: the field renamed, and the list entries of the old name
// with it, each keeping the old name as its balance name.
void rename_item(Dict battle, std::string_view field, std::string_view list_key,
                 const std::string& new_name) {
    // Read before the field is overwritten, since the list entries are matched by the old name.
    const std::string old_name = text_at(battle, field);
    // An opponent without such an item gains none: the field stays empty and the list is not
    // touched.
    if (old_name.empty()) return;
    battle.set(field, new_name);
    const Array* list = array_at(battle, list_key);
    if (!list) return;
    for (const Value& e : *list) {
        const Dict* entry = e.if_dict();
        if (!entry || text_at(*entry, "name") != old_name) continue;
        Dict item = *entry;
        // An existing balance name is kept, so after a second rename the entry still carries the
        // first name.
        if (!item.has("xunyuan_balance_name")) item.set("xunyuan_balance_name", old_name);
        item.set("name", new_name);
    }
}

}  // namespace

Tables parse(const Value& raw) {
    Tables t;
    const Dict* d = raw.if_dict();
    const Dict* stories = d ? dict_at(*d, "stories") : nullptr;
    if (!stories) return t;
    for (const auto& [id, v] : *stories) {
        Story story;
        if (!read_story(v, story))
            developer_warning("human battle story \"" + id + "\" has another shape");
        else
            t.stories.add(id, std::move(story));
    }
    return t;
}

const Tables& tables() {
    static const Tables t = parse(packaged_table("data/xunyuan_human_battle_stories.json"));
    return t;
}

std::string portrait_path(std::string_view gender, int64_t number) {
    // The longest 64-bit number takes 20 characters with its sign, so 24 bytes leave room for the
    // terminator. Number 7 becomes "07" and 16 stays "16".
    char digits[24];
    std::snprintf(digits, sizeof digits, "%02lld", static_cast<long long>(number));
    return fill(PORTRAIT_PATTERN, {gender, digits});
}

std::string structure_fault(const Dict& tpl, const Story& story) {
    const std::string message = "Human story choice structure changed: " + text_at(tpl, "id");
    // Only nodes named by the story are checked; further nodes in the template are no fault and
    // keep their texts.
    for (const StoryNode& story_node : story.nodes) {
        const Dict* node = node_of(tpl, story_node.id);
        // The counts must agree because texts are paired with choices by position.
        if (!node || choice_count(*node) != story_node.choices.size()) return message;
        const Array choices = choices_of(*node);
        for (size_t i = 0; i < choices.size(); ++i) {
            const Dict* choice = choices[i].if_dict();
            if (!choice) return message;
            // A next link outranks a battle: a choice with both counts as a transition and needs
            // two texts, the same order of cases as in apply_story.
            const bool fight = !choice->has("next") && has_live_battle(*choice);
            // A fight row tells both outcomes; any other row one text after its label.
            if (story_node.choices[i].size() != (fight ? 3u : 2u)) return message;
        }
    }
    return {};
}

void bind_enemy(Dict battle, const Enemy& enemy) {
    // Captured once, before the fields below change. A later rebinding finds the profile present
    // and leaves it, so it goes on describing the first opponent. With name A, role B and realm C
    // the seed is "A|B|C".
    if (!battle.has("enemy_balance_profile")) {
        const auto field = [&](std::string_view key) { return text_at(battle, key); };
        battle.set("enemy_balance_profile",
                   Dict{{"seed", field("enemy_name") + "|" + field("enemy_role") + "|" +
                                     field("enemy_realm")},
                        {"text", field("enemy_name") + " " + field("enemy_role") + " " +
                                     field("enemy_persona") + " " + field("enemy_artifact") + " " +
                                     field("enemy_martial_art")}});
    }
    battle.set("enemy_name", enemy.name);
    battle.set("enemy_role", enemy.role);
    battle.set("enemy_gender", enemy.gender);
    battle.set("enemy_portrait_card_path", portrait_path(enemy.gender, enemy.portrait));
    battle.set("enemy_persona", enemy.persona);
    battle.set("show_role_card", true);
    // These calls come after the profile is stored, because its text includes the old artifact and
    // martial art names.
    rename_item(battle, "enemy_artifact", "enemy_equipment", enemy.artifact);
    rename_item(battle, "enemy_martial_art", "enemy_martial_arts", enemy.martial_art);
    battle.erase("enemy_movement_attr");
}

// Requires an empty structure_fault for the same pair. Without it, a missing node would be
// dereferenced as null, or a text row read past its end.
void apply_story(Dict tpl, const Story& story) {
    tpl.set("name", story.name);
    tpl.set("entry", story.entry);
    tpl.set("human_battle_story_version", VERSION);
    tpl.set("xunyuan_nonhuman_role_event", false);
    tpl.set("highlight_terms", Array{Value(story.name), Value(story.enemy.name)});
    for (const StoryNode& story_node : story.nodes) {
        Dict node = *node_of(tpl, story_node.id);
        // A node without a story text takes the story's opening if it already had a text; a node
        // that had none stays without one.
        if (story_node.text)
            node.set("text", *story_node.text);
        else if (node.has("text"))
            node.set("text", story.entry);
        const Array choices = choices_of(node);
        for (size_t i = 0; i < choices.size(); ++i) {
            Dict choice = choices[i].as_dict();
            const std::vector<std::string>& row = story_node.choices[i];
            choice.set("text", row[0]);
            choice.set("xunyuan_event_focus", story.name);
            if (choice.has("next")) {
                choice.set("transition_text", row[1]);
                // The second text of a linked choice is shown as a transition, so the old result
                // is cleared and does not linger beside it.
                choice.set("result_text", "");
            } else if (!has_live_battle(choice)) {
                choice.set("result_text", row[1]);
            } else {
                Dict battle = *battle_of(choice);
                bind_enemy(battle, story.enemy);
                battle.set("story_win_text", row[1]);
                // Only a fight row has a third text, and this branch is reached under the same
                // conditions that made structure_fault demand three.
                battle.set("story_loss_text", row[2]);
                // The outcome is still open here, so the result only announces the fight. The
                // label and the opponent's name fill the two %s slots: label "拔剑" and name "甲"
                // give "{actor}拔剑，甲随即应战，胜负尚待分晓。"
                choice.set("result_text", fill("{actor}%s，%s随即应战，胜负尚待分晓。",
                                               {row[0], story.enemy.name}));
            }
        }
    }
}

void apply_all(Array templates) {
    apply_all(templates, tables());
}

void apply_all(Array templates, const Tables& tables) {
    for (const Value& t : templates) {
        const Dict* tp = t.if_dict();
        if (!tp) continue;
        const Story* story = tables.stories.find(text_at(*tp, "id"));
        if (!story) continue;
        // Checked before the first write, so a template that does not fit keeps all its own texts
        // instead of ending up half retold.
        if (const std::string fault = structure_fault(*tp, *story); !fault.empty()) {
            developer_warning(fault);
            continue;
        }
        apply_story(*tp, *story);
    }
}

}  // namespace veltmar::xunyuan_revisions::xunyuan_human_battle_stories
