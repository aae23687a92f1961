/*
 * Checks the timing and the clean-up of three settlement effects: the staged reveal of controls,
 * the rolling number and the particle burst. The nodes hang under the fixture's root, so stepping
 * the driver moves them on, while some tests also step an effect by hand to land on an exact
 * moment. A common thread is that an effect changes borrowed controls or emitters for a time and
 * must put the original values back.
 */
#include <gtest/gtest.h>

#include "settlement_fixture.h"
#include "ui/congratulations_particle_effect.h"
#include "ui/settlement_reveal_sequence.h"

namespace veltmar::ui::testing {
namespace {

class RevealTest : public SettlementFixture {
  protected:
    // The root owns the sequence and the four controls; the fixture keeps plain pointers to them.
    // The counter catches both a missing and a repeated finish signal.
    RevealTest() {
        seq = root->add_child(std::make_unique<SettlementRevealSequence>());
        seq->sequence_finished.connect([this] { ++finished; });
        for (int i = 0; i < 4; ++i) {
            auto c = std::make_unique<Control>("E" + std::to_string(i));
            c->set_size({100, 50});
            elements.push_back(root->add_child(std::move(c)));
        }
    }
    SettlementRevealSequence* seq = nullptr;
    std::vector<Control*> elements;
    int finished = 0;
};

// With nothing visible to reveal, the finish signal comes from inside play itself, so no frame is
// run before the check.
TEST_F(RevealTest, OnlyHiddenElementsFinishAtOnce) {
    for (Control* c : elements) c->hide();
    seq->play(elements);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(seq->is_running());
}

TEST_F(RevealTest, FinishesAfterItsTotalAndRestoresScales) {
    seq->play(elements);
    // The last element is still hidden right after play, while the first already stands at its
    // starting scale of 3.
    EXPECT_FALSE(elements[3]->is_visible());
    EXPECT_FLOAT_EQ(elements[0]->get_scale().x, 3.0f);
    double total = seq->total_duration(4);  // 0.84 s; the fade of the last ends at 0.57 s
    // Stops 0.05 s short of the total and then passes it by 0.05 s, which pins the signal to the
    // end of the run and not to the last fade.
    run(total - 0.05);
    EXPECT_EQ(finished, 0);
    run(0.1);
    EXPECT_EQ(finished, 1);
    for (Control* c : elements) {
        EXPECT_TRUE(c->is_visible());
        EXPECT_EQ(c->get_scale(), (Vector2{1, 1}));
        EXPECT_FLOAT_EQ(c->modulate.a, 1.0f);
        EXPECT_EQ(c->pivot_offset, (Vector2{0, 0}));
    }
}

TEST_F(RevealTest, SpeedUpWorksWhileTheTreeIsPaused) {
    driver.tree().set_paused(true);
    seq->play(elements, 2.0);  // 1.68 s at scale 2
    seq->speed_up(4.0);
    seq->speed_up(2.0);  // never slows down
    EXPECT_DOUBLE_EQ(seq->speed_multiplier(), 4.0);
    // At four times the speed 1.68 s shrinks to 0.42 s; had the later call for 2 won, the run
    // would need 0.84 s and not be finished here.
    run(1.68 / 4 + 0.05);
    EXPECT_EQ(finished, 1);
    driver.tree().set_paused(false);
}

TEST_F(RevealTest, ReplayMidRevealRestoresAndTheFirstRunNeverEmits) {
    // A scale other than 1 shows that the restore uses the value the element had before play and
    // not a fixed one.
    elements[1]->set_scale({2, 2});
    seq->play(elements);
    run(0.1);
    seq->play({elements[0]});
    EXPECT_EQ(elements[1]->get_scale(), (Vector2{2, 2}));
    EXPECT_TRUE(elements[1]->is_visible());
    run(1.5);
    EXPECT_EQ(finished, 1);
}

class NumberRollTest : public SettlementFixture {};

TEST_F(NumberRollTest, CountsStepsAndRestoresTheLabel) {
    auto* label = root->add_child(std::make_unique<Label>("7"));
    label->set_rect({10, 20, 120, 40});
    auto* roll = root->add_child(SettlementNumberRoll::create());
    int done = 0;
    roll->roll_finished.connect([&] { ++done; });
    roll->configure(label, 0, 1000, 0.7);
    EXPECT_FALSE(label->is_visible());
    EXPECT_EQ(roll->get_rect(), label->get_rect());
    EXPECT_EQ(roll->plan().step_count, 7);
    roll->start();
    // Seven steps over 0.7 s take 0.1 s each, so two are done and the third is half way: 1000 x 2
    // / 7 rounds to 286 and 1000 x 3 / 7 to 429. Half of the 40 high row puts the outgoing label
    // at -20.
    roll->advance(0.25);  // 2.5 steps in
    EXPECT_EQ(roll->outgoing_label()->get_text(), "286");
    EXPECT_EQ(roll->incoming_label()->get_text(), "429");
    EXPECT_FLOAT_EQ(roll->outgoing_label()->get_position().y, -20.0f);
    driver.tree().set_paused(true);
    run(0.6);  // runs while paused
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(label->is_visible());
    EXPECT_EQ(label->get_text(), "1000");
    driver.tree().set_paused(false);
    driver.frame();
    EXPECT_EQ(root->get_node("AmountRoll"), nullptr);
}

TEST_F(NumberRollTest, EqualValuesFinishAtOnce) {
    auto* label = root->add_child(std::make_unique<Label>("x"));
    auto* roll = root->add_child(SettlementNumberRoll::create());
    roll->configure(label, 5, 5, 0.5);
    roll->start();
    EXPECT_EQ(label->get_text(), "5");
    EXPECT_FALSE(roll->is_running());
}

class ParticleEffectTest : public SettlementFixture {};

TEST_F(ParticleEffectTest, FailureLookHalvesCountsAndBackRestoresThem) {
    auto* fx = root->add_child(CongratulationsParticleEffect::create());
    driver.frame();
    std::map<std::string, int> base;
    for (std::string_view name : CONGRATULATIONS_EMITTERS) {
        CpuParticles* e = fx->emitter(name);
        ASSERT_NE(e, nullptr) << name;
        base[std::string(name)] = e->system.params().amount;
    }
    fx->configure_variant(true);
    for (auto& [name, amount] : base)
        EXPECT_EQ(fx->emitter(name)->system.params().amount, std::max(1, amount / 2)) << name;
    fx->configure_variant(false);
    // The second call shows that the counts come from a stored base; doubling the current amount
    // would overshoot here.
    fx->configure_variant(false);
    for (auto& [name, amount] : base) EXPECT_EQ(fx->emitter(name)->system.params().amount, amount);
    // A layout count of 1 keeps one particle in the failure look.
    CpuParticles* soft = fx->emitter("SoftGlow");
    // Overwriting the stored base steers the next variant change: 1 / 2 is 0 in whole numbers, and
    // the floor lifts it to 1.
    soft->set_meta(SETTLEMENT_BASE_AMOUNT_META, 1);
    fx->configure_variant(true);
    EXPECT_EQ(soft->system.params().amount, 1);
    EXPECT_EQ(soft->system.params().scale_curve.point_count(), 33u);
}

TEST_F(ParticleEffectTest, BreathesOnlyWhileVisible) {
    auto* fx = root->add_child(CongratulationsParticleEffect::create());
    driver.frame();
    fx->advance_breath(0.9);  // a quarter period: the breath's peak
    // The frame run before has already added one step of 1/60 s to the breath.
    EXPECT_NEAR(fx->breath_time(), 0.9 + 1.0 / 60, 1e-6);
    EXPECT_GT(fx->get_scale().x, 1.0f);
    fx->hide();
    double before = fx->breath_time();
    fx->advance_breath(0.5);
    EXPECT_DOUBLE_EQ(fx->breath_time(), before);
    fx->restart();
    EXPECT_DOUBLE_EQ(fx->breath_time(), 0.0);
    auto loose = CongratulationsParticleEffect::create();
    loose->configure_variant(true);  // before ready: nothing to restart
    EXPECT_TRUE(loose->failure_variant());
}

}  // namespace
}  // namespace veltmar::ui::testing
