#pragma once

// What the treasury and the item detail popup ask of the relic collection, offered by that
// feature (`host.features.provide<RelicCollectionService>`). Without it no item counts as a
// relic and every item is shown and sold as a plain one.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"
#include "engine/render/texture.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::treasury {

struct RelicCollectionService {
    virtual ~RelicCollectionService() = default;
    // One of the true relics of the collection's catalogue.
    virtual bool is_relic(const std::string& id) = 0;
    // The relic's collection rank, 0..5.
    virtual int rank(const Dict& state, const std::string& id) = 0;
    // The relic's effects at a rank as label and value; none at rank 0.
    virtual std::vector<std::pair<std::string, std::string>> attribute_rows(const std::string& id,
                                                                            int rank) = 0;
    // Empty unless selling the item loses a chance to collect it.
    virtual std::string sale_warning(const Dict& state, const Dict& definition) = 0;
    // The popup's "collect" and "sell" of a relic.
    virtual void request_relic_detail_action(shell::GameHost& game, const std::string& action,
                                             const Dict& definition, const Dict& context) = 0;
    // True while a collect commits or its flight plays: the furnace's 使用 waits it out.
    virtual bool transaction_busy(shell::GameHost& /*game*/) { return false; }
    // Where a flight out of the open item detail starts: its icon, else a box mid-screen.
    virtual std::vector<Rect2> detail_flight_starts(shell::GameHost& /*game*/) { return {}; }
    // The collection's flight of `texture` from `starts` into the main screen's control at
    // `target_path`; `arrived` runs once at its end. Without the collection `arrived` runs at
    // once and nothing flies.
    virtual void play_flight(shell::GameHost& game, const Dict& /*definition*/,
                             const std::vector<Rect2>& /*starts*/,
                             const std::string& /*target_path*/, TextureRef /*texture*/,
                             std::function<void(shell::GameHost&)> arrived) {
        if (arrived) arrived(game);
    }
};

}  // namespace veltmar::treasury
