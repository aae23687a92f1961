#include <algorithm>
#include <cstdio>
#include <memory>

#include "battle/battle_module.h"
#include "battle_view/battle_dialog.h"
#include "battle_view/battle_view_module.h"
#include "core/random.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "shell/text_catalog.h"
#include "ui/dialog_stack.h"
#include "ui/notice_dialog.h"
#include "ui/touch_camera.h"

namespace veltmar {

namespace battle_view {

namespace {

// The battle rules' screen hooks over the game's host.
class GameBattleScreens : public battle::BattleScreenHooks {
  public:
    explicit GameBattleScreens(shell::GameHost& game) : game_(game) {}

    void open_team_battle_dialog(Dict run) override {
        battle_view::open_team_battle_dialog(game_, run);
    }
    void close_dialog(std::string_view slot) override {
        if (Node* open = game_.dialogs().dialog(slot)) game_.dialogs().close_dialog_node(open);
    }
    void clear_battle_view_state() override { battle_view::clear_battle_view_state(game_); }
    void show_main_screen() override {
        if (game_.host().screen_mode != ScreenMode::MAIN) game_.show_main_screen();
    }
    void refresh_resource_hud() override { game_.refresh_resource_hud(); }
    void open_reward_settlement(const Dict& rewards) override {
        game_.open_reward_settlement(rewards, {});
    }
    // A refusal stays until the player has read it: a tip under the formation's dialog
    // faded before it could be read.
    bool show_notice(const std::string& text) override {
        return ui::open_notice_dialog(game_.dialogs(), text) != nullptr;
    }
    void sect_battle_finish_stage(bool success) override {
        Host& host = game_.host();
        auto* flow = host.features.service<battle::SectBattleStageFlow>();
        if (flow && flow->finish_stage(success)) return;
        finish_single_battle_stage(battle::battle_fields(host).battle_host(), success);
    }

  private:
    shell::GameHost& game_;
};

// The prompt "发现…" with "进入战斗", then the formation list with the beast as target.
void open_treasure_map_boss_prompt(shell::GameHost& game_, const Dict& exploration) {
    {
        Dict rival = treasure_map_boss_rival(exploration);
        shell::GameHost* game = &game_;
        ui::NoticeOptions options;
        options.button_text = "进入战斗";
        options.on_close = [game, rival] {
            game->open_feature("formation", Dict{{"battle_target", rival}});
        };
        ui::open_notice_dialog(game_.dialogs(), treasure_map_boss_prompt_text(exploration),
                               options);
    }
}

struct BattleScreenFields {
    std::unique_ptr<GameBattleScreens> screens;
};

// The automated runs' stand-in (`open treasure_map_beast {"tier":N}`) for the treasury's 探索 of a
// complete map that meets its guardian: the map is put in the treasury and explored with a draw
// that meets the beast, taken from a stream of the host's seed.
void explore_map_into_beast(shell::GameHost& game, const Dict& args) {
    Host& host = game.host();
    int tier = static_cast<int>(std::clamp<int64_t>(args.get_int("tier", 1), 1, 8));
    char id[40];
    std::snprintf(id, sizeof id, "treasure_map_%02d_complete", tier);
    if (!items::add_item(host.roster.state, id, 1)) {
        game.show_small_tip(shell::authored_text("battle.treasure_map.treasury_full"));
        return;
    }
    Array inv = host.roster.state.get_array("inventory_items");
    int index = -1;
    for (size_t i = inv.size(); i-- > 0;)
        if (inv.get_dict(static_cast<int64_t>(i)).get_string("definition_id") == id) {
            index = static_cast<int>(i);
            break;
        }
    double chance = std::clamp(items::item_by_id(id).get_float("boss_chance", 0.0), 0.0, 0.2);
    uint64_t seed = SeededRandom::derive_seed(host.rng.state(), "treasure_map_beast");
    SeededRandom draw(seed);
    for (uint64_t k = 0; k < 1000; ++k) {
        SeededRandom probe(seed + k);
        if (probe.randf() <= chance) {
            draw = SeededRandom(seed + k);
            break;
        }
    }
    Dict result = items::explore_treasure_map_slot(host.roster.state, index, &draw);
    if (!result.get_bool("boss_triggered")) return;
    open_treasure_map_boss_prompt(game, result);
}

}  // namespace

}  // namespace battle_view

namespace features {

const shell::GameFeature& battle_view_game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "battle_view";
        f.opens = {{"treasure_map_beast", battle_view::explore_map_into_beast}};
        f.install = [](shell::GameHost& game) {
            auto& fields = game.host().features.fields<battle_view::BattleScreenFields>();
            fields.screens = std::make_unique<battle_view::GameBattleScreens>(game);
            game.host().features.provide<battle::BattleScreenHooks>(*fields.screens);
            game.host().features.provide<ui::CameraSurfaceService>(
                battle_view::battle_camera_surface(game));
        };
        return f;
    }();
    return feature;
}

}  // namespace features

}  // namespace veltmar
