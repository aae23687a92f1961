#pragma once

// The ad failure codes with their Chinese texts, and the bounded technical log of every ad
// request on the device (`ad_diagnostics.json`, the last 160 rows). The log holds technical
// states only: every field is reduced to a small ASCII set, a detail keeps only known keys,
// and long runs of letters and digits (device or account identifiers) are masked, so no
// identifier reaches the file or the copied report.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.h"
#include "platform/file_system.h"

namespace veltmar::account {

inline constexpr size_t DIAGNOSTIC_ROWS = 160;
inline constexpr int64_t DIAGNOSTIC_FILE_LIMIT = 131072;
inline constexpr size_t IDENTIFIER_RUN = 12;  // a longer run of letters/digits is masked

std::string ad_error_text(std::string_view code);

// The texts by code come from assets/data/ad_errors.json, read once; a malformed file is
// reported on stderr and leaves every code on the general text.
inline constexpr const char* AD_ERROR_TABLE_PATH = "data/ad_errors.json";
struct AdErrorTable {
    std::vector<std::pair<std::string, std::string>> rows;  // code, text, in table order
    std::string error;  // empty when every row read; else what is wrong, and `rows` is empty
};
AdErrorTable read_ad_error_table(const Value& data);
// "[CODE] text", or "[CODE / sdk] text" with an SDK error number.
std::string ad_message(std::string_view code, std::string_view sdk_error = {});
// The value's first `limit` characters, reduced to the log's ASCII set.
std::string diagnostic_token(std::string_view value, size_t limit = 100);
// A detail as the log keeps it: the token, its ';'-separated parts kept only when bare
// words or known "key=value" pairs, and long letter/digit runs masked.
std::string diagnostic_detail(std::string_view detail);

class AdDiagnostics {
  public:
    using Clock = std::function<std::string()>;  // local "YYYY-MM-DDTHH:MM:SS"
    AdDiagnostics(std::string path, platform::FileSystem& fs, std::string session, Clock clock);

    void record(int64_t id, const std::string& provider, const std::string& version,
                const std::string& placement, const std::string& stage,
                const std::string& detail = {});
    std::string report();
    const Array& rows();

    bool save_ok = true;
    std::string last_error_stage;
    int last_io_error = 0;

  private:
    void load();
    std::string path_;
    platform::FileSystem& fs_;
    std::string session_;
    Clock clock_;
    Array rows_;
    bool loaded_ = false;
};

}  // namespace veltmar::account
