#pragma once
// UIPauseLayer: a paused game says so. While the game stands paused (GamePause) its layer, a dim
// veil over everything with the words and how to go on, is shown; it goes when play goes on.
// Ending the pause is the window's: the first tap or Esc goes on, and that tap reaches nothing
// else.
#include "platform/engine.h"

namespace hive {

class UIPauseLayer : public Component {
    HIVE_COMPONENT(UIPauseLayer)
  public:
    void Reflect(FieldVisitor& v) override { v("_layer", _layer); }
    void OnCreate() override { Show(false); }
    void Update() override;

  private:
    void Show(bool shown);

    Ref<GameObject> _layer;
    int _shown = -1;
};

}  // namespace hive
