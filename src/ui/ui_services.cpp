#include "ui/ui_services.h"

#include "engine/scene_tree.h"
#include "ui/button_feedback.h"
#include "ui/global_click_effect.h"
#include "ui/modal_backdrop_service.h"
#include "ui/popup_template.h"
#include "ui/secondary_popup.h"
#include "ui/ui_sound_manager.h"
#include "ui/window_layout_service.h"

namespace veltmar::ui {

void register_ui_layout_types() {
    SecondaryPopup::register_layout_type();
    PopupTemplate::register_layout_type();
}

UiServices install_ui_services(SceneTree& tree, platform::PluginRegistry* plugins,
                               AudioDevice* audio) {
    register_ui_layout_types();
    UiServices services;
    services.layout = WindowLayoutService::install(tree);
    services.layout->attach_plugins(plugins);
    ModalBackdropService::install(tree);
    UISoundManager::install(tree, audio);
    GlobalClickEffect::install(tree);
    install_button_tree_hook(&tree);
    return services;
}

}  // namespace veltmar::ui
