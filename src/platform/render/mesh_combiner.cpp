/*
 * Bakes the enabled renderers at and below an object into one mesh in that object's space. The
 * loop gathers the parts and, alongside, a key describing them; the key then finds an existing
 * mesh in the render service or names a new one. Only after the object's own renderer holds the
 * result are the part objects turned off.
 */
#include "platform/render/mesh_combiner.h"

#include <cmath>
#include <cstring>

#include "platform/math.h"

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
// Rounded to a ten-thousandth: copies placed elsewhere work their parts' matrices out with
// different rounding, and must still come out as the same shape.
void AppendRounded(std::string& key, const float* values, int count) {
    // Rounding to whole steps makes 0.29999998 and 0.3 both 3000, so their key bytes match.
    for (int i = 0; i < count; ++i) AppendBytes(key, TruncToInt(std::round(values[i] * 10000.0f)));
}
}  // namespace

void MeshCombiner::CombineMeshes() {
    auto& service = Engine::Current().Service<RenderService>();
    MeshRenderer* own = GetComponent<MeshRenderer>();
    // Taking out the object's own placement is what lets copies standing in different spots
    // produce the same key.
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
        AppendRounded(key, &m[0][0], 16);
        AppendRounded(key, &colour[0], 4);
        if (&r->gameObject() != &gameObject()) partObjects.push_back(&r->gameObject());
    }
    if (parts.empty()) return;

    // Looking the key up first spares later copies the combining.
    MeshHandle combined = service.FindMesh(key);
    if (combined == kNoMesh) combined = service.CustomMesh(key, ::hive::CombineMeshes(parts));
    if (!own) own = AddComponent<MeshRenderer>();
    // With no material asset the inline colour applies, and white leaves the baked vertex colours
    // unchanged.
    own->SetMaterial(nullptr);
    own->SetColor(Color{});
    own->SetMeshHandle(combined);
    // The object itself was kept out of this list, since turning it off would hide the combined
    // mesh too.
    for (GameObject* g : partObjects) g->SetActive(false);
}

}  // namespace hive
