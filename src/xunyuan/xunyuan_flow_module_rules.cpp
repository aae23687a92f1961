/*
 * Joins the encounter flow to the game's Host and keeps the flow's state keys in a usable shape.
 * The flow object reaches the rules through rules(), while the rules' adapter reaches the flow
 * through xunyuan_flow(), so both are looked up by way of the Host. On load the settings are
 * normalised first, then the pending item decision, then the open encounter.
 */
#include "xunyuan/xunyuan_flow_module.h"

#include <algorithm>

#include "core/int_math.h"
#include "recruit/recruit_target_rules.h"
#include "sect/roster_rules.h"
#include "shell/host.h"
#include "xunyuan/xunyuan_module.h"
#include "xunyuan/xunyuan_settings_rules.h"

namespace veltmar::xunyuan {

// Install normally fills this field. It puts a new adapter there even if one exists, so a
// reference taken before install must not be kept.
XunyuanHost& HostXunyuanFlow::rules() {
    XunyuanFields& fields = xunyuan_fields(host_);
    if (!fields.adapter) fields.adapter = std::make_unique<HostXunyuan>(host_);
    return *fields.adapter;
}

Array HostXunyuanFlow::roster() {
    return sect::get_roster(host_.roster);
}

Dict HostXunyuanFlow::leader() {
    return host_.roster.leader;
}

Dict HostXunyuanFlow::find_person(int64_t registry_no) {
    // A negative number means nobody, as with the selected person's start value of -1, so the
    // roster is not searched.
    if (registry_no < 0) return Dict();
    return sect::find_person_by_registry(host_.roster, registry_no);
}

bool HostXunyuanFlow::can_recruit_more_members() {
    return recruit::can_xunyuan_recruit_more_members(host_.roster);
}

void HostXunyuanFlow::increment_task_metric(std::string_view metric, int64_t amount) {
    host_.sect_host.increment_task_metric(metric, amount);
}

HostXunyuanFlow& xunyuan_flow(Host& host) {
    XunyuanFlowFields& fields = host.features.fields<XunyuanFlowFields>();
    if (!fields.flow) fields.flow = std::make_unique<HostXunyuanFlow>(host);
    return *fields.flow;
}

void add_flow_start_state(Dict& state) {
    for (const char* key : SETTING_KEYS) state.set(key, 1);
    state.set(SELECTED_REGISTRY_KEY, -1);
    state.set(PENDING_ITEM_DECISION_KEY, Dict());
    state.set(OPEN_ENCOUNTER_KEY, Dict());
}

void ensure_flow_state_loaded(Host& host) {
    ensure_xunyuan_settings_state(xunyuan_flow(host));
    // Dict is a handle on shared data: the set calls below write into the roster's own state.
    Dict state = host.roster.state;
    // A pending decision of another shape (an edited save) cannot be offered again.
    Dict pending = state.get_dict(PENDING_ITEM_DECISION_KEY);
    // The stored value's type is tested too, because an empty Dict is the valid form of "nothing
    // pending" and has to be present.
    if (!state.get(PENDING_ITEM_DECISION_KEY).is_dict() ||
        (!pending.empty() &&
         (!pending.get("result").is_dict() || !pending.get("registry_no").is_int())))
        state.set(PENDING_ITEM_DECISION_KEY, Dict());
    // Saves from before the key have none. One of another shape (an edited save) cannot be
    // played on, so the token it names comes back.
    Dict open = state.get_dict(OPEN_ENCOUNTER_KEY);
    if (!state.get(OPEN_ENCOUNTER_KEY).is_dict()) {
        state.set(OPEN_ENCOUNTER_KEY, Dict());
    } else if (!open.empty() &&
               (!open.get("template").is_dict() || !open.get("registry_no").is_int())) {
        refund_open_encounter(state);
    }
}

int64_t refund_open_encounter(Dict state) {
    // The cost is read before the record is cleared. With 10 jade, a cost of 3 leaves 13 and
    // returns 3; a negative cost counts as 0 and takes nothing. A second call finds an empty
    // record and returns 0.
    const int64_t spent =
        std::max<int64_t>(0, state.get_dict(OPEN_ENCOUNTER_KEY).get_int("token_cost", 0));
    state.set(OPEN_ENCOUNTER_KEY, Dict());
    if (spent > 0)
        state.set("aptitude_jade", saturating_add(state.get_int("aptitude_jade", 0), spent));
    return spent;
}

}  // namespace veltmar::xunyuan
