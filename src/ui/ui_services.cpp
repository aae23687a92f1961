#include "ui/ui_services.h"

#include "engine/scene_tree.h"
#include "ui/button_feedback.h"
#include "ui/global_click_effect.h"
#include "ui/modal_backdrop_service.h"
#include "ui/popup_template.h"
#include "ui/secondary_popup.h"
#include "ui/ui_sound_manager.h"
#include "ui/window_layout_service.h"

namespace veltmar::ui {}  // namespace veltmar::ui
