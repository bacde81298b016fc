#pragma once
// Builds objects, components and data assets from JSON documents. A fault stops the
// load and is reported as one line: "<file>: <JSON pointer>: <what is wrong>".
//
// Scene document: { "objects": [ object, ... ] }
// Prefab document: one object.
// Object: { "name": "FlowerZone_3", "active": true, "position": [x, y, z],
//           "rotation": [pitch, yaw, roll] (degrees), "scale": [x, y, z] or a number,
//           "components": [ { "type": "FlowerBox", "enabled": true, fields... } ],
//           "children": [ object, ... ] }
// Reference fields are object paths: "/Root/Child" from the document's top level,
// "." the object itself, ".." its parent, "Child/Grandchild" below it; ":Type" names
// a component ("/Meadow:Zone", ".:Vertex"); without it the first component of the
// field's type is taken. An empty string is no reference.
// Asset fields are asset names ("BeehiveDataYellow"); enumerations are names ("Purple").
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/asset.h"

namespace hive {

class GameObject;

class SceneLoader {
  public:
    // The largest data file read: many times the largest island.
    static constexpr uintmax_t kMaxDataFileBytes = 16u * 1024 * 1024;
    // Parses a file into JSON; false with the error line when it cannot (a file above
    // kMaxDataFileBytes is refused unread, and running out of memory is such an error too).
    static bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& error);
    static bool ParseJson(const std::string& text, const std::string& file, nlohmann::json& out,
                          std::string& error);

    // Builds the top-level objects of a scene document, not yet live. On failure nothing is kept.
    static bool BuildScene(const nlohmann::json& doc, const std::string& file,
                           std::vector<GameObject*>& roots, std::string& error);
    static std::unique_ptr<GameObject> BuildPrefab(const nlohmann::json& doc, const std::string& file,
                                                   std::string& error);
    // Creates a data asset from {"type": "BeeData", fields...}.
    static std::unique_ptr<DataAsset> BuildDataAsset(const nlohmann::json& doc, const std::string& file,
                                                     std::string& error);
};

}  // namespace hive
