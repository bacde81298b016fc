// The game's own rules for an island, run by "hive-isles check-data" after the loader has
// built the island (types, references and required fields are the loader's). Each rule reads
// the designer fields through the same reflection the loader fills, so it sees exactly what
// the game will see, and says in one line per fault what is wrong and where.
//
// The rules about flower zones name the flower box's fields; they apply once the FlowerBox
// component exists in the game, and an island without one is not held to them.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bees/bee_data.h"
#include "bees/beehive.h"
#include "bees/beehive_data.h"
#include "level/data_rules.h"
#include "map/vertex.h"
#include "map/zone.h"
#include "map/zone_color.h"
#include "platform/engine.h"
#include "platform/physics/collider.h"
#include "platform/resources.h"
#include "platform/ui/ui_image.h"
#include "progress/store_keys.h"

namespace hive {
namespace {

// The rules find this zone by its object's name, so renaming the node in an island brings a fault.
constexpr const char* kLastZone = "FlowerZone_14";
// In world units, measured between two nodes.
constexpr float kMinNodeDistance = 1.0f;
// In degrees, compared with the angle set on the island's graph.
constexpr float kMinSplitAngle = 90.0f;
// The storage looks for its area with rays that start this far below it.
constexpr float kAreaDepth = 10.0f;
// Keys a hive can earn: 2 for level 2 and 3 for level 3.
constexpr int kKeysPerHive = 5;

// ---- reading designer fields

class Fields {
  public:
    // What is collected are pointers into the component or asset, not copies of its values, so it
    // has to outlive this object.
    explicit Fields(Component& c) { c.Reflect(_collector); }
    explicit Fields(DataAsset& a) { a.Reflect(_collector); }
    // Returns the first field of that name, or null. The readers below turn a missing field, or
    // one of another kind, into null, zero, false, an empty result or the caller's fallback, so a
    // rule can ask without testing first.
    const FieldRef* Find(const char* name) const {
        for (const auto& e : _collector.fields)
            if (std::string(e.name) == name) return &e.field;
        return nullptr;
    }
    // Null stands for three cases alike: no such field, a field that is not a reference, and a
    // reference that points at nothing.
    Object* Ref(const char* name) const {
        const FieldRef* f = Find(name);
        return f && f->kind == FieldRef::Kind::Ref ? static_cast<RefBase*>(f->ptr)->object() : nullptr;
    }
    // Empty references stay in the result as null, so that positions match the designer's list;
    // CheckFlowerZones names a bad neighbour by its index.
    std::vector<Object*> RefList(const char* name) const {
        std::vector<Object*> out;
        const FieldRef* f = Find(name);
        if (!f || f->kind != FieldRef::Kind::List) return out;
        for (size_t i = 0; i < f->listSize(f->ptr); ++i) {
            const FieldRef e = f->listAt(f->ptr, i);
            out.push_back(e.kind == FieldRef::Kind::Ref ? static_cast<RefBase*>(e.ptr)->object() : nullptr);
        }
        return out;
    }
    // An enum field reads as its number, which is how ZoneColours gets a zone's colour. A missing
    // field gives the fallback, so a caller that must tell it from 0 passes something else, as
    // ZoneColours does with -1.
    int Int(const char* name, int fallback = 0) const {
        const FieldRef* f = Find(name);
        if (!f) return fallback;
        if (f->kind == FieldRef::Kind::Int) return *static_cast<const int32_t*>(f->ptr);
        if (f->kind == FieldRef::Kind::Enum) return f->getEnum(f->ptr);
        return fallback;
    }
    float Float(const char* name, float fallback = 0) const {
        const FieldRef* f = Find(name);
        return f && f->kind == FieldRef::Kind::Float ? *static_cast<const float*>(f->ptr) : fallback;
    }
    bool Bool(const char* name) const {
        const FieldRef* f = Find(name);
        return f && f->kind == FieldRef::Kind::Bool && *static_cast<const bool*>(f->ptr);
    }
    // A missing list counts as 0 entries, so CheckLevelLists reports it as it would an empty one.
    size_t ListSize(const char* name) const {
        const FieldRef* f = Find(name);
        return f && f->kind == FieldRef::Kind::List ? f->listSize(f->ptr) : 0;
    }
    // Gives the name alone; callers look it up in the index or load the asset themselves.
    std::string AssetName(const char* name) const {
        const FieldRef* f = Find(name);
        return f && f->kind == FieldRef::Kind::Asset ? *f->assetName(f->ptr) : std::string();
    }

  private:
    FieldCollector _collector;
};

// Finds a component by the name of its type, so that rules can ask about types whose headers are
// not included here. The first match is returned, still owned by its object.
Component* ComponentNamed(const GameObject& g, const std::string& typeName) {
    for (const auto& c : g.components())
        if (c->type().name == typeName) return c.get();
    return nullptr;
}

// A designer reference may point at an object or at a component on it; both come down to the
// object. Null gives null, since a dynamic_cast of null does.
GameObject* ObjectOf(Object* o) {
    if (auto* g = dynamic_cast<GameObject*>(o)) return g;
    if (auto* c = dynamic_cast<Component*>(o)) return &c->gameObject();
    return nullptr;
}

// Calls fn on the parent before its children. The active state is not asked for, so hidden objects
// are visited as well, unlike in ZoneVertexes.
void Walk(GameObject& g, const std::function<void(GameObject&)>& fn) {
    fn(g);
    for (Transform* child : g.transform().children()) Walk(child->gameObject(), fn);
}

void WalkAll(const IslandCheckContext& ctx, const std::function<void(GameObject&)>& fn) {
    for (GameObject* root : ctx.roots) Walk(*root, fn);
}

// Node names may be shared by mistake, which is one of the faults looked for, so a fault about a
// name shows the whole path from the root.
std::string PathOf(const GameObject& g) {
    std::string path = "/" + g.name();
    for (Transform* p = g.transform().parent(); p; p = p->parent())
        path = "/" + p->gameObject().name() + path;
    return path;
}

// An object paired with the Vertex on it. Both pointers are borrowed from the island and are not
// null when they come from Nodes.
struct Node {
    GameObject* object;
    Vertex* vertex;
};

// Walks the island anew at each call and returns the nodes in walk order, so two calls on an
// unchanged island agree.
std::vector<Node> Nodes(const IslandCheckContext& ctx) {
    std::vector<Node> out;
    WalkAll(ctx, [&](GameObject& g) {
        if (auto* v = g.GetComponent<Vertex>()) out.push_back({&g, v});
    });
    return out;
}

// Asks the registry rather than the island: it tells whether the game knows the type, not whether
// a zone carries one.
bool FlowerBoxesExist() {
    return ComponentRegistry::Find("FlowerBox") != nullptr;
}

void Fault(const IslandCheckContext& ctx, std::vector<std::string>& faults, const std::string& what) {
    const std::string line = ctx.file + ": " + what;
    // Assets are shared by the islands: a fault in one is reported once.
    if (std::find(faults.begin(), faults.end(), line) == faults.end()) faults.push_back(line);
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// ---- names

void CheckNodeNames(const IslandCheckContext& ctx, std::vector<std::string>& faults) {
    std::map<std::string, std::string> firstAt;  // name -> path of the first node with it
    for (const Node& n : Nodes(ctx)) {
        const std::string& name = n.object->name();
        const std::string path = PathOf(*n.object);
        const std::string where = "node " + Quoted(name) + " (" + path + ")";
        if (auto [first, isNew] = firstAt.emplace(name, path); !isNew)
            Fault(ctx, faults, where + ": another node has the same name, at " + first->second);
        if (name.find(' ') != std::string::npos) Fault(ctx, faults, where + ": the name has a space");
        if (name.find('-') != std::string::npos)
            Fault(ctx, faults,
                  where + ": the name has a \"-\", which joins the two names of a saved connection");
        if (IsPureDecimal(name))
            Fault(ctx, faults, where + ": a name of digits only reads as an action-log key");
        if (IsFixedStoreKey(name)) Fault(ctx, faults, where + ": the name is a key of the save");
    }
}

void CheckLastZone(const IslandCheckContext& ctx, std::vector<std::string>& faults) {
    for (const Node& n : Nodes(ctx))
        if (n.object->name() == kLastZone) {
            // The first node of that name is the one judged; a second one is left to the rule
            // about node names.
            if (n.vertex->GetVertexType() != VertexType::FlowerZone)
                Fault(ctx, faults,
                      Quoted(kLastZone) + " is not a flower zone; clearing it finishes the island");
            return;
        }
    // Reached when no node of the island has the name.
    Fault(ctx, faults, "no " + Quoted(kLastZone) + "; clearing it finishes the island");
}

// ---- the one-per-island components

// Each island holds one of each; the ones the game does not have yet are not asked for.
const char* const kOnePerIsland[] = {
    "IslandGraph",
    "VertexSelector",
    "ConnectionPreparing",
    "ConnectionSpawner",
    "SaveLoadSystem",
    "PoolStorage",
    "UIPopups",
    "UIConnectPopup",
    "UIBeehiveUpgradePopup",
    "UIHudHandler",
    "UIFeedback",
    "MapEffects",
    "SoundsHandler",
    "HapticsHandler",
    "IslandSwitcher",
    "SceneTransitionAnimator",
    "Settings",
    "AnalyticsEvents",
    "CameraBounds",
    "CameraZoom",
};

void CheckOnePerIsland(const IslandCheckContext& ctx, std::vector<std::string>& faults) {
    // Counts by type name over the whole island, so it doesn't matter which object holds the
    // component.
    std::map<std::string, int> count;
    WalkAll(ctx, [&](GameObject& g) {
        for (const auto& c : g.components()) ++count[c->type().name];
    });
    for (const char* type : kOnePerIsland) {
        if (!ComponentRegistry::Find(type)) continue;
        // Looking up a type that was not counted adds it with 0, so a missing component is
        // reported as "has 0".
        if (count[type] != 1)
            Fault(ctx, faults, "the island has " + std::to_string(count[type]) + " " + type + ", not one");
    }
    // This one is optional: none or one passes, two are a fault.
    if (count["TutorialHandler"] > 1)
        Fault(ctx, faults, "the island has " + std::to_string(count["TutorialHandler"]) + " TutorialHandler");
}

// The price factor is carried from island to island and grows with every segment; an island
// that does not cap what it starts with lets each round of the islands start dearer than the
// last, until one can no longer be finished.
void CheckKoeffCap(const IslandCheckContext& ctx, std::vector<std::string>& faults) {
    WalkAll(ctx, [&](GameObject& g) {
        Component* c = ComponentNamed(g, "VertexSelector");
        if (!c) return;
        const float cap = Fields(*c).Float("_startKoeffCap");
        if (!(cap >= 1.0f && cap <= 1.0e6f))
            Fault(ctx, faults,
                  "VertexSelector " + Quoted(PathOf(g)) + " _startKoeffCap is " + std::to_string(cap) +
                      ": an island caps the price factor it starts with at 1 to 1000000, or later rounds of "
                      "the islands grow dearer without end");
    });
}

// ---- the map

void CheckBeehiveZones(const IslandCheckContext& ctx, std::vector<std::string>& faults) {
    // Beehive nodes are the ones asked; a node of another type may stand outside a Zone without a
    // fault.
    for (const Node& n : Nodes(ctx))
        if (n.vertex->GetVertexType() == VertexType::Beehive && !n.object->GetComponentInParent<Zone>(true))
            Fault(ctx, faults,
                  "beehive node " + Quoted(n.object->name()) +
                      " is in no Zone (on its object or above it); its connections cannot be priced");
}

void CheckIslandGraph(const IslandCheckContext& ctx, std::vector<std::string>& faults) {
    std::vector<Component*> graphs;
    WalkAll(ctx, [&](GameObject& g) {
        if (Component* c = ComponentNamed(g, "IslandGraph")) graphs.push_back(c);
    });
    if (graphs.size() != 1) return;  // the one-per-island rule says so
    const Fields fields(*graphs[0]);
    const float angle = fields.Float("_maxAngleBetweenVertexes");
    // Negated so that a NaN is a fault too. A missing field reads as 0 and is reported as well,
    // while exactly 90 passes.
    if (!(angle >= kMinSplitAngle))
        Fault(ctx, faults,
              "IslandGraph _maxAngleBetweenVertexes is " + std::to_string(angle) +
                  "; below 90 degrees a split drag may never end");
    // Counts how often the list holds each object. The keys are the referenced objects themselves,
    // so a node is found below when the list refers to its Vertex component, not to the object
    // that carries it.
    std::map<const Object*, int> listed;
    for (Object* o : fields.RefList("_vertexes")) ++listed[o];
    // Empty references were counted under the null key, so they give one line however many there
    // are.
    if (listed.count(nullptr)) Fault(ctx, faults, "IslandGraph _vertexes has an empty entry");
    for (const Node& n : Nodes(ctx)) {
        const int times = listed.count(n.vertex) ? listed[n.vertex] : 0;
        if (times == 0)
            Fault(ctx, faults, "node " + Quoted(n.object->name()) + " is not in the IslandGraph's _vertexes");
        else if (times > 1)
            Fault(ctx, faults,
                  "node " + Quoted(n.object->name()) + " is in the IslandGraph's _vertexes " +
                      std::to_string(times) + " times");
    }
}

void CheckNodeSpacing(const IslandCheckContext& ctx, std::vector<std::string>& faults) {
    const std::vector<Node> nodes = Nodes(ctx);
    // Compares each pair once, with j above i: for nodes 0, 1 and 2 the pairs are 0-1, 0-2 and
    // 1-2.
    for (size_t i = 0; i < nodes.size(); ++i)
        for (size_t j = i + 1; j < nodes.size(); ++j) {
            // Measured in three dimensions, so a difference in height counts. A distance of
            // exactly 1 passes, 0.99 does not.
            const float d = glm::distance(nodes[i].object->transform().position(),
                                          nodes[j].object->transform().position());
            if (d < kMinNodeDistance)
                Fault(ctx, faults,
                      "nodes " + Quoted(nodes[i].object->name()) + " and " + Quoted(nodes[j].object->name()) +
                          " are less than 1 unit apart; their connection would weigh 0");
        }
}

// ---- flower zones

// The nodes a zone collects: on its own object and its active descendants.
void ZoneVertexes(GameObject& g, bool top, std::vector<GameObject*>& out) {
    // The starting object is taken even when it is inactive, so a zone that is still hidden yields
    // its nodes. Below it an inactive object cuts off its whole branch, active children included.
    if (!top && !g.activeSelf()) return;
    if (g.GetComponent<Vertex>()) out.push_back(&g);
    for (Transform* child : g.transform().children()) ZoneVertexes(child->gameObject(), false, out);
}

void CheckStorage(const IslandCheckContext& ctx, std::vector<std::string>& faults, const std::string& zone,
                  Object* storageRef) {
    // An empty reference and one that is not a component are treated alike: there is no storage to
    // measure, so the check ends.
    auto* storage = dynamic_cast<Component*>(storageRef);
    if (!storage) {
        Fault(ctx, faults, "flower zone " + Quoted(zone) + " has no _flowersStorage");
        return;
    }
    // Both the depth and the distance of the area are measured from this point.
    const Vec3 origin = storage->transform().position();
    const Fields fields(*storage);
    auto* area = dynamic_cast<BoxCollider*>(fields.Ref("_flowersArea"));
    if (!area) {
        Fault(ctx, faults,
              "flower zone " + Quoted(zone) + ": its storage has no _flowersArea, so no spawn radius");
        return;
    }
    // The flowers stand where a ray from kAreaDepth below the storage first meets a collider of
    // the storage's own: the area must lie wholly below that depth and within the spawn radius.
    bool below = false;
    // Boxes on the storage's object and below it are looked at, and one deep enough settles the
    // depth test.
    Walk(storage->gameObject(), [&](GameObject& g) {
        for (const auto& c : g.components()) {
            auto* box = dynamic_cast<BoxCollider*>(c.get());
            if (!box) continue;
            // The centre of the box's top face, in world space. With the storage at height 0 and
            // no scale or rotation, a box centred at -11 and 1 high has its top at -10.5 and
            // passes; one 2 high has its top at -10, which is not below the limit.
            const Vec3 top = g.transform().TransformPoint(box->center() + Vec3(0, box->size().y * 0.5f, 0));
            if (top.y < origin.y - kAreaDepth) below = true;
        }
    });
    // Climbs from the area towards its root, so the area may sit on the storage's own object or at
    // any depth below it.
    const bool areaInside = [&] {
        for (Transform* t = &area->transform(); t; t = t->parent())
            if (&t->gameObject() == &storage->gameObject()) return true;
        return false;
    }();
    // Ends here, so that an area in the wrong place gets one line and not a second about the
    // radius.
    if (!below || !areaInside) {
        Fault(ctx, faults,
              "flower zone " + Quoted(zone) +
                  ": no area collider under its storage more than 10 units below it; flowers "
                  "would find no place");
        return;
    }
    // The centre is taken to world space, but the half diagonal stays in the box's own units, the
    // way the storage forms its spawn radius. A box of 6 by 0 by 8 gives a radius of 5 whatever
    // the scale of its object.
    const Vec3 c = area->transform().TransformPoint(area->center());
    const float radius = glm::length(area->size() * 0.5f);
    // Height is left out, as the depth was settled above. The area's centre has to lie within the
    // radius, not its whole outline.
    if (std::hypot(c.x - origin.x, c.z - origin.z) > radius)
        Fault(ctx, faults,
              "flower zone " + Quoted(zone) + ": its area lies outside the storage's spawn radius");
}

// What the zone rules need to know of one flower zone. Without a FlowerBox box is null, the cost
// is 0 and both lists are empty. The neighbours may contain null, the unlocks may not.
struct ZoneInfo {
    GameObject* object = nullptr;
    Component* box = nullptr;
    int cost = 0;
    bool bought = false;
    std::vector<GameObject*> neighbours;
    std::vector<GameObject*> unlocks;  // hive nodes behind it
};

// Gives one entry per flower zone node, including those without a FlowerBox, so that
// CheckFlowerZones can report them.
std::vector<ZoneInfo> FlowerZones(const IslandCheckContext& ctx) {
    std::vector<ZoneInfo> out;
    for (const Node& n : Nodes(ctx)) {
        if (n.vertex->GetVertexType() != VertexType::FlowerZone) continue;
        ZoneInfo z;
        z.object = n.object;
        z.box = ComponentNamed(*n.object, "FlowerBox");
        if (z.box) {
            const Fields f(*z.box);
            z.cost = f.Int("_zoneCost");
            z.bought = f.Bool("_isBought");
            // Turned into objects so that they can be compared with the object of another
            // ZoneInfo. An empty entry stays as null and keeps its place in the list.
            for (Object* o : f.RefList("_neighbours")) z.neighbours.push_back(ObjectOf(o));
            if (auto* zone = dynamic_cast<Component*>(f.Ref("_zoneToUnlock")))
                ZoneVertexes(zone->gameObject(), true, z.unlocks);
        }
        out.push_back(z);
    }
    return out;
}

void CheckFlowerZones(const IslandCheckContext& ctx, std::vector<std::string>& faults) {
    if (!FlowerBoxesExist()) return;
    for (const ZoneInfo& z : FlowerZones(ctx)) {
        const std::string& name = z.object->name();
        // Without the box there are no fields to read, so the zone gets this one line and the next
        // zone is looked at.
        if (!z.box) {
            Fault(ctx, faults, "flower zone " + Quoted(name) + " has no FlowerBox on its object");
            continue;
        }
        const Fields f(*z.box);
        // An empty _vertex is a fault here as well, since the node's own Vertex is not null.
        if (f.Ref("_vertex") != z.object->GetComponent<Vertex>())
            Fault(ctx, faults, "flower zone " + Quoted(name) + ": its FlowerBox _vertex is not its own node");
        // Has to be a Zone here, while FlowerZones takes the nodes below whichever component the
        // field refers to.
        auto* unlock = dynamic_cast<Zone*>(f.Ref("_zoneToUnlock"));
        if (!unlock) {
            Fault(ctx, faults, "flower zone " + Quoted(name) + " has no _zoneToUnlock");
        } else {
            for (GameObject* hive : z.unlocks) {
                // The Vertex needs no null test, because ZoneVertexes collects just the objects
                // that carry one.
                if (hive->GetComponent<Vertex>()->GetVertexType() != VertexType::Beehive ||
                    !hive->GetComponent<Beehive>())
                    Fault(ctx, faults,
                          "flower zone " + Quoted(name) + ": node " + Quoted(hive->name()) +
                              " of the zone it unlocks carries no Beehive");
            }
        }
        // Reported by index, since an empty entry has no name to give.
        for (size_t i = 0; i < z.neighbours.size(); ++i)
            if (!z.neighbours[i] || !z.neighbours[i]->GetComponent<Vertex>())
                Fault(ctx, faults,
                      "flower zone " + Quoted(name) + ": _neighbours entry " + std::to_string(i) +
                          " is not a node");
        CheckStorage(ctx, faults, name, f.Ref("_flowersStorage"));
    }
}

// Plays the island's zones in the order they open: a zone opens once every neighbour that is
// a flower zone has been cleared, and the player buys the cheapest open zone with the keys that
// the hives standing so far can earn. Finds zones that never open, keys that run out, and a
// "FlowerZone_14" that could open while other zones are still to come.
void CheckZoneOrder(const IslandCheckContext& ctx, std::vector<std::string>& faults) {
    if (!FlowerBoxesExist()) return;
    // The variables next, last and done hold pointers into this vector, so it must not grow or be
    // reordered from here on.
    std::vector<ZoneInfo> zones = FlowerZones(ctx);
    if (zones.empty()) return;
    // Lets the rule tell neighbours that are flower zones from the others, which do not hold a
    // zone back.
    std::set<const GameObject*> flowerZones;
    for (const ZoneInfo& z : zones) flowerZones.insert(z.object);
    int hives = 0;
    for (const Node& n : Nodes(ctx)) {
        // A hive node that some zone unlocks does not stand at the start; it is counted when that
        // zone is cleared below.
        bool hidden = false;
        for (const ZoneInfo& z : zones)
            if (std::find(z.unlocks.begin(), z.unlocks.end(), n.object) != z.unlocks.end()) hidden = true;
        if (n.vertex->GetVertexType() == VertexType::Beehive && !hidden) ++hives;
    }
    std::set<const GameObject*> cleared;
    // An upper bound: a standing hive is counted with the keys of both its upgrades, so two hives
    // at the start give 10.
    long keysEarnable = static_cast<long>(hives) * kKeysPerHive, keysSpent = 0;
    bool anyBought = false, keysShort = false;
    std::set<const ZoneInfo*> done;
    // Ends because a round either adds a zone to done or breaks, so there is at most one round per
    // zone and a last one that finds nothing.
    for (;;) {
        const ZoneInfo* next = nullptr;
        for (const ZoneInfo& z : zones) {
            if (done.count(&z)) continue;
            // An empty neighbour, or one that is not a flower zone, counts as met. A zone without
            // neighbours is open from the start, as all_of is true for an empty list.
            const bool open = std::all_of(z.neighbours.begin(), z.neighbours.end(), [&](const GameObject* g) {
                return !g || !flowerZones.count(g) || cleared.count(g);
            });
            if (!open) continue;
            // A zone bought in the scene has the price 0 here, whatever its _zoneCost says. Of
            // equal prices the zone found first is kept, so the result is the same at each run.
            const int price = z.bought ? 0 : z.cost;
            if (!next || price < (next->bought ? 0 : next->cost)) next = &z;
        }
        if (!next) break;
        done.insert(next);
        anyBought = anyBought || next->bought;
        if (!next->bought) keysSpent += next->cost;
        // Judged before this zone's own hives are added, because the keys must be there to buy it.
        // With 5 earnable, 3 spent and a price of 4, the 7 exceeds 5 and the line says 2 were
        // left. The play goes on after a shortage, so that zones that cannot open are still found.
        if (keysSpent > keysEarnable && !keysShort) {
            keysShort = true;  // the zones after it are short because of it
            Fault(ctx, faults,
                  "flower zone " + Quoted(next->object->name()) + " costs more keys than the " +
                      std::to_string(keysEarnable - (keysSpent - next->cost)) +
                      " left that the hives standing by then can earn");
        }
        cleared.insert(next->object);
        // Clearing brings one hive for the zone itself and one per node it unlocks: with two such
        // nodes, 3 hives and 15 more keys.
        keysEarnable += static_cast<long>(1 + next->unlocks.size()) * kKeysPerHive;
    }
    if (!anyBought) Fault(ctx, faults, "no flower zone is bought in the scene, so a new player cannot farm");
    // Left over are the zones in a ring of neighbours and those waiting behind one, such as A that
    // waits for B while B waits for A.
    for (const ZoneInfo& z : zones)
        if (!done.count(&z))
            Fault(ctx, faults,
                  "flower zone " + Quoted(z.object->name()) +
                      " never becomes buyable: its neighbours wait on each other");
    // Whatever order the player clears zones in, "FlowerZone_14" opens last only if every other
    // zone has to be cleared first: each must be among the zones it waits for, directly or not.
    const ZoneInfo* last = nullptr;
    for (const ZoneInfo& z : zones)
        if (z.object->name() == kLastZone) last = &z;
    // A missing last zone is reported by CheckLastZone.
    if (!last) return;
    std::set<const GameObject*> before;
    // Goes from the last zone back through the neighbour lists, collecting in before the zones
    // that must be cleared ahead of it.
    std::vector<const GameObject*> todo(last->neighbours.begin(), last->neighbours.end());
    while (!todo.empty()) {
        const GameObject* g = todo.back();
        todo.pop_back();
        // The insert fails for a zone already seen, which keeps a ring of neighbours from running
        // round without end.
        if (!g || !flowerZones.count(g) || !before.insert(g).second) continue;
        for (const ZoneInfo& z : zones)
            if (z.object == g) todo.insert(todo.end(), z.neighbours.begin(), z.neighbours.end());
    }
    // If the last zone waits for B and B waits for A, both are in before; a zone C that neither of
    // them names is reported, because the player could leave it standing.
    for (const ZoneInfo& z : zones)
        if (&z != last && !before.count(z.object))
            Fault(ctx, faults,
                  Quoted(kLastZone) + " can become buyable before flower zone " + Quoted(z.object->name()) +
                      "; the island could be finished with zones left");
}

// ---- data assets the island uses

void CheckLevelLists(const IslandCheckContext& ctx, std::vector<std::string>& faults,
                     const std::string& assetName) {
    Resources& res = ctx.engine.resources();
    std::string error;
    Asset* asset = res.Find(assetName, error);
    auto it = res.Index().find(assetName);
    // The line names the asset's file when the index knows it, and the asset's own name otherwise.
    const std::string where = (it != res.Index().end() ? it->second : assetName);
    auto* data = dynamic_cast<DataAsset*>(asset);
    if (!data) return;  // missing assets are reported where they are named
    const Fields f(*data);
    // Asks for the exact length, so a list that is too long is a fault as much as one that is too
    // short.
    auto want = [&](const char* list, size_t n) {
        if (f.ListSize(list) != n)
            Fault(ctx, faults,
                  where + ": " + list + " has " + std::to_string(f.ListSize(list)) + " entries, not " +
                      std::to_string(n) + " (levels count from 1 to 3)");
    };
    if (dynamic_cast<BeeData*>(data)) {
        want("_modelsProgression", 3);
        want("_capacityProgression", 3);
        want("_speedProgression", 3);
    } else if (dynamic_cast<BeehiveData*>(data)) {
        want("_modelsProgression", 3);
        // Costs of the upgrades from levels 1 and 2; level 3 is the last.
        if (f.ListSize("_costProgression") < 2)
            Fault(ctx, faults,
                  where + ": _costProgression has " + std::to_string(f.ListSize("_costProgression")) +
                      " entries; the upgrades from levels 1 and 2 need one each");
    }
}

// Gives the colours in use, without duplicates and in sorted order. A number for which the enum
// has no name is left out.
std::set<std::string> ZoneColours(const IslandCheckContext& ctx) {
    std::set<std::string> out;
    for (const ZoneInfo& z : FlowerZones(ctx))
        if (z.box) {
            const char* name = EnumInfoOf<ZoneColor>().NameOf(Fields(*z.box).Int("_zoneColor", -1));
            if (name && *name) out.insert(name);
        }
    return out;
}

void CheckAssets(const IslandCheckContext& ctx, std::vector<std::string>& faults) {
    Resources& res = ctx.engine.resources();
    // Names are tested against the index, which needs no loading of the assets themselves.
    const auto& index = res.Index();
    // Loaded by name while playing: a cleared zone's hive and the petals of a zone's flowers.
    for (const std::string& colour : ZoneColours(ctx))
        for (const std::string& name : {"BeehiveData" + colour, "Petal_" + colour})
            if (!index.count(name))
                Fault(ctx, faults, "asset " + Quoted(name) + " is missing; " + colour + " zones load it");

    // A set, so that data shared by several hives is checked once. The names come from three
    // places: the colours of the zones, the hives in the scene, and the bee template.
    std::set<std::string> levelData;
    for (const std::string& colour : ZoneColours(ctx)) levelData.insert("BeehiveData" + colour);
    WalkAll(ctx, [&](GameObject& g) {
        if (Beehive* hive = g.GetComponent<Beehive>()) {
            const std::string data = Fields(*hive).AssetName("_beehiveData");
            if (!data.empty()) levelData.insert(data);
        }
        if (auto* img = g.GetComponent<UiImage>()) {
            // An image without a picture name is accepted; a name that the index lacks is not.
            if (!img->sprite().empty() && !index.count(img->sprite()))
                Fault(ctx, faults, PathOf(g) + ": picture " + Quoted(img->sprite()) + " is missing");
        }
        // The bee template's data, through the pool that makes the bees.
        if (Component* pools = ComponentNamed(g, "PoolStorage")) {
            const std::string bee = Fields(*pools).AssetName("_beeTemplate");
            std::string error;
            // An empty name is not looked up, and a template that is missing or is not a Prefab is
            // passed over here.
            if (auto* prefab = dynamic_cast<Prefab*>(bee.empty() ? nullptr : res.Find(bee, error)))
                Walk(*prefab->root(), [&](GameObject& b) {
                    if (Component* c = ComponentNamed(b, "Bee")) {
                        const std::string data = Fields(*c).AssetName("_beeData");
                        if (!data.empty()) levelData.insert(data);
                    }
                });
        }
    });
    for (const std::string& name : levelData) CheckLevelLists(ctx, faults, name);
}

struct Registrar {
    Registrar() {
        DataRules::RegisterIslandRule("node names", CheckNodeNames);
        DataRules::RegisterIslandRule("one per island", CheckOnePerIsland);
        DataRules::RegisterIslandRule("price factor cap", CheckKoeffCap);
        DataRules::RegisterIslandRule("last zone", CheckLastZone);
        DataRules::RegisterIslandRule("beehive zones", CheckBeehiveZones);
        DataRules::RegisterIslandRule("island graph", CheckIslandGraph);
        DataRules::RegisterIslandRule("node spacing", CheckNodeSpacing);
        DataRules::RegisterIslandRule("flower zones", CheckFlowerZones);
        DataRules::RegisterIslandRule("zone order", CheckZoneOrder);
        DataRules::RegisterIslandRule("assets", CheckAssets);
    }
};
// Exists for its constructor, which registers the rules.
const Registrar registrar;

}  // namespace
}  // namespace hive
