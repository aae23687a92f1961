/*
 * Builds a screen with a status line, two buttons and a scrolling list, from a packaged layout
 * when that is usable and otherwise in code. The wiring that follows finds its parts by node path,
 * so both sources must agree on names, nesting and widget types. One closure fills the initial
 * rows and also serves the add button. The handlers reach the list and the label through weak
 * references.
 */
#include "engine/demo_screen.h"

#include "engine/motion_demo.h"

#include <string>

#include "engine/containers.h"
#include "engine/layout.h"
#include "engine/widgets.h"

namespace veltmar {

namespace {

// The same frame the packaged layout describes, for when it is missing.
std::unique_ptr<Control> build_frame() {
    // The node names given here form the paths that make_demo_screen looks up, so renaming or
    // re-nesting one means changing those paths too.
    auto root = std::make_unique<Control>("DemoScreen");
    root->set_full_rect();
    root->mouse_filter = MouseFilter::Ignore;
    auto* bg = root->create_named<ColorRect>("Background", Color::from_rgba8(38, 33, 30));
    bg->set_full_rect();
    bg->mouse_filter = MouseFilter::Ignore;

    auto* panel = root->create_named<PanelContainer>("Panel");
    panel->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 40);
    auto* column = panel->create_named<VBoxContainer>("Column");
    column->add_theme_constant_override("separation", 16);

    auto* title = column->create_named<Label>("Title", "引擎演示");
    title->add_theme_font_size_override("font_size", 40);
    title->horizontal_alignment = HAlign::Center;
    auto* status = column->create_named<Label>("Status", "点击按钮添加条目");
    status->horizontal_alignment = HAlign::Center;

    auto* buttons = column->create_named<HBoxContainer>("Buttons");
    buttons->add_theme_constant_override("separation", 24);
    buttons->alignment = BoxAlignment::Center;
    buttons->create_named<Button>("Add", "添加")->set_custom_minimum_size({200, 72});
    buttons->create_named<Button>("Clear", "清空")->set_custom_minimum_size({200, 72});

    auto* list = column->create_named<ScrollContainer>("List");
    list->size_flags_vertical = SIZE_EXPAND_FILL;
    auto* rows = list->create_named<VBoxContainer>("Rows");
    rows->size_flags_horizontal = SIZE_EXPAND_FILL;
    rows->add_theme_constant_override("separation", 8);
    return root;
}

}  // namespace

std::unique_ptr<Control> make_demo_screen(bool use_layout) {
    std::unique_ptr<Control> root;
    if (use_layout && layout_exists(DEMO_SCREEN_LAYOUT)) {
        LayoutResult r = instance_layout(DEMO_SCREEN_LAYOUT);
        // The node is released from the result only once it is known to be a Control, which makes
        // the downcast valid. Otherwise root stays null and the coded frame is used.
        if (r.ok && to_control(r.root.get())) root.reset(static_cast<Control*>(r.root.release()));
    }
    // Checks the parts that are used below, by path and type. The title is not among them, so a
    // layout without one is still accepted.
    auto has_parts = [](const Control* r) {
        return r && r->get_node_as<VBoxContainer>("Panel/Column/List/Rows") &&
               r->get_node_as<Label>("Panel/Column/Status") &&
               r->get_node_as<Button>("Panel/Column/Buttons/Add") &&
               r->get_node_as<Button>("Panel/Column/Buttons/Clear");
    };
    if (!has_parts(root.get())) root = build_frame();  // missing, or a layout that lost parts

    // These four pointers are used unchecked: either has_parts found them or build_frame has just
    // made them.
    auto* rows = root->get_node_as<VBoxContainer>("Panel/Column/List/Rows");
    auto* status = root->get_node_as<Label>("Panel/Column/Status");
    auto* add = root->get_node_as<Button>("Panel/Column/Buttons/Add");
    auto* clear = root->get_node_as<Button>("Panel/Column/Buttons/Clear");

    // The closures are stored in the buttons' signals and may run after the list or the label is
    // gone, so each looks its target up again when called.
    WeakRef<VBoxContainer> rows_ref = rows->weak_ref<VBoxContainer>();
    WeakRef<Label> status_ref = status->weak_ref<Label>();
    auto add_row = [rows_ref, status_ref] {
        VBoxContainer* r = rows_ref.get();
        if (!r) return;
        // Numbering follows the current child count: with 20 rows present the next is "Row21", and
        // being odd it takes the lighter fill.
        int n = r->get_child_count() + 1;
        auto* row = r->create_named<PanelContainer>("Row" + std::to_string(n));
        row->mouse_filter = MouseFilter::Pass;
        StyleBoxRef look = StyleBox::make_flat(
            n % 2 ? Color::from_rgba8(58, 51, 46) : Color::from_rgba8(50, 44, 40), 6);
        look->content_margin[SIDE_LEFT] = 20;
        row->add_theme_stylebox_override("panel", look);
        auto* text = row->create_named<Label>("Text", "条目 " + std::to_string(n));
        text->set_custom_minimum_size({0, 64});
        text->vertical_alignment = VAlign::Center;
        if (Label* s = status_ref.get()) s->set_text("已添加 " + std::to_string(n) + " 条");
    };
    for (int i = 0; i < 20; ++i) add_row();
    // Each add_row call above wrote its count to the label, so the opening hint has to be put back
    // after the loop.
    status->set_text("点击按钮添加条目");
    add->pressed.connect(add_row);
    clear->pressed.connect([rows_ref, status_ref] {
        VBoxContainer* r = rows_ref.get();
        if (!r) return;
        // Rows are queued for freeing instead of being deleted here, as the loop is still walking
        // the child list.
        for (const auto& c : r->children()) c->queue_free();
        if (Label* s = status_ref.get()) s->set_text("已清空");
    });
    demo_motion(root.get());  // the popup, the particle burst and the trail
    return root;
}

}  // namespace veltmar
