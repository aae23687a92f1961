#pragma once

// The org chart as a picture: where every card, connector bar and bow knot of the main map
// goes. Pure geometry over the rosters, so the map build only instances what this lists.

#include <string>
#include <string_view>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"
#include "sect/sect_roster.h"

namespace veltmar::sect {

inline constexpr float CHART_LEADER_TOP = 24.0f;
inline constexpr int ROLE_STEP_Y = 380;
inline constexpr float CHART_LEADER_ROW_GAP = 132.0f;
inline constexpr float CHART_ROOT_GAP = 86.0f;
inline constexpr float CHART_ROW_CENTER_X = 375.0f;
inline constexpr float CHART_WIDE_ROW_THRESHOLD = 680.0f;
inline constexpr float CHART_WIDE_ROW_START_X = 112.0f;
inline constexpr float CHART_BRANCH_DROP = 230.0f;
inline constexpr float MAIN_MAP_ROLE_CARD_SCALE = 0.65f;
inline constexpr float CHART_DESIGN_WIDTH = 750.0f;

inline constexpr int LEADER_GUARD_SEATS = 6;
inline constexpr int LEADER_GUARD_UNLOCKS[LEADER_GUARD_SEATS] = {20, 56, 92, 128, 164, 200};
inline constexpr float GUARD_NEAR_GAP = 210.0f;
inline constexpr float GUARD_PITCH = 280.0f;

inline constexpr float CONNECTOR_BAR_WIDTH = 8.0f;
inline constexpr float CONNECTOR_LINE_INSET = 1.5f;
inline constexpr const char* CONNECTOR_OUTLINE_COLOR = "#10251c";
inline constexpr const char* CONNECTOR_LINE_COLOR = "#316144";
inline constexpr const char* CONNECTOR_GRAIN_PATH = "美术素材/UI控件/主界面/肌理.jpg";
inline constexpr float CONNECTOR_BOW_WIDTH = 47.2f;
inline constexpr float CONNECTOR_BOW_HEIGHT = 45.6f;
inline constexpr float CONNECTOR_BOW_PROBE_DROP = 12.0f;

// The map card box: w x h, and how far the visible art sits inside it vertically.
struct MapCardGeometry {
    float width = 325.0f;
    float height = 299.0f;
    float vertical_inset = 0.0f;

    float connector_top_y(float slot_y) const { return slot_y + vertical_inset; }
    float connector_bottom_y(float slot_y) const { return slot_y + height - vertical_inset; }
};

enum class ChartCardKind { Person, ExpelledSeat };

struct ChartCard {
    ChartCardKind kind = ChartCardKind::Person;
    Dict person;       // the seat's record (the vacancy record for an expelled seat)
    Dict expelled;     // the expelled slot record for an expelled leader or guard seat
    std::string post;  // the card's post text
    Vector2 slot;      // top-left of the card box
    std::string department;
    int guard_index = -1;
};

struct ChartBow {
    Vector2 center;
    bool visible = true;
};

struct ChartLayout {
    std::vector<ChartCard> cards;
    std::vector<Rect2> bars;  // connector outlines
    std::vector<ChartBow> bows;
    Vector2 leader_slot;
    float content_height = 0.0f;
};

// Guard seats.
int leader_guard_unlock_count(int index);
bool leader_guard_unlocked(int recruited_members, int index);
// Pads to six seats and renames the older guard post.
void ensure_leader_guards(SectRoster& roster);
Vector2 leader_guard_slot_position_for_leader(Vector2 leader_position, Vector2 card_size,
                                              int index);

// Visibility of halls on the map.
bool department_tree_has_visible_person(const SectRoster& roster, std::string_view department);
std::vector<std::string> visible_main_map_leader_departments(const SectRoster& roster);
std::vector<std::string> visible_main_map_department_children(const SectRoster& roster,
                                                              std::string_view department);
float split_child_gap(int child_count);
float department_tree_width(const SectRoster& roster, std::string_view department, float card_w);

// The expelled slot of a leader seat or a guard seat, or an empty record.
Dict expelled_leader_slot(const SectRoster& roster, std::string_view department);
Dict expelled_guard_slot(const SectRoster& roster, int index);
bool is_plain_vacancy(const Value& seat);

// Connector primitives (outlines); each returns false when it draws nothing.
bool connector_segment_rect(Vector2 from, Vector2 to, Rect2& out);
bool chain_connector_rect(float x, float y, float height, Rect2& out);
// The inner line of a bar: vertical bars are inset horizontally, others vertically.
Rect2 connector_line_rect(const Rect2& outline);
// Text key of a bow position, "bow_%d_%d" of the centre times 10.
std::string connector_bow_key(Vector2 center);

// The whole chart (pads the guard seats; fills the post caches).
ChartLayout build_member_chain_layout(SectRoster& roster, const MapCardGeometry& card);
// The height of the connector layer for a build after one of `previous_content_height`.
float connector_layer_height(float previous_content_height);

// Where the guard seat `index` sits for the chart as it would be laid out now, using the
// leader's real slot.
Vector2 leader_guard_slot_position(SectRoster& roster, const MapCardGeometry& card, int index);

}  // namespace veltmar::sect
