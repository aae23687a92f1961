#pragma once

// Start-up of the interface kit: the global service nodes, the button hook and the layout
// types the kit's screens use.

namespace veltmar {
class SceneTree;
class AudioDevice;
namespace platform {
class PluginRegistry;
}
}  // namespace veltmar

namespace veltmar::ui {

class WindowLayoutService;

struct UiServices {
    WindowLayoutService* layout = nullptr;
};

}  // namespace veltmar::ui
