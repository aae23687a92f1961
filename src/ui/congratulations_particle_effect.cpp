/*
 * Turns each emitter's `particle` metadata into simulation parameters, then lays the palette,
 * particle counts and size curves from the rules over them. on_ready fixes the order: metadata
 * first, then the base amounts are noted, then look and curves, so that a later change of variant
 * can start again from untouched counts. After that each frame's breathing scales and fades the
 * whole control and varies the emitters' speed from one shared phase. Emitters are found by name,
 * and one that is missing is skipped.
 */
#include "ui/congratulations_particle_effect.h"

#include "engine/layout.h"
#include "ui/ui_textures.h"

namespace veltmar::ui {

namespace {

// Takes a Vector2 or an array of exactly two numbers, so [3, 4] gives (3, 4). An array of another
// length gives the fallback.
Vector2 vec_of(const Dict& d, std::string_view key, Vector2 fallback) {
    Value v = d.get(key);
    if (v.type() == Value::Type::Vector2) return v.as_vector2();
    Array a = v.as_array();
    if (a.size() == 2)
        return {static_cast<float>(a.get_float(0)), static_cast<float>(a.get_float(1))};
    return fallback;
}

// An emitter of the layout: particle settings live in its `particle` metadata.
class CongratulationsEmitter : public CpuParticles {
    VELTMAR_NODE_CLASS(CongratulationsEmitter)
    CongratulationsEmitter() = default;

  protected:
    CongratulationsEmitter(const CongratulationsEmitter&) = default;
    // Lets an emitter set itself up without the effect's on_ready. Applying the metadata twice is
    // harmless, as the values are assigned and not added up or scaled.
    void on_ready() override { apply_emitter_metadata(this); }
};

}  // namespace

void apply_emitter_metadata(CpuParticles* emitter) {
    if (!emitter || !emitter->has_meta("particle")) return;
    Dict d = emitter->get_meta("particle").as_dict();
    // Edits a copy of the current parameters, which are also the defaults: a key absent from the
    // metadata keeps what the emitter had. The simulation sees the changes only at set_params.
    ParticleParams p = emitter->system.params();
    p.amount = static_cast<int>(d.get_int("amount", p.amount));
    p.lifetime = d.get_float("lifetime", p.lifetime);
    p.explosiveness = static_cast<float>(d.get_float("explosiveness", p.explosiveness));
    p.lifetime_randomness =
        static_cast<float>(d.get_float("lifetime_randomness", p.lifetime_randomness));
    p.seed = static_cast<uint32_t>(d.get_int("seed", p.seed));
    p.direction = vec_of(d, "direction", p.direction);
    p.spread_degrees = static_cast<float>(d.get_float("spread_degrees", p.spread_degrees));
    p.velocity_min = static_cast<float>(d.get_float("velocity_min", p.velocity_min));
    p.velocity_max = static_cast<float>(d.get_float("velocity_max", p.velocity_max));
    p.gravity = vec_of(d, "gravity", p.gravity);
    p.scale_min = static_cast<float>(d.get_float("scale_min", p.scale_min));
    p.scale_max = static_cast<float>(d.get_float("scale_max", p.scale_max));
    Vector2 extents = vec_of(d, "emission_extents", {});
    float radius = static_cast<float>(d.get_float("emission_radius", 0));
    // One positive extent is enough for a rectangle, and it wins over a radius: extents (120, 0)
    // with radius 40 emit along a line. With neither, the emitter keeps its shape.
    if (extents.x > 0 || extents.y > 0) {
        p.shape = EmissionShape::Rect;
        p.emission_extents = extents;
    } else if (radius > 0) {
        p.shape = EmissionShape::Circle;
        p.emission_radius = radius;
    }
    emitter->system.set_params(p);
    emitter->particle_size = vec_of(d, "particle_size", emitter->particle_size);
    // Metadata can only switch additive blending on; a false or absent flag leaves the blend mode
    // as it was.
    if (d.get_bool("additive")) emitter->blend = BlendMode::Additive;
    std::string texture = d.get_string("texture");
    if (!texture.empty()) emitter->texture = load_ui_image(texture);
}

CongratulationsParticleEffect::CongratulationsParticleEffect() {
    set_name("CongratulationsParticleEffect");
    mouse_filter = MouseFilter::Ignore;
    set_process(true);
}

void CongratulationsParticleEffect::register_layout_type() {
    // The namespace must be spelled out: inside this class the bare name finds the static method,
    // which takes no arguments.
    veltmar::register_layout_type("CongratulationsParticleEffect",
                                  [] { return std::make_unique<CongratulationsParticleEffect>(); });
    veltmar::register_layout_type("CongratulationsEmitter",
                                  [] { return std::make_unique<CongratulationsEmitter>(); });
}

std::unique_ptr<CongratulationsParticleEffect> CongratulationsParticleEffect::create() {
    // The layout names these types, so they are registered before it is instanced.
    register_layout_type();
    LayoutResult made = instance_layout(CONGRATULATIONS_PARTICLE_SCENE_PATH);
    // The type is checked before release(), so a root of another type stays owned by the result
    // and is freed with it.
    if (made.ok && dynamic_cast<CongratulationsParticleEffect*>(made.root.get())) {
        return std::unique_ptr<CongratulationsParticleEffect>(
            static_cast<CongratulationsParticleEffect*>(made.root.release()));
    }
    // The plain emitters carry no metadata and keep their default parameters, but on_ready still
    // gives them palette, amount and size curve because their names match.
    auto effect = std::make_unique<CongratulationsParticleEffect>();
    for (std::string_view name : CONGRATULATIONS_EMITTERS) {
        auto e = std::make_unique<CpuParticles>();
        e->set_name(std::string(name));
        e->mouse_filter = MouseFilter::Ignore;
        effect->add_child(std::move(e));
    }
    return effect;
}

CpuParticles* CongratulationsParticleEffect::emitter(std::string_view name) const {
    return dynamic_cast<CpuParticles*>(get_node(name));
}

void CongratulationsParticleEffect::on_ready() {
    // Breathing multiplies this resting scale and not the current one; otherwise each frame's
    // factor would pile up on the last.
    rest_scale_ = get_scale();
    for (std::string_view name : CONGRATULATIONS_EMITTERS) {
        CpuParticles* e = emitter(name);
        if (!e) continue;
        apply_emitter_metadata(e);
        // A base already stored is kept, since the current amount may be the failure look's
        // reduced one.
        if (!e->has_meta(SETTLEMENT_BASE_AMOUNT_META))
            e->set_meta(SETTLEMENT_BASE_AMOUNT_META, e->system.params().amount);
    }
    apply_look();
    apply_size_curves();
}

// Counts come from the stored base and not from the current amount, so switching looks back and
// forth does not shrink them: a base of 25 gives 12 in the failure look and 25 again afterwards.
void CongratulationsParticleEffect::apply_look() {
    std::vector<PaletteStop> palette = congratulations_palette(failure_);
    Gradient ramp;
    for (const PaletteStop& s : palette) ramp.add_stop(s.offset, s.color);
    ramp.stepped = true;
    for (std::string_view name : CONGRATULATIONS_EMITTERS) {
        CpuParticles* e = emitter(name);
        if (!e) continue;
        ParticleParams p = e->system.params();
        int base = static_cast<int>(e->get_meta(SETTLEMENT_BASE_AMOUNT_META, p.amount).as_int());
        p.initial_color_ramp = ramp;
        p.amount = congratulations_particle_amount(base, failure_);
        e->system.set_params(p);
    }
}

// The curves don't depend on the variant, so on_ready sets them once and configure_variant leaves
// them alone.
void CongratulationsParticleEffect::apply_size_curves() {
    for (std::string_view name : CONGRATULATIONS_EMITTERS) {
        CpuParticles* e = emitter(name);
        const EmitterSizeCurve* curve = congratulations_size_curve(name);
        if (!e || !curve) continue;
        Curve c;
        for (Vector2 pt : congratulations_size_curve_points(*curve)) c.add_point(pt.x, pt.y);
        ParticleParams p = e->system.params();
        p.scale_curve = c;
        e->system.set_params(p);
    }
}

void CongratulationsParticleEffect::configure_variant(bool use_failure_palette) {
    failure_ = use_failure_palette;
    // Before the node is ready only the flag is kept, and on_ready's apply_look picks it up.
    // Afterwards the burst starts over in the new look.
    if (is_node_ready()) {
        apply_look();
        restart();
    }
}

void CongratulationsParticleEffect::restart() {
    // The breath starts over even before the node is ready; the emitters are touched only once it
    // is.
    breath_time_ = 0.0;
    if (!is_node_ready()) return;
    for (std::string_view name : CONGRATULATIONS_EMITTERS) {
        if (CpuParticles* e = emitter(name)) {
            e->restart();
            e->set_emitting(true);
        }
    }
}

void CongratulationsParticleEffect::advance_breath(double delta) {
    BreathSettings s = breath.clamped();
    // Tests the raw period, because the clamped one is at least 1.5: a period of zero or less thus
    // holds the breathing still. While held or hidden, time does not advance, so the breath
    // resumes where it stopped.
    if (!is_visible_in_tree() || breath.period <= 0) return;
    breath_time_ = advance_breath_time(breath_time_, delta, s.period);
    double phase = breath_phase(breath_time_, s.period);
    set_scale(rest_scale_ * static_cast<float>(breath_scale_factor(s, phase)));
    // Only alpha is overwritten, each frame, so a tint in the other channels survives but an alpha
    // set from outside does not.
    modulate.a = static_cast<float>(breath_alpha(s, phase));
    for (std::string_view name : CONGRATULATIONS_EMITTERS) {
        CpuParticles* e = emitter(name);
        const EmitterSpeedWave* wave = congratulations_speed_wave(name);
        if (e && wave) e->speed_scale = emitter_speed(*wave, phase);
    }
}

}  // namespace veltmar::ui
