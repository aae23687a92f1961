#pragma once

// What the sect rules ask of the features above them, as interfaces the sect owns and the
// features implement (offered with `host.features.provide<I>`).

namespace veltmar::sect {

// Redraws an open formation dialog at the end of the frame (a person left the sect).
// Offered by the formation screens.
class FormationDialogRefresh {
  public:
    virtual ~FormationDialogRefresh() = default;
    virtual void refresh_formation_dialog_deferred() = 0;
};

}  // namespace veltmar::sect
