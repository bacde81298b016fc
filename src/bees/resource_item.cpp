#include "bees/resource_item.h"

#include "progress/user_data.h"

namespace hive {

HIVE_REGISTER_COMPONENT(ResourceItem);

void ResourceItem::Deliver() {
    UserData::Honey += _value;
    ResourceEarned.Raise(_resourceType, _value);
}

}  // namespace hive
