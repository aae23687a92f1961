/*
 * Counts rewarded ads per account and decides whether another claim is allowed today. Public calls
 * go through entry, which loads the file on first use and hands out a copy already moved on to the
 * current day. Callers change that copy and pass it to save, which takes it into content_ only
 * once the file has been replaced. When a call returns false, failure_detail describes the error
 * fields it left.
 */
#include "account/daily_ad_ledger_rules.h"

#include <algorithm>
#include <cerrno>

#include "platform/crypto.h"

namespace veltmar::account {

int daily_cap(const std::string& placement) {
    if (placement == "aptitude_jade") return 5;
    if (placement == "recruit_jade" || placement == "market_refresh" || placement == "funds" ||
        placement == "xuhai_revive")
        return 10;
    return 0;
}

DailyAdLedger::DailyAdLedger(std::string path, platform::FileSystem& fs, Today today)
    : path_(std::move(path)), fs_(fs), today_(std::move(today)) {}

void DailyAdLedger::load() {
    if (loaded_) return;
    loaded_ = true;
    platform::ConfigResult r = content_.load(path_, fs_);
    if (!r.ok && !r.missing()) {
        // A file that exists but can't be read blocks every later save, so empty content never
        // overwrites the counts it may still hold. A missing file is no error and starts an empty
        // ledger.
        readable_ = false;
        last_error_stage = "read";
        last_io_error = r.error;
        content_.clear();
    }
}

Dict DailyAdLedger::entry(const std::string& account) {
    load();
    Value v = content_.get_value("accounts", platform::sha256_hex(account));
    Dict e = v.is_dict() ? v.as_dict().duplicate(true) : Dict();
    // This must come before the day reset below: an entry without a lifetime count takes over its
    // watched count, which the reset would turn to 0.
    if (!e.has("lifetime")) e.set("lifetime", std::max<int64_t>(0, e.get_int("watched")));
    const std::string today = today_();
    // Dates in YYYY-MM-DD form sort as text. An entry without a day is older than any date and
    // starts fresh, while one with a later day is left as it is, so that status can see the device
    // date lies behind it.
    if (e.get_string("day") < today) {
        e.set("day", today);
        e.set("watched", 0);
        e.set("claims", Dict());
    }
    return e;
}

DailyAdStatus DailyAdLedger::status(const std::string& account, const std::string& placement) {
    Dict e = entry(account);
    DailyAdStatus s;
    s.day = e.get_string("day");
    s.used = static_cast<int>(std::max<int64_t>(0, e.get_dict("claims").get_int(placement)));
    // A placement that daily_cap doesn't know gets 0 and is never refused for its count. For
    // aptitude_jade the fifth claim is allowed with used at 4, and the sixth is refused.
    s.cap = daily_cap(placement);
    s.watched = static_cast<int>(std::max<int64_t>(0, e.get_int("watched")));
    s.free = s.watched >= AD_FREE_THRESHOLD;
    if (!readable_)
        s.reason = "read";
    else if (today_() < s.day)
        s.reason = "calendar";
    else if (s.cap > 0 && s.used >= s.cap)
        s.reason = "limit";
    s.allowed = s.reason.empty();
    return s;
}

bool DailyAdLedger::allowed(const std::string& account, const std::string& placement, Dict& e) {
    DailyAdStatus s = status(account, placement);
    if (!s.allowed) {
        // A read failure already left its stage and error number in load, and they must survive
        // for failure_detail.
        if (s.reason != "read") {
            last_error_stage = s.reason;
            last_io_error = 0;
        }
        return false;
    }
    e = entry(account);
    return true;
}

bool DailyAdLedger::prepare(const std::string& account, const std::string& placement) {
    Dict e;
    if (!allowed(account, placement, e)) return false;
    // Saving the entry without a new claim shows that the ledger can be written before one has to
    // be recorded.
    return save(account, e);
}

bool DailyAdLedger::record(const std::string& account, const std::string& placement, bool watched) {
    Dict e;
    if (!allowed(account, placement, e)) return false;
    Dict claims = e.get_dict("claims");
    claims.set(placement, claims.get_int(placement) + 1);
    e.set("claims", claims);
    // A claim without a watched video uses up the placement's cap but adds nothing towards the
    // ad-free threshold or the lifetime count.
    if (watched) {
        e.set("watched", std::max<int64_t>(0, e.get_int("watched")) + 1);
        e.set("lifetime", std::max<int64_t>(0, e.get_int("lifetime")) + 1);
    }
    return save(account, e);
}

int64_t DailyAdLedger::lifetime(const std::string& account) {
    return std::max<int64_t>(0, entry(account).get_int("lifetime"));
}

Dict DailyAdLedger::gifts(const std::string& account) {
    return entry(account).get_dict("gifts").duplicate(true);
}

bool DailyAdLedger::store_gifts(const std::string& account, const Dict& gifts) {
    // Gifts skip the allowed check, so a reached cap or a device date behind the stored day
    // doesn't stop them from being saved.
    Dict e = entry(account);
    e.set("gifts", gifts.duplicate(true));
    return save(account, e);
}

bool DailyAdLedger::save(const std::string& account, const Dict& e) {
    if (!readable_) return false;
    last_error_stage.clear();
    last_io_error = 0;
    platform::ConfigFile copy;
    // The change is made on a copy rebuilt from text, so a failure to encode or write leaves
    // content_ matching the last good save.
    platform::ConfigResult parsed = copy.parse(content_.to_text());
    if (!parsed.ok || !copy.set_value("accounts", platform::sha256_hex(account), e)) {
        last_error_stage = "encode";
        last_io_error = parsed.ok ? EINVAL : parsed.error;
        return false;
    }
    platform::ConfigResult saved = copy.save(path_, fs_);
    if (!saved.ok) {
        last_error_stage = saved.reason == "replace" ? "replace" : "write";
        last_io_error = saved.error;
        return false;
    }
    content_ = copy;
    return true;
}

std::string DailyAdLedger::failure_detail() const {
    return "stage=" + last_error_stage + ";io=" + std::to_string(last_io_error);
}

}  // namespace veltmar::account
