/*
 * Checks how a popup's paper frame is sized, placed, layered and animated around the contents of a
 * dialog. Most cases build a dialog under the fixture's root, add controls with known rectangles,
 * apply the template and compare the resulting geometry with sums worked out by hand. The frame
 * becomes a child of its dialog, so refreshes, the dialog stack and the scroll reveal all act on
 * that one node. Deferred and timed work, such as a laid-out frame reading its metadata or the
 * roll unrolling, is checked after the driver has run frames.
 */
#include <gtest/gtest.h>

#include "engine/effects/canvas_effects.h"
#include "ui/dialog_template.h"
#include "ui/node_util.h"
#include "ui/popup_template.h"
#include "ui_fixture.h"

namespace veltmar::ui::testing {
namespace {

class PopupTemplateTest : public UiFixture {
  protected:
    // The root owns the new dialog; the returned pointer is borrowed. With the default height of
    // 0, any height found later was given by the frame.
    Control* dialog(Vector2 size = {668, 0}) {
        auto d = std::make_unique<Control>("Dialog");
        d->set_size(size);
        return root->add_child(std::move(d));
    }
    // T is default-constructed and named afterwards, so one helper serves every widget type here.
    // The rectangle is in the parent's coordinates, and the parent takes ownership.
    template <class T = Control>
    T* child(Control* parent, const std::string& name, Rect2 rect) {
        auto c = std::make_unique<T>();
        c->set_name(name);
        c->set_rect(rect);
        return parent->add_child(std::move(c));
    }
};

// Row starts at 40 and is 60 high, hence 100; counting Body's offset as well would give 400. A
// missing path and a null dialog both yield 0.
TEST(DialogTemplateTest, SceneControlBottomInTheParentsFrame) {
    Control dialog;
    auto body = std::make_unique<Control>("Body");
    body->set_position({0, 300});
    auto row = std::make_unique<Control>("Row");
    row->set_position({20, 40});
    row->set_size({100, 60});
    body->add_child(std::move(row));
    dialog.add_child(std::move(body));
    struct Case {
        const Control* dialog;
        const char* path;
        float bottom;
    } cases[] = {
        // Its parent's coordinates: the body's own offset of 300 is not added.
        {&dialog, "Body/Row", 100},
        {&dialog, "Body/Missing", 0},
        {nullptr, "Body/Row", 0},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(scene_control_bottom(c.dialog, c.path), c.bottom);
}

// With no content the pieces set the least height: top offset 95.5, top piece 127 and bottom piece
// 145, less 3, make 364.5, and 365 is expected. The dialog takes the same height.
TEST_F(PopupTemplateTest, ContentFittedFramesAndTheirMinimum) {
    Control* d = dialog();
    PopupTemplate* frame = PopupTemplate::apply_to_dialog(d, Dict{{"fit_frame_to_content", true}});
    ASSERT_TRUE(frame);
    EXPECT_FLOAT_EQ(frame->get_size().y, 365);
    EXPECT_EQ(frame->get_node("MiddlePieces")->get_child_count(), 1);
    EXPECT_FLOAT_EQ(d->get_size().y, 365);
    // Index 0 puts the frame before its siblings, so controls added to the dialog later are drawn
    // over the paper.
    EXPECT_EQ(frame->get_index(), 0);

    child(d, "Body", {0, 300, 600, 400});  // bottom 700
    // No options are passed here, yet the frame still fits the content: 700 plus 80 of space. The
    // next call sets the gap to 10 and gets 50 + 10 below the content, so the default gap accounts
    // for 30 of the 80.
    PopupTemplate::refresh_dialog(d);
    EXPECT_FLOAT_EQ(frame->get_size().y, 780);
    frame = PopupTemplate::apply_to_dialog(d, Dict{{"content_to_bottom_roll_gap", 10.0}});
    EXPECT_FLOAT_EQ(frame->get_size().y, 700 + 50 + 10);
    // An explicit height replaces the fitted one, but 100 is less than the pieces need, so the
    // minimum of 365 holds.
    frame = PopupTemplate::apply_to_dialog(d, Dict{{"frame_height", 100.0}});
    EXPECT_FLOAT_EQ(frame->get_size().y, 365);
    // Applying the template three times must reuse the one frame instead of stacking copies.
    EXPECT_EQ(d->find_children(TEMPLATE_NODE_NAME, false).size(), 1u);
}

// The expected bottoms show which control wins at each stage. Hidden would reach 2000 but is
// invisible, and the list counts by its own box, 100 + 200 = 300, although the child inside it
// would scroll down to 3100.
TEST_F(PopupTemplateTest, WhatCountsAsContent) {
    Control* d = dialog();
    Control* hidden = child(d, "Hidden", {0, 0, 10, 2000});
    hidden->hide();
    auto* scroll = child<ScrollContainer>(d, "List", {0, 100, 500, 200});
    child(scroll, "Long", {0, 0, 500, 3000});
    Control* content = child(d, "Content", {0, 50, 600, 900});
    EXPECT_FLOAT_EQ(PopupTemplate::content_bottom(d), 950) << "an empty Content counts itself";
    // Row ends at 50 + 10 + 40 = 100. Once Content holds something its own 950 no longer counts,
    // and the list's 300 is the lowest edge.
    child(content, "Row", {0, 10, 100, 40});
    EXPECT_FLOAT_EQ(PopupTemplate::content_bottom(d), 300) << "then only what it holds";
    // Tabs reaches 5000 and is skipped without being listed in any option, whereas Extra has to be
    // excluded, first through the options and then through its own metadata.
    child(d, "Tabs", {0, 0, 10, 5000});
    Control* excluded = child(d, "Extra", {0, 0, 10, 4000});
    EXPECT_FLOAT_EQ(PopupTemplate::content_bottom(d, Dict{{"exclude_nodes", Array{"Extra"}}}), 300);
    excluded->set_meta("adaptive_popup_frame_exclude", Value(true));
    EXPECT_FLOAT_EQ(PopupTemplate::content_bottom(d), 300);
    // Plain grouping nodes count what they hold, however deeply nested.
    Node* group = d->add_child(std::make_unique<Node>("Group"));
    Node* inner = group->add_child(std::make_unique<Node>("Inner"));
    auto deep = std::make_unique<Control>("Deep");
    deep->set_rect({0, 500, 10, 100});
    inner->add_child(std::move(deep));
    EXPECT_FLOAT_EQ(PopupTemplate::content_bottom(d), 600);
}

// A frame under the legacy name is adopted and renamed, so the pointer stays the same and no
// second frame appears.
TEST_F(PopupTemplateTest, LegacyFramesAreReusedAndReferenceNodesPlaceTheFrame) {
    Control* d = dialog();
    child(d, "First", {0, 0, 10, 10});
    auto* reference = child<TextureRect>(d, "PopupFrame", {0, 0, 668, 900});
    reference->set_z_index(3);
    auto legacy = std::make_unique<PopupTemplate>();
    legacy->set_name(LEGACY_NODE_NAME);
    PopupTemplate* old = d->add_child(std::move(legacy));
    PopupTemplate* frame = PopupTemplate::apply_to_dialog(d, {});
    EXPECT_EQ(frame, old);
    EXPECT_EQ(frame->get_name(), TEMPLATE_NODE_NAME);

    Control* d2 = dialog();
    child(d2, "First", {0, 0, 10, 10});
    child<TextureRect>(d2, "PopupFrame", {0, 0, 668, 900})->set_z_index(3);
    frame = PopupTemplate::apply_to_dialog(d2, {});
    // The new frame takes over the slot of PopupFrame, index 1 after First, along with its z index
    // of 3, and the old picture is hidden so that two frames are not drawn.
    EXPECT_EQ(frame->get_index(), 1);
    EXPECT_EQ(frame->get_z_index(), 3);
    EXPECT_FALSE(d2->get_node_as<Control>("PopupFrame")->is_visible());
    Control* d3 = dialog();
    child(d3, "First", {0, 0, 10, 10});
    child<TextureRect>(d3, "PopupFrame", {0, 0, 668, 900});
    // An empty reference list switches that lookup off. The index tells the difference here, 0
    // instead of 1, since this PopupFrame keeps the default z index anyway.
    frame = PopupTemplate::apply_to_dialog(d3, Dict{{"reference_nodes", Array{}}});
    EXPECT_EQ(frame->get_index(), 0);
    EXPECT_EQ(frame->get_z_index(), 0);
}

TEST_F(PopupTemplateTest, TitleAndCloseButtonPlacement) {
    Control* d = dialog({668, 1000});
    Label* title = child<Label>(d, "TitleLabel", {0, 0, 10, 10});
    auto* close = child<TextureButton>(d, "CloseButton", {0, 0, 40, 40});
    Control* tabs = child(d, "Tabs", {0, 900, 668, 200});
    PopupTemplate::apply_to_dialog(d, Dict{{"frame_height", 1000.0}, {"resize_dialog", false}});
    // The title is centred on a 293-wide plate and inset by 17 on each side: x is 187.5 + 17 =
    // 204.5, the width 293 - 34 = 259, and y comes to 86.
    EXPECT_EQ(title->get_rect(), Rect2((668 - 293) / 2.0f + 17, 95.5f - 14.5f + 5, 259, 66));
    EXPECT_GE(title->get_z_index(), 50);
    EXPECT_EQ(close->get_size(), Vector2(86, 86));
    EXPECT_FLOAT_EQ(close->get_position().y, 1100 + 60) << "60 under the tabs";
    EXPECT_GE(close->get_z_index(), 30);
    // Hidden tabs no longer push the button down. After the refresh it hangs 60 below 1000, the
    // bottom edge of the frame, instead of 60 below the tabs' 1100.
    tabs->hide();
    PopupTemplate::refresh_dialog(d);
    EXPECT_FLOAT_EQ(close->get_position().y, 1060);
}

TEST_F(PopupTemplateTest, LongAndShortTemplates) {
    Control* d = dialog({750, 1000});
    child<TextureRect>(d, "PopupFrame", {0, 0, 10, 10});
    Label* title = child<Label>(d, "TitleLabel", {0, 0, 10, 10});
    apply_long_dialog_template(d);
    EXPECT_EQ(title->get_theme_font_size(), 47);
    EXPECT_TRUE(d->get_node(TEMPLATE_NODE_NAME));

    // A dialog with neither a frame picture nor a title gets no template node at all.
    Control* untouched = dialog({750, 1000});
    apply_long_dialog_template(untouched);
    EXPECT_FALSE(untouched->get_node(TEMPLATE_NODE_NAME));

    // The title scale is the long template with its defaults: the same frame and title.
    Control* scaled = dialog({750, 1000});
    auto* scaled_frame = child<TextureRect>(scaled, "PopupFrame", {0, 0, 10, 10});
    Label* scaled_title = child<Label>(scaled, "TitleLabel", {0, 0, 10, 10});
    apply_long_dialog_title_scale(scaled);
    EXPECT_EQ(scaled_title->get_theme_font_size(), 47);
    EXPECT_EQ(scaled_title->get_rect(), title->get_rect());
    EXPECT_EQ(scaled_frame->get_rect(), d->get_node_as<Control>("PopupFrame")->get_rect());
    EXPECT_TRUE(scaled->get_node(TEMPLATE_NODE_NAME));
    // Nothing is compared here; the call only has to return when there is no dialog.
    apply_long_dialog_title_scale(nullptr);

    Control* s = dialog({100, 100});
    child<TextureRect>(s, "Background", {0, 0, 10, 10});
    Label* short_title = child<Label>(s, "TitleLabel", {0, 0, 10, 10});
    apply_short_dialog_template(s, "宗门");
    EXPECT_EQ(short_title->get_text(), "宗门");
    EXPECT_EQ(short_title->get_theme_font_size(), 42);
    EXPECT_FLOAT_EQ(s->get_size().x, 668);
}

// Effects are switched on before the dialog opens, because opening it is what starts the reveal.
// The dialog moves into the stack, so the raw pointers taken earlier stay usable until it closes.
TEST_F(PopupTemplateTest, ScrollRevealUnrollsOverItsTime) {
    set_ui_effects_override(true);
    auto d = std::make_unique<Control>("sect_detail_dialog");
    d->set_size({668, 0});
    Control* raw = d.get();
    auto body = std::make_unique<Label>("内容");
    body->set_name("Body");
    body->set_rect({40, 600, 500, 200});
    Label* label = raw->add_child(std::move(body));
    PopupTemplate* frame =
        PopupTemplate::apply_to_dialog(raw, Dict{{"fit_frame_to_content", true}});
    Control* opened = stack.open_dialog("sect_detail_dialog", std::move(d));
    ASSERT_EQ(opened, raw);
    driver.frame();  // the deferred refresh, then the reveal starts
    ASSERT_TRUE(frame->is_scroll_running());
    auto* bottom = frame->get_node_as<Control>("BottomPiece");
    auto* band = frame->get_node_as<Control>("MiddlePieces");
    // The bottom piece is 145 high, so this is where it rests once the paper is fully unrolled.
    float rest = frame->get_size().y - 145;
    EXPECT_LT(bottom->get_position().y, rest);
    ASSERT_TRUE(canvas_effects(label));
    // While the paper unrolls, the label is cut off below a moving edge, so text does not show
    // beneath the roll.
    EXPECT_TRUE(canvas_effects(label)->clip_below_y.has_value());
    driver.advance(0.2);
    EXPECT_TRUE(frame->is_scroll_running());
    EXPECT_GT(band->get_size().y, 6);
    driver.advance(0.25);  // 0.42 s in all
    EXPECT_FALSE(frame->is_scroll_running());
    EXPECT_FLOAT_EQ(bottom->get_position().y, rest);
    EXPECT_FALSE(canvas_effects(label)) << "materials come back after the reveal";
    frame->play_scroll_reveal();
    EXPECT_FALSE(frame->is_scroll_running()) << "a frame reveals once";

    // Closing rolls up over 0.34 s and then frees the dialog.
    WeakRef<Control> weak = raw->weak_ref<Control>();
    stack.close_dialog_with_effect(raw);
    driver.advance(0.2);
    EXPECT_TRUE(weak.valid());
    EXPECT_EQ(stack.depth(), 1);
    driver.advance(0.2);
    EXPECT_FALSE(weak.valid());
    EXPECT_EQ(stack.depth(), 0);
}

// Nothing calls apply_to_dialog here: the frame picks up its settings from metadata, its own and
// its dialog's, by the end of the next driver frame.
TEST_F(PopupTemplateTest, AFrameFromALayoutReadsItsOptionsFromMetadata) {
    Control* d = dialog({668, 1000});
    d->set_meta("adaptive_popup_options", Value(Dict{{"frame_top", 40.0}}));
    d->set_meta("adaptive_popup_frame_height", Value(900.0));
    auto laid_out = std::make_unique<PopupTemplate>();
    laid_out->set_meta("adaptive_popup_frame_top", Value(60.0));  // its own entry wins
    PopupTemplate* frame = d->add_child(std::move(laid_out));
    driver.frame();
    EXPECT_FLOAT_EQ(frame->get_size().y, 900);
    EXPECT_FLOAT_EQ(frame->get_node_as<Control>("TopPiece")->get_position().y, 60);
    EXPECT_FLOAT_EQ(d->get_size().y, 1000) << "a laid-out frame does not resize its dialog";

    // Flags and lengths written as text are converted.
    Control* e = dialog({668, 1000});
    e->set_meta("adaptive_popup_options",
                Value(Dict{{"frame_top", "70"}, {"fit_frame_to_content", "true"}}));
    PopupTemplate* texts = e->add_child(std::make_unique<PopupTemplate>());
    driver.frame();
    EXPECT_FLOAT_EQ(texts->get_node_as<Control>("TopPiece")->get_position().y, 70);
    EXPECT_FLOAT_EQ(texts->get_size().y, 70 + 127 + 145 - 3) << "fitted to no content";
}

// The background is a child of the page, so its z index must be absolute: taken as relative, 1155
// would be added to the page's 1156 and the picture would cover the page.
TEST_F(PopupTemplateTest, APageBackgroundDrawsJustBelowItsPage) {
    open("sect_detail_dialog");
    Control* page = open("warehouse_dialog", {750, 1334});
    driver.frame();
    auto* bg = child<TextureRect>(page, "PageBackground", {0, 0, 10, 10});
    layout_dialog_screen_background(layout, page, bg, "美术素材/UI控件/bg/bg1.jpg",
                                    stack.dialog_layer_for_current_pause());
    driver.frame();
    EXPECT_EQ(page->get_z_index(), 1156);
    EXPECT_EQ(bg->get_z_index(), 1155);
    EXPECT_FALSE(bg->z_as_relative);
    EXPECT_EQ(bg->get_global_rect(), Rect2(0, 0, 750, 1334));
}

TEST_F(PopupTemplateTest, ScrollAtProgressZeroShowsSixUnitsOfPaper) {
    Control* d = dialog();
    child(d, "Body", {0, 300, 600, 400});
    PopupTemplate* frame = PopupTemplate::apply_to_dialog(d, Dict{{"fit_frame_to_content", true}});
    set_ui_effects_override(true);
    frame->play_scroll_reveal();
    // Puts the running reveal back to its first moment, without depending on elapsed time. The
    // bottom piece then sits directly under the top one, at 95.5 + 127 = 222.5.
    frame->set_progress(0);
    EXPECT_FLOAT_EQ(frame->get_node_as<Control>("MiddlePieces")->get_size().y, 6);
    EXPECT_FLOAT_EQ(frame->get_node_as<Control>("BottomPiece")->get_position().y, 95.5f + 127);
}

}  // namespace
}  // namespace veltmar::ui::testing
