/*
 * Works out what the daily rewards owe and pays it into the host's state. The offline reward goes
 * from a preview to a claim that changes the live state, pays the persons over several polls and
 * then saves, with a copy kept to undo it all. Sign-in and redeeming instead change a deep copy
 * and commit it, so a refusal or a failed commit leaves the live state alone. The blessing ties an
 * ad's answer to its request by a serial and a pending flag. Time and date come through daily_now
 * and current_calendar_day_id, and the load step must run before the stamp or the sign-in keys are
 * relied on.
 */
#include "daily/daily_reward_rules.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/int_math.h"
#include "daily/immortal_blessing_rules.h"
#include "daily/relic_effects_rules.h"
#include "daily/seven_day_sign_in_rules.h"
#include "items/spirit_product_rules.h"
#include "main_screen/main_hud_rules.h"
#include "people/cultivation_rules.h"
#include "people/income_rules.h"
#include "people/person_rules.h"
#include "platform/clock.h"
#include "platform/frame_budget.h"
#include "sect/roster_rules.h"
#include "sect/stipend_rules.h"
#include "shell/feature_unlock_service.h"
#include "shell/host.h"
#include "shell/host_persistence.h"

namespace veltmar::daily {

namespace {

// The preview adds up the base gain of each kind named here, so another entry raises the offline
// funds.
constexpr const char* SPIRIT_PRODUCT_KINDS[] = {"spirit_vein", "spirit_field", "spirit_spring"};

// A host without an unlock service counts as unlocked, so the starter supply is offered there too.
bool welfare_unlocked(Host& host) {
    auto* unlocks = host.features.service<shell::FeatureUnlockService>();
    return !unlocks || unlocks->unlocked("welfare");
}

// The fraction is kept: 5400 seconds give 1.5 hours, and 50000 seconds are held at 12.
double whole_hours(int64_t elapsed) {
    return std::clamp(static_cast<double>(elapsed) / 3600.0, 0.0, OFFLINE_REWARD_MAX_HOURS);
}

// The sign-in's draws come from a stream of the host's seed for the day and cycle, so a
// notice refresh that happens to draw the picks never moves the host's own sequence.
SeededRandom sign_in_stream(Host& host, int64_t today) {
    // On 9 March 2026, in cycle 2 at cycle day 3, the name is "daily.sign_in:20260309:2:3".
    // Changing its format changes the picks that are drawn.
    const Dict& state = host.roster.state;
    const std::string name = "daily.sign_in:" + std::to_string(today) + ":" +
                             std::to_string(state.get_int("sign_in_cycle_number", 0)) + ":" +
                             std::to_string(state.get_int("sign_in_cycle_day", 0));
    return SeededRandom(host.stream_seed(name));
}

}  // namespace

DailyFields& daily_fields(Host& host) {
    return host.features.fields<DailyFields>();
}

int64_t daily_now(Host& host) {
    DailyFields& f = daily_fields(host);
    return f.clock.now_unix ? f.clock.now_unix() : platform::unix_time();
}

int64_t calendar_day_id_at(int64_t unix_seconds) {
    const platform::LocalDateTime d = platform::local_date_time_at(unix_seconds);
    return main_screen::calendar_day_id(d.year, d.month, d.day);
}

int64_t current_calendar_day_id(Host& host) {
    DailyFields& f = daily_fields(host);
    if (f.clock.today) return f.clock.today();
    // This fallback reads the platform's clock, not `clock.now_unix`, so a test that needs both
    // time and date fixed must replace both functions.
    return calendar_day_id_at(platform::unix_time());
}

void ensure_daily_reward_state(Host& host) {
    Dict& state = host.roster.state;
    // Without a stamp the absence would be counted from 1970 and pay the full 12 hours; starting
    // at now makes it zero.
    if (!state.has("last_offline_reward_unix") || state.get_int("last_offline_reward_unix", 0) <= 0)
        state.set("last_offline_reward_unix", daily_now(host));
    const int64_t today = current_calendar_day_id(host);
    SeededRandom rng = sign_in_stream(host, today);
    // The flag is only raised here. An ensure that changes nothing must not lower it, because
    // earlier picks may still be waiting for their commit.
    if (sign_in::ensure(state, rng, today)) daily_fields(host).sign_in_rewards_need_save = true;
}

Dict offline_multipliers(Host& host, int64_t from_unix, int64_t to_unix) {
    const Dict& state = host.roster.state;
    if (auto* relics = host.features.service<daily::RelicEffectsSource>()) {
        Dict out = relics->offline_multipliers(state, from_unix, to_unix);
        // An empty answer means the relic source does not weigh this interval, and the blessing's
        // mean then stands in for all three multipliers.
        if (!out.empty()) return out;
    }
    const double blessed =
        people::immortal_blessing::offline_blessing_mean(state, from_unix, to_unix);
    return Dict{
        {"passive_exp", blessed}, {"spirit_products", blessed}, {"role_income_dividend", blessed}};
}

int64_t offline_person_cultivation_reward(Host& host, const Dict& person, int64_t exp_months,
                                          double collection_multiplier) {
    const double base =
        static_cast<double>(people::base_effective_martial_exp_daily(person, &host.people_host));
    const double cave = host.people_host.cave_multiplier(person);
    // Rounded once, after all the factors: a base of 10 over 12 months at 1.5 and a cave of 1.2
    // gives 216.
    return round_to_int(base * static_cast<double>(exp_months) * collection_multiplier * cave);
}

int64_t offline_seconds_away(const Dict& state, int64_t now_unix) {
    int64_t stamp = state.get_int("last_offline_reward_unix", now_unix);
    if (stamp <= 0) stamp = now_unix;
    // A stamp of 1000 read at 4600 gives 3600; read at 900 it gives 0 rather than a negative time.
    return std::max<int64_t>(0, now_unix - stamp);
}

bool offline_reward_claimable(const Dict& state, int64_t now_unix) {
    // The bound is inclusive: 3600 seconds qualify, 3599 do not.
    return offline_seconds_away(state, now_unix) >= OFFLINE_REWARD_MIN_SECONDS;
}

namespace {

// The preview; with `amounts`, each living person's share too, as counted in its total.
OfflineRewardPreview preview_of(Host& host, std::vector<std::pair<Dict, int64_t>>* amounts) {
    // Must come before the stamp is read below, since it may be the call that sets it.
    ensure_daily_reward_state(host);
    // One walk of the roster with its departments kept, not one per person.
    sect::RosterCalculationScope scope(host.sect_host, true);
    Dict& state = host.roster.state;
    OfflineRewardPreview p;
    const int64_t now = daily_now(host);
    const int64_t last = state.get_int("last_offline_reward_unix", now);
    const int64_t elapsed = offline_seconds_away(state, now);
    p.eligible = offline_reward_claimable(state, now);
    p.counted_hours = whole_hours(elapsed);
    // Below an hour the counted hours are still reported but nothing is paid for them: 1800
    // seconds show 0.5 while `h` is 0.
    const double h = p.eligible ? p.counted_hours : 0.0;
    // The multipliers are weighed over the paid hours alone. After 20 hours away the interval ends
    // 43200 seconds past the stamp, so a blessing in the last 8 hours adds nothing.
    const int64_t paid_to = last + static_cast<int64_t>(std::floor(h * 3600.0));
    Dict m = offline_multipliers(host, last, paid_to);
    p.role_income_multiplier = m.get_float("role_income_dividend", 1.0);
    p.spirit_product_multiplier = m.get_float("spirit_products", 1.0);
    p.collection_exp_multiplier = m.get_float("passive_exp", 1.0);

    const double characters =
        static_cast<double>(sect::total_monthly_martial_points(host.sect_host, false));
    double products = 0.0;
    for (const char* kind : SPIRIT_PRODUCT_KINDS)
        products += static_cast<double>(
            items::base_spirit_product_gain(kind, items::spirit_product_level(state, kind)));
    // Floored once at the end. For 2.5 hours, 100 points at 1.5 and products of 40 at 1.0, this is
    // 12 x 2.5 x (150 + 40) = 5700.
    p.funds = static_cast<int64_t>(std::floor(
        static_cast<double>(OFFLINE_REWARD_FUNDS_MONTHS_PER_HOUR) * h *
        (characters * p.role_income_multiplier + products * p.spirit_product_multiplier)));
    // Part hours count until the floor: 1.05 hours give 21 tokens, and 12 hours reach the cap of
    // 240.
    p.tokens = std::clamp<int64_t>(
        static_cast<int64_t>(std::floor(static_cast<double>(OFFLINE_REWARD_TOKENS_PER_HOUR) * h)),
        0, OFFLINE_REWARD_TOKEN_MAX);
    p.exp_months = std::clamp<int64_t>(
        static_cast<int64_t>(
            std::floor(static_cast<double>(OFFLINE_REWARD_EXP_MONTHS_PER_HOUR) * h)),
        0, OFFLINE_REWARD_EXP_MONTH_CAP);
    // Added after the caps and without regard to the hour. Half an hour away pays just the 1000
    // funds and 10 tokens, while a full 12 hours pays 250 tokens. `h` stays as it was, so the
    // starter brings no cultivation.
    if (welfare_unlocked(host) && !state.get_bool("feature_welfare_starter_claimed", false)) {
        p.starter = true;
        p.eligible = true;
        p.funds = saturating_add(p.funds, WELFARE_STARTER_FUNDS);
        p.tokens += WELFARE_STARTER_TOKENS;
    }
    if (p.exp_months > 0)
        for (const Value& v : sect::get_roster(host.roster)) {
            if (!v.is_dict() || people::is_person_deceased(v.as_dict())) continue;
            const int64_t amount = offline_person_cultivation_reward(
                host, v.as_dict(), p.exp_months, p.collection_exp_multiplier);
            // The total and the list take the same amount, so what the claim pays each person
            // matches what the dialog announced.
            p.total_exp = saturating_add(p.total_exp, amount);
            if (amounts) amounts->emplace_back(v.as_dict(), amount);
        }
    // An hour stands for 12 months, so hours read directly as years. The fraction stays here
    // although `exp_months` is whole: 1.05 hours show 1.05 years but pay 12 months.
    p.exp_years = h;
    return p;
}

}  // namespace

OfflineRewardPreview offline_reward_preview(Host& host) {
    return preview_of(host, nullptr);
}

namespace {
// Used for the payments and again for preparing the save, so the poll that pays the last person
// may spend both.
constexpr int64_t CLAIM_STEP_BUDGET_USEC = 4000;
}  // namespace

OfflineClaim begin_offline_claim(Host& host, OfflineClaimInFlight& claim) {
    OfflineClaim out;
    // Resets whatever the claim held, so it must not be called on one still active: its unpaid
    // persons and its rollback copy would be lost.
    claim = {};
    // The persons' amounts as the preview counts them, paid over the next frames.
    const OfflineRewardPreview p = preview_of(host, &claim.unpaid);
    out.paid = p;
    if (!p.eligible) {
        claim.unpaid.clear();
        out.tip = OFFLINE_TOO_EARLY;
        return out;
    }
    if (p.funds <= 0 && p.tokens <= 0 && p.exp_months <= 0) {
        claim.unpaid.clear();
        out.tip = OFFLINE_NOTHING;
        return out;
    }
    // The copy to put back from comes from the autosave's copy-on-write cache: the persons
    // it copied at its last save are shared, not copied again.
    if (host.autosave_ready) claim.rollback = shell::capture_rollback_payload(host);
    // This is a handle on the live state, not a working copy: the sets below take effect at once,
    // which is why the rollback copy is needed.
    Dict state = host.roster.state;
    state.set("funds", saturating_add(state.get_int("funds", 0), p.funds));
    state.set("aptitude_jade", saturating_add(state.get_int("aptitude_jade", 0), p.tokens));
    const int64_t now = daily_now(host);
    // Hours beyond the twelfth are dropped, not carried over: after 20 hours the stamp moves to
    // now. A starter claim can be made with the clock behind the stamp, and the maximum then keeps
    // the later one.
    const int64_t last = std::max(state.get_int("last_offline_reward_unix", 0), now);
    state.set("last_offline_reward_unix", last);
    if (Value stored = state.get("relic_collection"); stored.is_dict())
        if (auto* relics = host.features.service<daily::RelicEffectsSource>()) {
            Dict collection = stored.as_dict();
            // The preview has already weighed the multipliers, so pruning now cannot change the
            // amounts being paid.
            relics->prune_economy_periods(collection, last);
        }
    state.set("feature_welfare_starter_claimed", true);
    host.sect_host.increment_task_metric("welfare_claims", 1);
    claim.active = true;
    claim.paid = p;
    // Stays set until poll_offline_claim gives its answer, so a claim that has begun must be
    // polled to its end.
    host.claim_holds_time = true;
    platform::note_work_left();  // its payments and its save, in the frames to come
    out.outcome = ClaimOutcome::PAID;
    return out;
}

namespace {

// Pays the persons still to pay, for `budget_usec` at most (all of them with a negative one).
bool pay_claim_persons(Host& host, OfflineClaimInFlight& claim, int64_t budget_usec) {
    if (claim.next >= claim.unpaid.size()) return true;
    platform::FrameBudget budget(budget_usec);
    sect::RosterCalculationScope scope(host.sect_host, true);
    while (claim.next < claim.unpaid.size()) {
        // `next` moves on before the payment, so a later call resumes at the following person and
        // pays no one twice.
        auto& [person, amount] = claim.unpaid[claim.next++];
        people::apply_monthly_cultivation(person, amount, &host.people_host);
        // The budget is asked only after a payment, so every call pays at least one person and the
        // claim moves on even when a frame has no time left.
        if (claim.next < claim.unpaid.size() && !budget.may_go_on()) break;
    }
    if (claim.next < claim.unpaid.size()) return false;
    claim.unpaid.clear();
    claim.next = 0;
    return true;
}

}  // namespace

void finish_offline_claim_payments(Host& host, OfflineClaimInFlight& claim) {
    // The claim stays active: the next poll finds no one left to pay and goes on to its save.
    if (claim.active) pay_claim_persons(host, claim, -1);
}

std::optional<OfflineClaim> poll_offline_claim(Host& host, OfflineClaimInFlight& claim, bool wait) {
    // An empty result means either that no claim is active or that one is still under way;
    // `claim.active` tells them apart.
    if (!claim.active) return std::nullopt;
    if (!pay_claim_persons(host, claim, wait ? -1 : CLAIM_STEP_BUDGET_USEC)) return std::nullopt;
    OfflineClaim out;
    out.paid = claim.paid;
    // Stands as the answer when autosave is not ready: the claim then ends as PAID without a
    // write.
    shell::SaveProgress progress = shell::SaveProgress::SAVED;
    if (host.autosave_ready) {
        // The save's copy of the paid persons is made a little a frame first.
        if (!claim.saving && !wait && !shell::prepare_tracked_save(host, CLAIM_STEP_BUDGET_USEC))
            return std::nullopt;
        // `saving` separates the poll that starts the save from those that ask after it, so a
        // claim starts its save once.
        progress = claim.saving ? shell::tracked_save_progress(host, wait)
                                : shell::start_tracked_save(host);
        claim.saving = true;
        // A save just started may still be writing. A waiting caller asks again, this time
        // blocking, instead of leaving with no answer.
        if (progress == shell::SaveProgress::WRITING && wait)
            progress = shell::tracked_save_progress(host, true);
        if (progress == shell::SaveProgress::WRITING) return std::nullopt;
    }
    // Both flags fall on success and on failure alike; otherwise time would stay held after the
    // claim had ended.
    claim.active = false;
    host.claim_holds_time = false;
    if (progress == shell::SaveProgress::FAILED) {
        // Puts back funds, tokens, stamp and the persons' cultivation together, so the same
        // absence can be claimed again.
        shell::restore_rollback_payload(host, claim.rollback);
        claim.rollback = Dict();
        out.outcome = ClaimOutcome::SAVE_FAILED;
        out.tip = OFFLINE_UNSAVED;
        return out;
    }
    claim.rollback = Dict();
    out.outcome = ClaimOutcome::PAID;
    return out;
}

OfflineClaim claim_offline_rewards(Host& host) {
    OfflineClaimInFlight claim;
    OfflineClaim out = begin_offline_claim(host, claim);
    if (out.outcome != ClaimOutcome::PAID) return out;
    // The dereference relies on the waiting poll giving an answer: the claim is active after PAID,
    // the persons are paid without a budget, and a blocking tracked_save_progress must not return
    // WRITING.
    return *poll_offline_claim(host, claim, true);
}

// ---------------------------------------------------------------- sign-in

Dict sign_in_reward_for_day(Host& host, int day_index) {
    ensure_daily_reward_state(host);
    return sign_in::reward(host.roster.state, day_index);
}

Array sign_in_display_rewards(Host& host) {
    Array rows;
    for (int i = 0; i < sign_in::SIGN_IN_CYCLE_DAYS; ++i) {
        Dict reward = sign_in_reward_for_day(host, i);
        reward.set("bonus_display", sign_in::bonus_display(reward));
        rows.push_back(reward);
    }
    return rows;
}

bool commit_sign_in_picks(Host& host) {
    ensure_daily_reward_state(host);
    DailyFields& f = daily_fields(host);
    if (!f.sign_in_rewards_need_save) return true;
    if (!shell::commit_state(host, host.roster.state.duplicate(true))) return false;
    // Lowered only after the commit, so a failed one is tried again at the next call.
    f.sign_in_rewards_need_save = false;
    return true;
}

bool sign_in_today_claimed(Host& host) {
    // A last claim dated after today counts as claimed too. With 20260310 stored and 20260309
    // today, both this and sign_in_date_behind are true. The default of -1 lies below every day
    // id.
    return host.roster.state.get_int("sign_in_last_claim_day", -1) >= current_calendar_day_id(host);
}

bool sign_in_date_behind(Host& host) {
    return host.roster.state.get_int("sign_in_last_claim_day", -1) > current_calendar_day_id(host);
}

SignInClaim claim_sign_in_reward(Host& host) {
    SignInClaim out;
    ensure_daily_reward_state(host);
    const int64_t today = current_calendar_day_id(host);
    const int64_t last = host.roster.state.get_int("sign_in_last_claim_day", -1);
    if (last > today || last == today) {
        out.tip = last > today ? sign_in::DATE_BEFORE_LAST : sign_in::ALREADY_CLAIMED;
        out.red = true;
        return out;
    }
    // A stored day outside the cycle is drawn to its nearest end, so the row index stays valid.
    const int row = static_cast<int>(std::clamp<int64_t>(
        host.roster.state.get_int("sign_in_cycle_day", 0), 0, sign_in::SIGN_IN_CYCLE_DAYS - 1));
    out.reward = sign_in_reward_for_day(host, row);
    // Copied after the ensure, so the candidate already holds today's picks, and the grant touches
    // only this copy.
    Dict candidate = host.roster.state.duplicate(true);
    Dict granted = sign_in::grant(candidate, out.reward, today);
    if (!granted.get_bool("ok")) {
        out.tip = granted.get_string("reason");
        return out;
    }
    if (!shell::commit_state(host, candidate)) {
        out.outcome = ClaimOutcome::SAVE_FAILED;
        out.tip = SIGN_IN_COMMIT_FAILED;
        return out;
    }
    // The committed candidate held the new picks as well, so they need no commit of their own.
    daily_fields(host).sign_in_rewards_need_save = false;
    out.outcome = ClaimOutcome::PAID;
    return out;
}

// ---------------------------------------------------------------- blessing

int64_t begin_blessing_request(Host& host) {
    if (host.immortal_blessing_ad_pending) return -1;
    const int64_t now = daily_now(host);
    if (people::immortal_blessing::active(host.roster.state, now)) return -1;
    host.immortal_blessing_ad_pending = true;
    // The raised serial is both stored and returned: from 4 it becomes 5, and an answer still
    // carrying 4 is dropped.
    return ++host.immortal_blessing_ad_serial;
}

BlessingAnswer answer_blessing_request(Host& host, int64_t serial, bool earned) {
    if (serial != host.immortal_blessing_ad_serial || !host.immortal_blessing_ad_pending)
        return BlessingAnswer::DROPPED;
    // Cleared before the outcome is looked at, so an unearned video leaves room for a new request
    // and a second answer with the same serial is dropped.
    host.immortal_blessing_ad_pending = false;
    if (!earned) return BlessingAnswer::NOT_EARNED;
    // The time is read at the answer, not at the request, so watching the video costs no blessing
    // time.
    if (!immortal_blessing::activate(host.roster.state, daily_now(host)))
        return BlessingAnswer::ALREADY_ACTIVE;
    // A failed save keeps the blessing live (the video was watched); the autosave retries.
    if (host.autosave_ready && !shell::save_game(host)) return BlessingAnswer::ACTIVATED_UNSAVED;
    return BlessingAnswer::ACTIVATED;
}

// ---------------------------------------------------------------- redeem

RedeemSubmission submit_redeem_code(Host& host, const std::string& text, int64_t supply_funds) {
    RedeemSubmission out;
    const int64_t now = daily_now(host);
    const std::string status = redeem::redemption_status(host.roster.state, text, now);
    // These three refusals are settled before the state is copied, and leave `kind` at its
    // default, a result popup.
    if (status == redeem::STATUS_REDEEMED) {
        out.title = "已兑换";
        out.message = "该兑换码已兑换，每份存档只能领取一次";
        return out;
    }
    if (status == redeem::STATUS_EXPIRED) {
        out.title = "兑换码已过期";
        out.message = "该兑换码已过期，无法兑换";
        return out;
    }
    if (status == redeem::STATUS_NOT_STARTED) {
        out.title = "兑换尚未开始";
        out.message = "该兑换码尚未到可兑换时间";
        return out;
    }
    Dict candidate = host.roster.state.duplicate(true);
    redeem::Refusal why = redeem::Refusal::NONE;
    Dict gift = redeem::redeem(candidate, text, now, supply_funds, &why);
    // An empty gift is the sign of refusal, and `why` tells the cases apart; any reason other than
    // room or supply reads as an invalid code.
    if (gift.empty()) {
        if (why == redeem::Refusal::NO_ROOM) {
            out.kind = RedeemSubmission::TIP;
            out.message = REDEEM_ROOM;
        } else if (why == redeem::Refusal::NO_SUPPLY) {
            out.kind = RedeemSubmission::NO_SUPPLY;
        } else {
            out.title = "兑换码无效";
            out.message = "兑换码无效，请核对后重新输入";
        }
        return out;
    }
    // The redemption exists only in the candidate until this succeeds, so after a failure the same
    // code can be entered again.
    if (!shell::commit_state(host, candidate)) {
        out.kind = RedeemSubmission::TIP;
        out.message = REDEEM_COMMIT_FAILED;
        return out;
    }
    out.kind = RedeemSubmission::GRANTED;
    out.gift = gift;
    return out;
}

bool offline_reward_ready(Host& host) {
    const OfflineRewardPreview p = offline_reward_preview(host);
    // Unlike the shortcut's dot, this counts the starter supply: ten minutes away with it unlocked
    // and unclaimed is ready here, while offline_reward_claimable is still false.
    return p.eligible && (p.funds > 0 || p.tokens > 0 || p.exp_months > 0);
}

}  // namespace veltmar::daily
