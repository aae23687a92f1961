/*
 * Lays out the sect's map: which cards show, where they stand and which bars and bows join them.
 * The roster is filtered to departments with someone to show, each gets the width its subtree
 * needs, and the builder walks from the leader's row down through halls, chains and split
 * branches, filling one ChartLayout. Measuring and placing must use the same children and gaps, or
 * neighbouring subtrees would overlap. The leader and guards get their final places only once the
 * row of halls is measured, and bows are judged last, when the bars are all known. Building also
 * normalises the guard seats in the roster.
 */
#include "sect/org_chart_map_rules.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "sect/org_chart_rules.h"
#include "sect/roster_rules.h"

namespace veltmar::sect {

namespace {

// The outer hall's chain lives in `members`, not under its name in `department_members`; reading
// chains through here keeps that difference out of the layout.
Array chain_of(const SectRoster& roster, std::string_view department) {
    if (department == OUTER_HALL) return roster.members;
    return roster.department_members.get_array(department);
}

// False for an expelled seat too when it is marked vacant, so callers that get false still have to
// ask whether an expelled card belongs there.
bool has_person(const Dict& seat) {
    return !seat.empty() && !seat.get_bool("vacant");
}

// Collects the chart while it is laid out.
class ChartBuilder {
  public:
    ChartBuilder(SectRoster& roster, const MapCardGeometry& card) : roster_(roster), card_(card) {}

    ChartLayout run();

  private:
    void add_bar(const Rect2& r) { out_.bars.push_back(r); }
    void add_segment(Vector2 a, Vector2 b) {
        Rect2 r;
        if (connector_segment_rect(a, b, r)) add_bar(r);
    }
    void add_chain(float x, float y, float height) {
        Rect2 r;
        if (chain_connector_rect(x, y, height, r)) add_bar(r);
    }
    // Sibling columns all turn at the same point under their parent, so the key keeps one bow
    // there instead of one per child. Visibility is only provisional until the end of `run`.
    void add_bow(Vector2 center) {
        std::string key = connector_bow_key(center);
        if (!bow_keys_.insert(key).second) return;
        out_.bows.push_back({center, true});
    }
    // Joins a card to one below it; a target level with or above the start gets no line. Columns
    // within half a unit count as aligned and get one straight bar. Otherwise the line turns at
    // half height: from (100, 200) to (300, 260) it drops to y 230, crosses to x 300 and drops
    // again, with bows at (100, 230) and (300, 230).
    void add_column_connector(Vector2 from, Vector2 to) {
        if (!(to.y > from.y)) return;
        if (std::fabs(to.x - from.x) <= 0.5f) {
            add_chain(from.x, from.y, to.y - from.y);
            return;
        }
        float mid = (from.y + to.y) * 0.5f;
        add_segment(from, {from.x, mid});
        add_segment({from.x, mid}, {to.x, mid});
        add_segment({to.x, mid}, to);
        add_bow({from.x, mid});
        add_bow({to.x, mid});
    }
    void add_person_card(const Dict& person, std::string post, Vector2 slot,
                         const std::string& department, int guard_index = -1) {
        ChartCard c;
        c.kind = ChartCardKind::Person;
        c.person = person;
        c.post = std::move(post);
        c.slot = slot;
        c.department = department;
        c.guard_index = guard_index;
        out_.cards.push_back(std::move(c));
    }
    // The post comes from the seat itself when it still has one, else from the expelled record's
    // `target_post`. Chain seats pass an empty record, because there the seat carries the expelled
    // mark.
    void add_expelled_card(const Dict& seat, const Dict& slot_record, Vector2 slot,
                           const std::string& department, int guard_index = -1) {
        ChartCard c;
        c.kind = ChartCardKind::ExpelledSeat;
        c.person = seat;
        c.expelled = slot_record;
        c.post = seat.get_string("member_post", slot_record.get_string("target_post"));
        c.slot = slot;
        c.department = department;
        c.guard_index = guard_index;
        out_.cards.push_back(std::move(c));
    }
    void raise_content(float y) { out_.content_height = std::max(out_.content_height, y); }

    void add_guard_slots(Vector2 leader);
    void add_split_branches(const std::string& department, Vector2 parent, int step);

    SectRoster& roster_;
    MapCardGeometry card_;
    ChartLayout out_;
    std::unordered_set<std::string> bow_keys_;
};

// Needs the leader's final slot, since guard places are offsets from it. An unlocked seat with
// neither a guard nor an expelled record draws nothing, not even its line.
void ChartBuilder::add_guard_slots(Vector2 leader) {
    int recruited = recruited_member_count(roster_);
    if (recruited < LEADER_GUARD_UNLOCKS[0]) return;
    Vector2 size{card_.width, card_.height};
    for (int i = 0; i < LEADER_GUARD_SEATS; ++i) {
        Vector2 slot = leader_guard_slot_position_for_leader(leader, size, i);
        if (!leader_guard_unlocked(recruited, i)) continue;
        Dict seat = roster_.leader_guards.get_dict(i);
        Dict expelled;
        bool person = has_person(seat);
        if (!person) {
            expelled = expelled_guard_slot(roster_, i);
            if (expelled.empty()) continue;
        }
        // Lines leave the leader at mid-height and run to the guard card's facing edge: the right
        // edge for the first three seats, the left edge for the others.
        float y = leader.y + card_.height / 2.0f;
        if (i < 3)
            add_segment({leader.x, y}, {slot.x + card_.width, y});
        else
            add_segment({leader.x + card_.width, y}, {slot.x, y});
        if (person)
            add_person_card(seat, seat.get_string("member_post"), slot, LEADER_PEAK, i);
        else
            add_expelled_card(seat, expelled, slot, LEADER_PEAK, i);
    }
}

// Places the visible children of a split department in a row centred under `parent`, then recurses
// into children that are split themselves. `step` is the vertical distance between chain cards and
// is handed down unchanged.
void ChartBuilder::add_split_branches(const std::string& department, Vector2 parent, int step) {
    std::vector<std::string> children = visible_main_map_department_children(roster_, department);
    // Also keeps `children.size() - 1` below from wrapping round on an empty list.
    if (children.empty()) return;
    const float w = card_.width, h = card_.height;
    float row_y = parent.y + h + CHART_BRANCH_DROP;
    float gap = split_child_gap(static_cast<int>(children.size()));
    std::vector<float> widths;
    float total = 0.0f;
    for (const auto& child : children) {
        // Each child is given the width of its whole subtree, not of its card, so grandchildren
        // stay clear of the neighbouring branch.
        widths.push_back(department_tree_width(roster_, child, w));
        total += widths.back();
    }
    total += gap * static_cast<float>(children.size() - 1);
    // Left edge of the row. Two children 200 wide with a gap of 96 make 496, so the row starts 248
    // left of the parent's centre and the children centre at 148 to either side.
    float running = parent.x + w / 2.0f - total / 2.0f;
    Vector2 origin{parent.x + w / 2.0f, card_.connector_bottom_y(parent.y)};
    for (size_t i = 0; i < children.size(); ++i) {
        const std::string& child = children[i];
        float cx = running + widths[i] / 2.0f;
        running += widths[i] + gap;
        Vector2 slot{cx - w / 2.0f, row_y};
        add_column_connector(origin, {cx, card_.connector_top_y(row_y)});

        Dict leader = department_leader_member(roster_, child);
        // Whether a card already stands in this column. While false, the next seat takes the top
        // slot itself, with no step down and no chain above it.
        bool has_card = false;
        float previous_bottom = row_y + h;
        if (has_person(leader)) {
            add_person_card(leader, leader.get_string("member_post"), slot, child);
            previous_bottom = card_.connector_bottom_y(row_y);
            has_card = true;
        } else {
            Dict expelled = expelled_leader_slot(roster_, child);
            if (!expelled.empty()) {
                add_expelled_card(leader, expelled, slot, child);
                has_card = true;
            }
        }
        float column_y = row_y;
        std::string disciple = department_disciple_post(roster_, child);
        for (const Value& seat : chain_of(roster_, child)) {
            // Plain vacancies take no step, so the cards below them close up.
            if (!seat.is_dict() || is_plain_vacancy(seat)) continue;
            if (has_card) {
                column_y += static_cast<float>(step);
                add_chain(cx, previous_bottom, card_.connector_top_y(column_y) - previous_bottom);
            }
            Dict person = seat.as_dict();
            Vector2 at{cx - w / 2.0f, column_y};
            // Plain vacancies were skipped above, so a vacant seat here is an expelled one.
            if (person.get_bool("vacant"))
                add_expelled_card(person, Dict(), at, child);
            else
                add_person_card(person, disciple, at, child);
            previous_bottom = card_.connector_bottom_y(column_y);
            has_card = true;
        }
        if (department_has_split(roster_, child))
            add_split_branches(child, slot, step);
        else
            raise_content(has_card ? column_y + h : column_y);
    }
}

ChartLayout ChartBuilder::run() {
    // Must come before the guard slots are read by index: it pads the list to the full number of
    // seats.
    ensure_leader_guards(roster_);
    const float w = card_.width, h = card_.height;
    float leader_x = (CHART_DESIGN_WIDTH - w) / 2.0f;
    out_.content_height = CHART_LEADER_TOP + h;
    // The leader's card goes in first with a provisional x; its index is kept so the slot can be
    // corrected once the row of halls is measured.
    size_t leader_card = out_.cards.size();
    bool has_leader = has_person(roster_.leader);
    if (has_leader)
        add_person_card(roster_.leader, LEADER_POST, {leader_x, CHART_LEADER_TOP}, LEADER_PEAK);
    float department_y = CHART_LEADER_TOP + std::ceil(std::max(static_cast<float>(ROLE_STEP_Y),
                                                               h + CHART_LEADER_ROW_GAP));

    std::vector<std::string> visible = visible_main_map_leader_departments(roster_);
    std::vector<std::string> roots;
    // A department whose parent is also visible is left to the parent's branches. One whose parent
    // is not in the list would otherwise have nowhere to hang, so it becomes a root of the row.
    for (const auto& d : visible) {
        std::string parent = department_parent(d);
        if (parent.empty() || std::find(visible.begin(), visible.end(), parent) == visible.end())
            roots.push_back(d);
    }

    // With no department to show, the outer members hang in a single column straight under the
    // leader, and their cards carry an empty department name.
    if (roots.empty()) {
        out_.leader_slot = {leader_x, CHART_LEADER_TOP};
        add_guard_slots(out_.leader_slot);
        float current_y = CHART_LEADER_TOP;
        for (const Value& seat : roster_.members) {
            if (!seat.is_dict() || is_plain_vacancy(seat)) continue;
            float start_y = card_.connector_bottom_y(current_y);
            // The first card drops to the department row and later ones by ROLE_STEP_Y. The
            // equality test is exact because `current_y` still holds the very constant it was set
            // to until the first card moves it.
            current_y = current_y == CHART_LEADER_TOP ? department_y
                                                      : current_y + static_cast<float>(ROLE_STEP_Y);
            add_chain(CHART_ROW_CENTER_X, start_y, card_.connector_top_y(current_y) - start_y);
            Dict person = seat.as_dict();
            if (person.get_bool("vacant"))
                add_expelled_card(person, Dict(), {leader_x, current_y}, std::string());
            else
                add_person_card(person, person.get_string("member_post"), {leader_x, current_y},
                                std::string());
        }
        out_.content_height = current_y + h;
        return std::move(out_);
    }

    std::vector<float> widths;
    float row_width = 0.0f;
    for (const auto& root : roots) {
        widths.push_back(department_tree_width(roster_, root, w));
        row_width += widths.back();
    }
    row_width += CHART_ROOT_GAP * static_cast<float>(roots.size() - 1);
    // A row past the threshold starts at a fixed left edge instead of being centred, so it grows
    // to the right only.
    float row_start = row_width > CHART_WIDE_ROW_THRESHOLD ? CHART_WIDE_ROW_START_X
                                                           : CHART_ROW_CENTER_X - row_width / 2.0f;
    // The leader is centred over the row as placed, so in a wide row the card leaves the chart's
    // usual centre; the stored card and `leader_slot` must both follow.
    leader_x = row_start + row_width / 2.0f - w / 2.0f;
    if (has_leader) out_.cards[leader_card].slot = {leader_x, CHART_LEADER_TOP};
    out_.leader_slot = {leader_x, CHART_LEADER_TOP};
    add_guard_slots(out_.leader_slot);

    float left = row_start;
    for (size_t i = 0; i < roots.size(); ++i) {
        const std::string& hall = roots[i];
        Vector2 slot{left + widths[i] / 2.0f - w / 2.0f, department_y};
        left += widths[i] + CHART_ROOT_GAP;

        Dict leader = department_leader_member(roster_, hall);
        Dict expelled = has_person(leader) ? Dict() : expelled_leader_slot(roster_, hall);
        Array chain = chain_of(roster_, hall);
        // A hall can be in the row only because of someone in its sub-departments. Its own column
        // then holds no card, and no line is drawn from the leader to it.
        bool column_person = has_person(leader) || !expelled.empty();
        for (const Value& seat : chain)
            if (seat.is_dict() && !is_plain_vacancy(seat)) column_person = true;
        if (column_person)
            add_column_connector({leader_x + w / 2.0f, card_.connector_bottom_y(CHART_LEADER_TOP)},
                                 {slot.x + w / 2.0f, card_.connector_top_y(department_y)});
        bool has_card = false;
        if (has_person(leader)) {
            add_person_card(leader, leader.get_string("member_post"), slot, hall);
            has_card = true;
        } else if (!expelled.empty()) {
            add_expelled_card(leader, expelled, slot, hall);
            has_card = true;
        }
        float column_y = slot.y;
        std::string disciple = department_disciple_post(roster_, hall);
        for (const Value& seat : chain) {
            if (!seat.is_dict() || is_plain_vacancy(seat)) continue;
            // Taken before the step down, so it is the bottom of the previous card and the chain
            // spans just the space between the two.
            float start_y = card_.connector_bottom_y(column_y);
            if (has_card) {
                column_y += static_cast<float>(ROLE_STEP_Y);
                add_chain(slot.x + w / 2.0f, start_y, card_.connector_top_y(column_y) - start_y);
            }
            Dict person = seat.as_dict();
            if (person.get_bool("vacant"))
                add_expelled_card(person, Dict(), {slot.x, column_y}, hall);
            else
                add_person_card(person, disciple, {slot.x, column_y}, hall);
            has_card = true;
        }
        if (department_has_split(roster_, hall))
            add_split_branches(hall, slot, ROLE_STEP_Y);
        else
            raise_content(column_y + h);
    }

    // Bows stay only where a line continues downwards below them.
    for (ChartBow& bow : out_.bows) {
        Vector2 probe{bow.center.x, bow.center.y + CONNECTOR_BOW_PROBE_DROP};
        bow.visible = std::any_of(out_.bars.begin(), out_.bars.end(), [&](const Rect2& r) {
            return r.size.y > r.size.x && r.has_point(probe);
        });
    }
    return std::move(out_);
}

}  // namespace

int leader_guard_unlock_count(int index) {
    // Out-of-range indices take the nearest end: -1 reads the first threshold, and one past the
    // last seat reads the last.
    return LEADER_GUARD_UNLOCKS[std::clamp(index, 0, LEADER_GUARD_SEATS - 1)];
}

bool leader_guard_unlocked(int recruited_members, int index) {
    return recruited_members >= leader_guard_unlock_count(index);
}

// Pads the list but never shortens it, and replaces entries that are not records with empty ones,
// so each seat can be read as a record.
void ensure_leader_guards(SectRoster& roster) {
    while (roster.leader_guards.size() < static_cast<size_t>(LEADER_GUARD_SEATS))
        roster.leader_guards.push_back(Dict());
    for (Value& seat : roster.leader_guards) {
        if (!seat.is_dict()) {
            seat = Dict();
            continue;
        }
        Dict guard = seat.as_dict();
        if (guard.empty()) continue;
        // `member_post` wins and `post` is the fallback. A recognised guard post is written to
        // both keys so that they agree; any other post is left as it stands.
        std::string post = guard.get_string("member_post");
        if (post.empty()) post = guard.get_string("post");
        if (is_leader_guard_post(post)) {
            guard.set("member_post", LEADER_GUARD_POST);
            guard.set("post", LEADER_GUARD_POST);
        }
    }
}

// Seats fill outwards from the leader on the right but inwards on the left: index 2 is nearest on
// the left and index 0 two pitches further out, while index 3 is nearest on the right.
Vector2 leader_guard_slot_position_for_leader(Vector2 leader, Vector2 card_size, int index) {
    int side = index % 3;
    float w = card_size.x;
    if (index < 3)
        return {leader.x - GUARD_NEAR_GAP - w - static_cast<float>(2 - side) * GUARD_PITCH,
                leader.y};
    return {leader.x + w + GUARD_NEAR_GAP + static_cast<float>(side) * GUARD_PITCH, leader.y};
}

// An expelled seat is vacant as well but still shows a card, so only vacancies without that mark
// may be skipped.
bool is_plain_vacancy(const Value& seat) {
    Dict d = seat.as_dict();
    return d.get_bool("vacant") && !d.get_bool("expelled_vacancy");
}

// The first matching record wins; an empty result means nobody was expelled from that post.
Dict expelled_leader_slot(const SectRoster& roster, std::string_view department) {
    for (const Value& v : roster.state.get_array("expelled_slots")) {
        Dict slot = v.as_dict();
        if (slot.get_string("kind") == "leader" && slot.get_string("department") == department)
            return slot;
    }
    return Dict();
}

Dict expelled_guard_slot(const SectRoster& roster, int index) {
    for (const Value& v : roster.state.get_array("expelled_slots")) {
        Dict slot = v.as_dict();
        // A record without an index reads as -1 and so matches no real seat.
        if (slot.get_string("kind") == "guard" && slot.get_int("index", -1) == index) return slot;
    }
    return Dict();
}

// True when the department, or a sub-department of a split one, has a person or an expelled seat
// to show. Children of a department that is not split are not asked, as the chart would not draw
// them.
bool department_tree_has_visible_person(const SectRoster& roster, std::string_view department) {
    if (!expelled_leader_slot(roster, department).empty()) return true;
    if (has_person(department_leader_member(roster, department))) return true;
    for (const Value& seat : chain_of(roster, department))
        if (seat.is_dict() && !is_plain_vacancy(seat)) return true;
    if (department_has_split(roster, department))
        for (const auto& child : department_children(department))
            if (department_tree_has_visible_person(roster, child)) return true;
    return false;
}

// Nested departments are included when unlocked; picking the ones that stand in the top row is
// left to `run`.
std::vector<std::string> visible_main_map_leader_departments(const SectRoster& roster) {
    std::vector<std::string> out;
    for (const auto& d : unlocked_leader_departments(roster))
        if (department_tree_has_visible_person(roster, d)) out.push_back(d);
    return out;
}

std::vector<std::string> visible_main_map_department_children(const SectRoster& roster,
                                                              std::string_view department) {
    std::vector<std::string> out;
    for (const auto& child : department_children(department))
        if (department_tree_has_visible_person(roster, child)) out.push_back(child);
    return out;
}

// Gap between neighbours, not the total: two children add 96 once, four add 72 three times, 216 in
// all.
float split_child_gap(int child_count) {
    return child_count <= 2 ? 96.0f : 72.0f;
}

// Measures what `add_split_branches` will draw, with the same children and gap. Two unsplit
// children with 200-wide cards need 200 + 96 + 200 = 496; a department without visible branches
// needs one card.
float department_tree_width(const SectRoster& roster, std::string_view department, float card_w) {
    if (!department_has_split(roster, department)) return card_w;
    std::vector<std::string> children = visible_main_map_department_children(roster, department);
    if (children.empty()) return card_w;
    float total = 0.0f;
    for (const auto& child : children) total += department_tree_width(roster, child, card_w);
    total += split_child_gap(static_cast<int>(children.size())) *
             static_cast<float>(children.size() - 1);
    return std::max(total, card_w);
}

// Segments shorter than 0.1 give false and leave `out` untouched. The bar reaches half its width
// past both ends, which fills the corner where two segments meet. Meant for level or upright
// lines: a slanted one would become its bounding box.
bool connector_segment_rect(Vector2 from, Vector2 to, Rect2& out) {
    if ((to - from).length_squared() < 0.01f) return false;
    Vector2 lo{std::min(from.x, to.x), std::min(from.y, to.y)};
    Vector2 diff{std::fabs(to.x - from.x), std::fabs(to.y - from.y)};
    float half = CONNECTOR_BAR_WIDTH / 2.0f;
    out = Rect2(lo - Vector2{half, half}, diff + Vector2{CONNECTOR_BAR_WIDTH, CONNECTOR_BAR_WIDTH});
    return true;
}

// Unlike a segment, a chain keeps its exact ends, so it does not reach into the cards above and
// below.
bool chain_connector_rect(float x, float y, float height, Rect2& out) {
    if (height <= 0.0f) return false;
    out = Rect2(x - CONNECTOR_BAR_WIDTH / 2.0f, y, CONNECTOR_BAR_WIDTH, height);
    return true;
}

// Narrows a bar across its shorter side and keeps its length: with an inset of 3, a 10 by 100 bar
// becomes 4 by 100. The thickness never falls below 1, and a square counts as upright.
Rect2 connector_line_rect(const Rect2& o) {
    float inset = CONNECTOR_LINE_INSET;
    if (o.size.y >= o.size.x)
        return Rect2(o.position.x + inset, o.position.y, std::max(1.0f, o.size.x - 2 * inset),
                     o.size.y);
    return Rect2(o.position.x, o.position.y + inset, o.size.x,
                 std::max(1.0f, o.size.y - 2 * inset));
}

// Rounding to tenths lets centres that differ by float noise share a key: 12.34 and 12.3 both give
// 123.
std::string connector_bow_key(Vector2 c) {
    return "bow_" + std::to_string(static_cast<long long>(std::lround(c.x * 10.0f))) + "_" +
           std::to_string(static_cast<long long>(std::lround(c.y * 10.0f)));
}

ChartLayout build_member_chain_layout(SectRoster& roster, const MapCardGeometry& card) {
    ChartBuilder builder(roster, card);
    return builder.run();
}

float connector_layer_height(float previous_content_height) {
    // The floor holds up to a content height of 404; beyond that the layer stays 600 taller than
    // the content, so 1000 gives 1600.
    return std::max(1004.0f, previous_content_height + 600.0f);
}

// Lays out the whole chart again on each call and, through that, may pad or tidy the guard seats
// in `roster`. The leader's slot is set even when there is no leader.
Vector2 leader_guard_slot_position(SectRoster& roster, const MapCardGeometry& card, int index) {
    // The leader's slot is the one the chart really uses (its top is 24, not 80).
    ChartLayout chart = build_member_chain_layout(roster, card);
    return leader_guard_slot_position_for_leader(chart.leader_slot, {card.width, card.height},
                                                 index);
}

}  // namespace veltmar::sect
