/*
 * Answers platform questions from compile-time branches, the system's own release query and two
 * process-wide atomics. The setters store into the atomics and the matching queries read them on
 * each call, so a change shows at the next query.
 */
#include "platform/os_info.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__ANDROID__)
#include <sys/system_properties.h>
#elif !defined(_WIN32)
#include <sys/utsname.h>
#endif

namespace veltmar::platform {

namespace {

// -1: not set, follow the environment.
std::atomic<int> headless_setting{-1};
std::atomic<bool> android_paths_setting{false};

// A variable set to an empty string counts as unset.
bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] != '\0';
}

}  // namespace

std::string_view os_name() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
    return "macOS";
#else
    return "Linux";
#endif
}

std::string os_version() {
#if defined(__ANDROID__)
    char release[PROP_VALUE_MAX] = {};
    // The call returns the length of the value, so an empty property falls through to "unknown".
    if (__system_property_get("ro.build.version.release", release) > 0) return release;
#elif !defined(_WIN32)
    struct utsname u {};
    if (uname(&u) == 0 && u.release[0] != '\0') return u.release;
#endif
    return "unknown";
}

bool is_android() {
    return os_name() == "Android";
}

bool android_paths() {
    return is_android() || android_paths_setting.load();
}

void set_android_paths(bool on) {
    android_paths_setting.store(on);
}

bool headless_from_environment() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0 && !env_set("DISPLAY");
}

bool is_headless() {
    int set = headless_setting.load();
    // An explicit 0 wins over the environment: after set_headless(false) the answer is false even
    // with CI=true and no DISPLAY.
    if (set >= 0) return set == 1;
    return headless_from_environment();
}

void set_headless(bool headless) {
    headless_setting.store(headless ? 1 : 0);
}

}  // namespace veltmar::platform
