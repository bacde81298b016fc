#include "app/state_report.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "bees/beehive.h"
#include "flowers/flower_box.h"
#include "map/island_graph.h"
#include "map/vertex.h"
#include "progress/user_data.h"

namespace hive {

StateReport::StateReport(Engine& engine) : _engine(engine) {
    // The name and count are copied now, since the zone may not be there when the report is made.
    // The handlers capture this, so the report must stay at its address while subscribed.
    _zoneDestroyed = FlowerBox::ZoneDestroyed.Subscribe([this](FlowerBox* zone) {
        if (zone) _cleared[zone->name()] = zone->FlowerPiecesNumber();
    });
    // Forgets the old island's zones, or they would be listed with the next island's.
    _sceneUnloaded = engine.sceneUnloaded.Subscribe([this] { _cleared.clear(); });
}

std::string StateReport::Json() const {
    nlohmann::json report;
    report["level"] = UserData::Level;
    report["scene"] = _engine.activeSceneBuildIndex();
    report["honey"] = UserData::Honey;
    report["keys"] = UserData::Keys;
    // Whether the save file holds what this report says (false for a run that keeps no file).
    report["saved"] = _engine.store().Saved();
    nlohmann::json connections = nlohmann::json::array();
    nlohmann::json zones = nlohmann::json::object();
    nlohmann::json hives = nlohmann::json::object();
    // A cleared zone's count as stored: the rest of a bee's load, taken in the frame of the
    // clearing, takes it below 0, and a restart restores it from there.
    const KeyValueStore& store = _engine.store();
    for (const auto& [name, pieces] : _cleared)
        zones[name] = {{"state", "cleared"}, {"pieces", store.HasKey(name) ? store.GetInt(name) : pieces}};
    if (Scene* scene = _engine.activeScene()) {
        for (GameObject* root : scene->roots()) {
            for (IslandGraph* graph : root->GetComponentsInChildren<IslandGraph>(true))
                for (const VertexPair& pair : graph->Connections()) {
                    const Vertex* first = pair.first.get();
                    const Vertex* second = pair.second.get();
                    if (first && second) connections.push_back({first->name(), second->name()});
                }
            for (FlowerBox* zone : root->GetComponentsInChildren<FlowerBox>(true)) {
                const char* state = zone->IsMined()    ? "cleared"
                                    : zone->IsBought() ? "bought"
                                    : zone->IsOpened() ? "buyable"
                                                       : "locked";
                zones[zone->name()] = {{"state", state}, {"pieces", zone->FlowerPiecesNumber()}};
            }
            for (Beehive* hive : root->GetComponentsInChildren<Beehive>(true))
                hives[hive->name()] = {{"level", hive->GetCurrentLevel()}};
        }
    }
    report["connections"] = std::move(connections);
    report["zones"] = std::move(zones);
    report["hives"] = std::move(hives);
    return report.dump() + "\n";
}

bool StateReport::Write(const std::string& path, std::string& error) const {
    const std::string text = Json();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    // Closing flushes the buffer, so a full disk may show only here; the check after it covers a
    // failed open, write or flush alike.
    out.close();
    if (!out) {
        error = "cannot write the state report to \"" + path + "\"";
        return false;
    }
    return true;
}

}  // namespace hive
