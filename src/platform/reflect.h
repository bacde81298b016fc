#pragma once
// Designer fields. Every component and data asset declares its fields once, in
// Reflect(FieldVisitor&); the same declaration serves loading from JSON, copying a
// template, and checking data. A field is handed to the visitor as a FieldRef: its
// kind and a pointer, plus what the kind needs (enum names, the accepted target of a
// reference, how to reach the elements of a list).
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/ref.h"
#include "platform/types.h"

namespace hive {

class Object;
class GameObject;
class Asset;

struct EnumInfo {
    std::string typeName;
    std::vector<std::pair<std::string, int>> entries;
    const char* NameOf(int value) const;
    bool ValueOf(const std::string& name, int& value) const;
    std::string AllNames() const;  // "Yellow, Purple, Orange"
};

template <class E>
const EnumInfo& EnumInfoOf();  // specialised by HIVE_ENUM

// Field flags.
inline constexpr int kRequired = 1;

struct FieldRef {
    enum class Kind { Int, Float, Bool, String, Vec2, Vec3, Vec4, Color, Enum, Ref, Asset, List };
    Kind kind = Kind::Int;
    void* ptr = nullptr;
    int flags = 0;
    // Enum
    const EnumInfo* enumInfo = nullptr;
    int (*getEnum)(const void*) = nullptr;
    void (*setEnum)(void*, int) = nullptr;
    // Ref: which objects the reference may point at, and the name of that type.
    bool (*accepts)(Object*) = nullptr;
    bool refToGameObject = false;
    const char* refTypeName = "";
    // Asset: resolves a name, writes the asset into the field; false when absent or of another type.
    bool (*setAsset)(void*, const std::string& name, std::string& error) = nullptr;
    const std::string* (*assetName)(const void*) = nullptr;
    void (*copyAsset)(const void* from, void* to) = nullptr;
    // List
    size_t (*listSize)(const void*) = nullptr;
    void (*listResize)(void*, size_t) = nullptr;
    FieldRef (*listAt)(void*, size_t) = nullptr;

    bool required() const { return (flags & kRequired) != 0; }
};

// Asset reference by name; the resources service owns the asset for the engine's life.
template <class T>
struct AssetRef {
    std::string name;
    T* asset = nullptr;
    T* get() const { return asset; }
    T* operator->() const { return asset; }
    explicit operator bool() const { return asset != nullptr; }
};

// Looks an asset up by name through the current engine's resources (resources.cpp).
Asset* ResolveAssetByName(const std::string& name, std::string& error);

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsAssetRef : std::false_type {};
template <class T>
struct IsAssetRef<AssetRef<T>> : std::true_type {};
}  // namespace detail

template <class T>
FieldRef MakeField(T& value, int flags = 0);

class FieldVisitor {
  public:
    virtual ~FieldVisitor() = default;
    virtual void Visit(const char* name, const FieldRef& field) = 0;

    template <class T>
    void operator()(const char* name, T& value, int flags = 0) {
        Visit(name, MakeField(value, flags));
    }
};

template <class T>
FieldRef MakeField(T& value, int flags) {
    FieldRef f;
    f.ptr = &value;
    f.flags = flags;
    using K = FieldRef::Kind;
    if constexpr (std::is_same_v<T, bool>) {
        f.kind = K::Bool;
    } else if constexpr (std::is_same_v<T, int32_t>) {
        f.kind = K::Int;
    } else if constexpr (std::is_same_v<T, float>) {
        f.kind = K::Float;
    } else if constexpr (std::is_same_v<T, std::string>) {
        f.kind = K::String;
    } else if constexpr (std::is_same_v<T, Vec2>) {
        f.kind = K::Vec2;
    } else if constexpr (std::is_same_v<T, Vec3>) {
        f.kind = K::Vec3;
    } else if constexpr (std::is_same_v<T, Vec4>) {
        f.kind = K::Vec4;
    } else if constexpr (std::is_same_v<T, Color>) {
        f.kind = K::Color;
    } else if constexpr (std::is_enum_v<T>) {
        f.kind = K::Enum;
        f.enumInfo = &EnumInfoOf<T>();
        f.getEnum = [](const void* p) { return static_cast<int>(*static_cast<const T*>(p)); };
        f.setEnum = [](void* p, int v) { *static_cast<T*>(p) = static_cast<T>(v); };
    } else if constexpr (detail::IsRef<T>::value) {
        using Target = std::remove_pointer_t<decltype(std::declval<T>().get())>;
        f.kind = K::Ref;
        f.ptr = static_cast<RefBase*>(&value);
        f.accepts = [](Object* o) { return o != nullptr && dynamic_cast<Target*>(o) != nullptr; };
        f.refToGameObject = std::is_same_v<Target, GameObject>;
        f.refTypeName = Target::kTypeName;
    } else if constexpr (detail::IsAssetRef<T>::value) {
        using Target = std::remove_pointer_t<decltype(std::declval<T>().get())>;
        f.kind = K::Asset;
        f.setAsset = [](void* p, const std::string& name, std::string& error) {
            auto* ref = static_cast<T*>(p);
            ref->name = name;
            ref->asset = nullptr;
            if (name.empty()) return true;
            Asset* a = ResolveAssetByName(name, error);
            if (!a) return false;
            ref->asset = dynamic_cast<Target*>(a);
            if (!ref->asset) {
                error = std::string("asset \"") + name + "\" is not a " + Target::kTypeName;
                return false;
            }
            return true;
        };
        f.assetName = [](const void* p) { return &static_cast<const T*>(p)->name; };
        f.copyAsset = [](const void* from, void* to) { *static_cast<T*>(to) = *static_cast<const T*>(from); };
    } else if constexpr (detail::IsVector<T>::value) {
        using E = typename T::value_type;
        f.kind = K::List;
        f.listSize = [](const void* p) { return static_cast<const T*>(p)->size(); };
        f.listResize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
        f.listAt = [](void* p, size_t i) { return MakeField<E>((*static_cast<T*>(p))[i], 0); };
    } else {
        static_assert(sizeof(T) == 0, "this field type cannot be reflected");
    }
    return f;
}

// Collects the fields of one Reflect call in order, for copying and checking.
class FieldCollector : public FieldVisitor {
  public:
    struct Entry {
        const char* name;
        FieldRef field;
    };
    std::vector<Entry> fields;
    void Visit(const char* name, const FieldRef& field) override { fields.push_back({name, field}); }
};

// Copies the value of one field into another of the same shape; references are
// passed through remap (which may leave them unchanged).
void CopyField(const FieldRef& from, const FieldRef& to, ObjectId (*remap)(ObjectId, void*), void* ctx);

}  // namespace hive

// Reflects an enum by its enumerator names: HIVE_ENUM(ZoneColor, Yellow, Purple, Orange).
#define HIVE_ENUM_STR_(x) #x
#define HIVE_ENUM(E, ...)                                                                                \
    template <>                                                                                          \
    inline const ::hive::EnumInfo& ::hive::EnumInfoOf<E>() {                                             \
        static const ::hive::EnumInfo info = [] {                                                        \
            using enum E;                                                                                \
            const E values[] = {__VA_ARGS__};                                                            \
            ::hive::EnumInfo out;                                                                        \
            out.typeName = #E;                                                                           \
            if (auto p = out.typeName.rfind(':'); p != std::string::npos)                                \
                out.typeName = out.typeName.substr(p + 1);                                               \
            std::string names = HIVE_ENUM_STR_((__VA_ARGS__));                                           \
            names = names.substr(1, names.size() - 2);                                                   \
            size_t start = 0, i = 0;                                                                     \
            for (E v : values) {                                                                         \
                size_t comma = names.find(',', start);                                                   \
                std::string n =                                                                          \
                    names.substr(start, comma == std::string::npos ? std::string::npos : comma - start); \
                while (!n.empty() && n.front() == ' ') n.erase(0, 1);                                    \
                while (!n.empty() && n.back() == ' ') n.pop_back();                                      \
                out.entries.emplace_back(n, static_cast<int>(v));                                        \
                start = comma == std::string::npos ? names.size() : comma + 1;                           \
                ++i;                                                                                     \
            }                                                                                            \
            return out;                                                                                  \
        }();                                                                                             \
        return info;                                                                                     \
    }
