/*
 * Builds and runs the treasury popup: a scrolling page of stored items, the loadout slots, the
 * safe box, the cargo hold and the sale column. The records in the game state are the source;
 * rebuild retires the old child nodes and makes new ones from them, while clicks, drops and sales
 * change the records and then have the view redrawn. With a preparation screen attached, its
 * records are pulled into the state before a change and pushed back after it. Redraws requested
 * through defer_refresh_preserving_scroll wait in on_process until no press or drag is under way.
 */
#include "treasury/treasury_dialog.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/number_formatter.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"
#include "registry/expedition_screen.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "shell/text_catalog.h"
#include "treasury/host_treasury.h"
#include "treasury/item_detail_rules.h"
#include "treasury/relic_collection_service.h"
#include "treasury/treasury_rules.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/resource_value_rules.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"
#include "xuhai_gear/cargo_grid_view.h"
#include "xuhai_gear/xuhai_loadout_caption_rules.h"
#include "xuhai_gear/xuhai_storage_rules.h"

namespace veltmar::treasury {

using items::instance_id_text;
using xuhai_gear::CargoGridViewport;
using xuhai_gear::CELL_SIZE;
using xuhai_gear::CELL_STEP;
using xuhai_gear::HANDLE_TRAVEL;
using xuhai_gear::PAGE_COLUMNS;
using xuhai_gear::PAGE_CONTENT_HEIGHT;
using xuhai_gear::PAGE_ROWS;
using xuhai_gear::PAGE_SCROLL_RANGE;
using xuhai_gear::PAGE_VIEW_HEIGHT;
using xuhai_gear::PAGE_VIEW_WIDTH;
using xuhai_gear::SAFE_COLUMNS;
using xuhai_gear::SAFE_FOUR_ROW_CELL;
using xuhai_gear::SAFE_FOUR_ROW_STEP;
using xuhai_gear::SMALL_CELL;
using xuhai_gear::SMALL_STEP;
using xuhai_gear::span;

namespace {

// A compile-time constant, so it is ready when the path strings below are put together during
// static initialisation.
constexpr const char* TREASURY_ART = "美术素材/UI控件/";
const std::string TAB_ON = std::string(TREASURY_ART) + "宝库/宝库标签选中.png";
const std::string TAB_OFF = std::string(TREASURY_ART) + "宝库/宝库标签未选中.png";
const std::string TAB_LOCKED = std::string(TREASURY_ART) + "宝库/宝库标签未解锁.png";
const std::string FRAME_LARGE = std::string(TREASURY_ART) + "搜刮页/格子展示框.png";
const std::string FRAME_SMALL = std::string(TREASURY_ART) + "搜刮页/格子展示框小.png";
const std::string CELL_ART = std::string(TREASURY_ART) + "搜刮页/格子.png";
const std::string SLIDER_TRACK_ART = std::string(TREASURY_ART) + "宝库/滑动进度条底框.png";
const std::string SLIDER_HANDLE_ART = std::string(TREASURY_ART) + "宝库/滑动按钮.png";
const std::string CHECK_FRAME_ART = std::string(TREASURY_ART) + "宝库/打勾框.png";
const std::string CHECK_MARK_ART = std::string(TREASURY_ART) + "宝库/打勾.png";
const std::string CLOSE_BUTTON_ART = std::string(TREASURY_ART) + "搜刮页/超长通用按钮1.png";
// add_button compares its art with SHORT_2 and CLOSE_BUTTON_ART to choose a green fallback;
// SHORT_1, like any other art, falls back to red.
const std::string SHORT_1 = std::string(TREASURY_ART) + "短通用按钮1.png";
const std::string SHORT_2 = std::string(TREASURY_ART) + "短通用按钮2.png";
// The short buttons' words: the dialog draws at about 0.96, and 21 is the least that reads at
// the default window.
constexpr int SHORT_FONT = 21;
// A short button's caption keeps this far from each side, and shrinks no further than reads.
constexpr float SHORT_CAPTION_MARGIN = 12;
// The floor handed to shrink_to_fit, one point below SHORT_FONT.
constexpr int SHORT_CAPTION_SMALLEST = 20;
const std::string STONE_ART = std::string(TREASURY_ART) + "资源图标/灵石.png";

// INK is for words on the pale frames and on open tabs that are not current. LIGHT goes on the
// green and red buttons, the current tab and the dark sale column.
const Color INK = Color::from_html("#25190d");
const Color LIGHT = Color::from_html("#f8edcf");
const Color OUTLINE = Color::from_html("#17382c");

// A control whose input goes to one handler, and which may take drops.
class GridArea : public Control {
    VELTMAR_NODE_CLASS(GridArea)
    GridArea() = default;
    // Returns whether the event was used. Without a handler the event counts as unused.
    std::function<bool(const InputEvent&)> handler;

  protected:
    GridArea(const GridArea&) = default;
    bool on_gui_input(const InputEvent& event) override { return handler ? handler(event) : false; }
};

// Draws a plain panel over the whole of a node whose art did not load. A child of the same name
// makes the call do nothing, so it can be repeated. The panel ignores the mouse, which leaves
// presses to the node itself.
void fallback_panel(Control* node, Color fill, Color border, int radius, int width = 2,
                    const char* name = "ArtFallback") {
    if (!node || node->get_node(name)) return;
    auto panel = std::make_unique<Panel>();
    panel->set_name(name);
    panel->mouse_filter = MouseFilter::Ignore;
    panel->set_full_rect();
    panel->add_theme_stylebox_override("panel", ui::make_style(fill, border, width, radius));
    Control* raw = node->add_child(std::move(panel));
    // First among the children, so labels and marks lie over the panel whether they were added
    // before or after it.
    node->move_child(raw, 0);
}

// Returns the node even when its art is absent; the fallback then sits inside it, so moving,
// hiding or tinting the node works the same either way. The node ignores the mouse, and callers
// that want input from it, such as the scroll track and handle, change the filter afterwards.
TextureRect* add_art(Control* parent, const std::string& name, const std::string& art, Rect2 rect,
                     Color fill, Color border, int radius = 8) {
    auto t = std::make_unique<TextureRect>();
    t->set_name(name);
    t->mouse_filter = MouseFilter::Ignore;
    t->ignore_texture_size = true;
    t->stretch_mode = StretchMode::Scale;
    t->set_rect(rect);
    TextureRef tex = ui::load_ui_image(art);
    t->set_texture(tex);
    TextureRect* raw = parent->add_child(std::move(t));
    if (!tex) fallback_panel(raw, fill, border, radius);
    return raw;
}

// The defaults give words without an outline. The label ignores the mouse, so a caption lying on a
// button does not take its press.
Label* add_label(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                 int size, Color colour, HAlign align = HAlign::Center,
                 Color outline = Color(0, 0, 0, 0), int outline_size = 0) {
    auto l = std::make_unique<Label>(text);
    l->set_name(name);
    l->set_rect(rect);
    ui::style_scene_label(l.get(), size, colour, outline, outline_size);
    l->horizontal_alignment = align;
    l->vertical_alignment = VAlign::Center;
    l->mouse_filter = MouseFilter::Ignore;
    return parent->add_child(std::move(l));
}

// One shared texture, 1 by 1, for buttons whose look comes from their child nodes and for buttons
// whose art did not load.
TextureRef blank_texture() {
    static TextureRef blank = Texture::create(Image::create(1, 1), "treasury_blank");
    return blank;
}

// Makes a button with art and a caption and returns it without a press handler; the caller
// connects its own. Size and caption rules depend on the width: below 120 the short-button rules
// apply.
TextureButton* add_button(Control* parent, const std::string& name, const std::string& art,
                          Rect2 rect, const std::string& text, int size, bool outlined) {
    auto b = std::make_unique<TextureButton>();
    b->set_name(name);
    b->set_rect(rect);
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::Scale;
    b->focus_mode = FocusMode::None;
    TextureRef tex = ui::load_ui_image(art);
    b->texture_normal = tex ? tex : blank_texture();
    // One texture serves all states, so hovering, pressing or disabling swaps no picture.
    // build_close dims its button by hand for that reason.
    b->texture_pressed = b->texture_hover = b->texture_disabled = b->texture_normal;
    TextureButton* raw = parent->add_child(std::move(b));
    if (!tex) {
        bool green = art == SHORT_2 || art == CLOSE_BUTTON_ART;
        fallback_panel(raw, Color::from_html(green ? "#2f8a68" : "#b3382a"),
                       Color::from_html(green ? "#9fd6bb" : "#f3c7a0"), 12);
    }
    // Short buttons carry corner scrolls at the top: their words sit a little lower and
    // clear of the scrolls at the sides, smaller if they must (never below what reads).
    const bool short_button = rect.size.x < 120;
    // A button 112 wide gets a caption 88 wide, starting 12 from the left and lowered by 3. The
    // close button, 697 wide, gives its caption the full width.
    const float drop = short_button ? 3.0f : 0.0f;
    const float side = short_button ? SHORT_CAPTION_MARGIN : 0.0f;
    Label* caption =
        add_label(raw, "Label", text, {side, drop, rect.size.x - 2 * side, rect.size.y}, size,
                  LIGHT, HAlign::Center, outlined ? OUTLINE : Color(0, 0, 0, 0), outlined ? 2 : 0);
    if (short_button) {
        caption->clip_text = true;  // else its words' width is its minimum width
        // Set a second time because add_label gave the size before clipping was on, when the words
        // could still hold the label wider. Shrinking then measures against the intended width.
        caption->set_size({rect.size.x - 2 * side, rect.size.y});
        caption->shrink_to_fit(SHORT_CAPTION_SMALLEST);
    }
    return raw;
}

SceneTree* tree_of(const Node* n) {
    return n ? n->get_tree() : nullptr;
}

// False for a node outside a tree, so callers need no check of their own.
bool dnd_active(const Node* n) {
    SceneTree* t = tree_of(n);
    return t && t->gui().is_drag_active();
}

// Marks the drags started by this dialog's cards and slots. Drop targets here refuse everything
// else, so a new drag source must set treasury_item to true.
bool is_payload(const Value& v) {
    return v.is_dict() && v.as_dict().get_bool("treasury_item");
}

// Any name without a test of its own, "support_2" included, gives the second support node.
std::string loadout_node(const std::string& slot) {
    if (slot == "ship") return "LoadoutShip";
    if (slot == "screen") return "LoadoutScreen";
    if (slot == "banner") return "LoadoutBanner";
    if (slot == "cargo") return "LoadoutCargo";
    if (slot == "support_1") return "LoadoutSupport1";
    return "LoadoutSupport2";
}

}  // namespace

// Stop makes the dialog's bare ground take presses itself instead of letting them through to what
// lies beneath.
TreasuryDialog::TreasuryDialog() {
    set_name("TreasuryDialog");
    mouse_filter = MouseFilter::Stop;
}

// The static flag makes repeated calls harmless: only the first one registers the factory.
void TreasuryDialog::register_layout_type() {
    static bool done = false;
    if (done) return;
    done = true;
    veltmar::register_layout_type("TreasuryDialog",
                                  [] { return std::make_unique<TreasuryDialog>(); });
}

// The click timer, the drop ghosts, the pending refresh and the reset of drag flags all advance in
// on_process, so processing has to run for as long as the dialog is in the tree.
void TreasuryDialog::on_enter_tree() {
    Control::on_enter_tree();
    set_process_mode(ProcessMode::Always);
    set_process(true);
}

// Null when the dialog was opened without a preparation screen or that screen is gone. Ask again
// at each use instead of keeping the pointer, because the screen may be closed between two events.
registry::XuhaiPrepScreen* TreasuryDialog::xuhai_prep() const {
    Node* n = prep_.get();
    // A screen queued for deletion still exists as a node but already counts as gone.
    return n && !n->is_queued_for_deletion() ? dynamic_cast<registry::XuhaiPrepScreen*>(n)
                                             : nullptr;
}

// Copies the preparation screen's records into the state; without a screen it does nothing. Call
// it before reading or changing the panels' items, or the work is done on older records.
void TreasuryDialog::pull_prep() {
    if (registry::XuhaiPrepScreen* prep = xuhai_prep(); prep && game_)
        prep_records_into_state(prep->prep_records(), game_->host().roster.state);
}

// The way back after a change. A change left unpushed can be overwritten by the screen's older
// records at the next pull_prep.
void TreasuryDialog::push_prep() {
    if (registry::XuhaiPrepScreen* prep = xuhai_prep(); prep && game_)
        state_into_prep_records(game_->host().roster.state, prep->prep_records());
}

// prep_ has to be set before setup, whose rebuild already pulls the screen's records and names the
// drop zones by whether a screen is attached. A node of another type leaves prep_ empty, and the
// dialog then runs on the state alone.
void TreasuryDialog::setup_xuhai_prep(shell::GameHost& game, Node* prep_screen) {
    prep_ = dynamic_cast<registry::XuhaiPrepScreen*>(prep_screen) ? prep_screen->weak_ref<Node>()
                                                                  : WeakRef<Node>();
    setup(game);
}

void TreasuryDialog::setup(shell::GameHost& game) {
    game_ = &game;
    Dict& state = game.host().roster.state;
    // Has to come before the active page is read, and before rebuild walks the item lists.
    items::ensure_state(state);
    page_ = items::inventory_active_page(state);
    set_size({750, 1334});
    rebuild(true);
    set_scroll_ratio(0);
}

// Goes by the hold's grid, not by the slot being filled: both columns and rows must be above 0.
// Card clicks use this to decide whether a double click has a destination.
bool TreasuryDialog::cargo_equipped() const {
    if (!game_) return false;
    auto [c, r] = cargo_grid(game_->host().roster.state.get_dict("xuhai_equipment_loadout"));
    return c > 0 && r > 0;
}

// Only the pixel offset is stored. The ratio, 0 at the top and 1 at the bottom, is worked out from
// it.
float TreasuryDialog::scroll_ratio() const {
    return page_ratio_for_offset(offset_);
}

void TreasuryDialog::set_scroll_ratio(float ratio) {
    offset_ = page_offset_for_ratio(ratio);
    apply_scroll();
}

// Moves the page content up by the offset and the handle down by the matching share: ratio 0 puts
// the handle at y 21, level with the track, and ratio 1 puts it HANDLE_TRAVEL lower. Every change
// of offset_ needs this call, since nothing else moves the two nodes during scrolling.
void TreasuryDialog::apply_scroll() {
    if (auto* content = dynamic_cast<Control*>(get_node("PageView/PageContent")))
        content->set_position({0, -offset_});
    if (auto* handle = dynamic_cast<Control*>(get_node("ScrollHandle")))
        handle->set_position({709, 21 + scroll_ratio() * HANDLE_TRAVEL});
}

// Ends a sale under way: rebuild(true) also empties the selection and both toggles. Code that must
// keep the sale calls rebuild(false) instead.
void TreasuryDialog::refresh_treasury() {
    float ratio = scroll_ratio();
    selecting_ = false;
    rebuild(true);
    set_scroll_ratio(ratio);
}

void TreasuryDialog::refresh_blessing() {
    // The blessing changes the safe box's size and every sale value; a sale under way and
    // its selection stay.
    float ratio = scroll_ratio();
    // With false, selecting_, selected_ and the toggles survive. The new cards start unmarked, and
    // update_marks at the end of rebuild checks the selected ones again.
    rebuild(false);
    set_scroll_ratio(ratio);
}

// Only notes the wish and the scroll position; on_process carries it out. The first request's
// ratio counts, as later ones return early until a rebuild clears the flag. This lets drop and
// click handlers ask for a redraw without freeing nodes that are still in use.
void TreasuryDialog::defer_refresh_preserving_scroll() {
    if (!is_inside_tree() || refresh_pending_) return;
    refresh_pending_ = true;
    pending_ratio_ = scroll_ratio();
}

// The state is changed in place, so nothing is copied back here; the resource figures are all that
// needs redrawing.
void TreasuryDialog::hand_state_back() {
    if (!game_) return;
    game_->refresh_resource_hud();
}

// Saves a transfer or takes it back. The caller must pass a deep copy made before the change and
// stop when this returns false, because the tip and the redraw for the failure are already
// arranged here.
bool TreasuryDialog::persist_transfer(const Dict& undo) {
    Host& host = game_->host();
    // The screen's records must hold the change before the save, and the rolled-back state must be
    // pushed again if writing fails, or the screen would keep items the state no longer has there.
    push_prep();
    if (shell::save_game(host)) return true;
    restore_state_in_place(host.roster.state, undo);
    push_prep();
    game_->show_small_tip("保存失败，入库已回退，请重试", GREEN_TIP);
    defer_refresh_preserving_scroll();
    return false;
}

// Each zone has one ghost, made on first use and found again by name. It is moved and recoloured
// on each hover call, so these calls must go on for as long as it should be seen.
void TreasuryDialog::show_drop_ghost(Control* zone, Rect2 where, bool accepted,
                                     const std::string& colour) {
    auto* ghost = zone->get_node_as<Panel>(DROP_GHOST_NAME);
    if (!ghost) {
        auto made = std::make_unique<Panel>();
        made->set_name(DROP_GHOST_NAME);
        made->mouse_filter = MouseFilter::Ignore;
        made->set_z_index(50);
        ghost = zone->add_child(std::move(made));
    }
    // An item colour that cannot be parsed gives "#c99a3c". A refused place ignores the item's
    // colour.
    Color c = accepted ? Color::from_html(colour.c_str(), Color::from_html("#c99a3c"))
                       : Color::from_html(DROP_REFUSED_COLOUR);
    ghost->add_theme_stylebox_override(
        "panel", ui::make_style(Color(c.r, c.g, c.b, 0.34f), Color(c.r, c.g, c.b, 0.72f), 2, 10));
    ghost->set_rect(where);
    ghost->set_meta("drop_accepted", accepted);
    // The frame of the latest hover. on_process compares it with the current frame to notice that
    // the pointer has left the zone.
    ghost->set_meta("ghost_frame",
                    static_cast<int64_t>(get_tree() ? get_tree()->frame_count() : 0));
    ghost->show();
}

void TreasuryDialog::on_process(double delta) {
    SceneTree* tree = get_tree();
    // A ghost lives only while its zone is hovered by a drag.
    const int64_t now = tree ? static_cast<int64_t>(tree->frame_count()) : 0;
    // A stamp one frame old is still good, so the order of hover and process within a frame does
    // not matter: a ghost stamped in frame 100 stays in frame 101 and is hidden in 102. The end of
    // the drag hides it at once.
    for (Node* n : find_children(DROP_GHOST_NAME, true))
        if (auto* ghost = n->as_control();
            ghost && (!dnd_active(this) || ghost->get_meta("ghost_frame").as_int() < now - 1))
            ghost->hide();
    bool held = tree && tree->gui().pressed_control() != nullptr;
    // Catches releases that went to another control. Without it a flag could stay set, and mere
    // pointer motion would go on scrolling.
    if (!held) grid_drag_ = handle_drag_ = track_drag_ = false;
    layout_strips();
    // A rebuild retires every card, so it waits until none is pressed or dragged.
    if (refresh_pending_ && !held && !dnd_active(this)) {
        // The position noted when the refresh was requested is put back, even if the page was
        // scrolled while waiting.
        float ratio = pending_ratio_;
        refresh_treasury();
        set_scroll_ratio(ratio);
    }
    if (!click_id_.empty()) {
        // Runs the waiting single click down. If no second click comes before it reaches 0, the
        // click counts as single and opens the detail.
        click_left_ -= delta;
        if (click_left_ <= 0) {
            // Copied first because the next line empties click_id_. Emptying it stops the timer
            // from firing again next frame.
            std::string zone = click_zone_, id = click_id_;
            click_id_.clear();
            open_card_detail(zone, id);
        }
    }
}

// Takes wheel events over the page or over the side margins, and leaves all others to the normal
// route.
bool TreasuryDialog::intercept_pointer(const InputEvent& e) {
    if (e.type != InputEventType::Wheel) return false;
    Vector2 at = to_local(e.global_position);
    Rect2 view{40, 67, PAGE_VIEW_WIDTH, PAGE_VIEW_HEIGHT};
    // The margins reach from y 18 to 482 and have no outer limit in x, so the wheel also works
    // beside the dialog in a wide window.
    bool strip = at.y >= 18 && at.y <= 18 + 464 && (at.x < 40 || at.x > 711);
    if (!view.has_point(at) && !strip) return false;
    float step = strip ? 67.0f : 64.0f;
    // A wheel value above 0 moves towards the top: over the grid, offset 100 becomes 36, and
    // offset 30 stops at 0. The event is used up even when the page is already at its end.
    offset_ = std::clamp(offset_ + (e.wheel.y > 0 ? -step : step), 0.0f, float(PAGE_SCROLL_RANGE));
    apply_scroll();
    return true;
}

// The strips are created without a rectangle, so this has to run after each rebuild. on_process
// repeats it, which makes them follow a changed window.
void TreasuryDialog::layout_strips() {
    auto* left = dynamic_cast<Control*>(get_node("LeftTouchStrip"));
    auto* right = dynamic_cast<Control*>(get_node("RightTouchStrip"));
    // The strips reach the visible screen's edges: a window wider than the fitted dialog
    // scrolls the page from its margins too.
    float from = 0, to = 750;
    if (auto* layout = ui::WindowLayoutService::of(get_tree())) {
        Rect2 view = layout->full_rect();
        if (view.size.x > 0) {
            // The visible area comes in screen coordinates and is converted to the dialog's own,
            // which takes its fitting into account.
            from = to_local(view.position).x;
            to = to_local(view.position + view.size).x;
        }
    }
    // A visible edge at -100 gives a left strip 140 wide. An edge beyond 40 gives width 0, not a
    // negative one.
    if (left) left->set_rect({from, 18, std::max(0.0f, 40.0f - from), 464});
    if (right) right->set_rect({711, 18, std::max(0.0f, to - 711.0f), 464});
}

// ---------------------------------------------------------------- building

void TreasuryDialog::rebuild(bool normalise) {
    if (!game_) return;
    ++rebuilds_;
    Dict& state = game_->host().roster.state;
    items::ensure_state(state);
    // The preparation screen's records are what the panels show.
    pull_prep();
    // Gives the items in the safe box and the hold their cells before the cards are built. The
    // safe box's row count depends on its capacity and on what it holds, so both are passed on.
    if (normalise) {
        place_panel_items(state.get_array("xuhai_return_safe_items"), SAFE_COLUMNS,
                          xuhai_gear::safe_display_grid(safe_capacity(state),
                                                        state.get_array("xuhai_return_safe_items"))
                              .second);
        auto [c, r] = cargo_grid(state.get_dict("xuhai_equipment_loadout"));
        place_panel_items(state.get_array("xuhai_return_cargo_items"), c, r);
    }
    // The nodes under the pointer are about to go: running drags end here, the refresh counts as
    // done, and a waiting click on an old card is dropped.
    grid_drag_ = handle_drag_ = track_drag_ = false;
    refresh_pending_ = false;
    click_id_.clear();
    std::vector<Node*> old;
    for (int i = 0; i < get_child_count(); ++i)
        if (get_child(i)->get_name() != "Background") old.push_back(get_child(i));
    for (Node* n : old) {
        // queue_free removes a node only later. The new name frees the old one for its successor,
        // so that get_node finds the new node, and hiding keeps old and new from being seen
        // together.
        n->set_name(n->get_name() + "_retired");
        n->queue_free();
        if (auto* c = dynamic_cast<Control*>(n)) c->hide();
    }
    // Has to happen before the building below, which reads selecting_ and the toggles to choose
    // buttons, tints and check frames.
    if (normalise) {
        selected_.clear();
        selecting_ = false;
        include_supplies_ = include_rare_ = false;
    }
    // Among nodes of equal z index, later children lie over earlier ones, so the order of these
    // calls is also the stacking order.
    build_tabs();
    build_page_grid();
    build_loadout_and_safe();
    build_cargo();
    build_actions();
    build_close();
    // Normalised places and the cards' display qualities go back to the screen's records.
    push_prep();
    // Fitting comes before layout_strips, which converts window edges into the dialog's
    // coordinates and needs its final place and scale.
    if (auto* layout = ui::WindowLayoutService::of(get_tree())) layout->fit_popup(this, 1.0f);
    layout_strips();
    // Fresh nodes know nothing of the scroll offset, the selection or the total, so all three are
    // applied again.
    apply_scroll();
    update_marks();
    update_sale_total();
}

void TreasuryDialog::build_tabs() {
    Dict& state = game_->host().roster.state;
    // Held between 1 and 9: a record of 0 still opens the first tab, and one above 9 adds none.
    int unlocked =
        static_cast<int>(std::clamp<int64_t>(state.get_int("inventory_unlocked_pages", 1), 1, 9));
    for (int i = 0; i < 9; ++i) {
        bool current = i == page_;
        bool open = i < unlocked;
        // The current page's art takes precedence; the locked art is for tabs at or beyond the
        // unlocked count.
        const std::string& art = current ? TAB_ON : open ? TAB_OFF : TAB_LOCKED;
        auto b = std::make_unique<TextureButton>();
        b->set_name("TreasuryTab" + std::to_string(i + 1));
        // Tabs stand 73 apart and are 71 wide, so the ninth begins at 46 + 8 * 73 = 630 and ends
        // at 701.
        b->set_rect({46.0f + 73 * i, 6, 71, 56});
        b->set_z_index(2);
        b->ignore_texture_size = true;
        b->stretch_mode = StretchMode::Scale;
        b->focus_mode = FocusMode::None;
        TextureRef tex = ui::load_ui_image(art);
        b->texture_normal = tex ? tex : blank_texture();
        TextureButton* raw = add_child(std::move(b));
        if (!tex)
            fallback_panel(raw,
                           Color::from_html(current ? "#2f8a68"
                                            : open  ? "#e2cc9e"
                                                    : "#7d7266"),
                           Color::from_html(current ? "#0f3b2e" : "#4a3b2c"), 10);
        // Only open tabs carry their number.
        if (open)
            add_label(raw, "Label", std::to_string(i + 1), {0, 0, 71, 56}, 31,
                      current ? LIGHT : INK, HAlign::Center, current ? OUTLINE : Color(0, 0, 0, 0),
                      current ? 2 : 0);
        // Deferred because press_tab rebuilds the dialog, which would retire this button in the
        // middle of its own signal.
        raw->pressed.connect([this, i] { call_deferred([this, i] { press_tab(i); }); });
    }
}

// With three pages unlocked, indices 0 to 2 switch the page, index 3 opens the upgrade dialog, and
// 4 to 8 only tell that the earlier pages come first. During a sale the tabs do nothing, so the
// selection stays on the page it was made on.
void TreasuryDialog::press_tab(int page) {
    if (selecting_ || !game_) return;
    Dict& state = game_->host().roster.state;
    int unlocked =
        static_cast<int>(std::clamp<int64_t>(state.get_int("inventory_unlocked_pages", 1), 1, 9));
    if (page < unlocked) {
        page_ = page;
        // Written to the state as well as to page_, because setup takes its first page from the
        // state.
        state.set("inventory_active_page", page);
        rebuild(true);
        set_scroll_ratio(0);
        return;
    }
    if (page == unlocked) {
        open_inventory_upgrade_dialog(*game_);
        return;
    }
    game_->show_small_tip("需先解锁前面的宝库", RED_TIP);
}

// Lays an invisible control over a grid to take its drops. The zone word, "treasury", "safe" or
// "cargo", selects the list that is checked for free cells and the branch that route_drop takes.
// The caller must add the cards afterwards, or the area would cover them.
Control* TreasuryDialog::make_drop_zone(Control* parent, const std::string& name,
                                        const std::string& zone, Rect2 rect, int columns, int rows,
                                        float step) {
    auto z = std::make_unique<GridArea>();
    z->set_name(name);
    z->set_rect(rect);
    z->mouse_filter = MouseFilter::Stop;
    GridArea* raw = parent->add_child(std::move(z));
    TreasuryDialog* self = this;
    // Finds the landing place for a pointer position. Hover and release both call it, so the ghost
    // and the drop follow the same rule, and it reads the state afresh each time.
    auto place_for = [self, zone, columns, rows, step](Vector2 at, const Dict& p) {
        Dict& state = self->game_->host().roster.state;
        std::string id = p.get_string("id");
        std::string from = p.get_string("zone");
        // Turns the pointer into the item's top left corner: a pointer at 150 that gripped the
        // card 30 from its left edge gives 120.
        float x = at.x - static_cast<float>(p.get_float("grab_x"));
        float y = at.y - static_cast<float>(p.get_float("grab_y"));
        // Measured by this grid's own rule, so the ghost shows what the move accepts.
        std::pair<int, int> size = drag_footprint(zone, p.get_dict("item"));
        CellTest blocked;
        CellTest allowed;
        if (zone == "treasury") {
            // An item moved within the same page does not block itself, so it can shift by one
            // cell over its own old place. Coming from elsewhere, it excludes nothing.
            blocked = page_blocked_cells(state, self->page_, from == "treasury" ? id : "");
        } else {
            Array list = state.get_array(zone == "safe" ? "xuhai_return_safe_items"
                                                        : "xuhai_return_cargo_items");
            // The same exception applies inside the safe box and the hold, and only when the item
            // starts in that very zone.
            blocked = list_blocked_cells(list, from == zone ? id : "");
            if (zone == "safe") {
                int cap = safe_capacity(state);
                // The safe box may be drawn with more cells than its capacity. Those beyond it,
                // shown dark, take nothing.
                allowed = [cap](int gx, int gy) { return safe_cell_enabled(gx, gy, cap); };
            }
        }
        // Every cell of the footprint must be free and, where allowed is set, enabled. The grid's
        // outer limits are not tested here; they go to nearest_free_place as columns and rows.
        auto valid = [&](xuhai_gear::Cell at, std::pair<int, int> fp) {
            for (int cy = at.second; cy < at.second + fp.second; ++cy)
                for (int cx = at.first; cx < at.first + fp.first; ++cx)
                    if (blocked(cx, cy) || (allowed && !allowed(cx, cy))) return false;
            return true;
        };
        // The size in the answer, not the one measured above, is what the ghost shows and the move
        // receives.
        auto near = xuhai_gear::nearest_free_place(x, y, size, {columns, rows}, step, valid);
        return DropPlace{near.found, near.slot.first, near.slot.second, near.size.first,
                         near.size.second};
    };
    // While an item hovers, a ghost shows where it would land, in its own colour; where it
    // cannot land, a red one at the pointer. The drop itself decides again on release.
    raw->can_drop_hook = [self, raw, zone, place_for, step](Vector2 at, const Value& v) {
        if (!is_payload(v) || self->selecting_) return false;
        Dict p = v.as_dict();
        DropPlace d = place_for(at, p);
        // Herbs and sand from the safe box or the hold are stored without a chosen cell, see
        // route_drop, so a full page does not refuse them.
        const bool herb_anywhere =
            zone == "treasury" && is_facility_herb_or_sand(p.get_dict("item"));
        Rect2 where;
        if (d.ok) {
            where = {step * static_cast<float>(d.gx), step * static_cast<float>(d.gy),
                     span(d.w, step, CELL_SIZE), span(d.h, step, CELL_SIZE)};
        } else {
            auto fp = drag_footprint(zone, p.get_dict("item"));
            const float w = span(fp.first, step, CELL_SIZE);
            const float h = span(fp.second, step, CELL_SIZE);
            where = {at.x - static_cast<float>(p.get_float("grab_x")),
                     at.y - static_cast<float>(p.get_float("grab_y")), w, h};
        }
        self->show_drop_ghost(raw, where, d.ok || herb_anywhere,
                              p.get_dict("item").get_string("display_color", "#c99a3c"));
        // True even where the item finds no place: the red ghost has said so already, and the
        // release still reaches drop_hook, which then redraws.
        return true;
    };
    raw->drop_hook = [self, zone, place_for](Vector2 at, const Value& v) {
        if (!is_payload(v) || self->selecting_) return;
        Dict p = v.as_dict();
        DropPlace d = place_for(at, p);
        bool material = is_facility_herb_or_sand(p.get_dict("item"));
        // With no place found, the drop ends in a redraw and the records stay as they are. Herbs
        // and sand bound for the treasury go on, as their route from the panels needs no cell.
        if (!d.ok && !(zone == "treasury" && material)) {
            self->defer_refresh_preserving_scroll();
            return;
        }
        self->handle_drop(zone, p, d.gx, d.gy, d.w, d.h);
    };
    // Only the treasury page scrolls by dragging its bare cells; the areas of the safe box and the
    // hold take drops and nothing else.
    if (zone == "treasury")
        raw->handler = [self](const InputEvent& e) {
            if (e.is_press()) self->grid_drag_ = true;
            if (e.is_release()) self->grid_drag_ = false;
            // Mouse motion scrolls only after a press here, touch drags at once. While an item is
            // being carried the page stands still, so its cells do not slide away under the ghost.
            if (e.is_motion() && !dnd_active(self) &&
                (e.type == InputEventType::TouchDrag || self->grid_drag_)) {
                // The content follows the finger: moving up by 30 gives a relative y of -30 and
                // raises the offset by 30, within the page's range.
                self->offset_ =
                    std::clamp(self->offset_ - e.relative.y, 0.0f, float(PAGE_SCROLL_RANGE));
                self->apply_scroll();
                return true;
            }
            return e.is_press() || e.is_release();
        };
    return raw;
}

// Makes the button of one stored item, with its frame, icon, badges and check marks, and connects
// dragging and clicking. update_marks and organize_current_page find cards by name, prefix plus
// instance id, so that form must stay the same in all three places.
Control* TreasuryDialog::make_card(Control* parent, const Dict& item, const std::string& zone,
                                   const std::string& prefix, Vector2 origin, float step,
                                   float cell, std::pair<int, int> size) {
    std::string id = instance_id_text(item.get("instance_id"));
    Dict def = items::inventory_entry_definition_from_entry(item);
    Vector2 px{span(size.first, step, cell), span(size.second, step, cell)};
    auto b = std::make_unique<TextureButton>();
    b->set_name(prefix + id);
    // gx and gy count cells, and step is the distance from one cell to the next. The size spans
    // the cells including the gaps between them.
    b->set_rect({origin.x + step * static_cast<float>(item.get_int("gx")),
                 origin.y + step * static_cast<float>(item.get_int("gy")), px.x, px.y});
    b->clip_contents = true;
    b->focus_mode = FocusMode::None;
    b->ignore_texture_size = true;
    b->texture_normal = blank_texture();
    b->set_meta("item", Value(item));
    // The task guide reads a card's entry as its `loot`.
    b->set_meta("loot", Value(item));
    b->set_meta("zone", Value(zone));
    // Its own click timing tells a double click: the buttons' press limit would eat the
    // second tap.
    ui::set_meta_flag(b.get(), ui::SKIP_CLICK_RATE_LIMIT);
    TextureButton* card = parent->add_child(std::move(b));
    std::string quality = display_quality(item, def);
    Dict stored = item;
    stored.set("quality", quality);
    stored.set("display_color",
               item_tier_color(Dict{
                   {"tier", std::max<int64_t>(1, items::equipment_quality_index(quality) + 1)}}));
    apply_quality_frame(card, quality, selecting_);
    float inset = card_inset(px.x, px.y);
    // An entry that resolves to no definition is drawn from its own fields.
    Dict shown = def.empty() ? item : def;
    fill_item_icon(*game_, card, shown, {inset, inset, px.x - 2 * inset, px.y - 2 * inset},
                   card_icon_turned(item, def, size));
    if (auto* icon = dynamic_cast<Control*>(card->get_node("Icon")); icon && selecting_)
        icon->modulate = Color(0.7f, 0.7f, 0.7f, 1);
    // One badge at most: an item that is both of true tier and a facility material shows "真".
    if (is_true_tier(item) || !item.get_string("facility_material").empty())
        add_label(card, "KindBadge", is_true_tier(item) ? "真" : "材", {px.x - 30, 2, 28, 28}, 22,
                  Color::from_html("#fff8df"), HAlign::Center, Color::from_html("#8a1d1d"), 2);
    // The count appears on the treasury page only, and for sand even when it is 1. Cards narrower
    // than 80 use the smaller figures.
    if (zone == "treasury" && item.get_string("facility_material") == "sand")
        add_label(card, "Count", "×" + std::to_string(item.get_int("quantity", 1)),
                  {0, px.y - 26, px.x - 4, 24}, px.x < 80 ? 14 : 20, Color::from_html("#fff8df"),
                  HAlign::Right, Color::from_html("#000000"), 3);
    auto* frame = add_art(card, "CheckFrame", CHECK_FRAME_ART, {px.x - 31, px.y - 31, 29, 29},
                          Color::from_html("#fbf4e2"), Color::from_html("#221b14"), 4);
    frame->set_z_index(3);
    // Frames show on all cards during a sale. The mark starts hidden, and update_marks, at the end
    // of rebuild, decides which ones appear.
    frame->set_visible(selecting_);
    auto* mark = add_art(card, "CheckMark", CHECK_MARK_ART, {px.x - 30, px.y - 30, 27, 27},
                         Color::from_html("#2b8f4c"), Color::from_html("#0f3b2e"), 4);
    mark->set_z_index(4);
    mark->hide();

    TreasuryDialog* self = this;
    // An empty Value means that no drag starts, as during a sale or for an item without an id.
    card->drag_data_hook = [self, card, id, zone, item, size](Vector2 at) -> Value {
        if (self->selecting_ || id.empty()) return Value();
        auto ghost = std::make_unique<Control>();
        ghost->set_name("DragGhost");
        auto body = std::make_unique<Panel>();
        body->set_name("Body");
        // Shifted back by the grip point, so the preview hangs from the pointer just where the
        // card was taken.
        body->set_rect({-at.x, -at.y, card->get_size().x, card->get_size().y});
        Color tint = Color::from_html(item.get_string("display_color", "#c99a3c").c_str());
        tint.a = 0.55f;
        body->add_theme_stylebox_override("panel",
                                          ui::make_style(tint, Color(1, 1, 1, 0.8f), 2, 6));
        ghost->add_child(std::move(body));
        card->set_drag_preview(std::move(ghost));
        // A drag ends a waiting single click; otherwise the detail would open while the item is
        // being carried.
        self->click_id_.clear();
        // The payload read by the drop hooks and route_drop: zone and id find the stored item
        // again, item serves for measuring and for its kind, and the grab values undo the grip
        // offset.
        return Value(Dict{{"treasury_item", true},
                          {"id", id},
                          {"zone", zone},
                          {"item", item},
                          {"grab_x", double(at.x)},
                          {"grab_y", double(at.y)},
                          {"w", size.first},
                          {"h", size.second}});
    };
    // A card lying over the drop area passes drops on to it.
    card->can_drop_hook = [card](Vector2 at, const Value& v) {
        // The drop area is the card's sibling whose name ends in "DropZone", which covers the
        // plain and the "Prep" names. Retired areas end in "_retired" and so do not match.
        auto* zone_node = dynamic_cast<Control*>(card->get_parent());
        Control* area = nullptr;
        if (zone_node)
            for (int i = 0; i < zone_node->get_child_count(); ++i) {
                const std::string& n = zone_node->get_child(i)->get_name();
                if (n.size() >= 8 && n.compare(n.size() - 8, 8, "DropZone") == 0)
                    area = dynamic_cast<Control*>(zone_node->get_child(i));
            }
        // The point is relative to the card and must become relative to the area: (10, 5) on a
        // card at (140, 70), with the area at (0, 0), becomes (150, 75).
        return area && area->can_drop_data(at + card->get_position() - area->get_position(), v);
    };
    card->drop_hook = [card](Vector2 at, const Value& v) {
        auto* zone_node = dynamic_cast<Control*>(card->get_parent());
        if (!zone_node) return;
        for (int i = 0; i < zone_node->get_child_count(); ++i) {
            const std::string& n = zone_node->get_child(i)->get_name();
            if (n.size() >= 8 && n.compare(n.size() - 8, 8, "DropZone") == 0) {
                auto* area = dynamic_cast<Control*>(zone_node->get_child(i));
                area->drop_data(at + card->get_position() - area->get_position(), v);
                return;
            }
        }
    };
    card->pressed.connect([self, id, zone] {
        // During a sale a click only toggles the check; no detail opens and no double click is
        // timed.
        if (self->selecting_) {
            self->toggle_item_selection(id);
            return;
        }
        // Without a hold a double click has nowhere to send the item, so the detail opens without
        // the 0.4 second wait.
        if (zone == "treasury" && !self->cargo_equipped()) {
            self->call_deferred([self, zone, id] { self->open_card_detail(zone, id); });
            return;
        }
        // The second click on the same card in time. The id is cleared first, so the timer does
        // not open the detail as well.
        if (self->click_id_ == id && self->click_zone_ == zone) {
            self->click_id_.clear();
            self->call_deferred([self, zone, id] { self->card_double_click(zone, id); });
            return;
        }
        // A first click, or one on another card, which replaces the waiting click: only the later
        // card's detail can open. on_process counts the time down.
        self->click_zone_ = zone;
        self->click_id_ = id;
        self->click_left_ = 0.4;
    });
    return card;
}

void TreasuryDialog::build_page_grid() {
    add_art(this, "TopFrame", FRAME_LARGE, {28, 18, 695, 464}, Color::from_html("#e2cc9e"),
            Color::from_html("#6b4a26"), 14);
    // A clipping window with the taller page inside it. Cells, drop area and cards are children of
    // PageContent, so apply_scroll moves them all by placing one node.
    auto view = std::make_unique<GridArea>();
    view->set_name("PageView");
    view->set_rect({40, 67, PAGE_VIEW_WIDTH, PAGE_VIEW_HEIGHT});
    view->clip_contents = true;
    view->mouse_filter = MouseFilter::Pass;
    Control* page_view = add_child(std::move(view));
    auto content = std::make_unique<Control>();
    content->set_name("PageContent");
    content->set_rect({0, 0, PAGE_VIEW_WIDTH, PAGE_CONTENT_HEIGHT});
    content->mouse_filter = MouseFilter::Pass;
    Control* c = page_view->add_child(std::move(content));
    Color cell_fill = Color::from_html(selecting_ ? "#a89c88" : "#d9c49a");
    for (int y = 0; y < PAGE_ROWS; ++y)
        for (int x = 0; x < PAGE_COLUMNS; ++x)
            add_art(c, "Cell_" + std::to_string(x) + "_" + std::to_string(y), CELL_ART,
                    {float(CELL_STEP * x), float(CELL_STEP * y), CELL_SIZE, CELL_SIZE}, cell_fill,
                    Color::from_html("#8a6a3e"), 4);
    make_drop_zone(c, "TreasuryDropZone", "treasury", {0, 0, PAGE_VIEW_WIDTH, PAGE_CONTENT_HEIGHT},
                   PAGE_COLUMNS, PAGE_ROWS, CELL_STEP);
    Array inv = game_->host().roster.state.get_array("inventory_items");
    for (size_t i = 0; i < inv.size(); ++i) {
        Dict e = inv.get_dict(static_cast<int64_t>(i));
        // An entry without a page number belongs to the first page.
        if (e.get_int("inventory_page", 0) != page_) continue;
        // Entries without a cell get no card but stay in the inventory record.
        if (e.get_int("gx", -1) < 0 || e.get_int("gy", -1) < 0) continue;
        // An item without an instance id is named after its index, such as "slot12", so that its
        // card has a name of its own.
        if (instance_id_text(e.get("instance_id")).empty())
            e.set("instance_id", "slot" + std::to_string(i));
        make_card(c, e, "treasury", "TreasuryItem_", {0, 0}, CELL_STEP, CELL_SIZE,
                  page_footprint(e));
    }

    // The strips lie under the track and handle, which stay pressable.
    for (const char* name : {"LeftTouchStrip", "RightTouchStrip"}) {
        auto strip = std::make_unique<GridArea>();
        strip->set_name(name);
        strip->mouse_filter = MouseFilter::Stop;
        // Scrolls like the page's bare cells, but reports a press or release as unused; only
        // scrolling motion is claimed. The flag is shared with the page, and on_process resets it
        // when nothing is pressed.
        strip->handler = [this](const InputEvent& e) {
            if (e.is_press()) grid_drag_ = true;
            if (e.is_release()) grid_drag_ = false;
            if (e.is_motion() && (e.type == InputEventType::TouchDrag || grid_drag_)) {
                offset_ = std::clamp(offset_ - e.relative.y, 0.0f, float(PAGE_SCROLL_RANGE));
                apply_scroll();
                return true;
            }
            return false;
        };
        add_child(std::move(strip));
    }
    auto* track = add_art(this, "ScrollTrack", SLIDER_TRACK_ART, {714, 21, 11, 458},
                          Color::from_html("#c9ad78"), Color::from_html("#4a3b2c"), 5);
    // add_art leaves its nodes deaf to the mouse; the track has to listen.
    track->mouse_filter = MouseFilter::Stop;
    track->gui_input.connect([this, track](const InputEvent& e) {
        if (e.is_press()) {
            track_drag_ = true;
            // The page jumps to the pressed point at once and then follows the pointer, by
            // position and not by distance moved.
            set_scroll_ratio(track_ratio_for_point(e.position.y));
        } else if (e.is_release()) {
            track_drag_ = false;
        } else if (e.is_motion() && track_drag_) {
            set_scroll_ratio(track_ratio_for_point(e.position.y));
        }
        track->accept_event();
    });
    auto* handle = add_art(this, "ScrollHandle", SLIDER_HANDLE_ART, {709, 21, 21, 78},
                           Color::from_html("#2f8a68"), Color::from_html("#0f3b2e"), 8);
    handle->mouse_filter = MouseFilter::Stop;
    // The handle works by distance: movement is divided by HANDLE_TRAVEL, so pulling it over the
    // full travel takes the ratio from 0 to 1. A press alone does not move the page.
    handle->gui_input.connect([this, handle](const InputEvent& e) {
        if (e.is_press()) handle_drag_ = true;
        if (e.is_release()) handle_drag_ = false;
        if (e.is_motion() && handle_drag_)
            set_scroll_ratio(scroll_ratio() + e.relative.y / HANDLE_TRAVEL);
        handle->accept_event();
    });
}

// The card's numbers along its foot (durability, bonus, hold size, charges), read from the
// preparation page's records while the treasury stands over it.
void TreasuryDialog::add_loadout_caption(Control* card, const std::string& slot, const Dict& held) {
    registry::XuhaiPrepScreen* prep = xuhai_prep();
    const std::string caption =
        xuhai_gear::loadout_caption(slot, held, prep ? prep->prep_records() : Dict());
    if (caption.empty()) return;
    // A width of 68.5 separates small cards from large ones, here and for the silhouettes. The
    // caption box is 27 or 33 high and ends 2 above the card's foot.
    const bool small = card->get_size().x <= 68.5f;
    const float h = small ? 27 : 33;
    auto label = std::make_unique<Label>(caption);
    label->set_name("EquipmentCaption");
    label->set_rect({2, card->get_size().y - 2 - h, card->get_size().x - 4, h});
    label->mouse_filter = MouseFilter::Ignore;
    label->set_z_index(5);
    ui::style_scene_label(label.get(), 21, Color::from_html("#fff4d6"), Color::from_html("#22180c"),
                          8);
    label->horizontal_alignment = HAlign::Right;
    label->vertical_alignment = VAlign::Bottom;
    card->add_child(std::move(label));
}

void TreasuryDialog::build_loadout_and_safe() {
    Dict& state = game_->host().roster.state;
    add_art(this, "LoadoutFrame", FRAME_SMALL, {28, 506, 292, 266}, Color::from_html("#e2cc9e"),
            Color::from_html("#6b4a26"), 12);
    add_label(this, "LoadoutTitle", "当前装备", {28, 520, 292, 36}, 26, INK);
    add_art(this, "SafeFrame", FRAME_SMALL, {337, 506, 292, 266}, Color::from_html("#e2cc9e"),
            Color::from_html("#6b4a26"), 12);
    add_label(this, "SafeTitle", "保命本匣", {337, 520, 292, 36}, 26, INK);

    // The loadout: ship and array core side by side, then banner, hold and two supports.
    struct SlotPlace {
        const char* slot;
        Rect2 rect;
    };
    // The side of a card two cells wide, including the gap between them.
    const float s2 = span(2, SMALL_STEP, SMALL_CELL);
    // The order matters: the silhouette names below are picked by the position in this array, so
    // both lists must change together.
    const SlotPlace places[] = {
        {"ship", {40, 560, s2, s2}},
        {"screen", {40 + 2 * SMALL_STEP, 560, s2, s2}},
        {"banner", {40, 560 + 2 * SMALL_STEP, SMALL_CELL, SMALL_CELL}},
        {"cargo", {40 + SMALL_STEP, 560 + 2 * SMALL_STEP, SMALL_CELL, SMALL_CELL}},
        {"support_1", {40 + 2 * SMALL_STEP, 560 + 2 * SMALL_STEP, SMALL_CELL, SMALL_CELL}},
        {"support_2", {40 + 3 * SMALL_STEP, 560 + 2 * SMALL_STEP, SMALL_CELL, SMALL_CELL}},
    };
    TreasuryDialog* self = this;
    for (const auto& p : places) {
        std::string slot = p.slot;
        Dict held = loadout_item(state, slot);
        auto b = std::make_unique<TextureButton>();
        b->set_name(loadout_node(slot));
        b->set_rect(p.rect);
        b->focus_mode = FocusMode::None;
        b->ignore_texture_size = true;
        b->texture_normal = blank_texture();
        b->clip_contents = true;
        TextureButton* card = add_child(std::move(b));
        if (held.empty()) {
            // An empty slot is this plain panel by design, not art standing in.
            fallback_panel(card, Color::from_html("#cdb88c"), Color::from_html("#8a6a3e"), 6, 2,
                           "EmptySlot");
            // The slot's silhouette, faint, tells what goes there.
            static const char* shapes[] = {"飞舟", "阵枢", "战幡", "货箱", "支援道具", "支援道具"};
            // The index is the distance between two addresses, which works only because p is a
            // reference into places. A copy in the loop would break it.
            const int index = static_cast<int>(&p - places);
            const float inset = p.rect.size.x <= 68.5f ? 13 : 24;
            auto shape = std::make_unique<TextureRect>();
            shape->set_name("EquipmentSilhouette");
            shape->set_texture_path(std::string("美术素材/UI控件/宝库/剪影/") + shapes[index] +
                                    ".png");
            shape->ignore_texture_size = true;
            shape->stretch_mode = StretchMode::KeepAspectCentered;
            shape->set_rect({inset, inset, p.rect.size.x - 2 * inset, p.rect.size.y - 2 * inset});
            shape->modulate = Color(0.24f, 0.19f, 0.12f, 0.42f);
            shape->mouse_filter = MouseFilter::Ignore;
            card->add_child(std::move(shape));
        } else {
            // As on the cards, an item without a definition is shown from its own record.
            Dict def = items::inventory_entry_definition_from_entry(held);
            apply_quality_frame(card, display_quality(held, def), false);
            float inset = card_inset(p.rect.size.x, p.rect.size.y);
            fill_item_icon(*game_, card, def.empty() ? held : def,
                           {inset, inset, p.rect.size.x - 2 * inset, p.rect.size.y - 2 * inset});
            add_loadout_caption(card, slot, held);
            card->drag_data_hook = [self, card, slot, held](Vector2 at) -> Value {
                if (self->selecting_) return Value();
                // A slot's card has the size of the slot, so the payload carries the footprint the
                // item takes in a storage grid instead.
                auto fp = storage_footprint(held);
                auto ghost = std::make_unique<Control>();
                auto body = std::make_unique<Panel>();
                body->set_rect({-at.x, -at.y, card->get_size().x, card->get_size().y});
                body->add_theme_stylebox_override(
                    "panel",
                    ui::make_style(Color(0.8f, 0.6f, 0.2f, 0.55f), Color(1, 1, 1, 0.8f), 2, 6));
                ghost->add_child(std::move(body));
                card->set_drag_preview(std::move(ghost));
                return Value(Dict{{"treasury_item", true},
                                  {"id", instance_id_text(held.get(held.has("inventory_instance_id")
                                                                       ? "inventory_instance_id"
                                                                       : "instance_id"))},
                                  {"zone", "loadout"},
                                  {"slot", slot},
                                  {"item", held},
                                  {"grab_x", double(at.x)},
                                  {"grab_y", double(at.y)},
                                  {"w", fp.first},
                                  {"h", fp.second}});
            };
        }
        card->can_drop_hook = [self, slot](Vector2, const Value& v) {
            if (!is_payload(v) || self->selecting_) return false;
            Dict p = v.as_dict();
            // A slot does not take back its own item. Payloads from the storages are built without
            // a slot field, so this stops only drags between slots.
            if (p.get_string("slot") == slot) return false;
            Dict item = p.get_dict("item");
            // The kind comes from the definition, or from the entry itself when the definition
            // gives none. slot_takes then decides whether the slot accepts it.
            std::string kind = expedition_kind(items::inventory_entry_definition_from_entry(item));
            if (kind.empty()) kind = expedition_kind(item);
            return slot_takes(slot, kind);
        };
        card->drop_hook = [self, slot](Vector2, const Value& v) {
            if (!is_payload(v)) return;
            // Named apart from the storages: the hold's card is a slot, not the hold.
            self->handle_drop("loadout:" + slot, v.as_dict(), 0, 0, 0, 0);
        };
        // Open during a sale too; open_loadout_detail returns at once for an empty slot.
        card->pressed.connect([self, slot] {
            self->call_deferred([self, slot] { self->open_loadout_detail(slot); });
        });
    }

    // The safe box.
    Array safe = state.get_array("xuhai_return_safe_items");
    int cap = safe_capacity(state);
    auto [cols, rows] = xuhai_gear::safe_display_grid(cap, safe);
    // From four rows on, the box uses its smaller cells and starts at x 383 instead of 349. Cells,
    // drop area and cards all take the same origin, step and cell, which keeps them aligned.
    bool four = rows > 3;
    Vector2 origin = four ? Vector2{383, 560} : Vector2{349, 560};
    float step = four ? SAFE_FOUR_ROW_STEP : SMALL_STEP;
    float cell = four ? SAFE_FOUR_ROW_CELL : SMALL_CELL;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            bool on = safe_cell_enabled(x, y, cap);
            auto* c = add_art(this, "SafeCell_" + std::to_string(x) + "_" + std::to_string(y),
                              CELL_ART, {origin.x + step * x, origin.y + step * y, cell, cell},
                              Color::from_html("#d9c49a"), Color::from_html("#8a6a3e"), 4);
            if (!on) c->modulate = Color(0.34f, 0.34f, 0.34f, 0.76f);
            // Set last, so during a sale the common grey replaces the dark tint of the locked
            // cells.
            if (selecting_) c->modulate = Color(0.7f, 0.7f, 0.7f, 1);
        }
    // The name depends on whether the dialog stands over the preparation screen. The cards look
    // only for the ending and work with either.
    Control* zone = make_drop_zone(
        this, xuhai_prep() ? "PrepSafeDropZone" : "SafeDropZone", "safe",
        {origin.x, origin.y, span(cols, step, cell), span(rows, step, cell)}, cols, rows, step);
    int first_card = get_child_count();
    // Gives one flag per item. An item without a place gets no card here but stays in the record.
    std::vector<bool> shown = place_panel_items(safe, cols, rows);
    for (size_t i = 0; i < safe.size(); ++i) {
        if (!shown[i]) continue;
        Dict e = safe.get_dict(static_cast<int64_t>(i));
        Control* card =
            make_card(this, e, "safe", "SafeItem_", origin, step, cell, storage_footprint(e));
        (void)card;
    }
    // The cards take the pointer before the drop area.
    move_child(zone, first_card - 1);
}

void TreasuryDialog::build_cargo() {
    Dict& state = game_->host().roster.state;
    add_art(this, "CargoFrame", FRAME_LARGE, {28, 796, 695, 464}, Color::from_html("#e2cc9e"),
            Color::from_html("#6b4a26"), 14);
    // Left out during a sale, when the cancel button stands almost at the same spot, y 726 instead
    // of 723.
    if (!selecting_) {
        auto* store = add_button(this, "StoreButton", SHORT_2, {630, 723, 112, 49}, "一键入库",
                                 SHORT_FONT, true);
        store->pressed.connect([this] { call_deferred([this] { store_return_cargo(); }); });
    }
    // Midway between the frame's rim and the first row of cells: at 807 and 26 its glyphs
    // met the rim's gold line.
    add_label(this, "CargoTitle", "飞舟货舱", {28, 810, 695, 36}, 24, INK);
    auto [cols, rows] = cargo_grid(state.get_dict("xuhai_equipment_loadout"));
    // Without a hold there are no cells and no drop area, so nothing can be dropped here.
    // update_marks copes with the absent viewport.
    if (cols <= 0 || rows <= 0) {
        add_label(this, "CargoEmpty", shell::authored_text("treasury.no_cargo_hold"),
                  {28, 990, 695, 60}, 26, Color::from_html("#3b2a14"), HAlign::Center,
                  Color::from_html("#fbf1d6"), 2);
        return;
    }
    float width = span(cols);
    // Centres the grid in the frame, which is 695 wide and starts at 28: a grid 595 wide begins at
    // 28 + 50 = 78.
    Vector2 origin{28 + (695 - width) / 2, 845};
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            auto* c =
                add_art(this, "CargoCell_" + std::to_string(x) + "_" + std::to_string(y), CELL_ART,
                        {origin.x + CELL_STEP * x, origin.y + CELL_STEP * y, CELL_SIZE, CELL_SIZE},
                        Color::from_html("#d9c49a"), Color::from_html("#8a6a3e"), 4);
            if (selecting_) c->modulate = Color(0.7f, 0.7f, 0.7f, 1);
        }
    Array cargo = state.get_array("xuhai_return_cargo_items");
    // Measured with the same columns and rows as the cells drawn above, so each card lands on one
    // of them.
    std::vector<bool> shown = place_panel_items(cargo, cols, rows);
    Control* zone =
        make_drop_zone(this, xuhai_prep() ? "PrepCargoDropZone" : "CargoDropZone", "cargo",
                       {origin.x, origin.y, width, span(rows)}, cols, rows, CELL_STEP);
    int first_card = get_child_count();
    for (size_t i = 0; i < cargo.size(); ++i) {
        if (!shown[i]) continue;
        Dict e = cargo.get_dict(static_cast<int64_t>(i));
        make_card(this, e, "cargo", "CargoItem_", origin, CELL_STEP, CELL_SIZE,
                  storage_footprint(e));
    }
    move_child(zone, first_card - 1);
    // Comes after cells, drop area and cards have been added. update_marks later looks for the
    // hold's cards under CargoGridViewport/Clip/Content, so those node names matter there. The
    // width passed on stops at ten columns.
    CargoGridViewport::attach(this, {40, 845}, std::min(cols, 10), rows, this);
}

void TreasuryDialog::build_actions() {
    TreasuryDialog* self = this;
    // Wraps a handler so that it runs after the signal has finished. Most of these handlers
    // rebuild the dialog and so retire the button that was pressed.
    auto later = [self](std::function<void()> fn) {
        return [self, fn] { self->call_deferred(fn); };
    };
    // The column has two faces: organise and sell normally, and confirm, total, toggles, automatic
    // choice and cancel during a sale. Changing selecting_ therefore needs a rebuild.
    if (!selecting_) {
        add_button(this, "OrganizeButton", SHORT_2, {630, 506, 112, 49}, "一键整理", SHORT_FONT,
                   true)
            ->pressed.connect(later([self] { self->organize_current_page(); }));
        add_button(this, "SellButton", SHORT_1, {630, 565, 112, 49}, "批量出售", SHORT_FONT, true)
            ->pressed.connect(later([self] { self->cancel_or_begin_sell(); }));
        return;
    }
    add_button(this, "ConfirmSellButton", SHORT_2, {630, 506, 112, 49}, "确定出售", SHORT_FONT,
               true)
        ->pressed.connect(later([self] { self->confirm_sell(); }));
    auto row = std::make_unique<Control>();
    row->set_name("SaleTotal");
    row->set_rect({638, 560, 104, 34});
    row->mouse_filter = MouseFilter::Ignore;
    Control* r = add_child(std::move(row));
    add_art(r, "Stone", STONE_ART, {0, 7, 19, 22}, Color::from_html("#7fc3e0"),
            Color::from_html("#23344a"), 8);
    // The column stands on the dark ground: light text.
    add_label(r, "Value", "0", {21, 0, 83, 34}, 22, LIGHT, HAlign::Left);
    auto toggle = [&](const char* name, const char* text, float y, bool on,
                      std::function<void()> fn) {
        auto b = std::make_unique<Button>();
        b->set_name(name);
        b->set_rect({638, y, 104, 26});
        b->focus_mode = FocusMode::None;
        // Empty styles for the three states leave only the check frame, the mark and the words to
        // be seen.
        b->add_theme_stylebox_override("normal",
                                       ui::make_style(Color(0, 0, 0, 0), Color(0, 0, 0, 0), 0, 0));
        b->add_theme_stylebox_override("hover",
                                       ui::make_style(Color(0, 0, 0, 0), Color(0, 0, 0, 0), 0, 0));
        b->add_theme_stylebox_override("pressed",
                                       ui::make_style(Color(0, 0, 0, 0), Color(0, 0, 0, 0), 0, 0));
        Button* raw = add_child(std::move(b));
        add_art(raw, "CheckFrame", CHECK_FRAME_ART, {0, 2, 22, 22}, Color::from_html("#fbf4e2"),
                Color::from_html("#221b14"), 3);
        auto* mark = add_art(raw, "CheckMark", CHECK_MARK_ART, {1, 3, 20, 20},
                             Color::from_html("#2b8f4c"), Color::from_html("#0f3b2e"), 3);
        // The mark is fixed when the row is built; set_include_supplies and set_include_rare
        // rebuild the dialog, which brings it up to date.
        mark->set_visible(on);
        add_label(raw, "Label", text, {26, 0, 78, 26}, 18, LIGHT, HAlign::Left);
        raw->pressed.connect(later(fn));
    };
    // The flag is read at the press, not at building time, so the press turns over the value that
    // holds then.
    toggle("SuppliesToggle", "材料装备", 598, include_supplies_,
           [self] { self->set_include_supplies(!self->include_supplies_); });
    toggle("RareToggle", "包含真品", 628, include_rare_,
           [self] { self->set_include_rare(!self->include_rare_); });
    add_button(this, "AutoSelectButton", SHORT_2, {630, 666, 112, 49}, "一键选择", SHORT_FONT, true)
        ->pressed.connect(later([self] { self->select_sale_items(); }));
    add_button(this, "CancelSellButton", SHORT_1, {630, 726, 112, 49}, "取消出售", SHORT_FONT, true)
        ->pressed.connect(later([self] { self->cancel_or_begin_sell(); }));
}

void TreasuryDialog::build_close() {
    auto* close = add_button(this, "CloseButton", CLOSE_BUTTON_ART, {27, 1272, 697, 53}, "点击关闭",
                             29, true);
    // The dialog cannot be closed during a sale; close_dialog tests the same flag for calls that
    // do not come from this button.
    close->set_disabled(selecting_);
    if (selecting_) close->modulate = Color(0.6f, 0.6f, 0.6f, 1);
    TreasuryDialog* self = this;
    close->pressed.connect([self] { self->close_dialog(); });
}

void TreasuryDialog::close_dialog() {
    if (selecting_ || !game_) return;
    // The preparation screen shows what was changed here before the treasury goes.
    if (registry::XuhaiPrepScreen* prep = xuhai_prep()) prep->draw_prep();
    game_->dialogs().close_dialog_with_effect(this);
}

// ---------------------------------------------------------------- selection and sale

void TreasuryDialog::update_marks() {
    // Shows or hides the check on each card below one parent. The id is what follows the prefix:
    // "SafeItem_42" gives "42". A retired card yields "42_retired", which matches no selected id.
    auto visit = [&](Node* parent) {
        if (!parent) return;
        for (int i = 0; i < parent->get_child_count(); ++i) {
            Node* n = parent->get_child(i);
            const std::string& name = n->get_name();
            for (const char* prefix : {"TreasuryItem_", "SafeItem_", "CargoItem_"}) {
                std::string p = prefix;
                if (name.rfind(p, 0) != 0) continue;
                if (auto* m = dynamic_cast<Control*>(n->get_node("CheckMark")))
                    m->set_visible(selecting_ && selected_.count(name.substr(p.size())) > 0);
            }
        }
    };
    // The three places cards live in: the scrolling page, the dialog itself for the safe box, and
    // the hold's viewport. A parent that does not exist is passed over.
    visit(get_node("PageView/PageContent"));
    visit(this);
    visit(get_node("CargoGridViewport/Clip/Content"));
}

void TreasuryDialog::update_sale_total() {
    auto* value = dynamic_cast<Label*>(get_node("SaleTotal/Value"));
    // The total exists only during a sale, so rebuild can call this in either state.
    if (!value || !game_) return;
    value->set_text(
        NumberFormatter::compact(selection_total(game_->host().roster.state, selected_)));
}

// One switch for both directions, and the selection starts empty either way. It has to use
// rebuild(false), because rebuild(true) would turn selecting_ off again.
void TreasuryDialog::cancel_or_begin_sell() {
    selecting_ = !selecting_;
    include_supplies_ = include_rare_ = false;
    selected_.clear();
    rebuild(false);
    set_scroll_ratio(0);
}

void TreasuryDialog::select_sale_items() {
    if (!selecting_ || !game_) return;
    // The automatic choice replaces what was ticked by hand; it does not add to it.
    selected_.clear();
    for (const auto& id : auto_select(game_->host().roster.state, include_supplies_, include_rare_))
        selected_.insert(id);
    update_marks();
    update_sale_total();
}

void TreasuryDialog::toggle_item_selection(const std::string& id) {
    if (!game_ || !selectable(game_->host().roster.state, id)) return;
    // erase returns how many it removed: 1 means the item was selected and now is not, 0 means it
    // has to be added.
    if (!selected_.erase(id)) selected_.insert(id);
    update_marks();
    update_sale_total();
}

void TreasuryDialog::set_include_supplies(bool on) {
    include_supplies_ = on;
    float ratio = scroll_ratio();
    rebuild(false);
    set_scroll_ratio(ratio);
    // Turning this toggle either way makes a new automatic choice at once, which replaces ticks
    // set by hand.
    select_sale_items();
}

void TreasuryDialog::set_include_rare(bool on) {
    include_rare_ = on;
    float ratio = scroll_ratio();
    rebuild(false);
    set_scroll_ratio(ratio);
    // Unlike the supplies toggle, this one leaves the selection as it is. The flag takes effect at
    // the next automatic choice.
    update_marks();
    update_sale_total();
}

// Runs once from the button without an argument and, if a question was needed, again from the
// answer with the set that was asked about.
void TreasuryDialog::confirm_sell(std::optional<std::set<std::string>> confirmed) {
    if (!game_) return;
    if (selected_.empty()) {
        game_->show_small_tip("请先选择要出售的物品", RED_TIP);
        return;
    }
    Host& host = game_->host();
    // The sale must see the preparation screen's current safe box and hold; push_prep below hands
    // the reduced lists back.
    pull_prep();
    RelicCollectionService* relics = host.features.service<RelicCollectionService>();
    // The answer holds only for the very selection it was given for: asked about two items, a
    // selection that has since grown to three is asked about again. Without the relic service
    // there is no question.
    if (relics && (!confirmed || *confirmed != selected_)) {
        // Relics not yet at full rank would lose their chance to be collected: ask first,
        // counting kinds, not pieces.
        std::set<std::string> kinds;
        const Dict& state = host.roster.state;
        for (const char* key :
             {"inventory_items", "xuhai_return_cargo_items", "xuhai_return_safe_items"})
            for (const Value& v : state.get_array(key)) {
                Dict e = v.as_dict();
                if (!selected_.count(instance_id_text(e.get("instance_id")))) continue;
                Dict def = items::inventory_entry_definition_from_entry(e);
                if (def.empty()) def = e;
                // A set of relic ids, so three pieces of one relic count as one kind.
                if (!relics->sale_warning(state, def).empty()) kinds.insert(relic_id(e));
            }
        if (!kinds.empty()) {
            // The dialog may be gone when the answer comes, so the callback holds a weak
            // reference, along with a copy of the selection for the comparison above.
            std::set<std::string> asked = selected_;
            WeakRef<TreasuryDialog> weak = weak_ref<TreasuryDialog>();
            ui::open_confirm_dialog(
                game_->dialogs(),
                "选中了" + std::to_string(kinds.size()) +
                    "种尚未满阶的真品。\n出售后将失去这些实物的收藏机会，确定出售？",
                [weak, asked] {
                    if (TreasuryDialog* d = weak.get()) d->confirm_sell(asked);
                });
            return;
        }
    }
    int64_t total = sell_selection(host.roster.state, selected_);
    push_prep();
    hand_state_back();
    // A sale that brought nothing stays silent, though the tip still appears.
    if (total > 0) game_->play_ui_sound("reward_flight");
    game_->show_small_tip("已出售，获得" + std::to_string(total) + "灵石", GREEN_TIP);
    // Leaves the sale mode, empties the selection and draws the remaining items.
    refresh_treasury();
}

// Sorts the stored page, then moves the existing cards to their new cells without a rebuild, so
// the scroll position and the nodes stay as they are. Nothing is moved when organize_page returns
// false.
void TreasuryDialog::organize_current_page() {
    if (selecting_ || !game_) return;
    if (!organize_page(game_->host().roster.state, page_)) return;
    hand_state_back();
    Node* content = get_node("PageView/PageContent");
    if (!content) return;
    for (const Value& v : game_->host().roster.state.get_array("inventory_items")) {
        Dict e = v.as_dict();
        if (e.get_int("inventory_page", 0) != page_) continue;
        if (auto* card = dynamic_cast<Control*>(
                content->get_node("TreasuryItem_" + instance_id_text(e.get("instance_id")))))
            card->set_position(
                {float(CELL_STEP * e.get_int("gx")), float(CELL_STEP * e.get_int("gy"))});
    }
}

void TreasuryDialog::store_return_cargo() {
    if (selecting_ || !game_) return;
    Host& host = game_->host();
    pull_prep();
    // Taken after pull_prep, so a failed save goes back to the screen's latest records, and deep,
    // so the transfer cannot change the copy too.
    Dict undo = host.roster.state.duplicate(true);
    // The namespace is needed: inside this class the bare name means this method.
    StoreResult r = treasury::store_return_cargo(host.roster.state);
    if (r.refused) {
        game_->show_small_tip(r.tip, RED_TIP);
        return;
    }
    hand_state_back();
    // On failure persist_transfer has restored the state, shown its own tip and asked for the
    // redraw, so the success tip must not follow.
    if (!persist_transfer(undo)) return;
    if (!r.tip.empty()) game_->show_small_tip(r.tip, GREEN_TIP);
    refresh_treasury();
}

// ---------------------------------------------------------------- clicks and drops

void TreasuryDialog::open_card_detail(const std::string& zone, const std::string& id) {
    if (!game_ || id.empty()) return;
    Dict& state = game_->host().roster.state;
    if (zone == "treasury") {
        // Looked up anew by id, because the list may have changed since the card was built or
        // while the click was waiting. An item that is gone opens nothing.
        int index = items::inventory_index_for_instance_id(state, id);
        if (index < 0) return;
        Dict def = items::inventory_entry_definition(state, index);
        if (def.empty()) return;
        open_item_detail_dialog(*game_, def,
                                Dict{{"source", "inventory"},
                                     {"slot_index", index},
                                     {"instance_id", id},
                                     {"storage_view", true},
                                     {"treasury_dialog", true}});
        return;
    }
    // From here on the zone is the safe box or the hold, whose current records may be on the
    // preparation screen.
    pull_prep();
    Dict item = items::return_storage_item(state, zone, id);
    if (item.empty()) return;
    Dict context{{"source", "return_storage"},
                 {"storage_zone", zone},
                 {"instance_id", id},
                 {"storage_view", true},
                 {"treasury_dialog", true}};
    // Set only over the preparation screen. The loadout's context below carries the key in both
    // cases, with "treasury" as the other value.
    if (xuhai_prep()) context.set("xuhai_dialog", "xuhai_prep");
    open_item_detail_dialog(*game_,
                            items::inventory_entry_definition_from_entry(item).empty()
                                ? item
                                : items::inventory_entry_definition_from_entry(item),
                            context);
}

void TreasuryDialog::open_loadout_detail(const std::string& slot) {
    if (!game_) return;
    pull_prep();
    Dict held = loadout_item(game_->host().roster.state, slot);
    if (held.empty()) return;
    Dict def = items::inventory_entry_definition_from_entry(held);
    Dict context{
        {"source", "xuhai_equipped"}, {"treasury_dialog", true}, {"xuhai_equipment_slot", slot}};
    context.set("xuhai_dialog", xuhai_prep() ? "xuhai_prep" : "treasury");
    open_item_detail_dialog(*game_, def.empty() ? held : def, context);
}

// Sends an item the short way: from the treasury into the hold, and from the safe box or the hold
// into the treasury.
void TreasuryDialog::card_double_click(const std::string& zone, const std::string& id) {
    if (!game_ || selecting_) return;
    Host& host = game_->host();
    pull_prep();
    if (zone == "treasury") {
        MoveResult r = quick_move_to_cargo(host.roster.state, id);
        if (!r.ok) {
            // One refusal means that the detail should open instead; the others pass without a
            // tip.
            if (r.reason == "open_detail") open_card_detail(zone, id);
            return;
        }
        push_prep();
        hand_state_back();
        defer_refresh_preserving_scroll();
        return;
    }
    Dict undo = host.roster.state.duplicate(true);
    StoreResult r = store_return_item(host.roster.state, zone, id);
    // With nothing changed, the tip comes now. After a change it waits for the save, so success is
    // not announced for a transfer that is then rolled back.
    if (!r.tip.empty() && !r.changed) game_->show_small_tip(r.tip, GREEN_TIP);
    if (!r.changed) return;
    hand_state_back();
    if (!persist_transfer(undo)) return;
    if (!r.tip.empty()) game_->show_small_tip(r.tip, GREEN_TIP);
    defer_refresh_preserving_scroll();
}

// Puts the pull and the push around route_drop, so that its early returns all end with the
// screen's records up to date.
void TreasuryDialog::handle_drop(const std::string& target, const Dict& p, int gx, int gy, int w,
                                 int h) {
    if (selecting_ || !game_) return;
    pull_prep();
    route_drop(target, p, gx, gy, w, h);
    push_prep();
}

// Chooses the rule by target and origin: a slot, the treasury page, or one of the two panels. The
// cell and size count only for grids; a slot passes zeros.
void TreasuryDialog::route_drop(const std::string& target, const Dict& p, int gx, int gy, int w,
                                int h) {
    Host& host = game_->host();
    registry::XuhaiPrepScreen* prep = xuhai_prep();
    std::string from = p.get_string("zone");
    std::string id = p.get_string("id");
    std::string slot = p.get_string("slot");
    // "loadout:" is eight characters long, which is why substr(8) below yields the slot:
    // "loadout:cargo" gives "cargo", while a bare "cargo" is the hold.
    const bool to_loadout = target.rfind("loadout:", 0) == 0;
    MoveResult moved;
    if (to_loadout) {
        // A loadout slot (the target): equip through the transactional save.
        Dict proxy;
        // Equipping works on a holder record: the preparation screen's own records, or one made
        // from the state when there is no screen.
        Dict& holder = prep ? prep->prep_records() : proxy;
        if (!prep) proxy = holder_from_state(host.roster.state);
        // An item moved from one slot to another names its origin with the slot, such as
        // "equipment:support_1".
        std::string zone = from == "loadout" ? "equipment:" + slot : from;
        EquipOptions options{target.substr(8), {}};
        // This may run after the dialog has closed, hence the weak reference and the check.
        options.put_back_shown = [weak = weak_ref<TreasuryDialog>()] {
            TreasuryDialog* t = weak.get();
            if (!t) return;
            if (registry::XuhaiPrepScreen* shown_prep = t->xuhai_prep())
                shown_prep->defer_prep_refresh();
            t->defer_refresh_preserving_scroll();
        };
        // On the preparation screen the tip waits for the save: a write that fails off the
        // frame puts the slot back with its own tip instead.
        auto placed = [weak = weak_ref<TreasuryDialog>()] {
            TreasuryDialog* t = weak.get();
            if (!t || !t->game_) return;
            t->game_->show_small_tip("已放入对应装备栏", GREEN_TIP);
            if (registry::XuhaiPrepScreen* shown_prep = t->xuhai_prep())
                shown_prep->defer_prep_refresh();
        };
        if (prep) options.saved = placed;
        EquipResult r = equip_instance(host, holder, zone, id, options);
        if (!r.ok) {
            game_->show_small_tip(r.reason, RED_TIP);
        } else if (prep) {
            prep->defer_prep_refresh();
            // While the save is pending the tip is left to options.saved; calling it here as well
            // would announce a result that is not yet known.
            if (!r.pending) placed();
        }
        hand_state_back();
        defer_refresh_preserving_scroll();
        return;
    }
    if (target == "treasury") {
        if (from == "treasury") {
            moved = move_on_page(host.roster.state, id, page_, gx, gy, w, h);
        } else if (from == "safe" || from == "cargo") {
            // A transfer out of the panels is saved at once, so it needs a copy to go back to. A
            // move within the page, above, takes none.
            Dict undo = host.roster.state.duplicate(true);
            bool material = is_facility_herb_or_sand(p.get_dict("item"));
            StoreResult r =
                material ? store_return_item(host.roster.state, from, id)
                         : store_return_item(host.roster.state, from, id, page_, gx, gy, w, h);
            if (r.changed) {
                hand_state_back();
                // The tip needs both a successful save and a herb or sand; other items can be seen
                // arriving in their cell.
                if (persist_transfer(undo) && material) game_->show_small_tip(r.tip, GREEN_TIP);
            } else if (!r.tip.empty()) {
                game_->show_small_tip(r.tip, GREEN_TIP);
            }
            defer_refresh_preserving_scroll();
            return;
        } else if (from == "loadout") {
            moved = unequip_to_page(host.roster.state, slot, page_, gx, gy, w, h);
            if (moved.ok && prep) {
                // The run's slot is cleared in the state first and then pushed, so the screen's
                // records already show it empty when bound_slot_cleared runs.
                clear_active_run_slot(host.roster.state, slot);
                push_prep();
                prep->bound_slot_cleared(slot);
            }
        }
    } else if (target == "safe" || target == "cargo") {
        if (from == "treasury") {
            moved = page_to_storage(host.roster.state, id, target, gx, gy, w, h);
        } else if (from == "safe" || from == "cargo") {
            moved = storage_to_storage(host.roster.state, from, target, id, gx, gy, w, h);
            if (moved.ok && prep) prep->defer_prep_refresh();
        } else if (from == "loadout") {
            // True when the hold's own module is dropped into the hold, or while goods still lie
            // in it. This only selects the notice on the preparation screen; unequip_to_storage is
            // called either way and its result counts.
            bool hold_busy = slot == "cargo" &&
                             (target == "cargo" ||
                              !host.roster.state.get_array("xuhai_return_cargo_items").empty());
            if (hold_busy && prep) prep->show_prep_notice("请先清空货舱物品，再移动货舱本体。");
            moved = unequip_to_storage(host.roster.state, slot, target, gx, gy, w, h);
            if (moved.ok && prep) {
                // Same order as for the treasury page: clear, push, then tell the screen.
                clear_active_run_slot(host.roster.state, slot);
                push_prep();
                prep->bound_slot_cleared(slot);
                prep->defer_prep_refresh();
            }
        }
    }
    // A refusal without a reason shows no tip.
    if (!moved.ok && !moved.reason.empty()) game_->show_small_tip(moved.reason, GREEN_TIP);
    if (moved.ok) hand_state_back();
    // Asked for after refused moves too, so the cards are drawn again from the records. It is
    // deferred because the drop is still being handled.
    defer_refresh_preserving_scroll();
}

}  // namespace veltmar::treasury
