/*
 * Turns accepted node pairs into growing lines and keeps a book of the flower-style ones.
 * MakeVertexConnection picks the style, copies that template under the spawner and starts a
 * routine that lengthens the line; flower-style lines are also filed by zone in
 * _lastFlowerConnections. ReplaceLastFlowerConnection takes a zone's entry out, destroys its lines
 * and grows default ones, which are not filed, so a second call for that zone does nothing unless
 * new flower-style lines were filed meanwhile.
 */
#include "connections/connection_spawner.h"

#include <algorithm>

#include "map/vertex.h"
#include "platform/routine/routine_service.h"

namespace hive {

HIVE_REGISTER_COMPONENT(ConnectionSpawner);

void ConnectionSpawner::Reflect(FieldVisitor& v) {
    v("_defaultConnectionLineTemplate", _defaultConnectionLineTemplate);
    v("_flowerConnectionLineTemplate", _flowerConnectionLineTemplate);
}

void ConnectionSpawner::MakeVertexConnection(const VertexPair& pairOfVertex) {
    Vertex* first = pairOfVertex.first.get();
    Vertex* second = pairOfVertex.second.get();
    if (!first || !second) return;

    if (first->GetVertexType() == VertexType::FlowerZone ||
        second->GetVertexType() == VertexType::FlowerZone) {
        LineRenderer* line = MakeLine(_flowerConnectionLineTemplate);
        // Raised before the line is filed, so a subscriber that asks LastFlowerConnections does
        // not find it yet.
        ConnectedWithFlowers.Raise();
        // Between two flower zones the line is filed under the one the drag started from.
        Vertex* key = first->GetVertexType() == VertexType::FlowerZone ? first : second;
        Vertex* other = key == first ? second : first;
        auto entry = std::find_if(_lastFlowerConnections.begin(), _lastFlowerConnections.end(),
                                  [key](const auto& e) { return e.first == key; });
        if (entry == _lastFlowerConnections.end()) {
            _lastFlowerConnections.emplace_back(Ref<Vertex>(key), FlowerConnections());
            // Adding may move the list's storage and leave the old iterator invalid, so the entry
            // is taken anew from the end.
            entry = _lastFlowerConnections.end() - 1;
        }
        // Filed even when line is null: the far end alone is enough for the replacement to grow a
        // default line.
        entry->second.emplace_back(Ref<Vertex>(other), Ref<LineRenderer>(line));
        Grow(line, other->transform().position(), key->transform().position());
        return;
    }

    LineRenderer* line = MakeLine(_defaultConnectionLineTemplate);
    Grow(line, first->transform().position(), second->transform().position());
}

void ConnectionSpawner::ReplaceLastFlowerConnection(Vertex* flowerZone) {
    if (!flowerZone) return;
    auto entry = std::find_if(_lastFlowerConnections.begin(), _lastFlowerConnections.end(),
                              [flowerZone](const auto& e) { return e.first == flowerZone; });
    if (entry == _lastFlowerConnections.end()) return;
    // Taken out first: growing the new lines may not see the old entry.
    const FlowerConnections replaced = std::move(entry->second);
    _lastFlowerConnections.erase(entry);

    const Vec3 from = flowerZone->transform().position();
    for (const auto& [other, oldLine] : replaced) {
        if (LineRenderer* line = oldLine.get()) Destroy(&line->gameObject());
        // A far end that has gone has nowhere to grow to.
        if (Vertex* end = other.get())
            Grow(MakeLine(_defaultConnectionLineTemplate), from, end->transform().position());
    }
}

const ConnectionSpawner::FlowerConnections* ConnectionSpawner::LastFlowerConnections(
    const Vertex* flowerZone) const {
    // The check on flowerZone matters: a null argument would otherwise match an entry whose zone
    // is gone. The pointer returned leads into the list, so it holds only until the list next
    // changes.
    for (const auto& entry : _lastFlowerConnections)
        if (entry.first.get() == flowerZone && flowerZone) return &entry.second;
    return nullptr;
}

std::vector<LineRenderer*> ConnectionSpawner::Lines() const {
    std::vector<LineRenderer*> lines;
    for (Transform* child : transform().children())
        if (auto* line = child->gameObject().GetComponent<LineRenderer>()) lines.push_back(line);
    return lines;
}

LineRenderer* ConnectionSpawner::MakeLine(const AssetRef<Prefab>& lineTemplate) {
    const Prefab* prefab = lineTemplate.get();
    if (!prefab || !prefab->root()) return nullptr;
    // Being a child of the spawner is what lets Lines() find the copy.
    GameObject* copy = Instantiate(*prefab->root(), &transform());
    if (!copy) return nullptr;
    // A template without a line still shows its object; it just has nothing to grow.
    return copy->GetComponent<LineRenderer>();
}

void ConnectionSpawner::Grow(LineRenderer* line, Vec3 startPoint, Vec3 endPoint) {
    if (!line) return;
    StartRoutine(this, DrawGhostConnection(Ref<LineRenderer>(line), kLinePointCount, startPoint, endPoint));
}

// Arguments are taken by value because the routine outlives the call that starts it. With 50
// points over 10 units they lie 0.2 apart and the last is at 9.8; 50 waits of 0.01 s make at least
// half a second.
Routine ConnectionSpawner::DrawGhostConnection(Ref<LineRenderer> line, int32_t pointsCountPerLenght,
                                               Vec3 startPoint, Vec3 endPoint) {
    if (LineRenderer* l = line.get()) l->SetPositionCount(0);
    std::vector<Vec3> points;
    for (int32_t i = 0; i < pointsCountPerLenght; ++i) {
        const float t =
            std::clamp(static_cast<float>(i) / static_cast<float>(pointsCountPerLenght), 0.0f, 1.0f);
        points.push_back(startPoint + (endPoint - startPoint) * t);
        // A line replaced before it finished growing is gone: the count runs on untouched.
        if (LineRenderer* l = line.get()) l->SetPositions(points);
        co_await WaitRealSeconds{kSecondsPerPoint};
    }
    co_await NextFrame{};
}

}  // namespace hive
