/*
 * Captures the template list at a chosen point of the catalogue build and finds the table keys a
 * layer does not use on it. catalogue_at sets a watch for the current thread and runs a build; the
 * layers call observe_pass, which fills the watch when the pass matches. check_pass then runs that
 * layer over a copy of such a list, with tables that record each key found, and reports the
 * remaining keys with the warnings of the run. The finished catalogue has no layer to run, so
 * there the keys are compared with the labels directly.
 */
#include "xunyuan_revisions/xunyuan_revision_dump_rules.h"

#include <set>

#include "xunyuan_catalog/xunyuan_catalog_rules.h"
#include "xunyuan_revisions/xunyuan_authored_revision_rules.h"
#include "xunyuan_revisions/xunyuan_concise_revision_rules.h"
#include "xunyuan_revisions/xunyuan_equipment_copy_rules.h"
#include "xunyuan_revisions/xunyuan_human_battle_stories_rules.h"
#include "xunyuan_revisions/xunyuan_known_choice_copy_rules.h"
#include "xunyuan_revisions/xunyuan_revisions_rules.h"
#include "xunyuan_revisions/xunyuan_story_coherence_rules.h"
#include "xunyuan_revisions/xunyuan_storybook_rules.h"

namespace veltmar::xunyuan_revisions {

namespace {

// Indexed by the enumerator's value, so the order must follow the Pass enum exactly.
constexpr std::string_view PASS_NAMES[] = {
    "story_coherence",  "human_battle_stories", "authored_revision", "equipment_copy",
    "concise_revision", "plain_endings",        "storybook",         "finished"};

// The pass a dump on this thread waits for, and where it keeps the list.
struct PassWatch {
    Pass pass = Pass::FINISHED;
    // Null means that no dump is being taken, which makes observe_pass do nothing.
    Array* into = nullptr;
};
PassWatch& pass_watch() {
    // One watch per thread, so a catalogue built on another thread at the same time does not write
    // into this dump.
    thread_local PassWatch watch;
    return watch;
}

template <class T>
void watch(KeyedRows<T>& rows) {
    // The set is what makes find record its hits; without it unmet would list every key.
    rows.hits = std::make_shared<std::set<std::string>>();
}

template <class T>
void report(const KeyedRows<T>& rows, std::string_view table, PassReport& out) {
    for (const std::string& key : rows.unmet())
        out.unmet.push_back(std::string(table) + ": " + key);
}

// Every label a player can be shown: the choices as built and the paid copies of them.
std::set<std::string> finished_labels(const Array& templates) {
    std::set<std::string> labels;
    for (const Value& t : templates) {
        const Dict* tpl = t.if_dict();
        if (!tpl) continue;
        for_each_choice(*tpl, [&](const std::string&, size_t, Dict choice) {
            labels.insert(text_at(choice, "text"));
            // A paid copy can carry another label than the choice it comes from, so both go into
            // the set.
            labels.insert(text_at(xunyuan_equipment_copy::paid_choice(*tpl, choice), "text"));
        });
    }
    return labels;
}

}  // namespace

std::string_view pass_name(Pass pass) {
    return PASS_NAMES[static_cast<size_t>(pass)];
}

bool pass_from_name(std::string_view name, Pass& out) {
    // An unknown name leaves `out` as it was.
    for (Pass pass : ALL_PASSES)
        if (pass_name(pass) == name) {
            out = pass;
            return true;
        }
    return false;
}

Array catalogue_at(Pass pass) {
    (void)catalog_layers_registered();
    // The plain endings run inside the concise layer and have no observation point of their own,
    // so the list is caught where the concise layer starts.
    const Pass watched = pass == Pass::PLAIN_ENDINGS ? Pass::CONCISE_REVISION : pass;
    Array kept;
    // The watch points at a local list and must be cleared before this function returns, because
    // observe_pass writes through the pointer.
    pass_watch() = {watched, &kept};
    Array built = xunyuan_catalog::build_templates();
    pass_watch() = {};
    // No layer reports FINISHED to observe_pass; the result of the build is itself that list.
    if (pass == Pass::FINISHED) return built;
    // Replays the concise rewrites on the caught list, which brings it to the state the plain
    // endings meet.
    if (pass == Pass::PLAIN_ENDINGS)
        xunyuan_concise_revision::apply_concise(kept, xunyuan_concise_revision::tables(),
                                                xunyuan_concise_endings::tables());
    return kept;
}

void observe_pass(Pass pass, const Array& templates) {
    const PassWatch& watch = pass_watch();
    // A deep copy is needed because the layer goes on to rewrite the same records in place right
    // after this call.
    if (watch.into && watch.pass == pass) *watch.into = templates.duplicate(true);
}

PassReport check_pass(Pass pass, const Array& at_pass) {
    PassReport out;
    // Drops what earlier work left behind, so that the report holds warnings from here on. A table
    // first loaded below adds its load warnings too; one loaded earlier does not.
    take_developer_warnings();
    // The layers edit in place; the copy keeps the caller's list fit for checking another pass.
    Array list = at_pass.duplicate(true);
    switch (pass) {
        case Pass::STORY_COHERENCE: {
            // auto drops the reference and copies the tables, so the hit sets are attached to this
            // copy and not to the shared packaged tables.
            auto t = xunyuan_story_coherence::tables();
            auto copy = xunyuan_choice_copy::tables();
            watch(t.endings), watch(t.next_actions), watch(t.battle_identities);
            watch(t.allied_battles), watch(t.base_battle_endings), watch(t.equipment_endings);
            watch(copy.copy);
            // The overload that takes tables must be used: the short one reads the packaged
            // tables, and the watched copies would then report every key as unmet.
            xunyuan_story_coherence::apply_all(list, t, copy,
                                               xunyuan_story_coherence::catalogue_sources());
            report(t.endings, "endings", out), report(t.next_actions, "next_actions", out);
            report(t.battle_identities, "battle_identities", out);
            report(t.allied_battles, "allied_battles", out);
            report(t.base_battle_endings, "base_battle_endings", out);
            report(t.equipment_endings, "equipment_endings", out);
            report(copy.copy, "choice_copy", out);
            break;
        }
        case Pass::HUMAN_BATTLE_STORIES: {
            auto t = xunyuan_human_battle_stories::tables();
            watch(t.stories);
            xunyuan_human_battle_stories::apply_all(list, t);
            report(t.stories, "stories", out);
            break;
        }
        case Pass::AUTHORED_REVISION: {
            auto t = xunyuan_authored_revision::tables();
            watch(t.node_revisions), watch(t.battle_revisions), watch(t.revisions);
            xunyuan_authored_revision::apply_all(list, t);
            report(t.node_revisions, "node_revisions", out);
            report(t.battle_revisions, "battle_revisions", out);
            report(t.revisions, "revisions", out);
            break;
        }
        case Pass::EQUIPMENT_COPY: {
            auto t = xunyuan_equipment_copy::tables();
            watch(t.stories), watch(t.repeat_openings), watch(t.slot_states);
            xunyuan_equipment_copy::apply_all(list, t);
            report(t.stories, "stories", out), report(t.repeat_openings, "repeat_openings", out);
            report(t.slot_states, "slot_states", out);
            break;
        }
        case Pass::CONCISE_REVISION: {
            auto t = xunyuan_concise_revision::tables();
            auto endings = xunyuan_concise_endings::tables();
            watch(t.entries), watch(t.nodes), watch(t.win_texts), watch(endings.copy);
            // apply_concise rather than apply_all, since the plain endings are checked as a pass
            // of their own.
            xunyuan_concise_revision::apply_concise(list, t, endings);
            report(t.entries, "entries", out), report(t.nodes, "nodes", out);
            report(t.win_texts, "win_texts", out), report(endings.copy, "concise_endings", out);
            break;
        }
        case Pass::PLAIN_ENDINGS: {
            auto t = xunyuan_plain_endings::tables();
            watch(t.text), watch(t.loss_text);
            // Wraps the list for the walk. The rewritten texts are thrown away; only the recorded
            // hits are wanted.
            xunyuan_plain_endings::apply(Value(list), t);
            report(t.text, "text", out), report(t.loss_text, "loss_text", out);
            break;
        }
        case Pass::STORYBOOK: {
            auto t = xunyuan_storybook::tables();
            watch(t.titles), watch(t.battle_retreats), watch(t.personas);
            xunyuan_storybook::apply_all(list, t);
            report(t.titles, "titles", out), report(t.battle_retreats, "battle_retreats", out);
            report(t.personas, "personas", out);
            break;
        }
        case Pass::FINISHED: {
            const std::set<std::string> labels = finished_labels(list);
            // A key counts as met when it equals one whole label, either of a choice or of its
            // paid copy.
            for (const auto& [key, value] : xunyuan_known_choice_copy::tables().short_actions.rows)
                if (!labels.count(key)) out.unmet.push_back("short_actions: " + key);
            break;
        }
    }
    out.warnings = take_developer_warnings();
    return out;
}

}  // namespace veltmar::xunyuan_revisions
