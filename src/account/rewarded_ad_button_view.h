#pragma once

// The look every rewarded-ad offer shares: an action button whose text is followed by a
// small video icon, centred together and shrunk to fit, and a hint line below with the
// day's quota. The binding refreshes both every second from the placement's daily status:
// disabled while a request runs or no claim is allowed, "今日已达上限" when none is, and
// the offer's free-claim text (no icon) on an ad-free day.

#include <functional>
#include <string>

#include "account/daily_ad_ledger_rules.h"
#include "core/math_types.h"

namespace veltmar {
class BaseButton;
class Control;
class Label;
}  // namespace veltmar

namespace veltmar::ui {
class SecondaryPopup;
}

namespace veltmar::account {

class RewardedAdService;

inline constexpr const char* VIDEO_ICON_PATH = "美术素材/UI控件/结算页/视频图标.png";
inline constexpr const char* VIDEO_BUTTON_META = "rewarded_video_button";
inline constexpr const char* AD_PENDING_META = "ad_pending";
inline constexpr const char* REVIVE_PENDING_META = "revive_pending";
inline constexpr const char* AD_STATUS_TIMER = "DailyAdStatusTimer";
inline constexpr const char* AD_HINT_NAME = "DailyAdHint";
inline constexpr const char* AD_LIMIT_TEXT = "今日已达上限";
inline constexpr int VIDEO_ICON_GAP = 7;
inline constexpr int VIDEO_MIN_FONT = 16;

// Lays the button out as a video button: `Label` and `VideoIcon` (made when missing) as
// one centred group; a font size of 0 takes the label's current size.
void apply_video_button(BaseButton* button, const std::string& text, int font_size = 0);

// Where the binding reads the placement's day: the ad service's status and hint.
struct AdStatusSource {
    std::function<DailyAdStatus(const std::string&)> status;
    std::function<std::string(const std::string&)> hint;
};
AdStatusSource ad_status_source(RewardedAdService& ads);

struct AdButtonBinding {
    std::string placement;
    std::string action_text;
    std::string free_text;
    int font_size = 0;
};

// Refreshes at once, then every second while the owner lives.
void bind_ad_status(Control* owner, BaseButton* button, Label* hint, AdButtonBinding binding,
                    AdStatusSource source);
// One refresh, as the timer does it.
void refresh_ad_status(Control* owner, BaseButton* button, Label* hint,
                       const AdButtonBinding& binding, const AdStatusSource& source);
// The hint label of a secondary popup: font 21, centred both ways.
Label* add_ad_hint(ui::SecondaryPopup* popup, Rect2 rect);

}  // namespace veltmar::account
