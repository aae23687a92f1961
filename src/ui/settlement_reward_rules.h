#pragma once

// What the result screen shows for a reward: the reward cells and their order, the resource
// look table, the sentence under the title, the kinds' behaviour, the cell grid and the keys
// the reward flight lands on.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"
#include "ui/dialog_layer_rules.h"
#include "ui/window_layout_rules.h"

namespace veltmar::ui {

inline constexpr const char* SETTLEMENT_DIALOG_SCENE_PATH = "scenes/settlement_dialog";
inline constexpr float SETTLEMENT_DESIGN_WIDTH = 750.0f;
inline constexpr float SETTLEMENT_DESIGN_HEIGHT = 1334.0f;

// The resource keys a bundle may carry, in the order their cells are built.
inline constexpr std::array<std::string_view, 6> SETTLEMENT_RESOURCE_KEYS = {
    "funds", "recruit_jade", "aptitude_jade", "formation_stone", "sect_power", "martial_exp"};
inline constexpr std::array<std::string_view, 8> QUALITY_RANK_WORDS = {
    "gray", "white", "green", "blue", "purple", "orange", "red", "rainbow"};

inline constexpr std::string_view DESCRIPTION_COLOR = "efe5d4";
inline constexpr std::string_view FAILURE_DESCRIPTION_COLOR = "c9d3d1";
inline constexpr std::string_view DESCRIPTION_HIGHLIGHT_COLOR = "ffb129";

// The shown name of a resource key ("灵石" ...), or "".
std::string settlement_resource_name(std::string_view key);
// The icon path of a resource key (credential included), or "".
std::string settlement_resource_icon_path(std::string_view key);
// A fresh copy of the key's {quality, tier} row, or an empty record.
Dict resource_item_definition(std::string_view key);
std::string resource_item_quality(std::string_view key);

// How an entry names its item frame when no ready texture comes with it: the frame of
// one tier of the item frame atlas. The screen resolves it.
std::string item_frame_reference(int tier);
// The tier a frame reference names, or 0 when the text is none.
int item_frame_reference_tier(std::string_view reference);

// The reward cells of a bundle, highest quality first, ties in the order built.
Array settlement_reward_entries(const Dict& bundle);
int settlement_reward_quality_rank(const Dict& entry);

// The rich text under the title: centred, coloured, highlight terms (longest first at a
// shared start) in the highlight colour, brackets escaped.
std::string escape_rich_text(std::string_view text);
std::string format_settlement_description(std::string_view text, const Array& highlights,
                                          std::string_view color_hex);

struct BattleSentence {
    std::string description;
    Array highlights;
};
BattleSentence battle_settlement_sentence(bool success, const std::string& actor,
                                          const std::string& enemy, const std::string& place = {});

// The green tip after a rewarded ad, or "" for a placement without one.
std::string ad_reward_notice_text(std::string_view placement);
inline constexpr std::string_view AD_REWARD_NOTICE_COLOR = "#2b8f4c";

// ---- the kinds
// Kinds whose screen waits, transparent and blocking, for the sound's lead.
bool settlement_kind_waits_for_sound(std::string_view kind);
// Kinds that open their dialog level dimmed.
bool settlement_kind_dims(std::string_view kind);
bool settlement_kind_is_failure(std::string_view kind);
std::string settlement_sound_kind(std::string_view kind);
int settlement_title_index(std::string_view kind);
// Whether only the buttons leave the screen (the record's flag, a feature page, an
// extraction success).
bool settlement_requires_action(const Dict& data);

// ---- the reward cells' grid
inline constexpr float REWARD_CELL_GAP = 12.0f;
inline constexpr float REWARD_ROW_PITCH = 174.0f;
inline constexpr int REWARD_ROW_LIMIT = 5;
inline constexpr Vector2 REWARD_SCROLL_SIZE{650.0f, 440.0f};
inline constexpr float REWARD_SCROLL_AREA_WIDTH = 620.0f;

struct RewardCellLayout {
    int columns = 0;
    bool scroll = false;    // the cells go into a scroll area
    float area_width = 0;   // the cell area's width after the change
    float area_height = 0;  // set only with a scroll area
    float scale = 1;
    float visual_width = 0;
    float start_x = 0;
    std::vector<Vector2> positions;
};
RewardCellLayout reward_cell_layout(int count, bool multi_row, float area_width,
                                    float template_width);

// The tier that decides a reward cell's shimmer: the quality word as written, else the
// entry's tier, else 0.
int settlement_entry_display_tier(const Dict& entry);
struct ShimmerLook {
    bool shown = false;
    int quality_rank = 0;  // 0..3
    bool rainbow = false;
    std::string frame_color;  // "#rrggbb"
};
ShimmerLook reward_shimmer_look(int tier);

// ---- the reward flight's landing keys
// `resource_key`, else the key of a known resource name, else "item".
std::string reward_flight_key(const Dict& entry);
std::string reward_flight_key_for_name(std::string_view name);
inline constexpr double REWARD_FLIGHT_DURATION = 0.75;
inline constexpr double REWARD_FLIGHT_FADE = 0.12;
inline constexpr double REWARD_FLIGHT_EXP_FADE = 0.2;
inline constexpr double REWARD_FLIGHT_MARKER_HOLD = 0.9;
inline constexpr double REWARD_FLIGHT_MARKER_FADE = 0.16;
inline constexpr Vector2 REWARD_FLIGHT_ICON_END_SIZE{32.0f, 32.0f};
inline constexpr Vector2 REWARD_FLIGHT_MARKER_SIZE{48.0f, 48.0f};
double reward_flight_delay(int index);
// Seconds until the last icon of `count` has landed and faded.
double reward_flight_total_duration(int count);

}  // namespace veltmar::ui
