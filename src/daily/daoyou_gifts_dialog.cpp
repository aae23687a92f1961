/*
 * Shows what each lifetime count of watched ads earns, which gifts are claimed, and pays the
 * waiting ones. setup builds the nodes once and build_rows keeps weak references to the status
 * labels in row order; refresh fills them from the ad ledger, about once a second and after a
 * claim. Dialog and host functions reach the ledger through one adapter, so the claim button and
 * the availability answer follow the same rules. The claim itself is left to the gift rules, which
 * work through callbacks into the host.
 */
#include "daily/daoyou_gifts_dialog.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "account/account_feature.h"
#include "account/account_services.h"
#include "account/rewarded_ad_rules.h"
#include "battle/xunyuan_flow_service.h"
#include "daily/daily_dialog_rules.h"
#include "daily/daily_screens.h"
#include "daily/daily_widgets.h"
#include "daily/daoyou_gifts_rules.h"
#include "facilities/sect_facility_rules.h"
#include "platform/os_info.h"
#include "shell/game_host.h"
#include "shell/host_persistence.h"
#include "ui/dialog_stack.h"
#include "ui/item_icon_atlas.h"
#include "ui/node_util.h"
#include "ui/popup_template.h"
#include "ui/settlement_launcher.h"
#include "ui/settlement_reward_rules.h"
#include "ui/text_styling.h"
#include "ui/ui_textures.h"
#include "ui/widget_factory.h"

namespace veltmar::daily {

namespace {

using widgets::label;
using widgets::picture;

// Positions are in the dialog's own coordinates. The reward column is 562 - 182 = 380 wide, and
// build_rows fits each row's parts to that width.
constexpr float HEADER_Y = 252;
constexpr float ROW_Y = 306;
constexpr float ROW_PITCH = 40;
constexpr float COUNT_X = 50, REWARD_X = 182, STATUS_X = 562, TABLE_END = 676;
constexpr float REWARD_WIDTH = STATUS_X - REWARD_X;
constexpr const char* DIVIDER = "#8d8070";
constexpr const char* FORUM_HINT = "初次跳转奖励50玄晶";
constexpr const char* FORUM_DONE = "首次跳转奖励已领取";

// The ledger's gift part for the rules.
struct AdGiftLedger : daoyou_gifts::GiftLedger {
    // Borrowed from the ad service and set by the caller. When it is null the adapter answers with
    // 0 views and an empty record and refuses to store, so callers need no separate null path.
    account::DailyAdLedger* ledger = nullptr;
    int64_t lifetime(const std::string& account) override {
        return ledger ? ledger->lifetime(account) : 0;
    }
    Dict gifts(const std::string& account) override {
        // A copy, so the rules can edit the record without touching the ledger before store_gifts,
        // and the snapshot in refresh does not change behind its back.
        return ledger ? ledger->gifts(account).duplicate(true) : Dict();
    }
    bool store_gifts(const std::string& account, const Dict& gifts) override {
        return ledger && ledger->store_gifts(account, gifts);
    }
};

account::RewardedAdService* gift_ad_service(shell::GameHost& game) {
    return game.host().features.service<account::RewardedAdService>();
}

std::string current_account(shell::GameHost& game) {
    // The runtime may not exist yet; the account name is then empty.
    auto& rt = account::account_fields(game.host()).runtime;
    return rt ? rt->gate_fields().current_account : std::string();
}

ColorRect* rule(Control* parent, Rect2 r) {
    auto line = std::make_unique<ColorRect>(Color::from_html(DIVIDER));
    line->set_name("Rule");
    line->set_rect(r);
    line->mouse_filter = MouseFilter::Ignore;
    return parent->add_child(std::move(line));
}

RichTextLabel* rich(Control* parent, const std::string& name, Rect2 r, int size) {
    auto made = std::make_unique<RichTextLabel>();
    made->set_name(name);
    made->set_rect(r);
    made->mouse_filter = MouseFilter::Ignore;
    made->add_theme_font_size_override("normal_font_size", size);
    made->add_theme_font_size_override("font_size", size);
    made->add_theme_color_override("default_color", Color::from_html(widgets::INK));
    made->add_theme_color_override("font_color", Color::from_html(widgets::INK));
    return parent->add_child(std::move(made));
}

TextureRef part_icon(const Dict& part) {
    if (part.has("pill_tier"))
        return ui::FacilityIconAtlas::pill_texture(0, part.get_int("pill_tier"));
    const std::string key = part.get_string("resource");
    // The supply gift is paid as funds, so it borrows the funds icon; other keys name their own
    // icon.
    return ui::load_ui_image(ui::settlement_resource_icon_path(key == "supply" ? "funds" : key));
}

bool copy_to_clipboard(shell::GameHost& game, const std::string& text) {
    auto& fields = account::account_game_fields(game);
    // A clipboard function set in the account fields takes the place of the system one, and its
    // answer is returned as it is.
    if (fields.clipboard) return fields.clipboard(text);
    // The order matters: SDL's clipboard needs the video subsystem, so the call is reached only
    // with a display and video running. SDL returns 0 on success.
    return !platform::is_headless() && SDL_WasInit(SDL_INIT_VIDEO) &&
           SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace

Array pill_display_items(const Dict& pills) {
    Array items;
    for (const auto& [key, amount] : pills) {
        const size_t colon = key.find(':');
        // Keys have the form kind:tier. Entries without a colon, with an amount that is not an
        // integer, or with nothing to pay are passed over, so the result can be shorter than the
        // input or empty.
        if (colon == std::string::npos || !amount.is_int() || amount.as_int() <= 0) continue;
        // For "0:2" this gives kind 0 and tier 2. atoi turns text without digits into 0; a pair
        // with no known pill or icon is dropped below.
        const int kind = std::atoi(key.substr(0, colon).c_str());
        const int tier = std::atoi(key.substr(colon + 1).c_str());
        const Dict pill = facilities::pill_item(kind, tier);
        TextureRef icon = ui::FacilityIconAtlas::pill_texture(kind, tier);
        if (pill.empty() || !icon) continue;
        // The item carries its icon as a string, so the texture is put in the cache under a key
        // such as daily_pill_icon/0:2 for the settlement screen to find.
        const std::string icon_key = "daily_pill_icon/" + key;
        texture_cache().put(icon_key, icon);
        // Tier 1 is the first entry, so tier 2 gives white and tier 8 rainbow; the clamp keeps
        // other tiers inside the array.
        static const char* QUALITIES[] = {"gray",   "white",  "green", "blue",
                                          "purple", "orange", "red",   "rainbow"};
        items.push_back(Dict{{"name", pill.get_string("name")},
                             {"amount", amount.as_int()},
                             {"tier", tier},
                             {"quality", QUALITIES[std::clamp(tier, 1, 8) - 1]},
                             {"icon", icon_key}});
    }
    return items;
}

DaoyouGiftsDialog::DaoyouGiftsDialog() {
    set_name("DaoyouGiftsDialog");
    mouse_filter = MouseFilter::Stop;
    set_size(GIFTS_DIALOG_SIZE);
    set_custom_minimum_size(GIFTS_DIALOG_SIZE);
}

// Call once, before the dialog is opened: it adds children each time it runs. The host is borrowed
// and must outlive the dialog.
void DaoyouGiftsDialog::setup(shell::GameHost* host) {
    host_ = host;
    auto title = ui::make_label("道友厚礼", 42, HAlign::Center);
    title->set_name("TitleLabel");
    add_child(std::move(title));
    // The template supplies the frame but leaves the dialog's size alone, and the close button is
    // placed by hand at the end of setup.
    ui::PopupTemplate::apply_to_dialog(this, Dict{{"frame_width", 732},
                                                  {"frame_top", 20},
                                                  {"frame_height", 1170},
                                                  {"resize_dialog", false},
                                                  {"layout_close_button", false}});
    label(this, "ThanksLabel", "感谢每一份支持，仙途与君同行", Rect2(66, 94, 600, 40), 26);
    picture(this, "TotalFrame", widgets::control_art("道友厚礼/长横框"), Rect2(76, 138, 580, 58));
    rich(this, "TotalLine", Rect2(76, 150, 580, 40), 26);
    picture(this, "OrnamentLeft", widgets::control_art("天机榜/标题左装饰"),
            Rect2(70, 216, 110, 14));
    picture(this, "OrnamentRight", widgets::control_art("天机榜/标题右装饰"),
            Rect2(552, 216, 110, 14));
    rich(this, "TodayLine", Rect2(180, 204, 372, 36), 22);

    // Added before the headings so that they are drawn on top of it.
    picture(this, "HeaderFrame", widgets::control_art("天机榜/排名信息展示框"),
            Rect2(COUNT_X, HEADER_Y, TABLE_END - COUNT_X, 48));
    // The headings keep clear of the frame's end curls.
    label(this, "CountHeader", "累计次数",
          Rect2(COUNT_X + 18, HEADER_Y, REWARD_X - COUNT_X - 18, 48), 22);
    label(this, "RewardHeader", "达标奖励", Rect2(REWARD_X, HEADER_Y, REWARD_WIDTH, 48), 22);
    label(this, "StatusHeader", "领取状态",
          Rect2(STATUS_X + 2, HEADER_Y, TABLE_END - STATUS_X - 28, 48), 21);
    for (float x : {REWARD_X, STATUS_X}) rule(this, Rect2(x, HEADER_Y + 10, 1.5f, 28));
    build_rows();

    // The handlers hold a weak reference and check it on each press, so a dialog that is already
    // gone is not touched.
    WeakRef<DaoyouGiftsDialog> weak = weak_ref<DaoyouGiftsDialog>();
    // Comes to 306 + 17 * 40 + 14 = 1000. The place is fixed, not taken from the table: up to 17
    // rows, the repeat row included, end by 986 and stay clear of the buttons.
    const float by = ROW_Y + 17 * ROW_PITCH + 14;
    TextureButton* forum = widgets::picture_button(
        this, "ForumButton", widgets::control_art("长通用按钮1"), "去论坛", Rect2(86, by, 188, 62));
    TextureButton* claim =
        widgets::picture_button(this, "ClaimButton", widgets::control_art("长通用按钮2"),
                                "领取奖励", Rect2(272, by, 188, 62));
    TextureButton* group =
        widgets::picture_button(this, "GroupButton", widgets::control_art("长通用按钮1"),
                                "加入群聊", Rect2(458, by, 188, 62));
    for (TextureButton* b : {forum, claim, group})
        if (auto* caption = b->get_node_as<Label>("Label"))
            caption->add_theme_color_override("font_color", Color::from_html("#fff5d5"));
    // Must follow picture_button, which gives the disabled state the same art as the others.
    claim->texture_disabled = ui::load_ui_image(widgets::control_art("长通用按钮灰"));
    label(this, "ForumHint", FORUM_HINT, Rect2(50, by + 62, 260, 30), 21);
    forum->pressed.connect([weak] {
        DaoyouGiftsDialog* d = weak.get();
        if (d && d->host_) d->host_->open_feature("forum", Dict());
    });
    claim->pressed.connect([weak] {
        if (DaoyouGiftsDialog* d = weak.get()) d->claim();
    });
    group->pressed.connect([weak] {
        DaoyouGiftsDialog* d = weak.get();
        if (!d || !d->host_) return;
        copy_to_clipboard(*d->host_, gift_table().community_group);
        d->host_->show_small_tip("已复制QQ群号");
    });
    widgets::close_button(this, Rect2(323, 1184, 86, 86), [weak] {
        DaoyouGiftsDialog* d = weak.get();
        if (d && d->host_) d->host_->dialogs().close_dialog_with_effect(d);
    });
    // Forced, so the placeholder statuses from build_rows are replaced before the dialog is first
    // seen and not a second later.
    refresh(true);
    set_process(true);
}

void DaoyouGiftsDialog::build_rows() {
    const GiftTable& t = gift_table();
    std::vector<GiftRow> rows = t.rows;
    // The repeat row goes last, and refresh relies on that: an index at or past the table's own
    // rows means the repeat row. With an empty table it is the single row shown.
    rows.push_back(t.repeat);
    auto measure = [](const std::string& text, int size) {
        return ui::text_width_for_font(text, size);
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const GiftRow& row = rows[i];
        const bool repeat = i + 1 == rows.size();
        const float y = ROW_Y + ROW_PITCH * static_cast<float>(i);
        auto line = std::make_unique<Control>("Row" + std::to_string(i + 1));
        line->set_rect(Rect2(0, y, GIFTS_DIALOG_SIZE.x, ROW_PITCH));
        // Only the repeat row has a hover text, set in refresh, so it alone takes the pointer;
        // Pass still hands events on to the dialog.
        line->mouse_filter = repeat ? MouseFilter::Pass : MouseFilter::Ignore;
        Control* r = add_child(std::move(line));
        if (repeat)
            label(r, "Count", "之后每10次", Rect2(COUNT_X, 0, REWARD_X - COUNT_X, ROW_PITCH), 21);
        else
            label(r, "Count", std::to_string(row.at) + "次",
                  Rect2(COUNT_X, 0, REWARD_X - COUNT_X, ROW_PITCH), 23);
        const Array parts = daoyou_gifts::reward_parts(row);
        // One font size for the whole row, so its parts look alike and together fit the reward
        // column.
        const int size = view::gift_parts_font_size(parts, REWARD_WIDTH, measure);
        float x = REWARD_X + 6;
        for (const Value& v : parts) {
            const Dict part = v.as_dict();
            auto icon = std::make_unique<TextureRect>();
            icon->set_name("PartIcon");
            icon->set_texture(part_icon(part));
            icon->ignore_texture_size = true;
            icon->stretch_mode = StretchMode::KeepAspectCentered;
            icon->set_rect(Rect2(x, 4, 28, 32));
            icon->mouse_filter = MouseFilter::Ignore;
            r->add_child(std::move(icon));
            x += 31;
            const std::string text = view::gift_part_text(part);
            // The spare pixels keep label() from shrinking the text through rounding. A text 40.3
            // wide gets 43, so with its icon and gap the part takes 31 + 43 + 8 = 82.
            const float w = std::ceil(ui::text_width_for_font(text, size)) + 2;
            label(r, "PartText", text, Rect2(x, 0, w, ROW_PITCH), size, widgets::INK, HAlign::Left);
            x += w + 8;
        }
        Label* status = label(r, "Status", view::GIFT_NOT_REACHED,
                              Rect2(STATUS_X, 0, TABLE_END - STATUS_X, ROW_PITCH), 22);
        // Pushed once per row, so the index in statuses_ equals the row index that refresh uses.
        statuses_.push_back(status->weak_ref<Label>());
        for (float dx : {REWARD_X, STATUS_X}) rule(r, Rect2(dx, 6, 1.5f, ROW_PITCH - 12));
        rule(r, Rect2(COUNT_X, ROW_PITCH - 1, TABLE_END - COUNT_X, 1));
    }
}

// Reads the ledger and redraws only when something shown has changed. With force it redraws
// regardless, which is needed when the nodes were altered from outside this method.
void DaoyouGiftsDialog::refresh(bool force) {
    if (!host_) return;
    shell::GameHost& game = *host_;
    account::RewardedAdService* ads = gift_ad_service(game);
    const std::string account = current_account(game);
    AdGiftLedger ledger;
    ledger.ledger = ads ? &ads->daily() : nullptr;
    const int64_t lifetime = ledger.lifetime(account);
    const Dict record = ledger.gifts(account);
    const account::DailyAdStatus today =
        ads ? ads->daily_status("funds") : account::DailyAdStatus{};
    const bool forum = game.host().roster.state.get_bool("forum_reward_claimed", false);
    // The day and the account are part of the comparison too, so a new day or a switched account
    // causes a redraw even when the counts happen to match.
    const Dict snapshot{{"account", account}, {"lifetime", lifetime},     {"gifts", record},
                        {"day", today.day},   {"watched", today.watched}, {"forum", forum}};
    if (force) last_snapshot_ = Dict();
    // A drawn snapshot has six keys, so an empty one can only mean that nothing is drawn yet or
    // that a redraw was forced.
    if (!last_snapshot_.empty() && last_snapshot_ == snapshot) return;
    last_snapshot_ = snapshot;
    ++redraws_;

    char text[192];
    std::snprintf(text, sizeof text, "[center]累计观看广告：[color=#155047]%lld[/color]次[/center]",
                  static_cast<long long>(lifetime));
    if (auto* total = get_node_as<RichTextLabel>("TotalLine")) total->set_text(text);
    std::snprintf(text, sizeof text,
                  "[center]今日广告[color=#155047]%d[/color]/10，满10次当日免广告[/center]",
                  today.watched);
    if (auto* line = get_node_as<RichTextLabel>("TodayLine")) line->set_text(text);

    const GiftTable& t = gift_table();
    const Array claimed = record.get_array("claimed");
    const int64_t repeat_paid = record.get_int("repeat", 0);
    for (size_t i = 0; i < statuses_.size(); ++i) {
        Label* status = statuses_[i].get();
        if (!status) continue;
        // With 16 table rows, indexes 0 to 15 are looked up by their view count and index 16 is
        // the repeat row, judged by the repeats already paid.
        const bool repeat = i >= t.rows.size();
        const std::string s = repeat ? view::gift_repeat_status(lifetime, repeat_paid)
                                     : view::gift_row_status(t.rows[i].at, lifetime, claimed);
        status->set_text(s);
        const bool done = s == view::GIFT_CLAIMED;
        status->add_theme_color_override(
            "font_color",
            Color::from_html(s == view::GIFT_CLAIMABLE ? widgets::VALUE_GREEN : widgets::INK));
        status->modulate = Color(1, 1, 1, done ? 0.5f : 1.0f);
        if (repeat) {
            // The tooltip belongs on the row, since the label itself ignores the pointer.
            if (auto* row = dynamic_cast<Control*>(status->get_parent()))
                row->tooltip_text = view::gift_repeat_hover(lifetime, repeat_paid);
        }
    }
    // Stays disabled without an ad service or with nothing to collect; claim() relies on this
    // state as its own gate.
    if (auto* claim = get_node_as<TextureButton>("ClaimButton"))
        claim->set_disabled(!(ads && daoyou_gifts::available(ledger, account)));
    if (auto* hint = get_node_as<Label>("ForumHint"))
        hint->set_text(forum ? FORUM_DONE : FORUM_HINT);
}

void DaoyouGiftsDialog::on_process(double delta) {
    clock_ += delta;
    if (clock_ < 1.0) return;
    // Starts again from zero and drops the excess, so a long stall of 2.5 seconds leads to one
    // refresh and not two.
    clock_ = 0;
    refresh();
}

// Runs the rules' claim against the live host, then shows either the reason for a refusal or the
// settlement screen.
void DaoyouGiftsDialog::claim() {
    auto* button = get_node_as<TextureButton>("ClaimButton");
    if (!host_ || !button || button->is_disabled()) return;
    // Disabled before any work, so a second press during the claim returns at the check above.
    button->set_disabled(true);
    shell::GameHost& game = *host_;
    account::RewardedAdService* ads = gift_ad_service(game);
    AdGiftLedger ledger;
    ledger.ledger = ads ? &ads->daily() : nullptr;
    Host& host = game.host();
    daoyou_gifts::GiftWorld world;
    // Hands the rules the current roster state; their changed candidate goes back through commit,
    // which reports whether the host accepted it.
    world.state = [&host] { return host.roster.state; };
    world.commit = [&host](Dict candidate) { return shell::commit_state(host, candidate); };
    world.supply_funds = [&host] {
        auto* flow = host.features.service<battle::XunyuanFlowService>();
        // Without the flow service the supply part is worth 0 funds and the claim still goes on.
        return flow ? flow->xunyuan_ad_resource_reward("funds") : int64_t{0};
    };
    world.batch_id = [] { return daoyou_gifts::secure_batch_id(); };
    const Dict result = daoyou_gifts::claim(world, ledger, current_account(game));
    // Has to be forced. A refused claim can leave the ledger as it was, and a plain refresh would
    // then return early with the button still disabled.
    refresh(true);
    if (!result.get_bool("ok")) {
        game.show_small_tip(result.get_string("reason"));
        return;
    }
    game.refresh_resource_hud();
    // Copied because the pill items are added to it, which should not alter the claim's result.
    Dict bundle = result.get_dict("rewards").duplicate(true);
    const Array items = pill_display_items(result.get_dict("pills"));
    // Pills travel as item rows, apart from the plain resources; with none to show the key is left
    // out.
    if (!items.empty()) bundle.set("items", items);
    // The reward flies back to this dialog, which stays open.
    if (ui::SettlementDialog* screen =
            game.settlement_launcher().open_reward_settlement(bundle, {}, true))
        ui::set_meta_flag(screen, "preserve_reward_source");
}

// ---------------------------------------------------------------- the host's side

bool daoyou_gifts_available(shell::GameHost& game) {
    // The feature gate and the service are checked before the ledger is read. Nothing is changed
    // here, so it can be asked at any time.
    if (!game.feature_available("daoyou_gifts")) return false;
    account::RewardedAdService* ads = gift_ad_service(game);
    if (!ads) return false;
    AdGiftLedger ledger;
    ledger.ledger = &ads->daily();
    return daoyou_gifts::available(ledger, current_account(game));
}

void open_daoyou_gifts_dialog(shell::GameHost& game) {
    if (!game.feature_entry_allowed("daoyou_gifts")) return;
    // One dialog at a time: a second request while it is open does nothing.
    if (game.dialogs().dialog(GIFTS_DIALOG_FIELD)) return;
    auto dialog = std::make_unique<DaoyouGiftsDialog>();
    // Built in full before opening, because the opener fits the dialog and prepares the buttons it
    // finds in the tree.
    dialog->setup(&game);
    widgets::open_fitted_dialog(game, GIFTS_DIALOG_FIELD, std::move(dialog));
}

}  // namespace veltmar::daily
