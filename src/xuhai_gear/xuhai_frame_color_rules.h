#pragma once

// The colours an item card's centre gradient takes from its quality's frame art: four
// corner regions of the frame picture, each averaged by opacity, so the card's fill follows
// the painted frame rather than a flat table colour. Headless: it reads a plain RGBA buffer.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/math_types.h"

namespace veltmar::xuhai_gear {

// Straight-alpha RGBA8 pixels, rows top to bottom without padding (the engine's image layout).
struct FramePixels {
    int width = 0;
    int height = 0;
    const uint8_t* rgba = nullptr;

    bool empty() const { return width <= 0 || height <= 0 || rgba == nullptr; }
};

struct FrameRegion {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    constexpr bool operator==(const FrameRegion&) const = default;
};

// Top-left, top-right, bottom-left, bottom-right.
using FrameColors = std::array<Color, 4>;

// The card colour of a quality (the catalogue's for other words, else green's).
Color loot_quality_color(const std::string& quality);

// The eight qualities keep their name; any other word samples the gray frame.
std::string frame_sample_quality(const std::string& quality);

// The four regions inside the frame's inset border of a W x H picture.
std::array<FrameRegion, 4> frame_sample_regions(int width, int height);

// The opacity-weighted mean colour (opaque) of a region, sampling every step-th pixel of
// every step-th row; near-transparent pixels do not count. `fallback` when nothing counts.
Color average_frame_region(const FramePixels& image, FrameRegion region, Color fallback);

// The four sampled colours of a frame picture; `display` is the quality's card colour (made
// opaque here). Without pixels: display, display lightened, display darkened, display.
FrameColors frame_gradient_colors(const FramePixels& image, Color display);

// The centre gradient's base: the mean of the sampled colours at opacity 0.8, else the
// display colour at 0.8; dimmed cards are darkened by 0.3.
Color frame_base_color(const std::optional<FrameColors>& sampled, Color display, bool dimmed);

}  // namespace veltmar::xuhai_gear
