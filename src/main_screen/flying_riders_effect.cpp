/*
 * Draws the flying riders by mirroring a simulation onto nodes each frame. The simulation owns all
 * motion and timing; sync builds a visual the first time it meets a flight id, copies position,
 * blur and trail onto it, and takes it apart after the flight ends. Visuals are keyed by flight
 * id, and their lines outlive the actor so that a retired trail can fade.
 */
#include "main_screen/flying_riders_effect.h"

#include <cstdio>

#include "main_screen/sword_qi_trail_lines.h"
#include "main_screen/sword_qi_trail_rules.h"

namespace veltmar::main_screen {

namespace {
// Unpacks 0xRRGGBB into opaque floats: 0xFF8000 gives 1, about 0.5, and 0.
Color rgb(uint32_t v) {
    return Color{((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f, 1};
}
}  // namespace

FlyingRolesEffect::FlyingRolesEffect() {
    mouse_filter = MouseFilter::Ignore;
    set_process(true);
}

// Sets up the simulation only; nodes appear later, in sync, as flights do.
void FlyingRolesEffect::configure(Rect2 bounds, bool automatic, uint64_t seed) {
    sim_.configure(bounds, automatic, seed);
}

void FlyingRolesEffect::on_process(double delta) {
    // The simulation steps first, so the nodes show this frame's state and not the last one's.
    sim_.update(delta);
    sync();
}

void FlyingRolesEffect::sync() {
    // Collects the ids still in flight; visuals whose id is missing here are wound down in the
    // loop at the end.
    std::unordered_map<int, bool> live;
    for (RiderFlight& f : sim_.flights()) {
        live[f.id] = true;
        Visual& v = visuals_[f.id];
        bool mirrored = !f.toward_right;
        // Both tests are needed: a visual that has lines but no actor lost its actor midway, and
        // must not be built a second time.
        if (!v.actor.valid() && v.lines.empty()) {
            const RiderArt& art = rider_art()[f.role_index];
            auto actor = std::make_unique<Control>();
            char name[32];
            std::snprintf(name, sizeof name, "FlyingRole_%02d", f.role_index + 1);
            actor->set_name(name);
            actor->mouse_filter = MouseFilter::Ignore;
            actor->set_z_index(3);
            // The three ghosts go in before the sprite, so children 0 to 2 are the ghosts; the
            // blur step below finds them by that index.
            for (int i = 1; i <= 4; ++i) {
                auto sprite = std::make_unique<TextureRect>();
                if (i < 4)
                    std::snprintf(name, sizeof name, "MotionBlurGhost_%d", i);
                else
                    std::snprintf(name, sizeof name, "FlyingRoleSprite_%02d", f.role_index + 1);
                sprite->set_name(name);
                sprite->set_texture_path(ROLE_SHEET);
                sprite->region = art.region;
                sprite->ignore_texture_size = true;
                sprite->flip_h = mirrored;
                sprite->mouse_filter = MouseFilter::Ignore;
                sprite->set_size(art.region.size * f.scale);
                // Centres the picture on the actor's origin, which is the point the flight's
                // position and rotation apply to.
                sprite->set_position(art.region.size * (-0.5f * f.scale));
                if (i < 4) {
                    sprite->self_modulate = Color{0.82f, 0.94f, 1.0f, 0.0f};
                    // Gives the ghosts -3, -2 and -1, all behind the sprite.
                    sprite->set_z_index(i - 4);
                } else {
                    sprite->self_modulate.a = RIDER_SPRITE_ALPHA;
                }
                actor->add_child(std::move(sprite));
            }
            v.actor = add_child(std::move(actor))->weak_ref<Control>();
            auto palette = rider_trail_palette(f.role_index);
            Color colours[3] = {rgb(palette[0]), rgb(palette[1]), rgb(palette[2])};
            SwordQiPalette shades;
            shades.soft = colours[0];
            shades.base = colours[1];
            shades.bright = colours[2];
            for (const auto& layer : sword_qi_layers()) {
                auto line = std::make_unique<LineStrip>();
                dress_trail_line(*line, layer, shades);
                line->set_name(std::string("FlyingSwordTrail") + layer.suffix);
                line->blend = BlendMode::Additive;
                std::string key = layer.plain_colour;
                line->style.color = key == "soft"   ? colours[0]
                                    : key == "base" ? colours[1]
                                                    : colours[2];
                line->style.width = layer.full_width;
                line->style.round_begin = line->style.round_end = true;
                line->set_z_index(layer.z_offset);
                line->modulate.a = layer.alpha_max;
                // The lines are children of the effect, not of the actor, so the actor's movement
                // and rotation don't shift the trail points.
                v.lines.push_back(add_child(std::move(line))->weak_ref<LineStrip>());
            }
        }
        Control* actor = v.actor.get();
        if (!actor) {
            f.actor_alive = false;  // freed by someone else: the trail fades
            continue;
        }
        actor->set_position(f.position);
        actor->set_rotation(f.rotation);
        Vector2 forward = role_authored_forward(f.role_index, mirrored);
        // Spreads the ghosts evenly behind the rider: a blur length of 30 sets them 10, 20 and 30
        // back against the forward direction.
        const float factors[3] = {1.0f / 3, 2.0f / 3, 1.0f};
        const RiderArt& art = rider_art()[f.role_index];
        for (int i = 0; i < 3; ++i) {
            if (auto* ghost = to_control(actor->get_child(i))) {
                ghost->set_position(art.region.size * (-0.5f * f.scale) -
                                    forward * f.blur_length * factors[i]);
                // The further ghost is the fainter one: at a blur ratio of 1 the alphas are about
                // 0.098, 0.077 and 0.055, and at 0 all three vanish.
                ghost->self_modulate.a = f.blur_ratio * (0.12f + (0.055f - 0.12f) * factors[i]);
            }
        }
        const auto& layers = sword_qi_layers();
        for (size_t i = 0; i < v.lines.size() && i < layers.size(); ++i) {
            if (LineStrip* line = v.lines[i].get()) {
                line->points = f.drawn_trail;
                // Maps a trail strength of 0.72 to 1.0 onto 0 to 1, so 0.86 gives 0.5.
                SwordQiStrength s =
                    five_layer_strength(layers[i], 1.0f, (f.trail_strength - 0.72f) / 0.28f);
                line->style.width = s.width;
                line->modulate.a = s.alpha;
            }
        }
    }
    // Finished riders: free the visual, fade the retired trail, then free the lines.
    for (auto it = visuals_.begin(); it != visuals_.end();) {
        if (live.count(it->first)) {
            ++it;
            continue;
        }
        // The rider goes at once while its lines stay for the fade; on later passes the reference
        // is already empty.
        if (Control* a = it->second.actor.get()) a->queue_free();
        it->second.actor.reset();
        const RetiredTrail* retired = nullptr;
        for (const auto& r : sim_.retired())
            if (r.id == it->first) retired = &r;
        // No retired trail under this id means the fade is over, or there was none, so the lines
        // go and the entry with them.
        if (!retired) {
            for (auto& l : it->second.lines)
                if (LineStrip* line = l.get()) line->queue_free();
            // erase returns the next entry, so the iterator must not be advanced again.
            it = visuals_.erase(it);
            continue;
        }
        for (auto& l : it->second.lines)
            if (LineStrip* line = l.get()) line->modulate.a = retired->alpha;
        ++it;
    }
}

}  // namespace veltmar::main_screen
