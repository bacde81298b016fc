#include "ui/ui_pause_layer.h"

#include "platform/game_pause.h"

namespace hive {

HIVE_REGISTER_COMPONENT(UIPauseLayer);

void UIPauseLayer::Update() {
    Show(Engine::Current().Service<GamePause>().paused());
}

void UIPauseLayer::Show(bool shown) {
    if (_shown == static_cast<int>(shown)) return;
    _shown = shown;
    if (GameObject* layer = _layer.get()) layer->SetActive(shown);
}

}  // namespace hive
