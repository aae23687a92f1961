/*
 * Turns the two rings slowly in opposite directions while idle, and plays one click sequence: ring
 * spin, glow bloom, glow flight, then a burst of frames at the target. play_to_target hands weak
 * references to run_play, which awaits fly and then flash, and pointers are fetched again after a
 * wait because nodes may be freed meanwhile. playing_ joins the two modes: while it is set, the
 * idle turn pauses and a second play ends at once. reset_to_rest gives the state before and after
 * a play, using a glow rectangle recorded once. Textures have to be configured before the rarity,
 * which picks from them.
 */
#include "xunyuan_popup/xunyuan_button_effect.h"

#include <cmath>

#include "engine/effects/canvas_effects.h"
#include "engine/layout.h"
#include "engine/scene_tree.h"
#include "ui/covered_text.h"
#include "ui/node_util.h"
#include "ui/ui_textures.h"

namespace veltmar::xunyuan_popup {

namespace {

void ignore_input(Control* c) {
    if (c) c->mouse_filter = MouseFilter::Ignore;
}

// The pivot is set to the middle of the current size so that later scaling and turning happen
// around the picture's centre. A resize after this needs the pivot set again, as reset_to_rest
// does.
void prepare_image(TextureRect* t) {
    if (!t) return;
    t->ignore_texture_size = true;
    t->stretch_mode = StretchMode::KeepAspectCentered;
    t->set_pivot_offset(t->get_size() * 0.5f);
    ignore_input(t);
    clear_canvas_effects(t);
}

void set_additive(Control* c) {
    CanvasEffects fx;
    fx.blend = BlendMode::Additive;
    set_canvas_effects(c, fx);
}

// Gives 0 for a null node or one outside a tree. fly uses only the difference between two
// readings, so the clock's starting point does not matter.
double now(const Node* n) {
    return n && n->get_tree() ? n->get_tree()->elapsed_time() : 0.0;
}

}  // namespace

// Maps the pivot, not the middle of the rectangle, through the global transform. The two agree
// only while the pivot is kept at half the size. A null node gives the zero vector.
Vector2 centre_of(const Control* node) {
    return node ? node->get_global_transform().xform(node->pivot_offset) : Vector2{};
}

// Moves the node by the gap between its present and its wanted centre, so scale and rotation need
// no separate arithmetic here.
void place_centre(Control* node, Vector2 centre) {
    if (!node) return;
    node->set_global_position(node->get_global_position() + (centre - centre_of(node)));
}

XunyuanButtonEffect::XunyuanButtonEffect() {
    set_name("XunyuanButtonEffect");
    mouse_filter = MouseFilter::Ignore;
    set_process(true);
}

// Only the settings are carried over here; the rarity, the glow pictures, the flash frames and the
// playing flag start from their defaults in the copy.
std::unique_ptr<Node> XunyuanButtonEffect::clone_self() const {
    auto copy = std::make_unique<XunyuanButtonEffect>();
    copy->settings = settings;
    return copy;
}

void XunyuanButtonEffect::register_layout_type() {
    veltmar::register_layout_type("XunyuanButtonEffect",
                                  [] { return std::make_unique<XunyuanButtonEffect>(); });
}

// Registers the type first so that the layout can name it. A layout that fails to load, or whose
// root is another type, leads to the plain build below, which makes the same three child names
// that clockwise(), counter() and glow() look up.
std::unique_ptr<XunyuanButtonEffect> XunyuanButtonEffect::create() {
    register_layout_type();
    LayoutResult made = instance_layout(BUTTON_EFFECT_SCENE_PATH);
    if (made.ok && made.root)
        if (auto* e = dynamic_cast<XunyuanButtonEffect*>(made.root.get())) {
            // Ownership leaves made.root before the new pointer takes it, otherwise two owners
            // would free the same node.
            made.root.release();
            return std::unique_ptr<XunyuanButtonEffect>(e);
        }
    // Built plainly: the rings and the glow over the tab's button (296, 65; 158 x 183).
    auto e = std::make_unique<XunyuanButtonEffect>();
    e->set_size({750, 271});
    for (const char* name : {"XunyuanSpinClockwise", "XunyuanSpinCounter", "XunyuanUpperGlow"}) {
        auto t = std::make_unique<TextureRect>();
        t->set_name(name);
        bool glow = std::string_view(name) == "XunyuanUpperGlow";
        // Both rectangles share the centre (375, 156): 285 + 90 and 295 + 80 across, 66 + 90 and
        // 76 + 80 down. Changing one alone would put the glow off the rings' axis.
        t->set_rect(glow ? Rect2(285, 66, 180, 180) : Rect2(295, 76, 160, 160));
        e->add_child(std::move(t));
    }
    return e;
}

// This and the two lookups below search by child name on each call, so renaming a child in the
// layout disconnects it. Callers test the result for null.
TextureRect* XunyuanButtonEffect::clockwise() const {
    return get_node_as<TextureRect>("XunyuanSpinClockwise");
}
TextureRect* XunyuanButtonEffect::counter() const {
    return get_node_as<TextureRect>("XunyuanSpinCounter");
}
TextureRect* XunyuanButtonEffect::glow() const {
    return get_node_as<TextureRect>("XunyuanUpperGlow");
}

// The first successful reading is kept for good, so a glow moved later returns to that place at
// the next reset. Without a glow nothing is recorded and the next call tries again.
void XunyuanButtonEffect::take_rest_layout() {
    if (rest_known_) return;
    if (TextureRect* g = glow()) {
        rest_position_ = g->get_position();
        rest_size_ = g->get_size();
        rest_known_ = true;
    }
}

void XunyuanButtonEffect::on_enter_tree() {
    Control::on_enter_tree();
    mouse_filter = MouseFilter::Ignore;
    take_rest_layout();
    reset_to_rest();
}

// Stands still during a play because the spin tween then drives the same rotations. At the default
// 0.045 turns a second, a full idle turn takes about 22 seconds.
void XunyuanButtonEffect::on_process(double delta) {
    if (playing_) return;
    float step = static_cast<float>(settings.idle_spin_speed * delta);
    if (TextureRect* c = clockwise()) c->set_rotation(c->get_rotation() + step);
    if (TextureRect* c = counter()) c->set_rotation(c->get_rotation() - step);
}

// Pictures are numbered from 1, and one that does not load is skipped, so the burst may hold fewer
// frames than the setting asks for. Their order is kept.
void XunyuanButtonEffect::load_flash_frames() {
    flash_frames_.clear();
    for (int i = 1; i <= settings.character_effect_frame_count; ++i)
        if (TextureRef t = ui::load_ui_image(std::string(CHARACTER_EFFECT_ROOT) + "/" +
                                             std::to_string(i) + ".png"))
            flash_frames_.push_back(t);
}

// Images 0 and 1 are the rings, and image i + 2 is the glow of rarity i + 1. A short list leaves
// null entries, and a null picture leaves the node's present texture alone. The glow gets the
// rarity 1 picture here whatever rarity_ holds, so configure_rarity has to follow.
void XunyuanButtonEffect::configure_textures(const std::vector<TextureRef>& images) {
    for (size_t i = 0; i < rarity_glows_.size(); ++i)
        rarity_glows_[i] = i + 2 < images.size() ? images[i + 2] : nullptr;
    TextureRect* nodes[] = {clockwise(), counter(), glow()};
    TextureRef pictures[] = {images.size() > 0 ? images[0] : nullptr,
                             images.size() > 1 ? images[1] : nullptr, rarity_glows_[0]};
    for (int i = 0; i < 3; ++i) {
        if (!nodes[i]) continue;
        if (pictures[i]) nodes[i]->set_texture(pictures[i]);
        prepare_image(nodes[i]);
    }
    load_flash_frames();
    reset_to_rest();
}

// Values outside 1 to 6 are pulled to the nearer end, so 0 uses glow index 0 and 9 uses index 5.
// If that picture is null, the previous one stays.
void XunyuanButtonEffect::configure_rarity(int rarity) {
    rarity_ = std::clamp(rarity, 1, 6);
    if (TextureRect* g = glow())
        if (TextureRef t = rarity_glows_[static_cast<size_t>(rarity_ - 1)]) g->set_texture(t);
    reset_to_rest();
}

// With z_as_relative off, the layers count as absolute values and are not added to the parent's.
void XunyuanButtonEffect::configure_layers(int spin_layer, int glow_layer) {
    for (TextureRect* ring : {clockwise(), counter()})
        if (ring) {
            ring->z_as_relative = false;
            ring->set_z_index(spin_layer);
        }
    if (TextureRect* g = glow()) {
        g->z_as_relative = false;
        g->set_z_index(glow_layer);
    }
}

// Ring rotation is left untouched, so the idle turn goes on from the present angle without a jump.
void XunyuanButtonEffect::reset_to_rest() {
    for (TextureRect* ring : {clockwise(), counter()})
        if (ring) {
            ring->show();
            ring->set_scale({1, 1});
            ring->modulate = Color(1, 1, 1, 1);
            ring->set_pivot_offset(ring->get_size() * 0.5f);
            ignore_input(ring);
        }
    // Has to come before the glow is moved below, and catches a glow that was not there when the
    // node entered the tree.
    take_rest_layout();
    if (TextureRect* g = glow()) {
        if (rest_known_) {
            g->set_position(rest_position_);
            g->set_size(rest_size_);
        }
        g->hide();
        g->set_rotation(0);
        g->set_scale({GLOW_REST_SCALE, GLOW_REST_SCALE});
        g->modulate = Color(1, 1, 1, 0);
        // Taken after set_size, since the pivot depends on the restored size.
        g->set_pivot_offset(g->get_size() * 0.5f);
        ignore_input(g);
    }
}

// The coroutine is static and holds weak references, so it can outlive both the effect and the
// floating parent. With a null parent the flight falls back to the effect's own parent, but the
// burst is left out.
Task<void> XunyuanButtonEffect::play_to_target(Vector2 target, std::function<void(double)> focus,
                                               Control* floating_parent) {
    return run_play(weak_ref<XunyuanButtonEffect>(), target, std::move(focus),
                    floating_parent ? floating_parent->weak_ref<Control>() : WeakRef<Control>());
}

Task<void> XunyuanButtonEffect::run_play(WeakRef<XunyuanButtonEffect> self, Vector2 target,
                                         std::function<void(double)> focus,
                                         WeakRef<Control> parent) {
    XunyuanButtonEffect* e = self.get();
    // A call during a running play finishes at once, without calling focus.
    if (!e || e->playing_) co_return;
    e->playing_ = true;
    e->reset_to_rest();
    // A copy, so the timings stay the same for the whole play even if the settings change or the
    // effect is freed.
    const ButtonEffectSettings s = e->settings;
    TweenRef spin = create_tween(e);
    if (spin) {
        spin->set_parallel(true);
        auto turn = [&](TextureRect* ring, double sign) {
            if (!ring) return;
            // Whole turns bring a ring back to the angle it started from: the default 2 turns add
            // or take away 12.57 radians.
            float to = ring->get_rotation() + static_cast<float>(sign * TAU * s.click_spin_turns);
            spin->tween_property(ring, "rotation", to, s.spin_seconds)
                .set_trans(Transition::Sine)
                .set_ease(Ease::InOut);
        };
        turn(e->clockwise(), 1.0);
        turn(e->counter(), -1.0);
    }
    // The default ratio 0 skips the wait, so the bloom starts with the spin; 0.5 would hold it
    // back for 0.54 of the 1.08 seconds.
    if (s.glow_start_ratio > 0) {
        auto delay = wait_seconds(s.spin_seconds * s.glow_start_ratio);
        co_await delay;
    }
    if (!(e = self.get())) co_return;
    TextureRect* g = e->glow();
    if (g) {
        g->show();
        g->modulate.a = 0;
        g->set_scale({GLOW_BLOOM_START_SCALE, GLOW_BLOOM_START_SCALE});
        // The glow spends one frame visible but transparent at the start scale before the tweens
        // begin from those values.
        auto tick = next_frame(WaitClock{});
        co_await tick;
        if (!(e = self.get()) || !(g = e->glow())) co_return;
        // Two tweens are needed because fade and turn run side by side, while the scale steps must
        // follow one another.
        TweenRef bloom = create_tween(g);
        TweenRef grow = create_tween(g);
        if (bloom) {
            bloom->set_parallel(true);
            bloom
                ->tween_property(g, "modulate:a", 1.0f,
                                 s.glow_reveal_seconds * GLOW_BLOOM_FADE_SHARE)
                .set_trans(Transition::Sine)
                .set_ease(Ease::Out);
            // With the defaults this is 2.15 x 0.48, a little over one turn, while the fade above
            // ends after 0.48 x 0.42, about 0.2 seconds.
            bloom
                ->tween_property(
                    g, "rotation",
                    g->get_rotation() +
                        static_cast<float>(s.glow_reveal_rotation_speed * s.glow_reveal_seconds),
                    s.glow_reveal_seconds)
                .set_trans(Transition::Sine)
                .set_ease(Ease::Out);
        }
        if (grow) {
            const auto& steps = glow_bloom_scale_steps();
            for (size_t i = 0; i < steps.size(); ++i) {
                // Each step takes its share of the reveal: the first, 0.36 of 0.48 seconds,
                // reaches scale 0.72 after about 0.17 seconds.
                auto& t = grow->tween_property(g, "scale", Vector2{steps[i].scale, steps[i].scale},
                                               s.glow_reveal_seconds * steps[i].share);
                // The last step settles with a small overshoot. The easing below singles out index
                // 2, the dip to 0.94, so both choices depend on the order of the step list.
                t.set_trans(i + 1 == steps.size() ? Transition::Back : Transition::Sine);
                t.set_ease(i == 2 ? Ease::InOut : Ease::Out);
            }
            // Waiting for the scale alone is enough, since the step shares add up to 1 and so fill
            // the whole reveal, which the fade and the turn do not exceed.
            auto grown = wait_tween(grow);
            co_await grown;
        }
        if (!(e = self.get()) || !(g = e->glow())) co_return;
        // The flight: a copy in the floating layer, or the glow itself without one.
        Control* floating = parent.get();
        if (!floating) floating = to_control(e->get_parent());
        Control* flyer = g;
        if (floating) {
            auto copy = std::make_unique<TextureRect>();
            copy->set_name("XunyuanUpperGlowFlyer");
            // A glow in flight over the tabs, not a cover of them.
            ui::mark_over_page(copy.get());
            copy->set_texture(g->texture);
            copy->ignore_texture_size = true;
            copy->stretch_mode = g->stretch_mode;
            copy->set_size(g->get_size());
            copy->set_pivot_offset(g->pivot_offset);
            copy->modulate = g->modulate;
            copy->self_modulate = g->self_modulate;
            copy->set_scale(g->get_scale());
            copy->set_rotation(g->get_rotation());
            copy->mouse_filter = MouseFilter::Ignore;
            // Absolute layer again; by default 1990 keeps the flyer just under the burst at 2000.
            copy->z_as_relative = false;
            copy->set_z_index(s.glow_flyer_z_index);
            Vector2 centre = centre_of(g);
            flyer = floating->add_child(std::move(copy));
            // The copy can be placed only once it has its new parent, because its global position
            // depends on it. The centre was read from the glow beforehand, so the switch shows no
            // jump.
            place_centre(flyer, centre);
            g->hide();
        }
        WeakRef<Control> flyer_ref = flyer->weak_ref<Control>();
        Task<void> flight = fly(self, flyer_ref, target, focus);
        co_await std::move(flight);
        // Only the copy is freed; a glow that flew itself stays a child of the effect. `floating`
        // is merely tested for null here, as the layer may have gone during the flight.
        if (floating && flyer != g)
            if (Control* f = flyer_ref.get()) ui::detach_and_free_deferred(f);
    } else if (focus) {
        // Without a glow there is no flight, so focus goes straight to its end value.
        focus(1.0);
    }
    // The burst waits for both motions. By default bloom and flight take 1.06 seconds and the spin
    // 1.08, so they end almost together.
    if (spin && spin->is_running()) {
        auto spun = wait_tween(spin);
        co_await spun;
    }
    if (!self.get()) co_return;
    Task<void> burst = flash(self, parent, target);
    co_await std::move(burst);
    if ((e = self.get())) {
        // The reset comes before the flag is cleared, so is_playing() stays true until everything
        // is back at rest.
        e->reset_to_rest();
        e->playing_ = false;
    }
}

// Position comes from the time since the start, not from a count of frames, so a slow frame makes
// a longer step and not a longer flight. If the flyer vanishes midway, focus still gets its final
// value of 1.
Task<void> XunyuanButtonEffect::fly(WeakRef<XunyuanButtonEffect> self, WeakRef<Control> flyer,
                                    Vector2 target, std::function<void(double)> focus) {
    XunyuanButtonEffect* e = self.get();
    Control* f = flyer.get();
    if (!e || !f) co_return;
    const ButtonEffectSettings s = e->settings;
    FlightCurve curve = glow_flight_curve(centre_of(f), target);
    float start_rotation = f->get_rotation();
    float start_scale = f->get_scale().x;
    double t0 = now(f);
    double elapsed = 0;
    while (elapsed < s.glow_flight_seconds) {
        auto tick = next_frame(WaitClock{});
        co_await tick;
        if (!(f = flyer.get())) break;
        elapsed = now(f) - t0;
        FlightFrame fr = glow_flight_frame(curve, elapsed, start_scale, s);
        if (focus) focus(fr.path);
        // focus is the caller's code and may free the flyer, hence the second lookup before it is
        // moved.
        if (!(f = flyer.get())) break;
        place_centre(f, fr.centre);
        f->set_rotation(start_rotation + fr.rotation);
        f->set_scale({fr.scale, fr.scale});
    }
    // Sets the exact landing state, also when the flight time is 0 and the loop never runs.
    FlightFrame end = glow_flight_end(curve, s);
    if (focus) focus(end.path);
    if ((f = flyer.get())) {
        place_centre(f, end.centre);
        f->set_rotation(start_rotation + end.rotation);
        f->set_scale({1, 1});
    }
}

// Does nothing without a floating parent or loaded frames. The node belongs to that parent, so the
// burst can play on after the effect is freed.
Task<void> XunyuanButtonEffect::flash(WeakRef<XunyuanButtonEffect> self, WeakRef<Control> parent,
                                      Vector2 target) {
    XunyuanButtonEffect* e = self.get();
    Control* floating = parent.get();
    if (!e || !floating || e->flash_frames_.empty()) co_return;
    const ButtonEffectSettings s = e->settings;
    // Own list of references, because flash_frames_ may be reloaded or destroyed during the waits
    // below.
    std::vector<TextureRef> frames = e->flash_frames_;
    auto node = std::make_unique<TextureRect>();
    node->set_name("XunyuanCharacterEffect");
    node->ignore_texture_size = true;
    node->stretch_mode = StretchMode::KeepAspectCentered;
    node->set_size(s.character_effect_size);
    node->set_pivot_offset(s.character_effect_size * 0.5f);
    node->mouse_filter = MouseFilter::Ignore;
    node->z_as_relative = false;
    node->set_z_index(s.character_effect_z_index);
    node->set_texture(frames.front());
    TextureRect* raw = floating->add_child(std::move(node));
    set_additive(raw);
    place_centre(raw, target);
    WeakRef<TextureRect> ref = raw->weak_ref<TextureRect>();
    for (const TextureRef& frame : frames) {
        TextureRect* f = ref.get();
        if (!f) break;
        f->set_texture(frame);
        WaitClock always{true, false, {}};
        // Nine frames of 0.055 seconds make a burst of about half a second.
        auto shown = wait_seconds(s.character_effect_frame_seconds, always);
        co_await shown;
    }
    if (TextureRect* f = ref.get()) ui::detach_and_free_deferred(f);
}

}  // namespace veltmar::xunyuan_popup
