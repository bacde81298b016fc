#pragma once
// Assets: data assets (JSON documents of designer fields under data/assets/),
// prefabs (object templates under data/prefabs/) and whatever other kinds a loader is
// registered for (sounds, fonts). They are loaded by name and owned by the
// resources service for the life of the engine, so AssetRef keeps a plain pointer.
#include <memory>
#include <string>

#include "platform/reflect.h"

namespace hive {

class GameObject;

class Asset {
  public:
    static constexpr const char* kTypeName = "Asset";
    virtual ~Asset() = default;
    const std::string& name() const { return _name; }
    void SetName(std::string n) { _name = std::move(n); }

  private:
    std::string _name;
};

// An asset whose fields are declared like a component's.
class DataAsset : public Asset {
  public:
    static constexpr const char* kTypeName = "DataAsset";
    virtual void Reflect(FieldVisitor&) {}
};

// An object template. Its tree is never live: copies are made with Instantiate.
class Prefab : public Asset {
  public:
    static constexpr const char* kTypeName = "Prefab";
    explicit Prefab(std::unique_ptr<GameObject> root);
    ~Prefab() override;
    GameObject* root() const { return _root.get(); }

  private:
    std::unique_ptr<GameObject> _root;
};

struct DataAssetType {
    std::string name;
    DataAsset* (*create)() = nullptr;
};

class DataAssetRegistry {
  public:
    static void Register(const DataAssetType* type);
    static const DataAssetType* Find(const std::string& name);
};

namespace detail {
struct DataAssetRegistrar {
    explicit DataAssetRegistrar(const DataAssetType& t) { DataAssetRegistry::Register(&t); }
};
}  // namespace detail

}  // namespace hive

// In the class body of a data asset: HIVE_DATA_ASSET(BeeData)
#define HIVE_DATA_ASSET(T) \
  public:                  \
    static constexpr const char* kTypeName = #T;

// Once per data asset class, in its .cpp file.
#define HIVE_REGISTER_DATA_ASSET(T)                                                                         \
    static const ::hive::DataAssetType hive_asset_type_##T{#T,                                              \
                                                           []() -> ::hive::DataAsset* { return new T(); }}; \
    static const ::hive::detail::DataAssetRegistrar hive_asset_registrar_##T(hive_asset_type_##T)
