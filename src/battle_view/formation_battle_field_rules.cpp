/*
 * Reads a battle's run record and works out the art key, art rectangles, fighter places and card
 * sizes for both sides. Keys and art sizes go into battle_formation_layout, which yields the
 * rectangles; seats held as fractions of the art are then scaled into those rectangles, and
 * assign_formation_positions writes the result into the fighter records.
 * formation_avatar_card_size later reads the seat size from the same records, so placement has to
 * run before cards are sized from seats.
 */
#include "battle_view/formation_battle_field_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/sect_battle_system_rules.h"
#include "items/formation_catalog.h"

namespace veltmar::battle_view {

namespace {

// Pixel centres on a square source picture of 1254: the middle, then eight outer seats clockwise
// from the top, then eight inner ones in the same order. A seat's place in the table is its slot
// index, so reordering moves fighters.
constexpr float BUILTIN_SEATS[17][2] = {
    {627, 627}, {627, 118}, {963, 291}, {1091, 627}, {963, 963}, {627, 1088},
    {291, 963}, {163, 627}, {291, 291}, {627, 333},  {824, 430}, {921, 627},
    {824, 824}, {627, 921}, {430, 824}, {333, 627},  {430, 430}};

int clamp_tier(int64_t tier) {
    return static_cast<int>(std::clamp<int64_t>(tier, 1, 8));
}

// Any side other than "enemy" is read as the player's.
Array team_of(const Dict& run, const std::string& side) {
    return run.get_array(side == "enemy" ? "enemy_team" : "player_team");
}

}  // namespace

Vector2 record_point(const Value& v, Vector2 fallback) {
    if (!v.is_array()) return fallback;
    Array a = v.as_array();
    if (a.size() < 2) return fallback;
    return {static_cast<float>(a.get_float(0, fallback.x)),
            static_cast<float>(a.get_float(1, fallback.y))};
}

Array point_record(Vector2 p) {
    Array a;
    a.push_back(static_cast<double>(p.x));
    a.push_back(static_cast<double>(p.y));
    return a;
}

std::string formation_texture_key_for_tier(int64_t tier) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "battle_formation_%02d", clamp_tier(tier));
    return buf;
}

// The player's formation id is tried before its name, and without a match the plain player art is
// used. For the enemy an explicit enemy_formation_tier is taken as it is, while the bands and
// level indexes count from 0 and get 1 added: reward_realm_band 2 gives tier 3 and
// "battle_formation_03". A xunyuan battle's jianghu_level_index, when present, overrides them all.
std::string battle_formation_texture_key(const std::string& side, const Dict& run) {
    if (side != "enemy") {
        if (const auto* row = items::row_for_id(run.get_string("formation_id", "")))
            return formation_texture_key_for_tier(row->tier);
        std::string name = run.get_string("formation_name", "");
        if (!name.empty())
            for (const auto& row : items::FORMATION_DEFS)
                if (name == row.name) return formation_texture_key_for_tier(row.tier);
        return "battle_formation_player";
    }
    int64_t tier = 0;
    if (run.has("enemy_formation_tier")) {
        tier = run.get_int("enemy_formation_tier", 1);
    } else {
        Dict rival = run.get_dict("rival_sect");
        if (rival.has("reward_realm_band"))
            tier = rival.get_int("reward_realm_band", 0) + 1;
        else
            tier = rival.get_int("realm_index", 0) + 1;
    }
    if (run.get_bool("xunyuan_battle", false)) {
        Dict enemy = run.get_dict("xunyuan_enemy");
        if (enemy.has("jianghu_level_index")) tier = enemy.get_int("jianghu_level_index", 0) + 1;
    }
    return formation_texture_key_for_tier(tier);
}

// Reads the tier back out of the key, so seats and art cannot disagree: "battle_formation_03"
// gives 3, while "battle_formation_player" has no digits and gives 1.
int battle_formation_tier_for_side(const std::string& side, const Dict& run) {
    std::string key = battle_formation_texture_key(side, run);
    std::string prefix = "battle_formation_";
    std::string rest = key.substr(std::min(key.size(), prefix.size()));
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos) return 1;
    return clamp_tier(std::stoll(rest));
}

// The enemy art is stacked above the player's with the gap between their edges. With both arts
// missing the scaled heights are 790.4 and 605.8, so the gap is 279.24; the player's centre is at
// y 825 and the enemy's at 825 - 302.9 - 279.24 - 395.2 = -152.34. The boss offset is added to the
// player's centre first, so it lowers both arts by 180.
BattleFormationLayout battle_formation_layout(const Dict& run, Vector2 enemy_art,
                                              Vector2 player_art) {
    BattleFormationLayout l;
    l.enemy_key = battle_formation_texture_key("enemy", run);
    l.player_key = battle_formation_texture_key("player", run);
    auto visual = [](Vector2 art, Vector2 missing) {
        if (art.x <= 0 || art.y <= 0) art = missing;
        return art * static_cast<float>(FORMATION_VISUAL_SCALE);
    };
    Vector2 enemy = visual(enemy_art, MISSING_ENEMY_ART_SIZE);
    Vector2 player = visual(player_art, MISSING_PLAYER_ART_SIZE);
    l.formation_gap = std::clamp((enemy.y + player.y) * 0.2f, 200.0f, 440.0f);
    Vector2 pc{375.0f, PLAYER_FOCUS_Y};
    if (run.get_bool("xuhai_boss_health_bar", false)) pc.y += XUHAI_BOSS_PLAYER_FOCUS_OFFSET_Y;
    Vector2 ec{375.0f, pc.y - player.y / 2 - l.formation_gap - enemy.y / 2};
    l.player_rect = Rect2(pc - player * 0.5f, player);
    l.enemy_rect = Rect2(ec - enemy * 0.5f, enemy);
    return l;
}

std::vector<FormationSlotEntry> builtin_slot_entries() {
    std::vector<FormationSlotEntry> out;
    float s = static_cast<float>(100.0 / FORMATION_SOURCE_SIZE);
    for (int i = 0; i < 17; ++i) {
        out.push_back({i,
                       {static_cast<float>(BUILTIN_SEATS[i][0] / FORMATION_SOURCE_SIZE),
                        static_cast<float>(BUILTIN_SEATS[i][1] / FORMATION_SOURCE_SIZE)},
                       {s, s}});
    }
    return out;
}

// Seats numbered 0, 5 and 2 give two entries: 0 is dropped, 2 becomes index 0 and 5 becomes index
// 1. Equal numbers are both kept in their incoming order. The area check also guards the divisions
// below.
std::vector<FormationSlotEntry> slot_entries_from_seats(std::vector<ConfigSeat> seats, Rect2 art) {
    std::vector<FormationSlotEntry> out;
    if (art.has_area()) {
        std::stable_sort(seats.begin(), seats.end(), [](const ConfigSeat& a, const ConfigSeat& b) {
            return a.number < b.number;
        });
        for (const auto& seat : seats) {
            if (seat.number < 1) continue;
            Vector2 p = seat.center - art.position;
            out.push_back({static_cast<int>(out.size()),
                           {p.x / art.size.x, p.y / art.size.y},
                           {seat.marker_size.x / art.size.x, seat.marker_size.y / art.size.y}});
        }
    }
    if (out.empty()) return builtin_slot_entries();
    return out;
}

std::vector<FormationSlotScreenEntry> slot_screen_entries(
    const std::vector<FormationSlotEntry>& slots, int count, Rect2 art) {
    std::vector<FormationSlotScreenEntry> out;
    // Fighters beyond the last seat all land on the art's centre, with a marker of about 0.177 by
    // 0.219 of the art.
    for (int i = 0; i < count; ++i) {
        Vector2 point{0.5f, 0.5f};
        Vector2 size{100.0f / CONFIG_LAYOUT_FALLBACK_SIZE.x,
                     100.0f / CONFIG_LAYOUT_FALLBACK_SIZE.y};
        if (i < static_cast<int>(slots.size())) {
            point = slots[i].point;
            size = slots[i].slot_size;
        }
        out.push_back({i, art.position + point * art.size, size * art.size});
    }
    return out;
}

// A lone fighter without a formation still takes a seat; outside xunyuan battles the line needs at
// least two.
bool side_uses_line_layout(const Dict& run, const std::string& side) {
    if (run.get_bool("xunyuan_battle", false)) return true;
    return team_of(run, side).size() > 1 &&
           !battle::SectBattleSystem::side_uses_formation(run, side);
}

void assign_formation_positions(Dict run, const std::string& side, Rect2 art,
                                const std::vector<FormationSlotEntry>& slots) {
    Array team = team_of(run, side);
    int n = static_cast<int>(team.size());
    bool line = side_uses_line_layout(run, side);
    int tier = line ? 1 : battle_formation_tier_for_side(side, run);
    std::vector<FormationSlotScreenEntry> seats;
    if (!line) seats = slot_screen_entries(slots, n, art);
    for (int i = 0; i < n; ++i) {
        Dict f = team.get_dict(i);
        Vector2 position, size;
        if (line) {
            // Centres the row on x 375: three fighters stand at 203, 375 and 547, two at 289 and
            // 461.
            position = {375.0f + (i - (n - 1) / 2.0f) * LINE_SPACING,
                        side == "enemy" ? LINE_ENEMY_Y : LINE_PLAYER_Y};
            size = LINE_SEAT_SIZE;
        } else {
            position = i < static_cast<int>(seats.size()) ? seats[i].position : art.center();
            size = i < static_cast<int>(seats.size()) ? seats[i].slot_size : Vector2();
            // The boss leaves its seat for a fixed focus point but keeps the seat's size; in line
            // layout this override does not apply.
            if (f.get_bool("xuhai_boss", false)) position = XUHAI_BOSS_BATTLE_FOCUS;
        }
        f.set("formation_position", point_record(position));
        f.set("formation_home_position", point_record(position));
        f.set("formation_tier", tier);
        f.set("formation_slot_index", i);
        f.set("formation_slot_size", point_record(size));
        f.set("formation_avatar_scale", 1.0);
    }
    run.set(side == "enemy" ? "enemy_team" : "player_team", team);
}

// A seat size above zero on both axes wins; otherwise the card is a share of the main card, 0.29 *
// 0.7 = 0.203 of it for the first card and 0.147 for the others. The boss factor comes last,
// outside the 0.52 to 1.0 clamp, so a 150 by 138 seat gives a boss card of 375 by 345.
Vector2 formation_avatar_card_size(const Dict& fighter, bool first_card, Vector2 main_card) {
    float scale =
        static_cast<float>(std::clamp(fighter.get_float("formation_avatar_scale", 1.0), 0.52, 1.0));
    Vector2 seat = record_point(fighter.get("formation_slot_size"));
    Vector2 size;
    if (seat.x > 0 && seat.y > 0)
        size = seat * scale;
    else
        size = main_card * static_cast<float>((first_card ? 0.29 : 0.21) * ROLE_SIZE_MULTIPLIER) *
               scale;
    if (fighter.get_bool("xuhai_boss", false))
        size = size * static_cast<float>(XUHAI_BOSS_ROLE_SCALE);
    return size;
}

// Each sheet holds a two by two grid. Index 7 is sheet 1, column 1, row 1, and on a 1024 square
// sheet its region starts at (512, 512). Flooring keeps the cells on whole pixels when a side is
// odd.
BossArtCell xuhai_boss_art_cell(int64_t art_index, Vector2 sheet) {
    int index = static_cast<int>(std::clamp<int64_t>(art_index, 0, 11));
    BossArtCell c;
    c.sheet = index / 4;
    c.column = index % 2;
    c.row = (index % 4) / 2;
    float w = std::floor(sheet.x / 2), h = std::floor(sheet.y / 2);
    c.region = Rect2(c.column * w, c.row * h, w, h);
    return c;
}

}  // namespace veltmar::battle_view
