#pragma once
// Small CPU particle bursts (a puff of pollen when a flower is picked, sparks when a
// hive levels up). A burst is started on demand and advanced by the frame's delta; the
// particles fly out, fall, shrink and fade. Runs are repeatable: the system has its own
// seeded generator. Storage is pre-sized, so bursts during play do not allocate.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/render_frame.h"

namespace hive {

struct ParticleBurstSettings {
    glm::vec3 position{0.0f};
    int count = 12;
    glm::vec4 color{1.0f};
    float speed = 2.0f;     // initial speed, units per second (each particle varies by +-35%)
    float lifetime = 0.6f;  // seconds
    float size = 0.15f;     // starting diameter
    float gravity = -4.0f;  // vertical acceleration
};

class ParticleSystem {
  public:
    explicit ParticleSystem(uint32_t seed = 1, size_t capacity = 2048);

    // Particles beyond the capacity are not started; a count or lifetime <= 0 starts none.
    void Burst(const ParticleBurstSettings& settings);
    void Advance(float dt);
    void AppendTo(std::vector<ParticleSprite>& out) const;
    size_t aliveCount() const { return _particles.size(); }
    void Clear() { _particles.clear(); }

  private:
    struct Particle {
        glm::vec3 position, velocity;
        glm::vec4 color;
        float size, age, lifetime, gravity;
    };
    float NextUnit();  // uniform in [0, 1)

    std::vector<Particle> _particles;
    size_t _capacity;
    uint32_t _state;
};

}  // namespace hive
