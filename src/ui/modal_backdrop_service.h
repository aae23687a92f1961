#pragma once

// Several half-black backdrops would darken each other, so of every visible member of the
// group "modal_backdrops" only the topmost draws. A global service node reached by name.

#include <utility>

#include "engine/node.h"
#include "engine/widgets.h"

namespace veltmar::ui {

inline constexpr const char* MODAL_BACKDROP_SERVICE_NAME = "ModalBackdropService";

class ModalBackdropService : public Node {
  public:
    ModalBackdropService();
    const char* class_name() const override { return "ModalBackdropService"; }
    static ModalBackdropService* install(SceneTree& tree);

    // (canvas layer, summed z up to the first absolute z).
    static std::pair<int, int> depth(const Control* backdrop);
    static float backdrop_visible_alpha(const ColorRect* backdrop);
    // Shows the top backdrop and hides the others (through their own opacity).
    void sync_backdrops();

  protected:
    // The engine has no pre-draw notification yet, so the sync runs last in the frame's
    // processing (priority 1000), after the frame's dialogs have opened and closed.
    void on_process(double) override { sync_backdrops(); }
};

}  // namespace veltmar::ui
