/*
 * Compares the numbers of components and data assets with a table of limits, looked up by type and
 * field name. Both entry points gather fields through Reflect and hand them to CheckFields, which
 * finds the matching rows and lets CheckField test the value or the list's entries. A static
 * registrar hooks them into DataRules, for island objects as well as for templates and data
 * assets. A field without a row in the table is not checked.
 */
#include "level/designer_ranges.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "bees/bee_data.h"
#include "bees/beehive_data.h"
#include "level/data_rules.h"
#include "platform/engine.h"

namespace hive {
namespace {

// One row of the table: min and max are themselves allowed values, and what ends the fault line in
// brackets.
struct Range {
    const char* type;
    const char* field;
    double min, max;
    const char* what;
};

// Wide enough for any island a designer would make, narrow enough that no sum or product the
// game forms on them overflows and every island can still be finished.
const Range kRanges[] = {
    {"BeeData", "_capacityProgression", 1, 1000, "pieces a bee carries"},
    {"BeeData", "_speedProgression", 0.05, 60, "seconds a bee takes per leg"},
    {"BeehiveData", "_costProgression", 0, 1000000, "honey an upgrade costs"},
    {"BeeMovement", "_xWindingZone", 0, 100, "units"},
    {"BeeMovement", "_zWindingZone", 0, 100, "units"},
    {"BeeMovement", "_windingMaxDistance", 0, 100, "units"},
    {"BeeMovement", "_xVertexRandomZone", 0, 100, "units"},
    {"BeeMovement", "_zVertexRandomZone", 0, 100, "units"},
    {"ResourceItem", "_value", 1, 10000, "honey or pieces an item is worth"},
    {"FlowerBox", "_flowerPiecesNumber", 1, 1000000, "pieces in the zone"},
    {"FlowerBox", "_flowerToSpawn", 0, 1000, "flowers in the zone"},
    {"FlowerBox", "_zoneCost", 0, 100000, "keys the zone costs"},
    {"FlowerBox", "_flowerBoxNumber", 0, 10000, "the zone's number"},
    {"Zone", "_zoneCostRatio", 0.01, 1000, "honey per unit of connection"},
    {"IslandGraph", "_maxAngleBetweenVertexes", 90, 180, "degrees"},
    {"ConnectionPreparing", "_pointsCountPerLenght", 1, 1000, "preview points per unit"},
    {"CameraBounds", "_maxRadius", 0, 10000, "units"},
    {"CameraZoom", "_sensitivity", -100, 100, "zoom per pinch (below zero: spreading zooms in)"},
    {"PoolStorage", "_beeStartCount", 0, 10000, "copies made at start"},
    {"PoolStorage", "_honeyPiecesStartCount", 0, 10000, "copies made at start"},
    {"PoolStorage", "_flowerPiecesStartCount", 0, 10000, "copies made at start"},
    {"PoolStorage", "_flowersStartCount", 0, 10000, "copies made at start"},
    {"PoolStorage", "_honeyUIStartCount", 0, 10000, "copies made at start"},
    {"PoolStorage", "_spawnBeeEffectStartCount", 0, 10000, "copies made at start"},
    {"PoolStorage", "_petalsDropEffectStartCount", 0, 10000, "copies made at start"},
    {"PoolStorage", "_dustDropEffectStartCount", 0, 10000, "copies made at start"},
    {"ParticleBurst", "_count", 0, 1000, "particles per burst"},
    {"Text", "_fontSize", 1, 1000, "pixels"},
};

// Prints whole numbers without a decimal point, so -5.0 gives "-5". The 1e15 bound keeps the cast
// to long long in range; fractions, larger values, infinity and NaN go through the stream.
std::string Number(double v) {
    if (v == std::floor(v) && std::abs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    std::ostringstream out;
    out << v;
    return out.str();
}

// Checks one number field, or each entry of a list of numbers.
void CheckField(const std::string& where, const char* name, const FieldRef& f, const Range& r,
                std::vector<std::string>& faults) {
    // An entry that is neither Int nor Float is passed over without a fault, even when its name
    // has a row.
    auto check = [&](const FieldRef& e, const std::string& label) {
        double v = 0;
        if (e.kind == FieldRef::Kind::Int)
            v = *static_cast<const int32_t*>(e.ptr);
        else if (e.kind == FieldRef::Kind::Float)
            v = *static_cast<const float*>(e.ptr);
        else
            return;
        // Written as the condition for passing, so that a NaN, which fails both comparisons, is
        // reported.
        if (v >= r.min && v <= r.max) return;
        faults.push_back(where + " " + label + ": " + Number(v) + " is outside " + Number(r.min) + " to " +
                         Number(r.max) + " (" + r.what + ")");
    };
    // The fault names the index in the list, counted from 0. An empty list brings no fault here;
    // the length of the level lists is a matter for the island rules.
    if (f.kind == FieldRef::Kind::List) {
        for (size_t i = 0; i < f.listSize(f.ptr); ++i)
            check(f.listAt(f.ptr, i), std::string(name) + "[" + std::to_string(i) + "]");
    } else {
        check(f, name);
    }
}

// Type and field name must both match exactly. A row whose field is not among the collected ones
// finds nothing and reports nothing, so renaming a reflected field silently drops its check until
// the table follows.
void CheckFields(const std::string& where, const std::string& typeName, const FieldCollector& fields,
                 std::vector<std::string>& faults) {
    for (const Range& r : kRanges) {
        if (typeName != r.type) continue;
        for (const auto& e : fields.fields)
            if (std::strcmp(e.name, r.field) == 0) CheckField(where, e.name, e.field, r, faults);
    }
}

// Climbs from the object to its root and puts the names in front as it goes, so the result reads
// from the root down.
std::string PathOf(const GameObject& g) {
    std::string path = "/" + g.name();
    for (Transform* p = g.transform().parent(); p; p = p->parent())
        path = "/" + p->gameObject().name() + path;
    return path;
}

// Reports an object's own components before its children. The active state is not asked for, so
// hidden objects are checked too.
void Walk(GameObject& g, const std::string& file, std::vector<std::string>& faults) {
    for (const auto& c : g.components()) {
        FieldCollector fields;
        c->Reflect(fields);
        CheckFields(file + ": " + PathOf(g) + " " + c->type().name, c->type().name, fields, faults);
    }
    for (Transform* child : g.transform().children()) Walk(child->gameObject(), file, faults);
}

// Compares whole lines, so a line that this or another rule has already put in the list is not
// added a second time.
void AddOnce(std::vector<std::string>& faults, const std::vector<std::string>& found) {
    for (const std::string& line : found)
        if (std::find(faults.begin(), faults.end(), line) == faults.end()) faults.push_back(line);
}

struct Registrar {
    Registrar() {
        DataRules::RegisterIslandRule("designer ranges",
                                      [](const IslandCheckContext& ctx, std::vector<std::string>& faults) {
                                          // Gathered in a list of its own first, so that AddOnce
                                          // can compare it with the faults already known.
                                          std::vector<std::string> found;
                                          for (GameObject* root : ctx.roots)
                                              CheckDesignerRanges(*root, ctx.file, found);
                                          AddOnce(faults, found);
                                      });
        DataRules::RegisterAssetRule(
            "designer ranges", [](const std::string& file, Asset& asset, std::vector<std::string>& faults) {
                std::vector<std::string> found;
                if (auto* prefab = dynamic_cast<Prefab*>(&asset)) {
                    // A template without a root has nothing to walk.
                    if (prefab->root()) CheckDesignerRanges(*prefab->root(), file, found);
                } else if (auto* data = dynamic_cast<DataAsset*>(&asset)) {
                    CheckDesignerRanges(*data, file, found);
                }
                AddOnce(faults, found);
            });
    }
};
// Exists for its constructor, which registers the two rules.
const Registrar registrar;

}  // namespace

void CheckDesignerRanges(GameObject& root, const std::string& file, std::vector<std::string>& faults) {
    Walk(root, file, faults);
}

void CheckDesignerRanges(DataAsset& asset, const std::string& file, std::vector<std::string>& faults) {
    FieldCollector fields;
    asset.Reflect(fields);
    // The class is found by cast, and its kTypeName must equal the type column of the table, or
    // its rows would match nothing.
    const std::string type = dynamic_cast<BeeData*>(&asset)       ? BeeData::kTypeName
                             : dynamic_cast<BeehiveData*>(&asset) ? BeehiveData::kTypeName
                                                                  : "";
    CheckFields(file + ": " + type, type, fields, faults);
}

}  // namespace hive
