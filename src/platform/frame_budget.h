#pragma once

// A loop's share of a frame, on the main thread's CPU clock (thread_cpu_usec: what the work
// costs, whether or not the machine is busy with other work). Work spread over frames asks
// it "may I go on?" with work still to do; once the share is spent the answer is no and the
// budget notes the work left (note_work_left) by itself, so an automated run gives the rest
// frames of its own in which no time passes, and what a seeded run meets never depends on
// the machine's speed. Main thread.

#include <cstdint>

namespace veltmar::platform {

class FrameBudget {
  public:
    // The clock a budget reads: thread_cpu_usec unless a test gives its own.
    using Clock = int64_t (*)(void* context);

    // `usec` of the clock from now; a negative share never runs out.
    explicit FrameBudget(int64_t usec);
    FrameBudget(int64_t usec, Clock clock, void* context);
    static FrameBudget unbounded() { return FrameBudget(-1); }
    // Housekeeping whose rest waits for the next frame's end without changing anything a
    // player or a script meets (the renderer's copies let go): a no notes nothing, so a slow
    // machine gives a seeded run no frames of its own that a fast one does not.
    static FrameBudget unnoted(int64_t usec) {
        FrameBudget b(usec);
        b.notes_ = false;
        return b;
    }

    // Asked with work still to do: whether the next piece may start (the time used is under
    // the share). A no notes the work left.
    bool may_go_on();
    // Likewise, asked after each piece, but no also when a piece as long as the last one
    // (the time since the last ask) would end past the share.
    bool may_go_on_for_another();
    // The share spent, asked without work to do (nothing is noted).
    bool spent() const;
    // What is left of the share (0 when spent; a quarter of the range for one that never
    // runs out).
    int64_t left_usec() const;

  private:
    int64_t now() const;
    bool no();

    Clock clock_ = nullptr;
    void* context_ = nullptr;
    int64_t start_ = 0;
    int64_t share_ = -1;
    int64_t last_ask_ = 0;
    bool notes_ = true;
};

// A frame that already holds a heavy moment (a screen built or brought back): work that may
// come in any frame (a cache warmed ahead) waits for the next. Marked by the moment, in the
// frame it runs; the tree clears it as each frame ends. The same frames in every run, so
// seeded runs replay exactly. Main thread.
void note_busy_frame();
bool frame_busy();
void clear_busy_frame();

}  // namespace veltmar::platform
