/*
 * Sends play events for one account at a time and measures its active time. begin_session starts
 * or resumes, frame adds up time and reports progress, and pause_session and end_session send the
 * seconds reached. Every event passes through track, which refuses it unless analytics is enabled,
 * an account is set, the plug-in has the method and sanitize keeps each field.
 */
#include "account/game_analytics_rules.h"

#include <cmath>
#include <set>

#include "core/record_io.h"
#include "platform/crypto.h"
#include "platform/store_bridges.h"

namespace veltmar::account {

namespace {
const std::set<std::string> EVENTS = {"game_enter",        "game_progress", "session_pause",
                                      "session_resume",    "session_end",   "ad_button_click",
                                      "ad_reward_received"};
const std::set<std::string> PLACEMENTS = {"funds",          "recruit_jade",      "aptitude_jade",
                                          "market_refresh", "immortal_blessing", "xuhai_revive"};
const std::set<std::string> PROVIDERS = {"taku", "dirichlet"};
const std::set<std::string> NUMERIC = {"game_year", "game_month", "disciple_count",
                                       "active_seconds"};
bool ad_event(const std::string& e) {
    return e == "ad_button_click" || e == "ad_reward_received";
}

std::string sorted_json(const Dict& fields) {
    Dict sorted;
    std::set<std::string> keys;
    for (const auto& k : fields.keys()) keys.insert(k);
    for (const auto& k : keys) sorted.set(k, fields.get(k));
    return to_json(Value(sorted));
}
}  // namespace

// Ad events are all or nothing, while other events lose just the fields that fail. Given game_year
// 3 and an unlisted key, this returns game_year alone; track then compares 1 field with 2 and
// sends nothing.
Dict GameAnalytics::sanitize(const Dict& fields, const std::string& event) {
    if (ad_event(event)) {
        if (fields.size() != 2) return {};
        Value p = fields.get("ad_placement"), v = fields.get("ad_provider");
        if (!p.is_string() || !PLACEMENTS.count(p.str())) return {};
        if (!v.is_string() || !PROVIDERS.count(v.str())) return {};
        return Dict{{"ad_placement", p}, {"ad_provider", v}};
    }
    Dict out;
    for (const auto& [key, value] : fields) {
        if (!NUMERIC.count(key) || !value.is_number()) continue;
        double d = value.as_float();
        // NaN and infinity need their own test, because NaN compares false with both bounds.
        if (!std::isfinite(d) || d < 0 || d > 1000000000.0) continue;
        out.set(key, value);
    }
    return out;
}

void GameAnalytics::configure(platform::PluginRegistry* plugins, bool enabled) {
    plugins_ = plugins;
    enabled_ = enabled;
}

void GameAnalytics::set_user(const std::string& text) {
    if (plugins_) plugins_->call(platform::TAPTAP_BRIDGE, "setAnalyticsUser", Array{text});
}

void GameAnalytics::begin_session(const std::string& account) {
    if (!enabled_ || account.empty()) return;
    if (account != account_) {
        // The old session ends while account_ still names it, so its session_end goes out before
        // the new user is set.
        end_session();
        account_ = account;
        active_seconds_ = 0;
        elapsed_ = 0;
        set_user(platform::sha256_hex(account));
        active_ = true;
        track("game_enter");
    } else if (!active_) {
        active_ = true;
        track("session_resume");
    }
}

void GameAnalytics::pause_session() {
    if (!active_) return;
    // The cast drops the fraction: 59.9 seconds are sent as 59.
    track("session_pause", Dict{{"active_seconds", static_cast<int64_t>(active_seconds_)}});
    active_ = false;
}

void GameAnalytics::end_session() {
    if (enabled_ && !account_.empty()) {
        // Sent before account_ is cleared, because track refuses an empty account. A paused
        // session gets its end event too.
        track("session_end", Dict{{"active_seconds", static_cast<int64_t>(active_seconds_)}});
        set_user("");
    }
    account_.clear();
    active_ = false;
    elapsed_ = 0;
}

bool GameAnalytics::track(const std::string& event, const Dict& fields) {
    if (!enabled_ || account_.empty() || !plugins_ ||
        !plugins_->has_method(platform::TAPTAP_BRIDGE, "trackEvent") || !EVENTS.count(event))
        return false;
    // Needed for an ad event without fields: sanitize returns nothing for it, and the size test
    // below would pass 0 against 0.
    if (ad_event(event) && fields.size() != 2) return false;
    Dict clean = sanitize(fields, event);
    if (clean.size() != fields.size()) return false;
    plugins_->call(platform::TAPTAP_BRIDGE, "trackEvent", Array{event, sorted_json(clean)});
    return true;
}

void GameAnalytics::frame(double delta, const ProgressSource& source) {
    if (!enabled_ || !active_) return;
    active_seconds_ += delta;
    elapsed_ += delta;
    if (elapsed_ < PROGRESS_INTERVAL) return;
    // Reset before the screen test, so an interval that ends away from the main screen is skipped
    // and the next report is a full interval later. The excess is dropped: one frame of 130
    // seconds gives one report.
    elapsed_ = 0;
    if (!source.main_screen_current) return;
    track("game_progress", Dict{{"game_year", source.state.get("year", Value(int64_t(0)))},
                                {"game_month", source.state.get("month", Value(int64_t(1)))},
                                {"disciple_count", source.disciple_count},
                                {"active_seconds", static_cast<int64_t>(active_seconds_)}});
}

}  // namespace veltmar::account
