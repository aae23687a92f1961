// The 寻缘 button's effect on the main screen: built into its tab, turning at rest, and a play
// that blooms, flies the glow to the target with the focus ending exactly on 1, flashes and
// comes back to rest; a second play while one runs returns at once.

#include "xunyuan_popup/xunyuan_button_effect.h"
#include "engine/coroutine.h"
#include "game/xunyuan_popup/xunyuan_popup_fixture.h"

namespace veltmar::game_test {
namespace {

using xunyuan_popup::XunyuanButtonEffect;

class XunyuanButtonEffectTest : public XunyuanPopupFixture {
  protected:
    XunyuanButtonEffect* effect() {
        auto* service = host().features.service<xunyuan::XunyuanPopupService>();
        return service ? dynamic_cast<XunyuanButtonEffect*>(service->button_effect()) : nullptr;
    }
};

Task<void> play_and_count(xunyuan::XunyuanButtonEffectControl* e, Vector2 target,
                          std::vector<double>* focus, Control* parent, int* done) {
    std::function<void(double)> record = [focus](double p) { focus->push_back(p); };
    Task<void> play = e->play_to_target(target, record, parent);
    co_await std::move(play);
    ++*done;
}

TEST_F(XunyuanButtonEffectTest, BuiltIntoTheTabWithItsLayersAndImages) {
    XunyuanButtonEffect* e = effect();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->get_parent()->get_name(), "XunyuanButtonEffect");
    ASSERT_NE(e->clockwise(), nullptr);
    EXPECT_NE(e->clockwise()->texture, nullptr);
    EXPECT_EQ(e->clockwise()->get_z_index(), 71);
    EXPECT_EQ(e->glow()->get_z_index(), 73);
    EXPECT_FALSE(e->clockwise()->z_as_relative);
    EXPECT_EQ(e->flash_frame_count(), 9u);
    EXPECT_FALSE(e->glow()->is_visible());
    // At rest the rings turn slowly, opposite ways.
    float cw = e->clockwise()->get_rotation(), ccw = e->counter()->get_rotation();
    session->frames(60);
    EXPECT_NEAR(e->clockwise()->get_rotation() - cw, 0.2827f, 0.01f);
    EXPECT_NEAR(e->counter()->get_rotation() - ccw, -0.2827f, 0.01f);
    e->configure_rarity(9);
    EXPECT_EQ(e->rarity(), 6);
}

TEST_F(XunyuanButtonEffectTest, APlayFliesTheGlowAndEndsOnThePerson) {
    XunyuanButtonEffect* e = effect();
    ASSERT_NE(e, nullptr);
    e->configure_rarity(5);
    Control* root = game().root_layer();
    std::vector<double> focus;
    int done = 0;
    spawn(root, play_and_count(e, {375, 600}, &focus, root, &done));
    EXPECT_TRUE(e->is_playing());
    // A second play while one runs returns at once.
    std::vector<double> ignored;
    int second = 0;
    spawn(root, play_and_count(e, {100, 100}, &ignored, root, &second));
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(ignored.empty());
    bool flew = false, flashed = false;
    int frames = 0;
    for (; frames < 300 && done == 0; ++frames) {
        session->frames(1);
        if (root->get_node("XunyuanUpperGlowFlyer")) flew = true;
        if (root->get_node("XunyuanCharacterEffect")) {
            flashed = true;
            // The burst never starts before the spin's 1.08 s.
            EXPECT_GE(frames, 64);
        }
    }
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(flew);
    EXPECT_TRUE(flashed);
    // About 1.58 s in all.
    EXPECT_GT(frames, 88);
    EXPECT_LT(frames, 105);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back(), 1.0);
    for (size_t i = 1; i < focus.size(); ++i) EXPECT_GE(focus[i], focus[i - 1]);
    // Back at rest: the glow hidden at its place, nothing left in the floating layer.
    EXPECT_FALSE(e->is_playing());
    EXPECT_FALSE(e->glow()->is_visible());
    EXPECT_FLOAT_EQ(e->glow()->get_scale().x, 0.08f);
    session->frames(2);
    EXPECT_EQ(root->get_node("XunyuanUpperGlowFlyer"), nullptr);
    EXPECT_EQ(root->get_node("XunyuanCharacterEffect"), nullptr);
}

}  // namespace
}  // namespace veltmar::game_test
