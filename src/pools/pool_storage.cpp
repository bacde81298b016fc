#include "pools/pool_storage.h"

#include "pools/pooled_object.h"

namespace hive {

HIVE_REGISTER_COMPONENT(PoolStorage);

void PoolStorage::Reflect(FieldVisitor& v) {
    v("_beeTemplate", _beeTemplate);
    v("_beeStartCount", _beeStartCount);
    v("_beeSpawnParent", _beeSpawnParent);
    v("_honeyPieceTemplate", _honeyPieceTemplate);
    v("_honeyPiecesStartCount", _honeyPiecesStartCount);
    v("_honeyPiecesSpawnParent", _honeyPiecesSpawnParent);
    v("_flowerPieceTemplate", _flowerPieceTemplate);
    v("_flowerPiecesStartCount", _flowerPiecesStartCount);
    v("_flowerPiecesSpawnParent", _flowerPiecesSpawnParent);
    v("_flowersTemplate", _flowersTemplate);
    v("_flowersStartCount", _flowersStartCount);
    v("_flowersSpawnParent", _flowersSpawnParent);
    v("_honeyUITemplate", _honeyUITemplate);
    v("_honeyUIStartCount", _honeyUIStartCount);
    v("_honeyUISpawnParent", _honeyUISpawnParent);
    v("_spawnBeeEffectTemplate", _spawnBeeEffectTemplate);
    v("_spawnBeeEffectStartCount", _spawnBeeEffectStartCount);
    v("_spawnBeeEffectSpawnParent", _spawnBeeEffectSpawnParent);
    v("_petalsDropEffectTemplate", _petalsDropEffectTemplate);
    v("_petalsDropEffectStartCount", _petalsDropEffectStartCount);
    v("_petalsDropEffectSpawnParent", _petalsDropEffectSpawnParent);
    v("_dustDropEffectTemplate", _dustDropEffectTemplate);
    v("_dustDropEffectStartCount", _dustDropEffectStartCount);
    v("_dustDropEffectSpawnParent", _dustDropEffectSpawnParent);
}

std::unique_ptr<Pool> PoolStorage::MakePool(const AssetRef<Prefab>& tmpl, int32_t startCount,
                                            const Ref<GameObject>& spawnParent) {
    // A kind the island does not use has no template; its getter hands out nothing.
    if (!tmpl || !tmpl->root()) return nullptr;
    Transform* parent = spawnParent ? &spawnParent->transform() : nullptr;
    return std::make_unique<Pool>(tmpl->root(), startCount, parent);
}

void PoolStorage::OnCreate() {
    Instance = this;
    // Built in this order so that the start copies of an island always come out the same.
    _beePool = MakePool(_beeTemplate, _beeStartCount, _beeSpawnParent);
    _honeyPiecesPool = MakePool(_honeyPieceTemplate, _honeyPiecesStartCount, _honeyPiecesSpawnParent);
    _flowerPiecesPool = MakePool(_flowerPieceTemplate, _flowerPiecesStartCount, _flowerPiecesSpawnParent);
    _flowersPool = MakePool(_flowersTemplate, _flowersStartCount, _flowersSpawnParent);
    _honeyUIPool = MakePool(_honeyUITemplate, _honeyUIStartCount, _honeyUISpawnParent);
    _spawnBeeEffectPool =
        MakePool(_spawnBeeEffectTemplate, _spawnBeeEffectStartCount, _spawnBeeEffectSpawnParent);
    _petalsDropEffectPool =
        MakePool(_petalsDropEffectTemplate, _petalsDropEffectStartCount, _petalsDropEffectSpawnParent);
    _dustDropEffectPool =
        MakePool(_dustDropEffectTemplate, _dustDropEffectStartCount, _dustDropEffectSpawnParent);
}

void PoolStorage::OnDestroy() {
    // The next scene's storage replaces this one when it is created; until then
    // nobody may reach pools whose copies are being destroyed.
    if (Instance == this) Instance = nullptr;
}

PooledObject* PoolStorage::Take(const std::unique_ptr<Pool>& pool) {
    return pool ? pool->GetObject() : nullptr;
}

PooledObject* PoolStorage::GetBee() {
    return Take(_beePool);
}
PooledObject* PoolStorage::GetHoneyPiece() {
    return Take(_honeyPiecesPool);
}
PooledObject* PoolStorage::GetFlowerPiece() {
    return Take(_flowerPiecesPool);
}
PooledObject* PoolStorage::GetFlower() {
    return Take(_flowersPool);
}
PooledObject* PoolStorage::GetHoneyUI() {
    return Take(_honeyUIPool);
}
PooledObject* PoolStorage::GetSpawnBeeEffect() {
    return Take(_spawnBeeEffectPool);
}
PooledObject* PoolStorage::GetSpawnPetalsDropEffect() {
    return Take(_petalsDropEffectPool);
}
PooledObject* PoolStorage::GetSpawnDustDropEffect() {
    return Take(_dustDropEffectPool);
}

}  // namespace hive
