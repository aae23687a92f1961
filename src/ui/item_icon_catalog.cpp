/*
 * Turns item records, tiers and quality words into the cell, file path, badge or colours used to
 * draw them. For facility items the path has three steps: a record is resolved to a pill or
 * material reference, a layout key is built from its kind or category and tier, and that key is
 * looked up in the packaged layout table for a region and margin. Equipment goes straight from
 * record to file path. Nothing here keeps state between calls beyond constant tables. Many lookups
 * clamp their index into range, while the facility ones offer separate validity checks instead.
 */
#include "ui/item_icon_catalog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <cctype>
#include <cstdlib>

#include "people/equipment_name_catalog.h"
#include "people/equipment_rules.h"
#include "platform/packaged_data.h"

namespace veltmar::ui {

namespace {

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) {
    return std::clamp(v, lo, hi);
}

// Only A to Z are folded, so the bytes of UTF-8 Chinese words pass through the folding unchanged.
// The casts to unsigned char matter because isspace is undefined for negative char values.
std::string trim_lower(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    std::string out(text.substr(a, b - a));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool starts_with(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// Empty parts are kept: "a__b" gives three parts, and an empty string gives one empty part.
// Callers that test the number of parts depend on this.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Running one step past the last character emits the final part without extra code after the
    // loop. The end test has to come first in the condition, so that s[i] is not read there.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            parts.emplace_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The whole string must be a number: "3" is accepted, "3a" and "" are refused, and `out` is left
// untouched on refusal. strtoll itself allows leading blanks and a sign.
bool parse_int(const std::string& s, int64_t& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (!end || *end != '\0') return false;
    out = v;
    return true;
}

Color hex(std::string_view h) {
    return Color::from_html(std::string(h).c_str());
}

}  // namespace

int dusty_item_tier(int64_t tier) {
    return static_cast<int>(clamp64(tier, 1, 8));
}

FacilityIconEntry facility_icon_entry(std::string_view key) {
    constexpr float SQUARE = 443.5f;
    FacilityIconEntry entry;
    Array r = platform::packaged_data_table("data/facility_icon_layout.json")
                  .as_dict()
                  .get_dict("regions")
                  .get_array(key);
    // A layout entry is exactly four numbers: x, y, width, height. Any other length leaves `found`
    // false and both rectangles at their defaults.
    if (r.size() != 4) return entry;
    entry.region = Rect2(static_cast<float>(r.get_float(0)), static_cast<float>(r.get_float(1)),
                         static_cast<float>(r.get_float(2)), static_cast<float>(r.get_float(3)));
    entry.found = true;
    Vector2 size = entry.region.size;
    // `added` is the total extra width and height, both sides together. The colon in the prefixes
    // keeps "pill64:" keys apart from "pill:" keys, which fall through to the square case.
    Vector2 added;
    if (key.starts_with("pill64:"))
        added = {0, 0};
    else if (key.starts_with("sand:"))
        added = size * 0.25f;
    else
        added = {SQUARE - size.x, SQUARE - size.y};
    // The margin's position is half of its size, which centres the region. A 400 by 300 region
    // under "crystal:1" gets 43.5 by 143.5 added, starting 21.75 and 71.75 in.
    entry.margin = Rect2(added * 0.5f, added);
    return entry;
}

std::string facility_material_sheet(std::string_view category) {
    std::string folder = FACILITY_MATERIAL_FOLDER;
    if (category == "crystal") return folder + "界晶图集.png";
    if (category == "sand") return folder + "灵砂图集.png";
    if (category == "herb") return folder + "药材图集.png";
    if (category == "pill") return folder + "丹药八阶图集.png";
    return {};
}

// Nothing is clamped here, so an out-of-range tier or an unknown category is refused rather than
// moved to the nearest cell.
bool facility_material_tier_valid(std::string_view category, int64_t tier) {
    if (category == "crystal" || category == "sand") return tier >= 1 && tier <= 6;
    if (category == "herb" || category == "pill") return tier >= 1 && tier <= 8;
    return false;
}

std::string facility_material_layout_key(std::string_view category, int64_t tier) {
    return std::string(category) + ":" + std::to_string(tier);
}

std::string facility_pill_layout_key(int64_t kind, int64_t tier) {
    return "pill64:" + std::to_string(kind) + ":" + std::to_string(tier);
}

// Kinds count from 0 but tiers count from 1; together they address the 64 cells of an 8 by 8
// sheet.
bool facility_pill_valid(int64_t kind, int64_t tier) {
    return kind >= 0 && kind <= 7 && tier >= 1 && tier <= 8;
}

// The sources are tried in a fixed order: the pill category, then an explicit material field, then
// the shape of the id. The tier is copied as found, without a range check, so facility_pill_valid
// or facility_material_tier_valid is still needed to know that a cell exists.
FacilityIconRef facility_icon_for_item(const Dict& item) {
    FacilityIconRef ref;
    if (item.get_string("category") == "facility_pill") {
        ref.kind = FacilityIconRef::Kind::Pill;
        ref.pill_kind = item.get_int("pill_kind", 0);
        ref.tier = item.get_int("tier", 1);
        return ref;
    }
    std::string material = item.get_string("facility_material");
    if (!material.empty()) {
        ref.kind = FacilityIconRef::Kind::Material;
        ref.category = material;
        ref.tier = item.get_int("material_tier", 1);
        return ref;
    }
    std::string id = item.get_string("definition_id");
    if (id.empty()) id = item.get_string("id");
    auto parts = split(id, '_');
    int64_t tier = 0;
    // The id must have exactly three parts: "facility_sand_3" becomes material "sand" at tier 3.
    // With a non-numeric last part or an extra underscore the reference stays None.
    if (parts.size() == 3 && parts[0] == "facility" && parse_int(parts[2], tier)) {
        ref.kind = FacilityIconRef::Kind::Material;
        ref.category = parts[1];
        ref.tier = tier;
    }
    return ref;
}

// The cell is a square in which the longer side of the region fills the FORMATION_STONE_FILL
// share. Index 1 is 179 by 138: 179 / 0.84 rounds to 213, so 34 and 75 are added in total.
PaddedRegion formation_stone_cell(int64_t index) {
    PaddedRegion out;
    out.region = FORMATION_STONE_REGIONS[static_cast<size_t>(clamp64(index, 1, 5) - 1)];
    int longer = std::max(out.region.w, out.region.h);
    out.side = static_cast<int>(std::lround(longer / FORMATION_STONE_FILL));
    out.pad_total_x = out.side - out.region.w;
    out.pad_total_y = out.side - out.region.h;
    // Integer halves put the odd pixel after the region: of 75 added rows, 37 go before it and 38
    // after.
    out.pad_before_x = out.pad_total_x / 2;
    out.pad_before_y = out.pad_total_y / 2;
    return out;
}

// The order of the tests is the priority. A facility pill gets no badge even when it is marked top
// tier, and a top-tier item shows its red or rainbow badge even when it is also a material.
int item_badge_kind(const Dict& item) {
    std::string category = item.get_string("category");
    if (category == "facility_pill") return -1;
    if (item.get_bool("top_tier")) return item.get_string("quality") == "rainbow" ? 1 : 0;
    std::string id = item.get_string("definition_id");
    if (id.empty()) id = item.get_string("id");
    // One sign is enough to count as a material: the material field, an id prefix, a category or
    // the explicit flag. Records may carry only some of these, so a new kind of material needs at
    // least one of them.
    bool material =
        !item.get_string("facility_material").empty() || starts_with(id, "facility_") ||
        starts_with(id, "inventory_material_") || starts_with(id, "spirit_product_material_") ||
        category == "inventory_material" || category == "spirit_product_material" ||
        category == "facility_herb" || category == "material" || item.get_bool("is_material");
    return material ? 2 : -1;
}

// The badge sits one unit in from the top right corner: on a 204 wide frame a 21 wide badge starts
// at x 182.
Vector2 item_badge_position(float frame_width, float badge_width) {
    return {frame_width - badge_width - 1.0f, 1.0f};
}

int quality_word_tier_exact(std::string_view word) {
    static const std::pair<std::string_view, int> table[] = {
        {"gray", 1},   {"grey", 1}, {"white", 2},   {"green", 3}, {"blue", 4}, {"purple", 5},
        {"orange", 6}, {"red", 7},  {"rainbow", 8}, {"残品", 1},  {"凡品", 2}, {"良品", 3},
        {"上品", 4},   {"珍品", 5}, {"灵品", 6},    {"仙品", 7},  {"道品", 8}};
    for (const auto& [w, t] : table)
        if (w == word) return t;
    // Tiers start at 1, which leaves 0 free to mean an unknown word.
    return 0;
}

// An unknown word or a value of another type keeps the fallback. The final clamp covers the
// fallback too, so the result can index an eight-entry frame table after subtracting 1. " Purple "
// gives 5, and the number 12 gives 8.
int item_frame_tier_for_quality(const Value& quality, int fallback_tier) {
    int64_t tier = fallback_tier;
    if (quality.is_number()) {
        tier = quality.as_int();
    } else if (quality.is_string()) {
        int t = quality_word_tier_exact(trim_lower(quality.str()));
        if (t > 0) tier = t;
    }
    return static_cast<int>(clamp64(tier, 1, 8));
}

// Zero-based, five stars to a step: stars 1 to 5 give 0, star 6 gives 1 and star 40 gives 7. Star
// 0 also gives 0, because the division truncates toward zero.
int refinement_star_tier(int64_t star) {
    return static_cast<int>(clamp64((star - 1) / 5, 0, 7));
}

// The row fills up again within each step of five: star 5 shows five icons, star 6 shows one and
// star 7 two. Above 40 it stays at five.
int refinement_star_icon_count(int64_t star) {
    if (star <= 0) return 0;
    return static_cast<int>((clamp64(star, 1, 40) - 1) % 5 + 1);
}

std::string refinement_star_tooltip(int64_t star) {
    return "淬灵" + std::to_string(star) + "星";
}

// The file name counts both numbers from 1, while `family` comes in as 0 or 1: major tier 3 of
// family 0 ends in "3-1.png". The casts to int are required because %d does not match an int64_t.
std::string role_equipment_icon_path(std::string_view kind, int64_t major_tier, int64_t family) {
    if (kind.empty()) return {};
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s/%s/%d-%d.png", "assets/generated/role_equipment_named",
                  std::string(kind).c_str(), static_cast<int>(clamp64(major_tier, 1, 8)),
                  static_cast<int>(clamp64(family, 0, 1) + 1));
    return buf;
}

std::string role_equipment_icon_path_for_item(const Dict& item, std::string_view explicit_kind) {
    std::string kind(explicit_kind);
    if (kind.empty()) kind = item.get_string("kind");
    if (kind.empty()) kind = item.get_string("category");
    if (!people::equipment_kind_has_names(kind)) return {};
    // `major_tier` counts from 1 and `tier` from 0, so a record with only `tier` 2 has major tier
    // 3.
    int64_t major = item.has("major_tier") ? item.get_int("major_tier") : item.get_int("tier") + 1;
    major = clamp64(major, 1, 8);
    // The family is worked out on a copy that carries the resolved kind, so an explicit kind or
    // one taken from `category` counts there as well, and the caller's record keeps its own.
    Dict with_kind = item.duplicate();
    with_kind.set("kind", kind);
    int64_t family = clamp64(people::personal_item_family(with_kind), 0, 1);
    std::string name = item.get_string("name");
    // A matching name overrides the computed family. Family 0 is tried first and wins if both
    // match. The name lookup is given the zero-based tier, hence major - 1.
    for (int f = 0; f <= 1; ++f) {
        if (!name.empty() &&
            people::equipment_name_matches(name, kind, static_cast<int>(major - 1), f)) {
            family = f;
            break;
        }
    }
    return role_equipment_icon_path(kind, major, family);
}

BadgeTextStyle realm_badge_text_style(int64_t badge_index) {
    if (badge_index == 6 || badge_index == 8) return {"#fff8df", "#24150c", 6};
    if (badge_index == 2) return {"#2b1b0f", "", 0};
    return {"#fff8df", "", 0};
}

// Takes the font colour from the realm style but replaces the outline for every index: light
// around the dark text of index 2, dark around the light text of the others.
BadgeTextStyle ranking_badge_text_style(int64_t badge_index) {
    BadgeTextStyle s = realm_badge_text_style(badge_index);
    s.outline_color = badge_index == 2 ? "#fff8df" : "#24150c";
    s.outline_size = 4;
    return s;
}

std::array<Color, 5> character_detail_equipment_gradient_colors(int64_t tier_level_index) {
    // A palette holds one colour, two ends of a blend, or five explicit stops. The last branch
    // below reads five entries, so a palette of three or four would be read past its end.
    static const std::vector<std::vector<std::string_view>> palettes = {
        {"#d1d1d1"},
        {"#fffaf1"},
        {"#43ea80", "#38f8d4"},
        {"#46aef7", "#1dd5e6"},
        {"#f772d1", "#c872f2"},
        {"#f7cb6b", "#fba980"},
        {"#ff3521", "#b6325f"},
        {"#e9a5a5", "#b8c1c0", "#65c0e0", "#aea2db", "#81c1d9"}};
    const auto& p = palettes[static_cast<size_t>(clamp64(tier_level_index, 0, 7))];
    std::array<Color, 5> out;
    for (int i = 0; i < 5; ++i) {
        if (p.size() == 1)
            out[i] = hex(p[0]);
        else if (p.size() == 2)
            out[i] = hex(p[0]).lerp(hex(p[1]), i / 4.0f);
        else
            out[i] = hex(p[static_cast<size_t>(i)]);
    }
    return out;
}

// Every input is part of the name, so another rectangle or edge setting of the same sheet gets a
// name of its own: digest "ab" with 0, 0, 21, 32 and edge removal gives "ab_0_0_21_32_1".
std::string clean_item_icon_key(std::string_view digest_hex, int x, int y, int w, int h,
                                bool remove_edges) {
    return std::string(digest_hex) + "_" + std::to_string(x) + "_" + std::to_string(y) + "_" +
           std::to_string(w) + "_" + std::to_string(h) + "_" + (remove_edges ? "1" : "0");
}

}  // namespace veltmar::ui
