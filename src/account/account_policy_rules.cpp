/*
 * Turns configuration values, compliance codes and stored consents into decisions and player
 * texts, keeping nothing between calls but a constant message table. load_bundled_text passes what
 * it reads through validate_bundled_text, and a nonempty text counts as much as the published flag
 * in ad_disclosure_ready. That answer in turn decides whether consent_is_current also demands an
 * ad consent.
 */
#include "account/account_policy_rules.h"

#include <map>

#include "core/utf8.h"
#include "platform/crypto.h"
#include "platform/file_system.h"

namespace veltmar::account {

namespace {
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

bool valid_https_address(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.substr(0, scheme.size()) != scheme) return false;
    size_t i = scheme.size();
    size_t host_start = i;
    while (i < url.size()) {
        char c = url[i];
        if (c == '/' || c == '?' || c == '#') break;
        if (c == '@' || blank(c)) return false;
        ++i;
    }
    if (i == host_start) return false;
    for (; i < url.size(); ++i)
        if (blank(url[i])) return false;
    return true;
}

std::string disclosure_url_error(const platform::ConfigFile& config) {
    if (!valid_https_address(config.get_string("privacy", "policy_url"))) return "policy_url";
    std::string terms = config.get_string("privacy", "terms_url");
    // The terms address is optional, so an empty one passes, while an empty policy address has
    // already failed above.
    if (!terms.empty() && !valid_https_address(terms)) return "terms_url";
    return {};
}

bool grants_access(int code, const std::string& account) {
    return code == 500 && !account.empty();
}

bool can_retry(int code) {
    return code != 1030 && code != 1050 && code != 1100;
}

std::string message(int code) {
    static const std::map<int, std::string> texts = {
        {1000, "认证已退出，请重新登录。"},
        {1001, "请重新登录并完成实名认证。"},
        {1030, "当前不在允许的游戏时段，请退出游戏。"},
        {1050, "本次可玩时长已用完，请退出游戏。"},
        {1100, "当前账号未达到本游戏的可玩年龄要求，请退出游戏。"},
        {1200, "认证请求失败，请检查网络后重试。"},
        {9002, "实名认证尚未完成，请重新认证后进入游戏。"},
    };
    auto it = texts.find(code);
    // An unlisted code still gets a text, one that asks for a new login, and denial_text adds the
    // number so that the code stays visible.
    return it == texts.end() ? "未能确认可玩状态，请重新登录认证。" : it->second;
}

std::string denial_text(int code) {
    return message(code) + "（AUTH-" + std::to_string(code) + "）";
}

std::string account_save_path(const std::string& user_folder, const std::string& account) {
    // Hashing gives a file name of hex digits whatever characters the account holds, and the same
    // account leads to the same file each time.
    return platform::join_path(user_folder, "taptap_" + platform::sha256_hex(account) + ".dat");
}

std::string ad_privacy_version(const platform::ConfigFile& config) {
    return config.get_string("ads", "privacy_version", std::string(AD_PRIVACY_VERSION_DEFAULT));
}

std::string validate_bundled_text(const platform::ConfigFile& config, bool test_export,
                                  const std::string& text) {
    if (!test_export) return {};
    if (config.get_string("ads", "provider") != "taku") return {};
    if (config.get_string("privacy", "version") != TAKU_TEST_VERSION) return {};
    if (config.get_string("ads", "privacy_version") != TAKU_TEST_VERSION) return {};
    if (utf8_length(text) < 2000) return {};
    for (const char* name : {"Taku", "穿山甲", "优量汇", "快手", "酷盈"})
        if (text.find(name) == std::string::npos) return {};
    return text;
}

std::string load_bundled_text(const platform::ConfigFile& config,
                              const std::function<std::string()>& read) {
    // The flag is tested first, so a build without it never calls the reader; an empty
    // std::function would throw if called.
    if (!config.get_bool("build", TAKU_LOCAL_TEST_FLAG) || !read) return {};
    return validate_bundled_text(config, true, read());
}

bool ad_disclosure_ready(const platform::ConfigFile& config, const std::string& bundled_text) {
    return config.get_bool("ads", "privacy_published") || !bundled_text.empty();
}

bool consent_is_current(const platform::ConfigFile& config, const ConsentFiles& consent,
                        bool ad_service_exists, const std::string& bundled_text) {
    if (!consent.game_loaded) return false;
    if (consent.game.get_string("privacy", "version") !=
        config.get_string("privacy", "version", "1"))
        return false;
    // A consent without a stored revision counts as 0 and fails. Raising NOTICE_REVISION therefore
    // makes every older consent stale, as 8 is against 9.
    if (consent.game.get_int("privacy", "notice_revision", 0) < NOTICE_REVISION) return false;
    // With ads off, or their disclosure not ready, the ad consent is not looked at and the game
    // consent alone decides.
    if (config.get_bool("ads", "enabled") && ad_disclosure_ready(config, bundled_text)) {
        if (!ad_service_exists || !consent.ad_loaded) return false;
        if (consent.ad.get_string("privacy", "version") != ad_privacy_version(config)) return false;
    }
    return true;
}

}  // namespace veltmar::account
