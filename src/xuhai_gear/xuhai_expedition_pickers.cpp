// The expedition dialog's pickers (equipment, supports, formation) and its notices and
// entering: the parts of `XuhaiExpeditionDialog` that ask the player before the run starts.

#include "xuhai_gear/xuhai_expedition_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/battle_flow_rules.h"
#include "battle/battle_module.h"
#include "core/number_formatter.h"
#include "engine/effects/effect_library.h"
#include "engine/effects/panel_effects.h"
#include "engine/input.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "engine/tween.h"
#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"
#include "registry/item_detail_service.h"
#include "shell/game_host.h"
#include "shell/game_state_rules.h"
#include "shell/host.h"
#include "shell/text_catalog.h"
#include "ui/dialog_stack.h"
#include "ui/item_icon_atlas.h"
#include "ui/node_util.h"
#include "ui/secondary_popup.h"
#include "ui/text_styling.h"
#include "ui/widget_factory.h"
#include "ui/window_layout_service.h"
#include "xuhai_gear/cargo_grid_view.h"
#include "xuhai_gear/xuhai_drag_widgets.h"
#include "xuhai_gear/xuhai_frame_color_rules.h"
#include "xuhai_gear/xuhai_item_icons.h"
#include "xuhai_gear/xuhai_loadout_caption_rules.h"
#include "xuhai_gear/xuhai_loadout_rules.h"
#include "xuhai_gear/xuhai_loot_box_rules.h"
#include "xuhai_gear/xuhai_loot_rules.h"
#include "xuhai_gear/xuhai_run_service.h"
#include "xuhai_gear/xuhai_search_audio.h"
#include "xuhai_gear/xuhai_storage_rules.h"
#include "xuhai_gear/xuhai_zone_rules.h"

namespace veltmar::xuhai_gear {

namespace {

constexpr const char* PICKER_ART = "美术素材/UI控件/";
// Also the y of both buttons in confirm_popup, where 142 is written out again; changing the band
// means moving the buttons with it.
constexpr float PICKER_CONFIRM_BAND = 142;  // a confirmation's paper above its buttons

// The result is cut at 511 characters, and the arguments must match the format exactly, as with
// %zu for a size_t index.
std::string picker_fmt(const char* f, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- pickers

void XuhaiExpeditionDialog::show_support_picker(const std::string& slot) {
    // Support slots share the equipment picker, which tells them apart with is_support_slot and
    // changes its title, empty text and node names.
    show_equipment_picker(slot);
}

// Builds the list from the treasury on each opening and hands the tapped candidate to
// select_owned; nothing in the run changes here. gear_ must already be set.
void XuhaiExpeditionDialog::show_equipment_picker(const std::string& slot) {
    // queue_free leaves the old picker in place for now, so it is renamed first. Lookups by the
    // name EquipmentPicker then find the new one.
    if (Node* old = get_node("EquipmentPicker")) {
        old->set_name("EquipmentPicker_retired");
        old->queue_free();
    }
    Dict& state = gear_->state();
    items::ensure_state(state);
    // The matching expedition items of the treasury, by tier, then natural instance order.
    std::vector<Dict> candidates;
    // An entry that does not fit the slot comes back as an empty record and is left out.
    for (const Value& v : state.get_array("inventory_items")) {
        Dict c = equipment_candidate_from_entry(v.as_dict(), slot);
        if (!c.empty()) candidates.push_back(c);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Dict& a, const Dict& b) {
        if (a.get_int("tier") != b.get_int("tier")) return a.get_int("tier") < b.get_int("tier");
        std::string x = a.get_string("inventory_instance_id"),
                    y = b.get_string("inventory_instance_id");
        // A shorter id sorts first and equal lengths compare as text, so "9" comes before "10",
        // where plain text order would put "10" first.
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    bool support = is_support_slot(slot);
    std::string title =
        support ? "选择支援道具" : "选择" + gear_table().get_dict("picker_titles").get_string(slot);
    std::string empty_text = support ? "宝库中暂无对应支援道具" : "宝库中暂无对应装备";
    auto popup = std::make_unique<ui::SecondaryPopup>();
    popup->set_name("EquipmentPicker");
    ui::SecondaryPopup* p = add_child(std::move(popup));
    p->set_z_index(300);
    // Rounds up to rows of four: 5 candidates give (5 + 3) / 4 = 2 rows, 104 * 2 + 10 = 218 high.
    // Seven rows need 788 and still fit; eight need 902, so scrolling starts at the 29th
    // candidate. The empty case is handled apart because zero rows would give a height of -10.
    int rows = static_cast<int>((candidates.size() + 3) / 4);
    float full = candidates.empty() ? std::max(30.0f, p->body_text_height(empty_text, 512, 25, 5))
                                    : rows * 104.0f + (rows - 1) * 10.0f;
    // A long list scrolls inside a content area that stays on the screen.
    float shown = std::min(full, 900.0f);
    p->configure(title, shown);
    p->center_on({750, 1334});
    auto weak = weak_ref<XuhaiExpeditionDialog>();
    // A tap outside the picker drops it without choosing. The callback looks the picker up by name
    // instead of holding its pointer, so one that is already retired is not touched again.
    p->install_backdrop({750, 1334}, [weak] {
        if (XuhaiExpeditionDialog* d = weak.get())
            if (Node* picker = d->get_node("EquipmentPicker")) {
                picker->set_name("EquipmentPicker_retired");
                picker->queue_free();
            }
    });
    Control* content = p->content_root();
    if (candidates.empty()) {
        p->add_body_label("EmptyMessage", empty_text, {0, 0, 492, shown}, HAlign::Center);
        return;
    }
    // The buttons go straight into the content root, or into the inner list when it scrolls. That
    // list carries the full height as its minimum size, which gives the scroll container something
    // to scroll over.
    Control* list = content;
    if (full > shown) {
        auto scroll = std::make_unique<ScrollContainer>();
        scroll->set_name("PickerScroll");
        scroll->set_rect({0, 0, 492, shown});
        auto inner = std::make_unique<Control>();
        inner->set_name("PickerList");
        inner->set_custom_minimum_size({492, full});
        Control* in = scroll->add_child(std::move(inner));
        content->add_child(std::move(scroll));
        list = in;
    }
    // Only a support slot has a partner to compare with; for equipment slots other_id stays empty
    // and no button is disabled.
    std::string other = slot == "support_1" ? "support_2" : "support_1";
    std::string other_id =
        support ? run_.get_dict(other + "_item").get_string("inventory_instance_id") : "";
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Dict& c = candidates[i];
        // The step of 114 is the 104 button plus a gap of 10. Candidate 5 lands in column 1, row
        // 1, at x 137 and y 114.
        int col = static_cast<int>(i % 4), row = static_cast<int>(i / 4);
        auto b = std::make_unique<Button>();
        b->set_name(picker_fmt(support ? "SupportIcon_%zu" : "EquipmentIcon_%zu", i));
        b->set_rect({23.0f + col * 114, row * 114.0f, 104, 104});
        b->focus_mode = FocusMode::None;
        b->clip_contents = true;
        Button* raw = list->add_child(std::move(b));
        apply_quality_slot_style(raw, c.get_string("quality", "green"), true);
        auto icon = std::make_unique<TextureRect>();
        icon->set_name("Icon");
        icon->ignore_texture_size = true;
        icon->stretch_mode = StretchMode::KeepAspectCentered;
        icon->mouse_filter = MouseFilter::Ignore;
        icon->set_rect({6, 6, 92, 92});
        icon->set_texture(loot_icon_texture(c));
        raw->add_child(std::move(icon));
        // The item already in the other support slot is shown but cannot be picked. An empty id or
        // "-1" is not compared, so items that share such an id do not disable one another.
        if (support && !other_id.empty() && other_id != "-1" &&
            c.get_string("inventory_instance_id") == other_id)
            raw->set_disabled(true);
        // The pick is deferred until the press has been handled, because select_owned can redraw
        // the page this button belongs to. The dialog may go away in between, so the weak
        // reference is checked both times, and slot and candidate are captured by value because
        // the list is local.
        raw->pressed.connect([weak, slot, c] {
            if (XuhaiExpeditionDialog* d = weak.get())
                d->call_deferred([weak, slot, c] {
                    if (XuhaiExpeditionDialog* dd = weak.get()) dd->select_owned(slot, c);
                });
        });
    }
}

// Moves a treasury item into the slot. The checks come first, then the move, and the page is
// redrawn either at once or from the saved callback, depending on how the move was written.
void XuhaiExpeditionDialog::select_owned(const std::string& slot, const Dict& c) {
    if (pick_saving_) return;  // the last pick waits for its save
    Dict& state = gear_->state();
    std::string id = c.get_string("inventory_instance_id");
    bool support = is_support_slot(slot);
    // The candidate is a record from when the picker was built, so its instance is looked up again
    // in the present state.
    if (!inventory_instance_exists(state, id, c.get_string("id"))) {
        show_notice(support ? "该道具已不在宗门宝库中。" : "该器装已不在宗门宝库中。");
        return;
    }
    // Repeats the rule behind the disabled picker button, because this method is public and can be
    // reached without that button.
    if (support) {
        std::string other = slot == "support_1" ? "support_2" : "support_1";
        if (!id.empty() && id != "-1" &&
            run_.get_dict(other + "_item").get_string("inventory_instance_id") == id) {
            show_notice("同一件宝库道具不能同时放入两个支援栏。");
            return;
        }
    }
    // Where the move's save is written off the frame, the picker stays until the write
    // holds: a failed one puts the item back and leaves the picker open for another try.
    auto weak = weak_ref<XuhaiExpeditionDialog>();
    // Must be set before the move, which can only take the callback over while it runs.
    gear_->on_saved = [weak] {
        if (XuhaiExpeditionDialog* d = weak.get()) {
            d->pick_saving_ = false;
            d->draw_prep();
        }
    };
    pick_saving_ = true;  // the commit's own redraw waits for the answer too
    // Only the instance id is passed on, not the candidate record with its display fields.
    const bool moved =
        move_item_to_equipment(*gear_, run_, slot, Dict{{"instance_id", id}}, "treasury");
    // An emptied on_saved means the write has taken the callback and will answer later, so picks
    // stay blocked until then. A failed move, or one that left the callback in place, unblocks
    // them here.
    pick_saving_ = moved && !gear_->on_saved;
    // A callback nobody took must not stay behind, or a later, unrelated save could fire it.
    gear_->on_saved = nullptr;
    // Redraws only for a move with no write pending; a refused move leaves the page and the picker
    // as they were.
    if (moved && !pick_saving_) draw_prep();
}

// ---------------------------------------------------------------- notices and entering

void XuhaiExpeditionDialog::show_notice(const std::string& message, const std::string& title) {
    // One notice at a time: a new message replaces the one on show. Its z index of 950 puts it
    // above the picker's 300, so a refusal from select_owned is readable over the open picker.
    if (Node* old = get_node("XuhaiSecondaryNotice")) {
        old->set_name("XuhaiSecondaryNotice_retired");
        old->queue_free();
    }
    auto popup = std::make_unique<ui::SecondaryPopup>();
    popup->set_name("XuhaiSecondaryNotice");
    ui::SecondaryPopup* p = add_child(std::move(popup));
    p->set_z_index(950);
    // Wrapped ahead at the body's width, as the notices are: the label itself spans the
    // wider content root, and its own wrap ran a failed save's code past the frame.
    const std::string wrapped = p->wrap_body_text(message, 468, 24);
    // Short messages still get 116 of height. The extra 90 holds the button, which starts 10 below
    // the body and is 70 high: at h = 116 it spans 126 to 196 of a 206 high content area.
    float h = std::max(116.0f, p->body_text_height(wrapped, 468, 24, 5));
    p->configure(title, h + 90);
    p->center_on({750, 1334});
    // Unlike the picker's, this backdrop gets an empty callback, and the dismiss hint is hidden;
    // the button below carries the closing.
    p->install_backdrop({750, 1334}, {});
    if (Label* hint = p->dismiss_hint()) hint->hide();
    Label* body = p->add_body_label("NoticeBody", wrapped, {12, 0, 468, h}, HAlign::Center);
    if (body) {
        ui::style_scene_label(body, 24, Color::from_html("#3b2a14"), Color::from_html("#f5ecd6"),
                              1);
        body->set_wrap(WrapMode::Word);
    }
    auto weak = p->weak_ref<ui::SecondaryPopup>();
    if (TextureButton* b = p->add_texture_button("AcknowledgeButton", "知道了",
                                                 std::string(PICKER_ART) + "长通用按钮1.png",
                                                 {135, h + 10, 222, 70}))
        b->pressed.connect([weak] {
            if (ui::SecondaryPopup* pp = weak.get()) {
                pp->set_name("XuhaiSecondaryNotice_retired");
                pp->queue_free();
            }
        });
}

// Asks a yes or no question and runs `confirm` only on yes. The name identifies the popup for
// replacing it and also picks the body's node name: LowPowerPopup has its own, any other name gets
// StorageNotEmptyBody.
void XuhaiExpeditionDialog::confirm_popup(const std::string& name, const std::string& title,
                                          const std::string& body, std::function<void()> confirm) {
    if (Node* old = get_node(name)) {
        old->set_name(name + "_retired");
        old->queue_free();
    }
    auto popup = std::make_unique<ui::SecondaryPopup>();
    popup->set_name(name);
    ui::SecondaryPopup* p = add_child(std::move(popup));
    p->set_z_index(950);
    p->configure(title, 235);
    p->center_on({750, 1334});
    p->install_backdrop({750, 1334}, {});
    if (Label* hint = p->dismiss_hint()) hint->hide();
    // The button callbacks outlive this call, so they capture this copy and not the `name`
    // reference.
    std::string base = name;
    auto* rich = new RichTextLabel();
    rich->set_name(base == "LowPowerPopup" ? "LowPowerBody" : "StorageNotEmptyBody");
    rich->set_rect({12, 0, 468, PICKER_CONFIRM_BAND});
    rich->mouse_filter = MouseFilter::Ignore;
    // The body is parsed as rich text, so square brackets in a message would be read as tags.
    rich->set_text("[center][font_size=24][color=#3b2a14]" + body +
                   "[/color][/font_size][/center]");
    // The content root owns the label from here on; `rich` stays usable for measuring. Its width
    // was set beforehand, so the text is measured as wrapped at 468.
    p->content_root()->add_child(std::unique_ptr<RichTextLabel>(rich));
    // The message stands in the middle of the paper above the buttons, however many lines.
    const float h = std::min(PICKER_CONFIRM_BAND, rich->get_content_height());
    // A text 62 high starts at (142 - 62) / 2 = 40. The cap on h keeps the offset from going
    // negative when the text is taller than the band.
    rich->set_rect({12, (PICKER_CONFIRM_BAND - h) / 2, 468, h});
    auto weak = p->weak_ref<ui::SecondaryPopup>();
    if (TextureButton* ok =
            p->add_texture_button("ConfirmEnterButton", "确定",
                                  std::string(PICKER_ART) + "长通用按钮1.png", {14, 142, 222, 70}))
        ok->pressed.connect([weak, confirm, base] {
            // The popup is retired before `confirm` runs, because that call goes back into
            // request_enter_map, which may open the next confirmation.
            if (ui::SecondaryPopup* pp = weak.get()) {
                pp->set_name(base + "_retired");
                pp->queue_free();
            }
            confirm();
        });
    if (TextureButton* no =
            p->add_texture_button("CancelEnterButton", "取消",
                                  std::string(PICKER_ART) + "长通用按钮2.png", {256, 142, 222, 70}))
        no->pressed.connect([weak, base] {
            if (ui::SecondaryPopup* pp = weak.get()) {
                pp->set_name(base + "_retired");
                pp->queue_free();
            }
        });
}

// Runs every check from the top on each call; the two flags only carry the answers already given.
// With low power and a filled hold, the calls go (false, false), (false, true), (true, true), and
// the last one starts the map. Refusals that no confirmation can lift come before the questions,
// so the player is not asked in vain.
void XuhaiExpeditionDialog::request_enter_map(bool storage_confirmed, bool power_confirmed) {
    if (!game_) return;
    Dict route = run_.get_dict("route");
    std::string route_id = route.get_string("id");
    auto* service = game_->host().features.service<XuhaiRunService>();
    // A carried value equal to the entry value is enough; only less is refused.
    if (prep_carried_value(run_) < route_entry_value(route_id)) {
        show_notice("未达到该地图准入价值，请整备后再来", "未达准入价值");
        return;
    }
    if (service && !service->route_unlocked(*game_, route_id)) {
        show_notice(service->route_unlock_message(route_id));
        return;
    }
    // Without the run service the count is worked out from the saved state, so this check still
    // applies.
    int64_t attempts = service ? service->attempts_remaining(*game_)
                               : shell::xuhai_attempts_remaining(gear_->state());
    if (attempts <= 0) {
        show_notice("当前秘境挑战次数已不足，请次年再来，\n每年恢复两次，最多累计五次",
                    "秘境次数不足");
        return;
    }
    std::string formation_id = run_.get_string("formation_id");
    if (formation_id.empty() || gear_->formation_configured_members(formation_id).empty()) {
        show_notice("当前阵法没有配置远征成员。");
        return;
    }
    auto weak = weak_ref<XuhaiExpeditionDialog>();
    // Power equal to the recommendation passes without a question.
    if (!power_confirmed &&
        gear_->formation_total_power(formation_id) < route_recommended_power(route_id)) {
        // The storage answer is handed on unchanged, so confirming the power does not ask about
        // storage a second time.
        confirm_popup("LowPowerPopup", "战力不足",
                      "当前战力低于探索建议，遭遇强敌时可能难以应对，是否继续？",
                      [weak, storage_confirmed] {
                          if (XuhaiExpeditionDialog* d = weak.get())
                              d->request_enter_map(storage_confirmed, true);
                      });
        return;
    }
    // Either container holding an item is enough to ask; the loadout slots do not count.
    if (!storage_confirmed &&
        (!run_.get_array("cargo_items").empty() || !run_.get_array("safe_items").empty())) {
        confirm_popup("StorageNotEmptyPopup", "未清空", "飞舟货舱或保命本匣未清空",
                      [weak, power_confirmed] {
                          if (XuhaiExpeditionDialog* d = weak.get())
                              d->request_enter_map(true, power_confirmed);
                      });
        return;
    }
    // The service is tested this late so that the value, attempt and formation checks still give
    // their own messages without it.
    if (!service) {
        show_notice(shell::authored_text("xuhai_gear.run_not_open"));
        return;
    }
    service->start_map(*game_, run_, formation_id, route);
}

// Leaves the preparation page for the map selection, or just closes the dialog when there is no
// run service.
void XuhaiExpeditionDialog::press_back() {
    if (!game_) return;
    // The run's storage goes into the state first, while the dialog and its run record are sure to
    // be there.
    persist_return_storage(run_, gear_->state());
    std::string formation_id = run_.get_string("formation_id");
    // Held in locals, like the formation id, because closing may take this dialog away before
    // open_map_select needs them.
    shell::GameHost* game = game_;
    auto* service = game->host().features.service<XuhaiRunService>();
    if (service) {
        service->close_and_end_pause(*game);
        service->open_map_select(*game, formation_id);
        return;
    }
    game->dialogs().close_dialog_node(this);
}

}  // namespace veltmar::xuhai_gear
