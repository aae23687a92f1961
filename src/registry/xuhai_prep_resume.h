#pragma once

// The way back to the expedition's preparation page from the formation configuration,
// offered by the gear module's game side (`host.features.provide<XuhaiPrepResume>`) and
// called by the battle rules and the formation screens. Interface only, no engine.

#include <string>

namespace veltmar::registry {

// Rules-side: the battle rules' and the formation screens' way back to the preparation page.
struct XuhaiPrepResume {
    virtual ~XuhaiPrepResume() = default;
    // When the expedition dialog shows a route's preparation: its formation becomes this one
    // and the page is drawn again; otherwise nothing.
    virtual void resume_prep_after_formation(const std::string& formation_id) = 0;
};

}  // namespace veltmar::registry
