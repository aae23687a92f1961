/*
 * Plugs the popup into the game: it names the scene and pictures to preload, installs the service
 * that makes dialogs, and puts the button effect on the HUD. install stores the service in the
 * host's feature fields and provides it by reference; add_to_hud looks it up there and does
 * nothing when it is absent.
 */
#include <memory>

#include "main_screen/main_hud_rules.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "ui/ui_textures.h"
#include "xunyuan/xunyuan_popup_service.h"
#include "xunyuan_popup/xunyuan_button_effect.h"
#include "xunyuan_popup/xunyuan_popup_reveal_rules.h"
#include "xunyuan_popup/xunyuan_template_dialog.h"

namespace veltmar {

namespace xunyuan_popup {

namespace {

// The main screen's bottom cover lies at 70: the rings turn under the tab buttons (72), the
// glow blooms over them.
constexpr int BUTTON_EFFECT_SPIN_LAYER = 71;
constexpr int BUTTON_EFFECT_GLOW_LAYER = 73;

// Holds the game by reference, so the game must outlive it, and the button effect only weakly,
// because the HUD's tree owns that.
class PopupService : public xunyuan::XunyuanPopupService {
  public:
    explicit PopupService(shell::GameHost& game) : game_(game) {}

    std::unique_ptr<Control> make_template_dialog() override {
        return XunyuanTemplateDialog::create(&game_);
    }
    xunyuan::XunyuanButtonEffectControl* button_effect() override { return effect_.get(); }

    void attach_button_effect(Control& hud) {
        // The tabs stand in the main screen's layout, under the HUD's root.
        Node* tabs = hud.get_node("BottomTabs");
        if (!tabs) tabs = hud.find_child("BottomTabs", true);
        Control* holder = tabs ? tabs->get_node_as<Control>("XunyuanButtonEffect") : nullptr;
        // Without the tabs or the holder nothing is attached, and effect_ keeps what it had.
        if (!holder) return;
        // The holder and the effect inside it share one name. An effect found here is taken over,
        // so a repeated call on the same HUD adds no second one.
        if (auto* existing = holder->get_node_as<XunyuanButtonEffect>("XunyuanButtonEffect")) {
            effect_ = existing->weak_ref<XunyuanButtonEffect>();
            return;
        }
        std::unique_ptr<XunyuanButtonEffect> effect = XunyuanButtonEffect::create();
        if (!effect) return;
        std::vector<TextureRef> images;
        for (const std::string& key : main_screen::xunyuan_effect_textures())
            images.push_back(ui::ui_texture(key));
        effect->configure_textures(images);
        effect->configure_layers(BUTTON_EFFECT_SPIN_LAYER, BUTTON_EFFECT_GLOW_LAYER);
        // add_child takes ownership and leaves `effect` empty, so the weak reference comes from
        // the pointer it returns.
        effect_ = holder->add_child(std::move(effect))->weak_ref<XunyuanButtonEffect>();
    }

  private:
    shell::GameHost& game_;
    WeakRef<XunyuanButtonEffect> effect_;
};

struct PopupGameFields {
    std::unique_ptr<PopupService> service;
};

std::vector<shell::Preload> flash_preloads() {
    std::vector<shell::Preload> out = {{"寻缘光效", POPUP_TITLE_GLOW_PATH}};
    // Frames are numbered from 1, so the last index is the count itself.
    for (int i = 1; i <= REALM_UP_EFFECT_FRAME_COUNT; ++i)
        out.push_back({"寻缘光效", realm_up_frame_path(i)});
    return out;
}

}  // namespace

const shell::GameFeature& game_feature() {
    // Built once, on the first call; later calls return the same object.
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "xunyuan_popup";
        f.preload_scenes = {{"寻缘弹窗", xunyuan_popup::TEMPLATE_DIALOG_SCENE_PATH}};
        f.preload_textures = xunyuan_popup::flash_preloads();
        f.install = [](shell::GameHost& game) {
            xunyuan_popup::XunyuanTemplateDialog::register_layout_type();
            xunyuan_popup::XunyuanButtonEffect::register_layout_type();
            auto& fields = game.host().features.fields<xunyuan_popup::PopupGameFields>();
            fields.service = std::make_unique<xunyuan_popup::PopupService>(game);
            // The host gets a reference to the object that fields.service owns, so the service
            // must be stored first and stay there while others use it.
            game.host().features.provide<xunyuan::XunyuanPopupService>(*fields.service);
        };
        f.add_to_hud = [](shell::GameHost& game, Control& hud) {
            if (auto* fields = game.host().features.find_fields<xunyuan_popup::PopupGameFields>())
                if (fields->service) fields->service->attach_button_effect(hud);
        };
        return f;
    }();
    return feature;
}

}  // namespace xunyuan_popup

}  // namespace veltmar
