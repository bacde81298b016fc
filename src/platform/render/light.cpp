/*
 * Exposes a light's colours and intensity to field visitors and registers the component with
 * RenderService between OnEnable and OnDisable.
 */
#include "platform/render/light.h"

#include "platform/render/render_service.h"

namespace hive {

HIVE_REGISTER_COMPONENT(Light);

void Light::Reflect(FieldVisitor& v) {
    v("_color", _color);
    v("_intensity", _intensity);
    v("_ambientColor", _ambientColor);
    v("_backgroundColor", _backgroundColor);
}

void Light::OnEnable() {
    Engine::Current().Service<RenderService>().Add(this);
}

// Does nothing when there is no engine or render service, whereas OnEnable takes both for granted.
void Light::OnDisable() {
    if (Engine* e = Engine::TryCurrent())
        if (auto* service = e->TryService<RenderService>()) service->Remove(this);
}

}  // namespace hive
