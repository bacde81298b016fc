#include "platform/render/mesh_combiner.h"

#include <cstring>

#include "platform/render/mesh_renderer.h"

namespace hive {

HIVE_REGISTER_COMPONENT(MeshCombiner);

namespace {
template <class T>
void AppendBytes(std::string& key, const T& value) {
    const size_t at = key.size();
    key.resize(at + sizeof(T));
    std::memcpy(&key[at], &value, sizeof(T));
}
}  // namespace

void MeshCombiner::CombineMeshes() {
    auto& service = Engine::Current().Service<RenderService>();
    MeshRenderer* own = GetComponent<MeshRenderer>();
    const Mat4 toLocal = transform().worldToLocal();

    std::vector<MeshPart> parts;
    std::vector<GameObject*> partObjects;
    std::string key = "combined:";
    for (MeshRenderer* r : GetComponentsInChildren<MeshRenderer>(false)) {
        if (!r->isActiveAndEnabled()) continue;
        const MeshData* data = service.MeshDataOf(r->meshHandle());
        if (!data || data->vertices.empty()) continue;
        const Mat4 m = toLocal * r->transform().localToWorld();
        const glm::vec4 colour = r->material().color;
        parts.push_back(MeshPart{data, m, colour});
        AppendBytes(key, r->meshHandle());
        AppendBytes(key, m);
        AppendBytes(key, colour);
        if (&r->gameObject() != &gameObject()) partObjects.push_back(&r->gameObject());
    }
    if (parts.empty()) return;

    MeshHandle combined = service.FindMesh(key);
    if (combined == kNoMesh) combined = service.CustomMesh(key, ::hive::CombineMeshes(parts));
    if (!own) own = AddComponent<MeshRenderer>();
    own->SetMaterial(nullptr);
    own->SetColor(Color{});
    own->SetMeshHandle(combined);
    for (GameObject* g : partObjects) g->SetActive(false);
}

}  // namespace hive
