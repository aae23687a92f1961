/*
 * Draws the older treasury view, a scrolling grid of item slots with category tabs, a capacity bar
 * and a close button, onto a dialog that is not a TreasuryDialog. One function does each full
 * redraw: it builds absent nodes once, applies the art and positions, fills the slots from the
 * roster state, then settles the scroll position and tabs. Nodes are found by name and reused, so
 * redrawing is repeatable and also serves as the refresh after an item change. The tab filter and
 * the drag state live in TreasuryFields, while each slot carries its item's index as node
 * metadata, which a tap reads to open the detail popup.
 */
#include "treasury/inventory_slot_view.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/widgets.h"
#include "items/fangshi_rules.h"
#include "shell/game_host.h"
#include "treasury/host_treasury.h"
#include "treasury/item_detail_rules.h"
#include "treasury/slot_view_rules.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/dialog_template.h"
#include "ui/item_icon_atlas.h"
#include "ui/node_util.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"

namespace veltmar::treasury {

namespace {

constexpr const char* ART = "美术素材/UI控件/";
// These strings are built from ART when the program starts. ART is a compile-time constant, so it
// is ready before them.
const std::string BACKGROUND_ART = std::string(ART) + "bg/bg2.jpg";
const std::string CLOSE_ART = std::string(ART) + "关闭按钮.png";
const std::string SUMMARY_ART = std::string(ART) + "宝库/扩容底框.png";
const std::string LOCK_ART = std::string(ART) + "宝库/小锁.png";
const std::string EXPAND_ART = std::string(ART) + "长通用按钮1.png";
const std::string TAB_OFF_ART = std::string(ART) + "标签按钮未选中.png";
const std::string TAB_ON_ART = std::string(ART) + "标签按钮选中.png";
const std::string PANEL_ART = std::string(ART) + "宝库/物品大框.png";
const Color DARK = Color::from_html("#1c180f");
const Color CREAM = Color::from_html("#fff4bd");

// Input of the scroll area, the grid and every slot goes to one handler.
class ScrollInput : public Control {
    VELTMAR_NODE_CLASS(ScrollInput)
    ScrollInput() = default;
    // Empty until draw_inventory_slot_view() assigns it; until then events are reported as not
    // handled. The result is passed on as it is: true means that the event was used up by
    // scrolling.
    std::function<bool(const InputEvent&)> handler;

  protected:
    ScrollInput(const ScrollInput&) = default;
    bool on_gui_input(const InputEvent& e) override { return handler ? handler(e) : false; }
};

// Makes redrawing repeatable: the first call creates the child, later calls return the same one.
// The type counts too, so a node of that name but of another class is not returned and a new child
// is added. The parent owns what is created.
template <class T>
T* ensure_child(Control* parent, const std::string& name) {
    if (auto* found = dynamic_cast<T*>(parent->get_node(name))) return found;
    auto made = std::make_unique<T>();
    made->set_name(name);
    return parent->add_child(std::move(made));
}

void texture_or_fill(TextureRect* rect, const std::string& art, Color fill, Color edge,
                     int radius) {
    TextureRef tex = ui::load_ui_image(art);
    rect->set_texture(tex);
    rect->ignore_texture_size = true;
    rect->stretch_mode = StretchMode::Scale;
    rect->mouse_filter = MouseFilter::Ignore;
    // With art there is nothing more to do. Without it a plain panel fills the rect, and the
    // lookup by name keeps each redraw from adding another one.
    if (tex || rect->get_node("ArtFallback")) return;
    auto panel = std::make_unique<Panel>();
    panel->set_name("ArtFallback");
    panel->mouse_filter = MouseFilter::Ignore;
    panel->set_full_rect();
    panel->add_theme_stylebox_override("panel", ui::make_style(fill, edge, 2, radius));
    rect->add_child(std::move(panel));
}

void skin_texture_button(TextureButton* b, const std::string& normal, const std::string& pressed) {
    TextureRef n = ui::load_ui_image(normal);
    TextureRef p = ui::load_ui_image(pressed);
    b->ignore_texture_size = true;
    b->stretch_mode = StretchMode::Scale;
    b->texture_normal = b->texture_hover = b->texture_disabled = n;
    b->texture_pressed = p ? p : n;
}

Label* label_in(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                int size, Color colour, Color outline = Color(0, 0, 0, 0), int outline_size = 0) {
    // Reuses the label if it exists and sets its text, place and style again, so a changed text or
    // colour takes effect on redraw. The mouse is ignored so that a press on the text reaches the
    // button below.
    auto* l = ensure_child<Label>(parent, name);
    l->set_text(text);
    l->set_rect(rect);
    ui::style_scene_label(l, size, colour, outline, outline_size);
    l->horizontal_alignment = HAlign::Center;
    l->vertical_alignment = VAlign::Center;
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}

struct SlotViewNodes {
    Control* tabs = nullptr;
    ScrollInput* scroll = nullptr;
    Control* grid = nullptr;
};

// Scrolls by moving the grid inside the clipped scroll area: the grid's y is 0 at the top and -max
// at the end. True means that the event was used for scrolling, false leaves it for others.
bool scroll_event(shell::GameHost& game, ScrollInput* scroll, Control* grid, const InputEvent& e) {
    auto& f = treasury_fields(game);
    // The larger of the actual size and the requested minimum counts, so the range is right even
    // if one of them lags behind the other.
    float content = std::max(grid->get_size().y, grid->custom_minimum_size().y);
    float max = slot_view_scroll_max(content, scroll->get_size().y);
    auto scroll_by = [&](float dy) {
        // Works on the positive offset and negates it again. With the grid at -100 and max 120, a
        // step of 48 asks for 148, is limited to 120 and puts the grid at -120.
        float y = std::clamp(-grid->get_position().y + dy, 0.0f, max);
        grid->set_position({grid->get_position().x, -y});
    };
    // When everything fits, the grid is put back to the top and a drag in progress is dropped, so
    // it cannot carry on if the list grows later.
    if (max <= 0) {
        grid->set_position({grid->get_position().x, 0});
        f.is_inventory_dragging = false;
        return false;
    }
    if (e.type == InputEventType::Wheel) {
        scroll_by(e.wheel.y > 0 ? -48.0f : 48.0f);
        return true;
    }
    // A press only notes where a drag might begin and a release ends it. Both return false, so
    // that the slot underneath still gets its tap.
    if (e.is_press() || e.is_release()) {
        f.is_inventory_dragging = e.is_press();
        f.inventory_drag_last_y = e.global_position.y;
        return false;
    }
    if (e.type == InputEventType::TouchDrag) {
        // The content follows the finger: a move of -7.6 is cut to -7 and scrolls 7 further down.
        // Touch events bring their own relative movement, so the stored drag position is not
        // needed.
        scroll_by(-std::trunc(e.relative.y));
        return true;
    }
    if (e.is_motion() && f.is_inventory_dragging) {
        scroll_by(-std::trunc(e.global_position.y - f.inventory_drag_last_y));
        // Moved on after each step, so the next motion event is measured from here and not from
        // where the press began.
        f.inventory_drag_last_y = e.global_position.y;
        return true;
    }
    return false;
}

// Built when the dialog's layout does not bring the slot view's nodes.
void build_layout(shell::GameHost& game, Control* dialog) {
    static const char* stale[] = {"SummaryPlaceholder", "Divider",    "CategoryTabs",
                                  "InventoryScroll",    "EmptyLabel", "CapacityLabel",
                                  "ItemPanelFrame"};
    // Reached when at least one required node is absent. Parts the layout did bring are retired so
    // that a complete set can be built. They are renamed first because a queued node still answers
    // to its name, and ensure_child() would otherwise pick up the dying one.
    for (const char* name : stale)
        if (Node* n = dialog->get_node(name)) {
            n->set_name(std::string(name) + "_retired");
            n->queue_free();
        }
    auto* tabs = ensure_child<Control>(dialog, "CategoryTabs");
    tabs->set_rect({22, 180, 625, 62});
    tabs->mouse_filter = MouseFilter::Ignore;
    shell::GameHost* g = &game;
    // Four equal tabs share the strip: each is 156.25 wide, so the last starts at 468.75 and ends
    // at 625.
    for (int i = 0; i < 4; ++i) {
        const SlotViewTab& t = SLOT_VIEW_TABS[i];
        auto* b = ensure_child<TextureButton>(tabs, t.node);
        b->set_rect({625.0f / 4 * i, 0, 625.0f / 4, 62});
        b->focus_mode = FocusMode::None;
        label_in(b, "Label", t.text, {0, 0, 625.0f / 4, 62}, 26, DARK);
        std::string filter = t.filter;
        // Changing the filter redraws the dialog that holds this very button, so the change is
        // deferred until the press has been dealt with. The filter text is captured by value
        // because the handler outlives the loop.
        ui::connect_pressed_once(b, [g, filter] {
            g->call_deferred([g, filter] { set_inventory_filter(*g, filter); });
        });
    }
    // From here on the nodes are mostly just created and named; skin() gives the panel, scroll
    // area, bar and buttons their places on every redraw.
    ensure_child<TextureRect>(dialog, "ItemPanelFrame");
    auto* scroll = ensure_child<ScrollInput>(dialog, "InventoryScroll");
    scroll->clip_contents = true;
    scroll->mouse_filter = MouseFilter::Stop;
    auto* grid = ensure_child<Control>(scroll, "InventoryGrid");
    // Pass lets events on the grid travel on to the scroll area, whose handler does the scrolling.
    // The scroll area itself uses Stop, so they go no further.
    grid->mouse_filter = MouseFilter::Pass;
    auto* bar = ensure_child<TextureRect>(dialog, "SummaryPlaceholder");
    texture_or_fill(bar, SUMMARY_ART, Color::from_html("#e9d7ad"), Color::from_html("#8a6220"), 12);
    auto* lock = ensure_child<TextureRect>(bar, "LockIcon");
    texture_or_fill(lock, LOCK_ART, Color::from_html("#8a6220"), Color::from_html("#3b2a14"), 4);
    ensure_child<Label>(bar, "CapacityLabel");
    auto* expand = ensure_child<TextureButton>(bar, "ExpandButton");
    expand->focus_mode = FocusMode::None;
    // Deferred for the same reason as the tabs: the popup opens after the press has been handled.
    ui::connect_pressed_once(expand,
                             [g] { g->call_deferred([g] { open_inventory_upgrade_dialog(*g); }); });
    auto* empty = ensure_child<Label>(dialog, "EmptyLabel");
    empty->hide();
    (void)grid;
}

// Lists the nodes that the drawing code relies on, most of them without a null test. If one is
// absent the whole set is rebuilt, so a name added here must also be created in build_layout().
bool has_layout(Control* dialog) {
    return dialog->get_node("CategoryTabs") && dialog->get_node("ItemPanelFrame") &&
           dialog->get_node("InventoryScroll/InventoryGrid") &&
           dialog->get_node("SummaryPlaceholder/CapacityLabel") &&
           dialog->get_node("SummaryPlaceholder/ExpandButton");
}

// The area covered by the tabs in the dialog's coordinates, which sets the left edge and width of
// the scroll area and the grid's spacing. Tabs made by build_layout() give 22,180 with size 625 by
// 62; the same rect is the answer when there is no tab strip.
Rect2 tab_bounds(Control* dialog) {
    auto* tabs = dynamic_cast<Control*>(dialog->get_node("CategoryTabs"));
    if (!tabs) return {22, 180, 625, 62};
    Rect2 out;
    bool any = false;
    for (const SlotViewTab& t : SLOT_VIEW_TABS)
        if (auto* b = dynamic_cast<Control*>(tabs->get_node(t.node))) {
            Rect2 r{tabs->get_position() + b->get_position(), b->get_size()};
            // The first tab replaces the empty rect instead of being merged with it; a merge would
            // stretch the result to the point 0,0.
            out = any ? out.merge(r) : r;
            any = true;
        }
    return any ? out : Rect2{tabs->get_position(), tabs->get_size()};
}

// Runs on every redraw, after the nodes are known to exist. It sets places, art and stacking order
// but reads no items, so layouts that bring their own nodes end up looking like the ones built in
// code.
void skin(shell::GameHost& game, Control* dialog) {
    dialog->set_size({SLOT_VIEW_WIDTH, SLOT_VIEW_HEIGHT});
    auto* bg = ensure_child<TextureRect>(dialog, "SlotViewBackground");
    texture_or_fill(bg, BACKGROUND_ART, Color::from_html("#2a2016"), Color::from_html("#2a2016"),
                    0);
    ui::layout_dialog_screen_background(ui::WindowLayoutService::of(dialog->get_tree()), dialog, bg,
                                        BACKGROUND_ART,
                                        game.dialogs().dialog_layer_for_current_pause());
    for (const char* name : {"BackdropPlaceholder", "TitlePlaceholder"})
        if (auto* n = dynamic_cast<Control*>(dialog->get_node(name))) n->hide();
    // The scroll frame drawn in code: the layout's placeholders stay hidden.
    auto* frame = ensure_child<Panel>(dialog, "SlotViewFrame");
    frame->set_rect({0, 95.5f, SLOT_VIEW_WIDTH, SLOT_VIEW_HEIGHT - 95.5f * 2 + 92});
    frame->mouse_filter = MouseFilter::Ignore;
    frame->add_theme_stylebox_override(
        "panel", ui::make_style(Color::from_html("#f1e2bf"), Color::from_html("#6b4a26"), 3, 18));
    dialog->move_child(frame, 0);
    label_in(dialog, "TitleLabel", "宗门宝库", {84, 100, 500, 66}, 42, DARK);
    auto* close = ensure_child<TextureButton>(dialog, "CloseButton");
    close->set_rect({SLOT_VIEW_WIDTH - 96, 100, 86, 86});
    close->focus_mode = FocusMode::None;
    skin_texture_button(close, CLOSE_ART, CLOSE_ART);
    // The sign is written only when the button's art did not load; otherwise the picture already
    // shows it.
    if (!close->texture_normal) label_in(close, "Label", "×", {0, 0, 86, 86}, 44, DARK);
    close->set_z_index(2);
    shell::GameHost* g = &game;
    // The handler may run when the dialog is already gone, so it holds a weak reference and then
    // does nothing.
    WeakRef<Control> weak = dialog->weak_ref<Control>();
    ui::connect_pressed_once(close, [g, weak] {
        if (Control* d = weak.get()) g->dialogs().close_dialog_with_effect(d);
    });

    auto* bar = dynamic_cast<Control*>(dialog->get_node("SummaryPlaceholder"));
    bar->set_rect({22, 1042, 625, 57});
    if (auto* lock = dynamic_cast<Control*>(bar->get_node("LockIcon")))
        lock->set_rect({22, 14, 24, 29});
    auto* cap = dynamic_cast<Label*>(bar->get_node("CapacityLabel"));
    cap->set_rect({51, 0, 330, 57});
    ui::style_scene_label(cap, 24, Color::from_html("#1f160c"), Color::from_html("#fff8df"), 2);
    cap->horizontal_alignment = HAlign::Left;
    cap->vertical_alignment = VAlign::Center;
    auto* expand = dynamic_cast<TextureButton*>(bar->get_node("ExpandButton"));
    expand->set_rect({488, 8, 113, 40});
    skin_texture_button(expand, EXPAND_ART, EXPAND_ART);
    label_in(expand, "Label", "扩容", {0, 0, 113, 40}, 25, CREAM, Color::from_html("#063c30"), 2);

    auto* panel = dynamic_cast<TextureRect*>(dialog->get_node("ItemPanelFrame"));
    panel->set_rect({22, 242, 625, 790});
    texture_or_fill(panel, PANEL_ART, Color::from_html("#e2cc9e"), Color::from_html("#6b4a26"), 14);
    if (auto* tabs = dynamic_cast<Control*>(dialog->get_node("CategoryTabs"))) {
        for (const char* stale : {"TabBarFrame", "InventorySelectedTabButton"})
            if (Node* n = tabs->get_node(stale)) {
                // Renamed before being queued, so that the next redraw no longer finds these nodes
                // under their old names and does not retire them again.
                n->set_name(std::string(stale) + "_retired");
                n->queue_free();
            }
        for (const SlotViewTab& t : SLOT_VIEW_TABS)
            if (auto* b = dynamic_cast<TextureButton*>(tabs->get_node(t.node))) {
                b->show();
                b->set_disabled(false);
            }
    }
    // Measured after the tabs have been shown, because the scroll area takes its left edge and
    // width from them.
    Rect2 tabs = tab_bounds(dialog);
    auto* scroll = dynamic_cast<Control*>(dialog->get_node("InventoryScroll"));
    scroll->set_rect({tabs.position.x, SLOT_VIEW_SCROLL_TOP,
                      tabs.size.x + SLOT_VIEW_SCROLL_WIDTH_EXTRA, SLOT_VIEW_SCROLL_HEIGHT});
    // Summary, close and tabs above the panel and grid.
    dialog->move_child(panel, dialog->get_child_count() - 1);
    // Each call moves its node to the end of the child list, so the order of the calls is the
    // drawing order: panel at the bottom, then the grid's scroll area, the bar, and the close
    // button on top. Swapping them would let the panel cover the items.
    dialog->move_child(scroll, dialog->get_child_count() - 1);
    dialog->move_child(bar, dialog->get_child_count() - 1);
    dialog->move_child(close, dialog->get_child_count() - 1);
}

void refresh_tabs(shell::GameHost& game, Control* dialog) {
    auto* tabs = dynamic_cast<Control*>(dialog->get_node("CategoryTabs"));
    if (!tabs) return;
    const std::string& filter = treasury_fields(game).inventory_filter;
    for (const SlotViewTab& t : SLOT_VIEW_TABS) {
        auto* b = dynamic_cast<TextureButton*>(tabs->get_node(t.node));
        if (!b) continue;
        // Exactly the tab whose filter equals the stored one is drawn as selected. A stored value
        // that matches no tab leaves all of them unselected.
        bool on = filter == t.filter;
        skin_texture_button(b, on ? TAB_ON_ART : TAB_OFF_ART, TAB_ON_ART);
        // The panel is made once and put first among the children, so that the tab's label stays
        // readable above it. Its colours are set separately below, because they change with the
        // selection on each redraw.
        if (!b->texture_normal && !b->get_node("ArtFallback")) {
            auto panel = std::make_unique<Panel>();
            panel->set_name("ArtFallback");
            panel->mouse_filter = MouseFilter::Ignore;
            panel->set_full_rect();
            b->add_child(std::move(panel));
            b->move_child(b->get_node("ArtFallback"), 0);
        }
        if (auto* fallback = dynamic_cast<Panel*>(b->get_node("ArtFallback")))
            fallback->add_theme_stylebox_override(
                "panel", ui::make_style(Color::from_html(on ? "#2f6b4f" : "#e2cc9e"),
                                        Color::from_html("#6b4a26"), 2, 10));
        if (auto* l = dynamic_cast<Label*>(b->get_node("Label")))
            ui::style_scene_label(l, 26, on ? CREAM : DARK,
                                  on ? Color::from_html("#173324") : Color(0, 0, 0, 0), on ? 2 : 0);
    }
}

// Fills one slot from an entry, or empties it when the payload is null. The payload is only read
// during the call, so a pointer into the caller's list is enough.
void refresh_slot(shell::GameHost& game, Control* slot, const SlotViewEntry* payload,
                  Vector2 size) {
    slot->set_size(size);
    slot->set_custom_minimum_size(size);
    // The slot draws no picture of its own: its frame child does.
    if (auto* b = dynamic_cast<TextureButton*>(slot)) {
        // A single 1 by 1 texture, created on first use and shared by the slots, fills all four
        // button states.
        static TextureRef blank = Texture::create(Image::create(1, 1), "slot_view_blank");
        b->ignore_texture_size = true;
        b->texture_normal = b->texture_pressed = b->texture_hover = b->texture_disabled = blank;
    }
    auto* frame = ensure_child<TextureRect>(slot, "Frame");
    frame->set_rect(
        {SLOT_VIEW_FRAME_XY, SLOT_VIEW_FRAME_XY, SLOT_VIEW_FRAME_SIDE, SLOT_VIEW_FRAME_SIDE});
    frame->mouse_filter = MouseFilter::Ignore;
    frame->ignore_texture_size = true;
    frame->stretch_mode = StretchMode::Scale;
    auto* icon = ensure_child<TextureRect>(slot, "Icon");
    auto* name = ensure_child<Label>(slot, "NameLabel");
    auto* quantity = ensure_child<Label>(slot, "QuantityLabel");
    auto* button = dynamic_cast<BaseButton*>(slot);
    if (!payload) {
        slot->hide();
        if (button) button->set_disabled(true);
        // -1 marks the slot as empty. Slots are reused, so without the reset a tap could open the
        // item that was shown here before.
        slot->set_meta("inventory_slot_index", Value(int64_t{-1}));
        frame->set_texture(nullptr);
        icon->hide();
        name->set_text("");
        quantity->hide();
        return;
    }
    slot->show();
    if (button) button->set_disabled(false);
    slot->set_meta("inventory_slot_index", Value(int64_t{payload->slot_index}));
    const Dict& d = payload->definition;
    // Keeps the tier in the range 1 to 8: 0 becomes 1 and 11 becomes 8. A definition without a
    // tier counts as 1. The fallback frame uses the same limited value.
    int64_t tier = std::clamp<int64_t>(d.get_int("tier", 1), 1, 8);
    frame->set_texture(ui::ItemFrameAtlas::texture_for_tier(tier));
    if (!frame->texture) {
        auto* fill = ensure_child<Panel>(frame, "ArtFallback");
        fill->set_full_rect();
        fill->mouse_filter = MouseFilter::Ignore;
        fill->add_theme_stylebox_override(
            "panel",
            ui::make_style(Color::from_html("#3a2c1c"),
                           Color::from_html(item_tier_color(Dict{{"tier", tier}}).c_str()), 3, 8));
    }
    // The icon is drawn again each time: its picture or its fallback glyph.
    icon->set_name("Icon_retired");
    // fill_item_icon() adds a new child named "Icon" right after this. The old one is renamed
    // first, so the next redraw looks up the new icon and not the one waiting to be freed.
    icon->queue_free();
    fill_item_icon(
        game, slot, d,
        {SLOT_VIEW_FRAME_XY, SLOT_VIEW_FRAME_XY, SLOT_VIEW_FRAME_SIDE, SLOT_VIEW_FRAME_SIDE});
    std::string text = d.get_string("name", "未知物品");
    name->set_text(text);
    name->set_rect({0, SLOT_VIEW_FRAME_SIDE + SLOT_VIEW_LABEL_GAP, size.x, SLOT_VIEW_LABEL_HEIGHT});
    ui::style_scene_label(name, slot_view_name_size(text), DARK, Color(0, 0, 0, 0), 0);
    name->horizontal_alignment = HAlign::Center;
    // The font size is chosen from the text, and whatever still does not fit is cut off rather
    // than running into the next slot.
    name->clip_text = true;
    name->mouse_filter = MouseFilter::Ignore;
    SlotViewQuantity q = slot_view_quantity(payload->entry, d);
    quantity->set_visible(q.shown);
    quantity->set_text(q.text);
    // Repair text needs more room than a count, so its box is 120 wide instead of 46. Both boxes
    // end 6 short of the slot's right edge, and the text is right-aligned.
    quantity->set_rect(q.repair ? Rect2{size.x - 126, SLOT_VIEW_FRAME_SIDE - 47, 120, 26}
                                : Rect2{size.x - 52, SLOT_VIEW_FRAME_SIDE - 47, 46, 26});
    ui::style_scene_label(quantity, 22, CREAM, Color::from_html("#1c120a"), 3);
    quantity->horizontal_alignment = HAlign::Right;
    quantity->mouse_filter = MouseFilter::Ignore;
    // The new icon was added as the last child and would cover the number, so the number is moved
    // behind it in the list and drawn on top.
    slot->move_child(quantity, slot->get_child_count() - 1);
}

}  // namespace

// Draws the whole view and may be called again at any time. The order matters: nodes first, then
// skin(), which sets the sizes that the grid layout and the scroll range are worked out from.
void draw_inventory_slot_view(shell::GameHost& game, Control* dialog) {
    if (!dialog) return;
    // The check for absent nodes runs once per dialog, and the mark is kept on the node itself. A
    // newly opened dialog has no mark and is checked again.
    if (!dialog->get_meta("inventory_layout_rebuilt", Value(false)).as_bool()) {
        if (!has_layout(dialog)) build_layout(game, dialog);
        dialog->set_meta("inventory_layout_rebuilt", Value(true));
    }
    skin(game, dialog);
    Dict& state = game.host().roster.state;
    auto* scroll = dynamic_cast<ScrollInput*>(dialog->get_node("InventoryScroll"));
    auto* grid = dynamic_cast<Control*>(dialog->get_node("InventoryScroll/InventoryGrid"));
    shell::GameHost* g = &game;
    if (scroll)
        scroll->handler = [g, scroll, grid](const InputEvent& e) {
            return scroll_event(*g, scroll, grid, e);
        };
    if (auto* cap = dynamic_cast<Label*>(dialog->get_node("SummaryPlaceholder/CapacityLabel")))
        cap->set_text("容量" + std::to_string(items::inventory_used_slots(state)) + "/" +
                      std::to_string(state.get_int("inventory_capacity")));
    std::vector<SlotViewEntry> entries =
        slot_view_entries(state, treasury_fields(game).inventory_filter);
    Rect2 tabs = tab_bounds(dialog);
    Vector2 slot_size{SLOT_VIEW_SLOT_W, SLOT_VIEW_SLOT_H};
    if (auto* t = dynamic_cast<Control*>(grid->get_node("InventorySlotTemplate"))) {
        // A slot template in the layout overrides the built-in size. Its minimum size is
        // preferred, and its actual size is used when the minimum width is 0.
        slot_size = t->custom_minimum_size().x > 0 ? t->custom_minimum_size() : t->get_size();
    }
    SlotViewGrid layout =
        slot_view_grid(static_cast<int>(entries.size()), tabs.size.x, slot_size.x, slot_size.y);
    for (int i = 0; i < grid->get_child_count(); ++i) {
        auto* c = dynamic_cast<Control*>(grid->get_child(i));
        // The prefix test also catches "InventorySlotTemplate", so the template is hidden along
        // with the old slots. Other children of the grid are left alone.
        if (!c || c->get_name().rfind("InventorySlot", 0) != 0) continue;
        c->hide();
        if (auto* b = dynamic_cast<BaseButton*>(c)) b->set_disabled(true);
        c->set_meta("inventory_slot_index", Value(int64_t{-1}));
    }
    grid->set_size({layout.width + SLOT_VIEW_SCROLL_WIDTH_EXTRA, layout.height});
    grid->set_custom_minimum_size({layout.width + SLOT_VIEW_SCROLL_WIDTH_EXTRA, layout.height});
    // Covers the leftover slots as well as the entries. With 5 entries and 12 children the loop
    // runs to 12, and slots 6 to 12 are given a null payload, which empties them.
    int count = std::max(static_cast<int>(entries.size()), grid->get_child_count());
    for (int i = 0; i < count; ++i) {
        char name[32];
        // Names count from 01 and have at least two digits: index 0 gives InventorySlot01 and
        // index 99 gives InventorySlot100. Slots are found again by these names, so the pattern
        // must match the one used in layouts.
        std::snprintf(name, sizeof name, "InventorySlot%02d", i + 1);
        auto* slot = dynamic_cast<Control*>(grid->get_node(name));
        // A slot is created only for an entry that has none yet; the rest are reused, and their
        // press handler stays connected.
        if (!slot && i < static_cast<int>(entries.size())) {
            auto made = std::make_unique<TextureButton>();
            made->set_name(name);
            made->focus_mode = FocusMode::None;
            made->hide();
            TextureButton* b = grid->add_child(std::move(made));
            WeakRef<Control> weak = b->weak_ref<Control>();
            // The handler keeps the slot, not the item. A reused slot shows different items over
            // time, so the index is read from its metadata at the moment of the tap.
            ui::connect_pressed_once(b, [g, weak] {
                if (Control* s = weak.get()) open_inventory_visible_slot_detail(*g, s);
            });
            slot = b;
        }
        if (!slot) continue;
        // Lets a drag that starts on a slot pass through the grid to the scroll area, so the list
        // can be scrolled from anywhere on it.
        slot->mouse_filter = MouseFilter::Pass;
        int col = i % SLOT_VIEW_COLUMNS, row = i / SLOT_VIEW_COLUMNS;
        // The gap is rounded before it is multiplied, so the spacing between columns is the same
        // whole number everywhere in a row.
        slot->set_position({std::round(layout.gap) * col + slot_size.x * col,
                            (slot_size.y + SLOT_VIEW_ROW_GAP) * row});
        refresh_slot(game, slot, i < static_cast<int>(entries.size()) ? &entries[i] : nullptr,
                     slot_size);
    }
    // A shorter list never leaves the grid scrolled past its end.
    float max = slot_view_scroll_max(layout.height, scroll ? scroll->get_size().y : 0);
    // Keeps the player's place where possible. If the range shrinks from 500 to 120 while the grid
    // stands at -300, it moves to -120; at -80 it would stay.
    grid->set_position({0, -std::clamp(-grid->get_position().y, 0.0f, max)});
    refresh_tabs(game, dialog);
    if (auto* empty = dynamic_cast<Label*>(dialog->get_node("EmptyLabel"))) {
        empty->hide();
        ui::style_scene_label(empty, 22, Color::from_html("#5d4a27"), Color::from_html("#fff8df"),
                              2);
    }
    // Done after the slots exist, so that newly created buttons are included. The fit to the
    // screen comes last, when the dialog's contents are complete.
    ui::prepare_buttons_in_tree(dialog);
    ui::fit_dialog_control_to_screen(ui::WindowLayoutService::of(dialog->get_tree()), dialog, 1.0f);
}

// The choice is stored outside the dialog, so it still holds when the view is opened again. The
// redraw goes through populate_inventory_dialog(), which does nothing if the dialog has closed
// before this deferred call runs.
void set_inventory_filter(shell::GameHost& game, const std::string& filter) {
    treasury_fields(game).inventory_filter = filter;
    populate_inventory_dialog(game);
}

void open_inventory_visible_slot_detail(shell::GameHost& game, Control* slot) {
    if (!slot) return;
    // The index refers to the inventory, not to the slot's position on screen, since a filter can
    // hide items in between. Without metadata it reads as -1, the mark of an empty slot, and the
    // tap is ignored.
    int64_t index = slot->get_meta("inventory_slot_index", Value(int64_t{-1})).as_int();
    if (index < 0) return;
    open_inventory_item_detail(game, static_cast<int>(index));
}

}  // namespace veltmar::treasury
