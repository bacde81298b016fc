/*
 * Enters the component with the render service while it is enabled and takes it out afterwards;
 * the darkening and blur are only stored as settings here.
 */
#include "platform/render/post_process.h"

#include "platform/render/render_service.h"

namespace hive {

HIVE_REGISTER_COMPONENT(PostProcess);

void PostProcess::Reflect(FieldVisitor& v) {
    v("_darken", _darken);
    v("_blurRadius", _blurRadius);
}

void PostProcess::OnEnable() {
    Engine::Current().Service<RenderService>().Add(this);
}

void PostProcess::OnDisable() {
    if (Engine* e = Engine::TryCurrent())
        if (auto* service = e->TryService<RenderService>()) service->Remove(this);
}

}  // namespace hive
