/*
 * Shows the construction dialog, which lists the facilities of one department as cards that can be
 * upgraded. open_facility_dialog() picks an unlocked department and tries the scene layout; if
 * that cannot be loaded, it builds the same dialog from containers in code. Both routes send tab
 * presses to hall_pressed() and upgrade presses to press_facility_upgrade(), and both register
 * under the name facility_dialog, by which later calls find it. The opener begins a dialog pause
 * that the chosen layout must end before handing the dialog to the stack. Drag state is kept in
 * the host's ConstructionFields, so one list at a time can be dragged.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/containers.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "facilities/facility_module.h"
#include "facilities/facility_rules.h"
#include "facilities/facility_screen_rules.h"
#include "facilities/sect_facility_dialog.h"
#include "sect/department_hall_catalog.h"
#include "sect/org_chart_rules.h"
#include "shell/game_host.h"
#include "shell/host_assets.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/secondary_popup.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::facilities {

namespace {

constexpr const char* FACILITY_DIALOG_LAYOUT = "scenes/facility_dialog";
constexpr Vector2 FACILITY_TAB_SIZE{144.9f, 74.7f};
// The tab height of 74.7 plus a gap of 8; a change to the height has to be carried over here.
constexpr float FACILITY_TAB_STEP = 82.7f;
constexpr Vector2 FACILITY_CARD_SIZE{509, 158};
// The card height of 158 plus a gap of 4.
constexpr float FACILITY_CARD_STEP = 162;
// The scene layout shows no more than this many cards; the code layout has no such limit.
constexpr int FACILITY_DIALOG_CARD_COUNT = 5;
constexpr const char* FACILITY_ACCENT_TEXT_COLOR = "#1f3a2e";
constexpr const char* CARD_TEXT_COLOR = "#1c1a19";

// Builds the two-digit node names of the scene layout: the prefix FacilityCard with 3 gives
// FacilityCard03. The result is cut at 47 bytes, so prefixes have to stay short.
std::string numbered(const char* prefix, int n) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%02d", prefix, n);
    return buf;
}

// Place of the department in the sorted list, or -1 when it is not there; facility_icon() relies
// on the negative value.
int hall_index(const std::string& hall) {
    const auto& halls = sect::sorted_facility_departments();
    auto it = std::find(halls.begin(), halls.end(), hall);
    return it == halls.end() ? -1 : static_cast<int>(it - halls.begin());
}

// Picture for the facility at this zero-based place in its department. An unknown department falls
// back to the place itself, held between 1 and 10: place 0 gives picture 1 and place 12 gives
// picture 10. If the file does not load, a shared icon is used.
TextureRef facility_icon(const std::string& hall, int position) {
    const int d = hall_index(hall);
    const int n = d < 0 ? std::clamp(position + 1, 1, 10) : facility_icon_number(d, position);
    char path[96];
    std::snprintf(path, sizeof path, "美术素材/UI控件/灵脉/灵脉图标/%d.png", n);
    if (TextureRef t = ui::load_ui_image(path)) return t;
    return ui::ui_texture("facility_icon");
}

// Copies the department's definitions in catalogue order. The place in this list is also the
// card's position and selects its icon, so the order matters; an unknown department gives an empty
// list.
std::vector<Dict> hall_facilities(const std::string& hall) {
    std::vector<Dict> out;
    for (const Dict& d : facility_definitions())
        if (d.get_string("department") == hall) out.push_back(d);
    return out;
}

// A line "prefix" with its value in the accent colour right after the prefix's width.
void inline_value(Label* line, const std::string& prefix, const std::string& value, int size) {
    line->set_text(prefix);
    // The value lives in a child label that is reused on later calls, so refilling a card replaces
    // the value instead of laying a second one over it.
    auto* tint = dynamic_cast<Label*>(line->get_node("TintValueLabel"));
    if (!tint) {
        auto made = ui::make_label("", size, HAlign::Left);
        made->set_name("TintValueLabel");
        tint = line->add_child(std::move(made));
    }
    tint->set_text(value);
    tint->add_theme_font_size_override("font_size", size);
    tint->add_theme_color_override("font_color", Color::from_html(FACILITY_ACCENT_TEXT_COLOR));
    tint->add_theme_color_override("font_outline_color", Color::from_html("#fbf1d6"));
    tint->add_theme_constant_override("outline_size", 2);
    // Rounded up so that the value does not begin on the prefix's last partial pixel. With a
    // prefix 83.2 wide in a 300 wide line, the value starts at 84 and gets the remaining 216.
    const float at = std::ceil(ui::text_width_for_font(prefix, size));
    // At least 40 wide, even if the prefix nearly fills the line: with a 100 wide line and a start
    // at 84, the 16 left over become 40.
    tint->set_rect(Rect2(at, 0, std::max(40.0f, line->get_size().x - at), line->get_size().y));
}

// Accepts null. The label's own font size wins, the fallback applies only when there is none, and
// the floor comes last, so the default of 20 ends up as 21 while the name's 24 stays.
void style_card_label(Label* l, int fallback = 20) {
    if (!l) return;
    int size = l->get_theme_font_size();
    if (size <= 0) size = fallback;
    // 21 is the least that reads at the default window; a paper rim over the card's grain.
    size = std::max(size, 21);
    ui::style_scene_label(l, size, Color::from_html(CARD_TEXT_COLOR), Color::from_html("#fbf1d6"),
                          2);
    l->horizontal_alignment = HAlign::Left;
    l->vertical_alignment = VAlign::Center;
}

// The code layout's list scrolls only by the dialog's own drag handler: the container's
// built-in drag and its bar stay out, the wheel still works.
class FacilityDragScroll : public ScrollContainer {
    VELTMAR_NODE_CLASS(FacilityDragScroll)
    FacilityDragScroll() = default;
    // Anything but the wheel is turned down before the base class sees it, or its built-in drag
    // would move the list along with the dialog's own handler.
    bool intercept_pointer(const InputEvent& event) override {
        return event.type == InputEventType::Wheel && ScrollContainer::intercept_pointer(event);
    }
    // The same filter for input delivered to the control itself; both paths have to be closed to
    // the built-in drag.
    bool on_gui_input(const InputEvent& event) override {
        return event.type == InputEventType::Wheel && ScrollContainer::on_gui_input(event);
    }

  protected:
    FacilityDragScroll(const FacilityDragScroll&) = default;
};

// Hands the list's pointer events to the drag handler and, while the dialog lives, clears
// the drag on every release anywhere.
void attach_drag_scrolling(shell::GameHost& game, Control* dialog, ScrollContainer* scroll) {
    // The fields are shared by the whole host, so attaching a new list takes the drag over from
    // the previous one and clears any drag still marked as running.
    ConstructionFields& fields = construction_fields(game);
    fields.facility_scroll = scroll->weak_ref<ScrollContainer>();
    fields.is_facility_dragging = false;
    WeakRef<Control> game_ref = game.weak_ref<Control>();
    // The raw scroll pointer is used only from the scroll's own signal; the game is held weakly
    // and looked up for each event.
    scroll->gui_input.connect([game_ref, scroll](const InputEvent& e) {
        auto* g = static_cast<shell::GameHost*>(game_ref.get());
        // Accepted only when the handler made use of the event, so other input can carry on to its
        // usual receiver.
        if (g && on_facility_scroll_gui_input(*g, e)) scroll->accept_event();
    });
    if (SceneTree* tree = game.get_tree())
        tree->gui().add_pre_gui_hook(
            [game_ref](const InputEvent& e) {
                // A release outside the list never reaches the list's own signal. Without this
                // hook the drag would stay on, and the list would follow the pointer when it came
                // back.
                if (e.is_release())
                    if (auto* g = static_cast<shell::GameHost*>(game_ref.get()))
                        construction_fields(*g).is_facility_dragging = false;
                // The hook just takes note of the release and does not claim it.
                return false;
            },
            dialog->life_token());
}

// A locked department leaves the dialog as it is and tells how many members are needed. An
// unlocked one opens the dialog anew on that department, with the reveal suppressed so that
// changing tabs does not replay it.
void hall_pressed(shell::GameHost& game, const std::string& hall) {
    if (!facility_department_unlocked(game.host().roster, hall)) {
        char msg[160];
        std::snprintf(msg, sizeof msg, "%s需宗门满%d人解锁。", hall.c_str(),
                      sect::facility_department_required_members(hall));
        open_facility_secondary_notice(game, "部门未解锁", msg);
        return;
    }
    open_facility_dialog(game, hall, false);
}

// ---------------------------------------------------------------- the screen layout

void populate_card(shell::GameHost& game, Control* card, const Dict& facility,
                   const std::string& hall, int position) {
    // The id and the index are read back by press_facility_upgrade(), which refills the cards from
    // them without knowing the order they were built in.
    card->set_meta("facility_id", Value(facility.get_string("id")));
    card->set_meta("facility_index", Value(position));
    card->set_meta("facility_hall", Value(hall));
    card->set_size(FACILITY_CARD_SIZE);
    // Level, gain, cost and button state are taken from this one view, so the parts of a card
    // agree with each other.
    const ConstructionCardView v = construction_card_view(game.host().roster.state, facility);
    // Each part is looked up by name and skipped if the layout lacks it or has another type there,
    // so a reduced layout still works.
    if (auto* frame = dynamic_cast<TextureRect*>(card->get_node("Frame")))
        frame->set_texture(ui::ui_texture("facility_showcase"));
    if (auto* icon = dynamic_cast<TextureRect*>(card->get_node("Icon")))
        icon->set_texture(facility_icon(hall, position));
    if (auto* name = dynamic_cast<Label*>(card->get_node("NameLabel"))) {
        style_card_label(name, 24);
        name->set_text(facility.get_string("name"));
    }
    if (auto* desc = dynamic_cast<Label*>(card->get_node("DescLabel"))) {
        style_card_label(desc);
        // The size is read after styling, so the value is drawn as large as its prefix and its
        // start is measured with the right font size.
        inline_value(desc, "当前等级", v.level_value, desc->get_theme_font_size());
    }
    if (auto* gain = dynamic_cast<Label*>(card->get_node("GainLabel"))) {
        style_card_label(gain);
        inline_value(gain, hall + "修行经验 ", v.gain_value, gain->get_theme_font_size());
    }
    auto* action = dynamic_cast<TextureButton*>(card->get_node("ActionButton"));
    if (action) {
        action->texture_normal = action->texture_pressed = action->texture_hover =
            action->texture_disabled = ui::ui_texture(v.action_texture);
        // A facility at its highest level keeps its button, which can no longer be pressed; the
        // cost parts below are hidden for it.
        action->set_disabled(v.maxed);
        const std::string id = facility.get_string("id");
        WeakRef<Control> game_ref = game.weak_ref<Control>();
        // Cards are filled again after an upgrade, so the handler goes in through the once
        // variant: a plain connect would add another on each refill, and one press would then
        // upgrade several times.
        ui::connect_pressed_once(action, [game_ref, id, hall] {
            if (auto* g = static_cast<shell::GameHost*>(game_ref.get()))
                press_facility_upgrade(*g, id, hall);
        });
        if (auto* label = dynamic_cast<Label*>(action->get_node("ActionLabel"))) {
            label->set_text(v.action_label);
            int size = label->get_theme_font_size();
            ui::style_scene_label(label, size > 0 ? size : 26, Color::from_html("#fff4be"),
                                  Color::from_html("#000000"), 3);
            label->horizontal_alignment = HAlign::Center;
        }
    }
    Control* cost_frame = to_control(card->get_node("CostFrame"));
    // The cost icon and label may sit in the cost frame or directly in the action button. The
    // frame is used only if it really holds a label; with neither present this is null and the
    // cost is left out.
    Node* cost_parent =
        cost_frame && cost_frame->get_node("CostLabel") ? cost_frame : static_cast<Node*>(action);
    auto* cost_icon =
        cost_parent ? dynamic_cast<TextureRect*>(cost_parent->get_node("CostIcon")) : nullptr;
    auto* cost_label =
        cost_parent ? dynamic_cast<Label*>(cost_parent->get_node("CostLabel")) : nullptr;
    if (auto* f = dynamic_cast<TextureRect*>(cost_frame)) {
        f->set_texture(ui::ui_texture("facility_cost_frame"));
        f->set_visible(!v.maxed);
        // Only the frame tells a card the funds cannot cover.
        f->self_modulate = v.affordable ? Color(1, 1, 1, 1) : Color::from_html("#7f7f7f");
    }
    if (cost_icon) {
        cost_icon->set_texture(ui::load_ui_image("美术素材/UI控件/资源图标/灵石.png"));
        // An icon without a width in the layout gets a small default, since the centring below
        // works with its size.
        if (cost_icon->get_size().x <= 0) cost_icon->set_size({18, 18});
        cost_icon->set_visible(!v.maxed);
    }
    if (cost_label) {
        int size = cost_label->get_theme_font_size();
        // Our cost frame is dark, so its figure is light.
        ui::style_scene_label(cost_label, std::max(size, 21), Color::from_html("#fff4be"),
                              Color::from_html("#1c1a19"), 0);
        cost_label->set_text(v.cost_text);
        cost_label->set_visible(!v.maxed);
        // Comes after the text is set, because the width of the pair depends on the figure. It
        // needs the cost frame to centre in, so a cost placed in the button stays where the layout
        // put it.
        if (cost_icon && cost_frame && !v.maxed)
            shell::center_icon_label_pair(cost_icon, cost_label, cost_frame->get_size().x,
                                          cost_icon->get_position().y, cost_icon->get_size(), 5,
                                          cost_label->get_theme_font_size());
    }
}

void populate_scene(shell::GameHost& game, Control* dialog, const std::string& hall) {
    // Fills a freshly loaded layout: first the tabs for the departments in sorted order, then the
    // cards of the chosen one. A layout without a list still gets its tabs.
    const auto& halls = sect::sorted_facility_departments();
    for (size_t i = 0; i < halls.size(); ++i) {
        // Node names count from 1 while the list counts from 0, so the first department belongs to
        // DepartmentTab01.
        auto* tab = dynamic_cast<TextureButton*>(dialog->get_node(
            "DepartmentTabs/" + numbered("DepartmentTab", static_cast<int>(i) + 1)));
        if (!tab) continue;
        const std::string h = halls[i];
        const bool unlocked = facility_department_unlocked(game.host().roster, h);
        const bool active = unlocked && h == hall;
        tab->show();
        // Locked tabs stay enabled, because a press on one is what brings up the notice about the
        // members needed.
        tab->set_disabled(false);
        // Tabs are placed by index: the third one, index 2, starts at y 165.4.
        tab->set_rect(Rect2(0, static_cast<float>(i) * FACILITY_TAB_STEP, FACILITY_TAB_SIZE.x,
                            FACILITY_TAB_SIZE.y));
        tab->ignore_texture_size = true;
        // Our locked art carries its lock at the centre, over the name: the locked hall wears
        // the plain art with the small lock in its corner instead.
        tab->texture_normal = tab->texture_pressed = tab->texture_hover =
            ui::ui_texture(active ? "facility_tab_active" : "facility_tab_inactive");
        if (auto* l = dynamic_cast<Label*>(tab->get_node("Label"))) {
            l->set_text(h);
            l->horizontal_alignment = HAlign::Center;
            l->vertical_alignment = VAlign::Center;
            if (active)
                ui::style_scene_label(l, 25, Color::from_html("#fff4be"),
                                      Color::from_html("#1c1a19"), 4);
            else  // light words on a dark rim read on the grey tab, locked or not
                ui::style_scene_label(l, 25, Color::from_html("#f6ead0"),
                                      Color::from_html("#1c1a19"), 3);
        }
        if (auto* lock = dynamic_cast<TextureRect*>(tab->get_node("LockIcon"))) {
            lock->set_texture(ui::ui_texture("small_lock"));
            lock->set_visible(!unlocked);
        }
        if (!unlocked) tab->modulate = Color(0.8f, 0.8f, 0.8f, 1);
        WeakRef<Control> game_ref = game.weak_ref<Control>();
        ui::connect_pressed_once(tab, [game_ref, h] {
            if (auto* g = static_cast<shell::GameHost*>(game_ref.get())) hall_pressed(*g, h);
        });
    }
    Control* list = to_control(dialog->get_node("FacilityScroll/FacilityList"));
    if (!list) return;
    // Room for the full five cards, 4 times 162 plus 158, which is 806; it is cut down below to
    // the cards really shown.
    list->set_size({509, FACILITY_CARD_STEP * 4 + FACILITY_CARD_SIZE.y});
    const std::vector<Dict> facilities = hall_facilities(hall);
    // Starts at 1 so that a department without facilities does not give the list a height of zero.
    float bottom = 1;
    // Goes through up to ten card nodes, more than are shown, so that the spare ones of the layout
    // are hidden and not left with their placeholder content.
    for (int i = 0; i < 10; ++i) {
        Control* card = to_control(list->get_node(numbered("FacilityCard", i + 1)));
        if (!card) continue;
        const bool shown =
            i < FACILITY_DIALOG_CARD_COUNT && i < static_cast<int>(facilities.size());
        card->set_visible(shown);
        if (!shown) continue;
        card->set_rect(
            Rect2(0, i * FACILITY_CARD_STEP, FACILITY_CARD_SIZE.x, FACILITY_CARD_SIZE.y));
        populate_card(game, card, facilities[i], hall, i);
        // The lowest edge of the shown cards: three of them end at 2 times 162 plus 158, which is
        // 482.
        bottom = std::max(bottom, card->get_rect().end().y);
    }
    list->set_size({509, bottom});
    if (auto* scroll = dynamic_cast<ScrollContainer*>(dialog->get_node("FacilityScroll"))) {
        scroll->set_scroll_vertical(0);
        // The scroll area is sized to the cards just below, so there is nothing left to scroll and
        // the container's own scrolling is turned off.
        scroll->vertical_scroll_mode = ScrollMode::Disabled;
        scroll->set_size({scroll->get_size().x, std::max(1.0f, bottom)});
    }
}

// Opens the dialog from the stored layout. It returns false before touching the stack if the
// layout fails to load or its root is no control, so the caller's pause is still in place for the
// code layout.
bool open_scene(shell::GameHost& game, const std::string& hall, bool effect) {
    LayoutResult scene = instance_layout(FACILITY_DIALOG_LAYOUT);
    if (!scene.ok || !scene.root || !scene.root->as_control()) return false;
    // The root was checked to be a control above, which is what permits the static cast; ownership
    // passes from the layout result to this pointer.
    std::unique_ptr<Control> dialog(static_cast<Control*>(scene.root.release()));
    dialog->set_name("FacilityDialog");
    // The flag has to be set before the dialog is handed to the stack at the end, as it tells that
    // opening to skip the reveal.
    if (!effect) ui::set_meta_flag(dialog.get(), "suppress_popup_reveal");
    if (auto* back = dynamic_cast<Panel*>(dialog->get_node("Background")))
        back->add_theme_stylebox_override("panel", ui::make_ui_style("panel", 24));
    if (auto* title = dynamic_cast<Label*>(dialog->get_node("TitleLabel"))) {
        title->set_text("宗门建设");
        ui::style_scene_label(title, 40, Color::from_html("#3b2a14"), Color::from_html("#fff4d6"),
                              2);
    }
    // Kept for the steps below, because ownership moves to the stack at the end.
    Control* raw = dialog.get();
    if (auto* close = dynamic_cast<BaseButton*>(dialog->get_node("CloseButton"))) {
        // A picture supplied by the layout is kept; the shared one is applied only to a button
        // that has none.
        if (auto* t = dynamic_cast<TextureButton*>(close); t && !t->texture_normal)
            ui::apply_scene_texture_button(t, "dismiss_button");
        ui::DialogStack* stack = &game.dialogs();
        WeakRef<Control> weak = raw->weak_ref<Control>();
        ui::connect_pressed_once(close, [stack, weak] {
            if (Control* d = weak.get()) stack->close_dialog_with_effect(d);
        });
    }
    populate_scene(game, raw, hall);
    if (auto* scroll = dynamic_cast<ScrollContainer*>(raw->get_node("FacilityScroll")))
        attach_drag_scrolling(game, raw, scroll);
    // The pause was begun by the caller; the stack's open takes one of its own.
    game.dialogs().end_dialog_pause();
    // From here on the stack owns the dialog under this name, by which the upgrade handler and the
    // next opening find it.
    game.dialogs().open_dialog("facility_dialog", std::move(dialog));
    return true;
}

// ---------------------------------------------------------------- the code layout

std::unique_ptr<Button> make_department_tab(const std::string& text, bool active, bool unlocked) {
    // The highlighted look needs both conditions: a locked department is drawn grey even if it is
    // the one asked for.
    std::unique_ptr<Button> b = active && unlocked ? ui::make_primary_button(text, {126, 62})
                                                   : ui::make_button(text, {126, 62});
    b->add_theme_font_size_override("font_size", 20);
    if (active && unlocked) {
        b->add_theme_color_override("font_color", Color::from_html("#1c1a19"));
        b->add_theme_constant_override("outline_size", 0);
        // The highlighted button keeps the style its factory gave it and skips the fills below.
        return b;
    }
    b->add_theme_color_override("font_color", Color::from_html("#ffffff"));
    b->add_theme_color_override("font_outline_color", Color::from_html("#1c1a19"));
    b->add_theme_constant_override("outline_size", 6);
    // Blue tones for an unlocked department and greys for a locked one, with a separate tone for
    // each button state so that locked tabs still react to the pointer.
    const char* fill = unlocked ? "#5d688f" : "#777b83";
    const char* hover = unlocked ? "#7480a8" : "#8a8e96";
    const char* pressed = unlocked ? "#444f76" : "#666a72";
    const char* border = unlocked ? "#26324b" : "#3e4248";
    b->add_theme_stylebox_override(
        "normal", ui::make_style(Color::from_html(fill), Color::from_html(border), 4, 12));
    b->add_theme_stylebox_override(
        "hover", ui::make_style(Color::from_html(hover), Color::from_html(border), 4, 12));
    b->add_theme_stylebox_override(
        "pressed", ui::make_style(Color::from_html(pressed), Color::from_html(border), 4, 12));
    return b;
}

std::unique_ptr<Control> make_facility_card(shell::GameHost& game, const Dict& facility,
                                            const std::string& hall) {
    // The texts and the button are fixed when the card is made. It is not refilled afterwards: the
    // upgrade handler does not find the list of this layout and opens the dialog anew instead.
    const ConstructionCardView v = construction_card_view(game.host().roster.state, facility);
    auto card = std::make_unique<PanelContainer>();
    card->set_name("FacilityCard_" + facility.get_string("id"));
    card->set_meta("facility_id", Value(facility.get_string("id")));
    card->set_custom_minimum_size({500, 150});
    // Lets the pointer events go on to the scroll container behind the card; if the card stopped
    // them, the list could not be dragged by its cards.
    card->mouse_filter = MouseFilter::Pass;
    card->add_theme_stylebox_override(
        "panel", ui::make_style(Color::from_html("#fffaf0"), Color::from_html("#463928"), 4, 10));
    auto body = std::make_unique<HBoxContainer>();
    auto left = std::make_unique<VBoxContainer>();
    left->add_theme_constant_override("separation", 4);
    // The left side takes the spare width, which holds the fixed right column against the edge.
    left->size_flags_horizontal = SIZE_EXPAND_FILL;
    auto top = std::make_unique<HBoxContainer>();
    auto name = ui::make_label(facility.get_string("name"), 23, HAlign::Left);
    name->size_flags_horizontal = SIZE_EXPAND_FILL;
    top->add_child(std::move(name));
    top->add_child(ui::make_label(
        v.level == 0 ? std::string("未激活") : "lv" + std::to_string(v.level), 22, HAlign::Right));
    left->add_child(std::move(top));
    auto desc = ui::make_label(facility.get_string("desc"), 17, HAlign::Left);
    desc->set_wrap(WrapMode::Word);
    desc->set_custom_minimum_size({300, 42});
    left->add_child(std::move(desc));
    left->add_child(ui::make_label("修行经验 " + v.gain_value, 20, HAlign::Left));
    body->add_child(std::move(left));
    auto right = std::make_unique<VBoxContainer>();
    right->set_custom_minimum_size({136, 0});
    // At the highest level a plain label replaces the button, so there is nothing to press.
    if (v.maxed) {
        right->add_child(ui::make_label("已满级", 24, HAlign::Center));
    } else {
        const std::string text =
            std::string(v.level == 0 ? "激活" : "升级") + "\n" + v.cost_text + "灵石";
        // The first purchase, from level 0, is worded and styled apart from later upgrades, though
        // both lead to the same handler.
        std::unique_ptr<Button> b = v.level == 0 ? ui::make_secondary_button(text, {130, 70})
                                                 : ui::make_primary_button(text, {130, 70});
        b->set_name("ActionButton");
        b->add_theme_font_size_override("font_size", 21);
        const std::string id = facility.get_string("id");
        WeakRef<Control> game_ref = game.weak_ref<Control>();
        // A plain connect is enough, because the button is new and is never filled a second time.
        b->pressed.connect([game_ref, id, hall] {
            if (auto* g = static_cast<shell::GameHost*>(game_ref.get()))
                press_facility_upgrade(*g, id, hall);
        });
        right->add_child(std::move(b));
    }
    body->add_child(std::move(right));
    card->add_child(std::move(body));
    return card;
}

// Builds the dialog without a stored layout. Like open_scene() it expects a pause begun by the
// caller and ends it right before the stack opens the dialog, so it must not be called without
// one.
void open_code_layout(shell::GameHost& game, const std::string& hall, bool effect) {
    auto panel = ui::make_center_panel({690, 980});
    panel->set_name("FacilityDialog");
    if (!effect) ui::set_meta_flag(panel.get(), "suppress_popup_reveal");
    Control* raw = panel.get();
    auto column = std::make_unique<VBoxContainer>();
    column->add_theme_constant_override("separation", 10);
    auto header = std::make_unique<HBoxContainer>();
    // An empty cell opposite the close button, which keeps the expanding title near the middle.
    auto blank = std::make_unique<Control>();
    blank->set_custom_minimum_size({66, 66});
    header->add_child(std::move(blank));
    auto title = ui::make_label("宗门建设", 42, HAlign::Center);
    title->set_name("TitleLabel");
    title->size_flags_horizontal = SIZE_EXPAND_FILL;
    header->add_child(std::move(title));
    auto close = ui::make_close_button();
    close->set_name("CloseButton");
    ui::DialogStack* stack = &game.dialogs();
    WeakRef<Control> weak = raw->weak_ref<Control>();
    close->pressed.connect([stack, weak] {
        if (Control* d = weak.get()) stack->close_dialog_with_effect(d);
    });
    header->add_child(std::move(close));
    column->add_child(std::move(header));
    auto bodyrow = std::make_unique<HBoxContainer>();
    bodyrow->add_theme_constant_override("separation", 10);
    bodyrow->set_custom_minimum_size({0, 820});
    auto tabs = std::make_unique<VBoxContainer>();
    tabs->add_theme_constant_override("separation", 8);
    tabs->set_custom_minimum_size({130, 0});
    for (const std::string& h : sect::sorted_facility_departments()) {
        const bool unlocked = facility_department_unlocked(game.host().roster, h);
        // Locked departments carry the note in their caption, but hall_pressed() below still gets
        // the bare name.
        auto tab = make_department_tab(unlocked ? h : h + "\n未解锁", h == hall, unlocked);
        WeakRef<Control> game_ref = game.weak_ref<Control>();
        tab->pressed.connect([game_ref, h] {
            if (auto* g = static_cast<shell::GameHost*>(game_ref.get())) hall_pressed(*g, h);
        });
        tabs->add_child(std::move(tab));
    }
    bodyrow->add_child(std::move(tabs));
    // The dialog is passed in because the release hook is tied to its lifetime, not to that of the
    // list.
    auto scroll = make_facility_drag_scroll(game, raw);
    scroll->set_name("FacilityScroll");
    scroll->set_custom_minimum_size({520, 800});
    auto list = std::make_unique<VBoxContainer>();
    list->add_theme_constant_override("separation", 12);
    // Lists the department's facilities without a limit; what does not fit is reached by dragging
    // or with the wheel.
    for (const Dict& f : hall_facilities(hall)) list->add_child(make_facility_card(game, f, hall));
    scroll->add_child(std::move(list));
    bodyrow->add_child(std::move(scroll));
    column->add_child(std::move(bodyrow));
    // Leaves a margin of 20 on each side of the 690 by 980 panel, hence the size of 650 by 940
    // below.
    column->set_position({20, 20});
    column->set_size({650, 940});
    raw->add_child(std::move(column));
    game.dialogs().end_dialog_pause();
    game.dialogs().open_dialog("facility_dialog", std::move(panel));
}

}  // namespace

// Returns a list container already wired for dragging. The caller still has to add it to the tree,
// and it becomes the list that the host's drag state refers to.
std::unique_ptr<ScrollContainer> make_facility_drag_scroll(shell::GameHost& game, Control* dialog) {
    auto scroll = std::make_unique<FacilityDragScroll>();
    scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    // Vertical scrolling stays on but without a visible bar, since the list is moved by dragging.
    scroll->vertical_scroll_mode = ScrollMode::NeverShow;
    attach_drag_scrolling(game, dialog, scroll.get());
    return scroll;
}

// One set of fields for each host, shared by both layouts and outliving the dialogs; that is why
// attaching a list resets the drag.
ConstructionFields& construction_fields(shell::GameHost& game) {
    return game.host().features.fields<ConstructionFields>();
}

// Turns pointer events into scrolling and returns true when it has used the event. A list that is
// gone, is no longer live or fits completely uses none.
bool on_facility_scroll_gui_input(shell::GameHost& game, const InputEvent& event) {
    ConstructionFields& fields = construction_fields(game);
    ScrollContainer* scroll = fields.facility_scroll.get();
    if (!scroll || !ui::is_live(scroll)) return false;
    // A list that fits has nothing to scroll: it snaps back to the top.
    if (scroll->max_scroll_vertical() <= 0) {
        scroll->set_scroll_vertical(0);
        return false;
    }
    if (event.is_press() || event.is_release()) {
        // One branch serves both ends of a drag: a press sets the flag and a release clears it,
        // and both record the height from which the next movement counts.
        fields.is_facility_dragging = event.pressed;
        fields.facility_drag_last_y = event.global_position.y;
        return true;
    }
    if (event.is_motion() && fields.is_facility_dragging) {
        // Whole pixels only. With the last height at 400 and the pointer now at 387.6, the
        // difference of -12.4 becomes -12, and a list scrolled to 50 moves on to 62.
        const float moved = std::trunc(event.global_position.y - fields.facility_drag_last_y);
        // Dragging down past the top stops at 0.
        scroll->set_scroll_vertical(std::max(0.0f, scroll->get_scroll_vertical() - moved));
        fields.facility_drag_last_y = event.global_position.y;
        return true;
    }
    return false;
}

// Entry point for the dialog, used for the first opening, for a change of tab and after an
// upgrade. It does nothing when the feature is not allowed; the effect flag decides whether the
// reveal is played.
void open_facility_dialog(shell::GameHost& game, const std::string& asked, bool effect) {
    if (!game.feature_entry_allowed("construction")) return;
    ui::DialogStack& stack = game.dialogs();
    // An open dialog is closed first, so there is one at a time and a change of department is
    // simply a new opening.
    if (Node* open = stack.dialog("facility_dialog")) stack.close_dialog_node(open);
    // Each of the two layouts ends this pause itself, so every path from here has to reach one of
    // them.
    stack.begin_dialog_pause();
    // Has to precede the layouts, because the cards are read from this state.
    ensure_facilities(game.host().roster.state);
    std::string hall = asked;
    // A locked or unknown request is replaced by the first unlocked department in sorted order;
    // the fixed name remains only if none is unlocked.
    if (!facility_department_unlocked(game.host().roster, hall)) {
        hall = "掌门峰";
        for (const std::string& h : sect::sorted_facility_departments())
            if (facility_department_unlocked(game.host().roster, h)) {
                hall = h;
                break;
            }
    }
    if (open_scene(game, hall, effect)) return;
    open_code_layout(game, hall, effect);
}

// Opens the code layout directly, without trying the stored one. It checks neither the feature
// entry nor the department's lock and shows the one it is given, so such checks are up to the
// caller.
void open_built_facility_dialog(shell::GameHost& game, const std::string& hall) {
    ui::DialogStack& stack = game.dialogs();
    if (Node* open = stack.dialog("facility_dialog")) stack.close_dialog_node(open);
    stack.begin_dialog_pause();
    ensure_facilities(game.host().roster.state);
    open_code_layout(game, hall, false);
}

// Buys one level and updates whatever shows it. Lack of funds opens its own window, and any other
// refusal ends quietly without a tip.
void press_facility_upgrade(shell::GameHost& game, const std::string& id, const std::string& hall) {
    Host& host = game.host();
    FacilityFields& fields = facility_fields(host);
    // Gets the current frame time along with the time of the last upgrade, next to the state and
    // the facility's id.
    FacilityUpgradeResult r = upgrade_facility(
        host.roster.state, id, static_cast<int64_t>(fields.frame_msec), fields.last_upgrade_msec);
    if (r.outcome == FacilityUpgradeOutcome::NeedsFunds) {
        game.open_funds_short("funds_short.construction");
        return;
    }
    if (r.outcome != FacilityUpgradeOutcome::Upgraded) return;
    // The cached bonuses date from before the new level, so they are dropped and have to be worked
    // out again.
    fields.department_exp_bonus_cache.clear();
    game.refresh_resource_hud();
    // The dialog may have been closed in the meantime; the level is bought all the same and the
    // tip still appears.
    if (Node* dialog = game.dialogs().dialog("facility_dialog")) {
        if (Control* list = to_control(dialog->get_node("FacilityScroll/FacilityList"))) {
            // Every card: the funds the upgrade took may no longer cover another's cost.
            for (int i = 0; i < list->get_child_count(); ++i) {
                Control* card = to_control(list->get_child(i));
                // Hidden cards are spares without a facility, and anything without the id was
                // never filled by populate_card().
                if (!card || !card->is_visible() || !card->has_meta("facility_id")) continue;
                Dict facility = facility_by_id(card->get_meta("facility_id").str());
                if (!facility.empty())
                    populate_card(game, card, facility, hall,
                                  static_cast<int>(card->get_meta("facility_index").as_int()));
            }
        } else {
            // No list under that path, so there are no cards to refill in place: the dialog is
            // opened again on the same department, without the reveal.
            open_facility_dialog(game, hall, false);
        }
    }
    game.show_small_tip(r.tip, FACILITY_UPGRADE_TIP_COLOUR);
}

// Shows a short message with one button on top of the current dialog. Returns null if the popup
// could not be mounted; otherwise the pointer is borrowed, as closing the notice ends the popup.
ui::SecondaryPopup* open_facility_secondary_notice(shell::GameHost& game, const std::string& title,
                                                   const std::string& message) {
    ui::DialogStack& stack = game.dialogs();
    ui::SecondaryPopup* popup = ui::mount_secondary_popup(stack, "FacilityNotice");
    if (!popup) return nullptr;
    popup->configure(title, 205);
    Label* body =
        popup->add_body_label("FacilityNoticeBody", message, Rect2(12, 6, 468, 92), HAlign::Center);
    body->vertical_alignment = VAlign::Center;
    // The notice has a fixed height, so a longer message has to break into lines within the body's
    // 468 by 92 area.
    body->set_wrap(WrapMode::Word);
    body->add_theme_font_size_override("font_size", 23);
    TextureButton* ok = popup->add_texture_button(
        "AcknowledgeButton", "知道了", ui::NOTICE_BUTTON_IMAGE, Rect2(135, 112, 222, 70));
    WeakRef<Node> weak = popup->weak_ref<Node>();
    ui::DialogStack* s = &stack;
    // Holds the popup weakly, so a press that arrives after it has gone does nothing.
    ok->pressed.connect([s, weak] {
        if (Node* p = weak.get()) s->close_dialog_with_effect(p);
    });
    // Comes last, once the body and the button are in place.
    ui::finish_secondary_popup(stack, popup);
    return popup;
}

}  // namespace veltmar::facilities
