#pragma once

// The small pieces the squads' dialog and 藏珍录 build their pages from: a label and a
// picture that take no input.

#include <string>

#include "engine/widgets.h"

namespace veltmar::yunyou {

// A label centred vertically in `rect`; with `outline` its rim of `outline_size`; with
// `smallest` above 0 it shrinks from `size` until it fits its width or reaches `smallest`.
Label* label(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
             int size, const char* colour, HAlign align = HAlign::Center,
             const char* outline = nullptr, int outline_size = 4, int smallest = 0);
// A picture stretched over `rect`.
TextureRect* picture(Control* parent, const std::string& name, TextureRef texture, Rect2 rect,
                     StretchMode mode = StretchMode::Scale);

}  // namespace veltmar::yunyou
