/*
 * Moves two kinds of textured rectangle by copying frames from motion models onto nodes. On ready,
 * a node turns its metadata into settings, with the model's defaults as fallbacks, and starts its
 * flow. After that each process step advances the flow by delta and writes back visibility and
 * position, plus alpha for the cloud. The flows hold the motion state, so on_ready has to come
 * before on_process.
 */
#include "main_screen/sect_home_flow_effect.h"

#include "engine/layout.h"

namespace veltmar::main_screen {

SectHomeCloudFlow::SectHomeCloudFlow() {
    mouse_filter = MouseFilter::Ignore;
    set_process(true);
}

void SectHomeCloudFlow::on_ready() {
    CloudFlowSettings s;
    s.direction = static_cast<int>(get_meta("direction", s.direction).as_int(s.direction));
    s.travel_duration = get_meta("travel_duration").as_float(s.travel_duration);
    s.wait_duration = get_meta("wait_duration").as_float(s.wait_duration);
    s.initial_delay = get_meta("initial_delay").as_float(s.initial_delay);
    s.design_width = get_meta("design_width").as_float(s.design_width);
    s.min_alpha = get_meta("min_alpha").as_float(s.min_alpha);
    s.max_alpha = get_meta("max_alpha").as_float(s.max_alpha);
    // The cloud's frame supplies x and alpha but no height, so the y given by the layout is kept
    // for later frames.
    base_y_ = get_position().y;
    if (texture) {
        set_size(texture->size());
        set_custom_minimum_size(texture->size());
    }
    // Runs after the resize above, because the flow is handed the node's width.
    flow_.start(s, get_size().x);
    hide();
    self_modulate.a = 0;
}

void SectHomeCloudFlow::on_process(double delta) {
    CloudFrame f = flow_.advance(delta);
    set_visible(f.visible);
    if (!f.visible) return;
    set_position({f.x, base_y_});
    self_modulate.a = f.alpha;
}

SectSmokeFlow::SectSmokeFlow() {
    mouse_filter = MouseFilter::Ignore;
    set_process(true);
}

void SectSmokeFlow::on_ready() {
    SmokeFlowSettings s;
    s.smoke_scale = get_meta("smoke_scale").as_float(s.smoke_scale);
    s.travel_duration = get_meta("travel_duration").as_float(s.travel_duration);
    s.pause_duration = get_meta("pause_duration").as_float(s.pause_duration);
    modulate = Color{1, 1, 1, 1};
    self_modulate = Color{1, 1, 1, 1};
    flow_.start(s, get_position(), texture ? texture->size() : Vector2{});
    ignore_texture_size = true;
    // The size is read back from the flow, so this has to follow start, which receives the texture
    // size and scale.
    set_size(flow_.sheet_size());
    set_custom_minimum_size(flow_.sheet_size());
    pivot_offset = {0, 0};
    show();
}

void SectSmokeFlow::on_process(double delta) {
    SmokeFrame f = flow_.advance(delta);
    set_visible(f.visible);
    set_position(f.position);
}

void register_sect_home_flow_layout_types() {
    static bool done = false;
    // Repeated calls return before registering again.
    if (done) return;
    done = true;
    register_layout_type("SectHomeCloudFlow", [] { return std::make_unique<SectHomeCloudFlow>(); });
    register_layout_type("SectSmokeFlow", [] { return std::make_unique<SectSmokeFlow>(); });
}

}  // namespace veltmar::main_screen
