/*
 * Fills three pages of the detail dialog from the bound person and answers the presses made on
 * them. The nodes are looked up by path, and an update whose page or row holder is missing draws
 * nothing. The dharma page rewrites the nodes it finds, the equipment page drops its children and
 * builds them again, and the experience page keeps its rows and fills them as they scroll into
 * view. A press on an equipment slot toggles a tooltip that lives as a child of that page, so a
 * rebuild removes it too. The experience list has to be built before the scroll offset is applied,
 * because the offset is clamped against the list's length.
 */
#include "character/character_detail_dialog.h"

#include "auto_xunyuan/auto_xunyuan_journal_service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "character/character_detail_kit.h"
#include "character/character_detail_rules.h"
#include "core/number_formatter.h"
#include "core/utf8.h"
#include "engine/effects/canvas_effects.h"
#include "engine/layout.h"
#include "engine/line_strip.h"
#include "engine/render/draw_list.h"
#include "facilities/facility_module.h"
#include "people/attribute_rules.h"
#include "people/combat_stats_rules.h"
#include "people/cultivation_rules.h"
#include "people/economy_breakdown_rules.h"
#include "people/equipment_name_catalog.h"
#include "people/equipment_rules.h"
#include "people/income_rules.h"
#include "people/lifespan_rules.h"
#include "people/person_rules.h"
#include "people/personality_rules.h"
#include "people/portrait_rules.h"
#include "people/resource_rules.h"
#include "people/spirit_root_rules.h"
#include "people/talent_catalog.h"
#include "recruit/expulsion_rules.h"
#include "sect/lifespan_death_rules.h"
#include "shell/game_host.h"
#include "shell/text_catalog.h"
#include "ui/dialog_stack.h"
#include "ui/item_icon_atlas.h"
#include "ui/item_icon_catalog.h"
#include "ui/node_util.h"
#include "ui/role_card_rules.h"
#include "ui/secondary_popup.h"
#include "ui/small_widgets.h"
#include "ui/text_styling.h"
#include "ui/tip_box_rules.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"

// The dharma, equipment and experience pages of the character detail.

namespace veltmar::character {

using namespace detail_kit;

// ---------------------------------------------------------------- the dharma page

void CharacterDetailDialog::update_dharma_page() {
    Control* page = at<Control>(this, "CharacterDetailContent/DharmaPage");
    if (!page) return;
    // Null without a host; the attributes are then read from the person's record with no people
    // host to consult.
    people::PeopleHost* ph = host_ ? &host_->host().people_host : nullptr;
    const int level = character_detail_dharma_level(person_);
    const bool deceased = person_.get_bool("deceased");
    const bool maxed = level >= 4;
    // The index stops at 3, so level 4 shares the last stage with level 3. Level 3 shows that
    // stage's required cap turning into its next cap. Level 4 has nothing ahead, so the current
    // and next columns show the same bonus, the same cap (next_cap twice) and the same name.
    const DharmaStage& stage = DHARMA_STAGES[std::clamp(level, 0, 3)];
    const std::string status = dharma_status_text(level);
    if (auto* base = at<TextureRect>(page, "DharmaBase")) {
        base->set_texture(texture("character_detail_dharma_base"));
        paper_back(base, base->texture != nullptr, "#e2cfa4", "#8a6a3a", 260);
    }
    Label* status_label = at<Label>(page, "DharmaStatusLabel");
    set_text(status_label, status, 25, LIGHT, Color::from_html("#4b2e16"), 3);
    // The status sits on the figure's base: drawn over the figure, not under it.
    if (status_label) status_label->set_z_index(3);
    if (auto* c = at<Control>(page, "DharmaFigure")) c->set_visible(level > 0);
    if (auto* c = at<Control>(page, "DharmaLight")) c->set_visible(level > 0);
    // Gathered exactly as try_condense_dharma gathers them, so the count that enables the button
    // and the attempt itself start from the same six numbers. Keep the two loops alike.
    std::array<int64_t, 6> values{};
    for (int i = 0; i < 6; ++i)
        values[i] = people::base_attribute_value(person_, DHARMA_STAT_KEYS[i], ph);
    const int complete = dharma_complete_stat_count(values, stage.required);
    update_radar(at<Control>(page, "RadarPanel"));
    const double cur_bonus = dharma_power_gain_percent(level);
    const double next_bonus = maxed ? cur_bonus : dharma_power_gain_percent(std::min(level + 1, 4));
    const int64_t cur_cap = maxed ? stage.next_cap : stage.required;
    const std::string next_name = maxed ? status : stage.name;
    set_text(at<Label>(page, "DharmaInnateTitle"), shell::authored_text("character.innate.title"),
             22, INK, LIGHT, 2);
    set_text(at<Label>(page, "DharmaRequiredTitle"),
             shell::authored_text("character.dharma.required_title"), 22, INK, LIGHT, 2);
    if (auto* q = at<TextureButton>(page, "DharmaQuestionButton")) {
        q->texture_normal = q->texture_hover = q->texture_pressed =
            texture("character_detail_question");
        q->ignore_texture_size = true;
    }
    static const std::pair<const char*, const char*> icons[] = {
        {"DharmaPowerIcon", "character_detail_dharma_power"},
        {"DharmaCapIcon", "character_detail_dharma_cap"},
        {"DharmaLevelIcon", "character_detail_dharma_level"}};
    for (const auto& [node, key] : icons)
        if (auto* icon = at<TextureRect>(page, node)) {
            icon->ignore_texture_size = true;
            icon->set_texture(texture(key));
        }
    // The arrows are pictures; the label keeps its place and shows no glyph of its own.
    for (const char* row : {"Power", "Cap", "Level"})
        if (auto* arrow = at<Label>(page, std::string("Dharma") + row + "Arrow")) {
            arrow->set_text("");
            // ensure hands back the child made on an earlier draw, so redraws do not stack
            // pictures. The picture keeps the size the label had when it was first made.
            auto* art = ensure<TextureRect>(arrow, "ArrowArt", Rect2({0, 0}, arrow->get_size()));
            art->ignore_texture_size = true;
            art->stretch_mode = StretchMode::KeepAspectCentered;
            art->mouse_filter = MouseFilter::Ignore;
            art->set_texture(texture("breakthrough_green_arrow"));
        }
    set_text(at<Label>(page, "DharmaPowerTitle"), "战斗加成", 23, INK);
    set_text(at<Label>(page, "DharmaCapTitle"), "属性上限", 23, INK);
    set_text(at<Label>(page, "DharmaLevelTitle"), "法相等级", 23, INK);
    set_text(at<Label>(page, "DharmaPowerCurrent"), fmt("%.1f%%", cur_bonus), 21, INK);
    set_text(at<Label>(page, "DharmaPowerNext"), fmt("%.1f%%", next_bonus), 21, GREEN);
    set_text(at<Label>(page, "DharmaCapCurrent"), NumberFormatter::compact(cur_cap), 21, INK);
    set_text(at<Label>(page, "DharmaCapNext"), NumberFormatter::compact(stage.next_cap), 21, GREEN);
    set_text(at<Label>(page, "DharmaLevelCurrent"), status, 22, INK);
    set_text(at<Label>(page, "DharmaLevelNext"), next_name, 22, GREEN);
    if (auto* req = at<RichTextLabel>(page, "DharmaRequirementLabel")) {
        req->add_theme_font_size_override("normal_font_size", 21);
        req->add_theme_color_override("default_color", INK);
        req->set_text(dharma_requirement_text(level, deceased, complete));
    }
    // Placed before the returns below, so the rows are laid out for a read-only dialog and for a
    // layout without the button as well.
    layout_dharma_rows(maxed);
    auto* button = at<BaseButton>(page, "DharmaCondenseButton");
    if (!button) return;
    // Read-only hides the button and disables it, then skips its art and caption.
    // try_condense_dharma checks readonly_ for itself, so calling it directly is refused as well.
    button->set_visible(!readonly_);
    if (readonly_) {
        button->set_disabled(true);
        return;
    }
    const bool enabled = dharma_can_condense(level, deceased, complete);
    button->set_disabled(!enabled);
    button->self_modulate = Color(1, 1, 1);
    // A deceased person's button turns fully grey.
    set_subtree_saturation(button, deceased ? 0.0f : 1.0f);
    if (auto* tb = dynamic_cast<TextureButton*>(button)) {
        // Normal, hover and pressed share one picture, chosen by whether condensing is possible
        // now; the disabled picture stays the grey one.
        tb->texture_normal = tb->texture_hover = tb->texture_pressed =
            texture(enabled ? "character_detail_dharma_button_active"
                            : "character_detail_dharma_button_disabled");
        tb->texture_disabled = texture("character_detail_dharma_button_disabled");
        tb->ignore_texture_size = true;
        tb->focus_mode = FocusMode::None;
        // A fallback panel from an earlier draw goes first. It may carry the colour of the other
        // state, or the art may be there by now, in which case no panel is wanted. The panel is
        // made again below only when the texture is missing.
        if (Node* old = tb->get_node("ArtFallback")) {
            ui::detach_and_free_deferred(old);
        }
        if (!tb->texture_normal)
            paper_back(tb, false, enabled ? "#b8452a" : "#8f8678", "#f1d89a", 14);
    }
    Label* caption = label(button, "Label", Rect2({0, 0}, button->get_size()), 25);
    // Deceased outranks maxed: a dead person at level 4 reads 已圆寂, not 已为圆满.
    const std::string word = deceased ? "已圆寂" : (maxed ? "已为圆满" : "凝聚法相");
    if (enabled)
        set_text(caption, word, 25, INK, LIGHT, 1);
    else
        set_text(caption, word, 25, Color::from_html("#f2f2f2"), Color::from_html("#202020"), 2);
}

bool CharacterDetailDialog::try_condense_dharma() {
    // An empty person means that setup has bound nobody yet, so there is nothing to condense.
    if (readonly_ || person_.empty()) return false;
    people::PeopleHost* ph = host_ ? &host_->host().people_host : nullptr;
    std::array<int64_t, 6> values{};
    for (int i = 0; i < 6; ++i)
        values[i] = people::base_attribute_value(person_, DHARMA_STAT_KEYS[i], ph);
    const Dict s = state();
    // Condensing is given the game's date, with year 0, month 1 and day 1 standing in for parts
    // the state lacks. When it refuses, the method returns before any redraw.
    if (!condense_dharma(person_, values, s.get_int("year", 0), s.get_int("month", 1),
                         s.get_int("day", 1)))
        return false;
    // Redrawn after the change, so the level, the caps and the button come from the person as they
    // now stand; the button may need a new state for the next stage.
    update_dharma_page();
    // The role card on the map shows the new background and badge.
    if (host_) host_->refresh_role_card(person_);
    return true;
}

// ---------------------------------------------------------------- the equipment page

void CharacterDetailDialog::update_equipment_page() {
    // Done before the page lookup, so the names are refreshed even when the layout has no
    // equipment page, and before the slots below read their items.
    people::refresh_person_equipment_names(person_);
    Control* page = at<Control>(this, "CharacterDetailContent/BlankPage");
    if (!page) return;
    // Places the layout gave the pieces win over the defaults; rebuilt pieces keep them.
    auto place_of = [&](const std::string& name, Rect2 fallback) {
        // remembered() gives the rectangle noted the first time the node was seen, not where it
        // may have been shifted since. The lookups through this helper must all come before the
        // children are removed, or every piece would fall back to its default.
        auto* c = at<Control>(page, name);
        return c ? remembered(c) : fallback;
    };
    const Rect2 back_rect = place_of("EquipmentBackground", Rect2(54.5f, 6, 508, 701));
    const Rect2 figure_rect = place_of("EquipmentFigure", Rect2(153.5f, 74, 310, 570));
    const Rect2 stats_rect = place_of("EquipmentStatFrame", EQUIPMENT_STAT_FRAME_RECT);
    std::map<std::string, Rect2> slot_rects;
    for (const EquipmentSlotPlace& p : EQUIPMENT_SLOT_PLACES)
        slot_rects[p.kind] =
            place_of(std::string("EquipmentSlot_") + p.kind, Rect2(p.place, EQUIPMENT_SLOT_SIZE));
    // Pieces that reach past the page's edge still draw.
    page->clip_contents = false;
    std::vector<Node*> old;
    // Collected into a list first, because detaching a child changes the very container being
    // walked. Detaching also frees the names: the ensure calls below would otherwise find the old
    // nodes and keep their content, and press handlers would pile up on the old buttons.
    for (const auto& child : page->children()) old.push_back(child.get());
    for (Node* n : old) ui::detach_and_free_deferred(n);

    auto image = [&](Control* parent, const std::string& name, TextureRef t, Rect2 r, int z,
                     StretchMode mode = StretchMode::Scale) {
        // For a new node r is its rectangle; a node already there would keep its own. The capture
        // at the end records that rectangle, which is how place_of gets the same place back on the
        // next rebuild.
        auto* img = ensure<TextureRect>(parent, name, r, z);
        img->ignore_texture_size = true;
        img->stretch_mode = mode;
        img->mouse_filter = MouseFilter::Ignore;
        img->set_texture(std::move(t));
        capture(img);
        return img;
    };
    image(page, "EquipmentBackground", texture("equipment_background"), back_rect, 0);
    // Any value other than 女, including a missing gender, draws the male figure.
    const bool woman = person_.get_string("gender", "男") == "女";
    image(page, "EquipmentFigure",
          texture(woman ? "equipment_character_female" : "equipment_character_male"), figure_rect,
          1, StretchMode::KeepAspectCentered);

    const int realm = static_cast<int>(person_.get_int("jianghu_level_index", 0));
    for (const people::EquipmentSlotDef& def : people::equipment_slot_defs()) {
        const EquipmentSlotPlace* where = equipment_slot_place(def.kind);
        // A kind with no place on this page is skipped rather than drawn at a made-up spot.
        if (!where) continue;
        auto* slot = ensure<Control>(page, std::string("EquipmentSlot_") + def.kind,
                                     slot_rects[def.kind], 4);
        slot->mouse_filter = MouseFilter::Pass;
        capture(slot);
        // The realm index is compared with the slot's unlock realm, and equal is enough: a slot
        // unlocking at 3 is closed at 2 and open at 3. A closed slot takes an empty item without
        // looking at what the person holds, so it draws no icon and a press gives the tip.
        const bool open = realm >= def.unlock_realm;
        const Dict item =
            open ? people::character_equipment_item_for_kind(person_, def.kind) : Dict();
        // Centres the frame across the slot: a slot 20 wider than the frame puts it 10 in. A slot
        // narrower than the frame starts it at 0 instead of a negative offset.
        const float fx = std::max(0.0f, (slot->get_size().x - EQUIPMENT_FRAME_SIZE) / 2);
        const Rect2 frame_rect(fx, 0, EQUIPMENT_FRAME_SIZE, EQUIPMENT_FRAME_SIZE);
        auto* frame =
            image(slot, "Frame",
                  ui::ItemFrameAtlas::texture_for_tier(character_detail_equipment_major_tier(item)),
                  frame_rect, 0);
        if (!open) {
            // Locked: a greyed frame under a lock.
            frame->self_modulate = Color(0.55f, 0.55f, 0.55f, 1);
            image(slot, "Lock", ui::ui_texture("lock"), Rect2(fx + 30, 30, 44, 44), 1,
                  StretchMode::KeepAspectCentered);
        }
        if (!item.empty()) {
            const std::string icon = ui::role_equipment_icon_path_for_item(item, def.kind);
            if (!icon.empty())
                image(slot, "Icon", ui::load_ui_image(icon), frame_rect, 1,
                      StretchMode::KeepAspectCentered);
        }
        // Covers only the frame, not the title under it. Its z of 2 puts it over the frame at 0
        // and over the lock or icon at 1.
        auto* hit = ensure<Button>(slot, "Hit", frame_rect, 2);
        hit->flat = true;
        hit->focus_mode = FocusMode::None;
        hit->cursor_shape = CursorShape::PointingHand;
        const std::string kind = def.kind;
        const std::string tip = equipment_empty_slot_tip(open, def.unlock_realm);
        Control* slot_ptr = slot;
        // The captures are by value because the loop's locals are gone when a press comes. The raw
        // slot pointer holds because the button is the slot's own child and is removed along with
        // it. The button is new on each rebuild, so it gets one handler.
        hit->pressed.connect([this, kind, item, tip, slot_ptr] {
            if (item.empty()) {
                // Pressing an empty or locked slot also closes a tooltip left open by another
                // slot; the tip itself needs a host.
                hide_equipment_tooltip();
                if (host_) host_->show_small_tip(tip, "#3b2a14");
                return;
            }
            toggle_equipment_tooltip(slot_ptr, kind, item);
        });
        image(slot, "TypeDecoration", load_ui_image_or_null(EQUIPMENT_TYPE_DECORATION),
              Rect2(fx - 3.5f, 119, 111, 20), 1);
        auto* title = label(slot, "TypeTitle", Rect2(fx, 114, EQUIPMENT_FRAME_SIZE, 22), 20);
        set_text(title, where->title, 22, INK, LIGHT, 2);
        title->set_z_index(2);
    }

    // The twelve combat values.
    auto* stats = image(page, "EquipmentStatFrame", texture("equipment_stat_frame"), stats_rect, 5,
                        StretchMode::KeepAspectCentered);
    people::PeopleHost* ph = host_ ? &host_->host().people_host : nullptr;
    const Dict values = people::character_display_combat_stats(person_, ph).to_dict();
    TextureRef sheet = ui::load_ui_image(EQUIPMENT_STAT_ICON_SHEET);
    for (const EquipmentStatPlace& stat : EQUIPMENT_STAT_PLACES) {
        const std::string key = stat.key;
        // Without the icon sheet the captions and values are still drawn, just with no pictures
        // beside them.
        if (sheet) {
            auto* icon = image(stats, "Icon_" + key,
                               ui::sheet_cell_texture(
                                   EQUIPMENT_STAT_ICON_SHEET,
                                   ui::IconRegion{static_cast<int>(stat.icon_corner.x),
                                                  static_cast<int>(stat.icon_corner.y), 49, 49}),
                               Rect2(stat.place + Vector2(-54, -22), {48, 48}), 1,
                               StretchMode::KeepAspectCentered);
            (void)icon;
        }
        // Everything is placed from the value's corner. For a value at (100, 60) the icon starts
        // at (46, 38), and the caption at (100, 34) is 26 high, so it ends exactly where the value
        // begins.
        auto* name =
            label(stats, "Name_" + key, Rect2(stat.place + Vector2(0, -26), {stat.size.x, 26}), 21,
                  HAlign::Left);
        set_text(name, stat.caption, 21, INK, LIGHT, 2);
        // label() turns clipping on; a long caption may run past its box here instead of being
        // cut.
        name->clip_text = false;
        auto* value = label(stats, "Value_" + key, Rect2(stat.place, stat.size), 21, HAlign::Left);
        // A stat missing from the values reads as 0. The size given equals set_numeric's readable
        // floor of 21, so shrinking has no lasting effect: a figure fitted down to 18 is put back
        // to 21 with clipping off and runs past its box.
        set_numeric(value, character_detail_equipment_value_text(key, values.get_float(key, 0)), 21,
                    INK);
    }
    adapt_frame();
}

void CharacterDetailDialog::hide_equipment_tooltip() {
    // Does nothing when no tooltip is open. The node is detached at once, so a lookup made right
    // afterwards no longer finds it.
    if (Node* tip =
            get_node(std::string("CharacterDetailContent/BlankPage/") + EQUIPMENT_TOOLTIP_NAME))
        ui::detach_and_free_deferred(tip);
}

void CharacterDetailDialog::toggle_equipment_tooltip(Control* slot, const std::string& kind,
                                                     const Dict& item) {
    Control* page = at<Control>(this, "CharacterDetailContent/BlankPage");
    if (!page) return;
    if (auto* open = at<Control>(page, EQUIPMENT_TOOLTIP_NAME)) {
        // Read before hiding, because the kind is stored on the node about to be removed. A second
        // press on the same slot closes the tooltip. A press on another slot has to remove the old
        // one first, since ensure would reuse it with its old rectangle and lines.
        const bool same = open->get_meta("equipment_kind").as_string() == kind;
        hide_equipment_tooltip();
        if (same) return;
    }
    show_equipment_tooltip(page, slot, kind, item);
}

void CharacterDetailDialog::show_equipment_tooltip(Control* page, Control* slot,
                                                   const std::string& kind, const Dict& item) {
    if (!page || !slot) return;
    // The slot is a direct child of the page, so its position is already in the page's
    // coordinates, which is what the anchor has to be.
    show_equipment_tooltip_beside(host_, person_, page, slot->get_position(), true, kind, item);
}

Control* show_equipment_tooltip_beside(shell::GameHost* host, const Dict& person, Control* page,
                                       Vector2 anchor, bool beside_slot, const std::string& kind,
                                       const Dict& item) {
    if (!page) return nullptr;
    const people::EquipmentSlotDef def = people::equipment_slot_def(kind);
    const EquipmentSlotPlace* where = equipment_slot_place(kind);
    std::string name = item.get_string("name");
    // An unnamed item takes its slot's title, and a kind without a place takes the general word.
    if (name.empty()) name = where ? where->title : "装备";
    // The shown person's refinement of this kind; a bare tooltip (no person) shows none.
    facilities::FacilityService* refinery =
        host ? host->host().features.service<facilities::FacilityService>() : nullptr;
    // Stars above 0 imply that the refinery exists, and the refinement line at the end relies on
    // that when it uses the pointer without a test.
    const int stars = refinery && !person.empty() ? refinery->refinement_stars(person, kind) : 0;
    const float stars_w = equipment_tooltip_stars_width(stars);
    // The name shrinks (down to 14) before the tooltip widens past its limit.
    const float max_w = std::min(EQUIPMENT_TOOLTIP_MAX_WIDTH, page->get_size().x - 8);
    // The 160 covers the icon column and the padding around the text. With max_w at 400 and stars
    // taking 40, the name must fit in 200, and the size drops from 24 one step at a time until it
    // does. At 14 it stops, fitting or not, and the width is then held at max_w.
    int size = 24;
    while (size > 14 && ui::text_width_for_font(name, size) + stars_w > max_w - 160) --size;
    const float name_w = ui::text_width_for_font(name, size);
    const float w = std::clamp(160 + name_w + stars_w, EQUIPMENT_TOOLTIP_MIN_WIDTH, max_w);
    const float h = stars > 0 ? EQUIPMENT_TOOLTIP_REFINED_HEIGHT : EQUIPMENT_TOOLTIP_HEIGHT;
    // Beside a slot: to its right on the left half, to its left on the right half; at a
    // point: just below and right of it, kept inside the page either way.
    float x = anchor.x + 12, y = anchor.y + 12;
    if (beside_slot) {
        // Either way the tooltip overlaps the slot by 8. With a page 617 wide, a tooltip 300 wide
        // and a slot at x 400, the slot is past the middle at 308.5, so x becomes 108 and the
        // right edge lands at 408.
        x = anchor.x < page->get_size().x / 2 ? anchor.x + EQUIPMENT_FRAME_SIZE - 8
                                              : anchor.x - w + 8;
        y = anchor.y - 14;
    }
    // On a page 617 wide a tooltip of 300 can start no further right than 313. The inner max keeps
    // the bounds in order, as std::clamp requires, when the tooltip is larger than the page; it
    // then starts at 4.
    x = std::clamp(x, 4.0f, std::max(4.0f, page->get_size().x - w - 4));
    y = std::clamp(y, 4.0f, std::max(4.0f, page->get_size().y - h - 4));
    // A z of 30 lifts it over the slots at 4 and the stat frame at 5.
    auto* tip = ensure<Panel>(page, EQUIPMENT_TOOLTIP_NAME, Rect2(x, y, w, h), 30);
    tip->mouse_filter = MouseFilter::Stop;
    // toggle_equipment_tooltip compares this to tell a second press on the same slot from a press
    // on another.
    tip->set_meta("equipment_kind", kind);
    tip->add_theme_stylebox_override("panel",
                                     ui::make_style(Color(0.025f, 0.025f, 0.022f, 0.8f),
                                                    Color(0.82f, 0.76f, 0.59f, 0.44f), 1, 18));
    const int major = character_detail_equipment_major_tier(item);
    // A missing minor stage counts as 1 and one out of range is pulled into 1 to 10, before it
    // feeds the main and secondary values.
    const int minor = static_cast<int>(std::clamp<int64_t>(item.get_int("minor_stage", 1), 1, 10));
    auto* frame = ensure<TextureRect>(tip, "Frame", Rect2(18, 25, 104, 104), 1);
    frame->ignore_texture_size = true;
    frame->mouse_filter = MouseFilter::Ignore;
    frame->set_texture(ui::ItemFrameAtlas::texture_for_tier(major));
    const std::string icon = ui::role_equipment_icon_path_for_item(item, kind);
    if (!icon.empty()) {
        auto* art = ensure<TextureRect>(tip, "Icon", Rect2(18, 25, 104, 104), 2);
        art->ignore_texture_size = true;
        art->stretch_mode = StretchMode::KeepAspectCentered;
        art->mouse_filter = MouseFilter::Ignore;
        art->set_texture(ui::load_ui_image(icon));
    }
    // The text column starts right of the icon, which spans 18 to 122, and leaves 16 at the right
    // edge: a tooltip 320 wide gives lines of 166.
    const float tx = 138, tw = w - 138 - 16;
    auto* title = label(tip, "EquipmentName", Rect2(tx, 18, name_w + 4, 38), size, HAlign::Left,
                        Color(1, 1, 1), Color(0, 0, 0, 0), 0);
    title->set_text(name);
    ui::character_detail_apply_text_gradient(
        title, ui::character_detail_equipment_gradient_colors(major - 1));
    // The item's own main stat comes first, then the slot's, then artifact_damage. The value shown
    // is computed from that key and the two tiers, not read from the item.
    std::string main_key = item.get_string("main_combat_stat");
    if (main_key.empty()) main_key = def.main_stat;
    if (main_key.empty()) main_key = "artifact_damage";
    const double main_value = people::equipment_main_value(main_key, major, minor);
    set_text(label(tip, "MainStat", Rect2(tx, 61, tw, 30), 21, HAlign::Left),
             people::combat_stat_label(main_key) + " +" +
                 people::combat_value_text(main_key, main_value),
             21, Color::from_html("#fff7e3"), LIGHT, 0);
    const std::string sub_key = people::resolved_equipment_substat_key(
        kind, people::personal_item_family(item), item.get_string("substat_key"));
    // A kind and item that resolve to no secondary stat get no second line.
    if (!sub_key.empty()) {
        const int sub_tier =
            static_cast<int>(std::clamp<int64_t>(item.get_int("substat_tier", 1), 1, 6));
        // Three sources in order, each tried only when the one before gives nothing above 0: the
        // item's own secondary value, its stored bonuses, then the value computed from the tiers.
        double sub = item.get_float("substat_value", 0);
        if (sub <= 0) {
            // Stored bonuses stand for an item without its own secondary value; a main entry
            // they lack reads as the main value.
            Dict bonuses = item.get_dict("combat_bonuses").duplicate(true);
            // This writes into the deep copy, so the item keeps its bonuses as stored. It matters
            // when the secondary stat is the same as the main one: with a main value of 120 and no
            // stored entry, the line reads 120 rather than falling through to the computed value.
            if (bonuses.get_float(main_key, 0) <= 0) bonuses.set(main_key, main_value);
            sub = bonuses.get_float(sub_key, 0);
        }
        if (sub <= 0)
            sub = people::equipment_substat_value(sub_key, sub_tier, false, major, minor, main_key);
        auto* line = label(tip, "SubStat", Rect2(tx, 98, tw, 30), 21, HAlign::Left, Color(1, 1, 1),
                           Color(0, 0, 0, 0), 0);
        line->set_text(people::combat_stat_label(sub_key) + " +" +
                       people::combat_value_text(sub_key, sub));
        // The tier's colours, each lightened just enough to read on the tip's dark.
        std::array<Color, 5> colours = ui::character_detail_equipment_gradient_colors(sub_tier);
        for (Color& c : colours) c = ui::tip_text_color(c);
        ui::character_detail_apply_text_gradient(line, colours);
    }
    if (stars <= 0) return tip;
    // The stars start where the name's measured text ends; their width was set aside when the
    // tooltip was sized.
    if (Control* row = ui::RefinementStarAtlas::add_to(tip, stars, {tx + name_w, 23},
                                                       EQUIPMENT_TOOLTIP_STAR_SIZE)) {
        row->set_name("RefinementName");
        row->set_z_index(2);
    }
    // This third line sits at y 135, which is why a refined item uses the other height constant.
    auto* refined = label(tip, "RefinementStat", Rect2(tx, 135, tw, 30), 21, HAlign::Left,
                          Color(1, 1, 1), Color(0, 0, 0, 0), 0);
    // The strings behind the c_str() calls live until the whole statement ends, which covers the
    // formatting. fmt writes into 256 bytes, so a longer line would be cut.
    refined->set_text(
        fmt("[淬灵%d星]%s +%s", stars, people::combat_stat_label(main_key).c_str(),
            people::combat_value_text(main_key, refinery->refinement_value(kind, stars)).c_str()));
    ui::character_detail_apply_text_gradient(
        refined, ui::character_detail_equipment_gradient_colors(refinement_star_band(stars)));
    return tip;
}

// ---------------------------------------------------------------- the experience page

auto_xunyuan::AutoXunyuanJournalService* CharacterDetailDialog::journal_service() const {
    // Null both without a host and without the service, so callers test it: the entries are then
    // built with no describer, and long texts are cut plainly.
    return host_ ? host_->host().features.service<auto_xunyuan::AutoXunyuanJournalService>()
                 : nullptr;
}

void CharacterDetailDialog::update_experience_page() {
    Control* rows = at<Control>(this,
                                "CharacterDetailContent/ExperiencePage/ExperienceScroll/"
                                "ExperienceRows");
    if (!rows) return;
    // The list's visible height must be settled first, since the scroll limit and the band of
    // visible rows are both worked out from it.
    prepare_experience_scroll();
    const Dict s = state();
    // The death entry is rewritten from the death fields each time, so it always tells the
    // death as recorded.
    if (people::is_person_deceased(person_)) sect::ensure_deceased_experience(person_);
    // Stays empty when there is no journal.
    AutoEncounterDescriber describe;
    if (auto* journal = journal_service())
        describe = [journal](const Dict& event, const std::string& actor) {
            return journal->personal_description(event, actor);
        };
    experience_list_ = character_experiences(
        person_, ExperienceDate{s.get_int("year", 0), s.get_int("month", 1), s.get_int("day", 1)},
        describe);
    // An index may now stand for another entry, so every row is due for refilling. The row nodes
    // themselves are kept and filled again as they are shown.
    experience_filled_.clear();
    // Bare placeholders stand in for rows never scrolled to.
    for (const auto& child : rows->children()) child->as_control()->hide();
    rows->set_custom_minimum_size(
        {606, experience_rows_height(static_cast<int>(experience_list_.size()))});
    // Applies the old offset again, so a redraw keeps the reader's place, while a list that got
    // shorter pulls it back to the new limit. This call also draws the visible rows.
    set_experience_scroll(experience_scroll_);
}

// The list ends 58 above the frame's lower edge, wherever the frame ends.
void CharacterDetailDialog::prepare_experience_scroll() {
    Control* scroll = at<Control>(this, "CharacterDetailContent/ExperiencePage/ExperienceScroll");
    if (!scroll) return;
    // Starts from the remembered rectangle and changes only its height, so repeated calls give the
    // same result.
    Rect2 r = remembered(scroll);
    if (auto* bottom = at<Control>(this, "PopupBottom")) {
        // Adds up the positions of the parents to get the list's top in the dialog's coordinates,
        // where the bottom piece is measured. With that piece at 1100 and 60 high, a gap of 58 and
        // a top at 240, the list becomes 862 high. It is held to at least 1.
        float above = r.position.y;
        for (Control* c = parent_of(scroll); c && c != this; c = parent_of(c))
            above += c->get_position().y;
        r.size.y = std::max(
            1.0f, bottom->get_position().y + bottom->get_size().y - EXPERIENCE_BOTTOM_GAP - above);
    }
    scroll->set_rect(r);
    scroll->clip_contents = true;
    scroll->mouse_filter = MouseFilter::Stop;
}

void CharacterDetailDialog::set_experience_scroll(float offset) {
    Control* rows = at<Control>(this,
                                "CharacterDetailContent/ExperiencePage/ExperienceScroll/"
                                "ExperienceRows");
    if (!rows) return;
    const float h = parent_of(rows)->get_size().y;
    experience_scroll_ = std::clamp(
        offset, 0.0f, experience_max_scroll(static_cast<int>(experience_list_.size()), h));
    // Scrolling moves the whole row holder upwards inside the clipped area: an offset of 300 puts
    // it at y -300.
    rows->set_position({rows->get_position().x, -experience_scroll_});
    refresh_visible_experience_rows();
}

void CharacterDetailDialog::refresh_visible_experience_rows() {
    Control* rows = at<Control>(this,
                                "CharacterDetailContent/ExperiencePage/ExperienceScroll/"
                                "ExperienceRows");
    if (!rows) return;
    // Hiding everything first means that rows which just left the view need no tracking.
    for (const auto& child : rows->children()) child->as_control()->hide();
    const int n = static_cast<int>(experience_list_.size());
    // The notice hangs on the scroll area, not on the row holder, so it neither moves with the
    // offset nor gets hidden with the rows.
    auto* empty = label(parent_of(rows), "ExperienceEmpty",
                        Rect2(0, 40, parent_of(rows)->get_size().x, 60), 24);
    empty->set_visible(n == 0);
    empty->set_text(shell::authored_text("character.experience.empty"));
    if (n == 0) return;
    const float h = parent_of(rows)->get_size().y;
    const VisibleRows band = experience_visible_rows(n, experience_scroll_, h);
    for (int i = band.first; i <= band.last; ++i) {
        Control* row = experience_row(rows, i);
        row->set_position({0, experience_row_y(i)});
        row->show();
        // insert reports true only the first time an index is seen since the last update, so
        // scrolling back to a row shows it without measuring and shortening its text again.
        if (experience_filled_.insert(i).second)
            fill_experience_row(row, experience_list_.get_dict(i));
    }
}

// The real row of an index, made when it first comes into view.
Control* CharacterDetailDialog::experience_row(Control* rows, int index) {
    // The name carries the index, so a row made earlier is found again and only a new one is
    // built.
    const std::string name = "ExperienceItem" + std::to_string(index);
    if (auto* row = at<Control>(rows, name)) return row;
    auto* row = ensure<Control>(rows, name, Rect2(0, 0, 606, EXPERIENCE_ROW_HEIGHT));
    row->mouse_filter = MouseFilter::Ignore;
    auto image = [&](const char* child, const char* key, Rect2 r) {
        auto* t = ensure<TextureRect>(row, child, r);
        t->set_texture(texture(key));
        t->ignore_texture_size = true;
        t->mouse_filter = MouseFilter::Ignore;
        return t;
    };
    paper_back(image("Frame", "character_detail_experience_row", Rect2(0, 0, 606, 207)),
               texture("character_detail_experience_row") != nullptr, "#f0e0b8", "#8a6a3a", 14);
    auto* badge = image("CategoryFrame", "character_detail_experience_category_frame",
                        Rect2(38, 39, 101, 102));
    paper_back(badge, badge->texture != nullptr, "#7a4a24", "#f1d89a", 12);
    image("DateFrame", "character_detail_horizontal_frame", Rect2(174, 22, 296, 41));
    label(row, "CategoryLabel", Rect2(43, 52, 92, 76), 34, HAlign::Center,
          Color::from_html("#16110d"), LIGHT, 1);
    label(row, "DateLabel", Rect2(198, 24, 254, 36), 24, HAlign::Left);
    auto* desc = ensure<RichTextLabel>(row, "DescLabel", Rect2(196, 70, 262, 112));
    desc->mouse_filter = MouseFilter::Ignore;
    desc->add_theme_font_size_override("normal_font_size", 21);
    desc->add_theme_color_override("default_color", INK);
    // Counts rows made, not rows shown; a reused row returns earlier.
    ++experience_rows_built_;
    return row;
}

void CharacterDetailDialog::fill_experience_row(Control* row, const Dict& entry) {
    const Dict s = state();
    const ExperienceDate today{s.get_int("year", 0), s.get_int("month", 1), s.get_int("day", 1)};
    const std::string who = person_.get_string("name");
    set_text(at<Label>(row, "CategoryLabel"), experience_category_text(entry), 34,
             Color::from_html("#16110d"));
    set_text(at<Label>(row, "DateLabel"), experience_date_text(entry, today), 24, INK);
    auto* desc = at<RichTextLabel>(row, "DescLabel");
    if (!desc) return;
    const std::string text = character_detail_named_experience_text(entry, who);
    const std::string entry_name = entry.get_string("name");
    // One character is laid out to measure the height of a single line in this label's font; the
    // floor of 1 keeps the division below from meeting zero.
    desc->set_text("字");
    const float line = std::max(1.0f, desc->get_content_height());
    auto lines = [&] {
        // The 0.05 absorbs small excess height: with lines of 28, a height of 113 gives 4.04, less
        // 0.05 is 3.99, and counts as 4 lines instead of 5. A true fifth line at 140 still counts
        // as 5.
        return static_cast<int>(std::ceil(desc->get_content_height() / line - 0.05f));
    };
    desc->set_text(character_detail_highlight_experience_text(text, who, entry_name));
    // At most four lines: shortened a character at a time until it fits (the journal's
    // shortening keeps an account's heading, choice and outcome as long as it can).
    auto* journal = journal_service();
    // The line count is tested before each cut, so a text that fits stays whole. A text of 200
    // characters drops straight to 46, while one of 30 starts at 29. The budget ends at 1, so the
    // loop does not ask for an empty text.
    for (int budget = std::min(46, static_cast<int>(utf8_length(text)) - 1);
         lines() > EXPERIENCE_DESC_MAX_LINES && budget > 0; --budget) {
        // Each try cuts the full plain text again, not the last result, and highlighting is
        // applied afterwards, so the budget counts only characters of the account. Both the length
        // and the cut go by UTF-8 characters, which keeps a Chinese character from being split.
        const std::string shorter = journal ? journal->compact_personal_text(text, budget)
                                            : utf8_substr(text, 0, static_cast<size_t>(budget));
        desc->set_text(character_detail_highlight_experience_text(shorter, who, entry_name));
    }
}

}  // namespace veltmar::character
