#pragma once
// The range of every designer number the game reads: values outside it load, but make an
// island that cannot be finished or a balance that overflows (a hive cost of -2147483648, a
// bee that carries nothing, a zone of two billion pieces). "hive-isles check-data" refuses them,
// naming the file, the object and the field.
#include <string>
#include <vector>

namespace hive {

class GameObject;
class DataAsset;

// Appends one line per number out of range in the object and everything below it:
// "<file>: /Meadow/FlowerZone_3 FlowerBox _zoneCost: -5 is outside 0 to 100000 (...)".
void CheckDesignerRanges(GameObject& root, const std::string& file, std::vector<std::string>& faults);
// The same for the fields of a data asset: "<file>: BeehiveData _costProgression[1]: ...".
void CheckDesignerRanges(DataAsset& asset, const std::string& file, std::vector<std::string>& faults);

}  // namespace hive
