#pragma once

// Where each item icon sits on its sheet, and the lookups by tier, quality and item record
// that pick the cell; the realm badge text styles and the equipment name gradients.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::ui {

struct IconRegion {
    int x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const IconRegion&) const = default;
};

inline constexpr const char* DUSTY_ITEMS_SHEET = "美术素材/UI控件/坊市/蒙尘物品.png";
inline constexpr std::array<IconRegion, 8> DUSTY_ITEM_REGIONS = {{{61, 98, 365, 322},
                                                                  {480, 67, 348, 361},
                                                                  {888, 92, 400, 337},
                                                                  {1349, 63, 369, 363},
                                                                  {55, 467, 381, 349},
                                                                  {465, 476, 395, 340},
                                                                  {884, 450, 397, 371},
                                                                  {1309, 439, 404, 378}}};

inline constexpr const char* FACILITY_MATERIAL_FOLDER = "美术素材/UI控件/洞天世界/";
inline constexpr const char* FACILITY_PILL_SHEET =
    "美术素材/UI控件/丹鼎阁/丹药全品类64图标_8x8.png";

inline constexpr const char* FORMATION_STONE_SHEET = "美术素材/UI控件/资源图标/阵法石资源组.png";
inline constexpr std::array<IconRegion, 5> FORMATION_STONE_REGIONS = {{{38, 59, 179, 138},
                                                                       {288, 50, 192, 155},
                                                                       {542, 28, 195, 199},
                                                                       {786, 26, 187, 203},
                                                                       {1051, 15, 202, 225}}};
inline constexpr float FORMATION_STONE_FILL = 0.84f;

inline constexpr const char* ITEM_BADGE_SHEET = "美术素材/UI控件/搜刮页/物品标签.png";
inline constexpr std::array<IconRegion, 3> ITEM_BADGE_REGIONS = {
    {{0, 0, 21, 32}, {29, 0, 21, 32}, {58, 0, 20, 32}}};
inline constexpr std::array<const char*, 3> ITEM_BADGE_NAMES = {"TrueRedBadge", "TrueRainbowBadge",
                                                                "MaterialBadge"};
inline constexpr std::array<const char*, 3> ITEM_BADGE_LABELS = {"真红", "真彩", "材料"};

inline constexpr const char* ITEM_FRAME_SHEET = "美术素材/UI控件/宝库/物品框/物品等级框.png";
inline constexpr int ITEM_FRAME_CELL = 204;
inline constexpr std::array<IconRegion, 8> ITEM_FRAME_REGIONS = {{{0, 0, 204, 204},
                                                                  {238, 0, 204, 204},
                                                                  {0, 226, 204, 204},
                                                                  {238, 226, 204, 204},
                                                                  {0, 452, 204, 204},
                                                                  {238, 452, 204, 204},
                                                                  {0, 678, 204, 204},
                                                                  {238, 678, 204, 204}}};
inline constexpr const char* EQUIPMENT_LOCK_TEXTURE = "美术素材/UI控件/宝库/物品框/装备锁.png";
inline constexpr const char* LOCKED_FRAME_TEXTURE = "美术素材/UI控件/宝库/物品框/未解锁物品框.png";

inline constexpr const char* REFINEMENT_STAR_SHEET = "美术素材/UI控件/淬灵阁/星星等级.png";
inline constexpr std::array<IconRegion, 8> REFINEMENT_STAR_REGIONS = {{{0, 0, 89, 86},
                                                                       {156, 0, 90, 86},
                                                                       {312, 0, 90, 86},
                                                                       {469, 0, 90, 86},
                                                                       {0, 142, 89, 87},
                                                                       {156, 142, 90, 87},
                                                                       {312, 142, 90, 87},
                                                                       {469, 142, 90, 87}}};

inline constexpr const char* CLEAN_ITEM_ICON_FOLDER = "clean_item_icons_v1";

int dusty_item_tier(int64_t tier);  // clamped 1..8
// Categories "crystal", "sand" (tiers 1..6), "herb", "pill" (1..8); "" for anything else.
std::string facility_material_sheet(std::string_view category);
bool facility_material_tier_valid(std::string_view category, int64_t tier);
// "crystal:1" and "pill64:0:1": the keys of the facility icon layout.
std::string facility_material_layout_key(std::string_view category, int64_t tier);
std::string facility_pill_layout_key(int64_t kind, int64_t tier);
bool facility_pill_valid(int64_t kind, int64_t tier);

// One cell of the facility icon layout (assets/data/facility_icon_layout.json): the region
// cut from the sheet and the margin drawn around it, always centred — crystal, herb and pill
// cells are padded to a 443.5 square, sand cells by a quarter of their size, "pill64"
// cells not at all. `found` is false for a key the layout does not hold.
struct FacilityIconEntry {
    Rect2 region;
    Rect2 margin;
    bool found = false;
};
FacilityIconEntry facility_icon_entry(std::string_view key);
inline constexpr const char* FACILITY_PILL64_SHEET =
    "美术素材/UI控件/丹鼎阁/丹药全品类64图标_8x8.png";

// What `for_item` resolves an item record to: a pill (kind, tier), a material (category,
// tier), or nothing.
struct FacilityIconRef {
    enum class Kind { None, Pill, Material } kind = Kind::None;
    std::string category;
    int64_t pill_kind = 0;
    int64_t tier = 1;
};
FacilityIconRef facility_icon_for_item(const Dict& item);

// The padded cell of a formation stone bundle: the region, and the padding put before it
// and the extent added, per axis.
struct PaddedRegion {
    IconRegion region;
    int side = 0;
    int pad_before_x = 0, pad_before_y = 0;
    int pad_total_x = 0, pad_total_y = 0;
};
PaddedRegion formation_stone_cell(int64_t index);  // index clamped 1..5

// -1 none, 0 true red, 1 true rainbow, 2 material.
int item_badge_kind(const Dict& item);
// Where a badge sits on a frame of `frame_width`.
Vector2 item_badge_position(float frame_width, float badge_width);

// Item frames: a number is the tier, a quality word (English or the market's tier names,
// trimmed, lower-cased) its tier, anything else the fallback; always 1..8.
int item_frame_tier_for_quality(const Value& quality, int fallback_tier = 1);
// The tier of an exact quality word, without trimming or case folding; 0 when unknown.
int quality_word_tier_exact(std::string_view word);

// Refinement stars: the art tier of a star level and how many icons a row shows.
int refinement_star_tier(int64_t star);
int refinement_star_icon_count(int64_t star);
std::string refinement_star_tooltip(int64_t star);

// Role equipment art by kind, major tier and family.
std::string role_equipment_icon_path(std::string_view kind, int64_t major_tier, int64_t family);
// The role equipment art of an item: kind from `explicit_kind`, else the item's `kind`, else
// its `category` (a kind without a name list gives ""); major tier from `major_tier`, else
// `tier` + 1; the family the item's own, unless its name matches a family's names.
std::string role_equipment_icon_path_for_item(const Dict& item,
                                              std::string_view explicit_kind = {});

// Realm badge text styles: {font_color, outline_color, outline_size}.
struct BadgeTextStyle {
    std::string font_color;
    std::string outline_color;  // "" transparent
    int outline_size = 0;
};
BadgeTextStyle realm_badge_text_style(int64_t badge_index);
BadgeTextStyle ranking_badge_text_style(int64_t badge_index);

// Five colours of the equipment name gradient of a tier level (clamped 0..7).
std::array<Color, 5> character_detail_equipment_gradient_colors(int64_t tier_level_index);

// The file name of a cleaned cell: digest, rectangle and edge flag.
std::string clean_item_icon_key(std::string_view digest_hex, int x, int y, int w, int h,
                                bool remove_edges);

}  // namespace veltmar::ui
