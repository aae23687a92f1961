/*
 * Makes the texts and battles of each template agree with each other, editing the records in
 * place. A template marked as a parallel twin first takes its authored ending, labels and
 * opponent; then every template goes through the same steps for its encounter person, its battles
 * and its result texts. The steps depend on their order, since later ones read the names and texts
 * that earlier ones wrote. Tables and story sources are handed down as arguments, with an overload
 * that fills in the packaged ones. Templates, choices and battles are passed as handles that share
 * the stored records, so a set on a local Dict changes the catalogue.
 */
#include "xunyuan_revisions/xunyuan_story_coherence_rules.h"

#include <map>

#include "xunyuan_catalog/xunyuan_nonhuman_stories_catalog.h"
#include "xunyuan_catalog/xunyuan_parallel_stories_catalog.h"

namespace veltmar::xunyuan_revisions::xunyuan_story_coherence {

namespace {

// The allied battle whose role card stays hidden; step D tests for this id.
constexpr std::string_view ALLIED_WITHOUT_CARD = "romance_male_060";

// The encounter fields a battle against the person takes, each under "enemy_" + its name.
constexpr std::array<std::string_view, 12> PERSON_FIELDS = {
    "name",         "role",     "gender",        "portrait_card_path",
    "persona",      "artifact", "martial_art",   "equipment",
    "martial_arts", "traits",   "movement_attr", "cultivation_attr"};

template <size_t N>
bool starts_with_any(std::string_view text, const std::array<std::string_view, N>& words) {
    for (std::string_view w : words)
        if (starts_with(text, w)) return true;
    return false;
}

template <size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& words) {
    for (std::string_view w : words)
        if (contains(text, w)) return true;
    return false;
}

// One negative number among the stats is enough: a gain of 5 beside a loss of 1 is still a mishap.
// Values that are not numbers are ignored.
bool has_mishap(const Dict& choice) {
    const Dict* effects = dict_at(choice, "effects");
    const Dict* stats = effects ? dict_at(*effects, "stats") : nullptr;
    if (!stats) return false;
    for (const auto& [key, amount] : *stats)
        if (amount.is_number() && amount.as_float() < 0) return true;
    return false;
}

// Tests only that the key is present, so an amount of 0 counts as well.
bool effects_hold(const Dict& choice, std::string_view key) {
    const Dict* effects = dict_at(choice, "effects");
    return effects && effects->has(key);
}

// Writes the empty values even where a key was absent. Movement and cultivation are cleared only
// on request, because allied battles keep theirs.
void clear_identity(Dict battle, bool with_attrs) {
    for (const char* key : {"enemy_persona", "enemy_artifact", "enemy_martial_art"})
        battle.set(key, "");
    if (with_attrs) {
        battle.set("enemy_movement_attr", "");
        battle.set("enemy_cultivation_attr", "");
    }
    for (const char* key : {"enemy_equipment", "enemy_martial_arts", "enemy_traits"})
        battle.set(key, Array());
}

// Step A: a twin's authored ending, route label and opponent.
void apply_parallel(Dict tpl, const Dict& story, const std::string& story_id, const Tables& t,
                    const xunyuan_choice_copy::Tables& copy, const Sources& sources) {
    // The ending row is the condition for the whole step: without it the twin keeps its own
    // labels, battles and results.
    const std::string* ending_row = t.endings.find(story_id);
    if (!ending_row) {
        developer_warning("Missing authored story ending: " + story_id);
        return;
    }
    if (text_at(tpl, "type_id") == "gate_guest") return;
    const Dict* followup = dict_at(story, "followup_context");
    const std::string transition = followup ? text_at(*followup, "transition") : std::string();
    for_each_choice(tpl, [&](const std::string&, size_t, Dict choice) {
        if (choice.has("next")) {
            // The new label must be set before the transition text is built, because that text
            // reads the label back from the choice. With label X and transition Y it becomes
            // "{actor}X。Y".
            if (const std::string* label = t.next_actions.find(story_id))
                choice.set("text", *label);
            choice.set("transition_text",
                       std::string(ACTOR) + text_at(choice, "text") + "。" + transition);
            return;
        }
        std::string action = text_at(choice, "text");
        if (has_live_battle(choice)) {
            Dict battle = *battle_of(choice);
            if (const std::vector<std::string>* identity = t.battle_identities.find(story_id)) {
                // The row holds name, role and character; the reader admitted only rows of exactly
                // three texts. An empty character hides the role card and gives the question mark
                // portrait, which also stands in when the portrait lookup yields nothing.
                const std::string& character = (*identity)[2];
                battle.set("enemy_name", (*identity)[0]);
                battle.set("enemy_role", (*identity)[1]);
                battle.set("show_role_card", !character.empty());
                std::string portrait = character.empty() || !sources.character_portrait
                                           ? std::string()
                                           : sources.character_portrait(character);
                battle.set("enemy_portrait_card_path",
                           portrait.empty() ? std::string(QUESTION_MARK_CARD) : portrait);
                // Removes the former opponent's details, which would otherwise stand beside the
                // new name.
                clear_identity(battle, true);
            }
            // Read after the identity is applied, so the texts below name the new opponent.
            const std::string enemy = text_at(battle, "enemy_name");
            // Having a win text here makes step D leave the texts of this battle alone.
            battle.set("story_win_text",
                       fill("{actor}%s，与%s交手后占得上风。%s", {action, enemy, *ending_row}));
            battle.set("story_loss_text",
                       fill("{actor}%s，却未能压制%s，只得暂退并将险情报回宗门，此事仍待后续处理。",
                            {action, enemy}));
            choice.set("result_text",
                       fill("{actor}%s，%s随即出手，胜负尚待分晓。", {action, enemy}));
            return;
        }
        std::string ending = *ending_row;
        // Later cases override earlier ones: the story's ending gives way to a withdrawal or
        // inquiry ending, that to a mishap, and a row of the choice copy table to all of them.
        if (starts_with_any(action, WITHDRAWAL_PREFIXES))
            ending = WITHDRAWAL_ENDING;
        else if (starts_with_any(action, INQUIRY_PREFIXES))
            ending = INQUIRY_ENDING;
        if (has_mishap(choice)) ending = MISHAP_ENDING;
        // Looked up by the old label. The row replaces label and ending together, so the result
        // below quotes the new label.
        if (auto pair = xunyuan_choice_copy::lookup(copy, action)) {
            action = pair->first;
            choice.set("text", action);
            ending = pair->second;
        }
        // Tested on the ending finally chosen, so the sentence is added only where the text does
        // not speak of payment yet. A choice with both keys can receive both sentences; step E
        // later swaps them for shorter ones by exact match.
        if (effects_hold(choice, "funds") && !contains_any(ending, PAYMENT_WORDS))
            ending += PAYMENT_SENTENCE;
        if (effects_hold(choice, "recruit_jade") && !contains_any(ending, CRYSTAL_WORDS))
            ending += CRYSTAL_SENTENCE;
        choice.set("result_text", fill("{actor}%s。%s", {action, ending}));
    });
}

// Step B: the person the opening never names is introduced, or dropped.
void introduce_encounter(Dict tpl) {
    const Dict* encounter = dict_at(tpl, "encounter");
    if (!encounter || encounter->empty()) return;
    const std::string name = text_at(*encounter, "name");
    std::string entry = text_at(tpl, "entry");
    // Nothing to introduce when the person has no name or the opening already gives it.
    if (name.empty() || contains(entry, name)) return;
    if (tpl.get_bool("xunyuan_nonhuman_role_event")) {
        const std::string role = text_at(*encounter, "role");
        // Each mention of the role gets the name behind it: role R and name N turn "R" into
        // "R“N”". When the opening does not mention the role, a closing sentence gives the name
        // instead.
        if (!role.empty() && contains(entry, role))
            entry = replace_all(entry, role, role + "“" + name + "”");
        else
            entry += fill("附近弟子称其为“%s”。", {name});
        tpl.set("entry", entry);
        return;
    }
    // An emptied encounter makes step C skip the template, so no battle takes the identity of a
    // person the story never introduced.
    tpl.set("encounter", Dict());
}

// Step C: a battle against the encounter person takes the person's identity.
void sync_battle_identity(Dict tpl) {
    const Dict* encounter = dict_at(tpl, "encounter");
    if (!encounter || encounter->empty()) return;
    const std::string name = text_at(*encounter, "name");
    for_each_choice(tpl, [&](const std::string&, size_t, Dict choice) {
        if (!has_live_battle(choice)) return;
        Dict battle = *battle_of(choice);
        // Only a battle that still names this person is matched; one that step A gave another
        // opponent keeps that identity.
        if (text_at(battle, "enemy_name") != name) return;
        // A field the encounter lacks leaves the battle's own value. The deep copy keeps later
        // edits to the battle's lists from reaching the encounter.
        for (std::string_view field : PERSON_FIELDS)
            if (const Value* v = encounter->find(field))
                battle.set("enemy_" + std::string(field), v->duplicate(true));
        battle.set("show_role_card", true);
    });
}

// Step D: every battle gets its win and loss texts.
void complete_battle_stories(Dict tpl, const Tables& t) {
    const std::string id = text_at(tpl, "id");
    for_each_choice(tpl, [&](const std::string&, size_t, Dict choice) {
        if (!has_live_battle(choice)) return;
        Dict battle = *battle_of(choice);
        // Allied rows (name, role, gender) override what step C copied. The old portrait is erased
        // as well, so the battle without a card falls into the check below and gets the question
        // mark portrait.
        if (const std::vector<std::string>* allied = t.allied_battles.find(id)) {
            battle.set("enemy_name", (*allied)[0]);
            battle.set("enemy_role", (*allied)[1]);
            battle.set("enemy_gender", (*allied)[2]);
            battle.erase("enemy_portrait_card_path");
            clear_identity(battle, false);
            battle.set("show_role_card", id != ALLIED_WITHOUT_CARD);
        }
        // An absent show_role_card counts as shown, so only a battle that hides its card and has
        // no portrait gets the placeholder.
        if (!battle.get_bool("show_role_card", true) &&
            text_at(battle, "enemy_portrait_card_path").empty())
            battle.set("enemy_portrait_card_path", QUESTION_MARK_CARD);
        if (battle.has("story_win_text")) return;
        const std::string* base_ending = t.base_battle_endings.find(id);
        // Without a base ending the win text comes from the choice's result, which must be read
        // here, before the end of this step overwrites it.
        std::string win =
            base_ending ? std::string(ACTOR) + *base_ending : text_at(choice, "result_text");
        // A phrase that calls the fight undecided after a hundred moves becomes a narrow win, so
        // the win text does not tell of a draw.
        battle.set("story_win_text", replace_all(win, "百招后不分胜负", "百招后赢得半招"));
        const std::string action = text_at(choice, "text");
        const std::string enemy =
            battle.has("enemy_name") ? text_at(battle, "enemy_name") : std::string("对手");
        battle.set(
            "story_loss_text",
            fill("{actor}%s，却未能胜过%s。收手退开后，将此次经过报回宗门，未竟之事另作安排。",
                 {action, enemy}));
        choice.set("result_text", fill("{actor}%s，迎上%s，交手结果尚未分晓。", {action, enemy}));
    });
}

// Step E: results that repeat their label at length lose it.
void shorten_results(Dict tpl, const Tables& t) {
    const bool twin = tpl.has("parallel_source_id");
    for_each_choice(tpl, [&](const std::string&, size_t, Dict choice) {
        const std::string action = text_at(choice, "text");
        // Twins only: a row for the exact label replaces the whole result, and the trimming below
        // is skipped.
        if (twin)
            if (const std::string* ending = t.equipment_endings.find(action)) {
                choice.set("result_text", std::string(ACTOR) + *ending);
                return;
            }
        std::string text = text_at(choice, "result_text");
        text = replace_all(text, "一件可替换或分解的", "一件");
        text = replace_all(text, "一卷可替换或分解的", "一卷");
        const std::string lead = std::string(ACTOR) + action + "。";
        // The limit is in code points and is measured before the payment and crystal sentences are
        // shortened. The cut uses the byte length of the lead, which just matched byte for byte:
        // "{actor}X。Y" becomes "{actor}Y" when the text is over the limit.
        if (starts_with(text, lead) && text_length(text) > LABEL_REPEAT_LIMIT)
            text = std::string(ACTOR) + text.substr(lead.size());
        text = replace_all(text, PAYMENT_SENTENCE, SHORT_PAYMENT_SENTENCE);
        text = replace_all(text, CRYSTAL_SENTENCE, SHORT_CRYSTAL_SENTENCE);
        choice.set("result_text", text);
    });
}

}  // namespace

Tables parse(const Value& raw) {
    Tables t;
    const Dict* d = raw.if_dict();
    // Anything but a record gives empty tables; twins then keep their own texts, with a warning
    // for each one looked up.
    if (!d) return t;
    t.endings = read_text_map(d->get("endings"), "story endings");
    t.next_actions = read_text_map(d->get("next_actions"), "next actions");
    t.battle_identities = read_text_list_map(d->get("battle_identities"), 3, "battle identities");
    t.allied_battles = read_text_list_map(d->get("allied_battles"), 3, "allied battles");
    t.base_battle_endings = read_text_map(d->get("base_battle_endings"), "base battle endings");
    t.equipment_endings = read_text_map(d->get("equipment_endings"), "equipment endings");
    return t;
}

const Tables& tables() {
    static const Tables t = parse(packaged_table("data/xunyuan_story_coherence.json"));
    return t;
}

const Sources& catalogue_sources() {
    static const Sources sources{xunyuan_catalog::xunyuan_parallel_stories::all,
                                 xunyuan_catalog::xunyuan_nonhuman_stories::portrait_path};
    return sources;
}

void apply_all(Array templates) {
    apply_all(templates, tables(), xunyuan_choice_copy::tables(), catalogue_sources());
}

void apply_all(Array templates, const Tables& tables, const xunyuan_choice_copy::Tables& copy,
               const Sources& sources) {
    std::map<std::string, Dict, std::less<>> stories;
    // Both members of the sources may be empty functions: without stories step A is skipped, and
    // without portraits the question mark card is used. Of two stories with the same id the first
    // is kept.
    if (sources.parallel_stories)
        for (const Value& v : sources.parallel_stories())
            if (const Dict* story = v.if_dict()) stories.emplace(text_at(*story, "id"), *story);
    for (const Value& t : templates) {
        const Dict* tp = t.if_dict();
        if (!tp) continue;
        Dict tpl = *tp;
        std::string id = text_at(tpl, "id");
        if (tpl.has("parallel_source_id")) {
            // The prefix "parallel_" is 9 bytes long, so "parallel_x" looks for story "x"; an id
            // without it is looked up whole. When no story has that id, step A is skipped and the
            // steps below still run.
            const std::string story_id = starts_with(id, "parallel_") ? id.substr(9) : id;
            if (auto it = stories.find(story_id); it != stories.end())
                apply_parallel(tpl, it->second, story_id, tables, copy, sources);
        }
        // The order matters: the encounter is settled before battles copy from it, and results are
        // trimmed last, after the battle step has read and rewritten them.
        introduce_encounter(tpl);
        sync_battle_identity(tpl);
        complete_battle_stories(tpl, tables);
        shorten_results(tpl, tables);
        // Set on every template record, including those the steps left unchanged.
        tpl.set("story_coherence_version", VERSION);
    }
}

}  // namespace veltmar::xunyuan_revisions::xunyuan_story_coherence
