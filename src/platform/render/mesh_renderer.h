#pragma once
// MeshRenderer: draws its object with a mesh and a colour material. The mesh is a
// primitive by name (_primitive: Box, Sphere, Cylinder, Cone, Disc, each one unit across
// and sized by the transform), or a model (_mesh, a MeshAsset), or, after a MeshCombiner
// ran, the combined mesh of the parts below it. The material is a MaterialAsset by name
// (_material) or, without one, the inline _color and _emission. Every renderer that shows
// the same mesh shares one GPU mesh, and the renderer draws all of them in one instanced
// call whatever their colours. A colour with alpha below 1 is drawn blended.
#include "platform/engine.h"
#include "platform/render/material_asset.h"
#include "platform/render/mesh_asset.h"
#include "platform/render/render_service.h"

namespace hive {

class MeshRenderer final : public Component {
    HIVE_COMPONENT(MeshRenderer)
  public:
    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    MeshPrimitive primitive() const { return _primitive; }
    void SetPrimitive(MeshPrimitive primitive);
    MeshAsset* mesh() const { return _mesh.get(); }
    void SetMesh(MeshAsset* mesh);
    // A mesh from the render service's table (what MeshCombiner gives its object).
    void SetMeshHandle(MeshHandle handle);
    MeshHandle meshHandle() const { return _handle; }

    MaterialAsset* sharedMaterial() const { return _material.get(); }
    void SetMaterial(MaterialAsset* material);
    Color color() const { return _color; }
    // The inline colour; it shows while no material asset is set.
    void SetColor(Color color) { _color = color; }
    float emission() const { return _emission; }
    void SetEmission(float emission) { _emission = emission; }
    // What the instance is drawn with this frame.
    Material material() const;

    // The render service's place for it, for a removal without a search.
    int32_t serviceIndex = -1;

  private:
    void ResolveMesh();

    MeshPrimitive _primitive = MeshPrimitive::None;
    AssetRef<MeshAsset> _mesh;
    AssetRef<MaterialAsset> _material;
    Color _color;
    float _emission = 0.0f;
    MeshHandle _handle = kNoMesh;
    bool _customMesh = false;
};

}  // namespace hive
