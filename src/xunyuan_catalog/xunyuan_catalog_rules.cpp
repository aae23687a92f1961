/*
 * Builds the encounter templates by running an ordered table of passes over one shared list, then
 * keeps the enabled ones in a catalogue with lookup by id. Records are passed as handles, so a
 * pass edits the template in the list and the next pass sees the result. One row of the table is
 * only a marker: there a second table of passes runs to its end on one template before the next
 * template starts. The revision passes are functions registered from outside and looked up when
 * their step runs, so they have to be registered before the catalogue is first asked for.
 */
#include "xunyuan_catalog/xunyuan_catalog_rules.h"

#include <algorithm>
#include <cstdio>

#include "people/copy_revision_rules.h"
#include "people/fixed_talent_rules.h"
#include "people/portrait_rules.h"
#include "people/realm_text_rules.h"
#include "people/sect_identity_rules.h"
#include "xunyuan_catalog/xunyuan_attribute_amounts_rules.h"
#include "xunyuan_catalog/xunyuan_attribute_balance_rules.h"
#include "xunyuan_catalog/xunyuan_base_pool_catalog.h"
#include "xunyuan_catalog/xunyuan_choice_rules.h"
#include "xunyuan_catalog/xunyuan_enemy_progression_rules.h"
#include "xunyuan_catalog/xunyuan_lifespan_choices_rules.h"
#include "xunyuan_catalog/xunyuan_multiround_context_rules.h"
#include "xunyuan_catalog/xunyuan_nonhuman_rules.h"
#include "xunyuan_catalog/xunyuan_parallel_expansion_rules.h"
#include "xunyuan_catalog/xunyuan_reward_diversification_rules.h"
#include "xunyuan_catalog/xunyuan_reward_policy_rules.h"
#include "xunyuan_catalog/xunyuan_route_repair_rules.h"
#include "xunyuan_catalog/xunyuan_story_expansion_rules.h"
#include "xunyuan_catalog/xunyuan_template_rules.h"

namespace veltmar::xunyuan_catalog {

namespace {

enum class When { ALWAYS, WITH_STORYBOOK, WITH_ATTRIBUTE_BALANCE };

using ListPass = std::function<void(Array templates)>;
using TemplatePass = std::function<void(Dict tpl)>;

// One pass over the whole list. `name` is what a runner and `build_step_names` report, and `when`
// ties the pass to a build option.
struct ListStep {
    const char* name;
    When when;
    ListPass run;
};

struct TemplateStep {
    const char* name;
    TemplatePass run;
};

// Marks where the per-template passes belong in `list_steps`. Its row holds an empty function, and
// calling that would throw, so code that walks the table has to catch this name first.
constexpr const char* PER_TEMPLATE_STEP = "passes on each template";

// A function-local static is constructed on first use, so layers can be registered from any
// start-up code, whatever the order in which source files are initialised.
CatalogRevisionLayers& revision_layers() {
    static CatalogRevisionLayers layers;
    return layers;
}

// Set once the kept catalogue exists; a direct `build_templates` call does not touch it. It serves
// only the warning about late registration.
bool catalogue_built = false;

// Lifts a pass on one template to a pass on the list, skipping entries that are not records. Here
// the whole list is finished before the next step begins, unlike the marker row, where one
// template goes through all its passes first.
ListPass on_each(TemplatePass pass) {
    return [pass = std::move(pass)](Array templates) {
        for (Value& t : templates)
            if (t.is_dict()) pass(t.as_dict());
    };
}

// Keeps a pointer to the member, not the function stored in it. The step table is made once, so a
// copied function would freeze the layers of that moment; this way a build uses what is registered
// when the step runs.
ListPass revision(CatalogRevisionLayers::Layer CatalogRevisionLayers::*layer) {
    return [layer](Array templates) {
        if (const auto& run = revision_layers().*layer) run(templates);
    };
}

void world_realm_and_copy(Dict tpl) {
    people::unify_story(Value(tpl));
    people::simplify_story_tree(Value(tpl));
    people::rewrite_tree(Value(tpl));
}

// The id test comes first so that other templates are not walked at all. Assigning through the
// reference puts the paid copy into the slot of the old choice, which keeps the indices later
// layers rely on.
void replace_legacy_video_choices(Dict tpl) {
    const std::string id = tpl.get_string("id");
    if (std::find(LEGACY_PAID_STORY_IDS.begin(), LEGACY_PAID_STORY_IDS.end(), id) ==
        LEGACY_PAID_STORY_IDS.end())
        return;
    for_each_node_choices(tpl, [&tpl](const std::string&, Array choices) {
        for (Value& c : choices)
            if (c.is_dict()) c = paid_legacy_story_choice(tpl, c.as_dict());
    });
}

// Run on one template before the next: rarity and rewards depend on what came before.
const std::vector<TemplateStep>& template_steps() {
    static const std::vector<TemplateStep> steps = {
        {"event rarity", normalize_template_event_rarity},
        {"non-human curation", curate_nonhuman_role_event},
        {"choice normalisation", normalize_template_choices},
        {"multiround context", ensure_authored_multiround_story_context},
        {"reward policy", balance_template_rewards},
        {"high-rarity minimum rewards", ensure_high_rarity_terminal_rewards},
        {"recruit preview", normalize_recruit_preview},
    };
    return steps;
}

// The build in order. Later layers overwrite what earlier ones wrote, and tables of later
// layers address choices by node and index, so nothing may be moved or re-sorted.
const std::vector<ListStep>& list_steps() {
    static const std::vector<ListStep> steps = {
        // The base pool: twins pair with these by position, so they stay complete and in
        // order before any twin is made.
        {"authored pool", When::ALWAYS, append_authored_pool},
        {"designed expansion", When::ALWAYS, append_designed_expansion},
        {"resource expansion", When::ALWAYS, append_resource_expansion},
        {"event rarity of the base pool", When::ALWAYS, on_each(normalize_template_event_rarity)},
        // Twins copy their sources as they stand now, rarity included.
        {"parallel twins", When::ALWAYS,
         [](Array templates) { append_parallel_expansion(templates); }},
        {"non-human stories", When::ALWAYS, append_nonhuman_story_expansion},
        {"sect-world stories", When::ALWAYS, append_sect_world_story_expansion},
        {"romance stories", When::ALWAYS, append_romance_story_expansion},
        {PER_TEMPLATE_STEP, When::ALWAYS, {}},
        // A twin's type follows its source as the passes above left it.
        {"twin type ids", When::ALWAYS, sync_parallel_type_ids},
        {"story coherence", When::ALWAYS, revision(&CatalogRevisionLayers::story_coherence)},
        {"human battle stories", When::ALWAYS,
         revision(&CatalogRevisionLayers::human_battle_stories)},
        {"authored revision", When::ALWAYS, revision(&CatalogRevisionLayers::authored_revision)},
        {"equipment copy", When::ALWAYS, revision(&CatalogRevisionLayers::equipment_copy)},
        {"enemy progression", When::ALWAYS, xunyuan_enemy_progression::apply_all},
        {"combat route repair", When::ALWAYS, repair_combat_story_routes},
        {"world, realm and copy texts", When::ALWAYS, on_each(world_realm_and_copy)},
        {"fixed talents", When::ALWAYS, people::apply_fixed_talent_templates},
        {"concise revision", When::ALWAYS, revision(&CatalogRevisionLayers::concise_revision)},
        // The lifespan rows pick choices by the grade names the reward policy wrote.
        {"lifespan choices", When::ALWAYS, xunyuan_lifespan_choices::apply_all},
        // The story book stamps each label as it stood before it rewrote it; the duel
        // rewards below seed from that stamp.
        {"storybook", When::WITH_STORYBOOK, revision(&CatalogRevisionLayers::storybook)},
        // After the normalisation, which flagged the video labels as settled.
        {"paid legacy choices", When::ALWAYS, on_each(replace_legacy_video_choices)},
        {"female portraits", When::ALWAYS,
         [](Array templates) { people::apply_female_portrait_story(Value(templates)); }},
        // From here on only with the attribute balance. The layers after the duel rewards
        // see and stamp them; a stamped outcome is then paid the same at play time.
        {"duel outcome rewards", When::WITH_ATTRIBUTE_BALANCE,
         [](Array templates) {
             apply_battle_outcome_rewards(templates, [](const Dict& tpl, const Dict& outcome,
                                                        bool won, std::string_view seed) {
                 return battle_outcome_reward(tpl, Value(outcome), won, seed);
             });
         }},
        // Ranked and quota'd across every template of a rarity: ordered by ids and hashes,
        // not by the list.
        {"attribute balance", When::WITH_ATTRIBUTE_BALANCE, xunyuan_attribute_balance::apply_all},
        {"attribute amounts", When::WITH_ATTRIBUTE_BALANCE, xunyuan_attribute_amounts::apply_all},
        // Ends with the attribute balance once more.
        {"reward diversification", When::WITH_ATTRIBUTE_BALANCE,
         xunyuan_reward_diversification::apply_all},
    };
    return steps;
}

// Steps bound to an option drop out of both the build and the name list when that option is off.
bool step_runs(When when, const BuildOptions& options) {
    switch (when) {
        case When::ALWAYS:
            return true;
        case When::WITH_STORYBOOK:
            return options.with_storybook;
        case When::WITH_ATTRIBUTE_BALANCE:
            return options.with_attribute_balance;
    }
    return true;
}

// A runner receives the work as a callable and has to call it. One that only notes the name leaves
// the step undone, and later steps then see unprepared templates.
void run_step(const StepRunner& runner, std::string_view name, const std::function<void()>& run) {
    if (runner)
        runner(name, run);
    else
        run();
}

// With templates A and B, all passes run on A from rarity to recruit preview, and only then does B
// get its rarity.
void run_template_steps(Array templates, const StepRunner& runner) {
    for (Value& t : templates) {
        if (!t.is_dict()) continue;
        Dict tpl = t.as_dict();
        for (const TemplateStep& step : template_steps())
            run_step(runner, step.name, [&] { step.run(tpl); });
    }
}

}  // namespace

// Tests the id itself, so it can be called on any template and not only from the build's pass.
Dict paid_legacy_story_choice(const Dict& tpl, const Dict& choice) {
    const std::string id = tpl.get_string("id");
    if (std::find(LEGACY_PAID_STORY_IDS.begin(), LEGACY_PAID_STORY_IDS.end(), id) ==
        LEGACY_PAID_STORY_IDS.end())
        return choice;
    if (!is_ad_choice(choice)) return choice;
    Dict paid = choice.duplicate(true);
    // Both marks of a video choice go: the new cost overwrites a cost of "ad", and the flag is
    // erased. `is_ad_choice` then says no, and `choice_rank` gives 3 instead of 4.
    paid.set("cost", "high");
    paid.erase("ad");
    paid.erase("xunyuan_premium_video_text");
    return paid;
}

// Template "a" with the choice text "迎战" and no stamp gives "a|迎战|runtime_battle". The presence of
// `reward_seed_text` decides, so rewriting a stamped label later does not change the seed.
std::string battle_outcome_seed_text(const Dict& tpl, const Dict& choice) {
    const std::string seed = choice.has("reward_seed_text") ? choice.get_string("reward_seed_text")
                                                            : choice.get_string("text");
    return tpl.get_string("id") + "|" + seed + "|runtime_battle";
}

void apply_battle_outcome_rewards(Array templates, const BattleOutcomeReward& reward) {
    for (const Value& t : templates) {
        const Dict* tpl = t.if_dict();
        if (!tpl) continue;
        for_each_node_choices(*tpl, [&](const std::string&, const Array& choices) {
            for (const Value& c : choices) {
                const Dict* choice = c.if_dict();
                const Value* effects = choice ? choice->find("effects") : nullptr;
                const Dict* e = effects ? effects->if_dict() : nullptr;
                const Value* b = e ? e->find("battle") : nullptr;
                // An empty `battle` record counts as no duel and gets no outcomes.
                if (!b || !b->is_dict() || b->if_dict()->empty()) continue;
                Dict battle = b->as_dict();
                // Win and loss share this text; `won` is handed over beside it to tell them apart.
                const std::string seed = battle_outcome_seed_text(*tpl, *choice);
                for (const bool won : {true, false}) {
                    if (won && choice->has("next")) continue;
                    const char* key = won ? "win" : "loss";
                    const Value* outcome = battle.find(key);
                    // A missing outcome reaches the callback as empty effects, so the key is
                    // written even where the duel had none.
                    const Dict current =
                        outcome && outcome->is_dict() ? outcome->as_dict() : Dict();
                    battle.set(key, reward(*tpl, current, won, seed));
                }
            }
        });
    }
}

// Replaces the whole record. A second registration therefore also clears the layers it leaves
// empty, even if an earlier one had set them.
void register_catalog_revision_layers(CatalogRevisionLayers layers) {
    if (catalogue_built)
        std::fprintf(stderr,
                     "veltmar: story revision layers registered after the encounter catalogue "
                     "was built; they apply to later builds only\n");
    revision_layers() = std::move(layers);
}

const CatalogRevisionLayers& catalog_revision_layers() {
    return revision_layers();
}

// Filters and expands the table the same way as `build_templates`. The marker itself is not
// listed; the passes it stands for appear once here, while a runner hears them once for each
// template.
std::vector<std::string> build_step_names(const BuildOptions& options) {
    std::vector<std::string> names;
    for (const ListStep& step : list_steps()) {
        if (!step_runs(step.when, options)) continue;
        // Going through `string_view` compares the characters; two plain `const char*` would
        // compare addresses.
        if (step.name == std::string_view(PER_TEMPLATE_STEP)) {
            for (const TemplateStep& t : template_steps()) names.push_back(t.name);
            continue;
        }
        names.push_back(step.name);
    }
    return names;
}

Array build_templates(const BuildOptions& options, const StepRunner& runner) {
    Array templates;
    for (const ListStep& step : list_steps()) {
        if (!step_runs(step.when, options)) continue;
        if (step.name == std::string_view(PER_TEMPLATE_STEP))
            run_template_steps(templates, runner);
        else
            run_step(runner, step.name, [&] { step.run(templates); });
    }
    return templates;
}

// A template with nodes of three and two choices counts 1 + 3 + 2 = 6. The leading 1 lets a
// template without choices still move the progress. The catalogue's total and the walk both add up
// this function, so they end on the same number.
int64_t template_loading_units(const Dict& tpl) {
    int64_t units = 1;
    for_each_node_choices(tpl, [&units](const std::string&, const Array& choices) {
        units += static_cast<int64_t>(choices.size());
    });
    return units;
}

TemplateCatalog::TemplateCatalog(const Array& built) {
    for (const Value& v : built) {
        const Dict* tpl = v.if_dict();
        if (!tpl || !tpl->get_bool("enabled")) continue;
        // Taken before the push, the size is the position this template is about to get. `emplace`
        // keeps the first entry of an id, so a later template with the same id can be reached by
        // position but not through `find`.
        by_id_.emplace(tpl->get_string("id"), templates_.size());
        templates_.push_back(*tpl);
        loading_units_ += template_loading_units(*tpl);
    }
}

// The pointer leads into the catalogue's own storage and is valid only as long as that catalogue
// lives.
const Dict* TemplateCatalog::find(std::string_view id) const {
    auto it = by_id_.find(std::string(id));
    return it == by_id_.end() ? nullptr : &templates_[it->second];
}

// Checks the range, which `operator[]` does not.
Dict TemplateCatalog::copy(size_t i) const {
    return i < templates_.size() ? templates_[i].duplicate(true) : Dict();
}

// The initialiser of a local static runs once, and other threads that ask meanwhile wait for it.
// Asking again from inside the build would re-enter that initialiser, which is undefined
// behaviour, so a pass has to work on the list it is given and not call this function.
const TemplateCatalog& enabled_templates() {
    static const TemplateCatalog catalog = [] {
        TemplateCatalog built(build_templates());
        catalogue_built = true;
        return built;
    }();
    return catalog;
}

}  // namespace veltmar::xunyuan_catalog
