/*
 * Keeps modal dialogs in order by one counter, depth_, which decides their z values, their
 * backdrops and which of them may take input. Opening puts a backdrop in the root, raises the
 * depth, records the dialog in its field and then adds it as a child; the root's child hook stamps
 * depth and layer on it at once and finishes the setup in a deferred call. Closing marks the
 * dialog as released by instance id, takes down the backdrop of its level and lowers the depth.
 * Nodes are held by weak reference, so a field can outlive its dialog.
 */
#include "ui/dialog_stack.h"

#include <algorithm>

#include "engine/scene_tree.h"
#include "ui/button_feedback.h"
#include "ui/node_util.h"
#include "ui/popup_effect.h"
#include "ui/secondary_popup.h"
#include "ui/tip_box.h"
#include "ui/ui_effects.h"
#include "ui/window_layout_service.h"

namespace veltmar::ui {

namespace {
constexpr const char* MODAL_BACKDROPS = "modal_backdrops";
}

// The token tells callbacks that run later whether the stack still exists: the destructor empties
// it, and the deferred ones test alive() before they touch the stack.
DialogStack::DialogStack(UiHost& host) : host_(host), life_(std::make_shared<LifeToken>()) {
    life_->object = this;
}

DialogStack::~DialogStack() {
    life_->object = nullptr;
    if (Control* root = root_.get()) root->child_entered_tree.disconnect(root_hook_);
}

// ---------------------------------------------------------------- root layer and fields

void DialogStack::set_root_layer(Control* root) {
    // The hook leaves the old root before root_ moves on; otherwise children entering that root
    // would still be stamped with this stack's depth.
    if (Control* old = root_.get()) old->child_entered_tree.disconnect(root_hook_);
    root_ = root ? root->weak_ref<Control>() : WeakRef<Control>();
    root_hook_ = 0;
    if (!root) return;
    root_hook_ = root->child_entered_tree.connect_bound(
        life_, [this](Node* child) { on_root_child_entered(child); });
}

void DialogStack::adopt_root_layer(Control* root) {
    set_root_layer(root);
    if (!root) return;
    // Index loop: a handler may add children.
    for (int i = 0; i < root->get_child_count(); ++i) on_root_child_entered(root->get_child(i));
}

// Runs during the child's entry, so it stamps what holds at that moment and leaves button setup,
// final z and reveal to a deferred call, by which time the depth may have changed.
void DialogStack::on_root_child_entered(Node* child) {
    auto* control = dynamic_cast<Control*>(child);
    if (control && depth_ > 0) child->set_meta("dialog_input_depth", Value(depth_));
    if (control && is_registered_dialog_node(child)) {
        // The higher of the child's own z and the layer of the depth: at depth 2 a z of 0 becomes
        // 1156, while a z of 2000 stays 2000.
        child->set_meta("dialog_open_layer",
                        Value(std::max(control->get_z_index(), dialog_layer_for_current_pause())));
        // Built in this frame to show at once: its first drawing is paid ahead, in the spare
        // time of the frames before it shows, not on top of its building.
        if (SceneTree* tree = child->get_tree()) tree->ahead().hold_until_drawn(control);
    }
    bool reveal = should_auto_reveal_popup(child);
    WeakRef<Node> weak = child->weak_ref();
    std::shared_ptr<LifeToken> life = life_;
    // The child may be freed or the stack destroyed before this runs, so both are checked before
    // use.
    child->call_deferred([this, weak, life, reveal] {
        if (!life->alive()) return;
        if (Node* n = weak.get()) prepare_root_child_deferred(n, reveal);
    });
}

Node* DialogStack::dialog(std::string_view field) const {
    auto it = fields_.find(std::string(field));
    if (it == fields_.end()) return nullptr;
    Node* n = it->second.get();
    return is_live(n) ? n : nullptr;
}

// Names outside DIALOG_FIELDS are ignored and a null node empties the field. A dialog that was in
// the field is neither closed nor released from the pause; open_dialog does that first.
void DialogStack::set_dialog(std::string_view field, Node* node) {
    if (!is_dialog_field(field)) return;
    fields_[std::string(field)] = node ? node->weak_ref() : WeakRef<Node>();
}

// ---------------------------------------------------------------- pause depth

void DialogStack::begin_dialog_pause(bool dim_background) {
    // The first level gets the overlay, a further one a notice blocker. The backdrop is made
    // before depth_ is raised, hence depth_ + 1: from depth 1 the blocker is built for level 2 at
    // z 1140, just under the new dialog's 1156.
    if (depth_ <= 0) {
        add_dialog_overlay();
        // Without dimming the backdrop turns fully transparent but stays in place and still stops
        // input.
        if (!dim_background)
            if (ColorRect* o = overlay_.get()) o->color = DIALOG_BACKDROP_COLOR.with_alpha(0);
    } else {
        add_notice_blocker(depth_ + 1);
        if (!dim_background)
            if (ColorRect* b = blocker_.get()) b->color = DIALOG_BACKDROP_COLOR.with_alpha(0);
    }
    ++depth_;
    sync_time_pause_state();
}

void DialogStack::end_dialog_pause() {
    // Extra calls stop at 0. While the depth stays above 0 no backdrop is removed here, so
    // close_dialog_node and release_own_pause take down the top blocker first.
    depth_ = std::max(0, depth_ - 1);
    if (depth_ == 0) {
        remove_dialog_overlay();
        host_.request_second_refresh();
    }
    sync_time_pause_state();
}

void DialogStack::sync_time_pause_state() {
    // The depth is not among the reasons: time stops for the user's own pause or for something the
    // host reports, and one of these is enough.
    host_.set_time_paused(host_.user_time_paused() || host_.reward_flight_active() ||
                          host_.tournament_blocks_time() || host_.feature_unlock_blocks_time() ||
                          host_.task_guide_blocks_time());
}

void DialogStack::resume_world_time_for_activity() {
    // Lifts the user's pause alone; time stays stopped while another reason in
    // sync_time_pause_state holds.
    host_.set_user_time_paused(false);
    sync_time_pause_state();
    host_.refresh_time_controls();
}

void DialogStack::reset_dialog_runtime_state() {
    fields_.clear();
    overlay_.reset();
    blocker_.reset();
    blockers_.clear();
    released_.clear();
    depth_ = 0;
    host_.reset_feature_dialog_state();
    sync_time_pause_state();
}

void DialogStack::reset_depth() {
    // Fields and backdrop references stay as they are; reset_dialog_runtime_state is the call that
    // drops those too.
    depth_ = 0;
    sync_time_pause_state();
}

// ---------------------------------------------------------------- lookups

bool DialogStack::dialog_reference_matches(const Node* control, const Node* field_value) {
    return field_value && is_live(field_value) && dynamic_cast<const Control*>(field_value) &&
           field_value == control;
}

// Goes by what the fields hold now, not by the node's type or name, so a dialog counts from
// set_dialog until its reference is forgotten. A node held only in relic_collection_dialog does
// not count.
bool DialogStack::is_registered_dialog_node(const Node* node) const {
    if (!node) return false;
    for (std::string_view field : REGISTERED_DIALOG_FIELDS)
        if (dialog_reference_matches(node, dialog(field))) return true;
    return false;
}

void DialogStack::forget_dialog_reference(const Node* d) {
    if (!d) return;
    // Empties the reference but keeps the map entry, so the loop can go on over fields_. The depth
    // is left to the caller.
    for (auto& [field, ref] : fields_)
        if (ref.get() == d) ref.reset();
    if (blocker_.get() == d) blocker_.reset();
    if (overlay_.get() == d) overlay_.reset();
}

int DialogStack::dialog_layer_for_current_pause() const {
    return dialog_layer_for_depth(std::max(1, depth_));
}

// Each branch takes the larger of the old and the new z, so a node is raised but never lowered.
// The item detail field is registered as well, so it has to be tested before the general case to
// get the nested layer.
void DialogStack::apply_dialog_canvas_layer(Node* node) {
    auto* c = dynamic_cast<Control*>(node);
    if (!c) return;
    if (c == overlay_.get()) {
        c->set_z_index(std::max(c->get_z_index(), DIALOG_OVERLAY_LAYER));
    } else if (c == blocker_.get()) {
        int level =
            static_cast<int>(c->get_meta("dialog_depth", Value(std::max(2, depth_))).as_int());
        c->set_z_index(std::max(c->get_z_index(), blocker_layer_for_depth(level)));
    } else if (c == dialog("item_detail_dialog")) {
        c->set_z_index(std::max(c->get_z_index(), NESTED_DIALOG_LAYER));
    } else if (is_registered_dialog_node(c)) {
        // The layer stamped at entry is used because another dialog may have raised the depth
        // before this deferred call: one that entered at depth 1 is raised to 900, not to 1156.
        int open_layer = static_cast<int>(
            c->get_meta("dialog_open_layer", Value(dialog_layer_for_current_pause())).as_int());
        c->set_z_index(std::max(c->get_z_index(), open_layer));
        if (!meta_flag(c, "responsive_page") && !meta_flag(c, "window_popup") &&
            !c->get_node("Field")) {
            if (WindowLayoutService* s = layout_service()) s->fit_popup(c, 1.0f);
        }
    }
}

void DialogStack::prepare_root_child_deferred(Node* child, bool reveal) {
    if (!is_live(child)) return;
    // The mark is used up here, so if the same child enters again its buttons are prepared unless
    // it has been marked anew.
    if (meta_flag(child, BUTTONS_PREPARED_META))
        child->remove_meta(BUTTONS_PREPARED_META);
    else
        prepare_buttons_in_tree(child);
    apply_dialog_canvas_layer(child);
    if (reveal && dynamic_cast<Control*>(child)) play_popup_reveal(child);
}

// Compares the depth stamped at entry with the current one: a dialog stamped 1 is refused while
// the depth is 2 and accepted again once it is back to 1. A dialog without a stamp is taken as
// belonging to the current depth.
bool DialogStack::dialog_accepts_global_input(const Node* d) const {
    if (!is_live(d)) return false;
    if (auto* c = dynamic_cast<const Control*>(d); c && !c->is_visible_in_tree()) return false;
    if (!d->is_inside_tree()) return false;
    if (meta_flag(d, "popup_close_pending")) return false;
    return d->get_meta("dialog_input_depth", Value(depth_)).as_int() >= depth_;
}

// ---------------------------------------------------------------- closing

bool DialogStack::remember_released(const Node* d) {
    // A freed dialog's id is never asked again: forget those once the record has grown, so a
    // long session keeps only the open ones.
    if (released_.size() >= 64)
        for (auto it = released_.begin(); it != released_.end();)
            it = Node::is_instance_id_valid(*it) ? std::next(it) : released_.erase(it);
    // The insert reports false for an id already in the set, which is how a repeated close is told
    // from the first.
    return released_.insert(d->get_instance_id()).second;
}

bool DialogStack::has_released_pause(const Node* d) const {
    return d && released_.count(d->get_instance_id()) > 0;
}

// The counterpart of close_dialog_node for a dialog that leaves the tree by itself: it gives back
// the pause level but neither frees the node nor clears its field.
bool DialogStack::release_own_pause(Node* d) {
    if (!d || has_released_pause(d)) return false;
    remember_released(d);
    set_meta_flag(d, "dialog_pause_released");
    // Must come before end_dialog_pause, which lowers the depth: at depth 2 the blocker of level 2
    // goes first, and at depth 1 there is just the overlay, which end_dialog_pause removes.
    if (depth_ > 1) remove_top_notice_blocker();
    end_dialog_pause();
    return true;
}

void DialogStack::close_dialog_node(Node* d) {
    if (!d) return;
    // Read before the node is detached, because the overlay is restored only after the depth has
    // been lowered.
    bool xunyuan_single = meta_flag(d, "xunyuan_single_backdrop");
    if (is_live(d)) {
        forget_dialog_reference(d);
        set_meta_flag(d, "dialog_pause_released");
        // Freeing is deferred, and remember_released below still reads the node's id.
        detach_and_free_deferred(d);
    }
    // The level goes with the first close only, so a repeated close cannot take down the
    // backdrop of a dialog that is still open.
    if (remember_released(d)) {
        if (depth_ > 1) remove_top_notice_blocker();
        end_dialog_pause();
    }
    if (xunyuan_single) restore_xunyuan_base_dialog_overlay();
}

// The pause level is held until the effect ends, since the depth drops in close_dialog_node,
// called from the effect's callback. On the paths without an effect, then runs before this
// returns.
void DialogStack::close_dialog_with_effect(Node* d, std::function<void()> then) {
    auto finish = [&then] {
        if (then) then();
    };
    if (!is_live(d)) return finish();
    // An undismissed result goes to the host instead of being closed here; once its reward flight
    // has started, the dialog takes the normal way below.
    if (d == dialog("xunyuan_dialog") && d->has_meta("xunyuan_result_data") &&
        !meta_flag(d, "reward_flight_started")) {
        host_.dismiss_xunyuan_result(d);
        return finish();
    }
    // A close is already under way, so this call starts no second effect and runs its own then
    // right away, without waiting for the first to end.
    if (meta_flag(d, "popup_close_pending")) return finish();
    auto* c = dynamic_cast<Control*>(d);
    if (meta_flag(d, "disable_popup_effects") || !c || !ui_effects_enabled()) {
        close_dialog_node(d);
        return finish();
    }
    // From here on dialog_accepts_global_input refuses the dialog and top_most_dialog passes over
    // it, although it is still in the tree.
    set_meta_flag(d, "popup_close_pending");
    if (auto* close = dynamic_cast<BaseButton*>(d->get_node("CloseButton")))
        close->set_disabled(true);
    if (RevealBehaviour* r = find_reveal_behaviour(d)) r->reset_reveal_transform();
    // The backdrop of the current level is handed to the effect together with the dialog, unless
    // the dialog asks to keep it.
    Control* backdrop =
        meta_flag(d, "preserve_backdrop_on_close") ? nullptr : close_dialog_backdrop();
    WeakRef<Node> weak = d->weak_ref();
    std::shared_ptr<LifeToken> life = life_;
    // The dialog may be freed or the stack destroyed while the effect plays; then the close is
    // skipped, but the caller's continuation still runs.
    play_popup_close(c, backdrop, [this, weak, life, then = std::move(then)] {
        if (life->alive())
            if (Node* n = weak.get()) close_dialog_node(n);
        if (then) then();
    });
}

// True means the request was consumed, not that something closed: a recruit dialog or a locked
// choice swallows it and stays open. False is returned just for a node that is not live, so the
// back order moves on to its next step.
bool DialogStack::close_dialog_candidate(Node* d) {
    if (!is_live(d)) return false;
    // A popup that must be acknowledged closes only by its own button.
    if (meta_flag(d, "requires_acknowledge")) return true;
    if (d == dialog("recruit_dialog")) return true;
    if (d == dialog("xunyuan_dialog") && meta_flag(d, "xunyuan_choice_locked")) return true;
    if (d == dialog("breakthrough_result_dialog")) {
        host_.close_breakthrough_result_dialog(d);
        return true;
    }
    if (d == dialog("settlement_dialog")) {
        // A settlement that requires an action stays open, yet the request is still consumed and
        // does not reach a dialog below.
        if (!meta_flag(d, "requires_action")) host_.request_settlement_dismiss(d);
        return true;
    }
    if (dynamic_cast<Control*>(d))
        close_dialog_with_effect(d);
    else
        close_dialog_node(d);
    return true;
}

namespace {

// The dialogs the fixed back order does not name: the back request closes them by their own
// close when they are on top; a tap beside them closes nothing.
bool passed_by_field(std::string_view field) {
    // This holds for inventory_dialog, for example, which is in DIALOG_FIELDS but not in
    // BACK_ORDER.
    return std::find(BACK_ORDER.begin(), BACK_ORDER.end(), field) == BACK_ORDER.end();
}

bool closable_now(const Node* d) {
    return is_live(d) && !d->is_queued_for_deletion() && !meta_flag(d, "popup_close_pending");
}

}  // namespace

void DialogStack::set_back_action(Node* dialog, std::function<void()> action) {
    if (!dialog) return;
    // Entries whose dialog is gone are dropped on each call, so the map does not grow with every
    // dialog ever opened.
    for (auto it = back_actions_.begin(); it != back_actions_.end();)
        it = it->second.node.get() ? std::next(it) : back_actions_.erase(it);
    if (action)
        back_actions_[dialog->get_instance_id()] = {dialog->weak_ref(), std::move(action)};
    else
        back_actions_.erase(dialog->get_instance_id());
}

Node* DialogStack::top_most_dialog(std::string* field) const {
    Control* root = root_.get();
    if (!root || !root->get_tree()) return nullptr;
    std::unordered_map<const Node*, std::string_view> open;
    // Maps each open node to its field or special step. Dialogs in their close effect are left
    // out, so a back request goes to the next one still open.
    for (std::string_view f : DIALOG_FIELDS)
        if (Node* d = dialog(f); closable_now(d)) open.emplace(d, f);
    if (Node* forum = host_.forum_popup(); closable_now(forum))
        open.emplace(forum, BACK_STEP_FORUM_POPUP);
    if (Node* facility = root->get_node("SectFacilityDialog"); closable_now(facility))
        open.emplace(facility, BACK_STEP_SECT_FACILITY);
    if (open.empty()) return nullptr;
    // One open: it is the top one, found without walking the whole tree (a sect of 2,000's
    // map holds 40,000 nodes, and a back asks twice).
    if (open.size() == 1) {
        const Node* only = open.begin()->first;
        const auto* shown = dynamic_cast<const Control*>(only);
        if (shown && shown->is_visible_in_tree()) {
            if (field) *field = std::string(open.begin()->second);
            return const_cast<Node*>(only);
        }
    }
    // What the player sees on top: the last drawn control that belongs to an open dialog.
    std::vector<CanvasItem> items = collect_canvas_items(root->get_tree());
    // Goes from the last drawn control backwards and climbs its parents until one is an open
    // dialog. A button drawn last inside a dialog thus leads to that dialog, while controls
    // outside the open dialogs are skipped.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        for (const Node* n = it->control; n; n = n->get_parent())
            if (auto found = open.find(n); found != open.end()) {
                if (field) *field = std::string(found->second);
                return const_cast<Node*>(n);
            }
    return nullptr;
}

bool DialogStack::close_back_target(Node* d, std::string_view field, bool from_backdrop) {
    if (field == BACK_STEP_SECT_FACILITY) {
        d->queue_free();  // it ends its own pause when it leaves the tree
        return true;
    }
    // A child dialog closes first; the parent is reached only when the host reports that it closed
    // none.
    if (field == "yunyou_dialog" && host_.yunyou_close_child_dialog(d)) return true;
    const bool passed_by = field != BACK_STEP_FORUM_POPUP && passed_by_field(field);
    // A tap beside such a dialog is consumed, so it cannot fall through to a dialog below.
    if (passed_by && from_backdrop) return true;
    if (auto it = back_actions_.find(d->get_instance_id());
        it != back_actions_.end() && it->second.node.get() == d) {
        // Copied before the call, because the action may change back_actions_, for example by
        // removing its own entry, and would then destroy the function while it runs.
        std::function<void()> action = it->second.action;
        action();
        return true;
    }
    if (!passed_by) return close_dialog_candidate(d);
    // Its own way out, as the player would take it: the popup's dismiss, else its close
    // button, else the plain close.
    if (auto* popup = dynamic_cast<SecondaryPopup*>(d); popup && popup->request_dismiss())
        return true;
    for (Node* n : d->find_children("CloseButton", true))
        if (auto* close = dynamic_cast<BaseButton*>(n);
            close && close->is_visible_in_tree() && !close->is_disabled()) {
            // Emitting the signal runs whatever is connected to the button, so the dialog leaves
            // by the same path as a real press.
            close->pressed.emit();
            return true;
        }
    return close_dialog_candidate(d);
}

bool DialogStack::close_top_dialog(bool from_backdrop) {
    // The tournament is asked before any dialog and can consume the request.
    if (host_.tournament_handle_back(from_backdrop)) return true;
    // The top-most open dialog, whatever its kind; the fixed order only decides among
    // dialogs nothing draws.
    std::string field;
    if (Node* top = top_most_dialog(&field)) return close_back_target(top, field, from_backdrop);
    // Reached when nothing open is drawn. A dialog in its close effect is passed over by the
    // search above, but if its field is listed here it still consumes the request, so a second
    // back does nothing more.
    for (std::string_view step : BACK_ORDER) {
        if (step == BACK_STEP_FORUM_POPUP) {
            if (close_dialog_candidate(host_.forum_popup())) return true;
        } else if (step == BACK_STEP_SECT_FACILITY) {
            Control* root = root_.get();
            Node* facility = root ? root->get_node("SectFacilityDialog") : nullptr;
            if (is_live(facility)) {
                facility->queue_free();  // it ends its own pause when it leaves the tree
                return true;
            }
        } else if (step == BACK_STEP_YUNYOU_CHILD) {
            Node* yunyou = dialog("yunyou_dialog");
            if (yunyou && host_.yunyou_close_child_dialog(yunyou)) return true;
        } else if (close_dialog_candidate(dialog(step))) {
            return true;
        }
    }
    return false;
}

Control* DialogStack::open_dialog(std::string_view field, std::unique_ptr<Control> d,
                                  bool dim_background) {
    // The old dialog of this field gives back its level before the new one takes one: replacing a
    // single open dialog goes from depth 1 to 0 and back to 1.
    if (Node* existing = dialog(field)) close_dialog_node(existing);
    // Comes before add_child so that the hook stamps the new depth; at depth 0 the dialog would
    // enter without an input stamp.
    begin_dialog_pause(dim_background);
    Control* root = root_.get();
    if (!d || !root || !is_dialog_field(field)) {
        end_dialog_pause();
        return nullptr;
    }
    Control* raw = d.get();
    clear_small_tips(root->get_tree());
    // The field has to be set before add_child, because the hook recognises a registered dialog by
    // its field and would otherwise stamp no open layer.
    set_dialog(field, raw);
    if (!raw->theme) raw->theme = host_.game_theme();
    // The depth already includes this dialog, so the first one gets 900 and a second one on top of
    // it 1156.
    raw->set_z_index(dialog_layer_for_current_pause());
    bool reveal = should_auto_reveal_popup(raw);  // judged before entry, as the hook does
    root->add_child(std::move(d));
    prepare_buttons_in_tree(raw);
    if (reveal || should_auto_reveal_popup(raw)) play_popup_reveal(raw);
    return raw;
}

// ---------------------------------------------------------------- backdrops

ColorRect* DialogStack::make_backdrop(const std::string& name, int z) {
    Control* root = root_.get();
    if (!root) return nullptr;
    auto rect = std::make_unique<ColorRect>(DIALOG_BACKDROP_COLOR);
    rect->set_name(name);
    rect->set_position({0, 0});
    rect->set_size({750, 1334});
    // Stops taps from reaching the controls underneath; the same taps arrive at gui_input, where
    // the dismiss handlers listen.
    rect->mouse_filter = MouseFilter::Stop;
    rect->set_z_index(z);
    rect->add_to_group(MODAL_BACKDROPS);
    ColorRect* raw = root->add_child(std::move(rect));
    if (WindowLayoutService* s = layout_service()) s->register_fullscreen(raw);
    return raw;
}

void DialogStack::add_dialog_overlay() {
    // At most one overlay exists at a time; while it lives, a repeated call changes neither its
    // color nor its state.
    if (overlay_.get()) return;
    ColorRect* o = make_backdrop("DialogOverlay", DIALOG_OVERLAY_LAYER);
    if (!o) return;
    overlay_ = o->weak_ref<ColorRect>();
    WeakRef<ColorRect> weak = overlay_;
    std::shared_ptr<LifeToken> life = life_;
    o->gui_input.connect_bound(life_, [this, weak](const InputEvent& e) {
        ColorRect* self = weak.get();
        // An overlay marked block_without_dismiss still blocks input, but a tap on it closes
        // nothing.
        if (!self || !is_dismiss_click(e) || meta_flag(self, "block_without_dismiss")) return;
        close_top_dialog(true);
    });
}

// Takes the blockers along, since the levels above the first make no sense without the base one.
void DialogStack::remove_dialog_overlay() {
    release_input_blocker_immediately(overlay_.get());
    overlay_.reset();
    clear_notice_blockers();
}

void DialogStack::add_notice_blocker(int target) {
    // A negative target means the current depth. Levels below 2 are raised to 2, because level 1
    // lies on the overlay.
    if (target < 0) target = std::max(2, depth_);
    target = std::max(2, target);
    prune_notice_blockers();
    // A blocker already standing for this level is used again. Its color is set anew because an
    // opening without dimming may have made it transparent.
    if (ColorRect* current = blocker_.get();
        current && current->get_meta("dialog_depth").as_int() == target) {
        current->color = DIALOG_BACKDROP_COLOR;
        current->set_z_index(blocker_layer_for_depth(target));
        return;
    }
    ColorRect* b = make_backdrop("NoticeBlocker", blocker_layer_for_depth(target));
    if (!b) return;
    b->set_meta("dialog_depth", Value(target));
    b->gui_input.connect_bound(life_, [this](const InputEvent& e) {
        if (is_dismiss_click(e)) close_top_dialog(true);
    });
    blockers_.push_back(b->weak_ref<ColorRect>());
    blocker_ = blockers_.back();
}

// Takes the blocker off the list, releases it and lets the last prune point blocker_ at the one
// below: with levels 2 and 3 present, level 3 goes and blocker_ names level 2.
void DialogStack::remove_top_notice_blocker() {
    prune_notice_blockers();
    if (blockers_.empty()) {
        blocker_.reset();
        return;
    }
    ColorRect* last = blockers_.back().get();
    blockers_.pop_back();
    release_input_blocker_immediately(last);
    prune_notice_blockers();
}

void DialogStack::clear_notice_blockers() {
    for (auto& b : blockers_) release_input_blocker_immediately(b.get());
    blockers_.clear();
    blocker_.reset();
}

// Drops dead entries and restores the rule that blocker_ is the last live entry of blockers_, or
// empty when there is none. Methods that rely on blocker_ as the top one call this first.
void DialogStack::prune_notice_blockers() {
    blockers_.erase(std::remove_if(blockers_.begin(), blockers_.end(),
                                   [](const WeakRef<ColorRect>& b) { return !is_live(b.get()); }),
                    blockers_.end());
    blocker_ = blockers_.empty() ? WeakRef<ColorRect>() : blockers_.back();
}

std::vector<ColorRect*> DialogStack::notice_blockers() const {
    std::vector<ColorRect*> out;
    for (const auto& b : blockers_)
        if (is_live(b.get())) out.push_back(b.get());
    return out;
}

// Picks the backdrop right under the top dialog: the top blocker above depth 1, otherwise the
// overlay, which also serves when no live blocker is left.
Control* DialogStack::close_dialog_backdrop() {
    if (depth_ > 1) {
        prune_notice_blockers();
        if (ColorRect* b = blocker_.get()) return b;
    }
    return overlay_.get();
}

void DialogStack::release_input_blocker_immediately(Control* blocker) {
    if (!is_live(blocker)) return;
    // The node is freed later, so input and visibility are switched off first; otherwise it could
    // still catch a tap in between.
    blocker->mouse_filter = MouseFilter::Ignore;
    blocker->hide();
    detach_and_free_deferred(blocker);
}

bool DialogStack::is_dismiss_click(const InputEvent& e) {
    // Reacts to the press and not to the release, so one click dismisses at most once. Other mouse
    // buttons and canceled touches do not count.
    if (e.type == InputEventType::MouseButton) return e.pressed && e.button == MOUSE_BUTTON_LEFT;
    if (e.type == InputEventType::Touch) return e.pressed && !e.canceled;
    return false;
}

void DialogStack::apply_xunyuan_dialog_overlay() {
    if (ColorRect* o = overlay_.get()) {
        o->color = DIALOG_BACKDROP_COLOR;
        o->show();
        o->mouse_filter = MouseFilter::Stop;
    }
}

// Puts the overlay out of sight and out of the way of input without removing it or changing the
// depth, so that apply_xunyuan_dialog_overlay can bring it back.
void DialogStack::suspend_xunyuan_base_dialog_overlay() {
    if (ColorRect* o = overlay_.get()) {
        o->hide();
        o->color = DIALOG_BACKDROP_COLOR.with_alpha(0);
        o->mouse_filter = MouseFilter::Ignore;
    }
}

void DialogStack::restore_xunyuan_base_dialog_overlay() {
    // With no pause left there is no dialog to put a backdrop under; this is the case when the
    // closed dialog was the last one.
    if (depth_ == 0) return;
    apply_xunyuan_dialog_overlay();
}

// Needs an open pause, a registered field and the root as direct parent, so a dialog that has not
// been added yet is refused.
bool DialogStack::should_auto_reveal_popup(const Node* node) const {
    if (depth_ == 0) return false;
    auto* c = dynamic_cast<const Control*>(node);
    if (!c) return false;
    if (meta_flag(c, "disable_popup_effects") || meta_flag(c, "suppress_popup_reveal"))
        return false;
    if (c == overlay_.get() || c == blocker_.get()) return false;
    // A backdrop enters the root before overlay_ or blocker_ names it, so the pointer test above
    // misses it at that moment and its type rules it out.
    if (dynamic_cast<const ColorRect*>(c)) return false;
    return c->get_parent() == root_.get() && is_registered_dialog_node(c);
}

WindowLayoutService* DialogStack::layout_service() const {
    SceneTree* tree = nullptr;
    // A root that is gone or outside a tree falls back to the current scene tree. The result may
    // be null, so callers test it.
    if (Control* root = root_.get()) tree = root->get_tree();
    if (!tree) tree = SceneTree::current();
    return tree ? tree->service_as<WindowLayoutService>(WINDOW_LAYOUT_SERVICE_NAME) : nullptr;
}

}  // namespace veltmar::ui
