#pragma once

// Stateless rules of the account gate and the privacy consent: the address check of the
// policy links, the compliance answers, the per-account save path, whether a stored
// consent is still current, and whether the ad SDK's privacy disclosure is ready.

#include <functional>
#include <string>
#include <string_view>

#include "platform/config_file.h"

namespace veltmar::account {

inline constexpr int NOTICE_REVISION = 9;
inline constexpr std::string_view CONSENT_FILE = "taptap_consent.cfg";
inline constexpr std::string_view AD_CONSENT_FILE = "dirichlet_consent.cfg";
inline constexpr std::string_view LEGACY_BINDING_FILE = "taptap_legacy_binding.cfg";
inline constexpr std::string_view LEGACY_SAVE_FILE = "autosave.dat";
inline constexpr std::string_view CONFIG_PATH = "config/taptap.cfg";
inline constexpr std::string_view TAKU_TEST_VERSION = "9-taku-test-20261011";
inline constexpr std::string_view TAKU_TEST_TEXT_PATH = "config/taku_test_privacy.txt";
// The packaged setting that marks a Taku test build ([build] taku_local_test=true).
inline constexpr const char* TAKU_LOCAL_TEST_FLAG = "taku_local_test";
// The viewer of the bundled full policy.
inline constexpr const char* TAKU_TEST_POLICY_TITLE = "Taku 测试版完整隐私政策";
// The one default of `ads`/`privacy_version` where consent is written, checked and the
// ads are tested: with the key absent a consent stays current from one start to the next.
inline constexpr std::string_view AD_PRIVACY_VERSION_DEFAULT = "4";

// The key of the first invalid address ("policy_url" or "terms_url"), or empty.
std::string disclosure_url_error(const platform::ConfigFile& config);
bool valid_https_address(std::string_view url);
bool grants_access(int code, const std::string& account);
bool can_retry(int code);
std::string message(int code);
// The denial as the player reads it: the message and "（AUTH-%d）".
std::string denial_text(int code);
// "taptap_<sha256 hex>.dat" within `user_folder`.
std::string account_save_path(const std::string& user_folder, const std::string& account);

// The ad disclosure: published, or a valid packaged test text.
bool ad_disclosure_ready(const platform::ConfigFile& config, const std::string& bundled_text);
// The test build's full policy text: empty unless the build carries the test flag and
// `read` (the packaged file at TAKU_TEST_TEXT_PATH; empty when missing) gives a text that
// `validate_bundled_text` accepts with test export on.
std::string load_bundled_text(const platform::ConfigFile& config,
                              const std::function<std::string()>& read);
// The text when the test build's text is valid, else empty.
std::string validate_bundled_text(const platform::ConfigFile& config, bool test_export,
                                  const std::string& text);
std::string ad_privacy_version(const platform::ConfigFile& config);

struct ConsentFiles {
    bool game_loaded = false;
    platform::ConfigFile game;
    bool ad_loaded = false;
    platform::ConfigFile ad;
};
// Whether the stored consent covers the configured versions (and the ads once they are on).
bool consent_is_current(const platform::ConfigFile& config, const ConsentFiles& consent,
                        bool ad_service_exists, const std::string& bundled_text);

}  // namespace veltmar::account
