#pragma once

// The decoration over the main screen's 寻缘 tab: two rings that turn slowly in opposite
// directions, and on a rolled encounter the click spin, the glow of the encounter's rarity
// blooming on the button, its flight to the map's centre and the burst where it lands.

#include <array>
#include <functional>
#include <vector>

#include "engine/render/texture.h"
#include "engine/widgets.h"
#include "xunyuan/xunyuan_popup_service.h"
#include "xunyuan_popup/xunyuan_button_effect_rules.h"

namespace veltmar::xunyuan_popup {

inline constexpr const char* BUTTON_EFFECT_SCENE_PATH = "scenes/xunyuan_button_effect";

class XunyuanButtonEffect : public Control, public xunyuan::XunyuanButtonEffectControl {
  public:
    XunyuanButtonEffect();
    const char* class_name() const override { return "XunyuanButtonEffect"; }
    static void register_layout_type();
    // From its layout, else built plainly over the tab.
    static std::unique_ptr<XunyuanButtonEffect> create();

    ButtonEffectSettings settings;

    bool is_playing() const override { return playing_; }
    // Clockwise ring, counter ring, then the white, green, blue, purple, orange, red glows.
    void configure_textures(const std::vector<TextureRef>& images);
    void configure_rarity(int rarity) override;
    void configure_layers(int spin_layer, int glow_layer);
    void reset_to_rest() override;
    Task<void> play_to_target(Vector2 target, std::function<void(double)> focus,
                              Control* floating_parent) override;

    TextureRect* clockwise() const;
    TextureRect* counter() const;
    TextureRect* glow() const;
    int rarity() const { return rarity_; }
    size_t flash_frame_count() const { return flash_frames_.size(); }

  protected:
    std::unique_ptr<Node> clone_self() const override;
    void on_enter_tree() override;
    void on_process(double delta) override;

  private:
    static Task<void> run_play(WeakRef<XunyuanButtonEffect> self, Vector2 target,
                               std::function<void(double)> focus, WeakRef<Control> parent);
    static Task<void> fly(WeakRef<XunyuanButtonEffect> self, WeakRef<Control> flyer, Vector2 target,
                          std::function<void(double)> focus);
    static Task<void> flash(WeakRef<XunyuanButtonEffect> self, WeakRef<Control> parent,
                            Vector2 target);
    void take_rest_layout();
    void load_flash_frames();

    bool playing_ = false;
    int rarity_ = 1;
    std::array<TextureRef, 6> rarity_glows_{};
    std::vector<TextureRef> flash_frames_;
    bool rest_known_ = false;
    Vector2 rest_position_;
    Vector2 rest_size_;
};

// Places a control's pivot point (its centre) at `centre` in canvas coordinates.
void place_centre(Control* node, Vector2 centre);
Vector2 centre_of(const Control* node);

}  // namespace veltmar::xunyuan_popup
