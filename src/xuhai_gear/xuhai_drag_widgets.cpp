/*
 * Turns presses, drags and drops on item cards into signals, and works out which grid place a
 * dragged card would land on. A card's get_drag_data packs its record, source zone, grab offset
 * and ghost colour into one Dict; the drop targets recognise such a drag by its "xuhai_loot" key.
 * While an item hovers, the zone's can_drop_data runs find_candidate and shows the result as a
 * ghost; drop_data runs the same search again at the release point, so both follow one rule. The
 * zone reads the current items through items_getter on each test.
 */
#include "xuhai_gear/xuhai_drag_widgets.h"

#include <cmath>

#include "engine/input.h"
#include "engine/scene_tree.h"
#include "ui/button_feedback.h"
#include "ui/node_util.h"
#include "ui/widget_factory.h"
#include "xuhai_gear/xuhai_storage_rules.h"

namespace veltmar::xuhai_gear {

// ---------------------------------------------------------------- the item card

XuhaiLootDragItem::XuhaiLootDragItem() {
    focus_mode = FocusMode::None;
    clip_contents = true;
    // Its own timing tells a double click and its own zoom answers a press: the buttons'
    // press limit would eat the second tap, and their press effect would fight the zoom.
    ui::set_meta_flag(this, ui::SKIP_CLICK_RATE_LIMIT);
    set_meta("skip_wuxia_impact", true);
    pressed.connect([this] { clicked(); });
}

// Puts the card at rest; a zoom_time_ of -1 means the zoom has not begun. A locked press, a double
// click, a drag start, a finished zoom and leaving the tree all come here, so none leaves a scaled
// card or a late single click.
void XuhaiLootDragItem::cancel_pending() {
    pending_ = false;
    zoom_time_ = -1;
    set_scale({1, 1});
    set_process(false);
}

// A press is held back for SINGLE_CLICK_DELAY so that a second one can turn it into a double
// click. With single_click_only there is nothing to wait for and the report goes out at once.
void XuhaiLootDragItem::clicked() {
    if (search_locked || is_disabled()) {
        cancel_pending();
        return;
    }
    if (single_click_only) {
        single_clicked.emit(loot);
        return;
    }
    if (pending_) {
        // A second press while the first waits: the pair is a double click.
        cancel_pending();
        double_clicked.emit(loot);
        return;
    }
    pending_ = true;
    pending_left_ = SINGLE_CLICK_DELAY;
    set_process(true);
}

// The wait runs while zoom_time_ is negative, then the zoom. pending_ stays true through both, so
// a second press during the zoom still makes a double click and the single click is dropped.
void XuhaiLootDragItem::on_process(double delta) {
    if (!pending_) {
        set_process(false);
        return;
    }
    if (zoom_time_ < 0) {
        pending_left_ -= delta;
        if (pending_left_ > 0) return;
        zoom_time_ = 0;
        // Scaling works about the pivot; at the centre the card swells evenly on all sides.
        set_pivot_offset(get_size() * 0.5f);
    }
    // The click zoom: up to 1.06 in 0.045 s, back in 0.065 s; then the click is reported.
    zoom_time_ += delta;
    double s = 1.0;
    if (zoom_time_ < 0.045) {
        double t = zoom_time_ / 0.045;
        // Fast at first, then slowing: halfway through the rise (t = 0.5) the scale is already
        // 1.045.
        s = 1.0 + 0.06 * (1 - (1 - t) * (1 - t));
    } else if (zoom_time_ < 0.11) {
        double t = (zoom_time_ - 0.045) / 0.065;
        s = 1.06 - 0.06 * std::sin(t * 1.5707963);
    }
    set_scale({static_cast<float>(s), static_cast<float>(s)});
    if (zoom_time_ >= 0.11) {
        // Reset before the report, so a handler finds the card at rest.
        cancel_pending();
        single_clicked.emit(loot);
    }
}

void XuhaiLootDragItem::on_exit_tree() {
    cancel_pending();
    Button::on_exit_tree();
}

Value XuhaiLootDragItem::get_drag_data(Vector2 /*at*/) {
    if (search_locked || drag_locked || loot.empty()) return Value();
    cancel_pending();
    // A loadout card is square whatever its item's shape; drag_preview_size gives the carried
    // picture the storage size instead. Unless both sides are above zero, the card's own size is
    // used.
    Vector2 extent =
        drag_preview_size.x > 0 && drag_preview_size.y > 0 ? drag_preview_size : get_size();
    auto preview = std::make_unique<Control>();
    preview->set_name("LootDragPreview");
    // The mouse is ignored here and on the parts below, so that the picture does not cover the
    // drop targets under the pointer.
    preview->mouse_filter = MouseFilter::Ignore;
    auto visual = std::make_unique<Control>();
    visual->set_name("CenteredVisual");
    // Centred on the preview's origin: a 134 x 68 picture starts at (-67, -34). The drag_offset
    // below is the same half size, so pointer minus offset gives the picture's top-left corner.
    visual->set_rect({-extent.x / 2, -extent.y / 2, extent.x, extent.y});
    visual->clip_contents = true;
    visual->modulate = Color(1, 1, 1, 0.96f);
    visual->mouse_filter = MouseFilter::Ignore;
    // Card to preview ratio: a card 100 wide shown 150 wide gives 1.5, and a child at x 10 lands
    // at 15. The floor of 1 prevents a division by zero.
    Vector2 scale{extent.x / std::max(1.0f, get_size().x), extent.y / std::max(1.0f, get_size().y)};
    auto frame = std::make_unique<Panel>();
    frame->set_name("QualityFrame");
    frame->set_rect({0, 0, extent.x, extent.y});
    frame->mouse_filter = MouseFilter::Ignore;
    Color tint = Color::from_html(loot.get_string("display_color", "#ffffff").c_str());
    frame->add_theme_stylebox_override("panel",
                                       ui::make_style(tint, Color::from_html("#22180c"), 1, 5));
    visual->add_child(std::move(frame));
    for (int i = 0; i < get_child_count(); ++i) {
        auto* c = dynamic_cast<Control*>(get_child(i));
        if (!c || !c->is_visible() || c->get_name() == "SearchQualityShimmer") continue;
        std::unique_ptr<Node> copy = c->duplicate();
        if (auto* cc = dynamic_cast<Control*>(copy.get())) {
            cc->set_rect({c->get_position().x * scale.x, c->get_position().y * scale.y,
                          c->get_size().x * scale.x, c->get_size().y * scale.y});
            cc->mouse_filter = MouseFilter::Ignore;
            visual->add_child(std::move(copy));
        }
    }
    preview->add_child(std::move(visual));
    set_drag_preview(std::move(preview));
    // The card's own frame fades while it is carried.
    self_modulate = Color(1, 1, 1, 0.22f);
    // Only the hue matters, since show_ghost sets its own alphas.
    Value ghost = loot.has("display_color") ? loot.get("display_color") : Value("#ffffff59");
    return Value(Dict{{"xuhai_loot", loot},
                      {"source_zone", source_zone},
                      {"drag_offset", Array{extent.x / 2.0, extent.y / 2.0}},
                      {"ghost_color", ghost}});
}

// A card without equipment_target_slot refuses everything, which keeps plain grid cards from being
// drop targets. An item dragged from this very slot ("equipment:ship" onto ship) is refused too.
bool XuhaiLootDragItem::accepts_item(const Dict& item, const std::string& from) const {
    if (equipment_target_slot.empty() || item.empty()) return false;
    if (from == "equipment:" + equipment_target_slot) return false;
    // One rule with the move: the slot kinds the loadout takes.
    return slot_accepts(equipment_target_slot, xuhai_item_slot(item));
}

bool XuhaiLootDragItem::can_drop_data(Vector2 /*at*/, const Value& data) {
    if (!data.is_dict() || !data.as_dict().has("xuhai_loot")) return false;
    Dict d = data.as_dict();
    return accepts_item(d.get_dict("xuhai_loot"), d.get_string("source_zone"));
}

void XuhaiLootDragItem::drop_data(Vector2 at, const Value& data) {
    if (!can_drop_data(at, data)) return;
    Dict d = data.as_dict();
    equipment_dropped.emit(equipment_target_slot, d.get_dict("xuhai_loot"),
                           d.get_string("source_zone"));
}

// ---------------------------------------------------------------- the drop zone

XuhaiLootDropZone::XuhaiLootDropZone() {
    mouse_filter = MouseFilter::Pass;
    set_process(true);
}

// An `enabled` of -1 switches off the capacity test in valid_slot, and an empty getter the overlap
// test.
void XuhaiLootDropZone::configure(std::pair<int, int> size, float step,
                                  std::function<Array()> getter, int enabled) {
    grid_size = size;
    cell_size = step;
    items_getter = std::move(getter);
    active_capacity = enabled;
}

bool XuhaiLootDropZone::valid_slot(std::pair<int, int> slot, std::pair<int, int> size,
                                   const Dict& item) const {
    if (!slot_fits(slot, size, grid_size)) return false;
    if (active_capacity >= 0 && !safe_slot_within_capacity(slot, size, active_capacity, grid_size))
        return false;
    if (!items_getter) return true;
    Array list = items_getter();
    return placement_is_free(list, item, slot, size);
}

DropCandidate XuhaiLootDropZone::find_candidate(Vector2 at, Vector2 offset,
                                                const Dict& item) const {
    std::string material = item.get_string("facility_material");
    // A herb over the treasury gets a fixed answer; neither the pointer's place nor the items
    // already there are looked at.
    if (zone == "treasury" && material == "herb")
        return DropCandidate{true, {0, 0}, {2, 2}, false, 0};
    // Sand joins a stack of its own tier if the sum stays within SAND_STACK_LIMIT. The first
    // fitting stack in list order wins, however far from the pointer; with none, the search for a
    // free place below applies.
    if ((zone == "cargo" || zone == "safe" || zone == "treasury") && material == "sand" &&
        items_getter) {
        std::string self = item.get_string("instance_id");
        for (const Value& v : items_getter()) {
            Dict d = v.as_dict();
            // The dragged stack is in the list too when it moves within its zone, and must not be
            // offered as its own partner.
            if (d.get_string("instance_id") == self ||
                d.get_string("facility_material") != "sand" ||
                d.get_int("material_tier") != item.get_int("material_tier"))
                continue;
            if (d.get_int("quantity", 1) + item.get_int("quantity", 1) > SAND_STACK_LIMIT) continue;
            return DropCandidate{
                true,
                {static_cast<int>(d.get_int("gx")), static_cast<int>(d.get_int("gy"))},
                {1, 1},
                false,
                0};
        }
    }
    // The zone's footprint is the storage footprint of the move, so a ghost always shows a
    // place the drop then accepts.
    auto fp = xuhai_storage_footprint(item);
    // With a step of 67, a pointer at (200, 100) and an offset of (67, 34) want (133, 66), a pixel
    // short of cell (2, 1).
    Vector2 wanted = at - offset;
    NearestPlace p = nearest_free_place(
        wanted.x, wanted.y, fp, grid_size, cell_size,
        [&](Cell slot, std::pair<int, int> size) { return valid_slot(slot, size, item); });
    return DropCandidate{p.found, p.slot, p.size, p.rotated, static_cast<float>(p.distance)};
}

void XuhaiLootDropZone::show_ghost(const DropCandidate& c, const Value& colour) {
    auto* ghost = dynamic_cast<Panel*>(get_node("SnapPreview"));
    if (!ghost) {
        auto made = std::make_unique<Panel>();
        made->set_name("SnapPreview");
        made->mouse_filter = MouseFilter::Ignore;
        ghost = add_child(std::move(made));
    }
    Color tint = colour.is_string() ? Color::from_html(colour.str().c_str(), Color(1, 1, 1, 0.35f))
                                    : Color(1, 1, 1, 0.35f);
    Color fill = tint, border = tint;
    fill.a = 0.34f;
    border.a = 0.72f;
    ghost->add_theme_stylebox_override("panel", ui::make_style(fill, border, 2, 10));
    // One pixel more than the steps, for the far edge of the last cell: 2 x 1 cells at step 67
    // give 135 x 68.
    ghost->set_rect({c.slot.first * cell_size, c.slot.second * cell_size,
                     c.size.first * cell_size + 1, c.size.second * cell_size + 1});
    ghost->show();
}

void XuhaiLootDropZone::hide_ghost() {
    if (auto* ghost = dynamic_cast<Control*>(get_node("SnapPreview"))) ghost->hide();
}

bool XuhaiLootDropZone::can_drop_data(Vector2 at, const Value& data) {
    if (!data.is_dict() || !data.as_dict().has("xuhai_loot")) {
        hide_ghost();
        return false;
    }
    // Discarding needs no place, so any item record is accepted and no ghost is shown.
    if (zone == "discard") {
        hide_ghost();
        return true;
    }
    Dict d = data.as_dict();
    Array off = d.get_array("drag_offset");
    DropCandidate c = find_candidate(
        at, {static_cast<float>(off.get_float(0)), static_cast<float>(off.get_float(1))},
        d.get_dict("xuhai_loot"));
    if (!c.found) {
        hide_ghost();
        return false;
    }
    show_ghost(c, d.get("ghost_color"));
    return true;
}

void XuhaiLootDropZone::drop_data(Vector2 at, const Value& data) {
    hide_ghost();
    if (!data.is_dict()) return;
    Dict d = data.as_dict();
    Dict item = d.get_dict("xuhai_loot");
    std::string from = d.get_string("source_zone", "loot");
    if (zone == "discard") {
        // Slot (-1, -1) stands for "no grid place"; a receiver has to look at the zone before
        // using it.
        dropped.emit(zone, item, from, {-1, -1}, xuhai_storage_footprint(item));
        return;
    }
    Array off = d.get_array("drag_offset");
    DropCandidate c = find_candidate(
        at, {static_cast<float>(off.get_float(0)), static_cast<float>(off.get_float(1))}, item);
    if (!c.found) return;
    dropped.emit(zone, item, from, c.slot, c.size);
}

// Takes away the ghost when a drag ends without a drop on this zone.
void XuhaiLootDropZone::on_process(double /*delta*/) {
    auto* ghost = dynamic_cast<Control*>(get_node("SnapPreview"));
    if (!ghost || !ghost->is_visible() || !get_tree()) return;
    if (!get_tree()->gui().is_drag_active()) hide_ghost();
}

}  // namespace veltmar::xuhai_gear
