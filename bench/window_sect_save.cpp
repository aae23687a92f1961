// A sect of N persons made and saved as the game's own save in DIR, for scripts/window_frames:
// the benchmarks' large sect (a month played, every feature open) with a formation of one and
// a ship in the treasury, so a voyage can set out. It then prints, as JSON, the design-canvas
// centre of each control the driver taps, found as a play script's `tap` finds it, on the way
// the driver takes (the ranking and its world scope, the voyage's pages); the save is written
// before that walk.
//   window_sect_save DIR N

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "large_sect.h"
#include "main_screen/main_screen.h"
#include "shell/host_persistence.h"

using namespace veltmar;

namespace {

// The control at `path` as GameSession::tap_path finds it.
Control* control_at(shell::GameSession& s, const std::string& path) {
    if (Control* c = s.driver().find_control(path)) return c;
    if (auto* g = dynamic_cast<shell::GameHost*>(s.driver().tree().current_scene()))
        if (Control* c = g->main_screen().main_screen_control(path)) return c;
    Node* scene = s.driver().tree().current_scene();
    const size_t slash = path.find('/');
    Node* first = scene ? scene->find_child(path.substr(0, slash), true) : nullptr;
    Node* target =
        first && slash != std::string::npos ? first->get_node(path.substr(slash + 1)) : first;
    return dynamic_cast<Control*>(target);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) < 0) {
        std::fprintf(stderr, "usage: window_sect_save DIR PERSONS\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    ui::set_ui_effects_override(false);
    bench::LargeSect sect(std::atoi(argv[2]));
    shell::GameSession& s = *sect.session;
    bench::give_ship_and_formation(s);
    if (!shell::save_game(s.game().host())) {
        std::fprintf(stderr, "window_sect_save: the save failed\n");
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const auto& e : std::filesystem::directory_iterator(sect.dir))
        std::filesystem::copy(e.path(), dir / e.path().filename(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              ec);
    if (ec) {
        std::fprintf(stderr, "window_sect_save: %s\n", ec.message().c_str());
        return 1;
    }
    // Each name, the control's path, and whether the walk taps it on the way.
    struct Stop {
        const char* name;
        const char* path;
        bool tap;
    };
    const Stop stops[] = {
        {"market", "BottomTabs/TrainButton", false},
        {"treasury", "BottomTabs/WarehouseButton", false},
        {"sect", "BottomTabs/SectButton", false},
        {"tianji", "TianjiButton", true},
        {"scope1", "TianjiDialog/Page/Scope1", false},
        {"fight", "BottomTabs/FightButton", true},
        {"challenge", "XuhaiChallengeButton", true},
        {"qinglan", "XuhaiExpeditionDialog/MapSelect/QinglanButton", true},
        {"loadout", "XuhaiExpeditionDialog/PrepScreen/LoadoutShip", true},
        {"ship", "XuhaiExpeditionDialog/EquipmentPicker/ContentRoot/EquipmentIcon_0", true},
        {"enter", "XuhaiExpeditionDialog/PrepScreen/EnterButton/Action", true},
        {"lowpower", "XuhaiExpeditionDialog/LowPowerPopup/ContentRoot/ConfirmEnterButton", true},
        {"abandon", "XuhaiExpeditionDialog/MapScreen/FixedHUD/AbandonExplorationButton", true},
        {"abandon_ok", "XuhaiExpeditionDialog/AbandonExplorationPopup/ContentRoot/ConfirmButton",
         false},
    };
    std::string json = "{";
    for (const Stop& stop : stops) {
        Vector2 at;
        Control* c = control_at(s, stop.path);
        if (!c || !s.driver().visible_center(c, at)) {
            std::fprintf(stderr, "window_sect_save: no control at %s\n", stop.path);
            return 1;
        }
        char entry[96];
        std::snprintf(entry, sizeof entry, "%s\"%s\": [%.0f, %.0f]", json.size() > 1 ? ", " : "",
                      stop.name, at.x, at.y);
        json += entry;
        std::string why;
        if (stop.tap) s.tap_path(stop.path, why);
        if (std::string(stop.name) == "tianji") {
            s.frames(30);
        } else if (std::string(stop.name) == "scope1") {
            s.back();
            s.frames(30);
        } else if (stop.tap) {
            s.frames(40);
        }
    }
    std::printf("%s}\n", json.c_str());
    return 0;
}
