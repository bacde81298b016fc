/*
 * Draws the preview of a connection while the finger drags, by rewriting one line and one marker.
 * The selector's events, heard only while the component is enabled, give the straight line and end
 * it on release; TwoVertexSelected takes a list of nodes and gives the bent one. Each drawing call
 * replaces the points of the one before, so the latest caller decides what is seen.
 */
#include "connections/connection_preparing.h"

#include <algorithm>

#include "connections/vertex_selector.h"
#include "map/vertex.h"

namespace hive {

HIVE_REGISTER_COMPONENT(ConnectionPreparing);

void ConnectionPreparing::Reflect(FieldVisitor& v) {
    v("_vertexSelector", _vertexSelector);
    v("_newConnectionLine", _newConnectionLine);
    v("_newConnectionCircle", _newConnectionCircle);
    v("_pointsCountPerLenght", _pointsCountPerLenght);
}

void ConnectionPreparing::OnEnable() {
    if (VertexSelector* selector = _vertexSelector.get()) {
        _vertexSelected = selector->VertexSelected.Subscribe(
            [this](Vertex* selectedVertex, Vec3 fingerPos) { OnVertexSelected(selectedVertex, fingerPos); });
        _vertexSelectReleased =
            selector->VertexSelectReleased.Subscribe([this] { OnVertexSelectReleased(); });
    }
    // Runs with or without a selector, so the line and marker start hidden whatever state the
    // scene left them in.
    SwitchDisplayMode(false);
}

void ConnectionPreparing::OnDisable() {
    _vertexSelected.Reset();
    _vertexSelectReleased.Reset();
}

void ConnectionPreparing::OnVertexSelected(Vertex* selectedVertex, Vec3 fingerPos) {
    if (!selectedVertex) return;
    SwitchDisplayMode(true);
    DrawGhostConnection(selectedVertex->transform().position(), fingerPos);
    DrawConnectionCircle(fingerPos);
}

void ConnectionPreparing::TwoVertexSelected(const std::vector<Ref<Vertex>>& points) {
    SwitchDisplayMode(true);
    DrawCurveGhostConnection(points);
    // Searched from the back for a node that still exists; when none does, the marker stays where
    // it was.
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        if (Vertex* last = it->get()) {
            DrawConnectionCircle(last->transform().position());
            break;
        }
    }
}

void ConnectionPreparing::OnVertexSelectReleased() {
    if (LineRenderer* line = _newConnectionLine.get()) line->SetPositionCount(0);
    SwitchDisplayMode(false);
}

void ConnectionPreparing::SwitchDisplayMode(bool state) {
    if (LineRenderer* line = _newConnectionLine.get()) line->gameObject().SetActive(state);
    if (GameObject* circle = _newConnectionCircle.get()) circle->SetActive(state);
}

// The finger's own point is left out: the line stops one step short of it, under the marker.
void ConnectionPreparing::DrawGhostConnection(Vec3 startPoint, Vec3 endPoint) {
    LineRenderer* line = _newConnectionLine.get();
    if (!line) return;
    line->SetPositionCount(0);
    std::vector<Vec3> points;
    const int32_t n = _pointsCountPerLenght;
    // A negative count cast to size_t would ask for a huge reserve; with the guard, zero or less
    // just leaves the line empty.
    if (n > 0) points.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // With n = 4 the points lie at 0, 0.25, 0.5 and 0.75 of the way.
        const float t = std::clamp(static_cast<float>(i) / static_cast<float>(n), 0.0f, 1.0f);
        points.push_back(startPoint + (endPoint - startPoint) * t);
    }
    line->SetPositions(points);
}

void ConnectionPreparing::DrawConnectionCircle(Vec3 position) {
    if (GameObject* circle = _newConnectionCircle.get())
        circle->transform().SetPosition(position + Vec3(0, kCircleHeight, 0));
}

void ConnectionPreparing::DrawCurveGhostConnection(const std::vector<Ref<Vertex>>& vertexes) {
    LineRenderer* line = _newConnectionLine.get();
    if (!line) return;
    std::vector<Vec3> points;
    points.reserve(vertexes.size());
    // A node that is gone is skipped, so the line runs straight between its neighbours in the
    // list.
    for (const Ref<Vertex>& vertex : vertexes)
        if (Vertex* v = vertex.get()) points.push_back(v->transform().position());
    line->SetPositions(points);
}

}  // namespace hive
