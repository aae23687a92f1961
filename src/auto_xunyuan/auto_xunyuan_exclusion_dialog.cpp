/*
 * Lets the player mark roster members who are to be left out of the automatic encounters. The
 * draft selection is seeded from the roster's living members, and it alone decides which cards are
 * ticked, what the count says and what Save emits. The full sorted list is cached once in
 * all_people_, and the current tab filters it into people_, which drawing and hit testing share.
 * Input goes through a hook ahead of the controls, which turns drags into scrolling and replays a
 * tap as a press of the card. Seeding has to come before the cards are built, since each card
 * reads the draft for its mark.
 */
#include "auto_xunyuan/auto_xunyuan_exclusion_dialog.h"

#include <algorithm>
#include <cmath>

#include "auto_xunyuan/auto_xunyuan_rules.h"
#include "battle/battle_module.h"
#include "engine/containers.h"
#include "engine/layout.h"
#include "engine/render/draw_list.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "sect/roster_rules.h"
#include "shell/game_host.h"
#include "ui/node_util.h"
#include "xunyuan/xunyuan_character_select_rules.h"
#include "xunyuan/xunyuan_settings_paint.h"

namespace veltmar::auto_xunyuan {

namespace {

// The dialog slot of the host that must hold this very dialog before handle_gesture takes any
// input.
constexpr const char* NOTICE_FIELD = "notice_dialog";
constexpr const char* MARK_NAME = "SelectionMark";
constexpr float MARK_SIZE = 32;
// Measured from the card's right edge to the mark's left edge: 36 less the mark's 32 leaves a 4 px
// margin.
constexpr float MARK_FROM_RIGHT = 36;

}  // namespace

// ---------------------------------------------------------------- the mark

void SelectionMark::on_draw(DrawList& list) {
    StyleBoxFlat box;
    box.bg_color =
        selected ? Color::from_html("#205d48", Color()) : Color::from_html("#faf3de", Color());
    box.border_color = Color::from_html("#b29a61", Color());
    box.set_border_width_all(2);
    box.set_corner_radius_all(3);
    // Inset by 1 px on each side, so the box covers 1 to 31 of the 32 px control.
    list.draw_style_box({{1, 1}, {MARK_SIZE - 2, MARK_SIZE - 2}}, box);
    if (!selected) return;
    const Vector2 tick[] = {{7, 16}, {13, 22}, {25, 9}};
    list.draw_polyline(tick, Color::from_html("#fff5dc", Color()), 3.0f, true, false);
}

// ---------------------------------------------------------------- the dialog

AutoXunyuanExclusionDialog::AutoXunyuanExclusionDialog() {
    set_name(EXCLUSION_DIALOG_NAME);
}

// The static flag makes repeated calls harmless. The inner call needs its namespace, because the
// bare name would find this member, which takes no arguments.
void AutoXunyuanExclusionDialog::register_layout_type() {
    static bool done = false;
    if (done) return;
    done = true;
    veltmar::register_layout_type("AutoXunyuanExclusionDialog",
                                  [] { return std::make_unique<AutoXunyuanExclusionDialog>(); });
}

// Starts the draft afresh, so choices from an earlier call do not carry over. With a null host the
// selection is simply empty.
void AutoXunyuanExclusionDialog::configure_exclusions(shell::GameHost* host) {
    draft_excluded_.clear();
    if (host)
        for (const Value& v : sect::get_roster(host->host().roster)) {
            if (!v.is_dict()) continue;
            const Dict person = v.as_dict();
            if (living_member(person) && person.get_bool(EXCLUDED_KEY, false))
                draft_excluded_.insert(person.get_int("registry_no", -1));
        }
    configure(host, -1, {});
}

void AutoXunyuanExclusionDialog::setup() {
    using namespace xunyuan::xunyuan_settings_paint;
    auto* self = this;
    auto* all = get_node_as<BaseButton>("Content/AllMembersButton");
    auto* chosen = get_node_as<BaseButton>("Content/SelectedMembersButton");
    style_button(all, true);
    style_button(chosen, false);
    if (all) all->pressed.connect_bound(life_token(), [self] { self->select_filter(false); });
    if (chosen) chosen->pressed.connect_bound(life_token(), [self] { self->select_filter(true); });
    auto* cancel = get_node_as<BaseButton>("Content/CancelButton");
    auto* save_button = get_node_as<BaseButton>("Content/SaveButton");
    style_button(cancel, false);
    style_button(save_button, true);
    if (cancel) cancel->pressed.connect_bound(life_token(), [self] { self->close(); });
    if (save_button) save_button->pressed.connect_bound(life_token(), [self] { self->save(); });
    // The hook can be called while the dialog is going away, so it holds a weak reference and lets
    // the event pass once the dialog is gone.
    if (SceneTree* tree = get_tree()) {
        WeakRef<AutoXunyuanExclusionDialog> weak = weak_ref<AutoXunyuanExclusionDialog>();
        tree->gui().prepend_pre_gui_hook(
            [weak](const InputEvent& e) {
                AutoXunyuanExclusionDialog* d = weak.get();
                return d && d->handle_gesture(e);
            },
            life_token());
    }
    XunyuanCharacterSelectDialog::setup();
    update_count();
}

// Refills the full list from the roster. Without a host the list is emptied and the grid is still
// rebuilt, so the empty label shows.
void AutoXunyuanExclusionDialog::populate_characters() {
    all_people_.clear();
    power_cache_.clear();
    if (!host_) {
        rebuild_filtered_cards();
        return;
    }
    Host& host = host_->host();
    std::set<int64_t> taken;
    // The battle powers are worked out between this call and its matching end call, so no early
    // return may be put in the loop.
    sect::begin_roster_calculation(host.roster);
    for (const Value& v : sect::get_roster(host.roster)) {
        if (!v.is_dict()) continue;
        const Dict person = v.as_dict();
        const int64_t no = person.get_int("registry_no", -1);
        // The living test comes first, so a dead entry does not use up its number: a dead 12
        // followed by a living 12 still lists the living one. Of living duplicates the first is
        // kept, and entries without a number all count as -1.
        if (!living_member(person) || !taken.insert(no).second) continue;
        all_people_.push_back(person);
        power_cache_[no] = host_->sect_battle_power(person);
    }
    sect::end_roster_calculation(host.roster);
    sort_by_power_and_realm(all_people_);
    rebuild_filtered_cards();
}

// Rebuilds the grid for the current tab from all_people_ without reading the roster again, and
// returns to the top of the list.
void AutoXunyuanExclusionDialog::rebuild_filtered_cards() {
    GridContainer* grid = character_grid();
    if (!grid) return;
    // Detaching lowers the child count at once, which is what ends this loop; only the freeing
    // waits.
    while (grid->get_child_count() > 0) {
        Node* child = grid->get_child(grid->get_child_count() - 1);
        ui::detach_and_free_deferred(child);  // a card's own press may be rebuilding the list
    }
    grid->set_leading_space(0);
    people_.clear();
    // The old cards are gone, so the rendered range is emptied before render_window fills it
    // again.
    rendered_ = {0, 0};
    for (const Dict& person : all_people_)
        if (!selected_only_ || is_selected(person.get_int("registry_no", -1)))
            people_.push_back(person);
    if (auto* empty = get_node_as<Control>("Content/EmptyLabel"))
        empty->set_visible(people_.empty());
    if (ScrollContainer* scroll = character_scroll()) scroll->set_scroll_vertical(0);
    render_window();
    auto* self = this;
    // The scroll refresh runs later, when the dialog may already have been destroyed, hence the
    // check of the life token.
    call_deferred([self, life = life_token()] {
        if (life->alive()) self->refresh_scroll();
    });
}

// Adds the mark to the base picker's card. The mark takes its state from the draft here, so a card
// built only when scrolled into view still shows earlier toggles.
std::unique_ptr<Control> AutoXunyuanExclusionDialog::make_character_card(const Dict& person,
                                                                         bool populate) {
    std::unique_ptr<Control> card =
        XunyuanCharacterSelectDialog::make_character_card(person, populate);
    auto mark = std::make_unique<SelectionMark>();
    mark->set_name(MARK_NAME);
    mark->set_rect({{xunyuan::picker::CARD_SIZE.x - MARK_FROM_RIGHT, 0}, {MARK_SIZE, MARK_SIZE}});
    mark->set_z_index(4);
    mark->selected = is_selected(person.get_int("registry_no", -1));
    card->add_child(std::move(mark));
    // The power line in the list's ink, readable on every card frame.
    card->child_entered_tree.connect_bound(card->life_token(), [](Node* child) {
        // Runs for each child that enters the tree under the card, so the label is recoloured even
        // if it is added after this method returns.
        if (child->get_name() != "PowerLabel") return;
        if (auto* label = dynamic_cast<Label*>(child))
            label->add_theme_color_override("font_color", Color::from_html("#241f16", Color()));
    });
    return card;
}

Control* AutoXunyuanExclusionDialog::card_for(int64_t registry) const {
    GridContainer* grid = character_grid();
    return grid ? grid->get_node_as<Control>(xunyuan::picker::card_name(registry)) : nullptr;
}

// Toggles one member: erase returns 0 when the number was not in the draft, and only then is it
// inserted.
void AutoXunyuanExclusionDialog::select_character(int64_t registry_no) {
    if (finished_) return;
    if (!draft_excluded_.erase(registry_no)) draft_excluded_.insert(registry_no);
    // On the selection tab an unmarked member has to leave the list, so the grid is rebuilt. On
    // the other tab the list stays the same and only the mark is redrawn, which keeps the scroll
    // position.
    if (selected_only_) {
        rebuild_filtered_cards();
    } else if (Control* card = card_for(registry_no)) {
        if (auto* mark = card->get_node_as<SelectionMark>(MARK_NAME)) {
            mark->selected = is_selected(registry_no);
            mark->queue_redraw();
        }
    }
    update_count();
}

// Drops a gesture in progress first, because the rebuild replaces the cards and resets the scroll
// position it was tracking.
void AutoXunyuanExclusionDialog::select_filter(bool selected_only) {
    cancel_gesture();
    selected_only_ = selected_only;
    using xunyuan::xunyuan_settings_paint::set_button_active;
    set_button_active(get_node_as<BaseButton>("Content/AllMembersButton"), !selected_only);
    set_button_active(get_node_as<BaseButton>("Content/SelectedMembersButton"), selected_only);
    rebuild_filtered_cards();
}

void AutoXunyuanExclusionDialog::update_count() {
    if (auto* count = get_node_as<Label>("Content/SelectedCount"))
        count->set_text("已选" + std::to_string(draft_excluded_.size()) + "人不参与自主寻缘");
}

// Walks the full list rather than the draft, so the result follows the sorted order, includes
// members hidden by the tab, and omits numbers not in the list.
std::vector<int64_t> AutoXunyuanExclusionDialog::selected_registries() const {
    std::vector<int64_t> out;
    for (const Dict& person : all_people_) {
        const int64_t no = person.get_int("registry_no", -1);
        if (is_selected(no)) out.push_back(no);
    }
    return out;
}

void AutoXunyuanExclusionDialog::save() {
    if (finished_) return;
    // Shared with close(), so only the first of Save and Cancel emits its signal, and later
    // toggles and gestures are ignored.
    finished_ = true;
    cancel_gesture();
    if (auto* b = get_node_as<BaseButton>("Content/SaveButton")) b->set_disabled(true);
    saved.emit(selected_registries());
}

void AutoXunyuanExclusionDialog::close() {
    if (finished_) return;
    finished_ = true;
    cancel_gesture();
    close_requested.emit();
}

void AutoXunyuanExclusionDialog::on_exit_tree() {
    cancel_gesture();
    XunyuanCharacterSelectDialog::on_exit_tree();
}

void AutoXunyuanExclusionDialog::on_notification(int what) {
    // The release may never arrive after a pause or a loss of focus. A gesture left active would
    // go on swallowing the presses of other pointers.
    if (what == NOTIFICATION_APP_PAUSED || what == NOTIFICATION_FOCUS_OUT) cancel_gesture();
    XunyuanCharacterSelectDialog::on_notification(what);
}

// ---------------------------------------------------------------- the gesture

void AutoXunyuanExclusionDialog::cancel_gesture() {
    // The idle value is -2 because -1 already stands for the mouse.
    gesture_pointer_ = -2;
    gesture_registry_ = -1;
    gesture_dragged_ = false;
}

Vector2 AutoXunyuanExclusionDialog::to_local(Vector2 canvas) const {
    return get_global_transform().affine_inverse().xform(canvas);
}

bool AutoXunyuanExclusionDialog::gesture_area_contains(Vector2 p) const {
    const auto* count = get_node_as<Control>("Content/SelectedCount");
    // Without the count label the bottom is 0, above GESTURE_TOP at 158, so no point passes and
    // the gesture never starts.
    const float bottom = count ? rect_in_dialog(count).end().y : 0;
    if (p.x < GESTURE_LEFT || p.x > GESTURE_RIGHT || p.y < GESTURE_TOP || p.y > bottom)
        return false;
    // The tabs and scroll bar keep their own input: a press on one of them, while visible, is not
    // taken by the gesture.
    for (const char* name : {"Content/AllMembersButton", "Content/SelectedMembersButton",
                             "Content/ScrollTrack", "Content/ScrollHandle"}) {
        const auto* c = get_node_as<Control>(name);
        if (c && c->is_visible_in_tree() && rect_in_dialog(c).has_point(p)) return false;
    }
    return true;
}

Rect2 AutoXunyuanExclusionDialog::rect_in_dialog(const Control* c) const {
    return c->get_transform_to(this).xform_rect({{0, 0}, c->get_size()});
}

// Finds the card by arithmetic on the grid's cells, then confirms it against the real card, so
// gaps between cards give -1.
int64_t AutoXunyuanExclusionDialog::registry_at(Vector2 p) const {
    ScrollContainer* scroll = character_scroll();
    GridContainer* grid = character_grid();
    if (!scroll || !grid) return -1;
    const Rect2 area = rect_in_dialog(scroll);
    if (!area.has_point(p)) return -1;
    const Vector2 in_grid = grid->get_transform_to(this).affine_inverse().xform(p);
    const float cw = xunyuan::picker::CARD_SIZE.x + xunyuan::picker::COLUMN_GAP;
    const float ch = xunyuan::picker::CARD_SIZE.y + xunyuan::picker::ROW_GAP;
    // Floor matters left of or above the grid: -3 px gives column -1 and is refused, where a plain
    // cast would round it to column 0.
    const int column = static_cast<int>(std::floor(in_grid.x / cw));
    const int row = static_cast<int>(std::floor(in_grid.y / ch));
    if (row < 0 || column < 0 || column >= xunyuan::picker::COLUMNS) return -1;
    // The index counts into people_, not the grid's children, as those cover only the rendered
    // part. With 4 columns, row 2 and column 1 would give 9.
    const size_t index = static_cast<size_t>(row * xunyuan::picker::COLUMNS + column);
    if (index >= people_.size()) return -1;
    // Only the cards near the view are built; a press lands on one of them.
    const int64_t registry = people_[index].get_int("registry_no", -1);
    Control* card = card_for(registry);
    if (!card || !card->get_rect().has_point(in_grid)) return -1;
    return registry;
}

// A press inside the area claims its pointer, and that pointer's events are then consumed until
// release, even outside the area. A press elsewhere returns false and reaches the controls.
bool AutoXunyuanExclusionDialog::handle_gesture(const InputEvent& event) {
    if (finished_ || !is_visible_in_tree() || !host_ ||
        host_->dialogs().dialog(NOTICE_FIELD) != this) {
        cancel_gesture();
        return false;
    }
    const bool touch_gesture = gesture_pointer_ >= 0;
    int pointer = -1;
    bool press = false, release = false, motion = false, cancelled = false;
    switch (event.type) {
        case InputEventType::Touch:
            pointer = event.finger;
            press = event.pressed && !event.canceled;
            // A cancelled touch ends the gesture like a release, but can never count as a tap.
            release = !event.pressed || event.canceled;
            cancelled = event.canceled;
            break;
        case InputEventType::TouchDrag:
            pointer = event.finger;
            motion = true;
            break;
        case InputEventType::Wheel: {
            if (touch_gesture) return true;
            const Vector2 p = to_local(event.position);
            if (event.wheel.y == 0 || !gesture_area_contains(p)) return false;
            if (ScrollContainer* scroll = character_scroll()) {
                // Wheel up moves towards the top: from 50, one step gives -30, which is clamped to
                // 0.
                const float step = event.wheel.y > 0 ? -WHEEL_STEP : WHEEL_STEP;
                scroll_to(std::clamp(scroll->get_scroll_vertical() + step, 0.0f, max_scroll()));
            }
            return true;
        }
        case InputEventType::MouseButton:
            if (touch_gesture) return true;  // the mouse's mirror of a touch
            if (event.button != MOUSE_BUTTON_LEFT) return false;
            press = event.pressed;
            release = !event.pressed;
            break;
        case InputEventType::MouseMotion:
            if (touch_gesture) return true;
            motion = true;
            break;
        default:
            return false;
    }
    const Vector2 p = to_local(event.position);
    const bool active = gesture_pointer_ != -2;
    if (active && pointer != gesture_pointer_) return true;  // a second finger does nothing
    if (press && !active) {
        if (!gesture_area_contains(p)) return false;
        gesture_pointer_ = pointer;
        gesture_start_ = gesture_last_ = p;
        gesture_dragged_ = false;
        // Remembers the card under the press, or -1 over a gap; a drag can still start there.
        gesture_registry_ = registry_at(p);
        ScrollContainer* scroll = character_scroll();
        gesture_scroll_ = scroll ? scroll->get_scroll_vertical() : 0;
        return true;
    }
    if (!active) return false;
    if (motion) {
        // Once set, this stays set until the gesture ends, so a finger that wanders off and
        // returns does not tap.
        if ((p - gesture_start_).length() > TAP_SLOP) gesture_dragged_ = true;
        if (gesture_dragged_) {
            // The last point stays at the start until the slop is passed, so moving up 6 px does
            // nothing and reaching 10 px scrolls by all 10. The unrounded position is kept here,
            // so slow moves of under a pixel add up.
            gesture_scroll_ =
                std::clamp(gesture_scroll_ - (p.y - gesture_last_.y), 0.0f, max_scroll());
            if (ScrollContainer* scroll = character_scroll())
                scroll->set_scroll_vertical(std::round(gesture_scroll_));
            gesture_last_ = p;
        }
        return true;
    }
    if (release) {
        // The card is looked up again at release, because the list may have scrolled or been
        // rebuilt under a still pointer.
        const bool tap = !cancelled && !gesture_dragged_ &&
                         (p - gesture_start_).length() <= TAP_SLOP && gesture_registry_ >= 0 &&
                         registry_at(p) == gesture_registry_;
        const int64_t registry = gesture_registry_;
        // Cleared before the click is emitted, since the toggle may rebuild the list; the number
        // was copied first because this resets it.
        cancel_gesture();
        if (tap)
            if (auto* card = dynamic_cast<BaseButton*>(card_for(registry))) {
                // The card's own press, so its press feedback plays before the toggle.
                card->button_down.emit();
                card->button_up.emit();
                card->emit_click();
            }
        return true;
    }
    // Reached when the active pointer reports another press without a release; it is swallowed and
    // the gesture goes on.
    return true;
}

}  // namespace veltmar::auto_xunyuan
