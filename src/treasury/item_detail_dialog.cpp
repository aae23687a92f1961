// The one popup that shows a single item, and the actions behind its buttons.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/number_formatter.h"
#include "core/random.h"
#include "engine/layout.h"
#include "engine/widgets.h"
#include "facilities/sect_facility_catalog.h"
#include "facilities/sect_facility_rules.h"
#include "items/fangshi_catalog.h"
#include "items/fangshi_dialog.h"
#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"
#include "platform/clock.h"
#include "registry/expedition_screen.h"
#include "registry/task_shortcut_service.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "shell/text_catalog.h"
#include "treasury/host_treasury.h"
#include "treasury/item_detail_rules.h"
#include "treasury/relic_collection_service.h"
#include "treasury/treasury_dialog.h"
#include "treasury/treasury_rules.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/popup_effect.h"
#include "ui/resource_value_rules.h"
#include "ui/secondary_popup.h"
#include "ui/settlement_launcher.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::treasury {

using items::instance_id_text;

namespace {

// Width in pixels that every row, label and button of the popup is laid out against; centred
// pieces start at (492 - width) / 2.
constexpr float CONTENT_WIDTH = 492;
const std::string PRICE_ART = std::string(ui::SECONDARY_POPUP_ART) + "售价框.png";
const std::string PRIMARY_ART = "美术素材/UI控件/短通用按钮2.png";
const std::string SELL_ART = "美术素材/UI控件/短通用按钮1.png";
// The room kept between a button's caption and each side of its art (its end curls).
constexpr float BUTTON_CAPTION_MARGIN = 42.0f;
// Default ink for content_label; callers pass another colour where a value or a note has to stand
// apart from the body text.
const Color BODY = Color::from_html("#21160a");

std::string compact(int64_t v) {
    return NumberFormatter::compact(v);
}

void tip(shell::GameHost& game, const std::string& text, const char* colour = INK_TIP) {
    game.show_small_tip(text, colour);
}

// A failed save is said at once with the save service's reason.
void report_failed_save(shell::GameHost& game) {
    const std::string& why = shell::save_failure_reason(game.host());
    tip(game, why.empty() ? std::string("存档写入失败，上一份存档已保留。[S11]") : why, RED_TIP);
}

// Returns true when the host is not yet ready to autosave, although nothing is written then.
// Callers that roll back on false therefore keep their change in that case. On a real failure the
// reason has already been shown as a tip before false comes back.
bool save_now(shell::GameHost& game) {
    if (!game.host().autosave_ready) return true;
    if (shell::save_game(game.host())) return true;
    report_failed_save(game);
    return false;
}

// The usual closing step after the inventory or the funds change: the resource display and the
// treasury grid are both redrawn from the state, so call it after the state has its final value,
// including after a rollback.
void refresh_after(shell::GameHost& game) {
    game.refresh_resource_hud();
    populate_inventory_dialog(game);
}

// Null when the host has no such service registered, so callers test it, or rely on an earlier
// is_relic that came back true.
RelicCollectionService* relics(shell::GameHost& game) {
    return game.host().features.service<RelicCollectionService>();
}

// False when the relic service is absent; a true result therefore also proves that relics(game) is
// not null, which build_content relies on.
bool is_relic(shell::GameHost& game, const Dict& definition) {
    RelicCollectionService* r = relics(game);
    return r && r->is_relic(relic_id(definition));
}

// The expedition screen a context names, while it is open.
registry::XuhaiPrepScreen* context_prep(shell::GameHost& game, const Dict& context) {
    // The context names at most one of the two expedition dialogs under this key, so context_prep
    // and context_exploration cannot both find a screen for the same context.
    if (context.get_string("xuhai_dialog") != "xuhai_prep") return nullptr;
    TreasuryDialog* t = inventory_dialog(game);
    return t ? t->xuhai_prep() : nullptr;
}

registry::XuhaiExplorationScreen* open_exploration(shell::GameHost& game) {
    // The field holds a weak reference, so a destroyed screen reads as null. One already queued
    // for deletion still exists for a moment and is turned away here, so that no action writes
    // into its records.
    Node* n = treasury_fields(game).exploration_screen.get();
    return n && !n->is_queued_for_deletion() ? dynamic_cast<registry::XuhaiExplorationScreen*>(n)
                                             : nullptr;
}

registry::XuhaiExplorationScreen* context_exploration(shell::GameHost& game, const Dict& context) {
    if (context.get_string("xuhai_dialog") != "xuhai_exploration") return nullptr;
    return open_exploration(game);
}

// Before an action on stored items the linked preparation screen's records are taken
// over the state, and afterwards the state's result goes back into them.
void pull_prep(shell::GameHost& game, const Dict& context) {
    // Does nothing when the context has no open preparation screen; callers can run it without
    // checking where the item came from.
    if (registry::XuhaiPrepScreen* prep = context_prep(game, context))
        prep_records_into_state(prep->prep_records(), game.host().roster.state);
}

void push_prep(shell::GameHost& game, const Dict& context) {
    // Counterpart of pull_prep. It belongs after a successful action or after a rollback, when the
    // state is what the screen should show; without it the next pull would bring the screen's old
    // records back over the result.
    if (registry::XuhaiPrepScreen* prep = context_prep(game, context))
        state_into_prep_records(game.host().roster.state, prep->prep_records());
}

// The context that open_item_detail_dialog stored on the popup, or an empty one for a null popup.
Dict popup_context(ui::SecondaryPopup* popup) {
    return popup ? popup->get_meta("item_context").as_dict() : Dict();
}

// The popup's shown definition is built again from the state each time.
Label* content_label(ui::SecondaryPopup* popup, const std::string& name, const std::string& text,
                     Rect2 rect, int size, HAlign align, Color colour = BODY) {
    // The label is added first and gets its font size afterwards, so whatever size it took on
    // being added was not measured with `size`. Callers that need an exact height measure the text
    // themselves.
    Label* l = popup->add_body_label(name, text, rect, align);
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", colour);
    // A paper outline keeps the words clear over the popup's grain in a small window.
    l->add_theme_color_override("font_outline_color", Color::from_html("#fbf1d6"));
    l->add_theme_constant_override("outline_size", 2);
    return l;
}

// A row's value in its small framed box.
void add_row_value(ui::SecondaryPopup* popup, Control* root, size_t i, const std::string& value,
                   float x, float row_y, float width) {
    // The frame is 34 high and starts 2 below the row's top, while its text label is 38 high from
    // the top itself. It is added before the label, so the text is drawn over it.
    auto box = std::make_unique<Panel>();
    box->set_name("RowValueFrame" + std::to_string(i));
    box->set_rect({x, row_y + 2, width, 34});
    // The frame is decoration and must not take the pointer from what lies beneath it.
    box->mouse_filter = MouseFilter::Ignore;
    box->add_theme_stylebox_override(
        "panel", ui::make_style(Color::from_html("#f3e6c8"), Color::from_html("#8a6220"), 2, 12));
    root->add_child(std::move(box));
    content_label(popup, "RowValue" + std::to_string(i), value, {x, row_y, width, 38}, 25,
                  HAlign::Center, Color::from_html("#1d6b39"));
}

// The detail's button row from `y` down; the content's height comes back.
float add_detail_buttons(shell::GameHost& game, ui::SecondaryPopup* popup, const Dict& definition,
                         const Dict& shown, const Dict& context, bool relic, float y) {
    Dict& state = game.host().roster.state;
    const std::string source = context.get_string("source");
    ButtonFacts facts;
    // Comes back empty unless the context names the safe or cargo zone and an instance id, so for
    // a plain inventory item both return facts stay false.
    Dict ret = item_detail_return_entry(game, context);
    facts.return_entry_found = !ret.empty();
    facts.return_entry_protected = ret.get_bool("tutorial_protected");
    if (source == "inventory") {
        Array inv = state.get_array("inventory_items");
        // A context without a slot gives -1, which the range check below rejects; the same check
        // covers a slot past the end of an inventory that has shrunk since the context was made.
        int64_t index = context.get_int("slot_index", -1);
        if (index >= 0 && index < static_cast<int64_t>(inv.size()))
            facts.inventory_entry_protected = inv.get_dict(index).get_bool("tutorial_protected");
    }
    TreasuryDialog* treasury = inventory_dialog(game);
    // Both are needed: the context must say the popup was opened from the treasury dialog, and
    // that dialog must still be there.
    facts.treasury_alive = context.get_bool("treasury_dialog") && treasury;
    // Offered only while the treasury is really on screen and no expedition runs. The pointer is
    // read only after treasury_alive has shown that it is not null. repair() tests visibility and
    // the expedition again when the button is pressed.
    facts.repair_possible = facts.treasury_alive && treasury->is_visible_in_tree() &&
                            !items::expedition_in_progress(state);
    // Quoted on the shown definition, which detail_definition built from the state, rather than on
    // the definition the caller passed in.
    facts.repair_needed = items::maintenance_quote(shown).needed;
    facts.relic = relic;
    if (source == "market")
        facts.market_reason = items::market_slot_purchase_reason(
            state, static_cast<int>(context.get_int("slot_index", -1)));
    // Which buttons exist, their order and whether they are enabled are decided by the rules from
    // these facts; the rest of this function only lays them out and connects them.
    std::vector<DetailButton> buttons = item_detail_buttons(shown, context, facts);
    float top = y + 15;
    float bottom = y;
    if (!buttons.empty()) {
        // Button size when the art cannot be loaded; otherwise nine tenths of the texture's size
        // replaces it. The height stays as set here, the width may still grow for a caption.
        float bw = 96, bh = 49;
        TextureRef primary_tex = ui::load_ui_image(PRIMARY_ART);
        // Our button art is drawn at half the size the layout was planned for.
        if (primary_tex) {
            bw = primary_tex->size().x * 0.9f;
            bh = primary_tex->size().y * 0.9f;
        }
        // A caption keeps the art's rim clear on both sides: a long one widens every button.
        for (const DetailButton& b : buttons)
            bw = std::max(bw, ui::text_width_for_font(b.label, 25) + 2 * BUTTON_CAPTION_MARGIN);
        // All buttons share one width with gaps of 24, and the row is centred as a whole. Two
        // buttons of 200 take 200 * 2 + 24 = 424, so the first starts at (492 - 424) / 2 = 34 and
        // the second at 34 + 224 = 258.
        float total = bw * buttons.size() + 24 * (buttons.size() - 1);
        float x = (CONTENT_WIDTH - total) / 2;
        // The press handlers outlive this call, so they hold a pointer to the host object instead
        // of the reference parameter.
        shell::GameHost* g = &game;
        for (const DetailButton& b : buttons) {
            TextureButton* button = popup->add_texture_button(
                b.node, b.label, b.node == "SecondaryButton" ? SELL_ART : PRIMARY_ART,
                {x, top, bw, bh}, 25, Color::from_html("#fff7dc"));
            button->set_size({bw, bh});
            // A widened button stretches its art to its width rather than centring it.
            button->stretch_mode = StretchMode::Scale;
            // The caption label has its own size and must follow the button's, or its text would
            // be centred on a different width from the art.
            if (Label* l = dynamic_cast<Label*>(button->get_node("Label"))) l->set_size({bw, bh});
            // Without the texture the button would have no visible body, so a coloured panel
            // stands in: red for the secondary button, green for the others.
            if (!ui::load_ui_image(b.node == "SecondaryButton" ? SELL_ART : PRIMARY_ART)) {
                auto panel = std::make_unique<Panel>();
                panel->set_name("ArtFallback");
                panel->mouse_filter = MouseFilter::Ignore;
                panel->set_full_rect();
                bool red = b.node == "SecondaryButton";
                panel->add_theme_stylebox_override(
                    "panel", ui::make_style(Color::from_html(red ? "#b3382a" : "#2f8a68"),
                                            Color::from_html(red ? "#f3c7a0" : "#9fd6bb"), 2, 12));
                button->add_child(std::move(panel));
                // Moved to the front of the child list so that it is drawn first and the caption
                // stays readable above it.
                button->move_child(button->get_node("ArtFallback"), 0);
            }
            // A disabled button is greyed and gets no handler at all.
            if (!b.enabled) {
                button->set_disabled(true);
                button->modulate = Color::from_html("#777777");
            } else {
                // Copies for the handler: the button may be pressed long after the references
                // passed to this function have gone.
                std::string action = b.action;
                Dict def = definition, ctx = context;
                ui::connect_pressed_once(button, [g, action, def, ctx] {
                    // The action is put off instead of run inside the press. Many actions close
                    // this popup, and with it the button whose signal is still being handled. The
                    // inner lambda carries its own copies, so it does not depend on the button's
                    // handler still existing.
                    g->call_deferred(
                        [g, action, def, ctx] { run_item_detail_action(*g, action, def, ctx); });
                });
            }
            bottom = top + bh;
            x += bw + 24;
        }
    }
    // With no buttons this is y itself, as top - 15 equals y, so no empty strip is added. With a
    // row it is y + 15 + bh: y = 200 and bh = 49 give 264.
    return std::max(bottom, top - 15);
}

// Fills the popup from the top down with a running y: framed icon, description or attribute rows,
// hint, price, buttons. It serves both the first opening and every refresh, so it clears the old
// content first and takes its facts from the state anew. The final height is known only at the
// end.
void build_content(shell::GameHost& game, ui::SecondaryPopup* popup, const Dict& definition,
                   const Dict& context) {
    Dict& state = game.host().roster.state;
    // `shown` is what gets displayed and priced; the caller's `definition` is kept apart and
    // handed to the buttons, which pass it on to the actions.
    Dict shown = detail_definition(state, definition, context);
    std::pair<int, int> fp = item_detail_footprint(state, shown, context);
    std::string title = item_detail_title(shown, fp);
    std::string source = context.get_string("source");
    bool relic = is_relic(game, shown);
    std::vector<AttributeRow> rows;
    // Used for items without attribute rows, for relics and for facility pills; other items with
    // rows show the rows alone.
    std::string description = item_detail_material_description(shown);
    if (!relic) {
        // A relic seen outside the collection gets no rows, so it falls through to the
        // description-only layout below.
        rows = item_detail_attribute_rows(shown);
    } else if (source == "relic_catalog") {
        // Only the collection's own view shows a relic's rank and effects.
        int rank = relics(game)->rank(state, relic_id(shown));
        // No null test is needed here: is_relic answered true, and it does so only when the
        // service exists.
        for (auto& [label, value] : relics(game)->attribute_rows(relic_id(shown), rank))
            rows.push_back({label, value});
        description += "\n" + relic_progress_text(rank);
    }

    // Children of the previous build must go before new ones are added, as the labels and frames
    // are named by fixed names and row indices.
    popup->clear_content();
    // A provisional height, so that title and content root exist to build on; the second configure
    // at the end replaces it with the measured one.
    popup->configure(title, 200);
    Control* root = popup->content_root();

    // Icon in its quality frame.
    float fw = relic ? 116.0f : xuhai_gear::span(fp.first),
          fh = relic ? 110.0f : xuhai_gear::span(fp.second);
    // Relics get a fixed 116 by 110 frame; other items get one sized by the cells of their
    // footprint, so a long item is seen in its own proportions.
    auto frame = std::make_unique<Control>();
    frame->set_name("IconFrame");
    frame->set_rect({(CONTENT_WIDTH - fw) / 2, 0, fw, fh});
    frame->mouse_filter = MouseFilter::Ignore;
    // Ownership passes to the content root; the raw pointer stays usable because the root keeps
    // the frame until the content is cleared.
    Control* f = root->add_child(std::move(frame));
    // The stored entry of an inventory item. It stays empty for other sources or a slot out of
    // range, and quality and icon turn are then taken from the shown definition.
    Dict entry;
    if (source == "inventory") {
        Array inv = state.get_array("inventory_items");
        int64_t index = context.get_int("slot_index", -1);
        if (index >= 0 && index < static_cast<int64_t>(inv.size())) entry = inv.get_dict(index);
    }
    apply_quality_frame(f, display_quality(entry.empty() ? shown : entry, shown), false);
    // The inset is applied on both sides, hence the 2 * pad taken off each dimension of the icon's
    // area.
    float pad = card_inset(fw, fh);
    if (relic)
        fill_item_icon(game, f, shown, {5, 5, 106, 100});
    else
        fill_item_icon(game, f, shown, {pad, pad, fw - 2 * pad, fh - 2 * pad},
                       card_icon_turned(entry.empty() ? shown : entry, shown, fp));
    // From here on y is the top of the next free line; each block adds its own height and the gap
    // below it.
    float y = fh + 10;

    if (rows.empty() || relic) {
        // Broken into lines here, as the notices do, so every line is centred on its own.
        std::string lines = popup->wrap_body_text(description, CONTENT_WIDTH, 25);
        // At least 30 high, so an empty or very short description still keeps its line and the
        // blocks below hold their distance.
        float h = std::max(30.0f, popup->body_text_height(lines, CONTENT_WIDTH, 25));
        content_label(popup, "Description", lines, {0, y, CONTENT_WIDTH, h}, 25, HAlign::Center);
        y += h + 10;
    }
    if (relic && !rows.empty()) {
        // A label column right-aligned against a value column, the pair centred.
        y += 12;
        // Widths start at 1 and grow to the widest label and value, so all rows share the same two
        // columns.
        float lw = 1, vw = 1;
        for (const auto& r : rows) {
            lw = std::max(lw, ui::text_width_for_font(r.label, 25) + 4);
            vw = std::max(vw, ui::text_width_for_font(r.value, 25) + 20);
        }
        // Centres label column, gap of 24 and value column together. With lw = 104 and vw = 84 the
        // group is 212 wide: x0 = (492 - 212) / 2 = 140, the value starts at 268 and ends at 352,
        // again 140 from the right edge.
        float x0 = (CONTENT_WIDTH - lw - 24 - vw) / 2;
        for (size_t i = 0; i < rows.size(); ++i) {
            float row_y = y + static_cast<float>(i) * 48;
            content_label(popup, "RowLabel" + std::to_string(i), rows[i].label, {x0, row_y, lw, 38},
                          25, HAlign::Right);
            add_row_value(popup, root, i, rows[i].value, x0 + lw + 24, row_y, vw);
        }
        y += static_cast<float>(rows.size()) * 48;
    } else if (!rows.empty()) {
        // Pills centre each label and value pair on its own; other items push labels to the left
        // margin and values to the right one, 90 from either edge.
        bool pill = shown.get_string("category") == "facility_pill";
        for (size_t i = 0; i < rows.size(); ++i) {
            // The extra 20 is room for the frame around the text, half of it on each side, since
            // the value is centred.
            float vw = ui::text_width_for_font(rows[i].value, 25) + 20;
            float row_y = y + static_cast<float>(i) * 48;
            float value_x =
                pill
                    ? (CONTENT_WIDTH + ui::text_width_for_font(rows[i].label, 25) + 20 - vw) / 2 + 0
                    : CONTENT_WIDTH - 90 - vw;
            // For a pill with label 100 and value 80 wide, value_x = (492 + 100 + 20 - 80) / 2 =
            // 266 and label_x = 266 - 20 - 100 = 146; the value ends at 346, so 146 stays free on
            // both sides.
            float label_x = pill ? value_x - 20 - ui::text_width_for_font(rows[i].label, 25) : 90;
            // For other items the label ends 40 before the value: vw = 80 gives value_x = 322 and
            // a label width of 192, from 90 to 282. The floor of 1 keeps a very wide value from
            // producing a negative width.
            float label_w = pill ? ui::text_width_for_font(rows[i].label, 25) + 4
                                 : std::max(1.0f, value_x - 40 - 90);
            content_label(popup, "RowLabel" + std::to_string(i), rows[i].label,
                          {label_x, row_y, label_w, 38}, 25, HAlign::Left);
            add_row_value(popup, root, i, rows[i].value, value_x, row_y, vw);
        }
        y += static_cast<float>(rows.size()) * 48 - 10 + 10;
        // A pill's description follows its rows and is wrapped at 23, a size smaller than the 25
        // used elsewhere; the first block above skipped it because the item has rows.
        if (pill) {
            std::string lines = popup->wrap_body_text(description, CONTENT_WIDTH, 23);
            Label* text = content_label(popup, "Description", lines, {0, y, CONTENT_WIDTH, 30}, 23,
                                        HAlign::Center);
            // The height the text takes as drawn at its own size: the label grew to fit it
            // at the popup's body size before that size was set.
            text->set_size({CONTENT_WIDTH, 0});
            const float h = std::max(30.0f, text->get_minimum_size().y);
            text->set_size({CONTENT_WIDTH, h});
            y += h + 10;
        }
    }
    std::string slot = shown.get_string("xuhai_slot");
    // The substat of such a preview is only an example, since the real one is rolled on purchase,
    // so the popup has to say so. This hint takes precedence over the two consumable hints below.
    if (source == "market_preview" && shown.get_bool("random_substat")) {
        content_label(popup, "Hint", "属性为示例，购买后随机生成", {0, y, CONTENT_WIDTH, 38}, 21,
                      HAlign::Center);
        y += 48;
    } else if (slot == "repair" || slot == "unlock") {
        content_label(popup, "Hint",
                      slot == "repair"
                          ? "装入秘境消耗品栏，探索时点击使用\n补盾并修复装备，修复会略降耐久上限"
                          : "每开一库消耗1次，用尽后消失\n可装备消耗品栏；重复查看不消耗",
                      {0, y, CONTENT_WIDTH, 64}, 21, HAlign::Center);
        y += 74;
    }
    // The collection's own view carries no price; every other source gets a price line, worded by
    // context.
    if (source != "relic_catalog") {
        int64_t price = item_detail_price(state, shown, context);
        auto pf = std::make_unique<TextureRect>();
        pf->set_name("PriceFrame");
        pf->mouse_filter = MouseFilter::Ignore;
        pf->ignore_texture_size = true;
        pf->stretch_mode = StretchMode::Scale;
        // Centred like the rest: (492 - 211) / 2 = 140.5. The price text below starts 28 further
        // in, on the plain part of the frame.
        pf->set_rect({(CONTENT_WIDTH - 211) / 2, y, 211, 42});
        TextureRef tex = ui::load_ui_image(PRICE_ART);
        pf->set_texture(tex);
        TextureRect* price_frame = root->add_child(std::move(pf));
        // Without the texture a rounded panel of the same size takes over, so the price keeps a
        // visible border.
        if (!tex) {
            auto panel = std::make_unique<Panel>();
            panel->mouse_filter = MouseFilter::Ignore;
            panel->set_full_rect();
            panel->add_theme_stylebox_override(
                "panel",
                ui::make_style(Color::from_html("#e2cc9e"), Color::from_html("#8a6220"), 2, 20));
            price_frame->add_child(std::move(panel));
        }
        content_label(popup, "PriceLabel",
                      item_detail_price_word(shown, context, relic) + "：" + compact(price),
                      {(CONTENT_WIDTH - 211) / 2 + 28, y, 177, 42}, 25, HAlign::Center);
        y += 42;
        // While exploring, space is the limit, so the price is also given per cell. The cell count
        // is the footprint's area, taken as at least 1 to avoid dividing by zero: a 2 by 3 item
        // divides its price by 6.
        if (source == "xuhai_exploration") {
            content_label(
                popup, "ValuePerCell",
                formatted_item_value_per_cell(price, std::max(1, fp.first * fp.second)) + "/格",
                {0, y, CONTENT_WIDTH, 30}, 21, HAlign::Center, Color::from_html("#5a3d22"));
            y += 30;
        }
    }

    // The argument is evaluated first: it adds the buttons below y and returns the full content
    // height, which configure then fixes.
    popup->configure(title, add_detail_buttons(game, popup, definition, shown, context, relic, y));
    // Centring depends on the popup's size, so it has to follow the final configure.
    popup->center_on({750, 1334});
}

// Guards sell and equip against a press that belongs to an item the popup no longer shows. A
// context without an instance id never matches, so those two actions are refused for it.
bool same_item(ui::SecondaryPopup* popup, const Dict& context) {
    std::string id = context.get_string("instance_id");
    return popup && !id.empty() && id == popup_context(popup).get_string("instance_id");
}

}  // namespace

// ---------------------------------------------------------------- opening

ui::SecondaryPopup* item_detail_dialog(shell::GameHost& game) {
    // The stored reference is weak and may outlive the popup. One that is closing or queued for
    // deletion counts as absent, so callers do not refresh or act on a popup that is on its way
    // out.
    auto* p = dynamic_cast<ui::SecondaryPopup*>(treasury_fields(game).item_detail.get());
    return p && ui::is_live(p) && !p->is_queued_for_deletion() ? p : nullptr;
}

// Works whether or not a popup is open. The busy flag is cleared here too, so a popup opened later
// is not blocked by an equip begun from this one.
void close_item_detail_dialog(shell::GameHost& game) {
    if (auto* p = item_detail_dialog(game)) game.dialogs().close_dialog_node(p);
    treasury_fields(game).item_detail.reset();
    treasury_fields(game).equip_busy = false;
}

void open_item_detail_dialog(shell::GameHost& game, const Dict& definition, Dict context) {
    // The keys added below go into this dialog's own deep copy and do not reach the caller's
    // context.
    context = context.duplicate(true);
    std::string source = context.get_string("source");
    Dict& state = game.host().roster.state;
    if (source == "inventory") {
        // Tells the relic code which store the item sits in: the inventory, the named return zone,
        // or an empty value when it is in neither.
        context.set("relic_source", "inventory");
        Array inv = state.get_array("inventory_items");
        int64_t index = context.get_int("slot_index", -1);
        // A slot number alone goes stale as soon as the inventory changes, so the instance id in
        // that slot is recorded now. Later actions look the item up by this id; an id the caller
        // already gave is kept.
        if (context.get_string("instance_id").empty() && index >= 0 &&
            index < static_cast<int64_t>(inv.size()))
            context.set("instance_id", instance_id_text(inv.get_dict(index).get("instance_id")));
    } else if (source == "return_storage") {
        context.set("relic_source", context.get_string("storage_zone"));
    } else {
        context.set("relic_source", "");
    }
    // One detail at a time: the previous popup is closed before the field is given to the new one.
    close_item_detail_dialog(game);
    // The layout's root is of this type, so the type has to be known to the loader before the
    // layout is instanced.
    ui::SecondaryPopup::register_layout_type();
    LayoutResult scene = instance_layout(ITEM_DETAIL_LAYOUT);
    std::unique_ptr<ui::SecondaryPopup> popup;
    // Type first, then ownership: the root leaves the scene only when the cast succeeds. Otherwise
    // the scene keeps it, popup stays null and opening ends here, before any pause has begun.
    if (scene.ok && dynamic_cast<ui::SecondaryPopup*>(scene.root.get()))
        popup.reset(static_cast<ui::SecondaryPopup*>(scene.root.release()));
    if (!popup) return;
    ui::DialogStack& stack = game.dialogs();
    Control* root = stack.root_layer();
    // Also tested before the pause begins, so that an early return cannot leave the game paused
    // with nothing on screen.
    if (!root) return;
    // Must come before the z index is asked for below, as that depends on the current pause level.
    stack.begin_dialog_pause(true);
    popup->set_name("ItemDetailDialog");
    if (ThemeRef theme = game.game_theme()) popup->theme = theme;
    popup->top_level = true;
    popup->set_z_index(stack.dialog_layer_for_current_pause());
    // Stored on the popup because same_item later compares a pressed button's context with it.
    popup->set_meta("item_context", Value(context));
    stack.set_dialog("item_detail_dialog", popup.get());
    // The root layer owns the popup from here; only a raw pointer and weak references remain, and
    // the null check on opening relies on those.
    ui::SecondaryPopup* raw = root->add_child(std::move(popup));
    // The field has to be set before the content is built and the backdrop connected, so that
    // every handler finds this popup through item_detail_dialog.
    treasury_fields(game).item_detail = raw->weak_ref<Control>();
    build_content(game, raw, definition, context);
    // The pause level's dimmer stays see-through; the popup brings its own backdrop.
    if (ColorRect* blocker = stack.notice_blocker()) {
        // A nested popup has a notice blocker to clear; at the first pause level it is the stack's
        // overlay instead. Both also stop taking the pointer, so clicks reach the popup's own
        // backdrop.
        blocker->color = Color(0, 0, 0, 0);
        blocker->mouse_filter = MouseFilter::Ignore;
    } else if (ColorRect* overlay = stack.dialog_overlay(); overlay && stack.depth() == 1) {
        overlay->color = Color(0, 0, 0, 0);
        overlay->mouse_filter = MouseFilter::Ignore;
    }
    shell::GameHost* g = &game;
    // The backdrop handler may fire after the popup is gone; with a weak reference that case does
    // nothing.
    WeakRef<ui::SecondaryPopup> weak = raw->weak_ref<ui::SecondaryPopup>();
    raw->install_backdrop({750, 1334}, [g, weak] {
        if (auto* p = weak.get()) g->dialogs().close_dialog_with_effect(p);
    });
    // A sign-in preview has nothing to act on, so it is set to be dismissed as a mere display.
    if (source == "sign_in_preview") raw->enable_display_only_dismiss();
    ui::prepare_buttons_in_tree(raw);
    ui::play_popup_reveal(raw);
}

void refresh_item_detail_dialog(shell::GameHost& game, const Dict& definition,
                                const Dict& context) {
    // Rebuilds the open popup in place without another pause or reveal; nothing happens when none
    // is open. The stored context is left as it was on opening, so same_item goes on comparing
    // with that one.
    ui::SecondaryPopup* popup = item_detail_dialog(game);
    if (!popup) return;
    build_content(game, popup, definition, context);
}

void open_inventory_item_detail(shell::GameHost& game, int index) {
    // An index that yields no definition, such as an empty slot, opens nothing.
    Dict def = items::inventory_entry_definition(game.host().roster.state, index);
    if (def.empty()) return;
    open_item_detail_dialog(game, def, Dict{{"source", "inventory"}, {"slot_index", index}});
}

Dict item_detail_return_entry(shell::GameHost& game, const Dict& context) {
    // Only the safe and cargo zones hold return items, and the search goes by id, so either part
    // missing means no entry.
    std::string zone = context.get_string("storage_zone");
    std::string id = context.get_string("instance_id");
    if ((zone != "safe" && zone != "cargo") || id.empty()) return Dict();
    // An open expedition screen's own lists hold the item.
    const Dict* records = nullptr;
    if (registry::XuhaiPrepScreen* prep = context_prep(game, context))
        records = &prep->prep_records();
    if (registry::XuhaiExplorationScreen* ex = context_exploration(game, context))
        records = &ex->exploration_records();
    // With no expedition screen open for this context, the state itself holds the zones and is
    // searched instead.
    if (!records) return items::return_storage_item(game.host().roster.state, zone, id);
    // The record key is built from the zone, safe_items or cargo_items; ids are compared as text
    // because the stored value may have another type.
    for (const Value& v : records->get_array(zone + "_items")) {
        Dict e = v.as_dict();
        if (instance_id_text(e.get("instance_id")) == id) return e;
    }
    return Dict();
}

// ---------------------------------------------------------------- actions

namespace {

void sell_inventory(shell::GameHost& game, const Dict& context) {
    ui::SecondaryPopup* popup = item_detail_dialog(game);
    // Three guards: the popup must still be open, no equip may be running on its item, and it must
    // still show the item the button was made for.
    if (!popup || treasury_fields(game).equip_busy || !same_item(popup, context)) return;
    Dict& state = game.host().roster.state;
    // Looked up afresh by id, as the item may have moved to another slot since the popup opened.
    int index = items::inventory_index_for_instance_id(state, context.get_string("instance_id"));
    if (index < 0) {
        tip(game, "该物品已不在原处");
        return;
    }
    // One piece is sold per press, whatever the stack holds.
    Dict result = items::sell_inventory_slot(state, index, 1);
    // Sold or refused, the popup closes first; a refusal says why over the treasury.
    close_item_detail_dialog(game);
    refresh_after(game);
    if (!result.get_bool("ok")) {
        ui::open_notice_dialog(game.dialogs(), "该物品暂不能出售。");
        return;
    }
    int64_t gained = result.get_int("gained");
    if (gained > 0) game.play_ui_sound("reward_flight");
    tip(game, "获得灵石 " + compact(gained));
}

void equip(shell::GameHost& game, const Dict& context) {
    ui::SecondaryPopup* popup = item_detail_dialog(game);
    auto& fields = treasury_fields(game);
    if (!popup || fields.equip_busy || !same_item(popup, context)) return;
    // Blocks a second press, and selling as well, until done, put_back_shown or a refusal below
    // clears it. Every early return from here on has to reset it.
    fields.equip_busy = true;
    Host& host = game.host();
    // The holder: the screen the item was opened from, else the treasury's linked
    // preparation screen, else a copy of the state's loadout.
    registry::XuhaiExplorationScreen* exploration = context_exploration(game, context);
    // The screen the item was opened from wins; a running exploration rules out the preparation
    // screen, so at most one of the two pointers is set.
    registry::XuhaiPrepScreen* prep = exploration ? nullptr : context_prep(game, context);
    if (!exploration && !prep)
        if (TreasuryDialog* t = inventory_dialog(game)) prep = t->xuhai_prep();
    // With no open screen to hold the loadout, a run in progress would be changed behind its back,
    // so equipping is refused.
    if (!exploration && !prep && items::expedition_in_progress(host.roster.state)) {
        tip(game, "请先结束当前秘境探索");
        fields.equip_busy = false;
        return;
    }
    // The screen's unsaved arrangement goes into the state first; equip_instance then works on a
    // state that agrees with the holder.
    if (prep) prep_records_into_state(prep->prep_records(), host.roster.state);
    Dict proxy;
    // A reference to the records to be changed, so the screen's own lists are edited directly. For
    // the proxy case it is bound while still empty and sees the contents filled in just below.
    Dict& holder = exploration ? exploration->exploration_records()
                   : prep      ? prep->prep_records()
                               : proxy;
    if (!exploration && !prep) proxy = holder_from_state(host.roster.state);
    std::string zone = context.get_string("source") == "inventory"
                           ? "treasury"
                           : context.get_string("storage_zone");
    // Said done once its save holds: a write that fails off the frame leaves the popup open
    // (the failure tip is the save's own) for another try.
    auto done = [g = &game, weak = popup->weak_ref<ui::SecondaryPopup>(),
                 on_run = exploration != nullptr] {
        // The callback can run later than this function, when another item may be shown. Only the
        // popup the equip started from is closed, and the screens are looked up again instead of
        // being captured.
        if (ui::SecondaryPopup* shown = item_detail_dialog(*g); shown && shown == weak.get())
            close_item_detail_dialog(*g);
        treasury_fields(*g).equip_busy = false;
        TreasuryDialog* t = inventory_dialog(*g);
        if (t) t->defer_refresh_preserving_scroll();
        // A run and a preparation screen are refreshed by separate paths; on_run keeps the
        // preparation screen untouched when the item went into a run.
        if (registry::XuhaiPrepScreen* shown_prep = t && !on_run ? t->xuhai_prep() : nullptr)
            shown_prep->defer_prep_refresh();
        if (registry::XuhaiExplorationScreen* shown_run = on_run ? open_exploration(*g) : nullptr)
            shown_run->defer_storage_redraw();
        tip(*g, "装备成功", GREEN_TIP);
    };
    EquipOptions options;
    // Used when the equip is taken back: the busy flag is freed for another try and the
    // preparation screen and treasury are redrawn. The popup stays open.
    options.put_back_shown = [g = &game] {
        treasury_fields(*g).equip_busy = false;
        TreasuryDialog* t = inventory_dialog(*g);
        if (!t) return;
        if (registry::XuhaiPrepScreen* shown_prep = t->xuhai_prep())
            shown_prep->defer_prep_refresh();
        t->defer_refresh_preserving_scroll();
    };
    options.saved = done;
    if (exploration) {
        // While exploring, the run has its own record in the save, so it is written into the
        // working copy together with the equip.
        options.persist = [exploration](Dict& working) { exploration->write_active_run(working); };
    }
    EquipResult r = equip_instance(host, holder, zone, context.get_string("instance_id"), options);
    if (!r.ok) {
        fields.equip_busy = false;
        tip(game, r.reason);
        return;
    }
    // A pending result means the save has not finished; options.saved then calls done later.
    // Otherwise it is called here, so success is announced once.
    if (!r.pending) done();
}

void open_boss_prompt(shell::GameHost& game, const Dict& result) {
    Dict boss = result.get_dict("boss");
    // Clamped to 1..8 so that the id, the difficulty and the default realm below stay in range
    // even for a record without a tier, which counts as 1.
    int tier = static_cast<int>(std::clamp<int64_t>(boss.get_int("tier", 1), 1, 8));
    char id[64];
    // Zero-padded to two digits: tier 3 gives treasure_map_boss_03.
    std::snprintf(id, sizeof id, "treasure_map_boss_%02d", tier);
    Dict rival{{"id", id},
               {"name", boss.get_string("name", "守宝异兽")},
               {"icon", "兽"},
               {"desc", boss.get_string("desc", "怪物巢穴中有异兽守护秘藏。")},
               {"tags", Array{Value("守宝异兽"), Value("Boss"), Value("厚体")}},
               {"difficulty", 0.96 + 0.035 * (tier - 1)},
               {"modifiers", Dict()},
               {"realm_index", boss.get_int("realm_index", tier - 1)},
               {"sublevel_index", boss.get_int("sublevel_index", 2)},
               {"display_realm", result.get_string("map_name", "秘境") + "藏宝图异兽"},
               {"treasure_map_boss", true},
               {"treasure_map_context", result.duplicate(true)}};
    // The callbacks below run after this function has returned, so they capture a pointer to the
    // host.
    shell::GameHost* g = &game;
    ui::NoticeOptions options;
    options.button_text = "进入战斗";
    // The map waits in the save's pending battles: formation screens left without the
    // battle hand it back at once, a battle cut off by a quit or a crash on the next load.
    options.on_close = [g, rival] {
        if (g->game_features().opens("formation"))
            g->open_feature("formation", Dict{{"battle_target", rival}});
    };
    ui::SecondaryPopup* prompt = ui::open_notice_dialog(
        game.dialogs(),
        "发现" + boss.get_string("name", "守宝异兽") + "！获胜奖励翻倍，战败保留基础奖励。",
        options);
    // With no prompt there is nothing to attach a back action to.
    if (!prompt) return;
    // Back past the prompt leaves the beast unfought: its map goes back to the treasury.
    ui::DialogStack* stack = &game.dialogs();
    auto weak = prompt->weak_ref<ui::SecondaryPopup>();
    const std::string pending_id = result.get_string("pending_id");
    // Replaces plain closing on back, because the map was already spent and has to be refunded by
    // its pending id.
    stack->set_back_action(prompt, [g, stack, weak, pending_id] {
        ui::SecondaryPopup* p = weak.get();
        // The flag lets the closing run once: a second back press during the closing effect would
        // otherwise refund and save again.
        if (!p || ui::meta_flag(p, "notice_close_started")) return;
        ui::set_meta_flag(p, "notice_close_started");
        stack->close_dialog_with_effect(p);
        const Dict refund = items::refund_pending_treasure_map(g->host().roster.state, pending_id);
        // Refund, then redraw, then save, so that both the screen and the save hold the map's new
        // place. The message is chosen from the refund's result, with a full treasury told apart.
        refresh_after(*g);
        save_now(*g);
        if (refund.get_bool("ok"))
            g->show_small_tip("藏宝图已放回宝库");
        else if (refund.get_string("reason") == "inventory_full")
            g->show_small_tip("宝库已满，藏宝图待腾出空间后放回", RED_TIP);
    });
}

void open_explore_result(shell::GameHost& game, const Dict& result) {
    if (result.get_bool("boss_triggered")) {
        open_boss_prompt(game, result);
        return;
    }
    // Only amounts above zero are passed on, so the settlement shows no empty rewards.
    Dict rewards;
    for (const char* k : {"funds", "recruit_jade", "aptitude_jade", "formation_stone"})
        if (result.get_int(k) > 0) rewards.set(k, result.get_int(k));
    game.open_reward_settlement(rewards, {});
}

void explore_map(shell::GameHost& game, int index) {
    Host& host = game.host();
    // The draw uses the host's own random stream, which the call advances.
    Dict result = items::explore_treasure_map_slot(host.roster.state, index, &host.rng);
    // Closed whether or not the map could be used; a refusal is then told in a notice over the
    // treasury.
    close_item_detail_dialog(game);
    refresh_after(game);
    if (!result.get_bool("ok")) {
        ui::open_notice_dialog(game.dialogs(), "该物品暂不能兑换。");
        return;
    }
    // The map is gone from the treasury now; its pending record must reach the save before
    // the battle, or a crash would lose it.
    save_now(game);
    open_explore_result(game, result);
}

void return_action(shell::GameHost& game, const std::string& action, const Dict& context) {
    Host& host = game.host();
    std::string zone = context.get_string("storage_zone");
    // The open preparation screen may hold changes the state has not seen; without this the lookup
    // by id could miss the item or act on an old list.
    pull_prep(game, context);
    Dict result = items::act_on_return_storage_item(
        host.roster.state, zone, context.get_string("instance_id"), action, &host.rng);
    if (!result.get_bool("ok")) {
        std::string reason = result.get_string("reason");
        std::string message =
            reason == "item_missing" ? "该物品已不在原来的位置。" : "该物品暂时无法操作。";
        // Any reason ending in these 14 characters counts: formation_set_incomplete is 24 long, so
        // the comparison starts at 10. The size test first keeps the subtraction from wrapping on
        // a short reason.
        if (reason.size() >= 14 && reason.compare(reason.size() - 14, 14, "set_incomplete") == 0)
            message = "碎片尚未集齐，无法合成。";
        if (reason == "compose_failed") message = "宝库没有足够空间放入合成物品。";
        // Composing a formation reports its refusal as a small tip; the other actions use a notice
        // dialog.
        if (action == "compose_formation") {
            tip(game, reason == "formation_set_incomplete" ? "未集齐阵法碎片" : message);
            return;
        }
        if (reason == "formation_locked_or_missing") message = "该阵法已解锁或阵图已不在原处。";
        ui::open_notice_dialog(game.dialogs(), message);
        return;
    }
    // The result goes back into the screen before anything is redrawn or saved.
    push_prep(game, context);
    close_item_detail_dialog(game);
    refresh_after(game);
    save_now(game);
    // A guardian takes over the flow, so the ordinary message for the action is skipped.
    if (result.get_bool("boss_triggered")) {
        open_boss_prompt(game, result);
        return;
    }
    if (action == "sell") {
        int64_t gained = result.get_int("gained");
        if (gained > 0) game.play_ui_sound("reward_flight");
        tip(game, "获得灵石 " + compact(gained));
    } else if (action == "open_bundle") {
        tip(game, "打开礼包，获得阵法石 × " + std::to_string(result.get_int("quantity")));
    } else if (action == "compose_map") {
        tip(game, "合成完成，已放入宝库");
    } else if (action == "compose_formation") {
        tip(game, "恭喜成功合成" + result.get_string("formation_name", "阵法"));
    } else if (action == "unlock_formation") {
        tip(game, "已解锁" + result.get_string("formation_name", "阵法"));
    } else if (action == "explore_map") {
        open_explore_result(game, result);
    } else {
        tip(game, "操作完成");
    }
}

// The id decides when there is one: if that item is gone the answer is its failed lookup, not
// whatever now sits in the old slot. The slot number serves only contexts without an id.
int slot_of(shell::GameHost& game, const Dict& context) {
    std::string id = context.get_string("instance_id");
    if (!id.empty()) return items::inventory_index_for_instance_id(game.host().roster.state, id);
    return static_cast<int>(context.get_int("slot_index", -1));
}

void unlock_formation(shell::GameHost& game, const Dict& context) {
    Host& host = game.host();
    int index = slot_of(game, context);
    // Read before unlocking, because it supplies the definition id that the unlock needs.
    Dict def = items::inventory_entry_definition(host.roster.state, index);
    if (def.empty()) {
        ui::open_notice_dialog(game.dialogs(), "未找到该完整阵法。");
        return;
    }
    // Undone when its save fails: an unlock must not stand unsaved.
    Dict undo = host.roster.state.duplicate(true);
    Dict result = items::unlock_formation_set(host.roster.state, def.get_string("definition_id"));
    close_item_detail_dialog(game);
    if (!result.get_bool("ok")) {
        std::string reason = result.get_string("reason");
        tip(game,
            reason == "formation_locked_or_missing" ? "该阵法已解锁或完整阵法不足"
                                                    : "完整阵法才能解锁",
            RED_TIP);
        return;
    }
    // The change was made in the live state, so a failed save puts the earlier copy back and
    // redraws from it. save_now has already told the save's own reason; this tip adds that the
    // action was undone.
    if (!save_now(game)) {
        restore_state_in_place(host.roster.state, undo);
        refresh_after(game);
        tip(game, "保存失败，本次操作已回退，请重试", RED_TIP);
        return;
    }
    refresh_after(game);
    tip(game, "已解锁阵法：" + result.get_string("formation_name", "阵法"));
}

void open_bundle(shell::GameHost& game, const Dict& context) {
    Host& host = game.host();
    // On refusal the popup stays open beneath the notice; after success it closes before the
    // treasury is redrawn.
    Dict result =
        items::open_formation_stone_bundle(host.roster.state, slot_of(game, context), &host.rng);
    if (!result.get_bool("ok")) {
        ui::open_notice_dialog(game.dialogs(), "该阵法石礼包暂时无法打开。");
        return;
    }
    close_item_detail_dialog(game);
    refresh_after(game);
    const std::string quantity = std::to_string(result.get_int("quantity"));
    if (result.get_bool("jackpot"))
        ui::open_notice_dialog(game.dialogs(),
                               "鸿运当头！本次打开获得阵法石 × " + quantity + "（五倍大奖）。");
    else
        tip(game, "打开礼包，获得阵法石 × " + quantity);
}

void compose_map(shell::GameHost& game, const Dict& context) {
    Host& host = game.host();
    Dict def = items::inventory_entry_definition(host.roster.state, slot_of(game, context));
    if (def.empty()) return;
    // Composed on a copy, unlike unlock_formation, which changes the live state and undoes it. The
    // pieces in the live state are untouched until commit_state succeeds, so both failure paths
    // can simply return.
    Dict work = host.roster.state.duplicate(true);
    Dict result = items::compose_treasure_map_set(work, def.get_string("definition_id"));
    if (!result.get_bool("ok")) {
        tip(game,
            result.get_string("reason") == "treasure_map_set_incomplete"
                ? "未集齐该藏宝图上片、中片、下片"
                : "宝库没有足够空间放入完整藏宝图",
            RED_TIP);
        return;
    }
    // On failure the popup stays open, and the same press can be tried again with the pieces still
    // there.
    if (!shell::commit_state(host, work)) {
        tip(game, "合成保存失败，碎片已保留，请重试");
        return;
    }
    close_item_detail_dialog(game);
    refresh_after(game);
    tip(game,
        "已合成完整藏宝图：" +
            items::item_by_id(result.get_string("definition_id")).get_string("name", "藏宝图"));
}

void compose_formation(shell::GameHost& game, const Dict& context) {
    Host& host = game.host();
    Dict def = items::inventory_entry_definition(host.roster.state, slot_of(game, context));
    if (def.empty()) return;
    // Works on the live state directly; a refusal leaves the popup open with the reason as a tip.
    Dict result = items::compose_formation_set(host.roster.state, def.get_string("definition_id"));
    if (!result.get_bool("ok")) {
        tip(game,
            result.get_string("reason") == "formation_set_incomplete"
                ? "未集齐阵法碎片"
                : "宝库没有足够空间放入合成物品。",
            RED_TIP);
        return;
    }
    close_item_detail_dialog(game);
    refresh_after(game);
    tip(game, "恭喜成功合成" + result.get_string("formation_name", "阵法"));
}

void repair(shell::GameHost& game, const Dict& definition, const Dict& context) {
    Host& host = game.host();
    TreasuryDialog* treasury = inventory_dialog(game);
    // Tested again at the press, since the treasury may have been hidden or a run begun after the
    // button was built.
    if (!treasury || !treasury->is_visible_in_tree() ||
        items::expedition_in_progress(host.roster.state)) {
        tip(game, "秘境内请使用补阵符，灵石修复需返回宗门宝库");
        return;
    }
    std::string place = context.get_string("storage_zone", "inventory");
    std::string identity = context.get_string("instance_id");
    // Worn equipment is addressed by its equipment slot, stored items by zone and instance id;
    // with no zone in the context the item is in the inventory.
    if (context.get_string("source") == "xuhai_equipped") {
        place = "equipped";
        identity = context.get_string("xuhai_equipment_slot");
    }
    // What the linked screen shows is what gets repaired.
    pull_prep(game, context);
    // A repair pays; it stands only with its save.
    Dict undo = host.roster.state.duplicate(true);
    Dict result = items::repair_owned_equipment(host.roster.state, place, identity);
    if (!result.get_bool("ok")) {
        // Too little money leads to the shared shortage prompt instead of a plain tip.
        if (result.get_string("reason") == "funds_insufficient")
            game.open_funds_short("funds_short.repair");
        else
            tip(game, "当前装备无法修复");
        return;
    }
    if (!save_now(game)) {
        restore_state_in_place(host.roster.state, undo);
        // The copy for undoing was taken after pull_prep, so what goes back to the screen here is
        // its own arrangement from before the repair.
        push_prep(game, context);
        refresh_after(game);
        tip(game, "保存失败，本次操作已回退，请重试", RED_TIP);
        return;
    }
    push_prep(game, context);
    Dict item = result.get_dict("item");
    // Rebuilt from the repaired entry so that the popup shows the new durability; if that gives
    // nothing, the old definition is used. The popup stays open after a repair.
    Dict shown = items::inventory_entry_definition_from_entry(item);
    refresh_item_detail_dialog(game, shown.empty() ? definition : shown, context);
    if (TreasuryDialog* t = inventory_dialog(game)) t->refresh_treasury();
    game.refresh_resource_hud();
    // A repair fills durability up to the new maximum, so the same number stands on both sides of
    // the slash.
    int64_t mx = result.get_int("new_max");
    tip(game, "修复完成，花费" + ui::formatted_resource_value(result.get_int("cost")) +
                  "灵石，耐久" + std::to_string(mx) + "/" + std::to_string(mx));
}

void go_alchemy(shell::GameHost& game, const Dict& definition) {
    Host& host = game.host();
    // A material's own tier comes first, then the general one. The clamp to 1..8 also keeps the
    // furnace table index below, tier - 1, within 0..7.
    int tier = static_cast<int>(std::clamp<int64_t>(definition.has("material_tier")
                                                        ? definition.get_int("material_tier")
                                                        : definition.get_int("tier", 1),
                                                    1, 8));
    Dict facility = facilities::ensure(host.roster.state, platform::unix_time());
    // The furnace must be of at least the pill's tier: tier 3 with furnace 2 is refused and names
    // the third entry, index 2.
    if (facility.get_int("furnace", 1) < tier) {
        tip(game, std::string("获取") + facilities::FURNACES[static_cast<size_t>(tier - 1)] +
                      "后解锁" + items::numeral(tier) + "品炼制");
        return;
    }
    if (items::expedition_in_progress(host.roster.state)) {
        tip(game, "请先结束当前秘境探索");
        return;
    }
    if (!game.feature_entry_allowed("sect")) return;
    // Leaving for the sect drops the treasury from view, so the linked preparation records are
    // taken over first.
    if (TreasuryDialog* t = inventory_dialog(game)) t->pull_prep();
    game.show_sect_home_screen();
    if (game.game_features().opens("sect_facility"))
        game.open_feature("sect_facility", Dict{{"page", "alchemy"}, {"tier", tier}});
}

// The repair talisman of a support slot, used on the exploration screen.
void use_repair(shell::GameHost& game, const Dict& context) {
    registry::XuhaiExplorationScreen* screen = context_exploration(game, context);
    if (!screen) return;
    std::string slot = context.get_string("xuhai_support_slot");
    // The slot may have been emptied or refilled since the popup opened; the talisman must still
    // be the same instance, or nothing is used.
    if (!repair_talisman_in_slot(screen->exploration_records(), slot,
                                 context.get_string("support_instance_id")))
        return;
    close_item_detail_dialog(game);
    screen->use_repair_slot(slot);
}

// A searched time core: from its support slot through that slot's use, from a list by
// taking it out and adding its voyage time; the run is saved either way.
void use_time_core(shell::GameHost& game, const Dict& context) {
    registry::XuhaiExplorationScreen* screen = context_exploration(game, context);
    if (!screen) return;
    // Reports either a support slot or a list item. A core in a slot is spent by use_support_slot,
    // one from a list has been taken out here and its time is added below.
    TimeCoreTake core =
        take_time_core(screen->exploration_records(), context.get_string("time_core_zone"),
                       context.get_string("time_core_instance_id"));
    // A core that is no longer there leaves the popup open and the run unchanged.
    if (!core.found) return;
    close_item_detail_dialog(game);
    if (!core.slot.empty()) {
        screen->use_support_slot(core.slot);
        return;
    }
    // Time first, then the save, so the run is written with the core gone and its time gained.
    screen->add_voyage_time(core.time_add);
    screen->save_active_run();
}

// A smith or furnace put in place from its detail. It waits out a relic collect (the two
// share the flight), stands only with its save, and its icon flies home to the sect tab.
void use_facility_furnace(shell::GameHost& game, const Dict& definition, const Dict& context) {
    RelicCollectionService* flight = relics(game);
    if (flight && flight->transaction_busy(game)) return;
    Dict& s = game.host().roster.state;
    int index = slot_of(game, context);
    Array inv = s.get_array("inventory_items");
    if (index < 0 || index >= static_cast<int>(inv.size())) return;
    // The furnace is installed by instance id, so an entry found through a bare slot number is
    // resolved to its id here.
    std::string id = instance_id_text(inv.get_dict(index).get("instance_id"));
    // Taken while the popup still shows the item.
    const std::vector<Rect2> starts =
        flight ? flight->detail_flight_starts(game) : std::vector<Rect2>{};
    // A refusal leaves the popup open with its reason.
    Dict undo = s.duplicate(true);
    // An empty answer means it was installed; otherwise it is the reason shown to the player. The
    // state is restored on refusal as well, so no partial change remains.
    std::string why = facilities::use_furnace(s, id, platform::unix_time());
    if (!why.empty()) {
        restore_state_in_place(s, undo);
        tip(game, why, RED_TIP);
        return;
    }
    if (!save_now(game)) {
        restore_state_in_place(s, undo);
        refresh_after(game);
        tip(game, "保存失败，本次操作已回退，请重试", RED_TIP);
        return;
    }
    refresh_after(game);
    // Told once the icon is home, so the tip does not sit under the flight.
    auto arrived = [](shell::GameHost& g) {
        tip(g, shell::authored_text("treasury.furnace_installed"), GREEN_TIP);
        if (auto* tasks = g.host().features.service<registry::TaskShortcutService>())
            tasks->refresh_main_task_shortcut();
    };
    // Without the service or a starting place there is no flight, so the popup closes and the
    // success tip comes at once.
    if (!flight || starts.empty()) {
        close_item_detail_dialog(game);
        arrived(game);
        return;
    }
    // The flight ends on the main screen; its way there closes the popup and the treasury.
    flight->play_flight(game, definition, starts, "BottomTabs/SectButton",
                        inventory_icon_texture(game, definition), arrived);
}

}  // namespace

// The automated runs' stand-in (`open treasure_map_beast {"tier":N}`) for 探索 of a complete
// map that meets its guardian: the map is put in the treasury and explored with a draw
// that meets the beast, taken from a stream of the host's seed.
void explore_map_into_beast(shell::GameHost& game, const Dict& args) {
    Host& host = game.host();
    int tier = static_cast<int>(std::clamp<int64_t>(args.get_int("tier", 1), 1, 8));
    char id[40];
    // The id follows the catalog's pattern with two digits: tier 3 gives treasure_map_03_complete.
    std::snprintf(id, sizeof id, "treasure_map_%02d_complete", tier);
    if (!items::add_item(host.roster.state, id, 1)) {
        game.show_small_tip(shell::authored_text("battle.treasure_map.treasury_full"));
        return;
    }
    Array inv = host.roster.state.get_array("inventory_items");
    int index = -1;
    // Searched from the end, so of several matching maps the one in the last slot is used.
    // Counting down inside the condition lets the unsigned index stop cleanly at 0.
    for (size_t i = inv.size(); i-- > 0;)
        if (inv.get_dict(static_cast<int64_t>(i)).get_string("definition_id") == id) {
            index = static_cast<int>(i);
            break;
        }
    double chance = std::clamp(items::item_by_id(id).get_float("boss_chance", 0.0), 0.0, 0.2);
    // Derived from the current state of the host's stream, so the same state leads to the same
    // draw.
    uint64_t seed = SeededRandom::derive_seed(host.rng.state(), "treasure_map_beast");
    SeededRandom draw(seed);
    // Tries successive seeds until the first number drawn is within the map's chance. The
    // generator is then made again from that seed, because the probe has already spent that number
    // and the exploration must draw it itself.
    for (uint64_t k = 0; k < 1000; ++k) {
        SeededRandom probe(seed + k);
        if (probe.randf() <= chance) {
            draw = SeededRandom(seed + k);
            break;
        }
    }
    Dict result = items::explore_treasure_map_slot(host.roster.state, index, &draw);
    if (!result.get_bool("boss_triggered")) return;
    open_boss_prompt(game, result);
}

void run_item_detail_action(shell::GameHost& game, const std::string& action,
                            const Dict& definition, const Dict& context) {
    Dict& state = game.host().roster.state;
    // Items in the safe or cargo zones carry this prefix; the 7 characters are cut off and the
    // rest names the action for return_action.
    if (action.rfind("return:", 0) == 0) {
        std::string name = action.substr(7);
        if (name == "explore_map") {
            shell::GameHost* g = &game;
            // A map is used up, so this one action asks first. The context is copied into the
            // callback, and return_action finds the item again by id when the player confirms.
            ui::open_confirm_dialog(game.dialogs(), "消耗一张藏宝图进行寻宝？",
                                    [g, context] { return_action(*g, "explore_map", context); });
            return;
        }
        return_action(game, name, context);
        return;
    }
    if (action == "sell_inventory") return sell_inventory(game, context);
    if (action == "use_repair") return use_repair(game, context);
    if (action == "use_time_core") return use_time_core(game, context);
    // Everything behind the 6-character prefix is left to the relic service; without that service
    // the press does nothing.
    if (action.rfind("relic:", 0) == 0) {
        if (RelicCollectionService* r = relics(game))
            r->request_relic_detail_action(game, action.substr(6), definition, context);
        return;
    }
    if (action == "equip") return equip(game, context);
    if (action == "purchase") {
        int slot = static_cast<int>(context.get_int("slot_index", -1));
        // Only a lack of money is caught here, for its own prompt with the popup left open; other
        // refusals are left to the purchase itself.
        if (items::market_slot_purchase_reason(state, slot) == "funds_insufficient") {
            game.open_funds_short("funds_short.purchase");
            return;
        }
        // The popup goes first, so anything the purchase shows is not opened on top of it.
        close_item_detail_dialog(game);
        items::purchase_fangshi_item(game, slot);
        return;
    }
    if (action == "unlock_formation") return unlock_formation(game, context);
    if (action == "open_bundle") return open_bundle(game, context);
    if (action == "compose_map") return compose_map(game, context);
    if (action == "compose_formation") return compose_formation(game, context);
    if (action == "repair") return repair(game, definition, context);
    if (action == "go_alchemy") return go_alchemy(game, definition);
    if (action == "explore_map") {
        int index = slot_of(game, context);
        // No confirmation is offered for a map that is already gone.
        if (items::inventory_entry_definition(state, index).empty()) return;
        shell::GameHost* g = &game;
        std::string id = context.get_string("instance_id");
        ui::open_confirm_dialog(game.dialogs(), "消耗一张藏宝图进行寻宝？", [g, id, index] {
            // The inventory can change while the question is open, so the slot is looked up again
            // by id; the remembered index is used only when there is no id.
            int at = id.empty()
                         ? index
                         : items::inventory_index_for_instance_id(g->host().roster.state, id);
            explore_map(*g, at);
        });
        return;
    }
    if (action == "use_furnace") return use_facility_furnace(game, definition, context);
    // Both actions open the same feature and differ only in the `maximum` flag. If that feature
    // does not open, a tip points the player elsewhere.
    if (action == "take_pills_max" || action == "take_pill") {
        if (game.game_features().opens("pill_consumer")) {
            game.open_feature("pill_consumer",
                              Dict{{"instance_id", context.get_string("instance_id")},
                                   {"pill_kind", definition.get_int("pill_kind", 0)},
                                   {"tier", definition.get_int("tier", 1)},
                                   {"maximum", action == "take_pills_max"}});
            return;
        }
        tip(game, shell::authored_text("treasury.pill_to_alchemy"));
    }
}

}  // namespace veltmar::treasury
