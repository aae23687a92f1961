#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/containers.h"
#include "engine/control.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"

namespace veltmar {
namespace {

void expect_rect(const Control* c, Rect2 want) {
    SCOPED_TRACE(c->get_name());
    EXPECT_NEAR(c->get_position().x, want.position.x, 0.01f);
    EXPECT_NEAR(c->get_position().y, want.position.y, 0.01f);
    EXPECT_NEAR(c->get_size().x, want.size.x, 0.01f);
    EXPECT_NEAR(c->get_size().y, want.size.y, 0.01f);
}

class ControlTest : public ::testing::Test {
  protected:
    SceneTree tree;
    Control* screen = nullptr;
    void SetUp() override {
        screen = tree.root()->create_named<Control>("Screen");
        screen->set_full_rect();
    }
};

TEST_F(ControlTest, AnchorsFollowTheParentAndPresetsPlaceOnTheCanvas) {
    expect_rect(screen, {0, 0, 750, 1334});
    auto* bar = screen->create_named<Control>("Bar");
    bar->set_anchor(SIDE_LEFT, 0, true);
    bar->set_anchor(SIDE_RIGHT, 1, true);
    bar->set_anchor(SIDE_TOP, 1, true);
    bar->set_anchor(SIDE_BOTTOM, 1, true);
    bar->set_offset(SIDE_LEFT, 20);
    bar->set_offset(SIDE_RIGHT, -20);
    bar->set_offset(SIDE_TOP, -120);
    bar->set_offset(SIDE_BOTTOM, -20);
    expect_rect(bar, {20, 1214, 710, 100});

    auto* badge = screen->create_named<Control>("Badge");
    badge->set_size({100, 50});
    badge->set_anchors_and_offsets_preset(LayoutPreset::Center);
    expect_rect(badge, {325, 642, 100, 50});
    auto* corner = screen->create_named<Control>("Corner");
    corner->set_size({60, 40});
    corner->set_anchors_and_offsets_preset(LayoutPreset::BottomRight, 10);
    expect_rect(corner, {680, 1284, 60, 40});

    // The canvas changes (another aspect): anchored children follow.
    tree.set_canvas_size({750, 1624});
    expect_rect(bar, {20, 1504, 710, 100});
    expect_rect(badge, {325, 787, 100, 50});
    expect_rect(corner, {680, 1574, 60, 40});

    // A minimum size wins over a smaller rect.
    bar->set_custom_minimum_size({0, 300});
    tree.flush_layout();
    EXPECT_FLOAT_EQ(bar->get_size().y, 300);
}

TEST_F(ControlTest, TransformsComposeWithPivotScaleAndRotationAndInvert) {
    auto* a = screen->create_named<Control>("A");
    a->set_position({100, 200});
    a->set_size({100, 100});
    a->pivot_offset = {50, 50};
    a->set_scale({2, 2});
    auto* b = a->create_named<Control>("B");
    b->set_position({10, 10});
    b->set_size({20, 20});
    // A's pivot (150, 250) stays put; B's origin (10, 10) goes 2x from it.
    Vector2 g = b->get_global_position();
    EXPECT_NEAR(g.x, 150 + (10 - 50) * 2, 1e-3);
    EXPECT_NEAR(g.y, 250 + (10 - 50) * 2, 1e-3);
    Vector2 local = b->to_local(b->to_global({5, 7}));
    EXPECT_NEAR(local.x, 5, 1e-3);
    EXPECT_NEAR(local.y, 7, 1e-3);
    // Relative to an ancestor: B's transform to A is its own.
    Transform2D to_a = b->get_transform_to(a);
    EXPECT_NEAR(to_a.xform({0, 0}).x, 10, 1e-3);
    a->set_rotation_degrees(90);
    Vector2 r = b->get_global_position();
    // Rotating 90 degrees about the pivot: (-80, -80) from it becomes (80, -80).
    EXPECT_NEAR(r.x, 150 + 80, 1e-3);
    EXPECT_NEAR(r.y, 250 - 80, 1e-3);
    // The global position setter is the inverse.
    b->set_global_position({300, 300});
    EXPECT_NEAR(b->get_global_position().x, 300, 1e-3);
    EXPECT_NEAR(b->get_global_position().y, 300, 1e-3);
    // Moving it out of the rotated parent can keep it where it shows.
    ASSERT_TRUE(b->reparent_keep_global(screen));
    EXPECT_EQ(b->get_parent(), screen);
    EXPECT_NEAR(b->get_position().x, 300, 1e-3);
    EXPECT_NEAR(b->get_position().y, 300, 1e-3);
}

TEST_F(ControlTest, BoxesShareSpaceBySizeFlagsAndRatios) {
    auto* box = screen->create_named<HBoxContainer>("Box");
    box->set_position({0, 0});
    box->set_size({400, 50});
    box->add_theme_constant_override("separation", 10);
    auto* fixed = box->create_named<Control>("Fixed");
    fixed->set_custom_minimum_size({100, 20});
    auto* one = box->create_named<Control>("One");
    one->size_flags_horizontal = SIZE_EXPAND_FILL;
    auto* two = box->create_named<Control>("Two");
    two->size_flags_horizontal = SIZE_EXPAND_FILL;
    two->size_flags_stretch_ratio = 2;
    tree.flush_layout();
    // 400 - 100 - 2 * 10 = 280 shared 1:2.
    expect_rect(fixed, {0, 0, 100, 50});
    expect_rect(one, {110, 0, 93, 50});
    expect_rect(two, {213, 0, 187, 50});

    // A hidden child leaves the layout; the pass runs once per frame.
    one->hide();
    tree.step(0.016);
    expect_rect(two, {110, 0, 290, 50});

    auto* v = screen->create_named<VBoxContainer>("Column");
    v->set_size({200, 0});
    for (int i = 0; i < 3; ++i) v->create_named<Control>("Row")->set_custom_minimum_size({0, 30});
    tree.flush_layout();
    EXPECT_FLOAT_EQ(v->get_combined_minimum_size().y, 3 * 30 + 2 * 4);
    EXPECT_FLOAT_EQ(v->get_size().y, 98);
    expect_rect(static_cast<Control*>(v->get_child(2)), {0, 68, 200, 30});
}

TEST_F(ControlTest, GridMarginCenterAndScrollNumbers) {
    auto* grid = screen->create_named<GridContainer>("Grid");
    grid->set_columns(3);
    grid->add_theme_constant_override("h_separation", 5);
    grid->add_theme_constant_override("v_separation", 7);
    for (int i = 0; i < 5; ++i)
        grid->create_named<Control>("Cell")->set_custom_minimum_size({40.0f + i * 10, 20});
    tree.flush_layout();
    // Columns 40|50|60 widen to the widest cell of each (70 for column 0 via cell 3).
    EXPECT_FLOAT_EQ(grid->get_size().x, 70 + 80 + 60 + 2 * 5);
    EXPECT_FLOAT_EQ(grid->get_size().y, 20 + 20 + 7);
    expect_rect(static_cast<Control*>(grid->get_child(4)), {75, 27, 80, 20});

    auto* margin = screen->create_named<MarginContainer>("Margin");
    margin->set_margins(10, 20, 30, 40);
    margin->set_size({300, 300});
    auto* inner = margin->create_named<Control>("Inner");
    auto* center = screen->create_named<CenterContainer>("Center");
    center->set_size({300, 200});
    auto* dot = center->create_named<Control>("Dot");
    dot->set_custom_minimum_size({50, 40});
    tree.flush_layout();
    expect_rect(inner, {10, 20, 260, 240});
    expect_rect(dot, {125, 80, 50, 40});

    auto* scroll = screen->create_named<ScrollContainer>("Scroll");
    scroll->set_size({200, 300});
    auto* list = scroll->create_named<VBoxContainer>("List");
    list->size_flags_horizontal = SIZE_EXPAND_FILL;
    for (int i = 0; i < 10; ++i)
        list->create_named<Control>("Item")->set_custom_minimum_size({0, 96});
    float reported = -1;
    scroll->scroll_changed.connect([&](float v) { reported = v; });
    tree.flush_layout();
    EXPECT_FLOAT_EQ(scroll->max_scroll_vertical(), 10 * 96 + 9 * 4 - 300);
    scroll->set_scroll_vertical(10000);
    EXPECT_FLOAT_EQ(scroll->get_scroll_vertical(), scroll->max_scroll_vertical());
    EXPECT_FLOAT_EQ(reported, scroll->max_scroll_vertical());
    EXPECT_FLOAT_EQ(list->get_position().y, -scroll->max_scroll_vertical());
    scroll->ensure_control_visible(static_cast<Control*>(list->get_child(0)));
    EXPECT_FLOAT_EQ(scroll->get_scroll_vertical(), 0);
}

TEST_F(ControlTest, DrawOrderFollowsLayersThenZThenTreeOrder) {
    auto* a = screen->create_named<Control>("A");
    auto* b = screen->create_named<Control>("B");
    auto* a_child = a->create_named<Control>("AChild");
    a_child->set_z_index(900 + 256);  // a raised modal
    auto* absolute = b->create_named<Control>("Absolute");
    absolute->z_as_relative = false;
    absolute->set_z_index(-1);
    b->set_z_index(5);
    auto* top = tree.root()->create_named<CanvasLayer>("Top", 100);
    auto* over = top->create_named<Control>("Over");
    auto* below = tree.root()->create_named<CanvasLayer>("Below", -1);
    auto* under = below->create_named<Control>("Under");
    auto* hidden = screen->create_named<Control>("Hidden");
    hidden->hide();
    std::vector<std::string> names;
    for (const CanvasItem& item : collect_canvas_items(&tree))
        names.push_back(item.control->get_name());
    EXPECT_EQ(names, (std::vector<std::string>{"Under", "Absolute", "Screen", "A", "B", "AChild",
                                               "Over"}));
    (void)over;
    (void)under;
}

// With a draw reach, what lies wholly outside the view (750 x 1334 here) or its clip is left
// out with its children; what touches an edge is drawn.
TEST_F(ControlTest, TheDrawLeavesOutReachesOutsideTheViewAndDrawsWhatTouchesIt) {
    struct Case {
        const char* name;
        Rect2 rect;
        std::optional<float> reach;
        bool in_clip;  // under a clipping panel of the top half
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"Inside", {100, 100, 50, 50}, 0.0f, false, true},
        {"Across", {700, 1300, 100, 100}, 0.0f, false, true},
        {"TouchesRight", {750, 10, 20, 20}, 0.0f, false, true},
        {"TouchesTop", {10, -20, 20, 20}, 0.0f, false, true},
        {"PastRight", {750.5f, 10, 20, 20}, 0.0f, false, false},
        {"FarBelow", {10, 2000, 20, 20}, 0.0f, false, false},
        {"MarginReachesIn", {760, 10, 20, 20}, 10.0f, false, true},
        {"MarginShort", {760, 10, 20, 20}, 9.0f, false, false},
        {"NoReachFarAway", {5000, 5000, 20, 20}, std::nullopt, false, true},
        {"InViewUnderTheClip", {10, 100, 20, 20}, 0.0f, true, true},
        {"InViewOutOfTheClip", {10, 900, 20, 20}, 0.0f, true, false},
    };
    auto* panel = screen->create_named<Control>("Panel");
    panel->set_rect({0, 0, 750, 667});
    panel->clip_contents = true;
    for (const Case& c : cases) {
        auto* item = (c.in_clip ? panel : screen)->create_named<ColorRect>(c.name);
        item->set_rect(c.rect);
        item->set_draw_reach(c.reach);
        item->create_named<ColorRect>(std::string(c.name) + "Child")->set_rect({0, 0, 5, 5});
    }
    auto drawn_names = [&](std::optional<Rect2> view) {
        DrawList list;
        std::vector<DrawnSpan> spans;
        draw_tree(&tree, list, &spans, view);
        std::vector<std::string> names;
        for (const DrawnSpan& s : spans) names.push_back(s.control->get_name());
        return names;
    };
    const std::vector<std::string> names = drawn_names(std::nullopt);
    auto drew = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drew(c.name), c.drawn);
        EXPECT_EQ(drew(std::string(c.name) + "Child"), c.drawn);
    }
    // A scaled parent brings the far one into the view; a wider view of its own shows it too.
    EXPECT_FALSE(drew("FarBelow"));
    const std::vector<std::string> wide = drawn_names(Rect2(0, 0, 750, 2100));
    EXPECT_NE(std::find(wide.begin(), wide.end(), "FarBelow"), wide.end());
    screen->set_scale({0.5f, 0.5f});
    const std::vector<std::string> scaled = drawn_names(std::nullopt);
    EXPECT_NE(std::find(scaled.begin(), scaled.end(), "FarBelow"), scaled.end());
    // Hit tests still see every control; what a hidden screen will draw, when asked with
    // the frame's view, leaves out what the frame's draw leaves out.
    auto listed = [](const std::vector<CanvasItem>& items, const std::string& name) {
        return std::count_if(items.begin(), items.end(),
                             [&](const CanvasItem& i) { return i.control->get_name() == name; });
    };
    screen->set_scale({1, 1});
    EXPECT_EQ(listed(collect_canvas_items(&tree), "PastRight"), 1);
    EXPECT_EQ(listed(collect_canvas_items(&tree, default_draw_view(tree)), "PastRight"), 0);
    // A tap in view finds a control reaching into it from outside; one outside the view is
    // looked for among every control.
    EXPECT_EQ(tree.gui().control_at({745, 1330}), tree.root()->get_node("Screen/Across"));
    EXPECT_EQ(tree.gui().control_at({15, 2010}), tree.root()->get_node("Screen/FarBelow"));
    EXPECT_EQ(listed(collect_canvas_items_under(screen), "PastRight"), 1);
    const std::vector<CanvasItem> ahead =
        collect_canvas_items_under(screen, default_draw_view(tree));
    EXPECT_EQ(listed(ahead, "PastRight"), 0);
    EXPECT_EQ(listed(ahead, "PastRightChild"), 0);
    EXPECT_EQ(listed(ahead, "TouchesRight"), 1);
}

}  // namespace
}  // namespace veltmar

namespace veltmar {
namespace {

TEST(LabelLayout, WrappedCjkLabelGrowsItsBoxToTheWrappedHeight) {
    SceneTree tree;
    auto* box = tree.root()->create_named<VBoxContainer>("Box");
    box->set_size({150, 0});
    auto* head = box->create_named<Label>("Head", "标题");
    auto* body = box->create_named<Label>("Body", "灵气充盈弟子修炼正勤宗门兴旺");
    body->set_wrap(WrapMode::Word);
    tree.flush_layout();
    TextStyle s = body->text_style();
    float line = text_line_height(s);
    // 14 glyphs of about one em each wrap per character into several lines at 150 wide.
    int lines = body->line_count();
    EXPECT_GE(lines, 3);
    EXPECT_NEAR(body->get_size().y, text_height(body->get_text(), s, 150), 0.5);
    EXPECT_NEAR(box->get_size().y, line + 4 + body->get_size().y, 0.5);
    EXPECT_EQ(head->get_size().x, 150);
    // Widening the box re-wraps into fewer lines and the box shrinks with it... its
    // minimum does; a box outside a container keeps what it was given.
    box->set_size({600, 0});
    tree.flush_layout();
    EXPECT_LT(body->line_count(), lines);
    EXPECT_LT(body->get_combined_minimum_size().y, text_height(body->get_text(), s, 150));
}

}  // namespace
}  // namespace veltmar
