#pragma once

// The battle field as numbers: which formation art each side shows, where the two arts
// stand on the 750 x 1334 canvas, the seats read from the formation configuration screen
// as fractions of its art, where each fighter stands and how large its card is.

#include <string>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"

namespace veltmar::battle_view {

inline constexpr double FORMATION_VISUAL_SCALE = 1.3;
inline constexpr Vector2 MISSING_ENEMY_ART_SIZE{586.0f, 608.0f};
inline constexpr Vector2 MISSING_PLAYER_ART_SIZE{464.0f, 466.0f};
inline constexpr float PLAYER_FOCUS_Y = 825.0f;
inline constexpr float XUHAI_BOSS_PLAYER_FOCUS_OFFSET_Y = 180.0f;
inline constexpr Vector2 XUHAI_BOSS_BATTLE_FOCUS{375.0f, 330.0f};
inline constexpr double XUHAI_BOSS_ROLE_SCALE = 2.5;
inline constexpr double FORMATION_SOURCE_SIZE = 1254.0;
inline constexpr Vector2 CONFIG_LAYOUT_FALLBACK_SIZE{566.4f, 456.0f};
inline constexpr double ROLE_SIZE_MULTIPLIER = 0.7;
inline constexpr float LINE_SPACING = 172.0f;
inline constexpr float LINE_ENEMY_Y = 300.0f;
inline constexpr float LINE_PLAYER_Y = 1000.0f;
inline constexpr Vector2 LINE_SEAT_SIZE{150.0f, 138.0f};
inline constexpr int CARD_Z = 14;
inline constexpr int FIRST_CARD_Z = 24;
inline constexpr int HP_BAR_Z = 55;
inline constexpr Color ROLE_TEXT_COLOR{1.0f, 0xF9 / 255.0f, 0xE4 / 255.0f, 1.0f};
inline constexpr int ROLE_TEXT_OUTLINE_EXTRA = 3;

std::string formation_texture_key_for_tier(int64_t tier);
std::string battle_formation_texture_key(const std::string& side, const Dict& run);
int battle_formation_tier_for_side(const std::string& side, const Dict& run);

struct BattleFormationLayout {
    std::string enemy_key;
    std::string player_key;
    Rect2 enemy_rect;
    Rect2 player_rect;
    float formation_gap = 0.0f;
    float scene_scale = 1.0f;
};
// Art sizes are the pixel sizes (zero when the art is missing).
BattleFormationLayout battle_formation_layout(const Dict& run, Vector2 enemy_art_size,
                                              Vector2 player_art_size);

struct FormationSlotEntry {
    int index = 0;
    Vector2 point;      // fractions of the art rectangle
    Vector2 slot_size;  // fractions of the art rectangle
};
struct FormationSlotScreenEntry {
    int index = 0;
    Vector2 position;
    Vector2 slot_size;
};

// A seat as the configuration layout holds it: its number from the node name and its
// marker's centre and size in the tier layout's coordinates.
struct ConfigSeat {
    int number = 0;  // from "FormationSlotN"; below 1 is skipped
    Vector2 center;
    Vector2 marker_size;
};
// Sorted by number, renumbered from 0; the built-in seats when none is usable.
std::vector<FormationSlotEntry> slot_entries_from_seats(std::vector<ConfigSeat> seats,
                                                        Rect2 art_rect);
std::vector<FormationSlotEntry> builtin_slot_entries();
std::vector<FormationSlotScreenEntry> slot_screen_entries(
    const std::vector<FormationSlotEntry>& slots, int count, Rect2 art_rect);

// Writes the placement fields of every fighter of a side. `slots` are the side's tier's
// seats (unused in line layout).
void assign_formation_positions(Dict run, const std::string& side, Rect2 art_rect,
                                const std::vector<FormationSlotEntry>& slots);
bool side_uses_line_layout(const Dict& run, const std::string& side);

// The card size of a fighter; `main_card_size` is the main role card's authored size.
Vector2 formation_avatar_card_size(const Dict& fighter, bool first_card, Vector2 main_card_size);

// The boss portrait cut from its sheet: sheet 0..2 and the cell in pixels.
struct BossArtCell {
    int sheet = 0;
    int column = 0;
    int row = 0;
    Rect2 region;
};
BossArtCell xuhai_boss_art_cell(int64_t art_index, Vector2 sheet_size);

Vector2 record_point(const Value& v, Vector2 fallback = {});
Array point_record(Vector2 p);

}  // namespace veltmar::battle_view
