#pragma once

// A feature module, game side: what a feature brings to the screens. Registered through
// the same line of `shell/feature_list.h` as its rules side, under the same name.
//
// A feature id a button or building opens is declared together with its opener; an
// entry without one is refused at registration, and so is an id two features claim. The
// host opens features only through this registry (`GameHost::open_feature`), and a button
// whose feature no module opens shows greyed (`feature_opens`).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "shell/guide_targets.h"

namespace veltmar {
class Control;
class Node;
class SceneTree;
namespace registry {
class FeatureRegistry;
}
}  // namespace veltmar

namespace veltmar::shell {

class GameHost;

// One feature id and what opening it does. `args` carries the opener's options (an
// initial page, a tier); most openers take none.
struct FeatureOpener {
    std::string id;
    std::function<void(GameHost&, const Dict& args)> open;
};

// A notice badge the feature owns, by main-screen control path ("WelfareButton", ...).
struct NoticeCondition {
    std::string control_path;
    std::function<bool(GameHost&)> shows;
};

// A screen layout or texture the loading screen reads ahead, with its status name.
struct Preload {
    std::string name;
    std::string path;
};

// What a feature that stands before the main screen gets to start the run with: a maker of
// a fresh main screen (the host) and the run's quit.
struct BootWorld {
    std::function<std::unique_ptr<Node>()> make_main;
    std::function<void()> quit;
};

struct GameFeature {
    std::string name;
    std::vector<FeatureOpener> opens;
    // Asked first on every back request and backdrop tap, before the dialog stack closes
    // anything: true when the feature took it.
    std::function<bool(GameHost&, bool from_backdrop)> handle_back;
    // Read ahead by the loading screen after the shell's own layouts and textures.
    std::vector<Preload> preload_scenes;
    std::vector<Preload> preload_textures;
    std::vector<NoticeCondition> notices;
    // Where the task guide points on the feature's own screens.
    std::vector<GuideTarget> guide_targets;
    // Adds the feature's controls to a freshly built main HUD.
    std::function<void(GameHost&, Control& hud)> add_to_hud;
    // The root was rebuilt: forget dialogs the feature held.
    std::function<void(GameHost&)> reset_dialog_state;
    // Once per frame, after the host's own update; also while a change waits for its save:
    // what it writes then waits (`frame_writers_wait`), as the player's taps do.
    std::function<void(GameHost&, double delta)> frame;
    // Once, when the game host is made.
    std::function<void(GameHost&)> install;
    // A new sect's main screen, made behind the naming screen, has just shown: what it left
    // out until it shows (before its first frame of play).
    std::function<void(GameHost&)> founded_main_screen;
    // At the end of the frame in which a loaded save's main screen first shows (a run left
    // open offers itself again).
    std::function<void(GameHost&)> after_loaded_main_screen;
    // The run's first scene when the feature stands before the main screen (the account
    // gate on the Android paths); null to start with the main screen.
    std::function<std::unique_ptr<Node>(SceneTree&, const BootWorld&)> boot_scene;
    // Before the save is read: false stops the start-up (no access); otherwise the feature
    // may name the save path.
    std::function<bool(GameHost&, std::string& save_path)> start_gate;
};

// What is wrong with a game feature on its own (empty when nothing is).
std::string check_game_feature(const GameFeature& feature);

class GameFeatureRegistry {
  public:
    // Adds `feature`. Refused (and not added) with the reason when it is faulty, its name
    // is taken or has no rules module in `rules`, or it claims an id another feature opens.
    std::string add(const GameFeature& feature, const registry::FeatureRegistry& rules);

    const std::vector<const GameFeature*>& features() const { return features_; }
    const GameFeature* find(std::string_view name) const;
    const FeatureOpener* opener(std::string_view id) const;
    bool opens(std::string_view id) const { return opener(id) != nullptr; }
    // True when a feature owns a notice on `control_path` and it shows now.
    bool notice_shows(GameHost& host, std::string_view control_path) const;
    const std::vector<std::string>& errors() const { return errors_; }

    auto begin() const { return features_.begin(); }
    auto end() const { return features_.end(); }

  private:
    std::vector<const GameFeature*> features_;
    std::vector<std::string> errors_;
};

// Every FEATURE line of `shell/feature_list.h`, in its order.
const GameFeatureRegistry& standard_game_features();

// Whether some registered feature opens `id`; a button of a feature that does not shows
// greyed and disabled.
bool feature_opens(std::string_view id);

}  // namespace veltmar::shell
