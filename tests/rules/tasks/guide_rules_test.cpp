// The task guide's decisions without a screen: lessons seen, the surfaces of a task, step
// keys, the way to an extraction point, the spotlight and bubble geometry, the finger, the
// focus that settles and what a lesson lets through; the searches over a small tree.

#include "tasks/guide_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tasks/guide_search_rules.h"

namespace veltmar::tasks {
namespace {

// One record is enough for a lesson to count as seen: its task among the presented ones, a stored
// step key that begins with the task's id, or, for the opening lesson, the skip flag.
TEST(GuideLessons, SeenByPresentationByAStepOfAnEarlierRunOrBySkippingTheStart) {
    Dict task{{"id", "tutorial_market"}, {"metric", "market_purchases"}};
    Dict state;
    EXPECT_FALSE(lesson_seen(state, task));
    state.set("tutorial_guide_seen", Dict{{"tutorial_market:FangshiDialog:3:x:0:77", true}});
    EXPECT_TRUE(lesson_seen(state, task)) << "a step of an earlier run";
    // The id has to be followed by the colon that ends it in a step key. tutorial_marketx begins
    // with the same letters but is another task.
    EXPECT_FALSE(
        lesson_seen(Dict{{"tutorial_guide_seen", Dict{{"tutorial_marketx:a", true}}}}, task));
    EXPECT_TRUE(
        lesson_seen(Dict{{"tutorial_presented_tasks", Dict{{"tutorial_market", true}}}}, task));
    // The opening lesson and the first task are one lesson.
    const Dict startup = startup_lesson_record();
    EXPECT_EQ(lesson_id(startup), "tutorial_xunyuan");
    EXPECT_FALSE(lesson_seen(Dict(), startup));
    EXPECT_TRUE(lesson_seen(Dict{{"startup_guide_skipped", true}}, startup));
    EXPECT_TRUE(lesson_seen(Dict{{"tutorial_guide_seen", Dict{{STARTUP_STEP, true}}}},
                            Dict{{"id", "tutorial_xunyuan"}}));
    // A record without an id has nothing to look up and is not seen.
    EXPECT_FALSE(lesson_seen(Dict(), Dict()));
}

// A run on the map, an active saved run and a stored finish each end the route by themselves, but
// only for EXTRACT_TASK_ID: the last check has two of them and another task, and stays false.
TEST(GuideLessons, TheExtractionRouteEndsAtTheExpeditionsGate) {
    Dict extract{{"id", EXTRACT_TASK_ID}};
    EXPECT_FALSE(extraction_route_finished(Dict(), extract, false));
    EXPECT_TRUE(extraction_route_finished(Dict(), extract, true)) << "a run on the map";
    EXPECT_TRUE(extraction_route_finished(Dict{{"xuhai_saved_run", Dict{{"active", true}}}},
                                          extract, false));
    EXPECT_TRUE(extraction_route_finished(
        Dict{{"tutorial_route_finished_tasks", Dict{{EXTRACT_TASK_ID, true}}}}, extract, false));
    EXPECT_FALSE(extraction_route_finished(Dict{{"xuhai_saved_run", Dict{{"active", true}}}},
                                           Dict{{"id", "tutorial_xuhai_explore"}}, true));
}

TEST(GuideSurfaces, EachDialogBelongsToTheTasksItServes) {
    auto dialog = [](const char* field, const char* name = "") {
        return SurfaceInfo{SurfaceKind::DIALOG, field, name};
    };
    // The answer hangs on the pair of surface and metric, so several surfaces appear both with a
    // metric they serve and with one they do not. notice_dialog is shared by different dialogs, so
    // its rows give the name as well: FangshiUpgradeDialog serves market_upgrades but not
    // market_purchases.
    struct Case {
        SurfaceInfo surface;
        const char* metric;
        bool expected;
    } cases[] = {
        {{SurfaceKind::NONE, "", ""}, "market_purchases", false},
        {{SurfaceKind::MAIN_SCREEN, "", ""}, "anything", true},
        {{SurfaceKind::SECT_FACILITY, "", "SectFacilityDialog"}, "cave_upgrades", true},
        {{SurfaceKind::SECT_FACILITY, "", "SectFacilityDialog"}, "market_purchases", false},
        {dialog("inventory_dialog"), "alchemy_claimed", true},
        {dialog("item_detail_dialog"), "refine_views", true},
        {{SurfaceKind::XUHAI_RESUME, "", "XuhaiResumePopup"}, "xuhai_extractions", true},
        {{SurfaceKind::XUHAI_RESUME, "", "XuhaiResumePopup"}, "sect_challenge_attempts", false},
        {{SurfaceKind::INSIDE_XUHAI, "", "StorageNotEmptyPopup"}, "xuhai_explorations", true},
        {{SurfaceKind::INSIDE_XUHAI, "", "PrepScreen"}, "xuhai_explorations", false},
        {dialog("recruit_dialog"), "xunyuan_choices", true},
        {dialog("xunyuan_dialog"), "market_purchases", false},
        {dialog("notice_dialog", "阵法改派SecondaryDialog"), "formation_configurations", true},
        {dialog("notice_dialog", "阵法改派SecondaryDialog"), "xuhai_extractions", true},
        {dialog("notice_dialog", "XunyuanSettingsDialog"), "xunyuan_settings_saved", true},
        {dialog("notice_dialog", "FangshiUpgradeDialog"), "market_upgrades", true},
        {dialog("notice_dialog", "FangshiUpgradeDialog"), "market_purchases", false},
        {dialog("notice_dialog", "spirit_veinUpgradeDialog"), "spirit_product_upgrades", false},
        {dialog("item_detail_dialog"), "xuhai_prepared_slots", true},
        {dialog("formation_dialog"), "xuhai_explorations", true},
        {dialog("fangshi_dialog"), "market_upgrades", true},
        {dialog("inventory_dialog"), "formations_unlocked", true},
        {dialog("inventory_dialog"), "market_purchases", false},
        {dialog("offline_reward_dialog"), "welfare_claims", true},
        {dialog("sign_in_dialog"), "sign_in_claims", true},
        {dialog("yunyou_dialog"), "yunyou_dispatches", true},
        {dialog("facility_dialog"), "facility_upgrades", true},
        {dialog("sect_upgrade_dialog"), "sect_upgrades", true},
        {dialog("batch_breakthrough_dialog"), "batch_breakthrough_views", true},
        {dialog("sect_battle_dialog"), "sect_challenge_attempts", true},
        {dialog("xuhai_dialog"), "xuhai_extractions", true},
        {dialog("settings_dialog"), "xunyuan_settings_saved", false},
        {dialog(""), "market_purchases", false},
    };
    // The rows share the flags true and false; checks after the loop change them. The message
    // names surface and metric, since a failure in a loop would not tell which row it was.
    for (const Case& c : cases)
        EXPECT_EQ(surface_matches_task(c.surface, c.metric, true, false), c.expected)
            << c.surface.field << " " << c.surface.name << " " << c.metric;
    EXPECT_TRUE(surface_matches_task(dialog("notice_dialog", "spirit_fieldUpgradeDialog"),
                                     "spirit_product_upgrades", true, true));
    // With the first flag off, the main screen is refused, though in the table it served even the
    // metric "anything".
    EXPECT_FALSE(surface_matches_task({SurfaceKind::MAIN_SCREEN, "", ""}, "x", false, false));
    EXPECT_TRUE(is_xunyuan_result_surface(dialog("recruit_dialog"), "xunyuan_choices"));
    EXPECT_FALSE(is_xunyuan_result_surface(dialog("recruit_dialog"), "market_purchases"));
}

// A generated name such as @Button@12 carries a number that need not be the same next time, so
// cleaning keeps only Button. The path part of a key can then match one stored in an earlier run.
TEST(GuideSteps, KeysNameTheTaskSurfaceModePathProgressAndIdentity) {
    EXPECT_EQ(clean_node_path("Content/@Button@12/@Label"), "Content/Button/Label");
    StepParts p;
    p.task_id = "tutorial_market";
    p.surface_name = "FangshiDialog";
    p.screen_mode = 3;
    p.path = "ProductsScroll/@List@3/ProductRow01/PurchaseButton";
    p.progress = 0;
    p.identity = 4242;
    EXPECT_EQ(step_key(p),
              "tutorial_market:FangshiDialog:3:ProductsScroll/List/ProductRow01/PurchaseButton:0:"
              "4242");
    // With this flag the screen mode, progress and identity drop out, so a step keeps its key when
    // only those change.
    p.cycle_manual_route = true;
    EXPECT_EQ(step_key(p),
              "tutorial_market:FangshiDialog:ProductsScroll/List/ProductRow01/PurchaseButton");
    // The flag is still on. The caption goes at the end and tells apart two steps that share a
    // path.
    p.caption = "确认出发";
    EXPECT_EQ(step_key(p),
              "tutorial_market:FangshiDialog:ProductsScroll/List/ProductRow01/PurchaseButton:"
              "确认出发");
}

TEST(GuideRoute, TheNearestExtractionByHopsWithEarlierNeighboursFirst) {
    // a -> b -> x (extract) and a -> c -> d -> y (extract); also a -> e -> z (extract): a
    // tie between b and e at two hops goes to b, listed first.
    auto node = [](const char* id, const char* type, Array n) {
        return Dict{{"id", id}, {"t", type}, {"n", n}};
    };
    Dict route{
        {"nodes",
         Array{Value(node("a", "start", Array{Value("b"), Value("c"), Value("e")})),
               Value(node("b", "plain", Array{Value("x")})),
               Value(node("c", "plain", Array{Value("d")})),
               Value(node("d", "plain", Array{Value("y")})),
               Value(node("e", "plain", Array{Value("z")})), Value(node("x", "extract", Array())),
               Value(node("y", "extract", Array())), Value(node("z", "extract", Array()))}}};
    // From a, x is two hops away through b and z two through e, while y takes three through c. The
    // answer is the first step of the way, not the extraction point itself.
    EXPECT_EQ(extraction_next_node(route, "a"), "b");
    EXPECT_EQ(extraction_next_node(route, "c"), "d");
    EXPECT_EQ(extraction_next_node(route, "x"), "") << "standing on it";
    EXPECT_EQ(extraction_next_node(route, "ghost"), "") << "an id without a node";
    Dict closed{{"nodes", Array{Value(node("a", "start", Array{Value("b")})),
                                Value(node("b", "plain", Array{Value("a")}))}}};
    // a and b lead only to each other, so a search that did not remember visited nodes would go
    // round for ever. No extraction point in reach gives the empty id.
    EXPECT_EQ(extraction_next_node(closed, "a"), "");
    // Numeric ids read as text.
    Dict numeric{{"nodes", Array{Value(Dict{{"id", 1}, {"t", "s"}, {"n", Array{Value(2)}}}),
                                 Value(Dict{{"id", 2}, {"t", "extract"}, {"n", Array()}})}}};
    EXPECT_EQ(extraction_next_node(numeric, "1"), "2");
}

TEST(GuideSpotlight, RadiiOfTheCircleAndItsFeather) {
    // Half the diagonal of a 200 x 200 target is 141.42; the margin is 0.12 of it and the feather
    // 0.6. The clear radius is the radius less the margin, 164.4 - 17.0 = 147.4, and adding the
    // feather gives the shader radius, 147.4 + 84.85 = 232.3.
    SpotlightGeometry g = spotlight_geometry(Rect2(100, 100, 200, 200));
    EXPECT_NEAR(g.half_diagonal, 141.42f, 0.01f);
    EXPECT_NEAR(g.margin, 16.97f, 0.01f);
    EXPECT_NEAR(g.radius, 164.4f, 0.05f);
    EXPECT_NEAR(g.clear_radius, 147.4f, 0.05f);
    EXPECT_NEAR(g.feather, 84.85f, 0.01f);
    EXPECT_NEAR(g.shader_radius, 232.3f, 0.05f);
    EXPECT_FLOAT_EQ(g.click_scale, 1.0f);
    EXPECT_EQ(g.center, (Vector2{200, 200}));
    // Half the diagonal of a 4 x 4 target is under 3 points, so lower limits take over: the circle
    // stays at 52 points and the feather at 36.
    SpotlightGeometry tiny = spotlight_geometry(Rect2(10, 10, 4, 4));
    EXPECT_FLOAT_EQ(tiny.radius, 52.0f);
    EXPECT_FLOAT_EQ(tiny.feather, 36.0f);
    EXPECT_FLOAT_EQ(tiny.click_scale, 0.52f);
}

TEST(GuideSpotlight, TheBubbleStaysInsideTheSafeArea) {
    const Rect2 full(0, 0, 750, 1334), safe(16, 16, 718, 1302);
    // Low on the screen: above the circle, centred on it.
    SpotlightGeometry low = spotlight_geometry(Rect2(300, 1100, 150, 150));
    // The circle's centre is at y 1175, 143 points above the safe bottom at 1318. The bubble's 134
    // and the gap of 14 need 148, so there is room only above.
    BubbleLayout a = bubble_layout(low, safe, full, 60);
    EXPECT_FLOAT_EQ(a.bubble.size.x, 424);
    // Text 60 high needs 46 + 60 + 2 + 18 = 126, which is raised to the smallest height, 134. The
    // text of 100 further down gives 166 and is left as it is.
    EXPECT_FLOAT_EQ(a.bubble.size.y, 134);
    EXPECT_FLOAT_EQ(a.bubble.position.y, low.center.y - low.radius - 134 - 14);
    EXPECT_FLOAT_EQ(a.bubble.position.x, low.center.x - 212);
    // Near the top: below the circle.
    SpotlightGeometry top = spotlight_geometry(Rect2(300, 40, 80, 80));
    BubbleLayout b = bubble_layout(top, safe, full, 100);
    // The centre is at y 80, which leaves 64 points up to the safe top, too few for a bubble of
    // 166.
    EXPECT_FLOAT_EQ(b.bubble.position.y, top.center.y + top.radius + 14);
    EXPECT_FLOAT_EQ(b.bubble.size.y, 46 + 100 + 2 + 18);
    // At a side: pushed inside with an 8-point margin.
    SpotlightGeometry side = spotlight_geometry(Rect2(0, 900, 60, 60));
    // Centred on x 30 the bubble would start at 30 - 212 = -182, so it is moved to 16 + 8 = 24.
    EXPECT_FLOAT_EQ(bubble_layout(side, safe, full, 40).bubble.position.x, safe.position.x + 8);
    // A narrow safe area: 24 points narrower than it.
    const Rect2 narrow(0, 0, 400, 800);
    EXPECT_FLOAT_EQ(bubble_width(narrow), 376);
    EXPECT_FLOAT_EQ(bubble_text_width(narrow), 320);
    EXPECT_EQ(skip_button_position(safe, full), (Vector2{734 - 166 - 8, 24}));
    // The right edge 734 less the width 166 and the margin 8 puts the skip button at x 560; this
    // one stands 178 further left, at 382.
    EXPECT_EQ(skip_all_button_position(safe, full), (Vector2{734 - 166 - 8 - 178, 24}));
}

TEST(GuideFinger, BobsOverTheTargetAndGlidesToADropSlot) {
    const Rect2 target(100, 100, 40, 40);
    FingerPose rest = finger_pose(target, nullptr, 0, 0);
    // The position is that of the finger's picture, so the tip's offset is taken off to lay the
    // tip itself on the target's centre.
    EXPECT_EQ(rest.position, (Vector2{120, 120} - GUIDE_FINGER_TIP));
    FingerPose down = finger_pose(target, nullptr, 0, FINGER_BOB_PERIOD / 2);
    EXPECT_NEAR(down.position.x, 120 + 14 - 13, 1e-3);
    const Rect2 slot(300, 100, 40, 40);
    // The third argument drives the glide: at rest at 0.2 s, on the slot and still opaque at 1.6
    // s, faded out by 2.15 s. After 2.2 s it starts over, so 2.3 s looks like 0.1 s.
    EXPECT_EQ(finger_pose(target, &slot, 0.2, 0).position, rest.position) << "rests first";
    EXPECT_NEAR(finger_pose(target, &slot, 1.6, 0).position.x, 320 - 13, 1e-3) << "arrived";
    EXPECT_FLOAT_EQ(finger_pose(target, &slot, 1.6, 0).opacity, 1.0f);
    EXPECT_FLOAT_EQ(finger_pose(target, &slot, 2.15, 0).opacity, 0.0f) << "faded";
    EXPECT_EQ(finger_pose(target, &slot, 2.2 + 0.1, 0).position, rest.position) << "again";
    // 0.9 is halfway from 0.3 to 1.5, and at t = 0.5 the curve 3t² - 2t³ gives 0.75 - 0.25 = 0.5.
    EXPECT_DOUBLE_EQ(smoothstep(0.3, 1.5, 0.9), 0.5);
}

// update returns true when the settle begins anew, and since takes that time. An answer of false
// leaves since alone, so small jitter does not put off a stable focus.
TEST(GuideFocus, ASettleRestartsOnANewStepOrAMoveBeyondTwoPoints) {
    FocusCandidate c;
    EXPECT_TRUE(c.update("a", Rect2(0, 0, 10, 10), 1.0));
    EXPECT_FALSE(c.update("a", Rect2(1.5f, 1.0f, 10, 10), 1.1)) << "within the tolerance";
    EXPECT_DOUBLE_EQ(c.since, 1.0);
    // The comparison is with the rectangle the settle began with. Measured from the last one seen,
    // at 1.5, this move would be within two points; slow creep therefore adds up until it restarts
    // the settle.
    EXPECT_TRUE(c.update("a", Rect2(3, 0, 10, 10), 1.2));
    EXPECT_DOUBLE_EQ(c.since, 1.2);
    // A width that grows by 3 restarts the settle with the position unchanged, and on the next
    // line a new key does so with the rectangle unchanged.
    EXPECT_TRUE(c.update("a", Rect2(3, 0, 13, 10), 1.3)) << "resized";
    EXPECT_TRUE(c.update("b", Rect2(3, 0, 13, 10), 1.4));
}

TEST(GuideInput, ALessonLetsOnlyTheRingedTargetAndTheSkipButtonsThrough) {
    // A press with every condition for passing met. Later pointer cases copy it and change the
    // facts they are about, so a different answer can be traced to that change.
    LessonInputFacts tap;
    tap.spotlight_visible = true;
    tap.pointer = true;
    tap.press = true;
    tap.focus_stable = true;
    tap.target_usable = true;
    tap.in_circle = true;
    tap.in_target = true;
    EXPECT_EQ(lesson_input(tap), LessonInput::PASS_AND_HOLD);
    LessonInputFacts outside = tap;
    outside.in_circle = false;
    EXPECT_EQ(lesson_input(outside), LessonInput::BLOCK);
    LessonInputFacts ring_only = tap;
    ring_only.in_target = false;
    EXPECT_EQ(lesson_input(ring_only), LessonInput::BLOCK) << "in the circle, off the target";
    LessonInputFacts skip = outside;
    skip.on_skip = true;
    EXPECT_EQ(lesson_input(skip), LessonInput::PASS);
    LessonInputFacts key;
    key.spotlight_visible = true;
    key.key = true;
    EXPECT_EQ(lesson_input(key), LessonInput::BLOCK);
    key.spotlight_visible = false;
    EXPECT_EQ(lesson_input(key), LessonInput::PASS) << "no spotlight yet";
    LessonInputFacts dim = tap;
    dim.focus_stable = false;
    EXPECT_EQ(lesson_input(dim), LessonInput::BLOCK) << "only dimming between steps";
    LessonInputFacts release = outside;
    release.press = false;
    release.release = true;
    // A press the lesson let through is followed to its end: its release and its motion pass even
    // outside the circle, or the pressed button would be left waiting for the release.
    release.press_held = true;
    EXPECT_EQ(lesson_input(release), LessonInput::PASS_AND_RELEASE);
    LessonInputFacts motion = outside;
    motion.press = false;
    motion.motion = true;
    motion.press_held = true;
    EXPECT_EQ(lesson_input(motion), LessonInput::PASS);
}

// A tree of the test's own for the searches: every node a control, some of them buttons or
// labels, each with a rectangle on a 750 x 1334 screen.
struct FakeNode {
    std::string name;
    // Not owned: children belong to their parent through unique_ptr, so a node lives as long as
    // the root does.
    FakeNode* parent = nullptr;
    // Nodes sit behind pointers so that they keep their address when the vector grows. The tests
    // hold on to what add returns while adding more.
    std::vector<std::unique_ptr<FakeNode>> children;
    bool button = false, label = false, visible = true, disabled = false, clips = false;
    std::string text;
    Rect2 rect{0, 0, 10, 10};
    FakeNode* add(std::string n, Rect2 r = Rect2(0, 0, 10, 10)) {
        children.push_back(std::make_unique<FakeNode>());
        FakeNode* c = children.back().get();
        c->name = std::move(n);
        c->parent = this;
        c->rect = r;
        return c;
    }
    FakeNode* add_button(std::string n, Rect2 r = Rect2(0, 0, 10, 10), std::string t = "") {
        FakeNode* c = add(std::move(n), r);
        c->button = true;
        c->text = std::move(t);
        return c;
    }
};

// Answers the questions the searches ask of a tree. pick and usable take it as their first
// argument, which lets them run on plain structs without a screen.
struct FakeTree {
    using Node = FakeNode*;
    int child_count(Node n) const { return static_cast<int>(n->children.size()); }
    Node child(Node n, int i) const { return n->children[static_cast<size_t>(i)].get(); }
    Node parent(Node n) const { return n->parent; }
    std::string_view name(Node n) const { return n->name; }
    bool alive(Node) const { return true; }
    bool visible_in_tree(Node n) const {
        for (Node a = n; a; a = a->parent)
            if (!a->visible) return false;
        return true;
    }
    bool is_button(Node n) const { return n->button; }
    bool disabled(Node n) const { return n->disabled; }
    bool is_label(Node n) const { return n->label; }
    std::string text(Node n) const { return n->text; }
    bool clips(Node n) const { return n->clips; }
    // Rectangles are already in screen points, so no parent offset is added; a test places a child
    // by its place on the screen.
    Rect2 screen_rect(Node n) const { return n->rect; }
    Rect2 screen() const { return Rect2(0, 0, 750, 1334); }
};

TEST(GuideSearch, PickTriesNamesInOrderThenLabelsInTreeOrder) {
    FakeTree tree;
    FakeNode root;
    root.name = "Dialog";
    FakeNode* early = root.add_button("Other", Rect2(10, 10, 40, 40), "确认购买");
    FakeNode* confirm = root.add("Panel")->add_button("ConfirmButton", Rect2(100, 100, 40, 40));
    FakeNode* upgrade = root.add_button("UpgradeConfirmButton", Rect2(200, 100, 40, 40));
    // Names first, even when a button earlier in tree order carries a matching label.
    EXPECT_EQ(pick(tree, &root, {"UpgradeConfirmButton", "ConfirmButton"}, {"确认"}), upgrade);
    // Other comes first in the tree and its text begins with 确认, but labels are tried only after
    // the names have failed.
    EXPECT_EQ(pick(tree, &root, {"ConfirmButton"}, {"确认"}), confirm);
    EXPECT_EQ(pick(tree, &root, {"Missing"}, {"确认"}), early);
    EXPECT_EQ(pick(tree, &root, {"Confirm*"}), confirm) << "a star matches any run";
    EXPECT_EQ(pick(tree, &root, {"Missing"}), nullptr);
    // Tree order wins over prefix order; a child "Label" names a texture button.
    FakeNode list;
    list.name = "List";
    FakeNode* a = list.add_button("A", Rect2(0, 0, 20, 20));
    FakeNode* caption = a->add("Label");
    caption->label = true;
    caption->text = "升级坊市";
    list.add_button("B", Rect2(40, 0, 20, 20), "确认");
    // A's caption matches the second prefix and B's text the first; A still wins because it comes
    // earlier in the tree.
    EXPECT_EQ(pick(tree, &list, {}, {"确认", "升级"}), a);
    // A disabled button is passed over.
    a->disabled = true;
    EXPECT_EQ(pick(tree, &list, {}, {"确认", "升级"})->name, "B");
}

TEST(GuideSearch, UsableMeansShownEnabledOnScreenAndInsideEveryClip) {
    FakeTree tree;
    FakeNode root;
    root.name = "Root";
    // The clip covers y 100 to 300. Row1 has its centre at y 170 and is inside; Row9 has it at 420
    // and is not.
    FakeNode* scroll = root.add("Scroll", Rect2(0, 100, 300, 200));
    scroll->clips = true;
    FakeNode* in_view = scroll->add_button("Row1", Rect2(10, 150, 100, 40));
    FakeNode* scrolled_out = scroll->add_button("Row9", Rect2(10, 400, 100, 40));
    EXPECT_TRUE(usable(tree, in_view));
    EXPECT_FALSE(usable(tree, scrolled_out)) << "its centre is clipped away";
    FakeNode* off_screen = root.add_button("Far", Rect2(800, 10, 40, 40));
    EXPECT_FALSE(usable(tree, off_screen));
    in_view->disabled = true;
    EXPECT_FALSE(usable(tree, in_view));
    // Enabled again, so the hidden ancestor is the only thing left that can make the button
    // unusable.
    in_view->disabled = false;
    scroll->visible = false;
    EXPECT_FALSE(usable(tree, in_view)) << "a hidden ancestor";
    // A pick that finds nothing returns null, and null counts as not usable, so a result can be
    // passed on without a check between.
    EXPECT_FALSE(usable(tree, static_cast<FakeNode*>(nullptr)));
}

}  // namespace
}  // namespace veltmar::tasks
