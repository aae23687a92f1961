#pragma once

// The feature unlocks on the main screen: the locked covers and the side columns
// (`refresh`), and the one-time presentation of a due feature: its settlement page, the
// icon's flight onto its button and the save.

#include <string>

#include "core/value.h"
#include "engine/render/texture.h"
#include "shell/feature_unlock_service.h"
#include "tasks/feature_unlock_rules.h"

namespace veltmar {
class Control;
}

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::tasks {

inline constexpr const char* FEATURE_MASK_NODE = "FeatureMask";
inline constexpr const char* FEATURE_LOCK_NODE = "FeatureLock";
inline constexpr const char* FEATURE_FLIGHT_NODE = "FeatureUnlockFlight";
inline constexpr const char* FEATURE_LOCKED_META = "feature_locked";
inline constexpr const char* FEATURE_IN_FLIGHT_META = "feature_in_flight";
inline constexpr const char* BATCH_WAITING_TINT = "#777777";
inline constexpr int FEATURE_FLIGHT_Z = 1100;
inline constexpr float FEATURE_PAGE_ICON_TOP = 640.0f;

class FeatureUnlockPresenter : public shell::FeatureUnlockScreens {
  public:
    void refresh(shell::GameHost& game, int batch_ready) override;
    // Every frame: about ten times a second it refreshes on a changed key and presents the
    // first due feature when nothing stands in the way.
    void tick(shell::GameHost& game, double delta);
    void present(shell::GameHost& game, const FeatureRow& row);
    void finish(shell::GameHost& game, const FeatureRow& row, const TextureRef& texture);

  private:
    Array refresh_key(shell::GameHost& game) const;
    void land(shell::GameHost& game, const std::string& id, int64_t epoch, bool side);
    void end(shell::GameHost& game, int64_t epoch);
    void abandon(shell::GameHost& game);
    FeatureUnlockFlow& flow(shell::GameHost& game) const;
};

FeatureUnlockPresenter& feature_unlock_presenter(shell::GameHost& game);

}  // namespace veltmar::tasks
