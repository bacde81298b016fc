#pragma once
// HapticsHandler: a short knock in the hand for each purchase: medium for every linked pair of
// a new connection, heavy for an upgrade and for a bought zone. The player's vibration
// setting (PlayerSettings) silences it.
#include "connections/vertex_selector.h"
#include "platform/engine.h"

namespace hive {

class Beehive;
class FlowerBox;
enum class HapticImpact;

class HapticsHandler : public Component {
    HIVE_COMPONENT(HapticsHandler)
  public:
    void Reflect(FieldVisitor& v) override { v("_vertexSelector", _vertexSelector); }
    void OnEnable() override;
    void OnDisable() override;

  private:
    void OnVertexConnected(VertexPair pair);
    void OnBeehiveUpgraded(Beehive* beehive);
    void OnZoneBought(FlowerBox* box);
    static void Impact(HapticImpact impact);

    Ref<VertexSelector> _vertexSelector;
    Subscription _connected;
    Subscription _upgraded;
    Subscription _zoneBought;
};

}  // namespace hive
