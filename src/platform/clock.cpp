/*
 * Reads elapsed, per-thread CPU and wall time, and breaks wall time into local calendar fields.
 * unix_time() prefers an atomic replay counter while that is not negative, so local_date_time()
 * follows a replay too, whereas the tick and CPU clocks ignore it. A separate flag carries the
 * note of unfinished work.
 */
#include "platform/clock.h"

#include <sys/resource.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

namespace veltmar::platform {

int64_t ticks_usec() {
    using namespace std::chrono;
    // Set by the first call, so ticks count from then.
    static const steady_clock::time_point start = steady_clock::now();
    return duration_cast<microseconds>(steady_clock::now() - start).count();
}

int64_t ticks_msec() {
    return ticks_usec() / 1000;
}

int64_t thread_user_cpu_usec() {
#ifdef RUSAGE_THREAD
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) == 0)
        return static_cast<int64_t>(usage.ru_utime.tv_sec) * 1000000 + usage.ru_utime.tv_usec;
#endif
    // Without per-thread usage figures the total CPU time stands in, kernel share included; that
    // function in turn falls back to elapsed time.
    return thread_cpu_usec();
}

int64_t thread_cpu_usec() {
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
#endif
    return ticks_usec();
}

namespace {

// Microseconds since 1970 of the replay clock; -1 while the system clock rules.
std::atomic<int64_t> replay_usec{-1};
std::atomic<bool> replay_held{false};

}  // namespace

void set_replay_wall_clock(std::optional<int64_t> start_unix) {
    replay_usec.store(start_unix ? *start_unix * 1000000 : -1);
    // Starting or ending a replay also lifts a hold, so a hold has to be set after this call.
    replay_held.store(false);
}

void hold_replay_wall_clock(bool held) {
    replay_held.store(held);
}

void advance_replay_wall_clock(double seconds) {
    if (seconds <= 0 || replay_held.load()) return;
    // Kept in microseconds so that short steps add up: 1/60 s becomes 16667, and sixty of them
    // move unix_time() on by one second.
    const auto step = static_cast<int64_t>(std::llround(seconds * 1e6));
    int64_t now = replay_usec.load();
    // A failed exchange reloads `now`, so steps from several threads all count, and a return to
    // the system clock (-1) ends the loop instead of being overwritten.
    while (now >= 0 && !replay_usec.compare_exchange_weak(now, now + step)) {
    }
}

int64_t unix_time() {
    if (int64_t replay = replay_usec.load(); replay >= 0) return replay / 1000000;
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

namespace {
bool work_left = false;
}  // namespace

void note_work_left() {
    work_left = true;
}

bool take_work_left() {
    return std::exchange(work_left, false);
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
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    out.weekday = tm.tm_wday;
    // A negative tm_isdst means unknown and counts as no summer time.
    out.dst = tm.tm_isdst > 0;
    return out;
}

std::string iso_date(const LocalDateTime& when) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", when.year, when.month, when.day);
    return buffer;
}

}  // namespace veltmar::platform
