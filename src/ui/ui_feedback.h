#pragma once
// UIFeedback: short animated labels on the HUD. A bee bringing its load home shows "+n"
// rising from where it landed, while the camera is close enough for the label to mean
// something; a beehive upgraded in play shows "Level n" rising from the hive and "+n" keys
// flying to the keys display, which pulses when they arrive. Labels follow their world point
// as the camera moves: their screen place is worked out again every frame. Amounts are not
// touched here; the beehive adds the keys itself.
#include <cstdint>

#include "platform/asset.h"
#include "platform/camera/camera.h"
#include "platform/engine.h"
#include "platform/routine/routine_service.h"

namespace hive {

class Beehive;
class PooledObject;
class ResourceItem;

class UIFeedback : public Component {
    HIVE_COMPONENT(UIFeedback)
  public:
    // Once per upgrade made in play, when the keys label sets off.
    static inline Event<> KeyEarned;

    static constexpr float kDeliveryLabelSeconds = 0.75f;
    static constexpr float kLevelLabelSeconds = 1.0f;
    // Over a hive tapped at its last level.
    static constexpr const char* kTopLevelText = "Top level";
    static constexpr float kKeysFlightSeconds = 1.5f;
    static constexpr float kRise = 200.0f;
    static constexpr float kPulseScale = 1.2f;
    static constexpr float kPulseUpSeconds = 0.3f;
    static constexpr float kPulseDownSeconds = 0.5f;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

  private:
    void OnResourceDelivered(ResourceItem* resource, int32_t count, Vec3 position);
    void OnBeehiveUpgraded(Beehive* beehive);
    void OnTopLevelPressed(Beehive* beehive);
    Routine AttachPooledObject(Vec3 targetPosition, Ref<PooledObject> objectToAttach, float duration,
                               Vec3 endPosition);
    Routine AttachObject(Vec3 targetPosition, Ref<GameObject> objectToAttach, float duration,
                         Vec3 endPosition);
    void ObjectFlyTo(Transform& objectToFly, Transform& targetObject, float duration);
    // One placement of an attached label: over its world point, risen by the share of the time gone.
    void Place(GameObject& label, Vec3 targetPosition, Vec3 endPosition, float elapsed, float duration);
    GameObject* MakeLabel(const AssetRef<Prefab>& label, const std::string& text);
    static void SetLabelText(GameObject& label, const std::string& value);
    Camera* MainCamera();

    float _maxDistance = 0.0f;
    // Reference pixels at the top of the screen kept for the HUD: a rising label fades out of
    // sight there, as it does over an open popup.
    float _hudTop = 285.0f;
    AssetRef<Prefab> _beehiveLevelUp;
    AssetRef<Prefab> _keysEarned;
    Ref<GameObject> _keysHUD;
    Ref<Camera> _mainCamera;

    Subscription _delivered;
    Subscription _upgraded;
    Subscription _topLevel;
};

}  // namespace hive
