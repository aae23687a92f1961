/*
 * Measures the clock time used since construction against a fixed share, noting leftover work when
 * an ask is refused, and keeps a separate flag for frames already busy.
 */
#include "platform/frame_budget.h"

#include <algorithm>
#include <limits>

#include "platform/clock.h"

namespace veltmar::platform {

FrameBudget::FrameBudget(int64_t usec) : share_(usec) {
    start_ = last_ask_ = now();
}

FrameBudget::FrameBudget(int64_t usec, Clock clock, void* context)
    : clock_(clock), context_(context), share_(usec) {
    start_ = last_ask_ = now();
}

int64_t FrameBudget::now() const {
    return clock_ ? clock_(context_) : thread_cpu_usec();
}

bool FrameBudget::no() {
    if (notes_) note_work_left();
    return false;
}

bool FrameBudget::may_go_on() {
    if (share_ < 0) return true;
    const int64_t at = now();
    last_ask_ = at;
    return at - start_ < share_ ? true : no();
}

bool FrameBudget::may_go_on_for_another() {
    if (share_ < 0) return true;
    const int64_t at = now();
    // With a share of 1000 and asks at 300 and 700, the last piece took 400; 700 + 400 passes
    // 1000, so the answer is no, where may_go_on would still say yes.
    const int64_t piece = at - last_ask_;
    last_ask_ = at;
    return at - start_ + piece < share_ ? true : no();
}

bool FrameBudget::spent() const {
    return share_ >= 0 && now() - start_ >= share_;
}

int64_t FrameBudget::left_usec() const {
    // A quarter of the range lets callers add times without overflow.
    if (share_ < 0) return std::numeric_limits<int64_t>::max() / 4;
    return std::max<int64_t>(0, share_ - (now() - start_));
}

namespace {
bool busy_frame = false;
}  // namespace

void note_busy_frame() {
    busy_frame = true;
}

bool frame_busy() {
    return busy_frame;
}

void clear_busy_frame() {
    busy_frame = false;
}

}  // namespace veltmar::platform
