#pragma once

// The encounter settings dialog: the manual tab edits a draft of the three reward
// multipliers and the designated actor and shows the token cost they make; the automatic tab
// hosts the automatic encounters' panel when a feature offers one (without it the manual
// page stands alone). Nothing reaches the game until the host confirms the draft.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/value.h"
#include "engine/control.h"
#include "engine/signal.h"

namespace veltmar {
class BaseButton;
}
namespace veltmar::shell {
class GameHost;
}

namespace veltmar::xunyuan {

inline constexpr const char* SETTINGS_DIALOG_NAME = "XunyuanSettingsDialog";
inline constexpr float SETTINGS_PAGE_HEIGHT = 1404;
inline constexpr float MANUAL_TAB_SHIFT = 70;
inline constexpr float SELECTED_CHARACTER_PREVIEW_SCALE = 1.18f;
inline constexpr const char* CLOSE_BUTTON_ART = "美术素材/UI控件/关闭按钮.png";

class XunyuanSettingsDialog : public Control {
    VELTMAR_NODE_CLASS(XunyuanSettingsDialog)
    XunyuanSettingsDialog();
    static void register_layout_type();

    Signal<> character_select_requested{signal_block_flag()};
    Signal<const Dict&> confirmed{signal_block_flag()};
    Signal<> close_requested{signal_block_flag()};

    // Keeps a normalised deep copy of the draft; refreshes the manual tab once set up.
    void configure(shell::GameHost* host, const Dict& draft);
    Dict draft_settings() const { return draft_.duplicate(true); }
    // funds × exp × attribute of the record (each 1 when missing), × 3 with a designee, >= 1.
    static int64_t token_cost(const Dict& settings, bool has_selected_character);
    // The key whose multiplier list is open ("" when none); the task guide reads it.
    const std::string& _active_multiplier_key() const { return active_key_; }
    Control* auto_panel() const;
    // The person the draft designates, or an empty record (nobody living).
    Dict designated_person() const;

    // The actions, as the buttons run them.
    void open_multiplier_list(const std::string& key);
    void choose_multiplier(int64_t value);
    void clear_designation();
    void select_mode(bool automatic);
    void layout_page(bool journal);
    void refresh_all();

  protected:
    XunyuanSettingsDialog(const XunyuanSettingsDialog&) = default;
    void on_ready() override;

  private:
    void setup();
    void normalize_draft();
    void publish();
    void build_mode_tabs();
    void refresh_selected_character();
    void write_cost();
    void close_multiplier_list();

    shell::GameHost* host_ = nullptr;
    Dict draft_;
    std::string active_key_;
    WeakRef<Control> active_selector_;
    std::vector<WeakRef<Control>> manual_nodes_;
    WeakRef<Control> panel_;
    bool set_up_ = false;
    bool auto_tab_ = false;
};

}  // namespace veltmar::xunyuan
