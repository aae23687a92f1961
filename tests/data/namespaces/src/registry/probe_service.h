#pragma once

// The registry knows the host by name, and nothing else above it.

namespace veltmar::shell {
class Host;
class GameHost;
}  // namespace veltmar::shell

namespace veltmar::xunyuan {
class XunyuanHost;
}

namespace veltmar::registry {
struct ProbeService {
    virtual ~ProbeService() = default;
    virtual void probe(shell::GameHost& game) = 0;
};
}  // namespace veltmar::registry
