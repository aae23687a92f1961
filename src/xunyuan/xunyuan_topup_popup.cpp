// The resource top-up: a small popup that offers a fixed supply of spirit stones, 玄晶 or
// sect tokens for a rewarded ad, and the guarded ad request other features use too.

#include "account/rewarded_ad_button_view.h"
#include "account/rewarded_ad_rules.h"
#include "breakthrough/breakthrough_module.h"
#include "core/int_math.h"
#include "core/number_formatter.h"
#include "engine/widgets.h"
#include "people/breakthrough_rules.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "shell/text_catalog.h"
#include "ui/button_feedback.h"
#include "ui/dialog_stack.h"
#include "ui/item_icon_atlas.h"
#include "ui/node_util.h"
#include "ui/notice_dialog.h"
#include "ui/secondary_popup.h"
#include "ui/settlement_launcher.h"
#include "ui/settlement_reward_rules.h"
#include "ui/text_styling.h"
#include "ui/widget_factory.h"
#include "xunyuan/xunyuan_flow.h"
#include "xunyuan/xunyuan_topup_rules.h"

namespace veltmar::xunyuan {

using ui::is_live;
using ui::meta_flag;
using ui::set_meta_flag;

namespace {

constexpr const char* WATCH_TEXT = "领取补给";
constexpr const char* FREE_TEXT = "免广告领取";
constexpr const char* DECLINE_TEXT = "不需要";
constexpr const char* AD_REWARD_CLAIMED_META = "ad_reward_claimed";
constexpr float POPUP_CONTENT_HEIGHT = 440;

// Finds the buttons by path, so the names must stay those given in
// open_xunyuan_resource_ad_dialog; a path that finds no BaseButton is skipped silently.
void set_buttons_disabled(ui::SecondaryPopup* popup, bool disabled) {
    for (const char* name : {"ContentRoot/WatchButton", "ContentRoot/DeclineButton"})
        if (auto* b = dynamic_cast<BaseButton*>(popup->get_node(name))) b->set_disabled(disabled);
}

}  // namespace

// The strongest level is read at each call, so the funds amount can change between two calls as
// members advance. The namespace qualifier is needed: without it the name would find this member
// function instead of the free one.
int64_t XunyuanFlow::xunyuan_ad_resource_reward(const std::string& resource_key) {
    return xunyuan::xunyuan_ad_resource_reward(
        resource_key, people::strongest_roster_small_level(&game_.host().people_host));
}

// Asks through ad_requester when one is set, else through the ad service. The completion may run
// before this method returns: with neither route it gets false at once. When the flow has died or
// the epoch has moved on it is not run at all, so a caller cannot count on an answer.
void XunyuanFlow::request_xunyuan_rewarded_ad(const std::string& placement,
                                              std::function<void(bool)> completion) {
    Host& host = game_.host();
    // The answer belongs to the game it was asked for: a load, a new game or a deletion
    // since then drops it.
    const int64_t epoch = host.progress_epoch;
    Host* h = &host;
    std::shared_ptr<LifeToken> life = life_;
    if (ad_requester) {
        ad_requester(placement, [h, life, epoch, completion](bool ok) {
            // The life token is tested first, so h is left untouched once the flow is gone; the
            // epoch then catches a game replaced during the ad.
            if (!life->alive() || h->progress_epoch != epoch) return;
            if (completion) completion(ok);
        });
        return;
    }
    auto* ads = host.features.service<account::RewardedAdService>();
    if (!ads) {
        if (completion) completion(false);
        return;
    }
    // The last argument lets the service ask whether the answer is still wanted. It makes the same
    // two tests as the answer callback, and the two must stay in step.
    ads->request(
        placement,
        [h, life, epoch, completion](bool ok) {
            if (!life->alive() || h->progress_epoch != epoch) return;
            if (completion) completion(ok);
        },
        [h, life, epoch] { return life->alive() && h->progress_epoch == epoch; });
}

void XunyuanFlow::confirm_ad_reward_received(const std::string& placement) {
    if (auto* ads = game_.host().features.service<account::RewardedAdService>())
        ads->confirm_current_reward(placement);
}

void XunyuanFlow::open_funds_supply_dialog() {
    open_xunyuan_resource_ad_dialog("funds");
}

// Builds the offer and wires its three exits: back just closes it, decline runs on_supply_finished
// and closes, and a watched ad grants the amount, runs on_supply_finished and opens the
// settlement. The ad's answer may arrive after the popup is gone, so the handlers hold the popup
// weakly and the grant does not depend on it.
void XunyuanFlow::open_xunyuan_resource_ad_dialog(const std::string& key,
                                                  std::function<void()> on_supply_finished) {
    // Needed because xunyuan_ad_resource_reward prices any other key as funds, and the grant below
    // would write that amount under the unknown key.
    if (!is_supplied_resource(key)) return;
    Host& host = game_.host();
    if (auto* screens = host.features.service<breakthrough::BreakthroughFeedback>())
        screens->close_batch_grade_dropdown();
    ui::DialogStack& stack = game_.dialogs();
    // The popup takes the notice slot (the notice there closes) and one pause level.
    ui::SecondaryPopup* popup = ui::mount_secondary_popup(stack, TOPUP_POPUP_NAME);
    // Without a popup the offer is dropped and on_supply_finished is not run.
    if (!popup) return;
    const std::string name = supplied_resource_name(key);
    const int64_t amount = xunyuan_ad_resource_reward(key);  // fixed while it is shown
    popup->configure(name + "不足", POPUP_CONTENT_HEIGHT);
    Control* content = popup->content_root();

    auto frame = std::make_unique<TextureRect>();
    frame->set_name("SupplyFrame");
    frame->texture = ui::ItemFrameAtlas::texture_for_tier(6);
    frame->ignore_texture_size = true;
    frame->stretch_mode = StretchMode::Scale;
    frame->set_rect({186, 8, 120, 120});
    frame->mouse_filter = MouseFilter::Ignore;
    TextureRect* frame_raw = content->add_child(std::move(frame));
    auto icon = std::make_unique<TextureRect>();
    icon->set_name("Icon");
    icon->texture = game_.assets().cached_feature_texture(ui::settlement_resource_icon_path(key));
    icon->ignore_texture_size = true;
    icon->stretch_mode = StretchMode::KeepAspectCentered;
    // Relative to the frame: 20 + 80 + 20 fills its 120, which centres the icon.
    icon->set_rect({20, 20, 80, 80});
    icon->mouse_filter = MouseFilter::Ignore;
    frame_raw->add_child(std::move(icon));
    auto count = ui::make_label(NumberFormatter::compact(amount), 22, HAlign::Right);
    count->set_name("Amount");
    count->set_rect({4, 84, 108, 30});
    ui::style_scene_label(count.get(), 22, Color::from_html("#4cff7a", Color()),
                          Color::from_html("#0f2b18", Color()), 4);
    count->horizontal_alignment = HAlign::Right;
    count->mouse_filter = MouseFilter::Ignore;
    frame_raw->add_child(std::move(count));

    Label* prompt = popup->add_body_label(
        "PromptLabel", "可领取" + name + " × " + NumberFormatter::compact(amount),
        {12, 146, 468, 56}, HAlign::Center);
    // Ink dark enough to read on the paper in a small window too.
    if (prompt) {
        prompt->vertical_alignment = VAlign::Center;
        prompt->add_theme_color_override("font_color", Color::from_html("#2a1d0e", Color()));
    }
    Label* hint = account::add_ad_hint(popup, {0, 206, 492, 84});
    if (hint) {
        hint->add_theme_font_size_override("font_size", 24);
        hint->add_theme_color_override("font_color", Color::from_html("#2a1d0e", Color()));
    }

    TextureButton* watch = popup->add_texture_button("WatchButton", WATCH_TEXT,
                                                     ui::NOTICE_BUTTON_IMAGE, {14, 312, 222, 70});
    TextureButton* decline = popup->add_texture_button(
        "DeclineButton", DECLINE_TEXT, ui::CANCEL_BUTTON_IMAGE, {256, 312, 222, 70});
    account::apply_video_button(watch, WATCH_TEXT, 27);
    // Cream captions with a dark outline, readable on the jade and the cinnabar.
    for (BaseButton* b : {static_cast<BaseButton*>(watch), static_cast<BaseButton*>(decline)})
        if (auto* caption = b->get_node_as<Label>("Label"))
            ui::style_bright_button_label(caption, caption->get_theme_font_size("font_size"));
    // Without an ad service the popup still opens; unless ad_requester is set, a press then gets
    // false at once and the buttons come back.
    if (auto* ads = host.features.service<account::RewardedAdService>())
        account::bind_ad_status(popup, watch, hint, {key, WATCH_TEXT, FREE_TEXT, 27},
                                account::ad_status_source(*ads));
    if (Label* dismiss = popup->dismiss_hint()) dismiss->hide();
    popup->center_on({750, 1334});
    // A tap beside the popup does nothing.
    popup->install_backdrop({750, 1334}, nullptr);

    WeakRef<ui::SecondaryPopup> weak = popup->weak_ref<ui::SecondaryPopup>();
    // Shared by both buttons' handlers; it may hold no function, hence the test before each call.
    auto finished = std::make_shared<std::function<void()>>(std::move(on_supply_finished));
    std::shared_ptr<LifeToken> life = life_;
    shell::GameHost* g = &game_;
    // Back leaves the offer as a plain close (the shortfall stays pending), but never while
    // its ad is out: the ad's answer still has to find the popup.
    stack.set_back_action(popup, [g, weak] {
        ui::SecondaryPopup* p = weak.get();
        if (!p) return;
        if (meta_flag(p, account::AD_PENDING_META)) {
            g->show_small_tip(shell::authored_text("xunyuan.topup.ad_pending"));
            return;
        }
        g->dialogs().close_dialog_with_effect(p);
    });
    decline->pressed.connect([g, weak, finished] {
        ui::SecondaryPopup* p = weak.get();
        if (!p || meta_flag(p, account::AD_PENDING_META)) return;
        if (*finished) (*finished)();
        g->dialogs().close_dialog_with_effect(p);
    });
    // Kept apart from the popup's meta flags, because a popup closed during the ad takes its flags
    // with it. One flag serves every press in this popup, so a second positive answer cannot pay
    // again.
    auto granted = std::make_shared<bool>(false);
    // The amount is captured by value: the player gets the number on the label even if the
    // strongest member changes during the ad.
    watch->pressed.connect([this, life, g, weak, watch, key, amount, finished, granted] {
        ui::SecondaryPopup* p = weak.get();
        if (!p || watch->is_disabled() || meta_flag(p, account::AD_PENDING_META) ||
            meta_flag(p, AD_REWARD_CLAIMED_META))
            return;
        // Set before the request, since the answer can come inside that call. Set afterwards, the
        // flag would outlast a prompt false, and the popup would stay pending with dead buttons.
        set_meta_flag(p, account::AD_PENDING_META, true);
        set_buttons_disabled(p, true);
        request_xunyuan_rewarded_ad(key, [this, life, g, weak, key, amount, finished,
                                          granted](bool ok) {
            if (!life->alive() || *granted) return;  // one grant per request
            ui::SecondaryPopup* p = weak.get();
            if (p) set_meta_flag(p, account::AD_PENDING_META, false);
            if (!ok) {
                // A failed ad leaves granted false and gives both buttons back, so the player may
                // try again or decline.
                if (p) set_buttons_disabled(p, false);
                return;
            }
            // Watched: granted even when another notice took the popup's place meanwhile.
            *granted = true;
            if (p) set_meta_flag(p, AD_REWARD_CLAIMED_META, true);
            Host& host = g->host();
            // A missing count starts from 0, so a first supply of 200 tokens stores 200; the add
            // saturates instead of wrapping at the integer limit.
            host.roster.state.set(key, saturating_add(host.roster.state.get_int(key, 0), amount));
            // Runs after the resource is added but before the HUD refresh and the save, so
            // whatever the callback spends or changes is shown and stored too.
            if (*finished) (*finished)();
            g->refresh_resource_hud();
            if (key == "funds")
                if (auto* screens = host.features.service<breakthrough::BreakthroughFeedback>())
                    screens->refresh_after_funds_supply();
            // Saved before the reward is confirmed, so that the confirmation does not go out while
            // the grant exists only in memory.
            shell::save_game(host);
            confirm_ad_reward_received(key);
            // Looked up again, because the callback or the refreshes above may have closed the
            // popup and left the earlier p dangling.
            if ((p = weak.get())) g->dialogs().close_dialog_node(p);
            g->settlement_launcher().open_ad_resource_settlement(Dict{{key, amount}});
        });
    });
    ui::finish_secondary_popup(stack, popup);
}

}  // namespace veltmar::xunyuan
