#pragma once

// The open market dialog drawn again, for features whose changes move what it shows (the
// blessing raises the refresh count it holds).

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::items {

class MarketViewService {
  public:
    virtual ~MarketViewService() = default;
    // Nothing when the market is not open.
    virtual void repopulate_open_market(shell::GameHost& game) = 0;
};

}  // namespace veltmar::items
