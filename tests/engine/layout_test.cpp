/*
 * Tests that build node trees from JSON layouts written to disk at run time. The fixture points
 * the asset root at a temporary folder, the tests write layouts into it, and the loading calls
 * then find them by bare name. One test follows a nested layout through instancing, placement in a
 * live tree, off-screen measuring and inspection; the other covers failing input, layouts that
 * include each other, and the cache. The asset root and the layout cache outlive a fixture, so
 * both are reset around every test.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/containers.h"
#include "engine/layout.h"
#include "engine/render/asset_path.h"
#include "engine/render/render_test_support.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"

namespace veltmar {
namespace {

// A fresh packaged folder holding the given layouts for the test's lifetime.
class LayoutTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    std::string saved_root;
    // The old root is saved before it is overridden, or there would be nothing to restore.
    // Emptying the cache keeps a "seat" parsed from an earlier folder from being served for this
    // one.
    void SetUp() override {
        saved_root = asset_root();
        set_asset_root(dir.path());
        clear_layout_cache();
    }
    // Runs while dir still exists, because fixture members are destroyed after TearDown.
    void TearDown() override {
        clear_layout_cache();
        set_asset_root(saved_root);
    }
    void write(const std::string& name, const std::string& json) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the caller loads it. Writing an existing name replaces its content.
        std::ofstream(dir.file("scenes/" + name + ".json")) << json;
    }
};

// Three columns of 200-wide seats without separation, starting at x 75, span 75 to 675 of a
// 750-wide canvas. The last child supplies the two expected warnings.
const char* FORMATION = R"({
  "type": "Control", "name": "Formation",
  "props": {"anchors_preset": "full_rect"},
  "meta": {"kind": "formation"},
  "groups": ["persistent_layout_canvas"],
  "children": [
    {"type": "Label", "name": "Title",
     "props": {"text": "阵法", "position": [0, 0], "size": [750, 80],
               "horizontal_alignment": "center", "modulate": "#ffcc00"}},
    {"type": "GridContainer", "name": "Seats",
     "props": {"columns": 3, "position": [75, 200],
               "theme_overrides": {"constants": {"h_separation": 0, "v_separation": 0}}},
     "children": [
       {"layout": "seat", "name": "FormationSlot1"},
       {"layout": "seat", "name": "FormationSlot2"},
       {"layout": "seat", "name": "FormationSlot3", "props": {"visible": true}}
     ]},
    {"type": "Sparkle", "name": "Odd", "props": {"no_such_prop": 1}}
  ]
})";

// The minimum size gives the grid its cell size. The name "Seat" yields to the one in the
// including entry, such as FormationSlot1.
const char* SEAT = R"({"type": "TextureRect", "name": "Seat",
  "props": {"custom_minimum_size": [200, 240], "texture": "art/seat.png", "expand": true},
  "children": [{"type": "Button", "name": "Pick", "props": {"text": "上阵", "flat": true}}]})";

TEST_F(LayoutTest, InstancesNestedLayoutsWithPropertiesMetaAndGroups) {
    write("formation", FORMATION);
    write("seat", SEAT);
    EXPECT_TRUE(layout_exists("formation"));
    EXPECT_FALSE(layout_exists("missing"));
    LayoutResult r = instance_layout("formation");
    ASSERT_TRUE(r.ok) << r.reason;
    Node* root = r.root.get();
    EXPECT_EQ(root->get_name(), "Formation");
    EXPECT_EQ(root->get_meta("kind"), Value("formation"));
    EXPECT_TRUE(root->is_in_group("persistent_layout_canvas"));
    auto* title = root->get_node_as<Label>("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->get_text(), "阵法");
    EXPECT_EQ(title->horizontal_alignment, HAlign::Center);
    EXPECT_EQ(title->modulate, Color::from_html("#ffcc00"));
    auto* seat3 = root->get_node_as<TextureRect>("Seats/FormationSlot3");
    ASSERT_NE(seat3, nullptr);
    EXPECT_NE(root->get_node_as<Button>("Seats/FormationSlot3/Pick"), nullptr);
    // Unknown types and properties are reported, not fatal.
    EXPECT_EQ(r.warnings.size(), 2u);
    EXPECT_NE(root->get_node_as<Control>("Odd"), nullptr);

    // In a tree the grid lays the seats out.
    SceneTree tree;
    // The tree takes ownership here, so from now on the nodes are reached through the borrowed
    // pointer.
    Node* shown = tree.root()->add_child(std::move(r.root));
    tree.flush_layout();
    auto* slot2 = shown->get_node_as<Control>("Seats/FormationSlot2");
    // Second column: 75 + 1 * 200 = 275, in the first row at y 200.
    EXPECT_EQ(slot2->get_global_position(), Vector2(275, 200));
    EXPECT_EQ(slot2->get_size(), Vector2(200, 240));

    // Off-screen: the seat rectangles without showing anything.
    LayoutRectResult rect = layout_node_rect("formation", "Seats/FormationSlot3", {750, 1334});
    ASSERT_TRUE(rect.ok);
    // Third column: 75 + 2 * 200 = 475, the same arithmetic without a SceneTree.
    EXPECT_EQ(rect.rect, Rect2(475, 200, 200, 240));
    EXPECT_FALSE(layout_node_rect("formation", "Seats/FormationSlot9", {750, 1334}).ok);

    // A loaded layout is a resource that instances afresh each time; "scenes/" paths work.
    LayoutRef layout = load_layout("scenes/formation");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->path, "scenes/formation.json");
    LayoutResult first = layout->instance(), second = layout->instance();
    ASSERT_TRUE(first.ok && second.ok);
    // Both results are still alive, so different addresses prove two separate trees.
    EXPECT_NE(first.root.get(), second.root.get());
    EXPECT_EQ(load_layout("missing"), nullptr);

    LayoutInfo info = inspect_layout("formation");
    ASSERT_TRUE(info.ok);
    // This path and the texture below are declared in seat, not in formation, so finding them
    // shows that inspection follows nested layouts.
    EXPECT_NE(
        std::find(info.node_paths.begin(), info.node_paths.end(), "Seats/FormationSlot1/Pick"),
        info.node_paths.end());
    EXPECT_NE(std::find(info.resources.begin(), info.resources.end(), "art/seat.png"),
              info.resources.end());
}

TEST_F(LayoutTest, BadFilesAndCyclesFailCleanly) {
    write("broken", "{\"type\": \"Control\", ");
    write("loop_a", R"({"type": "Control", "children": [{"layout": "loop_b"}]})");
    write("loop_b", R"({"type": "Control", "children": [{"layout": "loop_a"}]})");
    write("not_object", "[1, 2]");

    LayoutResult broken = instance_layout("broken");
    EXPECT_FALSE(broken.ok);
    EXPECT_NE(broken.reason.find("parse"), std::string::npos);
    EXPECT_FALSE(instance_layout("missing").ok);
    EXPECT_FALSE(instance_layout("not_object").ok);
    EXPECT_FALSE(instance_layout("../outside").ok);

    // A layout that includes itself stops at the repeat instead of recursing forever.
    LayoutResult loop = instance_layout("loop_a");
    // A cycle costs a warning, not the whole result: loop_a holds loop_b, and the second loop_a
    // inside it is left out, which gives the child count of 0.
    ASSERT_TRUE(loop.ok);
    EXPECT_FALSE(loop.warnings.empty());
    EXPECT_EQ(loop.root->get_child(0)->get_child_count(), 0);

    // Parsed files are cached: a changed file is read again only after clearing.
    write("seat", SEAT);
    ASSERT_TRUE(instance_layout("seat").ok);
    write("seat", "{}");
    // Pick still comes from the cached parse although the file now holds an empty object.
    EXPECT_NE(instance_layout("seat").root->get_node("Pick"), nullptr);
    clear_layout_cache();
    EXPECT_EQ(instance_layout("seat").root->get_node("Pick"), nullptr);
}

}  // namespace
}  // namespace veltmar
