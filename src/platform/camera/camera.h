#pragma once
// Camera: the orthographic camera the island is seen through. It looks along its
// transform's forward (+z) with the transform's up at the top of the screen and its right
// at the right, so Euler angles (90, 0, 0) look straight down on the map with screen right
// = +x and screen up = +z. orthographicSize is half the visible height in world units;
// the width follows the screen's aspect. Screen points are pixels with the origin at the
// bottom left (Screen gives the size).
#include "platform/engine.h"
#include "platform/physics/ray.h"

namespace hive {

class Camera : public Component {
    HIVE_COMPONENT(Camera)
  public:
    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    float orthographicSize() const { return _orthographicSize; }
    void SetOrthographicSize(float size) { _orthographicSize = size; }
    float nearClipPlane() const { return _nearClipPlane; }
    float farClipPlane() const { return _farClipPlane; }
    void SetClipPlanes(float nearPlane, float farPlane) {
        _nearClipPlane = nearPlane;
        _farClipPlane = farPlane;
    }
    // Designers mark the camera the game looks through; without a mark the first live one serves.
    bool isMain() const { return _isMain; }
    void SetMain(bool main) { _isMain = main; }

    // Width over height of the screen.
    float aspect() const;
    // x and y in screen pixels, z the distance in front of the camera in world units.
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // The inverse: the world point at screen (x, y) and z world units in front of the camera.
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    // The ray through a screen point: from the near plane, along the camera's forward.
    Ray ScreenPointToRay(Vec2 px) const;

    // The first live camera marked main, else the first live camera; null when there is none.
    static Camera* main();

  private:
    float _orthographicSize = 5.0f;
    float _nearClipPlane = 0.3f;
    float _farClipPlane = 1000.0f;
    bool _isMain = false;
};

}  // namespace hive
