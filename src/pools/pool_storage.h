#pragma once
// PoolStorage: the eight pools of an island, built from the scene's settings when
// the storage is created, so every start copy exists before the first frame.
// Reached through Instance, which belongs to the storage of the current scene.
#include <cstdint>
#include <memory>

#include "platform/engine.h"
#include "pools/pool.h"

namespace hive {

class PooledObject;

class PoolStorage : public Component {
    HIVE_COMPONENT(PoolStorage)
  public:
    static inline PoolStorage* Instance = nullptr;

    void Reflect(FieldVisitor& v) override;
    void OnCreate() override;
    void OnDestroy() override;

    PooledObject* GetBee();
    PooledObject* GetHoneyPiece();
    PooledObject* GetFlowerPiece();
    PooledObject* GetFlower();
    PooledObject* GetHoneyUI();
    PooledObject* GetSpawnBeeEffect();
    PooledObject* GetSpawnPetalsDropEffect();
    PooledObject* GetSpawnDustDropEffect();

  private:
    static std::unique_ptr<Pool> MakePool(const AssetRef<Prefab>& tmpl, int32_t startCount,
                                          const Ref<GameObject>& spawnParent);
    static PooledObject* Take(const std::unique_ptr<Pool>& pool);

    AssetRef<Prefab> _beeTemplate;
    int32_t _beeStartCount = 0;
    Ref<GameObject> _beeSpawnParent;
    AssetRef<Prefab> _honeyPieceTemplate;
    int32_t _honeyPiecesStartCount = 0;
    Ref<GameObject> _honeyPiecesSpawnParent;
    AssetRef<Prefab> _flowerPieceTemplate;
    int32_t _flowerPiecesStartCount = 0;
    Ref<GameObject> _flowerPiecesSpawnParent;
    AssetRef<Prefab> _flowersTemplate;
    int32_t _flowersStartCount = 0;
    Ref<GameObject> _flowersSpawnParent;
    AssetRef<Prefab> _honeyUITemplate;
    int32_t _honeyUIStartCount = 0;
    Ref<GameObject> _honeyUISpawnParent;
    AssetRef<Prefab> _spawnBeeEffectTemplate;
    int32_t _spawnBeeEffectStartCount = 0;
    Ref<GameObject> _spawnBeeEffectSpawnParent;
    AssetRef<Prefab> _petalsDropEffectTemplate;
    int32_t _petalsDropEffectStartCount = 0;
    Ref<GameObject> _petalsDropEffectSpawnParent;
    AssetRef<Prefab> _dustDropEffectTemplate;
    int32_t _dustDropEffectStartCount = 0;
    Ref<GameObject> _dustDropEffectSpawnParent;

    std::unique_ptr<Pool> _beePool;
    std::unique_ptr<Pool> _honeyPiecesPool;
    std::unique_ptr<Pool> _flowerPiecesPool;
    std::unique_ptr<Pool> _flowersPool;
    std::unique_ptr<Pool> _honeyUIPool;
    std::unique_ptr<Pool> _spawnBeeEffectPool;
    std::unique_ptr<Pool> _petalsDropEffectPool;
    std::unique_ptr<Pool> _dustDropEffectPool;
};

}  // namespace hive
