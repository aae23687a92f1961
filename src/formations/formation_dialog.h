#pragma once

// The formation list over the layout `scenes/formation_dialog`: the layout's formation cards
// take the catalogue's formations in tier order and relay their requests; the card list
// scrolls under a finger, a mouse drag or the wheel.

#include <memory>
#include <string>

#include "core/value.h"
#include "engine/control.h"
#include "engine/signal.h"

namespace veltmar::formations {

class FormationScreenHost;

class FormationDialog : public Control {
    VELTMAR_NODE_CLASS(FormationDialog)
    FormationDialog();

    Signal<> close_requested;
    Signal<std::string> config_requested;

    void setup(FormationScreenHost* host, const Dict& battle_target = Dict());
    void refresh();
    const Dict& battle_target() const { return target_; }

    // The list from its layout, or null when the layout is missing.
    static std::unique_ptr<FormationDialog> from_layout();

  protected:
    FormationDialog(const FormationDialog&) = default;
    void on_enter_tree() override;

  private:
    bool scroll_input(const InputEvent& event);

    FormationScreenHost* host_ = nullptr;
    Dict target_;
    bool entered_ = false;
    bool mouse_dragging_ = false;
    bool connected_ = false;
};

// The layout's children move under `dialog`, a node of the dialog's own class, which takes the
// layout root's touch filter.
void adopt_layout_root(Control* root, Control& dialog);

}  // namespace veltmar::formations
