#pragma once

// The expedition items' icons: facility material icons, gear and support cells of their
// sheets, the extra-loot atlas and the loot sheets by footprint; sheet cells are cleaned
// (stray specks and neighbours' spill removed, cropped, padded) once per sheet and cell and
// kept on disk by the clean icon cache.

#include "core/math_types.h"
#include "core/value.h"
#include "engine/render/texture.h"
#include "xuhai_gear/xuhai_frame_color_rules.h"

namespace veltmar::xuhai_gear {

// The cleaner handed to the icon cache: the main shape of a sheet cell kept, specks and
// (with `remove_edge_residue`) shapes whose centre lies outside the main shape's box erased,
// cropped to what is left and padded by 6 pixels.
Image clean_loot_icon_cell(const Image& sheet, Rect2i cell, bool remove_edge_residue);

TextureRef equipment_icon_texture(const Dict& item);
TextureRef loot_icon_texture(const Dict& item);
// False while making the record's icon would wait for its sheet's pixels; asking starts
// their decoding on a worker. True once the icon is made, and for a record without one.
bool loot_icon_ready(const Dict& item);
// The sheet of a loot record (by its upright footprint, width x height) and its cell index.
struct LootSheetCell {
    std::string path;
    int index = 0;
};
LootSheetCell loot_sheet_cell(const Dict& item);
// The gear sheet, its grid and the cell index of a gear or support record; empty path when
// it has none.
struct GearSheetCell {
    std::string path;
    int columns = 0;
    int rows = 0;
    int index = 0;
    bool widen = false;
};
GearSheetCell gear_sheet_cell(const Dict& item);

// The four colours sampled from the quality's art in the item frame atlas (gray's for an
// unknown word), worked out once per quality for the run.
FrameColors loot_frame_gradient_colors(const std::string& quality);
// The base colour of a card's centre gradient, from those samples.
Color loot_frame_base_color(const std::string& quality, bool dimmed);

}  // namespace veltmar::xuhai_gear
