#pragma once

// The rising gain texts of the main screen: a person's month of spirit stones over their
// card, the sect's gains and payments over the funds counter, spirit-product income over
// the sect tab, and feature gains and costs at fixed anchors.

#include <map>
#include <string>
#include <vector>

#include "engine/widgets.h"
#include "ui/floating_gain_rules.h"
#include "ui/settlement_host.h"

namespace veltmar::ui {

class FloatingGains {
  public:
    explicit FloatingGains(SettlementHost& host) : host_(host) {}

    // Anchors of the HUD's counters, filled by the HUD builder.
    std::map<std::string, Vector2> resource_float_positions;

    Control* show_floating_gain(const std::string& text, Vector2 start_position, Color color);
    // Floats at most six of the pending month's gains; the rest wait for later frames.
    void show_pending_monthly_gain_floaters(Array pending);
    Control* show_card_floating_gain(Control* card, const std::string& text, Color color);
    Control* show_spirit_product_floating_gain(int64_t amount);
    Control* create_spirit_income_floater(Control* parent, const std::string& text, Color color,
                                          Vector2 top_center, float rise = 72.0f);
    Vector2 resource_float_position(const std::string& key) const;
    Vector2 xunyuan_token_float_position();
    // Hides and frees every running floater (the main time UI went away).
    void clear_active();
    std::vector<Control*> active() const;

  private:
    void track(Control* c);
    SettlementHost& host_;
    std::vector<WeakRef<Control>> active_;
};

// False for a freed or hidden control; else whether its rectangle meets the viewport cut
// down by every clipping ancestor.
bool main_role_intersects_viewport(const Control* control);

}  // namespace veltmar::ui
