#pragma once

// What other features ask of the open character detail: redraw it for a person on a tab
// (the header too), and the tab it shows. Offered by the character feature
// (`host.features.service<character::CharacterDetailService>()`); null when it is absent.

#include <string>

#include "core/value.h"

namespace veltmar::character {

class CharacterDetailService {
  public:
    virtual ~CharacterDetailService() = default;
    // False when no detail is open.
    virtual bool refresh(Dict person, const std::string& tab) = 0;
    // The open detail's tab ("属性", "装备", "法相", "经历"); empty when none is open.
    virtual std::string active_tab() = 0;
};

}  // namespace veltmar::character
