/*
 * Simulates particles in one flat list: Burst adds them, Advance ages, moves and removes them, and
 * AppendTo writes the survivors out as sprites. The random draws are made in a fixed order, so
 * adding or moving one changes every later particle of a seeded run.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

namespace hive {

// Xorshift never leaves a state of 0, so a zero seed is replaced by 1.
ParticleSystem::ParticleSystem(uint32_t seed, size_t capacity)
    : _capacity(capacity), _state(seed ? seed : 1) {
    _particles.reserve(capacity);
}

float ParticleSystem::NextUnit() {
    // xorshift32: the same sequence on every compiler and library.
    _state ^= _state << 13;
    _state ^= _state >> 17;
    _state ^= _state << 5;
    // The top 24 bits fit a float exactly, and dividing by 2^24 keeps the result below 1.
    return static_cast<float>(_state >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Burst(const ParticleBurstSettings& s) {
    // Written as !(x > 0) so that NaN is refused as well.
    if (s.count <= 0 || !(s.lifetime > 0.0f) || !std::isfinite(s.lifetime)) return;
    for (int i = 0; i < s.count && _particles.size() < _capacity; ++i) {
        // Out and up: a direction on the upper half of the sphere, tilted up a little more.
        float angle = NextUnit() * 6.2831853f;
        float up = 0.25f + 0.75f * NextUnit();
        // Completes up to a direction of length 1, so speed alone sets how fast a particle starts.
        float flat = std::sqrt(std::max(0.0f, 1.0f - up * up));
        glm::vec3 dir(std::cos(angle) * flat, up, std::sin(angle) * flat);
        float speed = s.speed * (0.65f + 0.7f * NextUnit());
        // Between 0.75 and 1.25 times the lifetime: 0.6 seconds gives 0.45 to 0.75.
        float life = s.lifetime * (0.75f + 0.5f * NextUnit());
        _particles.push_back(Particle{s.position, dir * speed, s.color, s.size, 0.0f, life, s.gravity});
    }
}

void ParticleSystem::Advance(float dt) {
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    for (Particle& p : _particles) {
        p.age += dt;
        p.velocity.y += p.gravity * dt;
        p.position += p.velocity * dt;
    }
    _particles.erase(std::remove_if(_particles.begin(), _particles.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     _particles.end());
}

void ParticleSystem::AppendTo(std::vector<ParticleSprite>& out) const {
    for (const Particle& p : _particles) {
        float t = p.age / p.lifetime;  // 0 at birth, 1 at death
        glm::vec4 c = p.color;
        // Fades slowly at first: at half its life a particle keeps 0.75 of its alpha and 0.7 of
        // its size.
        c.w *= 1.0f - t * t;
        out.push_back(ParticleSprite{p.position, p.size * (1.0f - 0.6f * t), c});
    }
}

}  // namespace hive
