/*
 * Connects the encounter rules to the running game and registers the feature with the host.
 * HostXunyuan passes each hook to the Host, the catalogue, the flow or a neighbouring feature's
 * service, with a fallback where such a service may be absent. XunyuanFields owns that adapter and
 * offers the encounter service to other features through it. The feature module declares the saved
 * keys, their start values, the install step and the load step, which have to agree on the same
 * keys.
 */
#include "xunyuan/xunyuan_module.h"

#include "battle/battle_actor_balance_rules.h"
#include "registry/feature_module.h"
#include "shell/host.h"
#include "xunyuan/task_service.h"
#include "xunyuan/xunyuan_choice_rules.h"
#include "xunyuan/xunyuan_detail_rules.h"
#include "xunyuan/xunyuan_flow_module.h"
#include "xunyuan/xunyuan_npc_growth_rules.h"
#include "xunyuan/xunyuan_roll_rules.h"
#include "xunyuan/xunyuan_settings_rules.h"
#include "xunyuan_catalog/xunyuan_battle_roster_rules.h"
#include "xunyuan_catalog/xunyuan_catalog_loading.h"
#include "xunyuan_catalog/xunyuan_lifespan_choices_rules.h"
#include "xunyuan_catalog/xunyuan_nonhuman_stories_catalog.h"
#include "xunyuan_catalog/xunyuan_reward_policy_rules.h"
#include "xunyuan_revisions/xunyuan_revisions_service.h"

namespace veltmar {

namespace xunyuan {

// Returns a handle on the roster's state, so what the rules set through it lands in the game's
// state.
Dict HostXunyuan::state() {
    return host_.roster.state;
}
SeededRandom& HostXunyuan::rng() {
    return host_.rng;
}
people::PeopleHost* HostXunyuan::people_host() {
    return &host_.people_host;
}
const xunyuan_catalog::TemplateCatalog& HostXunyuan::enabled_templates() {
    return xunyuan_catalog::enabled_templates();
}
Dict HostXunyuan::apply_designed_identity(Dict person) {
    return xunyuan_catalog::xunyuan_battle_roster::apply_identity(person);
}
Dict HostXunyuan::battle_outcome_reward(const Dict& tpl, const Dict& effects, bool won,
                                        std::string_view seed) {
    return xunyuan_catalog::battle_outcome_reward(tpl, Value(effects), won, seed);
}
int64_t HostXunyuan::lifespan_choice_cost(const Dict& person) {
    return xunyuan_catalog::xunyuan_lifespan_choices::cost(person);
}
std::string HostXunyuan::named_character_portrait(std::string_view name) {
    return xunyuan_catalog::xunyuan_nonhuman_stories::portrait_for_named_character(name);
}
// The three multipliers are read through the flow's settings rules instead of the base class's
// setting_multiplier, so a change to the base version alone does not reach the game.
int64_t HostXunyuan::funds_reward_multiplier() {
    return xunyuan_setting_multiplier(xunyuan_flow(host_), FUNDS_MULTIPLIER_KEY);
}
int64_t HostXunyuan::exp_reward_multiplier() {
    return xunyuan_setting_multiplier(xunyuan_flow(host_), EXP_MULTIPLIER_KEY);
}
int64_t HostXunyuan::attribute_reward_multiplier() {
    return xunyuan_setting_multiplier(xunyuan_flow(host_), ATTRIBUTE_MULTIPLIER_KEY);
}
std::optional<int64_t> HostXunyuan::progress_funds_reward(std::string_view scale) {
    return xunyuan_progress_funds_reward(xunyuan_flow(host_), scale);
}
int64_t HostXunyuan::progress_exp_reward(const Dict& person, int64_t rarity,
                                         std::string_view scale) {
    return xunyuan_progress_exp_reward(person, rarity, scale);
}
// The tasks feature or the base class does the counting, not both, so a spend is counted once. The
// service is looked up on each call, so it need not exist when the adapter is made.
void HostXunyuan::increment_task_spent_resource(std::string_view resource_key, int64_t amount) {
    if (auto* tasks = host_.features.service<xunyuan::TaskService>())
        tasks->increment_task_spent_resource(resource_key, amount);
    else
        XunyuanHost::increment_task_spent_resource(resource_key, amount);
}
Dict HostXunyuan::paid_choice(const Dict& tpl, const Dict& choice) {
    if (auto* revisions = host_.features.service<xunyuan_revisions::StoryRevisionService>())
        return revisions->paid_choice(tpl, choice);
    // The base version still turns a top-tier equipment choice into its paid copy; only the added
    // texts are absent without the revisions.
    return XunyuanHost::paid_choice(tpl, choice);
}
std::string HostXunyuan::equipment_slot_text(std::string_view kind, std::string_view key) {
    auto* revisions = host_.features.service<xunyuan_revisions::StoryRevisionService>();
    return revisions ? revisions->equipment_slot_text(kind, key) : std::string();
}
std::string HostXunyuan::equipment_repeat_opening(std::string_view template_id) {
    auto* revisions = host_.features.service<xunyuan_revisions::StoryRevisionService>();
    return revisions ? revisions->equipment_repeat_opening(template_id) : std::string();
}
Array HostXunyuan::portrait_card_paths(std::string_view gender) {
    return host_.portraits.portrait_card_paths(gender);
}
std::string HostXunyuan::first_portrait_card_path(std::string_view gender) {
    return host_.portraits.first_portrait_card_path(gender);
}
bool HostXunyuan::portrait_exists(std::string_view path) {
    return host_.portraits.packaged_exists(path);
}

// This and the two methods below dereference the adapter without a check, so they may be called
// only once install or the flow's rules() has made it.
Dict XunyuanFields::finish_battle_choice(Dict person, const Dict& tpl, const Dict& choice,
                                         const Dict& pending_result, bool won) {
    return xunyuan::finish_battle_choice(*adapter, adapter->state(), person, tpl, choice,
                                         pending_result, won);
}

std::string XunyuanFields::fixed_portrait_card_path(std::string_view gender,
                                                    std::string_view seed) {
    return xunyuan_fixed_portrait_card_path(*adapter, gender, seed);
}

Dict XunyuanFields::detail_person(const Dict& source) {
    return xunyuan_detail_person(*adapter, source);
}

XunyuanFields& xunyuan_fields(Host& host) {
    return host.features.fields<XunyuanFields>();
}

// The hooks belong to the battle rules, not to one Host; installing for another Host sets the same
// pair again.
void install_rules_hooks() {
    battle::set_xunyuan_growth_hooks({npc_growth::prepare, npc_growth::apply});
}

const registry::FeatureModule& feature_module() {
    // Built once, on the first call, and returned by reference ever after.
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "xunyuan";
        // The attribute outcomes already seen, by choice; it only grows. Then the flow's
        // settings and the item decision it keeps.
        m.state_keys = {"xunyuan_known_attribute_choices"};
        // The flow's keys come from its own list, so a key added there is declared here
        // automatically, but it still needs a start value in add_flow_start_state and a shape
        // check on load.
        m.state_keys.insert(m.state_keys.end(), xunyuan::FLOW_STATE_KEYS.begin(),
                            xunyuan::FLOW_STATE_KEYS.end());
        // A new game gets empty memories and neutral settings here, in the same shapes that the
        // load step enforces for saves.
        m.start_state = [](Dict& s) {
            s.set("xunyuan_known_attribute_choices", Dict());
            xunyuan::add_flow_start_state(s);
        };
        m.install = [](Host& host) {
            xunyuan::install_rules_hooks();
            xunyuan::XunyuanFields& fields = xunyuan::xunyuan_fields(host);
            // The adapter has to exist before the services are provided: the first answers through
            // it and the second is a reference to the object itself. Replacing it later would
            // leave that reference dangling.
            fields.adapter = std::make_unique<xunyuan::HostXunyuan>(host);
            host.features.provide<registry::XunyuanService>(fields);
            // The rules' view of the host, for the features above the encounters.
            host.features.provide<xunyuan::XunyuanHost>(*fields.adapter);
            // The loading screen's walk over the catalogue fills the roll's two caches.
            if (auto* loading = host.features.service<xunyuan_catalog::CatalogLoading>())
                loading->add_warmer([](const Dict& tpl) {
                    // Both results are dropped; the calls are made for the caches they fill, so
                    // the first roll does not have to pay for them.
                    xunyuan::template_type_id(tpl);
                    xunyuan::template_auto_allowed(tpl);
                });
        };
        m.ensure_loaded = [](Host& host) {
            // A memory of another shape (an edited save) starts afresh rather than mislead.
            Dict state = host.roster.state;
            // A missing key fails this test as well, so a save without the memory also gets an
            // empty one.
            if (!state.get("xunyuan_known_attribute_choices").is_dict())
                state.set("xunyuan_known_attribute_choices", Dict());
            // Runs after install, since normalising the settings goes through the flow and may
            // need the adapter.
            xunyuan::ensure_flow_state_loaded(host);
        };
        return m;
    }();
    return module;
}

}  // namespace xunyuan

}  // namespace veltmar
