#include "bees/resource_item.h"

#include "platform/math.h"
#include "progress/user_data.h"

namespace hive {

HIVE_REGISTER_COMPONENT(ResourceItem);

void ResourceItem::Deliver() {
    // Honey stops at the 32-bit limit (as it does at the bottom) rather than wrapping round to a
    // debt after a very long farm. The sum is exact in double.
    UserData::Honey = TruncToInt(static_cast<double>(UserData::Honey) + static_cast<double>(_value));
    ResourceEarned.Raise(_resourceType, _value);
}

}  // namespace hive
