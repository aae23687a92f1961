// The lives the celebration effect's copies give their particles: the encounter popup's halo
// and the route map's ship ring. Their randomness spreads when particles are born; every
// particle lives its emitter's whole lifetime, and none dies under the frame it was born in.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/particles.h"
#include "engine/render/asset_path.h"
#include "platform/folders.h"
#include "xuhai/xuhai_map_screen.h"
#include "xunyuan_popup/xunyuan_popup_border_particles.h"

namespace veltmar {
namespace {

constexpr double FRAME = 1.0 / 60.0;

struct Lives {
    double shortest = std::numeric_limits<double>::max();
    double longest = 0;
    int ended = 0;
    int births = 0;
};

// Watches one emitter frame by frame: a particle ends when its slot goes dark or takes a new
// particle, and it lived from its birth to somewhere within the frame after the age it last
// showed.
class LifeWatch {
  public:
    explicit LifeWatch(const CpuParticles* e) : emitter_(e) {}
    void look() {
        const std::vector<Particle>& now = emitter_->system.particles();
        last_.resize(now.size());
        for (size_t i = 0; i < now.size(); ++i) {
            const Particle& before = last_[i];
            const bool reborn = now[i].active && before.active && now[i].age < before.age;
            if (before.active && (!now[i].active || reborn)) {
                ++lives.ended;
                lives.shortest = std::min(lives.shortest, before.age + FRAME);
                lives.longest = std::max(lives.longest, before.age);
            }
            if (now[i].active && (!before.active || reborn)) ++lives.births;
            last_[i] = now[i];
        }
    }
    Lives lives;

  private:
    const CpuParticles* emitter_;
    std::vector<Particle> last_;
};

class CelebrationParticleLives : public ::testing::Test {
  protected:
    void SetUp() override { set_asset_root(platform::packaged_dir()); }
};

TEST_F(CelebrationParticleLives, TheHaloMotesLiveTheirLayersLifetime) {
    for (int rarity : {2, 6}) {
        SCOPED_TRACE(rarity);
        xunyuan_popup::XunyuanPopupBorderParticles halo;
        halo.configure(rarity, Rect2(40, 200, 600, 700), Color(0.9f, 0.4f, 0.2f, 1));
        ASSERT_EQ(halo.emitters().size(), 6u);
        std::vector<LifeWatch> watches;
        for (const CpuParticles* e : halo.emitters()) watches.emplace_back(e);
        for (int f = 0; f < 12 * 60; ++f) {
            for (CpuParticles* e : halo.emitters()) e->advance(FRAME);
            for (LifeWatch& w : watches) w.look();
        }
        for (size_t i = 0; i < watches.size(); ++i) {
            const CpuParticles* e = halo.emitters()[i];
            const double lifetime = e->system.params().lifetime;
            const Lives& l = watches[i].lives;
            SCOPED_TRACE(e->get_name());
            EXPECT_GE(lifetime, 3.148 - 1e-6);
            EXPECT_LE(lifetime, 3.444 + 1e-6);
            EXPECT_GE(l.ended, 2 * e->system.params().amount);
            EXPECT_GE(l.shortest, lifetime - 1e-9) << "a mote cut short";
            EXPECT_LE(l.longest, lifetime + 1e-9);
        }
    }
}

TEST_F(CelebrationParticleLives, TheShipRingSparksLiveTheirBatchsLifetime) {
    xuhai::XuhaiShipMarkerRingParticles ring;
    ring.configure();
    ASSERT_EQ(ring.batch_count(), 4);
    Node* tpl = ring.get_node("SettlementShipRingTemplate");
    ASSERT_NE(tpl, nullptr);
    std::vector<CpuParticles*> batches = {tpl->get_node_as<CpuParticles>("SolidUp")};
    for (int b = 2; b <= 4; ++b)
        batches.push_back(tpl->get_node_as<CpuParticles>("RingBatch" + std::to_string(b)));
    std::vector<LifeWatch> watches;
    for (CpuParticles* e : batches) {
        ASSERT_NE(e, nullptr);
        watches.emplace_back(e);
    }
    // Five cycles of 0.94 s: every batch bursts again while its last sparks are in flight.
    for (int f = 0; f < 5 * 57; ++f) {
        ring.advance(FRAME);
        for (CpuParticles* e : batches) e->advance(FRAME);
        for (LifeWatch& w : watches) w.look();
    }
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE(b);
        const double lifetime = 0.68 + 0.025 * b;
        const Lives& l = watches[static_cast<size_t>(b)].lives;
        EXPECT_NEAR(batches[static_cast<size_t>(b)]->system.params().lifetime, lifetime, 1e-9);
        EXPECT_GE(l.births, 4 * 6);
        EXPECT_GE(l.ended, 3 * 6);
        EXPECT_GE(l.shortest, lifetime - 1e-9) << "a spark cut short";
        EXPECT_LE(l.longest, lifetime + 1e-9);
    }
}

}  // namespace
}  // namespace veltmar
