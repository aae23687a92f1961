#pragma once

// The daily ad ledger (`daily_rewarded_ads.cfg`): per account digest, the day's claims by
// placement, the day's watched videos (ten make the rest of the day ad-free), the lifetime
// count and the gift record of the ad-view gifts. Claims are refused while the device
// date lies before the stored day. The file is read once a run; every save stages a copy
// and renames it over the file.

#include <functional>
#include <string>

#include "core/value.h"
#include "platform/config_file.h"
#include "platform/file_system.h"

namespace veltmar::account {

inline constexpr int AD_FREE_THRESHOLD = 10;
int daily_cap(const std::string& placement);  // 0: no cap

struct DailyAdStatus {
    std::string day;
    int used = 0;
    int cap = 0;
    int watched = 0;
    bool free = false;
    bool allowed = false;
    std::string reason;  // "read", "calendar", "limit" or empty
};

class DailyAdLedger {
  public:
    using Today = std::function<std::string()>;  // local "YYYY-MM-DD"
    DailyAdLedger(std::string path, platform::FileSystem& fs, Today today);

    std::string today() const { return today_(); }
    DailyAdStatus status(const std::string& account, const std::string& placement);
    bool prepare(const std::string& account, const std::string& placement);
    bool record(const std::string& account, const std::string& placement, bool watched);
    int64_t lifetime(const std::string& account);
    Dict gifts(const std::string& account);
    bool store_gifts(const std::string& account, const Dict& gifts);
    std::string failure_detail() const;

    std::string last_error_stage;
    int last_io_error = 0;

  private:
    void load();
    Dict entry(const std::string& account);
    bool allowed(const std::string& account, const std::string& placement, Dict& entry);
    bool save(const std::string& account, const Dict& entry);

    std::string path_;
    platform::FileSystem& fs_;
    Today today_;
    bool loaded_ = false;
    bool readable_ = true;
    platform::ConfigFile content_;
};

}  // namespace veltmar::account
