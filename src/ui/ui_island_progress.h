#pragma once
// UIIslandProgress: what the island asks for, in sight. The HUD counts the flower zones cleared
// out of the island's all ("zones 6/14"), in play and in a replayed save alike. The island's last
// zone (`_finaleZone`, by name: "FlowerZone_14") carries a marker on the map, its child
// `_finaleMarker` (a crown, whatever the zone's colour), until it is cleared; clearing it in play
// is celebrated: a banner pops up for a few seconds with a sound and a heavy knock. A replayed
// clearing only takes the marker away.
#include <string>

#include "flowers/flower_box.h"
#include "platform/audio/audio_source.h"
#include "platform/engine.h"
#include "platform/ui/text.h"

namespace hive {

class UIIslandProgress : public Component {
    HIVE_COMPONENT(UIIslandProgress)
  public:
    void Reflect(FieldVisitor& v) override {
        v("_zonesCount", _zonesCount);
        v("_flowerZones", _flowerZones);
        v("_finaleZone", _finaleZone);
        v("_finaleMarker", _finaleMarker);
        v("_finaleBanner", _finaleBanner);
        v("_finaleSound", _finaleSound);
        v("_bannerSeconds", _bannerSeconds);
    }
    void OnCreate() override;
    void OnDestroy() override;
    void Update() override;

    int zonesCleared() const { return _cleared; }
    int zonesInAll() const { return _total; }
    bool celebrating() const { return _bannerLeft > 0; }

  private:
    void OnZoneDestroyed(FlowerBox* box);
    void ShowCount();
    void Celebrate();

    Ref<Text> _zonesCount;
    Ref<GameObject> _flowerZones;
    std::string _finaleZone;
    std::string _finaleMarker;
    Ref<GameObject> _finaleBanner;
    Ref<AudioSource> _finaleSound;
    float _bannerSeconds = 3.0f;

    int _total = 0;
    int _cleared = 0;
    float _bannerLeft = 0;
    Subscription _zoneDestroyed;
};

}  // namespace hive
