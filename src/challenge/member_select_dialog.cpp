#include "challenge/member_select_dialog.h"

#include <algorithm>

#include "challenge/member_select_rules.h"
#include "core/number_formatter.h"
#include "core/utf8.h"
#include "engine/widgets.h"
#include "people/person_rules.h"
#include "ui/dialog_stack.h"
#include "ui/text_styling.h"
#include "ui/widget_factory.h"

namespace veltmar::challenge {

namespace {

constexpr float S = 750.0f / 668.0f;
constexpr Color INK{0.17f, 0.11f, 0.06f, 1};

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

void close_open(ui::DialogStack& stack) {
    if (Node* d = stack.dialog("sect_battle_member_dialog")) stack.close_dialog_node(d);
}

}  // namespace

Control* open_member_select_dialog(const MemberSelectHost& host, int64_t page_in,
                                   const std::string& sort_mode, bool preserve_selection) {
    if (!host.stack || !host.selected || !host.page || !host.mode) return nullptr;
    ui::DialogStack& stack = *host.stack;
    std::string mode = normalized_sort_mode(sort_mode);
    if (!preserve_selection) host.selected->clear();
    close_open(stack);
    Array roster = host.sorted ? host.sorted(mode) : Array();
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
    Control* d = made.get();
    auto frame = std::make_unique<Panel>();
    frame->set_name("PopupFrame");
    frame->set_rect(Rect2(1 * S, 286 * S, 666 * S, 902 * S));
    frame->mouse_filter = MouseFilter::Ignore;
    frame->add_theme_stylebox_override(
        "panel",
        ui::make_style(Color(0.95f, 0.89f, 0.75f, 1), Color(0.42f, 0.28f, 0.12f, 1), 4, 22));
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

    // Tabs: the active one is highlighted and has no press of its own.
    static constexpr float TAB_X[4] = {52, 195, 328, 461};
    const MemberSelectHost h = host;
    for (int i = 0; i < 4; ++i) {
        bool active = mode == SORT_MODES[i].id;
        char name[16];
        std::snprintf(name, sizeof name, "Tab%02d", i + 1);
        Rect2 r(TAB_X[i] * S, (262 + 4) * S, 130 * S, 50 * S);
        Button* tab =
            button_at(d, std::string("FilterTabs") + name, SORT_MODES[i].label, r, active, 26);
        std::string id = SORT_MODES[i].id;
        tab->pressed.connect([h, id] { open_member_select_dialog(h, 0, id, true); });
    }

    // The page's cards.
    static constexpr float COL_X[3] = {45, 265, 485};
    for (int cell = 0; cell < MEMBER_PAGE_SIZE; ++cell) {
        size_t index = static_cast<size_t>(page * MEMBER_PAGE_SIZE + cell);
        if (index >= roster.size()) continue;
        Dict p = roster[index].as_dict();
        int64_t no = p.get_int("registry_no", -1);
        bool chosen =
            std::find(host.selected->begin(), host.selected->end(), no) != host.selected->end();
        char name[16];
        std::snprintf(name, sizeof name, "Card%02d", cell + 1);
        auto card = std::make_unique<Button>();
        card->set_name(std::string("MemberGrid") + name);
        card->set_rect(
            Rect2(COL_X[cell % 3], 376.0f + static_cast<float>(cell / 3) * 222.0f, 220, 202));
        card->focus_mode = FocusMode::None;
        card->add_theme_stylebox_override(
            "normal",
            ui::make_style(Color(0.99f, 0.96f, 0.88f, 1), Color(0.6f, 0.45f, 0.22f, 1), 3, 14));
        card->add_theme_stylebox_override("pressed", card->get_theme_stylebox("normal"));
        card->add_theme_stylebox_override("hover", card->get_theme_stylebox("normal"));
        Button* c = d->add_child(std::move(card));
        Color ink = chosen ? Color(0.48f * INK.r, 0.48f * INK.g, 0.48f * INK.b, 1) : INK;
        std::string person = p.get_string("name", "无名");
        auto avatar = std::make_unique<Panel>();
        avatar->set_name("RoleSlot");
        avatar->set_rect(Rect2(70, 18, 80, 80));
        avatar->mouse_filter = MouseFilter::Ignore;
        avatar->add_theme_stylebox_override(
            "panel",
            ui::make_style(chosen ? Color(0.35f, 0.33f, 0.3f, 1) : Color(0.3f, 0.5f, 0.42f, 1),
                           Color(0.8f, 0.65f, 0.3f, 1), 2, 40));
        Control* a = c->add_child(std::move(avatar));
        text_at(a, "Initial", utf8_substr(person, 0, 1), Rect2(0, 0, 80, 80), 36,
                Color(1, 0.97f, 0.88f, 1));
        text_at(c, "MemberNameLabel", p.get_string("member_post") + " " + person,
                Rect2(8, 104, 204, 40), 22, ink);
        text_at(c, "RoleLabel", "战力 " + NumberFormatter::compact(host.power ? host.power(p) : 0),
                Rect2(8, 146, 204, 34), 20, ink);
        if (chosen) {
            auto tick = std::make_unique<TextureRect>();
            tick->set_name("CheckIcon");
            tick->set_rect(Rect2(72, 20, 76, 76));  // over the avatar, clear of the texts
            tick->ignore_texture_size = true;
            tick->stretch_mode = StretchMode::KeepAspectCentered;
            tick->mouse_filter = MouseFilter::Ignore;
            tick->set_texture_path("美术素材/UI控件/出战选择/打勾.png");
            tick->set_z_index(5);
            c->add_child(std::move(tick));
        }
        c->pressed.connect([h, no] {
            *h.selected = toggled_selection(*h.selected, no, h.limit);
            open_member_select_dialog(h, *h.page, *h.mode, true);
        });
    }

    text_at(d, "SelectedCountLabel",
            selected_count_text(static_cast<int64_t>(host.selected->size()), host.limit),
            Rect2(316, 1119, 146, 47), 28);
    Button* left = button_at(d, "PageLeftButton", "‹", Rect2(60, 1117, 50, 50), false, 30);
    left->set_disabled(page <= 0);
    left->pressed.connect([h] { open_member_select_dialog(h, *h.page - 1, *h.mode, true); });
    text_at(d, "PageIndicator", page_text(page, pages), Rect2(110, 1123, 90, 38), 28);
    Button* right = button_at(d, "PageRightButton", "›", Rect2(200, 1117, 50, 50), false, 30);
    right->set_disabled(page >= pages - 1);
    right->pressed.connect([h] { open_member_select_dialog(h, *h.page + 1, *h.mode, true); });
    Button* recommend =
        button_at(d, "RecommendButton", "一键推荐", Rect2(520, 1115, 178, 54), false, 26);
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
        for (int64_t no : *h.selected)
            for (const Value& v : all)
                if (v.as_dict().get_int("registry_no", -2) == no &&
                    !people::is_person_deceased(v.as_dict()))
                    team.push_back(v);
        if (static_cast<int64_t>(team.size()) < MIN_TEAM_SIZE) {
            if (h.notice) h.notice(EMPTY_TEAM_NOTICE);
            return;
        }
        close_open(*h.stack);
        if (h.start) h.start(team);
    });
    return stack.open_dialog("sect_battle_member_dialog", std::move(made));
}

}  // namespace veltmar::challenge
