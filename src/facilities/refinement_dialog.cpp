/*
 * Shows one person's equipment, lets the player pick a slot and attempt its next star, and plays
 * the outcome. Every change goes through render, which rebuilds the content from the live state
 * and stores a fingerprint; clock redraws when that fingerprint no longer matches. An attempt runs
 * as a coroutine: the transaction changes the record first, then visual_star_ holds the picture at
 * the old star count while the animation plays, and a last render shows the real one. busy_ is set
 * for that whole stretch and blocks redraws, picks and further attempts, because the animations
 * hold pointers into the drawn content.
 */
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "breakthrough/breakthrough_module.h"
#include "facilities/facility_module.h"
#include "facilities/facility_screen_rules.h"
#include "facilities/facility_text.h"
#include "facilities/sect_facility_catalog.h"
#include "facilities/sect_facility_dialog.h"
#include "facilities/sect_facility_rules.h"
#include "people/equipment_name_catalog.h"
#include "sect/roster_rules.h"
#include "shell/game_host.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/item_icon_atlas.h"
#include "ui/item_icon_catalog.h"
#include "ui/level_color_rules.h"
#include "ui/node_util.h"
#include "ui/role_card_scene.h"
#include "ui/text_styling.h"
#include "ui/ui_effects.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::facilities {

std::string material_name(const std::string& category, int tier);

namespace {

constexpr const char* REFINEMENT_PAVILION_ART = "美术素材/UI控件/淬灵阁/";
// Where a won star begins its flight: inside the start button's rectangle, which spans x 250 to
// 500 and y 990 to 1090.
constexpr Vector2 START_POINT{360, 1050};
// Both the drawn size of a star and the distance between neighbours in the row, so the landing
// place in play_star_result depends on it.
constexpr float STAR_SIZE = 30.0f;

// A stretched picture of the pavilion folder, or a paper panel when it is missing.
Control* asset(Control* parent, const char* file, Rect2 rect, const char* fill = "#efe2c2") {
    TextureRect* t = picture(parent, std::string(REFINEMENT_PAVILION_ART) + file, rect);
    t->stretch_mode = StretchMode::Scale;
    // The panel is a child of the picture, so its rectangle starts at 0, 0 and not at the
    // picture's own position.
    if (!t->texture) paper_panel(t, Rect2({0, 0}, rect.size), fill, "#6b5434", 2);
    return t;
}

Label* left_label(Control* parent, const std::string& text, Rect2 rect, int size,
                  const char* colour = "#292318") {
    Label* l = label_at(parent, text, rect, size, colour);
    l->horizontal_alignment = HAlign::Left;
    l->set_wrap(WrapMode::None);
    return l;
}

// The item's own picture, null when it has none.
TextureRef equipment_texture(const Dict& item, const std::string& kind) {
    const std::string path = ui::role_equipment_icon_path_for_item(item, kind);
    return path.empty() ? TextureRef() : ui::load_ui_image(path);
}

// The slot's word standing in for the item's picture: light ink with a dark edge, legible on
// the pale frames of the low grades and the dark ones of the high.
void frame_word(Label* label, int size) {
    ui::style_scene_label(label, size, Color::from_html("#fff2ca"), Color::from_html("#3b2a14"), 4);
}

// The pavilion's arrow between now and the next star; a drawn arrow when the art is missing.
void arrow(Control* parent, Rect2 rect) {
    TextureRect* t = picture(parent, std::string(REFINEMENT_PAVILION_ART) + "箭头.png", rect);
    if (!t->texture) label_at(parent, "→", rect, 21);
}

// Gradients count from 0, so a tier that counts from 1 is passed in less one. The clamp keeps an
// odd value within the eight gradients.
void quality_text(Label* label, int tier) {
    ui::character_detail_apply_text_gradient(
        label, ui::character_detail_equipment_gradient_colors(std::clamp(tier, 0, 7)));
}

// Puts a space on each side of every middle dot, so 青锋·剑 becomes 青锋 · 剑. The dot takes several
// bytes in UTF-8 and is matched and skipped whole; all other text is copied byte by byte, which
// keeps its characters intact.
std::string widened(std::string name) {
    std::string out;
    const std::string dot = "·";
    for (size_t i = 0; i < name.size();) {
        if (name.compare(i, dot.size(), dot) == 0) {
            out += " · ";
            i += dot.size();
        } else {
            out += name[i++];
        }
    }
    return out;
}

}  // namespace

RefinementDialog::RefinementDialog(shell::GameHost& game) : CaveWorldDialog(game) {}

// The new dialog is handed over to mount through the unique_ptr; the caller gets a plain pointer
// and does not own it.
RefinementDialog* RefinementDialog::launch(shell::GameHost& game) {
    return static_cast<RefinementDialog*>(mount(game, std::make_unique<RefinementDialog>(game)));
}

void RefinementDialog::build() {
    build_picture_frame("淬灵阁", 120, 1210);
    render();
}

// Looks the person up by id on each call instead of keeping a record, so a roster change is seen
// at the next use. With no id chosen the result is an empty Dict, which the drawing and the
// validation both accept.
Dict RefinementDialog::chosen_person() const {
    if (person_id.empty()) return Dict();
    return find_person(sect::get_roster(game().host().roster), person_id);
}

std::string RefinementDialog::validation_reason() const {
    return refinement_validation_reason(game().host().roster.state, chosen_person(),
                                        equipment_kind);
}

void RefinementDialog::clock() {
    // A redraw during an attempt would remove the star row and the start button that the running
    // animation still uses. A dialog about to close is left alone too.
    if (busy_ || ui::meta_flag(this, "popup_close_pending")) return;
    if (refinement_fingerprint(game().host().roster.state, chosen_person()) != refresh_hash)
        render();
}

// Needs smith within 1..8, which render makes sure of, since smith - 1 indexes the smith tables.
void RefinementDialog::render_smith(Control* content, int smith) {
    // The smith's box.
    TextureRect* head =
        picture(content, "美术素材/UI控件/丹鼎阁/器物展示框.png", Rect2(80, 200, 590, 130));
    head->stretch_mode = StretchMode::Scale;
    if (!head->texture) paper_panel(content, Rect2(80, 200, 590, 130), "#e9dcb8", "#6b5434", 2);
    TextureRect* smith_frame = picture(content, "", Rect2(96, 215, 100, 100));
    smith_frame->stretch_mode = StretchMode::Scale;
    smith_frame->set_texture(ui::ItemFrameAtlas::texture_for_tier(smith));
    item_icon_at(game(), smith_frame, fmt("refining_furnace_%02d", smith), Rect2(8, 8, 84, 84));
    left_label(content, SMITHS[smith - 1], Rect2(210, 220, 240, 40), 27);
    // The cap shown is the smith's alone, 15 stars for smith 3. A person of lower realm is stopped
    // earlier by refinement_validation_reason.
    Label* bonus =
        left_label(content, fmt("成功率+%d%%\n淬灵上限：%d星", SMITH_SUCCESS[smith - 1], 5 * smith),
                   Rect2(210, 262, 260, 56), 20, "#086b50");
    // left_label turns wrapping off; this text has two lines, so it is turned on again.
    bonus->set_wrap(WrapMode::Word);
}

// Draws the person card and the eight slots. It may also change equipment_kind, so render calls it
// before render_item and before the validation, which both read that field.
void RefinementDialog::render_person(Control* content, const Dict& person) {
    // The button callbacks hold this weak handle, so a press that arrives after the dialog is gone
    // does nothing.
    WeakRef<RefinementDialog> weak = weak_ref<RefinementDialog>();
    // The person card.
    TextureButton* card = art_button(content, "", "美术素材/UI控件/寻缘设置/角色加号.png",
                                     Rect2(80, 350, 190, 190), [weak] {
                                         if (RefinementDialog* d = weak.get()) d->choose_person();
                                     });
    card->set_name("CharacterPicker");
    card->set_disabled(busy_);
    if (!person.empty()) {
        // The preview covers the plus art whole.
        auto preview = ui::make_character_template_preview(
            game(), person, {190, 190}, person.get_string("member_post"), true, true, true, true);
        preview->set_name("CharacterTemplate");
        // The preview lies on top of the card button, so it must let the mouse through for the
        // press to reach the card.
        ui::set_control_tree_mouse_filter(preview.get(), MouseFilter::Ignore);
        card->add_child(std::move(preview));
    } else if (!card->texture_normal) {
        label_at(card, "+\n选择弟子", Rect2(0, 0, 190, 190), 26, "#6b5434");
    }

    // Slot default: the first kind that holds an item.
    if (!person.empty() && equipment(person, equipment_kind).empty())
        for (const char* kind : KINDS)
            if (!equipment(person, kind).empty()) {
                // This also moves the choice on when the chosen slot has lost its item. If no slot
                // holds one, the kind stays as it was and render_item shows its prompt.
                equipment_kind = kind;
                break;
            }

    // Two rows of slots, each with its caption under it (21 on a rim) clear of the next row
    // and of the item box below.
    constexpr float SLOT = 74, CAPTION_H = 24, ROW_PITCH = 104;
    for (int k = 0; k < 8; ++k) {
        // Four slots to a row: slot 5 is column 1 of row 1, at x 386 and y 456.
        Rect2 r(290 + (k % 4) * 96, 352 + (k / 4) * ROW_PITCH, SLOT, SLOT);
        const Dict item = person.empty() ? Dict() : equipment(person, KINDS[k]);
        // No callback is given here; one is connected below for slots that hold an item, so an
        // empty slot has nothing to trigger.
        TextureButton* slot = art_button(content, "", "", r, nullptr);
        slot->set_name(fmt("Equipment%d", k));
        slot->stretch_mode = StretchMode::Scale;
        if (item.empty()) {
            slot->texture_normal = slot->texture_disabled = ui::ItemFrameAtlas::texture_for_tier(0);
            slot->set_disabled(true);
            slot->modulate = Color(0.6f, 0.6f, 0.6f, 1);
        } else {
            // All four button states get the same frame, so the slot keeps its look when hovered,
            // pressed or disabled during an attempt.
            slot->texture_normal = slot->texture_pressed = slot->texture_hover =
                slot->texture_disabled =
                    ui::ItemFrameAtlas::texture_for_tier(item.get_int("major_tier", 1));
            if (TextureRef icon = equipment_texture(item, KINDS[k]))
                picture(slot, "", Rect2(5, 5, SLOT - 10, SLOT - 10))->set_texture(icon);
            else
                frame_word(label_at(slot, SLOT_NAMES[k], Rect2(0, 0, SLOT, SLOT), 22), 22);
            slot->set_disabled(busy_);
            // An owned copy for the callback to capture, as the slot may be pressed long after
            // this loop has ended.
            std::string kind = KINDS[k];
            slot->pressed.connect([weak, kind] {
                if (RefinementDialog* d = weak.get()) {
                    d->equipment_kind = kind;
                    d->render();
                }
            });
            if (kind == equipment_kind) {
                // The fallback fill is fully transparent, so that without the art the item stays
                // visible under the selection.
                Control* sel =
                    asset(slot, "选中框物品框.png", Rect2(-4, -4, SLOT + 8, SLOT + 8), "#00000000");
                sel->set_name("SelectedFrame");
            }
        }
        // 11 wider than the slot on both sides makes 96, the column pitch, so neighbouring
        // captions meet without overlapping. In the second row the caption ends at y 556, just
        // above the item box at 560.
        const Rect2 caption(r.position.x - 11, r.position.y + SLOT + 2, 96, CAPTION_H);
        const bool chosen = !item.empty() && equipment_kind == KINDS[k];
        // The chosen slot's name stands on its plate, in light ink.
        if (chosen) asset(content, "选中框名称框.png", caption.grow(2), "#1a5a45");
        label_at(content, SLOT_NAMES[k], caption, 16, chosen ? "#fff2ca" : "#292318")
            ->set_name(fmt("SlotCaption%d", k));
    }
}

// Draws the chosen item and the price and gain of its next star. Returns the star count it has
// drawn, from which render works out the chance on the start button.
int RefinementDialog::render_item(Control* content, const Dict& person) {
    Host& host = game().host();
    // The item box.
    asset(content, "装备展示框.png", Rect2(80, 560, 590, 250), "#3d3427");
    const Dict item = person.empty() ? Dict() : equipment(person, equipment_kind);
    const int real = person.empty() ? 0 : stars(person, equipment_kind);
    // -1 means no override. During an animation the record already holds the new count, and
    // visual_star_ keeps the old one on screen until the effect has played.
    const int shown = visual_star_ >= 0 ? visual_star_ : real;
    // The index is used for table lookups below, so an unknown kind falls back to slot 0 instead
    // of a negative index.
    const int index = std::max(0, refine_kind_index(equipment_kind));
    if (item.empty()) {
        label_at(content, "请选择角色及装备", Rect2(80, 560, 590, 250), 26, "#fff7e3");
    } else {
        const int tier = static_cast<int>(item.get_int("major_tier", 1));
        TextureRect* frame = picture(content, "", Rect2(100, 580, 100, 100));
        frame->stretch_mode = StretchMode::Scale;
        frame->set_texture(ui::ItemFrameAtlas::texture_for_tier(tier));
        if (TextureRef icon = equipment_texture(item, equipment_kind))
            picture(frame, "", Rect2(8, 8, 84, 84))->set_texture(icon);
        else
            frame_word(label_at(frame, SLOT_NAMES[index], Rect2(0, 0, 100, 100), 26), 26);
        const std::string title = widened(item.get_string("name", "装备"));
        Label* name = left_label(content, title, Rect2(214, 582, 236, 34), 23);
        name->set_ellipsis(true);
        name->tooltip_text = title;
        quality_text(name, tier - 1);
        // The stars follow the title at a gap of 6: a title 150 wide puts them at x 370. The
        // offset stops at 236, so a long or unmeasured title puts them at x 450, the fallback
        // origin in play_star_result.
        const float width = std::min(
            236.0f, name->get_minimum_size().x > 0 ? name->get_combined_minimum_size().x : 236.0f);
        Control* row = ui::RefinementStarAtlas::add_to(
            content, shown, {214 + std::min(236.0f, width + 6), 584}, STAR_SIZE);
        // Without a star row an empty control takes its place, so play_star_result can still read
        // from it where the first star has to land.
        if (!row) {
            auto empty = std::make_unique<Control>("RefinementStars");
            empty->set_position({214 + std::min(236.0f, width + 6), 584});
            empty->mouse_filter = MouseFilter::Ignore;
            row = content->add_child(std::move(empty));
        }
        // Held weakly because the row belongs to the content, which the next render clears.
        star_row_ = row->weak_ref<Control>();
        // Under the title, a divider; nothing in its place without the art.
        picture(content, std::string(REFINEMENT_PAVILION_ART) + "分隔符.png",
                Rect2(214, 618, 436, 10))
            ->stretch_mode = StretchMode::Scale;
        const std::string main_stat = item.get_string("main_combat_stat", SLOT_STATS[index]);
        double main_value = item.get_dict("combat_bonuses").get_float(main_stat);
        const std::string sub = item.get_string("substat_key", "health_value");
        const double sub_value = item.get_float("substat_value", 0);
        // When both stats share a key, the substat is taken out of the main value so that it is
        // not shown twice: a total of 120 with a substat of 20 shows as 100 and 20.
        if (sub == main_stat) main_value -= sub_value;
        // With stars there are three rows, so the block starts a little higher than with two.
        float y = shown > 0 ? 630 : 637;
        // Each call draws one row and moves y down by 32, so the order of the calls is the order
        // on screen. A negative grad leaves the plain ink.
        auto stat_row = [&](const std::string& key, const std::string& value, int grad) {
            Label* k = left_label(content, key, Rect2(214, y, 200, 28), 19, "#fff7e3");
            Label* v = left_label(content, "+" + value, Rect2(420, y, 200, 28), 20, "#fff7e3");
            if (grad >= 0) {
                quality_text(k, grad);
                quality_text(v, grad);
            }
            y += 32;
        };
        stat_row(people::combat_stat_label(main_stat),
                 people::combat_value_text(main_stat, main_value), -1);
        stat_row(people::combat_stat_label(sub), people::combat_value_text(sub, sub_value),
                 static_cast<int>(item.get_int("substat_tier", 1)));
        // Every five stars move the gradient on by one: stars 1 to 5 use gradient 0, star 6 uses
        // gradient 1.
        if (shown > 0)
            stat_row(
                fmt("[淬灵%d星]", shown) + people::combat_stat_label(SLOT_STATS[index]),
                people::combat_value_text(SLOT_STATS[index], refine_value(equipment_kind, shown)),
                (shown - 1) / 5);

        // The next star.
        const int target = std::min(shown + 1, REFINE_MAX_STARS);
        left_label(content, "淬灵星数", Rect2(100, 820, 120, 30), 21);
        label_at(content, shown == 0 ? std::string("未淬灵") : fmt("%d星", shown),
                 Rect2(230, 820, 120, 30), 21);
        arrow(content, Rect2(356, 821, 48, 28));
        // The target stops at REFINE_MAX_STARS, so at the top both sides of the arrow show the
        // same count.
        label_at(content, fmt("%d星", target), Rect2(410, 820, 120, 30), 21, "#086b50");
        const std::string stat = people::combat_stat_label(SLOT_STATS[index]);
        left_label(content, stat, Rect2(100, 852, 120, 30), 21);
        label_at(
            content,
            "+" + people::combat_value_text(SLOT_STATS[index], refine_value(equipment_kind, shown)),
            Rect2(230, 852, 120, 30), 21);
        arrow(content, Rect2(356, 853, 48, 28));
        label_at(content,
                 "+" + people::combat_value_text(SLOT_STATS[index],
                                                 refine_value(equipment_kind, target)),
                 Rect2(410, 852, 120, 30), 21, "#086b50");
        asset(content, "消耗框.png", Rect2(80, 892, 590, 56));
        picture(content, "美术素材/UI控件/资源图标/灵石.png", Rect2(96, 898, 44, 44));
        // The price follows the drawn star count but the funds are read live. While a result
        // plays, this is therefore still the price of the attempt just made, next to the funds
        // left after it.
        const int64_t gold = refine_gold(target);
        const int64_t funds = host.roster.state.get_int("funds");
        Label* gl = left_label(
            content,
            fmt("灵石 %s（%s）", compact_count(gold).c_str(), compact_count(funds).c_str()),
            Rect2(146, 898, 200, 44), 21);
        gl->set_name("RefineGoldCost");
        // The label uses compact_count, which shortens round values such as 16000 to 1.6万; the
        // tooltip gives the plain digits.
        gl->tooltip_text = fmt("消耗灵石：%lld；当前持有：%lld", static_cast<long long>(gold),
                               static_cast<long long>(funds));
        // Funds that are not a round multiple are written out in full and can outgrow the 200 wide
        // label.
        gl->shrink_to_fit(14);
        const int sand = sand_tier(target);
        TextureRect* si = picture(content, "", Rect2(370, 898, 44, 44));
        si->set_texture(ui::FacilityIconAtlas::texture("sand", sand));
        Label* sl =
            left_label(content,
                       fmt("%s ×1（%s）", material_name("sand", sand).c_str(),
                           compact_count(material_count(host.roster.state, "sand", sand)).c_str()),
                       Rect2(420, 898, 240, 44), 21);
        sl->set_name("RefineSandCost");
        sl->shrink_to_fit(14);
    }
    return shown;
}

// Rebuilds the whole content and can be called at any time on the main path, also during an
// attempt, where busy_ makes it draw the controls disabled.
void RefinementDialog::render() {
    Control* content = clear_content();
    if (!content) return;
    // The old row went with the cleared content, so the handle is dropped until render_item sets a
    // new one. With no item drawn it stays empty.
    star_row_.reset();
    Host& host = game().host();
    // This and ensure come before the person and the smith are read and before the fingerprint is
    // taken, so a change they make is part of what is drawn and does not cause another redraw.
    sync_facility_roster(host);
    Dict f = ensure(host.roster.state, facility_now(host));
    const Dict person = chosen_person();
    const int smith = std::clamp(static_cast<int>(f.get_int("smith", 1)), 1, 8);
    WeakRef<RefinementDialog> weak = weak_ref<RefinementDialog>();

    render_smith(content, smith);
    // Must come before render_item and validation_reason, because it may settle equipment_kind.
    render_person(content, person);
    const int shown = render_item(content, person);

    // The start button.
    const std::string reason = validation_reason();
    TextureButton* start = art_button(content, "", "美术素材/UI控件/仙门赐福/领取按钮.png",
                                      Rect2(250, 990, 250, 100), [weak] {
                                          if (RefinementDialog* d = weak.get()) d->start_refine();
                                      });
    if (!start->texture_normal) {
        start->set_texture_paths("美术素材/UI控件/长通用按钮1.png");
        start->stretch_mode = StretchMode::Scale;
        if (Node* n = start->get_node("Panel")) ui::detach_and_free_deferred(n);
    }
    start->set_name("StartRefine");
    label_at(start, "开始淬灵", Rect2(0, 14, 250, 44), 30, "#fff2ca");
    // The chance is for the star after the drawn one, so it does not jump ahead while a result is
    // still playing.
    label_at(start, fmt("成功率：%d%%", refine_chance(shown + 1, smith)), Rect2(0, 58, 250, 26), 18,
             "#fff2ca");
    start_button_ = start->weak_ref<BaseButton>();
    if (busy_ || !reason.empty()) {
        start->set_disabled(true);
        start->modulate = Color(0.7f, 0.7f, 0.7f, 1);
        start->tooltip_text = reason;
    }
    // The next star's refusal waits for the result's flash to end: under it the words would
    // wash out, and they are about the next attempt, not this one.
    if (!reason.empty() && !busy_)
        label_at(content, reason, Rect2(80, 1096, 590, 30), 20, "#c4233e");
    // Taken at the end from the same state and person that clock compares, so the next check finds
    // no difference unless something really changed.
    refresh_hash = refinement_fingerprint(host.roster.state, person);
    // Comes last so that it reaches the buttons added above.
    ui::prepare_buttons_in_tree(content);
}

void RefinementDialog::choose_person() {
    if (busy_) return;
    WeakRef<RefinementDialog> weak = weak_ref<RefinementDialog>();
    // The picker answers later, possibly after this dialog has closed, hence the weak handle.
    open_person_picker(game(), {}, [weak](const std::string& id) {
        if (RefinementDialog* d = weak.get()) d->choose_person_id(id);
    });
}

void RefinementDialog::choose_person_id(const std::string& id) {
    person_id = id;
    // Clearing the kind lets render_person choose the first filled slot of the new person instead
    // of keeping the previous person's slot.
    equipment_kind.clear();
    render();
}

void RefinementDialog::start_refine() {
    if (busy_) return;
    // Checked again at the press, because funds, materials or equipment may have changed since the
    // button was drawn. On a refusal the render brings the screen in line with that.
    const std::string reason = validation_reason();
    if (!reason.empty()) {
        game().show_small_tip(reason, REFUSAL_TIP_COLOUR);
        render();
        return;
    }
    spawn(this, run_attempt());
}

// Runs one attempt from payment to tip. The outcome is fixed and saved, or rolled back, before the
// first animation; the waits that follow only affect what is on screen.
Task<> RefinementDialog::run_attempt() {
    busy_ = true;
    Host& host = game().host();
    const std::string id = person_id, kind = equipment_kind;
    // Read before the action, which may change the stars; the animations need the count from which
    // they start.
    const int old_star = stars(chosen_person(), kind);
    // Runs ahead of the transaction's copies, so a rollback of the attempt leaves it in place.
    facility_checkpoint(host);
    TransactionOptions options;
    // An attempt refused before payment is not written to disk; its reason still reaches the tip
    // below.
    options.saves = refinement_paid;
    TransactionResult r = run_facility_transaction(
        host,
        [&] {
            return refine(host.roster.state, sect::get_roster(host.roster), id, kind, host.rng,
                          facility_now(host));
        },
        options);
    game().refresh_resource_hud();
    refresh_task_shortcut(game());
    const bool success = !r.rolled_back && r.reason.empty();
    // The text must equal the one refine returns and refinement_paid lists. A failure that costs
    // no star has a different reason and plays no animation.
    const bool dropped = !r.rolled_back && r.reason == "淬灵失败，装备淬灵等级降低一级";
    // Set before the render below, so that the row is drawn with the old stars and the effect can
    // add or remove one.
    if (success || dropped) visual_star_ = old_star;
    render();
    if (success) {
        co_await play_click_flash();
        co_await play_star_result(true, old_star);
    } else if (dropped) {
        co_await play_star_result(false, old_star);
    }
    // Reached only while the dialog lives: the task ends with it otherwise.
    busy_ = false;
    // Both fields are reset before the last render: a leftover star count would hide the result,
    // and a set busy_ would leave the controls disabled.
    visual_star_ = -1;
    render();
    game().show_small_tip(success ? std::string("淬灵成功") : r.reason,
                          success ? shell::TIP_INK_COLOUR : REFUSAL_TIP_COLOUR);
}

// Plays the flash on the start button and waits for its end. Without the feedback service or the
// button it returns at once and leaves the counter as it was.
Task<> RefinementDialog::play_click_flash() {
    auto* flash = game().host().features.service<breakthrough::BreakthroughFeedback>();
    BaseButton* start = start_button_.get();
    if (!flash || !start) co_return;
    // Shared by the effect's callback and the wait condition, so the flag lives as long as either
    // of them needs it.
    auto finished = std::make_shared<bool>(false);
    flash->play_click_effect(start, false, [finished] { *finished = true; });
    // A named condition: a lambda made inside the co_await expression is destroyed twice by
    // this compiler once the wait really suspends.
    std::function<bool()> flash_over = [finished] { return *finished; };
    // The callback may already have run inside play_click_effect, in which case there is nothing
    // to wait for.
    if (!*finished) co_await wait_until(flash_over);
    ++click_flashes_;
}

Task<> RefinementDialog::play_star_result(bool success, int old_star) {
    // The record is already updated, so this is the new count, while the row on screen still shows
    // old_star.
    const int now_star = stars(chosen_person(), equipment_kind);
    // With effects turned off the result counts as finished straight away, and the caller's last
    // render shows it.
    if (!ui::ui_effects_enabled()) {
        ++animations_finished_;
        co_return;
    }
    Control* content = content_.get();
    Control* row = star_row_.get();
    if (!content) co_return;
    const Vector2 origin = row ? row->get_position() : Vector2{450, 584};
    if (success) {
        // A full set of five turns into one star of the next tier: 5 to 6 merges, while 0 to 1 and
        // 6 to 7 fly a star in. merge_star_tier does its own counting, hence the early return.
        if (old_star > 0 && old_star % 5 == 0) {
            co_await merge_star_tier(now_star);
            co_return;
        }
        auto icon = std::make_unique<TextureRect>();
        icon->set_name("RefinementStarEffect");
        icon->set_texture(ui::RefinementStarAtlas::texture(now_star));
        icon->ignore_texture_size = true;
        icon->stretch_mode = StretchMode::KeepAspectCentered;
        icon->set_size({STAR_SIZE, STAR_SIZE});
        // The pivot at the centre makes the star shrink around its middle, and the half-size
        // offset below puts that middle on START_POINT.
        icon->set_pivot_offset({STAR_SIZE / 2, STAR_SIZE / 2});
        icon->set_position(START_POINT - Vector2{STAR_SIZE / 2, STAR_SIZE / 2});
        icon->set_scale({1.8f, 1.8f});
        icon->set_z_index(50);
        icon->mouse_filter = MouseFilter::Ignore;
        TextureRect* raw = content->add_child(std::move(icon));
        // The place within the current set of five: star 8 gives 7 % 5 = 2, so it lands 60 to the
        // right of the row's start, after the two stars already there.
        const Vector2 place = origin + Vector2{((now_star - 1) % 5) * STAR_SIZE, 0};
        TweenRef t = create_tween(raw);
        t->tween_property(raw, "position", place, 0.38)
            .set_trans(Transition::Cubic)
            .set_ease(Ease::Out);
        t->parallel().tween_property(raw, "scale", Vector2{1, 1}, 0.38);
        // The pointers into the content are used again after this wait. busy_ is still set, so
        // clock, choose_person and start_refine do not rebuild the content in the meantime.
        co_await wait_tween(t);
        ui::detach_and_free_deferred(raw);
    } else if (row) {
        // The star that falls away is the last of the old row.
        Control* last = to_control(row->get_child(-1));
        if (last) {
            // The real star is hidden and a copy moves instead. The copy belongs to the content,
            // so its position is the row's plus the star's own.
            last->hide();
            auto copy = std::make_unique<TextureRect>();
            copy->set_texture(ui::RefinementStarAtlas::texture(old_star));
            copy->ignore_texture_size = true;
            copy->stretch_mode = StretchMode::KeepAspectCentered;
            copy->set_rect(Rect2(origin + last->get_position(), last->get_size()));
            copy->set_pivot_offset(last->get_size() * 0.5f);
            copy->mouse_filter = MouseFilter::Ignore;
            TextureRect* raw = content->add_child(std::move(copy));
            const Vector2 start = raw->get_position();
            TweenRef t = create_tween(raw);
            // The star first slides sideways, then drops. Both targets are measured from the
            // starting point, so the second step moves on by 27 and down by 130.
            t->tween_property(raw, "position", start + Vector2{38, 0}, 0.4)
                .set_trans(Transition::Sine);
            t->tween_property(raw, "position", start + Vector2{65, 130}, 0.6)
                .set_trans(Transition::Quad)
                .set_ease(Ease::In);
            t->parallel().tween_property(raw, "rotation", 2.8f, 0.6);
            // The delay of 0.2 plus the 0.4 fade matches the 0.6 drop, so the star is fully faded
            // as the fall ends.
            t->parallel().tween_property(raw, "modulate:a", 0.0f, 0.4).set_delay(0.2);
            co_await wait_tween(t);
            if (Control* l = to_control(row->get_child(-1))) l->show();
            ui::detach_and_free_deferred(raw);
        }
    }
    ++animations_finished_;
}

// Slides the five stars together and replaces them with one star of the next tier. If the row or
// the content is gone it returns without counting an animation.
Task<> RefinementDialog::merge_star_tier(int new_star) {
    Control* row = star_row_.get();
    Control* content = content_.get();
    if (!row || !content) co_return;
    TweenRef t = create_tween(row);
    t->set_parallel(true);
    // The tween runs in parallel, so the stars close up on the left edge together, each keeping
    // its height.
    for (int i = 0; i < row->get_child_count(); ++i)
        if (Control* c = to_control(row->get_child(i)))
            t->tween_property(c, "position", Vector2{0, c->get_position().y}, 0.42)
                .set_trans(Transition::Cubic)
                .set_ease(Ease::InOut);
    // The stars must have met before they are removed. The loop below relies on each call taking
    // its child out of the row at once; otherwise the count would not fall.
    co_await wait_tween(t);
    while (row->get_child_count() > 0) ui::detach_and_free_deferred(row->get_child(-1));
    auto merged = std::make_unique<TextureRect>();
    merged->set_name("MergedStar");
    merged->set_texture(ui::RefinementStarAtlas::texture(new_star));
    merged->ignore_texture_size = true;
    merged->stretch_mode = StretchMode::KeepAspectCentered;
    merged->set_size({STAR_SIZE, STAR_SIZE});
    merged->set_pivot_offset({STAR_SIZE / 2, STAR_SIZE / 2});
    // Starts small and invisible, then grows past its full size and settles, as the Back
    // transition overshoots.
    merged->set_scale({0.6f, 0.6f});
    merged->modulate.a = 0;
    TextureRect* raw = row->add_child(std::move(merged));
    TweenRef g = create_tween(raw);
    g->tween_property(raw, "scale", Vector2{1, 1}, 0.25)
        .set_trans(Transition::Back)
        .set_ease(Ease::Out);
    g->parallel().tween_property(raw, "modulate:a", 1.0f, 0.18);
    co_await wait_tween(g);
    ++animations_finished_;
}

}  // namespace veltmar::facilities
