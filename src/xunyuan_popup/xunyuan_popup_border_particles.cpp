/*
 * Surrounds the popup with particle emitters that share one centre. configure rebuilds the whole
 * set for a rarity: it copies the emitters of a hidden template, gives them new motion and colours
 * in add_radial_emitter, and places them through update_popup_rect. Later frame changes only need
 * update_popup_rect, which moves the emitters without rebuilding them. The raw pointers in
 * emitters_ refer to children of this node, so both must change together.
 */
#include "xunyuan_popup/xunyuan_popup_border_particles.h"

#include "ui/congratulations_particle_effect.h"
#include "xunyuan_popup/xunyuan_popup_effect_rules.h"

namespace veltmar::xunyuan_popup {

XunyuanPopupBorderParticles::XunyuanPopupBorderParticles() {
    set_name("PopupBorderParticles");
    mouse_filter = MouseFilter::Ignore;
}

std::unique_ptr<Node> XunyuanPopupBorderParticles::clone_self() const {
    return std::make_unique<XunyuanPopupBorderParticles>();
}

int XunyuanPopupBorderParticles::particle_amount() const {
    int n = 0;
    for (const CpuParticles* e : emitters_) n += e->system.params().amount;
    return n;
}

void XunyuanPopupBorderParticles::configure(int rarity, Rect2 rect, Color colour) {
    for (CpuParticles* e : emitters_) remove_child(e);
    emitters_.clear();
    // The old emitters are already gone here, so a low rarity or an empty rectangle leaves a
    // hidden node with nothing running.
    if (rarity < 2 || !rect.has_area()) {
        hide();
        return;
    }
    int r = std::clamp(rarity, 1, 6);
    show();
    // Built on first need and kept for later calls. It stays hidden and unprocessed, as it only
    // serves as a source for copies.
    if (!template_) {
        auto effect = ui::CongratulationsParticleEffect::create();
        if (!effect) return;
        effect->set_name("SettlementParticleTemplate");
        effect->hide();
        effect->set_process(false);
        template_ = add_child(std::move(effect));
        for (const auto& child : template_->children())
            if (auto* e = dynamic_cast<CpuParticles*>(child.get())) {
                // Has to happen before the copying below, so that the copies start from the
                // emitter's own settings.
                ui::apply_emitter_metadata(e);
                e->set_emitting(false);
                e->set_process(false);
            }
    }
    for (const ParticleLayer& layer : border_particle_layers(r))
        add_radial_emitter(template_->get_node_as<Control>(layer.source), layer, r, colour);
    update_popup_rect(rect);
}

// A layer whose source is missing or is no particle emitter, or whose amount is 0, is skipped, so
// there may be fewer emitters than layers.
void XunyuanPopupBorderParticles::add_radial_emitter(Control* source, const ParticleLayer& layer,
                                                     int rarity, Color colour) {
    auto* src = dynamic_cast<CpuParticles*>(source);
    if (!src || layer.amount <= 0) return;
    std::unique_ptr<Node> copy_node = src->duplicate();
    auto* copy = dynamic_cast<CpuParticles*>(copy_node.get());
    if (!copy) return;
    // The cast pointer takes over ownership; on a failed cast copy_node still frees the duplicate.
    copy_node.release();
    std::unique_ptr<CpuParticles> emitter(copy);
    emitter->set_name(layer.name);
    // Its source's settings are taken now; on entering the tree they must not come back.
    emitter->remove_meta("particle");
    emitter->set_z_index(1);
    emitter->show();
    emitter->set_process(true);
    emitter->mouse_filter = MouseFilter::Ignore;
    ParticleMotion m = border_particle_motion(rarity, layer.phase);
    // Edited as a copy and handed back in one piece by set_params; the restart then begins with
    // the new values.
    ParticleParams p = emitter->system.params();
    p.one_shot = false;
    p.explosiveness = 0.0f;
    // The randomness spreads when the motes are born; each lives its layer's whole lifetime.
    p.randomness = 0.86f;
    p.lifetime_randomness = 0.0f;
    p.amount = layer.amount;
    p.lifetime = m.lifetime;
    p.shape = EmissionShape::Circle;
    p.emission_radius = m.emission_radius;
    p.direction = {1, 0};
    p.spread_degrees = 180.0f;
    p.gravity = {0, 0};
    p.velocity_min = m.speed_min;
    p.velocity_max = m.speed_max;
    p.radial_accel_min = 8;
    p.radial_accel_max = 24;
    p.tangential_accel_min = -15;
    p.tangential_accel_max = 15;
    p.damping_min = 0.5f;
    p.damping_max = 3.0f;
    p.angular_velocity_min = -90;
    p.angular_velocity_max = 90;
    p.scale_min = layer.scale_min;
    p.scale_max = layer.scale_max;
    p.local_coords = true;
    // The seed depends on rarity and emitter position, so layers differ from each other while the
    // same setup repeats its pattern. Rarity 3 gives its first emitter 23757 + 104729 = 128486.
    p.seed = static_cast<uint32_t>(7919 * rarity + 104729 * (emitters_.size() + 1));
    Curve pulse;
    for (const auto& [t, v] : pulse_scale_points(layer.phase)) pulse.add_point(t, v);
    p.scale_curve = pulse;
    Color tint = mix_to_white(colour, layer.white_share);
    Gradient palette;
    // Stepped, so a mote is born either tinted or white, not in a blend: the tint covers the range
    // up to 0.48 and white the rest.
    palette.stepped = true;
    palette.add_stop(0.0f, tint.with_alpha(layer.alpha));
    palette.add_stop(0.48f, Color(1, 1, 1, layer.alpha));
    palette.add_stop(1.0f, Color(1, 1, 1, layer.alpha));
    p.initial_color_ramp = palette;
    Gradient fade;
    for (const auto& [t, a] : flicker_fade_stops(layer.alpha, layer.phase))
        fade.add_stop(t, Color(1, 1, 1, a));
    p.color_ramp = fade;
    emitter->system.set_params(p);
    emitter->restart();
    // Already in flight when it first shows.
    emitter->advance(0.2);
    emitter->set_emitting(true);
    emitters_.push_back(add_child(std::move(emitter)));
}

// An empty rectangle is ignored and the last good one stays. Only the position follows the frame;
// the emission radius comes from rarity and phase and does not change here.
void XunyuanPopupBorderParticles::update_popup_rect(Rect2 rect) {
    if (rect.size.x <= 0 || rect.size.y <= 0) return;
    rect_ = rect;
    for (CpuParticles* e : emitters_) e->set_position(rect.center());
}

void XunyuanPopupBorderParticles::set_layout_motion_active(bool active) {
    // The first call goes through even with false, the flag's starting value; after that a
    // repeated value does nothing.
    if (motion_told_ && active == motion_active_) return;
    motion_told_ = true;
    motion_active_ = active;
    set_visible(!emitters_.empty());
    // Either value keeps the emitters running, so motes do not stop while the frame changes size.
    for (CpuParticles* e : emitters_) e->set_emitting(true);
}

}  // namespace veltmar::xunyuan_popup
