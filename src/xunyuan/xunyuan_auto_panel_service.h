#pragma once

// The automatic encounters' panel as the settings dialog hosts it in its "自主寻缘" tab: the
// panel's Control also derives from `AutoEncounterPanel`; the automatic encounters' feature
// offers the factory. Without it the settings dialog's manual page stands alone.

#include <memory>

#include "engine/signal.h"

namespace veltmar {
class Control;
}
namespace veltmar::shell {
class GameHost;
}

namespace veltmar::xunyuan {

class AutoEncounterPanel {
  public:
    virtual ~AutoEncounterPanel() = default;
    // Raised at the start of every refresh of the panel's own: whether its journal view is
    // open (the dialog hides its tabs and retitles the page then).
    Signal<bool> journal_view_changed;
    virtual bool journal_mode() const = 0;
    virtual void set_journal_mode(bool journal) = 0;
    virtual void refresh() = 0;
};

class AutoEncounterPanelFactory {
  public:
    virtual ~AutoEncounterPanelFactory() = default;
    // A fresh panel for this game (a Control that is also an AutoEncounterPanel), or null.
    virtual std::unique_ptr<Control> make_auto_encounter_panel(shell::GameHost& game) = 0;
};

}  // namespace veltmar::xunyuan
