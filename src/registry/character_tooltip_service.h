#pragma once

// The character detail's item tooltip for other screens (an automatic encounter's journal
// links its items to it). Offered by the `character` feature
// (`host.features.service<registry::EquipmentTooltipService>()`); null when it is absent.

#include <string>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar {
class Control;
}

namespace veltmar::registry {

class EquipmentTooltipService {
  public:
    virtual ~EquipmentTooltipService() = default;
    // A new tooltip of the item under `parent`, just off the point `at` (in the parent's
    // coordinates), bound to no person; any tooltip already there goes first.
    virtual Control* show_equipment_tooltip(Control* parent, Vector2 at, const std::string& kind,
                                            const Dict& item) = 0;
};

}  // namespace veltmar::registry
