/*
 * Builds and runs the dialog that shows one cave at a time, with its tabs, seats, automatic
 * assignment and upgrade popup. mount() puts the dialog on the stack's root layer and defers
 * finish_open(), which fits and reveals it. render() empties the content node and draws it again
 * from the roster state, so the tab and page handlers only change cave_index or seat_page and
 * redraw. Between redraws clock() rewrites just the countdown, the level label and the open popup.
 * Changes to the game state go through perform(), whose actions read the state again when they run
 * instead of trusting what was drawn.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "core/number_formatter.h"
#include "facilities/cultivation_streaks_effect.h"
#include "facilities/facility_module.h"
#include "facilities/facility_screen_rules.h"
#include "facilities/facility_text.h"
#include "facilities/sect_facility_catalog.h"
#include "facilities/sect_facility_dialog.h"
#include "facilities/sect_facility_rules.h"
#include "sect/roster_rules.h"
#include "shell/game_host.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/dialog_template.h"
#include "ui/item_icon_atlas.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/popup_effect.h"
#include "ui/popup_template.h"
#include "ui/role_card_scene.h"
#include "ui/secondary_popup.h"
#include "ui/text_contrast_rules.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"

namespace veltmar::facilities {

// Declared outside the unnamed namespace below, so it keeps external linkage; open_upgrade()
// captions the crystal cost with it.
std::string material_name(const std::string& category, int tier);

namespace {

constexpr const char* CAVE_ART = "美术素材/UI控件/洞天世界/";
constexpr const char* SHARED_ART = "美术素材/UI控件/";

std::string cave_art(const char* file) {
    return std::string(CAVE_ART) + file;
}
std::string shared_art(const char* file) {
    return std::string(SHARED_ART) + file;
}

// The illustration regions of the two sheets, by cave.
constexpr ui::IconRegion ILLUSTRATIONS[8] = {
    {15, 103, 585, 188}, {615, 104, 577, 187}, {15, 337, 582, 190}, {616, 331, 579, 200},
    {10, 26, 593, 184},  {624, 26, 594, 185},  {9, 235, 593, 179},  {622, 231, 596, 186}};

// Cell `index` of a sheet cut into a grid, row by row; null when the sheet is missing.
TextureRef atlas(const std::string& path, int index, int columns, int rows) {
    // Loaded here for its pixel size only; the cell itself is cut by path further down.
    TextureRef sheet = ui::load_ui_image(path);
    if (!sheet) return nullptr;
    // Integer division: a sheet whose size is no multiple of the grid leaves its last few pixels
    // unused at the right and bottom.
    const int w = static_cast<int>(sheet->size().x) / columns;
    const int h = static_cast<int>(sheet->size().y) / rows;
    // The column is the remainder and the row the quotient. On a 600 by 200 sheet cut 4 by 2,
    // index 5 is column 1, row 1, so the region is (150, 100, 150, 100).
    return ui::sheet_cell_texture(
        path, ui::IconRegion{(index % columns) * w, (index / columns) * h, w, h});
}

}  // namespace

CaveWorldDialog::CaveWorldDialog(shell::GameHost& game) : SectFacilityDialog(game) {}

// Hands a new dialog to mount() and passes on its result, so this too is null when there is no
// root layer.
CaveWorldDialog* CaveWorldDialog::launch(shell::GameHost& game) {
    return mount(game, std::make_unique<CaveWorldDialog>(game));
}

// Takes ownership of the dialog and moves it into the root layer; the returned pointer is borrowed
// from the tree. Without a root layer it returns null before any pause is begun, and the dialog is
// freed with the parameter.
CaveWorldDialog* CaveWorldDialog::mount(shell::GameHost& game,
                                        std::unique_ptr<CaveWorldDialog> dialog) {
    ui::DialogStack& stack = game.dialogs();
    Control* root = stack.root_layer();
    if (!root) return nullptr;
    // A node already mounted under this name is removed first, so a second launch replaces the
    // window instead of stacking another on it.
    if (Node* old = root->get_node(SECT_FACILITY_DIALOG)) ui::detach_and_free_deferred(old);
    dialog->theme = game.game_theme();
    // Must come before the next line, because the layer asked for there is the one for the current
    // pause.
    stack.begin_dialog_pause();
    dialog->set_z_index(stack.dialog_layer_for_current_pause());
    CaveWorldDialog* raw = root->add_child(std::move(dialog));
    WeakRef<CaveWorldDialog> weak = raw->weak_ref<CaveWorldDialog>();
    // The dialog may be gone before the deferred call comes round, so it holds a weak reference
    // and does nothing in that case.
    raw->call_deferred([weak] {
        if (CaveWorldDialog* d = weak.get()) d->finish_open();
    });
    return raw;
}

// Lays out the parts that survive a redraw: title, content node, status label and close button.
// Everything that render() draws goes under the content node instead, where clear_content() can
// remove it.
void CaveWorldDialog::build_picture_frame(const std::string& title, float frame_top,
                                          float frame_height) {
    set_rect(Rect2(0, 0, 750, 1334));
    mouse_filter = MouseFilter::Stop;
    auto t = ui::make_label(title, 36, HAlign::Center);
    t->set_name("TitleLabel");
    t->set_rect(Rect2(0, frame_top + 14, 750, 56));
    t->add_theme_color_override("font_color", Color::from_html("#3b2a14"));
    add_child(std::move(t));
    auto content = std::make_unique<Control>("Content");
    content->set_rect(Rect2(0, 0, 750, 1334));
    // The node covers the whole dialog, so it must not take pointer input itself; its children
    // still do.
    content->mouse_filter = MouseFilter::Ignore;
    content_ = add_child(std::move(content))->weak_ref<Control>();
    auto status = ui::make_label("", 18, HAlign::Left);
    status->set_name("Status");
    // Never shown as a line of its own here: perform() turns the status into a small tip and then
    // empties it.
    status->hide();
    status_label_ = add_child(std::move(status))->weak_ref<Label>();
    // The press handler is left null here and connected below, once the weak reference it needs
    // exists.
    TextureButton* close =
        art_button(this, "", shared_art("关闭按钮.png"), Rect2(334, 1198, 82, 82), nullptr);
    close->set_name("CloseButton");
    WeakRef<CaveWorldDialog> weak = weak_ref<CaveWorldDialog>();
    close->pressed.connect([weak] {
        if (CaveWorldDialog* d = weak.get()) d->request_close();
    });
    // The parts above sit at fixed coordinates, so the template's own resizing, fitting, centring
    // and button placing are switched off. With build()'s values the frame runs from y 40 to 1230,
    // and the close button, from 1198 to 1280, straddles its lower edge.
    ui::PopupTemplate::apply_to_dialog(this, Dict{{"resize_dialog", false},
                                                  {"fit_frame_to_content", false},
                                                  {"frame_top", frame_top},
                                                  {"frame_height", frame_height},
                                                  {"center_y", false},
                                                  {"layout_close_button", false}});
}

// The frame must come first: render() returns without drawing when there is no content node.
void CaveWorldDialog::build() {
    build_picture_frame("洞天世界", 40, 1190);
    render();
}

// Runs deferred from mount(). The footprint is measured from the real positions of the children,
// stored as metadata, and only then is the dialog fitted, its buttons prepared and the reveal
// played.
void CaveWorldDialog::finish_open() {
    // What the window must show of the dialog: itself, its paper frame and the close button
    // below it; the window scales the dialog down to fit that, never up.
    Rect2 footprint({0, 0}, get_size());
    // Grows the footprint to cover one control, converted to the dialog's coordinates and with the
    // control's own scale applied. A null control is skipped, so a missing frame or button leaves
    // the footprint as it was.
    auto widen = [&](Control* c) {
        if (c)
            footprint = footprint.merge(
                Rect2(c->get_transform_to(this).xform({0, 0}), c->get_size() * c->get_scale()));
    };
    widen(dynamic_cast<Control*>(ui::find_popup_scroll_controller(this)));
    widen(to_control(get_node("CloseButton")));
    set_meta("window_popup_footprint", Value(footprint));
    ui::fit_dialog_control_to_screen(ui::WindowLayoutService::of(get_tree()), this, 1.0f);
    ui::prepare_buttons_in_tree(this);
    ui::play_popup_reveal(this);
}

// The close goes through the stack with its effect; clock() stops updating once the closing flag
// is set on the dialog.
void CaveWorldDialog::request_close() {
    game().dialogs().close_dialog_with_effect(this);
}

// Returns the emptied content node, or null when it no longer exists. The old nodes are detached
// at once but freed later, which matters because a redraw is often started by a press on one of
// those very buttons.
Control* CaveWorldDialog::clear_content() {
    Control* content = content_.get();
    if (!content) return nullptr;
    while (content->get_child_count() > 0) ui::detach_and_free_deferred(content->get_child(-1));
    // render() makes a countdown label only while a job runs, so a reference to the previous one
    // must not linger. The level label needs no reset, as each redraw assigns a new one.
    progress_.reset();
    return content;
}

// End time of the upgrade job for this cave, or 0 when it has none; callers test for a value above
// 0. The first matching entry in the list decides.
int64_t CaveWorldDialog::job_end(int index) const {
    // An entry without a cave number reads as -1, which matches no cave index.
    for (const Value& v : game().host().roster.state.get_dict("sect_facilities").get_array("jobs"))
        if (v.as_dict().get_int("cave", -1) == index) return v.as_dict().get_int("end");
    return 0;
}

// Redraws the whole content for the current cave and page. It can be called at any time after
// build_picture_frame(); the last steps fill the labels that were created empty and prepare the
// new buttons.
void CaveWorldDialog::render() {
    Control* content = clear_content();
    if (!content) return;
    Host& host = game().host();
    // The sync and the ensure() below come before any reading, so the drawing uses the state they
    // leave behind.
    sync_facility_roster(host);
    const int64_t now = facility_now(host);
    Dict f = ensure(host.roster.state, now);
    // Keeps the index inside the arrays read below, whatever value it was set to.
    cave_index = std::clamp(cave_index, 0, CAVE_COUNT - 1);
    Dict cave = f.get_array("caves").get_dict(cave_index);
    const int level = static_cast<int>(cave.get_int("level"));
    // Up to six seats fit on the first page and no page button is drawn then, so a leftover second
    // page would leave the player with no way back.
    if (level <= 6) seat_page = 0;
    // Cave i is open when i is below this number: a value of 3 opens caves 0, 1 and 2, and the
    // default of 1 opens only the first.
    const int64_t realm = f.get_int("highest_realm", 1);
    WeakRef<CaveWorldDialog> weak = weak_ref<CaveWorldDialog>();

    for (int i = 0; i < CAVE_COUNT; ++i) {
        // Four tabs to a row, 151 apart across and 108 down: tab 5 is column 1 of row 1 and lands
        // at (228, 253).
        Rect2 r(77 + (i % 4) * 151, 145 + (i / 4) * 108, 144, 100);
        // Locked tabs stay pressable on purpose of the handler: choose_cave() answers them with a
        // tip that names the realm needed.
        TextureButton* tab = art_button(content, "", "", r, [weak, i] {
            if (CaveWorldDialog* d = weak.get()) d->choose_cave(i);
        });
        tab->set_name(fmt("CaveTab%d", i));
        tab->stretch_mode = StretchMode::Scale;
        // One sheet holds the eight tab pictures. When it cannot be loaded, the tab gets a drawn
        // panel whose fill marks the selected cave.
        if (TextureRef cell = atlas(cave_art("洞天图标.png"), i, 4, 2)) {
            tab->texture_normal = tab->texture_pressed = tab->texture_hover = cell;
        } else {
            paper_panel(tab, Rect2(0, 0, 144, 100), i == cave_index ? "#3f7a5a" : "#567062",
                        "#24392c", 3);
        }
        tab->tooltip_text = i >= realm ? fmt("%s境界解锁", REALMS[i]) : std::string(CAVES[i]);
        label_at(tab, CAVES[i], Rect2(0, 69, 144, 28), 20, "#fff2ca");
        if (i == cave_index) {
            TextureRect* sel = picture(tab, cave_art("洞天图标选中.png"), Rect2(0, 0, 144, 100));
            sel->set_name("SelectedFrame");
            sel->stretch_mode = StretchMode::Scale;
            // The fallback has a fully transparent fill, so just its border lies over the tab.
            if (!sel->texture) paper_panel(sel, Rect2(0, 0, 144, 100), "#00000000", "#f2c14e", 4);
        } else if (tab->texture_normal) {
            // The veil is the tab's own picture in black, so it darkens the picture alone and
            // never its clear corners.
            TextureRect* veil = picture(tab, "", Rect2(0, 0, 144, 100));
            veil->set_texture(tab->texture_normal);
            veil->stretch_mode = StretchMode::Scale;
            // Black at one fifth opacity: the colours are multiplied to zero and only the
            // picture's shape remains as shade.
            veil->modulate = Color(0, 0, 0, 0.2f);
            veil->set_name("UnselectedMask");
        } else {
            auto veil = std::make_unique<ColorRect>(Color(0, 0, 0, 0.2f));
            veil->set_name("UnselectedMask");
            veil->set_rect(Rect2(0, 0, 144, 100));
            // Without this the veil would lie over the tab and take the presses meant for it.
            veil->mouse_filter = MouseFilter::Ignore;
            tab->add_child(std::move(veil));
        }
        // The same test as in choose_cave(), so the lock appears on just the tabs that refuse to
        // open.
        if (i >= realm) {
            TextureRect* lock = picture(tab, cave_art("锁.png"), Rect2(54, 32, 35, 40));
            if (!lock->texture) lock->set_texture(ui::ui_texture("lock"));
            lock->set_name("LockedIcon");
        }
    }

    TextureRect* bar = picture(content, cave_art("洞天信息栏.png"), Rect2(77, 370, 596, 63));
    bar->stretch_mode = StretchMode::Scale;
    // The fallback panel is added to the content at the bar's own place, and before the two
    // labels, so it stays beneath them.
    if (!bar->texture) paper_panel(content, Rect2(77, 370, 596, 63), "#e8d9b5", "#6b5434", 2);
    // Vacant seats can be present in the array as empty strings, so the entries are counted one by
    // one instead of using its length.
    int occupied = 0;
    for (const Value& v : cave.get_array("residents"))
        if (v.is_string() && !v.str().empty()) ++occupied;
    char speed[64];
    std::snprintf(speed, sizeof speed, "修炼速度 ×%.1f", cave_multiplier(cave_index, level));
    label_at(content, speed, Rect2(77, 370, 300, 63), 25)->set_name("CultivationSpeed");
    // The level is also the number of open seats, hence it serves as the total: a level 5 cave
    // with two residents reads 2/5.
    Label* seats_label =
        label_at(content, fmt("入驻 %d/%d", occupied, level), Rect2(440, 370, 220, 63), 26);
    seats_label->horizontal_alignment = HAlign::Left;

    const ui::IconRegion region = ILLUSTRATIONS[cave_index];
    TextureRect* art = picture(content, "", Rect2(77, 473, 596, 200));
    art->set_name("CaveIllustration");
    art->modulate.a = 0.7f;
    // Caves 0 to 3 are on the first sheet and 4 to 7 on the second; ILLUSTRATIONS lists its
    // regions in the same order, so the two must change together.
    const std::string sheet = cave_art(cave_index < 4 ? "洞天1-4.png" : "洞天5-8.png");
    if (ui::load_ui_image(sheet)) {
        art->set_texture(ui::sheet_cell_texture(sheet, region));
    } else {
        paper_panel(art, Rect2(0, 0, 596, 200), "#cfe0d0", "#7c9a83", 2);
        label_at(art, CAVES[cave_index], Rect2(0, 0, 596, 200), 40, "#3c5a45");
    }

    TextureRect* badge = picture(content, cave_art("洞天等级框.png"), Rect2(77, 446, 127, 43));
    badge->set_name("CaveLevelFrame");
    badge->stretch_mode = StretchMode::Scale;
    if (!badge->texture) paper_panel(badge, Rect2(0, 0, 127, 43), "#3b4f42", "#c9a861", 2);
    // Left empty here; update_progress() writes the level at the end of this method and again on
    // each clock.
    level_label_ = label_at(badge, "", Rect2(0, 0, 127, 43), 21, "#fff2ca")->weak_ref<Label>();

    const Array residents = cave.get_array("residents");
    const Array roster = sect::get_roster(host.roster);
    for (int p = 0; p < 6; ++p) {
        // Seats are numbered across pages. Place 1 on the second page is seat 7; at level 8 seats
        // 6 and 7 are open there, and places 2 to 5, seats 8 to 11, are drawn locked.
        const int seat = seat_page * 6 + p;
        Rect2 r(89 + (p % 3) * 203, 660 + (p / 3) * 190, 164, 164);
        const bool open = seat < level;
        const std::string id = residents.get_string(seat);
        // An empty Dict stands for nobody to show, and it decides between the plus or lock picture
        // and the resident's card.
        Dict person = id.empty() ? Dict() : find_person(roster, id);
        TextureButton* b = art_button(
            content, "", person.empty() ? cave_art(open ? "角色加号.png" : "角色锁号.png") : "", r,
            nullptr);
        b->set_name(fmt("Seat%d", seat));
        if (person.empty() && !b->texture_normal) {
            paper_panel(b, Rect2(0, 0, 164, 164), open ? "#efe3c4" : "#b9b2a3", "#6b5434", 3);
            label_at(b, open ? "+" : "锁", Rect2(0, 0, 164, 164), open ? 72 : 40,
                     open ? "#6b5434" : "#5a5348");
        }
        if (!open) {
            b->set_disabled(true);
            // Seats 8 and up can never open, so they name the limit; lower ones say that an
            // upgrade will unlock them.
            b->tooltip_text = seat >= 8 ? "洞天最多容纳8位弟子" : "升级洞天后解锁";
            continue;
        }
        b->tooltip_text = "选择入驻弟子";
        if (person.empty()) {
            b->pressed.connect([weak, seat] {
                if (CaveWorldDialog* d = weak.get()) d->select_resident(seat);
            });
            continue;
        }
        auto card = ui::make_character_template_preview(
            game(), person, {164, 164}, person.get_string("member_post"), true, true, true, true);
        card->set_name("CharacterTemplate");
        // At 1.2 times 164 the card is 196.8 wide, and half of the extra 32.8 is 16.4, so the
        // negative offset centres it over the seat.
        card->set_scale({1.2f, 1.2f});
        card->set_position({-16.4f, -16.4f});
        // The card covers the button, so its whole tree must let the press through to open the
        // character.
        ui::set_control_tree_mouse_filter(card.get(), MouseFilter::Ignore);
        b->add_child(std::move(card));
        // Over the card, the resident's qi streaks, out of step with the other seats.
        auto streaks =
            std::make_unique<CultivationStreaksEffect>(CultivationStreaksEffect::phase_of(id));
        // Already at the enlarged size, since the effect is not scaled: the same area that the
        // card fills after its scaling.
        streaks->set_rect(Rect2(-16.4f, -16.4f, 196.8f, 196.8f));
        streaks->set_meta("adaptive_scroll_native_clip", Value(true));
        b->add_child(std::move(streaks));
        // Added after the card and the streaks so that it lies above them. It carries the
        // resident's id along with the seat, which lets remove_resident() notice that someone else
        // sits there by now.
        TextureButton* remove =
            art_button(b, "", shared_art("关闭按钮.png"), Rect2(142, -8, 34, 34), [weak, seat, id] {
                if (CaveWorldDialog* d = weak.get()) d->remove_resident(seat, id);
            });
        remove->set_name("RemoveResident");
        const std::string opened = id;
        b->pressed.connect([weak, opened] {
            CaveWorldDialog* d = weak.get();
            if (!d) return;
            // Looked up by id at the moment of the press, so the window opens with current data,
            // or not at all if the disciple has left the roster.
            Dict who = find_person(sect::get_roster(d->game().host().roster), opened);
            if (!who.empty()) d->game().open_character_dialog(who);
        });
    }
    // Matches the page reset above: the button exists exactly when there are seats beyond the
    // sixth.
    if (level > 6) {
        Button* flip = content->add_child(
            ui::make_button(seat_page == 0 ? "席位 1–6  ›" : "‹  席位 7–8", {180, 32}));
        flip->set_name("SeatPageButton");
        flip->set_rect(Rect2(490, 446, 180, 32));
        flip->add_theme_font_size_override("font_size", 18);
        flip->pressed.connect([weak] {
            if (CaveWorldDialog* d = weak.get()) {
                // Swaps between 0 and 1, the only two pages; the redraw then replaces this button
                // with one carrying the other caption.
                d->seat_page = 1 - d->seat_page;
                d->render();
            }
        });
    }
    TextureButton* autob = art_button(
        content, "一键安排", shared_art("长通用按钮1.png"), Rect2(120, 1050, 224, 66), [weak] {
            CaveWorldDialog* d = weak.get();
            if (!d) return;
            // The index is copied at the press, so the action works on the cave that was on show
            // then.
            const int index = d->cave_index;
            d->perform([d, index] {
                Host& h = d->game().host();
                return auto_assign_cave(h.roster.state, sect::get_roster(h.roster), h.month_timer,
                                        index, facility_now(h));
            });
        });
    autob->set_name("AutoAssign");
    // A cave at level 0 has no open seat to fill.
    if (level == 0) {
        autob->set_disabled(true);
        autob->modulate.a = 0.5f;
    }
    const bool running = job_end(cave_index) > 0;
    TextureButton* up = art_button(content, running ? "洞天升级中" : "升级洞天",
                                   shared_art(running ? "长通用按钮灰.png" : "长通用按钮2.png"),
                                   Rect2(402, 1050, 224, 66), [weak] {
                                       if (CaveWorldDialog* d = weak.get()) d->open_upgrade();
                                   });
    up->set_name("Upgrade");
    const bool locked = cave_index >= realm;
    // Three cases block an upgrade: a locked cave, the highest level and a running job. The last
    // keeps full opacity because its grey picture and countdown already tell the reason.
    if (locked || level >= CAVE_MAX_LEVEL || running) {
        up->set_disabled(true);
        if (!running) up->modulate.a = 0.5f;
    }
    if (running) {
        auto dark = std::make_unique<ColorRect>(Color(0.12f, 0.1f, 0.08f, 0.78f));
        dark->set_name("UpgradeCountdown");
        // Ends at y 1049, directly above the upgrade button that starts at 1050.
        dark->set_rect(Rect2(402, 1025, 224, 24));
        dark->mouse_filter = MouseFilter::Ignore;
        ColorRect* d = content->add_child(std::move(dark));
        progress_ = label_at(d, "", Rect2(0, 0, 224, 24), 17, "#fff2ca")->weak_ref<Label>();
    }
    update_progress();
    // Taken after the sync and ensure() calls have had their turn at the state, so the stored
    // value belongs to what was just drawn.
    refresh_hash = facility_fingerprint(host.roster.state);
    // finish_open() prepares the buttons once; those made by a later redraw have to be prepared
    // here.
    ui::prepare_buttons_in_tree(content);
}

// Rewrites the two labels that change without a redraw. Either may be absent: the countdown exists
// only when the last redraw found a running job. If the job has since gone, its text becomes
// empty.
void CaveWorldDialog::update_progress() {
    const Dict cave = game()
                          .host()
                          .roster.state.get_dict("sect_facilities")
                          .get_array("caves")
                          .get_dict(cave_index);
    const int64_t end = job_end(cave_index);
    if (Label* p = progress_.get())
        p->set_text(end > 0 ? duration_text(end - facility_now(game().host())) : std::string());
    if (Label* l = level_label_.get())
        l->set_text(fmt("%d级洞天", static_cast<int>(cave.get_int("level"))));
}

// Does nothing once closing has begun. The base clock goes first, so the labels and the popup are
// then written from the state it leaves.
void CaveWorldDialog::clock() {
    if (ui::meta_flag(this, "popup_close_pending")) return;
    SectFacilityDialog::clock();
    update_progress();
    refresh_upgrade();
}

// Runs the action through the base class, then reads the status it left. Anything but the plain
// done text or an empty status is shown as a tip, so an action reports a refusal simply by
// returning its wording.
void CaveWorldDialog::perform(const std::function<std::string()>& action) {
    SectFacilityDialog::perform(action);
    if (status_text() != ACTION_DONE_TEXT && !status_text().empty())
        game().show_small_tip(status_text(), REFUSAL_TIP_COLOUR);
    set_status("");
}

// Switches the shown cave, or explains by a tip which realm unlocks it and leaves the present one
// on show.
void CaveWorldDialog::choose_cave(int index) {
    const int64_t realm =
        game().host().roster.state.get_dict("sect_facilities").get_int("highest_realm", 1);
    if (index >= realm) {
        game().show_small_tip(fmt("宗门弟子突破%s境界后解锁", REALMS[std::clamp(index, 0, 7)]));
        return;
    }
    cave_index = index;
    // The new cave starts at its first six seats, whatever page the previous one was on.
    seat_page = 0;
    set_status("");
    render();
}

// Opens the disciple picker for a vacant seat. The seat is checked against the state again, since
// it may have been filled or closed after the drawing.
void CaveWorldDialog::select_resident(int seat) {
    Host& host = game().host();
    Dict cave =
        host.roster.state.get_dict("sect_facilities").get_array("caves").get_dict(cave_index);
    if (seat >= cave.get_int("level") || !cave.get_array("residents").get_string(seat).empty())
        return;
    // The choice comes later, when another tab may be selected; the copied index keeps it on the
    // cave for which the picker was opened.
    const int index = cave_index;
    WeakRef<CaveWorldDialog> weak = weak_ref<CaveWorldDialog>();
    open_person_picker(
        game(), assigned_ids(host.roster.state), [weak, index, seat](const std::string& id) {
            CaveWorldDialog* d = weak.get();
            if (!d) return;
            // The seat is handed over with the fresh roster and time, so choose_empty_seat()
            // judges the state as it is when the choice is made.
            d->perform([d, index, seat, id] {
                Host& h = d->game().host();
                return choose_empty_seat(h.roster.state, sect::get_roster(h.roster), h.month_timer,
                                         index, seat, id, facility_now(h));
            });
        });
}

// Vacates a seat, but only if the person who was drawn there still holds it. Otherwise a press on
// an outdated picture would send away whoever took the place.
void CaveWorldDialog::remove_resident(int seat, const std::string& expected) {
    const int index = cave_index;
    perform([this, index, seat, expected] {
        Host& h = game().host();
        Dict cave = h.roster.state.get_dict("sect_facilities").get_array("caves").get_dict(index);
        if (seat >= cave.get_int("level") ||
            cave.get_array("residents").get_string(seat) != expected)
            return std::string("该席位已变化");
        // The empty id is what clears the seat; the same call with a disciple's id would fill it.
        return assign_seat(h.roster.state, sect::get_roster(h.roster), h.month_timer, index, seat,
                           "", facility_now(h));
    });
}

// The popup can close without telling this dialog, so callers come through here and must accept
// null.
ui::SecondaryPopup* CaveWorldDialog::upgrade_popup() const {
    Node* n = upgrade_popup_.get();
    return ui::is_live(n) ? dynamic_cast<ui::SecondaryPopup*>(n) : nullptr;
}

// Builds the confirm popup for the next level of the current cave. Names, speeds and prices are
// fixed while it is built; the amounts held, the reason and the button state are left to
// refresh_upgrade().
void CaveWorldDialog::open_upgrade() {
    Host& host = game().host();
    const int level = static_cast<int>(host.roster.state.get_dict("sect_facilities")
                                           .get_array("caves")
                                           .get_dict(cave_index)
                                           .get_int("level"));
    // The popup keeps its own cave and target level, so its later refreshes and the confirmation
    // do not follow cave_index.
    upgrade_index_ = cave_index;
    upgrade_target_ = level + 1;
    if (upgrade_target_ > CAVE_MAX_LEVEL || job_end(cave_index) > 0) return;
    ui::SecondaryPopup* popup = ui::mount_secondary_popup(game().dialogs(), "CaveUpgradePopup");
    if (!popup) return;
    popup->configure("升级洞天", 450);
    upgrade_popup_ = popup->weak_ref<Node>();
    Control* c = popup->content_root();
    const CaveCost cost = cave_cost(upgrade_index_, upgrade_target_);
    label_at(c, fmt("%s  %d级 → %d级", CAVES[upgrade_index_], level, upgrade_target_),
             Rect2(0, 0, 492, 40), 24);
    char speed[96];
    std::snprintf(speed, sizeof speed, "修炼速度\n×%.1f → ×%.1f",
                  cave_multiplier(upgrade_index_, level),
                  cave_multiplier(upgrade_index_, upgrade_target_));
    label_at(c, speed, Rect2(0, 44, 246, 64), 21);
    label_at(c, fmt("入驻席位\n%d人 → %d人", level, upgrade_target_), Rect2(246, 44, 246, 64), 21);
    auto line = std::make_unique<ColorRect>(Color::from_html("#b49a6a"));
    line->set_rect(Rect2(20, 116, 452, 2));
    c->add_child(std::move(line));
    label_at(c, "升级消耗", Rect2(0, 122, 492, 30), 20);
    // The list outlives the popup, so the labels of an earlier one have to go before new cards add
    // theirs.
    upgrade_cost_labels_.clear();
    const bool crystals = cost.count > 0;
    // Draws one price card centred on cx and records its two empty labels, with a flag telling
    // refresh_upgrade() whether to fill them with gold or crystal figures.
    auto card = [&](float cx, bool gold) {
        TextureRect* frame = picture(c, "", Rect2(cx - 45, 150, 90, 90));
        frame->set_name(gold ? "GoldCostFrame" : "CrystalCostFrame");
        frame->stretch_mode = StretchMode::Scale;
        frame->set_texture(ui::ItemFrameAtlas::texture_for_tier(gold ? 2 : cost.material + 2));
        TextureRect* icon =
            picture(frame, gold ? shared_art("资源图标/灵石.png") : "", Rect2(8, 8, 74, 74));
        if (!gold) {
            icon->set_texture(ui::FacilityIconAtlas::texture("crystal", cost.material));
            ui::ItemBadgeAtlas::add_to(frame, material("crystal", cost.material), {90, 90});
        }
        label_at(c, gold ? std::string("灵石") : material_name("crystal", cost.material),
                 Rect2(cx - 110, 240, 220, 30), 23);
        CostLabels labels;
        labels.gold = gold;
        labels.quantity = label_at(c, "", Rect2(cx - 110, 268, 220, 28), 23)->weak_ref<Label>();
        labels.held = label_at(c, "", Rect2(cx - 110, 294, 220, 24), 18)->weak_ref<Label>();
        upgrade_cost_labels_.push_back(labels);
    };
    if (crystals) {
        // The content is 492 wide, so 246 is its middle. The pair sits at 134 and 358, where the
        // 220 wide captions run from 24 to 244 and from 248 to 468 without touching.
        card(246 - 112, true);
        card(246 + 112, false);
    } else {
        card(246, true);
    }
    label_at(c, "升级耗时  " + concise_duration(cost.seconds), Rect2(0, 320, 492, 26), 21);
    upgrade_reason_ = label_at(c, "", Rect2(0, 346, 492, 24), 18, "#c4233e")->weak_ref<Label>();
    WeakRef<CaveWorldDialog> weak = weak_ref<CaveWorldDialog>();
    TextureButton* ok = popup->add_texture_button(
        "ConfirmUpgrade", "升级", shared_art("长通用按钮1.png"), Rect2(20, 374, 222, 70));
    ok->pressed.connect([weak] {
        if (CaveWorldDialog* d = weak.get()) d->confirm_upgrade();
    });
    upgrade_confirm_ = ok->weak_ref<BaseButton>();
    TextureButton* cancel = popup->add_texture_button(
        "CancelButton", "取消", shared_art("长通用按钮2.png"), Rect2(250, 374, 222, 70));
    ui::DialogStack* stack = &game().dialogs();
    WeakRef<Node> pw = popup->weak_ref<Node>();
    // Works from the stack and a weak reference to the popup, so cancelling does not need the cave
    // dialog.
    cancel->pressed.connect([stack, pw] {
        if (Node* p = pw.get()) stack->close_dialog_node(p);
    });
    // Fills the empty labels and sets the button before the popup is finished and shown.
    refresh_upgrade();
    ui::finish_secondary_popup(game().dialogs(), popup);
}

// Brings the open popup up to date with the funds, crystals and job state. It runs on opening, on
// each clock and around a confirmation, and returns at once when no popup is open.
void CaveWorldDialog::refresh_upgrade() {
    ui::SecondaryPopup* popup = upgrade_popup();
    if (!popup || popup->is_queued_for_deletion()) return;
    Host& host = game().host();
    const CaveCost cost = cave_cost(upgrade_index_, upgrade_target_);
    for (const CostLabels& c : upgrade_cost_labels_) {
        // The price comes from the stored target level, so it stays the one the player was
        // offered.
        const int64_t price = c.gold ? cost.gold : cost.count;
        const int64_t held = c.gold ? host.roster.state.get_int("funds")
                                    : material_count(host.roster.state, "crystal", cost.material);
        if (Label* q = c.quantity.get()) q->set_text("× " + compact_count(price));
        if (Label* h = c.held.get()) {
            h->set_text("持有 " + NumberFormatter::compact(held));
            // The Part's red and green, the green darkened just enough to read on the paper.
            h->add_theme_color_override(
                "font_color", held < price ? Color::from_html("#a43526")
                                           : ui::readable_on(Color::from_html("#55725b"),
                                                             Color::from_html("#f3e6c8")));
        }
    }
    std::string reason = cave_start_reason(host.roster.state, upgrade_index_, facility_now(host));
    const int level = static_cast<int>(host.roster.state.get_dict("sect_facilities")
                                           .get_array("caves")
                                           .get_dict(upgrade_index_)
                                           .get_int("level"));
    // A changed level outranks the other reasons, because the offer itself is outdated. A popup
    // opened at level 3 targets 4; once the cave is at 4, 4 + 1 no longer equals 4 and confirming
    // is blocked.
    if (level + 1 != upgrade_target_) reason = "洞天等级已变化，请重新打开";
    if (Label* r = upgrade_reason_.get()) r->set_text(reason);
    // An empty reason is the sole condition for the button to be enabled, so text and button
    // cannot disagree.
    if (BaseButton* ok = upgrade_confirm_.get()) {
        ok->set_disabled(!reason.empty());
        ok->modulate.a = reason.empty() ? 1.0f : 0.5f;
    }
}

// Refreshes first, so that the disabled flag tested next reflects the state at this press and not
// at the last clock.
void CaveWorldDialog::confirm_upgrade() {
    refresh_upgrade();
    BaseButton* ok = upgrade_confirm_.get();
    if (!ok || ok->is_disabled()) return;
    const int index = upgrade_index_, target = upgrade_target_;
    perform([this, index, target] {
        Host& h = game().host();
        const int level = static_cast<int>(h.roster.state.get_dict("sect_facilities")
                                               .get_array("caves")
                                               .get_dict(index)
                                               .get_int("level"));
        // Checked once more inside the action, so that the start applies to the very level the
        // player agreed to.
        if (level + 1 != target) return std::string("洞天等级已变化");
        return start_cave(h.roster.state, index, facility_now(h));
    });
    // Success is read from the job list and not from the returned text: a job for the cave closes
    // the popup, while a refusal keeps it open with its reason refreshed.
    if (job_end(index) > 0) {
        if (ui::SecondaryPopup* p = upgrade_popup()) game().dialogs().close_dialog_node(p);
    } else {
        refresh_upgrade();
    }
}

}  // namespace veltmar::facilities
