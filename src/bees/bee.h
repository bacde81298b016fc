#pragma once
// Bee: a pooled bee's level, home hive, default path and the pieces it carries.
// Its hive spawns it, levels it and tells it which path to farm; its BeeMovement
// decides when it picks up and when it delivers.
#include <cstdint>
#include <memory>
#include <vector>

#include "bees/bee_data.h"
#include "map/path.h"
#include "platform/engine.h"
#include "platform/prefetch.h"

namespace hive {

class Beehive;
class BeeMovement;
struct CompletionAhead;
class PooledObject;
class ResourceItem;
class Bee : public Component {
    HIVE_COMPONENT(Bee)
  public:
    // Tells the bee's own movement to farm along the path.
    Event<const Path&> PathFarmStarted;
    // Once per delivery at home: the first item (already back in its pool), how many
    // were delivered and where the bee was.
    static inline Event<ResourceItem*, int32_t, Vec3> ResourceDelivered;

    void Reflect(FieldVisitor& v) override;

    void SetHomeBeehive(Beehive* beehive);
    Beehive* GetHomeBeehive() const;
    Transform* GetHomeBeehiveTransform() const;
    // Keeps the list object itself.
    void SetDefaultPath(Path vertexes) { _defaultPath = std::move(vertexes); }
    const Path& GetDefaultPath() const { return _defaultPath; }

    // The level's model, and its leg time handed to the movement. The capacity is
    // read from the data each time it is asked for.
    void SetLevel(int32_t level);
    int32_t GetCurrentLevel() const { return _currentLevel; }
    int32_t GetBeeCapacity() const;

    void StartFarmOnPath(const Path& vertexes);
    // Raises nothing for an empty default path.
    void StartFarmOnDefaultPath();

    // Stacks the item above the items handle, 0.2 units per item already carried,
    // and carries it along.
    void PickResource(ResourceItem* resourceItem);
    // Pays every carried item into honey, returns each to its pool, then raises
    // ResourceDelivered once. Nothing carried: nothing happens.
    void DeliverResource();
    size_t carriedCount() const { return _carried.size(); }
    // Asks the caches for what the end of a trip reads of the bee: the bee itself, then what it
    // carries and its item handle. A crowd's bees are cold in memory when their trips end.
    [[gnu::always_inline]] void PrefetchTripEnd() const {
        PrefetchBytes(this, sizeof(Bee));
        detail::g_objectRegistry.Prefetch(_beeItemsHandle.id().index);
        if (_handleNode != detail::kNoTransform) {
            // A pick-up stacks the item above the handle: its world placement is made again.
            detail::TransformStore& store = detail::TransformStore::Get();
            store.PrefetchTurn(_handleNode);
            PrefetchBytes(&store.world(_handleNode), sizeof(Mat4));
            PrefetchBytes(&store.inverse(_handleNode), sizeof(Mat4));  // the item goes into its space
            PrefetchBytes(_handleHint, sizeof(Transform));
        }
        if (!_carried.empty()) {
            PrefetchBytes(_carried.data(), _carried.size() * sizeof(Carried));
            PrefetchCarried();
        }
    }
    // Adds what the end of a trip reads of the bee first (the bee, what it carries) to what a trip's
    // completion asks for ahead of time.
    void AddTripEnd(CompletionAhead& ahead) const;
    GameObject* model() const { return _model.get(); }

  private:
    BeeMovement* Movement() const;
    // The carried items, their pool copies and their objects, all at once (the two components
    // are small: two lines hold either wherever it lies).
    [[gnu::always_inline]] void PrefetchCarried() const {
        for (const Carried& c : _carried) {
            detail::g_objectRegistry.Prefetch(c.item.id().index);
            detail::g_objectRegistry.Prefetch(c.pooled.id().index);
            PrefetchBytes(c.where[0], 128);
            if (c.where[1]) PrefetchBytes(c.where[1], 128);
            PrefetchBytes(c.where[2], sizeof(GameObject));
        }
    }

    Ref<GameObject> _beeItemsHandle;
    AssetRef<BeeData> _beeData;
    Ref<BeeMovement> _beeMovement;
    Ref<Beehive> _homeBeehive;
    // A carried item, with the pool copy it was picked as (the first PooledObject of its object,
    // which stays the first while it lives: components only join at the end) and where the
    // item, that copy and their object lie. A delivery comes a trip after the pick-up, when all
    // of them are cold: it asks for them all at once from these addresses (only ever prefetched,
    // never followed) instead of finding one from the other.
    struct Carried {
        Ref<ResourceItem> item;
        Ref<PooledObject> pooled;
        const void* where[3];
    };
    std::vector<Carried> _carried;
    // The transform the last pick-up stacked on and its entry in the store (they never change
    // for a bee's life; only ever prefetched).
    const Transform* _handleHint = nullptr;
    uint32_t _handleNode = detail::kNoTransform;
    Path _defaultPath;
    int32_t _currentLevel = 0;
    Ref<GameObject> _model;
};

}  // namespace hive
