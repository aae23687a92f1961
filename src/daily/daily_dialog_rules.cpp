/*
 * Turns plain daily-reward values into the texts and flags the dialogs show: offline rewards,
 * sign-in cards, the blessing and the gift rows. The functions touch no widgets; even text width
 * comes in as a callback, so they can run without a screen.
 */
#include "daily/daily_dialog_rules.h"

#include <algorithm>
#include <cstdio>

#include "core/number_formatter.h"
#include "daily/daoyou_gifts_rules.h"
#include "daily/immortal_blessing_rules.h"

namespace veltmar::daily::view {

namespace {

std::string one_decimal(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// Only integer items count; an entry of another type is passed over.
bool holds(const Array& list, int64_t at) {
    for (const Value& v : list)
        if (v.is_int() && v.as_int() == at) return true;
    return false;
}

}  // namespace

// A starter grant is tested before eligibility, so its wording wins when both are set, while the
// claim button follows `eligible` alone. The cumulative hours stay empty for a starter with 0
// hours and for a player not yet eligible.
OfflineDialogView offline_dialog_view(const OfflineRewardPreview& p) {
    OfflineDialogView v;
    const double hours = std::clamp(p.counted_hours, 0.0, OFFLINE_REWARD_MAX_HOURS);
    v.hours = one_decimal(hours);
    v.funds = "+" + NumberFormatter::compact(p.funds);
    v.tokens = "+" + NumberFormatter::compact(p.tokens);
    v.years = "+" + one_decimal(p.exp_years) + "年";
    if (p.starter) {
        v.prefix = hours <= 0.0 ? "首次开放补给" : "首次补给及累计";
        v.cumulative_shown = hours > 0.0;
    } else if (p.eligible) {
        v.prefix = "当前累计";
        v.cumulative_shown = true;
    } else {
        v.prefix = "当前累计不足1小时";
    }
    if (v.cumulative_shown) v.cumulative = v.hours;
    v.claim_enabled = p.eligible;
    v.claim_label = p.eligible ? "领取收益" : "无法领取";
    return v;
}

// `index` counts from 0. With cycle_day 3 and today unclaimed, cards 0 to 2 are claimed, 3 is
// current and 4 to 6 are pending; once today is claimed, card 3 is pending too. At 7 the whole row
// is claimed and none is current.
CardState sign_in_card_state(int index, int64_t cycle_day, bool today_claimed) {
    const int64_t d = std::clamp<int64_t>(cycle_day, 0, 7);
    if (index < d) return CardState::CLAIMED;
    if (index == d && d < 7 && !today_claimed) return CardState::CURRENT;
    return CardState::PENDING;
}

// `day` counts from 1, unlike the card index; 0 gives the first name and 9 the seventh.
std::string sign_in_day_title(int day) {
    static const char* NAMES[] = {"一", "二", "三", "四", "五", "六", "七"};
    return std::string("第") + NAMES[std::clamp(day, 1, 7) - 1] + "天";
}

std::string sign_in_claim_caption(CardState state) {
    switch (state) {
        case CardState::CLAIMED:
            return "已领取";
        case CardState::CURRENT:
            return "签到领奖";
        case CardState::PENDING:
            break;
    }
    return "待领取";
}

// Active outranks pending in the caption, and either one disables the claim and drops the video
// icon.
BlessingView blessing_view(bool active, int64_t remaining, bool pending, bool ads,
                           bool ad_free_today, int watched) {
    BlessingView v;
    v.claim_disabled = active || pending;
    v.video_icon = !active && !pending;
    v.label = active ? "已激活" : pending ? "请稍候" : "赐福三日";
    v.plain_label = active || pending;
    v.remaining_shown = active;
    if (active) v.remaining = immortal_blessing::countdown_text(remaining);
    if (ads) {
        v.hint_shown = !active;
        if (ad_free_today) {
            v.hint = "今日已免广告";
        } else {
            char text[96];
            std::snprintf(text, sizeof text, "今日已看广告 %d/10 次，满10次当日免广告",
                          std::max(0, watched));
            v.hint = text;
        }
        // The free-claim caption replaces the default one only while a claim is possible, so it
        // cannot hide the active or waiting text.
        if (ad_free_today && !active && !pending) {
            v.video_icon = false;
            v.label = "免广告领取";
            v.plain_label = true;
        }
    }
    return v;
}

// The claimed list is asked first, so a paid row stays claimed whatever the lifetime count says.
std::string gift_row_status(int64_t at, int64_t lifetime, const Array& claimed) {
    if (holds(claimed, at)) return GIFT_CLAIMED;
    return lifetime >= at ? GIFT_CLAIMABLE : GIFT_NOT_REACHED;
}

// With 3 earned, 2 paid leaves one to claim and 3 paid reads as claimed; 0 earned is not reached.
std::string gift_repeat_status(int64_t lifetime, int64_t repeat_paid) {
    const int64_t earned = daoyou_gifts::repeat_count(lifetime);
    if (earned - repeat_paid > 0) return GIFT_CLAIMABLE;
    return earned > 0 ? GIFT_CLAIMED : GIFT_NOT_REACHED;
}

std::string gift_repeat_hover(int64_t lifetime, int64_t repeat_paid) {
    const int64_t earned = daoyou_gifts::repeat_count(lifetime);
    const GiftTable& t = gift_table();
    char text[128];
    std::snprintf(text, sizeof text, "已累计%lld次；待领取%lld份，下一档%lld次",
                  static_cast<long long>(lifetime),
                  static_cast<long long>(std::max<int64_t>(0, earned - repeat_paid)),
                  static_cast<long long>(t.repeat.at + t.repeat_every * earned));
    return text;
}

std::string gift_part_text(const Dict& part) {
    return part.get_string("name") + "×" + std::to_string(part.get_int("amount", 0));
}

// Each part needs its text width plus 42, so two texts of 80 need 244. The smallest size is
// returned without being measured, so the row may still be too wide there.
int gift_parts_font_size(const Array& parts, float width,
                         const std::function<float(const std::string&, int)>& text_width) {
    int size = GIFT_PART_FONT_MAX;
    for (; size > GIFT_PART_FONT_MIN; --size) {
        float need = 0;
        for (const Value& v : parts)
            if (v.is_dict()) need += 32 + text_width(gift_part_text(v.as_dict()), size) + 10;
        if (need <= width) break;
    }
    return size;
}

}  // namespace veltmar::daily::view
