/*
 * Finds the picture for an item record and returns it as a texture. `loot_icon_texture` asks the
 * facility atlas first, then the gear sheets, then the extra-loot atlas, and falls back to the
 * loot sheets by footprint. Cells from the gear and loot sheets pass through
 * `clean_loot_icon_cell` by way of the clean icon cache, and finished textures stay in two maps
 * under string keys. `loot_icon_ready` builds the same keys in the same order without cutting
 * anything, so the two must change together. The frame colours at the end are a separate path with
 * a cache of its own.
 */
#include "xuhai_gear/xuhai_item_icons.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

#include "engine/render/texture.h"
#include "items/fangshi_catalog.h"
#include "items/xuhai_item_catalog.h"
#include "ui/item_icon_atlas.h"
#include "ui/ui_textures.h"
#include "xuhai_gear/xuhai_storage_rules.h"

namespace veltmar::xuhai_gear {

namespace {

constexpr const char* GEAR_DIR = "美术素材/UI控件/搜刮页/秘境装备/";
constexpr const char* LOOT_DIR = "美术素材/UI控件/搜刮页/搜刮物资/";

// The game's pictures decode on workers; its cleaned cells are written on one too.
ui::CleanItemIconCache& clean_cache() {
    static ui::CleanItemIconCache cache;
    // Set again on each call, so the cache follows the current decoding mode and not the one in
    // force when it was first built.
    cache.write_later(pictures_decode_later_on());
    return cache;
}

std::map<std::string, TextureRef>& gear_icons() {
    static std::map<std::string, TextureRef> m;
    return m;
}

// Holds two kinds of key side by side: the plain item id for extra loot, and sheet path plus cell
// index for the loot sheets.
std::map<std::string, TextureRef>& loot_icons() {
    static std::map<std::string, TextureRef> m;
    return m;
}

// Cells are numbered row by row. Both edges of a cell are rounded from the full size, so
// neighbours share an edge and no pixel is lost when the size does not divide evenly: a width of
// 1001 in 4 columns gives edges 0, 250, 501, 751, 1001. Rounding a single cell width would drift
// towards the right.
Rect2i cell_rect(int w, int h, int columns, int rows, int index) {
    int column = index % columns, row = index / columns;
    auto edge = [](int i, int size, int n) {
        return static_cast<int>(std::lround(static_cast<double>(i) * size / n));
    };
    int left = edge(column, w, columns), right = edge(column + 1, w, columns);
    int top = edge(row, h, rows), bottom = edge(row + 1, h, rows);
    return Rect2i{left, top, right - left, bottom - top};
}

std::string id_of(const Dict& item) {
    std::string id = item.get_string("definition_id");
    return id.empty() ? item.get_string("id") : id;
}

// The last digit separates the two ship sheets, whose variants share slot and index: a ship at
// index 3 gives `ship_3_0` or `ship_3_1`. Without it the second variant would be given the first
// one's texture.
std::string gear_icon_key(const Dict& item, const GearSheetCell& cell) {
    return xuhai_item_slot(item) + "_" + std::to_string(cell.index) + "_" +
           std::to_string(cell.path.find("飞舟2") != std::string::npos ? 1 : 0);
}

// Path and index are enough because the loot sheets are all cut as 4 by 2, so records of equal
// footprint and quality share one texture.
std::string loot_icon_key(const LootSheetCell& cell) {
    return cell.path + "_" + std::to_string(cell.index);
}

}  // namespace

// Splits the cell into connected shapes by flood fill, takes the one with the most pixels as the
// main shape, and erases others in a private crop, so the sheet is not changed. An empty crop
// comes back as it is, and a cell with no solid pixel comes back without cropping or padding.
Image clean_loot_icon_cell(const Image& sheet, Rect2i cell, bool remove_edges) {
    Image src = image_crop(sheet, cell);
    if (src.empty()) return src;
    const int W = src.width, H = src.height;
    auto solid = [&](int x, int y) {
        // The limit works out as 10 of 255, so alpha 11 and above is solid. The bounds search
        // further down uses the same number; if they differed, erased and measured shapes would no
        // longer agree.
        return src.pixel(x, y)[3] > static_cast<uint8_t>(0.04 * 255);
    };
    // The speck size grows with the cell but stays at 12 pixels or more: a 200 by 200 cell gives
    // 30, while 100 by 100 would give 8 and so uses 12.
    const int noise = std::max(12, static_cast<int>(std::lround(W * H * 0.00075)));
    struct Component {
        std::vector<int> pixels;
        int x0, y0, x1, y1;
    };
    std::vector<Component> parts;
    std::vector<uint8_t> seen(static_cast<size_t>(W) * H, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            size_t at = static_cast<size_t>(y) * W + x;
            if (seen[at] || !solid(x, y)) continue;
            Component c{{}, x, y, x, y};
            std::deque<int> queue{static_cast<int>(at)};
            // Marked when queued, not when taken out, so a pixel reached from several neighbours
            // enters the queue once.
            seen[at] = 1;
            while (!queue.empty()) {
                int p = queue.front();
                queue.pop_front();
                c.pixels.push_back(p);
                int px = p % W, py = p / W;
                c.x0 = std::min(c.x0, px);
                c.y0 = std::min(c.y0, py);
                c.x1 = std::max(c.x1, px);
                c.y1 = std::max(c.y1, py);
                // All eight neighbours count, so parts that touch at a corner stay one shape and
                // thin diagonal strokes do not break into specks.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = px + dx, ny = py + dy;
                        if ((dx || dy) && nx >= 0 && ny >= 0 && nx < W && ny < H) {
                            size_t n = static_cast<size_t>(ny) * W + nx;
                            if (!seen[n] && solid(nx, ny)) {
                                seen[n] = 1;
                                queue.push_back(static_cast<int>(n));
                            }
                        }
                    }
            }
            parts.push_back(std::move(c));
        }
    if (parts.empty()) return src;
    size_t main = 0;
    // On equal size the shape found first in the scan from the top stays the main one.
    for (size_t i = 1; i < parts.size(); ++i)
        if (parts[i].pixels.size() > parts[main].pixels.size()) main = i;
    const Component& m = parts[main];
    // The main box is grown by 4 pixels on each side, so a detached detail whose centre lies just
    // beyond the shape is kept.
    int px0 = m.x0 - 4, py0 = m.y0 - 4, px1 = m.x1 + 4, py1 = m.y1 + 4;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i == main) continue;
        const Component& c = parts[i];
        int cx = static_cast<int>(std::lround((c.x0 + c.x1) / 2.0));
        int cy = static_cast<int>(std::lround((c.y0 + c.y1) / 2.0));
        bool outside = cx < px0 || cx > px1 || cy < py0 || cy > py1;
        // The main shape was skipped above, so it survives even when it is smaller than the speck
        // limit. A large shape goes only if edge removal is on and its box centre is outside. All
        // four channels are zeroed, not just alpha, so no colour stays behind.
        if (static_cast<int>(c.pixels.size()) <= noise || (remove_edges && outside))
            for (int p : c.pixels) std::fill_n(src.pixel(p % W, p / W), 4, uint8_t{0});
    }
    Rect2i box = image_opaque_bounds(src, static_cast<int>(0.04 * 255));
    if (box.empty()) return image_crop(sheet, cell);
    // One extra pixel around the box keeps the faint rim that falls below the solid limit, clipped
    // to the cell. A box of 50 by 40 away from the borders becomes 52 by 42 here and 64 by 54
    // after padding.
    int x0 = std::max(0, box.x - 1), y0 = std::max(0, box.y - 1);
    int x1 = std::min(W, box.x + box.w + 1), y1 = std::min(H, box.y + box.h + 1);
    Image cropped = image_crop(src, Rect2i{x0, y0, x1 - x0, y1 - y0});
    Image out = Image::create(cropped.width + 12, cropped.height + 12);
    image_blend(out, cropped, 6, 6);
    return out;
}

GearSheetCell gear_sheet_cell(const Dict& item) {
    GearSheetCell out;
    std::string slot = xuhai_item_slot(item);
    if (slot.empty() || slot == "safe_expand") return out;
    // Tiers of expedition items count from 1 and sheet cells from 0, so a flagged record of tier 3
    // uses cell 2. A record without the flag has its tier taken as the cell number directly.
    int tier = static_cast<int>(item.get_int("tier", 0) - (item.get_bool("xuhai_item") ? 1 : 0));
    int variant = static_cast<int>(item.get_int("variant", 0));
    Dict def = items::item_by_id(id_of(item));
    // The catalog's tier and variant override the record's, provided that both name the same slot;
    // a definition from another slot is ignored.
    if (def.get_bool("xuhai_item") && xuhai_item_slot(def) == slot) {
        tier = static_cast<int>(def.get_int("tier", 1) - 1);
        variant = static_cast<int>(def.get_int("variant", variant));
    }
    // Keeps the cell inside the eight tiers and two variants the sheets are cut for, whatever the
    // record holds.
    tier = std::clamp(tier, 0, 7);
    variant = std::clamp(variant, 0, 1);
    std::string dir = GEAR_DIR;
    out.columns = 4;
    out.rows = 2;
    out.index = tier;
    out.widen = true;
    if (slot == "ship") {
        out.path = dir + (variant == 0 ? "飞舟1.png" : "飞舟2.png");
    } else if (slot == "cargo") {
        out.path = dir + "货舱.png";
    } else if (slot == "repair") {
        out.path = dir + "补阵符.png";
    } else if (slot == "escape") {
        out.path = dir + "遁空符.png";
    } else if (slot == "unlock") {
        // This sheet has 12 cells and its index comes from the normalised item, so the tier and
        // its clamp play no part here.
        out.path = dir + "破禁符.png";
        out.columns = 6;
        out.index =
            static_cast<int>(items::normalize_unlock_item(item).get_int("unlock_icon_index", 0));
        out.widen = false;
    } else if (slot == "time_core") {
        out.path = "美术素材/UI控件/坊市/续航灵露.png";
        out.widen = false;
    } else if (slot == "scout" || slot == "stealth") {
        // Two kinds share one sheet of a single row, so the cell follows from the slot and not
        // from the tier.
        out.path = dir + "续航灵炉,探路灵盘,敛息灵灯.png";
        out.columns = 3;
        out.rows = 1;
        out.index = slot == "scout" ? 1 : 2;
    } else if (slot == "screen" || slot == "banner") {
        out.path = dir + (slot == "screen" ? "阵枢1.png" : "战幡1.png");
        out.rows = 4;
        // Each tier takes two neighbouring cells, one per variant: tier 5 with variant 1 is cell
        // 11, which is column 3 of row 2.
        out.index = tier * 2 + variant;
    }
    // An unlisted slot leaves the path empty, which callers read as no gear picture, whatever the
    // other fields say.
    return out;
}

TextureRef equipment_icon_texture(const Dict& item) {
    GearSheetCell cell = gear_sheet_cell(item);
    if (cell.path.empty()) return nullptr;
    const std::string key = gear_icon_key(item, cell);
    if (auto it = gear_icons().find(key); it != gear_icons().end()) return it->second;
    TextureRef sheet = ui::load_ui_image(cell.path);
    // Nothing is remembered when the sheet is missing, so a later call tries again.
    if (!sheet) return nullptr;
    Rect2i r = cell_rect(sheet->width(), sheet->height(), cell.columns, cell.rows, cell.index);
    if (cell.widen) {
        // Takes in 24 pixels from each side, within the sheet, for art that reaches over its cell
        // border. That also catches bits of the neighbours, which is why the cleaner is then
        // called with edge removal on.
        int left = std::max(0, r.x - 24);
        int right = std::min(sheet->width(), r.x + r.w + 24);
        r = Rect2i{left, r.y, right - left, r.h};
    }
    TextureRef t = clean_cache().texture(sheet, r, true, clean_loot_icon_cell);
    if (t) gear_icons().emplace(key, t);
    return t;
}

LootSheetCell loot_sheet_cell(const Dict& item) {
    auto [w, h] = xuhai_storage_footprint(item);
    // The shorter side goes first, so a record of 3 by 2 and one of 2 by 3 both use the `2x3`
    // sheet.
    int aw = std::min(w, h), ah = std::max(w, h);
    static const std::vector<std::string> order = {"green",  "blue", "purple",
                                                   "orange", "red",  "rainbow"};
    std::string q = item.get_string("quality", "green");
    auto it = std::find(order.begin(), order.end(), q);
    int index = it == order.end() ? 0 : static_cast<int>(it - order.begin());
    // Cells 0 to 5 follow the quality order; the last two are for top-tier records, 7 for rainbow
    // and 6 for the other qualities.
    if (item.get_bool("top_tier")) index = q == "rainbow" ? 7 : 6;
    std::string path =
        std::string(LOOT_DIR) + std::to_string(aw) + "x" + std::to_string(ah) + ".png";
    // A footprint without its own sheet takes the nearest size up to 4: 1 by 5 becomes `1x4`. The
    // height is clamped from the width up, so the result stays upright.
    if (!texture_exists(path)) {
        aw = std::clamp(aw, 1, 4);
        ah = std::clamp(ah, aw, 4);
        path = std::string(LOOT_DIR) + std::to_string(aw) + "x" + std::to_string(ah) + ".png";
    }
    return LootSheetCell{path, index};
}

TextureRef loot_icon_texture(const Dict& item) {
    if (TextureRef t = ui::FacilityIconAtlas::for_item(item)) return t;
    if (TextureRef t = equipment_icon_texture(item)) return t;
    std::string id = id_of(item);
    Dict extra = items::extra_loot_by_id(id);
    if (!extra.empty()) {
        if (auto it = loot_icons().find(id); it != loot_icons().end()) return it->second;
        TextureRef atlas = ui::load_ui_image(items::extra_loot_atlas_path());
        if (!atlas) return nullptr;
        int cell = static_cast<int>(extra.get_int("atlas_cell", 0));
        // The extra-loot atlas is 6 cells wide and 4 high, so cell 8 is column 2 of row 1. These
        // cells are cropped as they are, without the cleaner.
        int cw = atlas->width() / 6, ch = atlas->height() / 4;
        TextureRef t = texture_crop(atlas, Rect2i{(cell % 6) * cw, (cell / 6) * ch, cw, ch},
                                    "xuhai_extra_" + id);
        loot_icons().emplace(id, t);
        return t;
    }
    LootSheetCell cell = loot_sheet_cell(item);
    const std::string key = loot_icon_key(cell);
    if (auto it = loot_icons().find(key); it != loot_icons().end()) return it->second;
    TextureRef sheet = ui::load_ui_image(cell.path);
    if (!sheet) return nullptr;
    Rect2i r = cell_rect(sheet->width(), sheet->height(), 4, 2, cell.index);
    // The cell is not widened, so edge removal stays off and just the specks are erased.
    TextureRef t = clean_cache().texture(sheet, r, false, clean_loot_icon_cell);
    if (t) loot_icons().emplace(key, t);
    return t;
}

bool loot_icon_ready(const Dict& item) {
    if (ui::FacilityIconAtlas::for_item(item)) return true;  // cut on a worker when it must wait
    std::string sheet_path;
    if (GearSheetCell gear = gear_sheet_cell(item); !gear.path.empty()) {
        if (gear_icons().count(gear_icon_key(item, gear))) return true;
        sheet_path = gear.path;
    } else if (!items::extra_loot_by_id(id_of(item)).empty()) {
        return true;  // its cell is cut on a worker
    } else {
        LootSheetCell cell = loot_sheet_cell(item);
        if (loot_icons().count(loot_icon_key(cell))) return true;
        sheet_path = cell.path;
    }
    TextureRef sheet = ui::load_ui_image(sheet_path);
    // A sheet that cannot be loaded counts as ready, since waiting would not bring the icon;
    // `loot_icon_texture` then returns null.
    return !sheet || sheet->ready();
}

FrameColors loot_frame_gradient_colors(const std::string& quality) {
    static std::map<std::string, FrameColors> cache;
    // The word is mapped before the lookup, so spellings that sample the same frame share one
    // entry.
    const std::string q = frame_sample_quality(quality);
    if (auto it = cache.find(q); it != cache.end()) return it->second;
    // The atlas hands out its frame already cut to whole pixels from the sheet.
    TextureRef frame = ui::ItemFrameAtlas::texture_for_quality(Value(q));
    FramePixels pixels;
    // The pixel pointer borrows from the frame's image, so `frame` has to stay alive until the
    // colours are worked out. Without a frame the sampler gets empty pixels and the quality's own
    // colour.
    if (frame && !frame->image().empty())
        pixels = {frame->width(), frame->height(), frame->image().pixels.data()};
    FrameColors colors = frame_gradient_colors(pixels, loot_quality_color(q));
    cache[q] = colors;
    return colors;
}

Color loot_frame_base_color(const std::string& quality, bool dimmed) {
    return frame_base_color(loot_frame_gradient_colors(quality), loot_quality_color(quality),
                            dimmed);
}

}  // namespace veltmar::xuhai_gear
