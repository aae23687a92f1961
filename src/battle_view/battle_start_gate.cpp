/*
 * Plays the opening of a battle: the title and bars sweep in over a dimmed field between turning
 * rings, hold, and sweep back to their places before the battle is requested. The constructor
 * builds the nodes, entering the tree prepares the centre and its particles, and `play_sequence`
 * saves each borrowed control's state before moving it and queues `run_sequence`. That lays out
 * the whole show as steps of one tween, whose last callback restores the controls and emits
 * `battle_start_requested`. Leaving the tree early kills the tween and restores the controls
 * without emitting.
 */
#include "battle_view/battle_start_gate.h"

#include <cmath>
#include <numbers>

#include "engine/particles.h"
#include "engine/render/draw_list.h"
#include "engine/scene_tree.h"
#include "ui/congratulations_particle_effect.h"
#include "ui/covered_text.h"
#include "ui/ui_sound_manager.h"

namespace veltmar::battle_view {

namespace {

// The gate's positions are worked out on this canvas, whose centre is (375, 667).
constexpr Vector2 CANVAS{750.0f, 1334.0f};
constexpr Vector2 RING_SIZE{620.0f, 620.0f};
// The z index the borrowed title and bars have during the show; their own is saved in `Item::z`
// and put back by `restore`.
constexpr int RAISED_Z = 1101;
constexpr const char* START_ART_PATH = "美术素材/UI控件/战斗/开战.png";

// A ring of the gate: a broken circle with ticks, turning about its centre.
class GateRing : public Control {
    VELTMAR_NODE_CLASS(GateRing)
    GateRing() { mouse_filter = MouseFilter::Ignore; }
    float radius = 260.0f;
    int segments = 6;
    Color tint{0.95f, 0.83f, 0.52f, 0.85f};
    // Each segment gets an equal share of the turn and fills 72% of it. With 6 segments a share is
    // 60 degrees: an arc of 43.2 and a gap of 16.8. At radius 270 the ticks run from 254 to 286,
    // inside the 310 that half of `RING_SIZE` allows.
    void on_draw(DrawList& list) override {
        Vector2 c = get_size() * 0.5f;
        float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(segments);
        for (int i = 0; i < segments; ++i) {
            float a = step * static_cast<float>(i);
            list.draw_arc(c, radius, a, a + step * 0.72f, 24, tint, 4.0f);
            Vector2 dir{std::cos(a), std::sin(a)};
            list.draw_line(c + dir * (radius - 16), c + dir * (radius + 16), tint, 3.0f);
        }
        list.draw_arc(c, radius * 0.84f, 0, 2.0f * std::numbers::pi_v<float>, 64,
                      tint.with_alpha(tint.a * 0.45f), 2.0f);
    }

  protected:
    GateRing(const GateRing&) = default;
};

// Blends each channel, alpha included; `t` is not clamped, so callers keep it between 0 and 1.
Color lerp_color(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace

BattleStartGate::BattleStartGate() {
    set_size(CANVAS);
    // The opening plays over the field for a moment; its rings cross the cards' names.
    ui::mark_over_page(this);
    // Lets the rings go on turning while the tree is paused, to match the tween's own pause mode.
    set_process_mode(ProcessMode::Always);
    build();
}

BattleStartGate::~BattleStartGate() = default;

void BattleStartGate::build() {
    auto dim = std::make_unique<ColorRect>(Color{0.02f, 0.02f, 0.03f, 0.62f});
    dim->set_name("Dim");
    dim->set_size(CANVAS);
    dim->mouse_filter = MouseFilter::Ignore;
    add_child(std::move(dim));
    auto centre = std::make_unique<Control>();
    centre->set_name("CenterEffects");
    centre->set_size(CANVAS);
    // The pivot in the middle makes the intro scale shrink towards the centre of the canvas and
    // not towards its corner.
    centre->pivot_offset = CANVAS * 0.5f;
    centre->mouse_filter = MouseFilter::Ignore;
    Control* c = add_child(std::move(centre));
    auto rings = std::make_unique<Control>();
    rings->set_name("RingEffects");
    rings->set_size(CANVAS);
    rings->mouse_filter = MouseFilter::Ignore;
    Control* r = c->add_child(std::move(rings));
    std::unique_ptr<Control> particles = ui::CongratulationsParticleEffect::create();
    // A plain control takes the effect's place when none could be created, so the "Particles" node
    // exists either way.
    if (!particles) particles = std::make_unique<Control>();
    particles->set_name("Particles");
    particles->set_position(CANVAS * 0.5f);
    particles->mouse_filter = MouseFilter::Ignore;
    r->add_child(std::move(particles));
    // `on_process` finds the rings by these names, so a rename has to be made in both places.
    for (auto [name, radius, segs] : {std::tuple{"CounterClockwiseEffect", 270.0f, 6},
                                      std::tuple{"ClockwiseEffect", 205.0f, 9}}) {
        auto ring = std::make_unique<GateRing>();
        ring->set_name(name);
        ring->radius = radius;
        ring->segments = segs;
        ring->set_size(RING_SIZE);
        // Centres the ring: 375 - 310 = 65 and 667 - 310 = 357. The pivot at half its size then
        // lets it turn on the spot.
        ring->set_position(CANVAS * 0.5f - RING_SIZE * 0.5f);
        ring->pivot_offset = RING_SIZE * 0.5f;
        r->add_child(std::move(ring));
    }
    // A picture, not a label: the centre scales from 5 to 1, and text would be rasterised
    // again at every step of that scale.
    auto art = std::make_unique<TextureRect>();
    art->set_name("StartBattleArt");
    art->set_texture_path(START_ART_PATH);
    art->stretch_mode = StretchMode::KeepAspectCentered;
    art->mouse_filter = MouseFilter::Ignore;
    // The rectangle starts at (155, 577) and is 440 by 180, so the pivot (220, 90) is its middle
    // and the closing scale grows evenly.
    art->set_rect({CANVAS * 0.5f - Vector2{220, 90}, {440, 180}});
    art->pivot_offset = {220, 90};
    c->add_child(std::move(art));
}

// Replaces the emitters' shape and motion with the gate's own point sets. The variant is chosen
// first and the restart comes last, so the overrides are laid over the variant and the particles
// start with them.
void BattleStartGate::configure_particles() {
    Node* particles = get_node("CenterEffects/RingEffects/Particles");
    if (!particles) return;
    if (auto* effect = dynamic_cast<ui::CongratulationsParticleEffect*>(particles))
        effect->configure_variant(false);
    // Counts emitters only; other children are skipped without using up a point set.
    int k = 0;
    for (const auto& child : particles->children()) {
        auto* emitter = dynamic_cast<CpuParticles*>(child.get());
        if (!emitter) continue;
        ParticleParams p = emitter->system.params();
        p.shape = EmissionShape::Points;
        p.emission_points.clear();
        p.emission_normals.clear();
        for (const EmissionPoint& e : gate_emission_points(k)) {
            // Positions and normals are matched by index, so both lists are cleared above and
            // filled in step.
            p.emission_points.push_back(e.position);
            p.emission_normals.push_back(e.direction);
        }
        p.direction = {1.0f, 0.0f};
        p.spread_degrees = 24.0f;
        p.gravity = {0.0f, 0.0f};
        p.velocity_min = 7.0f;
        p.velocity_max = 24.0f;
        p.radial_accel_min = -2.0f;
        p.radial_accel_max = 2.0f;
        p.tangential_accel_min = -3.0f;
        p.tangential_accel_max = 3.0f;
        p.damping_min = 0.5f;
        p.damping_max = 2.5f;
        emitter->system.set_params(p);
        emitter->set_meta("motion", Value("ring_wander"));
        emitter->set_meta("emission_radius_max",
                          Value(static_cast<double>(GATE_EMISSION_RADIUS_MAX)));
        ++k;
    }
    if (auto* effect = dynamic_cast<ui::CongratulationsParticleEffect*>(particles))
        effect->restart();
}

void BattleStartGate::on_enter_tree() {
    Control::on_enter_tree();
    if (auto* c = get_node_as<Control>("CenterEffects")) {
        float s = static_cast<float>(settings.center_intro_scale);
        // Before the show the centre waits enlarged and fully transparent; once the show has
        // started, entering the tree again must not put it back to that state.
        if (!started_) {
            c->set_scale({s, s});
            c->modulate.a = 0.0f;
        }
    }
    configure_particles();
}

void BattleStartGate::on_exit_tree() {
    // The tween is stopped before the restore, or a later step could move the controls away again.
    if (tween_) tween_->kill();
    if (started_) restore();
    Control::on_exit_tree();
}

void BattleStartGate::on_process(double delta) {
    // The rings stand still until the tween switches this on after the intro.
    if (!spinning_) return;
    const float turn = 2.0f * std::numbers::pi_v<float>;
    if (auto* ccw = get_node_as<Control>("CenterEffects/RingEffects/CounterClockwiseEffect"))
        ccw->set_rotation(std::fmod(
            ccw->get_rotation() + static_cast<float>(settings.counter_clockwise_speed * delta),
            turn));
    if (auto* cw = get_node_as<Control>("CenterEffects/RingEffects/ClockwiseEffect"))
        cw->set_rotation(std::fmod(
            cw->get_rotation() + static_cast<float>(settings.clockwise_speed * delta), turn));
}

// Borrows the given controls for the show; a null one is left out. They must already stand in
// their layout places, because the position found here is the one they return to.
void BattleStartGate::play_sequence(Control* title_frame, Control* title_label, Control* enemy_bar,
                                    Control* player_bar) {
    // Only the first call counts. A second one would save the displaced positions and bright
    // colours as if they were the controls' own.
    if (started_) return;
    started_ = true;
    auto add = [this](Control* c, bool top) {
        if (!c) return;
        Item item;
        item.control = c->weak_ref<Control>();
        item.rest = c->get_position();
        c->set_meta(GATE_REST_META, Value(item.rest));  // where layouts measure it meanwhile
        ui::mark_over_page(c);  // swept in over the field, then back to its place
        item.focus = item.rest + (top ? settings.top_focus_offset : settings.bottom_focus_offset);
        // Like the position, the z index is read before it is changed below.
        item.z = c->get_z_index();
        c->set_position(item.rest +
                        (top ? settings.top_spawn_offset : settings.bottom_spawn_offset));
        c->set_z_index(RAISED_Z);
        (top ? top_ : bottom_).push_back(item);
    };
    add(title_frame, true);
    add(title_label, true);
    add(enemy_bar, true);
    add(player_bar, false);
    // The names are brightened for the show. Colours and outline are read before the overrides go
    // on, with the title defaults standing in where the theme sets none.
    for (Control* bar : {enemy_bar, player_bar}) {
        if (!bar) continue;
        auto* label = bar->get_node_as<Label>("NameLabel");
        if (!label) continue;
        names_.push_back(
            {label->weak_ref<Label>(),
             label->get_theme_color("font_color", Color::from_html(TITLE_NAME_COLOR)),
             label->get_theme_color("font_outline_color", Color::from_html(TITLE_NAME_OUTLINE)),
             label->get_theme_constant("outline_size", 1)});
        label->add_theme_color_override("font_color", Color::from_html(BRIGHT_NAME_COLOR));
        label->add_theme_color_override("font_outline_color",
                                        Color::from_html(BRIGHT_NAME_OUTLINE));
        label->add_theme_constant_override("outline_size", 4);
    }
    WeakRef<BattleStartGate> self = weak_ref<BattleStartGate>();
    // Runs after the current call has unwound; the weak reference covers a gate freed before then.
    call_deferred([self] {
        if (BattleStartGate* g = self.get()) g->run_sequence();
    });
}

// Queues all steps at once. A plain call on the tween opens a new step and `parallel()` joins the
// current one, so the order of the calls below is the timeline.
void BattleStartGate::run_sequence() {
    const StartGateSettings& s = settings;
    tween_ = create_tween(this);
    if (!tween_) return;
    // The opening plays in real time: neither a paused tree nor a changed time scale holds it up.
    tween_->set_pause_mode(TweenPauseMode::Process).set_ignore_time_scale(true);
    Control* centre = get_node_as<Control>("CenterEffects");
    Control* rings = get_node_as<Control>("CenterEffects/RingEffects");
    Control* dim = get_node_as<Control>("Dim");
    Control* art = get_node_as<Control>("CenterEffects/StartBattleArt");
    // 1. intro
    bool first = true;
    // The first tweener of a step must be added plainly and the others in parallel. With a title
    // and two bars the first call opens the step and the next two join it, so all three move
    // together.
    auto par = [&]() -> Tween& {
        if (first) {
            first = false;
            return *tween_;
        }
        return tween_->parallel();
    };
    for (auto* list : {&top_, &bottom_})
        for (Item& item : *list)
            if (Control* c = item.control.get())
                par()
                    .tween_property(c, "position", item.focus, s.intro_duration)
                    .set_trans(Transition::Quint)
                    .set_ease(Ease::Out);
    if (centre) {
        par()
            .tween_property(centre, "scale", Vector2{1, 1}, s.intro_duration)
            .set_trans(Transition::Quint)
            .set_ease(Ease::Out);
        // The centre becomes opaque in 0.42 s at most: an intro of 0.8 s fades it in within 0.42,
        // one of 0.3 s within 0.3.
        tween_->parallel()
            .tween_property(centre, "modulate:a", 1.0f, std::min(s.intro_duration, 0.42))
            .set_trans(Transition::Quad)
            .set_ease(Ease::Out);
    }
    // With nothing to move, an interval keeps the intro's length, so the following steps do not
    // come early.
    if (first) tween_->tween_interval(s.intro_duration);
    // 2. the rings turn; 3. hold; 4. the start sound
    WeakRef<BattleStartGate> self = weak_ref<BattleStartGate>();
    tween_->tween_callback([self] {
        if (BattleStartGate* g = self.get()) g->spinning_ = true;
    });
    if (s.focus_hold_duration > 0.0) tween_->tween_interval(s.focus_hold_duration);
    tween_->tween_callback([self] {
        BattleStartGate* g = self.get();
        if (!g || !g->get_tree()) return;
        if (auto* sound = ui::UISoundManager::of(g->get_tree())) sound->play_event("battle_start");
    });
    // 5. exit
    first = true;
    for (auto* list : {&top_, &bottom_})
        for (Item& item : *list)
            if (Control* c = item.control.get())
                par()
                    .tween_property(c, "position", item.rest, s.exit_duration)
                    .set_trans(Transition::Quint)
                    .set_ease(Ease::InOut);
    // The callback gets its own copy of the list, so it does not depend on the gate's member.
    std::vector<NameLabel> names = names_;
    // Added whether or not there are controls or names, so the exit step always exists and the
    // parallel fades below have something to join.
    par().tween_method(
        [names](float t) {
            for (const NameLabel& n : names)
                if (Label* l = n.label.get()) {
                    l->add_theme_color_override(
                        "font_color", lerp_color(Color::from_html(BRIGHT_NAME_COLOR), n.font, t));
                    l->add_theme_color_override(
                        "font_outline_color",
                        lerp_color(Color::from_html(BRIGHT_NAME_OUTLINE), n.outline, t));
                    // The width goes from 4 back to the saved one in whole pixels: for a saved
                    // width of 1, halfway gives 4 - 1.5 = 2.5, which rounds to 3.
                    l->add_theme_constant_override(
                        "outline_size",
                        static_cast<int>(std::lround(4.0f + (n.outline_size - 4.0f) * t)));
                }
        },
        0.0f, 1.0f, s.exit_duration);
    if (rings)
        tween_->parallel()
            .tween_property(rings, "modulate:a", 0.0f, s.exit_duration)
            .set_trans(Transition::Sine)
            .set_ease(Ease::InOut);
    if (dim)
        tween_->parallel()
            .tween_property(dim, "modulate:a", 0.0f, s.exit_duration)
            .set_trans(Transition::Sine)
            .set_ease(Ease::InOut);
    // 6. the start art
    if (art) {
        // Added without `parallel()`, so the art stays fully visible until the bars are home and
        // only then grows and fades.
        tween_->tween_property(art, "scale", Vector2{1.08f, 1.08f}, s.start_art_fade_duration)
            .set_trans(Transition::Quad)
            .set_ease(Ease::Out);
        tween_->parallel()
            .tween_property(art, "modulate:a", 0.0f, s.start_art_fade_duration)
            .set_trans(Transition::Sine)
            .set_ease(Ease::InOut);
    } else {
        // Keeps the step's length without the art, so the battle is requested at the same moment.
        tween_->tween_interval(s.start_art_fade_duration);
    }
    // 7. restore and ask for the battle
    tween_->tween_callback([self] {
        BattleStartGate* g = self.get();
        if (!g || g->emitted_) return;
        // Restored before the signal, so listeners find the controls in their places and the rest
        // marks gone.
        g->restore();
        g->emitted_ = true;
        g->battle_start_requested.emit();
    });
}

// Gives the borrowed controls back their position, z index, marks and name colours; those freed
// meanwhile are skipped.
void BattleStartGate::restore() {
    // Called at the end of the show and again when the gate leaves the tree. The second call must
    // do nothing, or it would undo a layout made since then with the old positions.
    if (restored_) return;
    restored_ = true;
    for (auto* list : {&top_, &bottom_})
        for (Item& item : *list)
            if (Control* c = item.control.get()) {
                c->set_position(item.rest);
                c->set_z_index(item.z);
                c->remove_meta(GATE_REST_META);
                ui::mark_over_page(c, false);
            }
    for (const NameLabel& n : names_)
        if (Label* l = n.label.get()) {
            // The saved values are written as overrides; the overrides themselves stay on the
            // label.
            l->add_theme_color_override("font_color", n.font);
            l->add_theme_color_override("font_outline_color", n.outline);
            l->add_theme_constant_override("outline_size", n.outline_size);
        }
}

}  // namespace veltmar::battle_view
