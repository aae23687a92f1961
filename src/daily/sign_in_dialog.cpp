/*
 * Builds the sign-in cards and the dialog that holds them, and connects both to the running game.
 * Data flows down: the host's rows and progress enter through apply_state, which configures each
 * card, and the card redraws itself from its stored fields. Presses flow up as signals from card
 * to dialog to the handlers set in open_sign_in_dialog. Opening commits the picks before a dialog
 * is made, and a paid claim feeds the new host state back into the dialog that is still open. The
 * dialog is found again through its stack field, so it may have closed in the meantime.
 */
#include "daily/sign_in_dialog.h"

#include <algorithm>

#include "daily/daily_screens.h"
#include "daily/daily_widgets.h"
#include "daily/seven_day_sign_in_rules.h"
#include "facilities/sect_facility_rules.h"
#include "registry/item_detail_service.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "shell/text_catalog.h"
#include "ui/dialog_stack.h"
#include "ui/floating_gain.h"
#include "ui/item_icon_atlas.h"
#include "ui/node_util.h"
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

constexpr const char* SIGN_IN_ART = "美术素材/UI控件/七天签到/";
constexpr const char* TITLE_DARK = "#3b2a14";
constexpr const char* TITLE_LIGHT = "#fff4c8";
constexpr const char* TITLE_OUTLINE = "#173326";

std::string sign_in_art(const char* file) {
    return std::string(SIGN_IN_ART) + file + ".png";
}

// The card's reward, or its schedule row when it carries no bonus.
Dict reward_or_schedule(const Dict& reward, int day) {
    // The test is for a bonus key, not for an empty Dict, so a row with jade alone also falls
    // back. Cards count days from 1 and the schedule from 0, hence the subtraction.
    if (reward.has("pill_tier") || reward.has("relic_id")) return reward;
    return sign_in::schedule_row(day - 1);
}

TextureRef bonus_icon(shell::GameHost* game, const Dict& display) {
    if (display.has("relic_id")) {
        // A relic's icon comes from the item detail service, so without a game, without that
        // service or with an unknown id the result is null. Pill icons need none of these.
        auto* treasury =
            game ? game->host().features.service<registry::ItemDetailService>() : nullptr;
        Dict item = sign_in::bonus_item(display.get_string("relic_id"));
        return treasury && !item.empty() ? treasury->inventory_icon(item) : nullptr;
    }
    return ui::FacilityIconAtlas::pill_texture(0, display.get_int("pill_tier", 1));
}

}  // namespace

// ---------------------------------------------------------------- the card

SevenDaySignInCard::SevenDaySignInCard() {
    set_name("SevenDaySignInCard");
    set_size(SIGN_IN_CARD_SIZE);
    mouse_filter = MouseFilter::Pass;
    build();
}

void SevenDaySignInCard::build() {
    // The node names given here are the ones redraw looks up, so a renamed node must be changed in
    // both places. The texts are placeholders until configure supplies the real values.
    picture(this, "Frame", sign_in_art("奖励框"), Rect2({0, 0}, SIGN_IN_CARD_SIZE));
    label(this, "DayLabel", "第一天", Rect2(0, 10, 288, 44), 30, TITLE_LIGHT);
    picture(this, "CrystalIcon", ui::settlement_resource_icon_path("recruit_jade"),
            Rect2(22, 62, 38, 38), true);
    label(this, "CrystalValue", "80", Rect2(64, 62, 90, 38), 26, widgets::INK, HAlign::Left);
    picture(this, "TokenIcon", ui::settlement_resource_icon_path("aptitude_jade"),
            Rect2(22, 104, 38, 38), true);
    label(this, "TokenValue", "400", Rect2(64, 104, 90, 38), 26, widgets::INK, HAlign::Left);
    // The icon and the amount are children of this frame, so hiding the frame hides them too. The
    // name sits on the card itself and has to be hidden separately.
    TextureRect* frame = picture(this, "BonusItemFrame", "", Rect2(170, 56, 92, 92));
    picture(frame, "BonusIcon", "", Rect2(0, 0, 92, 92), true);
    Label* value =
        label(frame, "BonusValue", "", Rect2(4, 62, 84, 28), 20, "#fff8e6", HAlign::Right);
    ui::style_scene_label(value, 20, Color::from_html("#fff8e6"), Color::from_html("#1b140c"), 4);
    value->horizontal_alignment = HAlign::Right;
    label(this, "BonusName", "", Rect2(146, 150, 140, 32), 22, widgets::INK);
    auto details = std::make_unique<Button>();
    details->set_name("BonusDetails");
    details->flat = true;
    // The button lies over the 92 pixel bonus frame and reaches 4 pixels beyond it on each side.
    // It is added after the frame, so it is on top of it.
    details->set_rect(Rect2(166, 52, 100, 100));
    details->focus_mode = FocusMode::None;
    Button* d = add_child(std::move(details));
    // The handlers hold a weak reference, so a card that is already gone turns a late press into
    // nothing instead of a use of freed memory.
    WeakRef<SevenDaySignInCard> weak = weak_ref<SevenDaySignInCard>();
    d->pressed.connect([weak] {
        SevenDaySignInCard* c = weak.get();
        if (!c) return;
        // The reward is read at the moment of the press, so this one connection stays right
        // however often configure replaces the row. A relic id takes precedence over a pill tier.
        const Dict r = reward_or_schedule(c->reward_, c->day_);
        const std::string id = r.get_string("relic_id");
        if (!id.empty())
            c->relic_detail_requested.emit(id);
        else if (r.has("pill_tier"))
            c->pill_detail_requested.emit(static_cast<int>(r.get_int("pill_tier")));
    });
    TextureButton* claim = widgets::picture_button(this, "ClaimButton", sign_in_art("待领取"),
                                                   "待领取", Rect2(18, 150, 124, 48), 24);
    claim->pressed.connect([weak] {
        SevenDaySignInCard* c = weak.get();
        // The state is checked here as well as through the disabled flag, so a claim is requested
        // from the current card alone.
        if (c && c->state_ == view::CardState::CURRENT) c->claim_requested.emit();
    });
}

void SevenDaySignInCard::configure(int day, int64_t crystals, int64_t tokens, view::CardState state,
                                   const Dict& reward) {
    // The stored values are brought into range once here: the day to 1..7 and negative amounts to
    // 0. redraw relies on that and does no checks of its own on them.
    day_ = std::clamp(day, 1, 7);
    crystals_ = std::max<int64_t>(0, crystals);
    tokens_ = std::max<int64_t>(0, tokens);
    state_ = state;
    reward_ = reward;
    redraw();
}

void SevenDaySignInCard::redraw() {
    auto* frame = get_node_as<TextureRect>("Frame");
    auto* day = get_node_as<Label>("DayLabel");
    auto* crystals = get_node_as<Label>("CrystalValue");
    auto* tokens = get_node_as<Label>("TokenValue");
    auto* claim = get_node_as<TextureButton>("ClaimButton");
    Label* caption = claim ? claim->get_node_as<Label>("Label") : nullptr;
    // The basic nodes are needed together, so the redraw stops before changing anything if one is
    // absent. The bonus nodes are checked separately further down.
    if (!frame || !day || !crystals || !tokens || !claim || !caption) return;
    const bool current = state_ == view::CardState::CURRENT;
    day->set_text(view::sign_in_day_title(day_));
    crystals->set_text(std::to_string(crystals_));
    tokens->set_text(std::to_string(tokens_));
    frame->set_texture(ui::load_ui_image(sign_in_art(current ? "奖励框当前" : "奖励框")));
    if (current)
        ui::style_scene_label(day, 30, Color::from_html(TITLE_DARK),
                              Color::from_html(widgets::PAPER_HALO), 3);
    else
        ui::style_scene_label(day, 30, Color::from_html(TITLE_LIGHT),
                              Color::from_html(TITLE_OUTLINE), 4);
    // The alignment is set after the styling call so that the title ends up centred whatever the
    // styling leaves behind.
    day->horizontal_alignment = HAlign::Center;

    // The bonus.
    const Dict r = reward_or_schedule(reward_, day_);
    // A row may carry its own finished bonus_display, which is preferred. Otherwise it is worked
    // out from the relic id or pill tier, and an empty result hides the bonus.
    Dict display = r.get_dict("bonus_display");
    if (display.empty()) display = sign_in::bonus_display(r);
    auto* bonus_frame = get_node_as<TextureRect>("BonusItemFrame");
    auto* icon = get_node_as<TextureRect>("BonusItemFrame/BonusIcon");
    auto* value = get_node_as<Label>("BonusItemFrame/BonusValue");
    auto* name = get_node_as<Label>("BonusName");
    auto* details = get_node_as<Button>("BonusDetails");
    const bool has_bonus = !display.empty();
    if (bonus_frame && icon && value && name) {
        bonus_frame->set_visible(has_bonus);
        name->set_visible(has_bonus);
        if (has_bonus) {
            bonus_frame->set_texture(
                ui::ItemFrameAtlas::texture_for_tier(display.get_int("tier", 1)));
            const bool pill = display.has("pill_tier");
            // Pills are drawn at 72 percent of the frame: 92 * 0.72 gives 66.24, so the rect below
            // insets them by 12.88 on each side. Relics fill the full 92.
            const float side = pill ? 92 * 0.72f : 92;
            icon->set_rect(Rect2((92 - side) / 2, (92 - side) / 2, side, side));
            // icon_source is optional; without it the icon is blank while the frame, the amount
            // and the name still appear.
            icon->set_texture(icon_source ? icon_source(display) : TextureRef());
            value->set_text(std::to_string(display.get_int("amount", 1)));
            name->set_text(display.get_string("name"));
        }
    }
    if (details) {
        const bool detail = r.has("pill_tier") || !r.get_string("relic_id").empty();
        // Details need both something to open and a visible bonus. When either is missing, the
        // button also passes the mouse on, so it does not swallow input meant for the card
        // beneath.
        details->set_disabled(!detail || !has_bonus);
        details->mouse_filter = detail && has_bonus ? MouseFilter::Stop : MouseFilter::Pass;
    }

    // The claim control.
    const char* art = state_ == view::CardState::CLAIMED ? "已领取"
                      : current                          ? "签到领奖"
                                                         : "待领取";
    widgets::set_button_picture(claim, sign_in_art(art));
    claim->set_disabled(!current);
    caption->set_text(view::sign_in_claim_caption(state_));
    // Light on the lacquer with a dark outline in every state, so the caption reads.
    ui::style_scene_label(caption, 24, Color::from_html("#fff4c8"), Color::from_html(TITLE_OUTLINE),
                          current ? 4 : 3);
    caption->horizontal_alignment = HAlign::Center;
    // A claimed card is dimmed to 80 percent. The other states reset the value to full, which
    // matters because the same card is configured again for each cycle.
    const float bright = state_ == view::CardState::CLAIMED ? 0.8f : 1.0f;
    modulate = Color(bright, bright, bright, 1);
}

// ---------------------------------------------------------------- the dialog

SevenDaySignInDialog::SevenDaySignInDialog() {
    set_name("SevenDaySignInDialog");
    mouse_filter = MouseFilter::Stop;
    set_size(SIGN_IN_DIALOG_SIZE);
    set_custom_minimum_size(SIGN_IN_DIALOG_SIZE);
    build();
}

void SevenDaySignInDialog::build() {
    auto title = ui::make_label(shell::authored_text("daily.sign_in.title"), 42, HAlign::Center);
    title->set_name("TitleLabel");
    add_child(std::move(title));
    ui::PopupTemplate::apply_to_dialog(this, Dict{{"frame_width", 668},
                                                  {"frame_top", 20},
                                                  {"frame_height", 1070},
                                                  {"resize_dialog", false},
                                                  {"layout_close_button", false}});
    label(this, "Subtitle", shell::authored_text("daily.sign_in.subtitle"), Rect2(64, 84, 540, 40),
          24, widgets::INK_SOFT);
    auto cards = std::make_unique<Control>("Cards");
    cards->set_size(SIGN_IN_DIALOG_SIZE);
    // This container is as large as the whole dialog, so it ignores the mouse and leaves the
    // controls beneath it within reach.
    cards->mouse_filter = MouseFilter::Ignore;
    Control* group = add_child(std::move(cards));
    WeakRef<SevenDaySignInDialog> weak = weak_ref<SevenDaySignInDialog>();
    for (int i = 0; i < 7; ++i) {
        auto card = std::make_unique<SevenDaySignInCard>();
        card->set_name("Card" + std::to_string(i + 1));
        // Six cards fill two columns, with i / 2 as an integer row: card index 3 sits at x 340, y
        // 132 + 218 = 350. The seventh goes on the next row, 132 + 218 * 3 = 786, at x 190,
        // halfway between the columns.
        const Vector2 at = i < 6 ? Vector2{i % 2 == 0 ? 40.0f : 340.0f, 132.0f + 218.0f * (i / 2)}
                                 : Vector2{190, 786};
        card->set_position(at);
        SevenDaySignInCard* c = group->add_child(std::move(card));
        // The dialog repeats each card's signals as its own, so its owner connects once instead of
        // to seven cards.
        c->claim_requested.connect([weak] {
            if (SevenDaySignInDialog* d = weak.get()) d->claim_requested.emit();
        });
        c->relic_detail_requested.connect([weak](const std::string& id) {
            if (SevenDaySignInDialog* d = weak.get()) d->relic_detail_requested.emit(id);
        });
        c->pill_detail_requested.connect([weak](int tier) {
            if (SevenDaySignInDialog* d = weak.get()) d->pill_detail_requested.emit(tier);
        });
    }
    widgets::close_button(this, Rect2(291, 1040, 86, 86), [weak] {
        if (SevenDaySignInDialog* d = weak.get()) d->close_requested.emit();
    });
    // This first fill has no host rows, so the cards show plain schedule rows. Since icon_source
    // is not set yet either, the bonus icons stay blank until the next apply_state.
    apply_state(1, false, Array());
}

SevenDaySignInCard* SevenDaySignInDialog::card(int index) const {
    // The index starts at 0 while the node names start at Card1, so index 6 finds Card7.
    return get_node_as<SevenDaySignInCard>("Cards/Card" + std::to_string(index + 1));
}

void SevenDaySignInDialog::apply_state(int64_t cycle_day, bool today_claimed, const Array& rewards,
                                       const std::string& refusal) {
    if (auto* subtitle = get_node_as<Label>("Subtitle")) {
        // An empty refusal puts the normal text and colour back, so a warning from an earlier call
        // does not linger.
        subtitle->set_text(refusal.empty() ? shell::authored_text("daily.sign_in.subtitle")
                                           : refusal);
        subtitle->add_theme_color_override(
            "font_color", Color::from_html(refusal.empty() ? widgets::INK_SOFT : REFUSAL_RED));
    }
    for (int i = 0; i < 7; ++i) {
        SevenDaySignInCard* c = card(i);
        if (!c) continue;
        // The icon source must be handed over before configure, because configure redraws at once
        // and asks it for the texture.
        c->icon_source = icon_source;
        Dict reward = i < static_cast<int>(rewards.size()) && rewards[i].is_dict()
                          ? rewards[i].as_dict()
                          : sign_in::schedule_row(i);
        const Dict row = sign_in::schedule_row(i);
        // Amounts missing from a given row are taken from the schedule, at its full value. A
        // stored zero counts as present and stays zero.
        c->configure(i + 1, reward.get_int("recruit_jade", row.get_int("recruit_jade")),
                     reward.get_int("aptitude_jade", row.get_int("aptitude_jade")),
                     view::sign_in_card_state(i, cycle_day, today_claimed), reward);
    }
}

// ---------------------------------------------------------------- the host's side

namespace {

SevenDaySignInDialog* shown_sign_in_dialog(shell::GameHost& game) {
    // The result is null when the field holds no dialog or one of another type, so callers test it
    // before use.
    return dynamic_cast<SevenDaySignInDialog*>(game.dialogs().dialog(SIGN_IN_DIALOG_FIELD));
}

void apply_host_state(shell::GameHost& game, SevenDaySignInDialog* dialog) {
    Host& host = game.host();
    const Array rows = sign_in_display_rewards(host);
    // A date set back before the last sign-in holds every day; the subtitle says why.
    dialog->apply_state(host.roster.state.get_int("sign_in_cycle_day", 0),
                        sign_in_today_claimed(host), rows,
                        sign_in_date_behind(host) ? sign_in::DATE_BEFORE_LAST : "");
}

}  // namespace

void open_sign_in_dialog(shell::GameHost& game) {
    if (!game.feature_entry_allowed("sign_in")) return;
    ui::DialogStack& stack = game.dialogs();
    // A dialog that is already open is closed first, so the field is free for the new one. If the
    // commit below fails, no sign-in dialog is left on screen.
    if (Node* open = stack.dialog(SIGN_IN_DIALOG_FIELD)) stack.close_dialog_node(open);
    // The picks are committed before anything is shown. If that fails, a tip appears and the
    // opening ends, so no card offers a bonus that was not committed.
    if (!commit_sign_in_picks(game.host())) {
        game.show_small_tip(SIGN_IN_PICKS_FAILED);
        return;
    }
    auto dialog = std::make_unique<SevenDaySignInDialog>();
    shell::GameHost* g = &game;
    // Set before the host state is applied, so the first fill with real rows already has its
    // icons.
    dialog->icon_source = [g](const Dict& display) { return bonus_icon(g, display); };
    dialog->relic_detail_requested.connect(
        [g](const std::string& id) { open_sign_in_relic_detail(*g, id); });
    dialog->pill_detail_requested.connect([g](int tier) { open_sign_in_pill_detail(*g, tier); });
    dialog->claim_requested.connect([g] { claim_sign_in_on_screen(*g); });
    // The plain pointer is taken before ownership moves into the stack. It is used by the dialog's
    // own close signal, which is emitted while the dialog exists.
    SevenDaySignInDialog* raw = dialog.get();
    dialog->close_requested.connect([g, raw] { g->dialogs().close_dialog_with_effect(raw); });
    // When no dialog was opened the result is null and the host state is not applied.
    if (Control* opened =
            widgets::open_fitted_dialog(game, SIGN_IN_DIALOG_FIELD, std::move(dialog), 67))
        apply_host_state(game, dynamic_cast<SevenDaySignInDialog*>(opened));
}

void claim_sign_in_on_screen(shell::GameHost& game) {
    const SignInClaim c = claim_sign_in_reward(game.host());
    // Anything but a paid claim ends here with the tip chosen by the claim, and the HUD, the
    // floating gains and the settlement are left alone.
    if (c.outcome != ClaimOutcome::PAID) {
        game.show_small_tip(c.tip, c.red ? REFUSAL_RED : shell::TIP_INK_COLOUR);
        return;
    }
    refresh_task_shortcut(game);
    game.refresh_resource_hud();
    const Color green = Color::from_html(GAIN_GREEN);
    ui::FloatingGains& floats = game.floating_gains();
    Dict bundle;
    for (const char* key : {"recruit_jade", "aptitude_jade"}) {
        const int64_t amount = c.reward.get_int(key, 0);
        // An amount of zero or less gets neither a floating text nor a place in the settlement.
        if (amount <= 0) continue;
        bundle.set(key, amount);
        floats.show_floating_gain("+" + ui::formatted_resource_value(amount),
                                  floats.resource_float_position(key), green);
    }
    Dict display = sign_in::bonus_display(c.reward);
    if (!display.empty()) {
        TextureRef icon = bonus_icon(&game, display);
        // The bonus joins the settlement only when its icon could be loaded, because the item
        // refers to the texture by a cache key. The key is built from the display name, so a later
        // reward of the same name writes to the same key.
        if (icon) {
            const std::string key = "sign_in_reward_icon/" + display.get_string("name");
            texture_cache().put(key, icon);
            display.set("icon", key);
            bundle.set("items", Array{display});
        }
    }
    // The reward flies back to the sign-in dialog, which stays open.
    WeakRef<shell::GameHost> ref = game.weak_ref<shell::GameHost>();
    // The callback can run after this function has returned, so it holds the game weakly and looks
    // the dialog up again instead of keeping a pointer to it.
    ui::SettlementDialog* screen = game.settlement_launcher().open_reward_settlement(bundle, [ref] {
        shell::GameHost* g = ref.get();
        if (!g) return;
        if (SevenDaySignInDialog* d = shown_sign_in_dialog(*g)) apply_host_state(*g, d);
    });
    if (screen) ui::set_meta_flag(screen, "preserve_reward_source");
    // The dialog is updated right away as well as in the callback, so the card shows as claimed
    // without waiting for the settlement.
    if (SevenDaySignInDialog* d = shown_sign_in_dialog(game)) apply_host_state(game, d);
}

void open_sign_in_relic_detail(shell::GameHost& game, const std::string& relic_id) {
    if (!shown_sign_in_dialog(game) || relic_id.empty()) return;
    bool picked = false;
    for (const auto& [slot, id] : game.host().roster.state.get_dict("sign_in_relic_rewards"))
        if (id.is_string() && id.str() == relic_id) picked = true;
    if (!picked) return;
    Dict item = sign_in::bonus_item(relic_id);
    auto* treasury = game.host().features.service<registry::ItemDetailService>();
    if (item.empty() || !treasury) return;
    item.set("inventory_kind", "xuhai_loot");
    treasury->open_item_detail(item, Dict{{"source", "sign_in_preview"}});
}

void open_sign_in_pill_detail(shell::GameHost& game, int tier) {
    // The tier has to be one the schedule pays, so zero, negative and unlisted tiers open nothing,
    // and neither does a request made after the dialog has closed.
    if (!shown_sign_in_dialog(game) || !sign_in::schedule_has_pill_tier(tier)) return;
    auto* treasury = game.host().features.service<registry::ItemDetailService>();
    if (!treasury) return;
    treasury->open_item_detail(facilities::pill_item(0, tier), Dict{{"source", "sign_in_preview"}});
}

}  // namespace veltmar::daily
