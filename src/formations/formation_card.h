#pragma once

// One card of the formation list: icon, name, level, power, seats taken, the two bonuses,
// the seats as a small grid of member marks and the action button. A locked formation is
// drawn grey. Without a host the card shows its fixed preview values.

#include <string>

#include "core/value.h"
#include "engine/control.h"
#include "engine/signal.h"
#include "formations/formation_dialog_rules.h"

namespace veltmar {
class ColorRect;
}

namespace veltmar::formations {

class FormationScreenHost;

inline constexpr const char* FORMATION_CARD_TYPE = "FormationCard";

class FormationCard : public Control {
    VELTMAR_NODE_CLASS(FormationCard)
    FormationCard();

    Vector2 slot_size = CARD_SLOT_SIZE;
    float slot_gap = CARD_SLOT_GAP;
    int preview_tier = 1;

    Signal<std::string> configure_requested;

    void setup(FormationScreenHost* host, const Dict& definition, const Dict& battle_target);
    void refresh();
    // Shows the catalogue row of `preview_tier` with no host.
    void preview();

    const std::string& formation_id() const { return formation_id_; }
    bool unlocked() const { return unlocked_; }
    bool battle_mode() const { return battle_mode_; }

    // Registers the card as a layout type (once).
    static void register_layout_type();

  protected:
    FormationCard(const FormationCard&) = default;
    void on_enter_tree() override;

  private:
    void rebuild_seats(int64_t limit, const Array& members);
    void apply_locked_look(bool locked);
    void press();

    FormationScreenHost* host_ = nullptr;
    Dict definition_;
    std::string formation_id_;
    bool unlocked_ = false;
    bool battle_mode_ = false;
    bool connected_ = false;
    WeakRef<ColorRect> overlay_;
};

}  // namespace veltmar::formations
