/*
 * Builds and drives the market screen: the product rows, the refresh-count, upgrade and
 * guest-level popups, and the actions behind their buttons. The roster state is the source of
 * truth: actions change it and then run populate_fangshi_dialog, which rewrites labels, art and
 * button states from it. open_fangshi_dialog creates the node tree and connects the signals once,
 * while populate runs repeatedly on that same tree, so its helpers look children up by name before
 * making them. Upgrades and refresh grants work on a duplicate passed to commit_state; a purchase
 * changes the live state and keeps a copy for undo. update_fangshi_auto_refresh advances the
 * free-refresh timer whether or not the dialog is open.
 */
#include "items/fangshi_dialog.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "account/rewarded_ad_button_view.h"
#include "account/rewarded_ad_rules.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "engine/widgets.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_rules.h"
#include "items/fangshi_screen_rules.h"
#include "people/people_services.h"
#include "registry/item_detail_service.h"
#include "registry/task_shortcut_service.h"
#include "shell/game_host.h"
#include "shell/host_assets.h"
#include "shell/host_persistence.h"
#include "shell/shell_services.h"
#include "shell/text_catalog.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/item_icon_atlas.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/popup_effect.h"
#include "ui/popup_template.h"
#include "ui/resource_value_rules.h"
#include "ui/secondary_popup.h"
#include "ui/settlement_launcher.h"
#include "ui/settlement_reward_rules.h"
#include "ui/small_widgets.h"
#include "ui/text_size.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"

namespace veltmar::items {

namespace {

// A purchase or upgrade short of spirit stones offers the rewarded-ad supply; a game
// without it says so in a tip.
void open_funds_supply_or_tip(shell::GameHost& game) {
    if (auto* supply = game.host().features.service<people::FundsSupply>())
        supply->open_funds_supply_dialog();
    else
        game.show_small_tip("灵石不足", "#c4233e");
}

}  // namespace

using ui::meta_flag;
using ui::set_meta_flag;

namespace {

// A compile-time constant, so it is ready before the std::string paths below are built from it at
// start-up.
constexpr const char* ART = "美术素材/UI控件/";
const std::string BG_ART = std::string(ART) + "bg/bg2.jpg";
const std::string ROW_ART = std::string(ART) + "坊市/物品展示栏.png";
const std::string BAND_ART = std::string(ART) + "坊市/贵客栏底框.png";
const std::string BADGE_ART = std::string(ART) + "坊市/贵客等级框.png";
const std::string TRACK_ART = std::string(ART) + "坊市/商誉值进度条底框.png";
const std::string FILL_ART = std::string(ART) + "坊市/商誉值进度条.png";
const std::string CLOSE_ART = std::string(ART) + "关闭按钮.png";
// skin_long_button compares its path with these strings to choose fallback colours. A path equal
// to neither the green nor the red one gets the grey scheme, so a new long-button art needs its
// own branch there.
const std::string GREEN_ART = std::string(ART) + "长通用按钮1.png";
const std::string RED_ART = std::string(ART) + "长通用按钮2.png";
const std::string GREY_ART = std::string(ART) + "长通用按钮灰.png";
const std::string TAG_ART = std::string(ART) + "标签按钮未选中.png";
const std::string STONE_ART = std::string(ART) + "资源图标/灵石.png";
const std::string VIDEO_ART = std::string(ART) + "结算页/视频图标.png";

const char* DARK_TEXT = "#3b2a14";
const char* RED_TIP = "#c4233e";
const char* GREEN_TIP = "#2b8f4c";

Color hex(const char* t) {
    return Color::from_html(t);
}

// Stands in for missing button art, so the engine's placeholder does not show at the
// corners of the fallback panel.
TextureRef blank_texture() {
    // Created on the first call rather than at program start, then shared by the buttons and item
    // slots that lack art.
    static TextureRef blank = Texture::create(Image::create(1, 1), "fangshi_blank");
    return blank;
}

// Art we lack is drawn as a framed panel of the art's own colour, so the screen reads the
// same without it; the panel sits under the node's own children.
void fallback_panel(Control* node, Color fill, Color border, int radius = 10) {
    // The first panel wins: while a node named ArtFallback exists, a call with other colours
    // changes nothing. Callers whose colours can change (skin_button, skin_item_frame) therefore
    // remove the old panel before coming here.
    if (!node || node->get_node("ArtFallback")) return;
    auto panel = std::make_unique<Panel>();
    panel->set_name("ArtFallback");
    // The panel covers the whole node, so it must let the mouse through; otherwise a button under
    // it would stop getting its taps.
    panel->mouse_filter = MouseFilter::Ignore;
    panel->set_full_rect();
    panel->add_theme_stylebox_override("panel", ui::make_style(fill, border, 2, radius));
    Control* raw = node->add_child(std::move(panel));
    // First among the children, so captions and icons added to the node are drawn over the panel.
    node->move_child(raw, 0);
}

// Stretches the art over the node's rect; when the path does not load, clears the texture and
// draws a panel in the given colours. It may run again on the same node, because fallback_panel
// adds no second panel.
void skin_rect(TextureRect* rect, const std::string& path, Color fill, Color border,
               int radius = 10) {
    if (!rect) return;
    rect->ignore_texture_size = true;
    rect->stretch_mode = StretchMode::Scale;
    if (!rect->set_texture_path(path)) {
        rect->set_texture(nullptr);
        fallback_panel(rect, fill, border, radius);
    }
}

// Like skin_rect, but for buttons whose look can change between calls: a purchase button switches
// between green and grey as the state changes, so the fallback has to be rebuilt in the new
// colours.
void skin_button(TextureButton* button, const std::string& path, Color fill, Color border) {
    if (!button) return;
    button->ignore_texture_size = true;
    button->stretch_mode = StretchMode::Scale;
    if (Control* old = to_control(button->get_node("ArtFallback"))) {
        // remove_child hands back ownership and reset destroys the panel at once. A deferred
        // deletion would leave the name in place, and fallback_panel below would then return early
        // with the old colours still showing.
        button->remove_child(old).reset();
    }
    // An empty texture_normal after this call is the sign that the art did not load, and it
    // decides whether the panel is drawn.
    button->set_texture_paths(path);
    if (!button->texture_normal) {
        button->texture_normal = blank_texture();
        fallback_panel(button, fill, border, 14);
    }
}

// Ties the fallback colours to the art path, so callers name just the art and the button keeps its
// meaning (green, red or grey) without the picture.
void skin_long_button(TextureButton* button, const std::string& path) {
    if (path == GREEN_ART)
        skin_button(button, path, hex("#3f8f4e"), hex("#cfe8b4"));
    else if (path == RED_ART)
        skin_button(button, path, hex("#a8382c"), hex("#f3c7a0"));
    else
        skin_button(button, path, hex("#77736c"), hex("#c9c3b8"));
}

// Null covers three cases alike: no root, no node at the path, or a node of another type. The
// helpers below accept null, so a layout lacking a node loses that piece instead of crashing.
template <class T>
T* find(Node* root, const std::string& path) {
    return root ? dynamic_cast<T*>(root->get_node(path)) : nullptr;
}

// Accepts a null label, so the result of find can be passed straight in. With no outline colour
// the outline becomes transparent with width 0. The text is centred vertically whatever the
// horizontal alignment.
void set_label(Label* label, const std::string& text, int size, const char* colour,
               HAlign align = HAlign::Left, const char* outline = nullptr, int outline_size = 0) {
    if (!label) return;
    label->set_text(text);
    ui::style_scene_label(label, size, hex(colour), outline ? hex(outline) : Color(0, 0, 0, 0),
                          outline_size);
    label->horizontal_alignment = align;
    label->vertical_alignment = VAlign::Center;
}

// The caption is a child named Label, reused when present and made when not, so repeated populates
// do not stack captions. It takes the button's current size, so set the button's rect before
// calling this.
void set_button_child_label(TextureButton* button, const std::string& text, int size) {
    if (!button) return;
    Label* label = find<Label>(button, "Label");
    if (!label) {
        auto made = std::make_unique<Label>();
        made->set_name("Label");
        label = button->add_child(std::move(made));
    }
    label->set_rect(Rect2({0, 0}, button->get_size()));
    set_label(label, text, size, "#fff9f0", HAlign::Center, "#2a1b12", 2);
}

// A negative amount is shown as zero: -5 becomes 0, while 1200 passes through unchanged.
int64_t compact_ok(int64_t v) {
    return std::max<int64_t>(0, v);
}

// For display text alone; price and funds comparisons elsewhere use the raw integers.
std::string compact(int64_t v) {
    return ui::formatted_resource_value(compact_ok(v));
}

// Without the popup's frame art, a parchment panel over the placeholder slices.
void paper_under_popup(ui::SecondaryPopup* popup) {
    // Runs when the popup is made, after the guest popup is configured again, and from
    // finish_popup. The panel takes the popup's current size, so a height change without another
    // call would leave the paper at the old height.
    if (ui::load_ui_image(std::string(ui::SECONDARY_POPUP_ART) + "弹窗上.png")) return;
    // Over the frame's placeholder slices, under the title and the content.
    Control* slices = find<Control>(popup, "FramePieces");
    Control* host = slices ? slices : popup;
    Control* paper = find<Control>(host, "PaperFallback");
    if (!paper) {
        auto made = std::make_unique<Panel>();
        made->set_name("PaperFallback");
        made->mouse_filter = MouseFilter::Ignore;
        made->add_theme_stylebox_override("panel",
                                          ui::make_style(hex("#e6d3a8"), hex("#6b4a26"), 4, 16));
        paper = host->add_child(std::move(made));
    }
    // Last among the host's children, so it is painted over the siblings added before it.
    host->move_child(paper, host->get_child_count() - 1);
    // The paper may be a child of the slices container, so the container's offset is undone to
    // cover the whole popup. With the slices at (10, -20) the paper goes to (-10, 20), which is
    // the popup's own corner.
    Vector2 origin = slices ? slices->get_position() : Vector2{0, 0};
    paper->set_rect({-origin.x, -origin.y, popup->get_size().x, popup->get_size().y});
}

// Builds an empty titled popup, registers it and centres it. Returns null when the stack has no
// root layer or the layout cannot be used, so callers must check before adding content. After
// adding content they call finish_popup.
ui::SecondaryPopup* make_secondary_popup(shell::GameHost& game, const std::string& title,
                                         float content_height, const char* name) {
    ui::DialogStack& stack = game.dialogs();
    // This popup registers under the same "notice_dialog" key, so an earlier holder of the key is
    // closed first; otherwise its entry would be overwritten while its node stayed on screen.
    if (Node* old = stack.dialog("notice_dialog")) stack.close_dialog_node(old);
    // Taken before the popup exists, because the layer index below is asked for the current pause.
    // Both early exits after this line give the pause back; on success it is still held when the
    // function returns.
    stack.begin_dialog_pause(true);
    Control* root = stack.root_layer();
    if (!root) {
        stack.end_dialog_pause();
        return nullptr;
    }
    // Must come before instance_layout: the result is used only if its root really is a
    // SecondaryPopup, which the cast below checks.
    ui::SecondaryPopup::register_layout_type();
    LayoutResult result = instance_layout(ui::SECONDARY_POPUP_LAYOUT);
    std::unique_ptr<ui::SecondaryPopup> popup;
    if (result.ok && dynamic_cast<ui::SecondaryPopup*>(result.root.get()))
        popup.reset(static_cast<ui::SecondaryPopup*>(result.root.release()));
    if (!popup) {
        stack.end_dialog_pause();
        return nullptr;
    }
    popup->set_name(name);
    if (ThemeRef theme = game.game_theme()) popup->theme = theme;
    popup->top_level = true;
    popup->set_z_index(stack.dialog_layer_for_current_pause());
    // The raw pointer stays valid across the add_child on the next line, since moving the
    // unique_ptr passes on ownership without moving the node.
    stack.set_dialog("notice_dialog", popup.get());
    ui::SecondaryPopup* raw = root->add_child(std::move(popup));
    // configure sets the height from content_height, so centring and the paper, which both depend
    // on the size, come after it.
    raw->configure(title, content_height);
    raw->center_on({750, 1334});
    paper_under_popup(raw);
    return raw;
}

// The last step for a popup, called once its content is in place: a button added after this would
// miss the preparation that prepare_buttons_in_tree gives to the tree as it stands.
void finish_popup(ui::SecondaryPopup* popup) {
    paper_under_popup(popup);
    ui::prepare_buttons_in_tree(popup);
    ui::play_popup_reveal(popup);
}

// Actions can finish after the market has been closed, for example when an ad answers late; then
// there is nothing to redraw and the changed state simply waits for the next opening.
void repopulate_if_open(shell::GameHost& game, const std::string& message = {}) {
    if (fangshi_dialog(game)) populate_fangshi_dialog(game, message);
}

// The counters written straight into the state redraw the task shortcut afterwards.
void refresh_task_shortcut(shell::GameHost& game) {
    if (auto* tasks = game.host().features.service<registry::TaskShortcutService>())
        tasks->refresh_main_task_shortcut();
}

// A Dict copy shares its contents, so setting a key through the local metrics changes the record
// inside the state and needs no write-back. This sharing is also why undo and candidate states are
// made with duplicate(true).
void add_metric(Dict& state, const char* key, int64_t amount) {
    // A missing entry, or one of another type, is replaced by an empty record, so counting starts
    // from zero.
    if (!state.get("task_metrics").is_dict()) state.set("task_metrics", Dict());
    Dict metrics = state.get_dict("task_metrics");
    // The total cannot fall below zero: 3 with an amount of -5 gives 0.
    metrics.set(key, std::max<int64_t>(0, metrics.get_int(key) + amount));
}

TextureRef item_icon(shell::GameHost& game, const Dict& d) {
    // One item, one picture: the treasury's lookup, the same on every screen.
    if (auto* treasury = game.host().features.service<registry::ItemDetailService>())
        if (TextureRef t = treasury->inventory_icon(d)) return t;
    // Reached when there is no treasury service or it has no picture. The category then picks an
    // atlas, and a null result makes fill_icon draw the name's first character instead.
    std::string cat = d.get_string("category");
    if (cat == "dusty_item") return ui::DustyItemAtlas::texture(d.get_int("tier", 1));
    // A good counts as a facility item by its category or by a filled facility_material field, so
    // one filed under another category still gets the facility art.
    if (cat == "facility_herb" || cat == "facility_material" ||
        !d.get_string("facility_material").empty())
        return ui::FacilityIconAtlas::for_item(d);
    if (cat == "formation_stone")
        return ui::FormationStoneAtlas::texture(d.get_int("icon_index", 1));
    return nullptr;
}

// The item in its slot: the icon when we have its art, else the first character of its
// name on the tier's colour.
void fill_icon(shell::GameHost& game, Control* slot, const Dict& d, Rect2 inset) {
    // Shows one good in a slot or preview cell; inset is in the slot's own coordinates. The Icon
    // and IconGlyph children are reused, since a product slot shows different goods over time.
    if (!slot) return;
    auto* icon = find<TextureRect>(slot, "Icon");
    if (!icon) {
        auto made = std::make_unique<TextureRect>();
        made->set_name("Icon");
        made->mouse_filter = MouseFilter::Ignore;
        icon = slot->add_child(std::move(made));
    }
    icon->set_rect(inset);
    icon->ignore_texture_size = true;
    icon->stretch_mode = StretchMode::KeepAspectCentered;
    icon->show();
    TextureRef tex = item_icon(game, d);
    icon->set_texture(tex);
    Label* glyph = find<Label>(slot, "IconGlyph");
    // The glyph is hidden rather than removed, because the next good in this slot may lack a
    // picture and need it again.
    if (tex) {
        if (glyph) glyph->hide();
        return;
    }
    if (!glyph) {
        auto made = std::make_unique<Label>();
        made->set_name("IconGlyph");
        glyph = slot->add_child(std::move(made));
    }
    std::string name = d.get_string("name", "?");
    // Cuts the first whole UTF-8 character, not the first byte. Bytes of the form 10xxxxxx
    // continue a character, so for 灵石 (three bytes each) len goes from 1 to 3 and stops at the
    // lead byte of 石. An empty name gives an empty glyph.
    size_t len = 1;
    while (len < name.size() && (static_cast<unsigned char>(name[len]) & 0xC0) == 0x80) ++len;
    glyph->set_rect(inset);
    // Dark ink round the character: the frame behind it is white, grey or coloured by tier.
    set_label(glyph, name.substr(0, len), static_cast<int>(inset.size.y * 0.55f), "#fff8df",
              HAlign::Center, "#2a1b12", 4);
    glyph->show();
}

// Draws the frame for a tier on a product slot. The frame has to follow the good, so a fallback
// panel left from the previous good is removed before a new one is drawn in this tier's colour.
void skin_item_frame(TextureButton* slot, int tier) {
    if (!slot) return;
    slot->ignore_texture_size = true;
    slot->stretch_mode = StretchMode::Scale;
    TextureRef frame = ui::ItemFrameAtlas::texture_for_tier(tier);
    slot->texture_normal = frame;
    if (Panel* p = find<Panel>(slot, "ArtFallback")) slot->remove_child(p).reset();
    if (!frame) {
        slot->texture_normal = blank_texture();
        Color c = Color::from_html(tier_color(tier).c_str());
        fallback_panel(slot, Color(0.16f, 0.12f, 0.08f), c, 12);
    }
}

// Writes how many of this good the player already holds into the slot's corner. It runs on each
// row redraw, so a purchase shows up in the count at once.
void refresh_inventory_badge(shell::GameHost& game, Control* row, const Dict& def) {
    auto* slot = find<Control>(row, "ItemSlot");
    if (!slot) return;
    Label* badge = find<Label>(slot, "HeldBadge");
    // Dusty items show no held count. A badge made for the slot's previous good has to be hidden
    // here, or its number would stay on the new one.
    if (def.get_string("category") == "dusty_item") {
        if (badge) badge->hide();
        return;
    }
    int64_t quantity =
        inventory_quantity(game.host().roster.state, def.get_string("definition_id"));
    if (!badge) {
        auto made = std::make_unique<Label>();
        made->set_name("HeldBadge");
        made->clip_text = true;
        made->set_z_index(5);
        badge = slot->add_child(std::move(made));
    }
    // Inside the frame's right edge, outline and all, so the count is never cut.
    badge->set_rect({10, 6, 106, 30});
    set_label(badge, "持有 " + compact(quantity), 21, "#fff8df", HAlign::Right, "#000000", 4);
    badge->add_theme_color_override("font_color", hex("#fff8df"));
    // Set last, so a badge hidden for an earlier good comes back when the new one is held; zero
    // held shows nothing.
    badge->set_visible(quantity > 0);
}

// Redraws one row from market slot i, counted from 0. Rows are 150 high and 158 apart, leaving an
// 8 unit gap: row 2 starts at 316, and five rows end at 4 * 158 + 150 = 782, the list height set
// in align_static_layout.
void refresh_product_row(shell::GameHost& game, Control* row, int i) {
    Dict& state = game.host().roster.state;
    row->set_rect({0, i * 158.0f, 616, 150});
    // An empty record means the slot has no usable good. The row is still drawn, with a
    // placeholder name, tier 1 and no picture.
    Dict def = market_slot_definition(state, i);
    skin_rect(find<TextureRect>(row, "Frame"), ROW_ART, hex("#efe2c4"), hex("#b58e58"));
    if (auto* frame = find<Control>(row, "Frame")) frame->set_rect({0, 0, 616, 150});
    // Keeps the tier inside the 1 to 8 range used for frames and colours: a stored 0 counts as 1
    // and a 12 as 8.
    int tier = static_cast<int>(std::clamp<int64_t>(def.get_int("tier", 1), 1, 8));
    auto* slot = find<TextureButton>(row, "ItemSlot");
    if (slot) {
        slot->set_rect({20, 12, 126, 126});
        skin_item_frame(slot, tier);
        // Both the picture and the glyph are hidden, since either could be left over from the good
        // shown here before.
        if (def.empty()) {
            if (auto* icon = find<TextureRect>(slot, "Icon")) icon->hide();
            if (auto* glyph = find<Label>(slot, "IconGlyph")) glyph->hide();
        } else {
            fill_icon(game, slot, def, {14, 14, 98, 98});
        }
    }
    refresh_inventory_badge(game, row, def);
    auto* name = find<Label>(row, "ItemNameLabel");
    if (name) {
        name->set_rect({169, 20, 268, 36});
        set_label(name, def.get_string("name", "未知商品"), 28, "#1c1a19", HAlign::Left, "#fff8df",
                  2);
        if (def.empty()) name->set_text("未知商品");
        // Must follow set_label, which gives the name its plain ink; tiers 3 and up then take a
        // tier colour over it.
        if (tier >= 3) ui::apply_item_name_text_color(name, tier, 36);
    }
    auto* use = find<Label>(row, "ItemUseLabel");
    if (use) {
        use->set_rect({169, 62, 272, 32});
        std::string text = fangshi_item_card_description(def);
        // Large enough to read at the default window while the line fits its 272; a longer
        // line shrinks to the readable 20, then is drawn a little narrower (its glyphs keep
        // their height), and only past that shrinks on, down to 16, rather than run under the
        // purchase button. A paper rim over the row's grain.
        constexpr float COLUMN = 272;
        int size = 22;
        while (size > 20 && ui::text_width_for_font(text, size) > COLUMN) --size;
        // The floor of 1 avoids a division by zero for text without width, and the cap of 1 keeps
        // short text from being stretched.
        float narrow = std::min(1.0f, COLUMN / std::max(1.0f, ui::text_width_for_font(text, size)));
        if (narrow < ui::MIN_CONDENSE) {
            while (size > 16 && ui::text_width_for_font(text, size) > COLUMN) --size;
            narrow = 1.0f;
        }
        set_label(use, text, size, "#3b2a14", HAlign::Left, "#fbf1d6", 2);
        // The label is widened by the same factor it is then squeezed by, so it ends up exactly
        // one column wide. Text 300 wide gives a factor of about 0.907: the label is set to 300
        // and drawn at 272.
        use->set_size({COLUMN / narrow, 32});
        use->set_scale({narrow, 1.0f});
    }
    auto* price_icon = find<TextureRect>(row, "PriceIcon");
    if (!price_icon) {
        auto made = std::make_unique<TextureRect>();
        made->set_name("PriceIcon");
        made->mouse_filter = MouseFilter::Ignore;
        price_icon = row->add_child(std::move(made));
    }
    price_icon->set_rect({167, 103, 34, 34});
    skin_rect(price_icon, STONE_ART, hex("#7fc6d9"), hex("#2f6a7d"), 17);
    auto* price = find<Label>(row, "PriceStatusLabel");
    if (price) {
        price->set_rect({209, 101, 174, 36});
        set_label(price, compact(market_slot_price(state, i)), 24, "#2b2c35", HAlign::Left,
                  "#fbf1d6", 2);
    }
    auto* buy = find<TextureButton>(row, "PurchaseButton");
    if (buy) {
        buy->set_rect({446.3f, 50.7f, 149.4f, 48.6f});
        // The rules decide why a slot can or cannot be bought, and the look follows from that
        // reason. A press goes through purchase_fangshi_item, which asks for the reason again, so
        // the button is a display and not the check itself.
        PurchaseButtonLook look = purchase_button_look(market_slot_purchase_reason(state, i));
        skin_long_button(buy, look.green ? GREEN_ART : GREY_ART);
        set_button_child_label(buy, look.label, look.font_size);
        buy->set_disabled(!look.enabled);
        buy->modulate = Color(1, 1, 1, 1);
    }
}

// Dresses the dialog's nodes in art or fallbacks. It runs once at opening and again on each
// populate through align_static_layout, so it reuses the background, paper and title plate instead
// of adding more.
void style_skin(Control* dialog) {
    auto* bg = find<TextureRect>(dialog, "Background");
    if (!bg) {
        auto made = std::make_unique<TextureRect>();
        made->set_name("Background");
        bg = dialog->add_child(std::move(made));
    }
    // Index 0 puts the background behind the rest of the dialog; the fallback paper and title
    // plate take 1 and 2 further down.
    dialog->move_child(bg, 0);
    bg->mouse_filter = MouseFilter::Ignore;
    // The full-screen art under the frame: the whole design canvas, whatever the fit.
    bg->set_rect(Rect2(-dialog->get_position(), {750, 1334}));
    skin_rect(bg, BG_ART, hex("#2a2218"), hex("#2a2218"), 0);
    if (SceneTree* tree = dialog->get_tree())
        if (auto* layout = ui::WindowLayoutService::of(tree)) layout->register_fullscreen(bg);
    const float frame_height = fangshi_popup_frame_height(dialog);
    // One slice stands for the whole set of scroll-paper art: if it does not load, the dialog uses
    // its own panels and the template is not called.
    if (!ui::load_ui_image(ui::TOP_SLICE_PATH)) {
        // Without the scroll-paper art, a parchment panel of our own under the content.
        Control* paper = find<Control>(dialog, "PaperFallback");
        // The paper and the title plate are made together, so finding the paper is enough to know
        // that neither has to be added.
        if (!paper) {
            auto made = std::make_unique<Panel>();
            made->set_name("PaperFallback");
            made->mouse_filter = MouseFilter::Ignore;
            made->add_theme_stylebox_override(
                "panel", ui::make_style(hex("#d9c39a"), hex("#6b4a26"), 4, 18));
            paper = dialog->add_child(std::move(made));
            auto plate = std::make_unique<Panel>();
            plate->set_name("TitlePlate");
            plate->mouse_filter = MouseFilter::Ignore;
            plate->add_theme_stylebox_override(
                "panel", ui::make_style(hex("#f0ddb0"), hex("#6b4a26"), 3, 14));
            plate->set_rect({184, 30, 300, 64});
            dialog->add_child(std::move(plate));
        }
        dialog->move_child(paper, 1);
        if (Control* plate = find<Control>(dialog, "TitlePlate")) dialog->move_child(plate, 2);
        // The top is lowered by 40 and the height cut by 40, so the paper's bottom edge stays
        // where the real frame would end.
        paper->set_rect({6, FANGSHI_POPUP_FRAME_TOP + 40, 656, frame_height - 40});
    } else {
        // Resizing and close-button placement are turned off because open_fangshi_dialog and
        // align_static_layout set those rects themselves.
        ui::PopupTemplate::apply_to_dialog(
            dialog, Dict{{"reference_nodes", Array{"BackdropPlaceholder"}},
                         {"hide_nodes", Array{"BackdropPlaceholder", "TitlePlaceholder"}},
                         {"resize_dialog", false},
                         {"layout_close_button", false},
                         {"frame_top", FANGSHI_POPUP_FRAME_TOP},
                         {"frame_height", frame_height}});
    }
    if (auto* n = find<Control>(dialog, "BackdropPlaceholder")) n->hide();
    if (auto* n = find<Control>(dialog, "TitlePlaceholder")) n->hide();
    if (auto* title = find<Label>(dialog, "TitleLabel")) {
        set_label(title, "坊市", 42, "#241a12", HAlign::Center);
        title->set_z_index(20);
    }
    if (auto* close = find<TextureButton>(dialog, "CloseButton")) {
        skin_button(close, CLOSE_ART, hex("#8c3b2a"), hex("#f3d9a8"));
        // The cross is needed just when the close art is missing, which shows as the ArtFallback
        // child that skin_button has just made; testing before that call would miss it. The other
        // half of the test stops a second cross on later runs.
        if (!close->get_node("CloseGlyph") && close->get_node("ArtFallback")) {
            auto glyph = std::make_unique<Label>();
            glyph->set_name("CloseGlyph");
            glyph->set_rect({0, 0, 83.2f, 83.2f});
            Label* g = close->add_child(std::move(glyph));
            set_label(g, "×", 52, "#fff8df", HAlign::Center, "#2a1b12", 3);
        }
        close->show();
        close->mouse_filter = MouseFilter::Stop;
        close->set_z_index(30);
    }
    skin_rect(find<TextureRect>(dialog, "GuestBarFrame"), BAND_ART, hex("#5b4128"), hex("#c9a46a"));
    if (auto* badge = find<TextureRect>(dialog, "GuestLevelFrame")) {
        skin_rect(badge, BADGE_ART, hex("#8a5a2b"), hex("#f0cf8a"));
        // The badge is a plain picture, so it has to take the mouse itself for the tap handler
        // connected in open_fangshi_dialog to hear about it.
        badge->mouse_filter = MouseFilter::Stop;
        badge->cursor_shape = CursorShape::PointingHand;
    }
    skin_rect(find<TextureRect>(dialog, "ReputationTrack"), TRACK_ART, hex("#2d2115"),
              hex("#8a6a3e"), 8);
    if (auto* fill = find<TextureRect>(dialog, "ReputationFillClip/ReputationFill")) {
        // The fill keeps its full 459 width at any reputation. Progress is shown by narrowing its
        // parent, ReputationFillClip, in populate_fangshi_dialog, so the art is cut off and not
        // squeezed.
        fill->set_rect({0, 0, 459, 29});
        skin_rect(fill, FILL_ART, hex("#e0a640"), hex("#f6d58c"), 8);
    }
    skin_long_button(find<TextureButton>(dialog, "UpgradeButton"), GREEN_ART);
    skin_long_button(find<TextureButton>(dialog, "GetRefreshButton"), GREEN_ART);
    skin_long_button(find<TextureButton>(dialog, "RefreshButton"), RED_ART);
    for (const char* tag : {"UpgradeLevelTag", "RefreshCountTag"})
        if (auto* t = find<TextureRect>(dialog, tag)) {
            skin_rect(t, TAG_ART, hex("#ead8b2"), hex("#a07c48"), 10);
            // The tags tuck under the buttons: a tag starts at 1157.3 while its button ends at
            // 1168.7, an overlap of 11.4. With the tags at 10 and the buttons at 20, the button
            // edge stays on top.
            t->set_z_index(10);
        }
    for (const char* b : {"UpgradeButton", "RefreshButton", "GetRefreshButton"})
        if (auto* c = find<Control>(dialog, b)) c->set_z_index(20);
}

// Puts the dialog's parts at their places in the design canvas. A child path such as
// "RefreshCountTag/RefreshTimesLabel" takes a rect relative to its parent, and a node the layout
// lacks is skipped.
void align_static_layout(Control* dialog) {
    style_skin(dialog);
    auto place = [&](const char* path, Rect2 r) {
        if (auto* c = find<Control>(dialog, path)) c->set_rect(r);
    };
    place("CloseButton", {614, 51, 83.2f, 83.2f});
    place("GuestBarFrame", {26, 140, 617, 77});
    place("GuestLevelFrame", {48, 147, 107, 70});
    place("GuestLevelFrame/GuestLevelLabel", {0, 0, 107, 70});
    place("ReputationLabel", {170, 145, 459, 32});
    place("ReputationTrack", {170, 177, 459, 29});
    place("ReputationValueLabel", {170, 174, 459, 35});
    place("ProductsScroll", {26, 235, 616, 782});
    if (auto* list = find<Control>(dialog, "ProductsScroll/ProductsList")) {
        list->set_custom_minimum_size({616, 782});
        list->set_rect({0, 0, 616, 782});
    }
    // The three buttons are 214.7 apart and 182.6 wide, which leaves 32.1 between neighbours.
    // Names and positions are paired by index, so keep both arrays in the same order.
    const float xs[] = {28, 242.7f, 457.4f};
    const char* names[] = {"UpgradeButton", "RefreshButton", "GetRefreshButton"};
    for (int i = 0; i < 3; ++i) {
        place(names[i], {xs[i], 1109.3f, 182.6f, 59.4f});
        if (auto* label = find<Control>(dialog, std::string(names[i]) + "/Label"))
            label->set_rect({0, 0, 182.6f, 59.4f});
    }
    // The 25.3 centres a 132 wide tag under a 182.6 wide button: (182.6 - 132) / 2. The button's x
    // and y are repeated here, so moving a button means changing its tag as well.
    place("UpgradeLevelTag", {28 + 25.3f, 1109.3f + 48, 132, 50});
    place("RefreshCountTag", {242.7f + 25.3f, 1109.3f + 48, 132, 50});
    place("UpgradeLevelTag/UpgradeLevelLabel", {0, 6, 132, 38});
    // Works for the layout's own control and for the pie that replaces it, since progress_pie
    // keeps the node name.
    place("RefreshCountTag/RefreshAutoProgress", {12, 16, 20, 20});
    place("RefreshCountTag/RefreshTimesLabel", {38, 6, 84, 38});
    place("HintLabel", {70, 1014, 528, 28});
    if (auto* badge = find<Control>(dialog, "GuestLevelFrame"))
        badge->mouse_filter = MouseFilter::Stop;
}

// The layout's plain control at the pie's place becomes the pie itself.
ui::RefreshProgressPie* progress_pie(Control* dialog) {
    // The swap happens on the first call for a dialog; later calls find the pie by name and type
    // and return it. Null means the layout has no refresh tag, and the caller then draws no
    // progress.
    Control* tag = find<Control>(dialog, "RefreshCountTag");
    if (!tag) return nullptr;
    Node* old = tag->get_node("RefreshAutoProgress");
    if (auto* pie = dynamic_cast<ui::RefreshProgressPie*>(old)) return pie;
    Rect2 rect{12, 16, 20, 20};
    if (auto* c = to_control(old)) {
        rect = c->get_rect();
        // The old control goes before the pie is added under the same name, so a later lookup
        // finds the pie and the swap is not repeated.
        tag->remove_child(c).reset();
    }
    auto pie = std::make_unique<ui::RefreshProgressPie>();
    pie->set_name("RefreshAutoProgress");
    pie->set_rect(rect);
    return tag->add_child(std::move(pie));
}

// Called once per opened dialog. Connecting inside populate would add another handler at each
// redraw, and one tap would then buy several times. The handlers keep the slot index, not the
// good, so after a restock they act on what the slot holds now.
void setup_product_rows(shell::GameHost& game, Control* dialog) {
    for (int i = 0; i < MARKET_SLOT_COUNT; ++i) {
        char name[64];
        // Row names count from 1 while slots count from 0: slot 0 is ProductRow01 and slot 4 is
        // ProductRow05. populate_fangshi_dialog builds the same names.
        std::snprintf(name, sizeof name, "ProductsScroll/ProductsList/ProductRow%02d", i + 1);
        Control* row = find<Control>(dialog, name);
        if (!row) continue;
        shell::GameHost* g = &game;
        if (auto* slot = find<TextureButton>(row, "ItemSlot")) {
            ui::prepare_wuxia_impact_button(slot);
            slot->pressed.connect([g, i, slot] {
                // The detail opens after the press effect, and it looks the slot up at that
                // moment.
                ui::play_button_impact_then(slot, [g, i] { open_market_item_detail(*g, i); });
            });
        }
        if (auto* buy = find<TextureButton>(row, "PurchaseButton"))
            buy->pressed.connect([g, i] { purchase_fangshi_item(*g, i); });
    }
}

// The close button may not close the market under one of its popups.
void suspend_close_button_for_popup(shell::GameHost& game, Control* popup) {
    // Hides and disables the market's close button while the popup is in the tree, and puts back
    // the three settings it found when the popup leaves. With no popup, no market or no close
    // button it does nothing.
    Control* dialog = fangshi_dialog(game);
    auto* close = find<TextureButton>(dialog, "CloseButton");
    if (!popup || !close) return;
    bool was_visible = close->is_visible();
    bool was_disabled = close->is_disabled();
    MouseFilter filter = close->mouse_filter;
    close->hide();
    close->set_disabled(true);
    close->mouse_filter = MouseFilter::Ignore;
    // The market may be destroyed before the popup, so the handler holds the button weakly and
    // skips the restore when it is gone.
    auto weak = close->weak_ref<TextureButton>();
    // Shared by copies of the handler, so the settings are restored once even if the popup leaves
    // the tree more than once; a second restore could overwrite a state set in between.
    auto done = std::make_shared<bool>(false);
    popup->tree_exiting.connect([weak, was_visible, was_disabled, filter, done] {
        if (*done) return;
        *done = true;
        if (TextureButton* b = weak.get()) {
            b->set_visible(was_visible);
            b->set_disabled(was_disabled);
            b->mouse_filter = filter;
        }
    });
}

}  // namespace

// The screen's own working data, kept beside the game state and not in it: the weak reference to
// the open dialog, the ids of icons already warmed, and the ad service used when none is
// registered.
FangshiFields& fangshi_fields(shell::GameHost& game) {
    return game.host().features.fields<FangshiFields>();
}

// Gives callers a usable service in both cases, so none of them has to check for null. The
// returned reference belongs to the host's features and must not be stored beyond them.
registry::RewardedAdService& market_ads(shell::GameHost& game) {
    if (auto* service = game.host().features.service<registry::RewardedAdService>())
        return *service;
    return fangshi_fields(game).desktop_ads;
}

// The single test for "the market is open". A dialog that is out of the tree or already queued for
// deletion counts as closed, so late redraws do not write into a screen that is on its way out.
Control* fangshi_dialog(shell::GameHost& game) {
    Control* d = fangshi_fields(game).dialog.get();
    return d && ui::is_live(d) && !d->is_queued_for_deletion() ? d : nullptr;
}

// Finds the lower edge of the lowest visible row in dialog coordinates and adds the gap. With five
// rows at their places that edge is 235 + 4 * 158 + 150 = 1017. The list's own offset is not
// added, since align_static_layout keeps it at zero.
float fangshi_popup_frame_height(Control* dialog) {
    float bottom = 0;
    auto* scroll = find<Control>(dialog, "ProductsScroll");
    auto* list = find<Control>(dialog, "ProductsScroll/ProductsList");
    if (scroll && list) {
        for (int i = 0; i < list->get_child_count(); ++i) {
            Control* row = to_control(list->get_child(i));
            if (!row || !row->is_visible()) continue;
            bottom = std::max(bottom,
                              scroll->get_position().y + row->get_position().y + row->get_size().y);
        }
    } else if (scroll) {
        bottom = scroll->get_position().y + scroll->get_size().y;
    }
    // Nothing measurable, such as a list without visible rows, falls back to a fixed edge, so the
    // frame does not collapse to the gap alone.
    if (bottom <= 0) bottom = 1022;
    return bottom + FANGSHI_POPUP_BOTTOM_CONTENT_GAP;
}

// Clears input blockers left behind by closed screens before a full-screen dialog opens. If a
// registered dialog is still on the root layer, the blockers may belong to it, so nothing is
// touched.
void prepare_exclusive_fullscreen_dialog_input(shell::GameHost& game) {
    ui::DialogStack& stack = game.dialogs();
    Control* root = stack.root_layer();
    if (!root) return;
    for (const auto& child : root->children())
        if (stack.is_registered_dialog_node(child.get())) return;
    stack.reset_depth();
    stack.remove_dialog_overlay();  // and the notice blockers above it
    if (auto* encounter = game.host().features.service<shell::EncounterButton>())
        encounter->release_entry_blocker();
    // Collected first and released in a second loop, because a release may take a node out of the
    // child list that this loop is walking.
    std::vector<Control*> shades;
    for (const auto& child : root->children()) {
        auto* rect = dynamic_cast<ColorRect*>(child.get());
        if (!rect || rect->mouse_filter == MouseFilter::Ignore) continue;
        const Vector2 size = rect->get_size();
        // One unit of tolerance, so a shade of 749.5 by 1333.5 still counts as full-screen.
        // Smaller rects, and those that ignore the mouse, are left alone.
        if (size.x >= 750 - 1 && size.y >= 1334 - 1) shades.push_back(rect);
    }
    for (Control* shade : shades) ui::DialogStack::release_input_blocker_immediately(shade);
    // Last, so the pause state is worked out from the reset depth and without the removed overlay.
    stack.sync_time_pause_state();
}

// Opens the market afresh. The order matters: close the old dialog, clear leftover blockers,
// prepare the state, build and register the tree, connect the signals, then populate and reveal.
void open_fangshi_dialog(shell::GameHost& game) {
    if (!game.feature_entry_allowed("market")) return;
    ui::DialogStack& stack = game.dialogs();
    if (Control* old = fangshi_dialog(game)) stack.close_dialog_node(old);
    prepare_exclusive_fullscreen_dialog_input(game);
    shell::GameHost* g = &game;
    Dict& state = game.host().roster.state;
    // The saved fields and the market have to be in place before the rows are drawn from them
    // further down.
    ensure_state(state);
    initialize_market(state, game.host().rng);
    LayoutResult scene = instance_layout(FANGSHI_LAYOUT);
    // The check also demands that the root is a Control, which makes the static_cast below valid.
    // On failure nothing has been registered yet, so logging and returning is enough.
    if (!scene.ok || !scene.root || !scene.root->as_control()) {
        std::fprintf(stderr, "fangshi: layout %s unavailable (%s)\n", FANGSHI_LAYOUT,
                     scene.reason.c_str());
        return;
    }
    std::unique_ptr<Control> owned(static_cast<Control*>(scene.root.release()));
    owned->set_name("FangshiDialog");
    if (ThemeRef theme = game.game_theme()) owned->theme = theme;
    owned->set_custom_minimum_size({668, 1188});
    // Centres the dialog in the 750 by 1334 canvas: x is (750 - 668) / 2 = 41 and y is (1334 -
    // 1188) / 2 = 73.
    owned->set_rect({(750 - 668) / 2.0f, (1334 - 1188) / 2.0f, 668, 1188});
    Control* dialog = stack.open_dialog("fangshi_dialog", std::move(owned));
    if (!dialog) return;
    // The market closes only by its own button: a tap beside it does nothing.
    if (stack.depth() == 1)
        if (ColorRect* overlay = stack.dialog_overlay()) {
            // The dialog brings its own full-canvas background, so the overlay needs no shade of
            // its own.
            overlay->color = Color(0, 0, 0, 0);
            set_meta_flag(overlay, "block_without_dismiss");
        }
    // Stored before populate_fangshi_dialog is called below, because populate finds the dialog
    // through this reference and would otherwise return without drawing.
    fangshi_fields(game).dialog = dialog->weak_ref<Control>();
    if (auto* layout = ui::WindowLayoutService::of(game.get_tree()))
        layout->fit_popup(dialog, 1.0f);
    style_skin(dialog);
    // Weak, so a press arriving while the dialog is going away finds null and does nothing.
    auto weak = dialog->weak_ref<Control>();
    if (auto* close = find<TextureButton>(dialog, "CloseButton"))
        close->pressed.connect([g, weak] {
            if (Control* d = weak.get()) g->dialogs().close_dialog_with_effect(d);
        });
    if (auto* b = find<TextureButton>(dialog, "RefreshButton"))
        b->pressed.connect([g] { refresh_fangshi_market(*g); });
    if (auto* b = find<TextureButton>(dialog, "UpgradeButton"))
        b->pressed.connect([g] { upgrade_fangshi_market(*g); });
    if (auto* b = find<TextureButton>(dialog, "GetRefreshButton"))
        b->pressed.connect([g] { open_fangshi_refresh_count_dialog(*g); });
    if (auto* badge = find<Control>(dialog, "GuestLevelFrame"))
        badge->gui_input.connect([g, badge](const InputEvent& event) {
            if (!ui::DialogStack::is_dismiss_click(event)) return;
            badge->accept_event();
            g->play_ui_sound("button");
            // Deferred, so the popup is built after this input event has been dealt with and not
            // in the middle of its dispatch through the tree.
            g->call_deferred([g] { open_fangshi_guest_level_dialog(*g); });
        });
    setup_product_rows(game, dialog);
    populate_fangshi_dialog(game);
    ui::play_popup_reveal(dialog);
}

// Loads the pictures of the market's goods ahead of time, at most one per call, so opening the
// dialog does not have to make them together. With the dialog open it does nothing, since the rows
// have asked for their icons already.
void warm_fangshi_offer_icons(shell::GameHost& game) {
    auto* treasury = game.host().features.service<registry::ItemDetailService>();
    if (!treasury || fangshi_dialog(game)) return;
    Dict& state = game.host().roster.state;
    // Reads what is there and creates nothing: before the market exists there are no slots, and
    // the call simply ends.
    const Value* slots = state.find("market_slots");
    if (!slots || !slots->is_array()) return;
    std::set<std::string>& warmed = fangshi_fields(game).warmed_icons;
    const int count = std::min(MARKET_SLOT_COUNT, static_cast<int>(slots->as_array().size()));
    for (int i = 0; i < count; ++i) {
        const Value& slot = slots->as_array()[static_cast<size_t>(i)];
        // Ids are remembered for the session in the fields, not per slot, so a good that returns
        // after a restock or sits in two slots is handled once.
        if (!slot.is_dict() || warmed.contains(slot.as_dict().get_string("definition_id")))
            continue;
        const bool made = read_view(state, [&] {
            Dict def = market_slot_definition(state, i);
            // Not ready counts as not made: the id stays out of the warmed set, the loop tries the
            // next slot, and a later call asks for this one again.
            if (!treasury->inventory_icon_ready(def)) return false;
            (void)item_icon(game, def);
            return true;
        });
        if (!made) continue;
        warmed.insert(slot.as_dict().get_string("definition_id"));
        return;  // one a frame
    }
}

// Redraws the whole open dialog from the state; it does nothing when the market is closed. It may
// be called after any change, since it connects no signals and reuses the nodes it finds.
void populate_fangshi_dialog(shell::GameHost& game, const std::string& message) {
    Control* dialog = fangshi_dialog(game);
    if (!dialog) return;
    Dict& state = game.host().roster.state;
    read_view(state, [&] {
        initialize_market(state, game.host().rng);
        // Places the nodes before the text goes in: button captions copy their button's size, and
        // the refresh count is shrunk to its label's width.
        align_static_layout(dialog);
        int level = static_cast<int>(state.get_int("market_level", 1));
        int g = guest_level(state);
        // Free and bonus refreshes are shown as one number, though the cap applies to the free
        // ones alone: 10 free and 7 bonus show as 余17次.
        int64_t refreshes =
            state.get_int("market_free_refreshes") + state.get_int("market_bonus_refreshes");
        int64_t reputation = state.get_int("market_reputation");
        int64_t next = fangshi_reputation_required_for_next_level(g);
        if (auto* l = find<Label>(dialog, "GuestLevelFrame/GuestLevelLabel")) {
            set_label(l, "贵客\n" + fangshi_chinese_level(g) + "级", 21, "#fff8df", HAlign::Center,
                      "#2a1b12", 3);
            l->add_theme_constant_override("line_spacing", -4);
        }
        set_label(find<Label>(dialog, "ReputationLabel"), "商誉值：", 21, "#fff3d6", HAlign::Left,
                  "#2a1b12", 3);
        // The clip's width is the progress out of 459: a progress of 0.25 makes it 114.75 wide.
        if (auto* clip = find<Control>(dialog, "ReputationFillClip"))
            clip->set_rect({170, 177,
                            459.0f * static_cast<float>(fangshi_reputation_progress(reputation, g)),
                            29});
        // At the top guest level there is no next requirement to show, so the words for full level
        // take its place.
        set_label(find<Label>(dialog, "ReputationValueLabel"),
                  g >= MARKET_GUEST_MAX_LEVEL ? compact(reputation) + "/已满级"
                                              : compact(reputation) + "/" + compact(next),
                  21, "#fff8df", HAlign::Center, "#2a1b12", 3);
        set_label(find<Label>(dialog, "UpgradeLevelTag/UpgradeLevelLabel"),
                  "商店" + std::to_string(level) + "级", 21, DARK_TEXT, HAlign::Center, "#fbf1d6",
                  2);
        if (auto* times = find<Label>(dialog, "RefreshCountTag/RefreshTimesLabel")) {
            std::string text = "余" + std::to_string(refreshes) + "次";
            // Gifted refreshes pile up without a cap: a long count shrinks to stay in its tag.
            int size = 21;
            while (size > 12 && ui::text_width_for_font(text, size) > times->get_size().x) --size;
            set_label(times, text, size, DARK_TEXT, HAlign::Center, "#fbf1d6", 2);
        }
        update_fangshi_refresh_progress_ui(game);
        if (auto* hint = find<Label>(dialog, "HintLabel")) {
            hint->set_text(message);
            hint->hide();
        }
        auto button = [&](const char* name, const std::string& art, const std::string& text,
                          bool disabled) {
            auto* b = find<TextureButton>(dialog, name);
            if (!b) return;
            skin_long_button(b, art);
            set_button_child_label(b, text, 25);
            b->set_disabled(disabled);
            b->modulate = Color(1, 1, 1, 1);
        };
        // At the last market level the button stays visible but disabled, with its caption saying
        // why.
        button("UpgradeButton", GREEN_ART, level >= MARKET_MAX_LEVEL ? "已满级" : "升级坊市",
               level >= MARKET_MAX_LEVEL);
        button("RefreshButton", RED_ART, "进货", refreshes <= 0);
        button("GetRefreshButton", GREEN_ART, "获取次数", false);
        Array slots = state.get_array("market_slots");
        for (int i = 0; i < MARKET_SLOT_COUNT; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "ProductsScroll/ProductsList/ProductRow%02d", i + 1);
            Control* row = find<Control>(dialog, name);
            if (!row) continue;
            // A market with fewer filled slots than rows hides the surplus rows; they come back
            // when the slots do.
            bool visible = i < static_cast<int>(slots.size());
            row->set_visible(visible);
            if (visible) refresh_product_row(game, row, i);
        }
        return 0;
    });
}

// Shows the detail of the good now in a slot; an empty slot opens nothing. Without a detail
// service the name, tier, description and price go into a plain notice.
void open_market_item_detail(shell::GameHost& game, int slot_index) {
    Dict def = market_slot_definition(game.host().roster.state, slot_index);
    if (def.empty()) return;
    if (auto* detail = game.host().features.service<registry::ItemDetailService>()) {
        detail->open_item_detail(def, Dict{{"source", "market"}, {"slot_index", slot_index}});
        return;
    }
    std::string text = def.get_string("name") + "（" + def.get_string("tier_name") + "）\n" +
                       fangshi_item_card_description(def) + "\n价格：" +
                       compact(market_slot_price(game.host().roster.state, slot_index)) + "灵石";
    ui::open_notice_dialog(game.dialogs(), text);
}

// The three reasons handled first have their own reply and leave the state untouched. Other
// refusals come back from purchase_market_slot and are passed on as a message.
void purchase_fangshi_item(shell::GameHost& game, int slot_index) {
    Host& host = game.host();
    std::string reason = market_slot_purchase_reason(host.roster.state, slot_index);
    if (reason == "funds_insufficient") {
        open_funds_supply_or_tip(game);
        return;
    }
    if (reason == "facility_already_owned") {
        game.show_small_tip("你已拥有该设施", DARK_TEXT);
        return;
    }
    if (reason == "accessory_already_owned") {
        game.show_small_tip("你已拥有该道具", DARK_TEXT);
        return;
    }
    // A deep copy, taken before the purchase. A plain Dict copy shares its contents and would
    // change along with the state, leaving nothing to restore.
    Dict undo = host.roster.state.duplicate(true);
    Dict result = purchase_market_slot(host.roster.state, slot_index, &host.rng);
    game.refresh_resource_hud();
    if (!result.get_bool("ok")) {
        repopulate_if_open(game, fangshi_purchase_reason_text(result.get_string("reason")));
        return;
    }
    // Counted after the purchase has gone through, so a refused one leaves the task counters
    // alone. The undo copy is older than these counters and takes them back too.
    add_metric(host.roster.state, "funds_spent", result.get_int("price"));
    add_metric(host.roster.state, "market_purchases", 1);
    refresh_task_shortcut(game);
    repopulate_if_open(game, shell::authored_text("market.bought"));
    // Filled when the good was a bundle of formation stones. For other goods the record is empty
    // and the function ends after the redraw, with no save requested here.
    Dict stones = result.get_dict("formation_stone_reward");
    if (!stones.empty()) {
        // The stones are credited at once; without their save the purchase does not stand.
        if (host.autosave_ready && !shell::save_game(host)) {
            // Puts the state back in place rather than replacing it, so others sharing this Dict
            // see the old values again. Keys added by the purchase are erased first, then the rest
            // are overwritten from the copy. They are gathered in a list because erasing during
            // the walk would disturb it.
            std::vector<std::string> added;
            for (const auto& [k, v] : host.roster.state)
                if (!undo.has(k)) added.push_back(k);
            for (const auto& k : added) host.roster.state.erase(k);
            for (const auto& [k, v] : undo) host.roster.state.set(k, v);
            game.refresh_resource_hud();
            repopulate_if_open(game);
            // The host's own reason is shown when it has one; an empty reason falls back to the
            // general message that the purchase was undone.
            const std::string& why = shell::save_failure_reason(host);
            game.show_small_tip(why.empty() ? std::string("保存失败，本次操作已回退，请重试") : why,
                                RED_TIP);
            return;
        }
        open_market_formation_stone_settlement(game, item_by_id(result.get_string("definition_id")),
                                               stones);
    }
}

ui::SettlementDialog* open_market_formation_stone_settlement(shell::GameHost& game,
                                                             const Dict& bundle,
                                                             const Dict& reward) {
    // The bundle's own page: its picture in its tier's frame, the stones counted up from 0
    // and named when the count ends, and one 确定 to leave (no tap beside it dismisses).
    const int64_t quantity = reward.get_int("quantity");
    // A bundle record without a tier counts as tier 2, and other values are kept within 1 to 8 for
    // the frame lookup.
    const int tier = static_cast<int>(std::clamp<int64_t>(bundle.get_int("tier", 2), 1, 8));
    Dict entry{{"resource_key", "formation_stone"},
               {"name", "阵法石"},
               {"icon", ui::settlement_resource_icon_path("formation_stone")},
               {"amount", quantity},
               {"amount_text", std::to_string(quantity)},
               {"tier", tier},
               {"frame", ui::item_frame_reference(tier)},
               {"roll_amount", true},
               {"reveal_name_after_roll", true}};
    Dict data{{"kind", "reward"},    {"requires_action", true},  {"single_confirm", true},
              {"left_text", "确定"}, {"show_video_icon", false}, {"rewards", Array{entry}}};
    ui::SettlementDialog* page = game.settlement_launcher().open_settlement_dialog(data);
    if (!page) {
        // The stones are already credited: say so rather than stay silent.
        game.show_small_tip(shell::authored_text("settlement.rewards_granted"), GREEN_TIP);
        return nullptr;
    }
    // The market stays open under the reward: its dismissal returns there.
    set_meta_flag(page, "preserve_reward_source");
    // The page is built with the general stone icon and then gets the bundle's own picture. If the
    // bundle has none, the general icon stays.
    if (TextureRef picture = item_icon(game, bundle))
        for (Control* cell : page->reward_cells())
            if (auto* icon = cell->get_node_as<TextureRect>("Icon")) icon->set_texture(picture);
    return page;
}

// Restocks the slots when a refresh is available; the rules decide and take the count. The dialog
// is redrawn either way, so its count and buttons match the state even after a refusal.
void refresh_fangshi_market(shell::GameHost& game) {
    Host& host = game.host();
    Dict result = refresh_market(host.roster.state, host.rng);
    if (result.get_bool("ok")) {
        game.refresh_resource_hud();
        // A successful restock also restarts the countdown to the next free refresh from zero. A
        // refused one leaves the elapsed time as it was.
        host.roster.state.set("market_refresh_timer", 0.0);
    }
    repopulate_if_open(game);
}

// Counts free refreshes alone. Bonus ones stay out, so a player holding many gifts still earns
// free refreshes up to the cap. A negative stored value reads as 0.
int fangshi_auto_refresh_count(shell::GameHost& game) {
    return static_cast<int>(
        std::max<int64_t>(0, game.host().roster.state.get_int("market_free_refreshes")));
}

// True for either of two reasons: the free refreshes are full, so waiting longer earns nothing, or
// the funds cover the next market upgrade.
bool has_fangshi_notice(shell::GameHost& game) {
    Dict& state = game.host().roster.state;
    int level = static_cast<int>(
        std::clamp<int64_t>(state.get_int("market_level", 1), 1, MARKET_MAX_LEVEL));
    // The cost is asked for by the current level, not the target. The level test comes first, so
    // no cost is looked up past the last level.
    bool can_upgrade =
        level < MARKET_MAX_LEVEL && state.get_int("funds") >= fangshi_shop_upgrade_cost(level);
    return fangshi_auto_refresh_count(game) >= refresh_cap(state) || can_upgrade;
}

// Advances the countdown by delta, in the same seconds as FANGSHI_REFRESH_SECONDS, and turns full
// periods into free refreshes. A zero or negative delta changes nothing.
void update_fangshi_auto_refresh(shell::GameHost& game, double delta) {
    if (delta <= 0) return;
    Dict& state = game.host().roster.state;
    if (!state.has("market_refresh_timer")) state.set("market_refresh_timer", 0.0);
    int n = fangshi_auto_refresh_count(game);
    int cap = refresh_cap(state);
    if (n >= cap) {
        // At the cap the timer is held at zero, so time spent full is not saved up: after a
        // refresh is used, the next one takes a whole period.
        state.set("market_refresh_timer", 0.0);
        update_fangshi_refresh_progress_ui(game);
        return;
    }
    double t = state.get_float("market_refresh_timer") + delta;
    bool added = false;
    // A long delta can pay out several at once. With 3 refreshes, a cap of 10 and 2.5 periods on
    // the timer, it adds 2 and leaves half a period. With 9 it adds 1, stops at the cap, and the
    // line below drops the rest.
    while (t >= FANGSHI_REFRESH_SECONDS && n < cap) {
        t -= FANGSHI_REFRESH_SECONDS;
        ++n;
        added = true;
    }
    if (n >= cap) t = 0.0;
    if (added) state.set("market_free_refreshes", n);
    state.set("market_refresh_timer", t);
    // A full redraw is needed when the count changed, since it affects the label and the restock
    // button. Otherwise moving the pie is enough, which keeps ordinary ticks light.
    if (added && fangshi_dialog(game))
        populate_fangshi_dialog(game);
    else
        update_fangshi_refresh_progress_ui(game);
}

void update_fangshi_refresh_progress_ui(shell::GameHost& game) {
    Control* dialog = fangshi_dialog(game);
    if (!dialog) return;
    ui::RefreshProgressPie* pie = progress_pie(dialog);
    if (!pie) return;
    Dict& state = game.host().roster.state;
    bool capped = fangshi_auto_refresh_count(game) >= refresh_cap(state);
    // The pie shows the elapsed part of the period, so half the time gives 0.5. At the cap it is
    // empty, because nothing is being waited for; the clamp covers stored times outside the
    // period.
    pie->set_progress(
        capped ? 0.0f
               : static_cast<float>(std::clamp(
                     state.get_float("market_refresh_timer") / FANGSHI_REFRESH_SECONDS, 0.0, 1.0)));
}

// ---------------------------------------------------------------- refresh count popup

bool grant_fangshi_refresh_count(shell::GameHost& game) {
    // Adds the rewarded refreshes on a deep copy and hands that to commit_state. A false result
    // means the grant did not go through, and the caller must keep the reward claimable.
    Host& host = game.host();
    Dict candidate = host.roster.state.duplicate(true);
    ensure_state(candidate);
    // Added to the bonus count, so the cap on free refreshes neither limits the reward nor stops
    // the timer because of it.
    candidate.set("market_bonus_refreshes",
                  candidate.get_int("market_bonus_refreshes") + REFRESH_GRANT);
    if (!shell::commit_state(host, candidate)) {
        game.show_small_tip("进货次数保存失败，请点击重试领取。" + shell::save_failure_reason(host),
                            RED_TIP);
        return false;
    }
    repopulate_if_open(game);
    return true;
}

namespace {

// Pays out a watched ad, on the first answer and again on a retry. Two popup flags steer it:
// earned is set before the grant, so a failed save can be retried without another ad, and claimed
// is set after it, so the same popup cannot pay twice.
void claim_earned_refresh_reward(shell::GameHost& game, WeakRef<ui::SecondaryPopup> weak,
                                 std::string receipt) {
    ui::SecondaryPopup* popup = weak.get();
    if (popup && meta_flag(popup, "market_reward_claimed")) return;
    if (popup) set_meta_flag(popup, "market_reward_earned");
    if (!grant_fangshi_refresh_count(game)) {
        if (!popup) return;  // nothing granted, nothing confirmed: the ad does not count
        // Kept on the popup for the retry: the confirm button's handler reads it back and passes
        // it in here again.
        popup->set_meta("ad_analytics_receipt", receipt);
        for (const char* name : {"ConfirmButton", "CancelButton"})
            if (auto* b = find<TextureButton>(popup, std::string("ContentRoot/") + name))
                b->set_disabled(false);
        // The button is the retry now: the daily status no longer redraws it.
        if (Node* timer = popup->get_node(account::AD_STATUS_TIMER)) timer->queue_free();
        if (auto* confirm = find<TextureButton>(popup, "ContentRoot/ConfirmButton")) {
            set_button_child_label(confirm, "重试领取", 27);
            if (auto* icon = find<Control>(confirm, "VideoIcon")) icon->hide();
        }
        return;
    }
    // Confirmed after the grant has been committed, so a failed save leaves the ad unconfirmed. An
    // empty receipt has nothing to confirm.
    if (!receipt.empty()) market_ads(game).confirm_reward_received(receipt);
    // The player closed the popup while the ad was running. The refreshes are already granted, so
    // all that remains is the notice.
    if (!popup) {
        game.settlement_launcher().show_ad_reward_notice(MARKET_AD_PLACEMENT);
        return;
    }
    set_meta_flag(popup, "market_reward_claimed");
    for (const char* name : {"ConfirmButton", "CancelButton"})
        if (auto* b = find<TextureButton>(popup, std::string("ContentRoot/") + name))
            b->set_disabled(true);
    game.dialogs().close_dialog_with_effect(popup);
    game.settlement_launcher().show_ad_reward_notice(MARKET_AD_PLACEMENT);
}

// Used both when the popup is bound and when its status is refreshed later, so the two draw the
// button with the same captions and size.
const account::AdButtonBinding MARKET_AD_BUTTON{MARKET_AD_PLACEMENT, "领取10次", "免广告领取", 27};

// Redraws the remaining-ads line and the confirm button. With the account's ad service the shared
// status view does the work; otherwise the count comes from market_ads. Once a reward is earned
// the confirm button serves as the retry and must not be changed here.
void refresh_daily_hint(shell::GameHost& game, ui::SecondaryPopup* popup) {
    if (auto* ads = game.host().features.service<account::RewardedAdService>()) {
        if (meta_flag(popup, "market_reward_earned")) return;
        account::refresh_ad_status(popup, find<TextureButton>(popup, "ContentRoot/ConfirmButton"),
                                   find<Label>(popup, "ContentRoot/DailyAdHint"), MARKET_AD_BUTTON,
                                   account::ad_status_source(*ads));
        return;
    }
    int left = market_ads(game).remaining_today(MARKET_AD_PLACEMENT);
    if (auto* hint = find<Label>(popup, "ContentRoot/DailyAdHint"))
        set_label(hint, "今日剩余" + std::to_string(std::max(0, left)) + "次", 21, "#6b5a44",
                  HAlign::Center);
    if (auto* confirm = find<TextureButton>(popup, "ContentRoot/ConfirmButton")) {
        bool spent = left <= 0;
        // With no ads left the button is closed for the day, unless a reward already earned is
        // still waiting to be claimed through it.
        if (spent && !meta_flag(popup, "market_reward_earned")) {
            confirm->set_disabled(true);
            set_button_child_label(confirm, "今日已达上限", 25);
        }
    }
}

}  // namespace

// Offers refreshes in return for an ad. The popup can be closed while the ad runs, so what must
// outlast it (the epoch, the answered flag) is kept in the callbacks and not in its nodes.
void open_fangshi_refresh_count_dialog(shell::GameHost& game) {
    Dict& state = game.host().roster.state;
    ui::SecondaryPopup* popup =
        make_secondary_popup(game, "获取次数", 315, "FangshiRefreshCountDialog");
    if (!popup) return;
    if (Label* hint = popup->dismiss_hint()) hint->hide();
    popup->add_body_label("PromptLabel", fangshi_refresh_prompt(refresh_cap(state)),
                          {12, 0, 468, 102}, HAlign::Center);
    if (auto* prompt = find<Label>(popup, "ContentRoot/PromptLabel")) {
        ui::style_scene_label(prompt, 23, hex(DARK_TEXT), hex("#fbf1d6"), 2);
        prompt->vertical_alignment = VAlign::Center;
    }
    TextureButton* confirm =
        popup->add_texture_button("ConfirmButton", "领取10次", GREEN_ART, {14, 222, 222, 70}, 27);
    TextureButton* cancel =
        popup->add_texture_button("CancelButton", "不需要", RED_ART, {256, 222, 222, 70}, 27);
    // Skinning follows the creation of the buttons so that missing art gets its coloured panel and
    // the caption is drawn in the market's own style.
    skin_long_button(confirm, GREEN_ART);
    skin_long_button(cancel, RED_ART);
    set_button_child_label(confirm, "领取10次", 27);
    set_button_child_label(cancel, "不需要", 27);
    auto video = std::make_unique<TextureRect>();
    video->set_name("VideoIcon");
    video->mouse_filter = MouseFilter::Ignore;
    video->set_rect({14, 21, 34, 28});
    video->ignore_texture_size = true;
    skin_rect(video.get(), VIDEO_ART, hex("#f6efe0"), hex("#2a1b12"), 4);
    // skin_rect has just run, so this child shows whether the video art is missing; a drawn arrow
    // then takes its place.
    if (video->get_node("ArtFallback")) {
        auto play = std::make_unique<Label>();
        play->set_name("PlayGlyph");
        play->set_rect({0, 0, 34, 28});
        Label* p = video->add_child(std::move(play));
        set_label(p, "▶", 18, "#2b8f4c", HAlign::Center);
    }
    confirm->add_child(std::move(video));
    if (auto* ads = game.host().features.service<account::RewardedAdService>()) {
        // The hint label has to exist before the status is bound to it, so it is created in the
        // argument list. Without the account service the branch below makes the label and fills it
        // itself.
        account::bind_ad_status(popup, confirm, account::add_ad_hint(popup, {0, 112, 492, 84}),
                                MARKET_AD_BUTTON, account::ad_status_source(*ads));
        if (Label* hint = find<Label>(popup, "ContentRoot/DailyAdHint"))
            hint->add_theme_color_override("font_color", hex("#6b5a44"));
    } else {
        popup->add_body_label("DailyAdHint", "", {0, 112, 492, 84}, HAlign::Center);
        refresh_daily_hint(game, popup);
    }
    shell::GameHost* g = &game;
    auto weak = popup->weak_ref<ui::SecondaryPopup>();
    cancel->pressed.connect([g, weak] {
        if (auto* p = weak.get()) g->dialogs().close_dialog_with_effect(p);
    });
    confirm->pressed.connect([g, weak, confirm, cancel] {
        ui::SecondaryPopup* p = weak.get();
        // The popup is checked first: confirm is its child, and the raw pointer may be used only
        // while the popup is alive. The pending flag stops a second request while one is running.
        if (!p || confirm->is_disabled() || meta_flag(p, "ad_pending")) return;
        // The ad was watched but the save failed. The stored receipt is claimed again and no new
        // ad is requested.
        if (meta_flag(p, "market_reward_earned")) {
            claim_earned_refresh_reward(*g, weak, p->get_meta("ad_analytics_receipt").as_string());
            return;
        }
        // Set, with both buttons disabled, before the request goes out, so an answer that arrives
        // during the call finds the flag and can clear it.
        set_meta_flag(p, "ad_pending");
        confirm->set_disabled(true);
        cancel->set_disabled(true);
        // Remembered so the answer can be matched to the game that asked for it.
        int64_t epoch = g->host().progress_epoch;
        auto answered = std::make_shared<bool>(false);
        market_ads(*g).request(
            MARKET_AD_PLACEMENT,
            [g, weak, epoch, answered](bool earned, std::string receipt) {
                // One request pays once: a repeated answer stops here. The flag is shared, so
                // copies of the callback see the same value.
                if (*answered) return;
                *answered = true;
                // A game loaded or started since the request: the answer belongs to another
                // game; nothing is granted and, unconfirmed, the ad does not count.
                if (g->host().progress_epoch != epoch) return;
                ui::SecondaryPopup* p = weak.get();
                if (p) set_meta_flag(p, "ad_pending", false);
                if (!earned) {
                    if (!p) return;
                    // Both buttons are freed first and the daily status is applied after, since it
                    // may have to close the confirm button again when no ads are left.
                    for (const char* name : {"ConfirmButton", "CancelButton"})
                        if (auto* b = find<TextureButton>(p, std::string("ContentRoot/") + name))
                            b->set_disabled(false);
                    refresh_daily_hint(*g, p);
                    return;
                }
                // Earned: granted even when the popup was closed meanwhile, since the ad was
                // watched.
                claim_earned_refresh_reward(*g, weak, receipt);
            },
            [g, epoch] { return g->host().progress_epoch == epoch; });
    });
    finish_popup(popup);
}

// ---------------------------------------------------------------- upgrade popup

void upgrade_fangshi_market(shell::GameHost& game) {
    // Opens the upgrade popup for the next level; nothing is paid here. At the last level a tip is
    // shown instead, so the popup is not opened without a level to go to.
    Dict& state = game.host().roster.state;
    ensure_state(state);
    initialize_market(state, game.host().rng);
    int current = static_cast<int>(
        std::clamp<int64_t>(state.get_int("market_level", 1), 1, MARKET_MAX_LEVEL));
    if (current >= MARKET_MAX_LEVEL) {
        game.show_small_tip("坊市已满级", RED_TIP);
        return;
    }
    open_fangshi_upgrade_dialog(game, current + 1);
}

// Shows what the target level adds and what it costs. The buttons sit below a grid whose height
// depends on the number of goods, so the positions are worked out from n before the popup is made.
void open_fangshi_upgrade_dialog(shell::GameHost& game, int target_level) {
    int t = std::clamp(target_level, 1, MARKET_MAX_LEVEL);
    std::vector<Dict> items = fangshi_upgrade_preview_items(t);
    int n = static_cast<int>(items.size());
    float grid_h = fangshi_upgrade_preview_grid_height(n);
    // The button row's top: 44 for the heading, then the grid, then a gap of 14. A grid of 90.4
    // would put the buttons at 148.4.
    float yb = 44 + grid_h + 14;
    ui::SecondaryPopup* popup = make_secondary_popup(
        game, "升级坊市", fangshi_upgrade_content_height(n), "FangshiUpgradeDialog");
    if (!popup) return;
    suspend_close_button_for_popup(game, popup);
    if (Label* hint = popup->dismiss_hint()) hint->hide();
    // A tap beside the popup does nothing while it is open.
    if (Control* backdrop = game.dialogs().close_dialog_backdrop()) {
        backdrop->gui_input.disconnect_all();
        set_meta_flag(backdrop, "block_without_dismiss");
    }
    Control* content = popup->content_root();
    auto heading = std::make_unique<RichTextLabel>();
    heading->set_name("UpgradePreview");
    heading->set_rect({8, 0, 476, 42});
    heading->mouse_filter = MouseFilter::Ignore;
    heading->add_theme_font_size_override("normal_font_size", 22);
    heading->add_theme_color_override("default_color", hex(DARK_TEXT));
    std::string markup = fangshi_upgrade_level_markup(t);
    heading->set_text(n == 0 ? "[center]升级至" + markup + "，本级暂无新增物品[/center]"
                             : "[center]升级至" + markup + "新增可售物品（部分）：[/center]");
    content->add_child(std::move(heading));
    auto grid = std::make_unique<Control>("UpgradePreviewGrid");
    grid->set_rect({12, 44, 468, grid_h});
    grid->mouse_filter = MouseFilter::Ignore;
    Control* grid_raw = content->add_child(std::move(grid));
    shell::GameHost* g = &game;
    // Up to 15 goods, five to a row. Cells are 90.4 wide and 94.4 apart, so five fill the grid's
    // 468 exactly (4 * 94.4 + 90.4). Index 7 lands in column 2 of the second row, at (188.8,
    // 94.4).
    for (int k = 0; k < std::min(n, 15); ++k) {
        const Dict& def = items[static_cast<size_t>(k)];
        int tier = static_cast<int>(std::clamp<int64_t>(def.get_int("tier", 1), 1, 8));
        auto cell = std::make_unique<TextureRect>();
        char name[32];
        std::snprintf(name, sizeof name, "PreviewItem%02d", k + 1);
        cell->set_name(name);
        cell->set_rect({(k % 5) * 94.4f, (k / 5) * 94.4f, 90.4f, 90.4f});
        cell->clip_contents = true;
        cell->mouse_filter = MouseFilter::Ignore;
        cell->ignore_texture_size = true;
        cell->set_texture(ui::ItemFrameAtlas::texture_for_tier(tier));
        if (!cell->texture)
            fallback_panel(cell.get(), Color(0.16f, 0.12f, 0.08f), hex(tier_color(tier).c_str()),
                           10);
        Control* c = grid_raw->add_child(std::move(cell));
        // Keeps the proportions of a product row, where the picture is inset by 14 in a 126 slot;
        // here that comes to about 10.04.
        float inset = 14 * 90.4f / 126;
        fill_icon(game, c, def, {inset, inset, 90.4f - 2 * inset, 90.4f - 2 * inset});
        // The cell is a picture that ignores the mouse, so a flat button over its whole area takes
        // the tap.
        auto hit = std::make_unique<Button>();
        hit->set_name("Hit");
        hit->flat = true;
        hit->set_rect({0, 0, 90.4f, 90.4f});
        hit->cursor_shape = CursorShape::PointingHand;
        // Captured by value in the handler, because the items list is gone by the time the player
        // taps.
        Dict preview = market_preview_definition(def);
        // The good's own detail, over the upgrade popup, which stays open beneath it.
        hit->pressed.connect([g, preview] {
            if (auto* detail = g->host().features.service<registry::ItemDetailService>()) {
                detail->open_item_detail(preview, Dict{{"source", "market_preview"}});
                return;
            }
            ui::open_notice_dialog(g->dialogs(), preview.get_string("name") + "\n" +
                                                     fangshi_item_card_description(preview));
        });
        c->add_child(std::move(hit));
    }
    // Centres the two buttons and the 20 between them in the 492 wide content: (492 - 365.2 - 20)
    // / 2 = 53.4, which puts the second button at 256.
    float first_x = (492 - 2 * 182.6f - 20) / 2;
    TextureButton* ok = popup->add_texture_button("UpgradeConfirmButton", "升级", GREEN_ART,
                                                  {first_x, yb, 182.6f, 59.4f}, 25);
    TextureButton* cancel = popup->add_texture_button(
        "CancelButton", "取消", RED_ART, {first_x + 182.6f + 20, yb, 182.6f, 59.4f}, 25);
    skin_long_button(ok, GREEN_ART);
    skin_long_button(cancel, RED_ART);
    // The popup sizes its buttons to their art; these two share one row and must not overlap.
    ok->set_size({182.6f, 59.4f});
    cancel->set_size({182.6f, 59.4f});
    set_button_child_label(ok, "升级", 25);
    set_button_child_label(cancel, "取消", 25);
    ok->set_z_index(1);
    cancel->set_z_index(1);
    auto tag = std::make_unique<TextureRect>();
    tag->set_name("UpgradeCostTag");
    // Centred under the confirm button, with its top 7 units above the button's lower edge so the
    // two look joined.
    tag->set_rect({first_x + (182.6f - 132) / 2, yb + 59.4f - 7, 132, 50});
    tag->mouse_filter = MouseFilter::Ignore;
    tag->ignore_texture_size = true;
    skin_rect(tag.get(), TAG_ART, hex("#ead8b2"), hex("#a07c48"), 10);
    Control* tag_raw = content->add_child(std::move(tag));
    // First among the content's children, so the overlapping edge of the tag is drawn behind the
    // button; the buttons' z index of 1 has the same purpose.
    content->move_child(tag_raw, 0);
    auto stone = std::make_unique<TextureRect>();
    stone->set_name("SpiritStoneIcon");
    stone->mouse_filter = MouseFilter::Ignore;
    stone->ignore_texture_size = true;
    skin_rect(stone.get(), STONE_ART, hex("#7fc6d9"), hex("#2f6a7d"), 14);
    TextureRect* stone_raw = tag_raw->add_child(std::move(stone));
    auto cost = std::make_unique<Label>();
    cost->set_name("CostLabel");
    Label* cost_raw = tag_raw->add_child(std::move(cost));
    // Costs are listed by the level one is leaving, hence t - 1: an upgrade to level 6 shows the
    // cost stored for level 5.
    std::string cost_text = compact(fangshi_shop_upgrade_cost(t - 1));
    set_label(cost_raw, cost_text, 21, "#1c1a19", HAlign::Center);
    shell::center_icon_label_pair(stone_raw, cost_raw, 132, 11, {28, 28}, 3, 21);
    auto weak = popup->weak_ref<ui::SecondaryPopup>();
    ok->pressed.connect([g, weak] {
        if (auto* p = weak.get()) upgrade_fangshi_market_confirmed(*g, p);
    });
    cancel->pressed.connect([g, weak] {
        if (auto* p = weak.get()) g->dialogs().close_dialog_with_effect(p);
    });
    finish_popup(popup);
}

// Pays for and performs the upgrade. The work is done on a copy that is handed to commit_state, so
// a refusal or a failed save leaves no half-paid upgrade in the live state. The flag on the popup
// makes a second tap during its closing effect do nothing.
void upgrade_fangshi_market_confirmed(shell::GameHost& game, Control* popup) {
    if (!popup || meta_flag(popup, "market_upgrade_committed")) return;
    Host& host = game.host();
    Dict candidate = host.roster.state.duplicate(true);
    Dict result = upgrade_market(candidate);
    if (!result.get_bool("ok")) {
        std::string reason = result.get_string("reason");
        if (reason == "funds_insufficient") {
            // Closed at once, without the closing effect, so the popup is out of the way before
            // the supply dialog or the tip appears.
            game.dialogs().close_dialog_node(popup);
            open_funds_supply_or_tip(game);
        } else {
            game.show_small_tip(reason == "market_max_level" ? "坊市已满级" : "暂不能提升坊市",
                                RED_TIP);
        }
        return;
    }
    // Written to the copy before the commit, so the counters and the upgrade are saved together or
    // not at all.
    add_metric(candidate, "funds_spent", result.get_int("cost"));
    add_metric(candidate, "market_upgrades", 1);
    // On failure the popup stays open and the committed flag is still unset, so the player can
    // press the button again.
    if (!shell::commit_state(host, candidate)) {
        game.show_small_tip("升级保存失败，灵石未扣除，请重试。" + shell::save_failure_reason(host),
                            RED_TIP);
        return;
    }
    set_meta_flag(popup, "market_upgrade_committed");
    shell::GameHost* g = &game;
    refresh_task_shortcut(game);
    // The redraw and the tip wait for the closing effect to end. The callback keeps the game
    // pointer alone, so it does not depend on the popup still existing.
    game.dialogs().close_dialog_with_effect(popup, [g] {
        g->refresh_resource_hud();
        repopulate_if_open(*g);
        g->show_small_tip("成功升级坊市，获得10次刷新次数", GREEN_TIP);
    });
}

// ---------------------------------------------------------------- guest level popup

void open_fangshi_guest_level_dialog(shell::GameHost& game) {
    // Shows the guest level, its discount and the reputation towards the next level. It reads the
    // state once when opened, and there is nothing in it to confirm.
    Dict& state = game.host().roster.state;
    int g = guest_level(state);
    int64_t p = state.get_int("market_reputation");
    std::string rep =
        g >= MARKET_GUEST_MAX_LEVEL
            ? compact(p) + "/已满级"
            : compact(p) + "/" + compact(fangshi_reputation_required_for_next_level(g));
    std::string body = "当前贵客等级" + fangshi_chinese_level(g) + "级\n享受折扣：" +
                       fangshi_guest_discount_text(g) + "\n当前商誉值" + rep;
    ui::SecondaryPopup* popup =
        make_secondary_popup(game, "贵客等级", 110, "FangshiGuestLevelDialog");
    if (!popup) return;
    // Measuring the text needs an existing popup, so it is made with the minimum height of 110,
    // measured, and then configured again. A text 140 high gives a height of 140; one of 80 keeps
    // 110.
    float height = std::max(110.0f, popup->body_text_height(body, 492, 25, 5));
    popup->configure("贵客等级", height);
    paper_under_popup(popup);
    popup->add_body_label("BodyLabel", body, {0, 0, 492, height}, HAlign::Center);
    if (auto* l = find<Label>(popup, "ContentRoot/BodyLabel"))
        l->vertical_alignment = VAlign::Center;
    // Gathered during the walk and removed after it, since taking nodes out meanwhile would change
    // the tree being walked.
    std::vector<Node*> closes;
    ui::walk_tree(popup, [&](Node* n) {
        if (n != popup && n->get_name() == "CloseButton") closes.push_back(n);
    });
    for (Node* n : closes)
        if (Node* parent = n->get_parent()) parent->remove_child(n).reset();
    // The height may have grown since the popup was first centred, so it is centred again.
    popup->center_on({750, 1334});
    // The stack's backdrop is made invisible, because the popup installs its own full-canvas
    // backdrop below, whose handler closes it.
    if (Control* backdrop = game.dialogs().close_dialog_backdrop())
        backdrop->modulate = Color(1, 1, 1, 0);
    auto weak = popup->weak_ref<ui::SecondaryPopup>();
    shell::GameHost* gh = &game;
    popup->install_backdrop({750, 1334}, [gh, weak] {
        if (auto* pp = weak.get()) gh->dialogs().close_dialog_with_effect(pp);
    });
    finish_popup(popup);
}

}  // namespace veltmar::items
