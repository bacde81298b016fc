#include "level/tutorial_hand.h"

#include <algorithm>
#include <cmath>

#include "platform/camera/camera.h"

namespace hive {

HIVE_REGISTER_COMPONENT(TutorialHand);

float TutorialHand::Progress(float elapsed) const {
    const float loop = std::max(_seconds + _pause, 0.01f);
    const float t = std::fmod(std::max(elapsed, 0.0f), loop);
    const float x = std::clamp(t / std::max(_seconds, 0.01f), 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);  // eases in and out, as a finger does
}

void TutorialHand::Update() {
    _elapsed += Engine::Current().time().unscaledDeltaTime();
    Transform& hand = transform();
    if (_restScale == Vec3(0.0f)) _restScale = hand.localScale();
    const Camera* camera = Camera::main();
    const GameObject* from = _from.get();
    if (!camera || !from) return;
    const Vec3 a = camera->WorldToScreenPoint(from->transform().position());
    const float p = Progress(_elapsed);
    if (const GameObject* to = _to.get()) {
        const Vec3 b = camera->WorldToScreenPoint(to->transform().position());
        hand.SetPosition(Vec3(a.x + (b.x - a.x) * p, a.y + (b.y - a.y) * p, 0.0f));
        // Pressed (a touch smaller) while it slides, lifted while it waits.
        hand.SetLocalScale(_restScale * (p > 0.0f && p < 1.0f ? 0.9f : 1.0f));
    } else {
        hand.SetPosition(Vec3(a.x, a.y, 0.0f));
        // A tap: down and up once per loop.
        hand.SetLocalScale(_restScale * (1.0f - 0.18f * std::sin(p * 3.14159265f)));
    }
}

}  // namespace hive
