/*
 * Shows the sect rankings in a dialog with five internal boards, three world boards and a reward
 * strip under the world boards. render() replaces the whole page with one built from the system's
 * monthly data, and tabs, claims and a closed character detail ask for it through
 * request_render(), which merges requests into one deferred redraw. on_process() polls for changed
 * data and, before redrawing, works through the own sect's powers in small batches. Callbacks hold
 * weak references, since the dialog may be gone when they run. open_tianji_dialog() is the way in
 * and calls setup() before the dialog goes on the stack.
 */
#include "tianji/tianji_dialog.h"

#include <algorithm>
#include <cstdio>

#include "character/character_detail_service.h"
#include "platform/clock.h"
#include "shell/game_host.h"
#include "tianji/tianji_dialog_rules.h"
#include "tianji/tianji_module.h"
#include "tianji/tianji_portrait.h"
#include "tianji/tianji_rank_list.h"
#include "tianji/tianji_system_rules.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/dialog_template.h"
#include "ui/item_icon_catalog.h"
#include "ui/node_util.h"
#include "ui/popup_effect.h"
#include "ui/popup_template.h"
#include "ui/resource_value_rules.h"
#include "ui/settlement_dialog.h"
#include "ui/settlement_launcher.h"
#include "ui/settlement_reward_rules.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"

namespace veltmar::tianji {

namespace {

// The own sect's powers read per frame before a new month's board draws.
constexpr int64_t POWER_BATCH_USEC = 3000;

constexpr const char* INK = "#322719";
constexpr const char* VALUE_INK = "#155047";
constexpr const char* LIGHT = "#fff5d5";
constexpr const char* DIVIDER = "#8d8070";
constexpr const char* RANK_FOLDER = "美术素材/UI控件/天机榜/";
constexpr const char* CONTROL_FOLDER = "美术素材/UI控件/";
// Measured inside the page, which itself sits at PAGE_ORIGIN. The width exceeds the 611 of a row
// so that the scroll track, placed from x 617, fits beside the rows.
constexpr float LIST_Y = 386.0f;
constexpr float LIST_WIDTH = 638.0f;

std::string ranking_art(const char* file) {
    return std::string(RANK_FOLDER) + file + ".png";
}

std::string control_art(const char* file) {
    return std::string(CONTROL_FOLDER) + file + ".png";
}

// Takes a whole subtree out of pointer handling, so that dragging and portrait clicks go to the
// rank list instead of a label or picture inside a row.
void ignore_pointer(Node* node) {
    ui::walk_tree(node, [](Node* n) {
        if (Control* c = n->as_control()) c->mouse_filter = MouseFilter::Ignore;
    });
}

}  // namespace

TianjiDialog::TianjiDialog() {
    set_name("TianjiDialog");
    // Stops pointer events at the dialog, so they do not reach what lies behind it.
    mouse_filter = MouseFilter::Stop;
    set_process(true);
}

// The page owns the list, so this is null before the first full render and once the list has been
// freed.
TianjiRankList* TianjiDialog::list() const {
    return list_.get();
}

// Without a system there are no shared visuals and the image is loaded directly. The result can be
// null; art() then hides its node and art_button() draws a fallback.
TextureRef TianjiDialog::texture(const std::string& path) {
    return visuals_ ? art_texture(*visuals_, path) : ui::load_ui_image(path);
}

Label* TianjiDialog::label(Control* parent, const std::string& name, const std::string& text,
                           Rect2 rect, int size, const char* colour, HAlign align) {
    auto made = ui::make_label(text, size, align);
    made->set_name(name);
    made->set_rect(rect);
    made->vertical_alignment = VAlign::Center;
    made->mouse_filter = MouseFilter::Ignore;
    // Dark ink takes a paper rim, light words a dark one: on the boards' grainy art small
    // strokes would otherwise break up in the small window.
    const Color ink = Color::from_html(colour);
    // These are the Rec. 709 luminance weights, applied to the colour as written. INK comes to
    // about 0.16 and gets the pale rim; LIGHT comes to about 0.96 and gets the dark one.
    const bool light = 0.2126f * ink.r + 0.7152f * ink.g + 0.0722f * ink.b > 0.5f;
    made->add_theme_color_override("font_color", ink);
    made->add_theme_color_override("font_outline_color",
                                   Color::from_html(light ? "#27160f" : "#fbf1d6"));
    made->add_theme_constant_override("outline_size", 2);
    // The text is measured against the width of the rect, not its height, and the result overrides
    // the size passed to make_label().
    const int fitted = fitted_font_size(
        size, rect.size.x, [&text](int s) { return ui::text_width_for_font(text, s); });
    made->add_theme_font_size_override("font_size", fitted);
    // The parent owns the label. The returned pointer is for further styling and is valid as long
    // as the parent keeps the child.
    return parent->add_child(std::move(made));
}

TextureRect* TianjiDialog::art(Control* parent, const std::string& name, const std::string& path,
                               Rect2 rect) {
    auto t = std::make_unique<TextureRect>();
    t->set_name(name);
    t->set_texture(texture(path));
    t->ignore_texture_size = true;
    t->stretch_mode = StretchMode::Scale;
    t->mouse_filter = MouseFilter::Ignore;
    t->set_rect(rect);
    // A node without a texture is still created, hidden, so that a caller can give it a picture
    // later.
    t->set_visible(t->texture != nullptr);
    return parent->add_child(std::move(t));
}

TextureButton* TianjiDialog::art_button(Control* parent, const std::string& name,
                                        const std::string& path, const std::string& caption,
                                        Rect2 rect, int size, bool light) {
    auto b = std::make_unique<TextureButton>();
    b->set_name(name);
    TextureRef t = texture(path);
    b->texture_normal = b->texture_pressed = b->texture_hover = t;
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::Scale;
    b->focus_mode = FocusMode::None;
    b->set_rect(rect);
    TextureButton* made = parent->add_child(std::move(b));
    // Without art the button would be invisible yet still clickable, so it gets a drawn
    // background.
    if (!t)
        ui::ensure_art_fallback(made, false, Color::from_html("#2f8a68"),
                                Color::from_html("#221b14"), 3, 10);
    // build_reward_strip() finds this caption again by the name "Label", so the name must stay the
    // same in both places.
    if (!caption.empty())
        label(made, "Label", caption, Rect2({0, 0}, rect.size), size, light ? LIGHT : INK);
    return made;
}

// The three pieces join without gaps: 87 + 130 = 217 and 217 + 296 = 513. caption_raise moves the
// caption alone; with y 286 and a raise of 2 it starts at 284 while the ornaments start at 297.
void TianjiDialog::ornament_line(Control* parent, float y, const std::string& caption,
                                 float caption_raise) {
    label(parent, "OrnamentCaption", caption, Rect2(217, y - caption_raise, 296, 39), 25, INK);
    art(parent, "OrnamentLeft", ranking_art("标题左装饰"), Rect2(87, y + 11, 130, 16));
    art(parent, "OrnamentRight", ranking_art("标题右装饰"), Rect2(513, y + 11, 130, 16));
}

// Both pointers are borrowed and must outlive their use here. If either is null, render() leaves
// an empty page.
void TianjiDialog::setup(shell::GameHost* host, TianjiSystem* system) {
    host_ = host;
    system_ = system;
    // Set before any art is made, because texture() chooses its source by this pointer.
    visuals_ = system ? &visuals_of(*system) : nullptr;
    // Asked for at the opening, so it decodes on a worker before a sect board cuts from it.
    icon_sheet_ = ui::load_ui_image(ranking_art(SECT_ICON_SHEET));
    set_size(TIANJI_DIALOG_SIZE);
    set_custom_minimum_size(TIANJI_DIALOG_SIZE);
    set_meta("dialog_kind", "tianji");
    auto title = ui::make_label(TIANJI_DIALOG_TITLE, 42, HAlign::Center);
    title->set_name("TitleLabel");
    title->add_theme_font_size_override("font_size", 42);
    add_child(std::move(title));
    // The template may neither resize the dialog nor place its close button: the size set above
    // and the button's rect below belong to this layout.
    ui::PopupTemplate::apply_to_dialog(this, Dict{{"frame_width", 668},
                                                  {"frame_top", 15},
                                                  {"frame_height", 1130},
                                                  {"resize_dialog", false},
                                                  {"layout_close_button", false}});
    TextureButton* close = art_button(this, "CloseButton", control_art("关闭按钮"), "",
                                      Rect2(294, 1214, 80, 80), 0, false);
    WeakRef<TianjiDialog> weak = weak_ref<TianjiDialog>();
    close->pressed.connect([weak] {
        TianjiDialog* d = weak.get();
        if (d && d->host_) d->host_->dialogs().close_dialog_with_effect(d);
    });
    render();
}

// Gives for example "world:0" or "internal:3". The prefix keeps boards with the same number apart,
// so each has its own entry in offsets_.
std::string TianjiDialog::page_key() const {
    return (world_page_ ? "world:" : "internal:") +
           std::to_string(world_page_ ? selected_world_ : selected_internal_);
}

// Combines the month, the sect's name and the pending rewards into one number. poll() compares it
// with the one stored by render(), so a change outside these three is not noticed by polling and
// needs request_render().
uint64_t TianjiDialog::current_revision() const {
    if (!system_ || !host_) return 0;
    const Dict w = system_->data();
    return dialog_revision(w.get_int("month", 0),
                           host_->host().roster.state.get_string("sect_name"),
                           w.get_dict("pending"));
}

// The two scopes remember their selected boards separately, so switching back shows the board
// chosen there before.
void TianjiDialog::select_scope(bool world) {
    world_page_ = world;
    request_render();
}

// Clamped to the board count of the current scope, because the number later indexes the caption
// lists.
void TianjiDialog::select_board(int board) {
    if (world_page_)
        selected_world_ = std::clamp(board, 0, 2);
    else
        selected_internal_ = std::clamp(board, 0, 4);
    request_render();
}

// The first request sets the flag and later ones return until the redraw has run, so several
// changes in one frame cost one render. Deferring also keeps a tab from replacing its own page
// while its pressed signal is still being handled.
void TianjiDialog::request_render() {
    if (render_pending_ || is_queued_for_deletion()) return;
    render_pending_ = true;
    WeakRef<TianjiDialog> weak = weak_ref<TianjiDialog>();
    call_deferred([weak] {
        if (TianjiDialog* d = weak.get()) d->flush_render();
    });
}

void TianjiDialog::flush_render() {
    // Tested again because things may have changed since the request: a direct render() clears the
    // flag, and the dialog may have left the tree or be waiting for deletion.
    if (!render_pending_ || !is_inside_tree() || is_queued_for_deletion()) return;
    render();
}

void TianjiDialog::render() {
    // Cleared before building, so that a request made during the build is not swallowed and leads
    // to another render.
    render_pending_ = false;
    ++renders_;
    if (Control* old = page()) {
        // Hidden at once because the freeing is deferred; one of the old page's nodes may still be
        // in use at this point.
        old->hide();
        ui::detach_and_free_deferred(old);
    }
    auto made = std::make_unique<Control>("Page");
    made->set_position(PAGE_ORIGIN);
    made->set_size({750, 1334});
    made->mouse_filter = MouseFilter::Ignore;
    Control* page = add_child(std::move(made));
    // The dialog's tree owns the page, so a weak reference is enough and turns null when the page
    // is freed.
    page_ = page->weak_ref<Control>();
    if (!system_ || !host_) return;
    const TianjiCatalog& c = catalog();
    WeakRef<TianjiDialog> weak = weak_ref<TianjiDialog>();
    const Dict& state = host_->host().roster.state;

    // Board tabs of the scope.
    const int selected = selected_board();
    const int tab_count = world_page_ ? 3 : 5;
    for (int i = 0; i < tab_count; ++i) {
        const bool chosen = i == selected;
        // Three world tabs start at x 101, 284 and 467 with gaps of 15. Five internal tabs start
        // at 61, 183, 305, 427 and 549 with gaps of 4. Changing a tab's width means changing the
        // step as well.
        const Rect2 r =
            world_page_ ? Rect2(101 + 183 * i, 218, 168, 65) : Rect2(61 + 122 * i, 222, 118, 54);
        const std::string path = world_page_ ? ranking_art(chosen ? "长选中按钮" : "长未选中按钮")
                                             : ranking_art(chosen ? "短选中按钮" : "短未选中按钮");
        const std::string caption = world_page_ ? c.world_boards[static_cast<size_t>(i)]
                                                : c.internal_boards[static_cast<size_t>(i)];
        TextureButton* tab =
            art_button(page, "Category" + std::to_string(i), path, caption, r, 29, chosen);
        tab->pressed.connect([weak, i] {
            if (TianjiDialog* d = weak.get()) d->select_board(i);
        });
    }

    const Array entries = world_page_ ? system_->monthly_world(world_board_key(selected_world_))
                                      : system_->monthly_internal(selected_internal_);
    if (world_page_) {
        label(page, "Calendar", calendar_text(state.get_int("year", 0), state.get_int("month", 1)),
              Rect2(62, 285, 272, 35), 23, INK, HAlign::Left);
        label(page, "Countdown", countdown_text(system_->remaining()), Rect2(340, 285, 332, 35), 22,
              INK, HAlign::Right);
    } else {
        ornament_line(page, 286,
                      internal_subtitle(entries.size(),
                                        c.internal_boards[static_cast<size_t>(selected_internal_)]),
                      2);
    }

    art(page, "HeaderFrame", ranking_art("排名信息展示框"), Rect2(60, 322, 611, 55));
    const BoardHeaders headers = board_headers(world_page_, selected);
    label(page, "RankHeader", "排名", Rect2(60, 322, 120, 55), 29, INK);
    label(page, "NameHeader", headers.name, Rect2(180, 322, 300, 55), 29, INK);
    label(page, "ValueHeader", headers.value, Rect2(480, 322, 191, 55), 29, INK);
    for (float x : {177.0f, 480.0f}) {
        auto divider = std::make_unique<ColorRect>(Color::from_html(DIVIDER));
        divider->set_name("Divider");
        divider->set_rect(Rect2(x, 334, 1.5f, 32));
        divider->mouse_filter = MouseFilter::Ignore;
        page->add_child(std::move(divider));
    }

    const int rows = world_page_ ? 7 : 8;
    TextureRef track_art = texture(control_art("宝库/滑动进度条底框长版"));
    TextureRef thumb_art = texture(control_art("宝库/滑动按钮"));
    // The track keeps the height of its artwork, or spans the visible rows when there is none. The
    // list takes the larger of the two heights, so the track always fits inside it.
    const float track_h =
        track_art ? track_art->size().y : static_cast<float>(rows) * RANK_ROW_PITCH;
    auto list = std::make_unique<TianjiRankList>();
    list->set_rect(Rect2(60, LIST_Y, LIST_WIDTH,
                         std::max(static_cast<float>(rows) * RANK_ROW_PITCH, track_h)));
    // The span of the portrait inside a row, 94 wide, used for clicks. It starts where make_row()
    // puts the portrait, at 174 on world boards and 154 on internal ones, so the two places must
    // change together.
    list->portrait_from = world_page_ ? 174.0f : 154.0f;
    list->portrait_to = world_page_ ? 268.0f : 248.0f;
    // Leaves the decision to the dialog stack, and refuses input once the dialog is gone.
    list->input_allowed = [weak] {
        TianjiDialog* d = weak.get();
        return d && d->host_ && d->host_->dialogs().dialog_accepts_global_input(d);
    };
    TianjiRankList* made_list = page->add_child(std::move(list));
    const float track_w = track_art ? track_art->size().x : 22.0f;
    TextureRect* track = art(made_list, "ScrollTrack", control_art("宝库/滑动进度条底框长版"),
                             Rect2(617, 0, track_w, track_h));
    (void)track;
    const Vector2 thumb_size = thumb_art ? thumb_art->size() : Vector2(42, 156);
    TextureRect* thumb =
        art(made_list, "ScrollThumb", control_art("宝库/滑动按钮"),
            Rect2(617 + track_w / 2 - thumb_size.x / 2, 0, thumb_size.x, thumb_size.y));
    // The grab area reaches from x 610 to 638, the list's right edge, so it begins slightly left
    // of the drawn track.
    made_list->track = Rect2(610, 0, 28, track_h);
    made_list->thumb = thumb->weak_ref<TextureRect>();
    // Rows are made through this callback, which hands their ownership to the list; without a
    // dialog it returns null.
    made_list->configure(entries, rows, [weak](const Dict& entry) {
        TianjiDialog* d = weak.get();
        return d ? d->make_row(entry) : std::unique_ptr<Control>();
    });
    const std::string key = page_key();
    auto stored = offsets_.find(key);
    // The stored offset is restored before offset_changed is connected, so restoring it does not
    // write it back. The handler holds its own copy of the key and therefore keeps writing to the
    // board it was built for, even after the selection has moved on.
    made_list->scroll_to(stored == offsets_.end() ? 0.0f : stored->second);
    made_list->offset_changed.connect([weak, key](float offset) {
        if (TianjiDialog* d = weak.get()) d->offsets_[key] = offset;
    });
    made_list->portrait_clicked.connect([weak](Dict entry) {
        if (TianjiDialog* d = weak.get()) d->open_person(entry);
    });
    list_ = made_list->weak_ref<TianjiRankList>();

    if (world_page_) {
        build_reward_strip(page, entries);
    } else {
        // The eighth row starts at LIST_Y + 7 * RANK_ROW_PITCH, and the hint starts 117 below
        // that.
        const float y = LIST_Y + 7 * RANK_ROW_PITCH + 87 + 30;
        Label* hint = label(page, "ScrollHint", SCROLL_HINT, Rect2(217, y, 296, 39), 25, INK);
        hint->vertical_alignment = VAlign::Top;
        hint->modulate.a = 0.5f;
        art(page, "OrnamentLeft", ranking_art("标题左装饰"), Rect2(87, y + 11, 130, 16));
        art(page, "OrnamentRight", ranking_art("标题右装饰"), Rect2(513, y + 11, 130, 16));
    }

    // Scope tabs under the frame.
    const float scope_y = 1130 + 106;
    for (int i = 0; i < 2; ++i) {
        // Index 0 is the internal scope and 1 the world scope, so a tab is chosen when both sides
        // of the comparison agree.
        const bool chosen = (i == 1) == world_page_;
        TextureButton* scope = art_button(
            page, "Scope" + std::to_string(i), ranking_art(chosen ? "长选中按钮" : "长未选中按钮"),
            SCOPE_CAPTIONS[i], Rect2(195 + 172 * i, scope_y, 168, 65), 29, chosen);
        scope->pressed.connect([weak, i] {
            if (TianjiDialog* d = weak.get()) d->select_scope(i == 1);
        });
    }
    // Stored after the page is built, so that poll() reacts to later changes and not to the data
    // just drawn.
    revision_ = current_revision();
    // Comes last because it works on the tree as it stands, and by now the page has its tabs,
    // scope buttons and claim button.
    ui::prepare_buttons_in_tree(page);
}

// Brings together the reward waiting for this board, the own sect's best place in the entries and
// the next settlement month; reward_strip() turns them into the summary, the amounts and whether a
// claim is possible.
void TianjiDialog::build_reward_strip(Control* page, const Array& entries) {
    const std::string board = world_board_key(selected_world_);
    const Dict pending = system_->data().get_dict("pending").get_dict(board);
    const Dict best = system_->best_own(board, entries);
    const RewardStrip strip = reward_strip(board, pending, best, system_->next_settlement_month());
    art(page, "RewardFrame", ranking_art("奖励展示框"), Rect2(60, 1054, 611, 110));
    label(page, "RewardSummary", strip.summary, Rect2(83, 1067, 364, 37), 26, INK, HAlign::Left);
    if (strip.rewards.empty()) {
        label(page, "RewardEmpty", NO_REWARD_TEXT, Rect2(83, 1105, 348, 39), 23, INK, HAlign::Left);
    } else {
        for (size_t k = 0; k < strip.rewards.size(); ++k) {
            // Columns are 180 apart, starting at x 82 and 262. An amount ends 169 after its
            // column's start, so the second ends at 431, short of the claim button at 447.
            const float x = 82 + 180 * static_cast<float>(k);
            const auto& [key, amount] = strip.rewards[k];
            TextureRect* icon = art(page, "RewardIcon" + std::to_string(k),
                                    ui::settlement_resource_icon_path(key), Rect2(x, 1106, 37, 42));
            icon->stretch_mode = StretchMode::KeepAspectCentered;
            label(page, "RewardAmount" + std::to_string(k),
                  "×" + ui::formatted_resource_value(amount), Rect2(x + 40, 1106, 129, 42), 25,
                  VALUE_INK, HAlign::Left);
        }
    }
    TextureButton* button = art_button(
        page, "ClaimButton", control_art(strip.claimable ? "长通用按钮1" : "长通用按钮灰"),
        CLAIM_CAPTION, Rect2(447, 1080, 188, 61), 27, true);
    // claim() reads this state as its permission, so it has to follow strip.claimable.
    button->set_disabled(!strip.claimable);
    // The light caption takes a dark rim on the lacquer, as the game's bright buttons do.
    if (auto* caption = button->get_node_as<Label>("Label")) {
        caption->add_theme_color_override("font_outline_color", Color::from_html("#173324"));
        caption->add_theme_constant_override("outline_size", 4);
    }
    WeakRef<TianjiDialog> weak = weak_ref<TianjiDialog>();
    button->pressed.connect([weak] {
        if (TianjiDialog* d = weak.get()) d->claim();
    });
}

void TianjiDialog::claim() {
    if (!system_ || !host_ || !world_page_) return;
    auto* button =
        page() ? dynamic_cast<TextureButton*>(page()->find_child("ClaimButton", true)) : nullptr;
    // The button on the page acts as the lock. It must exist and be enabled, and it is disabled
    // before the claim starts, so a second press ahead of the redraw does nothing.
    if (!button || button->is_disabled()) return;
    button->set_disabled(true);
    const std::string board = world_board_key(selected_world_);
    // A deep copy taken before the claim, because the settlement opens later and must show the
    // amounts as they were while still pending.
    const Dict rewards =
        system_->data().get_dict("pending").get_dict(board).get_dict("rewards").duplicate(true);
    // Paid in memory; the settlement shows once the save holds.
    WeakRef<TianjiDialog> weak = weak_ref<TianjiDialog>();
    // The host is captured apart from the dialog because the answer may come after the dialog has
    // closed. The resource display, tip and settlement then still work, and just the redraw is
    // skipped.
    shell::GameHost* game = host_;
    auto answered = [weak, game, rewards](bool saved) {
        if (TianjiDialog* d = weak.get()) d->request_render();
        if (!saved) {
            game->refresh_resource_hud();
            game->show_small_tip(CLAIM_FAILED_TIP);
            return;
        }
        game->refresh_resource_hud();
        if (ui::SettlementDialog* screen =
                game->settlement_launcher().open_reward_settlement(rewards))
            ui::set_meta_flag(screen, "preserve_reward_source");
    };
    // A claim that returns false is reported here, while a failed save is reported by the
    // callback. The redraw follows in either case and sets the button from the pending data again.
    if (!system_->claim(board, answered)) host_->show_small_tip(CLAIM_FAILED_TIP);
    request_render();
}

// Cuts one cell from the shared sheet and keeps it by sect index, so that later rows and redraws
// reuse it.
TextureRef TianjiDialog::sect_icon(int64_t index) {
    auto it = icons_.find(index);
    if (it != icons_.end()) return it->second;
    if (!icon_sheet_) icon_sheet_ = ui::load_ui_image(ranking_art(SECT_ICON_SHEET));
    const TextureRef& atlas = icon_sheet_;
    TextureRef cell;
    if (atlas) {
        const auto [col, row] = sect_icon_cell(index);
        // The cell size follows from the sheet's size and its grid. Column 2, row 1 starts two
        // cell widths to the right and one cell height down. The index in the name tells the crops
        // of one sheet apart.
        const int w = atlas->width() / ICON_COLUMNS;
        const int h = atlas->height() / ICON_ROWS;
        cell = texture_crop(atlas, Rect2i{col * w, row * h, w, h},
                            atlas->name() + "#" + std::to_string(index));
    }
    icons_[index] = cell;
    return cell;
}

// Builds one row from an entry and returns it unattached. The layout depends on the selected scope
// and board as well as on the entry.
std::unique_ptr<Control> TianjiDialog::make_row(const Dict& entry) {
    const int64_t rank = entry.get_int("rank", 0);
    auto row = std::make_unique<Control>("Rank" + std::to_string(rank));
    row->set_size({611, RANK_ROW_HEIGHT});
    Control* r = row.get();
    const bool own = entry.get_bool("own", false);
    auto frame = std::make_unique<TextureRect>();
    frame->set_name("Frame");
    frame->set_texture(
        texture(ranking_art(own && world_page_ ? "排名展示框玩家宗门" : "排名展示框")));
    frame->ignore_texture_size = true;
    frame->stretch_mode = StretchMode::Scale;
    frame->set_rect(Rect2(0, 0, 611, RANK_ROW_HEIGHT));
    r->add_child(std::move(frame));
    // The first three places have medals of their own and no number label; the rest share a plain
    // medal with the rank written on it.
    if (rank >= 1 && rank <= 3) {
        art(r, "Medal",
            ranking_art(rank == 1   ? "排名1"
                        : rank == 2 ? "排名2"
                                    : "排名3"),
            Rect2(28, 9, 67, 67));
    } else {
        art(r, "Medal", ranking_art("普通排名"), Rect2(37, 18, 51, 51));
        label(r, "RankNumber", std::to_string(rank), Rect2(37, 18, 51, 51), 32, LIGHT);
    }
    const bool sect_board = world_page_ && selected_world_ == 0;
    const std::string own_name = host_ ? host_->host().roster.state.get_string("sect_name") : "";
    if (sect_board) {
        // The empty path makes a placeholder, since the picture comes from the icon sheet and not
        // from a file of its own. Visibility is set again after the texture is known.
        TextureRect* icon = art(r, "SectIcon", "", Rect2(178, 4, 80, 80));
        icon->set_texture(sect_icon(entry.get_int("sect", 0)));
        icon->set_visible(icon->texture != nullptr);
        icon->stretch_mode = StretchMode::KeepAspectCentered;
        label(r, "Name", entry.get_string("name"), Rect2(270, 9, 164, 69), 29, INK);
    } else {
        Dict person = entry.get_dict("person");
        // An entry may carry a ready person or just an actor. The actor is turned into a person
        // here, when the row is needed.
        if (person.empty() && entry.has("actor") && system_)
            person = system_->person_for(entry.get_dict("actor"), true);
        // Internal boards shift portrait and name 20 to the left, which lines the name up with the
        // post below it at x 250.
        const float d = world_page_ ? 0.0f : -20.0f;
        if (visuals_) {
            std::unique_ptr<Control> portrait = make_ranking_portrait(*visuals_, person);
            smooth_portrait(*visuals_, portrait.get());
            focus_portrait(*visuals_, portrait.get());
            portrait->set_position({174 + d, 0});
            r->add_child(std::move(portrait));
        }
        label(r, "Name", row_name(person), Rect2(270 + d, 5, 170, 38), 29, INK);
        if (world_page_) {
            const int64_t sect = entry.get_int("sect", -1);
            const int64_t grade = system_ ? system_->sect_grade(static_cast<int>(sect)) : 0;
            // The picture's number is the grade plus one, so grade 0 uses d1. The text style below
            // takes the same number, which keeps lettering and badge matched.
            TextureRef badge_art =
                texture(control_art(("角色详情/属性/d" + std::to_string(grade + 1)).c_str()));
            Vector2 size{137, 32};
            if (badge_art && badge_art->height() > 0) {
                // The smaller ratio fits the badge into 137 by 32 without distorting it: art of
                // 274 by 40 gives min(0.5, 0.8) = 0.5 and a size of 137 by 20.
                const float scale =
                    std::min(137.0f / badge_art->size().x, 32.0f / badge_art->size().y);
                size = badge_art->size() * scale;
            }
            TextureRect* badge =
                art(r, "Affiliation",
                    control_art(("角色详情/属性/d" + std::to_string(grade + 1)).c_str()),
                    Rect2(272, 45, size.x, size.y));
            (void)badge;
            // The text is inset by 4 on both sides of the badge. The floor of 1 keeps the width
            // positive for a badge of 8 or less, as the font is fitted to this width.
            Label* caption = label(r, "AffiliationText", row_affiliation(sect, own_name),
                                   Rect2(276, 45, std::max(1.0f, size.x - 8), size.y), 22, INK);
            const ui::BadgeTextStyle style = ui::ranking_badge_text_style(grade + 1);
            caption->add_theme_color_override("font_color",
                                              Color::from_html(style.font_color.c_str()));
            // With no outline colour in the style, the rim chosen by label() stays.
            if (!style.outline_color.empty())
                caption->add_theme_color_override("font_outline_color",
                                                  Color::from_html(style.outline_color.c_str()));
            caption->add_theme_constant_override("outline_size", style.outline_size);
        } else {
            label(r, "Post", row_post(person), Rect2(250, 46, 173, 31), 23, INK);
        }
    }
    // Fitted short of the row frame's corner scroll, a long realm ("合体前期10阶") too.
    label(r, "Value", board_value_text(world_page_, selected_board(), entry.get_int("value", 0)),
          Rect2(446, 13, 145, 60), 28, VALUE_INK);
    // Runs after the last child is added; anything added later would catch the pointer again.
    ignore_pointer(r);
    return row;
}

void TianjiDialog::open_person(const Dict& entry) {
    if (!host_ || !system_) return;
    ui::DialogStack& stack = host_->dialogs();
    // One character detail at a time: further portrait clicks are ignored while one is live.
    if (ui::is_live(stack.dialog("character_dialog"))) return;
    const bool own = entry.get_bool("own", false);
    // An own member comes with the entry. Anyone else is built from the actor and deeply copied,
    // so the detail works on data of its own.
    Dict person = own ? entry.get_dict("person")
                      : system_->person_for(entry.get_dict("actor"), true).duplicate(true);
    if (person.empty()) return;
    // An empty id marks an own member, whom poll() does not follow. For others, the id and month
    // let it refresh the detail when the month changes.
    detail_id_ = own ? std::string() : entry.get_dict("actor").get_string("id");
    detail_month_ = system_->data().get_int("month", 0);
    host_->open_feature(
        "character",
        Dict{{"person", person}, {"tab", "属性"}, {"animate", true}, {"readonly", !own}});
    Control* detail = dynamic_cast<Control*>(stack.dialog("character_dialog"));
    // The feature may not have opened, so the id is cleared again and nothing is left to follow.
    if (!detail) {
        detail_id_.clear();
        return;
    }
    // Set ahead of the refresh, so that the affiliation is already in place when the detail is
    // drawn again.
    detail->set_meta("tianji_affiliation", own ? host_->host().roster.state.get_string("sect_name")
                                               : person.get_string("tianji_sect"));
    if (auto* service = host_->host().features.service<character::CharacterDetailService>())
        service->refresh(person, service->active_tab());
    detail_ = detail->weak_ref<Control>();
    WeakRef<TianjiDialog> weak = weak_ref<TianjiDialog>();
    // poll() leaves the boards alone while a detail is open, so closing it asks for a redraw to
    // catch up. The tree check skips this when the ranking dialog has itself left the tree.
    detail->tree_exited.connect([weak] {
        TianjiDialog* d = weak.get();
        if (!d) return;
        d->detail_id_.clear();
        d->detail_.reset();
        if (d->is_inside_tree()) d->request_render();
    });
}

void TianjiDialog::on_process(double delta) {
    if (warming_) {
        // Spends up to about 3 ms per frame on the powers and continues from warm_next_ in the
        // next one. The old page stays visible meanwhile, and polling pauses until the batch work
        // is finished and the redraw requested.
        if (system_ && !system_->warm_own_powers(warm_people_, warm_next_, POWER_BATCH_USEC)) {
            platform::note_work_left();
            return;
        }
        warming_ = false;
        warm_people_ = Array();
        request_render();
        return;
    }
    // Adds up frame times, so the interval between polls does not depend on the frame rate.
    poll_ += delta;
    if (poll_ < POLL_SECONDS) return;
    poll_ = 0.0;
    poll();
}

// Has two tasks: with a character detail open it keeps that detail current, otherwise it watches
// the boards for changes.
void TianjiDialog::poll() {
    if (!system_ || !host_) return;
    ui::DialogStack& stack = host_->dialogs();
    Node* open = stack.dialog("character_dialog");
    if (ui::is_live(open)) {
        const int64_t month = system_->data().get_int("month", 0);
        if (detail_id_.empty() || month == detail_month_) return;
        detail_month_ = month;
        for (const Value& v : system_->data().get_array("actors")) {
            Dict actor = v.as_dict();
            if (actor.get_string("id") != detail_id_) continue;
            // The person is built afresh from the actor, and the tab the player has open is kept.
            if (auto* service = host_->host().features.service<character::CharacterDetailService>())
                service->refresh(system_->person_for(actor, true).duplicate(true),
                                 service->active_tab());
            return;
        }
        // The actor is no longer in the world's list. Clearing the id before closing makes a poll
        // during the closing effect return early, so the tip is not shown twice.
        detail_id_.clear();
        stack.close_dialog_with_effect(open);
        host_->show_small_tip(LEFT_BOARD_TIP);
        return;
    }
    TianjiRankList* l = list();
    // A redraw would replace the list under the player's finger, so it waits for the drag to end.
    // revision_ stays unchanged until then, and a later poll still finds the difference.
    if (l && !l->dragging() && current_revision() != revision_) {
        warming_ = true;
        warm_people_ = system_->own_people();
        warm_next_ = 0;
    }
}

TianjiDialog* tianji_dialog(shell::GameHost& game) {
    return dynamic_cast<TianjiDialog*>(game.dialogs().dialog(TIANJI_DIALOG_FIELD));
}

// Returns null when the entry is not allowed, the dialog is already open, the system is
// unavailable or the save fails; otherwise it returns the opened dialog, which the stack owns.
TianjiDialog* open_tianji_dialog(shell::GameHost& game) {
    if (!game.feature_entry_allowed("tianji")) return nullptr;
    if (tianji_dialog(game)) return nullptr;
    TianjiFields& fields = tianji_fields(game.host());
    if (!fields.ensure_tianji_system()) return nullptr;
    TianjiSystem* system = fields.live_system();
    if (!system) return nullptr;
    // A world made or migrated since the last save is kept before anything shows it.
    if (system->needs_save) {
        // If saving fails the dialog does not open and needs_save stays set, so the next attempt
        // tries to save again.
        if (!shell::save_game(game.host())) return nullptr;
        system->needs_save = false;
    }
    auto dialog = std::make_unique<TianjiDialog>();
    dialog->theme = game.game_theme();
    dialog->setup(&game, system);
    // The reveal plays once the dialog is fitted to the screen.
    ui::set_meta_flag(dialog.get(), "suppress_popup_reveal");
    Control* opened = game.dialogs().open_dialog(TIANJI_DIALOG_FIELD, std::move(dialog), true);
    auto* made = dynamic_cast<TianjiDialog*>(opened);
    if (!made) return nullptr;
    made->set_meta("window_popup_footprint", Value(Rect2({0, 0}, TIANJI_DIALOG_SIZE)));
    ui::fit_dialog_control_to_screen(ui::WindowLayoutService::of(made->get_tree()), made, 1.0f);
    made->remove_meta("suppress_popup_reveal");
    ui::play_popup_reveal(made);
    return made;
}

}  // namespace veltmar::tianji
