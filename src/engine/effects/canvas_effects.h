#pragma once

// Effects attached to controls and applied while the tree is drawn: a saturation that a
// whole subtree inherits (greyscale cards), a vertical gradient over a control's own drawing
// (gradient text), a clip line below which nothing of the control shows (scroll reveals),
// and a blend override (additive glows). Textures are swapped for cached desaturated
// variants; gradients are exact, by slicing triangles at the gradient's stops.
//
// Setting an effect installs the painter that makes draw_tree honour these effects.

#include <optional>

#include "core/math_types.h"
#include "engine/control.h"
#include "engine/easing.h"
#include "engine/render/draw_list.h"

namespace veltmar {

class SceneTree;

struct CanvasEffects {
    float saturation = 1.0f;  // multiplies down the subtree; 0 is fully grey
    // Over this control's own drawing: colour at local y / gradient_height (clamped 0..1).
    std::optional<Gradient> gradient;
    float gradient_height = 1.0f;
    // Canvas y below which this control's drawing is cut away.
    std::optional<float> clip_below_y;
    std::optional<BlendMode> blend;

    bool is_neutral() const { return saturation >= 1.0f && !gradient && !clip_below_y && !blend; }
};

// Effects go away with their control.
void set_canvas_effects(Control* control, const CanvasEffects& effects);
void clear_canvas_effects(Control* control);
// Null when the control has none.
const CanvasEffects* canvas_effects(const Control* control);
// Shorthand for the subtree's saturation (1 clears it).
void set_subtree_saturation(Control* control, float saturation);
// The product of the saturations of the control and its ancestors.
float inherited_saturation(const Control* control);

// Appends `src` to `out` with every colour and texture desaturated.
void append_desaturated(DrawList& out, const DrawList& src, float saturation);
// Appends `src` to `out` tinted by `gradient` along local y (via `canvas_to_local`) over
// `height`; colours multiply.
void append_with_gradient(DrawList& out, const DrawList& src, const Transform2D& canvas_to_local,
                          float height, const Gradient& gradient);

// Draws `texture` into `art` and fills the rest of `window` (which should contain `art`) by
// stretching the texture's outermost rows, columns and corner pixels outwards.
void draw_edge_extended(DrawList& list, const TextureRef& texture, Rect2 art, Rect2 window,
                        Color modulate = Color(1, 1, 1, 1));
// A soft diagonal band of `color` across `rect` at `phase` (0..1 sweeps it from corner to
// corner), `width` a fraction of the rect's diagonal; additive, clipped to the rect.
void draw_shimmer(DrawList& list, Rect2 rect, float phase, Color color, float width = 0.25f);

// draw_tree with the effects above.
void draw_tree_with_effects(SceneTree* tree, DrawList& list);
// Only `root` and its descendants, in draw order, with effects (for captures and tests).
void draw_subtree_with_effects(Control* root, DrawList& list);

}  // namespace veltmar
