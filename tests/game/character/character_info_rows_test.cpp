#include <gtest/gtest.h>

#include "character/character_info_rows.h"
#include "engine/effects/canvas_effects.h"
#include "engine/headless_driver.h"
#include "engine/widgets.h"

namespace veltmar::character {
namespace {

const Color INK = Color::from_html("#2f2114");

Label* value_of(Control* row) {
    return dynamic_cast<Label*>(row->get_node("Value"));
}

// The value's colour rules, first match wins; the level index beats a colour.
TEST(CharacterInfoRows, ValueColourRules) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    struct Case {
        Color colour;
        int level;
        Color expect;
        int outline;
    };
    const Color red(1, 0, 0, 1);
    const Case cases[] = {
        {red, 1, INK, 0},                 // level 0/1: ink, no outline
        {Color(0, 0, 0, 0), -1, INK, 1},  // nothing: ink with the light outline
        {red, -1, red, 0},                // a colour: that colour, no outline
    };
    for (const Case& c : cases) {
        auto row = make_character_long_info_row("", "");
        row->hide();
        set_info_row_text(row.get(), "境界", "练气", c.colour, c.level);
        Label* value = value_of(row.get());
        EXPECT_TRUE(row->is_visible());
        EXPECT_EQ(value->get_text(), "练气");
        EXPECT_EQ(value->get_theme_color("font_color"), c.expect);
        EXPECT_EQ(value->get_theme_constant("outline_size"), c.outline);
    }
    // The top level is a gradient, and configuring the row again keeps it.
    auto row = make_character_long_info_row("", "");
    set_info_row_text(row.get(), "品质", "仙品", Color(0, 0, 0, 0), 7);
    configure_character_info_row(row.get());
    const CanvasEffects* fx = canvas_effects(value_of(row.get()));
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->gradient.has_value());
    set_info_row_text(nullptr, "a", "b");  // a missing row does nothing
}

// Two columns, 52 apart, stopping at the first missing row; keep_y keeps the authored y.
TEST(CharacterInfoRows, GridStopsAtTheFirstGap) {
    HeadlessDriver driver(HeadlessOptions{RendererKind::Null});
    Control rows("InfoRows");
    rows.set_position({10, 200});
    for (int n : {1, 2, 3, 4, 5, 7}) {
        auto row = make_character_long_info_row("名", "值");
        row->set_name(n < 10 ? "InfoRow0" + std::to_string(n) : "InfoRow" + std::to_string(n));
        row->set_position({-1, -1});
        rows.add_child(std::move(row));
    }
    configure_character_info_rows_layout(&rows, true);
    EXPECT_EQ(rows.get_position(), Vector2(56.6f, 200));
    EXPECT_EQ(rows.get_scale(), Vector2(0.95f, 0.95f));
    EXPECT_EQ(rows.get_size(), Vector2(585, 308));
    auto at = [&](const char* name) {
        return dynamic_cast<Control*>(rows.get_node(name))->get_position();
    };
    EXPECT_EQ(at("InfoRow02"), Vector2(300, 0));
    EXPECT_EQ(at("InfoRow05"), Vector2(0, 104));
    EXPECT_EQ(at("InfoRow07"), Vector2(-1, -1));  // after the gap: not placed
    configure_character_info_rows_layout(&rows);
    EXPECT_FLOAT_EQ(rows.get_position().y, 413.85f);
}

}  // namespace
}  // namespace veltmar::character
