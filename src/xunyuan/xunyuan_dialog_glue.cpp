// The encounter dialog's host side: opening it, choice requests in their fixed order, the
// resolution into the next page, a recruit, a duel or a result, item decisions and the
// bookkeeping after each result; the plain pages built in code when no popup feature makes
// the dialog.

#include <algorithm>

#include "account/rewarded_ad_button_view.h"
#include "battle/battle_flow_rules.h"
#include "battle/battle_module.h"
#include "core/int_math.h"
#include "core/number_formatter.h"
#include "engine/containers.h"
#include "engine/widgets.h"
#include "main_screen/main_screen.h"
#include "people/cultivation_rules.h"
#include "people/equipment_rules.h"
#include "people/person_rules.h"
#include "people/recruit_rules.h"
#include "recruit/recruit_dialog.h"
#include "sect/roster_rules.h"
#include "shell/game_host.h"
#include "shell/text_catalog.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/floating_gain.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/popup_effect.h"
#include "ui/role_card_scene.h"
#include "ui/text_styling.h"
#include "ui/widget_factory.h"
#include "xunyuan/xunyuan_choice_rules.h"
#include "xunyuan/xunyuan_detail_openers.h"
#include "xunyuan/xunyuan_detail_rules.h"
#include "xunyuan/xunyuan_equipment_rules.h"
#include "xunyuan/xunyuan_flow.h"
#include "xunyuan/xunyuan_flow_module.h"
#include "xunyuan/xunyuan_popup_service.h"
#include "xunyuan/xunyuan_roll_rules.h"
#include "xunyuan/xunyuan_settings_rules.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"

namespace veltmar::xunyuan {

using ui::is_live;
using ui::meta_flag;
using ui::set_meta_flag;

namespace {

constexpr const char* INK = "#3b2a14";
constexpr const char* PAPER = "#f6ecd4";
constexpr const char* CONTENT_NAME = "XunyuanContent";

// Text that cannot be read as a colour falls back to opaque white.
Color hex(const std::string& text) {
    return Color::from_html(text.c_str(), Color(1, 1, 1, 1));
}

// The rarity's colour for frames and fills; the white of rarity 1 would vanish on paper, so
// it is drawn as grey ink.
Color rarity_color(const Dict& tpl) {
    Color c = hex(rarity_info(tpl.get_int("rarity", 1)).get_string("color", "#F2F2E8"));
    // The test is on brightness and not on the rarity number, so any rarity colour above 0.8 turns
    // grey.
    return c.luminance() > 0.8f ? hex("#8f8778") : c;
}

std::string replace_actor(std::string text, const std::string& name) {
    const std::string key = "{actor}";
    // The search goes on after the inserted name, so a name that itself contains the placeholder
    // cannot make the loop run forever.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + name.size()))
        text.replace(at, key.size(), name);
    return text;
}

std::string actor_name(const Dict& person) {
    std::string name = person.get_string("name");
    return name.empty() ? "门人" : name;
}

// Null means the dialog is the plain panel, and the pages then have to be built in code. The
// populate and fit steps choose their path by this.
XunyuanTemplatePopup* view_of(Control* dialog) {
    return dynamic_cast<XunyuanTemplatePopup*>(dialog);
}

bool route_without_duel(const Dict& choice) {
    // A choice with both a next node and a duel is not such a route: it has a price, which is
    // settled when the duel ends.
    return !choice.get_string("next").empty() && !choice_has_battle(choice);
}

// A route that leads on without a duel is paid by nothing: it shows no price and needs
// none held (its costs belong to the choice that ends the story).
Dict priced_view(const Dict& choice) {
    if (!route_without_duel(choice)) return choice;
    // The copy keeps the template's own choice as written. Cost text, availability, sorting price
    // and conversion all go through this view, so the price shown and the price checked agree.
    Dict free = choice.duplicate(true);
    free.set("cost", "none");
    free.erase("jade_cost");
    return free;
}

Label* add_label(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                 int size, const std::string& color = INK, HAlign align = HAlign::Left,
                 bool wrap = false) {
    auto label = ui::make_label(text, size, align);
    label->set_name(name);
    if (wrap) label->set_wrap(WrapMode::Word);
    label->set_rect(rect);
    label->add_theme_color_override("font_color", hex(color));
    // Labels let input pass, so text lying over a button or card does not swallow the tap.
    label->mouse_filter = MouseFilter::Ignore;
    return parent->add_child(std::move(label));
}

Panel* add_panel(Control* parent, const std::string& name, Rect2 rect, Color border) {
    auto panel = std::make_unique<Panel>();
    panel->set_name(name);
    panel->set_rect(rect);
    panel->mouse_filter = MouseFilter::Ignore;
    panel->add_theme_stylebox_override("panel", ui::make_style(hex(PAPER), border, 2, 12));
    return parent->add_child(std::move(panel));
}

Control* add_card(shell::GameHost& game, Control* parent, const std::string& name,
                  const Dict& person, Rect2 rect) {
    // Without a person an empty control takes the card's place under the same name and rectangle,
    // and it gets no tap handler.
    std::unique_ptr<Control> card =
        person.empty() ? std::make_unique<Control>()
                       : ui::make_character_template_preview(game, person, rect.size,
                                                             person.get_string("member_post"), true,
                                                             true, true, true);
    card->set_name(name);
    card->set_rect(rect);
    card->mouse_filter = MouseFilter::Stop;
    Control* raw = parent->add_child(std::move(card));
    if (person.empty()) return raw;
    // A tap opens the person's detail (an encounter person read-only over the dialog).
    shell::GameHost* g = &game;
    Dict shown = person;
    // The handler holds its own handle on the person, because the page's arguments are gone by the
    // time of a tap. It is bound to the card's life token and not to the flow's.
    raw->gui_input.connect_bound(raw->life_token(), [g, shown](const InputEvent& e) {
        if (e.is_release()) open_xunyuan_role_card_detail(*g, shown);
    });
    return raw;
}

// ---------------------------------------------------------------- fallback buttons

// A flat button with a centred, wrapping label: primary ones filled with the rarity colour,
// unavailable ones greyed and disabled.
std::unique_ptr<Button> make_xunyuan_placeholder_button(const std::string& text, Vector2 size,
                                                        Color color, bool available = true,
                                                        bool primary = false, int font_size = 22) {
    auto b = std::make_unique<Button>();
    b->set_custom_minimum_size(size);
    b->set_size(size);
    b->focus_mode = FocusMode::None;
    Color fill = primary ? color : hex("#fbf4e2");
    Color border = primary ? hex("#221b14") : color;
    // This comes after the primary colours and overrides them, so an unavailable button is grey
    // whether it is primary or not.
    if (!available) {
        fill = hex("#b9b2a3");
        border = hex("#8f8778");
    }
    StyleBoxRef normal = ui::make_style(fill, border, 3, 10);
    // All five states share one style, so the engine's default look does not show through on
    // hover, press or focus.
    for (const char* state : {"normal", "hover", "pressed", "disabled", "focus"})
        b->add_theme_stylebox_override(state, normal);
    auto label = ui::make_label(text, font_size, HAlign::Center);
    label->set_name("Label");
    label->set_wrap(WrapMode::Word);
    label->vertical_alignment = VAlign::Center;
    label->set_rect({12, 4, size.x - 24, size.y - 8});
    label->mouse_filter = MouseFilter::Ignore;
    // Cream text with a dark outline on a rarity fill, ink on paper.
    if (primary && available)
        ui::style_bright_button_label(label.get(), font_size);
    else
        label->add_theme_color_override("font_color", hex(INK));
    label->horizontal_alignment = HAlign::Center;
    label->vertical_alignment = VAlign::Center;
    b->add_child(std::move(label));
    b->set_disabled(!available);
    ui::prepare_wuxia_impact_button(b.get());
    return b;
}

}  // namespace

// ---------------------------------------------------------------- opening

Control* XunyuanFlow::xunyuan_dialog() const {
    // The dialog is asked from the stack on each call and not cached, because duels, recruits and
    // refusals close it from several places. Callers must expect null.
    return dynamic_cast<Control*>(game_.dialogs().dialog(XUNYUAN_DIALOG_FIELD));
}

std::unique_ptr<Control> XunyuanFlow::make_xunyuan_template_dialog() {
    // The popup service gets the first try. If it is registered but makes nothing, that is logged
    // below; with no service at all the plain panel is built without a message.
    if (auto* popup = game_.host().features.service<XunyuanPopupService>())
        if (std::unique_ptr<Control> made = popup->make_template_dialog()) return made;
    if (game_.host().features.service<XunyuanPopupService>())
        game_.log_developer_error(std::string("Xunyuan template dialog scene not found: ") +
                                  XUNYUAN_TEMPLATE_DIALOG_SCENE);
    // The plain panel the pages built in code fill.
    auto panel = std::make_unique<Panel>();
    panel->set_size({FALLBACK_DIALOG_WIDTH, FALLBACK_DIALOG_HEIGHT});
    panel->add_theme_stylebox_override("panel",
                                       ui::make_style(hex("#efe2c2"), hex("#221b14"), 4, 18));
    auto title = ui::make_label("寻缘", 40, HAlign::Center);
    title->set_name("TitleLabel");
    title->set_rect({0, 60, FALLBACK_DIALOG_WIDTH, 90});
    title->vertical_alignment = VAlign::Center;
    title->add_theme_color_override("font_color", hex(INK));
    title->mouse_filter = MouseFilter::Ignore;
    // The title hangs on the panel itself and not on the content node, so it stays when a page is
    // cleared.
    panel->add_child(std::move(title));
    return panel;
}

void XunyuanFlow::fit_xunyuan_dialog_to_screen(Control* dialog) {
    if (!is_live(dialog)) return;
    if (auto* view = view_of(dialog)) {
        // A popup view does its own fitting, so the scaling below is for the plain panel.
        view->fit_to_design_screen({750, 1334});
        return;
    }
    const Vector2 size = dialog->get_size();
    if (size.x <= 0 || size.y <= 0) return;
    // The panel can shrink but not grow. An 800 by 1000 panel gets the smallest of 1, 662 / 800
    // and 1184 / 1000, which is 0.8275.
    const float s = std::min({1.0f, (750.0f - 88.0f) / size.x, (1334.0f - 150.0f) / size.y});
    // Scaling happens around the centre, so the position below uses the unscaled size. The 800
    // wide panel sits at x = -25, and its drawn width of 662 then runs from 44 to 706.
    dialog->set_pivot_offset(size * 0.5f);
    dialog->set_scale({s, s});
    dialog->set_position({(750.0f - size.x) * 0.5f, (1334.0f - size.y) * 0.5f});
    // The reveal effect has to learn the fitted scale as its base state; otherwise it would go on
    // working from the scale it knew before.
    if (ui::RevealBehaviour* reveal = ui::find_reveal_behaviour(dialog))
        reveal->set_reveal_base_state({s, s}, dialog->modulate);
}

Control* XunyuanFlow::mount_xunyuan_dialog() {
    ui::DialogStack& stack = game_.dialogs();
    // The layer is checked before anything is closed or paused, so a failure here leaves no pause
    // behind that no dialog would release.
    Control* root = stack.root_layer();
    if (!root) return nullptr;
    if (Node* old = stack.dialog(XUNYUAN_DIALOG_FIELD)) stack.close_dialog_node(old);
    // The pause begins before the layer is asked for, because the z index is taken for the current
    // pause.
    stack.begin_dialog_pause();
    stack.apply_xunyuan_dialog_overlay();
    std::unique_ptr<Control> made = make_xunyuan_template_dialog();
    if (auto* view = view_of(made.get())) view->prepare_runtime_layout();
    made->set_name(XUNYUAN_DIALOG_NAME);
    if (!made->theme) made->theme = game_.game_theme();
    made->set_z_index(stack.dialog_layer_for_current_pause());
    // The raw pointer is registered while the unique pointer still owns the dialog; the next line
    // moves ownership to the root layer and the address stays the same.
    stack.set_dialog(XUNYUAN_DIALOG_FIELD, made.get());
    return root->add_child(std::move(made));
}

void XunyuanFlow::open_xunyuan_template_dialog(const Dict& person, const Dict& tpl,
                                               const std::string& node_id,
                                               const Dict& previous_choice) {
    // Presence is checked before mounting, so an absent actor leads to a notice and not to a
    // half-built dialog.
    if (!actor_present(person)) {
        refuse_for_absent_actor(person);
        return;
    }
    Control* dialog = mount_xunyuan_dialog();
    if (!dialog) return;
    // Filling comes after mounting because the page finds its dialog through the stack. The
    // buttons are prepared after that, since filling creates them.
    populate_xunyuan_template_dialog(person, tpl, node_id, previous_choice);
    ui::prepare_buttons_in_tree(dialog);
    ui::play_popup_reveal(dialog);
}

void XunyuanFlow::open_xunyuan_result_dialog(const Dict& person, const Dict& tpl,
                                             const Dict& choice, const Dict& result) {
    // A refused result was not paid, so it must not reach the result page; it ends in the same
    // notice as an absent actor.
    if (result.get_bool("refused", false) || !actor_present(person)) {
        refuse_for_absent_actor(person);
        return;
    }
    Control* dialog = mount_xunyuan_dialog();
    if (!dialog) return;
    populate_xunyuan_result_dialog(person, tpl, choice, result);
    ui::prepare_buttons_in_tree(dialog);
    ui::play_popup_reveal(dialog);
}

Control* XunyuanFlow::clear_xunyuan_dialog_content() {
    Control* dialog = xunyuan_dialog();
    if (!dialog) return nullptr;
    if (Node* old = dialog->get_node(CONTENT_NAME)) {
        // The old content leaves the tree at once, so the new node can take its name, but it is
        // freed later: the press that led here may come from a button inside it whose handler is
        // still running.
        ui::detach_and_free_deferred(old);
    }
    auto content = std::make_unique<Control>(CONTENT_NAME);
    content->set_rect({CONTENT_X, CONTENT_Y, CONTENT_W, CONTENT_H});
    content->mouse_filter = MouseFilter::Ignore;
    return dialog->add_child(std::move(content));
}

// ---------------------------------------------------------------- pages

void XunyuanFlow::populate_xunyuan_template_dialog(const Dict& person, const Dict& tpl,
                                                   const std::string& node_id,
                                                   const Dict& previous_choice) {
    // The encounter is recorded before the dialog is looked up, so the saved node follows the
    // story even when there is no page to fill.
    keep_open_encounter(person, tpl, node_id, previous_choice);
    Control* dialog = xunyuan_dialog();
    if (!dialog) return;
    // The choice page is locked against back for its whole life; it is left through a choice or a
    // refusal.
    set_meta_flag(dialog, CHOICE_LOCKED_META, true);
    if (auto* view = view_of(dialog)) {
        view->setup_choice(this, person, tpl, node_id, previous_choice);
        fit_xunyuan_dialog_to_screen(dialog);
        return;
    }
    build_fallback_choice_page(person, tpl, node_id);
    fit_xunyuan_dialog_to_screen(dialog);
}

void XunyuanFlow::populate_xunyuan_result_dialog(const Dict& person, const Dict& tpl,
                                                 const Dict& choice, const Dict& result) {
    // The offered items are completed before the result is put in the save, copied into the dialog
    // and drawn, so that all three hold the same offer.
    for (const Value& v : result.get_array("item_changes")) {
        Dict change = v.as_dict();
        if (change.get_bool("pending_decision", false))
            people::ensure_personal_item_upgrade(change.get_dict("after"),
                                                 change.get_dict("before"));
    }
    const bool pending = xunyuan_first_pending_item_index(result) >= 0;
    // The outcome is paid: the encounter is no longer open. An offered item waits for its
    // decision: kept in the save and locked against back.
    forget_open_encounter();
    if (pending) remember_pending_item_decision(person, tpl, choice, result);
    Control* dialog = xunyuan_dialog();
    if (!dialog) return;
    // A result that still offers an item stays locked like a choice page; one without an offer can
    // be closed freely.
    set_meta_flag(dialog, CHOICE_LOCKED_META, pending);
    // The dialog keeps a deep copy, so later changes to the result do not reach the data stored on
    // it.
    dialog->set_meta(RESULT_DATA_META, Value(result.duplicate(true)));
    if (auto* view = view_of(dialog)) {
        view->setup_result(this, person, tpl, choice, result);
        fit_xunyuan_dialog_to_screen(dialog);
        return;
    }
    build_fallback_result_page(person, tpl, choice, result);
    fit_xunyuan_dialog_to_screen(dialog);
}

Array XunyuanFlow::xunyuan_visible_sorted_choices(const Dict& person, const Dict& tpl,
                                                  const std::string& node_id) {
    Dict nodes = tpl.get_dict("nodes");
    // An unknown node id falls back to the start node.
    Dict node = nodes.has(node_id) ? nodes.get_dict(node_id) : nodes.get_dict("start");
    struct Ranked {
        int rank;
        int64_t price;
        Dict choice;
    };
    std::vector<Ranked> ranked;
    for (const Value& v : node.get_array("choices")) {
        Dict c = v.as_dict();
        // Hidden choices drop out before ranking, so the page builder need not test visibility
        // again.
        if (!xunyuan_choice_visible(person, tpl, c)) continue;
        const std::string cost = c.get_string("cost");
        int rank = 0;
        // Free choices rank 0, low 1, medium 2, high 3 and video 4. A cost tier decides before
        // jade is looked at, so a low choice that also takes 12 jade ranks 1. Without a tier, 10
        // jade or more ranks 3 and 1 to 9 ranks 1.
        if (is_video_choice(c))
            rank = 4;
        else if (cost == "high")
            rank = 3;
        else if (cost == "medium")
            rank = 2;
        else if (cost == "low")
            rank = 1;
        else if (choice_jade_cost(c) >= 10)
            rank = 3;
        else if (choice_jade_cost(c) > 0)
            rank = 1;
        // The price orders choices within a rank, and routes that lead on without a duel enter
        // with their free view.
        ranked.push_back({rank, choice_funds_cost(rules(), person, tpl, priced_view(c)), c});
    }
    // Equal ranks: the cheaper first, then the node's own order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.price < b.price;
    });
    Array out;
    for (const Ranked& r : ranked) out.push_back(r.choice);
    return out;
}

void XunyuanFlow::build_fallback_choice_page(const Dict& person, const Dict& tpl,
                                             const std::string& node_id) {
    Control* dialog = xunyuan_dialog();
    Control* content = clear_xunyuan_dialog_content();
    if (!dialog || !content) return;
    // No close button is offered here, in keeping with the lock set on choice pages.
    if (auto* close = dialog->get_node_as<Control>("CloseButton")) close->hide();
    // A new page may commit a lifespan payment again; left set, the flag would make the next
    // lifespan choice do nothing.
    set_meta_flag(dialog, LIFESPAN_COMMITTED_META, false);
    const Color color = rarity_color(tpl);
    Dict nodes = tpl.get_dict("nodes");
    Dict node = nodes.has(node_id) ? nodes.get_dict(node_id) : nodes.get_dict("start");
    const std::string name = actor_name(person);

    // Header: the actor, the rarity and the name with the token cost, the person met.
    add_card(game_, content, "ActorCard", person, {0, 10, 150, 138});
    // The person met is normalised when the page is built, so the card shows realm and figures for
    // the current game month.
    add_card(game_, content, "EncounterCard", xunyuan_encounter_person(rules(), tpl),
             {422, 10, 150, 138});
    Dict rarity = rarity_info(tpl.get_int("rarity", 1));
    auto badge = ui::make_badge(rarity.get_string("name"), color);
    badge->set_name("RarityBadge");
    badge->set_position({249, 0});
    content->add_child(std::move(badge));
    std::string tpl_name = tpl.get_string("name");
    add_label(content, "TemplateName", tpl_name.empty() ? "寻缘" : tpl_name, {150, 66, 272, 44}, 28,
              INK, HAlign::Center);
    add_label(content, "TokenCost",
              "宗门令 x" + NumberFormatter::compact(current_xunyuan_token_cost()),
              {150, 112, 272, 36}, 22, "#6a5436", HAlign::Center);

    // The story so far.
    Panel* story = add_panel(content, "StoryPanel", {0, 176, CONTENT_W, 300}, color);
    auto scroll = std::make_unique<ScrollContainer>();
    scroll->set_name("StoryScroll");
    scroll->set_rect({16, 12, CONTENT_W - 32, 276});
    // The template's entry text goes in front of the node's text on each page, with the actor's
    // name put into both.
    std::string text =
        replace_actor(tpl.get_string("entry"), name) + replace_actor(node.get_string("text"), name);
    auto body = ui::make_label(text, 23);
    body->set_name("StoryText");
    body->set_wrap(WrapMode::Word);
    body->vertical_alignment = VAlign::Top;
    // The fixed width gives the text its wrapping point, and the zero minimum height leaves its
    // length to the text, which the scroll container then moves.
    body->set_custom_minimum_size({CONTENT_W - 40, 0});
    body->add_theme_color_override("font_color", hex(INK));
    body->mouse_filter = MouseFilter::Ignore;
    scroll->add_child(std::move(body));
    story->add_child(std::move(scroll));

    // The choices, cheapest first.
    auto list = std::make_unique<VBoxContainer>();
    list->set_name("Choices");
    list->set_rect({0, 496, CONTENT_W, 320});
    list->add_theme_constant_override("separation", 12);
    VBoxContainer* rows = content->add_child(std::move(list));
    int index = 0;
    for (const Value& v : xunyuan_visible_sorted_choices(person, tpl, node_id)) {
        Dict choice = v.as_dict();
        std::string caption = choice.get_string("text");
        if (caption.empty()) caption = "选择";
        const bool video = is_video_choice(choice);
        // A video choice gets an icon below in place of a price or reason line.
        if (!video) {
            const bool available = xunyuan_choice_available(person, tpl, choice);
            std::string line = xunyuan_choice_cost_text(person, tpl, choice);
            const std::string reason = xunyuan_choice_unavailable_reason(person, tpl, choice);
            // The reason takes the place of the price, so an unavailable choice shows one line and
            // not both. If no reason is given, the price stays.
            if (!available && !reason.empty()) line = reason;
            if (!line.empty()) caption += "\n" + line;
        }
        // The button stays enabled even when the choice cannot be taken. The tap then reaches the
        // request, which explains the refusal or opens the dialog for the missing resource.
        auto button = make_xunyuan_placeholder_button(caption, {CONTENT_W, 92}, color);
        button->set_name("Choice" + std::to_string(++index));
        if (video) {
            auto icon = std::make_unique<TextureRect>();
            icon->set_name("VideoIcon");
            icon->texture = game_.assets().cached_feature_texture(account::VIDEO_ICON_PATH);
            icon->ignore_texture_size = true;
            icon->stretch_mode = StretchMode::KeepAspectCentered;
            icon->set_rect({CONTENT_W - 64, 30, 40, 32});
            icon->mouse_filter = MouseFilter::Ignore;
            button->add_child(std::move(icon));
        }
        // The handler captures this flow by plain pointer, so the shared life token is tested
        // before the flow is used; the button may outlive it.
        std::shared_ptr<LifeToken> life = life_;
        Dict p = person, t = tpl;
        button->pressed.connect([this, life, p, t, choice] {
            if (life->alive()) request_xunyuan_choice(p, t, choice);
        });
        rows->add_child(std::move(button));
    }
}

void XunyuanFlow::build_fallback_result_page(const Dict& person, const Dict& tpl,
                                             const Dict& choice, const Dict& result) {
    (void)choice;
    Control* dialog = xunyuan_dialog();
    Control* content = clear_xunyuan_dialog_content();
    if (!dialog || !content) return;
    if (auto* close = dialog->get_node_as<Control>("CloseButton")) {
        // The close button is stripped of its pictures and hidden, because this page ends through
        // its own buttons.
        if (auto* t = dynamic_cast<TextureButton*>(close)) t->set_texture_paths("");
        close->hide();
    }
    const Color color = rarity_color(tpl);
    add_card(game_, content, "ActorCard", person, {198, 10, 176, 152});
    std::string summary = result.get_string("summary");
    if (summary.empty()) summary = "此番寻缘已了。";
    Panel* panel = add_panel(content, "SummaryPanel", {0, 172, CONTENT_W, 150}, color);
    Label* text = add_label(panel, "SummaryText", summary, {16, 10, CONTENT_W - 32, 130}, 23, INK,
                            HAlign::Left, true);
    text->vertical_alignment = VAlign::Center;

    auto scroll = std::make_unique<ScrollContainer>();
    scroll->set_name("ResultScroll");
    scroll->set_rect({0, 336, CONTENT_W, 360});
    auto list = std::make_unique<VBoxContainer>();
    list->set_name("ResultRows");
    // The width must be set before the rows are added, since the row builder reads it from the
    // list. Otherwise the rows would get the builder's default width.
    list->set_size({CONTENT_W - 12, 0});
    list->set_custom_minimum_size({CONTENT_W - 12, 0});
    list->add_theme_constant_override("separation", 8);
    // The raw pointer is taken while the list moves into the scroll container, and the rows are
    // added through it afterwards.
    VBoxContainer* rows = scroll->add_child(std::move(list));
    content->add_child(std::move(scroll));
    add_xunyuan_result_rows(rows, result, color);

    std::shared_ptr<LifeToken> life = life_;
    const int64_t pending = xunyuan_first_pending_item_index(result);
    if (pending >= 0) {
        Dict change = result.get_array("item_changes").get_dict(pending);
        // With nothing worn before, the button says the item is gained and not that it replaces
        // another.
        const bool first = change.get_dict("before").empty();
        auto keep = make_xunyuan_placeholder_button(first ? "获得" : "替换", {270, 84}, color, true,
                                                    true, 26);
        keep->set_name("ReplaceButton");
        keep->set_position({0, 716});
        auto drop = make_xunyuan_placeholder_button("分解", {270, 84}, color, true, true, 26);
        drop->set_name("DecomposeButton");
        drop->set_position({CONTENT_W - 270, 716});
        // Result and index are captured together, so the decision lands on the very entry shown.
        // Just the first pending item gets buttons.
        Dict p = person, r = result;
        keep->pressed.connect([this, life, p, r, pending] {
            if (life->alive()) resolve_xunyuan_item_decision(p, r, pending, true);
        });
        drop->pressed.connect([this, life, p, r, pending] {
            if (life->alive()) resolve_xunyuan_item_decision(p, r, pending, false);
        });
        content->add_child(std::move(keep));
        content->add_child(std::move(drop));
        // While an item is on offer there is no confirm button, so the page cannot be put away
        // without a decision.
        return;
    }
    auto take = make_xunyuan_placeholder_button("收下", {300, 84}, color, true, true, 26);
    take->set_name("SettlementConfirmButton");
    take->set_position({(CONTENT_W - 300) * 0.5f, 716});
    take->pressed.connect([this, life] {
        if (!life->alive()) return;
        // The dialog is looked up at the press, because the one this button was built into may
        // have been closed or replaced by then.
        if (Control* d = xunyuan_dialog()) game_.dialogs().close_dialog_with_effect(d);
    });
    content->add_child(std::move(take));
}

// ---------------------------------------------------------------- the popup's calls back

bool XunyuanFlow::choice_visible(const Dict& person, const Dict& tpl, const Dict& choice) {
    return xunyuan_choice_visible(person, tpl, choice);
}

std::string XunyuanFlow::choice_cost_text(const Dict& person, const Dict& tpl, const Dict& choice) {
    return xunyuan_choice_cost_text(person, tpl, choice);
}

void XunyuanFlow::request_choice(Dict person, const Dict& tpl, const Dict& choice) {
    request_xunyuan_choice(person, tpl, choice);
}

void XunyuanFlow::resolve_item_decision(Dict person, Dict result, int index, bool replace) {
    resolve_xunyuan_item_decision(person, result, index, replace);
}

int XunyuanFlow::attribute_reward_multiplier() {
    return static_cast<int>(xunyuan_setting_multiplier(flow(), ATTRIBUTE_MULTIPLIER_KEY));
}

// ---------------------------------------------------------------- host questions

Dict XunyuanFlow::converted_choice(const Dict& tpl, const Dict& choice) {
    // The order is fixed: the legacy story price first, the equipment price on its result, and the
    // free view last, so that a route onward ends up without a price whatever the first two steps
    // set.
    Dict c = xunyuan_catalog::paid_legacy_story_choice(tpl, choice);
    c = paid_equipment_choice(rules(), tpl, c);
    return priced_view(c);
}

bool XunyuanFlow::xunyuan_choice_available(const Dict& person, const Dict& tpl,
                                           const Dict& choice) {
    // Videos pay for choices on equipment templates alone. The reason function below repeats this
    // test, so the two must change together.
    if (is_video_choice(choice) && !template_is_equipment(tpl)) return false;
    return choice_available(rules(), rules().state(), person, tpl, priced_view(choice));
}

std::string XunyuanFlow::xunyuan_choice_unavailable_reason(const Dict& person, const Dict& tpl,
                                                           const Dict& choice) {
    if (is_video_choice(choice) && !template_is_equipment(tpl)) return NO_VIDEO_TEXT;
    return choice_unavailable_reason(rules(), rules().state(), person, tpl, priced_view(choice));
}

bool XunyuanFlow::xunyuan_choice_visible(const Dict& person, const Dict& tpl, const Dict& choice) {
    // The namespace is spelled out because the class has a member named choice_visible, which
    // would hide the free function.
    return xunyuan::choice_visible(rules(), rules().state(), person, tpl, choice);
}

std::string XunyuanFlow::xunyuan_choice_cost_text(const Dict& person, const Dict& tpl,
                                                  const Dict& choice) {
    // Qualified because the member choice_cost_text hides the free function, and calling that
    // member would lead straight back here.
    return xunyuan::choice_cost_text(rules(), person, tpl, priced_view(choice));
}

bool XunyuanFlow::actor_present(const Dict& person) {
    // An empty person and one without a valid roster number count as present, because there is no
    // roster entry to look up. A death mark refuses numbered and unnumbered people alike; a
    // numbered one must also still be found in the roster.
    if (person.empty()) return true;
    if (people::is_person_deceased(person)) return false;
    const Value* no = person.find("registry_no");
    if (!no || !no->is_number() || no->as_int(-1) < 0) return true;
    return !flow().find_person(no->as_int(-1)).empty();
}

void XunyuanFlow::refuse_for_absent_actor(const Dict& person) {
    // Both saved records are cleared first, so the next load does not reopen a page for someone
    // who is gone. The dialog closes before the notice, which therefore does not open over it.
    forget_pending_item_decision();
    forget_open_encounter();
    if (Node* d = game_.dialogs().dialog(XUNYUAN_DIALOG_FIELD))
        game_.dialogs().close_dialog_node(d);
    ui::open_notice_dialog(game_.dialogs(), shell::authored_text("xunyuan.refused.actor_gone",
                                                                 {{"name", actor_name(person)}}));
}

// ---------------------------------------------------------------- the choice request

void XunyuanFlow::request_xunyuan_choice(const Dict& person, const Dict& tpl, const Dict& choice) {
    // Time runs while the page is open: the actor may have died or left since.
    if (!actor_present(person)) {
        refuse_for_absent_actor(person);
        return;
    }
    // Everything from here on uses the converted choice, so the amounts tested are the amounts
    // charged later.
    Dict c = converted_choice(tpl, choice);
    Dict state = rules().state();
    // Missing resources are tested before general availability, because they have a better answer
    // than a notice. With 200 in funds and a price of 300 the funds dialog opens, even if jade is
    // short too.
    if (choice_funds_cost(rules(), person, tpl, c) > state.get_int("funds", 0)) {
        open_xunyuan_resource_ad_dialog("funds");
        return;
    }
    if (choice_jade_cost(c) > state.get_int("recruit_jade", 0)) {
        open_xunyuan_resource_ad_dialog("recruit_jade");
        return;
    }
    // Passing the converted choice through the free view again changes nothing, since a route
    // already has its price removed.
    if (!xunyuan_choice_available(person, tpl, c)) {
        ui::open_notice_dialog(game_.dialogs(), xunyuan_choice_unavailable_reason(person, tpl, c));
        return;
    }
    // A video choice is not resolved on this path, so the tap by itself grants nothing.
    if (is_video_choice(c)) return;
    resolve_xunyuan_choice(person, tpl, c);
}

void XunyuanFlow::resolve_xunyuan_choice(const Dict& person, const Dict& tpl, const Dict& choice) {
    if (choice.get_bool("lifespan_cost", false)) {
        // Affordability is tested again before the flag is touched, so a refusal here leaves the
        // page free for another choice.
        if (!lifespan_choice_available(rules(), person, choice)) return;
        Control* dialog = xunyuan_dialog();
        // The flag on the dialog makes a second press on a lifespan choice do nothing, so the
        // years are not taken twice while the first is being carried out.
        if (dialog && meta_flag(dialog, LIFESPAN_COMMITTED_META)) return;
        if (dialog) set_meta_flag(dialog, LIFESPAN_COMMITTED_META, true);
    }
    // The duel comes before the next node because a choice may have both, and the story may then
    // go on only after the fight is won.
    if (choice_has_battle(choice)) {
        start_xunyuan_battle_choice(person, tpl, choice);
        return;
    }
    if (const std::string next = choice.get_string("next"); !next.empty()) {
        // Moving on pays nothing and writes no history; the choice is handed over as the previous
        // one and saved with the new node.
        populate_xunyuan_template_dialog(person, tpl, next, choice);
        return;
    }
    if (choice.get_dict("effects").has("recruit")) {
        start_xunyuan_recruit_choice(person, tpl, choice);
        return;
    }
    // The outcome is applied and recorded before the page is built, so the choice counts even if
    // no dialog is there to show it.
    Dict result = apply_xunyuan_choice_effects(person, tpl, choice);
    populate_xunyuan_result_dialog(person, tpl, choice, result);
}

Dict XunyuanFlow::apply_xunyuan_choice_effects(const Dict& person, const Dict& tpl,
                                               const Dict& choice) {
    // The flow works on the live state, so costs and gains have taken effect when this returns.
    // The bookkeeping then reads the result and must run once for each resolved choice.
    Dict result = resolve_choice(rules(), rules().state(), person, tpl, choice);
    xunyuan_after_result(person, tpl, choice, result);
    return result;
}

void XunyuanFlow::start_xunyuan_recruit_choice(const Dict& person, const Dict& tpl,
                                               const Dict& choice) {
    if (!xunyuan_choice_available(person, tpl, choice)) return;
    // The free seat is checked before anything is paid, so a full sect costs the player nothing.
    if (!flow().can_recruit_more_members()) {
        ui::open_notice_dialog(game_.dialogs(), SECT_FULL_TEXT);
        return;
    }
    Dict result = resolve_choice(rules(), rules().state(), person, tpl, choice);
    xunyuan_after_result(person, tpl, choice, result);
    game_.refresh_resource_hud();
    Dict recruit = choice.get_dict("effects").get_dict("recruit");
    std::string mode = recruit.get_string("roll_mode");
    // A choice without a fixed mode rolls one from its evaluation range, 0 to 2 when none is
    // given.
    if (mode.empty())
        mode = people::roll_recruit_mode_for_evaluation_range(recruit.get_int("min_evaluation", 0),
                                                              recruit.get_int("max_evaluation", 2));
    // What the choice charged, given back by the recruit dialog when no seat takes them.
    Dict charged;
    for (const Value& v : result.get_array("resource_changes")) {
        Dict row = v.as_dict();
        // Just the choice's own costs count, and just as negative changes; rewards and other rows
        // are passed over.
        if (row.get_string("source") != "choice_cost" || row.get_int("delta", 0) >= 0) continue;
        const std::string key = row.get_string("resource", "funds");
        // Subtracting the negative change adds the amount paid: a funds row of -300 gives 300, and
        // a second one of -50 makes it 350.
        charged.set(key, charged.get_int(key, 0) - row.get_int("delta", 0));
    }
    // From here the recruit dialog keeps its offer in the save.
    forget_open_encounter();
    if (Node* d = game_.dialogs().dialog(XUNYUAN_DIALOG_FIELD))
        game_.dialogs().close_dialog_node(d);
    game_.open_feature(recruit::RECRUIT_OFFER_FEATURE,
                       Dict{{"roll_mode", mode}, {"charged", charged}});
}

void XunyuanFlow::start_xunyuan_battle_choice(const Dict& person, const Dict& tpl,
                                              const Dict& choice) {
    if (!xunyuan_choice_available(person, tpl, choice)) return;
    auto* battles = game_.host().features.service<battle::BattleService>();
    // Without a battle service nothing has begun yet, so the page stays as it is.
    if (!battles) return;
    battle::BattleHost& bh = battles->battle_host();
    Dict pending = begin_battle_choice(rules(), rules().state(), person, tpl, choice);
    Dict context{
        {"person", person}, {"template", tpl}, {"choice", choice}, {"pending_result", pending}};
    // The context is handed over before either way of ending, because the finish with no opponent
    // gets nothing but the battle host and the outcome.
    bh.set_pending_xunyuan_battle(context);
    Dict open = game_.host().roster.state.get_dict(OPEN_ENCOUNTER_KEY);
    // The duel is stored inside the saved encounter, opponent included, so a reload can bring the
    // same fight back. The write goes through the handle just fetched from the state.
    if (!open.empty()) open.set("duel", Dict{{"choice", choice}, {"pending_result", pending}});
    game_.refresh_resource_hud();
    // The encounter dialog closes before the fight starts, and its result opens in a new one.
    if (Node* d = game_.dialogs().dialog(XUNYUAN_DIALOG_FIELD))
        game_.dialogs().close_dialog_node(d);
    Dict enemy = pending.get_dict("battle").get_dict("enemy_person");
    // With no opponent the duel is finished at once as lost, which by the duel rules costs
    // nothing.
    if (enemy.empty()) {
        battle::finish_xunyuan_battle(bh, false);
        return;
    }
    battle::start_xunyuan_battle(bh, person, enemy, context);
}

Dict XunyuanFlow::finish_battle_choice(const Dict& person, const Dict& tpl, const Dict& choice,
                                       const Dict& pending_result, bool won) {
    if (!actor_present(person)) {
        // The actor died during the fight: nothing is paid either way.
        Dict refused = pending_result.duplicate(true);
        refused.set("pending", false);
        refused.set("won", won);
        // This mark makes the bookkeeping return early and turns the result page into the notice
        // about the absent actor. The copy keeps the pending record itself unchanged.
        refused.set("refused", true);
        return refused;
    }
    // Qualified so that the free function is meant and not this member of the same name.
    return xunyuan::finish_battle_choice(rules(), rules().state(), person, tpl, choice,
                                         pending_result, won);
}

// ---------------------------------------------------------------- item decisions

void XunyuanFlow::resolve_xunyuan_item_decision(const Dict& person, const Dict& result,
                                                int64_t index, bool replace) {
    Array changes = result.get_array("item_changes");
    if (index < 0 || index >= static_cast<int64_t>(changes.size())) return;
    Dict change = changes.get_dict(index);
    // A second press finds the entry already settled and does nothing, so an item is not taken or
    // broken down twice.
    if (!change.get_bool("pending_decision", false)) return;
    if (!actor_present(person)) {
        refuse_for_absent_actor(person);
        return;
    }
    // This is read before the decision is applied. Breaking down a first item does not count,
    // because its yield still has to be shown.
    const bool first = replace && change.get_dict("before").empty();
    // The entry is a handle into the result, so clearing its mark here is what the search for
    // further pending items sees a few steps on.
    change.set("pending_decision", false);
    Dict decision = resolve_item_change_decision(rules(), rules().state(), person, change, replace);
    xunyuan_after_item_decision(person, decision);
    if (xunyuan_first_pending_item_index(result) < 0) forget_pending_item_decision();
    // A first item taken needs no further page. The lock is lifted before closing, since the page
    // was locked while the offer stood.
    if (first) {
        if (Control* d = xunyuan_dialog()) {
            set_meta_flag(d, CHOICE_LOCKED_META, false);
            game_.dialogs().close_dialog_with_effect(d);
        }
        return;
    }
    const int64_t rarity = change.get_int("rarity", 1);
    // The decision becomes a result page of its own. The small dictionaries stand in for a
    // template and a choice and carry only a name, a rarity and a caption.
    populate_xunyuan_result_dialog(person, Dict{{"name", "寻缘所得"}, {"rarity", rarity}},
                                   Dict{{"text", replace ? "替换" : "分解"}}, decision);
}

void XunyuanFlow::remember_pending_item_decision(const Dict& person, const Dict& tpl,
                                                 const Dict& choice, const Dict& result) {
    const Value* no = person.find("registry_no");
    // The save finds the actor again by roster number, so a person without one is not recorded and
    // the offer lives in the dialog alone.
    if (!no || !no->is_int() || no->as_int() < 0) return;
    game_.host().roster.state.set(
        PENDING_ITEM_DECISION_KEY,
        Dict{{"registry_no", no->as_int()},
             {"template", Dict{{"id", tpl.get_string("id")},
                               {"name", tpl.get_string("name")},
                               {"rarity", tpl.get_int("rarity", 1)},
                               {"equipment_kind", tpl.get_string("equipment_kind")}}},
             {"choice", Dict{{"text", choice.get_string("text")}}},
             {"result", result}});
}

void XunyuanFlow::forget_pending_item_decision() {
    Dict state = game_.host().roster.state;
    // The state is written only when there is something to clear.
    if (!state.get_dict(PENDING_ITEM_DECISION_KEY).empty())
        state.set(PENDING_ITEM_DECISION_KEY, Dict());
}

bool XunyuanFlow::reopen_pending_item_decision() {
    Dict pending = game_.host().roster.state.get_dict(PENDING_ITEM_DECISION_KEY);
    Dict result = pending.get_dict("result");
    Dict person = flow().find_person(pending.get_int("registry_no", -1));
    // The record is dropped when the actor is missing or dead, or when no item is pending, so the
    // same failed reopening is not tried on each load.
    if (person.empty() || people::is_person_deceased(person) ||
        xunyuan_first_pending_item_index(result) < 0) {
        forget_pending_item_decision();  // nobody left to take it
        return false;
    }
    open_xunyuan_result_dialog(person, pending.get_dict("template"), pending.get_dict("choice"),
                               result);
    // Opening can fail without a root layer. The record then stays in the save and the caller
    // learns that nothing is shown.
    if (!xunyuan_dialog()) return false;
    game_.show_small_tip(shell::authored_text("xunyuan.item_decision.reopened"));
    return true;
}

// ---------------------------------------------------------------- the open encounter

void XunyuanFlow::keep_open_encounter(const Dict& person, const Dict& tpl,
                                      const std::string& node_id, const Dict& previous_choice,
                                      int64_t token_cost) {
    const Value* no = person.find("registry_no");
    if (!no || !no->is_int() || no->as_int() < 0) return;
    Dict state = game_.host().roster.state;
    Dict open = state.get_dict(OPEN_ENCOUNTER_KEY);
    // The same actor on the same template means another page of one encounter. The token cost
    // noted at its start is then kept: with 3 spent, later pages opened without a cost still leave
    // 3 to refund.
    const bool same = !open.empty() && open.get_int("registry_no", -1) == no->as_int() &&
                      open.get_dict("template").get_string("id") == tpl.get_string("id");
    // A given cost starts a new record even for the same actor and template, because a new
    // encounter has been paid for.
    if (token_cost >= 0 || !same) {
        // A page opened by hand, not by the button, spent no token.
        open = Dict{{"token_cost", std::max<int64_t>(0, token_cost)}};
        // The new record goes into the state first and is filled afterwards; the fields below
        // reach the save through the shared handle.
        state.set(OPEN_ENCOUNTER_KEY, open);
    }
    open.set("registry_no", no->as_int());
    open.set("template", tpl);
    open.set("node", node_id);
    open.set("previous_choice", previous_choice);
    // Showing a choice page means no duel is running. An old entry would send the next reopening
    // into the fight and not to this node.
    open.erase("duel");
}

void XunyuanFlow::forget_open_encounter() {
    Dict state = game_.host().roster.state;
    if (!state.get_dict(OPEN_ENCOUNTER_KEY).empty()) state.set(OPEN_ENCOUNTER_KEY, Dict());
}

bool XunyuanFlow::reopen_open_encounter() {
    Dict state = game_.host().roster.state;
    Dict open = state.get_dict(OPEN_ENCOUNTER_KEY);
    Dict tpl = open.get_dict("template");
    Dict person = flow().find_person(open.get_int("registry_no", -1));
    // A record that was never written reads as an empty person and ends here too; with nothing
    // spent, no tip appears.
    if (person.empty() || people::is_person_deceased(person) || tpl.empty()) {
        // Nobody left to go on with it: the token it cost comes back instead.
        if (const int64_t spent = refund_open_encounter(state); spent > 0) {
            game_.refresh_resource_hud();
            game_.show_small_tip(shell::authored_text(
                "xunyuan.encounter.refunded", {{"count", NumberFormatter::compact(spent)}}));
        }
        return false;
    }
    Dict duel = open.get_dict("duel");
    auto* battles = game_.host().features.service<battle::BattleService>();
    // A duel saved without a battle service to run it falls through to the choice page at its
    // saved node.
    if (!duel.empty() && battles) {
        // Nothing of a duel is paid before its end, so it is fought again from the first
        // blow, against the opponent already met.
        battle::BattleHost& bh = battles->battle_host();
        Dict context{{"person", person},
                     {"template", tpl},
                     {"choice", duel.get_dict("choice")},
                     {"pending_result", duel.get_dict("pending_result")}};
        // The same context as at the first start is rebuilt from the save, so the end of the fight
        // goes through the same steps.
        bh.set_pending_xunyuan_battle(context);
        Dict enemy = duel.get_dict("pending_result").get_dict("battle").get_dict("enemy_person");
        // This mirrors the first start: no opponent means an immediate loss, and the encounter
        // still counts as taken up again.
        if (enemy.empty()) {
            battle::finish_xunyuan_battle(bh, false);
            return true;
        }
        battle::start_xunyuan_battle(bh, person, enemy, context);
        game_.show_small_tip(shell::authored_text("xunyuan.duel.reopened"));
        return true;
    }
    std::string node = open.get_string("node", "start");
    // A saved node that the stored template does not have falls back to the start node.
    if (!tpl.get_dict("nodes").has(node)) node = "start";
    // Filling the page records the encounter again without a cost; as actor and template match,
    // the refundable amount survives.
    open_xunyuan_template_dialog(person, tpl, node, open.get_dict("previous_choice"));
    if (!xunyuan_dialog()) return false;
    game_.show_small_tip(shell::authored_text("xunyuan.encounter.reopened"));
    return true;
}

// ---------------------------------------------------------------- bookkeeping

void XunyuanFlow::float_result_changes(const Dict& person, const Dict& result) {
    ui::FloatingGains& gains = game_.floating_gains();
    for (const Value& v : result.get_array("resource_changes")) {
        Dict row = v.as_dict();
        const int64_t delta = row.get_int("delta", 0);
        // A change of zero, for instance one stopped by a cap, sends up no floating text.
        if (delta == 0) continue;
        const std::string key = row.get_string("resource", "funds");
        const std::string text = (delta > 0 ? "+" : "") + NumberFormatter::compact(delta);
        gains.show_floating_gain(text, gains.resource_float_position(key),
                                 hex(delta > 0 ? "#39d353" : "#ff5b5b"));
    }
    // The level is brought up to date after the experience gains and before the card is redrawn,
    // so the card shows the new realm.
    people::update_person_jianghu_level(person, &game_.host().people_host, true);
    game_.refresh_role_card(person);
    const int64_t power = result.get_dict("battle_power").get_int("delta", 0);
    // The plus sign is added for gains, and a drop takes the loss colour used for resources.
    if (power != 0)
        gains.show_floating_gain((power > 0 ? "+" : "") + NumberFormatter::compact(power),
                                 gains.resource_float_position("sect_power"),
                                 hex(power > 0 ? "#ffd64d" : "#ff5b5b"));
}

void XunyuanFlow::xunyuan_after_result(const Dict& person, const Dict& tpl, const Dict& choice,
                                       const Dict& result) {
    // A refused result leaves no trace: no task progress, no floating numbers and no entry in the
    // actor's history.
    if (result.get_bool("refused", false)) return;
    flow().increment_task_metric("xunyuan_choices", 1);
    game_.refresh_resource_hud();
    float_result_changes(person, result);
    // The task count and resource display apply without an actor, but a history entry needs
    // someone to belong to.
    if (person.empty()) return;
    std::string tpl_name = tpl.get_string("name");
    if (tpl_name.empty()) tpl_name = "寻缘";
    std::string text = choice.get_string("text");
    // Line breaks in a button caption become spaces, because the text is set into a single
    // sentence.
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (text.empty()) text = "选择";
    std::string summary = result.get_string("summary");
    if (summary.empty()) summary = "此番寻缘已了。";
    // The sentence runs actor, template, quoted choice, summary, for example 门人在寻缘中选择“选择”，此番寻缘已了。
    // when each part falls back to its default.
    const std::string desc =
        actor_name(person) + "在" + tpl_name + "中选择“" + text + "”，" + summary;
    game_.host().people_host.add_person_experience(
        person, "寻缘", tpl_name, desc,
        rarity_info(tpl.get_int("rarity", 1)).get_string("color", "#F2F2E8"));
}

// Neither the task count nor the history is touched here, because the encounter was already
// recorded when its result was paid; doing it again would count one choice twice.
void XunyuanFlow::xunyuan_after_item_decision(const Dict& person, const Dict& result) {
    game_.refresh_resource_hud();
    float_result_changes(person, result);
}

}  // namespace veltmar::xunyuan
