#pragma once

// The sect home part: the buildings with their presses, name plates, press glow and plate
// bounce, and the layers of the sect home's own nodes (its top bar is the HUD part's).

#include <functional>
#include <string>

#include "main_screen/main_screen_part.h"

namespace veltmar::main_screen {

inline constexpr const char* SECT_HOME_PART = "SectHomePart";

class SectHomeView : public MainScreenPart {
  public:
    explicit SectHomeView(MainScreen& screen);

    void build();
    void apply_layers();

    static void set_facility_glow(Control* glow, bool visible);
    static void connect_name_plate_button(BaseButton* button, Control* plate,
                                          std::function<void()> action);
    static void play_name_plate_impact(Control* plate);

  private:
    void configure_facility(const std::string& building, std::function<void()> action);
};

}  // namespace veltmar::main_screen
