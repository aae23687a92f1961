#pragma once

// When a result screen is left, its reward icons fly from their cells to where the main
// screen shows those rewards (resource bar, formation shortcut, treasury tab). While they
// fly, `reward_flight_active` stops game time and input.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/tween.h"
#include "engine/widgets.h"
#include "ui/settlement_host.h"

namespace veltmar::ui {

struct FlightIcon {
    TextureRef texture;
    Rect2 rect;  // on screen
    std::string key;
};

class SettlementLauncher;

class RewardFlight {
  public:
    RewardFlight(SettlementHost& host, SettlementLauncher& launcher)
        : host_(host), launcher_(launcher), life_(std::make_shared<LifeToken>(LifeToken{this})) {}
    ~RewardFlight() { life_->object = nullptr; }
    RewardFlight(const RewardFlight&) = delete;
    RewardFlight& operator=(const RewardFlight&) = delete;

    // Landing points shared by every caller.
    static std::map<std::string, Vector2>& target_positions();

    void remember_targets();
    Vector2 destination(const std::string& key);
    // Leaves the result screen with a flight; `callback` runs per the screen's markers.
    void dismiss(std::function<void()> callback);
    // The flight itself; `done` runs once every icon has landed.
    void play(const std::vector<FlightIcon>& icons, std::function<void()> done = {});
    // Closes the encounter result screen at once, without flight.
    void dismiss_xunyuan(Node* encounter_screen);

    CanvasLayer* layer() const { return layer_.get(); }
    // The tweens of the running flight (tests step them by hand).
    const std::vector<TweenRef>& tweens() const { return tweens_; }

  private:
    void finish();
    // The layer left the tree or was freed before the flight ended (a screen change): its
    // tweens will never finish, so the flight ends here.
    void watch_layer(CanvasLayer* canvas);
    void layer_gone(ObjectId id, bool freed);
    SettlementHost& host_;
    SettlementLauncher& launcher_;
    WeakRef<CanvasLayer> layer_;
    ObjectId layer_id_ = 0;  // the layer being watched, 0 when none
    std::vector<TweenRef> tweens_;
    std::vector<std::function<void()>> done_;
    int pending_ = 0;
    // Handlers on layers and tweens are skipped once this flight is gone.
    std::shared_ptr<LifeToken> life_;
};

}  // namespace veltmar::ui
