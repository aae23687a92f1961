#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/texture.h"
#include "settlement_fixture.h"
#include "ui/reward_flight.h"

namespace veltmar::ui::testing {
namespace {

// The flight's layer goes under a screen of its own, so a test can take the screen away.
struct ScreenHost : TestSettlementHost {
    using TestSettlementHost::TestSettlementHost;
    Control* root_layer() override { return screen; }
    Control* screen = nullptr;
};

class RewardFlightTest : public SettlementFixture {
  protected:
    RewardFlightTest() : screen_launcher(screen_host) {
        auto s = std::make_unique<Control>("Screen");
        s->set_size({750, 1334});
        screen_host.screen = root->add_child(std::move(s));
        driver.frame();
    }

    std::vector<FlightIcon> icons() {
        TextureRef look = Texture::create(Image::create(8, 8, Color(1, 1, 1, 1)), "icon");
        return {{look, {100, 600, 80, 80}, "funds"}, {look, {200, 600, 80, 80}, "item"}};
    }
    RewardFlight& flight() { return screen_launcher.flight(); }

    ScreenHost screen_host{stack};
    SettlementLauncher screen_launcher;
};

TEST_F(RewardFlightTest, FreeingTheLayerMidFlightEndsItOnceAndTheNextFlightLands) {
    int done = 0;
    flight().play(icons(), [&] { ++done; });
    run(0.2);
    ASSERT_NE(flight().layer(), nullptr);
    ASSERT_TRUE(screen_host.reward_flight_active());

    flight().layer()->queue_free();  // a screen change sweeps the layer away
    driver.frame();
    EXPECT_FALSE(screen_host.reward_flight_active());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(flight().layer(), nullptr);
    EXPECT_TRUE(flight().tweens().empty());
    run(2.0);
    EXPECT_EQ(done, 1);

    // Nothing stale is left to hold the next flight up.
    int next = 0;
    flight().play(icons(), [&] { ++next; });
    EXPECT_TRUE(screen_host.reward_flight_active());
    run(2.0);
    EXPECT_FALSE(screen_host.reward_flight_active());
    EXPECT_EQ(next, 1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(screen_host.flight_history, (std::vector<bool>{true, false, true, false}));
}

TEST_F(RewardFlightTest, LayerLeavingTheTreeWithItsScreenEndsTheFlightAndGoes) {
    int done = 0;
    flight().play(icons(), [&] { ++done; });
    run(0.2);
    ASSERT_NE(flight().layer(), nullptr);
    WeakRef<CanvasLayer> layer = flight().layer()->weak_ref<CanvasLayer>();

    // The screen is taken out but kept, as a cached screen would be.
    std::unique_ptr<Node> kept = root->remove_child(screen_host.screen);
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(screen_host.reward_flight_active());
    EXPECT_EQ(done, 1);
    driver.frame();
    // Its full-screen input blocker must not come back with the screen.
    EXPECT_FALSE(layer.valid());
    EXPECT_EQ(kept->get_child_count(), 0);
    run(2.0);
    EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace veltmar::ui::testing
