#pragma once

// The encounter popup and the 寻缘 button's effect as the encounter flow drives them. The
// popup feature implements the popup, the effect and `XunyuanPopupService`; the flow offers
// `XunyuanPopupHost`, the calls a page makes back. Nothing here includes the popup's folder.

#include <functional>
#include <memory>
#include <string>

#include "core/math_types.h"
#include "core/value.h"
#include "engine/coroutine.h"

namespace veltmar {
class Control;
}

namespace veltmar::xunyuan {

// What a popup page asks of the flow. Every call is the flow's answer for the live state; a
// popup given no host still builds its pages (every choice visible, no prices, taps inert).
class XunyuanPopupHost {
  public:
    virtual ~XunyuanPopupHost() = default;
    virtual bool choice_visible(const Dict& person, const Dict& tpl, const Dict& choice) = 0;
    virtual std::string choice_cost_text(const Dict& person, const Dict& tpl,
                                         const Dict& choice) = 0;
    // A tapped choice (as shown: the premium copy where the page made one).
    virtual void request_choice(Dict person, const Dict& tpl, const Dict& choice) = 0;
    // A decision on the comparison page: `replace` true for 获得 and 替换, false for 分解.
    virtual void resolve_item_decision(Dict person, Dict result, int index, bool replace) = 0;
    // The attribute reward multiplier setting (1, 2, 3, 5 or 10).
    virtual int attribute_reward_multiplier() = 0;
};

// The popup's entry points. The popup's Control derives from this; find it with dynamic_cast
// on the node in the "xunyuan_dialog" slot (null: the flow's own fallback pages).
class XunyuanTemplatePopup {
  public:
    virtual ~XunyuanTemplatePopup() = default;
    // Once, after creation and before the popup enters the dialog layer (choice openings).
    virtual void prepare_runtime_layout() = 0;
    // The choice page of `node_id` ("start" when the template lacks it). Person and template
    // are shared, not copied; "lifespan_choice_committed" is cleared.
    virtual void setup_choice(XunyuanPopupHost* host, const Dict& person, const Dict& tpl,
                              const std::string& node_id, const Dict& previous_choice) = 0;
    // The comparison page while an item change waits for a decision, else the settlement.
    // While the comparison page shows, back and backdrop taps leave the popup open.
    virtual void setup_result(XunyuanPopupHost* host, const Dict& person, const Dict& tpl,
                              const Dict& choice, const Dict& result) = 0;
    // Scales (never up) and centres the popup on the design canvas; after every setup.
    virtual void fit_to_design_screen(Vector2 screen_size) = 0;
};

// The decoration over the 寻缘 tab: idle rings, the click spin and the glow's flight.
class XunyuanButtonEffectControl {
  public:
    virtual ~XunyuanButtonEffectControl() = default;
    virtual bool is_playing() const = 0;
    // The glow of rarity 1..6 (clamped); back to the rest look.
    virtual void configure_rarity(int rarity) = 0;
    virtual void reset_to_rest() = 0;
    // Spins the rings, blooms the glow and flies it to `target` (canvas coordinates) in
    // `floating_parent`, calling `focus` with the path progress every frame and exactly 1 at
    // the end, then flashes at the target. Returns at once while a play runs. Safe to await
    // when the effect is freed meanwhile (the rest of the play is skipped).
    virtual Task<void> play_to_target(Vector2 target, std::function<void(double)> focus,
                                      Control* floating_parent) = 0;
};

// Offered by the popup feature (`host.features.service<xunyuan::XunyuanPopupService>()`).
class XunyuanPopupService {
  public:
    virtual ~XunyuanPopupService() = default;
    // A new popup from its layout, not yet in the tree; null when the layout cannot be made.
    virtual std::unique_ptr<Control> make_template_dialog() = 0;
    // The effect on the main screen's 寻缘 tab, or null (no main HUD built).
    virtual XunyuanButtonEffectControl* button_effect() = 0;
};

}  // namespace veltmar::xunyuan
