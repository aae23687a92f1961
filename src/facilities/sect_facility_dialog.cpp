/*
 * Draws the sect facility pages in one dialog and routes callers to the dialog that suits a page.
 * SectFacilityDialog keeps a fixed frame and rebuilds the scroll body from roster state on each
 * render(), so widgets hold no game data of their own. Button handlers either change a selection
 * field and render again, or pass a rule call to perform(), which shows the result and redraws.
 * Once a second clock() rewrites the countdown labels and redraws the page if the facility
 * fingerprint has changed. The dialog takes a pause level when opened and gives it back on leaving
 * the tree.
 */
#include "facilities/sect_facility_dialog.h"
#include "facilities/facility_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "engine/containers.h"
#include "facilities/facility_module.h"
#include "facilities/facility_screen_rules.h"
#include "facilities/sect_facility_catalog.h"
#include "facilities/sect_facility_rules.h"
#include "items/fangshi_catalog.h"
#include "people/equipment_name_catalog.h"
#include "registry/item_detail_service.h"
#include "registry/task_shortcut_service.h"
#include "sect/roster_rules.h"
#include "shell/game_host.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/item_icon_atlas.h"
#include "ui/node_util.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::facilities {

namespace {

std::string one_decimal(double v) {
    return fmt("%.1f", v);
}

// The facility icon of a category and tier: cut from its sheet, or none.
TextureRef facility_icon_texture(const std::string& category, int tier) {
    return ui::FacilityIconAtlas::texture(category, tier);
}

}  // namespace

// Falls back to the category text when the catalogue has no definition or the definition has no
// name.
std::string material_name(const std::string& category, int tier) {
    return material(category, tier).get_string("name", category);
}

// Does nothing when no shortcut service is registered, so callers need not check first.
void refresh_task_shortcut(shell::GameHost& game) {
    if (auto* tasks = game.host().features.service<registry::TaskShortcutService>())
        tasks->refresh_main_task_shortcut();
}

void redraw_open_treasury(shell::GameHost& game) {
    if (auto* treasury = game.host().features.service<registry::ItemDetailService>())
        treasury->refresh_treasury();
}

// ---------------------------------------------------------------- drawing helpers

constexpr int MIN_LABEL_SIZE = 21;

// The rim is always pale, so this suits dark ink on the paper pages; label_at() chooses its rim by
// the brightness of the ink instead.
void paper_rim(Label* l) {
    l->add_theme_color_override("font_outline_color", Color::from_html("#fbf1d6"));
    l->add_theme_constant_override("outline_size", 2);
}

Label* label_at(Control* parent, const std::string& text, Rect2 rect, int font_size,
                const char* colour) {
    // The pavilions draw at about 0.95 of the canvas: below 21 a word reads under 12 px at
    // the default window. Ink gets a rim of the opposite tone, so it holds on grained paper
    // and on the dark art alike.
    auto l = ui::make_label(text, std::max(font_size, MIN_LABEL_SIZE), HAlign::Center);
    l->set_rect(rect);
    l->vertical_alignment = VAlign::Center;
    Color ink = Color::from_html(colour);
    l->add_theme_color_override("font_color", ink);
    // Weighted brightness of the ink decides the rim. The caption colour #fff2ca comes to about
    // 0.95 and gets the dark rim; ink at 0.5 or below gets the pale one.
    bool light = 0.299f * ink.r + 0.587f * ink.g + 0.114f * ink.b > 0.5f;
    l->add_theme_color_override("font_outline_color",
                                Color::from_html(light ? "#27160f" : "#fbf1d6"));
    l->add_theme_constant_override("outline_size", 2);
    l->set_wrap(WrapMode::Word);
    return parent->add_child(std::move(l));
}

void item_icon_at(shell::GameHost& game, Control* owner, const std::string& id, Rect2 rect) {
    if (!owner) return;
    // The old icon goes first, so repeated calls on one owner do not stack icons. It goes even
    // when the new id has no definition, which leaves the owner without an icon.
    if (Node* old = owner->get_node("Icon")) (void)owner->remove_child(old);
    const Dict def = items::item_by_id(id);
    auto* s = game.host().features.service<registry::ItemDetailService>();
    if (!def.empty() && s) s->fill_item_icon(owner, def, rect);
}

TextureRect* picture(Control* parent, const std::string& path, Rect2 rect) {
    auto t = std::make_unique<TextureRect>();
    t->set_rect(rect);
    t->ignore_texture_size = true;
    t->stretch_mode = StretchMode::KeepAspectCentered;
    t->mouse_filter = MouseFilter::Ignore;
    // A picture that fails to load still leaves its node in place, so the returned pointer can be
    // used either way.
    if (TextureRef tex = ui::load_ui_image(path)) t->set_texture(tex);
    return parent->add_child(std::move(t));
}

void paper_panel(Control* parent, Rect2 rect, const char* fill, const char* border,
                 int border_width) {
    auto p = std::make_unique<Panel>();
    p->set_rect(rect);
    p->mouse_filter = MouseFilter::Ignore;
    p->add_theme_stylebox_override(
        "panel",
        ui::make_style(Color::from_html(fill), Color::from_html(border), border_width, 12));
    parent->add_child(std::move(p));
}

// The path has three outcomes. A loaded image is used for all four button states, a path that
// fails to load gets a green panel in its place, and an empty path draws no art, leaving a
// clickable area with an optional caption.
TextureButton* art_button(Control* parent, const std::string& caption, const std::string& path,
                          Rect2 rect, std::function<void()> action) {
    auto b = std::make_unique<TextureButton>();
    b->set_rect(rect);
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::KeepAspectCentered;
    b->focus_mode = FocusMode::None;
    TextureRef tex = path.empty() ? TextureRef() : ui::load_ui_image(path);
    if (tex) {
        b->texture_normal = tex;
        b->texture_pressed = tex;
        b->texture_hover = tex;
        b->texture_disabled = tex;
    }
    TextureButton* raw = parent->add_child(std::move(b));
    // The panel ignores the mouse, so presses still reach the button under it. It is added before
    // the caption so that the text lies on top.
    if (!tex && !path.empty()) paper_panel(raw, Rect2({0, 0}, rect.size), "#5b7f63", "#2c3f2f", 3);
    if (!caption.empty()) {
        Label* l = label_at(raw, caption, Rect2({0, 0}, rect.size), 28, "#fff2ca");
        l->set_name("Caption");
    }
    if (action) raw->pressed.connect([action] { action(); });
    return raw;
}

// ---------------------------------------------------------------- the entry

void open_sect_facility(shell::GameHost& game, const std::string& page, int initial_tier) {
    Host& host = game.host();
    // These three pages have dialogs of their own and only record the view here. Any other page
    // name opens the generic dialog, and initial_tier matters to alchemy alone.
    if (page == "caves" || page == "refine" || page == "alchemy") {
        // The view metric and its save; a failed save there is told by the host's save tip.
        record_sect_facility_view(host, page);
    } else {
        // The roster is synced and the facilities ticked before the dialog exists, so its first
        // render already shows the state after the tick.
        sync_facility_roster(host);
        facility_checkpoint(host);
        facility_tick(host);
    }
    if (page == "caves")
        CaveWorldDialog::launch(game);
    else if (page == "refine")
        RefinementDialog::launch(game);
    else if (page == "alchemy")
        AlchemyDialog::launch(game, initial_tier);
    else
        SectFacilityDialog::open(game, page);
}

// ---------------------------------------------------------------- the base

SectFacilityDialog::SectFacilityDialog(shell::GameHost& game)
    : Control(SECT_FACILITY_DIALOG), game_(&game) {
    // on_exit_tree() may run while the game itself is being torn down, so it goes through this
    // weak reference and not through game_.
    game_ref_ = game.weak_ref<Control>();
    set_process(true);
    // The dialog opens under a pause that it starts itself; without this mode its countdowns would
    // stop with the rest of the game.
    set_process_mode(ProcessMode::Always);
}

// Returns null when there is no root layer to attach to. Otherwise the root owns the new dialog,
// and the returned pointer is only borrowed.
SectFacilityDialog* SectFacilityDialog::open(shell::GameHost& game, const std::string& page) {
    ui::DialogStack& stack = game.dialogs();
    Control* root = stack.root_layer();
    if (!root) return nullptr;
    // The node name keeps this dialog single: one that is still open is taken out before the new
    // one starts its pause, so the two levels do not overlap.
    if (Node* old = root->get_node(SECT_FACILITY_DIALOG)) {
        // Leaving the tree releases its own level.
        ui::detach_and_free_deferred(old);
    }
    auto dialog = std::make_unique<SectFacilityDialog>(game);
    // Page and theme must be set before add_child(), because entering the tree runs build() and
    // that renders the page at once.
    dialog->page = page;
    dialog->theme = game.game_theme();
    // The pause comes before the layer lookup, since the z index is asked for the current pause
    // level.
    stack.begin_dialog_pause();
    dialog->set_z_index(stack.dialog_layer_for_current_pause());
    dialog->set_rect(Rect2(41, 105, 668, 1110));
    SectFacilityDialog* raw = root->add_child(std::move(dialog));
    ui::prepare_buttons_in_tree(raw);
    return raw;
}

void SectFacilityDialog::on_enter_tree() {
    Control::on_enter_tree();
    // Entering the tree a second time must not add a second frame and close button.
    if (built_) return;
    built_ = true;
    build();
}

void SectFacilityDialog::on_exit_tree() {
    Control::on_exit_tree();
    // The host's close marks the level released; otherwise it goes with the dialog.
    auto* g = static_cast<shell::GameHost*>(game_ref_.get());
    // Leaves early when the game is gone, when it is leaving the tree itself, or when this level
    // is already marked released. Without the last check one dialog could give back two levels.
    if (!g || !g->is_inside_tree() || ui::meta_flag(this, "dialog_pause_released")) return;
    g->dialogs().release_own_pause(this);
}

void SectFacilityDialog::on_process(double delta) {
    clock_elapsed_ += delta;
    if (clock_elapsed_ < 1.0) return;
    // Any surplus over one second is dropped. That causes no drift in the countdowns, because they
    // are worked out from absolute end times.
    clock_elapsed_ = 0.0;
    clock();
}

void SectFacilityDialog::build() {
    auto blocker = std::make_unique<Control>("ModalInputBlocker");
    // The dialog sits at (41, 105), so the negative offset brings the blocker back to the canvas
    // origin. It catches clicks beside the paper that would otherwise reach what lies below, and
    // it is added first so that the dialog's own controls stay above it.
    blocker->set_rect(Rect2(-41, -105, 750, 1334));
    blocker->mouse_filter = MouseFilter::Stop;
    add_child(std::move(blocker));
    paper_panel(this, Rect2(0, 0, 668, 1110), "#f6eedb", "#2f5d43", 3);
    auto close = ui::make_button("关闭", {110, 48});
    close->set_name("CloseButton");
    close->set_rect(Rect2(536, 14, 110, 48));
    // The handler holds a weak reference, so a press that arrives after the dialog is gone does
    // nothing. Detaching also triggers on_exit_tree(), which handles the pause level.
    WeakRef<Control> self = weak_ref<Control>();
    close->pressed.connect([self] {
        if (Control* s = self.get()) ui::detach_and_free_deferred(s);
    });
    add_child(std::move(close));
    auto status = ui::make_label("", MIN_LABEL_SIZE, HAlign::Left);
    paper_rim(status.get());
    status->set_name("Status");
    status->set_rect(Rect2(22, 65, 624, 62));
    status->set_wrap(WrapMode::Word);
    status->add_theme_color_override("font_color", Color::from_html("#7a4b1c"));
    // The label belongs to the tree; the dialog keeps only a weak reference and set_status()
    // checks it before use.
    status_label_ = add_child(std::move(status))->weak_ref<Label>();
    auto scroll = std::make_unique<ScrollContainer>();
    scroll->set_name("Scroll");
    scroll->set_rect(Rect2(22, 135, 624, 945));
    // Sideways scrolling is off, so long text has to wrap within the 624 wide body.
    scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    auto body = std::make_unique<VBoxContainer>();
    body->set_name("Body");
    body->add_theme_constant_override("separation", 12);
    body->size_flags_horizontal = SIZE_EXPAND_FILL;
    body->set_custom_minimum_size({624, 0});
    body_ = scroll->add_child(std::move(body))->weak_ref<VBoxContainer>();
    add_child(std::move(scroll));
    render();
}

void SectFacilityDialog::set_status(const std::string& text) {
    status_ = text;
    if (Label* l = status_label_.get()) l->set_text(text);
}

void SectFacilityDialog::tick_countdowns() {
    const int64_t now = facility_now(game().host());
    // Only label text changes here, without rebuilding the page. The time left is taken from the
    // stored end on each pass, and a label that has already been freed is skipped.
    for (const Countdown& c : timers)
        if (Label* l = c.label.get()) l->set_text(c.title + "  " + duration_text(c.end - now));
}

void SectFacilityDialog::clock() {
    tick_countdowns();
    // Catches changes made outside this dialog, such as a job that finished. When nothing changed
    // the page stays as it is, so a redraw does not disturb the player every second.
    if (facility_fingerprint(game().host().roster.state) != refresh_hash) render();
}

// Clears the status because it belongs to an action on the page being left. Selections such as the
// cave, person and pill tier are fields and carry over to the next page.
void SectFacilityDialog::navigate(const std::string& next) {
    page = next;
    set_status("");
    render();
}

// The action returns a text and changes the state; perform_facility_action() runs it and reports
// whether it was rolled back. The status is shown in either case, and the page is always drawn
// again, because costs, counts and button states may have changed.
void SectFacilityDialog::perform(const std::function<std::string()>& action) {
    TransactionResult r = perform_facility_action(game().host(), action);
    set_status(perform_status(r));
    if (!r.rolled_back) {
        // rfind with position 0 is a prefix test: only reasons that begin with these characters
        // also appear as a tip.
        if (r.reason.rfind("宝库", 0) == 0) game().show_small_tip(r.reason);
        game().refresh_resource_hud();
    }
    render();
}

// Rebuilds the body from nothing. Each child is detached at once, so the count falls and the loop
// ends, although the memory is freed later. Pointers to body widgets must therefore not be kept
// across a render.
void SectFacilityDialog::render() {
    VBoxContainer* body = body_.get();
    if (!body) return;
    // Freed at the end of the frame: a press handler may still be on the stack.
    while (body->get_child_count() > 0) ui::detach_and_free_deferred(body->get_child(-1));
    // The old entries point at labels that have just been detached. Without this the list would
    // grow with each redraw.
    timers.clear();
    Host& host = game().host();
    sync_facility_roster(host);
    // Taken after the roster sync, so that changes made by the sync itself do not look like news
    // to the next clock() and cause another redraw.
    refresh_hash = facility_fingerprint(host.roster.state);
    // The title lies outside the body and survives redraws, so it is created on the first render
    // and only gets new text afterwards.
    Label* title = dynamic_cast<Label*>(get_node("FacilityTitle"));
    if (!title) {
        auto t = ui::make_label("", 32, HAlign::Left);
        t->set_name("FacilityTitle");
        t->set_rect(Rect2(22, 14, 400, 48));
        t->add_theme_color_override("font_color", Color::from_html("#1f4d33"));
        t->add_theme_font_override("font", ui::heavy_font());
        paper_rim(t.get());
        title = add_child(std::move(t));
    }
    title->set_text(generic_page_title(page));
    // A page name without a branch here leaves the body empty under its title.
    if (page == "caves")
        draw_caves();
    else if (page == "residents")
        draw_residents();
    else if (page == "auto")
        draw_auto();
    else if (page == "refine")
        draw_refine();
    else if (page == "alchemy")
        draw_alchemy();
    else if (page == "recipe")
        draw_recipe();
    else if (page == "pills")
        draw_pills();
}

// ---------------------------------------------------------------- widget makers

Label* SectFacilityDialog::text(const std::string& value, Control* parent, int font_size) {
    // A null parent means the page body, here and in the other widget makers. They return null
    // only when the body is gone too.
    if (!parent) parent = body_.get();
    if (!parent) return nullptr;
    // Sizes below the minimum are raised: the calls that ask for 18, 19 or 20 all draw at 21.
    auto l = ui::make_label(value, std::max(font_size, MIN_LABEL_SIZE), HAlign::Left);
    paper_rim(l.get());
    l->set_wrap(WrapMode::Word);
    l->size_flags_horizontal = SIZE_EXPAND_FILL;
    // The small minimum width lets a wrapping label shrink beside other widgets in a row.
    l->set_custom_minimum_size({100, 0});
    return parent->add_child(std::move(l));
}

Button* SectFacilityDialog::button(const std::string& caption, std::function<void()> action,
                                   Control* parent, bool disabled) {
    if (!parent) parent = body_.get();
    if (!parent) return nullptr;
    auto b = ui::make_button(caption, {100, 50});
    b->size_flags_horizontal = SIZE_EXPAND_FILL;
    // Captions can carry names or whole refusal reasons, so a long one is cut off instead of
    // widening the button.
    b->ellipsis = true;
    b->set_disabled(disabled);
    if (action) b->pressed.connect([action] { action(); });
    return parent->add_child(std::move(b));
}

HBoxContainer* SectFacilityDialog::row(Control* parent) {
    if (!parent) parent = body_.get();
    if (!parent) return nullptr;
    auto r = std::make_unique<HBoxContainer>();
    r->add_theme_constant_override("separation", 8);
    r->size_flags_horizontal = SIZE_EXPAND_FILL;
    return parent->add_child(std::move(r));
}

GridContainer* SectFacilityDialog::grid(int columns, Control* parent) {
    if (!parent) parent = body_.get();
    if (!parent) return nullptr;
    auto g = std::make_unique<GridContainer>();
    g->set_columns(columns);
    g->add_theme_constant_override("h_separation", 8);
    g->add_theme_constant_override("v_separation", 8);
    g->size_flags_horizontal = SIZE_EXPAND_FILL;
    return parent->add_child(std::move(g));
}

OptionPicker* SectFacilityDialog::select(const std::vector<std::string>& items, int chosen,
                                         std::function<void(int)> action, Control* parent) {
    if (!parent) parent = body_.get();
    if (!parent) return nullptr;
    auto p = std::make_unique<OptionPicker>();
    for (const std::string& item : items) p->add_item(item);
    // The first choice is set before the handler is connected, so building the picker cannot call
    // the action. Several actions render again, and that would start a redraw in the middle of a
    // redraw.
    p->select(chosen);
    p->set_custom_minimum_size({100, 50});
    p->size_flags_horizontal = SIZE_EXPAND_FILL;
    p->add_theme_font_override("font", ui::ui_font());
    p->add_theme_font_size_override("font_size", 20);
    if (action) p->item_selected.connect([action](int i) { action(i); });
    return parent->add_child(std::move(p));
}

Control* SectFacilityDialog::material_icon(const std::string& category, int tier, Control* parent) {
    if (!parent) parent = body_.get();
    if (!parent) return nullptr;
    auto icon = std::make_unique<TextureRect>();
    icon->set_name(fmt("FacilityIcon_%s_%d", category.c_str(), tier));
    icon->set_custom_minimum_size({66, 66});
    icon->set_size({66, 66});
    icon->ignore_texture_size = true;
    icon->stretch_mode = StretchMode::KeepAspectCentered;
    icon->mouse_filter = MouseFilter::Ignore;
    if (TextureRef t = facility_icon_texture(category, tier)) icon->set_texture(t);
    TextureRect* raw = parent->add_child(std::move(icon));
    // A pill gets its picture alone; other categories also get a badge made from their material
    // definition.
    if (category != "pill") ui::ItemBadgeAtlas::add_to(raw, material(category, tier), {66, 66});
    return raw;
}

// ---------------------------------------------------------------- the pages

void SectFacilityDialog::draw_caves() {
    Host& host = game().host();
    const int64_t now = facility_now(host);
    Dict f = ensure(host.roster.state, now);
    // The index is a field that outlives redraws, so it is brought into range before it is used on
    // the arrays.
    cave_index = std::clamp(cave_index, 0, CAVE_COUNT - 1);
    Dict cave = f.get_array("caves").get_dict(cave_index);
    const int level = static_cast<int>(cave.get_int("level"));
    const Array residents = cave.get_array("residents");
    // The residents array can hold empty places, so its length is not the number of people. The
    // limit shown beside the count is the cave level, since each level opens one seat.
    int occupied = 0;
    for (const Value& r : residents)
        if (r.is_string() && !r.str().empty()) ++occupied;
    text(fmt("%s · %d级\u3000流速 ×%s\u3000入驻 %d/%d", CAVES[cave_index], level,
             one_decimal(cave_multiplier(cave_index, level)).c_str(), occupied, level));
    const int64_t realm = f.get_int("highest_realm", 1);
    GridContainer* tabs = grid(4);
    for (int i = 0; i < CAVE_COUNT; ++i) {
        std::string caption = std::string(i == cave_index ? "● " : "") + CAVES[i];
        // Caves count from 0 and realms from 1, so realm 3 unlocks indexes 0, 1 and 2. The tab
        // stays clickable, so a locked cave can still be viewed.
        if (i >= realm) caption += "\n未解锁";
        Button* b = button(
            caption,
            [this, i] {
                cave_index = i;
                // Goes back to the first seat page, because the switch button is drawn only above
                // level 6; coming from the second page, a lower cave would offer no way back.
                seat_page = 0;
                render();
            },
            tabs);
        b->set_custom_minimum_size({140, 70});
    }
    text(fmt("境界达到%s即可开辟；开辟后可升至八级。", REALMS[cave_index]), nullptr, 18);
    GridContainer* seats = grid(3);
    for (int p = 0; p < 6; ++p) {
        // Six seats fit on a page: page 0 shows seats 0 to 5, page 1 shows 6 and 7 and skips the
        // remaining four places.
        const int seat = seat_page * 6 + p;
        if (seat >= 8) continue;
        std::string who;
        const std::string id = residents.get_string(seat);
        if (!id.empty()) {
            // An id that is no longer in the roster still counts as an occupied seat and is shown
            // with the general word for a disciple.
            Dict person = find_person(sect::get_roster(host.roster), id);
            who = person.empty() ? "弟子" : person.get_string("name", "弟子");
        } else {
            // Seats count from 0, so a cave at level 3 has seats 0 to 2 open and the rest closed.
            who = seat < level ? "+ 空位" : "未开放";
        }
        Button* b = button(
            fmt("[弟子 %d]\n%s", seat + 1, who.c_str()), [this] { navigate("residents"); }, seats);
        b->set_custom_minimum_size({190, 95});
    }
    // Seats 7 and 8 open at levels 7 and 8, so below that the second page would hold nothing
    // usable.
    if (level > 6)
        button(fmt("切换席位页 %d/2", seat_page + 1), [this] {
            seat_page = 1 - seat_page;
            render();
        });
    Dict job;
    for (const Value& v : f.get_array("jobs"))
        if (v.as_dict().get_int("cave", -1) == cave_index) {
            job = v.as_dict();
            break;
        }
    if (!job.empty()) {
        std::string title = fmt("%s至%d级，剩余", level == 0 ? "开辟中" : "升级中",
                                static_cast<int>(job.get_int("target")));
        Label* l = text(title + duration_text(job.get_int("end") - now));
        l->set_name("CaveCountdown");
        // The title is stored without the time, so tick_countdowns() can put the two together
        // again. A running job also replaces the cost lines and the start button below.
        timers.push_back({l->weak_ref<Label>(), title, job.get_int("end")});
    } else if (level < CAVE_MAX_LEVEL) {
        // An unopened cave has level 0, so target 1 means opening it and any higher target an
        // upgrade; the wording below depends on this.
        const int target = level + 1;
        CaveCost cost = cave_cost(cave_index, target);
        text(fmt("%s至%d级：%lld灵石（持有%lld），%s", target == 1 ? "开辟" : "升级", target,
                 static_cast<long long>(cost.gold),
                 static_cast<long long>(host.roster.state.get_int("funds")),
                 duration_text(cost.seconds).c_str()),
             nullptr, 19);
        if (cost.count > 0)
            text(fmt("%s ×%d（持有%lld）", material_name("crystal", cost.material).c_str(),
                     cost.count,
                     static_cast<long long>(
                         material_count(host.roster.state, "crystal", cost.material))),
                 nullptr, 19);
        // An empty reason means the work can start. Otherwise the same text becomes the caption
        // and disables the button, so the player sees why.
        const std::string reason = cave_start_reason(host.roster.state, cave_index, now);
        // Copied so that the press starts work on the cave whose price was shown, whatever the
        // field holds by then.
        const int index = cave_index;
        Button* b = button(
            reason.empty() ? (target == 1 ? "开辟洞天" : "升级洞天") : reason,
            [this, index] {
                perform([this, index] {
                    return start_cave(game().host().roster.state, index,
                                      facility_now(game().host()));
                });
            },
            nullptr, !reason.empty());
        b->set_name("CaveUpgradeButton");
    }
    HBoxContainer* links = row();
    button(
        "安排弟子", [this] { navigate("residents"); }, links);
    button(
        "一键安排预览", [this] { navigate("auto"); }, links);
    if (!f.get_array("pending_materials").empty())
        button("领取此前退回的界晶", [this] {
            perform([this] {
                return claim_pending(game().host().roster.state, facility_now(game().host()));
            });
        });
    text("仅在线常态修行享受洞天倍率；开辟、升级离线继续。", nullptr, 18);
}

void SectFacilityDialog::draw_residents() {
    Host& host = game().host();
    button("返回洞天", [this] { navigate("caves"); });
    text(std::string(CAVES[std::clamp(cave_index, 0, 7)]) + "：点击角色入驻，再次点击移出");
    Dict f = ensure(host.roster.state, facility_now(host));
    const Array residents = f.get_array("caves").get_dict(cave_index).get_array("residents");
    for (const Dict& p : active_people(sect::get_roster(host.roster))) {
        const std::string id = registry_text(p);
        // Membership is tested in the selected cave only; someone seated in another cave has no
        // mark here but still shows their current multiplier.
        const bool seated = residents.has(Value(id));
        std::string caption = std::string(seated ? "[已入驻] " : "") + p.get_string("name") +
                              "\u3000当前×" + one_decimal(multiplier(host.roster.state, p));
        button(caption, [this, id] {
            perform([this, id] {
                // The host and its state are fetched again on the press, not kept from the time of
                // drawing, so the rule works on current data.
                Host& h = game().host();
                return assign(h.roster.state, sect::get_roster(h.roster), h.month_timer, cave_index,
                              id, facility_now(h));
            });
        });
    }
}

void SectFacilityDialog::draw_auto() {
    Host& host = game().host();
    button("返回洞天", [this] { navigate("caves"); });
    const int64_t now = facility_now(host);
    // The plan is worked out at drawing time and copied into the button, so confirming applies
    // exactly the rows the player has read.
    std::vector<CavePlanRow> plan =
        auto_plan(host.roster.state, sect::get_roster(host.roster), &host.people_host, now);
    text("按修行基数优先安排高倍率席位，确认后替换全部入驻安排。");
    std::vector<std::string> planned;
    for (const CavePlanRow& r : plan) {
        planned.push_back(r.id);
        text(fmt("%s → %s\u3000×%s → ×%s", r.name.c_str(), CAVES[std::clamp(r.cave, 0, 7)],
                 one_decimal(r.before).c_str(), one_decimal(r.after).c_str()),
             nullptr, 18);
    }
    for (const Dict& p : active_people(sect::get_roster(host.roster))) {
        // Confirming replaces all seating, so whoever has a bonus now but no row in the plan loses
        // it. They are listed here; people at 1.0 lose nothing and are left out.
        if (multiplier(host.roster.state, p) <= 1.0) continue;
        if (std::find(planned.begin(), planned.end(), registry_text(p)) != planned.end()) continue;
        text(p.get_string("name") + " → 移出洞天，恢复×1.0", nullptr, 18);
    }
    button(
        "确认一键安排",
        [this, plan] {
            perform([this, plan] {
                Host& h = game().host();
                return apply_plan(h.roster.state, sect::get_roster(h.roster), h.month_timer, plan,
                                  &h.people_host, facility_now(h));
            });
        },
        nullptr, plan.empty());
}

// Draws the picker and returns the chosen person, or an empty Dict with nothing drawn when nobody
// is active. Callers must stop on an empty result.
Dict SectFacilityDialog::person_selector() {
    Host& host = game().host();
    std::vector<Dict> people = active_people(sect::get_roster(host.roster));
    if (people.empty()) return Dict();
    int chosen = 0;
    std::vector<std::string> names;
    for (size_t i = 0; i < people.size(); ++i) {
        names.push_back(people[i].get_string("name", "弟子"));
        if (registry_text(people[i]) == person_id) chosen = static_cast<int>(i);
    }
    // If the remembered person is no longer active, chosen is still 0 and the first person takes
    // over. Writing the id back keeps later presses on the person shown.
    person_id = registry_text(people[chosen]);
    // The handler gets its own list of ids in the order drawn, so a picked position maps to the
    // right person even if the roster has changed since.
    std::vector<std::string> ids;
    for (const Dict& p : people) ids.push_back(registry_text(p));
    select(names, chosen, [this, ids](int i) {
        if (i < 0 || i >= static_cast<int>(ids.size())) return;
        person_id = ids[i];
        render();
    });
    return people[chosen];
}

void SectFacilityDialog::draw_refine() {
    Host& host = game().host();
    Dict f = ensure(host.roster.state, facility_now(host));
    const int smith = std::clamp(static_cast<int>(f.get_int("smith", 1)), 1, 8);
    text(fmt("[锻台] %s", SMITHS[smith - 1]));
    Dict person = person_selector();
    if (person.empty()) return;
    GridContainer* kinds = grid(4);
    for (int k = 0; k < 8; ++k) {
        std::string kind = KINDS[k];
        button(
            fmt("[%s]\n%d星", SLOT_NAMES[k], stars(person, kind)),
            [this, kind] {
                equipment_kind = kind;
                render();
            },
            kinds)
            ->set_custom_minimum_size({140, 70});
    }
    Dict item = equipment(person, equipment_kind);
    if (item.empty()) {
        text("该部位尚无装备");
        return;
    }
    const int star = stars(person, equipment_kind);
    // An unknown kind gives -1, which would index before the tables; it falls back to slot 0.
    const int index = std::max(0, refine_kind_index(equipment_kind));
    const std::string stat = people::combat_stat_label(SLOT_STATS[index]);
    auto value = [&](int s) {
        return people::combat_value_text(SLOT_STATS[index], refine_value(equipment_kind, s));
    };
    text(item.get_string("name", "装备") + (star > 0 ? fmt(" · 淬灵%d星", star) : ""));
    text(item.get_string("desc"), nullptr, 19);
    if (star > 0) text(fmt("[淬灵%d星]%s +%s", star, stat.c_str(), value(star).c_str()));
    // Each smith level and each realm allows five stars, and the lower of the two counts: smith 3
    // with realm 2 gives 10. Smith is clamped to 8, so the cap cannot exceed 40.
    const int cap =
        5 * static_cast<int>(std::min<int64_t>(smith, person.get_int("facility_highest_realm", 1)));
    text(fmt("当前上限 %d星（锻台与角色历史境界共同决定）", cap), nullptr, 18);
    if (star >= cap) return;
    // Cost and sand belong to the star being attempted, not the present one. At 10 stars the
    // target is 11, which already needs tier 2 sand.
    const int tier = sand_tier(star + 1);
    material_icon("sand", tier);
    text(fmt("%d星 → %d星\u3000%s +%s → +%s", star, star + 1, stat.c_str(), value(star).c_str(),
             value(star + 1).c_str()));
    const int64_t held = material_count(host.roster.state, "sand", tier);
    text(fmt("灵石 %lld\u3000%s ×1（持有%lld）", static_cast<long long>(refine_gold(star + 1)),
             material_name("sand", tier).c_str(), static_cast<long long>(held)));
    // Sand is tested first, so the button names the missing sand when both run short.
    const bool no_sand = held < 1;
    const bool no_gold = host.roster.state.get_int("funds") < refine_gold(star + 1);
    button(
        no_sand   ? "灵砂不足"
        : no_gold ? "灵石不足"
                  : "淬灵1星",
        [this] {
            perform([this] {
                Host& h = game().host();
                // Person and kind are read when pressed; they match the page because every change
                // to them renders again.
                return refine(h.roster.state, sect::get_roster(h.roster), person_id, equipment_kind,
                              h.rng, facility_now(h));
            });
        },
        nullptr, no_sand || no_gold);
}

void SectFacilityDialog::grade_selector() {
    std::vector<std::string> items;
    for (int i = 0; i < 8; ++i) items.push_back(fmt("%d品 · %s", i + 1, REALMS[i]));
    // The picker counts from 0 and tiers from 1, so entry 2 stands for tier 3. The field is shared
    // by the alchemy, recipe and pill pages.
    select(items, pill_tier - 1, [this](int i) {
        pill_tier = std::clamp(i + 1, 1, 8);
        render();
    });
}

void SectFacilityDialog::quantity_selector() {
    // The brewing rule takes one pill per order, so the box offers exactly that.
    HBoxContainer* r = row();
    text("数量", r);
    auto spin = std::make_unique<SpinBox>();
    spin->set_name("QuantityBox");
    spin->set_range(1, 1, 1);
    spin->set_value_no_signal(1);
    spin->editable = false;
    spin->set_custom_minimum_size({160, 50});
    spin->add_theme_font_override("font", ui::ui_font());
    // Reset whenever the recipe page is drawn, because queue_pills() is given this field and not
    // the value of the box.
    amount = 1;
    r->add_child(std::move(spin));
}

void SectFacilityDialog::draw_alchemy() {
    Host& host = game().host();
    Dict f = ensure(host.roster.state, facility_now(host));
    const int furnace = std::clamp(static_cast<int>(f.get_int("furnace", 1)), 1, 8);
    text(std::string("[丹炉] ") + FURNACES[furnace - 1], row());
    grade_selector();
    GridContainer* boxes = grid(2);
    boxes->add_theme_constant_override("h_separation", 12);
    for (int kind = 0; kind < PILL_KIND_COUNT; ++kind) {
        PillRecipe r = pill(kind, pill_tier);
        auto box = std::make_unique<VBoxContainer>();
        box->set_custom_minimum_size({295, 0});
        VBoxContainer* b = boxes->add_child(std::move(box));
        material_icon("pill", pill_tier, b);
        text("[丹] " + r.name, b);
        text(fmt("%s +%lld", STAT_LABELS[kind], static_cast<long long>(r.effect)), b, 18);
        button(
            "炼制",
            [this, kind] {
                // The kind must be set before navigate(), which draws the recipe page from it
                // immediately.
                pill_kind = kind;
                navigate("recipe");
            },
            b);
    }
    text("炉位状态（离线继续炼丹）");
    const Array brews = f.get_array("brews");
    const int64_t now = facility_now(host);
    for (int s = 0; s < legacy_positions(furnace); ++s) {
        // An empty entry means that this position is idle.
        Dict b = brews.get_dict(s);
        if (b.empty()) {
            text(fmt("炉位%d：空闲", s + 1), nullptr, 18);
            continue;
        }
        PillRecipe r = pill(static_cast<int>(b.get_int("kind")),
                            std::clamp(static_cast<int>(b.get_int("tier", 1)), 1, 8));
        std::string title = fmt("炉位%d：%s，待炼%lld", s + 1, r.name.c_str(),
                                static_cast<long long>(b.get_int("remaining")));
        // An end of 0 or less means that no pill is being timed, so the line gets the waiting note
        // and no countdown.
        if (b.get_int("end") <= 0) {
            text(title + "（缺材料或灵石）", nullptr, 18);
        } else {
            title += "\u3000";
            Label* l = text(title + duration_text(b.get_int("end") - now), nullptr, 18);
            timers.push_back({l->weak_ref<Label>(), title, b.get_int("end")});
        }
        // The position is captured by value, so each button cancels the queue of its own line.
        button("取消待炼队列（本枚继续）", [this, s] {
            perform([this, s] {
                return cancel_pills(game().host().roster.state, s, facility_now(game().host()));
            });
        });
    }
    button("丹药库存 / 服用", [this] { navigate("pills"); });
}

void SectFacilityDialog::draw_recipe() {
    Host& host = game().host();
    button("返回炼丹", [this] { navigate("alchemy"); });
    PillRecipe r = pill(pill_kind, pill_tier);
    HBoxContainer* icons = row();
    material_icon("pill", pill_tier, icons);
    material_icon("herb", pill_tier, icons);
    text(fmt("%s · %d品", r.name.c_str(), pill_tier));
    text(fmt("每枚：%s ×%d（持有%lld）\n灵石%lld，现实时间%s\n固定成功；每次炼制一枚，开炼时扣费。",
             material_name("herb", pill_tier).c_str(), r.herbs,
             static_cast<long long>(material_count(host.roster.state, "herb", pill_tier)),
             static_cast<long long>(r.gold), duration_text(r.seconds).c_str()));
    quantity_selector();
    Dict f = ensure(host.roster.state, facility_now(host));
    const int positions = std::max(1, legacy_positions(f.get_int("furnace", 1)));
    // The selection may come from an earlier visit, so it is fitted to the positions there are
    // now. There is always at least one, which keeps the range valid.
    selected_furnace = std::clamp(selected_furnace, 0, positions - 1);
    std::vector<std::string> names;
    for (int i = 0; i < positions; ++i) names.push_back(fmt("炉位%d", i + 1));
    // Picking a position does not redraw, since nothing else on the page depends on it; the order
    // button reads the field when pressed.
    select(names, selected_furnace, [this](int i) { selected_furnace = i; });
    button("安排炼制", [this] {
        perform([this] {
            Host& h = game().host();
            return queue_pills(h.roster.state, selected_furnace, pill_kind, pill_tier, amount,
                               facility_now(h));
        });
    });
}

void SectFacilityDialog::draw_pills() {
    Host& host = game().host();
    button("返回炼丹", [this] { navigate("alchemy"); });
    Dict person = person_selector();
    if (person.empty()) return;
    grade_selector();
    // Counts are stored under the recipe key, kind and tier joined by a colon, such as 3:2. Doses
    // of one tier therefore do not use up the allowance of another.
    const Dict uses = person.get_dict("facility_pill_uses");
    for (int kind = 0; kind < PILL_KIND_COUNT; ++kind) {
        PillRecipe r = pill(kind, pill_tier);
        const int64_t held = pill_count(host.roster.state, kind, pill_tier);
        const int64_t taken = uses.get_int(r.key);
        HBoxContainer* line = row();
        material_icon("pill", pill_tier, line);
        std::string use = kind == 7 ? fmt("已服 %lld，不限次数", static_cast<long long>(taken))
                                    : fmt("已服 %lld/10", static_cast<long long>(taken));
        text(fmt("%s ×%lld\u3000%s\n%s +%lld", r.name.c_str(), static_cast<long long>(held),
                 use.c_str(), STAT_LABELS[kind], static_cast<long long>(r.effect)),
             line, 20);
        // Kind 7 is exempt from the dose limit and needs only stock; the other kinds stop once the
        // limit for that tier is reached.
        const bool disabled = held <= 0 || (kind != 7 && taken >= PILL_DOSE_LIMIT);
        Button* b = button(
            "服用1枚",
            [this, kind] {
                perform([this, kind] {
                    Host& h = game().host();
                    // The rule returns a result with several parts; only its reason goes on to
                    // perform(), which expects a text.
                    return use_pills(h.roster.state, sect::get_roster(h.roster), person_id, kind,
                                     pill_tier, "", false, &h.people_host, facility_now(h))
                        .reason;
                });
            },
            line, disabled);
        // Clears the expand flag that button() sets, so the description beside it gets the free
        // width of the row.
        b->size_flags_horizontal = 0;
        b->set_custom_minimum_size({130, 50});
    }
}

}  // namespace veltmar::facilities
