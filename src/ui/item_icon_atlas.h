#pragma once

// Item icons cut out of their sheets and cached for the run: dusty items, item frames,
// badges, refinement stars, formation stone bundles; and the cleaned-icon cache that keeps
// cleaned cells on disk in the user folder.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/render/texture.h"
#include "engine/widgets.h"
#include "platform/file_system.h"
#include "platform/job_queue.h"
#include "ui/item_icon_catalog.h"

namespace veltmar::ui {

// A cell of a packaged sheet (cached by sheet and region); null when the sheet is missing.
TextureRef sheet_cell_texture(const std::string& sheet, IconRegion region);

struct ItemFrameAtlas {
    static TextureRef texture_for_tier(int64_t tier);
    static TextureRef texture_for_quality(const Value& quality, int fallback_tier = 1);
    static void apply_to_button(TextureButton* button, int64_t tier);
};

struct DustyItemAtlas {
    static TextureRef texture(int64_t tier);
};

struct ItemBadgeAtlas {
    static TextureRef texture(int kind);
    // Adds the badge of the item's kind to `parent`; null when it has none.
    static TextureRect* add_to(Control* parent, const Dict& item, Vector2 frame_size);
};

struct RefinementStarAtlas {
    static TextureRef texture(int64_t star);
    static Control* add_to(Control* parent, int64_t star, Vector2 position, float extent = 30.0f);
};

// Facility materials and pills: the cell of the facility icon layout, padded by its margin.
struct FacilityIconAtlas {
    static TextureRef texture(std::string_view category, int64_t tier);
    // Falls back to the "pill" material icon of the tier when the 64-icon sheet is missing.
    static TextureRef pill_texture(int64_t kind, int64_t tier);
    static TextureRef for_item(const Dict& item);
};

struct FormationStoneAtlas {
    static TextureRef texture(int64_t index);
};

// Equipment names tinted by the five colours of their tier, band by band down the label.
void character_detail_apply_text_gradient(Label* label, const std::array<Color, 5>& colors);

// Cleaned cells of item sheets, kept on disk so the cleaning runs once per cell and art
// version. Files go through a staging name and a replace, so a crash never leaves a torn
// file behind; a file that no longer loads is made again.
class CleanItemIconCache {
  public:
    using Cleaner = std::function<Image(const Image& source, Rect2i rect, bool remove_edges)>;

    explicit CleanItemIconCache(platform::FileSystem& fs = platform::real_file_system());
    ~CleanItemIconCache();
    CleanItemIconCache(const CleanItemIconCache&) = delete;
    CleanItemIconCache& operator=(const CleanItemIconCache&) = delete;

    // The folder files go to (by default the user folder's clean_item_icons_v1).
    void set_folder(std::string folder) { folder_ = std::move(folder); }
    const std::string& folder() const { return folder_; }

    TextureRef texture(const TextureRef& sheet, Rect2i rect, bool remove_edges,
                       const Cleaner& clean);
    // Lets go of the sheets held for cleaning; held ones go by themselves at the end of the
    // frame that first held them.
    void release_sources() { sources_.clear(); }
    // While on, a cleaned cell's file is written by a thread of the cache's own, in the order
    // made, and texture() returns without waiting on the PNG's encoding (1-3 ms a cell, which
    // a screen building icons would pay in its frame). Off (the default), before it returns.
    void write_later(bool later) { write_later_ = later; }
    // Waits for the files still to be written.
    void finish_writes();
    int build_count() const { return builds_; }
    size_t held_sources() const { return sources_.size(); }

  private:
    void write(Image cleaned, const std::string& path);

    // The sheet's texture, not a copy of its pixels: a sheet held as a source costs nothing
    // beside the one the texture keeps.
    struct Source {
        std::string digest;
        TextureRef sheet;
    };
    void hold_source(const std::string& key, const std::string& digest, const TextureRef& sheet);
    platform::FileSystem& fs_;
    std::string folder_;
    std::map<std::string, Source> sources_;       // by source key
    std::map<std::string, std::string> digests_;  // source key -> digest
    std::map<std::string, TextureRef> made_;      // by cell key
    int builds_ = 0;
    // Outlived by the frame-end release it schedules (one at a time).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool release_scheduled_ = false;
    bool write_later_ = false;
    std::unique_ptr<platform::JobQueue> writer_;
};

}  // namespace veltmar::ui
