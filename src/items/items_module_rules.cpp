#include <cstdio>
#include <memory>

#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "items/spirit_product_rules.h"
#include "platform/frame_budget.h"
#include "registry/feature_module.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "shell/loading_task_rules.h"

namespace veltmar::items {

namespace {

// The market and treasury keys this feature owns, with their new-game values.
Dict start_values() {
    return Dict{{"market_free_refreshes", 0},
                {"market_bonus_refreshes", 0},
                {"market_level", 1},
                {"market_progression_version", items::MARKET_PROGRESSION_VERSION},
                {"market_refresh_timer", 0.0},
                {"market_reputation", 0},
                {"market_guest_level", 0},
                {"market_slots", Array()},
                {"market_pity_near_top", 0},
                {"market_pity_top", 0},
                {"inventory_capacity", items::INVENTORY_INITIAL_CAPACITY},
                {"inventory_upgrade_count", 0},
                {"inventory_items", Array()},
                {"next_item_instance_id", 1},
                {"treasure_map_pending_battles", Array()}};
}

// A map whose guardian battle never reported back (a quit or a crash in the battle) is
// handed back to the treasury; one that finds no room waits for the next load.
void refund_unresolved_maps(Host& host) {
    Array pending = items::pending_treasure_map_battles(host.roster.state).duplicate();
    for (const Value& v : pending) {
        Dict r = items::refund_pending_treasure_map(host.roster.state,
                                                    v.as_dict().get_string("pending_id"));
        if (!r.get_bool("ok"))
            std::fprintf(stderr, "items: a waiting treasure map found no room (%s)\n",
                         r.get_string("reason").c_str());
    }
}

}  // namespace

const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "items";
        for (const auto& [key, value] : start_values()) m.state_keys.push_back(key);
        m.start_state = [](Dict& s) {
            for (const auto& [key, value] : start_values()) s.set(key, value.duplicate(true));
        };
        // A save from the eight-level market is mapped before the defaults go under it.
        m.migrate_state = [](Host&, Dict& loaded) { items::migrate_market_progression(loaded); };
        // A new sect starts with its first offer, rolled from the game's generator.
        // Draws of callers that pass no generator come from a stream of the host's seed.
        m.install = [](Host& host) {
            items::fallback_random().seed(host.stream_seed("items_fallback"));
        };
        m.new_game = [](Host& host) {
            items::fallback_random().seed(host.stream_seed("items_fallback"));
            items::ensure_state(host.roster.state);
            items::initialize_market(host.roster.state, host.rng);
        };
        // Normalisation only: a stale offer is rolled again when the market opens.
        m.ensure_loaded = [](Host& host) {
            items::fallback_random().seed(host.stream_seed("items_fallback"));
            items::ensure_state(host.roster.state);
            refund_unresolved_maps(host);
        };
        m.advance = {
            {registry::AdvancePoint::MONTH_START,
             [](Host& host, registry::MonthlyAdvance&) {
                 items::add_monthly_refresh(host.roster.state);
             }},
            {registry::AdvancePoint::AFTER_PAY, [](Host& host, registry::MonthlyAdvance& advance) {
                 double relic =
                     host.people_host.relic_collection_effects().get_float("spirit_products");
                 int64_t income = items::spirit_product_monthly_income(host.roster.state, relic);
                 if (income > 0) advance.incomes.push_back({"spirit_product", income});
             }}};
        m.loading_tasks = [](Host&, std::vector<registry::LoadingTask>& tasks) {
            auto index = std::make_shared<size_t>(0);
            registry::LoadingTask task;
            task.name = "商品";
            task.total = static_cast<int>(items::all_items().size());
            task.kind = registry::LoadingStep::GOODS;
            // Warms the catalogue's lookups and texts a loading frame's budget at a time.
            task.step = [index](double& progress) {
                const auto& all = items::all_items();
                platform::FrameBudget budget(shell::LOADING_FRAME_BUDGET_USEC);
                while (*index < all.size()) {
                    const Dict& d = all[*index];
                    (void)items::item_by_id(d.get_string("definition_id"));
                    (void)items::description(d);
                    ++*index;
                    if (*index < all.size() && !budget.may_go_on()) break;
                }
                progress = static_cast<double>(*index);
                return *index >= all.size();
            };
            tasks.push_back(std::move(task));
        };
        return m;
    }();
    return module;
}

}  // namespace veltmar::items
