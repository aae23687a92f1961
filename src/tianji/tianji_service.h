#pragma once

// What the shell and the people rules ask of the ranking world. Offered by the `tianji`
// feature (`host.features.service<tianji::TianjiService>()`); null when it is absent.

#include <cstdint>

#include "core/value.h"
#include "people/people_services.h"
#include "shell/shell_services.h"

namespace veltmar::tianji {

class TianjiSystem;

class TianjiService : public people::ExperienceReports, public shell::WorldPreparation {
  public:
    // A new game's world is prepared through the shell's `WorldPreparation`.

    // ---- the live world
    // Makes and binds the live system, makes its world current and saves a loaded game
    // whose world changed; false only when that save failed.
    virtual bool ensure_tianji_system() = 0;
    // The live system, or null before one is made.
    virtual TianjiSystem* live_system() = 0;
};

}  // namespace veltmar::tianji
