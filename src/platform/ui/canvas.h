#pragma once
// Canvas: the root of a UI tree.
//  - ScreenSpace: drawn over everything, in screen pixels. The canvas fits itself to the
//    screen: its rectangle is the screen measured in reference units, centred on it, and
//    scaled by scaleFactor(), so a layout made for the portrait reference resolution fills
//    any screen. World x and y of anything below it are screen pixels, which is how code
//    puts a popup over a projected world point (transform().SetPosition({px.x, px.y, 0})).
//  - WorldSpace: a flat rectangle carried by its scene object through the map (labels over
//    zones, counters); its transform's scale turns canvas units into world units.
// Only canvases at the top of a UI tree order drawing and touches; one nested inside
// another canvas is part of that canvas.
#include "platform/engine.h"

namespace hive {
enum class CanvasRenderMode { ScreenSpace, WorldSpace };
}  // namespace hive
HIVE_ENUM(hive::CanvasRenderMode, ScreenSpace, WorldSpace)

namespace hive {

class Canvas : public Component {
    HIVE_COMPONENT(Canvas)
  public:
    void Reflect(FieldVisitor& v) override;
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    CanvasRenderMode renderMode() const { return _renderMode; }
    void SetRenderMode(CanvasRenderMode mode);
    Vec2 referenceResolution() const { return _referenceResolution; }
    void SetReferenceResolution(Vec2 resolution);
    // 0 keeps the reference width across the screen, 1 the reference height; between, a
    // blend on a log scale.
    float matchWidthOrHeight() const { return _matchWidthOrHeight; }
    void SetMatchWidthOrHeight(float match);
    // Higher draws over lower (and takes touches first) among canvases of the same kind.
    int32_t sortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int32_t order) { _sortingOrder = order; }

    // Screen pixels per canvas unit of a screen-space canvas; 1 on a world-space one.
    float scaleFactor() const;
    bool isRootCanvas() const;

  private:
    void FitScreen();

    CanvasRenderMode _renderMode = CanvasRenderMode::ScreenSpace;
    Vec2 _referenceResolution{1080.0f, 1920.0f};
    float _matchWidthOrHeight = 0.0f;
    int32_t _sortingOrder = 0;
    Subscription _resized;
};

}  // namespace hive
