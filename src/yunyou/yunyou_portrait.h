#pragma once

// One seat's portrait in a wandering squad's row: the person's role-card background cut to
// its drawn part, a round crop of the head found in the portrait card, and the realm and
// name under it. Crops are made once per picture and shared by every portrait.

#include "core/value.h"
#include "engine/render/texture.h"
#include "engine/widgets.h"

namespace veltmar::yunyou {

// The square head region of a portrait whose drawn part is `used`: the side 0.52 of the
// shorter extent, its top the top of `used`, centred on the drawn pixels of the top band
// (0.65 of the side high) when it has any, else on `used`; kept inside `used`.
Rect2i head_crop_rect(const Image& image, Rect2i used);
// The caption's sizes: no smaller than a phone screen reads (a caption that does not fit at
// the smallest size puts the realm on a line of its own at the seat's top, above the face).
inline constexpr int CAPTION_LARGEST = 24;
inline constexpr int CAPTION_SMALLEST = 22;
// The caption's band: 5 units beyond each side, its top this far above the portrait's foot
// (it runs a little below the foot: higher, it would reach the mouth).
inline constexpr float CAPTION_BAND_RISE = 20;
inline constexpr float CAPTION_BAND_HEIGHT = 24;
Rect2 caption_band(Vector2 extent);
// The caption's font size: the largest down to the smallest while wider than `max_width`.
int caption_font_size(const std::string& text, float max_width);

class YunyouPortrait : public Control {
    VELTMAR_NODE_CLASS(YunyouPortrait)
    YunyouPortrait() { mouse_filter = MouseFilter::Ignore; }
    void configure(const Dict& person, Vector2 extent = {94, 94});

  protected:
    YunyouPortrait(const YunyouPortrait&) = default;
};

}  // namespace veltmar::yunyou
