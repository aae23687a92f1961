#pragma once

// The month-based feature unlocks as every other feature asks them: whether a feature is
// unlocked, whether an entry may open now (refused with the lock tip), whether the button
// behind a main-screen path is open, what a task waiting on it shows, and whether world
// time must stand still. Offered by the tasks feature; without it every feature is open.

#include <cstdint>
#include <string>
#include <string_view>

namespace veltmar::shell {

class GameHost;

class FeatureUnlockService {
  public:
    virtual ~FeatureUnlockService() = default;
    // Silent: an id no feature has is unlocked.
    virtual bool unlocked(std::string_view feature_id) = 0;
    // `unlocked`; when refused it shows "%s功能于%d个月后解锁", at most once per 1.9 s per
    // feature of `now_ms`, the tree's time (a busy machine's slow frames throttle no less).
    virtual bool guard(std::string_view feature_id, int64_t now_ms) = 0;
    // The feature behind a main-screen path is unlocked and has been presented; a path of
    // no feature is open.
    virtual bool path_unlocked(std::string_view node_path) = 0;
    virtual std::string wait_text(std::string_view node_path) = 0;
    // A feature is due or being presented.
    virtual bool blocks_time() = 0;
    virtual bool presenting() = 0;
    // Forgets the flow's runtime record (the save was deleted).
    virtual void reset_progress() = 0;
};

// The flow's screen side: the main screen's locked covers and side columns.
class FeatureUnlockScreens {
  public:
    virtual ~FeatureUnlockScreens() = default;
    // `batch_ready` 0 or 1 from a caller that knows it, -1 to ask the host.
    virtual void refresh(GameHost& game, int batch_ready) = 0;
};

}  // namespace veltmar::shell
