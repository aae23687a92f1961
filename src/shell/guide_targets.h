#pragma once

// What the task guide points at on a feature's screens, declared by the feature that owns
// the screen (`GameFeature::guide_targets`). The guide finds the screen on top, asks each
// declaration for that screen in registry order, and takes the first answer.

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar {
class Control;
class Node;
}  // namespace veltmar

namespace veltmar::shell {

class GameHost;

// A mark a screen leaves for the guide (an id as text or number), as text; empty otherwise.
inline std::string guide_text(const Value& v) {
    if (v.is_string()) return v.str();
    if (v.is_int()) return std::to_string(v.as_int());
    return std::string();
}

// The guide's question about one screen, with its searches over that screen's tree.
class GuideAsk {
  public:
    GuideAsk(GameHost& game, Control* surface, const Dict& task)
        : game(game), surface(surface), task(task) {}
    virtual ~GuideAsk() = default;

    GameHost& game;
    // The screen on top and its node name.
    Control* surface;
    const Dict& task;
    const std::string& metric() const { return metric_; }
    const std::string& guide() const { return guide_; }
    const std::string& name() const { return name_; }

    // The first visible, enabled button below `root` whose name matches one of `names`
    // (globs, tried in order), else whose caption begins with one of `prefixes`.
    virtual Control* pick(Node* root, std::initializer_list<std::string_view> names,
                          std::initializer_list<std::string_view> prefixes = {}) = 0;
    // The first visible, enabled button below `root` in tree order that `accept` takes.
    virtual Control* find_button(Node* root, const std::function<bool(Control*)>& accept) = 0;
    // Visible, enabled and on screen.
    virtual bool usable(const Control* control) = 0;
    // The loadout slot the guided task wants an item of `definition` in (the expedition's
    // equipment lessons); empty when none.
    virtual std::string loadout_slot(const Dict& definition) = 0;
    // The finger demonstrates a drag from the target to `destination`.
    virtual void drag_to(Control* destination) = 0;

  protected:
    std::string metric_, guide_, name_;
};

// One screen's declaration. `surface` is the dialog field the screen opens under
// ("fangshi_dialog"), a popup inside a dialog as "FIELD/*", or the node name of a screen
// outside the dialog stack. `find` answers with the control to point at (null: nothing to
// press now), or with no answer when the task is not this declaration's to guide.
struct GuideTarget {
    std::string surface;
    std::function<std::optional<Control*>(GuideAsk&)> find;
};

}  // namespace veltmar::shell
