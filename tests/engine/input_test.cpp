/*
 * Feeds made-up taps, drags, keys and frames to a scene tree and checks which control they reach,
 * in what order and in which frame. Most tests share a fixture with a headless driver and one
 * empty screen; events go in through the driver, or straight to its `GuiInput` where hooks or the
 * queue are the subject. Handlers count into locals they capture by reference, and the checks
 * mostly read running totals, so a step relies on those before it in the same test. The last tests
 * turn to the translation of SDL events and to the demo screen.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/containers.h"
#include "engine/demo_screen.h"
#include "engine/draw_ahead.h"
#include "engine/headless_driver.h"
#include "engine/input.h"
#include "engine/layout.h"
#include "engine/line_edit.h"
#include "engine/render/asset_path.h"
#include "engine/widgets.h"
#include "platform/clock.h"
#include "platform/folders.h"

namespace veltmar {
namespace {

HeadlessOptions null_backend() {
    HeadlessOptions o;
    o.renderer = RendererKind::Null;
    return o;
}

// gtest builds a new fixture for each test, so no hook, focus or control carries over from one to
// the next. The driver belongs to the fixture and outlives the test's body, while `screen` is a
// plain pointer into its tree.
class InputTest : public ::testing::Test {
  protected:
    HeadlessDriver driver{null_backend()};
    Control* screen = nullptr;
    void SetUp() override {
        auto s = std::make_unique<Control>("Screen");
        s->set_full_rect();
        // The screen fills the canvas; if it stopped events it would itself be hit wherever no
        // child lies.
        s->mouse_filter = MouseFilter::Ignore;
        // The tree takes ownership here, so `screen` is good until the scene is changed again.
        screen = static_cast<Control*>(driver.tree().change_scene(std::move(s)));
    }
    // `name` serves twice: as the node's name, by which `driver.tap` finds the button, and as its
    // caption.
    Button* button(Node* parent, const std::string& name, Rect2 rect) {
        auto* b = parent->create_named<Button>(name, name);
        b->set_rect(rect);
        return b;
    }
};

// `below` stays level when the tap is stopped and rises by one when it gets through: 1, 1, 2, 3, 3
// over the five taps.
TEST_F(InputTest, ATapUnderAStopControlNeverReachesIt) {
    int below = 0;
    Button* under = button(screen, "Under", {100, 100, 200, 100});
    under->pressed.connect([&] { ++below; });
    EXPECT_TRUE(driver.tap("Under").ok);
    EXPECT_EQ(below, 1);

    // A blocker drawn above (later in the tree) stops it...
    auto* blocker = screen->create_named<ColorRect>("Blocker", Color(0, 0, 0, 0.5f));
    blocker->set_rect({0, 0, 750, 600});
    // The button's centre, (200, 150), lies inside the blocker's 750 x 600, and of two siblings at
    // the same z the later one is hit first.
    EXPECT_EQ(driver.tap("Under").reached, blocker);
    EXPECT_EQ(below, 1);
    // ... unless it lets events pass through its hit area entirely.
    blocker->mouse_filter = MouseFilter::Ignore;
    driver.tap("Under");
    EXPECT_EQ(below, 2);

    // Z beats tree order; a higher canvas layer beats any z.
    blocker->mouse_filter = MouseFilter::Stop;
    // The blocker is still the later sibling, but at -1 it now sorts beneath the button's z of 0.
    blocker->set_z_index(-1);
    driver.tap("Under");
    EXPECT_EQ(below, 3);
    auto* layer = driver.tree().root()->create_named<CanvasLayer>("Modal", 100);
    auto* veil = layer->create_named<Control>("Veil");
    veil->set_full_rect();
    // Layers are compared before z, so even 4000 does not lift the button over the veil in layer
    // 100.
    under->set_z_index(4000);
    EXPECT_EQ(driver.tap("Under").reached, veil);
    EXPECT_EQ(below, 3);
}

TEST_F(InputTest, PassFiltersBubbleToParentsAndClipsLimitHits) {
    auto* holder = screen->create_named<Control>("Holder");
    holder->set_rect({0, 0, 400, 400});
    holder->clip_contents = true;
    auto* child = holder->create_named<Control>("Child");
    // The rect runs from 300 to 500 both ways and the holder clips at 400, which leaves the square
    // from 300 to 400 open to taps.
    child->set_rect({300, 300, 200, 200});  // half outside the clip
    child->mouse_filter = MouseFilter::Pass;
    int holder_presses = 0, child_presses = 0;
    // `is_press()` adds 1 for the press and 0 for the release, so a whole tap counts once.
    holder->gui_input.connect([&](const InputEvent& e) { holder_presses += e.is_press(); });
    child->gui_input.connect([&](const InputEvent& e) {
        child_presses += e.is_press();
        // Positions arrive local to the control.
        if (e.is_press()) {
            // The tap's 350 on the canvas less the child's own 300.
            EXPECT_NEAR(e.position.x, 50, 1e-3);
        }
    });
    driver.tap_at({350, 350});
    EXPECT_EQ(child_presses, 1);
    EXPECT_EQ(holder_presses, 1);  // passed up
    driver.tap_at({450, 450});     // the child's part outside the clip
    EXPECT_EQ(child_presses, 1);
    Vector2 c;
    ASSERT_TRUE(driver.visible_center(child, c));
    // Halfway between 300 and 400. The centre of the whole child would be 400, right on the edge
    // of the clip.
    EXPECT_NEAR(c.x, 350, 1e-3);  // the visible part's centre
}

TEST_F(InputTest, HandlersMayFreeTheirControlAndHooksComeFirst) {
    Button* doomed = button(screen, "Doomed", {0, 0, 200, 100});
    WeakRef<Button> ref = doomed->weak_ref<Button>();
    // `remove_child` gives ownership back and `reset` destroys the button at once, while its own
    // signal is still being emitted and the tap's release is yet to come. The weak reference lets
    // the test ask about the button without touching the freed pointer.
    doomed->button_down.connect([&] { screen->remove_child(doomed).reset(); });
    driver.tap("Doomed");
    EXPECT_FALSE(ref.valid());

    int pressed = 0, hooked = 0;
    Button* b = button(screen, "B", {0, 0, 200, 100});
    b->pressed.connect([&] { ++pressed; });
    // A hook that returns true consumes the event before a control gets it, so `hooked` rises
    // while `pressed` stays at 0. The id is kept to take the hook out again below.
    ConnectionId hook = driver.tree().gui().add_pre_gui_hook([&](const InputEvent& e) {
        if (e.is_press()) ++hooked;
        return true;  // the touch camera took it
    });
    driver.tap("B");
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(pressed, 0);
    driver.tree().gui().remove_pre_gui_hook(hook);
    driver.tap("B");
    EXPECT_EQ(pressed, 1);
    // Releasing outside the button is no click.
    driver.press_at({100, 50});
    driver.release_at({600, 900});
    EXPECT_EQ(pressed, 1);
}

TEST_F(InputTest, APrependedHookSeesAndMayConsumeEventsBeforeEarlierHooks) {
    GuiInput& gui = driver.tree().gui();
    // Each hook adds its letter, so the string spells out which hooks ran and in what order.
    std::string seen;
    gui.add_pre_gui_hook([&](const InputEvent&) {
        seen += 'a';
        return false;
    });
    ConnectionId camera = gui.prepend_pre_gui_hook([&](const InputEvent& e) {
        seen += 'c';
        return e.is_press();  // presses are the camera's
    });
    // The camera's hook was added last but runs first. It consumes the press, so 'a' is missing;
    // the release is not a press, so it passes on and gives "ca".
    EXPECT_TRUE(gui.dispatch(InputEvent::touch({100, 100}, true)));
    EXPECT_EQ(seen, "c");
    seen.clear();
    gui.dispatch(InputEvent::touch({100, 100}, false));
    EXPECT_EQ(seen, "ca");

    // Changing the hooks mid-dispatch neither runs a hook twice nor skips one.
    seen.clear();
    gui.remove_pre_gui_hook(camera);
    ConnectionId early = gui.prepend_pre_gui_hook([&](const InputEvent&) {
        seen += 'e';
        return false;
    });
    // Limits the change to the first event; without it each dispatch would prepend one more 'n'
    // hook.
    bool changed = false;
    gui.prepend_pre_gui_hook([&](const InputEvent&) {
        seen += 'p';
        if (!changed) {
            changed = true;
            gui.remove_pre_gui_hook(early);
            gui.prepend_pre_gui_hook([&](const InputEvent&) {
                seen += 'n';
                return false;
            });
        }
        return false;
    });
    // The hooks stand as p, e, a when this event starts. While p runs it removes e and puts n in
    // front: e no longer runs, n has to wait for the next event, and a still gets its turn, hence
    // "pa". The event after that meets n, p, a.
    gui.dispatch(InputEvent::mouse_motion({10, 10}));
    EXPECT_EQ(seen, "pa");
    seen.clear();
    gui.dispatch(InputEvent::mouse_motion({12, 10}));
    EXPECT_EQ(seen, "npa");
}

// A held queue keeps its taps, in order, for the frame after the hold ends; a tap that
// begins a hold holds the ones queued behind it.
TEST_F(InputTest, HeldEventsWaitInOrderForTheRelease) {
    std::string order;
    bool hold = false;
    button(screen, "A", {0, 0, 200, 100})->pressed.connect([&] {
        order += "A";
        // Set while the first tap is being dispatched, with the two taps behind it still in the
        // queue.
        hold = true;
    });
    button(screen, "B", {300, 0, 200, 100})->pressed.connect([&] { order += "B"; });
    GuiInput& gui = driver.tree().gui();
    // The queue asks this function whether to wait, so the test starts and ends a hold just by
    // changing `hold`.
    gui.set_hold([&] { return hold; });
    auto click = [&gui](Vector2 at) {
        for (bool down : {true, false}) {
            InputEvent e;
            e.type = InputEventType::MouseButton;
            e.button = MOUSE_BUTTON_LEFT;
            e.pressed = down;
            e.position = e.global_position = at;
            // `push_event` queues without dispatching, so the three clicks below all wait for
            // `dispatch_pending`.
            gui.push_event(e);
        }
    };
    click({100, 50});
    click({400, 50});
    click({100, 50});
    gui.dispatch_pending();
    EXPECT_EQ(order, "A") << "the taps behind the one that held wait";
    gui.dispatch_pending();
    EXPECT_EQ(order, "A");
    hold = false;
    // Lets B and then the second A through. That A sets `hold` again, but nothing is left behind
    // it to wait.
    gui.dispatch_pending();
    EXPECT_EQ(order, "ABA");
    // The function captures a local by reference and the driver outlives this body, so it is taken
    // out before `hold` is gone.
    gui.set_hold({});
}

// A dialog held until drawn ahead is not on the window yet: a tap given meanwhile aimed at
// the frame the window shows, so it reaches nothing, least of all the unseen dialog's
// button at the same place; a key waits for the hold's end, and a press made before the
// hold keeps its release. Once shown, the dialog takes taps.
TEST(HeldFrameInput, ATapWhileADialogIsHeldReachesNothingTheWindowDoesNotShow) {
    HeadlessOptions o;
    o.as_window = true;
    o.width = 450;
    o.height = 800;
    HeadlessDriver driver(o);
    auto* screen =
        static_cast<Control*>(driver.tree().change_scene(std::make_unique<Control>("Screen")));
    screen->set_full_rect();
    // The opener and the dialog's button share this rect, so a tap at its centre, (350, 660),
    // would hit either of them. A tap that leaked through to the unseen dialog would show up as a
    // "C".
    const Rect2 place{200, 600, 300, 120};
    const Vector2 at = place.center();
    std::string order;
    auto* open = screen->create_named<Button>("Open", "打开");
    open->set_rect(place);
    Control* dialog = nullptr;
    open->pressed.connect([&] {
        order += "O";
        // A busy frame (on the main thread's CPU): its drawing ahead begins in the next, so
        // the hold outlasts the frame that opened the dialog.
        const int64_t began = platform::thread_cpu_usec();
        // Spins instead of sleeping, because a sleeping thread uses no CPU time and would not move
        // this clock.
        while (platform::thread_cpu_usec() < began + DRAW_AHEAD_FRAME_USEC * 2 / 3) {
        }
        dialog = screen->create_named<Control>("Dialog");
        dialog->set_full_rect();
        auto* picture = dialog->create_named<TextureRect>("Picture");
        picture->set_texture(Texture::create(Image::create(64, 64, Color(0, 0, 1, 1)), "held"));
        picture->set_rect({0, 0, 700, 1200});
        auto* confirm = dialog->create_named<Button>("Confirm", "确定");
        confirm->set_rect(place);
        confirm->pressed.connect([&] { order += "C"; });
        driver.tree().ahead().hold_until_drawn(dialog);
    });
    int keys = 0;
    // Counts a key press when it is dispatched, not when it is sent, which is how the test tells a
    // waiting key from a delivered one. It returns false so that it consumes nothing.
    driver.tree().gui().add_pre_gui_hook([&keys](const InputEvent& e) {
        if (e.type == InputEventType::Key && e.pressed) ++keys;
        return false;
    });
    driver.frame();
    struct Case {
        const char* second_tap;
        bool same_frame;  // given in the frame whose release opened the dialog
    };
    for (const Case c : {Case{"in the frame that opened it", true}, Case{"a frame later", false}}) {
        SCOPED_TRACE(c.second_tap);
        order.clear();
        keys = 0;
        driver.press_at(at);
        // Sent with no frame after it, so that in the first case the second tap joins the very
        // frame whose release opens the dialog.
        driver.send(InputEvent::mouse_button(at, false));
        if (c.same_frame) {
            driver.send(InputEvent::mouse_button(at, true));
            driver.send(InputEvent::mouse_button(at, false));
            driver.send(InputEvent::key_event(SDLK_a, true));
            driver.frame();
            ASSERT_EQ(order, "O");
            ASSERT_TRUE(driver.tree().holds_frames());
            EXPECT_EQ(keys, 0) << "the key waits with the frame";
        } else {
            driver.send(InputEvent::key_event(SDLK_a, true));
            driver.frame();
            ASSERT_EQ(order, "O");
            ASSERT_TRUE(driver.tree().holds_frames());
            EXPECT_EQ(keys, 0) << "the key waits with the frame";
            driver.tap_at(at);
        }
        // The bound keeps a hold that does not end from hanging the test; the assertion after the
        // loop then reports it.
        for (int i = 0; i < HELD_FRAMES_MAX + 2 && driver.tree().holds_frames(); ++i)
            driver.frame();
        ASSERT_FALSE(driver.tree().holds_frames());
        driver.frame();
        // "OO" here would mean that the second tap pressed the opener again, "OC" that it got to
        // the dialog's button too early. The key was held back as well, but it does arrive, once.
        EXPECT_EQ(order, "O") << "the unseen button was not pressed";
        EXPECT_EQ(keys, 1);
        driver.tap_at(at);
        EXPECT_EQ(order, "OC") << "shown, the dialog takes the tap";
        // Uncovers the opener for the next case, whose tap builds a fresh dialog and points
        // `dialog` at it.
        dialog->queue_free();
        driver.frame();
    }
}

// A page that arrives hidden (it waits for its sound, or fades in) over a button the player
// is tapping: the tap lands on what the window shows, the button, until the page is seen.
TEST_F(InputTest, APageNotYetSeenLeavesTheTapToWhatTheWindowShows) {
    int claims = 0, page_taps = 0;
    Button* claim = button(screen, "Claim", {100, 900, 200, 80});
    claim->pressed.connect([&] { ++claims; });
    auto* page = screen->create_named<Control>("Page");
    page->set_full_rect();
    auto* blocker = page->create_named<Control>("Blocker");
    blocker->set_rect({0, 0, 750, 1334});
    blocker->mouse_filter = MouseFilter::Stop;
    blocker->gui_input.connect([&](const InputEvent& e) {
        // Counts releases because a button's `pressed` also comes with the release, so a tap adds
        // one to either total.
        if (e.is_release()) ++page_taps;
    });
    struct Case {
        float alpha;
        // Totals over all the cases so far, not per case: the tap goes to the button in the first
        // two and to the page in the last two.
        int claims, page_taps;
    };
    // Hidden, barely begun, half faded in, shown.
    for (const Case c : {Case{0.0f, 1, 0}, Case{0.05f, 2, 0}, Case{0.5f, 2, 1}, Case{1.0f, 2, 2}}) {
        SCOPED_TRACE(c.alpha);
        // The alpha is set on the page although its child is what stops the tap, so a control
        // counts as unseen through its parent too. At 0.05 the page still lets the tap by and at
        // 0.5 it takes it; the exact limit in between is not tested.
        page->modulate.a = c.alpha;
        driver.tap("Claim");
        EXPECT_EQ(claims, c.claims);
        EXPECT_EQ(page_taps, c.page_taps);
    }
}

TEST_F(InputTest, AButtonMayReplaceTheSceneItBelongsTo) {
    Button* go = button(screen, "Go", {0, 0, 200, 100});
    WeakRef<Control> old_screen = screen->weak_ref<Control>();
    // The handler replaces the scene while a button inside it is still emitting. Once the tap is
    // over, `screen` and `go` point at freed controls, so the checks ask the weak reference and
    // the tree instead.
    go->pressed.connect([&] { driver.tree().change_scene(std::make_unique<Control>("Next")); });
    ASSERT_TRUE(driver.tap("Screen/Go").ok);
    EXPECT_EQ(driver.tree().current_scene()->get_name(), "Next");
    EXPECT_FALSE(old_screen.valid());  // freed once the frame ended
    EXPECT_EQ(driver.tree().root()->get_node("Screen"), nullptr);
}

TEST_F(InputTest, DragAndDropOffersThePayloadAndDropsOnAnAcceptingControl) {
    auto* source = screen->create_named<Control>("Source");
    source->set_rect({0, 0, 100, 100});
    source->drag_data_hook = [](Vector2) { return Value(Dict{{"item", "sword"}}); };
    auto* refuse = screen->create_named<Control>("Refuse");
    refuse->set_rect({200, 0, 100, 100});
    refuse->can_drop_hook = [](Vector2, const Value&) { return false; };
    auto* target = screen->create_named<Control>("Target");
    target->set_rect({400, 0, 100, 100});
    std::string dropped;
    target->can_drop_hook = [](Vector2, const Value& v) { return v.as_dict().has("item"); };
    target->drop_hook = [&](Vector2, const Value& v) { dropped = v.as_dict().get_string("item"); };
    bool ended_ok = false;
    driver.tree().gui().drag_ended.connect([&](bool ok) { ended_ok = ok; });

    // Goes step by step, unlike the `driver.drag` below, so that the drag's state can be read
    // while the button is down. At x 250 the pointer is over "Refuse" (200 to 300), at 450 over
    // "Target" (400 to 500).
    driver.press_at({50, 50});
    driver.send(InputEvent::mouse_motion({250, 50}));
    driver.frame();
    EXPECT_TRUE(driver.tree().gui().is_drag_active());
    EXPECT_FALSE(driver.tree().gui().drag_state().hover_accepts);
    driver.send(InputEvent::mouse_motion({450, 50}));
    driver.frame();
    EXPECT_TRUE(driver.tree().gui().drag_state().hover_accepts);
    driver.release_at({450, 50});
    EXPECT_FALSE(driver.tree().gui().is_drag_active());
    EXPECT_EQ(dropped, "sword");
    EXPECT_TRUE(ended_ok);

    // Dropped on a refusing control: nothing happens.
    dropped.clear();
    // `ended_ok` is still true from the first drop, so finding it false shows that `drag_ended`
    // fired again and reported a failure.
    driver.drag({50, 50}, {250, 50});
    EXPECT_EQ(dropped, "");
    EXPECT_FALSE(ended_ok);
}

TEST_F(InputTest, DraggingAScrollListScrollsAndCancelsTheButtonPress) {
    auto* scroll = screen->create_named<ScrollContainer>("Scroll");
    scroll->set_rect({0, 0, 750, 600});
    auto* rows = scroll->create_named<VBoxContainer>("Rows");
    rows->size_flags_horizontal = SIZE_EXPAND_FILL;
    int clicks = 0;
    for (int i = 0; i < 20; ++i) {
        auto* b = rows->create_named<Button>("Row", "行");
        b->set_custom_minimum_size({0, 100});
        b->pressed.connect([&] { ++clicks; });
    }
    driver.frame();
    // The press lands on a row's button, but the movement turns it into a scroll and no click
    // follows. Going from 500 up to 200 scrolls by 300, well short of the end: twenty rows of 100
    // alone make 2000 in a view of 600.
    driver.drag({300, 500}, {300, 200}, 10);
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(scroll->get_scroll_vertical(), 300, 1.0);
    driver.tap_at({300, 50});
    EXPECT_EQ(clicks, 1);
    // One notch of the wheel moves the list by 60, from 300 to 360.
    driver.wheel_at({300, 300}, -1);
    EXPECT_NEAR(scroll->get_scroll_vertical(), 360, 1.0);

    // A finger does the same; a second finger does not drive the list.
    driver.send(InputEvent::touch({300, 400}, true, 0));
    driver.send(InputEvent::touch({500, 400}, true, 1));
    driver.frame();
    // Finger 0 goes from 400 to 300 in five steps of 20, which takes the list from 360 to 460. Any
    // share from finger 1 would spoil that figure.
    for (int y = 380; y >= 300; y -= 20) {
        driver.send(InputEvent::touch_drag({300, float(y)}, {0, -20}, 0));
        driver.send(InputEvent::touch_drag({500, float(y + 200)}, {0, 20}, 1));
        driver.frame();
    }
    driver.send(InputEvent::touch({300, 300}, false, 0));
    driver.send(InputEvent::touch({500, 500}, false, 1));
    driver.frame();
    EXPECT_NEAR(scroll->get_scroll_vertical(), 460, 1.0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, TypingGoesToTheFocusedLineEditWithinItsLimit) {
    auto* edit = screen->create_named<LineEdit>("Name");
    edit->set_rect({100, 100, 400, 60});
    // The limit counts characters, not bytes: a Chinese character here takes three bytes in UTF-8,
    // so 4 bytes would hold just one.
    edit->max_length = 4;
    std::vector<std::string> changes;
    edit->text_changed.connect([&](const std::string& t) { changes.push_back(t); });
    driver.type_text("ignored");  // nothing focused yet
    EXPECT_EQ(edit->get_text(), "");
    driver.tap("Name");
    EXPECT_TRUE(edit->has_focus());
    driver.type_text("道友");
    // Two characters are in and three more come. The first two of them fit and the last is cut
    // off; the input is not refused as a whole.
    driver.type_text("你好吗");
    EXPECT_EQ(edit->get_text(), "道友你好");
    driver.key(SDLK_BACKSPACE);
    EXPECT_EQ(edit->get_text(), "道友你");
    // An IME composition shows but is not text until committed.
    InputEvent composing = InputEvent::text_input("ni");
    // Turns a text event into the composing stage, which fills `get_composition()` and leaves the
    // text alone. The commit below empties the composition again.
    composing.type = InputEventType::TextEditing;
    driver.send(composing);
    driver.frame();
    EXPECT_EQ(edit->get_composition(), "ni");
    EXPECT_EQ(edit->get_text(), "道友你");
    driver.type_text("好");
    EXPECT_EQ(edit->get_composition(), "");
    EXPECT_EQ(edit->get_text(), "道友你好");
    driver.key(SDLK_BACKSPACE);
    // One entry for each change of the text: two inputs, a backspace, the committed character and
    // a backspace. Neither the composition nor the text typed without focus adds one.
    EXPECT_EQ(changes,
              (std::vector<std::string>{"道友", "道友你好", "道友你", "道友你好", "道友你"}));
    edit->set_editable(false);
    driver.type_text("x");
    EXPECT_EQ(edit->get_text(), "道友你");
    // A tap elsewhere takes focus away.
    driver.tap_at({700, 1300});
    EXPECT_FALSE(edit->has_focus());
}

TEST_F(InputTest, BackRequestArrivesOnceAtTheEndOfTheFrame) {
    int backs = 0;
    driver.tree().back_requested.connect([&] { ++backs; });
    driver.back();
    EXPECT_EQ(backs, 1);
    // If the request were not cleared once delivered, this second frame would raise the count to
    // 2.
    driver.frame();
    EXPECT_EQ(backs, 1);
}

// The input clock follows the frames, drawn or not, as a window's does: two taps at one spot
// are a double tap only when the frames between them last no longer than its limit. Frames of
// no time (an automated run's work frames) move no clock.
TEST_F(InputTest, TheInputClockFollowsTheFramesBetweenTwoTaps) {
    auto* pad = screen->create_named<Control>("Pad");
    pad->set_rect({100, 100, 200, 200});
    std::vector<bool> doubles;
    pad->gui_input.connect([&](const InputEvent& e) {
        if (e.is_press()) doubles.push_back(e.double_click);
    });
    struct Case {
        const char* between;
        std::function<void()> frame;
        int frames;
        bool double_tap;
    };
    // 6 frames stand for 0.1 s and 30 for 0.5 s, that is 60 a second, so the limit of a double tap
    // lies between the two. At that rate the 600 work frames would last ten seconds, and the pair
    // still counts as a double tap because they take no time.
    const Case cases[] = {
        {"drawn, 0.1 s", [&] { driver.frame(); }, 6, true},
        {"drawn, 0.5 s", [&] { driver.frame(); }, 30, false},
        {"undrawn, 0.1 s", [&] { driver.undrawn_frame(); }, 6, true},
        {"undrawn, 0.5 s", [&] { driver.undrawn_frame(); }, 30, false},
        {"of no time", [&] { driver.work_frame(); }, 600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        doubles.clear();
        driver.frame(60);  // far from the last case's taps
        driver.tap_at({200, 200});
        for (int i = 0; i < c.frames; ++i) c.frame();
        driver.tap_at({200, 200});
        ASSERT_EQ(doubles.size(), 2u);
        // Shows that the 60 frames ahead of the pair did part it from the case before.
        EXPECT_FALSE(doubles[0]);
        EXPECT_EQ(doubles[1], c.double_tap);
    }
}

TEST(SdlTranslation, TouchSynthesisedMouseIsDroppedAndTouchesMap) {
    // The window is half the canvas in both directions, so x 100 in the window becomes 200 on the
    // canvas.
    CanvasMapping m = CanvasMapping::fit({750, 1334}, {375, 667});
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.which = SDL_TOUCH_MOUSEID;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.x = 100;
    ev.button.y = 100;
    InputEvent out;
    // SDL can report one touch both as a finger and as a made-up mouse event. With the last
    // argument true the mouse copy is dropped, so a touch is not handled twice; with false it
    // comes through marked `emulated`.
    EXPECT_FALSE(translate_sdl_event(ev, m, out, true));
    ASSERT_TRUE(translate_sdl_event(ev, m, out, false));
    EXPECT_TRUE(out.emulated);
    EXPECT_NEAR(out.position.x, 200, 1.0);

    SDL_Event t{};
    t.type = SDL_FINGERDOWN;
    // SDL gives a finger's place as a fraction of the window, not in pixels as for the mouse, so a
    // half each way is the canvas's centre, (375, 667).
    t.tfinger.x = 0.5f;
    t.tfinger.y = 0.5f;
    ASSERT_TRUE(translate_sdl_event(t, m, out));
    EXPECT_EQ(out.type, InputEventType::Touch);
    EXPECT_TRUE(out.is_press());
    EXPECT_NEAR(out.position.x, 375, 2.0);
    EXPECT_NEAR(out.position.y, 667, 2.0);
}

TEST(DemoScreen, ThePackagedLayoutAndTheCodeBuildTheSameTree) {
    // The asset root is shared by the whole program, so it is kept here and put back at the end
    // for the tests that follow.
    std::string saved = asset_root();
    set_asset_root(platform::packaged_dir());
    ASSERT_TRUE(layout_exists(DEMO_SCREEN_LAYOUT));
    std::unique_ptr<Control> from_layout = make_demo_screen(true);
    std::unique_ptr<Control> in_code = make_demo_screen(false);
    std::vector<std::string> a, b;
    // Goes depth first and writes one "path:class" entry per node, with paths taken from the
    // tree's own root so that the two lists can be compared. They match when names, classes,
    // nesting and the order of children agree; rects and texts are not looked at. The lambda calls
    // itself, which needs the named `std::function` type.
    std::function<void(const Node*, const Node*, std::vector<std::string>&)> walk =
        [&](const Node* root, const Node* n, std::vector<std::string>& out) {
            out.push_back(root->get_path_to(n) + ":" + n->class_name());
            for (const auto& c : n->children()) walk(root, c.get(), out);
        };
    walk(from_layout.get(), from_layout.get(), a);
    walk(in_code.get(), in_code.get(), b);
    EXPECT_EQ(a, b);
    set_asset_root(saved);
}

TEST(DemoScreen, TappingAButtonByPathRunsItsHandler) {
    HeadlessDriver driver(null_backend());
    Node* screen = driver.tree().change_scene(make_demo_screen());
    driver.frame();
    Node* rows = screen->get_node("Panel/Column/List/Rows");
    ASSERT_NE(rows, nullptr);
    // The demo may start with rows of its own, so the checks below count from here and not from
    // zero.
    int before = rows->get_child_count();
    TapResult r = driver.tap("DemoScreen/Panel/Column/Buttons/Add");
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(rows->get_child_count(), before + 1);
    auto* status = screen->get_node_as<Label>("Panel/Column/Status");
    EXPECT_EQ(status->get_text(), "已添加 " + std::to_string(before + 1) + " 条");
    driver.tap("DemoScreen/Panel/Column/Buttons/Clear");
    EXPECT_EQ(rows->get_child_count(), 0);
    // A path that finds nothing comes back as a failed result, which a test has to check for
    // itself.
    EXPECT_FALSE(driver.tap("DemoScreen/Nope").ok);
}

}  // namespace
}  // namespace veltmar
