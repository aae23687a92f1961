/*
 * Leads the player through the active task by choosing one control on screen at a time and
 * pointing at it, either as an immersive lesson (dimmed screen, lit circle, filtered input) or
 * with the finger alone. On a frame with no confirmation open, refresh_target finds the top
 * surface, resolves the control on it and judges whether it has settled, then update_visuals draws
 * from that result. Pressing the bound button, or dropping a drag that finishes the task, leads to
 * complete_focus_step, which moves the route on or ends it. An empty task_ means no route is
 * running. Controls are held by weak reference because a dialog may go away between frames, while
 * lesson progress lives in the roster's state.
 */
#include "tasks/task_guide_flow.h"

#include <algorithm>

#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "main_screen/main_screen.h"
#include "sect/roster_rules.h"
#include "sect/sect_stage_rules.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "tasks/feature_unlock_rules.h"
#include "tasks/guide_engine_tree.h"
#include "tasks/guide_search_rules.h"
#include "tasks/task_screens.h"
#include "tasks/tasks_module.h"
#include "tasks/tutorial_guide_copy_catalog.h"
#include "tasks/tutorial_spotlight.h"
#include "tasks/tutorial_task_availability_rules.h"
#include "tasks/xunyuan_idle_guide.h"
#include "ui/covered_text.h"
#include "ui/modal_backdrop_service.h"
#include "ui/secondary_popup.h"
#include "ui/ui_textures.h"
#include "ui/window_layout_service.h"

namespace veltmar::tasks {

namespace {

// A null or a node that is no Control gives false, so callers can hand over the result of a failed
// lookup or cast directly.
bool counts(const Node* n) {
    const Control* c = n ? n->as_control() : nullptr;
    return c && c->is_inside_tree() && !c->is_queued_for_deletion() && c->is_visible_in_tree();
}

// Whether `a` comes after `b` in tree order (depth first).
bool later_in_tree(const Node* a, const Node* b) {
    // Both ancestor chains are turned root first and walked to their first difference, where the
    // sibling index decides. For root/A/x against root/B the split is at A and B, so only their
    // order counts, however deep x lies.
    std::vector<const Node*> pa, pb;
    for (const Node* n = a; n; n = n->get_parent()) pa.push_back(n);
    for (const Node* n = b; n; n = n->get_parent()) pb.push_back(n);
    std::reverse(pa.begin(), pa.end());
    std::reverse(pb.begin(), pb.end());
    size_t i = 0;
    while (i < pa.size() && i < pb.size() && pa[i] == pb[i]) ++i;
    if (i == pa.size()) return false;  // a is b's ancestor (or b itself): a comes first
    // Here b is an ancestor of a, and a parent is visited before anything below it.
    if (i == pb.size()) return true;
    return pa[i]->get_index() > pb[i]->get_index();
}

std::pair<int, int> depth_of(const Control* c) {
    return ui::ModalBackdropService::depth(c);
}

// Replaces the kept surface when deeper (layer, then z, then later in tree order).
void keep_deeper(Control*& kept, Control* candidate) {
    // The candidate may be null. The kept surface is not tested again, so it has to have passed
    // counts when it was stored.
    if (!counts(candidate)) return;
    if (!kept) {
        kept = candidate;
        return;
    }
    // The layer outranks z completely: a candidate at (5, 99) does not replace a kept surface at
    // (10, 0).
    auto a = depth_of(candidate), b = depth_of(kept);
    if (a.first != b.first) {
        if (a.first > b.first) kept = candidate;
        return;
    }
    if (a.second != b.second) {
        if (a.second > b.second) kept = candidate;
        return;
    }
    if (later_in_tree(candidate, kept)) kept = candidate;
}

HostTasks& tasks_of(shell::GameHost& game) {
    return host_tasks(game);
}

}  // namespace

// Gives the upright box around the four transformed corners, so a turned or mirrored control still
// has a positive size: 100 by 50 turned a quarter gives 50 by 100. A null control gives an empty
// rectangle.
Rect2 control_screen_rect(const Control* control) {
    if (!control) return Rect2();
    const Transform2D t = control->get_global_transform();
    const Vector2 size = control->get_size();
    const Vector2 corners[4] = {t.xform(Vector2{0, 0}), t.xform(Vector2{size.x, 0}),
                                t.xform(Vector2{0, size.y}), t.xform(size)};
    Vector2 lo = corners[0], hi = corners[0];
    for (const Vector2& c : corners) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    return Rect2(lo, hi - lo);
}

// Where the control stands at rest: its own scale and turn about its pivot left out, so a
// target that breathes in place (the rank emblem's pulse while the sect can climb) keeps one
// place for the focus to settle on and one circle for the spotlight.
Rect2 control_rest_rect(const Control* control) {
    if (!control) return Rect2();
    const Transform2D own = control->get_transform();
    // A control scaled to zero has no inverse transform, so the plain screen rectangle is used
    // instead.
    if (own.determinant() == 0.0f) return control_screen_rect(control);
    // Multiplying by the inverse of the control's own transform leaves the parent's, to which only
    // the position is added back. Under an unscaled parent at (100, 200), a 50 by 50 control at
    // (10, 20) swollen to 1.2 about its centre still gives (110, 220) with size 50 by 50, where
    // control_screen_rect gives (105, 215) with 60 by 60.
    const Transform2D t = control->get_global_transform() * own.affine_inverse() *
                          Transform2D::translation(control->get_position());
    return t.xform_rect(Rect2(Vector2{0, 0}, control->get_size()));
}

// Finds the flow by its node name on the host. One already queued for deletion counts as absent,
// and without create the result may be null.
TaskGuideFlow* task_guide_flow(shell::GameHost& game, bool create) {
    if (auto* flow = game.get_node_as<TaskGuideFlow>(TASK_GUIDE_FLOW_NODE);
        flow && !flow->is_queued_for_deletion())
        return flow;
    if (!create) return nullptr;
    auto made = std::make_unique<TaskGuideFlow>();
    // The host is set before the node joins the tree, so the flow's first frame already has one;
    // on_process does nothing without it.
    made->set_host(game);
    return game.add_child(std::move(made));
}

TaskGuideFlow::TaskGuideFlow() : CanvasLayer(TASK_GUIDE_LAYER) {
    set_name(TASK_GUIDE_FLOW_NODE);
    // Root clears leave it in place; it runs while the tree is paused, ahead of the rest.
    set_meta(shell::PERSISTENT_CANVAS_META, true);
    set_process(true);
    set_process_mode(ProcessMode::Always);
    set_process_priority(-20);
}

TaskGuideFlow::~TaskGuideFlow() = default;

TutorialSpotlight* TaskGuideFlow::spotlight() const {
    return spotlight_.get();
}
TextureRect* TaskGuideFlow::finger() const {
    return finger_.get();
}
ui::SecondaryPopup* TaskGuideFlow::confirmation() const {
    return confirmation_.get();
}

Rect2 TaskGuideFlow::screen_rect(const Control* control) {
    return control_screen_rect(control);
}

// With no host or no layout service a fixed 750 by 1334 stands in, so usable has bounds to test
// against.
Rect2 TaskGuideFlow::visible_screen() const {
    if (host_)
        if (auto* layout = host_->window_layout()) return layout->full_rect();
    return Rect2(0, 0, 750, 1334);
}

bool TaskGuideFlow::usable(const Control* control) const {
    EngineGuideTree tree{visible_screen()};
    // The qualified name is needed because this member hides the free function. The cast is there
    // only to match the tree interface, which takes mutable nodes.
    return control && tasks::usable(tree, const_cast<Control*>(control));
}

bool TaskGuideFlow::cycle_phase() const {
    return host_ && active_main_task_is_cycle(host_->host().roster.state);
}

// Dereferences host_ without a test, so callers must have checked it, as task_is_ready and
// refresh_target do.
std::pair<int64_t, int64_t> TaskGuideFlow::guided_progress() {
    return task_progress(tasks_of(*host_), task_, cycle_phase());
}

// An open expedition dialog is not enough; it must also carry the "current" meta. The answer feeds
// extraction_route_finished wherever a route is started or tracked.
bool TaskGuideFlow::xuhai_has_current() const {
    Node* xuhai = host_ ? host_->dialogs().dialog("xuhai_dialog") : nullptr;
    return xuhai && xuhai->has_meta("current");
}

// ---------------------------------------------------------------- lifecycle

void TaskGuideFlow::ensure_children() {
    // The tree owns the spotlight and only a weak reference is kept, so one that has been freed is
    // built again here. Its callbacks capture this, which holds because it is a child of this
    // node.
    if (!spotlight_.valid()) {
        auto spot = std::make_unique<TutorialSpotlight>();
        TutorialSpotlight* raw = add_child(std::move(spot));
        raw->setup(*host_);
        raw->on_skipped = [this] { skip_current_step(); };
        raw->on_skip_all_requested = [this] { request_skip_all(); };
        spotlight_ = raw->weak_ref<TutorialSpotlight>();
    }
    ensure_finger();
    ensure_input_hook();
}

void TaskGuideFlow::ensure_finger() {
    if (!finger_.valid()) {
        auto finger = std::make_unique<TextureRect>();
        finger->set_name("TaskGuideFinger");
        finger->set_texture(ui::ui_texture("main_task_finger"));
        finger->ignore_texture_size = true;
        finger->stretch_mode = StretchMode::KeepAspectCentered;
        finger->set_size(GUIDE_FINGER_SIZE);
        // The finger lies over the control it points at and would otherwise take the press meant
        // for it.
        finger->mouse_filter = MouseFilter::Ignore;
        // It bobs on its target, whose words it may cross: that is the pointing.
        ui::mark_over_page(finger.get());
        finger->hide();
        finger_ = add_child(std::move(finger))->weak_ref<TextureRect>();
    }
}

void TaskGuideFlow::ensure_input_hook() {
    // Zero means no hook is registered, which keeps repeated calls from adding a second one.
    // Without a tree nothing is stored, so a later call can try again.
    if (input_hook_ || !get_tree()) return;
    input_hook_ = get_tree()->gui().prepend_pre_gui_hook(
        [this](const InputEvent& e) { return handle_input(e); }, life_token());
}

void TaskGuideFlow::on_exit_tree() {
    // The hook is removed while the tree can still be reached, and the id is zeroed so that
    // ensure_input_hook registers anew if the node is added back.
    if (input_hook_ && get_tree()) get_tree()->gui().remove_pre_gui_hook(input_hook_);
    input_hook_ = 0;
    stop();
}

// Any running route is stopped first, even when the new one is then refused. An automatic lesson
// has to qualify as immersive or it does not start; any other request goes on with the finger.
void TaskGuideFlow::begin(shell::GameHost& host, const Dict& selected, bool automatic_lesson,
                          bool manual_request) {
    stop();
    host_ = &host;
    Dict& state = host.host().roster.state;
    if (active_main_task_is_cycle(state)) {
        if (!manual_request) return;
        // A manual route starts once per cycle serial. With serial 7, the first request stores 7
        // and goes on; a second finds 7 already stored and returns. A missing record reads as -1,
        // so serial 0 still gets its route.
        const int64_t serial = state.get_int("cycle_task_serial", 0);
        if (state.get_int("cycle_task_guide_started_serial", -1) == serial) return;
        state.set("cycle_task_guide_started_serial", serial);
        // Set after the stop above, which clears this flag.
        cycle_manual_route_ = true;
        save_if_ready();
    }
    if (extraction_route_finished(state, selected, xuhai_has_current())) return;
    // The route keeps its own deep copy, so later changes to the caller's row do not reach it.
    task_ = selected.duplicate(true);
    visited_steps_.clear();
    current_step_.clear();
    current_surface_.clear();
    elapsed_ = 0;
    immersive_ =
        automatic_lesson && !state.get_bool("tutorials_skipped_all") &&
        (is_startup_lesson(selected) || selected.get_string("id").rfind("tutorial_", 0) == 0);
    // task_ is already filled here, so a refused lesson needs the full stop and not a bare return;
    // otherwise the next frame would track it.
    if (automatic_lesson &&
        (!immersive_ || lesson_seen(task_) || !can_complete(tasks_of(host), task_))) {
        stop();
        return;
    }
    ensure_children();
    Control* top = top_surface();
    // Has to be known before refresh_target, which compares the surface with it while a lesson is
    // immersive.
    route_surface_ = top ? top->weak_ref<Control>() : WeakRef<Control>();
    refresh_target();
    update_visuals();
}

// Returns the flow to idle and may be called when no route runs. immersive_ and current_step_ keep
// their old values, which has no effect while task_ is empty; begin sets both again.
void TaskGuideFlow::stop() {
    disconnect_activation();
    task_ = Dict();
    cycle_manual_route_ = false;
    target_.reset();
    drag_target_.reset();
    route_surface_.reset();
    pressed_step_.clear();
    dragging_focus_ = false;
    awaiting_step_ = false;
    transition_mask_ = false;
    stable_focus_ = false;
    candidate_.clear();
    shown_step_.clear();
    lesson_presented_ = false;
    finger_demo_elapsed_ = 0;
    // Zero lets the next idle frame look for a following lesson without waiting out
    // AUTO_CHECK_INTERVAL.
    next_auto_check_ = 0;
    if (TextureRect* f = finger_.get()) f->hide();
    if (TutorialSpotlight* s = spotlight_.get()) s->hide();
    // Comes last because blocks_time reads the task and the spotlight's visibility, both just
    // changed.
    sync_time_pause();
}

// Turns an immersive lesson into a finger route on the same task, without the dim, the held input
// or the time block.
void TaskGuideFlow::continue_with_finger() {
    // refresh_target ends the startup lesson as soon as the intro draw count leaves 0. Swapping in
    // the tutorial_xunyuan row, when that is the active task, puts the route on the ordinary
    // branch so that it outlives the draw. With another active task, task_ stays as it was.
    if (is_startup_lesson(task_) && host_) {
        Dict active = active_main_task(tasks_of(*host_));
        if (active.get_string("id") == "tutorial_xunyuan") task_ = active.duplicate(true);
    }
    immersive_ = false;
    pressed_step_.clear();
    transition_mask_ = false;
    stable_focus_ = false;
    awaiting_step_ = true;
    finger_demo_elapsed_ = 0;
    if (TutorialSpotlight* s = spotlight_.get()) s->hide();
    if (TextureRect* f = finger_.get()) f->hide();
    sync_time_pause();
}

bool TaskGuideFlow::lesson_seen(const Dict& selected) const {
    return host_ && tasks::lesson_seen(host_->host().roster.state, selected);
}

void TaskGuideFlow::remember_presented_lesson() {
    // update_visuals calls this on every frame with a lit focus, so the flag limits the state
    // change and the save to one per route.
    if (lesson_presented_ || !host_) return;
    lesson_presented_ = true;
    Dict& state = host_->host().roster.state;
    // A missing record, or a value of another type under its key, is replaced by an empty one so
    // that get_dict has something to write into.
    if (!state.get("tutorial_presented_tasks").is_dict())
        state.set("tutorial_presented_tasks", Dict());
    state.get_dict("tutorial_presented_tasks").set(lesson_id(task_), true);
    save_if_ready();
}

void TaskGuideFlow::save_if_ready() {
    // On the save worker: a large sect's save would hold the frame that shows a lesson.
    if (host_ && host_->host().autosave_ready) shell::request_gameplay_checkpoint(host_->host());
}

// A plain finger route never counts a step as seen and may point at the same control again and
// again. Immersive lessons and manual cycle routes show each step key once.
bool TaskGuideFlow::step_seen(const std::string& step) const {
    if (!immersive_ && !cycle_manual_route_) return false;
    return visited_steps_.count(step) > 0;
}

// Marks a step as done. An immersive lesson also stores it in the state and then either goes on
// with the finger or stops. Outside a lesson, continue_route has no effect: the next target is
// sought at once.
void TaskGuideFlow::complete_focus_step(const std::string& step, bool continue_route) {
    if (step.empty() || task_.empty() || !host_) return;
    visited_steps_.insert(step);
    if (immersive_) {
        Dict& state = host_->host().roster.state;
        if (!state.get("tutorial_guide_seen").is_dict()) state.set("tutorial_guide_seen", Dict());
        state.get_dict("tutorial_guide_seen").set(step, true);
        // Must run before the branch below: continue_with_finger may swap task_ for another row
        // and stop empties it, and is_startup_lesson would then answer for the wrong task.
        if (is_startup_lesson(task_)) state.set("startup_guide_skipped", true);
        if (continue_route)
            continue_with_finger();
        else
            stop();
        save_if_ready();
        if (!continue_route) return;
    }
    // A continued lesson arrives here with immersive_ already false, so the finger finds its
    // target in this same call and not a frame later.
    pressed_step_.clear();
    awaiting_step_ = true;
    transition_mask_ = false;
    stable_focus_ = false;
    refresh_target();
    update_visuals();
}

void TaskGuideFlow::skip_current_step() {
    // Before a target has been found there is no step key. A made-up one is passed because
    // complete_focus_step returns on an empty string, and the skip would then do nothing.
    if (!task_.empty())
        complete_focus_step(current_step_.empty() ? lesson_id(task_) + ":skipped" : current_step_,
                            false);
}

// The startup lesson is never ready by progress; refresh_target ends it by the draw count.
bool TaskGuideFlow::task_is_ready() {
    if (task_.empty() || is_startup_lesson(task_) || !host_) return false;
    auto [current, target] = guided_progress();
    return current >= target;
}

bool TaskGuideFlow::dims() const {
    const TutorialSpotlight* spot = spotlight_.get();
    return spot && spot->is_visible_in_tree();
}

// True while the screen is dim with no circle lit, as between two targets. dims() comes first, so
// the spotlight is known to exist when it is dereferenced.
bool TaskGuideFlow::dims_unlit() const {
    return dims() && spotlight_.get()->transition_dimmed();
}

bool TaskGuideFlow::blocks_time() const {
    if (!immersive_ || task_.empty()) return false;
    // The confirmation hides the spotlight, so it has to be tested on its own or time would run
    // while the question is open.
    if (confirmation_.valid()) return true;
    TutorialSpotlight* s = spotlight_.get();
    return s && s->is_visible();
}

void TaskGuideFlow::sync_time_pause() {
    // stop also runs while the node leaves the tree, so the host may already be outside it.
    if (!host_ || !host_->is_inside_tree()) return;
    const bool was = host_->host().is_time_paused;
    host_->sync_time_pause_state();
    // The time controls are refreshed only on a real change, since update_visuals comes here every
    // frame.
    if (host_->host().is_time_paused != was) host_->refresh_time_controls();
}

// ---------------------------------------------------------------- the frame

void TaskGuideFlow::on_process(double delta) {
    if (!host_) return;
    // A negative delta counts as zero, so the clocks behind the settle and grace times never run
    // backwards.
    elapsed_ += std::max(0.0, delta);
    finger_demo_elapsed_ += std::max(0.0, delta);
    // While the question is open the target, focus and visuals stay frozen; only the popup is
    // fitted again, in case the window changed.
    if (confirmation_.valid()) {
        layout_confirmation();
        return;
    }
    if (task_.empty() && elapsed_ >= next_auto_check_) {
        next_auto_check_ = elapsed_ + AUTO_CHECK_INTERVAL;
        auto_begin_next_task();
    }
    // The order matters. update_visuals draws what refresh_target found and hides the finger when
    // there is no task; update_route_pointer comes last so that it can show that finger again.
    refresh_target();
    update_visuals();
    update_route_pointer();
}

// The extraction lesson ends where the voyage begins, yet a newcomer on the route map still
// has to find the beacon: while that task waits, the finger alone (no dim, no pause, no held
// taps) shows the next hop of the route guide's way there.
Control* TaskGuideFlow::route_pointer_target() {
    if (!task_.empty() || !host_) return nullptr;
    // Asked every idle frame: the voyage first, the task (a copy) last.
    Control* xuhai = dynamic_cast<Control*>(host_->dialogs().dialog("xuhai_dialog"));
    if (!xuhai || !xuhai->has_meta("current")) return nullptr;
    Dict& state = host_->host().roster.state;
    if (state.get_bool("tutorials_skipped_all") || !state.get_bool("tutorial_spotlight_v1") ||
        active_main_task_is_cycle(state) || top_surface() != xuhai)
        return nullptr;
    HostTasks& tasks = tasks_of(*host_);
    const Dict active = active_main_task(tasks);
    if (active.get_string("id") != EXTRACT_TASK_ID || task_complete(tasks, active, false))
        return nullptr;
    // The task is passed explicitly because task_ is empty here.
    Control* found = resolve(xuhai, active);
    return usable(found) ? found : nullptr;
}

void TaskGuideFlow::update_route_pointer() {
    Control* target = route_pointer_target();
    // With no target now and none before, the finger is left alone, since a running route may be
    // using it.
    if (!target && !route_pointer_.valid()) return;
    ensure_finger();
    TextureRect* f = finger_.get();
    if (!target) {
        route_pointer_.reset();
        // The finger is shared. If a route has begun meanwhile, update_visuals has already set its
        // visibility and it must not be hidden here.
        if (task_.empty()) f->hide();
        return;
    }
    route_pointer_ = target->weak_ref<Control>();
    f->set_visible(!(get_tree() && get_tree()->gui().is_drag_active()));
    const FingerPose pose = finger_pose(screen_rect(target), nullptr, 0, elapsed_);
    f->set_position(pose.position);
    f->modulate.a = pose.opacity;
}

void TaskGuideFlow::auto_begin_next_task() {
    Host& h = host_->host();
    Dict& state = h.roster.state;
    // Tests whether the active task should get guidance now, leaving without a trace if not. It
    // runs only while task_ is empty, at the pace set by on_process.
    if (h.screen_mode != ScreenMode::MAIN && h.screen_mode != ScreenMode::SECT_HOME) return;
    if (h.roster.leader.empty()) return;
    if (state.get_bool("tutorials_skipped_all") || !state.get_bool("tutorial_spotlight_v1") ||
        active_main_task_is_cycle(state))
        return;
    if (h.reward_flight_active || host_->xunyuan_animation_running()) return;
    // A claim waiting for its save opens its settlement first: the next lesson waits for it.
    if (shell::background_saves_pending(h)) return;
    if (auto* unlocks = h.features.service<shell::FeatureUnlockService>();
        unlocks && unlocks->presenting())
        return;
    // At exactly 0 the startup lesson is still due, and it goes before any task lesson. A missing
    // count reads as -1 and passes.
    if (state.get_int("xunyuan_intro_draw_count", -1) == 0) return;
    HostTasks& tasks = tasks_of(*host_);
    Dict selected = active_main_task(tasks);
    if (selected.empty() || extraction_route_finished(state, selected, xuhai_has_current())) return;
    Control* surface = top_surface();
    const SurfaceInfo info = surface_info(surface);
    // Away from the main screen a new lesson never opens. There the guide can only take up again,
    // as a follow-up, a task whose lesson was already seen.
    if (!(info.kind == SurfaceKind::MAIN_SCREEN && h.screen_mode == ScreenMode::MAIN)) {
        if (!lesson_seen(selected) || !surface) return;
        // A finished task gets no more guidance except on a xunyuan result surface, the same
        // exception refresh_target makes.
        if (task_complete(tasks, selected, false) &&
            !is_xunyuan_result_surface(info, selected.get_string("metric")))
            return;
        task_ = selected;  // surface_matches_task reads the guided task
        const bool matches = surface_matches_task(surface);
        // task_ was empty on entry, so this restores it; left filled, it would look like a running
        // route.
        task_ = Dict();
        if (matches) begin_followup(*host_, selected);
        return;
    }
    if (lesson_seen(selected)) return;
    // This is the path main_screen_target looks up by default in this mode. It must be unlocked
    // and its control usable now, or the lesson would open with nothing to light.
    const std::string path = task_guide_target_path(selected.get_string("guide"));
    if (!feature_path_unlocked(state, path)) return;
    if (!usable(host_->main_screen_control(path))) return;
    if (task_complete(tasks, selected, false)) return;
    if (!can_complete(tasks, selected)) return;
    begin(*host_, selected);
}

// ---------------------------------------------------------------- surfaces

Control* TaskGuideFlow::top_surface() {
    // Finds the surface in front of the player: the deepest listed dialog or root-layer popup,
    // then a popup directly inside it, and the main screen only when no dialog is open.
    if (!host_) return nullptr;
    ui::DialogStack& stack = host_->dialogs();
    Control* kept = nullptr;
    for (const char* field : GUIDE_SURFACE_FIELDS)
        keep_deeper(kept, dynamic_cast<Control*>(stack.dialog(field)));
    if (Control* root = host_->root_layer()) {
        if (auto* facility = root->get_node_as<Control>("SectFacilityDialog"); counts(facility)) {
            if (!kept) {
                kept = facility;
            } else {
                // On equal layer and z the facility wins whatever the tree order, unlike in
                // keep_deeper. With both at (10, 5) the facility is taken even if it comes earlier
                // in the tree.
                auto a = depth_of(facility), b = depth_of(kept);
                if (a.first > b.first || (a.first == b.first && a.second >= b.second))
                    kept = facility;
            }
        }
        keep_deeper(kept, root->get_node_as<Control>("XuhaiResumePopup"));
    }
    if (kept) {
        // The loop may replace kept, so the parent whose children are walked is fixed first. Only
        // direct children are looked at.
        Control* base = kept;
        for (const auto& child : base->children()) {
            auto* c = child->as_control();
            if (!c) continue;
            if (dynamic_cast<ui::SecondaryPopup*>(c) || c->get_name() == "EncounterPopup")
                keep_deeper(kept, c);
        }
        return kept;
    }
    // A dialog is open that the guide does not list. Null keeps it from pointing at the main
    // screen beneath.
    if (stack.depth() > 0) return nullptr;
    main_screen::MainScreen& screen = host_->main_screen();
    return screen.main_screen() ? screen.main_screen() : screen.root_layer();
}

// The order of the tests decides the kind: the main screen by identity, the two root popups by
// name, then anything below the expedition dialog, and last a plain dialog.
SurfaceInfo TaskGuideFlow::surface_info(Control* surface) {
    SurfaceInfo info;
    if (!surface || !host_) return info;
    info.name = surface->get_name();
    main_screen::MainScreen& screen = host_->main_screen();
    if (surface == screen.main_screen() || surface == screen.root_layer()) {
        info.kind = SurfaceKind::MAIN_SCREEN;
        return info;
    }
    if (info.name == "SectFacilityDialog") {
        info.kind = SurfaceKind::SECT_FACILITY;
        return info;
    }
    if (info.name == "XuhaiResumePopup") {
        info.kind = SurfaceKind::XUHAI_RESUME;
        return info;
    }
    ui::DialogStack& stack = host_->dialogs();
    Node* xuhai = stack.dialog("xuhai_dialog");
    // The expedition dialog itself is left out here so that it is classed as a dialog with its own
    // field; only popups below it count as inside.
    if (xuhai && surface != xuhai)
        for (Node* p = surface->get_parent(); p; p = p->get_parent())
            if (p == xuhai) {
                info.kind = SurfaceKind::INSIDE_XUHAI;
                return info;
            }
    info.kind = SurfaceKind::DIALOG;
    // A surface found under no listed field keeps an empty field, which gives it an empty key in
    // declared_surface and so no target in resolve.
    for (const char* field : GUIDE_SURFACE_FIELDS)
        if (stack.dialog(field) == surface) {
            info.field = field;
            break;
        }
    return info;
}

bool TaskGuideFlow::surface_matches_task(Control* surface) {
    if (!host_) return false;
    const ScreenMode mode = host_->host().screen_mode;
    return tasks::surface_matches_task(surface_info(surface), task_.get_string("metric"),
                                       mode == ScreenMode::MAIN || mode == ScreenMode::SECT_HOME,
                                       host_->dialogs().dialog("spirit_product_dialog") != nullptr);
}

// ---------------------------------------------------------------- tracking

void TaskGuideFlow::refresh_target() {
    // Works in three stages: end a route that no longer applies, find the control on the top
    // surface, then judge whether it is new, settled or already seen. Any stage may call stop,
    // after which task_ is empty and the rest must not run.
    if (task_.empty() || confirmation_.valid() || !host_) return;
    Host& h = host_->host();
    Dict& state = h.roster.state;
    // Tutorials switched off (the skip-all, or a save that says so) end a lesson at once.
    if (extraction_route_finished(state, task_, xuhai_has_current()) ||
        (immersive_ && state.get_bool("tutorials_skipped_all"))) {
        stop();
        return;
    }
    Control* surface = top_surface();
    const SurfaceInfo info = surface_info(surface);
    const bool main_intro =
        info.kind == SurfaceKind::MAIN_SCREEN && h.screen_mode == ScreenMode::MAIN;
    // An immersive lesson lives only on the main screen. Opening a screen that matches the task
    // counts as having followed it, so the finger takes over and the code below resolves on that
    // screen in the same call. A foreign screen ends a lesson that was already shown.
    if (immersive_ && !main_intro) {
        if (surface_matches_task(surface)) {
            remember_presented_lesson();
            continue_with_finger();
        } else if (lesson_presented_) {
            stop();
            return;
        }
        // Else a foreign dialog over a lesson not yet shown: it waits with no target (below),
        // and its focus settles afresh once the dialog is gone.
    }
    // The old target is kept only for the comparison at the end. Both references are cleared
    // first, so a failed search leaves nothing stale and a drag destination lasts only if resolve
    // names it again.
    Control* previous = target_.get();
    target_.reset();
    drag_target_.reset();
    Control* found = nullptr;
    if (is_startup_lesson(task_)) {
        if (state.get_int("xunyuan_intro_draw_count", -1) != 0) {
            stop();
            return;
        }
        if (main_intro && !h.reward_flight_active && !host_->xunyuan_animation_running())
            found = host_->main_screen_control("BottomTabs/XunyuanButton");
    } else {
        Dict active = active_main_task(tasks_of(*host_));
        // The task was claimed or replaced by another, and pointing on for the old one would
        // mislead.
        if (active.get_string("id") != task_.get_string("id")) {
            stop();
            return;
        }
        if (task_is_ready() && !is_xunyuan_result_surface(info, task_.get_string("metric"))) {
            stop();
            return;
        }
        if (surface_matches_task(surface) && !h.reward_flight_active &&
            (!immersive_ || surface == route_surface_.get() ||
             info.kind == SurfaceKind::MAIN_SCREEN || awaiting_step_))
            found = resolve(surface);
    }
    if (found) target_ = found->weak_ref<Control>();
    // A popup about to close may still hold a usable button, yet it is treated as having no
    // target.
    if (!usable(found) || (surface && surface->get_meta("popup_close_pending").as_bool())) {
        target_.reset();
        stable_focus_ = false;
        candidate_.clear();
        // The dim is held over a short gap on the same surface, or for as long as a press is held.
        // With the target last valid at 10.0, it stays until elapsed_ reaches 10.0 plus
        // TRANSITION_GRACE_SECONDS; after that a presented lesson stops, while one not yet
        // presented keeps waiting.
        transition_mask_ =
            immersive_ && lesson_presented_ && surface == route_surface_.get() &&
            (elapsed_ - last_valid_at_ < TRANSITION_GRACE_SECONDS || !pressed_step_.empty());
        if (immersive_ && lesson_presented_ && !transition_mask_) stop();
        return;
    }
    std::string step;
    if (is_startup_lesson(task_)) {
        step = STARTUP_STEP;
    } else {
        // Progress and instance id go in beside the path, so step_key can tell one button before
        // and after a gain apart, or a rebuilt button from the one it replaced.
        StepParts parts;
        parts.task_id = task_.get_string("id");
        parts.surface_name = surface->get_name();
        parts.screen_mode = static_cast<int>(h.screen_mode);
        parts.path = surface->get_path_to(found);
        parts.progress = guided_progress().first;
        parts.identity = found->get_instance_id();
        parts.cycle_manual_route = cycle_manual_route_;
        // On this screen the caption's words are handed over too, so that a change of text on the
        // same node can count as another step.
        if (task_.get_string("metric") == "yunyou_dispatches" && info.field == "yunyou_dialog")
            if (auto* caption = found->get_node_as<Label>("Caption"))
                parts.caption = caption->get_text();
        step = step_key(parts);
    }
    current_step_ = step;
    current_surface_ = surface->get_name();
    last_valid_at_ = elapsed_;
    // A restart of the candidate also restarts the finger's drag demonstration, so it does not
    // begin halfway along the way.
    if (candidate_.update(step, control_rest_rect(found), elapsed_)) finger_demo_elapsed_ = 0;
    // The finger may point at once, but a lesson waits for its target to rest. With since at 4.0,
    // the focus is stable from 4.0 plus FOCUS_SETTLE_SECONDS.
    stable_focus_ = !immersive_ || elapsed_ - candidate_.since >= FOCUS_SETTLE_SECONDS;
    // After a cancelled skip the focus counts as settled straight away, so the spotlight returns
    // without a second wait. The flag serves once.
    if (resume_after_confirmation_) {
        stable_focus_ = true;
        resume_after_confirmation_ = false;
    }
    // Comes after the two settings above and overrides them: a step already done is never lit
    // again.
    if (step_seen(step)) {
        stable_focus_ = false;
        transition_mask_ = false;
    } else {
        // The dim without a circle only bridges two focuses. An empty shown_step_ means nothing
        // has been lit yet, so a lesson never opens with a bare dim.
        transition_mask_ = immersive_ && !stable_focus_ && !shown_step_.empty() &&
                           (awaiting_step_ || step == shown_step_);
    }
    if (stable_focus_) {
        // Checked again just before the first showing, because the state may have changed since
        // begin while the lesson was waiting.
        if (immersive_ && !lesson_presented_ && !can_complete(tasks_of(*host_), task_)) {
            stop();
            return;
        }
        route_surface_ = surface->weak_ref<Control>();
        shown_step_ = step;
        transition_mask_ = false;
        awaiting_step_ = false;
        bind_activation(found, step);
    } else if (found != previous && !awaiting_step_) {
        // Another control has come up but not settled, so a press on the former button must no
        // longer complete a step.
        disconnect_activation();
    }
}

void TaskGuideFlow::update_visuals() {
    if (confirmation_.valid() || !host_) return;
    Control* target = target_.get();
    // The target is tested again because it may have changed since refresh_target; circle and
    // finger share this one answer.
    const bool show_focus =
        !task_.empty() && stable_focus_ && usable(target) && !step_seen(current_step_);
    TutorialSpotlight* spot = spotlight_.get();
    if (spot) {
        const bool visible = immersive_ && !task_.empty() && (show_focus || transition_mask_);
        if (visible) {
            if (show_focus) {
                auto* layout = host_->window_layout();
                const Rect2 safe = layout ? layout->content_rect() : Rect2(16, 16, 718, 1302);
                const Rect2 full = layout ? layout->full_rect() : Rect2(0, 0, 750, 1334);
                // The circle takes the resting rectangle and stays still, while the finger below
                // follows the control's real one.
                spot->present(control_rest_rect(target),
                              explanation(task_, current_step_, current_surface_), safe, full);
                remember_presented_lesson();
            }
            spot->set_transition_dimmed(!show_focus);
            // Being the last child keeps a sibling added later on the same layer from covering the
            // lesson. The index test avoids moving the node every frame.
            if (Node* parent = get_parent(); parent && get_index() != parent->get_child_count() - 1)
                parent->move_child(this, parent->get_child_count() - 1);
        } else {
            spot->hide();
        }
    }
    if (TextureRect* f = finger_.get()) {
        const bool drag_active = get_tree() && get_tree()->gui().is_drag_active();
        const bool visible = show_focus && !dragging_focus_ && !drag_active;
        f->set_visible(visible);
        if (visible) {
            Control* drag = drag_target_.get();
            Rect2 drag_rect;
            // The way to a drag destination is shown only on finger routes; a lesson passes null
            // and points at the target alone.
            const bool demo = !immersive_ && usable(drag);
            if (demo) drag_rect = screen_rect(drag);
            FingerPose pose = finger_pose(screen_rect(target), demo ? &drag_rect : nullptr,
                                          finger_demo_elapsed_, elapsed_);
            f->set_position(pose.position);
            f->modulate.a = pose.opacity;
        }
    }
    // blocks_time asks whether the spotlight is visible, so the pause is settled after the
    // visibility.
    sync_time_pause();
}

// ---------------------------------------------------------------- the press binding

void TaskGuideFlow::bind_activation(Control* control, const std::string& step) {
    auto* button = dynamic_cast<BaseButton*>(control);
    if (!button) return;
    // refresh_target calls this on every frame with a settled focus. An unchanged, still live
    // binding is kept so that the signal is not reconnected each time.
    if (activation_control_.get() == button && activation_step_ == step &&
        button->pressed.is_connected(activation_connection_))
        return;
    disconnect_activation();
    // Decided at binding time and captured by value, since the press itself may close or change
    // the dialog.
    bool ends = false;
    if (task_.get_string("id") == EXTRACT_TASK_ID && host_)
        if (Node* xuhai = host_->dialogs().dialog("xuhai_dialog"))
            ends = xuhai->get_node("PrepScreen/EnterButton/Action") == control;
    activation_control_ = button->weak_ref<BaseButton>();
    activation_step_ = step;
    activation_connection_ = button->pressed.connect_bound(
        life_token(), [this, step, ends] { on_target_activated(step, ends); });
}

void TaskGuideFlow::disconnect_activation() {
    // The button may already be gone, in which case only the records are cleared.
    if (BaseButton* b = activation_control_.get()) b->pressed.disconnect(activation_connection_);
    activation_control_.reset();
    activation_connection_ = 0;
    activation_step_.clear();
}

void TaskGuideFlow::on_target_activated(const std::string& step, bool ends_extraction_route) {
    if (!host_) return;
    // Entering the voyage ends the route whichever step is current. The finish is written to the
    // state before the save is requested; stop does not touch that record.
    if (ends_extraction_route) {
        Dict& state = host_->host().roster.state;
        if (!state.get("tutorial_route_finished_tasks").is_dict())
            state.set("tutorial_route_finished_tasks", Dict());
        state.get_dict("tutorial_route_finished_tasks").set(EXTRACT_TASK_ID, true);
        stop();
        save_if_ready();
        return;
    }
    // A press bound to an earlier step is ignored once the focus has moved on.
    if (!task_.empty() && step == current_step_) complete_focus_step(step);
}

// ---------------------------------------------------------------- resolution

namespace {

// The guide's question as the features' declarations read it, over the visible screen.
class FlowAsk : public shell::GuideAsk {
  public:
    FlowAsk(shell::GameHost& game, Control* surface, const Dict& task, const std::string& name,
            Rect2 screen)
        : GuideAsk(game, surface, task), tree_{screen} {
        metric_ = task.get_string("metric");
        guide_ = task.get_string("guide");
        name_ = name;
    }

    Control* pick(Node* root, std::initializer_list<std::string_view> names,
                  std::initializer_list<std::string_view> prefixes = {}) override {
        Node* n = tasks::pick(tree_, root, names, prefixes);
        return n ? n->as_control() : nullptr;
    }
    Control* find_button(Node* root, const std::function<bool(Control*)>& accept) override {
        Node* n = find_descendant(tree_, root, [&](Node* c) {
            // accept is asked last, so the features' own tests see only buttons that are already
            // usable.
            return tree_.is_button(c) && tasks::usable(tree_, c) && accept(c->as_control());
        });
        return n ? n->as_control() : nullptr;
    }
    bool usable(const Control* control) override {
        return control && tasks::usable(tree_, const_cast<Control*>(control));
    }
    std::string loadout_slot(const Dict& definition) override {
        return guide_xuhai_slot(tasks_of(game), definition, metric_);
    }
    // Only noted here; resolve turns it into the weak drag_target_ once a target has answered.
    void drag_to(Control* destination) override { dragged_to = destination; }

    Control* dragged_to = nullptr;

  private:
    EngineGuideTree tree_;
};

// The screen's key among the features' declarations: its dialog field, "FIELD/*" for a popup
// inside the expedition, or its node name.
std::string declared_surface(const SurfaceInfo& info) {
    switch (info.kind) {
        case SurfaceKind::DIALOG:
            return info.field;
        case SurfaceKind::INSIDE_XUHAI:
            return "xuhai_dialog/*";
        case SurfaceKind::SECT_FACILITY:
        case SurfaceKind::XUHAI_RESUME:
            return info.name;
        default:
            // Any other kind has no key, and resolve then returns null.
            return std::string();
    }
}

}  // namespace

// The main screen and the base layers' popups are the guide's own; every other screen is
// answered by the feature that declared it.
Control* TaskGuideFlow::resolve(Control* surface) {
    return resolve(surface, task_);
}

Control* TaskGuideFlow::resolve(Control* surface, const Dict& task) {
    if (!surface || !host_) return nullptr;
    const SurfaceInfo info = surface_info(surface);
    FlowAsk ask(*host_, surface, task, info.name, visible_screen());
    if (info.kind == SurfaceKind::MAIN_SCREEN) return main_screen_target(ask);
    const std::string key = declared_surface(info);
    if (key.empty()) return nullptr;
    for (const shell::GameFeature* feature : host_->game_features())
        for (const shell::GuideTarget& target : feature->guide_targets) {
            if (target.surface != key) continue;
            // An empty optional means this declaration does not apply and the search goes on. An
            // optional holding null is an answer, that there is nothing to point at, and it ends
            // the search.
            const std::optional<Control*> found = target.find(ask);
            if (!found) continue;
            if (ask.dragged_to) drag_target_ = ask.dragged_to->weak_ref<Control>();
            return *found;
        }
    // These fallbacks are reached only when no feature answered for the key, so a feature's
    // declaration takes precedence over them.
    if (key == "notice_dialog")
        return ask.pick(surface, {"ConfirmButton", "ConfirmEnterButton", "UpgradeConfirmButton"},
                        {"确认", "升级", "激活", "使用", "穿戴"});
    if (key == "sect_upgrade_dialog") {
        Host& h = host_->host();
        // While the sect cannot be upgraded there is no target, so the finger does not urge a
        // press on the button.
        return sect::can_upgrade_sect(h.sect_host) ? ask.pick(surface, {"UpgradeButton"}) : nullptr;
    }
    return nullptr;
}

// The market tab in either view; the sect home's buildings and rank; else the main screen's
// path of the task's guide.
Control* TaskGuideFlow::main_screen_target(shell::GuideAsk& ask) {
    Host& h = host_->host();
    const std::string& metric = ask.metric();
    const std::string& guide = ask.guide();
    if (metric == "market_purchases")
        if (Control* tab = host_->main_screen_control(task_guide_target_path("market"))) return tab;
    if (h.screen_mode == ScreenMode::SECT_HOME) {
        if (guide == "spirit_product")
            return host_->main_screen_control("Buildings/SpiritProduct/BuildingButton");
        // The guide names a building node: "refine" gives
        // "Buildings/ForgePavilion/BuildingButton". A null leaves the choice to the tests below.
        const char* building = guide == "caves"     ? "CaveWorld"
                               : guide == "refine"  ? "ForgePavilion"
                               : guide == "alchemy" ? "AlchemyPavilion"
                                                    : nullptr;
        if (building)
            return host_->main_screen_control(std::string("Buildings/") + building +
                                              "/BuildingButton");
        if (guide == "sect_rank") return host_->main_screen_control("RankButton");
        // Any other guide has no target in the sect home, so the way back is pointed out first.
        return ask.pick(ask.surface, {"ReturnButton", "BackButton"});
    }
    return host_->main_screen_control(task_guide_target_path(guide));
}

// ---------------------------------------------------------------- input

bool TaskGuideFlow::handle_input(const InputEvent& e) {
    // Runs ahead of the controls, and true keeps the event from them. While the question is open
    // all keys are held, as are pointer events outside the popup; those inside go through to its
    // buttons.
    if (ui::SecondaryPopup* popup = confirmation_.get()) {
        if (e.type == InputEventType::Key) return true;
        if (e.is_pointer() && !screen_rect(popup).has_point(e.position)) return true;
        return false;
    }
    if (task_.empty() || !host_) return false;
    Control* target = target_.get();
    const bool target_usable = usable(target);
    const bool in_target = target_usable && screen_rect(target).has_point(e.position);
    if (cycle_manual_route_) {
        // A manual route gives way as soon as the player does something else, be it a press off
        // the target or a fresh key. The event itself still goes through.
        if ((e.is_press() && !in_target) || (e.type == InputEventType::Key && e.pressed && !e.echo))
            stop();
        return false;
    }
    if (!immersive_) {
        // A drag is followed only when both its ends are usable. The finger route never holds
        // events; it only watches them.
        if (e.is_press() && in_target && usable(drag_target_.get())) {
            dragging_focus_ = true;
            pressed_step_ = current_step_;
            if (TextureRect* f = finger_.get()) f->hide();
        } else if (e.is_release() && dragging_focus_) {
            dragging_focus_ = false;
            finger_demo_elapsed_ = 0;
            const std::string step = pressed_step_;
            // This hook sees the release before the controls do, so the drop has not taken effect
            // yet. finish_drag is deferred so that it reads the progress after the drop, with the
            // step copied because pressed_step_ may change by then.
            call_deferred([this, step] { finish_drag(step); });
        }
        return false;
    }
    // A dialog may have opened since the last frame. The target is renewed first so that the event
    // is not judged against a surface now covered.
    if (target && top_surface() != route_surface_.get()) {
        refresh_target();
        update_visuals();
        target = target_.get();
    }
    TutorialSpotlight* spot = spotlight_.get();
    LessonInputFacts facts;
    facts.spotlight_visible = spot && spot->is_visible();
    facts.key = e.type == InputEventType::Key;
    facts.pointer = e.is_pointer();
    facts.press = e.is_press();
    facts.release = e.is_release();
    facts.motion = e.is_motion();
    facts.press_held = !pressed_step_.empty() && !dragging_focus_;
    facts.focus_stable = stable_focus_;
    facts.target_usable = usable(target);
    facts.in_circle = spot && spot->contains_focus(e.position);
    facts.in_target = facts.target_usable && screen_rect(target).has_point(e.position);
    facts.on_skip = spot && spot->contains_skip(e.position);
    switch (lesson_input(facts)) {
        case LessonInput::PASS:
            return false;
        case LessonInput::BLOCK:
            return true;
        case LessonInput::PASS_AND_HOLD:
            // The held step also keeps the dim up in refresh_target if the target vanishes before
            // the release.
            pressed_step_ = current_step_;
            return false;
        case LessonInput::PASS_AND_RELEASE:
            pressed_step_.clear();
            return false;
    }
    return false;
}

void TaskGuideFlow::finish_drag(const std::string& step) {
    pressed_step_.clear();
    // A drop that did not finish the task completes nothing, and the finger goes on showing the
    // way.
    if (task_is_ready()) complete_focus_step(step);
}

void TaskGuideFlow::request_skip_all() {
    // Only a lesson offers this, and a second request while the question is open is ignored.
    if (!immersive_ || confirmation_.valid() || !host_) return;
    host_->dialogs().begin_dialog_pause(true);
    auto popup = std::make_unique<ui::SecondaryPopup>();
    popup->set_name(SKIP_ALL_DIALOG_NODE);
    popup->theme = host_->game_theme();
    ui::SecondaryPopup* raw = add_child(std::move(popup));
    raw->configure("跳过所有教程", 216);
    if (Label* hint = raw->dismiss_hint()) hint->hide();
    raw->add_body_label("BodyLabel", "确定要跳过所有教程吗？\n后续将不再出现教程。",
                        Rect2(12, 0, 468, 108), HAlign::Center);
    TextureButton* confirm = raw->add_texture_button(
        "ConfirmButton", "确定", "美术素材/UI控件/长通用按钮1.png", Rect2(14, 130, 222, 70), 27);
    TextureButton* cancel = raw->add_texture_button(
        "CancelButton", "取消", "美术素材/UI控件/长通用按钮2.png", Rect2(256, 130, 222, 70), 27);
    if (confirm) confirm->pressed.connect([this] { finish_skip_all(true); });
    if (cancel) cancel->pressed.connect([this] { finish_skip_all(false); });
    // Must be set before sync_time_pause below, since with the spotlight hidden this reference
    // alone keeps blocks_time true.
    confirmation_ = raw->weak_ref<ui::SecondaryPopup>();
    if (TutorialSpotlight* s = spotlight_.get()) s->hide();
    if (TextureRect* f = finger_.get()) f->hide();
    layout_confirmation();
    sync_time_pause();
}

void TaskGuideFlow::layout_confirmation() {
    ui::SecondaryPopup* popup = confirmation_.get();
    if (!popup || !host_) return;
    auto* layout = host_->window_layout();
    const Rect2 safe = layout ? layout->content_rect() : Rect2(16, 16, 718, 1302);
    const Vector2 size = popup->get_size();
    // Shrinks the popup to fit but never enlarges it: 500 wide in a 400 wide area gives 0.8, in
    // 718 it stays at 1. The lower bound of 1 avoids a division by zero before the popup has a
    // size.
    const float factor = std::min(
        {1.0f, safe.size.x / std::max(1.0f, size.x), safe.size.y / std::max(1.0f, size.y)});
    popup->set_pivot_offset(size * 0.5f);
    popup->set_scale({factor, factor});
    // With the pivot in the middle, scaling leaves the centre in place, so the unscaled size is
    // right here. For the default area, centred at (375, 667), a 500 by 240 popup goes to (125,
    // 547).
    popup->set_position(safe.center() - size * 0.5f);
}

void TaskGuideFlow::finish_skip_all(bool confirmed) {
    ui::SecondaryPopup* popup = confirmation_.get();
    if (!popup || !host_) return;
    // Cleared before anything else because refresh_target and update_visuals return while it is
    // valid, and a second click then finds nothing to finish.
    confirmation_.reset();
    host_->dialogs().close_dialog_node(popup);
    if (confirmed) {
        Dict& state = host_->host().roster.state;
        state.set("tutorials_skipped_all", true);
        state.set("startup_guide_skipped", true);
        remove_xunyuan_idle_finger(*host_);
        stop();
        save_if_ready();
        return;
    }
    // On cancel the lesson goes on where it was; the flag has to be set before the refresh that
    // uses it.
    resume_after_confirmation_ = true;
    refresh_target();
    update_visuals();
}

}  // namespace veltmar::tasks
