/*
 * Shows the pill-brewing dialog and passes its orders to the facility rules. Rendering rebuilds
 * the whole content from the roster state and records a fingerprint of it; the clock compares that
 * fingerprint, rebuilds when it differs, and otherwise only rewrites countdowns and the open
 * recipe popup. Choosing a pill stores a pending kind and grade, which the popup's texts and its
 * confirm button both read. Brewing and claiming go through one transaction helper, which renders
 * again whatever the outcome, so controls from before an order must not be used after it.
 * Callbacks from the dialog's buttons hold it weakly and do nothing once it is gone.
 */
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/number_formatter.h"
#include "engine/effects/canvas_effects.h"
#include "facilities/facility_module.h"
#include "facilities/facility_screen_rules.h"
#include "facilities/facility_text.h"
#include "facilities/sect_facility_catalog.h"
#include "facilities/sect_facility_dialog.h"
#include "facilities/sect_facility_rules.h"
#include "main_screen/main_screen.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/item_icon_atlas.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/secondary_popup.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::facilities {

std::string material_name(const std::string& category, int tier);

namespace {

constexpr const char* PAVILION_ART = "美术素材/UI控件/丹鼎阁/";
constexpr const char* GREEN = "#086b50";

std::string art(const char* file) {
    return std::string(PAVILION_ART) + file;
}

// When the picture has no texture, a paper panel of the same size is drawn inside it, and `fill`
// matters only then. Callers can hang their children on the returned control in both cases.
Control* frame(Control* parent, const char* file, Rect2 rect, const char* fill = "#efe2c2") {
    TextureRect* t = picture(parent, art(file), rect);
    t->stretch_mode = StretchMode::Scale;
    if (!t->texture) paper_panel(t, Rect2({0, 0}, rect.size), fill, "#6b5434", 2);
    return t;
}

// The caption is a separate child, so the art button gets an empty text. `draw_queue` finds that
// child by its name, "Caption", to change its font size.
TextureButton* small_button(Control* parent, const std::string& text, Rect2 rect,
                            std::function<void()> action, bool grey = false) {
    TextureButton* b = art_button(parent, "", art("炼制按钮.png"), rect, std::move(action));
    // Without the pavilion's own art, any child named "Panel" is taken off and the common short
    // button picture is used instead.
    if (!b->texture_normal) {
        if (Node* n = b->get_node("Panel")) ui::detach_and_free_deferred(n);
        b->set_texture_paths("美术素材/UI控件/短通用按钮1.png");
        b->stretch_mode = StretchMode::Scale;
    }
    Label* l = label_at(b, text, Rect2({0, 0}, rect.size), 24, grey ? "#f1f1f1" : "#fff2ca");
    l->set_name("Caption");
    // Short of herbs the button turns grey, not dark: it still opens the recipe, which names
    // the shortage.
    if (grey) set_subtree_saturation(b, 0.0f);
    return b;
}

}  // namespace

AlchemyDialog::AlchemyDialog(shell::GameHost& game) : CaveWorldDialog(game) {}

AlchemyDialog* AlchemyDialog::launch(shell::GameHost& game, int initial_grade) {
    auto dialog = std::make_unique<AlchemyDialog>(game);
    const int64_t furnace =
        game.host().roster.state.get_dict("sect_facilities").get_int("furnace", 1);
    // The grade is set before mounting, so the first render already starts from it. A state
    // without a furnace entry counts as furnace 1.
    dialog->pill_tier = alchemy_initial_grade(initial_grade, furnace);
    // Ownership passes to `mount` with the moved pointer; the caller gets a plain pointer that
    // does not own the dialog.
    return static_cast<AlchemyDialog*>(mount(game, std::move(dialog)));
}

void AlchemyDialog::build() {
    build_picture_frame("丹鼎阁", 120, 1260);
    render();
}

// The order matters: brews are moved on first, then the fingerprint is compared, so a brew
// finished by this very tick changes its card at once. Countdown texts come after a possible
// render, because that replaces the labels in `timers`.
void AlchemyDialog::clock() {
    // A popup already on its way out is left as it is.
    if (ui::meta_flag(this, "popup_close_pending")) return;
    Host& host = game().host();
    // The pavilion's own clock also moves the brews on; a failed save shows the host's tip.
    // Not while a change waits for its save: the facilities' own clock catches up after.
    if (!shell::frame_writers_wait(host) && tick(host.roster.state, facility_now(host)))
        shell::save_game(host);
    if (alchemy_fingerprint(host.roster.state) != refresh_hash) render();
    const int64_t now = facility_now(host);
    // Each label is held weakly, so an entry whose label has gone is skipped.
    for (const Countdown& c : timers)
        if (Label* l = c.label.get()) l->set_text(clock_text(c.end - now));
    refresh_recipe();
}

void AlchemyDialog::render() {
    Control* content = clear_content();
    if (!content) return;
    // The old countdown labels belong to the content just cleared; `draw_queue` fills the list
    // anew.
    timers.clear();
    Host& host = game().host();
    Dict f = ensure(host.roster.state, facility_now(host));
    // The tables of furnaces, speeds and grades are indexed with this value minus 1, so it must
    // stay within 1 to 8 whatever the state holds. The chosen grade is clamped below for the same
    // reason.
    const int furnace = std::clamp(static_cast<int>(f.get_int("furnace", 1)), 1, 8);
    pill_tier = std::clamp(pill_tier, 1, 8);
    // Button callbacks can outlive the dialog, so they capture this weak reference and test it on
    // every press.
    WeakRef<AlchemyDialog> weak = weak_ref<AlchemyDialog>();

    frame(content, "器物展示框.png", Rect2(80, 196, 590, 120));
    TextureRect* icon_frame = picture(content, "", Rect2(96, 206, 100, 100));
    icon_frame->stretch_mode = StretchMode::Scale;
    icon_frame->set_texture(ui::ItemFrameAtlas::texture_for_tier(furnace));
    // The furnace's icon name carries its number in two digits: furnace 3 gives
    // "alchemy_material_03_01".
    item_icon_at(game(), icon_frame, fmt("alchemy_material_%02d_01", furnace), Rect2(8, 8, 84, 84));
    Label* name = label_at(content, FURNACES[furnace - 1], Rect2(210, 206, 240, 44), 29);
    name->horizontal_alignment = HAlign::Left;
    Label* speed = label_at(
        content,
        fmt("炼丹速度+%d%%\n炼制上限：%s", FURNACE_SPEED[furnace - 1], GRADES[furnace - 1]),
        Rect2(210, 250, 300, 56), 20, GREEN);
    speed->horizontal_alignment = HAlign::Left;

    // The grade column.
    frame(content, "品阶竖框.png", Rect2(80, 330, 140, 640));
    label_at(content, "品阶", Rect2(80, 336, 140, 36), 24);
    // Tabs are 64 high at a pitch of 72: grade 1 starts at y 376 and grade 8 at 880, ending at
    // 944, inside the column's frame that ends at 970. Locked grades keep their press action too,
    // and `select_tier` answers it with a tip.
    for (int g = 1; g <= 8; ++g) {
        const bool chosen = g == pill_tier;
        const bool open = g <= furnace;
        TextureButton* tab =
            art_button(content, "", art(chosen ? "品阶选中按钮.png" : "品阶未选中按钮.png"),
                       Rect2(93, 376 + (g - 1) * 72, 114, 64), [weak, g] {
                           if (AlchemyDialog* d = weak.get()) d->select_tier(g);
                       });
        tab->set_name(fmt("Grade%d", g));
        tab->stretch_mode = StretchMode::Scale;
        // A child named "Panel" is replaced by one whose colour still tells the chosen tab from
        // the others.
        if (Node* n = tab->get_node("Panel")) {
            ui::detach_and_free_deferred(n);
            paper_panel(tab, Rect2(0, 0, 114, 64), chosen ? "#3f7a5a" : "#e9dcb8", "#6b5434", 2);
        }
        if (!open) {
            TextureRect* lock = picture(tab, art("锁.png"), Rect2(40, 14, 34, 36));
            if (!lock->texture) lock->set_texture(ui::ui_texture("lock"));
            tab->tooltip_text = fmt("%s解锁%s丹药", FURNACES[g - 1], GRADES[g - 1]);
            // A locked tab shows only the lock; the grade's name and the herb notice below are for
            // open grades.
            continue;
        }
        // Holding any herb of the grade marks its tab, and the name then gets 90 of the 114 units,
        // leaving room beside it.
        const bool herbs = material_count(host.roster.state, "herb", g) > 0;
        Label* l = label_at(tab, GRADES[g - 1], Rect2(0, 0, herbs ? 90 : 114, 64), 27,
                            chosen ? "#fff2ca" : "#292318");
        l->set_name("Name");
        if (herbs) game().main_screen().set_main_upgrade_notice(tab, true);
    }

    // The pills of the grade.
    frame(content, "丹药大框.png", Rect2(232, 330, 438, 640));
    label_at(content, fmt("%s · %s", GRADES[pill_tier - 1], REALMS[pill_tier - 1]),
             Rect2(232, 336, 438, 36), 27);
    // Herbs are counted once for the chosen grade, since the cards below all draw on that same
    // herb.
    const int64_t herbs_held = material_count(host.roster.state, "herb", pill_tier);
    for (int kind = 0; kind < PILL_KIND_COUNT; ++kind) {
        // Cards fill two columns row by row: kind 5 falls in column 1 of row 2, at x 244 + 212 =
        // 456 and y 378 + 292 = 670.
        Rect2 r(244 + (kind % 2) * 212, 378 + (kind / 2) * 146, 202, 140);
        Control* card = frame(content, "丹药展示框.png", r, "#f6eedb");
        card->set_name(fmt("PillCard%d", kind));
        card->mouse_filter = MouseFilter::Pass;
        const PillRecipe recipe = pill(kind, pill_tier);
        TextureRect* icon = picture(card, "", Rect2(6, 8, 56, 56));
        icon->set_texture(ui::FacilityIconAtlas::pill_texture(kind, pill_tier));
        Label* rn = label_at(card, recipe.name, Rect2(62, 6, 136, 58), kind == 0 ? 21 : 24);
        rn->set_name("RecipeName");
        rn->set_wrap(WrapMode::Word);
        std::string stat = STAT_LABELS[kind];
        // Lengths here are in bytes, so each cut removes the whole UTF-8 word and splits no
        // character. The year mark taken from the label comes back after the number for kind 7.
        for (const char* cut : {"先天", "（年）"}) {
            size_t at = stat.find(cut);
            if (at != std::string::npos) stat.erase(at, std::string(cut).size());
        }
        // The stat's word in ink, its gain in green, centred together as one line.
        const std::string gain = "+" + compact_count(recipe.effect) + (kind == 7 ? "年" : "");
        Label* word = label_at(card, stat + " ", Rect2(4, 66, 194, 24), 17);
        word->set_name("StatWord");
        Label* value = label_at(card, gain, Rect2(4, 66, 194, 24), 17, GREEN);
        value->set_name("StatGain");
        // Both labels were made with the same font size, so the size read from one serves to
        // measure both.
        const int size = word->get_theme_font_size("font_size");
        const float ww = std::ceil(ui::text_width_for_font(word->get_text(), size));
        const float vw = std::ceil(ui::text_width_for_font(gain, size)) + 4;
        // With a word 40 wide and a gain 50 wide, the pair starts at 4 + (194 - 90) / 2 = 56 and
        // the gain at 96. A pair too wide for the card starts at 4, as the spare width is never
        // taken below zero.
        const float left = 4 + std::max(0.0f, (194 - ww - vw) / 2);
        // Wrapping is switched off and the text set to the left, so that each label fills exactly
        // its measured width and the two meet without a gap beyond the word's trailing space.
        for (Label* l : {word, value}) {
            l->set_wrap(WrapMode::None);
            l->horizontal_alignment = HAlign::Left;
        }
        word->set_rect(Rect2(left, 66, ww, 24));
        value->set_rect(Rect2(left + ww, 66, vw, 24));
        // Only herbs decide the grey look; a lack of funds shows up in the recipe popup.
        const bool short_of_herbs = herbs_held < recipe.herbs;
        // The grade is captured by value, so the button opens the recipe of the card it was drawn
        // on.
        TextureButton* brew = small_button(
            card, "炼制", Rect2(41, 94, 120, 42),
            [weak, kind, t = pill_tier] {
                if (AlchemyDialog* d = weak.get()) d->open_recipe(kind, t);
            },
            short_of_herbs);
        brew->set_name("BrewButton");
    }

    // The queue.
    frame(content, "标题栏.png", Rect2(80, 984, 590, 40));
    label_at(content, "炼丹队列", Rect2(80, 984, 590, 40), 24);
    const Array queue = f.get_array("alchemy_queue");
    for (int s = 0; s < ALCHEMY_QUEUE_SLOTS; ++s) {
        // Slots are 102 wide at a pitch of 118; the 16 units between them hold the arrow, which
        // the last slot goes without.
        Rect2 r(84 + s * 118, 1032, 102, 150);
        draw_queue(content, s, queue.get_dict(s), r);
        if (s + 1 < ALCHEMY_QUEUE_SLOTS) label_at(content, "›", Rect2(r.end().x, 1090, 16, 30), 24);
    }
    // Recorded once everything is drawn, so that `clock` renders again only after the state has
    // moved on from what is shown.
    refresh_hash = alchemy_fingerprint(host.roster.state);
    ui::prepare_buttons_in_tree(content);
}

// One card has four looks, chosen by `queue_card_view`: empty, ready to claim, brewing with a
// countdown, or waiting. Only a brewing card adds an entry to `timers`.
void AlchemyDialog::draw_queue(Control* parent, int slot, const Dict& entry, Rect2 rect) {
    const int64_t now = facility_now(game().host());
    const QueueCardView v = queue_card_view(entry, now);
    Control* card = frame(parent, v.brewing ? "炼制中.png" : "等待中.png", rect,
                          v.brewing ? "#3f6a52" : "#e9dcb8");
    card->set_name(fmt("Queue%d", slot));
    card->mouse_filter = MouseFilter::Pass;
    label_at(card, std::to_string(slot + 1), Rect2(0, 0, 30, 28), 18,
             v.brewing ? "#fff2ca" : "#292318");
    // An empty slot has no pill to show, so it ends here, before kind and tier are read from the
    // entry.
    if (v.empty) {
        label_at(card, v.status, Rect2(0, 40, rect.size.x, 60), 22);
        return;
    }
    card->tooltip_text = v.tooltip;
    TextureRect* icon = picture(card, "", Rect2(21, 22, 60, 60));
    icon->set_texture(
        ui::FacilityIconAtlas::pill_texture(entry.get_int("kind"), entry.get_int("tier", 1)));
    label_at(card, v.name, Rect2(0, 82, rect.size.x, 26), 19, v.brewing ? "#fff2ca" : "#292318");
    if (v.ready) {
        WeakRef<AlchemyDialog> weak = weak_ref<AlchemyDialog>();
        const int64_t id = entry.get_int("id");
        // The brew's id travels with the slot number, because the slot alone could name a
        // different brew by the time the button is pressed.
        TextureButton* claim = small_button(card, "领取", Rect2(11, 110, 80, 36), [weak, slot, id] {
            if (AlchemyDialog* d = weak.get()) d->claim_brew(slot, id);
        });
        claim->set_name("Claim");
        // The claim button is 80 wide, narrower than the brew button's 120, and its caption goes
        // down from 24 to 22.
        if (Label* l = dynamic_cast<Label*>(claim->get_node("Caption")))
            l->add_theme_font_size_override("font_size", 22);
    } else if (v.brewing) {
        label_at(card, "炼制中", Rect2(0, 106, rect.size.x, 20), 16, "#b8f0c8");
        Label* cd = label_at(card, v.countdown, Rect2(0, 126, rect.size.x, 22), 17, "#b8f0c8");
        cd->set_name("Countdown");
        // The end time is stored rather than the time left, so `clock` can work out the rest from
        // the current time at each call.
        timers.push_back({cd->weak_ref<Label>(), "", v.end});
    } else {
        label_at(card, v.status, Rect2(0, 110, rect.size.x, 30), 18);
    }
}

void AlchemyDialog::select_tier(int grade) {
    // The furnace is read from the state at the press, not from what the last render saw.
    const int64_t furnace =
        game().host().roster.state.get_dict("sect_facilities").get_int("furnace", 1);
    if (grade > furnace) {
        // The clamp only protects the name tables against a grade outside 1 to 8; it does not
        // alter the refusal.
        game().show_small_tip(fmt("获取%s后解锁%s炼制", FURNACES[std::clamp(grade, 1, 8) - 1],
                                  GRADES[std::clamp(grade, 1, 8) - 1]));
        return;
    }
    pill_tier = grade;
    render();
}

// Runs one order and returns its refusal reason, empty on success. An order arriving while another
// is still running gets the busy text and its action is not called. The resource display, the task
// shortcut and this dialog are refreshed after a refusal as well as after a success.
std::string AlchemyDialog::transact(const std::function<std::string()>& action) {
    if (transaction_busy_) return TRANSACTION_BUSY_TEXT;
    transaction_busy_ = true;
    TransactionOptions options;
    options.people = false;
    TransactionResult r = run_facility_transaction(game().host(), action, options);
    transaction_busy_ = false;
    game().refresh_resource_hud();
    refresh_task_shortcut(game());
    render();
    return r.reason;
}

// A popup queued for deletion can still be reached through the weak reference, so it is counted as
// absent here. The callers can then take null as "no recipe open".
ui::SecondaryPopup* AlchemyDialog::recipe_popup() const {
    Node* n = recipe_popup_.get();
    return ui::is_live(n) && !n->is_queued_for_deletion() ? dynamic_cast<ui::SecondaryPopup*>(n)
                                                          : nullptr;
}

// Opens the recipe popup unless one is already open or the queue is full. The pending kind and
// grade are stored before the popup is built, since `refresh_recipe` and `confirm_recipe` work
// from them and not from the button that was pressed.
void AlchemyDialog::open_recipe(int kind, int grade) {
    if (recipe_popup()) return;
    bool free_slot = false;
    // A slot is free when its entry is no dictionary or an empty one. This relies on the array
    // holding an entry for free slots too.
    for (const Value& v :
         game().host().roster.state.get_dict("sect_facilities").get_array("alchemy_queue"))
        if (!v.is_dict() || v.as_dict().empty()) free_slot = true;
    if (!free_slot) {
        game().show_small_tip("队列已满", REFUSAL_TIP_COLOUR);
        return;
    }
    pending_kind_ = kind;
    pending_tier_ = grade;
    ui::SecondaryPopup* popup = ui::mount_secondary_popup(game().dialogs(), "RecipePopup");
    if (!popup) return;
    popup->configure("炼制丹药", 375);
    recipe_popup_ = popup->weak_ref<Node>();
    Control* c = popup->content_root();
    const PillRecipe recipe = pill(kind, grade);
    label_at(c, recipe.name, Rect2(0, 0, 492, 40), 26);
    // Labels of an earlier popup are dropped first. The new ones must be added gold first and herb
    // second, the order in which `refresh_recipe` lists the amounts held and the prices.
    recipe_costs_.clear();
    auto column = [&](float cx, bool gold) {
        TextureRect* fr = picture(c, "", Rect2(cx - 45, 46, 90, 90));
        fr->stretch_mode = StretchMode::Scale;
        fr->set_texture(ui::ItemFrameAtlas::texture_for_tier(gold ? 2 : grade));
        TextureRect* icon =
            picture(fr, gold ? "美术素材/UI控件/资源图标/灵石.png" : "", Rect2(8, 8, 74, 74));
        if (!gold) {
            icon->set_texture(ui::FacilityIconAtlas::texture("herb", grade));
            ui::ItemBadgeAtlas::add_to(fr, material("herb", grade), {90, 90});
        }
        label_at(c, gold ? std::string("灵石") : material_name("herb", grade),
                 Rect2(cx - 110, 138, 220, 30), 22);
        label_at(c, "× " + compact_count(gold ? recipe.gold : recipe.herbs),
                 Rect2(cx - 110, 166, 220, 30), 22);
        // The held amount starts out empty; `refresh_recipe` writes its text and colour.
        recipe_costs_.push_back(
            label_at(c, "", Rect2(cx - 110, 194, 220, 26), 18)->weak_ref<Label>());
    };
    // The content is 492 wide, so the columns stand 112 to either side of its middle, centred at
    // 134 and 358.
    column(246 - 112, true);
    column(246 + 112, false);
    // The brewing time is worked out at opening; later refreshes leave this label alone.
    label_at(c, "炼制耗时 " + clock_text(brew_seconds(game().host().roster.state, grade)),
             Rect2(0, 226, 492, 28), 21);
    recipe_reason_ = label_at(c, "", Rect2(0, 256, 492, 26), 18, "#a43526")->weak_ref<Label>();
    WeakRef<AlchemyDialog> weak = weak_ref<AlchemyDialog>();
    TextureButton* ok = popup->add_texture_button(
        "ConfirmBrew", "炼制", "美术素材/UI控件/长通用按钮1.png", Rect2(20, 292, 222, 70));
    ok->pressed.connect([weak] {
        if (AlchemyDialog* d = weak.get()) d->confirm_recipe();
    });
    recipe_confirm_ = ok->weak_ref<BaseButton>();
    TextureButton* cancel = popup->add_texture_button(
        "CancelButton", "取消", "美术素材/UI控件/长通用按钮2.png", Rect2(250, 292, 222, 70));
    ui::DialogStack* stack = &game().dialogs();
    // The popup is held weakly, so a cancel that arrives after it has gone closes nothing.
    WeakRef<Node> pw = popup->weak_ref<Node>();
    cancel->pressed.connect([stack, pw] {
        if (Node* p = pw.get()) stack->close_dialog_node(p);
    });
    // Filled in before the popup is finished, so it does not start with blank amounts or a confirm
    // button in the wrong state.
    refresh_recipe();
    ui::finish_secondary_popup(game().dialogs(), popup);
}

// Called at opening, from `clock` while the popup is open, and around a confirmation, so the
// amounts held and the refusal reason follow the state. Without an open popup it does nothing.
void AlchemyDialog::refresh_recipe() {
    if (!recipe_popup()) return;
    Host& host = game().host();
    const PillRecipe recipe = pill(pending_kind_, pending_tier_);
    // Index 0 is gold and index 1 is herbs, here, in `price` and in `recipe_costs_`.
    const int64_t held[2] = {host.roster.state.get_int("funds"),
                             material_count(host.roster.state, "herb", pending_tier_)};
    const int64_t price[2] = {recipe.gold, recipe.herbs};
    for (size_t i = 0; i < recipe_costs_.size() && i < 2; ++i)
        if (Label* l = recipe_costs_[i].get()) {
            // A held amount reads one way whatever its digits (10万, never 100087).
            l->set_text("持有 " + NumberFormatter::compact(held[i]));
            // Holding exactly the price is enough: 50 held against 50 asked reads green, 49 reads
            // red.
            l->add_theme_color_override("font_color",
                                        Color::from_html(held[i] >= price[i] ? GREEN : "#a43526"));
            l->add_theme_font_override("font", ui::heavy_font());
        }
    // An empty reason means the order can be placed. The same string fills the red line and
    // decides whether the button is enabled, so the two cannot disagree.
    const std::string reason = alchemy_reason(host.roster.state, pending_kind_, pending_tier_);
    if (Label* r = recipe_reason_.get()) r->set_text(reason);
    if (auto* ok = dynamic_cast<TextureButton*>(recipe_confirm_.get())) {
        ok->set_disabled(!reason.empty());
        const char* path =
            reason.empty() ? "美术素材/UI控件/长通用按钮1.png" : "美术素材/UI控件/长通用按钮灰.png";
        // One path is given for all four pictures, so the button's look depends on the reason
        // alone.
        ok->set_texture_paths(path, path, path, path);
    }
}

void AlchemyDialog::confirm_recipe() {
    if (!recipe_popup()) return;
    // The state may have changed since the last clock call, so the button is brought up to date
    // before its disabled flag is trusted to stop the order.
    refresh_recipe();
    BaseButton* ok = recipe_confirm_.get();
    if (!ok || ok->is_disabled()) return;
    // The choice is copied before the transaction, so the action keeps its own kind and tier
    // whatever happens to the pending fields.
    const int kind = pending_kind_, tier = pending_tier_;
    const std::string reason = transact([this, kind, tier] {
        Host& h = game().host();
        return enqueue_pill(h.roster.state, kind, tier, facility_now(h));
    });
    if (reason.empty()) {
        // The popup is looked up again because the transaction has run in between and it may have
        // gone. After a refusal it stays open with fresh amounts, so the player can see what is
        // lacking.
        if (ui::SecondaryPopup* p = recipe_popup()) game().dialogs().close_dialog_node(p);
    } else {
        game().show_small_tip(reason, REFUSAL_TIP_COLOUR);
        refresh_recipe();
    }
}

// Slot and id both go to `claim_pill`, inside the transaction. The card that was pressed is
// replaced by the render in `transact`, so only the copied numbers and the reason are used here;
// either outcome ends in a tip, with refusals in their own colour.
void AlchemyDialog::claim_brew(int slot, int64_t id) {
    const std::string reason = transact([this, slot, id] {
        Host& h = game().host();
        return claim_pill(h.roster.state, slot, id, facility_now(h));
    });
    game().show_small_tip(reason.empty() ? std::string("丹药已放入宝库") : reason,
                          reason.empty() ? shell::TIP_INK_COLOUR : REFUSAL_TIP_COLOUR);
}

}  // namespace veltmar::facilities
