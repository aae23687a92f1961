/*
 * Shows a person's character detail above an open encounter dialog and builds the framed rows that
 * list what an encounter changed. The two guarded openers choose which record to show and end in
 * the nested opener, which replaces an open detail, lets the character feature build the new one,
 * then settles dimming and stacking. Dialogs are looked up by field name when needed rather than
 * kept between calls. The row builders stand apart from this and just append controls to a list.
 */
#include "xunyuan/xunyuan_detail_openers.h"

#include <algorithm>

#include "engine/widgets.h"
#include "shell/game_host.h"
#include "ui/dialog_layer_rules.h"
#include "ui/dialog_stack.h"
#include "ui/widget_factory.h"
#include "xunyuan/xunyuan_detail_rules.h"
#include "xunyuan/xunyuan_module.h"

namespace veltmar::xunyuan {

namespace {

constexpr const char* CHARACTER_FIELD = "character_dialog";
constexpr const char* XUNYUAN_FIELD = "xunyuan_dialog";

XunyuanGameFields& fields(shell::GameHost& game) {
    return game.host().features.fields<XunyuanGameFields>();
}

// A missing dialog and a node that is no Control both come out as null, so callers need a single
// test.
Control* as_control(Node* node) {
    return dynamic_cast<Control*>(node);
}

// Opens once at a time: a request while one opens is dropped.
template <class Open>
void guarded(shell::GameHost& game, Open&& open) {
    XunyuanGameFields& f = fields(game);
    if (f.opening_xunyuan_detail) return;
    // The flag covers the whole synchronous opening. Code run inside must not go through guarded
    // again, or its request is dropped; that is why the nested opener takes no guard itself.
    f.opening_xunyuan_detail = true;
    open();
    f.opening_xunyuan_detail = false;
}

}  // namespace

void raise_character_dialog_over_xunyuan(shell::GameHost& game) {
    ui::DialogStack& stack = game.dialogs();
    Control* detail = as_control(stack.dialog(CHARACTER_FIELD));
    if (!detail) return;
    // The detail keeps a higher layer it already has: at 20 over a blocker at 12 it stays at 20,
    // at 10 it rises to 13.
    if (ColorRect* blocker = stack.notice_blocker())
        detail->set_z_index(std::max(detail->get_z_index(), blocker->get_z_index() + 1));
    if (Node* parent = detail->get_parent())
        parent->move_child(detail, static_cast<int>(parent->get_child_count()) - 1);
}

void open_xunyuan_nested_character_detail(shell::GameHost& game, const Dict& person,
                                          bool readonly) {
    ui::DialogStack& stack = game.dialogs();
    // The old detail goes first, so the lookup after opening can find nothing but the new one.
    if (Node* open = stack.dialog(CHARACTER_FIELD)) stack.close_dialog_node(open);
    // The detail's opener takes the dialog pause: over an open encounter dialog that adds a
    // notice blocker above it.
    game.open_feature(
        "character",
        Dict{{"person", person}, {"tab", "属性"}, {"animate", true}, {"readonly", readonly}});
    Control* detail = as_control(stack.dialog(CHARACTER_FIELD));
    if (!detail) return;  // the opener released its pause and logged
    if (ColorRect* blocker = stack.notice_blocker()) {
        // One dim layer: the blocker dims in full, sits above the encounter dialog, and the
        // base overlay beneath steps aside until the detail closes.
        blocker->color = ui::DIALOG_BACKDROP_COLOR;
        if (Control* encounter = as_control(stack.dialog(XUNYUAN_FIELD)))
            blocker->set_z_index(std::max(blocker->get_z_index(), encounter->get_z_index() + 1));
        stack.suspend_xunyuan_base_dialog_overlay();
    }
    // Closing the detail brings the base overlay back.
    detail->set_meta("xunyuan_single_backdrop", true);
    raise_character_dialog_over_xunyuan(game);
}

void open_xunyuan_character_detail(shell::GameHost& game, const Dict& person) {
    guarded(game, [&] {
        XunyuanHost& rules = xunyuan_fields(game.host()).rules_host();
        // Both branches yield a record separate from the caller's: a deep copy of a current one,
        // or a newly normalised one.
        Dict shown = xunyuan_detail_is_current(rules, person)
                         ? person.duplicate(true)
                         : xunyuan_detail_person(rules, person);
        open_xunyuan_nested_character_detail(game, shown, true);
    });
}

void open_xunyuan_role_card_detail(shell::GameHost& game, const Dict& person) {
    // This branch stays outside the guard because the function it calls takes the guard itself.
    if (person.get_bool("xunyuan_encounter", false)) {
        open_xunyuan_character_detail(game, person);
        return;
    }
    guarded(game, [&] { open_xunyuan_nested_character_detail(game, person, false); });
}

std::unique_ptr<Control> make_xunyuan_change_row(const std::string& text, Color rarity_color,
                                                 float width) {
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    // One line gives 48 and is raised to 72, two lines give 76, three give 104.
    const float height = std::max(72.0f, 20.0f + 28.0f * static_cast<float>(lines));
    auto row = std::make_unique<Panel>();
    row->set_name("XunyuanChangeRow");
    row->set_custom_minimum_size({width, height});
    row->set_size({width, height});
    row->mouse_filter = MouseFilter::Ignore;
    row->add_theme_stylebox_override(
        "panel", ui::make_style(Color::from_html("#fbf4e4", Color()), rarity_color, 2, 10));
    auto label = ui::make_label(text, 20);
    label->set_name("Text");
    label->set_wrap(WrapMode::Word);
    label->add_theme_color_override("font_color", Color::from_html("#3b2a14", Color()));
    label->set_position({16, 10});
    label->set_size({width - 32, height - 20});
    row->add_child(std::move(label));
    return row;
}

void add_xunyuan_result_rows(Control* list, const Dict& result, Color rarity_color) {
    if (!list) return;
    // A list that has no width yet gets rows of the default 560.
    const float width = list->get_size().x > 0 ? list->get_size().x : 560.0f;
    for (const std::string& text : xunyuan_result_row_texts(result))
        list->add_child(make_xunyuan_change_row(text, rarity_color, width));
}

}  // namespace veltmar::xunyuan
