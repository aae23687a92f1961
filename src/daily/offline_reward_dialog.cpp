/*
 * Builds the offline reward dialog, fills it from a preview and carries a claim from the button to
 * its result. The dialog creates its nodes once in the constructor; set_preview then finds them by
 * path and changes their texts and states. The button just emits a signal, which the host's side
 * connects to the start of the claim. The claim in flight lives in the host's daily fields, and
 * its outcome appears when the poll function picks it up, so that function has to be called
 * repeatedly.
 */
#include "daily/offline_reward_dialog.h"

#include "daily/daily_dialog_rules.h"
#include "daily/daily_screens.h"
#include "daily/daily_widgets.h"
#include "registry/task_shortcut_service.h"
#include "shell/game_host.h"
#include "shell/text_catalog.h"
#include "ui/dialog_stack.h"
#include "ui/floating_gain.h"
#include "ui/popup_template.h"
#include "ui/resource_value_rules.h"
#include "ui/settlement_launcher.h"
#include "ui/settlement_reward_rules.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::daily {

namespace {

using widgets::label;
using widgets::picture;

constexpr const char* OFFLINE_ART = "美术素材/UI控件/离线收益/";
constexpr float CUMULATIVE_Y = 450;

std::string offline_art(const char* file) {
    return std::string(OFFLINE_ART) + file + ".png";
}

// The name is also part of the node path that set_preview writes to, so renaming a card here
// without changing the path there leaves its amount at "+0".
struct Card {
    const char* name;
    const char* art;
    const char* resource;
    const char* caption_id;
    float x;
};
// The cards are 160 wide and start 192 apart, which leaves gaps of 32. From 62 to 606 they sit 18
// inside both edges of the backdrop, which runs from 44 to 624.
constexpr Card CARDS[] = {
    {"FundsCard", "灵石卡", "funds", "daily.offline.card_funds", 62},
    {"TokensCard", "宗门令卡", "aptitude_jade", "daily.offline.card_tokens", 254},
    {"ExperienceCard", "修为卡", "martial_exp", "daily.offline.card_exp", 446},
};

}  // namespace

OfflineRewardDialog::OfflineRewardDialog() {
    set_name("OfflineRewardDialog");
    mouse_filter = MouseFilter::Stop;
    set_size(OFFLINE_DIALOG_SIZE);
    set_custom_minimum_size(OFFLINE_DIALOG_SIZE);
    build();
}

// Node names given here are looked up by set_preview and layout_cumulative_row. The values are
// placeholders until the first preview is set.
void OfflineRewardDialog::build() {
    auto title = ui::make_label("离线收益", 42, HAlign::Center);
    title->set_name("TitleLabel");
    add_child(std::move(title));
    ui::PopupTemplate::apply_to_dialog(this, Dict{{"frame_width", 668},
                                                  {"frame_top", 15},
                                                  {"frame_height", 720},
                                                  {"resize_dialog", false},
                                                  {"layout_close_button", false}});
    auto made = std::make_unique<Control>("Content");
    made->set_size(OFFLINE_DIALOG_SIZE);
    made->mouse_filter = MouseFilter::Ignore;
    // Ownership moves into the tree; the returned plain pointer serves to add children during the
    // build.
    Control* content = add_child(std::move(made));

    picture(content, "Backdrop", offline_art("收益底框"), Rect2(44, 100, 580, 408));
    label(content, "HoursCaption", shell::authored_text("daily.offline.hours_caption"),
          Rect2(84, 116, 220, 56), 30, widgets::INK, HAlign::Right);
    Label* hours = label(content, "OfflineHoursValue", "0.0", Rect2(310, 112, 110, 64), 44,
                         widgets::VALUE_GREEN);
    hours->add_theme_font_size_override("font_size", 44);
    label(content, "HoursUnit", "小时", Rect2(420, 116, 120, 56), 30, widgets::INK, HAlign::Left);

    for (const Card& c : CARDS) {
        // The card is the parent of its icon, caption and amount, so their rectangles count from
        // the card's corner and are the same for each card.
        TextureRect* card = picture(content, c.name, offline_art(c.art), Rect2(c.x, 188, 160, 236));
        picture(card, "Icon", ui::settlement_resource_icon_path(c.resource), Rect2(34, 34, 92, 92),
                true);
        // Heavy strokes over the card's picture.
        Label* caption = label(card, "Caption", shell::authored_text(c.caption_id),
                               Rect2(10, 128, 140, 40), 30, widgets::INK);
        caption->add_theme_font_override("font", ui::heavy_font());
        label(card, "Amount", "+0", Rect2(8, 170, 144, 48), 34, widgets::VALUE_GREEN);
    }

    auto row = std::make_unique<Control>("CumulativeRow");
    row->set_rect(Rect2(44, CUMULATIVE_Y, 580, 50));
    row->mouse_filter = MouseFilter::Ignore;
    Control* r = content->add_child(std::move(row));
    // The three labels share position 0 here; layout_cumulative_row gives them their real widths
    // and places once the texts are known.
    label(r, "Prefix", "当前累计", Rect2(0, 0, 200, 50), 28, widgets::INK, HAlign::Left);
    label(r, "Years", "0.0", Rect2(0, 0, 80, 50), 32, widgets::VALUE_GREEN, HAlign::Left);
    label(r, "Suffix", shell::authored_text("daily.offline.cumulative_suffix"),
          Rect2(0, 0, 300, 50), 28, widgets::INK, HAlign::Left);

    TextureButton* claim =
        widgets::picture_button(content, "ClaimButton", widgets::control_art("长通用按钮1"),
                                "领取收益", Rect2(208, 524, 252, 80), 32);
    // The handler holds the dialog weakly, so a press that arrives after the dialog is gone does
    // nothing.
    WeakRef<OfflineRewardDialog> weak = weak_ref<OfflineRewardDialog>();
    claim->pressed.connect([weak] {
        if (OfflineRewardDialog* d = weak.get()) d->claim_requested.emit();
    });
    label(content, "DismissHint", shell::authored_text("daily.offline.dismiss_hint"),
          Rect2(84, 612, 500, 40), 26);
}

// The formatted texts come from offline_dialog_view; this method puts them into the nodes. It can
// be called again with another preview, since it sets both the enabled and the disabled look.
void OfflineRewardDialog::set_preview(const OfflineRewardPreview& preview) {
    const view::OfflineDialogView v = view::offline_dialog_view(preview);
    // A path that finds no label is passed over silently, so a mistyped name shows up as a text
    // that never changes.
    auto set = [this](const char* path, const std::string& text) {
        if (auto* l = get_node_as<Label>(path)) l->set_text(text);
    };
    // Before the first claim the hours run from the founding: a player who never left is not
    // told of time away.
    set("Content/HoursCaption",
        shell::authored_text(preview.starter ? "daily.offline.hours_caption_first"
                                             : "daily.offline.hours_caption"));
    set("Content/OfflineHoursValue", v.hours);
    set("Content/FundsCard/Amount", v.funds);
    set("Content/TokensCard/Amount", v.tokens);
    set("Content/ExperienceCard/Amount", v.years);
    set("Content/CumulativeRow/Prefix", v.prefix);
    set("Content/CumulativeRow/Years", v.cumulative);
    // Visibility has to be settled before the row is laid out below, because hidden labels take no
    // width there. With both hidden, the prefix stands centred alone.
    for (const char* p : {"Content/CumulativeRow/Years", "Content/CumulativeRow/Suffix"})
        if (auto* l = get_node_as<Label>(p)) l->set_visible(v.cumulative_shown);
    if (auto* prefix = get_node_as<Label>("Content/CumulativeRow/Prefix"))
        prefix->add_theme_color_override("font_color", Color::from_html(widgets::INK));
    // The disabled flag, the picture and the caption change together, so a claim that is not
    // possible also looks grey.
    if (auto* claim = get_node_as<TextureButton>("Content/ClaimButton")) {
        claim->set_disabled(!v.claim_enabled);
        widgets::set_button_picture(
            claim, widgets::control_art(v.claim_enabled ? "长通用按钮1" : "长通用按钮灰"));
        if (auto* caption = claim->get_node_as<Label>("Label")) caption->set_text(v.claim_label);
    }
    // Comes last because the widths depend on the texts and the visibility set above.
    layout_cumulative_row();
}

// Prefix, years and suffix as one centred line.
void OfflineRewardDialog::layout_cumulative_row() {
    // Measures the visible labels first, then places them from the left edge of the centred block.
    // With widths of 120, 68 and 92 in the 580 wide row the total is 280, so the labels start at
    // 150, 270 and 338.
    Control* row = get_node_as<Control>("Content/CumulativeRow");
    if (!row) return;
    std::vector<Label*> parts;
    float total = 0;
    for (const char* name : {"Prefix", "Years", "Suffix"}) {
        auto* l = row->get_node_as<Label>(name);
        if (!l || !l->is_visible()) continue;
        // Each label is measured at its own font size, as the years are larger than the words
        // around them; the 8 is slack on top of the measured width.
        const float w =
            ui::text_width_for_font(l->get_text(), l->get_theme_font_size("font_size")) + 8;
        l->set_size({w, 50});
        parts.push_back(l);
        total += w;
    }
    float x = (row->get_size().x - total) / 2;
    for (Label* l : parts) {
        l->set_position({x, 0});
        x += l->get_size().x;
    }
}

// ---------------------------------------------------------------- the host's side

void open_offline_reward_dialog(shell::GameHost& game) {
    // Opening depends on the "welfare" entry being allowed; otherwise nothing happens and an open
    // dialog stays as it is.
    if (!game.feature_entry_allowed("welfare")) return;
    ui::DialogStack& stack = game.dialogs();
    // A dialog already open is closed first, so the field holds one dialog and the new one starts
    // from a fresh preview.
    if (Node* open = stack.dialog(OFFLINE_DIALOG_FIELD)) stack.close_dialog_node(open);
    auto dialog = std::make_unique<OfflineRewardDialog>();
    // The preview is taken once, at opening; the amounts shown do not grow while the dialog stays
    // open.
    dialog->set_preview(offline_reward_preview(game.host()));
    shell::GameHost* g = &game;
    // The handler keeps a plain pointer to the host, which must therefore outlive the dialog.
    dialog->claim_requested.connect([g] { claim_offline_rewards_on_screen(*g); });
    widgets::open_fitted_dialog(game, OFFLINE_DIALOG_FIELD, std::move(dialog));
}

void refresh_task_shortcut(shell::GameHost& game) {
    if (auto* shortcut = game.host().features.service<registry::TaskShortcutService>())
        shortcut->refresh_main_task_shortcut();
}

namespace {

// Declared ahead because the poll function below uses it before its definition.
void show_claim_outcome(shell::GameHost& game, const OfflineClaim& c);

}  // namespace

// Starts the claim and reports just a refusal. Other outcomes reach the player through
// poll_offline_claim_on_screen, so nothing is shown as paid at this point.
void claim_offline_rewards_on_screen(shell::GameHost& game) {
    OfflineClaimInFlight& claim = daily_fields(game.host()).offline_claim;
    if (claim.active) return;  // the one in flight answers first
    const OfflineClaim c = begin_offline_claim(game.host(), claim);
    if (c.outcome == ClaimOutcome::REFUSED) {
        game.show_small_tip(c.tip, REFUSAL_RED);
        return;
    }
    // The save starts in the next frame and the outcome shows once it is written.
}

void poll_offline_claim_on_screen(shell::GameHost& game) {
    OfflineClaimInFlight& claim = daily_fields(game.host()).offline_claim;
    // An empty result means there is no outcome to show yet, and the call ends without touching
    // the screen.
    if (std::optional<OfflineClaim> c = poll_offline_claim(game.host(), claim))
        show_claim_outcome(game, *c);
}

namespace {

// The amounts shown come from the claim's own record of what was paid, not from the preview the
// dialog displayed.
void show_claim_outcome(shell::GameHost& game, const OfflineClaim& c) {
    // A rolled-back claim also took its counter back: the shortcut is drawn again.
    refresh_task_shortcut(game);
    // After a failed save the dialog is left open with its button, so the player can try again.
    if (c.outcome == ClaimOutcome::SAVE_FAILED) {
        game.show_small_tip(c.tip);
        return;
    }
    game.refresh_resource_hud();
    const Color green = Color::from_html(GAIN_GREEN);
    ui::FloatingGains& floats = game.floating_gains();
    // The tests for more than zero keep a "+0" from floating up. Experience has no floating text
    // and appears just in the settlement below.
    if (c.paid.funds > 0)
        floats.show_floating_gain("+" + ui::formatted_resource_value(c.paid.funds),
                                  floats.resource_float_position("funds"), green);
    if (c.paid.tokens > 0)
        floats.show_floating_gain("+" + ui::formatted_resource_value(c.paid.tokens),
                                  floats.resource_float_position("aptitude_jade"), green);
    Dict bundle;
    if (c.paid.funds > 0) bundle.set("funds", c.paid.funds);
    if (c.paid.tokens > 0) bundle.set("aptitude_jade", c.paid.tokens);
    if (c.paid.total_exp > 0) bundle.set("martial_exp", c.paid.total_exp);
    WeakRef<shell::GameHost> ref = game.weak_ref<shell::GameHost>();
    // The callback looks the dialog up again when it runs instead of keeping a pointer, since by
    // then the dialog may be closed or replaced. The host itself is held weakly for the same
    // reason.
    game.settlement_launcher().open_reward_settlement(bundle, [ref] {
        shell::GameHost* g = ref.get();
        if (!g) return;
        if (Node* open = g->dialogs().dialog(OFFLINE_DIALOG_FIELD))
            g->dialogs().close_dialog_node(open);
    });
}

}  // namespace

}  // namespace veltmar::daily
