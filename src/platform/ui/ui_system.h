#pragma once
// UiSystem: the live canvases, the order in which their graphics are drawn and touched,
// and what taps do to buttons.
//
// Order, back to front: world-space canvases (drawn with the map), then screen-space
// canvases over everything; among canvases of one kind by sorting order, then the order
// they went live; inside a canvas in hierarchy order (children over their parent, later
// siblings over earlier ones). Touches go the other way: the frontmost graphic that takes
// touches under the finger is hit.
//
// Each frame, right after Input applied the touches: a finger that goes down on a graphic
// is marked as started over the UI (the touch toolkit reads the mark), and a finger that
// lifts over the same button it went down on clicks that button.
#include <vector>

#include "platform/engine.h"

namespace hive {

class Button;
class Canvas;
class Graphic;

class UiSystem : public EngineService {
  public:
    explicit UiSystem(Engine& engine);

    // Every live graphic of the live root canvases, back to front. The buffer form keeps
    // its storage from frame to frame.
    std::vector<Graphic*> GraphicsInDrawOrder() const;
    void GraphicsInDrawOrder(std::vector<Graphic*>& out) const;

    // The frontmost graphic that a touch at px lands on, or null.
    Graphic* Raycast(Vec2 px) const;
    // Every graphic a touch at px lands on, front to back.
    std::vector<Graphic*> RaycastAll(Vec2 px) const;
    bool IsPointerOverUI(Vec2 px) const { return Raycast(px) != nullptr; }
    // Whether the finger's current touch went down on the UI (false for unknown fingers).
    bool StartedOverUI(int fingerId) const;

    // Live root canvases in drawing order (back to front).
    std::vector<Canvas*> RootCanvases() const;
    void RegisterCanvas(Canvas* canvas);
    void UnregisterCanvas(Canvas* canvas);

  private:
    struct Press {
        int fingerId;
        bool overUI;
        ObjectId button;  // the button it went down on, if any
    };
    void OnTouchesUpdated();
    void SortRootCanvases(std::vector<Canvas*>& out) const;

    Engine& _engine;
    std::vector<Canvas*> _canvases;  // live, in the order they went live
    std::vector<Press> _presses;
    mutable std::vector<Canvas*> _rootScratch;  // the drawing walk's, kept from frame to frame
    Subscription _touches;
};

}  // namespace hive
