#pragma once

// The tree drawn once for the look checks (covered text, glyph size, contrast): its commands,
// which control drew each, and a rasteriser that says how much of each pixel a command paints,
// in design-canvas pixels or in the pixels of a window of another size.

#include <string>
#include <vector>

#include "core/math_types.h"
#include "engine/control.h"
#include "engine/render/draw_list.h"

namespace veltmar::ui {

struct DrawnLook {
    DrawList list;
    std::vector<DrawnSpan> spans;  // which control drew which commands, in drawing order
    std::vector<Control*> owner;   // per command: the control that drew it (null: none)
};

// Draws the tree with its text rasterised at `text_scale` (a window's scale of the design
// canvas), as a window of that size draws it.
DrawnLook draw_for_look(SceneTree* tree, float text_scale = 1.0f);

// Pixels, half-open.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    size_t count() const { return empty() ? 0 : static_cast<size_t>(width()) * height(); }
};
// The pixels whose centres lie inside `r`.
PixelRect pixels_of(Rect2 r);
PixelRect meet(PixelRect a, PixelRect b);

// Where design-canvas points land in an output: `offset + point * scale`.
struct OutputMapping {
    float scale = 1.0f;
    Vector2 offset;
    Rect2 place(Rect2 r) const { return {offset + r.position * scale, r.size * scale}; }
};

// The canvas rectangle a command can touch: its vertices' bounds under its clip.
Rect2 command_bounds(const DrawList& list, const DrawCommand& c);

// The command's alpha at every output pixel of `area`, kept as the largest seen in `out`
// (row-major over `area`, which `out` must cover). With `uv_box`, only where the texture
// coordinates fall inside it.
void raster_alpha(const DrawList& list, const DrawCommand& c, PixelRect area,
                  std::vector<float>& out, const Rect2* uv_box = nullptr, OutputMapping at = {});

// A command hides what lies under it (glows, tints and particle motes do not).
bool draws_over(const DrawCommand& c, const Control* owner);
// The first command drawn after the last backdrop (a draw over the whole canvas that dims
// most of it: a modal's shade, the tutorial's spotlight): only what comes after it is what the
// player reads now. 0 without one.
size_t first_on_top(const DrawnLook& look, Rect2 canvas = {0, 0, 750, 1334});

// `c` is `scope` or lies under it.
bool in_scope(const Node* scope, const Control* c);
// What a player reads of a control: a label's, button's or rich text's words, else its name.
std::string text_of(const Control* c);

}  // namespace veltmar::ui
