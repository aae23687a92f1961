/*
 * Checks the motion rules of a battle artifact by flying hand-made bodies in fixed ticks, with no
 * view attached. A test fills an ArtifactBody, turns it into options with move_options or
 * return_home_options, builds a StrikeFlight or RoamFlight on it, and resumes until the signal is
 * no longer NeedTick. The body is the shared state: the flight writes position, speed, end reason
 * and unspent time into it, and the next motion starts from there. The first resume of a motion
 * passes -1.0 because no tick has elapsed yet; later ones pass the tick length. The remaining
 * tests call the steering, coast, speed and bounds functions directly with worked numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "battle_view/artifact_flight_rules.h"
#include "battle_view/artifact_hit_effect_rules.h"

namespace veltmar::battle_view {
namespace {

constexpr double TICK = 1.0 / 60.0;

struct Recorder : FlightObserver {
    int samples = 0;
    int submits = 0;
    // Holds the longest step between two samples, in points per sample and not per second, so it
    // has to be compared with a speed multiplied by TICK.
    double max_speed_seen = 0.0;
    Vec2d last;
    bool has_last = false;
    void sample(Vec2d c, Vec2d) override {
        // The first sample has no predecessor; without has_last the jump from the default position
        // would count as a huge step.
        if (has_last) max_speed_seen = std::max(max_speed_seen, (c - last).length());
        last = c;
        has_last = true;
        ++samples;
    }
    void submit(Vec2d, Vec2d, double) override { ++submits; }
};

PlaybackSource run_speed(double battle, double artifact = 1.0) {
    // The leading true selects the battle speeds, so the last field has no effect here;
    // PlaybackSpeedsClampToTheirRanges shows it taking over when the flag is false.
    return {true, battle, artifact, 1.0};
}

// Drives a flight to its end the way the view does, one physics tick at a time.
int fly_to_end(StrikeFlight& flight, const TargetSource& target = {}, int max_ticks = 2000) {
    int ticks = 0;
    double tick = -1.0;
    // The cap of 2000 ticks is about 33 s, well beyond the 12 s a flight may last, so a flight
    // that fails to end makes a test fail instead of hang.
    while (flight.resume(tick, target) == FlightSignal::NeedTick && ticks < max_ticks) {
        tick = TICK;
        ++ticks;
    }
    return ticks;
}

TEST(ArtifactFlight, CoastRules) {
    struct Case {
        double d, time, distance, home_time, home_distance;
    } cases[] = {
        {0, 0.14, 46, 0, 0},
        {80, 0.2, 59, 80 / 1100.0, 6.4},
        {160, 160 / 780.0 + 0.18, 70.8, 0.08, 12.8},
        {1000, 0.46, 126, 0.08, 18},
    };
    // The home columns follow d / 1100 capped at 0.08 s and d * 0.08 capped at 18 points: 160
    // gives 12.8 points, but its 0.145 s is cut to 0.08. The U-turn time changes formula between
    // the rows: 80 / 780 + 0.18 would be about 0.283, not the 0.2 expected at 80.
    for (const auto& c : cases) {
        EXPECT_NEAR(uturn_coast_time(c.d), c.time, 1e-9) << c.d;
        EXPECT_NEAR(uturn_coast_distance(c.d), c.distance, 1e-9) << c.d;
        EXPECT_NEAR(return_home_coast_time(c.d), c.home_time, 1e-9) << c.d;
        EXPECT_NEAR(return_home_coast_distance(c.d), c.home_distance, 1e-9) << c.d;
    }
    // The return home coasts at most 0.08 s and 18 points, whatever the distance.
    for (double d : {10.0, 300.0, 5000.0}) {
        EXPECT_LE(return_home_coast_time(d), 0.08);
        EXPECT_LE(return_home_coast_distance(d), 18.0);
    }
}

TEST(ArtifactFlight, TurnModelKeepsTurningTheWayItTurnsWhenTheGoalIsBehind) {
    SteeringState s;
    s.turn_velocity = 0.5;  // turning clockwise
    // Goal almost behind and slightly counter-clockwise: it would reverse without inertia.
    Vec2d current{1, 0};
    // At -2.9 rad the goal is 2.9 rad away counter-clockwise and about 3.38 rad away clockwise.
    // The short way is therefore against the present turn, and only the turn already under way
    // justifies the longer one.
    Vec2d goal = Vec2d::from_angle(-2.9);
    Vec2d next = steer_direction_with_inertia(current, goal, TICK, s);
    EXPECT_GT(s.turn_velocity, 0.5);
    EXPECT_GT(next.angle(), 0.0);
    // Without a turn under way the same goal is turned toward the short way.
    SteeringState still;
    steer_direction_with_inertia(current, goal, TICK, still);
    EXPECT_LT(still.turn_velocity, 0.0);
    // The turn rate never changes by more than 4 rad/s per second.
    SteeringState fast;
    // Starting from no turn, a step of 0.1 s allows 4 * 0.1 = 0.4 rad/s, however far the goal is.
    steer_direction_with_inertia(current, Vec2d::from_angle(1.5), 0.1, fast);
    EXPECT_LE(std::abs(fast.turn_velocity), 0.4 + 1e-12);
}

TEST(ArtifactFlight, ArcStepIsTheChordOfTheArc) {
    // A quarter turn over a quarter circle of radius 100 ends at the chord's end.
    double length = std::numbers::pi / 2 * 100;
    // The arc is about 157.1 long, but the position moves along its chord of about 141.4, from (0,
    // 0) to (100, 100). Stepping the full arc length in a straight line would overshoot.
    Vec2d end = integrate_arc({0, 0}, {1, 0}, {0, 1}, length);
    EXPECT_NEAR(end.x, 100, 1e-9);
    EXPECT_NEAR(end.y, 100, 1e-9);
    // Equal start and end headings mean a turn angle of zero, the case where a chord formula that
    // divides by the angle needs a straight-line branch.
    Vec2d straight = integrate_arc({5, 5}, {0, -1}, {0, -1}, 10);
    EXPECT_NEAR(straight.y, -5, 1e-12);
    EXPECT_NEAR(segment_distance_to_point({0, 0}, {10, 0}, {5, 3}), 3, 1e-12);
    // The foot of the perpendicular lies beyond the segment, so the distance is taken to the end
    // (10, 0): sides 3 and 4 give 5.
    EXPECT_NEAR(segment_distance_to_point({0, 0}, {10, 0}, {13, 4}), 5, 1e-12);
    // A segment of zero length counts as a point, which is what a step without movement produces.
    EXPECT_NEAR(segment_distance_to_point({2, 2}, {2, 2}, {5, 6}), 5, 1e-12);
}

TEST(ArtifactFlight, GuidanceAimsBesideFarTargetsAndStraightAtNearOnes) {
    // An offset of 120 is cut to 86, and its sign picks the side of the lane. At 250 points the
    // offset is dropped, and with the target on the artifact itself there is no direction to
    // offset from, so the target comes back unchanged.
    Vec2d far = guidance_point({0, 0}, {0, -800}, 120);
    EXPECT_NEAR(std::abs(far.x), 86, 1e-9) << "the lane is at most 86 beside";
    Vec2d left = guidance_point({0, 0}, {0, -800}, -120);
    EXPECT_NEAR(left.x, -far.x, 1e-9);
    EXPECT_EQ(guidance_point({0, 0}, {0, -250}, 120), Vec2d(0, -250));
    EXPECT_EQ(guidance_point({3, 3}, {3, 3}, 50), Vec2d(3, 3));
}

TEST(ArtifactFlight, PlaybackSpeedsClampToTheirRanges) {
    EXPECT_EQ(battle_playback_speed(run_speed(0.5)), 1.0);
    EXPECT_EQ(battle_playback_speed(run_speed(5)), 3.0);
    // An artifact factor below 1 counts as 1, so 0.4 leaves the battle speed of 3 as it is, while
    // 1.5 multiplies it to 4.5.
    EXPECT_EQ(motion_playback_speed(run_speed(3, 0.4)), 3.0);
    EXPECT_EQ(motion_playback_speed(run_speed(3, 1.5)), 4.5);
    // With the flag false the battle and artifact speeds are ignored and the last field is used,
    // raised to at least 1.
    EXPECT_EQ(motion_playback_speed({false, 3, 2, 0.3}), 1.0);
    EXPECT_EQ(motion_playback_speed({false, 3, 2, 2.5}), 2.5);
}

TEST(ArtifactFlight, ArtifactAtRestLaunchesSlowAndNeverExceedsCruise) {
    ArtifactBody body;
    body.center = {375, 1000};
    body.hit_center = {375, 300};
    Recorder rec;
    StrikeFlight::Options o = move_options(body, body.center, {375, 300}, false, 0);
    StrikeFlight flight(body, o, run_speed(1), &rec);
    // The launch speed is already recorded before the first resume, so peak_speed is valid from
    // construction on.
    EXPECT_NEAR(body.peak_speed, LAUNCH_SPEED, 1e-9);
    flight.resume(-1.0);
    flight.resume(TICK);
    // One tick at rest: 116 + 320 / 60 on average over the step.
    EXPECT_NEAR(body.velocity.length(), LAUNCH_SPEED + ACCELERATION * TICK, 1e-9);
    EXPECT_NEAR(body.velocity.normalized().y, -1.0, 1e-9) << "it leaves toward its target";
    fly_to_end(flight);
    EXPECT_EQ(body.end_reason, "hit");
    EXPECT_TRUE(body.last_hit);
    EXPECT_LE(body.peak_speed, BASE_SPEED + 1e-9);
    // At speed 1 a tick is one step, so the spacing of the samples checks the real movement
    // independently of the peak_speed the body reports.
    EXPECT_LE(rec.max_speed_seen, BASE_SPEED * TICK + 1e-9);
    EXPECT_LE(flight.time_limit(), 12.0);
    // The start lies 1000 - 300 = 700 points from the target; with a full circle of radius 80
    // (about 503) and 2200 more, the distance allowance is at least about 3403 points.
    EXPECT_GE(flight.distance_limit(), 700 + 2 * std::numbers::pi * 80 + 2200 - 1e-9);
}

TEST(ArtifactFlight, StrikeInsideATickCarriesTheRestIntoTheNextMotion) {
    // Battle speed 3 and artifact scale 1.5: one tick is 0.075 s of motion time, spent in
    // four sub-steps of 1/60 and one of 1/120. A target a few points ahead is struck in
    // the second sub-step; the rest waits for the next motion.
    ArtifactBody body;
    body.center = {0, 0};
    body.velocity = {0, -420};
    body.forward = {0, -1};
    // At 420 points a second a sub-step of 1/60 s covers 7 points. The gap of 19.5 shrinks to 12.5
    // and then 5.5, which is why contact falls in the second sub-step and not the first.
    Vec2d target{0, -19.5};
    body.hit_center = target;
    StrikeFlight::Options o = move_options(body, body.center, target, false, 0);
    StrikeFlight flight(body, o, run_speed(3, 1.5));
    EXPECT_EQ(flight.resume(-1.0), FlightSignal::NeedTick);
    EXPECT_EQ(flight.resume(TICK), FlightSignal::Done);
    EXPECT_EQ(body.end_reason, "hit");
    // Of the 0.075 s, two sub-steps are used and about 0.0417 s stays in the body. Dropping it
    // would make the artifact pause at each change of motion at high speed.
    EXPECT_NEAR(body.motion_remainder, 0.075 - 2 * TICK, 1e-9);
    // The roam that follows spends that rest before it asks for a tick.
    RoamFlight roam(body, body.center, target, 5.0, 1.5, 0, run_speed(3, 1.5));
    EXPECT_EQ(roam.resume(-1.0), FlightSignal::NeedTick);
    EXPECT_NEAR(body.motion_remainder, 0.0, 1e-12);
    // Roam time is motion time divided by the artifact factor: 0.0417 / 1.5 is about 0.0278 s. A
    // faster artifact thus moves further in a roam but does not shorten it.
    EXPECT_NEAR(body.roam_elapsed, (0.075 - 2 * TICK) / 1.5, 1e-9);
}

TEST(ArtifactFlight, StartingOnTheTargetLoopsOutBeforeItCanStrike) {
    ArtifactBody body;
    body.center = {375, 667};
    body.hit_center = {380, 667};
    StrikeFlight flight(body, move_options(body, body.center, {380, 667}, false, 0), run_speed(1));
    fly_to_end(flight);
    EXPECT_EQ(body.end_reason, "hit");
    // The start is 5 points from the target, so an immediate strike would leave the distance near
    // zero. Going out past the rearm radius and back costs at least about twice that radius.
    EXPECT_GT(body.flight_distance, 2 * REARM_RADIUS) << "it went out before coming back";
}

TEST(ArtifactFlight, ANearTargetNotAheadIsOvershotTo650) {
    ArtifactBody body;
    body.center = {375, 900};
    body.velocity = {0, 420};  // heading away, down
    body.forward = {0, 1};
    Vec2d target{375, 700};
    body.hit_center = target;
    StrikeFlight flight(body, move_options(body, body.center, target, false, 0), run_speed(1));
    // The choice to extend is made at construction, from the heading and the distance of 200,
    // before a tick has passed.
    EXPECT_TRUE(flight.extending());
    double farthest = 0;
    double tick = -1.0;
    while (flight.resume(tick) == FlightSignal::NeedTick) {
        farthest = std::max(farthest, (body.center - target).length());
        tick = TICK;
    }
    EXPECT_GE(farthest, 650.0);
    EXPECT_EQ(body.end_reason, "hit");
}

TEST(ArtifactFlight, DefeatedTargetEndsTheFlightAndCancellationReportsNoStrike) {
    ArtifactBody body;
    body.center = {375, 1000};
    body.hit_center = {375, 300};
    StrikeFlight flight(body, move_options(body, body.center, {375, 300}, false, 0), run_speed(1));
    int ticks = 0;
    // The probe reads ticks by reference, so it reports the target as defeated from the tenth tick
    // on while its position stays the same.
    TargetSource source = [&] { return TargetProbe{true, ticks >= 10, {375, 300}}; };
    double tick = -1.0;
    while (flight.resume(tick, source) == FlightSignal::NeedTick) {
        tick = TICK;
        ++ticks;
    }
    EXPECT_EQ(body.end_reason, "target_lost");
    EXPECT_FALSE(body.last_hit);
    // The defeat is noticed before the new tick is spent on movement, so that whole tick is left
    // for the next motion.
    EXPECT_NEAR(body.motion_remainder, TICK, 1e-12);

    ArtifactBody other;
    other.center = {375, 1000};
    StrikeFlight cancelled(other, move_options(other, other.center, {375, 300}, false, 0),
                           run_speed(1));
    cancelled.resume(-1.0);
    cancelled.resume(TICK);
    // cancel() closes the flight by itself; the end reason is set without another resume.
    cancelled.cancel();
    EXPECT_EQ(other.end_reason, "cancelled");
    EXPECT_FALSE(other.last_hit);
}

TEST(ArtifactFlight, FlightsThatCannotStrikeEndByTheirLimits) {
    // A target moved away faster than the artifact flies: the time limit ends the flight.
    ArtifactBody body;
    body.center = {375, 667};
    StrikeFlight flight(body, move_options(body, body.center, {375, 0}, false, 0), run_speed(1));
    int ticks = 0;
    TargetSource runaway = [&] {
        // The target runs sideways at 900 points a second against a cruise speed of 420, so the
        // gap keeps growing and a strike cannot end the loop.
        return TargetProbe{true, false, {375.0 + 900.0 * ticks / 60.0, 0.0}};
    };
    double tick = -1.0;
    while (flight.resume(tick, runaway) == FlightSignal::NeedTick && ticks < 5000) {
        tick = TICK;
        ++ticks;
    }
    EXPECT_TRUE(body.end_reason == "timeout" || body.end_reason == "distance_limit")
        << body.end_reason;
    // One tick of slack is allowed, since the elapsed time advances in steps and can pass the
    // limit within the last one.
    EXPECT_LE(body.flight_elapsed, 12.0 + TICK);
    EXPECT_FALSE(body.last_hit);
}

TEST(ArtifactFlight, ReturnHomeLeavesAlongItsHeadingAtCruise) {
    ArtifactBody body;
    body.center = {375, 400};
    body.forward = {1, 0};
    // Building the options also writes to the body: the target becomes hit_center and the velocity
    // is set to cruise along forward. It must therefore run before the flight is constructed, and
    // the old velocity is lost.
    StrikeFlight::Options o = return_home_options(body, body.center, {375, 1000}, 0);
    EXPECT_EQ(body.hit_center, Vec2d(375, 1000));
    EXPECT_NEAR(body.velocity.x, 420, 1e-9);
    EXPECT_LE(o.min_coast_time, 0.08);
    EXPECT_LE(o.min_coast_distance, 18.0);
    StrikeFlight flight(body, o, run_speed(2));
    fly_to_end(flight);
    EXPECT_EQ(body.end_reason, "hit");
}

TEST(ArtifactFlight, RoamOfZeroDurationReturnsAtOnceAndFadeSlowsToAStop) {
    ArtifactBody body;
    body.center = {100, 100};
    RoamFlight roam(body, body.center, {0, 0}, 0.0, 1, 0, run_speed(1));
    EXPECT_EQ(roam.resume(-1.0), FlightSignal::Done);
    EXPECT_FALSE(body.roaming);
    // Even a roam that ends at once leaves the body moving, so the motion after it does not start
    // from rest.
    EXPECT_GT(body.velocity.length(), 0.0);

    body.velocity = {420, 0};
    FadeCoast fade(body, run_speed(1));
    double x0 = body.center.x;
    int ticks = 0;
    while (fade.tick(TICK)) ++ticks;
    // The call that returns false also moves the artifact but is not counted by the loop, hence
    // the + 1. 0.24 * 60 = 14.4 is rounded up to 15 ticks.
    EXPECT_EQ(ticks + 1, 15) << "0.24 s at 60 ticks a second";
    EXPECT_NEAR(fade.alpha(), 0.0, 1e-9);
    EXPECT_NEAR(body.velocity.length(), 0.0, 1e-9);
    // The distance is the integral of a smoothstep-eased stop: half of v0 * 0.24.
    EXPECT_NEAR(body.center.x - x0, 420 * 0.24 / 2, 0.5);
}

TEST(ArtifactFlight, RoamSweepsAndStaysInsideTheBounds) {
    ArtifactBody body;
    body.center = {375, 300};
    body.velocity = {0, -420};
    body.forward = {0, -1};
    RoamFlight roam(body, body.center, {375, 320}, 30.0, 1, 0, run_speed(1));
    double tick = -1.0;
    FlightRect outer = SAFETY_RECT;
    while (roam.resume(tick) == FlightSignal::NeedTick) {
        // The position is checked before each tick of a 30 s roam, about 1800 times, because a
        // brief excursion would not show in the end position.
        EXPECT_TRUE(outer.contains(body.center));
        tick = TICK;
    }
    EXPECT_NEAR(body.roam_elapsed, 30.0, 1e-6);
}

TEST(SafetyBounds, TakesOverOutsideAndReleasesWellInside) {
    SteeringState s;
    Vec2d d = safety_steer(s, {-650, 667}, {0, -1});
    EXPECT_TRUE(s.returning);
    EXPECT_NEAR(d.x, 1.0, 1e-12) << "straight for (375, 667)";
    EXPECT_EQ(s.guidance_distance, -1.0);
    safety_steer(s, {-500, 667}, {0, -1});
    EXPECT_TRUE(s.returning) << "the band keeps the mode it had";
    // Takeover and release use different borders: x = -650 starts the return, -500 keeps it and
    // -439 ends it. With a single border the artifact would flicker between the two modes along
    // the edge.
    safety_steer(s, {-439, 667}, {0, -1});
    EXPECT_FALSE(s.returning);
    SteeringState calm;
    // The same point, -500, as above but with a fresh state: the answer depends on the history in
    // SteeringState, so each flight needs its own.
    safety_steer(calm, {-500, 667}, {0, -1});
    EXPECT_FALSE(calm.returning);
    // A far target widens the area, so a flight toward it is not turned back.
    SteeringState t;
    // x = -1000 is further out than the -650 that triggered a return above; the target at -900 is
    // what keeps the heading unchanged here.
    Vec2d keep = safety_steer(t, {-1000, 0}, {-1, 0}, Vec2d{-900, 0});
    EXPECT_FALSE(t.returning);
    EXPECT_EQ(keep, Vec2d(-1, 0));
}

TEST(SafetyBounds, PanClampCoversTheViewOrCentresIt) {
    Vec2d pivot{375, 825};
    FlightRect canvas{0, 0, 750, 1334};
    EXPECT_EQ(clamp_pan_rect({-5000, 5000}, 1.0, pivot, canvas), Vec2d(-1200, 1200));
    EXPECT_EQ(clamp_pan_rect({5000, -5000}, 1.0, pivot, canvas), Vec2d(1200, -1200));
    // At scale 0.2 the content no longer fills the view, so the requested pan is ignored and 300
    // and -300 give the same result.
    Vec2d small = clamp_pan_rect({300, 0}, 0.2, pivot, canvas);
    Vec2d other = clamp_pan_rect({-300, 0}, 0.2, pivot, canvas);
    EXPECT_NEAR(small.x, other.x, 1e-9) << "narrower than the view: centred";
    EXPECT_NEAR(small.y, other.y, 1e-9);
    EXPECT_NEAR(hit_effect_duration(false, 3), 12.0 / 33 / 3, 1e-12);
    EXPECT_NEAR(hit_effect_duration(true, 1), 0.5, 1e-12);
    // The speed is raised to at least 0.1 before dividing, so speed 0 gives about 3.64 s rather
    // than an endless effect.
    EXPECT_NEAR(hit_effect_duration(false, 0), 12.0 / 33 / 0.1, 1e-9);
}

}  // namespace
}  // namespace veltmar::battle_view
