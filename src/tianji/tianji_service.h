#pragma once

// What the shell and the people rules ask of the ranking world. Offered by the `tianji`
// feature (`host.features.service<tianji::TianjiService>()`); null when it is absent.

#include <cstdint>

#include "core/value.h"
#include "people/people_services.h"

namespace veltmar::tianji {

class TianjiSystem;

class TianjiService : public people::ExperienceReports {
  public:
    // ---- a new game's world, prepared while the sect is named
    // Makes the prepared system and begins its creation, when none is prepared.
    virtual void begin_new_world_preparation() = 0;
    // Begins when needed, then works within the budget; true once the world is complete.
    virtual bool step_new_world_preparation(int64_t budget_usec) = 0;
    // The prepared system becomes the live one and publishes its world into the state.
    // False when there is no complete prepared world.
    virtual bool publish_prepared_world() = 0;
    // The save was deleted: both systems go.
    virtual void drop_systems() = 0;

    // ---- the live world
    // Makes and binds the live system, makes its world current and saves a loaded game
    // whose world changed; false only when that save failed.
    virtual bool ensure_tianji_system() = 0;
    // The live system, or null before one is made.
    virtual TianjiSystem* live_system() = 0;
};

}  // namespace veltmar::tianji
