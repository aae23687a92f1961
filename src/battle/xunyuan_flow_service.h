#pragma once

// What other features ask of the encounter flow (the encounter button, the encounter
// dialog's host side, the resource top-up, the settings): the main screen and the battle
// host through the game's hooks, the encounter popup for every question and tap of its
// pages, the facilities, breakthroughs, market and stipend for the funds supply. Offered
// by the `xunyuan` feature (`host.features.service<battle::XunyuanFlowService>()`); null
// when it is absent.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/value.h"
#include "people/people_services.h"
#include "shell/shell_services.h"

namespace veltmar {
class Control;
class Node;
}  // namespace veltmar

namespace veltmar::battle {

class XunyuanFlowService : public people::FundsSupply, public shell::EncounterButton {
  public:
    // ---- the encounter button (the rest of it is the shell's `EncounterButton`)
    virtual int64_t current_xunyuan_token_cost() = 0;

    // ---- the encounter dialog's host side
    virtual void open_xunyuan_template_dialog(const Dict& person, const Dict& tpl,
                                              const std::string& node_id = "start",
                                              const Dict& previous_choice = Dict()) = 0;
    virtual void open_xunyuan_result_dialog(const Dict& person, const Dict& tpl, const Dict& choice,
                                            const Dict& result) = 0;
    // A tap on a choice: the top-up, a notice, the next page, the recruit, the duel or the
    // result page, exactly one of them.
    virtual void request_xunyuan_choice(const Dict& person, const Dict& tpl,
                                        const Dict& choice) = 0;
    // 获得 / 替换 (`replace` true) or 分解 of the result's item change at `index`; once.
    virtual void resolve_xunyuan_item_decision(const Dict& person, const Dict& result,
                                               int64_t index, bool replace) = 0;
    // The bookkeeping after a result: task metric, HUD, floating deltas, role card, log.
    virtual void xunyuan_after_result(const Dict& person, const Dict& tpl, const Dict& choice,
                                      const Dict& result) = 0;
    virtual bool xunyuan_choice_available(const Dict& person, const Dict& tpl,
                                          const Dict& choice) = 0;
    virtual std::string xunyuan_choice_unavailable_reason(const Dict& person, const Dict& tpl,
                                                          const Dict& choice) = 0;
    virtual bool xunyuan_choice_visible(const Dict& person, const Dict& tpl,
                                        const Dict& choice) = 0;
    virtual std::string xunyuan_choice_cost_text(const Dict& person, const Dict& tpl,
                                                 const Dict& choice) = 0;
    // Scales the dialog down (never up) to the design canvas and centres it.
    virtual void fit_xunyuan_dialog_to_screen(Control* dialog) = 0;
    // Settles a fought duel on the live state; refused (nothing paid, `refused` true) when
    // the actor died or left the sect during the battle.
    virtual Dict finish_battle_choice(const Dict& person, const Dict& tpl, const Dict& choice,
                                      const Dict& pending_result, bool won) = 0;

    // ---- the resource top-up by rewarded ad
    // "funds", "recruit_jade" or "aptitude_jade"; any other key opens nothing.
    // `on_supply_finished` runs on "不需要" and after a granted supply.
    virtual void open_xunyuan_resource_ad_dialog(const std::string& resource_key,
                                                 std::function<void()> on_supply_finished = {}) = 0;
    // The people's top-up: the funds offer of the dialog above.
    void open_funds_supply_offer(std::function<void()> completion) override {
        open_xunyuan_resource_ad_dialog("funds", std::move(completion));
    }
    virtual int64_t xunyuan_ad_resource_reward(const std::string& resource_key) = 0;
    // The rewarded ad of a placement, its answer dropped when the game was replaced
    // (loaded, new, deleted) meanwhile.
    virtual void request_xunyuan_rewarded_ad(const std::string& placement,
                                             std::function<void(bool)> completion) = 0;
    // From within a completion, after granting: the reward of the current ad was received.
    virtual void confirm_ad_reward_received(const std::string& placement) = 0;

    // ---- the settings
    virtual void open_xunyuan_settings_dialog() = 0;
    virtual void open_xunyuan_character_select_dialog() = 0;
};

}  // namespace veltmar::battle
