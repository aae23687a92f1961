#pragma once

// What the shell asks of the features above it, as interfaces the shell owns and the
// features implement (offered with `host.features.provide<I>`); each is null when no feature
// offers it, and the shell then does without.

#include <cstdint>

namespace veltmar {
class Control;
class Node;
}  // namespace veltmar

namespace veltmar::shell {

class GameHost;

// The main screen's encounter button as the host relays it. Offered by the encounter flow.
class EncounterButton {
  public:
    virtual ~EncounterButton() = default;
    // From the tap that commits to a roll until the dialog opens.
    virtual bool animation_running() const = 0;
    // While the entry blocker stands (no map input, the time display hidden).
    virtual bool entry_pause_active() const = 0;
    // Lets a blocker left standing go (a full-screen dialog opening over nothing).
    virtual void release_entry_blocker() = 0;
    virtual void play_xunyuan_sequence() = 0;
    // `BottomTabs/XunyuanButton` of the main screen, else the root layer's `XunyuanButton`.
    virtual Control* xunyuan_button() = 0;
    virtual void sync_xunyuan_token_cost_label() = 0;
    // A result page left by the close effect or the back request: closed at once.
    virtual void dismiss_xunyuan_result(Node* dialog) = 0;
};

// A run under way that must be saved before the screen changes under it (the reward flight
// leaving for the main screen). Offered by the expedition.
class OpenRun {
  public:
    virtual ~OpenRun() = default;
    // The run's dialog holds a run under way (its ship is on a node).
    virtual bool run_open(GameHost& /*game*/) { return false; }
    // Saves that run at once.
    virtual void save_open_run(GameHost& /*game*/) {}
};

// The world a new game is founded into, prepared while the sect is named. Offered by the
// world ranking.
class WorldPreparation {
  public:
    virtual ~WorldPreparation() = default;
    // Makes the prepared system and begins its creation, when none is prepared.
    virtual void begin_new_world_preparation() = 0;
    // Begins when needed, then works within the budget; true once the world is complete.
    virtual bool step_new_world_preparation(int64_t budget_usec) = 0;
    // The prepared system becomes the live one and publishes its world into the state.
    // False when there is no complete prepared world.
    virtual bool publish_prepared_world() = 0;
    // The save was deleted: both systems go.
    virtual void drop_systems() = 0;
};

}  // namespace veltmar::shell
