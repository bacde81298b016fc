#pragma once
// Haptic feedback. The game asks for an impact (a medium tap when a bee lands, a heavy
// one when a zone is bought); a phone backend would vibrate. On the desktop, and in
// tests, every impact is recorded in order and logged at debug level, so tests check
// that the right moments buzz.
#include <vector>

namespace hive {

enum class HapticImpact { Medium, Heavy };

class Haptics {
  public:
    virtual ~Haptics() = default;
    void Impact(HapticImpact impact);
    const std::vector<HapticImpact>& recorded() const { return _recorded; }
    void ClearRecord() { _recorded.clear(); }

  protected:
    // What a device does with an impact; the desktop does nothing beyond the record.
    virtual void Play(HapticImpact impact) {}

  private:
    std::vector<HapticImpact> _recorded;
};

const char* HapticImpactName(HapticImpact impact);

}  // namespace hive
