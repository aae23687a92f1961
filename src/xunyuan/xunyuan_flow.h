#pragma once

// The encounter flow on the game's host: the encounter button's sequence (the entry
// blocker, the actor, the roll under the pity counters, the token, the map's turn to the
// actor), the encounter dialog's host side (choice requests, recruits, duels, results, item
// decisions, the bookkeeping, the plain pages built in code when no popup feature draws
// them), the resource top-up by rewarded ad and the settings dialog with its roster picker.
// One per game host, offered as `XunyuanFlowService`.

#include <functional>
#include <memory>
#include <string>

#include "battle/xunyuan_flow_service.h"
#include "core/value.h"
#include "engine/node.h"
#include "xunyuan/xunyuan_popup_service.h"
#include "xunyuan/xunyuan_roster_picker_service.h"

namespace veltmar {
class Control;
class BaseButton;
}  // namespace veltmar
namespace veltmar::shell {
class GameHost;
}

namespace veltmar::xunyuan {

class XunyuanHost;
class HostXunyuanFlow;

inline constexpr const char* XUNYUAN_DIALOG_FIELD = "xunyuan_dialog";
inline constexpr const char* XUNYUAN_DIALOG_NAME = "XunyuanTemplateDialog";
inline constexpr const char* XUNYUAN_TEMPLATE_DIALOG_SCENE = "scenes/xunyuan_template_dialog";
inline constexpr const char* XUNYUAN_SETTINGS_DIALOG_SCENE = "scenes/xunyuan_settings_dialog";
inline constexpr const char* XUNYUAN_CHARACTER_SELECT_DIALOG_SCENE =
    "scenes/xunyuan_character_select_dialog";
inline constexpr const char* TOPUP_POPUP_NAME = "XunyuanResourceAdPopup";
inline constexpr const char* ENTRY_BLOCKER_NAME = "XunyuanEntryBlocker";
inline constexpr const char* NO_TEMPLATE_TEXT = "当前没有可用寻缘模板。";
inline constexpr const char* SECT_FULL_TEXT = "宗门名额已满，提升宗门等级后可继续招纳弟子";
inline constexpr const char* NO_VIDEO_TEXT = "暂无可播放的视频，请稍后再试";
// Dialog flags other parts read.
inline constexpr const char* CHOICE_LOCKED_META = "xunyuan_choice_locked";
inline constexpr const char* RESULT_DATA_META = "xunyuan_result_data";
inline constexpr const char* LIFESPAN_COMMITTED_META = "lifespan_choice_committed";
// The fallback pages' content area.
inline constexpr float FALLBACK_DIALOG_WIDTH = 668;
inline constexpr float FALLBACK_DIALOG_HEIGHT = 1060;
inline constexpr float CONTENT_X = 48, CONTENT_Y = 194, CONTENT_W = 572, CONTENT_H = 816;

class XunyuanFlow : public battle::XunyuanFlowService,
                    public RosterPickerService,
                    public XunyuanPopupHost {
  public:
    explicit XunyuanFlow(shell::GameHost& game);
    ~XunyuanFlow() override;
    XunyuanFlow(const XunyuanFlow&) = delete;
    XunyuanFlow& operator=(const XunyuanFlow&) = delete;

    // ---- XunyuanFlowService
    bool animation_running() const override { return animation_running_; }
    bool entry_pause_active() const override { return entry_pause_active_; }
    void release_entry_blocker() override { clear_xunyuan_entry_blocker(); }
    void play_xunyuan_sequence() override;
    Control* xunyuan_button() override;
    void sync_xunyuan_token_cost_label() override;
    int64_t current_xunyuan_token_cost() override;
    void open_xunyuan_template_dialog(const Dict& person, const Dict& tpl,
                                      const std::string& node_id = "start",
                                      const Dict& previous_choice = Dict()) override;
    void open_xunyuan_result_dialog(const Dict& person, const Dict& tpl, const Dict& choice,
                                    const Dict& result) override;
    void request_xunyuan_choice(const Dict& person, const Dict& tpl, const Dict& choice) override;
    void resolve_xunyuan_item_decision(const Dict& person, const Dict& result, int64_t index,
                                       bool replace) override;
    void xunyuan_after_result(const Dict& person, const Dict& tpl, const Dict& choice,
                              const Dict& result) override;
    bool xunyuan_choice_available(const Dict& person, const Dict& tpl, const Dict& choice) override;
    std::string xunyuan_choice_unavailable_reason(const Dict& person, const Dict& tpl,
                                                  const Dict& choice) override;
    bool xunyuan_choice_visible(const Dict& person, const Dict& tpl, const Dict& choice) override;
    std::string xunyuan_choice_cost_text(const Dict& person, const Dict& tpl,
                                         const Dict& choice) override;
    void fit_xunyuan_dialog_to_screen(Control* dialog) override;
    Dict finish_battle_choice(const Dict& person, const Dict& tpl, const Dict& choice,
                              const Dict& pending_result, bool won) override;
    void dismiss_xunyuan_result(Node* dialog) override;
    void open_xunyuan_resource_ad_dialog(const std::string& resource_key,
                                         std::function<void()> on_supply_finished = {}) override;
    void open_funds_supply_dialog() override;
    int64_t xunyuan_ad_resource_reward(const std::string& resource_key) override;
    void request_xunyuan_rewarded_ad(const std::string& placement,
                                     std::function<void(bool)> completion) override;
    void confirm_ad_reward_received(const std::string& placement) override;
    void open_xunyuan_settings_dialog() override;
    void open_xunyuan_character_select_dialog() override;

    // ---- XunyuanPopupHost: the encounter popup's calls back
    bool choice_visible(const Dict& person, const Dict& tpl, const Dict& choice) override;
    std::string choice_cost_text(const Dict& person, const Dict& tpl, const Dict& choice) override;
    void request_choice(Dict person, const Dict& tpl, const Dict& choice) override;
    void resolve_item_decision(Dict person, Dict result, int index, bool replace) override;
    int attribute_reward_multiplier() override;

    // ---- RosterPickerService
    Control* open_roster_picker(RosterPickerRequest request) override;
    void close_roster_picker(Control* picker) override;

    // ---- the game's hooks
    // The root was rebuilt: the running flags, the blocker and the settings draft go.
    void reset_dialog_state();
    // Each frame: an item decision or an encounter the save kept comes back once nothing
    // else is open, in a frame in which time passes.
    void frame(double delta);

    // ---- the sequence's parts
    void show_xunyuan_entry_blocker();
    void clear_xunyuan_entry_blocker();
    Dict xunyuan_target_person();
    Dict roll_xunyuan_template(const Dict& person);
    // Turns the map to the person (with the button's flight when its effect exists), then
    // runs `done`.
    void animate_xunyuan_to_person(const Dict& person, int rarity, std::function<void()> done);
    Vector2 xunyuan_target_map_point(const Dict& person);

    // ---- the dialog's parts
    Control* xunyuan_dialog() const;
    std::unique_ptr<Control> make_xunyuan_template_dialog();
    Control* clear_xunyuan_dialog_content();
    void populate_xunyuan_template_dialog(const Dict& person, const Dict& tpl,
                                          const std::string& node_id,
                                          const Dict& previous_choice = Dict());
    void populate_xunyuan_result_dialog(const Dict& person, const Dict& tpl, const Dict& choice,
                                        const Dict& result);
    // The node's visible choices in cost rank order (the fallback page's order).
    Array xunyuan_visible_sorted_choices(const Dict& person, const Dict& tpl,
                                         const std::string& node_id);
    // Whether the encounter's actor can still be paid (alive and in the sect).
    bool actor_present(const Dict& person);

    // ---- the settings' host side
    void ensure_xunyuan_settings_draft();
    void on_settings_confirmed(const Dict& settings);
    void on_settings_closed();
    void on_character_select_requested();
    void on_character_selected(int64_t registry_no);
    void on_character_select_closed();

    // Answers the ad requests instead of the platform's ad service (tests hold the answer
    // back, or give it twice); the epoch guard stays.
    std::function<void(const std::string& placement, std::function<void(bool)> answer)>
        ad_requester;

    shell::GameHost& game() { return game_; }
    XunyuanHost& rules();
    HostXunyuanFlow& flow();

  private:
    void finish_sequence(const Dict& actor, const Dict& tpl);
    // A fresh, empty encounter dialog on its own pause level (the old one closed), or null.
    Control* mount_xunyuan_dialog();
    void resolve_xunyuan_choice(const Dict& person, const Dict& tpl, const Dict& choice);
    void start_xunyuan_recruit_choice(const Dict& person, const Dict& tpl, const Dict& choice);
    void start_xunyuan_battle_choice(const Dict& person, const Dict& tpl, const Dict& choice);
    Dict apply_xunyuan_choice_effects(const Dict& person, const Dict& tpl, const Dict& choice);
    void xunyuan_after_item_decision(const Dict& person, const Dict& result);
    void float_result_changes(const Dict& person, const Dict& result);
    // The choice as the request sees it: the legacy paid copy, then the equipment copy; a
    // route without a duel carries no price.
    Dict converted_choice(const Dict& tpl, const Dict& choice);
    void refuse_for_absent_actor(const Dict& person);
    void remember_pending_item_decision(const Dict& person, const Dict& tpl, const Dict& choice,
                                        const Dict& result);
    void forget_pending_item_decision();
    bool reopen_pending_item_decision();
    // The open encounter in the state: the page shown (a new record, with the token it
    // cost, when `token_cost` is given), dropped once its outcome is settled, and brought
    // back after a load (a duel from its first blow) or its token given back.
    void keep_open_encounter(const Dict& person, const Dict& tpl, const std::string& node_id,
                             const Dict& previous_choice, int64_t token_cost = -1);
    void forget_open_encounter();
    bool reopen_open_encounter();
    void build_fallback_choice_page(const Dict& person, const Dict& tpl,
                                    const std::string& node_id);
    void build_fallback_result_page(const Dict& person, const Dict& tpl, const Dict& choice,
                                    const Dict& result);
    void open_settings_dialog_later();

    shell::GameHost& game_;
    bool animation_running_ = false;
    bool entry_pause_active_ = false;
    WeakRef<Control> blocker_;
    Dict settings_draft_;
    std::shared_ptr<LifeToken> life_;
};

}  // namespace veltmar::xunyuan
