#pragma once

// The painted look of the encounter settings screens, drawn in code without pictures:
// section panels, divider rules, table rules, switch tracks and knobs, and a notched,
// framed button with a selected state. The settings dialog's mode tabs use it, and so do
// the automatic encounters' panel and exclusion list.

#include <string>

#include "engine/control.h"

namespace veltmar {
class BaseButton;
}

namespace veltmar::xunyuan {

// A layer that never takes input and redraws with its size. `kind`: "section", "divider",
// "journal_divider", "growth_lines", "resource_lines", "track", "thumb", or the button
// frame ("button", also for any other text). Nothing is drawn while it has no area.
class XunyuanPaintedLayer : public Control {
    VELTMAR_NODE_CLASS(XunyuanPaintedLayer)
    XunyuanPaintedLayer() { mouse_filter = MouseFilter::Ignore; }
    std::string kind = "button";
    bool active = false;
    bool highlighted = false;
    void on_draw(DrawList& list) override;

  protected:
    XunyuanPaintedLayer(const XunyuanPaintedLayer&) = default;
};

namespace xunyuan_settings_paint {

inline constexpr const char* FRAME_NAME = "PaintedFrame";
// The label a styled button's own text moves into, drawn over the frame.
inline constexpr const char* LABEL_NAME = "PaintedLabel";

// A painted layer of `kind` at `rect`, added to `parent`.
XunyuanPaintedLayer* layer(Control* parent, const std::string& kind, Rect2 rect);
// Empties the button's own backgrounds, takes its focus and text outline, lays a "button"
// frame behind its text that follows its size and the pointer, and applies `selected`.
void style_button(BaseButton* button, bool selected = false);
// The frame's selected state (when the button has one) and the text colours: #fff5dc when
// selected, ink otherwise, alike in every state.
void set_button_active(BaseButton* button, bool selected);

}  // namespace xunyuan_settings_paint

}  // namespace veltmar::xunyuan
