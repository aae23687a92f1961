#include "items/fangshi_dialog.h"
#include "items/fangshi_guide_targets.h"
#include "items/market_view_service.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"

namespace veltmar::items {

namespace {

struct MarketView final : items::MarketViewService {
    void repopulate_open_market(shell::GameHost& game) override {
        items::populate_fangshi_dialog(game);
    }
};

}  // namespace

const shell::GameFeature& game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "items";
        f.guide_targets = items::guide_targets();
        f.opens = {{"market",
                    [](shell::GameHost& game, const Dict&) { items::open_fangshi_dialog(game); }}};
        f.preload_scenes = {{"坊市页面", "scenes/fangshi_dialog"}};
        f.notices = {{"BottomTabs/TrainButton",
                      [](shell::GameHost& game) { return items::has_fangshi_notice(game); }}};
        f.install = [](shell::GameHost& game) {
            game.host().features.provide<items::MarketViewService>(
                game.host().features.fields<MarketView>());
        };
        f.reset_dialog_state = [](shell::GameHost& game) {
            items::fangshi_fields(game).dialog.reset();
        };
        // The free refresh timer runs on real time while the main screen shows, also with
        // game time paused.
        f.frame = [](shell::GameHost& game, double delta) {
            if (game.host().screen_mode == ScreenMode::MAIN && game.host().autosave_ready) {
                // The refresh clock is the state's: it waits while a change waits for its save.
                if (!shell::frame_writers_wait(game.host()))
                    items::update_fangshi_auto_refresh(game, delta);
                items::warm_fangshi_offer_icons(game);
            }
        };
        return f;
    }();
    return feature;
}

}  // namespace veltmar::items
