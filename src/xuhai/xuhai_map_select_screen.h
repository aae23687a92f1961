#pragma once

// The route select page: the sea realm's picture with the six routes as places to tap (a
// button each and a polygon over its art), the attempts left and a back button. It decides
// nothing: every tap becomes one of four signals the expedition flow answers.

#include <string>
#include <utility>
#include <vector>

#include "core/value.h"
#include "engine/signal.h"
#include "engine/widgets.h"

namespace veltmar::xuhai {

inline constexpr const char* MAP_SELECT_NAME = "MapSelect";

struct RouteHit {
    const char* route_id;
    const char* button;
    std::vector<std::pair<float, float>> polygon;  // design pixels
};
const std::vector<RouteHit>& route_hits();
// Whether a design point lies inside a polygon (even-odd rule).
bool polygon_contains(const std::vector<std::pair<float, float>>& polygon, float x, float y);

// A transparent region over the whole design area that takes the pointer only inside its
// polygon, and asks for its route on the press.
class RouteHitRegion : public Control {
    VELTMAR_NODE_CLASS(RouteHitRegion)
    RouteHitRegion() = default;
    std::string route_id;
    std::vector<std::pair<float, float>> polygon;
    Signal<std::string> requested;

  protected:
    RouteHitRegion(const RouteHitRegion&) = default;
    bool has_point_override(Vector2 local, bool& hit) const override;
    bool on_gui_input(const InputEvent& event) override;
};

class XuhaiMapSelectScreen : public Control {
    VELTMAR_NODE_CLASS(XuhaiMapSelectScreen)
    XuhaiMapSelectScreen();

    Signal<std::string> route_requested;
    Signal<std::string> locked_route_requested;
    Signal<> unavailable_attempts_requested;
    Signal<> back_requested;

    void configure(const Dict& unlocks, int64_t attempts_remaining, int64_t attempt_cap);
    void request(const std::string& route_id);
    const Dict& route_unlocks() const { return unlocks_; }
    int64_t attempts_remaining() const { return attempts_; }
    void apply_safe_layout();

  protected:
    XuhaiMapSelectScreen(const XuhaiMapSelectScreen&) = default;
    void on_enter_tree() override;

  private:
    void build();
    void wire();
    Dict unlocks_;
    int64_t attempts_ = 0;
    bool wired_ = false;
};

}  // namespace veltmar::xuhai
