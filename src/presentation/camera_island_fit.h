#pragma once
// CameraIslandFit: on the camera rig, after every frame's moves, keeps the island filling the
// part of the screen that the HUD's top row leaves free. Zooming out stops where the island
// would leave more than `_sea` world units of water on a side (or at the start view's own
// size, if that had to be wider to show the first zones whole); panning and zooming stop where
// an edge of the view would pass the island's edge by more than that. Along an axis where the
// view is wider than the island, the island sits in the middle. The island is its ground
// collider, an axis-aligned box on the map.
#include "platform/camera/camera.h"
#include "platform/engine.h"
#include "platform/physics/collider.h"
#include "platform/ui/canvas.h"

namespace hive {

class CameraIslandFit : public Component {
    HIVE_COMPONENT(CameraIslandFit)
  public:
    // After the start view has framed the island and the bounds have taken their start point.
    static constexpr int kExecutionOrder = 100;

    void Reflect(FieldVisitor& v) override {
        v("_camera", _camera);
        v("_island", _island);
        v("_hud", _hud);
        v("_hudTop", _hudTop);
        v("_sea", _sea);
    }
    void Start() override;
    void LateUpdate() override { Fit(); }

    // Caps the zoom and moves the rig for the screen and the view as they are now.
    void Fit();

  private:
    struct Box {
        float xMin, xMax, zMin, zMax;
    };
    // Where the free part of the screen meets the ground; false when the view misses it.
    bool Footprint(const Camera& camera, Box& out) const;

    Ref<Camera> _camera;
    Ref<BoxCollider> _island;
    Ref<Canvas> _hud;
    float _hudTop = 270.0f;  // reference pixels the HUD's top row covers
    float _sea = 1.5f;       // world units of water allowed beside the island
    float _startSize = 0.0f;
};

}  // namespace hive
