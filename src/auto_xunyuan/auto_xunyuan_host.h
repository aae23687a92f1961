#pragma once

// What the automatic encounters need of the game: the encounter rules' host (state, the one
// generator, people rules, catalogue), the battle rules' host for the headless duels, the
// seats of the sect, the month clock, whether something on screen holds the step, and the
// screen refreshes after an encounter or a claim. The game answers it over its Host
// (`HostAutoXunyuan`); tests may replace single answers (the clock).

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace veltmar {
class SeededRandom;
}
namespace veltmar::battle {
class BattleHost;
}
namespace veltmar::sect {
struct SectRoster;
}
namespace veltmar::xunyuan {
class XunyuanHost;
}

namespace veltmar::auto_xunyuan {

// One group of the scan: a single seat or a live list of seats.
struct ScanGroup {
    Dict single;
    Array list;
    bool is_list = false;
    size_t size() const { return is_list ? list.size() : 1; }
    Dict at(size_t i) const;
};

// Where one pass of the scan stands: the record it belongs to, the month it was made for,
// the groups it walks and its place in them.
struct ScanPass {
    Dict owner;
    int64_t stamp = 0;
    std::vector<ScanGroup> groups;
    size_t group = 0;
    size_t index = 0;
    bool valid = false;
};

// The draws of a month that ended while the step was held: its seed, its chance and the
// people it had drawn, walked once more after the turn.
struct MakeupPass {
    ScanPass pass;
    uint32_t month_seed = 0;
    double probability = 0.0;
    Dict considered;
    int64_t year = 0;
    int64_t month = 1;
    bool active = false;
};

// Transient and never saved: dropped with a new record, a new month and a load.
struct ScanCursor {
    ScanPass pass;
    MakeupPass makeup;
    // The record and month stamp of the last frame the step saw held.
    Dict held_owner;
    int64_t held_stamp = -1;
    // The share of the frame under way: its visits (SCAN_LIMIT once the share is through)
    // and whether its ticket was taken.
    int visits = 0;
    bool ticket_taken = false;
    void clear() { *this = ScanCursor(); }
};

class AutoXunyuanHost {
  public:
    virtual ~AutoXunyuanHost() = default;

    virtual xunyuan::XunyuanHost& rules() = 0;
    virtual battle::BattleHost& battle() = 0;
    virtual sect::SectRoster& roster() = 0;
    Dict state();
    SeededRandom& rng();

    // Seconds into the current month.
    virtual double month_timer() = 0;
    // Time paused (by anything), a dialog's pause, a reward flight, the manual encounter's
    // button animation or its pending duel.
    virtual bool step_held() = 0;
    virtual ScanCursor& scan_cursor() = 0;
    // The main thread's CPU clock the scan's budget reads (platform::FrameBudget).
    virtual int64_t now_usec();

    // The sect's stage 0..54 and the person's dao heart against its step (0.85..1.25).
    virtual int64_t sect_stage();
    virtual double dao_heart_factor(const Dict& person);

    virtual void increment_task_metric(std::string_view /*metric*/, int64_t /*amount*/) {}
    // After an encounter: the resource bar without the power and the notices, the person's
    // role card without re-syncing attributes; both only while a screen exists.
    virtual void refresh_after_encounter(const Dict& /*person*/) {}
    // After a claim: the resource bar without the power.
    virtual void refresh_after_claim() {}
    // The autosave's debounce starts (when it is not running already).
    virtual void mark_changed() {}
    virtual void request_checkpoint() {}
};

}  // namespace veltmar::auto_xunyuan
