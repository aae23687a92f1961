/*
 * Joins the formation screens to the running game. An adapter passes the screens' requests on to
 * the formation rules, the game's interface and other features, and a feature record gives the
 * shell its hooks. Opening, the frame hook and installation all reach the same adapter through
 * screens(), which makes it on first use and keeps it in the game host's feature fields. The frame
 * hook drives the clock that now_ms reads, so time for the screens advances with frames.
 */
#include <algorithm>
#include <memory>

#include "battle/battle_flow_rules.h"
#include "battle/battle_module.h"
#include "formations/formation_dialog_rules.h"
#include "formations/formation_guide_targets.h"
#include "formations/formation_module.h"
#include "formations/formation_screen_host.h"
#include "formations/host_formations.h"
#include "registry/xuhai_prep_resume.h"
#include "sect/sect_services.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"

namespace veltmar {

namespace formations {

namespace {

// The formation screens' view of the game's host.
class GameFormationScreens : public FormationScreenHost, public sect::FormationDialogRefresh {
  public:
    // Holds references to the game and its formation rules, so both must outlive the adapter.
    explicit GameFormationScreens(shell::GameHost& game)
        : game_(game), rules_(host_formations(game.host())) {}

    // Hands out the rules' own state by reference, so what a screen writes through it changes that
    // state directly.
    Dict& state() override { return rules_.state(); }
    Dict find_person_by_registry(int64_t no) override { return rules_.find_person_by_registry(no); }
    int64_t sect_battle_power(const Dict& p) override { return rules_.sect_battle_power(p); }
    Array sorted_sect_battle_candidates(std::string_view mode) override {
        return rules_.sorted_sect_battle_candidates(mode);
    }
    void begin_roster_calculation() override { rules_.begin_roster_calculation(); }
    void end_roster_calculation() override { rules_.end_roster_calculation(); }
    void increment_task_metric(std::string_view name, int64_t amount) override {
        rules_.increment_task_metric(name, amount);
    }

    ui::DialogStack* dialog_stack() override { return &game_.dialogs(); }
    void resume_xuhai_prep(const std::string& formation_id) override {
        // The service is looked up on each call and may be absent; the request then has no effect.
        if (auto* r = game_.host().features.service<registry::XuhaiPrepResume>())
            r->resume_prep_after_formation(formation_id);
    }
    ui::SettlementHost* settlement_host() override { return &game_; }
    void show_small_tip(const std::string& text, const std::string& colour) override {
        game_.show_small_tip(text, colour);
    }
    // A formation's level or stones change no one's power: the power figure keeps its own
    // refresh.
    void refresh_resource_hud() override { game_.refresh_resource_hud(false); }
    bool feature_entry_allowed(const std::string& id) override {
        return game_.feature_entry_allowed(id);
    }
    // Frame time, so that a headless run blocks taps over the same span a player sees.
    uint64_t now_ms() override { return static_cast<uint64_t>(clock_seconds_ * 1000.0); }
    // Takes seconds, so a delta of 0.016 adds 16 ms to now_ms. A negative delta counts as zero:
    // the clock must not run backwards, or a tap block already over could apply again.
    void advance_clock(double delta) { clock_seconds_ += std::max(0.0, delta); }
    ThemeRef game_theme() override { return game_.game_theme(); }

    bool start_sect_battle_from_formation_config(const Dict& target,
                                                 const std::string& formation_id) override {
        auto* battle = game_.host().features.service<battle::BattleService>();
        // False stands for a missing battle service as well as for a start the service turned
        // down, so the caller cannot tell the two apart.
        return battle && battle->start_from_formation_config(target, formation_id);
    }

    void leave_battle_target(const Dict& target) override {
        auto* battle = game_.host().features.service<battle::BattleService>();
        if (!battle) return;
        // The hand-back happens in this call, and the tips merely report it. An empty result shows
        // no tip; otherwise `ok` chooses between the map being back in the treasury and having to
        // wait for space.
        const Dict refund = battle::hand_back_unfought_treasure_map(battle->battle_host(), target);
        if (refund.empty()) return;
        if (refund.get_bool("ok"))
            game_.show_small_tip("藏宝图已放回宝库");
        else
            game_.show_small_tip("宝库已满，藏宝图待腾出空间后放回", "#c4233e");
    }

    // The configuration's way back from a rival or a tournament goes to their features.
    void open_sect_battle_dialog() override { game_.open_feature("sect_challenge", Dict()); }
    void open_challenge_dialog() override { game_.open_feature("challenge", Dict()); }
    void open_tournament_invitation() override { game_.open_feature("tournament", Dict()); }

    void refresh_formation_dialog_deferred() override {
        // The refresh runs after the caller has moved on and reads the state as it is then. The
        // lambda holds the adapter's bare address, so the adapter must still exist at that time.
        game_.call_deferred([this] { refresh_open_formation_dialog(*this); });
    }

  private:
    shell::GameHost& game_;
    battle::FormationHost& rules_;
    // Starts at one second, so now_ms gives 1000 before the first frame is counted.
    double clock_seconds_ = 1.0;
};

struct FormationScreenFields {
    // A pointer because the adapter cannot be built without a game host; it stays null until
    // screens() fills it.
    std::unique_ptr<GameFormationScreens> screens;
};

GameFormationScreens& screens(shell::GameHost& game) {
    auto& fields = game.host().features.fields<FormationScreenFields>();
    // Whichever caller comes first builds the adapter, and later ones share it. A second instance
    // would have a clock of its own, which the frame hook would not advance.
    if (!fields.screens) fields.screens = std::make_unique<GameFormationScreens>(game);
    return *fields.screens;
}

}  // namespace

// Gives callers elsewhere the interface alone; advance_clock is not part of it, so the frame hook
// here remains the one place that moves the clock.
FormationScreenHost& formation_screens(shell::GameHost& game) {
    return screens(game);
}

const shell::GameFeature& game_feature() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The hooks capture nothing and receive the game host as an argument, so the record is
    // not tied to one game.
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "formations";
        f.guide_targets = formations::guide_targets();
        // The main screen's formation shortcut.
        f.opens = {{formations::FORMATION_FEATURE_ID, [](shell::GameHost& game, const Dict& args) {
                        formations::open_formation_dialog(formations::screens(game),
                                                          args.get_dict("battle_target"));
                    }}};
        f.preload_scenes = {{"阵法界面", formations::FORMATION_DIALOG_SCENE_PATH},
                            {"阵法配置", formations::FORMATION_CONFIG_DIALOG_SCENE_PATH}};
        f.frame = [](shell::GameHost& game, double delta) {
            // Without this step now_ms would stand still, and a tap block set after a drag would
            // not run out.
            formations::screens(game).advance_clock(delta);
        };
        f.install = [](shell::GameHost& game) {
            // Offers the adapter under its narrower refresh interface, so a user of the service
            // needs no knowledge of the screens. This also builds the adapter, which means
            // host_formations must already work for this host at installation.
            game.host().features.provide<sect::FormationDialogRefresh>(formations::screens(game));
        };
        return f;
    }();
    return feature;
}

}  // namespace formations

}  // namespace veltmar
