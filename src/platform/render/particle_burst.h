#pragma once
// ParticleBurst: a puff of particles that goes off when its object is activated (a pooled
// effect taken from its pool) or when Play() is called. It goes off at the frame's render
// phase from wherever the object is by then, so a pool can activate the effect and then
// move it to the flower; an effect activated and turned off again within one frame (a pool
// filling itself) never shows. The particles live in the world, not on the object: they
// fly on after it is turned off.
#include "platform/engine.h"
#include "platform/render/material_asset.h"
#include "platform/render/particle_system.h"

namespace hive {

class ParticleBurst : public Component {
    HIVE_COMPONENT(ParticleBurst)
  public:
    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // Goes off at the next render phase (once, however often it is asked in one frame).
    void Play();

    int32_t count() const { return _count; }
    void SetCount(int32_t count) { _count = count; }
    // A material asset, when set, gives the colour (the picked flower's petal material).
    MaterialAsset* material() const { return _material.get(); }
    void SetMaterial(MaterialAsset* material);
    Color color() const { return _color; }
    void SetColor(Color color) { _color = color; }
    float speed() const { return _speed; }
    void SetSpeed(float speed) { _speed = speed; }
    float lifetime() const { return _lifetime; }
    void SetLifetime(float seconds) { _lifetime = seconds; }

    // The burst as it would go off now, from the object's world position.
    ParticleBurstSettings Settings() const;

    bool pending = false;  // queued with the render service

  private:
    int32_t _count = 12;
    AssetRef<MaterialAsset> _material;
    Color _color;
    float _speed = 2.0f;
    float _lifetime = 0.6f;
    float _size = 0.15f;
    float _gravity = -4.0f;
    bool _playOnEnable = true;
};

}  // namespace hive
