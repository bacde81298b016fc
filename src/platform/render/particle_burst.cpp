/*
 * Holds the settings of a burst and asks the render service to set it off. Play only queues the
 * component; Settings reads position and colour at the time it is called, so changes made after
 * Play still count if they come before that.
 */
#include "platform/render/particle_burst.h"

#include "platform/render/render_service.h"

namespace hive {

HIVE_REGISTER_COMPONENT(ParticleBurst);

void ParticleBurst::Reflect(FieldVisitor& v) {
    v("_count", _count);
    v("_material", _material);
    v("_color", _color);
    v("_speed", _speed);
    v("_lifetime", _lifetime);
    v("_size", _size);
    v("_gravity", _gravity);
    v("_playOnEnable", _playOnEnable);
}

void ParticleBurst::OnEnable() {
    if (_playOnEnable) Play();
}

void ParticleBurst::OnDisable() {
    // Cancels a queued burst, so the service does not keep a pointer to a disabled component. The
    // engine or service may already be gone at shutdown.
    if (Engine* e = Engine::TryCurrent())
        if (auto* service = e->TryService<RenderService>()) service->CancelBurst(this);
}

void ParticleBurst::Play() {
    if (!isActiveAndEnabled()) return;
    Engine::Current().Service<RenderService>().QueueBurst(this);
}

void ParticleBurst::SetMaterial(MaterialAsset* material) {
    _material.asset = material;
    _material.name = material ? material->name() : std::string();
}

ParticleBurstSettings ParticleBurst::Settings() const {
    ParticleBurstSettings s;
    s.position = transform().position();
    s.count = _count;
    // The asset replaces the inline colour entirely, alpha included.
    const Color c = _material ? _material->color() : _color;
    s.color = glm::vec4(c.r, c.g, c.b, c.a);
    s.speed = _speed;
    s.lifetime = _lifetime;
    s.size = _size;
    s.gravity = _gravity;
    return s;
}

}  // namespace hive
