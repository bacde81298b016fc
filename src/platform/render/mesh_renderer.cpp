/*
 * Keeps a mesh handle and a material choice for an object and enters it with the render service
 * while it is enabled. The handle comes from ResolveMesh, which asks the service for the model or
 * the primitive, or from SetMeshHandle, which sets a flag so that enabling does not resolve over
 * it.
 */
#include "platform/render/mesh_renderer.h"

namespace hive {

HIVE_REGISTER_COMPONENT(MeshRenderer);

void MeshRenderer::Reflect(FieldVisitor& v) {
    v("_primitive", _primitive);
    v("_mesh", _mesh);
    v("_material", _material);
    v("_color", _color);
    v("_emission", _emission);
}

void MeshRenderer::OnEnable() {
    auto& service = Engine::Current().Service<RenderService>();
    if (!_customMesh) ResolveMesh();
    service.Add(this);
}

void MeshRenderer::OnDisable() {
    if (Engine* e = Engine::TryCurrent())
        if (auto* service = e->TryService<RenderService>()) service->Remove(this);
}

void MeshRenderer::ResolveMesh() {
    // Without an engine the handle stays as it was; OnEnable resolves it later.
    Engine* e = Engine::TryCurrent();
    if (!e) return;
    auto& service = e->Service<RenderService>();
    if (_mesh) {
        _handle = service.AssetMesh(*_mesh.get());
    } else {
        _handle = service.PrimitiveMesh(_primitive);
    }
}

void MeshRenderer::SetPrimitive(MeshPrimitive primitive) {
    _primitive = primitive;
    // ResolveMesh prefers a model, so an old one has to go or the primitive would not show.
    _mesh = {};
    _customMesh = false;
    ResolveMesh();
}

void MeshRenderer::SetMesh(MeshAsset* mesh) {
    // Passing null drops the model and falls back to _primitive.
    _mesh.asset = mesh;
    _mesh.name = mesh ? mesh->name() : std::string();
    _customMesh = false;
    ResolveMesh();
}

void MeshRenderer::SetMeshHandle(MeshHandle handle) {
    _handle = handle;
    _customMesh = true;
}

void MeshRenderer::SetMaterial(MaterialAsset* material) {
    _material.asset = material;
    _material.name = material ? material->name() : std::string();
}

// Worked out on each call, so a change to a shared material asset reaches all its renderers.
Material MeshRenderer::material() const {
    if (_material) return _material->ToMaterial();
    return Material{glm::vec4(_color.r, _color.g, _color.b, _color.a), _emission};
}

}  // namespace hive
