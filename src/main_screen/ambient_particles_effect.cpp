/*
 * Builds one sprite per particle of the ambient field and copies the field's state onto the
 * sprites every frame. The first configure fills the field and creates the children; later calls
 * only hand the new bounds to the field. Each process tick advances the field and then runs sync,
 * which pairs sprite and particle by index, so both lists must keep the same order.
 */
#include "main_screen/ambient_particles_effect.h"

#include "engine/effects/canvas_effects.h"

namespace veltmar::main_screen {

namespace {
constexpr float SPRITE_BASE = 64.0f;  // texture size the scales are relative to
}

AmbientParticlesEffect::AmbientParticlesEffect() {
    mouse_filter = MouseFilter::Ignore;
    set_process(true);
}

void AmbientParticlesEffect::configure(Rect2 bounds) {
    // Read before the field is configured, because that call fills the particle list and would
    // make a first build look like a repeat.
    bool built = !field_.particles().empty();
    field_.configure(bounds);
    if (built) return;
    for (const auto& p : field_.particles()) {
        auto sprite = std::make_unique<TextureRect>();
        sprite->set_name(p.name);
        sprite->set_texture_path(p.source == AmbientSource::SoftGlow ? AMBIENT_GLOW_TEXTURE
                                                                     : AMBIENT_MOTE_TEXTURE);
        sprite->ignore_texture_size = true;
        sprite->mouse_filter = MouseFilter::Ignore;
        sprite->set_size({SPRITE_BASE, SPRITE_BASE});
        sprite->pivot_offset = {SPRITE_BASE / 2, SPRITE_BASE / 2};
        TextureRect* added = add_child(std::move(sprite));
        // The soft glows add their light to the map under them; the motes blend normally.
        if (p.source == AmbientSource::SoftGlow) {
            CanvasEffects additive;
            additive.blend = BlendMode::Additive;
            set_canvas_effects(added, additive);
        }
        sprites_.push_back(added->weak_ref<TextureRect>());
    }
    sync();
}

void AmbientParticlesEffect::on_process(double delta) {
    field_.update(delta);
    sync();
}

void AmbientParticlesEffect::sync() {
    const auto& ps = field_.particles();
    for (size_t i = 0; i < ps.size() && i < sprites_.size(); ++i) {
        TextureRect* s = sprites_[i].get();
        if (!s) continue;
        // The particle position is the sprite's centre, so half the base size is taken off; scale
        // and rotation turn about that same point through the pivot.
        s->set_position(ps[i].position - Vector2{SPRITE_BASE / 2, SPRITE_BASE / 2});
        s->set_scale({ps[i].scale, ps[i].scale});
        s->set_rotation(ps[i].rotation);
        Color c = ps[i].tint;
        c.a = ps[i].alpha;
        s->self_modulate = c;
    }
}

}  // namespace veltmar::main_screen
