#pragma once

// The wandering squads and the relic collection as the host sees them: the yunyou host over
// the live host (state, roster, attributes, the transactional commit) that the rules and
// screens share.

#include <functional>

#include "yunyou/yunyou_host.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::yunyou {

class HostYunyou : public YunyouHost {
  public:
    explicit HostYunyou(Host& host) : host_(host) {}
    Dict& state() override;
    Array roster() override;
    Dict find_person_by_registry(int64_t registry_no) override;
    int64_t base_attribute_value(const Dict& person, std::string_view stat) override;
    int xuhai_highest_realm_reached() override;
    bool commit_state(Dict candidate) override;
    std::string save_failure_reason() override;
    uint64_t departure_seed(int64_t index, int64_t start) override;

  private:
    Host& host_;
};

// The relic page's picture warm-up, run as the loading task "藏珍录" when the screens set
// it (rules-only hosts have none).
struct RelicWarmup {
    std::function<int()> total;
    std::function<int()> completed;
    std::function<bool(int budget_usec)> step;
};

// After every transactional commit the expedition screens re-read the state's return lists
// (the screens set it; rules-only hosts have none).
struct ReturnStorageViews {
    std::function<void()> sync;
};

}  // namespace veltmar::yunyou
