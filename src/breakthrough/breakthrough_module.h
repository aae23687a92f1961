#pragma once

// The breakthrough feature as the host sees it: its fields on the host (the batch grades,
// the rolls drawn at a press and not yet applied) and the feedback service its screens
// offer the people rules. Registered by the `FEATURE(breakthrough)` line of the host's list.

#include <functional>
#include <string>

#include "breakthrough/breakthrough_screen_rules.h"
#include "core/value.h"
#include "people/people_services.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
class BaseButton;
}  // namespace veltmar

namespace veltmar::breakthrough {

// What the breakthrough rule shows after applying; the game side implements it.
class BreakthroughFeedback : public people::BreakthroughResults {
  public:
    // The funds supply opens over the batch dialog: its grade dropdown closes first.
    virtual void close_batch_grade_dropdown() {}
    // Spirit stones were supplied: the open dialogs' costs and confirm buttons follow.
    virtual void refresh_after_funds_supply() {}
    // The click flash centred on a button, also asked by other screens; `done` runs when it
    // has finished, at once when effects are off and it is not forced.
    virtual void play_click_effect(BaseButton* button, bool forced, std::function<void()> done) {
        (void)button;
        (void)forced;
        if (done) done();
    }
};

// A single breakthrough whose roll was drawn at the press.
struct PendingBreakthrough {
    bool active = false;
    Dict person;
    std::string grade_id = "common";
    int roll = 0;
};

struct BreakthroughFields : people::BreakthroughChoices {
    // Registry number -> grade id on the batch screen; memory only.
    GradeSelections batch_selections;
    // True while a batch is applied: the per-person refreshes wait for the end.
    bool batch_ui_deferred = false;
    PendingBreakthrough pending;
    // A batch whose rolls were drawn and not yet applied.
    bool batch_pending = false;
    BatchPlan batch_plan;

    bool defers_batch_refreshes() const override { return batch_ui_deferred; }
    std::string batch_grade(int64_t registry_no) const override {
        return selection_for(batch_selections, registry_no);
    }
};

BreakthroughFields& breakthrough_fields(Host& host);

// Draws the roll of a single breakthrough (1..100 from the host's generator) and keeps it
// until it is applied. Returns the roll.
int draw_pending_breakthrough(Host& host, const Dict& person, const std::string& grade_id);
// Applies the pending roll once. With feedback the rule opens the result page; without,
// the outcome is told in a tip and the game is saved at once, so a closed dialog never
// drops a drawn roll. Returns false when nothing was pending.
bool settle_pending_breakthrough(Host& host, bool feedback, bool* succeeded = nullptr);

// Draws every roll of a batch before anything is applied and keeps the plan.
const BatchPlan& draw_pending_batch(Host& host);
// Applies the pending batch once (no per-person feedback); the refreshes are the caller's.
// With `save` the game is written at once. Returns false when nothing was pending.
bool settle_pending_batch(Host& host, BatchSummary& summary, bool save);

}  // namespace veltmar::breakthrough
