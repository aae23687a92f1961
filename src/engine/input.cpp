/*
 * Turns SDL events into canvas-space events and routes them to controls. dispatch_pending()
 * empties the queue, holding events back while the tree holds its frames, and passes the rest to
 * dispatch(). There the hooks come first, then keys and text go to the focused control and
 * pointers to dispatch_pointer(), which finds a target with control_at() and hands it to deliver()
 * to climb the parents. A press, the focus, the hover and a drag outlive single events, and each
 * refers to its control weakly, because a handler may free controls at any point. For the same
 * reason raw pointers are fetched again after callbacks.
 */
#include "engine/input.h"

#include <SDL.h>

#include <algorithm>

#include "engine/control.h"
#include "engine/render/renderer.h"
#include "engine/scene_tree.h"

namespace veltmar {

InputEvent InputEvent::mouse_button(Vector2 at, bool pressed, int button) {
    InputEvent e;
    e.type = InputEventType::MouseButton;
    // Both start as the canvas point. deliver() rewrites `position` into each control's own
    // coordinates and leaves `global_position` alone.
    e.position = e.global_position = at;
    e.pressed = pressed;
    e.button = button;
    return e;
}

InputEvent InputEvent::mouse_motion(Vector2 at, Vector2 relative) {
    InputEvent e;
    e.type = InputEventType::MouseMotion;
    e.position = e.global_position = at;
    e.relative = relative;
    return e;
}

InputEvent InputEvent::touch(Vector2 at, bool pressed, int finger) {
    InputEvent e;
    e.type = InputEventType::Touch;
    e.position = e.global_position = at;
    e.pressed = pressed;
    e.finger = finger;
    return e;
}

InputEvent InputEvent::touch_drag(Vector2 at, Vector2 relative, int finger) {
    InputEvent e;
    e.type = InputEventType::TouchDrag;
    e.position = e.global_position = at;
    e.relative = relative;
    e.finger = finger;
    return e;
}

InputEvent InputEvent::wheel_at(Vector2 at, Vector2 steps) {
    InputEvent e;
    e.type = InputEventType::Wheel;
    e.position = e.global_position = at;
    e.wheel = steps;
    return e;
}

InputEvent InputEvent::key_event(int key, bool pressed) {
    InputEvent e;
    e.type = InputEventType::Key;
    e.key = key;
    e.pressed = pressed;
    return e;
}

InputEvent InputEvent::text_input(std::string text) {
    InputEvent e;
    e.type = InputEventType::Text;
    e.text = std::move(text);
    return e;
}

// Returns false for kinds of event it does not translate and, with `drop_touch_mouse`, for the
// copies SDL makes of a touch as a mouse or of a mouse as a touch; otherwise one tap could arrive
// twice. `out` is reset even then.
bool translate_sdl_event(const SDL_Event& sdl, const CanvasMapping& mapping, InputEvent& out,
                         bool drop_touch_mouse) {
    auto map = [&](float x, float y) { return mapping.output_to_canvas({x, y}); };
    out = InputEvent();
    out.timestamp_ms = sdl.common.timestamp;
    switch (sdl.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (sdl.button.which == SDL_TOUCH_MOUSEID && drop_touch_mouse) return false;
            out = InputEvent::mouse_button(map(sdl.button.x, sdl.button.y),
                                           sdl.type == SDL_MOUSEBUTTONDOWN, sdl.button.button);
            out.emulated = sdl.button.which == SDL_TOUCH_MOUSEID;
            out.double_click = sdl.button.clicks >= 2 && out.pressed;
            // Stamped again, because the assignment above replaced the whole event.
            out.timestamp_ms = sdl.button.timestamp;
            return true;
        }
        case SDL_MOUSEMOTION: {
            if (sdl.motion.which == SDL_TOUCH_MOUSEID && drop_touch_mouse) return false;
            // A movement has no origin to subtract, so it is only divided by the scale: 10 pixels
            // at a scale of 0.5 are 20 canvas units. An unset scale counts as 1.
            float s = mapping.scale > 0 ? mapping.scale : 1.0f;
            out = InputEvent::mouse_motion(map(sdl.motion.x, sdl.motion.y),
                                           {sdl.motion.xrel / s, sdl.motion.yrel / s});
            const uint32_t held = sdl.motion.state;
            out.button_mask = ((held & SDL_BUTTON_LMASK) ? MOUSE_BUTTON_MASK_LEFT : 0) |
                              ((held & SDL_BUTTON_RMASK) ? MOUSE_BUTTON_MASK_RIGHT : 0) |
                              ((held & SDL_BUTTON_MMASK) ? MOUSE_BUTTON_MASK_MIDDLE : 0);
            out.emulated = sdl.motion.which == SDL_TOUCH_MOUSEID;
            out.timestamp_ms = sdl.motion.timestamp;
            return true;
        }
        case SDL_MOUSEWHEEL: {
            if (sdl.wheel.which == SDL_TOUCH_MOUSEID && drop_touch_mouse) return false;
            int mx = 0, my = 0;
            // The point is the mouse's position as SDL knows it now, not one carried by the wheel
            // event.
            SDL_GetMouseState(&mx, &my);
            out = InputEvent::wheel_at(map(static_cast<float>(mx), static_cast<float>(my)),
                                       {sdl.wheel.preciseX, sdl.wheel.preciseY});
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            if (sdl.tfinger.touchId == SDL_MOUSE_TOUCHID && drop_touch_mouse) return false;
            // SDL gives finger positions as fractions of the window, so they become pixels first:
            // 0.5 across an output of 750 is pixel 375, which is then mapped to the canvas.
            Vector2 px{sdl.tfinger.x * mapping.output_size.x,
                       sdl.tfinger.y * mapping.output_size.y};
            Vector2 at = map(px.x, px.y);
            int finger = static_cast<int>(sdl.tfinger.fingerId);
            if (sdl.type == SDL_FINGERMOTION) {
                float s = mapping.scale > 0 ? mapping.scale : 1.0f;
                out = InputEvent::touch_drag(at,
                                             {sdl.tfinger.dx * mapping.output_size.x / s,
                                              sdl.tfinger.dy * mapping.output_size.y / s},
                                             finger);
            } else {
                out = InputEvent::touch(at, sdl.type == SDL_FINGERDOWN, finger);
            }
            // Touches SDL makes from the mouse are marked as copies too.
            out.emulated = sdl.tfinger.touchId == SDL_MOUSE_TOUCHID;
            out.timestamp_ms = sdl.tfinger.timestamp;
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            out = InputEvent::key_event(sdl.key.keysym.sym, sdl.type == SDL_KEYDOWN);
            // dispatch() reads this so that a held Escape asks to go back once, not at each
            // repeat.
            out.echo = sdl.key.repeat != 0;
            out.shift = (sdl.key.keysym.mod & KMOD_SHIFT) != 0;
            // The Command or Windows key counts as Ctrl, so a shortcut tested through `ctrl`
            // answers to either.
            out.ctrl = (sdl.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
            out.timestamp_ms = sdl.key.timestamp;
            return true;
        }
        case SDL_TEXTEDITING: {
            out = InputEvent::text_input(sdl.edit.text);
            // Text still being composed in an input method has the same shape as committed text;
            // only the type tells a control not to take it as final.
            out.type = InputEventType::TextEditing;
            out.timestamp_ms = sdl.edit.timestamp;
            return true;
        }
        case SDL_TEXTINPUT: {
            out = InputEvent::text_input(sdl.text.text);
            out.timestamp_ms = sdl.text.timestamp;
            return true;
        }
        default:
            return false;
    }
}

GuiInput::GuiInput(SceneTree* tree) : tree_(tree) {}
GuiInput::~GuiInput() = default;

// Hooks run in list order, so this one runs after those already there. A hook with an owner is
// passed over once the owner is no longer alive; one without stays until removed by its id.
ConnectionId GuiInput::add_pre_gui_hook(std::function<bool(const InputEvent&)> hook,
                                        std::shared_ptr<LifeToken> owner) {
    ConnectionId id = detail::next_connection_id();
    hooks_.push_back({id, std::move(hook), std::move(owner)});
    return id;
}

ConnectionId GuiInput::prepend_pre_gui_hook(std::function<bool(const InputEvent&)> hook,
                                            std::shared_ptr<LifeToken> owner) {
    ConnectionId id = detail::next_connection_id();
    // At the front, it sees events before the hooks already there and can keep them from those by
    // returning true.
    hooks_.insert(hooks_.begin(), Hook{id, std::move(hook), std::move(owner)});
    return id;
}

void GuiInput::remove_pre_gui_hook(ConnectionId id) {
    hooks_.erase(
        std::remove_if(hooks_.begin(), hooks_.end(), [&](const Hook& h) { return h.id == id; }),
        hooks_.end());
}

// While the tree holds its frames the window still shows the last one drawn: a pointer that
// goes down now aims at that frame, not at what replaced it unseen, so its gesture is
// dropped; a press made before the hold keeps its motions and release. Keys and text wait.
bool GuiInput::pointer_passes_held_frame(const InputEvent& event) {
    // A press during the hold sets the flag, so it and its motions return false until its release
    // clears the flag. A press from before the hold left `pressed_` valid and the flag down, so
    // its motions and release return true. Motion with nothing pressed is dropped as well.
    if (event.is_press()) dropped_gesture_ = true;
    const bool earlier_press = pressed_.valid() && !dropped_gesture_;
    if (event.is_release()) {
        dropped_gesture_ = false;
        return earlier_press;
    }
    return event.is_motion() && earlier_press;
}

void GuiInput::dispatch_pending() {
    std::vector<InputEvent> events;
    // The queue is taken whole, so events that handlers push during the loop land in a fresh
    // `pending_` and wait for the next call instead of disturbing this one.
    events.swap(pending_);
    std::vector<InputEvent> waiting;  // keys and text held with a frame
    // `i` outlives the loop to mark the first event not yet taken; from there on they go back into
    // the queue.
    size_t i = 0;
    for (; i < events.size(); ++i) {
        const InputEvent& e = events[i];
        // Asked anew for each event, since the one just dispatched may have begun or ended a hold.
        if (tree_ && tree_->holds_frames()) {
            if (!e.is_pointer())
                waiting.push_back(e);
            else if (pointer_passes_held_frame(e))
                dispatch(e);
            continue;
        }
        if (hold_ && hold_()) break;
        // The hold has ended within this batch: the keys and text kept back go out before the
        // event that came after them, so typing keeps its order.
        for (const InputEvent& w : waiting) dispatch(w);
        waiting.clear();
        if (dropped_gesture_ && e.is_pointer() && !e.is_press()) {
            // The rest of a gesture begun on a frame that was not shown.
            if (e.is_release()) dropped_gesture_ = false;
            continue;
        }
        dropped_gesture_ = false;
        dispatch(e);
    }
    // The held ones go ahead of any queued meanwhile.
    waiting.insert(waiting.end(), events.begin() + static_cast<std::ptrdiff_t>(i), events.end());
    waiting.insert(waiting.end(), pending_.begin(), pending_.end());
    pending_ = std::move(waiting);
}

void GuiInput::set_focus(Control* control) {
    Control* old = focus_.get();
    if (old == control) return;
    // Stored before either control is told, so a handler that asks for the focus already sees the
    // new one.
    focus_ = control ? control->weak_ref<Control>() : WeakRef<Control>();
    if (old) {
        // on_focus_changed() may free the control, so the signal is emitted only if this reference
        // is still valid.
        WeakRef<Control> keep = old->weak_ref<Control>();
        old->on_focus_changed(false);
        if (keep.valid()) old->focus_exited.emit();
    }
    if (control) {
        WeakRef<Control> keep = control->weak_ref<Control>();
        control->on_focus_changed(true);
        if (keep.valid()) control->focus_entered.emit();
    }
}

namespace {
constexpr float SHOWN_ALPHA_MIN = 0.1f;
}  // namespace

// Items are walked from the last drawn to the first, so the topmost control under the point wins.
// An Ignore control is passed over without hiding what lies below it.
Control* GuiInput::control_at(Vector2 p) const {
    // A point in view meets nothing whose reach lies outside it: a large map's far cards
    // are not listed.
    const Rect2 view = tree_ ? default_draw_view(*tree_) : Rect2();
    // A point outside the view gets the full, unfiltered list, since the shortcut holds only for
    // points in view.
    std::vector<CanvasItem> items =
        collect_canvas_items(tree_, view.has_point(p) ? std::optional<Rect2>(view) : std::nullopt);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Control* c = it->control;
        if (c->mouse_filter == MouseFilter::Ignore) continue;
        // A control drawn all but transparent is not what the window shows: a page waiting
        // to appear does not take the tap meant for what the player sees under it.
        if (it->modulate.a < SHOWN_ALPHA_MIN) continue;
        // The preview sits under the pointer during a drag and would otherwise hide the control to
        // drop on.
        if (drag_.preview.valid() &&
            (c == drag_.preview.get() || drag_.preview.get()->is_ancestor_of(c)))
            continue;
        if (it->clipped && !it->clip.has_point(p)) continue;
        // The point is taken back into the control's own space, where its bounds are a plain
        // rectangle: for a control at (100, 50) scaled by 2, the point (140, 70) becomes (20, 10).
        Vector2 local = it->transform.affine_inverse().xform(p);
        if (c->has_point(local)) return c;
    }
    return nullptr;
}

bool GuiInput::deliver(Control* target, const InputEvent& event, bool bubble) {
    // Up the parents while the event is not accepted and the filter passes it on.
    WeakRef<Control> ref = target ? target->weak_ref<Control>() : WeakRef<Control>();
    while (Control* c = ref.get()) {
        // Each control gets a fresh copy, so the position worked out for a child does not reach
        // its parent.
        InputEvent local = event;
        if (event.is_pointer()) local.position = c->to_local(event.global_position);
        accepted_ = false;
        WeakRef<Control> parent_ref;
        // The parent is noted before any handler runs, because a handler may free this control and
        // the climb must still go on.
        if (auto* p = to_control(c->get_parent())) parent_ref = p->weak_ref<Control>();
        MouseFilter filter = c->mouse_filter;
        c->gui_input.emit(local);
        bool handled = accepted_;
        if (Control* still = ref.get()) {
            // The virtual handler runs only if no listener of the signal accepted the event.
            // `accepted_` is read again afterwards, so accepting within the handler counts even
            // when it returns false.
            if (!handled && still->on_gui_input(local)) handled = true;
            if (accepted_) handled = true;
            // on_gui_input may have freed it too.
            if (Control* after = ref.get()) filter = after->mouse_filter;
        }
        // The control may be gone now; only its parent reference is used from here.
        if (handled) return true;
        // A Stop filter ends the climb and counts as handled even when nothing accepted the event.
        if (!bubble || filter == MouseFilter::Stop) return filter == MouseFilter::Stop;
        if (!event.is_pointer()) return false;
        ref = parent_ref;
        // Ignore ancestors are skipped: they neither receive the event nor end the climb.
        while (Control* p = ref.get()) {
            if (p->mouse_filter != MouseFilter::Ignore) break;
            auto* pp = to_control(p->get_parent());
            ref = pp ? pp->weak_ref<Control>() : WeakRef<Control>();
        }
    }
    return false;
}

void GuiInput::update_hover(Control* target) {
    Control* old = hover_.get();
    if (old == target) return;
    // Stored before the calls, and read again for the second one, since the first may free the new
    // target or change the hover.
    hover_ = target ? target->weak_ref<Control>() : WeakRef<Control>();
    if (old) old->set_hovered(false);
    if (Control* t = hover_.get()) t->set_hovered(true);
}

bool GuiInput::dispatch(const InputEvent& event_in) {
    InputEvent event = event_in;
    // Hooks and controls can rely on the canvas point being set here; a caller need only fill
    // `position`.
    if (event.is_pointer()) event.global_position = event.position;
    // Walk the hooks as they stood when the event came: a hook may add, prepend or remove
    // hooks, which must neither run one twice nor skip one.
    std::vector<ConnectionId> order;
    order.reserve(hooks_.size());
    for (const Hook& h : hooks_) order.push_back(h.id);
    for (ConnectionId id : order) {
        auto it =
            std::find_if(hooks_.begin(), hooks_.end(), [id](const Hook& h) { return h.id == id; });
        if (it == hooks_.end() || (it->owner && !it->owner->alive())) continue;
        auto fn = it->fn;  // the hook may remove itself while it runs
        if (fn && fn(event)) {
            last_handled_ = true;
            return true;
        }
    }
    // Hooks of dead owners are removed after the walk, when no iterator into the list is in use.
    // An event that a hook consumes returns before this.
    hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(),
                                [](const Hook& h) { return h.owner && !h.owner->alive(); }),
                 hooks_.end());
    // Hooks may have changed the tree, and the hit tests below need the sizes and positions that
    // follow from it.
    tree_->flush_layout();
    if (event.type == InputEventType::Key) {
        if (event.pressed && (event.key == SDLK_ESCAPE || event.key == SDLK_AC_BACK)) {
            // The key that cancels a drag goes no further, so it does not also leave the screen.
            if (drag_.active) {
                cancel_drag();
                last_handled_ = true;
                return true;
            }
        }
        bool handled = false;
        if (Control* f = focus_.get()) handled = deliver(f, event, false);
        // Only the first press of the key asks to go back, and only if deliver() reported it
        // unhandled. Its repeats and its release do not.
        if (!handled && event.pressed && !event.echo &&
            (event.key == SDLK_ESCAPE || event.key == SDLK_AC_BACK)) {
            tree_->request_back();
            handled = true;
        }
        last_handled_ = handled;
        return handled;
    }
    if (event.type == InputEventType::Text || event.type == InputEventType::TextEditing) {
        bool handled = false;
        // Text goes to the focused control alone, without climbing; with no focus it is reported
        // unhandled.
        if (Control* f = focus_.get()) handled = deliver(f, event, false);
        last_handled_ = handled;
        return handled;
    }
    last_handled_ = dispatch_pointer(event);
    return last_handled_;
}

bool GuiInput::dispatch_pointer(InputEvent event) {
    // A second finger does not drive the GUI (pinches belong to hooks).
    if ((event.type == InputEventType::Touch || event.type == InputEventType::TouchDrag) &&
        event.finger > 0)
        return false;
    Vector2 at = event.position;
    Vector2 moved = at - last_pointer_;
    last_pointer_ = at;

    if (event.is_press()) {
        // Zero in `last_press_ms_` means no press yet, and the order test keeps the subtraction
        // from going below zero. Each press becomes the new reference, so a quick third one is a
        // double click too.
        if (event.timestamp_ms >= last_press_ms_ && last_press_ms_ != 0 &&
            event.timestamp_ms - last_press_ms_ <= double_click_ms &&
            at.distance_to(last_press_position_) <= double_click_distance)
            event.double_click = true;
        // A press stamped 0 is kept as 1, so that it is not mistaken for no press at all.
        last_press_ms_ = event.timestamp_ms == 0 ? 1 : event.timestamp_ms;
        last_press_position_ = at;
        Control* target = control_at(at);
        pressed_ = target ? target->weak_ref<Control>() : WeakRef<Control>();
        press_position_ = at;
        press_can_drag_ = true;
        update_hover(target);
        Control* f = focus_.get();
        // Pressing a control that takes no focus, or an empty spot, clears the focus, unless the
        // pressed control already has it.
        if (target && target->focus_mode != FocusMode::None) {
            set_focus(target);
        } else if (f && f != target) {
            set_focus(nullptr);
        }
        if (!target) return false;
        // Scrolling ancestors note where the press began.
        std::vector<WeakRef<Control>> ancestors;
        for (auto* c = to_control(target->get_parent()); c; c = to_control(c->get_parent()))
            ancestors.push_back(c->weak_ref<Control>());
        // What intercept_pointer() returns for a press is ignored: ancestors only learn of it
        // here, and can take the pointer over once it moves.
        for (auto& a : ancestors)
            if (Control* c = a.get()) c->intercept_pointer(event);
        return deliver(target, event, true);
    }

    if (event.is_release()) {
        // A release during a drag becomes the drop, and the pressed control does not receive it.
        if (drag_.active) {
            finish_drag(at);
            pressed_.reset();
            return true;
        }
        // The release belongs to the control that was pressed, wherever the pointer is now. The
        // press is cleared before delivery, so handlers find none in progress.
        Control* target = pressed_.get();
        pressed_.reset();
        if (event.canceled) {
            // Taken away by the system: tell the pressed control without a click.
            if (target) return deliver(target, event, false);
            return false;
        }
        // Reached when nothing was pressed or the pressed control has been freed since: the
        // control under the pointer gets the release.
        if (!target) target = control_at(at);
        bool handled = target ? deliver(target, event, true) : false;
        // Looked up again after delivery, since the handler may have changed what lies under the
        // pointer.
        update_hover(control_at(at));
        return handled;
    }

    if (event.is_motion()) {
        (void)moved;
        if (drag_.active) {
            update_drag_hover(at);
            return true;
        }
        Control* pressed = pressed_.get();
        if (pressed && press_can_drag_ && at.distance_to(press_position_) >= drag_threshold_) {
            // Ask the pressed control, then its parents, for something to drag.
            WeakRef<Control> ref = pressed->weak_ref<Control>();
            for (Control* c = pressed; c; c = to_control(c->get_parent())) {
                // The point of the press is passed, not the present one: the pointer has already
                // moved by the threshold and may have left the item it grabbed.
                Value data = c->get_drag_data(c->to_local(press_position_));
                if (!data.is_null()) {
                    force_drag(c, data, c->take_drag_preview());
                    update_drag_hover(at);
                    return true;
                }
            }
            // All of them declined, so they are not asked again during this press.
            press_can_drag_ = false;
            pressed = ref.get();
        }
        if (pressed) {
            std::vector<WeakRef<Control>> ancestors;
            for (auto* c = to_control(pressed->get_parent()); c; c = to_control(c->get_parent()))
                ancestors.push_back(c->weak_ref<Control>());
            // The nearest ancestor is asked first, and the first to return true takes the pointer.
            for (auto& a : ancestors) {
                Control* c = a.get();
                if (!c || !c->intercept_pointer(event)) continue;
                // The ancestor takes the pointer: the pressed control loses its press.
                InputEvent cancel = event;
                // The cancelled release is of the same family as the motion, touch or mouse, so
                // the pressed control can end its press without a click.
                cancel.type = event.type == InputEventType::TouchDrag ? InputEventType::Touch
                                                                      : InputEventType::MouseButton;
                cancel.button = MOUSE_BUTTON_LEFT;
                cancel.pressed = false;
                cancel.canceled = true;
                if (Control* p = pressed_.get()) deliver(p, cancel, false);
                // The ancestor becomes the pressed control, so the following motions and the
                // release go straight to it.
                pressed_ = a;
                press_can_drag_ = false;
                return true;
            }
            // The ancestors' calls may have freed the pressed control or ended the press.
            pressed = pressed_.get();
        }
        if (pressed) return deliver(pressed, event, true);
        Control* target = control_at(at);
        update_hover(target);
        return target ? deliver(target, event, true) : false;
    }

    // Wheel: the nearest scrolling ancestor (or the control itself) takes it.
    Control* target = control_at(at);
    // Mouse filters play no part in this walk: an ancestor above a Stop control is still asked.
    // Only if all decline is the wheel delivered as an ordinary event.
    for (Control* c = target; c; c = to_control(c->get_parent()))
        if (c->intercept_pointer(event)) return true;
    return target ? deliver(target, event, true) : false;
}

void GuiInput::force_drag(Control* source, Value payload, std::unique_ptr<Control> preview) {
    // The old drag ends first, so listeners get its `drag_ended` before the new `drag_started`.
    if (drag_.active) cancel_drag();
    drag_ = DragState();
    drag_.active = true;
    drag_.payload = std::move(payload);
    drag_.source = source ? source->weak_ref<Control>() : WeakRef<Control>();
    drag_.position = last_pointer_;
    if (preview) {
        // The preview rides on a top layer of its own and never takes input.
        auto layer = std::make_unique<CanvasLayer>(4096);
        layer->set_name("DragPreviewLayer");
        preview->top_level = true;
        preview->mouse_filter = MouseFilter::Ignore;
        Control* raw = layer->add_child(std::move(preview));
        // The root now owns the layer and the layer owns the preview, which keeps `raw` usable
        // here. The end of a drag finds the layer again as the preview's parent.
        tree_->root()->add_child_node(std::move(layer));
        raw->set_position(last_pointer_);
        drag_.preview = raw->weak_ref<Control>();
    }
    drag_started.emit();
}

void GuiInput::update_drag_hover(Vector2 at) {
    drag_.position = at;
    if (Control* p = drag_.preview.get()) p->set_position(at);
    Control* target = control_at(at);
    // The control under the pointer stands as the hover even if nothing accepts; an accepting
    // control or parent replaces it below.
    drag_.hover = target ? target->weak_ref<Control>() : WeakRef<Control>();
    drag_.hover_accepts = false;
    // The first control up the parents that accepts the payload takes it.
    for (Control* c = target; c; c = to_control(c->get_parent())) {
        WeakRef<Control> keep = c->weak_ref<Control>();
        bool ok = c->can_drop_data(c->to_local(at), drag_.payload);
        // can_drop_data() may have freed the control, and its parent could then no longer be read
        // from it.
        if (!keep.valid()) break;
        if (ok) {
            drag_.hover = keep;
            drag_.hover_accepts = true;
            break;
        }
        // A Stop control is asked itself but keeps the drop from the parents behind it.
        if (c->mouse_filter == MouseFilter::Stop) break;
    }
}

void GuiInput::finish_drag(Vector2 at) {
    // The release may lie elsewhere than the last motion, so the target is worked out again at its
    // point.
    update_drag_hover(at);
    bool dropped = false;
    // Copied out, so the payload handed to drop_data() does not depend on `drag_`, which its
    // handler may change.
    Value payload = drag_.payload;
    if (drag_.hover_accepts) {
        if (Control* target = drag_.hover.get()) {
            target->drop_data(target->to_local(at), payload);
            dropped = true;
        }
    }
    if (Control* p = drag_.preview.get()) {
        if (Node* layer = p->get_parent()) layer->queue_free();
    }
    // Cleared before the signal, so a listener sees no active drag and can start a new one.
    drag_ = DragState();
    drag_ended.emit(dropped);
}

void GuiInput::cancel_drag() {
    if (!drag_.active) return;
    if (Control* p = drag_.preview.get()) {
        if (Node* layer = p->get_parent()) layer->queue_free();
    }
    drag_ = DragState();
    // The press is forgotten along with the drag, so further motion with the button still down
    // counts as hovering and is not sent to the source as its own.
    pressed_.reset();
    drag_ended.emit(false);
}

}  // namespace veltmar
