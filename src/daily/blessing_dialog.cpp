/*
 * Builds the blessing dialog and drives it from the host: opening it, claiming through a rewarded
 * video and refreshing it about once a second. The dialog emits signals and is told its state
 * through apply_state, while the free functions look it up in the dialog stack each time, so it
 * may be closed in between. A claim begins a request, refreshes, asks for the video, answers the
 * request and refreshes again, with a serial tying the answer to its request. The last active flag
 * and the frame clock live in the host's feature fields, so they outlast the dialog.
 */
#include "daily/blessing_dialog.h"

#include "account/rewarded_ad_button_view.h"
#include "account/rewarded_ad_rules.h"
#include "battle/xunyuan_flow_service.h"
#include "daily/daily_dialog_rules.h"
#include "daily/daily_reward_rules.h"
#include "daily/daily_screens.h"
#include "daily/daily_widgets.h"
#include "daily/immortal_blessing_rules.h"
#include "items/market_view_service.h"
#include "main_screen/main_screen.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "shell/text_catalog.h"
#include "ui/dialog_stack.h"
#include "ui/popup_template.h"
#include "ui/settlement_launcher.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"
#include "xuhai_gear/xuhai_gear_service.h"

namespace veltmar::daily {

namespace {

using widgets::label;
using widgets::picture;

constexpr const char* BLESSING_ART = "美术素材/UI控件/仙门赐福/";

std::string blessing_art(const char* file) {
    return std::string(BLESSING_ART) + file + ".png";
}

}  // namespace

ImmortalBlessingDialog::ImmortalBlessingDialog() {
    set_name("ImmortalBlessingDialog");
    mouse_filter = MouseFilter::Stop;
    set_size(BLESSING_DIALOG_SIZE);
    set_custom_minimum_size(BLESSING_DIALOG_SIZE);
    build();
}

// Runs once, from the constructor. The node names given here are the ones apply_state looks up
// later, so a renamed node would silently stop being updated.
void ImmortalBlessingDialog::build() {
    auto title = ui::make_label("仙门赐福", 42, HAlign::Center);
    title->set_name("TitleLabel");
    add_child(std::move(title));
    ui::PopupTemplate::apply_to_dialog(this, Dict{{"frame_width", 668},
                                                  {"frame_top", 20},
                                                  {"frame_height", 1120},
                                                  {"resize_dialog", false},
                                                  {"layout_close_button", false}});
    picture(this, "Banner", blessing_art("横幅"), Rect2(54, 104, 560, 180));
    label(this, "Intro", shell::authored_text("daily.blessing.intro"), Rect2(64, 294, 540, 44), 26,
          widgets::INK);
    // Rows are 60 apart and 50 high: the first starts at 350, the seventh at 350 + 60 * 6 = 710
    // and ends at 760, clear of the countdown at 836. The text keys count from 1, so boost_1 to
    // boost_7 must exist in the catalog.
    for (int i = 0; i < BLESSING_BOOST_COUNT; ++i) {
        const float y = 350.0f + 60.0f * static_cast<float>(i);
        picture(this, "BoostMark" + std::to_string(i + 1), blessing_art("赐福纹"),
                Rect2(78, y + 10, 30, 30), true);
        label(this, "Boost" + std::to_string(i + 1),
              shell::authored_text("daily.blessing.boost_" + std::to_string(i + 1)),
              Rect2(118, y, 480, 50), 26, widgets::INK, HAlign::Left);
    }
    label(this, "RemainingLabel", "", Rect2(84, 836, 500, 46), 30, widgets::VALUE_GREEN);
    auto claim = std::make_unique<TextureButton>();
    claim->set_name("ClaimButton");
    claim->ignore_texture_size = true;
    claim->stretch_mode = StretchMode::Scale;
    claim->focus_mode = FocusMode::None;
    claim->set_rect(Rect2(209, 890, 250, 100));
    TextureButton* c = add_child(std::move(claim));
    widgets::set_button_picture(c, blessing_art("领取按钮"));
    auto caption = ui::make_label("赐福三日", 42, HAlign::Center);
    caption->set_name("Label");
    caption->set_rect(Rect2(0, 0, 250, 100));
    caption->vertical_alignment = VAlign::Center;
    // The caption covers the whole button, so it has to let the mouse through or the button would
    // not get the press.
    caption->mouse_filter = MouseFilter::Ignore;
    Label* l = c->add_child(std::move(caption));
    ui::style_bright_button_label(l, 42);
    // The buttons' handlers hold the dialog weakly: a press that arrives after it is gone does
    // nothing.
    WeakRef<ImmortalBlessingDialog> weak = weak_ref<ImmortalBlessingDialog>();
    c->pressed.connect([weak] {
        if (ImmortalBlessingDialog* d = weak.get()) d->claim_requested.emit();
    });
    Label* hint = label(this, account::AD_HINT_NAME, "", Rect2(64, 996, 540, 40), 24, widgets::INK);
    hint->add_theme_font_size_override("font_size", 24);
    widgets::close_button(this, Rect2(291, 1136, 86, 86), [weak] {
        if (ImmortalBlessingDialog* d = weak.get()) d->close_requested.emit();
    });
    // Gives the labels and the button a valid idle look before the host knows the dialog. `ads` is
    // still null here, so no hint shows until the refresh that follows opening.
    apply_state(false, 0, false);
}

// Gathers the day's ad status, lets blessing_view decide what to show and copies the result to the
// nodes. It can be called repeatedly with any state, since visibility, texts, tint and the
// disabled flag are set anew on each call.
void ImmortalBlessingDialog::apply_state(bool is_active, int64_t remaining, bool pending) {
    bool ad_free = false;
    int watched = 0;
    if (ads) {
        const account::DailyAdStatus status = ads->daily_status(immortal_blessing::PLACEMENT);
        ad_free = status.free;
        watched = status.watched;
    }
    const view::BlessingView v =
        view::blessing_view(is_active, remaining, pending, ads != nullptr, ad_free, watched);
    auto* claim = get_node_as<TextureButton>("ClaimButton");
    if (claim) {
        claim->set_disabled(v.claim_disabled);
        auto* caption = claim->get_node_as<Label>("Label");
        // A plain caption stands for a claim without a video (active, waiting or ad-free), so an
        // icon left by an earlier state is hidden. Otherwise apply_video_button sets the caption.
        if (v.plain_label) {
            if (auto* icon = claim->get_node_as<TextureRect>("VideoIcon")) icon->hide();
            if (caption) {
                caption->set_text(v.label);
                // Shrinks a point at a time until the text fits 220 of the button's 250, leaving
                // 15 on either side. It stops at 24 even if the text is still wider.
                int size = 42;
                while (size > 24 && ui::text_width_for_font(v.label, size) > 220) --size;
                caption->add_theme_font_size_override("font_size", size);
                caption->set_rect(Rect2({0, 0}, claim->get_size()));
                caption->horizontal_alignment = HAlign::Center;
            }
        } else {
            account::apply_video_button(claim, v.label, 42);
        }
        claim->modulate = v.claim_disabled ? Color(0.82f, 0.82f, 0.82f, 1) : Color(1, 1, 1, 1);
    }
    if (auto* r = get_node_as<Label>("RemainingLabel")) {
        r->set_visible(v.remaining_shown);
        r->set_text(v.remaining);
    }
    if (auto* hint = get_node_as<Label>(account::AD_HINT_NAME)) {
        hint->set_visible(v.hint_shown);
        hint->set_text(v.hint);
    }
}

// ---------------------------------------------------------------- the host's side

namespace {

// Starting from false means that a blessing already active at the first refresh counts as a change
// and redraws the boosted views once.
struct BlessingScreenFields {
    bool was_active = false;
    double clock = 0.0;
};

BlessingScreenFields& screen_fields(shell::GameHost& game) {
    return game.host().features.fields<BlessingScreenFields>();
}

ImmortalBlessingDialog* open_dialog(shell::GameHost& game) {
    return dynamic_cast<ImmortalBlessingDialog*>(game.dialogs().dialog(BLESSING_DIALOG_FIELD));
}

account::RewardedAdService* ad_service(shell::GameHost& game) {
    return game.host().features.service<account::RewardedAdService>();
}

}  // namespace

// An open dialog is updated on every call, since its countdown moves; the wider redraw below runs
// just when the blessing starts or ends. That keeps the call from daily_frame cheap.
void refresh_immortal_blessing_state(shell::GameHost& game) {
    Host& host = game.host();
    const int64_t now = daily_now(host);
    const bool active = people::immortal_blessing::active(host.roster.state, now);
    if (ImmortalBlessingDialog* d = open_dialog(game))
        d->apply_state(active, people::immortal_blessing::remaining_seconds(host.roster.state, now),
                       host.immortal_blessing_ad_pending);
    BlessingScreenFields& f = screen_fields(game);
    if (active == f.was_active) return;
    // Stored before the redraws, so a refresh reached from one of them finds no change and does
    // not start them again.
    f.was_active = active;
    // Every view that shows a boosted value is drawn again.
    if (host.screen_mode == ScreenMode::MAIN && !host.roster.leader.empty()) {
        game.refresh_resource_hud();
        game.main_screen().refresh_role_cards();
        game.main_screen().refresh_main_upgrade_notices();
    }
    // The market and gear services may be absent; each is asked to redraw only if it is
    // registered.
    if (auto* market = host.features.service<items::MarketViewService>())
        market->repopulate_open_market(game);  // its refresh count
    if (auto* gear = host.features.service<xuhai_gear::XuhaiGearService>())
        gear->defer_redraw(game);  // the safe box's cells, the search times
    // An open treasury follows the blessing on its own (its safe box and sale values), so a
    // sale under way there is not rebuilt twice.
}

void open_immortal_blessing_dialog(shell::GameHost& game) {
    if (!game.feature_entry_allowed("blessing")) return;
    // A second request while the dialog is open leaves the open one as it is.
    if (open_dialog(game)) return;
    auto dialog = std::make_unique<ImmortalBlessingDialog>();
    // Must be set before the refresh at the end, which reads it for the hint and the ad-free
    // caption.
    dialog->ads = ad_service(game);
    shell::GameHost* g = &game;
    dialog->claim_requested.connect([g] { claim_immortal_blessing(*g); });
    ImmortalBlessingDialog* raw = dialog.get();
    dialog->close_requested.connect([g, raw] { g->dialogs().close_dialog_with_effect(raw); });
    widgets::open_fitted_dialog(game, BLESSING_DIALOG_FIELD, std::move(dialog), 70);
    // Replaces the idle look from the constructor at once, instead of leaving it until the next
    // tick of daily_frame.
    refresh_immortal_blessing_state(game);
}

// The entry is checked again here because the dialog may have been open since before it was closed
// off. A negative serial means no request was begun, and nothing else happens.
void claim_immortal_blessing(shell::GameHost& game) {
    if (!game.feature_entry_allowed("blessing")) return;
    Host& host = game.host();
    const int64_t serial = begin_blessing_request(host);
    if (serial < 0) return;
    // Shows the waiting state before the video is asked for, which disables the button against a
    // second press.
    refresh_immortal_blessing_state(game);
    auto* flow = host.features.service<battle::XunyuanFlowService>();
    // The answer may come long after this call, so it holds the host weakly and looks the flow
    // service up again rather than keeping `flow`.
    WeakRef<shell::GameHost> ref = game.weak_ref<shell::GameHost>();
    auto answer = [ref, serial](bool earned) {
        shell::GameHost* g = ref.get();
        if (!g) return;
        const BlessingAnswer a = answer_blessing_request(g->host(), serial, earned);
        if (a == BlessingAnswer::ACTIVATED || a == BlessingAnswer::ACTIVATED_UNSAVED) {
            // The video was watched: the reward counts whatever the save answered.
            if (auto* f = g->host().features.service<battle::XunyuanFlowService>())
                f->confirm_ad_reward_received(immortal_blessing::PLACEMENT);
            if (a == BlessingAnswer::ACTIVATED)
                g->settlement_launcher().show_ad_reward_notice(immortal_blessing::PLACEMENT);
            else
                g->show_small_tip(shell::authored_text("daily.blessing.unsaved"));
        }
        // Runs for every answer, earned or not, so the button leaves the waiting state once the
        // request is no longer pending.
        refresh_immortal_blessing_state(*g);
    };
    // With no flow service the request is answered as not earned right away; left unanswered, the
    // request begun above would stay open.
    if (flow)
        flow->request_xunyuan_rewarded_ad(immortal_blessing::PLACEMENT, answer);
    else
        answer(false);
}

// Adds up frame times and refreshes once they reach a second. The surplus is dropped: frames of
// 0.4 s refresh on the third, at 1.2, and count again from 0. One long frame gives a single
// refresh.
void daily_frame(shell::GameHost& game, double delta) {
    BlessingScreenFields& f = screen_fields(game);
    f.clock += delta;
    if (f.clock < 1.0) return;
    f.clock = 0.0;
    refresh_immortal_blessing_state(game);
}

}  // namespace veltmar::daily
