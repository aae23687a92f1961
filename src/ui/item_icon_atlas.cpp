/*
 * Cuts icons out of sheet images, pads some of them with clear pixels, and caches the results for
 * reuse. The atlas functions choose a region and share one process-wide map, whose keys carry a
 * suffix when the stored picture differs from the plain cell. Helpers on top of them build badge
 * and star controls for a parent. The cleaned-icon cache is separate: it looks in memory, then on
 * disk, and runs the caller's cleaner last, holding source sheets for a short while and writing
 * files directly or through one worker thread.
 */
#include "ui/item_icon_atlas.h"

#include <cmath>

#include "engine/effects/canvas_effects.h"
#include "engine/effects/image_effects.h"
#include "engine/scene_tree.h"
#include "platform/crypto.h"
#include "platform/folders.h"
#include "ui/ui_textures.h"

namespace veltmar::ui {

namespace {

// Shared by all the atlases, so a key must be unique to the finished picture, not just to its
// region. Entries are not evicted, which keeps their textures alive.
std::map<std::string, TextureRef>& cell_cache() {
    static std::map<std::string, TextureRef> cache;
    return cache;
}

std::string region_key(const std::string& sheet, IconRegion r) {
    // Region 10, 20, 64 x 32 of sheet S becomes "S#10,20,64,32". Variants append a suffix such as
    // "+pad" so they never collide with the bare cell.
    return sheet + "#" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
           std::to_string(r.w) + "," + std::to_string(r.h);
}

}  // namespace

namespace {

// Clear pixels beside drawn ones take their neighbours' colour (still clear), a few pixels
// out: a scaled or mipmapped star blends into its own colour at its rim, not into black.
void fix_transparent_edges(Image& image, int reach = 4) {
    const int w = image.width, h = image.height;
    PixelBytes& px = image.pixels;
    std::vector<uint8_t> filled(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < filled.size(); ++i) filled[i] = px[i * 4 + 3] > 0;
    for (int pass = 0; pass < reach; ++pass) {
        // Each pass reads the old mask and marks the new one, so colour spreads by exactly one
        // pixel a pass whatever the scan order. Marking in place would smear it along a whole row
        // in a single pass.
        std::vector<uint8_t> next = filled;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                if (filled[i]) continue;
                int r = 0, g = 0, b = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h)
                            continue;
                        const size_t j = static_cast<size_t>(ny) * w + nx;
                        if (!filled[j]) continue;
                        r += px[j * 4];
                        g += px[j * 4 + 1];
                        b += px[j * 4 + 2];
                        ++n;
                    }
                if (n == 0) continue;
                // Averages the filled neighbours, up to eight of them: reds 200, 100 and 101 give
                // 401 / 3 = 133. The alpha byte is not written, so the pixel stays clear.
                px[i * 4] = static_cast<uint8_t>(r / n);
                px[i * 4 + 1] = static_cast<uint8_t>(g / n);
                px[i * 4 + 2] = static_cast<uint8_t>(b / n);
                next[i] = 1;
            }
        filled = std::move(next);
    }
}

// `cell` placed at (x, y) on a clear w x h picture; made on a decode worker while the cell's
// pixels are still to come.
TextureRef padded_cell(const TextureRef& cell, int w, int h, int x, int y, std::string key,
                       bool fix_edges = false) {
    if (!cell) return nullptr;
    // Captures by value, because with create_later the function can run after this call has
    // returned; the copied reference keeps the source cell alive until then.
    auto make = [cell, w, h, x, y, fix_edges] {
        Image padded = Image::create(w, h);
        image_blend(padded, cell->image(), x, y);
        if (fix_edges) fix_transparent_edges(padded);
        return padded;
    };
    // Asking for image() on a cell that is not ready is left to the later path, so the caller is
    // not held up here.
    if (cell->ready()) return Texture::create(make(), std::move(key));
    return Texture::create_later(w, h, std::move(key), make);
}

}  // namespace

TextureRef sheet_cell_texture(const std::string& sheet, IconRegion region) {
    std::string key = region_key(sheet, region);
    auto& cache = cell_cache();
    // The cache is consulted before the sheet is loaded, so a known cell costs no more than
    // building its key and a lookup.
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    TextureRef source = load_ui_image(sheet);
    if (!source) return nullptr;  // not remembered: the art may arrive later
    TextureRef cell = texture_crop(source, {region.x, region.y, region.w, region.h}, key);
    cache[key] = cell;
    return cell;
}

namespace {

// The layout cell of `key` on `sheet`, padded by its margin; null without the sheet.
TextureRef facility_cell(const std::string& sheet, const std::string& key) {
    // The entry's found flag is checked first, since an unknown key has no region to cut.
    FacilityIconEntry entry = facility_icon_entry(key);
    if (!entry.found) return nullptr;
    std::string cache_key = sheet + "#" + key;
    auto& cache = cell_cache();
    if (auto it = cache.find(cache_key); it != cache.end()) return it->second;
    TextureRef source = load_ui_image(sheet);
    if (!source) return nullptr;
    // Layout values are floats and are rounded to the nearest pixel; plain truncation would turn
    // 63.9 into 63.
    auto px = [](float v) { return static_cast<int>(std::lround(v)); };
    TextureRef cut = texture_crop(source, {px(entry.region.position.x), px(entry.region.position.y),
                                           px(entry.region.size.x), px(entry.region.size.y)});
    if (!cut) return nullptr;
    // The margin's size is the total added to each dimension, and its position is the offset of
    // the cell inside. A 60 x 58 cut with margin position (2, 3) and size (4, 6) becomes 64 x 64
    // with the cell at (2, 3).
    TextureRef made = padded_cell(
        cut, cut->width() + px(entry.margin.size.x), cut->height() + px(entry.margin.size.y),
        px(entry.margin.position.x), px(entry.margin.position.y), cache_key);
    cache[cache_key] = made;
    return made;
}

}  // namespace

TextureRef FacilityIconAtlas::texture(std::string_view category, int64_t tier) {
    // Checked before the layout key is built, so an invalid category or tier yields null without
    // loading a sheet.
    if (!facility_material_tier_valid(category, tier)) return nullptr;
    return facility_cell(facility_material_sheet(category),
                         facility_material_layout_key(category, tier));
}

TextureRef FacilityIconAtlas::pill_texture(int64_t kind, int64_t tier) {
    if (!facility_pill_valid(kind, tier)) return nullptr;
    // Any null from the pill cell, whether from a missing sheet or a missing layout entry, leads
    // to the material icon, which loses the pill's kind but keeps its tier.
    if (TextureRef t = facility_cell(FACILITY_PILL64_SHEET, facility_pill_layout_key(kind, tier)))
        return t;
    return texture("pill", tier);
}

TextureRef FacilityIconAtlas::for_item(const Dict& item) {
    FacilityIconRef ref = facility_icon_for_item(item);
    switch (ref.kind) {
        case FacilityIconRef::Kind::Pill:
            return pill_texture(ref.pill_kind, ref.tier);
        case FacilityIconRef::Kind::Material:
            return texture(ref.category, ref.tier);
        case FacilityIconRef::Kind::None:
            break;
    }
    return nullptr;
}

TextureRef ItemFrameAtlas::texture_for_tier(int64_t tier) {
    // Clamped while still 64 bits wide, so a huge tier cannot wrap in the cast to int. Tier 0 uses
    // index 0 and tier 12 uses index 7.
    int t = static_cast<int>(std::clamp<int64_t>(tier, 1, 8));
    return sheet_cell_texture(ITEM_FRAME_SHEET, ITEM_FRAME_REGIONS[static_cast<size_t>(t - 1)]);
}

TextureRef ItemFrameAtlas::texture_for_quality(const Value& quality, int fallback_tier) {
    return texture_for_tier(item_frame_tier_for_quality(quality, fallback_tier));
}

void ItemFrameAtlas::apply_to_button(TextureButton* button, int64_t tier) {
    if (!button) return;
    TextureRef t = texture_for_tier(tier);
    // All four states share one frame, so the button keeps its picture when pressed, hovered or
    // disabled.
    button->texture_normal = button->texture_pressed = button->texture_hover =
        button->texture_disabled = t;
    button->ignore_texture_size = true;
    button->stretch_mode = StretchMode::Scale;
}

TextureRef DustyItemAtlas::texture(int64_t tier) {
    // Subtracting 1 relies on dusty_item_tier returning a tier that counts from 1 and stays within
    // the region table.
    return sheet_cell_texture(DUSTY_ITEMS_SHEET,
                              DUSTY_ITEM_REGIONS[static_cast<size_t>(dusty_item_tier(tier) - 1)]);
}

TextureRef ItemBadgeAtlas::texture(int kind) {
    if (kind < 0 || kind > 2) return nullptr;
    IconRegion r = ITEM_BADGE_REGIONS[static_cast<size_t>(kind)];
    // Kinds 0 and 1 use the bare cell; kind 2 goes on to a second cache entry for its padded
    // version.
    if (kind != 2) return sheet_cell_texture(ITEM_BADGE_SHEET, r);
    // The material badge is one pixel narrower: drawn one pixel right in a 21 wide cell.
    std::string key = region_key(ITEM_BADGE_SHEET, r) + "+pad";
    auto& cache = cell_cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    TextureRef cell = sheet_cell_texture(ITEM_BADGE_SHEET, r);
    if (!cell) return nullptr;
    TextureRef made = padded_cell(cell, 21, r.h, 1, 0, key);
    cache[key] = made;
    return made;
}

TextureRect* ItemBadgeAtlas::add_to(Control* parent, const Dict& item, Vector2 frame_size) {
    int kind = item_badge_kind(item);
    if (!parent || kind < 0) return nullptr;
    auto badge = std::make_unique<TextureRect>();
    badge->set_name(ITEM_BADGE_NAMES[static_cast<size_t>(kind)]);
    // The texture may be null when the sheet cannot be loaded; the badge is added all the same,
    // with its name, size and label.
    badge->set_texture(texture(kind));
    // The material badge takes its padded width of 21 and not its region's width, so that this
    // size and the position derived from it match the picture from texture(). Keep the two in
    // step.
    Vector2 size{kind == 2 ? 21.0f : static_cast<float>(ITEM_BADGE_REGIONS[kind].w), 32.0f};
    badge->set_size(size);
    badge->set_position(item_badge_position(frame_size.x, size.x));
    badge->mouse_filter = MouseFilter::Ignore;
    badge->set_z_index(90);
    badge->set_meta("true_tier_label", ITEM_BADGE_LABELS[static_cast<size_t>(kind)]);
    return parent->add_child(std::move(badge));
}

TextureRef RefinementStarAtlas::texture(int64_t star) {
    int tier = refinement_star_tier(star);
    IconRegion r = REFINEMENT_STAR_REGIONS[static_cast<size_t>(tier)];
    std::string key = region_key(REFINEMENT_STAR_SHEET, r) + "+margin";
    auto& cache = cell_cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    TextureRef cell = sheet_cell_texture(REFINEMENT_STAR_SHEET, r);
    if (!cell) return nullptr;
    // Adds 3 clear pixels left and right and 5 above and below, so a 40 x 40 star becomes 46 x 50.
    // The margin gives the edge colour fix room to spread outward; without it a star touching its
    // cell border would have no clear pixels there.
    TextureRef made = padded_cell(cell, r.w + 6, r.h + 10, 3, 5, key, true);
    cache[key] = made;
    return made;
}

Control* RefinementStarAtlas::add_to(Control* parent, int64_t star, Vector2 position,
                                     float extent) {
    if (!parent) return nullptr;
    auto row = std::make_unique<Control>("RefinementStars");
    row->set_position(position);
    row->mouse_filter = MouseFilter::Ignore;
    row->tooltip_text = refinement_star_tooltip(star);
    int count = refinement_star_icon_count(star);
    // One texture serves the whole row, and it is not requested when there are no stars to show.
    TextureRef t = count > 0 ? texture(star) : nullptr;
    for (int i = 0; i < count; ++i) {
        auto icon = std::make_unique<TextureRect>();
        icon->set_name("Star" + std::to_string(i));
        icon->set_texture(t);
        icon->ignore_texture_size = true;
        icon->stretch_mode = StretchMode::KeepAspectCentered;
        icon->mouse_filter = MouseFilter::Ignore;
        icon->set_position({i * extent, 0});
        icon->set_size({extent, extent});
        row->add_child(std::move(icon));
    }
    // Three stars at extent 30 make a row 90 wide and 30 high. With a count of 0 the row is still
    // added, with zero width, and returned.
    row->set_size({count * extent, extent});
    return parent->add_child(std::move(row));
}

TextureRef FormationStoneAtlas::texture(int64_t index) {
    PaddedRegion p = formation_stone_cell(index);
    std::string key = region_key(FORMATION_STONE_SHEET, p.region) + "+square";
    auto& cache = cell_cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    TextureRef cell = sheet_cell_texture(FORMATION_STONE_SHEET, p.region);
    if (!cell) return nullptr;
    // The total padding sets the final size and the part before sets the offset; the remainder
    // falls on the right and bottom. A total of 5 with 2 before leaves 3 after, so an odd
    // difference needs no special case.
    TextureRef made = padded_cell(cell, p.region.w + p.pad_total_x, p.region.h + p.pad_total_y,
                                  p.pad_before_x, p.pad_before_y, key);
    cache[key] = made;
    return made;
}

void character_detail_apply_text_gradient(Label* label, const std::array<Color, 5>& colors) {
    if (!label) return;
    Color c[5] = {colors[0], colors[1], colors[2], colors[3], colors[4]};
    CanvasEffects fx;
    // Starts from the label's present effects, so setting the gradient does not drop the others.
    if (const CanvasEffects* old = canvas_effects(label)) fx = *old;
    fx.gradient = five_band_gradient(c);
    // The height is read once, at this call: size the label first, and call again after resizing
    // it. A label with no height yet gets 1, which keeps the value above zero.
    fx.gradient_height = std::max(1.0f, label->get_size().y);
    set_canvas_effects(label, fx);
    label->add_theme_color_override("font_color", Color(1, 1, 1, 1));
    label->add_theme_constant_override("outline_size", 0);
    label->add_theme_constant_override("shadow_outline_size", 0);
    label->add_theme_constant_override("shadow_offset_x", 0);
    label->add_theme_constant_override("shadow_offset_y", 0);
}

// ---------------------------------------------------------------- cleaned icons

CleanItemIconCache::CleanItemIconCache(platform::FileSystem& fs)
    : fs_(fs), folder_(platform::user_path(CLEAN_ITEM_ICON_FOLDER)) {}

CleanItemIconCache::~CleanItemIconCache() {
    // Queued jobs capture this and use fs_, so they must be done before any member is destroyed.
    finish_writes();  // every file asked for is written
}

void CleanItemIconCache::finish_writes() {
    if (writer_) writer_->finish();
}

void CleanItemIconCache::write(Image cleaned, const std::string& path) {
    // A failed write only costs a rebuild next run. The user folder is not the cache's to
    // make: one removed while the game runs stays gone, so the save
    // reports it instead of writing into a folder the icons brought back.
    const std::string user = platform::user_dir();
    // The check covers folders inside the user folder; one set elsewhere through set_folder skips
    // it and may be created below.
    if (folder_.starts_with(user + "/") && !fs_.is_folder(user)) return;
    if (fs_.make_folder(folder_) != 0) return;
    // The job owns its pixels and path, so it can run after write() has returned.
    auto job = [this, cleaned = std::move(cleaned), path] {
        const std::string staging = path + ".tmp";
        // The final name appears through the replace, after the whole PNG has been written. If the
        // replace fails, the staging file is removed and the final path is left to a later run.
        if (image_write_png(cleaned, staging) && fs_.replace_file(staging, path) != 0)
            fs_.remove_file(staging);
    };
    if (!write_later_) return job();
    // The files to write, taken in order by one thread.
    if (!writer_) writer_ = std::make_unique<platform::JobQueue>(1);
    writer_->add(std::move(job));
}

void CleanItemIconCache::hold_source(const std::string& key, const std::string& digest,
                                     const TextureRef& sheet) {
    sources_[key] = Source{digest, sheet};
    SceneTree* tree = SceneTree::current();
    // Several sheets held in one frame share a single release. Without a current tree nothing is
    // scheduled, and the sheets stay until release_sources() is called or a later hold schedules a
    // release.
    if (release_scheduled_ || !tree) return;
    release_scheduled_ = true;
    std::weak_ptr<bool> alive = alive_;
    tree->call_deferred([this, alive] {
        // The weak pointer expires with the cache, so a release that runs after its destruction
        // returns before touching any member.
        if (alive.expired()) return;
        release_scheduled_ = false;
        release_sources();
    });
}

TextureRef CleanItemIconCache::texture(const TextureRef& sheet, Rect2i rect, bool remove_edges,
                                       const Cleaner& clean) {
    if (!sheet) return nullptr;
    // Unnamed sheets are told apart by texture id. The digest is computed once per source key, so
    // a sheet's name must stand for the same pixels for as long as the cache lives.
    std::string source_key =
        sheet->name().empty() ? "instance:" + std::to_string(sheet->id()) : sheet->name();
    auto dig = digests_.find(source_key);
    if (dig == digests_.end()) {
        const Image& image = sheet->image();
        if (image.empty()) return nullptr;
        std::string bytes(reinterpret_cast<const char*>(image.pixels.data()), image.pixels.size());
        dig = digests_.emplace(source_key, platform::sha256_hex(bytes)).first;
        hold_source(source_key, dig->second, sheet);
    }
    // The digest is part of the key and so of the file name: changed art looks for a new file and
    // never picks up an icon cleaned from the old pixels.
    std::string key =
        clean_item_icon_key(dig->second, rect.x, rect.y, rect.w, rect.h, remove_edges);
    if (auto it = made_.find(key); it != made_.end()) return it->second;

    std::string path = folder_ + "/" + key + ".png";
    Image cleaned;
    // An unreadable file leaves the image empty and falls through to the same rebuild as a missing
    // one.
    if (fs_.exists(path)) cleaned = image_decode_file(path);
    if (cleaned.empty()) {
        // Digests outlive the held sheets, so a later cell of a known sheet can arrive after the
        // release and has to hold its sheet again.
        if (!sources_.count(source_key)) {
            if (sheet->image().empty()) return nullptr;
            hold_source(source_key, dig->second, sheet);
        }
        // Tested this late so that a caller without a cleaner still gets cells found in memory or
        // on disk.
        if (!clean) return nullptr;
        cleaned = clean(sources_.at(source_key).sheet->image(), rect, remove_edges);
        if (cleaned.empty()) return nullptr;
        // write() takes its own copy, since the pixels are still needed for the texture below. Its
        // failure does not affect the returned icon.
        write(cleaned, path);
        // Counts cells that were really cleaned; those loaded from disk do not raise it.
        ++builds_;
    }
    TextureRef made = Texture::create(std::move(cleaned), key);
    made_[key] = made;
    return made;
}

}  // namespace veltmar::ui
