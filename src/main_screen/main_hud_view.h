#pragma once

// The HUD part of both views: the top bar (rank, stars, resources, battle power), the sect
// name with its edit button, the side shortcuts, the bottom tabs and the notice badges.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "main_screen/main_hud_rules.h"
#include "main_screen/main_screen_part.h"

namespace veltmar::main_screen {

inline constexpr const char* MAIN_HUD_PART = "MainHudPart";

class MainHudView : public MainScreenPart {
  public:
    explicit MainHudView(MainScreen& screen);

    // The top bar, the sect name and the right column, in either view.
    void build_top();
    // The bottom tabs and the shortcuts of the main view.
    void build_navigation();
    void apply_main_layers();
    void apply_sect_home_layers();

    void refresh_resources(bool refresh_combat_power);
    Label* resource_label(const std::string& key) const;
    Label* battle_power_label() const { return power_label_.get(); }

    // The month's battle power, summed a few people per frame within a time budget.
    void queue_power_refresh(std::vector<Dict> people);
    // `timed`: a frame of time began, with a share of its own (a frame of no time only goes
    // on with what a spent budget left of the last one's).
    void advance_power_refresh(bool timed = true);
    // Drops the sum under way and the change pill (a new sect's figure starts unrolled).
    void forget_power();
    // The number's roll and its change badge.
    void advance_power(double delta, bool active);

    void refresh_notices();
    static void set_notice(Control* control, bool show, std::optional<Vector2> offset = {});

  private:
    // A shortcut of a main screen built without its layout, on the root above its bottom
    // cover; null for the shortcuts such a screen goes without.
    TextureButton* add_generated_shortcut(Control* root, const SideShortcut& shortcut);
    void build_generated();
    void layout_sect_name_group();

    std::unordered_map<std::string, WeakRef<Label>> resource_labels_;
    WeakRef<Label> power_label_;
    WeakRef<Control> power_badge_;
    Vector2 power_rest_position_;
    std::vector<Dict> power_queue_;
    size_t power_cursor_ = 0;
    size_t power_ahead_cursor_ = 0;  // computed ahead into the power cache up to here
    int64_t power_total_ = 0;
    int power_taken_ = 0;  // of this frame's share (MONTHLY_POWER_PEOPLE_PER_STEP)
};

}  // namespace veltmar::main_screen
