/*
 * Checks the shared building blocks of the interface: textures and styles, coloured and fitted
 * text, cells and buttons, touch scrolling, popup reveals, sounds, the click sparkle and the
 * window layout. Tests of single widgets make their own headless driver, while those that need the
 * mounted root or the dialog stack use the common fixture. Much of what they touch is shared by
 * the process, such as the asset root, the texture cache and the effects switch, so it has to be
 * set before use and put back afterwards. Animated parts are checked by advancing the driver to a
 * moment inside the motion and then past its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_device.h"
#include "engine/effects/canvas_effects.h"
#include "engine/render/asset_path.h"
#include "engine/render/texture.h"
#include "platform/plugin_registry.h"
#include "ui/global_click_effect.h"
#include "ui/level_color_rules.h"
#include "ui/node_util.h"
#include "ui/popup_effect.h"
#include "ui/small_widgets.h"
#include "ui/text_styling.h"
#include "ui/ui_sound_manager.h"
#include "ui/ui_texture_catalog.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui_fixture.h"

namespace veltmar::ui::testing {
namespace {

Color font_color(const Control* c) {
    return c->get_theme_color("font_color");
}

TEST(UiTexturesTest, SizesFitTheRequestedBoxAndMissingArtKeepsTheAskedSize) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    // A 200 x 200 texture under a key: the control stays native and scales to fit.
    // An empty asset folder: the build's own art must not stand in for missing art here.
    std::string previous_root = asset_root();
    std::filesystem::path empty = std::filesystem::temp_directory_path() / "veltmar-no-art";
    std::filesystem::create_directories(empty);
    // Changing the root alone is not enough: pictures already cached, or already noted as missing,
    // would still answer. Both stores are cleared here and again when the old root returns.
    set_asset_root(empty.string());
    texture_cache().clear();
    reset_ui_texture_state();
    // With no picture there is no native size to scale from, so the control takes the asked box at
    // scale 1.
    auto missing = make_main_texture_rect("main_star", {5, 6}, {100, 50});
    EXPECT_EQ(missing->get_size(), Vector2(100, 50));
    EXPECT_EQ(missing->get_scale(), Vector2(1, 1));
    EXPECT_EQ(missing->get_position(), Vector2(5, 6));
    auto button = make_main_texture_button("main_setting", {0, 0}, {80, 80});
    EXPECT_EQ(button->texture_disabled, button->texture_normal);
    // The second argument is the answer when the texture cannot be measured.
    EXPECT_EQ(native_texture_size("main_setting", {12, 34}), Vector2(12, 34));
    // An unknown key draws the panel art with the default margin.
    StyleBoxRef style = make_ui_style("no_such_key");
    // The unknown key falls back to a margin of 12, while nameplate has its own margin of 58 even
    // though its picture is absent.
    EXPECT_FLOAT_EQ(style->texture.margins[0], 12);
    EXPECT_FLOAT_EQ(make_ui_style("nameplate")->texture.margins[0], 58);
    // The checks above are EXPECTs, which carry on after a failure, so the restore is still
    // reached.
    set_asset_root(previous_root);
    texture_cache().clear();
    reset_ui_texture_state();
}

TEST(TextStylingTest, LevelColoursAndOutlines) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    Label label;
    // A level below the range is drawn with the colour of level 0.
    apply_level_text_color(&label, -3);
    EXPECT_EQ(font_color(&label), level_color(0));
    // This level is drawn through a gradient effect attached to the label and not by a plain font
    // colour.
    apply_level_text_color(&label, 12);
    ASSERT_TRUE(canvas_effects(&label));
    EXPECT_TRUE(canvas_effects(&label)->gradient.has_value());
    // The same label is used again on purpose: the gradient left by level 12 must be removed, or
    // it would go on colouring the item name.
    apply_item_name_text_color(&label, 2);
    EXPECT_FALSE(canvas_effects(&label));
    EXPECT_EQ(font_color(&label), hex_color(COMMON_DARK_TEXT_COLOR));
    // Item quality runs one ahead of the level colours here: quality 3 takes level colour 2, while
    // quality 2 uses the common dark text.
    apply_item_name_text_color(&label, 3);
    EXPECT_EQ(font_color(&label), level_color(2));

    Button host_button;
    Label* inside = host_button.add_child(std::make_unique<Label>("字"));
    // Inside a button the asked outline of 2 becomes 6. The next call shows that 0 is kept as no
    // outline, with a transparent colour, and is not raised.
    style_scene_label(inside, 20, Color(1, 1, 1, 1), Color(0, 0, 0, 1), 2);
    EXPECT_EQ(inside->get_theme_constant("outline_size"), 6);
    style_scene_label(inside, 20, Color(1, 1, 1, 1), Color(0, 0, 0, 1), 0);
    EXPECT_EQ(inside->get_theme_constant("outline_size"), 0);
    EXPECT_FLOAT_EQ(inside->get_theme_color("font_outline_color").a, 0);

    // Black text with no outline is asked for, but the texture decides: the label comes out in
    // #fff4bd with an outline of 3.
    auto labeled = make_labeled_texture_button("button_secondary", "好", {200, 60}, 24,
                                               Color(0, 0, 0, 1), Color(0, 0, 0, 1), 0);
    auto* l = labeled->get_node_as<Label>("Label");
    EXPECT_EQ(l->get_theme_constant("outline_size"), 3);
    EXPECT_EQ(font_color(l), hex_color("#fff4bd"));
    EXPECT_TRUE(is_bright_texture_button(labeled.get()));
    EXPECT_FALSE(is_bright_texture_button(&host_button));
}

TEST(WidgetFactoryTest, BadgesCellsAndButtons) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    EXPECT_FLOAT_EQ(make_badge("甲", level_color(2))->custom_minimum_size().x, 74);
    EXPECT_FLOAT_EQ(make_badge("甲乙丙", level_color(2))->custom_minimum_size().x, 106);
    // The cell ignores both the given caption and the given size: it is captioned 姓 and measures
    // 332 x 86. Its position is remapped too, from (40, 520) to (32, 558).
    auto cell = make_name_cell("任意", "张三", {40, 520}, {10, 10});
    EXPECT_EQ(cell->get_position(), Vector2(32, 558));
    EXPECT_EQ(cell->get_size(), Vector2(332, 86));
    EXPECT_EQ(cell->get_node_as<Label>("HBoxContainer/LabelText")->get_text(), "姓");
    // The right column has its own remapping: x 400 becomes 386, a shift of 14, against 8 in the
    // left column.
    auto right = make_name_cell("任意", "三", {400, 520}, {10, 10});
    EXPECT_EQ(right->get_position(), Vector2(386, 558));
    auto stat = make_stat_cell("攻击", "12");
    EXPECT_EQ(
        stat->get_node_as<Label>("HBoxContainer/ValueText")->get_theme_constant("outline_size"), 0);
    auto button = make_primary_button("确定", {200, 60});
    EXPECT_TRUE(button_rate_limiter(button.get()));
    EXPECT_TRUE(button_impact(button.get()));
    std::map<std::string, WeakRef<Label>> labels;
    // An empty key means the pill's amount is not to be updated later, so no label is registered.
    auto pill = make_resource_pill("灵石", Value(12345), true, "", &labels);
    EXPECT_TRUE(labels.empty());
    // The map holds only weak references, so this pill must stay alive in a local for the label to
    // be readable below.
    auto registered = make_resource_pill("灵石", Value(12345), false, "funds", &labels);
    ASSERT_TRUE(labels.count("funds"));
    // Amounts are counted in units of 10000: 12345 is 1.2345 of them and is shown as 1.23.
    EXPECT_EQ(labels["funds"]->get_text(), "1.23万");
    EXPECT_FLOAT_EQ(labels["funds"]->get_size().x, 124);
    // The pill takes no panel margins: 263 x 67 with its body at the pill's origin.
    EXPECT_EQ(pill->get_combined_minimum_size(), Vector2(263, 67));
    // Mounting the pill and running a frame lets the container lay out its body; before that only
    // the minimum size can be checked.
    PanelContainer* mounted = driver.tree().root()->add_child(std::move(pill));
    driver.frame();
    EXPECT_EQ(mounted->get_size(), Vector2(263, 67));
    EXPECT_EQ(mounted->get_node_as<Control>("Body")->get_position(), Vector2(0, 0));
}

TEST(TextStylingTest, InlineLevelTextSplitsOneLine) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    Control parent;
    Control source;
    source.set_position({12, 30});
    source.set_size({300, 40});
    struct Case {
        const Control* source;
        std::string prefix;
        Vector2 holder;
    } cases[] = {
        {nullptr, "境界：", {240, 28}},
        {&source, "境界：", {300, 40}},
        // A long prefix stops at 0.68 of the holder and leaves the rest to the value.
        {nullptr, "这是一个非常非常长的前缀文字", {240, 28}},
    };
    // The three cases share one parent and one holder name, so each call after the first rewrites
    // the holder made before it.
    for (const Case& c : cases) {
        Control* holder = set_inline_level_text(&parent, c.source, "Realm", c.prefix, "金丹", 20, 3,
                                                hex_color("#1c1a19"));
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->get_size(), c.holder) << c.prefix;
        EXPECT_EQ(holder->custom_minimum_size(), c.holder);
        // The third case follows one placed at (12, 30), so this also shows that a call without a
        // source moves the holder back to the origin.
        EXPECT_EQ(holder->get_position(), c.source ? Vector2(12, 30) : Vector2(0, 0));
        auto* prefix = holder->get_node_as<Label>("PrefixLabel");
        auto* value = holder->get_node_as<Label>("ValueLabel");
        ASSERT_TRUE(prefix && value);
        // The prefix gets its text width plus 4, capped at 0.68 of the holder: 0.68 x 240 = 163.2.
        // The value starts where the prefix ends and takes the rest, so the two never overlap.
        const float width = std::min(text_width_for_font(c.prefix, 20) + 4, 0.68f * c.holder.x);
        EXPECT_FLOAT_EQ(prefix->get_size().x, width) << c.prefix;
        EXPECT_FLOAT_EQ(value->get_position().x, width);
        EXPECT_FLOAT_EQ(value->get_size().x, c.holder.x - width);
        EXPECT_EQ(font_color(prefix), hex_color("#1c1a19"));
        EXPECT_EQ(font_color(value), level_color(3));
        EXPECT_EQ(value->get_theme_constant("outline_size"), 0);
        // Written again, not stacked: one holder with its two labels.
        EXPECT_EQ(parent.get_child_count(), 1);
        EXPECT_EQ(holder->get_child_count(), 2);
    }
    // Without a parent there is nowhere to put the holder, and the call returns null.
    EXPECT_EQ(set_inline_level_text(nullptr, nullptr, "Realm", "a", "b", 20, 1, Color()), nullptr);
    // A button texture with its own outline colour overrides the one passed in; panel_dark has
    // none, so the passed colour comes back.
    EXPECT_EQ(button_outline_color_for_texture("button_primary", Color()), hex_color("#173324"));
    EXPECT_EQ(button_outline_color_for_texture("panel_dark", hex_color("#123456")),
              hex_color("#123456"));
}

TEST(WidgetFactoryTest, TimeButtonAndWideCells) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    for (bool paused : {false, true}) {
        auto time = make_time_button("暂停", {120, 56}, paused);
        EXPECT_EQ(time->get_theme_font_size(), 21);
        EXPECT_EQ(font_color(time.get()), hex_color("#2f2114"));
        EXPECT_EQ(time->get_theme_constant("outline_size"), 0);
        // The pause state leaves the frame alone: the main time frame, margin 8, each state.
        for (const char* state : {"normal", "hover", "pressed"}) {
            StyleBoxRef box = time->get_theme_stylebox(state);
            ASSERT_TRUE(box) << state;
            EXPECT_EQ(box->kind, StyleBox::Kind::Texture) << state;
            // The style box may hold a loaded texture or just the path to one, so the check
            // compares whichever it has.
            if (box->texture.texture)
                EXPECT_EQ(box->texture.texture, ui_texture("main_time_frame")) << state;
            else
                EXPECT_EQ(box->texture.texture_path, ui_texture_path("main_time_frame")) << state;
            for (float m : box->content_margin) EXPECT_EQ(m, 8) << state;
        }
    }
    auto wide = make_wide_stat_cell("攻击", "120");
    EXPECT_EQ(wide->custom_minimum_size(), Vector2(420, 46));
    EXPECT_EQ(wide->size_flags_horizontal, SIZE_SHRINK_CENTER);
    auto* label = wide->get_node_as<Label>("HBoxContainer/LabelText");
    auto* value = wide->get_node_as<Label>("HBoxContainer/ValueText");
    ASSERT_TRUE(label && value);
    EXPECT_EQ(label->get_theme_font_size(), 21);
    EXPECT_EQ(value->get_theme_font_size(), 22);
    EXPECT_FLOAT_EQ(value->custom_minimum_size().x, 150);

    // The third argument names an extra label for the gain. It starts empty, but its minimum width
    // of 72 already keeps the room for it.
    auto passed = make_transmission_stat_cell("攻击", "120", "AttackGain");
    EXPECT_EQ(passed->custom_minimum_size(), Vector2(420, 46));
    auto* gain = passed->get_node_as<Label>("HBoxContainer/AttackGain");
    ASSERT_TRUE(gain);
    EXPECT_EQ(gain->get_text(), "");
    EXPECT_EQ(gain->get_theme_font_size(), 22);
    EXPECT_FLOAT_EQ(gain->custom_minimum_size().x, 72);
    EXPECT_EQ(font_color(gain), hex_color("#39d353"));
    EXPECT_EQ(gain->get_theme_color("font_outline_color"), hex_color("#111827"));
    EXPECT_EQ(gain->get_theme_constant("outline_size"), 2);
}

TEST(SmallWidgetsTest, FittingKeepsTheFirstPreferredSize) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    FontRef font = ui_font();
    ASSERT_TRUE(font);
    // Empty text has nothing to shrink for and returns the preferred size.
    EXPECT_EQ(fitted_size(font, "", 100, 30), 30);
    // A preferred size of 0 is raised to 1, the smallest size the fitting returns.
    EXPECT_EQ(fitted_size(font, "12345", 100, 0), 1);
    Label label("9999999999");
    label.clip_text = true;  // as a numeric label is laid out
    label.set_size({120, 40});
    label.add_theme_font_size_override("font_size", 40);
    fit_label(&label);
    int first = label.get_theme_font_size();
    EXPECT_LT(first, 40);
    // Of the label's 120 width, 4 are kept free, so the text must fit into 116.
    EXPECT_LE(font->string_width(label.get_text(), first), 120 - 4) << first;
    // The first fit replaced the size override with a smaller one. The second must start again
    // from the stored 40, or a label could shrink with a long number and never grow back.
    label.set_text("1");
    fit_label(&label);
    EXPECT_EQ(label.get_theme_font_size(), 40) << "back to the stored preferred size";
}

TEST(SmallWidgetsTest, CenterPairSharesOneSizeAndCentres) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    FontRef font = ui_font();
    ASSERT_TRUE(font);
    struct Case {
        float width;
        int preferred;
        int outline;  // on the value label; padding = 2 x outline + 4
    } cases[] = {{300, 30, 0}, {300, 30, 3}, {80, 30, 0}};
    for (const Case& c : cases) {
        Label name("攻击");
        Label value("12345");
        // A minimum width of 200 would hold the name wider than its text and push the pair off
        // centre, so the call has to reset it; the check for a zero minimum below depends on this.
        name.set_custom_minimum_size({200, 50});
        value.add_theme_constant_override("outline_size", c.outline);
        center_pair(&name, &value, c.width, 10, 40, c.preferred);
        const float padding = 2.0f * c.outline + 4;
        // Both labels get one size, found by fitting the two texts as one string into the width
        // less a padding for each label. With an outline of 3 the padding is 10, which leaves 300
        // - 20 = 280; the narrow case has 80 - 8 = 72.
        const int size = fitted_size(font, "攻击12345", c.width - 2 * padding, c.preferred);
        EXPECT_EQ(name.get_theme_font_size(), size) << c.width;
        EXPECT_EQ(value.get_theme_font_size(), size) << c.width;
        if (c.width < 100) {
            EXPECT_LT(size, c.preferred) << "a narrow pair shrinks";
        }
        // The text width is rounded up to a whole number, so a fraction of a pixel does not clip
        // the last character.
        EXPECT_FLOAT_EQ(name.get_size().x, std::ceil(font->string_width("攻击", size)) + padding);
        EXPECT_FLOAT_EQ(value.get_size().x, std::ceil(font->string_width("12345", size)) + padding);
        EXPECT_EQ(name.custom_minimum_size(), Vector2(0, 0));
        // Centred: the same margin on both sides, the value right after the name.
        const float left = name.get_position().x;
        // Compares the free space on the left with that on the right; a small tolerance allows for
        // float rounding.
        EXPECT_NEAR(left, c.width - (value.get_position().x + value.get_size().x), 1e-3) << c.width;
        EXPECT_FLOAT_EQ(value.get_position().x, left + name.get_size().x);
        EXPECT_EQ(name.get_position().y, 10);
        EXPECT_EQ(value.get_size().y, 40);
        EXPECT_EQ(name.horizontal_alignment, HAlign::Right);
        EXPECT_EQ(value.horizontal_alignment, HAlign::Left);
        // Clipping is switched on for both labels, so a text wider than its box cannot spill into
        // its neighbour.
        EXPECT_TRUE(name.clip_text && value.clip_text);
    }
}

// A rich label fits its plain text (the markup not counted) to its width less twice its
// outline and 4, on its normal font size.
TEST(SmallWidgetsTest, RichTextFitsItsPlainText) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    FontRef font = ui_font();
    ASSERT_TRUE(font);
    struct Case {
        float width;
        int outline;
        // The third case leaves 120 - 8 - 4 = 108 for the text; the last leaves 2 - 4 = -2, which
        // must still give a usable size.
        int preferred;
    } cases[] = {{400, 0, 28}, {120, 0, 28}, {120, 4, 28}, {2, 0, 28}};
    for (const Case& c : cases) {
        RichTextLabel label;
        label.set_text("[color=#ffd700]战力[/color] 1234567");
        label.set_size({c.width, 40});
        label.fit_content = true;
        label.add_theme_constant_override("outline_size", c.outline);
        // The plain text is passed separately, since measuring the label's own text would count
        // the colour tags as width.
        fit_rich(&label, "战力 1234567", c.preferred);
        const int size = label.get_theme_font_size("normal_font_size");
        EXPECT_EQ(size, fitted_size(font, "战力 1234567", c.width - 2 * c.outline - 4, c.preferred))
            << c.width << " " << c.outline;
        if (c.width >= 400) {
            EXPECT_EQ(size, c.preferred) << "room enough keeps the preferred size";
        }
        if (c.width < 10) {
            EXPECT_EQ(size, 1) << "no room at all is size 1";
        }
        // Size 1 is the floor and may still be too wide, so the width is checked only above it.
        if (size > 1) {
            EXPECT_LE(font->string_width("战力 1234567", size), c.width - 2 * c.outline - 4);
        }
        EXPECT_FALSE(label.fit_content) << "its height no longer follows the content";
    }
}

TEST(SmallWidgetsTest, PieSectors) {
    RefreshProgressPie pie;
    pie.set_size({100, 100});
    pie.set_progress(0.5f);
    std::vector<Vector2> pts = pie.sector_points();
    // The centre comes first, followed by 25 points along the arc for half a turn.
    ASSERT_EQ(pts.size(), 1u + 25u);
    EXPECT_NEAR(pts[1].x, 50, 1e-3);           // twelve o'clock
    // The radius is 49, one less than half of the 100 wide control, so the lowest point is at y
    // 99.
    EXPECT_NEAR(pts.back().y, 50 + 49, 1e-3);  // six o'clock, through the right half
    // The sector runs clockwise: with half the progress no point may lie left of the centre line.
    for (size_t i = 1; i < pts.size(); ++i) EXPECT_GE(pts[i].x, 50 - 1e-3);
    // So close to a full turn the sector gives no points at all, so callers must expect an empty
    // list.
    pie.set_progress(0.9995f);
    EXPECT_TRUE(pie.sector_points().empty());
    // Progress is clamped to the range up to 1, so 3 counts as complete.
    pie.set_progress(3);
    EXPECT_FLOAT_EQ(pie.progress(), 1);
}

using ScrollAreaTest = UiFixture;

TEST_F(ScrollAreaTest, DragsEmitDeltasAndASecondFingerIsIgnored) {
    auto* area = root->add_child(std::make_unique<ScrollTouchArea>());
    area->set_rect({100, 100, 200, 400});
    driver.frame();
    // Hands events straight to the interface's dispatcher, which lets the test choose finger
    // numbers and held buttons freely.
    auto feed = [&](const InputEvent& e) { driver.tree().gui().dispatch(e); };
    std::vector<float> deltas;
    area->dragged.connect([&](float d) { deltas.push_back(d); });
    feed(InputEvent::touch({150, 200}, true, 0));
    // The second finger lands while the first holds the drag; its move of 40 must not show up
    // among the deltas.
    feed(InputEvent::touch({160, 220}, true, 1));
    feed(InputEvent::touch_drag({150, 230}, {0, 30}, 0));
    feed(InputEvent::touch_drag({160, 260}, {0, 40}, 1));
    feed(InputEvent::touch_drag({150, 210}, {0, -20}, 0));
    feed(InputEvent::touch({150, 210}, false, 0));
    // The first finger has been lifted, so this late move of 90 is ignored, leaving 30 and -20.
    feed(InputEvent::touch_drag({150, 300}, {0, 90}, 0));
    EXPECT_EQ(deltas, (std::vector<float>{30, -20}));
    // A mouse drag that leaves the area keeps scrolling until the release.
    deltas.clear();
    // Sets the held buttons on the motion event itself, because that mask is how the area notices
    // a release it never received.
    auto held_move = [](Vector2 at, bool left_held) {
        InputEvent e = InputEvent::mouse_motion(at);
        e.button_mask = left_held ? MOUSE_BUTTON_MASK_LEFT : 0;
        return e;
    };
    feed(InputEvent::mouse_button({150, 200}, true));
    // x 600 is outside the area, which ends at 300, yet the move still counts: 260 - 200 = 60.
    feed(held_move({600, 260}, true));
    feed(InputEvent::mouse_button({600, 260}, false));
    feed(held_move({600, 300}, true));
    EXPECT_EQ(deltas, (std::vector<float>{60}));
    // A move without the left button held (its release went unseen) ends the drag.
    deltas.clear();
    feed(InputEvent::mouse_button({150, 200}, true));
    feed(held_move({150, 210}, true));
    feed(held_move({150, 230}, false));
    // The button is held again, but the drag ended with the move before, and only a new press
    // inside the area starts another. The single delta stays 210 - 200 = 10.
    feed(held_move({150, 250}, true));
    EXPECT_EQ(deltas, (std::vector<float>{10}));
    int wheel = 0;
    area->wheel_scrolled.connect([&](int d) { wheel = d; });
    // The signal's sign is the reverse of the value passed here: -1 in gives 1 out.
    driver.wheel_at({150, 200}, -1);
    EXPECT_EQ(wheel, 1);
}

using MobileStyleTest = UiFixture;

// Buttons there before the style and buttons made later, even under a pause, lose their hover
// look and tooltip; a hover picture set afterwards is undone when the pointer enters.
TEST_F(MobileStyleTest, StripsHoverFromButtonsBeforeAndAfterItAndUnderAPause) {
    // Two separate textures, so comparing handles tells whether the hover picture was replaced by
    // the normal one.
    TextureRef normal = Texture::create(Image::create(8, 8, Color(1, 1, 1, 1)), "normal");
    TextureRef hover = Texture::create(Image::create(8, 8, Color(1, 0, 0, 1)), "hover");
    auto make = [&](const char* name) {
        auto b = std::make_unique<TextureButton>();
        b->set_name(name);
        b->texture_normal = normal;
        b->texture_hover = hover;
        b->tooltip_text = "提示";
        b->set_rect({0, 0, 40, 40});
        return root->add_child(std::move(b));
    };
    TextureButton* before = make("Before");
    // Buttons already in the tree are bound as the style enters it, so the checks that follow need
    // no frame. Buttons added later wait for the end of a frame.
    driver.tree().root()->add_child(std::make_unique<MobileInteractionStyle>());
    EXPECT_EQ(before->texture_hover, normal);
    EXPECT_TRUE(before->tooltip_text.empty());
    driver.tree().set_paused(true);
    TextureButton* later = make("Later");
    driver.frame();
    EXPECT_EQ(later->texture_hover, normal) << "bound at the end of the frame, pause or not";
    EXPECT_TRUE(meta_flag(later, "mobile_hover_bound"));
    later->texture_hover = hover;
    // Binding strips the hover picture once; the handler left on the enter signal strips it again
    // when code sets a new one later.
    later->mouse_entered.emit();
    EXPECT_EQ(later->texture_hover, normal);
    // A button freed before the frame ends is skipped.
    make("Gone")->queue_free();
    driver.frame();
    driver.tree().set_paused(false);
}

using PopupRevealTest = UiFixture;

TEST_F(PopupRevealTest, RevealEndsAtTheFittedScaleAndPlaysOnce) {
    // The fixture turns effects off for steady tests, so the reveal tests must switch them on
    // before opening a dialog.
    set_ui_effects_override(true);
    Control* d = open("sect_detail_dialog", {750, 1334});
    driver.frame();  // fitted at the end of the frame, then the reveal starts
    EXPECT_TRUE(meta_flag(d, "popup_reveal_started"));
    driver.advance(0.03);
    // At 0.03 s the scale is still well below the final one, which shows that the reveal is under
    // way.
    EXPECT_LT(d->get_scale().x, 0.9f);
    // Asking again in mid-reveal must not restart the motion; the dialog still ends at rest after
    // the next 0.4 s.
    play_popup_reveal(d);
    driver.advance(0.4);
    // The 750 wide dialog is fitted to a width of 718, so the reveal has to end at about 0.957 and
    // not at 1.
    EXPECT_NEAR(d->get_scale().x, 718.0f / 750.0f, 1e-4);
    EXPECT_FLOAT_EQ(d->modulate.a, 1);

    // Closing the only level fades its overlay; the shrink takes 0.26 s.
    WeakRef<Control> weak = d->weak_ref<Control>();
    ColorRect* overlay = stack.dialog_overlay();
    stack.close_dialog_with_effect(d);
    driver.advance(0.1);
    EXPECT_LT(overlay->modulate.a, 0.5f);
    // The dialog lives on while it shrinks; at 0.35 s, past the 0.26 s of the motion, it has been
    // freed.
    EXPECT_TRUE(weak.valid());
    driver.advance(0.25);
    EXPECT_FALSE(weak.valid());
}

// A dialog that rebuilds its children as it opens (the treasury does) retires the reveal
// behaviour the stack gave it; one cut short leaves its dialog at rest. Either way the dialog
// ends drawn at its fitted scale, not at the reveal's first frame (small and see-through).
TEST_F(PopupRevealTest, ADialogWhoseRevealBehaviourGoesStillEndsAtRest) {
    set_ui_effects_override(true);
    const float fitted = 718.0f / 750.0f;
    Control* rebuilt = open("sect_detail_dialog", {750, 1334});
    // Queues the children for freeing before any frame has run, so the reveal behaviour goes
    // before it can play.
    for (const auto& child : rebuilt->children()) child->queue_free();
    driver.advance(0.5);
    EXPECT_NEAR(rebuilt->get_scale().x, fitted, 1e-4);
    EXPECT_FLOAT_EQ(rebuilt->modulate.a, 1);

    Control* cut = open("character_dialog", {750, 1334});
    driver.frame();
    driver.advance(0.05);
    // Makes sure the reveal is really in progress; cutting a finished one would prove nothing.
    ASSERT_LT(cut->modulate.a, 0.9f);
    // The behaviour is a child node with a fixed name. On leaving early it has to set the final
    // scale and opacity itself, as nothing else would finish the motion.
    cut->get_node("PopupRevealEffect")->queue_free();
    driver.frame();
    EXPECT_NEAR(cut->get_scale().x, fitted, 1e-4);
    EXPECT_FLOAT_EQ(cut->modulate.a, 1);
}

// A dialog whose popup effects are switched off opens without a reveal and closes at once.
TEST_F(PopupRevealTest, ADialogWithoutPopupEffectsNeitherRevealsNorShrinks) {
    set_ui_effects_override(true);
    auto made = std::make_unique<Control>("sect_detail_dialog");
    made->set_size({750, 1334});
    // Has to come before the dialog is opened, because opening is what sets up the reveal.
    disable_popup_effects(made.get());
    Control* d = stack.open_dialog("sect_detail_dialog", std::move(made));
    driver.frame();
    EXPECT_FALSE(meta_flag(d, "popup_reveal_started"));
    driver.advance(0.03);
    EXPECT_NEAR(d->get_scale().x, 718.0f / 750.0f, 1e-4) << "drawn at its fitted scale";
    EXPECT_FLOAT_EQ(d->modulate.a, 1);
    WeakRef<Control> weak = d->weak_ref<Control>();
    // The closing call is the one with the effect, yet the dialog is gone after a single frame, as
    // its own switch takes precedence.
    stack.close_dialog_with_effect(d);
    driver.frame();
    EXPECT_FALSE(weak.valid()) << "no closing shrink";
}

TEST_F(PopupRevealTest, ClosingALevelOverADimmedOneKeepsItsBackdrop) {
    set_ui_effects_override(true);
    open("sect_detail_dialog");
    Control* top = open("character_dialog");
    // Lets both reveals finish, so the opacity read during the close is not left over from the
    // opening.
    driver.advance(0.5);
    ColorRect* blocker = stack.notice_blocker();
    stack.close_dialog_with_effect(top);
    driver.advance(0.05);
    // Another dialog remains below and still needs its dimming, so the backdrop stays opaque
    // during the close instead of fading with the top dialog.
    EXPECT_FLOAT_EQ(blocker->modulate.a, 1);
    driver.advance(0.4);
    EXPECT_EQ(stack.depth(), 1);
}

// Builds a sound manager over a null audio device, with a temporary asset folder that holds just
// two sound files. The driver is a member with its own initialiser, so it exists before the
// constructor body installs the manager into its tree.
class SoundFixture : public ::testing::Test {
  protected:
    SoundFixture() {
        dir = std::filesystem::temp_directory_path() / "veltmar_ui_sounds";
        std::filesystem::create_directories(dir / "音频");
        // The content is not audio: for these tests it is enough that the files exist, and an
        // event whose file is absent can be told apart.
        for (const char* f : {"按钮点击音.mp3", "成功音效.mp3"})
            std::ofstream(dir / "音频" / f) << "not really audio";
        set_asset_root(dir.string());
        device = AudioDevice::open_null(16);
        manager = UISoundManager::install(driver.tree(), device.get());
    }
    ~SoundFixture() override {
        // The asset root is shared by the process, so it is pointed away from the folder before
        // the folder is deleted.
        set_asset_root(platform::packaged_dir());
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    HeadlessDriver driver{HeadlessOptions{RendererKind::Null}};
    std::unique_ptr<AudioDevice> device;
    UISoundManager* manager = nullptr;
};

TEST_F(SoundFixture, ClicksEventsVolumeAndThePool) {
    std::vector<std::string> played;
    manager->sound_played.connect([&](const std::string& k) { played.push_back(k); });
    manager->play_event("victory");
    manager->play_event("failure");  // its file is missing: silent and unsignalled
    manager->play_event("nope");
    EXPECT_EQ(played, (std::vector<std::string>{"victory"}));
    // Volume is clamped to 100 percent. At 0 the pool is set to -80 dB, since the logarithm of
    // zero has no finite value in decibels.
    manager->set_volume_percent(150);
    EXPECT_DOUBLE_EQ(manager->get_volume_percent(), 100);
    manager->set_volume_percent(0);
    EXPECT_FLOAT_EQ(manager->pool()->volume_db(), -80.0f);

    for (int i = 0; i < 5; ++i) manager->play_button_sound();  // six busy with the victory
    // The victory sound and five clicks fill the six players without a steal. The next click takes
    // player 0 and moves the steal index to 1, so steals go round the pool in turn.
    EXPECT_EQ(manager->pool()->next_steal_index(), 0);
    manager->play_button_sound();
    EXPECT_EQ(manager->last_voice(), 0) << "the seventh reuses the first player";
    EXPECT_EQ(manager->pool()->next_steal_index(), 1);

    // Buttons added later sound on press; the encounter button plays its own.
    auto* button = driver.tree().root()->add_child(std::make_unique<Button>("按"));
    auto* xunyuan = driver.tree().root()->add_child(std::make_unique<Button>("寻"));
    xunyuan->set_name("XunyuanButton");
    // Drops the entries from before, leaving only what the two presses cause.
    played.clear();
    button->emit_click();
    xunyuan->emit_click();
    // Both buttons were pressed, but the encounter button adds no button sound to the list.
    EXPECT_EQ(played, (std::vector<std::string>{"button"}));
}

TEST(GlobalClickEffectTest, SparklesCapAtSixteenAndLetTouchesThrough) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    GlobalClickEffect* effect = GlobalClickEffect::install(driver.tree());
    std::vector<TextureRef> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back(Texture::create(Image::create(200, 200, Color(0, 0, 0, 1))));
    // Frames are handed over directly, so the effect can be tested without an animation file.
    effect->set_frames(frames);
    auto* button = driver.tree().root()->add_child(std::make_unique<Button>("下"));
    button->set_rect({0, 0, 750, 1334});
    driver.frame();
    // The button was added after the effect, yet by the end of the frame the effect is the last
    // child again and so draws above it.
    EXPECT_EQ(effect->get_index(), driver.tree().root()->get_child_count() - 1);
    int presses = 0;
    button->pressed.connect([&] { ++presses; });
    driver.tap_at({100, 100});
    // The effect covers the button but must not take the tap: the press arrives and a sparkle
    // starts as well.
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(effect->active_count(), 1u);
    // With the tap's sparkle this asks for 21 in all, well past the cap of 16.
    for (int i = 0; i < 20; ++i) effect->play_at({10.0f * i, 10});
    EXPECT_LE(effect->active_count(), 16u);
    EXPECT_TRUE(decode_click_animation("/nonexistent.gif").empty());
}

TEST(GlobalClickEffectTest, GifFramesComposeOnOpaqueBlack) {
    // A 1 x 1 GIF whose only pixel is transparent.
    const unsigned char gif[] = {'G', 'I', 'F',  '8',  '9',  'a',  1,    0, 1,    0,    0x80,
                                 0,   0,   0xff, 0xff, 0xff, 0,    0,    0, 0x21, 0xf9, 4,
                                 1,   0,   0,    0,    0,    0x2c, 0,    0, 0,    0,    1,
                                 0,   1,   0,    0,    2,    2,    0x44, 1, 0,    0x3b};
    std::filesystem::path file = std::filesystem::temp_directory_path() / "veltmar_click.gif";
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the decoder opens the file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(gif), sizeof gif);
    std::vector<TextureRef> frames = decode_click_animation(file.string());
    ASSERT_EQ(frames.size(), 1u);
    // The single pixel is scaled up to a frame 200 wide, and its transparency becomes opaque
    // black, as the sample from the middle shows.
    EXPECT_EQ(frames[0]->width(), 200);
    EXPECT_EQ(frames[0]->image().get_pixel(100, 100), Color(0, 0, 0, 1));
    // Opening the file again for writing empties it first, so nothing of the earlier image is left
    // for the decoder to find.
    std::ofstream(file, std::ios::binary) << "PNG not a gif at all";
    EXPECT_TRUE(decode_click_animation(file.string()).empty());
    std::filesystem::remove(file);
}

TEST(WindowLayoutBridgeTest, SnapshotsFromTheBridgeAreCheckedAndApplied) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    platform::PluginRegistry plugins;
    auto bridge = std::make_shared<platform::SimplePlugin>();
    // The window is twice the 750 x 1334 canvas, so a bar of 200 window pixels becomes 100 canvas
    // units and leaves a height of 1234.
    bridge->add_method("getSnapshot", [](const Array&) {
        return Value(R"({"window":[1500,2668],"bars":[0,200,0,0]})");
    });
    // The bridge is registered before the service is attached, so its snapshot is there to be read
    // when the layout first asks.
    ASSERT_TRUE(plugins.register_singleton(WINDOW_LAYOUT_BRIDGE, bridge));
    WindowLayoutService* layout = WindowLayoutService::install(driver.tree());
    layout->attach_plugins(&plugins);
    driver.frame();
    EXPECT_EQ(layout->display_safe_rect(), Rect2(0, 100, 750, 1234));
    // Later changes arrive as signals; text that is not a record is ignored.
    bridge->emit_signal("layout_changed", Array{Value("[1,2]")});
    // Signals from a plugin wait in a queue until drained; the frame after that applies the new
    // layout.
    plugins.drain();
    driver.frame();
    EXPECT_EQ(layout->display_safe_rect(), Rect2(0, 100, 750, 1234));
    ASSERT_TRUE(layout->native_snapshot().has_value());
    EXPECT_EQ(layout->native_snapshot()->window, Vector2(1500, 2668)) << "the last record kept";
    // The record names no bars, and they count as zero instead of being carried over from the last
    // one, so the full canvas is free again.
    bridge->emit_signal("layout_changed", Array{Value(R"({"window":[750,1334]})")});
    plugins.drain();
    driver.frame();
    EXPECT_EQ(layout->display_safe_rect(), Rect2(0, 0, 750, 1334));
    EXPECT_EQ(layout->native_snapshot()->window, Vector2(750, 1334));
    // A test snapshot takes the native one's place, and later native text leaves it there.
    layout->set_test_snapshot(Dict{{"window", Array{Value(750), Value(1334)}},
                                   {"cutout", Array{Value(0), Value(60), Value(0), Value(0)}}});
    EXPECT_EQ(layout->display_safe_rect(), Rect2(0, 60, 750, 1274)) << "reflowed at once";
    // The cutout's second number is its top edge: 60 is taken off the height of 1334, leaving
    // 1274.
    EXPECT_EQ(layout->native_snapshot()->cutout.top, 60);
    // While the test snapshot is in place this valid native record is dropped, and both the stored
    // window and the free area stay as they were.
    bridge->emit_signal("layout_changed", Array{Value(R"({"window":[1500,2668]})")});
    plugins.drain();
    driver.frame();
    EXPECT_EQ(layout->native_snapshot()->window, Vector2(750, 1334));
    EXPECT_EQ(layout->display_safe_rect(), Rect2(0, 60, 750, 1274));
}

}  // namespace
}  // namespace veltmar::ui::testing
