/*
 * Carries the camera's numbers onto the scene nodes and the zoom rail's input back into the
 * numbers. The plus and minus buttons, the handle and the initial set-up all go through
 * set_formation_zoom, which stores the clamped zoom, transforms the layer and then refreshes the
 * label and handle. The input callbacks hold the BattleCamera by plain pointer and the layer by
 * weak reference, so the camera must outlive the rail's controls while the layer may go first.
 */
#include "battle_view/battle_camera.h"

#include "ui/text_styling.h"
#include "ui/ui_textures.h"

namespace veltmar::battle_view {

void apply_formation_layer_transform(Control* layer, CameraState& state) {
    if (!layer) return;
    Vec2d pivot(layer->pivot_offset);
    // apply_camera also writes the clamped zoom and pan back into the state, so the zoom has to be
    // read after this call.
    Vec2d pan = apply_camera(state, pivot);
    float z = static_cast<float>(state.zoom);
    layer->set_scale({z, z});
    layer->set_position(pan.to_vector2());
}

void set_formation_zoom(Control* layer, BattleCamera& camera, double zoom) {
    camera.state.zoom = clamp_zoom(zoom);
    apply_formation_layer_transform(layer, camera.state);
    // Label and handle are optional: before the rail is built, or once its nodes are gone, only
    // the state and the layer change.
    if (Label* label = camera.label.get()) label->set_text(zoom_label_text(camera.state.zoom));
    if (Control* handle = camera.handle.get())
        handle->set_position({static_cast<float>(ZOOM_CONTROL_X),
                              static_cast<float>(zoom_handle_y(camera.state.zoom))});
}

namespace {

class ZoomHandle : public TextureButton {
    VELTMAR_NODE_CLASS(ZoomHandle)
    ZoomHandle() = default;
    std::function<void(float)> on_drag;
    std::function<void()> on_release;
    bool on_gui_input(const InputEvent& e) override {
        if (e.type == InputEventType::MouseButton && e.button == MOUSE_BUTTON_LEFT) {
            // The press state is kept because motion events count as a drag only between a left
            // press and its release.
            dragging_ = e.pressed;
            if (!e.pressed && on_release) on_release();
            return true;
        }
        if (e.type == InputEventType::MouseMotion && dragging_) {
            if (on_drag) on_drag(e.relative.y);
            return true;
        }
        return false;
    }

  protected:
    ZoomHandle(const ZoomHandle&) = default;

  private:
    bool dragging_ = false;
};

}  // namespace

void add_formation_zoom_controls(Control* hud, Control* layer, BattleCamera& camera) {
    if (!hud) return;
    auto rail = ui::make_main_texture_rect("main_zoom_bar", ZOOM_BAR_POSITION, ZOOM_BAR_SIZE);
    rail->stretch_mode = StretchMode::KeepAspectCentered;
    hud->add_child(std::move(rail));
    auto label = std::make_unique<Label>("100%");
    label->set_name("BattleZoomLabel");
    label->set_rect(Rect2(ZOOM_LABEL_POSITION, ZOOM_LABEL_SIZE));
    label->horizontal_alignment = HAlign::Center;
    label->vertical_alignment = VAlign::Center;
    ui::style_scene_label(label.get(), 21, Color(1.0f, 0xf8 / 255.0f, 0xd6 / 255.0f, 1.0f),
                          Color(0x23 / 255.0f, 0x33 / 255.0f, 0x28 / 255.0f, 1.0f), 3);
    camera.label = hud->add_child(std::move(label))->weak_ref<Label>();
    WeakRef<Control> layer_ref = layer ? layer->weak_ref<Control>() : WeakRef<Control>();
    BattleCamera* cam = &camera;
    // user_adjusted is set before the zoom is applied; otherwise apply_camera would frame the
    // formation automatically again and replace the current pan.
    auto step = [cam, layer_ref](double by) {
        cam->state.user_adjusted = true;
        set_formation_zoom(layer_ref.get(), *cam, cam->state.zoom + by);
        if (cam->remember) cam->remember(cam->state, true);
    };
    auto button = [&](const char* name, const char* key, double y) {
        auto b = ui::make_main_texture_button(
            key, {static_cast<float>(ZOOM_CONTROL_X), static_cast<float>(y)}, ZOOM_BUTTON_SIZE);
        b->set_name(name);
        return hud->add_child(std::move(b));
    };
    button("BattleZoomPlusButton", "main_zoom_plus", ZOOM_PLUS_Y)->pressed.connect([step] {
        step(ZOOM_STEP);
    });
    button("BattleZoomMinusButton", "main_zoom_minus", ZOOM_MINUS_Y)->pressed.connect([step] {
        step(-ZOOM_STEP);
    });
    auto handle = std::make_unique<ZoomHandle>();
    handle->set_name("BattleZoomHandle");
    ui::apply_sized_scene_texture_button(handle.get(), "main_zoom_handle",
                                         {static_cast<float>(ZOOM_CONTROL_X), 500.0f},
                                         ZOOM_BUTTON_SIZE);
    // Motion reports the camera with flush false, and the release below reports it with flush
    // true, so a drag of many events asks for a write just once, at its end.
    handle->on_drag = [cam, layer_ref](float dy) {
        cam->state.user_adjusted = true;
        set_formation_zoom(layer_ref.get(), *cam, zoom_after_handle_drag(cam->state.zoom, dy));
        if (cam->remember) cam->remember(cam->state, false);
    };
    handle->on_release = [cam] {
        if (cam->remember) cam->remember(cam->state, true);
    };
    camera.handle = hud->add_child(std::move(handle))->weak_ref<Control>();
    // Runs last because it needs both weak references. It replaces the starting label text and
    // handle position: a zoom of 1.0 reads "50%", not "100%".
    set_formation_zoom(layer, camera, camera.state.zoom);
}

}  // namespace veltmar::battle_view
