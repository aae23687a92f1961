#pragma once

// A flying battle artifact: its sprite cut from the sheet, its layered trail, the pose it
// shows once per rendered frame, and the motions (strike flights, roam, return home, fade)
// run as tasks on the physics ticks through the flight steppers.

#include <functional>
#include <memory>
#include <vector>

#include "battle_view/artifact_flight_rules.h"
#include "battle_view/artifact_sprite_rules.h"
#include "core/value.h"
#include "engine/coroutine.h"
#include "engine/line_strip.h"
#include "engine/widgets.h"

namespace veltmar::battle_view {

class BattleArtifact : public TextureRect, public FlightObserver {
    VELTMAR_NODE_CLASS(BattleArtifact)
    BattleArtifact();

    ArtifactBody body;
    ArtifactSprite sprite;
    std::string identity;
    Dict run;  // gives battle_speed and battle_cancelled; empty without a run
    double artifact_speed_scale = 1.0;
    WeakRef<Control> target_card;
    WeakRef<Control> target_layer;
    std::vector<TrailPoint> trail_points;
    std::vector<WeakRef<LineStrip>> trail_lines;
    TrailPalette palette;
    bool crowded = false;
    // Seconds of the tree's time, which the trail ages by (tests set their own).
    std::function<double()> clock;

    PlaybackSource playback(double fallback = 1.0) const;
    bool cancelled() const;
    // Places the sprite now and extends the trail.
    void update_pose(Vec2d center, Vec2d forward, double strength);
    // FlightObserver: sub-step samples and per-tick poses (applied in the next frame).
    void sample(Vec2d center, Vec2d forward) override;
    void submit(Vec2d center, Vec2d forward, double strength) override;
    // Frees the trail lines with the artifact.
    void free_with_trail();
    void set_trail_alpha(float alpha);

  protected:
    BattleArtifact(const BattleArtifact&) = default;
    void on_process(double delta) override;

  private:
    bool pose_pending_ = false;
    Vec2d pose_center_;
    Vec2d pose_forward_;
    double pose_strength_ = 1.0;
};

// The artifact of a fighter at rest, not yet placed or attached.
std::unique_ptr<BattleArtifact> create_artifact(const Dict& actor);
// Makes the trail lines in the effects layer (five, or one composite in a crowded battle).
void attach_trail(BattleArtifact* artifact, Control* effects_layer, const std::string& side);

Task<Vector2> animate_move(WeakRef<BattleArtifact> artifact, Vec2d from, Vec2d to,
                           double speed = 1.0, bool softer = false, double lane_offset = 0.0);
Task<Vector2> animate_reacquire(WeakRef<BattleArtifact> artifact, Vec2d from, Vec2d to,
                                double speed = 1.0, double lane_offset = 0.0);
Task<Vector2> animate_roam(WeakRef<BattleArtifact> artifact, Vec2d from, Vec2d anchor,
                           double battle_speed, double artifact_speed, double duration,
                           double lane_offset = 0.0);
Task<Vector2> animate_return_home(WeakRef<BattleArtifact> artifact, Vec2d from, Vec2d to,
                                  double speed = 1.0, double lane_offset = 0.0);
Task<void> fade_and_free(WeakRef<BattleArtifact> artifact, double speed = 1.0);

}  // namespace veltmar::battle_view
