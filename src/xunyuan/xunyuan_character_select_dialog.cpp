/*
 * Shows a scrollable grid of people from the sect roster and reports the tapped one by registry
 * number. Set-up wires the controls once, then population filters and sorts the roster into
 * `people_`, and the window step builds cards for the part in view and swaps them as the scroll
 * position moves. Scroll bar input turns into a scroll position, which in turn places the handle
 * and picks the cards. `yunyou_mode` switches the sort key and the line on each card from battle
 * power to contribution, and adds two clearing buttons. Choices leave as signals, and the owner
 * acts on them.
 */
#include "xunyuan/xunyuan_character_select_dialog.h"

#include <algorithm>

#include "core/number_formatter.h"
#include "engine/containers.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "sect/roster_rules.h"
#include "shell/game_host.h"
#include "ui/button_feedback.h"
#include "ui/node_util.h"
#include "ui/role_card_scene.h"
#include "ui/text_styling.h"
#include "ui/widget_factory.h"
#include "xunyuan/xunyuan_character_select_rules.h"

namespace veltmar::xunyuan {

namespace {

constexpr const char* PRIMARY_LONG_ART = "美术素材/UI控件/长通用按钮1.png";
constexpr const char* SECONDARY_LONG_ART = "美术素材/UI控件/长通用按钮2.png";

// Gives the font measurement the plain function shape that `power_row_layout` takes as its
// measuring callback.
float text_width(const std::string& text, int size) {
    return ui::text_width_for_font(text, size);
}

}  // namespace

XunyuanCharacterSelectDialog::XunyuanCharacterSelectDialog()
    : Control(CHARACTER_SELECT_DIALOG_NAME) {
    set_size({750, 1334});
}

// The static flag lets repeated calls through harmlessly: the type is registered on the first call
// and later ones return at once.
void XunyuanCharacterSelectDialog::register_layout_type() {
    static bool done = false;
    if (done) return;
    done = true;
    veltmar::register_layout_type("XunyuanCharacterSelectDialog",
                                  [] { return std::make_unique<XunyuanCharacterSelectDialog>(); });
}

// The four lookups resolve their paths on every call and keep no pointer, so callers test the
// result for null before using it.
ScrollContainer* XunyuanCharacterSelectDialog::character_scroll() const {
    return get_node_as<ScrollContainer>("Content/CharacterScroll");
}
GridContainer* XunyuanCharacterSelectDialog::character_grid() const {
    return get_node_as<GridContainer>("Content/CharacterScroll/CharacterGrid");
}
Control* XunyuanCharacterSelectDialog::scroll_track() const {
    return get_node_as<Control>("Content/ScrollTrack");
}
Control* XunyuanCharacterSelectDialog::scroll_handle() const {
    return get_node_as<Control>("Content/ScrollHandle");
}

// May come before or after set-up. Before it, the values are only stored and `setup` populates
// from them; after it, the list is rebuilt at once. A null host is accepted and leaves the grid
// empty.
void XunyuanCharacterSelectDialog::configure(shell::GameHost* host, int64_t realm_filter,
                                             std::vector<std::string> excluded) {
    host_ = host;
    realm_filter_ = realm_filter;
    excluded_ = std::move(excluded);
    if (set_up_) populate_characters();
}

// The flag keeps a repeated ready call from connecting every signal twice and adding a second pair
// of squad buttons.
void XunyuanCharacterSelectDialog::on_ready() {
    if (!set_up_) setup();
}

// ---------------------------------------------------------------- set-up

void XunyuanCharacterSelectDialog::setup() {
    // Set first, so a `configure` call from here on rebuilds the list itself.
    set_up_ = true;
    auto* self = this;
    if (auto* close_button = get_node_as<BaseButton>("CloseButton"))
        close_button->pressed.connect_bound(life_token(), [self] { self->close(); });
    // The mode is read here once for the layout, so `yunyou_mode` has to be set before the dialog
    // becomes ready. Changing it later would alter sorting and card text but not add the buttons.
    if (yunyou_mode) build_squad_actions();
    if (ScrollContainer* scroll = character_scroll()) {
        // The container's own bar stays hidden because the track and handle of this dialog stand
        // in for it.
        scroll->vertical_scroll_mode = ScrollMode::NeverShow;
        scroll->wheel_step = picker::WHEEL_NOTCH;
        // The handle follows at once, while the costlier card work is queued, so a burst of scroll
        // changes leads to one rebuild.
        scroll->scroll_changed.connect_bound(life_token(), [self](float) {
            self->place_handle();
            self->queue_render_window();
        });
        scroll->scroll_ended.connect_bound(life_token(), [self] { self->place_handle(); });
        scroll->resized.connect_bound(life_token(), [self] { self->place_handle(); });
    }
    if (Control* track = scroll_track()) {
        track->mouse_filter = MouseFilter::Stop;
        track->gui_input.connect_bound(life_token(),
                                       [self](const InputEvent& e) { self->on_track_input(e); });
    }
    if (Control* handle = scroll_handle()) {
        handle->mouse_filter = MouseFilter::Stop;
        handle->gui_input.connect_bound(life_token(),
                                        [self](const InputEvent& e) { self->on_handle_input(e); });
    }
    populate_characters();
}

void XunyuanCharacterSelectDialog::build_squad_actions() {
    // Moves list and track to y 200 with height 718, so they end at 918 and leave 28 units above
    // the buttons at 946. The handle needs no change here, since `place_handle` derives its place
    // from the track.
    for (const char* name : {"Content/CharacterScroll", "Content/ScrollTrack"})
        if (auto* c = get_node_as<Control>(name)) {
            c->set_position({c->get_position().x, 200});
            c->set_size({c->get_size().x, 718});
        }
    Control* content = get_node_as<Control>("Content");
    if (!content) return;
    struct Action {
        const char* name;
        const char* caption;
        const char* art;
        float x;
        // Sent with `clear_requested`: true for clearing everything, false for the one slot.
        bool all;
    } actions[] = {{"ClearAll", "全部取消", PRIMARY_LONG_ART, 126, true},
                   {"ClearSlot", "取消选择", SECONDARY_LONG_ART, 396, false}};
    auto* self = this;
    for (const Action& a : actions) {
        auto button = std::make_unique<TextureButton>();
        button->set_name(a.name);
        button->set_texture_paths(a.art);
        button->ignore_texture_size = true;
        button->stretch_mode = StretchMode::Scale;
        // Both buttons are 228 wide: the first spans 126 to 354 and the second starts at 396, a
        // gap of 42.
        button->set_rect({a.x, 946, 228, 64});
        auto label = ui::make_label(a.caption, 27, HAlign::Center);
        label->set_name("Label");
        label->set_rect({0, 0, 228, 64});
        label->vertical_alignment = VAlign::Center;
        ui::style_scene_label(label.get(), 27, Color::from_html("#fff5d9", Color()),
                              Color::from_html("#2a1b12", Color()), 3);
        label->horizontal_alignment = HAlign::Center;
        // The label covers the whole button, so it has to let the mouse through for the button to
        // be pressed.
        label->mouse_filter = MouseFilter::Ignore;
        button->add_child(std::move(label));
        // Copied to a local because `a` refers into an array that is gone by the time the button
        // is pressed.
        const bool all = a.all;
        button->pressed.connect_bound(life_token(),
                                      [self, all] { self->clear_requested.emit(all); });
        content->add_child(std::move(button));
    }
}

// ---------------------------------------------------------------- population

int64_t XunyuanCharacterSelectDialog::power_of(const Dict& person) {
    const int64_t no = person.get_int("registry_no", -1);
    if (auto it = power_cache_.find(no); it != power_cache_.end()) return it->second;
    return host_ ? host_->sect_battle_power(person) : 0;
}

// Without the contribution service everyone counts as 0.0, which matches the "0%" that
// `populate_card` then writes.
double XunyuanCharacterSelectDialog::contribution_of(const Dict& person) {
    auto* squads = host_ ? host_->host().features.service<RosterContributionService>() : nullptr;
    return squads ? squads->bonus(person, yunyou_tier) : 0.0;
}

void XunyuanCharacterSelectDialog::sort_by_power_and_realm(std::vector<Dict>& people) {
    if (yunyou_mode) {
        // Bonuses are looked up during the comparisons, so they must not change while the sort
        // runs. The sort is stable: people the rule ranks equal keep their roster order.
        std::stable_sort(people.begin(), people.end(), [this](const Dict& a, const Dict& b) {
            return picker::contribution_order_before(a, contribution_of(a), b, contribution_of(b));
        });
        return;
    }
    // Each power is paired with its person before sorting, so the comparison works on fixed
    // numbers and does no lookups.
    std::vector<std::pair<Dict, int64_t>> keyed;
    keyed.reserve(people.size());
    for (const Dict& p : people) keyed.emplace_back(p, power_of(p));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return picker::power_order_before(a.first, a.second, b.first, b.second);
    });
    for (size_t i = 0; i < keyed.size(); ++i) people[i] = keyed[i].first;
}

// Rebuilds the list from the roster: empty the grid, filter, cache powers, sort, then draw the
// window. The order matters, because sorting reads the cache and the window indexes the sorted
// `people_`.
void XunyuanCharacterSelectDialog::populate_characters() {
    GridContainer* grid = character_grid();
    if (!grid) return;
    // The loop ends only because each child leaves the grid immediately; just the freeing is
    // deferred, so a card may be dropped from within its own signal.
    while (grid->get_child_count() > 0) {
        Node* child = grid->get_child(grid->get_child_count() - 1);
        ui::detach_and_free_deferred(child);
    }
    grid->set_leading_space(0);
    people_.clear();
    // The recorded range has to be emptied together with the grid, since `render_window` uses it
    // to match children to people.
    rendered_ = {0, 0};
    if (!host_) {
        refresh_scroll();
        return;
    }
    Host& host = host_->host();
    std::vector<Dict> kept;
    for (const Value& v : sect::get_roster(host.roster))
        if (picker::picker_lists(v, realm_filter_, excluded_)) kept.push_back(v.as_dict());
    // The contribution mode neither sorts by power nor shows it, so the costly pass is skipped
    // there.
    if (!yunyou_mode) {
        // Each person's power once, in one pass over an indexed roster.
        power_cache_.clear();
        // The begin and end calls form a pair around the loop; an early return between them would
        // leave the roster calculation open.
        sect::begin_roster_calculation(host.roster);
        for (const Dict& p : kept)
            power_cache_[p.get_int("registry_no", -1)] = host_->sect_battle_power(p);
        sect::end_roster_calculation(host.roster);
    }
    sort_by_power_and_realm(kept);
    people_ = std::move(kept);
    render_window();
    auto* self = this;
    // Sizing the scroll range waits for the deferred call. The dialog may be gone by then, hence
    // the check of the life token before `self` is touched.
    call_deferred([self, life = life_token()] {
        if (life->alive()) self->refresh_scroll();
    });
}

std::unique_ptr<Control> XunyuanCharacterSelectDialog::make_character_card(const Dict& person,
                                                                           bool populate) {
    auto card = std::make_unique<TextureButton>();
    const int64_t no = person.get_int("registry_no", -1);
    // The name carries the registry number and is the card's identity: `render_window` compares it
    // to decide whether a card can be kept.
    card->set_name(picker::card_name(no));
    card->set_texture_paths(PICKER_CARD_FRAME_PATH);
    card->ignore_texture_size = true;
    card->stretch_mode = StretchMode::Scale;
    card->set_custom_minimum_size(picker::CARD_SIZE);
    card->set_size(picker::CARD_SIZE);
    card->focus_mode = FocusMode::None;
    card->cursor_shape = CursorShape::PointingHand;
    auto* self = this;
    // Captures the number, not a list index, so the card still means the same person after a new
    // sort.
    card->pressed.connect_bound(life_token(), [self, no] { self->select_character(no); });
    if (populate) populate_card(card.get(), person);
    return card;
}

void XunyuanCharacterSelectDialog::populate_card(Control* card, const Dict& person) {
    if (!card || !host_) return;
    auto preview = ui::make_character_template_preview(*host_, person, picker::PREVIEW_SIZE,
                                                       person.get_string("member_post"), true, true,
                                                       true, true);
    preview->set_name("CharacterTemplate");
    preview->set_position({0, 0});
    // The preview and everything in it ignore the mouse, so a tap anywhere on the picture reaches
    // the card button.
    ui::set_control_tree_mouse_filter(preview.get(), MouseFilter::Ignore);
    card->add_child(std::move(preview));

    // The icon is hidden in contribution mode, so the row layout is given zero width for it.
    const float icon_width = yunyou_mode ? 0.0f : picker::POWER_ICON_WIDTH;
    std::string text;
    Color color = Color::from_html("#241a10", Color());
    if (yunyou_mode) {
        auto* squads = host_->host().features.service<RosterContributionService>();
        text = "贡献" + (squads ? squads->bonus_text(person, yunyou_tier) : std::string("0%"));
        color = Color::from_html("#287047", Color());
    } else {
        text = "战力 " + NumberFormatter::compact(power_of(person));
    }
    picker::PowerRowLayout row = picker::power_row_layout(text, icon_width, text_width);
    auto icon = std::make_unique<TextureRect>();
    icon->set_name("PowerIcon");
    icon->set_texture_path(POWER_ICON_PATH);
    icon->ignore_texture_size = true;
    icon->stretch_mode = StretchMode::KeepAspectCentered;
    icon->set_rect({row.icon_position, {22, 22}});
    icon->mouse_filter = MouseFilter::Ignore;
    if (yunyou_mode) icon->hide();
    card->add_child(std::move(icon));
    auto label = ui::make_label(text, row.font_size);
    label->set_name("PowerLabel");
    label->set_rect(row.label_rect);
    label->clip_text = true;
    label->add_theme_color_override("font_color", color);
    // A paper-coloured rim keeps the small line clear of the band and its ornaments.
    label->add_theme_color_override("font_outline_color", Color::from_html("#f6ecd4", Color()));
    label->add_theme_constant_override("outline_size", 2);
    label->mouse_filter = MouseFilter::Ignore;
    card->add_child(std::move(label));
}

// ---------------------------------------------------------------- the window of cards

void XunyuanCharacterSelectDialog::queue_render_window() {
    // One pending call is enough, because the window is computed from the scroll position at the
    // time it runs.
    if (window_queued_) return;
    window_queued_ = true;
    auto* self = this;
    call_deferred([self, life = life_token()] {
        if (!life->alive()) return;
        // Cleared before rendering, so a scroll change raised during the render can queue another
        // pass.
        self->window_queued_ = false;
        self->render_window();
    });
}

// Makes the grid hold exactly the cards of the range in view, reusing those already there. With 6
// to 18 rendered and 9 to 21 wanted (ends excluded), people 9 to 17 keep their cards, 6 to 8 lose
// theirs, and 18 to 20 get new ones.
void XunyuanCharacterSelectDialog::render_window() {
    GridContainer* grid = character_grid();
    ScrollContainer* scroll = character_scroll();
    if (!grid || !scroll || !is_inside_tree()) return;
    const auto [first, end] =
        picker::window_range(scroll->get_scroll_vertical(), scroll->get_size().y, people_.size());
    // The grid holds the cards of [rendered_.first, rendered_.second) in order, and nothing
    // else: a sect of thousands makes a few rows of cards, not one per person.
    std::vector<Control*> held;
    for (int k = 0; k < grid->get_child_count(); ++k)
        held.push_back(dynamic_cast<Control*>(grid->get_child(k)));
    // Finds the card already made for person `i`, or null. Child position is `i` minus the old
    // start, so with a start of 6 person 9 is child 3; the name check then refuses a card
    // belonging to someone else.
    auto held_card = [&](size_t i) -> Control* {
        if (i < rendered_.first || i >= rendered_.second) return nullptr;
        const size_t k = i - rendered_.first;
        if (k >= held.size() || !held[k]) return nullptr;
        const int64_t no = people_[i].get_int("registry_no", -1);
        return held[k]->get_name() == picker::card_name(no) ? held[k] : nullptr;
    };
    std::vector<Control*> window;
    for (size_t i = first; i < end; ++i) window.push_back(held_card(i));
    // Runs after the wanted cards are collected, so only cards outside the new range are dropped.
    for (Control* card : held)
        if (card && std::find(window.begin(), window.end(), card) == window.end())
            ui::detach_and_free_deferred(card);
    // Empty space stands in for the rows above the window, which keeps cards at their true height
    // in the full list. If two rows are skipped, the lead is two row heights.
    const float lead = static_cast<float>(first / picker::COLUMNS) * picker::ROW_HEIGHT;
    grid->set_leading_space(lead);
    for (size_t i = first; i < end; ++i) {
        Control* card = window[i - first];
        if (!card) {
            card = grid->add_child(make_character_card(people_[i], false));
            populate_card(card, people_[i]);
            // In place before the grid's next layout, so no frame draws it at the top.
            const size_t k = i - first;
            card->set_position(
                {static_cast<float>(k % picker::COLUMNS) *
                     (picker::CARD_SIZE.x + picker::COLUMN_GAP),
                 lead + static_cast<float>(k / picker::COLUMNS) * picker::ROW_HEIGHT});
        }
        // New cards are appended at the end, so scrolling up would leave them behind the kept
        // ones. Going through the range in ascending order settles positions from the front, and
        // the next pass relies on that order.
        grid->move_child(card, static_cast<int>(i - first));
    }
    // Stored last, because `held_card` needs the old range until the new window is complete.
    rendered_ = {first, end};
}

// ---------------------------------------------------------------- the scroll bar

float XunyuanCharacterSelectDialog::max_scroll() const {
    ScrollContainer* scroll = character_scroll();
    GridContainer* grid = character_grid();
    if (!scroll || !grid) return 0;
    // Takes the larger of the actual and the minimum height, so the range is right even if only
    // one of them has been updated.
    return picker::max_scroll(std::max(grid->get_size().y, grid->custom_minimum_size().y),
                              scroll->get_size().y);
}

void XunyuanCharacterSelectDialog::refresh_scroll() {
    ScrollContainer* scroll = character_scroll();
    GridContainer* grid = character_grid();
    if (scroll && grid) {
        const float view = scroll->get_size().y;
        const float content = picker::content_height(people_.size());
        // The grid is never shorter than the view: with a view of 718 and content of 400 it
        // becomes 718 high, and there is nothing to scroll.
        grid->set_custom_minimum_size({picker::GRID_WIDTH, std::max(view, content)});
        grid->set_size({picker::GRID_WIDTH, std::max(view, content)});
        // The old position survives a rebuild but may lie beyond a shorter list: at 900 with a new
        // maximum of 300 it becomes 300. The grid is resized first because `max_scroll` reads its
        // height.
        scroll->set_scroll_vertical(std::clamp(scroll->get_scroll_vertical(), 0.0f, max_scroll()));
    }
    place_handle();
}

void XunyuanCharacterSelectDialog::place_handle() {
    Control* track = scroll_track();
    Control* handle = scroll_handle();
    ScrollContainer* scroll = character_scroll();
    if (!track || !handle || !scroll) return;
    const float range = max_scroll();
    track->set_visible(range > 0);
    handle->set_visible(range > 0);
    // Keeps the handle at least 4 narrower than the track. A handle of 24 on a track of 20 becomes
    // 16 and sits 2 in from each side.
    const float width = std::min(handle->get_size().x, track->get_size().x - 4);
    picker::ScrollBar bar{track->get_position().y, track->get_size().y, handle->get_size().y};
    handle->set_size({width, handle->get_size().y});
    handle->set_position({track->get_position().x + (track->get_size().x - width) * 0.5f,
                          picker::handle_top(bar, scroll->get_scroll_vertical(), range)});
}

// Clamps the position, then updates the handle and cards directly, so dragging doesn't wait for
// the queued pass. That later pass finds the cards in place and reuses them.
void XunyuanCharacterSelectDialog::scroll_to(float position) {
    if (ScrollContainer* scroll = character_scroll())
        scroll->set_scroll_vertical(std::clamp(position, 0.0f, max_scroll()));
    place_handle();
    render_window();
}

void XunyuanCharacterSelectDialog::on_handle_input(const InputEvent& e) {
    Control* track = scroll_track();
    Control* handle = scroll_handle();
    if (!track || !handle) return;
    if (e.is_press()) {
        dragging_handle_ = true;
        // Global coordinates are used because the handle moves under the pointer, which would
        // shift local ones during the drag.
        drag_from_y_ = e.global_position.y;
        drag_handle_top_ = handle->get_position().y;
        return;
    }
    if (e.is_release()) {
        dragging_handle_ = false;
        return;
    }
    if (e.is_motion() && dragging_handle_) {
        picker::ScrollBar bar{track->get_position().y, track->get_size().y, handle->get_size().y};
        // Measured from the press, not from the previous event, so rounding or clamping doesn't
        // add up over a long drag.
        const float dy = e.global_position.y - drag_from_y_;
        scroll_to(picker::scroll_after_handle_drag(bar, drag_handle_top_, dy, max_scroll()));
    }
}

void XunyuanCharacterSelectDialog::on_track_input(const InputEvent& e) {
    Control* track = scroll_track();
    Control* handle = scroll_handle();
    if (!track || !handle) return;
    if (e.is_release()) {
        dragging_track_ = false;
        return;
    }
    // Motion counts only after a press on the track; from then on the list follows the pointer
    // until release.
    if (!e.is_press() && !(e.is_motion() && dragging_track_)) return;
    dragging_track_ = true;
    picker::ScrollBar bar{track->get_position().y, track->get_size().y, handle->get_size().y};
    // Here the local position fits, since the track stays still while the list scrolls.
    scroll_to(picker::scroll_for_track_press(bar, e.position.y, max_scroll()));
}

// ---------------------------------------------------------------- what a tap does

void XunyuanCharacterSelectDialog::select_character(int64_t registry_no) {
    // A person without a `registry_no` has the default -1, and tapping that card reports nothing.
    if (registry_no >= 0) character_selected.emit(registry_no);
}

// Only raises the request; the dialog neither hides nor frees itself here.
void XunyuanCharacterSelectDialog::close() {
    close_requested.emit();
}

}  // namespace veltmar::xunyuan
