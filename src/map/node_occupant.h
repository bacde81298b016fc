#pragma once
// INodeOccupant: what stands on a map node, a beehive or a flower zone, seen from the map. The
// map asks it the little it must know and tells it when its zone opens; it never names what
// stands there. A cleared flower zone carries its hive beside it until the end of the frame,
// so a node may have two; the first that answers decides.
#include <optional>

namespace hive {

class Vertex;
class Zone;

class INodeOccupant {
  public:
    static constexpr const char* kTypeName = "INodeOccupant";
    virtual ~INodeOccupant() = default;

    // Whether a connection may end at this node now; no answer where another occupant of the
    // node decides (a cleared flower zone leaves it to its hive).
    virtual std::optional<bool> AcceptsConnectionEnd(const Vertex& node) const = 0;
    // The group of hives this occupant keeps hidden until it is cleared; none for a hive.
    virtual Zone* ZoneUnlocked() const { return nullptr; }
    // The zone the node belongs to was opened: what stood hidden shows itself.
    virtual void OnZoneRevealed() {}
};

}  // namespace hive
