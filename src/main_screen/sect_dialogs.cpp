/*
 * Builds the sect's dialogs (details, rank upgrade, new departments, a death notice) and hands
 * them to the host's dialog stack. The first three take a prepared layout when one loads and add
 * by node name whatever it lacks, so the same filling code serves a loaded and a built panel.
 * Button handlers hold weak references to their dialog but plain pointers to the host and the
 * stack, which must therefore outlive them. Death notices share one claim at file scope, so that a
 * second pan does not start while one is running; department notices follow one another through
 * their closing callback.
 */
#include "main_screen/sect_dialogs.h"

#include <cstdio>

#include "core/number_formatter.h"
#include "engine/effects/canvas_effects.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "main_screen/main_screen.h"
#include "sect/org_chart_rules.h"
#include "sect/sect_dialog_rules.h"
#include "sect/sect_stage_rules.h"
#include "ui/dialog_template.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/popup_template.h"
#include "ui/role_card_placement.h"
#include "ui/role_card_scene.h"
#include "ui/secondary_popup.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::main_screen {

namespace {

Color dialog_colour(const char* t) {
    return Color::from_html(t);
}

// Names count from one with two digits, so index 0 gives InfoRow01. The name is the key by which a
// row already in the panel is found and reused.
std::string ui_row_name(int index) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "InfoRow%02d", index + 1);
    return buf;
}

// For a reused label `rect` and `align` have no effect; text, font size and colours are renewed. A
// caller that needs its own place or alignment in both cases sets it on the returned label.
Label* add_label(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                 int size, HAlign align = HAlign::Center, const char* colour = "#2f2114") {
    // A layout's node of that name is reused in place; otherwise one is built.
    if (auto* existing = dynamic_cast<Label*>(parent->get_node(name))) {
        existing->set_text(text);
        ui::style_scene_label(existing, size, dialog_colour(colour), dialog_colour("#fff8df"), 1);
        return existing;
    }
    auto l = ui::make_label(text, size, align);
    l->set_name(name);
    l->vertical_alignment = VAlign::Center;
    l->set_rect(rect);
    ui::style_scene_label(l.get(), size, dialog_colour(colour), dialog_colour("#fff8df"), 1);
    return parent->add_child(std::move(l));
}

// `rect` counts only for a control made here; one already present keeps its place and size, so
// callers with computed positions set them again. The parent owns the result.
Control* ensure_control(Control* parent, const std::string& name, Rect2 rect) {
    if (auto* existing = to_control(parent->get_node(name))) return existing;
    auto made = std::make_unique<Control>(name);
    made->set_rect(rect);
    made->mouse_filter = MouseFilter::Ignore;
    return parent->add_child(std::move(made));
}

// A centred panel whose children keep the places they are given.
std::unique_ptr<Control> make_panel(Vector2 size, const char* key) {
    auto panel = std::make_unique<Control>("Panel");
    // Centred on the 750 x 1334 canvas: a 650 x 820 panel lands at (50, 257).
    panel->set_rect(Rect2((Vector2{750, 1334} - size) * 0.5f, size));
    panel->mouse_filter = MouseFilter::Stop;
    auto back = std::make_unique<Panel>();
    back->set_name("Background");
    back->set_rect(Rect2({0, 0}, size));
    back->mouse_filter = MouseFilter::Ignore;
    back->add_theme_stylebox_override("panel", ui::make_ui_style(key, 24));
    panel->add_child(std::move(back));
    return panel;
}

// The dialog: a full-screen control holding the layout's panel, or a built one. `from_layout`
// tells which.
std::unique_ptr<Control> make_dialog_shell(const std::string& name, const char* layout,
                                           Vector2 panel_size, Control*& panel_out,
                                           bool& from_layout) {
    auto dialog = std::make_unique<Control>(name);
    dialog->set_rect(Rect2(0, 0, 750, 1334));
    dialog->mouse_filter = MouseFilter::Ignore;
    from_layout = false;
    if (layout) {
        LayoutResult scene = instance_layout(layout);
        if (scene.ok && scene.root && scene.root->as_control()) {
            scene.root->set_name("Panel");
            // Taken before the root is moved into the dialog, which owns it from then on;
            // `panel_out` stays a plain pointer into that tree.
            panel_out = static_cast<Control*>(scene.root.get());
            dialog->add_child_node(std::move(scene.root));
            from_layout = true;
            // A picture the layout already carries is kept; the standard one only fills an empty
            // slot.
            if (auto* back = dynamic_cast<TextureRect*>(panel_out->get_node("Background"));
                back && !back->texture)
                ui::apply_scene_texture_rect(back, "panel");
            if (auto* close = dynamic_cast<TextureButton*>(panel_out->get_node("CloseButton"));
                close && !close->texture_normal)
                ui::apply_scene_texture_button(close, "dismiss_button");
            return dialog;
        }
    }
    // Reached when no layout was asked for, or when it failed to load or its root is no control,
    // so `panel_out` is set on every path.
    panel_out = dialog->add_child(make_panel(panel_size, "panel"));
    return dialog;
}

void add_close_button(main_screen::MainScreenHost& host, Control* panel, Control* dialog) {
    auto* close = dynamic_cast<BaseButton*>(panel->get_node("CloseButton"));
    if (!close) {
        auto made = ui::make_close_button();
        made->set_name("CloseButton");
        made->set_position({panel->get_size().x - 76, 10});
        close = panel->add_child(std::move(made));
    }
    // Inside the frame's top-right corner, never hanging off it.
    Rect2 frame(Vector2{0, 0}, panel->get_size());
    // A background with no width yet would put the button at the wrong edge, so the panel's own
    // size stands in for it.
    if (Control* back = to_control(panel->get_node("Background")); back && back->get_size().x > 0)
        frame = back->get_rect();
    // Applies to a found button as well as a built one and replaces the first position given
    // above. With a frame 676 wide and a button 86 wide, x is 676 - 86 - 14 = 576.
    close->set_position({frame.end().x - close->get_size().x - 14, frame.position.y + 14});
    ui::DialogStack* stack = host.dialog_stack();
    // A weak reference, so a press that comes after the dialog is gone does nothing.
    auto weak = dialog->weak_ref<Control>();
    close->pressed.connect([stack, weak] {
        if (stack && weak.valid()) stack->close_dialog_with_effect(weak.get());
    });
}

// A sect dialog begun anew (an open one of its key closed first), its title and close
// button on its panel; `dialog` is empty without a dialog stack.
struct SectDialog {
    // Owned here until open_dialog takes it. `panel` points into this tree and is good only while
    // the dialog lives.
    std::unique_ptr<Control> dialog;
    Control* panel = nullptr;
    bool layout = false;
};

SectDialog begin_sect_dialog(main_screen::MainScreenHost& host, const char* key,
                             const std::string& name, const char* layout, Vector2 size,
                             const char* title) {
    SectDialog d;
    ui::DialogStack* stack = host.dialog_stack();
    if (!stack) return d;
    if (Node* open = stack->dialog(key)) stack->close_dialog_node(open);
    d.dialog = make_dialog_shell(name, layout, size, d.panel, d.layout);
    add_label(d.panel, "TitleLabel", title, Rect2(0, 20, size.x, 56), 34);
    add_close_button(host, d.panel, d.dialog.get());
    return d;
}

// `y` is both input and result: the group is placed at it, and on return it stands past the group
// and the section gap, ready for the next title.
void add_rows(Control* panel, const std::string& group, const std::vector<sect::InfoRow>& rows,
              float& y) {
    Control* box = ensure_control(panel, group, Rect2());
    box->set_position({sect::SECT_DETAIL_ROW_MARGIN_X, y});
    box->set_scale({sect::SECT_DETAIL_ROW_SCALE, sect::SECT_DETAIL_ROW_SCALE});
    // Rows beyond the data hide; existing rows are reused.
    for (const auto& child : box->children())
        if (Control* c = child->as_control()) c->hide();
    for (size_t i = 0; i < rows.size(); ++i) {
        Control* row = ensure_control(box, ui_row_name(static_cast<int>(i)), Rect2());
        // Set on every call, since a reused row keeps whatever place it had. Positions are in the
        // box's own units, before its scale.
        row->set_rect(Rect2(sect::sect_detail_basic_row_position(static_cast<int>(i)), {290, 46}));
        row->show();
        add_label(row, "Label", rows[i].label, Rect2(0, 0, 140, 46), 21, HAlign::Left);
        add_label(row, "Value", rows[i].value, Rect2(140, 0, 150, 46), 21, HAlign::Right,
                  "#6b3a12");
    }
    Vector2 size = sect::sect_detail_basic_group_size(static_cast<int>(rows.size()));
    box->set_size(size);
    // The group size is unscaled, so it is multiplied by the row scale before it moves `y` in
    // panel units; the gap is already in those units.
    y += size.y * sect::SECT_DETAIL_ROW_SCALE + sect::SECT_DETAIL_SECTION_GAP;
}

}  // namespace

// Fills the panel from top to bottom with one running `y`, so the position of each section depends
// on the row counts of those before it.
void open_sect_detail_dialog(main_screen::MainScreenHost& host) {
    SectDialog made = begin_sect_dialog(host, "sect_detail_dialog", "SectDetailDialog",
                                        "scenes/sect_detail_dialog", {676, 1020}, "宗门详情");
    if (!made.dialog) return;
    Control* panel = made.panel;
    const bool layout = made.layout;
    ui::DialogStack* stack = host.dialog_stack();
    float y = layout ? sect::SECT_DETAIL_FIRST_TITLE_Y : 96;
    // Places a title and its rows and advances the shared `y`, so the calls below must stay in
    // display order.
    auto section = [&](const char* name, const char* title,
                       const std::vector<sect::InfoRow>& rows) {
        Label* t = add_label(panel, name, title, Rect2(0, y, 676, 40), 26);
        // A title found in the layout ignores the rectangle passed above, so it is placed again
        // here, centred by its own width: 400 wide in a 676 panel gives x = 138.
        t->set_position({(panel->get_size().x - t->get_size().x) / 2.0f, y});
        y += layout ? sect::SECT_DETAIL_TITLE_ROW_GAP : 48;
        add_rows(panel,
                 std::string(name) == "BasicTitle"   ? "BasicInfoRows"
                 : std::string(name) == "RealmTitle" ? "RealmRows"
                                                     : "ChronicleRows",
                 rows, y);
    };
    section("BasicTitle", "基础信息", sect_detail_basic_rows(host.sect_host(), layout));
    section("RealmTitle", "境界概览", sect_detail_realm_rows(host.roster()));
    section("ChronicleTitle", "宗门纪事", sect::sect_detail_chronicle_rows(host.state()));
    // These rows are fixed text and go on the built panel alone.
    if (!layout) {
        std::vector<sect::InfoRow> affairs = {{"山门玉帖", "广邀道友"},
                                              {"讲法道台", "论道扬名"},
                                              {"丹药义棚", "结缘乡里"},
                                              {"听风茶棚", "探问灵闻"}};
        add_label(panel, "AffairsTitle", "宗门事务", Rect2(0, y, 676, 40), 26);
        y += 48;
        add_rows(panel, "AffairsRows", affairs, y);
    }
    // Last, because the stack takes ownership here and `made.dialog` is empty afterwards.
    stack->open_dialog("sect_detail_dialog", std::move(made.dialog));
}

// Shows the current and next rank, the conditions and the rewards from one view computed at
// opening. The view only decides how things look and whether the button is enabled; a press asks
// the sect rules again. `on_upgraded` runs after a successful upgrade, once its settlement is
// left.
void open_sect_upgrade_dialog(main_screen::MainScreenHost& host,
                              std::function<void(const Dict&)> on_upgraded) {
    SectDialog made = begin_sect_dialog(host, "sect_upgrade_dialog", "SectUpgradeDialog",
                                        "scenes/sect_upgrade_dialog", {650, 820}, "宗门品阶");
    if (!made.dialog) return;
    sect::RankDialogView view = build_sect_rank_view(host.sect_host());
    Control* panel = made.panel;
    const bool layout = made.layout;
    Control* raw = made.dialog.get();
    ui::DialogStack* stack = host.dialog_stack();
    Control* comparison = ensure_control(panel, "RankComparison", Rect2(0, 96, 650, 150));
    auto preview = [&](const char* name, const sect::RankPreview& p, float x) {
        Control* box = ensure_control(comparison, name, Rect2(x, 0, 300, 150));
        Label* rank = add_label(box, "RankName", p.rank_name, Rect2(0, 20, 300, 50), 29,
                                HAlign::Center, "#1c150d");
        // Styles the label a second time to replace the rim of 1 that add_label gives with a
        // lighter-coloured one of 2.
        ui::style_scene_label(rank, 29, dialog_colour("#1c150d"), dialog_colour("#fff7d3"), 2);
        Control* stars = ensure_control(box, "Stars", Rect2(40, 90, 220, 31));
        // Spread over the strip's real width, which a layout may have set differently from the 220
        // used for a built one.
        auto positions = sect::rank_star_positions(p.stars, stars->get_size().x);
        for (size_t i = 0; i < positions.size(); ++i) {
            // Stars are matched to children by index, not by name, so the strip should hold
            // nothing but stars.
            auto* star = dynamic_cast<TextureRect*>(stars->get_child(static_cast<int>(i)));
            if (!star) {
                auto made = ui::make_main_texture_rect("main_star", {}, {31, 31});
                made->mouse_filter = MouseFilter::Ignore;
                star = stars->add_child(std::move(made));
            }
            if (!star->texture) ui::apply_scene_texture_rect(star, "main_star");
            star->set_rect(Rect2(positions[i], {31, 31}));
            star->show();
        }
        // Children left over from a fuller strip are hidden: with five children and three stars,
        // those at 3 and 4 go.
        for (int i = static_cast<int>(positions.size()); i < stars->get_child_count(); ++i)
            if (Control* c = to_control(stars->get_child(i))) c->hide();
    };
    preview("CurrentRank", view.current, 20);
    preview("NextRank", view.next, 330);
    // The arrow and one line of what changes, so the two previews never read alike silently.
    if (!comparison->get_node("Arrow"))
        add_label(comparison, "Arrow", "→", Rect2(295, 20, 60, 50), 34, HAlign::Center, "#1c150d");
    Label* change =
        add_label(comparison, "ChangeLabel", sect::sect_rank_change_text(view.current, view.next),
                  Rect2(0, 124, comparison->get_size().x, 30), 22, HAlign::Center, "#1c150d");
    // Centred again from the label's actual width, since a label from the layout keeps its old
    // place.
    change->set_position({(comparison->get_size().x - change->get_size().x) / 2.0f, 124});

    Control* conditions = ensure_control(panel, "ConditionRows", Rect2(40, 270, 570, 194));
    conditions->set_size({conditions->get_size().x, view.condition_block_height});
    // Top of the next condition row. It advances only past shown rows, so hidden ones leave no
    // hole.
    float cy = 0;
    auto condition = [&](const char* name, const sect::ConditionRow& row) {
        Control* box = ensure_control(conditions, name, Rect2(0, cy, 570, 86));
        // The rectangle above serves only a new row; a reused one needs its height in the column
        // set here, while its x is kept.
        box->set_position({box->get_position().x, cy});
        box->set_visible(row.shown);
        add_label(box, "Text", row.text, Rect2(0, 0, 500, 86), row.font_size, HAlign::Left,
                  "#1c150d");
        Control* tick = to_control(box->get_node("Confirm"));
        if (!tick) {
            auto made = ui::make_main_texture_rect("rank_condition_confirm", {510, 23}, {40, 40});
            made->set_name("Confirm");
            tick = box->add_child(std::move(made));
        } else if (auto* t = dynamic_cast<TextureRect*>(tick); t && !t->texture) {
            ui::apply_scene_texture_rect(t, "rank_condition_confirm");
        }
        tick->set_visible(row.satisfied);
        // An unsatisfied row is desaturated, as dead role cards are; its own effect is kept
        // (once) and comes back when the row is satisfied again.
        if (!row.satisfied) {
            // Without this test a second pass over a row already grey would store 0.0 as its own
            // saturation, and the colour could not come back. A row without effects counts as
            // fully saturated, 1.0.
            if (!box->has_meta("sect_condition_original_material"))
                box->set_meta("sect_condition_original_material",
                              canvas_effects(box) ? canvas_effects(box)->saturation : 1.0);
            set_subtree_saturation(box, 0.0f);
        } else if (box->has_meta("sect_condition_original_material")) {
            set_subtree_saturation(
                box, static_cast<float>(
                         box->get_meta("sect_condition_original_material").as_float(1.0)));
            // Removed so that the next time the row falls unsatisfied its saturation is read
            // afresh.
            box->remove_meta("sect_condition_original_material");
        }
        // A row is 86 high and leaves a gap of 12. With the reputation row hidden, the realm row
        // sits at 0 and the credential row at 98.
        if (row.shown) cy += 98;
    };
    condition("RealmCondition", view.realm);
    condition("ReputationCondition", view.reputation);
    condition("CredentialCondition", view.credential);
    // Everything below hangs from this edge. With the rows at 270 and a block of 194 it is 464;
    // the title then starts at 482, and if it is 40 high the cards start at 534. Cards 120 high
    // put the upgrade button at 676.
    float rows_bottom = conditions->get_position().y + view.condition_block_height;

    Label* rewards_title =
        add_label(panel, "RewardsTitle", "晋阶奖励", Rect2(0, rows_bottom + 18, 650, 40), 26);
    rewards_title->set_position({rewards_title->get_position().x, rows_bottom + 18});
    Control* cards = ensure_control(panel, "RewardCards", Rect2(40, 0, 570, 120));
    cards->set_position({cards->get_position().x, rewards_title->get_rect().end().y + 12});
    struct Reward {
        const char* name;
        const char* key;
        int64_t amount;
    } rewards[] = {{"CrystalCard", "rank_crystal", view.crystal},
                   {"FormationStoneCard", "rank_formation_stone", view.formation_stone},
                   {"TokenCard", "rank_token", view.token}};
    // Cards of 180 at a step of 190 start at 0, 190 and 380, so the last ends at 560 within the
    // strip's 570.
    for (int i = 0; i < 3; ++i) {
        Control* card = ensure_control(cards, rewards[i].name, Rect2(i * 190.0f, 0, 180, 120));
        auto* icon = dynamic_cast<TextureRect*>(card->get_node("Icon"));
        if (!icon) {
            auto made = ui::make_main_texture_rect(rewards[i].key, {50, 0}, {80, 80});
            made->set_name("Icon");
            icon = card->add_child(std::move(made));
        } else {
            // Replaced even if the layout's icon has a picture, so that the icon always belongs to
            // the reward whose amount stands on it.
            ui::apply_scene_texture_rect(icon, rewards[i].key);
        }
        Label* amount = add_label(card, "Amount", NumberFormatter::compact(rewards[i].amount),
                                  Rect2(0, 52, 140, 40), 28, HAlign::Right);
        ui::style_scene_label(amount, 28, dialog_colour("#92ff83"), dialog_colour("#090906"), 4);
        // Needed for a label taken from the layout, which does not receive the alignment passed to
        // add_label.
        amount->horizontal_alignment = HAlign::Right;
    }

    auto* upgrade = dynamic_cast<BaseButton*>(panel->get_node("UpgradeButton"));
    if (!upgrade) {
        auto made =
            ui::make_labeled_texture_button("button_primary", "升级宗门", {240, 72}, 30,
                                            dialog_colour("#2b1d10"), dialog_colour("#fff4be"), 3);
        made->set_name("UpgradeButton");
        upgrade = panel->add_child(std::move(made));
    }
    // Both pictures are set here, so the disabled state set further down has its own look when
    // that picture exists.
    if (auto* t = dynamic_cast<TextureButton*>(upgrade)) {
        ui::apply_scene_texture_button(t, "button_primary");
        t->texture_disabled = ui::ui_texture("button_primary_disabled");
    }
    // Styled once its picture is known: on the bright green it takes the light caption.
    if (auto* label = upgrade->get_node_as<Label>("Label")) {
        label->set_text("升级宗门");
        ui::style_common_dark_label(label, 30);
    }
    upgrade->set_position(
        {(panel->get_size().x - upgrade->get_size().x) / 2.0f, cards->get_rect().end().y + 22});
    // Reflects the state at opening; the press handler does not rely on it.
    upgrade->set_disabled(!view.can_upgrade);
    // Without the grey art a disabled button would look like the live one: dim it too.
    upgrade->self_modulate = view.can_upgrade ? Color{1, 1, 1, 1} : Color::from_html("#8a8a8a");
    if (layout) {
        // The scroll frame grows to the rows shown; its plate carries the title, and the
        // close button hangs under the bottom roll.
        const Dict frame{{"resize_dialog", false},
                         {"fit_frame_to_content", true},
                         {"content_to_bottom_roll_gap", 50.0},
                         {"bottom_roll_visual_top", 95.0},
                         {"exclude_nodes", Array{"CloseButton"}},
                         {"close_button_size", Vector2(86, 86)},
                         {"close_button_bottom_gap", 0.0},
                         {"close_button_extra_y", 70.0}};
        // Comes after the last node is placed, because the frame is fitted to the content. The
        // close button is left out of that fit and then placed from the same settings, in place of
        // the corner position it got at the start.
        ui::fit_long_dialog_to_screen(stack->layout_service(), panel, frame);
        ui::PopupTemplate::layout_close_button(panel, frame);
    }
    ui::DialogStack* s = stack;
    auto weak = raw->weak_ref<Control>();
    main_screen::MainScreenHost* h = &host;
    upgrade->pressed.connect([h, s, weak, on_upgraded] {
        // Read before the upgrade is applied, while the state that would block it is still
        // untouched.
        std::string reason = sect_upgrade_block_reason(h->sect_host());
        Dict rewards = apply_sect_upgrade(h->sect_host());
        // An empty result means that no upgrade took place: the dialog stays open, and a notice
        // appears only if there is a reason to give.
        if (rewards.empty()) {
            if (!reason.empty() && s) ui::open_notice_dialog(*s, reason);
            return;
        }
        // The settlement shows what the climb paid; leaving it closes this dialog.
        h->open_reward_settlement(rewards, [s, weak, on_upgraded, rewards] {
            // The dialog may be gone by the time the settlement is left, hence the check. The
            // callback runs either way, after the closing.
            if (s && weak.valid()) s->close_dialog_node(weak.get());
            if (on_upgraded) on_upgraded(rewards);
        });
    });
    stack->open_dialog("sect_upgrade_dialog", std::move(made.dialog));
}

// Announces newly opened departments; a non-empty `split_parent` marks them as split from another
// one and brings up the reputation line. `on_closed` goes with the confirm button's closing.
void open_department_unlock_dialog(main_screen::MainScreenHost& host,
                                   const std::vector<std::string>& departments,
                                   const std::string& split_parent,
                                   std::function<void()> on_closed) {
    ui::DialogStack* stack = host.dialog_stack();
    // Without a stack nothing opens, and `on_closed` is not called either.
    if (!stack) return;
    Control* panel = nullptr;
    auto dialog = std::make_unique<Control>("DepartmentUnlockDialog");
    dialog->set_rect(Rect2(0, 0, 750, 1334));
    dialog->mouse_filter = MouseFilter::Ignore;
    LayoutResult scene = instance_layout("scenes/department_unlock_dialog");
    if (scene.ok && scene.root && scene.root->as_control()) {
        panel = static_cast<Control*>(scene.root.get());
        dialog->add_child_node(std::move(scene.root));
    } else {
        panel = dialog->add_child(make_panel({590, 390}, "short_panel"));
        // Left empty: the label only has to exist, as its text and style are set below for both
        // kinds of panel.
        add_label(panel, "TitleLabel", "", Rect2(0, 24, 590, 56), 35);
    }
    // The game's short frame: paper, title plate and title; then centred on the canvas.
    ui::apply_short_dialog_template(panel, "新的分脉");
    panel->set_position((Vector2{750, 1334} - panel->get_size()) * 0.5f);
    Label* title = dynamic_cast<Label*>(panel->get_node("TitleLabel"));
    if (title) {
        title->set_text("新的分脉");
        ui::style_scene_label(title, 35, dialog_colour("#fff4be"), dialog_colour("#173324"), 4);
    }
    Control* tags = to_control(panel->get_node("DepartmentTags"));
    if (!tags) {
        auto made = std::make_unique<Control>("DepartmentTags");
        made->set_rect(Rect2((panel->get_size().x - 550) / 2, 165, 550, 74));
        made->mouse_filter = MouseFilter::Ignore;
        tags = panel->add_child(std::move(made));
    }
    // A layout may hold more tags than there are departments, so all are hidden and the loop below
    // shows those it fills.
    for (const auto& child : tags->children())
        if (Control* c = child->as_control()) c->hide();
    auto positions = sect::department_unlock_tag_positions(static_cast<int>(departments.size()),
                                                           tags->get_size().x);
    for (size_t i = 0; i < departments.size(); ++i) {
        // Tag names count from 1 while positions count from 0: the first department uses name
        // number 1 and positions[0].
        std::string tag_name = sect::department_unlock_tag_name(static_cast<int>(i) + 1);
        Control* tag = to_control(tags->get_node(tag_name));
        if (!tag) {
            auto made =
                ui::make_main_texture_rect("character_tab_inactive", {}, sect::UNLOCK_TAG_SIZE);
            made->set_name(tag_name);
            tag = tags->add_child(std::move(made));
            // Only a new tag needs a label of its own; the text is filled in below for new and
            // reused tags alike.
            add_label(tag, "Label", "", Rect2(12, 10, 126, 54), 30);
        }
        tag->set_rect(Rect2(positions[i], sect::UNLOCK_TAG_SIZE));
        tag->show();
        if (auto* l = tag->get_node_as<Label>("Label")) {
            l->set_text(sect::department_display_name(departments[i]));
            ui::style_scene_label(l, 30, dialog_colour("#fff4be"), dialog_colour("#111111"), 4);
        }
    }
    bool split = !split_parent.empty();
    // A layout nests this strip in a PowerFrame, while a built one sits directly on the panel. The
    // code below goes through `power` alone, so it works with either.
    Control* power = to_control(panel->get_node("PowerFrame/PowerContent"));
    if (!power) {
        auto made = std::make_unique<Control>("PowerContent");
        made->set_rect(Rect2((panel->get_size().x - 300) / 2, 282, 300, 56));
        made->mouse_filter = MouseFilter::Ignore;
        power = panel->add_child(std::move(made));
    }
    // Dark words with a light rim, on the paper.
    auto power_label = [&](const char* name, const std::string& text, Rect2 rect) {
        Label* l = add_label(power, name, text, rect, 25, HAlign::Center, "#21160d");
        // add_label leaves a reused label where the layout had it, so the rectangle is set again
        // to keep caption, icon and value in one line.
        l->set_rect(rect);
        ui::style_scene_label(l, 25, dialog_colour("#21160d"), dialog_colour("#fff4be"), 1);
    };
    power_label("PowerLabel", "宗门声望", Rect2(54, 8, 108, 40));
    power_label("PowerValue",
                sect::department_unlock_power_text(static_cast<int>(departments.size()), split),
                Rect2(206, 8, 54, 40));
    auto* icon = dynamic_cast<TextureRect*>(power->get_node("ReputationIcon"));
    if (!icon) {
        auto made = ui::make_main_texture_rect("main_reputation", {166, 12}, {36, 36});
        made->set_name("ReputationIcon");
        icon = power->add_child(std::move(made));
    }
    if (!icon->texture) ui::apply_scene_texture_rect(icon, "main_reputation");
    icon->set_rect(Rect2(166, 12, 36, 36));
    // Opening a hall grants no reputation: the line shows only for a split.
    power->set_visible(split);
    auto* confirm = dynamic_cast<BaseButton*>(panel->get_node("ConfirmButton"));
    if (!confirm) {
        auto made =
            ui::make_labeled_texture_button("button_primary", "确定", {220, 64}, 30,
                                            dialog_colour("#2b1d10"), dialog_colour("#fff4be"), 3);
        made->set_name("ConfirmButton");
        made->set_position({(panel->get_size().x - 220) / 2.0f, panel->get_size().y - 116});
        confirm = panel->add_child(std::move(made));
    }
    // Unlike the upgrade button, this one keeps a picture the layout has given it.
    if (auto* t = dynamic_cast<TextureButton*>(confirm); t && !t->texture_normal)
        ui::apply_scene_texture_button(t, "button_primary");
    if (auto* label = confirm->get_node_as<Label>("Label")) {
        label->set_text("确定");
        ui::style_scene_label(label, 30, dialog_colour("#2b1d10"), dialog_colour("#fff4be"), 3);
    }
    ui::PopupTemplate::refresh_dialog(panel);
    auto weak = dialog->weak_ref<Control>();
    // The callback is handed to the stack along with the closing instead of being called here, and
    // a press after the dialog is gone triggers neither.
    confirm->pressed.connect([stack, weak, on_closed] {
        if (!weak.valid()) return;
        stack->close_dialog_with_effect(weak.get(), on_closed);
    });
    // The stack knows this dialog as notice_dialog, not by its control's name, so a lookup by key
    // has to use that.
    stack->open_dialog("notice_dialog", std::move(dialog));
}

namespace {
// Set when the pan to a dead person's card begins and cleared when its callback has tried to open
// the popup.
bool g_notice_opening = false;
// A pan whose map was rebuilt under it never reports back; its claim lapses after two seconds
// of the tree's time (on the wall's, a busy machine's slow pan lost it and a second pan began).
const SceneTree* g_notice_tree = nullptr;
// In the tree's elapsed time, so it can be compared only with the same tree's clock; that is why
// the tree is kept beside it.
double g_notice_started = 0.0;
constexpr double NOTICE_CLAIM_SECONDS = 2.0;

// Null when the screen has no root layer; callers treat that as having no clock.
const SceneTree* tree_of(const main_screen::MainScreen& screen) {
    const Control* root = screen.root_layer();
    return root ? root->get_tree() : nullptr;
}

// Checks the claim and also drops it when the tree is missing, has been replaced or has run past
// the limit. A claim begun at 10.0 still holds at 12.0 and lapses just after.
bool notice_claimed(const main_screen::MainScreen& screen) {
    if (!g_notice_opening) return false;
    const SceneTree* tree = tree_of(screen);
    if (!tree || tree != g_notice_tree ||
        tree->elapsed_time() - g_notice_started > NOTICE_CLAIM_SECONDS)
        g_notice_opening = false;
    return g_notice_opening;
}

// Builds and opens the popup of one dead person; null when it cannot be built. Only its
// button closes it: the backdrop swallows taps and the stack skips it on a back request.
Control* open_death_popup(main_screen::MainScreenHost& host, const Dict& person) {
    ui::DialogStack* stack = host.dialog_stack();
    if (!stack || !stack->root_layer()) return nullptr;
    ui::SecondaryPopup* popup = ui::mount_secondary_popup(*stack, "LifespanDeathSecondaryDialog");
    if (!popup) return nullptr;
    // -1 marks a record without a registry number.
    popup->set_meta("deceased_registry_no", person.get_int("registry_no", -1));
    popup->set_meta("requires_acknowledge", true);
    popup->configure("门人圆寂", 405);
    Control* content = popup->content_root();
    // The popup is already mounted on the stack, so it must be closed again before giving up, or
    // an empty one would stay on screen.
    if (!content) {
        stack->close_dialog_node(popup);
        return nullptr;
    }
    auto preview = ui::make_character_template_preview(host, person, {220, 202},
                                                       person.get_string("member_post"));
    preview->set_name("DeceasedRoleTemplate");
    preview->set_position({136, 0});
    // The static copy takes no taps; the card's own tap area over its art opens the
    // person's detail, as the map's card would.
    if (auto* card = preview->get_child_count() ? to_control(preview->get_child(0)) : nullptr) {
        // The art's bounds are in the card's own units, while the button is a sibling of the card.
        // They are therefore scaled and then shifted by the card's position: at scale 0.5, art at
        // (20, 30) sized 300 x 400 gives a 150 x 200 button at (10, 15) from the card's origin.
        const Rect2 art = ui::role_template_visible_bounds(card);
        const Vector2 k = card->get_scale();
        auto hit = std::make_unique<Button>();
        hit->set_name("FullCardHit");
        hit->flat = true;
        hit->focus_mode = FocusMode::None;
        hit->mouse_filter = MouseFilter::Stop;
        hit->set_rect(
            Rect2(card->get_position() + Vector2(art.position.x * k.x, art.position.y * k.y),
                  Vector2(art.size.x * k.x, art.size.y * k.y)));
        main_screen::MainScreenHost* h = &host;
        // The handler runs long after this call, so it holds its own Dict instead of the reference
        // parameter.
        const Dict who = person;
        hit->pressed.connect([h, who] { h->open_character_dialog(who); });
        preview->add_child(std::move(hit));
    }
    content->add_child(std::move(preview));
    Label* body =
        popup->add_body_label("LifespanDeathBody", sect::lifespan_death_body(person, host.state()),
                              Rect2(10, 210, 472, 92), HAlign::Center, 23);
    body->set_wrap(WrapMode::Word);
    TextureButton* ack = popup->add_texture_button(
        "AcknowledgeButton", "知道了", ui::NOTICE_BUTTON_IMAGE, Rect2(135, 320, 222, 70), 27);
    auto weak = popup->weak_ref<ui::SecondaryPopup>();
    ack->pressed.connect([stack, weak] {
        ui::SecondaryPopup* p = weak.get();
        // The popup can still exist while its closing effect runs. The flag lets the first press
        // start the closing and turns later ones away.
        if (!p || ui::meta_flag(p, "acknowledged")) return;
        ui::set_meta_flag(p, "acknowledged");
        stack->close_dialog_with_effect(p);
    });
    popup->install_backdrop({750, 1334}, {});
    ui::finish_secondary_popup(*stack, popup);
    return popup;
}

}  // namespace

// Asking can itself end a stale claim, because the check behind it clears one that has lapsed.
bool death_notice_opening(const main_screen::MainScreen& screen) {
    return notice_claimed(screen);
}

// True means that the pan to the card has started, not that a popup is open. It returns false with
// no notice pending, with another pan holding the claim or with no stack to open on.
bool open_next_lifespan_death_notice(main_screen::MainScreenHost& host,
                                     main_screen::MainScreen& screen) {
    Array pending = host.state().get_array("pending_lifespan_notices");
    if (pending.empty() || notice_claimed(screen)) return false;
    if (!host.dialog_stack() || !host.dialog_stack()->root_layer()) return false;
    Dict person = pending.get_dict(0);
    // The pan moves over the main map, so that view has to be up first.
    if (host.view() != main_screen::MainView::MAIN) screen.show_main_screen();
    // The claim is taken before the pan starts: if the callback ran at once, setting it afterwards
    // would leave it standing with nobody to clear it.
    g_notice_opening = true;
    // A screen without a tree records null here, and the next check then drops the claim, since no
    // clock could let it expire.
    g_notice_tree = tree_of(screen);
    g_notice_started = g_notice_tree ? g_notice_tree->elapsed_time() : 0.0;
    main_screen::MainScreenHost* h = &host;
    Array list = pending;
    // The map pans to the card first; the notice leaves the saved list only once its popup
    // is up, so a popup that cannot be built loses nothing.
    screen.animate_focus_on_person_card(person, 0.42, [h, list, person]() mutable {
        Control* opened = open_death_popup(*h, person);
        // The head is compared again before removal, so an entry other than the person just shown
        // is not dropped.
        if (opened && !list.empty() && list.get_dict(0) == person) list.erase_at(0);
        // Released whether or not the popup could be built, so a failed notice can be tried again.
        g_notice_opening = false;
    });
    return true;
}

// Shows the queued notices one at a time, each opened by the closing of the one before. Three
// notices give three dialogs and a single rebuild after the third; a queue that is empty from the
// start opens nothing and rebuilds nothing.
void open_next_department_unlock_dialog(main_screen::MainScreenHost& host,
                                        std::deque<sect::DepartmentUnlockNotice>& queue,
                                        std::function<void()> rebuild_main_screen) {
    if (queue.empty()) return;
    sect::DepartmentUnlockNotice notice = queue.front();
    // Taken off before the dialog opens, so the closing callback sees only what is still waiting.
    queue.pop_front();
    main_screen::MainScreenHost* h = &host;
    // The callback reads the queue when the dialog closes, so the queue must live until then; a
    // notice added in the meantime is shown too.
    std::deque<sect::DepartmentUnlockNotice>* q = &queue;
    open_department_unlock_dialog(
        host, notice.departments, notice.split_parent, [h, q, rebuild_main_screen] {
            if (!q->empty())
                open_next_department_unlock_dialog(*h, *q, rebuild_main_screen);
            else if (rebuild_main_screen)
                rebuild_main_screen();
        });
}

}  // namespace veltmar::main_screen
