/*
 * Works out geometry, texts and decisions for the formation screens from values passed in, and
 * leaves it to the caller to apply them. The functions keep no state between calls; RosterDrag
 * alone remembers a press, its starting offset and the time until which taps stay blocked. For a
 * roster tap, occupied_formation_id gives the kind of answer roster_tap takes as `occupied_by`,
 * and an ASK_REASSIGN outcome is settled by reassignment_confirm. Seat lists passed in are left as
 * they are, and changed ones come back as new arrays.
 */
#include "formations/formation_dialog_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/utf8.h"
#include "items/formation_catalog.h"
#include "ui/resource_value_rules.h"

namespace veltmar::formations {

IconRegion formation_icon_region(int64_t tier) {
    // Tier 0 takes the first region and tier 12 the eighth, so the index stays within 0..7.
    int64_t t = std::clamp<int64_t>(tier, 1, 8);
    return FORMATION_ICON_REGIONS[static_cast<size_t>(t - 1)];
}

std::string stat_label(std::string_view key) {
    for (const StatLabel& s : STAT_LABELS)
        if (key == s.key) return s.label;
    return "";
}

IconRegion stat_icon_region(std::string_view key) {
    for (const StatLabel& s : STAT_LABELS)
        if (key == s.key) return s.region;
    return STAT_LABELS[0].region;
}

std::string card_display_name(const std::string& name, int64_t tier) {
    // One "?" anywhere discards the whole name. The three bytes are U+FFFD in UTF-8, the character
    // decoders put in place of bad input.
    if (name.empty() || name.find('?') != std::string::npos ||
        name.find("\xEF\xBF\xBD") != std::string::npos)
        return items::formation_name_for_tier(tier);
    return name;
}

SeatGrid card_seat_grid(int64_t seat_limit, Vector2 slot_size, float gap) {
    SeatGrid g;
    g.cells = static_cast<int>(std::max<int64_t>(0, seat_limit));
    // Rounds up: 11 seats give (11 + 4) / 5 = 3 rows, a default height of 3 * 72 + 2 * 5 = 226,
    // and input switched on. A limit of zero or less gives no cells but keeps the height of one
    // row.
    g.rows = std::max(1, (g.cells + CARD_GRID_COLUMNS - 1) / CARD_GRID_COLUMNS);
    g.min_size = {CARD_GRID_COLUMNS * slot_size.x + (CARD_GRID_COLUMNS - 1) * gap,
                  g.rows * slot_size.y + std::max(0, g.rows - 1) * gap};
    g.takes_input = g.rows > 2;
    return g;
}

std::string seat_mark_text(const Value& member) {
    if (member.is_dict()) {
        std::string name = member.as_dict().get_string("name");
        if (!name.empty()) return utf8_substr(name, 0, 1);
    }
    return "上";
}

std::string card_button_text(bool unlocked, bool battle_mode) {
    if (!unlocked) return "未解锁";
    return battle_mode ? "选择" : "人员配置";
}

PreviewRow list_card_preview(int64_t living_seated, int64_t seat_count) {
    // Shows at least six places, or all seats when there are fewer, and at most ten. Three people
    // on 8 seats give 3 avatars and 3 empty places; 13 people on 15 seats give 10 avatars and an
    // overflow of 3.
    int64_t previews =
        std::min<int64_t>(10, std::max<int64_t>(living_seated, std::min<int64_t>(seat_count, 6)));
    PreviewRow row;
    row.avatars = static_cast<int>(std::min(living_seated, previews));
    row.empty = static_cast<int>(previews - row.avatars);
    row.overflow = static_cast<int>(std::max<int64_t>(0, living_seated - previews));
    return row;
}

double placeholder_avatar_diameter(int64_t seat_count) {
    // 20 seats give 48 - 8.4 = 39.6. Up to 9 seats the result is held at 44, and from 58 seats on
    // at 24.
    return std::clamp(48.0 - 0.42 * static_cast<double>(seat_count), 24.0, 44.0);
}

Vector2 placeholder_slot_position(int index, int count, Vector2 board_size) {
    Vector2 c{board_size.x * 0.5f, board_size.y * 0.5f + 14.0f};
    if (index <= 0) return c;
    // Seat 0 sits in the centre and the rest follow a sunflower spiral: the angle grows by the
    // golden angle, about 137.5 degrees, and the radius by the square root of the index, which
    // spreads seats evenly. The last one lies at 0.4 of the board's shorter side. The lower bound
    // of 1 avoids a division by zero when count is 1.
    double r = 0.4 * std::min(board_size.x, board_size.y) *
               std::sqrt(static_cast<double>(index) / std::max(1, count - 1));
    double angle = index * 2.3999632297;
    return {c.x + static_cast<float>(r * std::cos(angle)),
            c.y + static_cast<float>(r * std::sin(angle))};
}

std::optional<int64_t> seat_number(std::string_view name) {
    constexpr std::string_view prefix = "FormationSlot";
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view digits = name.substr(prefix.size());
    // Nine digits at most keep n below 1,000,000,000, so the sum cannot overflow.
    // "FormationSlot007" gives 7; a bare "FormationSlot" or "FormationSlot-1" gives nothing.
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    int64_t n = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') return std::nullopt;
        n = n * 10 + (ch - '0');
    }
    return n;
}

std::string board_layer_name(int64_t tier) {
    char buf[32];
    // Two digits are a minimum width: tier 3 gives "Formation03", tier 12 "Formation12". Even the
    // longest 64-bit number, 20 characters with its sign, fits the buffer.
    std::snprintf(buf, sizeof buf, "Formation%02lld", static_cast<long long>(tier));
    return buf;
}

UpgradeState upgrade_state(int64_t level, int64_t stones_owned) {
    UpgradeState s;
    s.full = level >= items::MAX_LEVEL;
    // The cost is filled in at full level too, so a caller has to look at `full` before showing
    // it.
    s.cost = items::upgrade_stone_cost(Dict(), level);
    s.enabled = !s.full && stones_owned >= s.cost;
    s.cost_text = s.full ? "已满级"
                         : ui::formatted_resource_value(s.cost) + "/" +
                               ui::formatted_resource_value(stones_owned);
    return s;
}

BattleButtons battle_buttons(const Dict& target) {
    BattleButtons b;
    bool boss = target.get_bool("treasure_map_boss");
    // A boss target hides the back button and lets the change button carry the return text
    // instead. An empty target leaves just the back button visible, though the other texts are
    // still set.
    b.back_visible = !boss;
    b.change_visible = !target.empty();
    b.start_visible = !target.empty();
    b.change_text = boss ? "返回" : "更换阵法";
    b.start_text = boss ? "确定" : target.get_bool("xuhai_prep") ? "确定配置" : "进入战斗";
    return b;
}

std::string config_back_target(const Dict& target) {
    // The order decides when both flags are set: preparation wins over the challenge.
    if (target.get_bool("xuhai_prep")) return "xuhai_prep";
    if (target.get_bool("xuhai")) return "challenge";
    return target.empty() ? "formation" : "sect_battle";
}

std::string roster_card_name(int64_t registry_no) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "RoleCard%03lld", static_cast<long long>(registry_no));
    return buf;
}

Vector2 roster_grid_min_size(int64_t candidates) {
    // Nine candidates need (9 + 3) / 4 = 3 rows, 414 high; an empty roster still keeps two rows,
    // 276 high.
    int64_t rows = std::max<int64_t>(2, (candidates + ROSTER_COLUMNS - 1) / ROSTER_COLUMNS);
    return {600.0f, static_cast<float>(rows) * ROSTER_CARD_GRID_SIZE.y};
}

RenderWindow roster_render_window(int64_t candidates, double offset, double visible_height) {
    double row = ROSTER_CARD_GRID_SIZE.y;
    RenderWindow w;
    // One spare row is kept above and below the visible ones. With 40 candidates, offset 300 and
    // height 400, the visible rows are 2 to 5, so first is 1 * 4 = 4 and end is 7 * 4 = 28.
    w.first =
        std::max<int64_t>(0, static_cast<int64_t>(std::floor(offset / row)) - 1) * ROSTER_COLUMNS;
    w.end = std::min<int64_t>(
        candidates,
        (static_cast<int64_t>(std::ceil((offset + visible_height) / row)) + 1) * ROSTER_COLUMNS);
    // An offset far past the last row puts first beyond the candidate count; the window then
    // becomes empty instead of negative.
    if (w.end < w.first) w.end = w.first;
    return w;
}

bool RosterDrag::begin(Vector2 local, Vector2 area_size, double scroll_offset) {
    if (local.x < 0 || local.y < 0 || local.x >= area_size.x - SCROLL_BAR_STRIP ||
        local.y >= area_size.y)
        return false;
    // block_until_ is left alone, so a new press soon after a drag does not lift the tap block
    // early.
    down_ = true;
    dragging_ = false;
    start_offset_ = scroll_offset;
    return true;
}

std::optional<double> RosterDrag::update(Vector2 moved, uint64_t now_ms) {
    if (!down_) return std::nullopt;
    // The threshold applies until the drag starts; after that, moving back to within 10 units
    // keeps scrolling. `moved` is the total since the press, so a start offset of 200 and a move
    // of -35 give 235.
    if (!dragging_ && std::fabs(moved.y) < DRAG_THRESHOLD) return std::nullopt;
    dragging_ = true;
    block_until_ = now_ms + CLICK_BLOCK_MS;
    return start_offset_ - static_cast<double>(std::lround(moved.y));
}

bool RosterDrag::end(uint64_t now_ms) {
    bool was_dragging = dragging_;
    // Counts the block anew from the release: a drag that ends at 1000 ms lets taps through from
    // 1180 ms on.
    if (was_dragging) block_until_ = now_ms + CLICK_BLOCK_MS;
    down_ = false;
    dragging_ = false;
    return was_dragging;
}

namespace {

Array seated_of(const Dict& formations_state, const items::FormationRow& row) {
    return items::normalized_members(formations_state.get_dict(row.id).get("members"),
                                     row.member_count);
}

}  // namespace

Dict occupancy_map(const Dict& formations_state) {
    Dict out;
    for (const items::FormationRow& row : items::FORMATION_DEFS)
        for (const Value& v : seated_of(formations_state, row))
            out.set(std::to_string(v.as_int()), std::string(row.id));
    return out;
}

std::string occupied_formation_id(const Dict& formations_state, std::string_view this_id,
                                  int64_t registry_no) {
    if (const items::FormationRow* own = items::row_for_id(this_id))
        if (seated_of(formations_state, *own).has(Value(registry_no))) return own->id;
    for (const items::FormationRow& row : items::FORMATION_DEFS)
        if (seated_of(formations_state, row).has(Value(registry_no))) return row.id;
    return "";
}

TapOutcome roster_tap(const Array& seated, int64_t limit, const std::string& occupied_by,
                      const std::string& this_id, int64_t registry_no) {
    TapOutcome out;
    Array seats = seated.duplicate();
    // Checked before the limit, so a seated person can be removed from a full formation.
    if (seats.has(Value(registry_no))) {
        seats.erase(Value(registry_no));
        out.action = TapAction::UNSEATED;
        out.seats = seats;
        return out;
    }
    // Also comes before the limit: someone seated elsewhere leads to the question even when no
    // seat is free, and reassignment_confirm looks at the limit afterwards.
    if (!occupied_by.empty() && occupied_by != this_id) {
        out.action = TapAction::ASK_REASSIGN;
        out.other_formation = occupied_by;
        return out;
    }
    if (static_cast<int64_t>(seats.size()) >= limit) {
        out.action = TapAction::FULL;
        return out;
    }
    seats.push_back(registry_no);
    out.action = TapAction::SEATED;
    out.seats = seats;
    return out;
}

ConfirmAction reassignment_confirm(int64_t pending, const Array& seated, int64_t limit) {
    if (pending < 0) return ConfirmAction::CLOSE_ONLY;
    // A full formation that already holds the pending person still gives MOVE, since no further
    // seat is needed.
    if (static_cast<int64_t>(seated.size()) >= limit && !seated.has(Value(pending)))
        return ConfirmAction::FULL;
    return ConfirmAction::MOVE;
}

std::string reassignment_message(const std::string& person_name,
                                 const std::string& formation_name) {
    return (person_name.empty() ? std::string("该弟子") : person_name) + "已在" +
           (formation_name.empty() ? std::string("其他阵法") : formation_name) +
           "中上阵，\n是否改派至当前阵法？";
}

Array dialog_auto_seats(const Array& roster, const Array& seated_here,
                        const Array& seated_elsewhere, int64_t limit) {
    Array chosen;
    for (const Value& v : roster) {
        if (static_cast<int64_t>(chosen.size()) >= limit) break;
        if (!v.is_dict()) continue;
        int64_t no = v.as_dict().get_int("registry_no", -1);
        if (no < 0) continue;
        // Being seated here outweighs being seated elsewhere, so a person in both lists stays
        // eligible.
        if (seated_elsewhere.has(Value(no)) && !seated_here.has(Value(no))) continue;
        // A roster entry that repeats a number must not take a second seat.
        if (chosen.has(Value(no))) continue;
        chosen.push_back(no);
    }
    return chosen;
}

}  // namespace veltmar::formations
