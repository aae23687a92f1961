/*
 * Looks up the texts of ad failure codes and keeps a bounded log of ad requests that is saved
 * after every new row. A row enters the log through filtered_row, whether it comes from record or
 * from the stored file, so both meet the same character set, key list and masking. The file is
 * read on the first call of record, rows or report, not in the constructor. After a record call,
 * save_ok, last_error_stage and last_io_error tell how the save went.
 */
#include "account/ad_diagnostics_rules.h"

#include <cstdio>
#include <map>
#include <set>

#include "core/record_io.h"
#include "core/utf8.h"
#include "platform/packaged_data.h"

namespace veltmar::account {

namespace {

const std::map<std::string, std::string, std::less<>>& errors() {
    // The static is filled on the first lookup and kept for the run. std::less<> lets find take a
    // string_view without building a string.
    static const std::map<std::string, std::string, std::less<>> table = [] {
        AdErrorTable t = read_ad_error_table(platform::packaged_data_table(AD_ERROR_TABLE_PATH));
        if (!t.error.empty())
            std::fprintf(stderr, "ads: %s is malformed: %s\n", AD_ERROR_TABLE_PATH,
                         t.error.c_str());
        return std::map<std::string, std::string, std::less<>>(t.rows.begin(), t.rows.end());
    }();
    return table;
}

bool kept_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-' || c == '=' || c == ':' || c == ';' || c == '/' || c == ' ';
}
bool alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Keys a detail may carry: the service's own and the plug-ins' technical traces.
const std::set<std::string, std::less<>>& detail_keys() {
    // A "key=value" part whose key is missing here is dropped from the log without notice, so a
    // new trace key must be added to this set to show up.
    static const std::set<std::string, std::less<>> keys = {
        "ad_free", "reward",  "granted",    "watched",  "error", "sdk",
        "reason",  "stage",   "io",         "verified", "code",  "kind",
        "state",   "attempt", "elapsed_ms", "network",  "adn"};
    return keys;
}

std::string mask_runs(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (!alnum(text[i])) {
            out += text[i++];
            continue;
        }
        size_t j = i;
        while (j < text.size() && alnum(text[j])) ++j;
        // A run of exactly 12 letters or digits stays and one of 13 becomes a single "*", whatever
        // its length. Any other character, '_' and '-' included, ends a run, so a date such as
        // 2030-01-02 passes whole.
        if (j - i > IDENTIFIER_RUN)
            out += "*";
        else
            out.append(text, i, j - i);
        i = j;
    }
    return out;
}

std::string first_chars(std::string_view value, size_t limit) {
    return utf8_substr(value, 0, limit);
}

std::string text_of(const Value& v) {
    if (v.is_string()) return v.str();
    if (v.is_int()) return std::to_string(v.as_int());
    return v.is_null() ? std::string() : to_json(v);
}

}  // namespace

AdErrorTable read_ad_error_table(const Value& data) {
    AdErrorTable out;
    const Value* rows = data.as_dict().find("errors");
    if (!rows || !rows->is_array() || rows->as_array().empty()) out.error = "no \"errors\" rows";
    // When the check above has failed, rows may be null; the condition then picks the empty array
    // and never dereferences it.
    for (const Value& v : out.error.empty() ? rows->as_array() : Array()) {
        // Every earlier row has been accepted by now, so the accepted count plus one is the number
        // of this row, counted from 1.
        const std::string where = "row " + std::to_string(out.rows.size() + 1);
        const Dict r = v.as_dict();
        std::string code = r.get_string("code"), text = r.get_string("text");
        // Size 3 means the bare prefix "AD-" with nothing after it.
        if (code.rfind("AD-", 0) != 0 || code.size() == 3 || text.empty()) {
            out.error = where + " is not an AD- code with its text";
            break;
        }
        for (const auto& row : out.rows)
            if (row.first == code) out.error = where + ": " + code + " a second time";
        if (!out.error.empty()) break;
        out.rows.emplace_back(std::move(code), std::move(text));
    }
    // The table is all or nothing: one bad or repeated row discards the accepted ones too, and
    // ad_error_text then gives its general text for every code.
    if (!out.error.empty()) out.rows.clear();
    return out;
}

std::string ad_error_text(std::string_view code) {
    auto it = errors().find(code);
    return it == errors().end() ? "广告请求失败" : it->second;
}

std::string ad_message(std::string_view code, std::string_view sdk_error) {
    std::string out = "[" + std::string(code);
    if (!sdk_error.empty()) out += " / " + std::string(sdk_error);
    return out + "] " + ad_error_text(code);
}

std::string diagnostic_token(std::string_view value, size_t limit) {
    std::string out;
    // The limit counts characters of the input before filtering, so dropped characters use it up:
    // 100 Chinese characters followed by "ok" give an empty token at the default limit.
    for (char c : first_chars(value, limit))
        if (kept_char(c)) out += c;
    return out;
}

std::string diagnostic_detail(std::string_view detail) {
    std::string token = diagnostic_token(detail, 240);
    std::string out;
    size_t start = 0;
    // The bound includes token.size() so that the last part, which has no ';' after it, is
    // handled; start then moves past the end and the loop stops. An empty token makes one pass and
    // adds nothing.
    while (start <= token.size()) {
        size_t end = token.find(';', start);
        if (end == std::string::npos) end = token.size();
        std::string part = token.substr(start, end - start);
        size_t eq = part.find('=');
        // For "code=5;user=bob;timeout" the first and last parts stay and the middle one goes,
        // which gives "code=5;timeout".
        bool keep = eq == std::string::npos ? true : detail_keys().count(part.substr(0, eq)) > 0;
        if (keep && !part.empty()) {
            if (!out.empty()) out += ";";
            out += mask_runs(part);
        }
        start = end + 1;
    }
    return out;
}

AdDiagnostics::AdDiagnostics(std::string path, platform::FileSystem& fs, std::string session,
                             Clock clock)
    : path_(std::move(path)), fs_(fs), session_(std::move(session)), clock_(std::move(clock)) {}

namespace {
Dict filtered_row(const Dict& row) {
    Dict out;
    // Filtering comes before masking because dropping characters can join two short runs into one
    // long run, which the mask must see as it will be written.
    for (const char* key : {"time", "session", "id", "provider", "version", "placement", "stage"})
        out.set(key, mask_runs(diagnostic_token(text_of(row.get(key)))));
    out.set("detail", diagnostic_detail(text_of(row.get("detail"))));
    return out;
}
}  // namespace

void AdDiagnostics::load() {
    if (loaded_) return;
    // Set before the read, so a missing, oversized or malformed file is tried once and the log
    // simply starts empty.
    loaded_ = true;
    platform::ReadResult read = fs_.read_file(path_, DIAGNOSTIC_FILE_LIMIT);
    if (!read.ok()) return;
    RecordResult parsed = parse_json(read.bytes);
    if (!parsed.ok || !parsed.value.is_array()) return;
    Array all = parsed.value.as_array();
    // With 200 stored rows this starts at index 40 and keeps the newest 160.
    size_t from = all.size() > DIAGNOSTIC_ROWS ? all.size() - DIAGNOSTIC_ROWS : 0;
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].is_dict()) rows_.push_back(filtered_row(all[i].as_dict()));
}

void AdDiagnostics::record(int64_t id, const std::string& provider, const std::string& version,
                           const std::string& placement, const std::string& stage,
                           const std::string& detail) {
    // The stored rows must be in memory before the new one is added, since the save below writes
    // the whole array over the file.
    load();
    Dict row{{"time", clock_ ? clock_() : std::string()},
             {"session", session_},
             {"id", std::to_string(id)},
             {"provider", provider},
             {"version", version},
             {"placement", placement},
             {"stage", stage},
             {"detail", detail}};
    rows_.push_back(filtered_row(row));
    while (rows_.size() > DIAGNOSTIC_ROWS) rows_.erase_at(0);
    const std::string staging = path_ + ".tmp";
    last_error_stage.clear();
    // The rows go to a staging file first, so a failed write leaves the previous log in place.
    int error = fs_.write_file(staging, to_json(Value(rows_)));
    if (error != 0) {
        // The stage is told apart by whether a staging file exists after the failure.
        last_error_stage = fs_.exists(staging) ? "write" : "write_open";
    } else {
        error = fs_.replace_file(staging, path_);
        if (error != 0) last_error_stage = "replace";
    }
    last_io_error = error;
    save_ok = error == 0;
}

const Array& AdDiagnostics::rows() {
    load();
    return rows_;
}

std::string AdDiagnostics::report() {
    load();
    if (rows_.empty()) return "暂无广告请求记录";
    std::string out;
    for (size_t i = 0; i < rows_.size(); ++i) {
        Dict r = rows_[i].as_dict();
        if (i) out += "\n";
        out += r.get_string("time") + " session=" + r.get_string("session") + " #" +
               r.get_string("id") + " " + r.get_string("version") + " " + r.get_string("provider") +
               " " + r.get_string("placement") + " " + r.get_string("stage") + " " +
               r.get_string("detail");
    }
    return out;
}

}  // namespace veltmar::account
