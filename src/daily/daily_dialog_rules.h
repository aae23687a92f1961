#pragma once

// What the daily rewards' dialogs show, worked out apart from their controls: the offline
// reward dialog's lines, the sign-in cards' states, the blessing claim's look, the gifts
// table's row states and the redeem field's text. Headless.

#include <cstdint>
#include <functional>
#include <string>

#include "core/value.h"
#include "daily/daily_reward_rules.h"

namespace veltmar::daily::view {

// ---- the offline reward dialog
struct OfflineDialogView {
    std::string hours;              // OfflineHoursValue
    std::string funds;              // FundsCard/Amount
    std::string tokens;             // TokensCard/Amount
    std::string years;              // ExperienceCard/Amount
    std::string prefix;             // CumulativeRow/Prefix
    std::string cumulative;         // CumulativeRow/Years
    bool cumulative_shown = false;  // Years and Suffix
    bool claim_enabled = false;
    std::string claim_label;
};
OfflineDialogView offline_dialog_view(const OfflineRewardPreview& preview);

// ---- the seven-day sign-in
enum class CardState { CLAIMED = 0, CURRENT = 1, PENDING = 2 };
CardState sign_in_card_state(int index, int64_t cycle_day, bool today_claimed);
// "第一天" .. "第七天".
std::string sign_in_day_title(int day);
// The claim control's caption in a state.
std::string sign_in_claim_caption(CardState state);

// ---- the blessing dialog
struct BlessingView {
    bool claim_disabled = false;
    bool video_icon = false;
    std::string label;
    bool plain_label = false;  // the label spans the control, centred (no video layout)
    bool remaining_shown = false;
    std::string remaining;
    bool hint_shown = false;
    std::string hint;
};
// `ads` false: no ad service, so no hint. `watched` are today's videos. A clock set back
// before the last blessing's start reads as no blessing: the claim is offered as ever.
BlessingView blessing_view(bool active, int64_t remaining, bool pending, bool ads,
                           bool ad_free_today, int watched);

// ---- the gifts table
inline constexpr const char* GIFT_CLAIMED = "已领取";
inline constexpr const char* GIFT_CLAIMABLE = "可领取";
inline constexpr const char* GIFT_NOT_REACHED = "未达标";
std::string gift_row_status(int64_t at, int64_t lifetime, const Array& claimed);
std::string gift_repeat_status(int64_t lifetime, int64_t repeat_paid);
// "已累计%d次；待领取%d份，下一档%d次".
std::string gift_repeat_hover(int64_t lifetime, int64_t repeat_paid);
// The part's "%s×%d".
std::string gift_part_text(const Dict& part);
// Large enough to read on a small phone (12 px at 450 x 800).
inline constexpr int GIFT_PART_FONT_MAX = 22;
inline constexpr int GIFT_PART_FONT_MIN = 20;
// The shared font size of a row's parts: 22 down to 20 while the parts need more than
// `width`; `text_width(text, size)` measures.
int gift_parts_font_size(const Array& parts, float width,
                         const std::function<float(const std::string&, int)>& text_width);

}  // namespace veltmar::daily::view
