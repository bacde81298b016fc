#pragma once
// IResourcable: a node that hands pieces to the bees that reach it: a beehive gives honey
// pieces. (A flower zone, below the bees, hands out its flower pieces as pooled objects.)
namespace hive {

class ResourceItem;

class IResourcable {
  public:
    static constexpr const char* kTypeName = "IResourcable";
    virtual ~IResourcable() = default;
    // A piece taken from its pool, active and ready for a bee to carry; null only
    // when the island has no pool for that kind of piece.
    virtual ResourceItem* PickResource() = 0;
};

}  // namespace hive
