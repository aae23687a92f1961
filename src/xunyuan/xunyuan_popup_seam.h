#pragma once

// The seams the encounter flow leaves for the feature that draws the encounter popup and
// the button's flight: the flow asks `XunyuanPopupService` for a dialog and drives it
// through `XunyuanTemplateDialogView`; the node at `BottomTabs/XunyuanButtonEffect` that
// implements `XunyuanButtonEffectView` plays the flight to the actor. Without them the flow
// builds its plain pages in code and turns the map at once.

#include <functional>
#include <memory>
#include <string>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar {
class Control;
}

namespace veltmar::xunyuan {

class XunyuanFlowService;

// The encounter dialog a popup feature makes. Every question and tap of its pages goes
// back to the flow: availability, reasons, costs, `request_xunyuan_choice`,
// `resolve_xunyuan_item_decision`.
class XunyuanTemplateDialogView {
  public:
    virtual ~XunyuanTemplateDialogView() = default;
    // Detaches the layout's templates before a page is filled.
    virtual void prepare_runtime_layout() {}
    // Shows the choice page of the node ("start" when the id is missing); clears the
    // dialog's `lifespan_choice_committed`.
    virtual void setup_choice(XunyuanFlowService& host, const Dict& person, const Dict& tpl,
                              const std::string& node_id, const Dict& previous_choice) = 0;
    // The comparison page while an item change awaits its decision, else the settlement.
    virtual void setup_result(XunyuanFlowService& host, const Dict& person, const Dict& tpl,
                              const Dict& choice, const Dict& result) = 0;
    // Scales down (never up) to the screen less 28 x 150, centred, top at least 74 down.
    virtual void fit_to_design_screen(Vector2 screen_size) = 0;
};

class XunyuanPopupService {
  public:
    virtual ~XunyuanPopupService() = default;
    // A fresh encounter dialog (a Control that is also a XunyuanTemplateDialogView), or
    // null when its layout cannot be loaded.
    virtual std::unique_ptr<Control> make_template_dialog() = 0;
};

// The encounter button's effect.
class XunyuanButtonEffectView {
  public:
    virtual ~XunyuanButtonEffectView() = default;
    // The glow of the rarity (1..6) and the effect at rest.
    virtual void configure_rarity(int rarity) = 0;
    // Spins the rings and flies the glow to `target` (screen coordinates of the root
    // layer) under `glow_parent`, calling `progress` with 0..1 (1 at the end), then `done`.
    // A call while playing returns at once without calling `done`.
    virtual void play_to_target(Vector2 target, std::function<void(double)> progress,
                                Control* glow_parent, std::function<void()> done) = 0;
};

}  // namespace veltmar::xunyuan
