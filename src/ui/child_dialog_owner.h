#pragma once

// A dialog that opens small dialogs of its own (a picker, a purchase popup) and closes the
// top one of them before the back request closes the dialog itself.

namespace veltmar::ui {

class ChildDialogOwner {
  public:
    virtual ~ChildDialogOwner() = default;
    // Closes the open child dialog; false when none is open.
    virtual bool close_child_dialog() = 0;
};

}  // namespace veltmar::ui
