/*
 * Turns reward bundles and screen kinds into plain data for the result screen: cell records, rich
 * text, grid positions, colours and timings. No function keeps state between calls. The main path
 * is settlement_reward_entries, which builds one record per resource, credential and item, names
 * their frames and sorts them by settlement_reward_quality_rank. Later helpers such as
 * settlement_entry_display_tier and reward_flight_key read the same fields (`quality`, `tier`,
 * `resource_key`, `name`), so a renamed field must change on both sides. An unknown resource key
 * gives an empty result, and an unknown kind falls through to a default.
 */
#include "ui/settlement_reward_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ui/item_icon_catalog.h"
#include "ui/promotion_seal_catalog.h"
#include "ui/resource_value_rules.h"

namespace veltmar::ui {

namespace {

struct ResourceRow {
    std::string_view key;
    std::string_view name;
    std::string_view icon;
    std::string_view quality;  // "" when the key has no item look
    int tier;
};

// Every key in SETTLEMENT_RESOURCE_KEYS needs a row here, or its cell is built without name, icon
// or frame. The credential is not among those keys: settlement_reward_entries adds it separately,
// takes only the icon from this row and gets the name from promotion_seal_name.
constexpr ResourceRow RESOURCE_ROWS[] = {
    {"funds", "灵石", "美术素材/UI控件/资源图标/灵石.png", "purple", 5},
    {"recruit_jade", "玄晶", "美术素材/UI控件/资源图标/玄晶.png", "orange", 6},
    {"aptitude_jade", "宗门令", "美术素材/UI控件/资源图标/宗门令.png", "orange", 6},
    {"formation_stone", "阵法石", "美术素材/UI控件/资源图标/阵法石.png", "purple", 5},
    {"sect_power", "宗门声望", "美术素材/UI控件/资源图标/声望.png", "purple", 5},
    {"martial_exp", "修行经验", "美术素材/UI控件/资源图标/修行经验.png", "green", 3},
    {"promotion_credential", "", "美术素材/UI控件/资源图标/晋升信物.png", "orange", 6},
};

const ResourceRow* row_of(std::string_view key) {
    for (const auto& r : RESOURCE_ROWS)
        if (r.key == key) return &r;
    return nullptr;
}

// A text field, or "" when absent or of another type.
std::string text_of(const Dict& d, std::string_view key) {
    return d.get_string(key);
}

bool is_texture_like(const Value& v) {
    // Ready frames arrive as non-empty texts (paths or frame references).
    return v.is_string() && !v.str().empty();
}

}  // namespace

std::string settlement_resource_name(std::string_view key) {
    const ResourceRow* r = row_of(key);
    return r ? std::string(r->name) : std::string();
}

std::string settlement_resource_icon_path(std::string_view key) {
    const ResourceRow* r = row_of(key);
    return r ? std::string(r->icon) : std::string();
}

Dict resource_item_definition(std::string_view key) {
    const ResourceRow* r = row_of(key);
    if (!r) return Dict();
    return Dict{{"quality", std::string(r->quality)}, {"tier", r->tier}};
}

std::string resource_item_quality(std::string_view key) {
    const ResourceRow* r = row_of(key);
    return r ? std::string(r->quality) : std::string();
}

std::string item_frame_reference(int tier) {
    return "item_frame:" + std::to_string(std::clamp(tier, 1, 8));
}

// Reads back what item_frame_reference writes. The whole rest must be a number: "item_frame:7"
// gives 7, while "item_frame:" and "item_frame:7x" give 0. A number out of range is clamped, so
// "item_frame:12" gives 8 and "item_frame:0" gives 1, which keeps 0 free to mean "no reference".
int item_frame_reference_tier(std::string_view reference) {
    constexpr std::string_view prefix = "item_frame:";
    if (reference.substr(0, prefix.size()) != prefix) return 0;
    std::string rest(reference.substr(prefix.size()));
    char* end = nullptr;
    long v = std::strtol(rest.c_str(), &end, 10);
    if (rest.empty() || *end != '\0') return 0;
    return std::clamp(static_cast<int>(v), 1, 8);
}

// A known quality word wins over the numbers: "gray" ranks 1 and "rainbow" 8, whatever the tier
// says. Otherwise `tier` counts, then `rarity`, and an entry with none of them ranks 0.
int settlement_reward_quality_rank(const Dict& entry) {
    std::string quality = entry.get_string("quality");
    for (size_t i = 0; i < QUALITY_RANK_WORDS.size(); ++i)
        if (quality == QUALITY_RANK_WORDS[i]) return static_cast<int>(i) + 1;
    int64_t tier = entry.has("tier") ? entry.get_int("tier") : entry.get_int("rarity", 0);
    return static_cast<int>(std::clamp<int64_t>(tier, 0, 8));
}

Array settlement_reward_entries(const Dict& bundle) {
    std::vector<Dict> built;
    for (std::string_view key : SETTLEMENT_RESOURCE_KEYS) {
        // A missing resource reads as 0, so absent, zero and negative amounts all leave no cell.
        int64_t amount = bundle.get_int(key, 0);
        if (amount <= 0) continue;
        Dict entry{{"resource_key", std::string(key)},
                   {"name", settlement_resource_name(key)},
                   {"icon", settlement_resource_icon_path(key)},
                   {"amount", amount},
                   {"amount_text", formatted_resource_value(amount)}};
        Dict definition = resource_item_definition(key);
        if (!definition.empty()) {
            int tier = static_cast<int>(definition.get_int("tier", 1));
            entry.set("quality", definition.get_string("quality"));
            entry.set("tier", tier);
            entry.set("frame", item_frame_reference(
                                   item_frame_tier_for_quality(definition.get("quality"), tier)));
        }
        built.push_back(entry);
    }
    std::string credential = bundle.get_string("promotion_credential");
    // This record carries neither quality nor tier, so it ranks 0. Resources rank by their quality
    // word and items have a tier of at least 1, so the credential cell ends up last.
    if (!credential.empty()) {
        built.push_back(Dict{{"name", promotion_seal_name(credential)},
                             {"icon", settlement_resource_icon_path("promotion_credential")},
                             {"amount", 1},
                             {"amount_text", "1"}});
    }
    for (const Value& v : bundle.get_array("items")) {
        if (!v.is_dict()) continue;
        Dict item = v.as_dict();
        std::string icon = text_of(item, "icon");
        if (icon.empty()) icon = text_of(item, "icon_path");
        // An item without an icon under either field gets no cell at all.
        if (icon.empty()) continue;
        std::string quality = text_of(item, "quality");
        // `rarity` stands in for a missing `tier`, and an item with neither counts as 5. The clamp
        // below then bounds the value for both the frame and the stored tier.
        int64_t raw_tier = item.has("tier")     ? item.get_int("tier", 5)
                           : item.has("rarity") ? item.get_int("rarity", 5)
                                                : 5;
        int tier = static_cast<int>(std::clamp<int64_t>(raw_tier, 1, 8));
        std::string frame;
        // A frame that comes with the item is kept as it is; next the quality word picks one, and
        // the bare tier is the last resort.
        if (is_texture_like(item.get("frame")))
            frame = item.get_string("frame");
        else if (!quality.empty())
            frame = item_frame_reference(item_frame_tier_for_quality(Value(quality), tier));
        else
            frame = item_frame_reference(tier);
        // `title` is read only when there is no `name` field; a present but empty name stays
        // empty.
        std::string name = item.has("name") ? text_of(item, "name") : text_of(item, "title");
        int64_t amount = item.get_int("amount", 1);
        built.push_back(Dict{{"name", name},
                             {"icon", icon},
                             {"frame", frame},
                             {"quality", quality},
                             {"tier", tier},
                             {"amount", amount},
                             {"amount_text", formatted_resource_value(amount)}});
    }
    std::vector<size_t> order(built.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indices while `built` stays still, since the comparison reads it. Funds (purple, 5),
    // recruit_jade (orange, 6) and martial_exp (green, 3) come out as recruit_jade, funds,
    // martial_exp.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return settlement_reward_quality_rank(built[a]) > settlement_reward_quality_rank(built[b]);
    });
    Array out;
    for (size_t i : order) out.push_back(built[i]);
    return out;
}

// Only the opening bracket is replaced, as no tag can start without it: "a[b]" becomes "a[lb]b]".
std::string escape_rich_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '[')
            out += "[lb]";
        else
            out += c;
    }
    return out;
}

// Scans left to right, taking the earliest match from the cursor and, at a shared start, the
// longest term. With the terms "A" and "AB", the text "ABC" highlights "AB" and leaves "C" plain.
// Terms are matched on the raw text and escaped only on output, so a term containing a bracket is
// still found.
std::string format_settlement_description(std::string_view text, const Array& highlights,
                                          std::string_view color_hex) {
    if (text.empty()) return {};
    std::vector<std::string> terms;
    for (const Value& v : highlights) {
        std::string t = v.as_string();
        // Empty terms must be dropped: one would match at the cursor with length 0, and the loop
        // below would never advance.
        if (!t.empty() && std::find(terms.begin(), terms.end(), t) == terms.end())
            terms.push_back(t);
    }
    std::stable_sort(terms.begin(), terms.end(), [](const std::string& a, const std::string& b) {
        return a.size() > b.size();
    });
    std::string out = "[center][color=#" + std::string(color_hex) + "]";
    size_t cursor = 0;
    // A match ending at the end of the text leaves the cursor equal to its size; the next pass
    // finds nothing, appends an empty tail and breaks.
    while (cursor <= text.size()) {
        size_t best = std::string_view::npos;
        const std::string* best_term = nullptr;
        for (const std::string& t : terms) {
            size_t at = text.find(t, cursor);
            if (at == std::string_view::npos) continue;
            if (at < best || (at == best && t.size() > best_term->size())) {
                best = at;
                best_term = &t;
            }
        }
        if (!best_term) {
            out += escape_rich_text(text.substr(cursor));
            break;
        }
        out += escape_rich_text(text.substr(cursor, best - cursor));
        out += "[color=#" + std::string(DESCRIPTION_HIGHLIGHT_COLOR) + "]" +
               escape_rich_text(*best_term) + "[/color]";
        cursor = best + best_term->size();
    }
    out += "[/color][/center]";
    return out;
}

// The place appears only in the victory sentence; a defeat ignores it. The two names are returned
// as highlights in the form format_settlement_description takes.
BattleSentence battle_settlement_sentence(bool success, const std::string& actor,
                                          const std::string& enemy, const std::string& place) {
    BattleSentence s;
    if (success)
        s.description =
            place.empty() ? actor + "击败了" + enemy : actor + "在" + place + "击败了" + enemy;
    else
        s.description = actor + "被" + enemy + "击败";
    s.highlights = Array{actor, enemy};
    return s;
}

// The 72 hours and ×10 are fixed words, not read from the reward, so a changed reward needs its
// text changed here too.
std::string ad_reward_notice_text(std::string_view placement) {
    if (placement == "equipment_xunyuan") return "寻缘完成，请查看装备奖励";
    if (placement == "immortal_blessing") return "仙门赐福已激活，持续72小时";
    if (placement == "market_refresh") return "已获得坊市刷新次数×10";
    if (placement == "reshape_recruit_foundation") return "道基已重塑，属性已更新";
    if (placement == "xuhai_revive") return "复活成功，航时与阵盾已回满";
    return {};
}

bool settlement_kind_waits_for_sound(std::string_view kind) {
    return kind == "victory" || kind == "extraction_success" || kind == "failure" ||
           kind == "extraction_failure";
}

// The exact opposite of waiting for the sound, so "reward", "feature" and any unknown kind are
// dimmed.
bool settlement_kind_dims(std::string_view kind) {
    return !settlement_kind_waits_for_sound(kind);
}

bool settlement_kind_is_failure(std::string_view kind) {
    return kind == "failure" || kind == "extraction_failure";
}

// Both failure kinds share one sound; everything else but "reward", including "feature" and
// unknown kinds, uses the victory sound.
std::string settlement_sound_kind(std::string_view kind) {
    if (settlement_kind_is_failure(kind)) return "failure";
    if (kind == "reward") return "reward";
    return "victory";
}

int settlement_title_index(std::string_view kind) {
    return kind == "extraction_success" ? 2 : 1;
}

// A record without a kind counts as "reward", so then only its flag decides.
bool settlement_requires_action(const Dict& data) {
    std::string kind = data.get_string("kind", "reward");
    return data.get_bool("requires_action") || kind == "feature" || kind == "extraction_success";
}

// Shrinks cells to fit the width but never enlarges them, and leaves the gaps unscaled. Three
// cells 120 wide in a 600 area keep scale 1 and start at x 108, 240 and 372. Seven with
// `multi_row` use 5 columns and 2 rows, so the area becomes 620 by 348 and the last cell sits in
// column 1 of row 1, counted from 0.
RewardCellLayout reward_cell_layout(int count, bool multi_row, float area_width,
                                    float template_width) {
    RewardCellLayout l;
    l.area_width = area_width;
    // Must come before the scale, which divides by the number of columns.
    if (count <= 0) return l;
    l.columns = multi_row ? std::min(count, REWARD_ROW_LIMIT) : count;
    if (multi_row && count > REWARD_ROW_LIMIT) {
        l.scroll = true;
        l.area_width = REWARD_SCROLL_AREA_WIDTH;
        int rows = (count + l.columns - 1) / l.columns;
        l.area_height = static_cast<float>(rows) * REWARD_ROW_PITCH;
    }
    float cols = static_cast<float>(l.columns);
    float tw = template_width > 0 ? template_width : 1.0f;
    l.scale = std::min(1.0f, (l.area_width - REWARD_CELL_GAP * (cols - 1)) / (tw * cols));
    l.visual_width = tw * l.scale;
    l.start_x = (l.area_width - (l.visual_width * cols + REWARD_CELL_GAP * (cols - 1))) / 2.0f;
    for (int i = 0; i < count; ++i) {
        l.positions.push_back(
            {l.start_x + static_cast<float>(i % l.columns) * (l.visual_width + REWARD_CELL_GAP),
             static_cast<float>(i / l.columns) * REWARD_ROW_PITCH});
    }
    return l;
}

int settlement_entry_display_tier(const Dict& entry) {
    int t = quality_word_tier_exact(entry.get_string("quality"));
    if (t > 0) return t;
    return static_cast<int>(entry.get_int("tier", 0));
}

// Tiers 5, 6 and 7 map to ranks 0, 1 and 2; 8 and above share rank 3 and turn the rainbow on.
// Below 5 the look stays hidden with an empty colour.
ShimmerLook reward_shimmer_look(int tier) {
    static const char* colors[] = {"#49158c", "#df953e", "#b14337", "#c69ce9"};
    ShimmerLook s;
    if (tier < 5) return s;
    s.shown = true;
    s.quality_rank = std::clamp(tier - 5, 0, 3);
    s.rainbow = tier >= 8;
    s.frame_color = colors[s.quality_rank];
    return s;
}

// Item and credential records carry no `resource_key`, so they are resolved here by name: an item
// called "灵石" lands on "funds", and other names on "item".
std::string reward_flight_key_for_name(std::string_view name) {
    for (std::string_view key : SETTLEMENT_RESOURCE_KEYS)
        if (settlement_resource_name(key) == name) return std::string(key);
    return "item";
}

std::string reward_flight_key(const Dict& entry) {
    std::string key = entry.get_string("resource_key");
    if (!key.empty()) return key;
    return reward_flight_key_for_name(entry.get_string("name"));
}

// The delay stops growing at index 4 (0.14 s), so all later icons start together. It never
// decreases, which lets the total duration look at the last icon alone: 3 icons take 0.07 + 0.75 +
// 0.12 = 0.94 s, and 5 or more take 1.01 s.
double reward_flight_delay(int index) {
    return std::min(0.035 * index, 0.14);
}

double reward_flight_total_duration(int count) {
    if (count <= 0) return 0.0;
    return reward_flight_delay(count - 1) + REWARD_FLIGHT_DURATION + REWARD_FLIGHT_FADE;
}

}  // namespace veltmar::ui
