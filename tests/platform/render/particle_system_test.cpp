/*
 * Checks the seeded particle simulation without drawing anything: a burst starts particles,
 * Advance ages and moves them by a time step, and AppendTo adds the living ones as sprites to a
 * vector that the tests then compare.
 */
#include "platform/render/particle_system.h"

#include <gtest/gtest.h>

namespace hive {
namespace {

TEST(ParticleSystem, BurstsFlyOutFadeAndDieWithinTheirLifetime) {
    ParticleSystem particles(7);
    ParticleBurstSettings burst;
    burst.position = {1, 2, 3};
    burst.count = 20;
    burst.lifetime = 1.0f;
    particles.Burst(burst);
    EXPECT_EQ(particles.aliveCount(), 20u);

    std::vector<ParticleSprite> start, later;
    particles.AppendTo(start);
    // Forty steps make 0.67 s of a 1 s lifetime; the loop below runs over the sprites still alive
    // and does not demand that all 20 are.
    for (int i = 0; i < 40; ++i) particles.Advance(1.0f / 60.0f);  // two thirds of a second
    particles.AppendTo(later);
    ASSERT_EQ(start.size(), 20u);
    for (const ParticleSprite& s : start) EXPECT_EQ(s.position, burst.position);
    for (size_t i = 0; i < later.size(); ++i) {
        EXPECT_LT(later[i].color.w, start[0].color.w);
        EXPECT_LT(later[i].size, start[0].size);
        EXPECT_GT(glm::length(later[i].position - burst.position), 0.1f);
    }
    // With the 40 steps above this comes to 100 / 60 = 1.67 s, past the longest lifetime of 1.25
    // s.
    for (int i = 0; i < 60; ++i) particles.Advance(1.0f / 60.0f);  // lifetimes vary by at most +25%
    EXPECT_EQ(particles.aliveCount(), 0u);
}

TEST(ParticleSystem, SameSeedSameBurstAndCapacityBoundsTheCount) {
    auto run = [](uint32_t seed) {
        ParticleSystem p(seed, 30);
        ParticleBurstSettings b;
        b.count = 25;
        p.Burst(b);
        p.Burst(b);  // only 5 more fit
        p.Advance(0.1f);
        std::vector<ParticleSprite> out;
        p.AppendTo(out);
        return out;
    };
    std::vector<ParticleSprite> a = run(3), b = run(3), c = run(4);
    ASSERT_EQ(a.size(), 30u);
    ASSERT_EQ(b.size(), 30u);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
    EXPECT_NE(a[0].position, c[0].position);
}

TEST(ParticleSystem, NonsenseSettingsStartNothing) {
    ParticleSystem p;
    for (ParticleBurstSettings b :
         {ParticleBurstSettings{{}, -3}, ParticleBurstSettings{{}, 5, {1, 1, 1, 1}, 1, 0.0f},
          ParticleBurstSettings{{}, 5, {1, 1, 1, 1}, 1, std::numeric_limits<float>::infinity()}})
        p.Burst(b);
    EXPECT_EQ(p.aliveCount(), 0u);
    // Nothing is asserted after this: a step that is not a number need only be survived.
    p.Advance(std::numeric_limits<float>::quiet_NaN());
}

}  // namespace
}  // namespace hive
