#include "platform/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace veltmar::platform {

int64_t ticks_usec() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration_cast<microseconds>(steady_clock::now() - start).count();
}

int64_t ticks_msec() {
    return ticks_usec() / 1000;
}

int64_t unix_time() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

double unix_time_precise() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

LocalDateTime local_date_time() {
    return local_date_time_at(unix_time());
}

LocalDateTime local_date_time_at(int64_t unix_seconds) {
    LocalDateTime out;
    std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    // localtime_r: the plain call's result is shared between threads.
    if (!localtime_r(&t, &tm)) return out;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    out.weekday = tm.tm_wday;
    out.dst = tm.tm_isdst > 0;
    return out;
}

std::string iso_date(const LocalDateTime& when) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", when.year, when.month, when.day);
    return buffer;
}

}  // namespace veltmar::platform
