/*
 * Checks widget geometry by calling the placement functions directly, and widget behaviour by
 * sending taps, drags and keys through a HeadlessDriver. The driver tests mount an empty screen
 * with change_scene, then create the widgets under it. Taps are aimed either at a node path or at
 * points worked out from the rects set just before, so changing a rect means changing its taps
 * too. Signal handlers write to locals captured by reference, which the expectations read once the
 * input call has returned. Nothing here reads pixels; results come from values, signals and the
 * tree.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/headless_driver.h"
#include "engine/input.h"
#include "engine/widgets.h"

namespace veltmar {
namespace {

// Enough for tests that read only state and signals. Every other option keeps its default,
// including the canvas size that the tap coordinates rely on.
HeadlessOptions widgets_null_backend() {
    HeadlessOptions o;
    o.renderer = RendererKind::Null;
    return o;
}

// A round portrait: every point of the fan lies in the circle and on the picture, and the
// uvs follow the picture's placement (a covering crop keeps its middle).
TEST(CircleClip, TheFanStaysInsideTheCircleAndMapsThePicture) {
    const Rect2 box({0, 0}, {100, 100});
    // The 200 x 100 picture already covers the box at scale 1, so only its middle 100 columns
    // show, x 50 to 150. The u values therefore run from 0.25 to 0.75, and the centre is 100 / 200
    // = 0.5.
    const StretchPlacement cover =
        place_texture(StretchMode::KeepAspectCovered, {200, 100}, box.size);
    const std::vector<Vertex> fan = circle_clip_fan(box, cover.dst, cover.src, {200, 100}, 32);
    // 32 segments give 32 separate triangles of three vertices each, none shared, with the
    // circle's centre as the first vertex.
    ASSERT_EQ(fan.size(), 32u * 3);
    for (const Vertex& v : fan) {
        // The extra 0.01 allows for float rounding of points on the rim.
        EXPECT_LE((v.position - Vector2(50, 50)).length(), 50.01f);
        EXPECT_GE(v.uv.x, 0.0f);
        EXPECT_LE(v.uv.x, 1.0f);
    }
    EXPECT_NEAR(fan[0].uv.x, 0.5f, 1e-4);  // the centre shows the picture's centre
    EXPECT_NEAR(fan[0].uv.y, 0.5f, 1e-4);
    // A picture narrower than the circle cuts the rim to its own edges.
    const Rect2 narrow({25, 0}, {50, 100});
    for (const Vertex& v : circle_clip_fan(box, narrow, Rect2({0, 0}, {10, 20}), {10, 20}, 16)) {
        EXPECT_GE(v.position.x, 25.0f);
        EXPECT_LE(v.position.x, 75.0f);
    }
    // An empty placement yields no triangles rather than degenerate ones.
    EXPECT_TRUE(circle_clip_fan(box, Rect2(), Rect2(), {1, 1}).empty());
    // A role portrait in a 164-point circle: rounding at the rim never leaves the picture
    // (the renderer drops a whole image with one coordinate outside 0..1).
    const Vector2 card(500, 460);
    // Covering scales by 164 / 460, the larger ratio, so the picture's full height shows and 460
    // of its 500 columns do. The rim then touches v = 0 and v = 1 exactly, where the slightest
    // rounding would step outside; hence the bounds below have no tolerance.
    const StretchPlacement round = place_texture(StretchMode::KeepAspectCovered, card, {164, 164});
    for (const Vertex& v : circle_clip_fan({{0, 0}, {164, 164}}, round.dst, round.src, card)) {
        EXPECT_GE(v.uv.x, 0.0f);
        EXPECT_LE(v.uv.x, 1.0f);
        EXPECT_GE(v.uv.y, 0.0f);
        EXPECT_LE(v.uv.y, 1.0f);
    }
}

// The aspect modes differ in which ratio they take: fitting uses min(200/100, 200/50) = 2, giving
// 200 x 100 with 50 left above when centred. Covering uses 4, so 200 / 4 = 50 texture columns
// show, starting at (100 - 50) / 2 = 25.
TEST(StretchModes, PlaceTexturesAsEachModeAsks) {
    struct Case {
        StretchMode mode;
        Rect2 dst;
        Rect2 src;
    };
    // A 100 x 50 texture in a 200 x 200 rect.
    const Case cases[] = {
        {StretchMode::Scale, {0, 0, 200, 200}, {0, 0, 100, 50}},
        {StretchMode::Keep, {0, 0, 100, 50}, {0, 0, 100, 50}},
        {StretchMode::KeepCentered, {50, 75, 100, 50}, {0, 0, 100, 50}},
        {StretchMode::KeepAspect, {0, 0, 200, 100}, {0, 0, 100, 50}},
        {StretchMode::KeepAspectCentered, {0, 50, 200, 100}, {0, 0, 100, 50}},
        // Covering cuts the texture's sides: a 50 x 50 middle shows.
        {StretchMode::KeepAspectCovered, {0, 0, 200, 200}, {25, 0, 50, 50}},
    };
    for (const Case& c : cases) {
        StretchPlacement p = place_texture(c.mode, {100, 50}, {200, 200});
        EXPECT_EQ(p.dst, c.dst) << static_cast<int>(c.mode);
        EXPECT_EQ(p.src, c.src) << static_cast<int>(c.mode);
    }
    EXPECT_TRUE(place_texture(StretchMode::Tile, {100, 50}, {200, 200}).tile);
}

TEST(Ranges, ValuesClampAndStepAndSlidersFollowThePointer) {
    TextureProgressBar bar;  // 0..1 in steps of 0.001
    // 0.12345 is 123.45 steps of 0.001, which rounds to 123 steps.
    bar.set_value(0.12345);
    EXPECT_DOUBLE_EQ(bar.get_value(), 0.123);
    bar.set_value(7);
    EXPECT_DOUBLE_EQ(bar.get_value(), 1.0);

    HeadlessDriver driver(widgets_null_backend());
    Node* screen = driver.tree().change_scene(std::make_unique<Control>("Screen"));
    auto* slider = screen->create_named<HSlider>("Volume");
    slider->set_range(0, 10, 1);
    slider->set_rect({100, 100, 228, 40});  // track 200 between the grabber radii
    std::vector<double> seen;
    slider->value_changed.connect([&](double v) { seen.push_back(v); });
    // The track runs from x 114 to 314, so ending at 214 is 100 / 200 of the way, or 5 on a range
    // of 0 to 10.
    driver.drag({114, 120}, {214, 120}, 2);
    EXPECT_DOUBLE_EQ(slider->get_value(), 5);
    EXPECT_EQ(seen.back(), 5);

    auto* spin = screen->create_named<SpinBox>("Amount");
    spin->set_range(1, 10, 1);
    spin->set_value(1);
    spin->set_rect({100, 300, 300, 60});
    // The box spans x 100 to 400, so x 380 falls on the button at its right end and x 110 on the
    // one at its left.
    driver.tap_at({380, 330});  // plus
    driver.tap_at({380, 330});
    EXPECT_DOUBLE_EQ(spin->get_value(), 3);
    driver.tap_at({110, 330});  // minus
    EXPECT_DOUBLE_EQ(spin->get_value(), 2);
    // No tap into the number comes first: the spin box must already take keys after its buttons
    // were used.
    driver.type_text("12");
    driver.key(SDLK_RETURN);
    EXPECT_DOUBLE_EQ(spin->get_value(), 10);  // typed, then clamped
}

TEST(OptionPicker, OpensAListAboveEverythingAndPicks) {
    HeadlessDriver driver(widgets_null_backend());
    Node* screen = driver.tree().change_scene(std::make_unique<Control>("Screen"));
    auto* picker = screen->create_named<OptionPicker>("Grade");
    for (const char* t : {"1品 · 炼气", "2品 · 筑基", "3品 · 金丹"}) picker->add_item(t);
    picker->set_rect({100, 100, 300, 60});
    int chosen = -1;
    picker->item_selected.connect([&](int i) { chosen = i; });
    // The first item added is selected without any pick.
    EXPECT_EQ(picker->get_selected(), 0);
    driver.tap("Screen/Grade");
    ASSERT_TRUE(picker->is_open());
    // The list hangs from the root rather than under the picker, hence the absolute path. Item
    // names count from zero, so Item2 is the third grade.
    TapResult r = driver.tap("/root/OptionPickerPopup/List/Items/Item2");
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(picker->get_selected(), 2);
    EXPECT_FALSE(picker->is_open());
    // The picker reports itself closed at once, but the popup node is looked for only after a
    // further frame.
    driver.frame();
    EXPECT_EQ(driver.tree().root()->get_node("OptionPickerPopup"), nullptr);
    // A tap outside closes without choosing.
    driver.tap("Screen/Grade");
    ASSERT_TRUE(picker->is_open());
    driver.tap_at({700, 1300});
    EXPECT_FALSE(picker->is_open());
    EXPECT_EQ(chosen, 2);
}

TEST(Buttons, ToggleDisabledAndDoubleClick) {
    HeadlessDriver driver(widgets_null_backend());
    Node* screen = driver.tree().change_scene(std::make_unique<Control>("Screen"));
    auto* b = screen->create_named<Button>("Toggle", "切换");
    b->set_rect({0, 0, 200, 80});
    b->toggle_mode = true;
    std::vector<bool> toggles;
    b->toggled.connect([&](bool on) { toggles.push_back(on); });
    driver.tap("Screen/Toggle");
    driver.tap("Screen/Toggle");
    EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
    b->set_disabled(true);
    driver.tap("Screen/Toggle");
    EXPECT_EQ(toggles.size(), 2u);

    auto* pad = screen->create_named<Control>("Pad");
    pad->set_rect({300, 300, 200, 200});
    int doubles = 0;
    // Testing for a press keeps the release of the same tap from being counted.
    pad->gui_input.connect([&](const InputEvent& e) { doubles += e.is_press() && e.double_click; });
    driver.tap_at({400, 400});  // two frames apart: well inside the window
    driver.tap_at({402, 401});
    EXPECT_EQ(doubles, 1);
    // A second's pause makes the next press a single one, so the count stays at 1.
    driver.advance(1.0);
    driver.tap_at({400, 400});
    EXPECT_EQ(doubles, 1);
}

TEST(RichTextLabel, ClickingAUrlSpanEmitsItsTarget) {
    HeadlessDriver driver(widgets_null_backend());
    Node* screen = driver.tree().change_scene(std::make_unique<Control>("Screen"));
    auto* rich = screen->create_named<RichTextLabel>("Notice");
    rich->set_rect({0, 0, 600, 200});
    rich->fit_content = true;
    rich->set_text("[url=forum]论坛[/url]，[color=#ff0000]注意[/color]");
    std::string clicked;
    rich->meta_clicked.connect([&](const std::string& u) { clicked = u; });
    driver.frame();
    EXPECT_EQ(rich->get_parsed_text(), "论坛，注意");
    EXPECT_GT(rich->get_content_height(), 0);
    // The url span opens the text, so a point near the top left corner lands on it. The signal
    // carries the tag's target, not the words shown.
    driver.tap_at({10, 10});
    EXPECT_EQ(clicked, "forum");
}

TEST(VisibleOnScreenNotifier, ReportsEnteringAndLeavingTheVisibleRect) {
    HeadlessDriver driver(widgets_null_backend());
    Node* screen = driver.tree().change_scene(std::make_unique<Control>("Screen"));
    auto* holder = screen->create_named<Control>("Card");
    holder->set_position({100, 100});
    auto* note = holder->create_named<VisibleOnScreenNotifier>("Watch");
    int entered = 0, exited = 0;
    note->screen_entered.connect([&] { ++entered; });
    note->screen_exited.connect([&] { ++exited; });
    driver.frame();
    EXPECT_EQ(entered, 1);
    // Only the parent moves; the notifier must follow its place on the canvas, not its own
    // unchanged position.
    holder->set_position({-500, 100});
    driver.tree().set_paused(true);  // it still watches while paused
    driver.frame();
    EXPECT_EQ(exited, 1);
    EXPECT_FALSE(note->is_on_screen());
}

}  // namespace
}  // namespace veltmar

namespace veltmar {
namespace {

TEST(Duplicate, WidgetsCopyTheirLookButNotTheirConnections) {
    SceneTree tree;
    auto* b = tree.root()->create_named<Button>("Buy", "购买");
    b->set_custom_minimum_size({120, 60});
    b->set_meta("price", 30);
    b->add_theme_color_override("font_color", Color(1, 0, 0, 1));
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    // The copy comes back outside the tree, owned by the caller. Handing it to add_child moves the
    // ownership, not the object.
    std::unique_ptr<Node> copy = b->duplicate();
    auto* c = dynamic_cast<Button*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->get_text(), "购买");
    EXPECT_EQ(c->custom_minimum_size(), Vector2(120, 60));
    EXPECT_EQ(c->get_meta("price"), Value(30));
    EXPECT_EQ(c->get_theme_color("font_color"), Color(1, 0, 0, 1));
    EXPECT_EQ(c->pressed.connection_count(), 0u);
    // The copy's own block flag mutes the copy, not the original.
    auto* placed = tree.root()->add_child(std::move(copy));
    // Set before the copy's handler is connected, yet still in force when it emits: blocking acts
    // on emission, not on connecting.
    placed->set_block_signals(true);
    b->pressed.emit();
    EXPECT_EQ(presses, 1);
    int copy_presses = 0;
    static_cast<Button*>(placed)->pressed.connect([&] { ++copy_presses; });
    static_cast<Button*>(placed)->pressed.emit();
    EXPECT_EQ(copy_presses, 0);
}

}  // namespace
}  // namespace veltmar
