#pragma once

// The encounter flow's side of the module: the sect as the flow sees it over the game's
// Host, the state keys the flow owns (the four settings, the pending item decision and the
// open encounter), and the load step that normalises them. The pity counters are not among
// the owned keys: they have no start values, their absence means "not yet" (the intro, the
// legacy seed).

#include <array>
#include <memory>

#include "core/value.h"
#include "xunyuan/xunyuan_flow_host.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::xunyuan {

// An offered item (获得, 替换 or 分解) not decided yet: {"registry_no", "result"}; kept in the
// save until the decision, so a closed page or a quit cannot lose it.
inline constexpr const char* PENDING_ITEM_DECISION_KEY = "xunyuan_pending_item_decision";
// The encounter whose token is spent and whose outcome is not settled yet: {"registry_no",
// "template", "node", "previous_choice", "token_cost"}, and "duel" ({"choice",
// "pending_result"}) while a duel of it is fought. Written with the token, so a save never
// holds the one without the other; a load brings it back, or the token when nobody can go.
inline constexpr const char* OPEN_ENCOUNTER_KEY = "xunyuan_open_encounter";

inline constexpr std::array<const char*, 6> FLOW_STATE_KEYS = {
    "xunyuan_funds_multiplier",     "xunyuan_exp_multiplier",  "xunyuan_attribute_multiplier",
    "xunyuan_selected_registry_no", PENDING_ITEM_DECISION_KEY, OPEN_ENCOUNTER_KEY};

class HostXunyuanFlow : public XunyuanFlowHost {
  public:
    explicit HostXunyuanFlow(Host& host) : host_(host) {}
    XunyuanHost& rules() override;
    Array roster() override;
    Dict leader() override;
    Dict find_person(int64_t registry_no) override;
    bool can_recruit_more_members() override;
    void increment_task_metric(std::string_view metric, int64_t amount) override;
    Host& host() { return host_; }

  private:
    Host& host_;
};

struct XunyuanFlowFields {
    std::unique_ptr<HostXunyuanFlow> flow;
};

// The flow's host (made on first use).
HostXunyuanFlow& xunyuan_flow(Host& host);

// The module's steps for the flow's keys.
void add_flow_start_state(Dict& state);
void ensure_flow_state_loaded(Host& host);
// Gives back the sect tokens the open encounter cost and forgets it: nobody can go on with
// it. The amount given back.
int64_t refund_open_encounter(Dict state);

}  // namespace veltmar::xunyuan
