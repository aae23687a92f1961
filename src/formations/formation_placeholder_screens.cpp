/*
 * Builds the formation list and the configuration screen from plain widgets. Each screen is a
 * frame opened in the dialog stack's formation slot, carrying its battle target and formation id
 * as metadata so that it can be rebuilt later. Seating buttons run a battle rule on the host and
 * then reopen the configuration, rather than updating widgets in place. Since a frame can be gone
 * by the time a handler needs it, handlers that touch it hold a weak reference; the host is held
 * by plain pointer and must outlive the screens.
 */
#include "formations/formation_placeholder_screens.h"

#include <cstdio>

#include "battle/formation_rules.h"
#include "core/utf8.h"
#include "engine/containers.h"
#include "engine/widgets.h"
#include "formations/formation_dialog_rules.h"
#include "formations/formation_screen_host.h"
#include "formations/host_formations.h"
#include "items/formation_catalog.h"
#include "ui/dialog_stack.h"
#include "ui/resource_value_rules.h"
#include "ui/widget_factory.h"

namespace veltmar::formations {

namespace {

constexpr Color INK{0.18f, 0.13f, 0.08f, 1};
constexpr Color MUTED{0.45f, 0.42f, 0.38f, 1};

// Frame and backdrop both stop the mouse, so taps do not reach what lies under the dialog. The
// panel ignores it, because the screen's content is added to the frame as the panel's siblings and
// not inside it. Children added later are drawn over the backdrop and panel, so those two have to
// go in first.
std::unique_ptr<Control> make_frame(const std::string& name) {
    auto frame = std::make_unique<Control>(name);
    frame->set_rect(Rect2(0, 0, 750, 1334));
    frame->mouse_filter = MouseFilter::Stop;
    auto back = std::make_unique<ColorRect>(Color(0.06f, 0.04f, 0.03f, 0.9f));
    back->set_name("Backdrop");
    back->set_rect(Rect2(0, 0, 750, 1334));
    back->mouse_filter = MouseFilter::Stop;
    frame->add_child(std::move(back));
    auto surface = std::make_unique<Panel>();
    surface->set_name("Surface");
    surface->set_rect(Rect2(20, 80, 710, 1180));
    surface->mouse_filter = MouseFilter::Ignore;
    surface->add_theme_stylebox_override(
        "panel",
        ui::make_style(Color(0.93f, 0.87f, 0.74f, 1), Color(0.55f, 0.38f, 0.18f, 1), 3, 16));
    frame->add_child(std::move(surface));
    return frame;
}

// The parent takes ownership of the label, so the returned pointer is good only while the parent
// keeps it. Text longer than the rectangle is clipped, not wrapped.
Label* add_text(Control* parent, const std::string& text, Rect2 rect, int size,
                HAlign align = HAlign::Left, Color colour = INK) {
    auto l = ui::make_label(text, size, align);
    l->set_rect(rect);
    l->vertical_alignment = VAlign::Center;
    l->clip_text = true;
    l->add_theme_color_override("font_color", colour);
    return parent->add_child(std::move(l));
}

std::unique_ptr<Button> make_formation_placeholder_button(const std::string& text, Vector2 size,
                                                          bool primary) {
    auto b = primary ? ui::make_primary_button(text, size) : ui::make_secondary_button(text, size);
    b->add_theme_font_size_override("font_size", 20);
    b->focus_mode = FocusMode::None;
    b->add_theme_color_override("font_disabled_color", Color(0.55f, 0.55f, 0.55f, 1));
    return b;
}

// A panel turned into a circle by a corner radius of half its size. The rim is 2 wide only when
// its colour has some alpha, so the default draws none. Text is sized at 42 percent of the
// diameter with a floor of 10: a 72 circle gets size 30, and a 20 circle gets 10 instead of 8.
std::unique_ptr<Control> make_circle(float diameter, Color fill, const std::string& text,
                                     Color text_colour, Color rim = Color(0, 0, 0, 0)) {
    auto p = std::make_unique<Panel>();
    p->set_custom_minimum_size({diameter, diameter});
    p->set_size({diameter, diameter});
    p->mouse_filter = MouseFilter::Ignore;
    int radius = static_cast<int>(diameter / 2);
    p->add_theme_stylebox_override("panel", ui::make_style(fill, rim, rim.a > 0 ? 2 : 0, radius));
    if (!text.empty()) {
        auto l =
            ui::make_label(text, std::max(10, static_cast<int>(diameter * 0.42f)), HAlign::Center);
        l->set_rect(Rect2(0, 0, diameter, diameter));
        l->vertical_alignment = VAlign::Center;
        l->add_theme_color_override("font_color", text_colour);
        p->add_child(std::move(l));
    }
    return p;
}

// Stands in for a portrait with the first character of the name on a coloured disc. A portrait
// colour that is not a string gives the default brown.
std::unique_ptr<Control> make_avatar(const Dict& person, float diameter, bool selected) {
    std::string name = person.get_string("name");
    Color fill = person.get("portrait_color").is_string()
                     ? Color::from_html(person.get_string("portrait_color").c_str(),
                                        Color(0.45f, 0.35f, 0.25f, 1))
                     : Color(0.45f, 0.35f, 0.25f, 1);
    // Selection brightens each channel by a quarter and caps it at 1, so 0.45 becomes 0.5625 while
    // 0.9 stops at 1.
    if (selected)
        fill = Color(std::min(1.0f, fill.r * 1.25f), std::min(1.0f, fill.g * 1.25f),
                     std::min(1.0f, fill.b * 1.25f), 1);
    // The first character is cut by UTF-8 character, not by byte, so a Chinese name does not end
    // up as a broken sequence.
    return make_circle(diameter, fill, name.empty() ? "无" : utf8_substr(name, 0, 1),
                       Color(1, 0.97f, 0.88f, 1),
                       selected ? Color(0.95f, 0.78f, 0.3f, 1) : Color(0, 0, 0, 0));
}

std::unique_ptr<Control> make_empty_seat(float diameter) {
    return make_circle(diameter, Color(1.0f, 0.95f, 0.8f, 0.16f), "", INK);
}

// Gives the frame to the stack and returns the opened node, or null without a stack; callers must
// check before adding content. The target is deep-copied into the metadata, so later changes to
// the caller's dictionary do not reach it.
Control* open_frame(FormationScreenHost& host, const std::string& name, const Dict& target,
                    const std::string& formation_id) {
    ui::DialogStack* stack = host.dialog_stack();
    if (!stack) return nullptr;
    auto frame = make_frame(name);
    frame->set_meta("placeholder_target", target.duplicate(true));
    frame->set_meta("placeholder_formation", formation_id);
    return stack->open_dialog(FORMATION_DIALOG_FIELD, std::move(frame));
}

// Closes before going on, because the next step may open another dialog in the same slot. The next
// step still runs when there is no stack.
void close_then(FormationScreenHost& host, Node* frame, const std::function<void()>& next) {
    if (ui::DialogStack* stack = host.dialog_stack()) stack->close_dialog_node(frame);
    if (next) next();
}

}  // namespace

// One card of the list: title with level, power, a row of member circles, seat count, bonuses and
// the button that opens the configuration. A locked formation shows the same figures in muted
// colours with its button disabled. The card is returned unattached, and the caller owns it until
// it is added to a parent.
std::unique_ptr<Control> make_formation_list_card(FormationScreenHost& host, const Dict& def,
                                                  const Dict& target) {
    std::string id = def.get_string("id");
    bool unlocked = battle::formation_unlocked(host, id);
    Color ink = unlocked ? INK : MUTED;
    auto card = std::make_unique<Panel>();
    // Only the last two characters of the id enter the name, so an id ending in "03" gives
    // "FormationCard03". The id therefore needs at least two characters.
    card->set_name("FormationCard" + id.substr(id.size() - 2));
    card->set_custom_minimum_size({650, 250});
    card->mouse_filter = MouseFilter::Pass;
    card->add_theme_stylebox_override(
        "panel",
        ui::make_style(unlocked ? Color(0.98f, 0.94f, 0.84f, 1) : Color(0.8f, 0.78f, 0.74f, 1),
                       Color(0.6f, 0.45f, 0.25f, 1), 2, 12));
    char title[96];
    // The size argument keeps the write inside the buffer; a longer title is cut at 95 bytes.
    std::snprintf(title, sizeof title, "%s  %lld级", def.get_string("name").c_str(),
                  static_cast<long long>(battle::formation_level(host, id)));
    add_text(card.get(), title, Rect2(20, 10, 330, 44), 28, HAlign::Left, ink);
    add_text(card.get(), "战力 " + battle::formation_power_text(host, id), Rect2(360, 10, 270, 44),
             24, HAlign::Right, ink);
    Array people = battle::formation_configured_members(host, id);
    PreviewRow row =
        list_card_preview(static_cast<int64_t>(people.size()), def.get_int("member_count"));
    auto avatars = std::make_unique<HBoxContainer>();
    avatars->set_rect(Rect2(20, 62, 610, 52));
    avatars->mouse_filter = MouseFilter::Ignore;
    // Circles of 50 with gaps of 8 fit ten to the 610 wide row: ten take 572, while eleven would
    // need 630.
    avatars->add_theme_constant_override("separation", 8);
    for (int i = 0; i < row.avatars; ++i)
        avatars->add_child(make_avatar(people.get_dict(i), 50, false));
    for (int i = 0; i < row.empty; ++i) avatars->add_child(make_empty_seat(50));
    // Members that do not get a circle of their own are summed up in one last badge, so an
    // overflow of 3 reads "+3".
    if (row.overflow > 0)
        avatars->add_child(make_circle(50, Color(0.55f, 0.38f, 0.18f, 1),
                                       "+" + std::to_string(row.overflow), Color(1, 1, 1, 1)));
    card->add_child(std::move(avatars));
    char seats[64];
    std::snprintf(seats, sizeof seats, "上阵人数：%zu/%lld",
                  battle::formation_registry_numbers(host, id).size(),
                  static_cast<long long>(battle::formation_member_limit(host, id)));
    add_text(card.get(), seats, Rect2(20, 122, 400, 36), 22, HAlign::Left, ink);
    add_text(card.get(), "主属性：" + battle::formation_main_bonus_text(host, id),
             Rect2(20, 158, 400, 36), 22, HAlign::Left, ink);
    add_text(card.get(), "副属性：" + battle::formation_sub_bonus_text(host, id),
             Rect2(20, 194, 400, 36), 22, HAlign::Left, ink);
    // A non-empty target means the list was opened to choose a formation for a battle, so the
    // button then says "select" instead of "configure".
    std::string label = !unlocked ? "未解锁" : (target.empty() ? "人员配置" : "选择");
    auto button = make_formation_placeholder_button(label, {180, 56}, true);
    button->set_name("ConfigButton");
    button->set_position({450, 178});
    button->set_disabled(!unlocked);
    // The handler runs long after this call has returned, so it keeps a pointer to the host and
    // its own deep copy of the target.
    FormationScreenHost* h = &host;
    Dict t = target.duplicate(true);
    button->pressed.connect([h, id, t] { open_formation_config_dialog(*h, id, t); });
    card->add_child(std::move(button));
    return card;
}

// Shows a card for each formation in the catalogue, locked ones included, in catalogue order.
// Without a dialog stack nothing is built.
void open_placeholder_formation_list(FormationScreenHost& host, const Dict& target) {
    Control* frame = open_frame(host, "FormationDialog", target, "");
    if (!frame) return;
    add_text(frame, "阵法", Rect2(20, 96, 710, 60), 36, HAlign::Center);
    auto scroll = std::make_unique<ScrollContainer>();
    scroll->set_name("CardScroll");
    scroll->set_rect(Rect2(50, 166, 660, 980));
    scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    auto list = std::make_unique<VBoxContainer>();
    list->set_name("CardList");
    list->add_theme_constant_override("separation", 12);
    for (const Value& v : items::all_formations())
        list->add_child(make_formation_list_card(host, v.as_dict(), target));
    scroll->add_child(std::move(list));
    frame->add_child(std::move(scroll));
    auto close = make_formation_placeholder_button("关闭", {220, 64}, false);
    close->set_name("CloseButton");
    close->set_position({265, 1170});
    FormationScreenHost* h = &host;
    auto weak = frame->weak_ref<Control>();
    Dict t = target.duplicate(true);
    // Closing differs by target. From a plain visit it just closes; from a battle it goes on to
    // the configuration, so that the battle can still be started from there.
    close->pressed.connect([h, weak, t] {
        Control* f = weak.get();
        if (!f) return;
        // Holds its own copies of the host pointer and target, because the button and its handler
        // belong to the frame being closed just before this runs.
        close_then(*h, f, [h, t] {
            if (t.empty()) return;
            std::string id = items::active_formation_id(h->state());
            // An active formation that is locked is replaced by the highest unlocked one. If that
            // is empty too, no configuration opens.
            if (!battle::formation_unlocked(*h, id)) id = items::highest_unlocked_id(h->state());
            if (!id.empty()) open_formation_config_dialog(*h, id, t);
        });
    });
    frame->add_child(std::move(close));
}

// Draws the seating board with the bonus text above it and the seat count and power below. The
// holder is 130 taller than the board: 44 go above it and the remaining 86 hold the lower texts.
// It only reads from the host, so it has to be rebuilt to show a change.
std::unique_ptr<Control> make_formation_placeholder(FormationScreenHost& host, const Dict& def,
                                                    Vector2 board_size) {
    std::string id = def.get_string("id");
    auto holder = std::make_unique<Control>("FormationPlaceholder");
    holder->set_size({board_size.x, board_size.y + 130});
    holder->mouse_filter = MouseFilter::Ignore;
    add_text(holder.get(), "阵法效果：" + battle::formation_bonus_summary_text(host, id),
             Rect2(0, 0, board_size.x, 40), 22);
    auto board = std::make_unique<Panel>();
    board->set_name("Board");
    board->set_rect(Rect2({0, 44}, board_size));
    board->mouse_filter = MouseFilter::Ignore;
    board->add_theme_stylebox_override(
        "panel",
        ui::make_style(Color(0.2f, 0.15f, 0.1f, 0.9f), Color(0.6f, 0.45f, 0.25f, 1), 2, 12));
    add_text(board.get(), "阵法素材", Rect2(12, 6, 200, 30), 20, HAlign::Left,
             Color(0.95f, 0.85f, 0.6f, 1));
    int64_t limit = battle::formation_member_limit(host, id);
    Array numbers = battle::formation_registry_numbers(host, id);
    // Sized from the seat limit and not from the people seated, so the circles keep their size as
    // the formation fills up.
    float d = static_cast<float>(placeholder_avatar_diameter(limit));
    // Seats are filled in registry-number order. With a limit of 5 and 3 numbers, the first three
    // seats look up a person and the last two are empty; a number that finds nobody also draws an
    // empty seat.
    for (int i = 0; i < limit; ++i) {
        Vector2 c = placeholder_slot_position(i, static_cast<int>(limit), board_size);
        Dict person = i < static_cast<int>(numbers.size())
                          ? host.find_person_by_registry(numbers.get_int(i))
                          : Dict();
        std::unique_ptr<Control> seat =
            person.empty() ? make_empty_seat(d) : make_avatar(person, d, true);
        char name[32];
        // Slot names count from 1 with two digits, so index 0 is "FormationSlot01".
        std::snprintf(name, sizeof name, "FormationSlot%02d", i + 1);
        seat->set_name(name);
        // The slot position is the circle's centre, while widgets are placed by their top left
        // corner. A centre of 100, 100 with a diameter of 60 is placed at 70, 70.
        seat->set_position(c - Vector2{d / 2, d / 2});
        board->add_child(std::move(seat));
    }
    holder->add_child(std::move(board));
    char seats[64];
    std::snprintf(seats, sizeof seats, "上阵人数：%zu/%lld", numbers.size(),
                  static_cast<long long>(limit));
    add_text(holder.get(), seats, Rect2(0, board_size.y + 52, 320, 36), 22);
    add_text(holder.get(), "战力：" + battle::formation_power_text(host, id),
             Rect2(330, board_size.y + 52, board_size.x - 330, 36), 22, HAlign::Right);
    return holder;
}

// Builds the whole configuration screen from the state as it is now: board, action row, roster
// grid and bottom button. The values are not watched, so whatever changes the formation has to
// open the screen again.
void open_placeholder_formation_config(FormationScreenHost& host, const std::string& id,
                                       const Dict& target) {
    Dict def = items::formation_by_id(id);
    Control* frame = open_frame(host, "FormationConfigDialog", target, id);
    if (!frame) return;
    FormationScreenHost* h = &host;
    Dict t = target.duplicate(true);
    auto weak = frame->weak_ref<Control>();
    // Wraps a seating action so that the screen is rebuilt once it has run; the order matters,
    // since the new screen reads the changed seats. If the action itself led to this frame being
    // closed, the weak reference is no longer valid and nothing is reopened. Captures are by value
    // because this function has returned by the time a button is pressed.
    auto after = [h, weak, id, t](std::function<void()> action) {
        return [h, weak, id, t, action] {
            action();
            if (weak.valid()) open_formation_config_dialog(*h, id, t);
        };
    };
    add_text(frame, "阵法配置", Rect2(20, 92, 710, 56), 34, HAlign::Center);
    char sub[96];
    std::snprintf(sub, sizeof sub, "%s  %lld级", def.get_string("name", "阵法").c_str(),
                  static_cast<long long>(battle::formation_level(host, id)));
    add_text(frame, sub, Rect2(20, 146, 710, 40), 26, HAlign::Center);
    // With a board 380 tall the holder is 510 tall, so placed at 192 it ends at 702, just above
    // the action row at 710.
    auto board = make_formation_placeholder(host, def, {650, 380});
    board->set_position({50, 192});
    frame->add_child(std::move(board));

    auto row = std::make_unique<Control>("ActionRow");
    row->set_rect(Rect2(50, 710, 650, 60));
    row->mouse_filter = MouseFilter::Ignore;
    auto fill = make_formation_placeholder_button("一键配置", {150, 56}, false);
    fill->pressed.connect(after([h, id] { battle::auto_configure_formation(*h, id); }));
    row->add_child(std::move(fill));
    auto clear = make_formation_placeholder_button("一键取消", {150, 56}, false);
    clear->set_position({160, 0});
    clear->pressed.connect(after([h, id] { battle::clear_formation_members(*h, id); }));
    row->add_child(std::move(clear));
    int64_t level = battle::formation_level(host, id);
    // One result drives both the cost text and the button, so they cannot disagree: at full level
    // the text says so in place of a cost.
    UpgradeState up = upgrade_state(level, host.state().get_int("formation_stone"));
    add_text(row.get(),
             "升级消耗：" + (up.full ? std::string("已满") : std::to_string(up.cost) + "阵法"),
             Rect2(320, 0, 170, 56), 20);
    auto upgrade = make_formation_placeholder_button("升级阵法", {150, 56}, true);
    upgrade->set_position({500, 0});
    upgrade->set_disabled(!up.enabled);
    // Not wrapped like its neighbours, because the upgrade function reopens or refreshes the
    // screen itself, and only after a successful upgrade.
    upgrade->pressed.connect([h, id, t] { upgrade_formation_from_screen(*h, id, t); });
    row->add_child(std::move(upgrade));
    frame->add_child(std::move(row));

    auto scroll = std::make_unique<ScrollContainer>();
    scroll->set_name("RosterScroll");
    scroll->set_rect(Rect2(50, 780, 650, 380));
    scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    auto grid = std::make_unique<GridContainer>();
    // Six entries of 104 take 624 of the 650 width, before any gaps.
    grid->set_columns(6);
    Array seated = battle::formation_registry_numbers(host, id);
    // Once the limit is reached, only people already seated stay pressable, so a seat can be given
    // up but not added. The disabled portraits are dimmed below to match.
    bool full = static_cast<int64_t>(seated.size()) >= battle::formation_member_limit(host, id);
    for (const Value& v : host.sorted_sect_battle_candidates("power")) {
        Dict person = v.as_dict();
        int64_t no = person.get_int("registry_no", -1);
        bool selected = seated.has(Value(no));
        auto entry = std::make_unique<Control>(roster_card_name(no));
        entry->set_custom_minimum_size({104, 130});
        auto button = std::make_unique<Button>();
        button->flat = true;
        button->set_rect(Rect2(16, 0, 72, 72));
        button->focus_mode = FocusMode::None;
        button->set_disabled(!selected && full);
        auto avatar = make_avatar(person, 72, selected);
        if (!selected && full) avatar->modulate = Color(0.6f, 0.6f, 0.6f, 1);
        button->add_child(std::move(avatar));
        // The same handler serves seated and unseated people; the rebuild afterwards brings the
        // highlights, the full check and the board up to date.
        button->pressed.connect(
            after([h, id, no] { battle::toggle_formation_member(*h, id, no); }));
        entry->add_child(std::move(button));
        add_text(entry.get(), person.get_string("name", "无名"), Rect2(0, 74, 104, 28), 18,
                 HAlign::Center);
        add_text(entry.get(), ui::formatted_resource_value(host.sect_battle_power(person)),
                 Rect2(0, 100, 104, 26), 16, HAlign::Center, MUTED);
        grid->add_child(std::move(entry));
    }
    scroll->add_child(std::move(grid));
    frame->add_child(std::move(scroll));

    // A non-empty target is the sole sign of a battle, and it sets the label, style, name and
    // action together. The guide finds the start button by this name, so renaming it would leave
    // the guide with nothing to point at.
    bool battle = !target.empty();
    auto bottom =
        make_formation_placeholder_button(battle ? "进入战斗" : "返回", {240, 64}, battle);
    bottom->set_name(battle ? "StartBattleButton" : "BackButton");
    bottom->set_position({255, 1180});
    bottom->pressed.connect([h, weak, id, t, battle] {
        Control* f = weak.get();
        if (!f) return;
        // The frame is not closed here: a refused start has to leave the screen as it was.
        if (battle) {
            start_battle_from_formation_config(*h, t, id);
            return;
        }
        // Without a battle, back leads to the list, opened with no target.
        close_then(*h, f, [h] { open_formation_dialog(*h); });
    });
    frame->add_child(std::move(bottom));
}

// Relies on the metadata set when the frame was opened, so it is meant only for frames from this
// code. Both values are copied out first, because reopening closes the screen that holds them. A
// configuration goes through the general opener, which tries the proper layout again before
// building in code.
void refresh_placeholder_screen(FormationScreenHost& host, Node* screen) {
    Dict target = screen->get_meta("placeholder_target").as_dict();
    std::string id = screen->get_meta("placeholder_formation").as_string();
    if (screen->get_name() == "FormationConfigDialog" && !id.empty())
        open_formation_config_dialog(host, id, target);
    else
        open_placeholder_formation_list(host, target);
}

}  // namespace veltmar::formations
