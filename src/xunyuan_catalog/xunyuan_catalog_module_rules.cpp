#include <memory>

#include "registry/feature_module.h"
#include "shell/host.h"
#include "shell/loading_task_rules.h"
#include "xunyuan_catalog/xunyuan_battle_roster_rules.h"
#include "xunyuan_catalog/xunyuan_catalog_loading.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"
#include "xunyuan_catalog/xunyuan_nonhuman_stories_catalog.h"

namespace veltmar {

namespace xunyuan_catalog {

namespace {

struct CatalogLoadingFields final : CatalogLoading {
    std::vector<CatalogWarmer> warmers;
    void add_warmer(std::function<void(const Dict&)> each, std::function<void()> after) override {
        warmers.push_back({std::move(each), std::move(after)});
    }
};

}  // namespace

const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "xunyuan_catalog";
        m.install = [](Host& host) {
            // Talents and battle preparation take a designed person's identity from the
            // roster, also while the catalogue below is built.
            xunyuan_catalog::xunyuan_battle_roster::install_identity_hooks();
            // An encounter creature met without a picture shows its own.
            host.portraits.set_non_human_lookup(
                xunyuan_catalog::xunyuan_nonhuman_stories::portrait_for_named_character);
            host.features.provide<xunyuan_catalog::CatalogLoading>(
                host.features.fields<xunyuan_catalog::CatalogLoadingFields>());
        };
        // The whole catalogue is built here, before the loading screen's first frame; its
        // task only walks the finished list.
        m.loading_tasks = [](Host& host, std::vector<registry::LoadingTask>& tasks) {
            const auto& catalog = xunyuan_catalog::enabled_templates();
            auto* fields = &host.features.fields<xunyuan_catalog::CatalogLoadingFields>();
            auto walk = std::make_shared<xunyuan_catalog::CatalogWalk>();
            registry::LoadingTask task;
            task.name = xunyuan_catalog::LOADING_EVENTS_TASK_NAME;
            task.total = static_cast<int>(catalog.loading_units());
            task.kind = registry::LoadingStep::EVENTS;
            task.step = [walk, fields, &catalog](double& progress) {
                platform::FrameBudget budget(shell::LOADING_FRAME_BUDGET_USEC);
                const bool done =
                    xunyuan_catalog::step_catalog_walk(catalog, *walk, fields->warmers, budget);
                progress = walk->units_done;
                return done;
            };
            tasks.push_back(std::move(task));
        };
        return m;
    }();
    return module;
}

}  // namespace xunyuan_catalog

}  // namespace veltmar
