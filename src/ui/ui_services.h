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

// Installs WindowLayoutService, ModalBackdropService, UISoundManager and GlobalClickEffect
// once each; `plugins` may be null (desktop: the whole window is safe).
UiServices install_ui_services(SceneTree& tree, platform::PluginRegistry* plugins = nullptr,
                               AudioDevice* audio = nullptr);
void register_ui_layout_types();

}  // namespace veltmar::ui
