#pragma once

// One input path for mouse, touch and keys. Events carry design-canvas positions; the
// window maps its pixels through the viewport mapping first. Order: pre-GUI hooks (which may
// mark an event handled), then GUI dispatch by canvas layer, z and tree order honouring
// mouse filters, with capture of the pressed control, focus for keys and text, hover and
// drag and drop.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/math_types.h"
#include "core/value.h"
#include "engine/node.h"
#include "engine/signal.h"

union SDL_Event;

namespace veltmar {

class Control;
class SceneTree;
struct CanvasMapping;

// Text is committed text; TextEditing is the IME's composition in progress (shown, not
// yet part of the text).
enum class InputEventType {
    MouseButton,
    MouseMotion,
    Wheel,
    Touch,
    TouchDrag,
    Key,
    Text,
    TextEditing
};

enum MouseButtonIndex : int {
    MOUSE_BUTTON_NONE = 0,
    MOUSE_BUTTON_LEFT = 1,
    MOUSE_BUTTON_RIGHT = 2,
    MOUSE_BUTTON_MIDDLE = 3,
};

// Bits of `InputEvent::button_mask`: the buttons held during a mouse motion.
inline constexpr int MOUSE_BUTTON_MASK_LEFT = 1 << 0;
inline constexpr int MOUSE_BUTTON_MASK_RIGHT = 1 << 1;
inline constexpr int MOUSE_BUTTON_MASK_MIDDLE = 1 << 2;

struct InputEvent {
    InputEventType type = InputEventType::MouseMotion;
    // Canvas position at dispatch; a control's gui_input sees `position` made local to it.
    Vector2 position;
    Vector2 global_position;
    Vector2 relative;  // motion since the last event
    Vector2 wheel;     // wheel steps (y > 0 is away from the user)
    int button = MOUSE_BUTTON_NONE;
    int button_mask = 0;  // MouseMotion: the buttons held (MOUSE_BUTTON_MASK_*)
    bool pressed = false;
    bool double_click = false;
    bool canceled = false;  // a touch the system took away
    int finger = -1;        // touch index, -1 for the mouse
    bool emulated = false;  // made by the system from the other kind of pointer
    int key = 0;            // SDL keycode
    bool echo = false;
    bool shift = false;
    bool ctrl = false;
    std::string text;  // Text events (IME commits included)
    uint64_t timestamp_ms = 0;

    bool is_pointer() const {
        return type != InputEventType::Key && type != InputEventType::Text &&
               type != InputEventType::TextEditing;
    }
    bool is_press() const {
        return (type == InputEventType::MouseButton && button == MOUSE_BUTTON_LEFT && pressed) ||
               (type == InputEventType::Touch && pressed);
    }
    bool is_release() const {
        return (type == InputEventType::MouseButton && button == MOUSE_BUTTON_LEFT && !pressed) ||
               (type == InputEventType::Touch && !pressed);
    }
    bool is_motion() const {
        return type == InputEventType::MouseMotion || type == InputEventType::TouchDrag;
    }

    static InputEvent mouse_button(Vector2 at, bool pressed, int button = MOUSE_BUTTON_LEFT);
    static InputEvent mouse_motion(Vector2 at, Vector2 relative = {});
    static InputEvent touch(Vector2 at, bool pressed, int finger = 0);
    static InputEvent touch_drag(Vector2 at, Vector2 relative, int finger = 0);
    static InputEvent wheel_at(Vector2 at, Vector2 steps);
    static InputEvent key_event(int key, bool pressed);
    static InputEvent text_input(std::string text);
};

// Converts an SDL event into ours; false when it is not an input event we use (or, while
// `drop_touch_mouse`, a mouse event the system made from a touch or the reverse, so one
// touch is handled once). Window pixels map through
// `mapping`; touch coordinates (0..1) through the window size in it.
bool translate_sdl_event(const SDL_Event& sdl, const CanvasMapping& mapping, InputEvent& out,
                         bool drop_touch_mouse = true);

// Drag and drop in progress.
struct DragState {
    bool active = false;
    Value payload;
    WeakRef<Control> source;
    WeakRef<Control> preview;  // drawn on top, follows the pointer
    WeakRef<Control> hover;    // the control under the pointer
    bool hover_accepts = false;
    Vector2 position;
};

class GuiInput {
  public:
    explicit GuiInput(SceneTree* tree);
    ~GuiInput();

    // Queues an event for the next frame's dispatch (the real path).
    void push_event(const InputEvent& event) { pending_.push_back(event); }
    void dispatch_pending();
    // While `hold` answers true, queued events wait, in order, for a dispatch after it no
    // longer does; it is asked before each event, so the events after one that began a hold
    // wait too. An empty function holds nothing. While the tree holds its frames, keys and
    // text wait likewise, and a pointer gesture begun meanwhile is dropped.
    void set_hold(std::function<bool()> hold) { hold_ = std::move(hold); }
    // Dispatches at once (tests and drivers that need a result now).
    bool dispatch(const InputEvent& event);

    // Hooks run before the GUI, in order; returning true marks the event handled. Bound
    // hooks go when their owner is freed. A hook added or removed while an event is being
    // dispatched takes effect from the next event.
    ConnectionId add_pre_gui_hook(std::function<bool(const InputEvent&)> hook,
                                  std::shared_ptr<LifeToken> owner = nullptr);
    // Puts the hook ahead of every hook added so far, so it sees each event first.
    ConnectionId prepend_pre_gui_hook(std::function<bool(const InputEvent&)> hook,
                                      std::shared_ptr<LifeToken> owner = nullptr);
    void remove_pre_gui_hook(ConnectionId id);

    // The control a pointer position would reach first (ignoring capture).
    Control* control_at(Vector2 canvas_point) const;

    Control* focused() const { return focus_.get(); }
    void set_focus(Control* control);
    Control* hovered() const { return hover_.get(); }
    Control* pressed_control() const { return pressed_.get(); }

    // Called by a control's gui_input to stop the event from going to its parents.
    void accept_event() { accepted_ = true; }

    // Drag and drop.
    bool is_drag_active() const { return drag_.active; }
    const DragState& drag_state() const { return drag_; }
    // Starts a drag at once (a control may call it from gui_input).
    void force_drag(Control* source, Value payload, std::unique_ptr<Control> preview);
    void cancel_drag();
    Signal<> drag_started;
    Signal<bool> drag_ended;  // true when dropped on an accepting control

    // Double-click window.
    uint64_t double_click_ms = 400;
    float double_click_distance = 12.0f;

  private:
    bool dispatch_pointer(InputEvent event);
    bool pointer_passes_held_frame(const InputEvent& event);
    bool deliver(Control* target, const InputEvent& event, bool bubble);
    void update_hover(Control* target);
    void update_drag_hover(Vector2 at);
    void finish_drag(Vector2 at);

    SceneTree* tree_;
    std::vector<InputEvent> pending_;
    std::function<bool()> hold_;
    // A press dropped while the frames were held: its motions and release go with it.
    bool dropped_gesture_ = false;
    struct Hook {
        ConnectionId id;
        std::function<bool(const InputEvent&)> fn;
        std::shared_ptr<LifeToken> owner;
    };
    std::vector<Hook> hooks_;
    WeakRef<Control> focus_;
    WeakRef<Control> hover_;
    WeakRef<Control> pressed_;
    Vector2 press_position_;
    bool press_can_drag_ = false;
    bool accepted_ = false;
    bool last_handled_ = false;
    DragState drag_;
    float drag_threshold_ = 10.0f;
    uint64_t last_press_ms_ = 0;
    Vector2 last_press_position_{-1e9f, -1e9f};
    Vector2 last_pointer_;
};

}  // namespace veltmar
