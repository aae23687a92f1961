// The yunyou feature's screens: the squads' dialog (opener `yunyou`), 藏珍录 (opener
// `relic_collection`), the squads' notice on their HUD button, the contribution the roster
// picker shows in squad mode, the relic actions the treasury asks for and the relic page's
// warm-up on the loading screen.

#include "daily/relic_effects_rules.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "xunyuan/xunyuan_character_select_dialog.h"
#include "yunyou/relic_actions.h"
#include "yunyou/relic_collection_dialog.h"
#include "yunyou/yunyou_action_rules.h"
#include "yunyou/yunyou_dialog.h"
#include "yunyou/yunyou_guide_targets.h"
#include "yunyou/yunyou_module.h"
#include "yunyou/yunyou_rules.h"

namespace veltmar {

namespace yunyou {
namespace {

// Gives the roster picker the squads' own bonus rules through a service interface. Each call wraps
// the live host in a short-lived `HostYunyou`, so nothing is cached between calls. Until `install`
// sets `host`, the answers are 0.0 and "0%".
struct Contribution : xunyuan::RosterContributionService {
    Host* host = nullptr;
    double bonus(const Dict& person, int64_t tier) override {
        if (!host) return 0.0;
        HostYunyou h(*host);
        return yunyou::bonus(h, person, tier);
    }
    std::string bonus_text(const Dict& person, int64_t tier) override {
        if (!host) return "0%";
        HostYunyou h(*host);
        return yunyou::bonus_text(h, person, tier);
    }
};

}  // namespace

const shell::GameFeature& game_feature() {
    // Built on the first call and kept, so later calls return the same object.
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "yunyou";
        f.guide_targets = yunyou::guide_targets();
        f.opens = {{"yunyou",
                    [](shell::GameHost& game, const Dict&) { yunyou::open_yunyou_dialog(game); }},
                   {"relic_collection", [](shell::GameHost& game, const Dict& args) {
                        yunyou::open_relic_collection_dialog(game, args.get_string("focus"));
                    }}};
        f.notices = {{"YunyouTreasureButton", [](shell::GameHost& game) {
                          yunyou::HostYunyou h(game.host());
                          return yunyou::has_notice(h);
                      }}};
        // Both values live outside the dialog, the preview list in the host's relic-effect cache,
        // so closing a dialog by itself would leave them set.
        f.reset_dialog_state = [](shell::GameHost& game) {
            yunyou::set_transaction_busy(game, false);
            game.host().features.fields<daily::RelicEffectCache>().preview_people = Array();
        };
        f.install = [](shell::GameHost& game) {
            Host& host = game.host();
            auto& contribution = host.features.fields<yunyou::Contribution>();
            // The host goes in before the service is provided, so whoever looks the service up
            // finds it ready.
            contribution.host = &host;
            host.features.provide<xunyuan::RosterContributionService>(contribution);
            host.features.provide<treasury::RelicCollectionService>(
                host.features.fields<yunyou::RelicTreasuryService>());
            auto& warm = host.features.fields<yunyou::RelicWarmup>();
            shell::GameHost* g = &game;
            // `loading_tasks` in the rules module adds its task only when `step` is set, so
            // filling these hooks is what makes the warm-up run. They hold a raw pointer to the
            // game and must not be called after it is gone.
            warm.total = [] { return yunyou::warmup_total(); };
            warm.completed = [] { return yunyou::warmup_completed(); };
            warm.step = [g](int budget) { return yunyou::step_warmup(*g, budget); };
            // Called by the module's `after_commit` hook, so the views follow each commit that
            // runs it.
            host.features.fields<yunyou::ReturnStorageViews>().sync = [g] {
                yunyou::sync_return_storage_views(*g);
            };
        };
        return f;
    }();
    return feature;
}

}  // namespace yunyou

}  // namespace veltmar
