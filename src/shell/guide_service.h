#pragma once

// The task guide as the host asks it: whether a lesson holds world time, and the stop a
// new game and a deleted save make. Offered by the tasks feature's screens; the shell owns what it
// asks.

#include <string>

namespace veltmar::shell {

class GuideService {
  public:
    virtual ~GuideService() = default;
    // A lesson shows its spotlight or its skip-all confirmation.
    virtual bool blocks_time() const = 0;
    // Ends any guide (an open skip-all confirmation stays until it is answered).
    virtual void stop() = 0;
    // The node name of the control the guide points at now (empty when none can be pressed):
    // what an automated run follows.
    virtual std::string target_name() const { return {}; }
    // The path, within the expedition dialog, of what the light pointer on the route map
    // shows (empty when it shows nothing).
    virtual std::string route_pointer_path() const { return {}; }
    // A lesson dims the screen with nothing lit in it (between two steps, or its focus not
    // yet drawn).
    virtual bool dims_unlit() const { return false; }
    // A lesson's spotlight dims the screen, lit or not.
    virtual bool dims() const { return false; }
};

}  // namespace veltmar::shell
