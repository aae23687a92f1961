#pragma once

// The flight after a collect: the handed-in copies gather at the screen's centre, rise and
// grow while the screen darkens, then the main screen returns and they fly into the relic
// button. Game time stops and every tap is taken while it plays; it lives on its own canvas
// layer above the screens, so the main screen's rebuild does not end it.

#include <functional>
#include <string>
#include <vector>

#include "core/value.h"
#include "engine/render/texture.h"
#include "engine/widgets.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::yunyou {

inline constexpr int FLIGHT_LAYER = 120;
inline constexpr const char* FLIGHT_NAME = "RelicCollectionFlight";

// A control's own rectangle on the screen (design canvas).
Rect2 screen_rect(const Control* control);
// Where each flying copy starts: the detail popup's icon alone for a first collect, else one
// start per copy of the plan from its treasury card's icon while that card shows.
std::vector<Rect2> flight_origins(shell::GameHost& game, const Array& plan, bool first);
// Plays the flight; `arrived` runs once at its end. Without a texture the relic's loot icon
// flies.
void play_collect_flight(shell::GameHost& game, const Dict& definition,
                         const std::vector<Rect2>& starts,
                         std::function<void(shell::GameHost&)> arrived,
                         const std::string& target_path = "RelicCollectionButton",
                         TextureRef texture = nullptr);
// The flight's overlay while it plays.
CanvasLayer* collect_flight(shell::GameHost& game);

}  // namespace veltmar::yunyou
