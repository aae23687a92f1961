/*
 * Builds and drives the relic book page: twenty cards in two groups, a count, and popups for the
 * rules and the active effects. Opening goes through the dialog stack, then setup, which builds
 * the page once; later refreshes only repaint the cards. The player's collection is read from the
 * host's live state each time it is needed, so no copy is kept in the dialog. Textures can be
 * loaded ahead in small steps, and the icons land in a cache that the cards and the help popup
 * share. Popups and callbacks are held by weak references, because the tree owns the nodes and may
 * drop them first.
 */
#include "yunyou/relic_collection_dialog.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/containers.h"
#include "engine/layout.h"
#include "engine/tween.h"
#include "platform/frame_budget.h"
#include "registry/item_detail_service.h"
#include "shell/game_host.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/dialog_template.h"
#include "ui/item_icon_catalog.h"
#include "ui/node_util.h"
#include "ui/popup_effect.h"
#include "ui/popup_template.h"
#include "ui/secondary_popup.h"
#include "ui/settlement_dialog.h"
#include "ui/settlement_reward_rules.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"
#include "xuhai_gear/xuhai_gear_service.h"
#include "yunyou/relic_collection_catalog.h"
#include "yunyou/relic_collection_rules.h"
#include "yunyou/yunyou_widgets.h"

namespace veltmar::yunyou {

namespace {

// Rectangles on the page are in this fixed 750 by 1334 space; the whole control is fitted to the
// real screen afterwards. Cards sit 162 by 180 apart, which leaves 12 between them each way.
constexpr Vector2 PAGE{750, 1334};
constexpr Vector2 CARD{150, 168};
constexpr const char* RELIC_LIGHT = "#fff6dc";
constexpr const char* RELIC_INK = "#2b1d10";
constexpr const char* PAGE_BACKGROUND = "美术素材/UI控件/bg/bg2.jpg";

std::string relic_art(const char* file) {
    return std::string(RELIC_ART) + file + ".png";
}

// The pictures used by build_page and update_cards. step_warmup goes through this list by index,
// so art added to the page should be added here too, or its first load falls on the frame that
// opens the page.
const std::vector<std::string>& page_textures() {
    static const std::vector<std::string> paths = {
        PAGE_BACKGROUND,         relic_art("藏珍录标题"),   relic_art("标题左装饰"),
        relic_art("标题右装饰"), relic_art("藏珍录背景框"), relic_art("红按钮"),
        relic_art("绿按钮"),     relic_art("已收录"),       relic_art("未收录")};
    return paths;
}

// Progress of the loading ahead, kept between calls. completed counts the page pictures first and
// then the icons, as one running index.
struct Warmup {
    int completed = 0;
    std::map<std::string, TextureRef> icons;
    std::vector<TextureRef> pages;
};

Warmup& warm() {
    static Warmup w;
    return w;
}

// The relic icons are the expedition's top-loot icons, made without a game host.
TextureRef relic_icon(shell::GameHost* game, const std::string& id) {
    auto& icons = warm().icons;
    auto it = icons.find(id);
    // An empty texture in the cache counts as a miss, so an icon that could not be made earlier,
    // for instance without a host or gear service, is tried again at the next request.
    if (it != icons.end() && it->second) return it->second;
    TextureRef made;
    if (game)
        if (auto* gear = game->host().features.service<xuhai_gear::XuhaiGearService>())
            made = gear->loot_icon_texture(definition(id));
    icons[id] = made;
    return made;
}

Label* add_relic_label(Control* parent, const std::string& name, const std::string& text,
                       Rect2 rect, int size, const char* colour, const char* outline = nullptr,
                       HAlign align = HAlign::Center) {
    // The argument order changes here: this helper takes the outline before the alignment, the
    // shared one takes them the other way round.
    return yunyou::label(parent, name, text, rect, size, colour, align, outline);
}

TextureRect* add_relic_art(Control* parent, const std::string& name, TextureRef texture, Rect2 rect,
                           StretchMode mode = StretchMode::Scale) {
    return yunyou::picture(parent, name, std::move(texture), rect, mode);
}

// The red or green button art with a white label outlined in a deeper tone of the art.
TextureButton* add_relic_button(Control* parent, const std::string& name,
                                const std::string& caption, Rect2 rect, bool red,
                                bool takes_input = true) {
    auto b = std::make_unique<TextureButton>();
    b->set_name(name);
    TextureRef t = ui::load_ui_image(relic_art(red ? "红按钮" : "绿按钮"));
    b->texture_normal = b->texture_pressed = b->texture_hover = t;
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::Scale;
    b->focus_mode = FocusMode::None;
    b->set_rect(rect);
    // The two group headings use the button art as decoration only and must not catch taps.
    if (!takes_input) b->mouse_filter = MouseFilter::Ignore;
    TextureButton* made = parent->add_child(std::move(b));
    add_relic_label(made, "Caption", caption, Rect2({0, 0}, rect.size), 27, "#ffffff",
                    red ? "#5e140c" : "#0c3a2b");
    return made;
}

// Counts over the catalogue's ids, so an entry in the state for some other id does not raise the
// number.
int collected_count(const Dict& collection) {
    int n = 0;
    for (const std::string& id : ids())
        if (rank(collection, id) > 0) ++n;
    return n;
}

// Read again at each call, so a collect made while the page is open shows at the next refresh.
// Without a host it works on an empty collection.
Dict live_collection(shell::GameHost* host) {
    return host ? normalize(host->host().roster.state.get("relic_collection")) : normalize(Dict());
}

// Reads the digits at the end of an id: "loot_top_red_10" gives 10. An id with no trailing digits,
// or made of digits only, gives 0. Comparing numbers matters because as text "10" would sort
// before "2".
int id_number(const std::string& id) {
    const size_t at = id.find_last_not_of("0123456789");
    return at == std::string::npos || at + 1 >= id.size() ? 0 : std::stoi(id.substr(at + 1));
}

}  // namespace

std::vector<std::string> sorted_ids(const std::string& quality) {
    std::vector<const RelicRow*> rows;
    for (const RelicRow& r : relic_rows())
        if (r.quality == quality) rows.push_back(&r);
    // Smaller footprints come first: a 1 by 2 relic (area 2) stands before a 2 by 2 one (area 4).
    // Equal areas go by id number, and a full tie keeps the table's order.
    std::stable_sort(rows.begin(), rows.end(), [](const RelicRow* a, const RelicRow* b) {
        const int area_a = a->w * a->h, area_b = b->w * b->h;
        if (area_a != area_b) return area_a < area_b;
        return id_number(a->id) < id_number(b->id);
    });
    std::vector<std::string> out;
    for (const RelicRow* r : rows) out.push_back(r->id);
    return out;
}

int warmup_total() {
    return static_cast<int>(page_textures().size() + ids().size());
}

int warmup_completed() {
    return warm().completed;
}

// Call once per frame until it returns true. Progress lives in the shared state, so each call goes
// on where the last one stopped, and a call after the end returns true at once.
bool step_warmup(shell::GameHost& game, int budget_usec) {
    Warmup& w = warm();
    platform::FrameBudget budget(std::max(0, budget_usec));
    const int pages = static_cast<int>(page_textures().size());
    auto* gear = game.host().features.service<xuhai_gear::XuhaiGearService>();
    // The icons' sheets decode on the workers from the first step on; an icon whose sheet is
    // not in yet waits for a later frame instead of decoding it here.
    if (w.completed == 0 && gear)
        for (const std::string& id : ids()) gear->loot_icon_ready(definition(id));
    // The budget only spreads the loading over frames; every texture is loaded in the end.
    // A picture that would not fit in what is left of it (as long as the last) waits for the
    // next frame.
    for (bool first = true; w.completed < warmup_total(); first = false) {
        // The first item skips the budget test, so even a budget of 0 loads one picture per call
        // unless an icon sheet is still being decoded.
        if (!first && !budget.may_go_on_for_another()) return false;
        // With nine page pictures, completed 0 to 8 loads pages and 9 loads the first icon.
        if (w.completed < pages) {
            w.pages.push_back(ui::load_ui_image(page_textures()[w.completed]));
        } else {
            const std::string& id = ids()[w.completed - pages];
            // Returns before completed goes up, so the same icon is asked for again at the next
            // call. Without the gear service the wait is skipped and the step still counts, which
            // lets the loading finish.
            if (gear && !gear->loot_icon_ready(definition(id))) return false;
            relic_icon(&game, id);
        }
        ++w.completed;
    }
    return true;
}

// One line per collected relic in catalogue order, not in the order of the cards. At rank 3 it
// reads as the coloured name, then （3/5）： and the effects of that rank. The colour tags need a
// rich text label to show properly.
std::vector<std::string> effect_lines(const Dict& collection) {
    std::vector<std::string> lines;
    for (const std::string& id : ids()) {
        const int64_t r = rank(collection, id);
        if (r <= 0) continue;
        char buf[48];
        std::snprintf(buf, sizeof buf, "（%lld/5）：", static_cast<long long>(r));
        lines.push_back("[color=#8a1c12]" + definition(id).get_string("name") + "[/color]" + buf +
                        effect_text(id, r));
    }
    // The list is never empty, so the effects popup has something to show for a new player.
    if (lines.empty()) lines.push_back("尚未激活珍品效果");
    return lines;
}

RelicCollectionDialog::RelicCollectionDialog() {
    // The page covers what lies below it, so it takes the taps that miss its buttons.
    mouse_filter = MouseFilter::Stop;
}

// Stores the host before building, because the icons and the collection are both reached through
// it. The host is not owned here and is used for as long as the dialog lives.
void RelicCollectionDialog::setup(shell::GameHost* host) {
    host_ = host;
    set_name("RelicCollectionDialog");
    set_size(PAGE);
    set_custom_minimum_size(PAGE);
    set_meta("dialog_kind", "relic");
    ui::set_meta_flag(this, "responsive_page");
    refresh_collection();
}

// Finds a card by the node name that build_page gives it. Null before the page is built and for an
// id that has no card.
Control* RelicCollectionDialog::card(const std::string& id) const {
    return dynamic_cast<Control*>(find_child("RelicCard_" + id, true));
}

void RelicCollectionDialog::refresh_collection() {
    // The book frame marks a page that is already built. Later calls then keep the nodes, with
    // their connections and any running focus frame, and change only what depends on rank.
    if (!find_child("BookFrame", false))
        build_page();
    else
        update_cards();
}

// Clears the children first, then adds them from back to front. Texts that depend on the
// collection start empty and are filled by update_cards at the end, so a first build and a later
// refresh share one path.
void RelicCollectionDialog::build_page() {
    while (get_child_count() > 0) remove_child(get_child(get_child_count() - 1))->queue_free();
    add_relic_art(this, "PageBackground", ui::load_ui_image(PAGE_BACKGROUND), Rect2({0, 0}, PAGE));
    add_relic_art(this, "Title", ui::load_ui_image(relic_art("藏珍录标题")),
                  Rect2(195, 36, 360, 104));
    add_relic_art(this, "TitleLeft", ui::load_ui_image(relic_art("标题左装饰")),
                  Rect2(70, 66, 120, 44));
    add_relic_art(this, "TitleRight", ui::load_ui_image(relic_art("标题右装饰")),
                  Rect2(560, 66, 120, 44));
    count_ = add_relic_label(this, "CountLabel", "", Rect2(200, 146, 350, 42), 28, RELIC_LIGHT,
                             "#2a1b0e")
                 ->weak_ref<Label>();
    add_relic_art(this, "BookFrame", ui::load_ui_image(relic_art("藏珍录背景框")),
                  Rect2(8, 194, 734, 1004));
    add_relic_button(this, "RedHeading", "仙品奇珍", Rect2(72, 210, 236, 58), true, false);
    add_relic_button(this, "RainbowHeading", "道品奇珍", Rect2(442, 210, 236, 58), false, false);
    // One entry per group: the quality to pick from the catalogue and the x of its left card
    // column.
    struct Book {
        const char* quality;
        float left;
    } books[] = {{"red", 34}, {"rainbow", 404}};
    WeakRef<RelicCollectionDialog> weak = weak_ref<RelicCollectionDialog>();
    for (const Book& book : books) {
        const std::vector<std::string> order = sorted_ids(book.quality);
        for (size_t k = 0; k < order.size(); ++k) {
            const std::string& id = order[k];
            // Each group fills its left column with five cards and then its right one. For red, k
            // = 7 gives x = 34 + 162 = 196 and y = 282 + 2 * 180 = 642. The grid holds ten cards
            // per group: k = 10 would land on the place of k = 5.
            const float x = book.left + (k < 5 ? 0 : 162);
            const float y = 282 + (k % 5) * 180.0f;
            auto c = std::make_unique<Control>("RelicCard_" + id);
            c->set_rect(Rect2({x, y}, CARD));
            c->mouse_filter = MouseFilter::Pass;
            c->set_meta("relic_id", id);
            Control* made = add_child(std::move(c));
            auto icon = std::make_unique<TextureButton>();
            icon->set_name("Icon");
            // The disabled state gets the same icon, because an uncollected card is disabled and
            // its mask still needs the picture beneath.
            icon->texture_normal = icon->texture_pressed = icon->texture_hover =
                icon->texture_disabled = relic_icon(host_, id);
            icon->ignore_texture_size = true;
            icon->stretch_mode = StretchMode::KeepAspectCentered;
            icon->focus_mode = FocusMode::None;
            icon->set_rect(Rect2(20, 0, 110, 96));
            TextureButton* button = made->add_child(std::move(icon));
            // The id is captured as a copy, since the list it refers to is gone when this function
            // returns. The weak reference covers a press that arrives after the dialog has been
            // freed.
            button->pressed.connect([weak, id] {
                if (RelicCollectionDialog* d = weak.get()) d->open_card(id);
            });
            TextureRect* mask =
                add_relic_art(made, "Mask", relic_icon(host_, id), Rect2(20, 0, 110, 96),
                              StretchMode::KeepAspectCentered);
            // The same icon tinted black at 80% lies exactly over the real one, so an uncollected
            // relic shows only as a dark silhouette.
            mask->modulate = Color(0, 0, 0, 0.8f);
            // 162 wide, as much as the distance between columns, so the names of neighbouring
            // cards can touch but not overlap.
            add_relic_label(made, "Name", "", Rect2(-6, 98, 162, 30), 22, RELIC_INK);
            add_relic_art(made, "Status", ui::load_ui_image(relic_art("未收录")),
                          Rect2(12, 130, 126, 36));
            add_relic_label(made, "StatusLabel", "", Rect2(12, 130, 126, 36), 20, RELIC_LIGHT,
                            "#2a1b0e");
        }
    }
    TextureButton* effects =
        add_relic_button(this, "EffectsButton", "藏珍效果", Rect2(36, 1216, 212, 72), false);
    TextureButton* back =
        add_relic_button(this, "BackButton", "返回宗门", Rect2(269, 1216, 212, 72), true);
    TextureButton* help =
        add_relic_button(this, "HelpButton", "解疑答惑", Rect2(502, 1216, 212, 72), false);
    effects->pressed.connect([weak] {
        if (RelicCollectionDialog* d = weak.get()) d->open_effects();
    });
    back->pressed.connect([weak] {
        if (RelicCollectionDialog* d = weak.get()) d->go_back();
    });
    help->pressed.connect([weak] {
        if (RelicCollectionDialog* d = weak.get()) d->open_help();
    });
    update_cards();
}

// The one place where rank turns into looks. Above 0 the card can be pressed and shows its name,
// bare icon and collected badge; at 0 it is disabled, masked and unnamed. It sets both cases in
// full, so it can be run again at any time.
void RelicCollectionDialog::update_cards() {
    const Dict collection = live_collection(host_);
    char buf[48];
    // The total of 20 is part of the text, while the count runs over the catalogue; a change in
    // the number of relics has to be made in both.
    std::snprintf(buf, sizeof buf, "已收录珍品%d/20", collected_count(collection));
    if (Label* l = count_.get()) l->set_text(buf);
    for (const std::string& id : ids()) {
        Control* c = card(id);
        // Cards and their parts are looked up by name and skipped when absent, so a renamed node
        // in build_page would stop updating without an error.
        if (!c) continue;
        const int64_t r = rank(collection, id);
        if (auto* icon = dynamic_cast<TextureButton*>(c->find_child("Icon", false)))
            icon->set_disabled(r <= 0);
        if (auto* mask = dynamic_cast<Control*>(c->find_child("Mask", false)))
            mask->set_visible(r <= 0);
        if (auto* name = dynamic_cast<Label*>(c->find_child("Name", false)))
            name->set_text(r > 0 ? definition(id).get_string("name") : "？？？？？");
        if (auto* status = dynamic_cast<TextureRect*>(c->find_child("Status", false)))
            status->set_texture(ui::load_ui_image(relic_art(r > 0 ? "已收录" : "未收录")));
        if (auto* label = dynamic_cast<Label*>(c->find_child("StatusLabel", false)))
            label->set_text(rank_label(r));
    }
}

void RelicCollectionDialog::open_card(const std::string& id) {
    // The rank is checked again although uncollected icons are disabled, because the state may
    // have changed since the cards were last painted.
    if (!host_ || rank(live_collection(host_), id) <= 0) return;
    auto* detail = host_->host().features.service<registry::ItemDetailService>();
    if (!detail) return;
    // This is the caller's own copy, so adding the inventory kind does not reach the catalogue.
    // The source given with it tells the detail view that the item was opened from the book.
    Dict shown = definition(id);
    shown.set("inventory_kind", "xuhai_loot");
    detail->open_item_detail(shown, Dict{{"source", "relic_catalog"}});
}

// Draws attention to one card after the page opens. Does nothing for an unknown id or a relic that
// is not collected yet.
void RelicCollectionDialog::focus_relic(const std::string& id) {
    Control* c = card(id);
    if (!c || rank(live_collection(host_), id) <= 0) return;
    auto frame = std::make_unique<Panel>();
    frame->set_name("FocusFrame");
    frame->mouse_filter = MouseFilter::Ignore;
    // Five wider on each side: a card at (34, 282) of 150 by 168 gets a frame at (29, 277) of 160
    // by 178. Frame and card are both direct children of the dialog, so the card's position can be
    // used as it is.
    frame->set_rect(Rect2(c->get_position() - Vector2{5, 5}, c->get_size() + Vector2{10, 10}));
    frame->add_theme_stylebox_override(
        "panel", StyleBox::make_flat(Color(0, 0, 0, 0), 12, 3, Color::from_html("#f2d98e")));
    Panel* made = add_child(std::move(frame));
    TweenRef pulse = create_tween(made);
    // Three fades to a quarter and back, 0.9 seconds each, so the frame goes after 2.7 seconds.
    for (int i = 0; i < 3; ++i) {
        pulse->tween_property(made, "modulate:a", 0.25f, 0.45);
        pulse->tween_property(made, "modulate:a", 1.0f, 0.45);
    }
    // The frame may be freed with the page before the pulses end, so the last step must not hold a
    // plain pointer.
    WeakRef<Panel> weak = made->weak_ref<Panel>();
    pulse->tween_callback([weak] {
        if (Panel* p = weak.get()) p->queue_free();
    });
}

// Run before either popup opens, so the help and the effects list do not stack. It uses the plain
// close, without the closing effect, because another popup takes the place straight away.
void RelicCollectionDialog::close_popups() {
    if (!host_) return;
    if (Control* h = help_.get()) host_->dialogs().close_dialog_node(h);
    if (Control* e = effects_.get()) host_->dialogs().close_dialog_node(e);
}

void RelicCollectionDialog::go_back() {
    if (!host_) return;
    ui::DialogStack& stack = host_->dialogs();
    // Closes the book and then the treasury under either of its two dialog names, so the player
    // lands on the sect page and not back in the treasury the book was opened from.
    stack.close_dialog_with_effect(this);
    if (Node* treasury = stack.dialog("warehouse_dialog")) stack.close_dialog_node(treasury);
    if (Node* treasury = stack.dialog("inventory_dialog")) stack.close_dialog_node(treasury);
}

void RelicCollectionDialog::open_help() {
    if (!host_) return;
    close_popups();
    ui::DialogStack& stack = host_->dialogs();
    Control* root = stack.root_layer();
    if (!root) return;
    // Begun only once the root layer is known to exist, so an early return leaves no pause behind.
    // The popup's layer is asked for after this, as it depends on the current pause.
    stack.begin_dialog_pause(true);
    ui::SecondaryPopup::register_layout_type();
    LayoutResult result = instance_layout(ui::SECONDARY_POPUP_LAYOUT);
    std::unique_ptr<ui::SecondaryPopup> made;
    // The type is tested while the result still owns the root. Only then is ownership released and
    // moved over; if the layout failed or has another root type, a plain popup is made instead.
    if (result.ok && dynamic_cast<ui::SecondaryPopup*>(result.root.get()))
        made.reset(static_cast<ui::SecondaryPopup*>(result.root.release()));
    else
        made = std::make_unique<ui::SecondaryPopup>();
    made->set_name("RelicHelpPopup");
    if (ThemeRef theme = host_->game_theme()) made->theme = theme;
    made->top_level = true;
    made->set_z_index(stack.dialog_layer_for_current_pause());
    ui::SecondaryPopup* popup = root->add_child(std::move(made));
    help_ = popup->weak_ref<Control>();
    const std::string text =
        "只有带“真”角标的真红、真彩珍品可以收藏。\n"
        "带回珍品并放入宝库，点击物品后选择“收藏”，即可激活效果。\n"
        "升阶只统计宝库中的同名珍品，货舱或命匣中的珍品需先移入宝库。\n"
        "增幅属性对全宗所有角色或对应产业生效。";
    // The first call uses a stand-by height of 200, because the text is measured through the popup
    // itself. The second sets the real one: the body starts at 100, below the example icon, and 6
    // is left under it, so text 200 high gives 306. Width 468 and size 23 must match the label
    // added below, or the measured height is wrong.
    popup->configure("解疑答惑", 200);
    const std::string wrapped = popup->wrap_body_text(text, 468, 23);
    const float height = popup->body_text_height(wrapped, 468, 23, 5);
    popup->configure("解疑答惑", height + 106);
    if (Control* content = popup->content_root()) {
        const int grade = ui::item_frame_tier_for_quality(Value("red"), 7);
        // An example of a collectable item: the 76 wide icon sits 6 inside the 88 wide frame, and
        // the badge ends at the frame's right edge, 262 + 28 = 290. It takes its icon from the
        // shared cache.
        add_relic_art(content, "ExampleFrame",
                      ui::settlement_frame_texture(ui::item_frame_reference(grade)),
                      Rect2(202, 0, 88, 88));
        add_relic_art(content, "ExampleIcon", relic_icon(host_, "loot_top_red_1"),
                      Rect2(208, 6, 76, 76), StretchMode::KeepAspectCentered);
        add_relic_label(content, "ExampleBadge", "真", Rect2(262, 0, 28, 28), 20, "#ffffff",
                        "#8a1c12");
    }
    Label* body =
        popup->add_body_label("HelpText", wrapped, {12, 100, 468, height}, HAlign::Left, 23);
    body->add_theme_color_override("font_color", Color::from_html("#1d130a"));
    WeakRef<RelicCollectionDialog> weak = weak_ref<RelicCollectionDialog>();
    // The popup is looked up when the tap comes, not captured, so a tap after it was closed by
    // other means finds nothing to close.
    popup->install_backdrop(PAGE, [weak] {
        RelicCollectionDialog* d = weak.get();
        if (d && d->host_)
            if (Control* h = d->help_.get()) d->host_->dialogs().close_dialog_with_effect(h);
    });
    popup->center_on(PAGE);
    if (Label* hint = popup->dismiss_hint()) {
        hint->set_text("点击任意区域关闭");
        hint->show();
    }
    // Needs the popup in the tree, since the layout service is found through it, and comes after
    // the size and position are set. The reveal runs last, on the finished popup.
    ui::fit_dialog_control_to_screen(ui::WindowLayoutService::of(popup->get_tree()), popup, 1.0f);
    ui::prepare_buttons_in_tree(popup);
    ui::play_popup_reveal(popup);
}

// Follows the same order as open_help, but builds a full page with a scrolling list, because the
// number of lines grows with the collection.
void RelicCollectionDialog::open_effects() {
    if (!host_) return;
    close_popups();
    ui::DialogStack& stack = host_->dialogs();
    Control* root = stack.root_layer();
    if (!root) return;
    stack.begin_dialog_pause(true);
    auto made = std::make_unique<Control>("RelicEffectsPopup");
    made->set_size(PAGE);
    made->set_custom_minimum_size(PAGE);
    made->mouse_filter = MouseFilter::Stop;
    if (ThemeRef theme = host_->game_theme()) made->theme = theme;
    made->set_z_index(stack.dialog_layer_for_current_pause());
    Control* popup = root->add_child(std::move(made));
    effects_ = popup->weak_ref<Control>();
    auto shade = std::make_unique<ColorRect>();
    shade->set_name("EffectsShade");
    shade->color = Color(0, 0, 0, 0.72f);
    // Three pages wide and high and centred on the popup: x runs from -750 to 1500. It still
    // covers the edges when the fitted page does not fill the screen. It blocks taps but has no
    // handler, so this popup is closed with its button.
    shade->set_rect(Rect2({-750, -1334}, PAGE * 3));
    shade->mouse_filter = MouseFilter::Stop;
    ColorRect* shade_made = popup->add_child(std::move(shade));
    auto title = ui::make_label("藏珍效果", 42, HAlign::Center);
    title->set_name("TitleLabel");
    title->add_theme_font_size_override("font_size", 42);
    popup->add_child(std::move(title));
    ui::PopupTemplate::apply_to_dialog(popup, Dict{{"frame_width", 750},
                                                   {"frame_top", 140},
                                                   {"frame_height", 1130},
                                                   {"resize_dialog", false},
                                                   {"fit_frame_to_content", false},
                                                   {"layout_close_button", false}});
    // The shade lies under the paper the template put in.
    popup->move_child(shade_made, 0);
    auto list = std::make_unique<ScrollContainer>();
    list->set_name("EffectsList");
    list->horizontal_scroll_mode = ScrollMode::Disabled;
    list->set_rect(Rect2(90, 300, 570, 800));
    auto column = std::make_unique<VBoxContainer>();
    column->set_name("Lines");
    column->add_theme_constant_override("separation", 22);
    column->set_custom_minimum_size({570, 0});
    VBoxContainer* lines = list->add_child(std::move(column));
    // The lines are taken once at opening; refresh_collection does not touch a popup that is
    // already open.
    for (const std::string& line : effect_lines(live_collection(host_))) {
        auto rich = std::make_unique<RichTextLabel>();
        rich->set_name("EffectLine");
        // Each label is fixed at 570 wide and grows in height with its wrapped text, so the column
        // can stack lines of different length. Sideways scrolling is off to match.
        rich->fit_content = true;
        rich->set_custom_minimum_size({570, 0});
        rich->set_size({570, 0});
        rich->mouse_filter = MouseFilter::Ignore;
        rich->add_theme_color_override("default_color", Color::from_html(RELIC_INK));
        rich->add_theme_font_size_override("normal_font_size", 25);
        rich->set_text(line);
        lines->add_child(std::move(rich));
    }
    popup->add_child(std::move(list));
    TextureButton* back =
        add_relic_button(popup, "ReturnButton", "返回", Rect2(269, 1140, 212, 72), false);
    WeakRef<RelicCollectionDialog> weak = weak_ref<RelicCollectionDialog>();
    back->pressed.connect([weak] {
        RelicCollectionDialog* d = weak.get();
        if (d && d->host_)
            if (Control* e = d->effects_.get()) d->host_->dialogs().close_dialog_with_effect(e);
    });
    ui::fit_dialog_control_to_screen(ui::WindowLayoutService::of(popup->get_tree()), popup, 1.0f);
    ui::prepare_buttons_in_tree(popup);
    ui::play_popup_reveal(popup);
}

// Null when the book is not open. Callers should ask again each time and not keep the pointer,
// since the stack may close the dialog.
RelicCollectionDialog* relic_collection_dialog(shell::GameHost& game) {
    return dynamic_cast<RelicCollectionDialog*>(game.dialogs().dialog(RELIC_DIALOG_FIELD));
}

// Null when the feature is still locked or the stack does not give the dialog back. An open book
// is closed first, so at most one exists and the new one starts from the current state.
RelicCollectionDialog* open_relic_collection_dialog(shell::GameHost& game,
                                                    const std::string& focus_id) {
    if (!game.feature_entry_allowed("relic_collection")) return nullptr;
    ui::DialogStack& stack = game.dialogs();
    if (Node* open = stack.dialog(RELIC_DIALOG_FIELD)) stack.close_dialog_node(open);
    auto dialog = std::make_unique<RelicCollectionDialog>();
    dialog->theme = game.game_theme();
    // The dialog is still empty when the stack takes it, because setup runs afterwards. The mark
    // holds back the opening effect until the page is built and fitted; it is then removed and the
    // effect is played here.
    ui::set_meta_flag(dialog.get(), "suppress_popup_reveal");
    auto* made = dynamic_cast<RelicCollectionDialog*>(
        stack.open_dialog(RELIC_DIALOG_FIELD, std::move(dialog), true));
    if (!made) return nullptr;
    made->setup(&game);
    made->set_meta("window_popup_footprint", Value(Rect2({0, 0}, PAGE)));
    ui::fit_dialog_control_to_screen(ui::WindowLayoutService::of(made->get_tree()), made, 1.0f);
    ui::prepare_buttons_in_tree(made);
    made->remove_meta("suppress_popup_reveal");
    ui::play_popup_reveal(made);
    // Comes after setup, because the frame is placed on a card that must already exist.
    if (!focus_id.empty()) made->focus_relic(focus_id);
    return made;
}

}  // namespace veltmar::yunyou
