#pragma once
// ResourceItem: a pooled piece a bee carries home, a honey piece or a flower piece.
// Both kinds are paid in honey when delivered; the type only tells the display and
// the feedback what came in.
#include <cstdint>

#include "platform/engine.h"

namespace hive {

enum class ResourceType : int32_t { Honey = 0, Flowers = 1 };

}  // namespace hive
HIVE_ENUM(hive::ResourceType, Honey, Flowers)

namespace hive {

class ResourceItem final : public Component {
    HIVE_COMPONENT(ResourceItem)
  public:
    // Once per delivered item, after its honey was added.
    static inline Event<ResourceType, int32_t> ResourceEarned;

    void Reflect(FieldVisitor& v) override {
        v("_resourceType", _resourceType);
        v("_value", _value);
    }

    // Credits the item's value to the player's honey.
    void Deliver();
    ResourceType GetResourceType() const { return _resourceType; }
    int32_t GetValue() const { return _value; }

  private:
    ResourceType _resourceType = ResourceType::Honey;
    int32_t _value = 0;
};

}  // namespace hive
