/*
 * Connects the revision layers to the catalogue build and offers the play-time lookups to the host
 * as a service. Registration happens during static initialisation, so it does not wait for the
 * module to be installed. Each layer first shows the list to observe_pass and then rewrites it in
 * place. Installing the module only provides the service, whose calls go straight to the rules and
 * hold no state here.
 */
#include "registry/feature_module.h"
#include "shell/host.h"
#include "xunyuan_revisions/xunyuan_authored_revision_rules.h"
#include "xunyuan_revisions/xunyuan_concise_revision_rules.h"
#include "xunyuan_revisions/xunyuan_equipment_copy_rules.h"
#include "xunyuan_revisions/xunyuan_human_battle_stories_rules.h"
#include "xunyuan_revisions/xunyuan_known_choice_copy_rules.h"
#include "xunyuan_revisions/xunyuan_revision_dump_rules.h"
#include "xunyuan_revisions/xunyuan_revisions_rules.h"
#include "xunyuan_revisions/xunyuan_revisions_service.h"
#include "xunyuan_revisions/xunyuan_story_coherence_rules.h"
#include "xunyuan_revisions/xunyuan_storybook_rules.h"

namespace veltmar {

namespace xunyuan_revisions {

namespace {

struct RevisionFields final : StoryRevisionService {
    Dict paid_choice(const Dict& tpl, const Dict& choice) override {
        return xunyuan_equipment_copy::paid_choice(tpl, choice);
    }
    std::string equipment_slot_text(std::string_view kind, std::string_view key) override {
        return xunyuan_equipment_copy::slot_text(kind, key);
    }
    std::string equipment_repeat_opening(std::string_view template_id) override {
        return xunyuan_equipment_copy::repeat_opening(template_id);
    }
    std::string known_choice_action(std::string_view label) override {
        return xunyuan_known_choice_copy::action(label);
    }
};

// Registered when the program starts, so every catalogue built in it (the game's, a test's,
// a tool's) carries the revisions whatever is made first.
const bool layers_registered = [] {
    // Runs as a side effect of initialising the constant; the value true carries no information of
    // its own.
    xunyuan_catalog::register_catalog_revision_layers(catalog_layers());
    return true;
}();

}  // namespace

// An object file in a static library is linked only when something refers to it. A call to this
// function is such a reference, and it brings the initialiser above into the program.
bool catalog_layers_registered() {
    return layers_registered;
}

xunyuan_catalog::CatalogRevisionLayers catalog_layers() {
    xunyuan_catalog::CatalogRevisionLayers layers;
    // The array comes by value as a handle, so the edits reach the catalogue's own list. The
    // observation must come first: after apply_all a dump would show the layer's output instead of
    // its input.
    layers.story_coherence = [](Array t) {
        observe_pass(Pass::STORY_COHERENCE, t);
        xunyuan_story_coherence::apply_all(t);
    };
    layers.human_battle_stories = [](Array t) {
        observe_pass(Pass::HUMAN_BATTLE_STORIES, t);
        xunyuan_human_battle_stories::apply_all(t);
    };
    layers.authored_revision = [](Array t) {
        observe_pass(Pass::AUTHORED_REVISION, t);
        xunyuan_authored_revision::apply_all(t);
    };
    layers.equipment_copy = [](Array t) {
        observe_pass(Pass::EQUIPMENT_COPY, t);
        xunyuan_equipment_copy::apply_all(t);
    };
    // The plain endings run within this apply_all, so they have no entry of their own here.
    layers.concise_revision = [](Array t) {
        observe_pass(Pass::CONCISE_REVISION, t);
        xunyuan_concise_revision::apply_all(t);
    };
    layers.storybook = [](Array t) {
        observe_pass(Pass::STORYBOOK, t);
        xunyuan_storybook::apply_all(t);
    };
    return layers;
}

const registry::FeatureModule& feature_module() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "xunyuan_revisions";
        m.install = [](Host& host) {
            (void)xunyuan_revisions::catalog_layers_registered();
            host.features.provide<xunyuan_revisions::StoryRevisionService>(
                host.features.fields<xunyuan_revisions::RevisionFields>());
        };
        return m;
    }();
    return module;
}

}  // namespace xunyuan_revisions

}  // namespace veltmar
