/*
 * Moves a sword sprite and its trail through a battle, with coroutines that advance a flight once
 * per physics tick. A flight's pose goes through submit, which updates the body at once, and
 * on_process later draws the newest one with update_pose. The artifact is held by weak reference,
 * because its node may be freed while a coroutine waits. An artifact is created first, then given
 * its run and body centre, then its trail, since attach_trail reads both; fade_and_free ends its
 * life.
 */
#include "battle_view/artifact_flight_effect.h"

#include <algorithm>
#include <cmath>

#include "battle_view/battle_avatar_card.h"
#include "engine/scene_tree.h"
#include "main_screen/sword_qi_trail_lines.h"
#include "main_screen/sword_qi_trail_rules.h"
#include "ui/covered_text.h"
#include "ui/ui_textures.h"

namespace veltmar::battle_view {

namespace {

std::vector<Vector2> to_points(const std::vector<Vec2d>& in) {
    std::vector<Vector2> out;
    out.reserve(in.size());
    for (const auto& p : in) out.push_back(p.to_vector2());
    return out;
}

// A node that is null or outside the tree still gets PHYSICS_STEP, so a flight's time keeps
// moving.
double tick_length(Node* node) {
    SceneTree* tree = node ? node->get_tree() : nullptr;
    return tree ? tree->physics_step() : PHYSICS_STEP;
}

// The card and layer are looked up on each call, so a target changed in mid-flight is picked up.
// If the artifact, card or layer is gone, the probe goes back with its default values.
TargetSource target_source(const WeakRef<BattleArtifact>& ref) {
    return [ref]() {
        TargetProbe p;
        BattleArtifact* a = ref.get();
        if (!a) return p;
        Control* card = a->target_card.get();
        Control* layer = a->target_layer.get();
        if (!card || !layer) return p;
        p.tracked = true;
        p.defeated = battle_role_card_defeated(card);
        p.anchor = Vec2d(battle_card_anchor_in_layer(card, layer));
        return p;
    };
}

// Runs a strike flight to its end across physics ticks.
Task<Vector2> fly(WeakRef<BattleArtifact> ref, StrikeFlight::Options options, double speed,
                  bool track) {
    BattleArtifact* a = ref.get();
    if (!a) co_return options.from_center.to_vector2();
    StrikeFlight flight(a->body, options, a->playback(speed), a);
    TargetSource source = track ? target_source(ref) : TargetSource();
    // No tick has been waited for at the first resume, so it receives -1.0; later ones receive the
    // real tick length.
    double tick = -1.0;
    for (;;) {
        a = ref.get();
        if (!a) co_return options.from_center.to_vector2();
        if (a->cancelled()) {
            flight.cancel();
            break;
        }
        if (flight.resume(tick, source) == FlightSignal::Done) break;
        co_await next_physics_tick();
        // The pointer from before the wait may dangle by now, so it is fetched again; a vanished
        // artifact ends the flight with its starting centre.
        a = ref.get();
        if (!a) co_return options.from_center.to_vector2();
        tick = tick_length(a);
    }
    // A cancelled flight also ends here, so the result alone does not tell the caller whether the
    // flight was completed.
    co_return flight.final_center().to_vector2();
}

}  // namespace

BattleArtifact::BattleArtifact() {
    mouse_filter = MouseFilter::Ignore;
    ignore_texture_size = true;
    stretch_mode = StretchMode::KeepAspectCentered;
    // Submitted poses are drawn in on_process, so without this the sword would stay where it was
    // last posed directly.
    set_process(true);
    set_process_priority(500);
    // The tree's seconds, not the wall's: a trail keeps the same frames however long each
    // took (on a busy machine a wall-clock trail lost its tail, and a replay drew it short).
    clock = [this] {
        // Outside the tree the time reads 0.0, so trail points added then are stamped zero.
        const SceneTree* tree = get_tree();
        return tree ? tree->elapsed_time() : 0.0;
    };
}

PlaybackSource BattleArtifact::playback(double fallback) const {
    PlaybackSource p;
    p.has_run = !run.empty();
    p.battle_speed = run.get_float("battle_speed", 1.0);
    p.artifact_speed_scale = artifact_speed_scale;
    p.fallback = fallback;
    return p;
}

// An artifact with an empty run never counts as cancelled.
bool BattleArtifact::cancelled() const {
    return !run.empty() && run.get_bool("battle_cancelled", false);
}

// Places the node by its centre: a 40 by 20 sprite centred on (100, 80) gets position (80, 70),
// with the pivot in the middle so that rotation does not shift it. A direction no longer than
// 0.001 cannot be normalised reliably and falls back to the authored one.
void BattleArtifact::update_pose(Vec2d center, Vec2d forward, double strength) {
    if (forward.length() <= 0.001)
        forward = ARTIFACT_AUTHORED_FORWARD;
    else
        forward = forward.normalized();
    double rotation = artifact_rotation(forward);
    Vector2 half = get_size() * 0.5f;
    set_pivot_offset(half);
    set_position(center.to_vector2() - half);
    set_rotation(static_cast<float>(rotation));
    body.forward = forward;
    body.center = center;
    Vec2d tail = artifact_tail(sprite, center, forward);
    if (trail_lines.empty()) return;
    // Times are rounded to the millisecond, so 1.23456 seconds is stored as 1.235.
    add_trail_point(trail_points, tail, std::round(clock() * 1000.0) / 1000.0);
    std::vector<Vector2> pts = to_points(trail_geometry(trail_points, tail));
    float s = static_cast<float>(std::clamp(strength, 0.0, 1.0));
    const auto& layers = main_screen::sword_qi_layers();
    // Line i belongs to layer i, so a freed line is skipped but keeps its slot; removing it would
    // pair the later lines with the wrong layers.
    for (size_t i = 0; i < trail_lines.size(); ++i) {
        LineStrip* line = trail_lines[i].get();
        if (!line) continue;
        line->points = pts;
        if (crowded) {
            auto c = main_screen::composite_strength(1.0f, s, 1.0f);
            line->style.width = c.width;
            line->modulate = c.modulate;
        } else if (i < layers.size()) {
            auto st = main_screen::five_layer_strength(layers[i], 1.0f, s);
            line->style.width = st.width;
            line->modulate.a = st.alpha;
        }
    }
}

// Records a trail point without moving the node or redrawing the lines; the point shows at the
// next update_pose.
void BattleArtifact::sample(Vec2d center, Vec2d forward) {
    if (trail_lines.empty()) return;
    add_trail_point(trail_points, artifact_tail(sprite, center, forward),
                    std::round(clock() * 1000.0) / 1000.0);
}

// Several submits before one frame leave just the last pose to draw, while the body follows each
// of them immediately.
void BattleArtifact::submit(Vec2d center, Vec2d forward, double strength) {
    pose_center_ = center;
    pose_forward_ = forward;
    pose_strength_ = strength;
    body.center = center;
    body.forward = forward;
    pose_pending_ = true;
}

void BattleArtifact::on_process(double) {
    if (!pose_pending_ || is_queued_for_deletion()) return;
    pose_pending_ = false;
    update_pose(pose_center_, pose_forward_, pose_strength_);
}

// Uses self_modulate because update_pose rewrites modulate on the lines and would overwrite a fade
// stored there.
void BattleArtifact::set_trail_alpha(float alpha) {
    self_modulate.a = alpha;
    for (auto& l : trail_lines)
        if (LineStrip* line = l.get()) line->self_modulate.a = alpha;
}

// The lines are children of the layer, not of the artifact, so freeing the artifact alone would
// leave them on screen.
void BattleArtifact::free_with_trail() {
    for (auto& l : trail_lines)
        if (LineStrip* line = l.get()) line->queue_free();
    trail_lines.clear();
    queue_free();
}

// The caller owns the result until it hands it to a parent, and still has to set the run, the body
// centre and any target.
std::unique_ptr<BattleArtifact> create_artifact(const Dict& actor) {
    auto a = std::make_unique<BattleArtifact>();
    a->set_name("BattleArtifact");
    ui::mark_over_page(a.get());  // a sword in flight crosses the cards
    a->sprite = artifact_sprite(artifact_index_for_actor(actor));
    a->identity = artifact_identity_key(actor);
    a->set_texture(ui::ui_texture("battle_artifact_sheet_" + std::to_string(a->sprite.sheet)));
    a->region = a->sprite.region;
    a->set_size(a->sprite.drawn_size);
    a->set_custom_minimum_size(a->sprite.drawn_size);
    a->set_pivot_offset(a->sprite.drawn_size * 0.5f);
    a->set_z_index(ARTIFACT_Z);
    a->body.forward = ARTIFACT_AUTHORED_FORWARD;
    a->body.velocity = {};
    a->body.steering.turn_velocity = 0.0;
    a->set_meta("battle_artifact_index", a->sprite.index);
    a->set_meta("battle_artifact_identity", a->identity);
    return a;
}

void attach_trail(BattleArtifact* a, Control* layer, const std::string& side) {
    if (!a || !layer) return;
    a->palette = trail_palette(a->sprite.index, side);
    // Decided once per trail: update_pose relies on this flag to match the lines built below, one
    // composite line or one line per layer.
    a->crowded = crowded_battle(a->run);
    Vector2 start = a->body.center.to_vector2();
    main_screen::SwordQiPalette shades;
    shades.soft = a->palette.soft;
    shades.base = a->palette.base;
    shades.bright = a->palette.bright;
    shades.accent = a->palette.accent;
    shades.has_accent = true;
    auto make_line = [&](const std::string& suffix, int z, Color colour, float width,
                         const main_screen::SwordQiLayer* trail) {
        auto line = std::make_unique<LineStrip>();
        if (trail)
            main_screen::dress_trail_line(*line, *trail, shades);
        else
            main_screen::dress_composite_line(*line);
        line->set_name("ArtifactTrail" + suffix);
        line->blend = BlendMode::Additive;
        line->style.color = colour;
        line->style.width = width;
        line->style.round_begin = line->style.round_end = true;
        // Both points start at the body centre, so the line has no length until the first pose
        // gives it geometry.
        line->points = {start, start};
        line->set_z_index(z);
        // The layer owns the line and the artifact keeps a weak reference, which turns null if the
        // layer frees it first.
        a->trail_lines.push_back(layer->add_child(std::move(line))->weak_ref<LineStrip>());
    };
    if (a->crowded) {
        make_line("Composite", TRAIL_BASE_Z, a->palette.base, main_screen::SWORD_QI_COMPOSITE_WIDTH,
                  nullptr);
    } else {
        for (const auto& l : main_screen::sword_qi_layers()) {
            std::string key = l.plain_colour;
            // Any key other than "soft" or "base" gets the bright colour.
            Color c = key == "soft"   ? a->palette.soft
                      : key == "base" ? a->palette.base
                                      : a->palette.bright;
            make_line(l.suffix, TRAIL_BASE_Z + l.z_offset, c, l.full_width, &l);
        }
    }
    a->trail_points.clear();
}

Task<Vector2> animate_move(WeakRef<BattleArtifact> ref, Vec2d from, Vec2d to, double speed,
                           bool softer, double lane_offset) {
    BattleArtifact* a = ref.get();
    if (!a) co_return from.to_vector2();
    co_return co_await fly(ref, move_options(a->body, from, to, softer, lane_offset), speed, true);
}

Task<Vector2> animate_reacquire(WeakRef<BattleArtifact> ref, Vec2d from, Vec2d to, double speed,
                                double lane_offset) {
    BattleArtifact* a = ref.get();
    if (!a) co_return from.to_vector2();
    co_return co_await fly(ref, reacquire_options(a->body, from, to, lane_offset), speed, true);
}

Task<Vector2> animate_return_home(WeakRef<BattleArtifact> ref, Vec2d from, Vec2d to, double speed,
                                  double lane_offset) {
    BattleArtifact* a = ref.get();
    if (!a) co_return from.to_vector2();
    // Drops the old target so that nothing reading it still points at the struck card; the flight
    // home also runs untracked, towards a fixed end.
    a->target_card.reset();
    a->target_layer.reset();
    StrikeFlight::Options o = return_home_options(a->body, from, to, lane_offset);
    // Redraws at once with the trail strength of the return, without waiting for the next
    // processed frame.
    a->update_pose(a->body.center, a->body.forward, o.trail_strength);
    co_return co_await fly(ref, o, speed, false);
}

// Has its own loop because a roam circles no tracked card and its resume takes the tick alone. The
// body carries the position, so its centre is the result.
Task<Vector2> animate_roam(WeakRef<BattleArtifact> ref, Vec2d from, Vec2d anchor,
                           double battle_speed, double artifact_speed, double duration,
                           double lane_offset) {
    BattleArtifact* a = ref.get();
    if (!a) co_return from.to_vector2();
    PlaybackSource playback = a->playback(battle_speed);
    RoamFlight roam(a->body, from, anchor, duration, artifact_speed, lane_offset, playback, a);
    double tick = -1.0;
    for (;;) {
        a = ref.get();
        if (!a) co_return from.to_vector2();
        if (a->cancelled()) {
            roam.cancel();
            break;
        }
        if (roam.resume(tick) == FlightSignal::Done) break;
        co_await next_physics_tick();
        a = ref.get();
        if (!a) co_return from.to_vector2();
        tick = tick_length(a);
    }
    co_return a->body.center.to_vector2();
}

// Does not check for cancellation, so a cancelled battle still fades the sword out and frees it.
// At alpha 0.5 the sword and lines get half opacity, and 0.5 is also passed as the trail strength.
Task<void> fade_and_free(WeakRef<BattleArtifact> ref, double speed) {
    BattleArtifact* a = ref.get();
    if (!a) co_return;
    FadeCoast coast(a->body, a->playback(speed));
    while (!coast.done()) {
        co_await next_physics_tick();
        a = ref.get();
        if (!a) co_return;
        coast.tick(tick_length(a));
        a->set_trail_alpha(static_cast<float>(coast.alpha()));
        a->update_pose(a->body.center, a->body.forward, coast.alpha());
    }
    a->free_with_trail();
}

}  // namespace veltmar::battle_view
