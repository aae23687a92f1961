#pragma once

// The daily rewards over the host: the daily-reward keys and their load step, the calendar
// day, the offline reward's preview and claim, the sign-in's host operations, the bookkeeping
// of the blessing's ad request, and the redeem popup's submission. Headless: the wall clock
// and the date come from the module's clock (`DailyFields::clock`), which tests replace.
// What the screens do after a rule (tips, floats, the settlement) is the game side's.
//
// Kept as written: the device clock and date are trusted. A clock set back before the last
// claim holds the offline reward (elapsed time 0) until it passes that claim again, and only
// the first 12 hours after the last claim pay; the offline reward and the blessing say so
// instead of offering a claim they would refuse.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/value.h"
#include "daily/redeem_code_rules.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::daily {

inline constexpr int64_t OFFLINE_REWARD_MIN_SECONDS = 3600;
inline constexpr double OFFLINE_REWARD_MAX_HOURS = 12.0;
inline constexpr int64_t OFFLINE_REWARD_TOKENS_PER_HOUR = 20;
inline constexpr int64_t OFFLINE_REWARD_TOKEN_MAX = 240;
inline constexpr int64_t OFFLINE_REWARD_EXP_MONTHS_PER_HOUR = 12;
inline constexpr int64_t OFFLINE_REWARD_EXP_MONTH_CAP = 144;
inline constexpr int64_t OFFLINE_REWARD_FUNDS_MONTHS_PER_HOUR = 12;
inline constexpr int64_t WELFARE_STARTER_FUNDS = 1000;
inline constexpr int64_t WELFARE_STARTER_TOKENS = 10;

inline constexpr const char* REFUSAL_RED = "#c4233e";
inline constexpr const char* GAIN_GREEN = "#39d353";
inline constexpr const char* OFFLINE_TOO_EARLY = "离线满1小时后可领取";
inline constexpr const char* OFFLINE_NOTHING = "暂无可领取收益";
inline constexpr const char* OFFLINE_UNSAVED = "领取未保存，收益仍可重新领取";
inline constexpr const char* SIGN_IN_COMMIT_FAILED = "签到保存失败，奖励未领取，请重试";
inline constexpr const char* SIGN_IN_PICKS_FAILED = "签到奖励保存失败，请重试";
inline constexpr const char* REDEEM_ROOM = "宝库空间不足，请整理后领取；兑换码未使用";
inline constexpr const char* REDEEM_COMMIT_FAILED = "兑换保存失败，请重试";

// The wall clock and the local date as the daily rewards read them.
struct DailyClock {
    std::function<int64_t()> now_unix;  // the platform's clock when empty
    std::function<int64_t()> today;     // year x 10000 + month x 100 + day; the platform's
};

int64_t daily_now(Host& host);
int64_t current_calendar_day_id(Host& host);
// The clock's date as a day id (9 March 2026 gives 20260309).
int64_t calendar_day_id_at(int64_t unix_seconds);

// Seconds since the last offline claim (`last_offline_reward_unix`; a missing or
// non-positive stamp counts as now), 0 when the clock reads earlier than the claim.
int64_t offline_seconds_away(const Dict& state, int64_t now_unix);
// At least an hour away: the one test of the claim's preview and of the welfare shortcut's
// notice (which leaves the starter supply out).
bool offline_reward_claimable(const Dict& state, int64_t now_unix);

// The stamp set to now when missing or not positive; the sign-in state ensured for today.
void ensure_daily_reward_state(Host& host);

struct OfflineRewardPreview {
    bool starter = false;
    bool eligible = false;
    double counted_hours = 0.0;
    double exp_years = 0.0;
    int64_t funds = 0;
    int64_t tokens = 0;
    int64_t exp_months = 0;
    double collection_exp_multiplier = 1.0;
    double role_income_multiplier = 1.0;
    double spirit_product_multiplier = 1.0;
    int64_t total_exp = 0;
};

// An offline claim paid over frames (see begin_offline_claim): the persons still to pay with
// their amounts, the copy to put back from, and whether its save has started.
struct OfflineClaimInFlight {
    bool active = false;
    bool saving = false;
    OfflineRewardPreview paid;
    Dict rollback;
    std::vector<std::pair<Dict, int64_t>> unpaid;
    size_t next = 0;
};

// The module's fields on the host (run time only).
struct DailyFields {
    DailyClock clock;
    // The sign-in rules changed the state during an ensure and it is not committed yet.
    bool sign_in_rewards_need_save = false;
    // The screen's claim in flight.
    OfflineClaimInFlight offline_claim;
};

DailyFields& daily_fields(Host& host);

OfflineRewardPreview offline_reward_preview(Host& host);
int64_t offline_person_cultivation_reward(Host& host, const Dict& person, int64_t exp_months,
                                          double collection_multiplier);
// The multipliers of the paid interval: the relics' when a relic source weighs them, else
// the blessing's share alone.
Dict offline_multipliers(Host& host, int64_t from_unix, int64_t to_unix);

enum class ClaimOutcome { PAID, REFUSED, SAVE_FAILED };
struct OfflineClaim {
    ClaimOutcome outcome = ClaimOutcome::REFUSED;
    OfflineRewardPreview paid;
    std::string tip;  // the red refusal or the rollback's tip
};
// Pays the preview into the live state and the roster, then saves; on a failed save the
// state and every person are restored in place and the claim can be made again.
OfflineClaim claim_offline_rewards(Host& host);

// The same over frames, the save on the save worker. `begin` pays the state in memory (PAID
// while the persons and the save are still to come; REFUSED with the tip, nothing paid);
// `poll` pays the persons a budget at a time, then starts the save, and answers once it is
// written: PAID, or SAVE_FAILED with everything put back. The world's clock stops meanwhile,
// so putting back loses nothing else; any save that starts before pays the rest first
// (`finish_offline_claim_payments`), so no save holds half a claim.
OfflineClaim begin_offline_claim(Host& host, OfflineClaimInFlight& claim);
std::optional<OfflineClaim> poll_offline_claim(Host& host, OfflineClaimInFlight& claim,
                                               bool wait = false);
void finish_offline_claim_payments(Host& host, OfflineClaimInFlight& claim);

// ---- the seven-day sign-in on the host
Dict sign_in_reward_for_day(Host& host, int day_index);
// The seven rows, each with its `bonus_display` (without icons).
Array sign_in_display_rewards(Host& host);
// Commits new picks before the dialog shows them; false when the commit failed.
bool commit_sign_in_picks(Host& host);
bool sign_in_today_claimed(Host& host);
// The device date reads earlier than the last sign-in: a claim is refused until it passes it.
bool sign_in_date_behind(Host& host);
struct SignInClaim {
    ClaimOutcome outcome = ClaimOutcome::REFUSED;
    Dict reward;
    std::string tip;
    bool red = false;
};
SignInClaim claim_sign_in_reward(Host& host);

// ---- the blessing's ad request
// Starts a request unless one is pending, the blessing runs or the clock reads earlier than
// its last start: the pending flag set, the serial raised. Returns the serial the answer
// must carry, or -1.
int64_t begin_blessing_request(Host& host);
enum class BlessingAnswer { DROPPED, NOT_EARNED, ALREADY_ACTIVE, ACTIVATED, ACTIVATED_UNSAVED };
// A late answer is dropped only by its serial (every load, new game and restart raises it)
// and the pending flag; a transactional commit meanwhile does not drop a watched ad.
BlessingAnswer answer_blessing_request(Host& host, int64_t serial, bool earned);

// ---- the redeem popup
struct RedeemSubmission {
    enum Kind { RESULT_POPUP, TIP, NO_SUPPLY, GRANTED } kind = RESULT_POPUP;
    std::string title;
    std::string message;
    Dict gift;
};
RedeemSubmission submit_redeem_code(Host& host, const std::string& text, int64_t supply_funds);

// ---- the offline reward's readiness as the task guide asks it
bool offline_reward_ready(Host& host);

}  // namespace veltmar::daily
