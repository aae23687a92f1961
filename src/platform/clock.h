#pragma once

// Clocks: a monotonic microsecond clock for budgets and timers, wall-clock Unix time, and
// the local calendar date for daily limits. Safe from any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace veltmar::platform {

// Microseconds since an arbitrary start; never goes back.
int64_t ticks_usec();
int64_t ticks_msec();
// The CPU time the calling thread has used, in microseconds: what a frame costs whether or
// not the machine is busy with other work.
int64_t thread_cpu_usec();
// The part of it spent in the program's own code, not in the kernel: a machine short of
// memory makes a thread reclaim pages and fault them back in its own kernel time, which
// no frame of ours asks for.
int64_t thread_user_cpu_usec();
// Whole seconds since 1970-01-01 UTC.
int64_t unix_time();

// A replayed run's own wall clock: from `start_unix` it moves only by
// `advance_replay_wall_clock` (the scene tree's steps), so a seeded headless run stamps the
// same times on every replay. std::nullopt returns to the system clock.
void set_replay_wall_clock(std::optional<int64_t> start_unix);
void advance_replay_wall_clock(double seconds);
// While held, the replay clock ignores the steps: the game holds it through loading and
// naming, whose frame counts differ from machine to machine.
void hold_replay_wall_clock(bool held);

// Work that a main-thread budget or a worker left for a later frame: the one channel an
// automated run reads. The game only notes it: a budget that stops (FrameBudget), a screen
// held until drawn ahead (the frame order after each frame it holds, the draw-ahead queue
// for one held between frames), a save or load on its
// worker (the host, when it begins and at the end of each frame it lasts). An automated run gives
// it frames of its own, in which no time passes, until none is left, so what its script meets
// does not depend on how fast the machine is. Main thread.
void note_work_left();
// Whether work was noted since the last call; forgets it.
bool take_work_left();

struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;  // 0 Sunday .. 6 Saturday
    bool dst = false;
};

LocalDateTime local_date_time();
// The local calendar date and time of a Unix time.
LocalDateTime local_date_time_at(int64_t unix_seconds);
// "YYYY-MM-DD": such dates order as text as they do in time.
std::string iso_date(const LocalDateTime& when);

}  // namespace veltmar::platform
