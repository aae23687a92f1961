/*
 * Builds the dialog for choosing a battle team: sort tabs, a page of member cards, a selection
 * count, page arrows and the start button. A press does not update the open dialog. Tabs, cards,
 * arrows and the recommend button call open_member_select_dialog again, which closes the old
 * dialog and builds a new one from the selection, page and mode kept by the caller. The tab
 * pressed before travels the same way, for the highlight's slide. Starting turns the chosen
 * registry numbers back into people, closes the dialog and hands the team to the host.
 */
#include "challenge/member_select_dialog.h"

#include <algorithm>

#include "challenge/member_select_rules.h"
#include "core/number_formatter.h"
#include "core/utf8.h"
#include "engine/effects/effect_library.h"
#include "engine/tween.h"
#include "engine/widgets.h"
#include "people/person_rules.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/popup_template.h"
#include "ui/role_card_scene.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::challenge {

namespace {

// Turns measures on a 668 wide design into the page's 750: the frame's width of 666 becomes about
// 747.8. The cards and the rows under them are already given in page units and must not be
// multiplied by it.
constexpr float S = 750.0f / 668.0f;
constexpr Color INK{0.17f, 0.11f, 0.06f, 1};

// A card's two lines on its preview: the post and name where the card laid its role line
// out (made readable at the card's size), and the person's power on a line of the same size
// over the top of the portrait, clear of the realm badge at its foot.
void label_member_preview(Control* preview, const Dict& person, int64_t power) {
    auto* role = preview->get_node_as<Label>("RoleLabel");
    if (!role) return;
    // Place and size are read before the role label is moved, because the name line takes them
    // over and the role label becomes the power line at y 20.
    const Rect2 line = role->get_rect();
    const int size = role->get_theme_font_size("font_size");
    // A preview that already has a name label keeps it; a new one copies the role label's font,
    // colours and outline so that the two lines match.
    auto* name = preview->get_node_as<Label>("MemberNameLabel");
    if (!name) {
        auto made = std::make_unique<Label>();
        made->set_name("MemberNameLabel");
        made->mouse_filter = MouseFilter::Ignore;
        made->add_theme_font_override("font", role->get_theme_font("font"));
        for (const char* c : {"font_color", "font_outline_color"})
            made->add_theme_color_override(c, role->get_theme_color(c));
        made->add_theme_constant_override("outline_size", role->get_theme_constant("outline_size"));
        made->horizontal_alignment = HAlign::Center;
        made->vertical_alignment = VAlign::Center;
        name = preview->add_child(std::move(made));
    }
    const std::string who = person.get_string("name");
    name->set_text(person.get_string("member_post") + " " + (who.empty() ? "无名" : who));
    name->set_rect(line);
    name->add_theme_font_size_override("font_size", size);
    name->set_ellipsis(true);
    name->show();
    role->set_text("战力 " + NumberFormatter::compact(power));
    role->set_rect(Rect2(line.position.x, 20, line.size.x, line.size.y));
    role->horizontal_alignment = HAlign::Center;
    role->set_ellipsis(true);
    // Comes after the text and the rect are set, since the fit depends on both.
    role->shrink_to_fit();
    role->show();
}

Label* text_at(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
               int size, Color colour = INK) {
    auto l = ui::make_label(text, size, HAlign::Center);
    l->set_name(name);
    l->set_rect(rect);
    l->vertical_alignment = VAlign::Center;
    l->clip_text = true;
    l->mouse_filter = MouseFilter::Ignore;
    l->add_theme_color_override("font_color", colour);
    return parent->add_child(std::move(l));
}

Button* button_at(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                  bool primary, int size) {
    auto b = primary ? ui::make_primary_button(text, rect.size)
                     : ui::make_secondary_button(text, rect.size);
    b->set_name(name);
    b->set_rect(rect);
    b->focus_mode = FocusMode::None;
    b->add_theme_font_size_override("font_size", size);
    return parent->add_child(std::move(b));
}

// A page arrow keeps its art when it cannot turn the page, drawn without colour.
TextureButton* page_arrow(Control* parent, const std::string& name, std::string_view key,
                          Rect2 rect, bool disabled) {
    auto b = std::make_unique<TextureButton>();
    b->set_name(name);
    b->set_rect(rect);
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::KeepAspectCentered;
    b->focus_mode = FocusMode::None;
    TextureRef art = ui::ui_texture(key);
    // The three live states share one picture, and only the disabled state gets the colourless
    // version. Missing art is passed on as it is, without applying the effect.
    b->texture_normal = b->texture_hover = b->texture_pressed = art;
    b->texture_disabled = art ? apply_effect(art, "desaturate", {{"saturation", 0.0f}}) : art;
    b->set_disabled(disabled);
    return parent->add_child(std::move(b));
}

// Does nothing when the slot is empty, as on the first opening.
void close_open(ui::DialogStack& stack) {
    if (Node* d = stack.dialog("sect_battle_member_dialog")) stack.close_dialog_node(d);
}

}  // namespace

// Needs the stack and the caller's selection, page and mode, and returns null without touching
// anything if one is missing. The other members of the host are optional and are checked where
// they are used. The selection is cleared unless preserve_selection is set, which every rebuild
// from inside the dialog does.
Control* open_member_select_dialog(const MemberSelectHost& host, int64_t page_in,
                                   const std::string& sort_mode, bool preserve_selection) {
    if (!host.stack || !host.selected || !host.page || !host.mode) return nullptr;
    ui::DialogStack& stack = *host.stack;
    std::string mode = normalized_sort_mode(sort_mode);
    if (!preserve_selection) host.selected->clear();
    close_open(stack);
    // Without a sort callback the roster is empty, and the dialog still opens, with no cards.
    Array roster = host.sorted ? host.sorted(mode) : Array();
    // The arrows ask for the stored page plus or minus one, so the number is clamped to the
    // current roster here, and the clamped value is what gets stored for the next press.
    int64_t page = clamp_member_page(page_in, static_cast<int64_t>(roster.size()));
    int64_t pages = member_page_count(static_cast<int64_t>(roster.size()));
    *host.page = page;
    *host.mode = mode;
    *host.selected = trimmed_selection(*host.selected, host.limit);

    auto made = std::make_unique<Control>();
    made->set_name(MEMBER_DIALOG_NAME);
    made->set_rect(Rect2(0, 0, 750, 1334));
    made->set_custom_minimum_size({750, 1334});
    made->mouse_filter = MouseFilter::Stop;
    // Plain pointer for adding the parts; the dialog stays owned by `made` until the stack takes
    // it at the end.
    Control* d = made.get();
    // Where the scroll frame stands; the frame itself is the shared popup template.
    auto frame = std::make_unique<Control>("PopupFrame");
    frame->set_rect(Rect2(1 * S, 286 * S, 666 * S, 902 * S));
    frame->mouse_filter = MouseFilter::Ignore;
    d->add_child(std::move(frame));
    auto title_frame = std::make_unique<TextureRect>();
    title_frame->set_name("TitleFrame");
    title_frame->set_rect(Rect2(90 * S, 42 * S, 487 * S, 206 * S));
    title_frame->ignore_texture_size = true;
    title_frame->stretch_mode = StretchMode::KeepAspectCentered;
    title_frame->mouse_filter = MouseFilter::Ignore;
    title_frame->set_texture_path("美术素材/UI控件/标题窗.png");
    d->add_child(std::move(title_frame));
    text_at(d, "TitleLabel", "出战选择", Rect2(136 * S, 104 * S, 396 * S, 78 * S), 61);
    ui::PopupTemplate::apply_to_dialog(d, Dict{{"reference_nodes", Array{"PopupFrame"}},
                                               {"hide_nodes", Array{"PopupFrame"}},
                                               {"frame_width", 750},
                                               {"resize_dialog", false}});

    // Tabs under one highlight, which slides from the tab pressed before to the active one.
    static constexpr float TAB_X[4] = {52, 195, 328, 461};
    // The handlers run after this call has returned, so they hold a copy of the host rather than
    // the reference. The copy still points at the caller's selection, page and mode, which must
    // therefore outlive the dialog.
    const MemberSelectHost h = host;
    auto tab_rect = [](int i) { return Rect2(TAB_X[i] * S, (262 + 4) * S, 130 * S, 50 * S); };
    // A tenth larger than its tab, centred on it and then raised by 2; the first one is also moved
    // 3 to the right. For that tab, x 58.4 and width 146 become a width of 160.6 at 58.4 - 7.3 + 3
    // = 54.1.
    auto highlight_at = [&](int i) {
        const Rect2 r = tab_rect(i);
        const Vector2 size = r.size * 1.1f;
        Vector2 at = r.position + (r.size - size) * 0.5f - Vector2{0, 2};
        if (i == 0) at.x += 3;
        return Rect2(at, size);
    };
    // An index of -1 means that no earlier tab is known, and the highlight then appears in place
    // without sliding.
    int active_index = 0, previous_index = -1;
    for (int i = 0; i < 4; ++i) {
        bool active = mode == SORT_MODES[i].id;
        if (active) active_index = i;
        if (host.previous_mode && *host.previous_mode == SORT_MODES[i].id) previous_index = i;
        char name[16];
        std::snprintf(name, sizeof name, "Tab%02d", i + 1);
        // The active tab is left without text because the highlight drawn over it carries the
        // label.
        Button* tab = button_at(d, std::string("FilterTabs") + name,
                                active ? "" : SORT_MODES[i].label, tab_rect(i), false, 26);
        std::string id = SORT_MODES[i].id;
        std::string current = mode;
        // The mode being left is recorded before the rebuild, which reads it to find where the
        // slide starts. A new sort order begins at the first page but keeps the selection.
        tab->pressed.connect([h, id, current] {
            if (h.previous_mode) *h.previous_mode = current;
            open_member_select_dialog(h, 0, id, true);
        });
    }
    {
        const Rect2 to = highlight_at(active_index);
        Button* hl =
            button_at(d, "SelectedTabButton", SORT_MODES[active_index].label, to, true, 28);
        // Presses pass through to the tab underneath. Pressing the active tab thus rebuilds the
        // dialog at the first page, without a slide, as the earlier and the active index are
        // equal.
        hl->mouse_filter = MouseFilter::Ignore;
        if (host.previous_mode) {
            if (previous_index >= 0 && previous_index != active_index) {
                const Vector2 from = highlight_at(previous_index).position;
                if (from.distance_to(to.position) > 0.5f) {
                    // The highlight is built at its final place and put back to the old one only
                    // for the slide, so it stands correctly when no tween can be made.
                    hl->set_position(from);
                    if (TweenRef t = create_tween(hl))
                        t->tween_property(hl, "position", to.position, TAB_SLIDE_SECONDS)
                            .set_trans(Transition::Sine)
                            .set_ease(Ease::Out);
                }
            }
            // Used up by this build; otherwise the next card press or page turn would play the
            // slide again.
            host.previous_mode->clear();
        }
    }

    // The page's cards.
    static constexpr float COL_X[3] = {45, 265, 485};
    for (int cell = 0; cell < MEMBER_PAGE_SIZE; ++cell) {
        size_t index = static_cast<size_t>(page * MEMBER_PAGE_SIZE + cell);
        // The last page may be partly filled, and its remaining cells stay empty.
        if (index >= roster.size()) continue;
        Dict p = roster[index].as_dict();
        int64_t no = p.get_int("registry_no", -1);
        bool chosen =
            std::find(host.selected->begin(), host.selected->end(), no) != host.selected->end();
        char name[16];
        std::snprintf(name, sizeof name, "Card%02d", cell + 1);
        auto card = std::make_unique<Button>();
        card->set_name(std::string("MemberGrid") + name);
        // Three cards to a row, with rows 222 apart: cell 4 is in column 1 of row 1, at x 265 and
        // y 376 + 222 = 598.
        card->set_rect(
            Rect2(COL_X[cell % 3], 376.0f + static_cast<float>(cell / 3) * 222.0f, 220, 202));
        card->focus_mode = FocusMode::None;
        card->add_theme_stylebox_override(
            "normal",
            ui::make_style(Color(0.99f, 0.96f, 0.88f, 1), Color(0.6f, 0.45f, 0.22f, 1), 3, 14));
        card->add_theme_stylebox_override("pressed", card->get_theme_stylebox("normal"));
        card->add_theme_stylebox_override("hover", card->get_theme_stylebox("normal"));
        Button* c = d->add_child(std::move(card));
        // The person's role preview fills the card: portrait, realm and level, the post and
        // name; a chosen one is greyed to 0.48 under its tick.
        auto slot = std::make_unique<Control>("RoleSlot");
        slot->set_rect(Rect2(0, 0, 220, 202));
        slot->clip_contents = true;
        slot->mouse_filter = MouseFilter::Ignore;
        Control* a = c->add_child(std::move(slot));
        if (host.cards) {
            std::unique_ptr<Control> preview = ui::make_character_template_preview(
                *host.cards, p, {220, 202}, p.get_string("member_post"), true, true, false, true);
            preview->set_name("MainRolePreview");
            Control* shown = a->add_child(std::move(preview));
            if (auto* cp = to_control(shown->find_child("CharacterPreview", true)))
                label_member_preview(cp, p, host.power ? host.power(p) : 0);
            // The preview covers the whole card, so all its controls must ignore the mouse for the
            // press to reach the card button.
            ui::walk_tree(shown, [](Node* n) {
                if (auto* ctl = n->as_control()) ctl->mouse_filter = MouseFilter::Ignore;
            });
            // Only the preview is tinted. The tick is added to the card itself, outside the
            // preview, and keeps its full colour.
            if (chosen) shown->modulate = Color(0.48f, 0.48f, 0.48f, 1);
        }
        if (chosen) {
            auto tick = std::make_unique<TextureRect>();
            tick->set_name("CheckIcon");
            tick->set_rect(Rect2(72, 40, 76, 76));  // over the portrait, clear of the name
            tick->ignore_texture_size = true;
            tick->stretch_mode = StretchMode::KeepAspectCentered;
            tick->mouse_filter = MouseFilter::Ignore;
            tick->set_texture_path("美术素材/UI控件/出战选择/打勾.png");
            tick->set_z_index(5);
            c->add_child(std::move(tick));
        }
        // Tick, count and start button are worked out only while building, so a changed selection
        // needs a rebuild, here on the same page and in the same mode.
        c->pressed.connect([h, no] {
            *h.selected = toggled_selection(*h.selected, no, h.limit);
            open_member_select_dialog(h, *h.page, *h.mode, true);
        });
    }

    text_at(d, "SelectedCountLabel",
            selected_count_text(static_cast<int64_t>(host.selected->size()), host.limit),
            Rect2(316, 1119, 146, 47), 28);
    // The arrows are disabled at the ends: with 3 pages, the left one on page 0 and the right one
    // on page 2. Their handlers read the stored page when pressed.
    TextureButton* left = page_arrow(d, "PageLeftButton", "page_arrow_left",
                                     Rect2(67, 1119, 43.2f, 45.6f), page <= 0);
    left->pressed.connect([h] { open_member_select_dialog(h, *h.page - 1, *h.mode, true); });
    auto indicator = std::make_unique<TextureRect>();
    indicator->set_name("PageIndicator");
    indicator->set_rect(Rect2(100.2f, 1123, 105.6f, 37.6f));
    indicator->ignore_texture_size = true;
    indicator->stretch_mode = StretchMode::Scale;
    indicator->mouse_filter = MouseFilter::Ignore;
    indicator->set_texture_path("美术素材/UI控件/旧云游/地区按钮未选中.png");
    text_at(d->add_child(std::move(indicator)), "Label", page_text(page, pages),
            Rect2(0, 0, 105.6f, 37.6f), 28);
    TextureButton* right = page_arrow(d, "PageRightButton", "page_arrow_right",
                                      Rect2(195.8f, 1119, 43.2f, 45.6f), page >= pages - 1);
    right->pressed.connect([h] { open_member_select_dialog(h, *h.page + 1, *h.mode, true); });
    Button* recommend =
        button_at(d, "RecommendButton", "一键推荐", Rect2(520, 1115, 178, 54), false, 26);
    // Replaces the whole selection, choosing from the roster in power order whichever tab is
    // active, and returns to the first page of the current tab.
    recommend->pressed.connect([h] {
        *h.selected = recommended_selection(h.sorted ? h.sorted("power") : Array(), h.limit);
        open_member_select_dialog(h, 0, *h.mode, true);
    });
    Button* back = button_at(d, "BackSectButton", "返回宗门", Rect2(122, 1210, 230, 79), true, 38);
    back->pressed.connect([h] { close_open(*h.stack); });
    Button* start =
        button_at(d, "StartBattleButton", "开始战斗", Rect2(398, 1210, 230, 79), false, 38);
    bool enough = static_cast<int64_t>(host.selected->size()) >= MIN_TEAM_SIZE;
    start->set_disabled(!enough);
    if (!enough) start->modulate = Color::from_html("#777777", Color(0.47f, 0.47f, 0.47f, 1));
    start->pressed.connect([h] {
        // The selected people still alive, in selection order.
        Array team, all = h.sorted ? h.sorted("power") : Array();
        // Going through the selection on the outside keeps its order: a selection of 7, 3 gives
        // the team 7, 3 even if 3 is the stronger. Numbers no longer in the roster drop out.
        for (int64_t no : *h.selected)
            for (const Value& v : all)
                if (v.as_dict().get_int("registry_no", -2) == no &&
                    !people::is_person_deceased(v.as_dict()))
                    team.push_back(v);
        // Checked again because the button was enabled by the count of chosen numbers, and leaving
        // out the deceased or missing can make the team smaller. The dialog then stays open.
        if (static_cast<int64_t>(team.size()) < MIN_TEAM_SIZE) {
            if (h.notice) h.notice(EMPTY_TEAM_NOTICE);
            return;
        }
        // Closed before the team is handed over, so the start callback does not run with this
        // dialog still in its slot.
        close_open(*h.stack);
        if (h.start) h.start(team);
    });
    return stack.open_dialog("sect_battle_member_dialog", std::move(made));
}

}  // namespace veltmar::challenge
