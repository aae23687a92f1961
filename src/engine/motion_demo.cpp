/*
 * Builds a small animated scene on a given screen and sets it going: a popup that scales and fades
 * in, a particle burst and a trail sweeping along a curve. demo_motion creates and configures the
 * three children, then start finds them by name and launches the motion. The replayable part is in
 * play, which start shares with the popup's press handler.
 */
#include "engine/motion_demo.h"

#include <cmath>

#include "engine/coroutine.h"
#include "engine/line_strip.h"
#include "engine/particles.h"
#include "engine/scene_tree.h"
#include "engine/tween.h"
#include "engine/widgets.h"

namespace veltmar {

namespace {

constexpr Vector2 POPUP_SIZE{420.0f, 260.0f};

// Moves a point along a curve and keeps the trail's last points behind it.
Task<> run_trail(LineStrip* trail, Vector2 centre) {
    BezierPath path;
    path.add_point(centre + Vector2(-180, 60), {}, {60, -200});
    path.add_point(centre + Vector2(180, -60), {-60, 200}, {});
    path.set_bake_interval(4);
    // Measured once, as the path no longer changes; it lives in the coroutine's frame across the
    // waits.
    float length = path.baked_length();
    double t = 0.0;
    while (true) {
        co_await next_frame();
        t += 1.0 / 60.0;
        // Each resume counts as a sixtieth of a second, so one sweep takes 96 of them. At t = 2.4
        // phase is 1.5 and along 0.5, halfway on the return.
        float phase = static_cast<float>(std::fmod(t / 1.6, 2.0));
        float along = phase < 1.0f ? phase : 2.0f - phase;  // back and forth
        trail->add_trail_point(path.sample_baked(along * length), 24);
    }
}

void play(Control* popup, CpuParticles* burst) {
    // Start values are set before the tween is made, so a replay begins small and transparent
    // again, whatever state the last run left.
    popup->set_scale({0.1f, 0.1f});
    popup->modulate.a = 0.0f;
    if (auto tween = create_tween(popup)) {
        tween->tween_property(popup, "scale", Vector2(1, 1), 0.35)
            .set_trans(Transition::Back)
            .set_ease(Ease::Out);
        tween->parallel().tween_property(popup, "modulate:a", 1.0f, 0.2);
    }
    burst->restart();
}

void start(Control* screen) {
    auto* popup = screen->get_node_as<Control>("MotionPopup");
    // The popup is required; a missing burst or trail only skips its own part, though without the
    // burst the popup is not animated either.
    if (!popup) return;
    auto* burst = screen->get_node_as<CpuParticles>("Burst");
    auto* trail = screen->get_node_as<LineStrip>("Trail");
    if (burst) play(popup, burst);
    if (trail) spawn(trail, run_trail(trail, trail->get_size() * 0.5f));
}

}  // namespace

void demo_motion(Control* screen) {
    if (!screen) return;
    Vector2 canvas = screen->get_tree() ? screen->get_tree()->canvas_size() : Vector2(750, 1334);

    auto* trail = screen->create_named<LineStrip>("Trail");
    trail->set_full_rect();
    trail->style.width = 18;
    // New trail points are appended, so 0 is the oldest end: the tail is thin and clear and the
    // head wide and opaque, which is why only the end gets a round cap.
    trail->style.width_curve = Curve::linear({{0, 0}, {1, 1}});
    trail->style.gradient =
        Gradient::two(Color(0.4f, 0.7f, 1.0f, 0.0f), Color(1.0f, 0.9f, 0.6f, 1));
    trail->style.round_end = true;
    trail->blend = BlendMode::Additive;
    trail->set_size(canvas);

    auto* burst = screen->create_named<CpuParticles>("Burst");
    burst->set_position(canvas * 0.5f);
    ParticleParams& p = burst->system.params();
    p.amount = 48;
    p.lifetime = 0.9;
    p.one_shot = true;
    p.explosiveness = 1.0f;
    p.spread_degrees = 180;
    p.velocity_min = 220;
    p.velocity_max = 420;
    p.damping_min = 200;
    p.damping_max = 300;
    p.gravity = {0, 240};
    p.scale_min = 2;
    p.scale_max = 4;
    p.scale_curve = Curve::linear({{0, 1}, {1, 0}});
    p.color_ramp = Gradient::two(Color(1, 0.85f, 0.4f, 1), Color(1, 0.3f, 0.1f, 0));
    burst->blend = BlendMode::Additive;
    burst->system.restart();

    auto* popup = screen->create_named<ColorRect>("MotionPopup", Color::from_rgba8(74, 58, 44));
    popup->set_rect({(canvas - POPUP_SIZE) * 0.5f, POPUP_SIZE});
    // The pivot in the middle lets the popup grow from its centre.
    popup->set_pivot_offset(POPUP_SIZE * 0.5f);
    auto* label = popup->create_named<Label>("Text", "弹出动画");
    label->set_full_rect();
    label->horizontal_alignment = HAlign::Center;
    label->vertical_alignment = VAlign::Center;
    // Lets presses on the text reach the popup's handler.
    label->mouse_filter = MouseFilter::Ignore;

    // The handler stays connected after this function returns, so it holds weak references and
    // does nothing once either node is gone.
    WeakRef<Control> popup_ref = popup->weak_ref<Control>();
    WeakRef<CpuParticles> burst_ref = burst->weak_ref<CpuParticles>();
    popup->gui_input.connect([popup_ref, burst_ref](const InputEvent& e) {
        if (!e.is_press()) return;
        if (popup_ref && burst_ref) play(popup_ref.get(), burst_ref.get());
    });

    if (screen->is_inside_tree()) {
        start(screen);
    } else {
        WeakRef<Control> screen_ref = screen->weak_ref<Control>();
        // Ready comes after the children entered the tree, so they can run tweens.
        screen->ready.connect_once([screen_ref] {
            if (Control* s = screen_ref.get()) start(s);
        });
    }
}

}  // namespace veltmar
