/*
 * Translates enum values to names and back, finds assets by name, and copies one reflected field
 * into another. CopyField picks the cast by the field's kind and leaves enums, assets and lists to
 * the typed callbacks that MakeField stored in the FieldRef.
 */
#include "platform/reflect.h"

#include "platform/engine.h"
#include "platform/resources.h"

namespace hive {

const char* EnumInfo::NameOf(int value) const {
    // Where two enumerators share a value, the earlier name is given.
    for (const auto& [n, v] : entries)
        if (v == value) return n.c_str();
    return "";
}

// The match is exact, case included; on failure value keeps what it held.
bool EnumInfo::ValueOf(const std::string& name, int& value) const {
    for (const auto& [n, v] : entries)
        if (n == name) {
            value = v;
            return true;
        }
    return false;
}

std::string EnumInfo::AllNames() const {
    std::string out;
    for (const auto& [n, v] : entries) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

Asset* ResolveAssetByName(const std::string& name, std::string& error) {
    Engine* e = Engine::TryCurrent();
    if (!e) {
        error = "no engine to load asset \"" + name + "\"";
        return nullptr;
    }
    return e->resources().Find(name, error);
}

void CopyField(const FieldRef& from, const FieldRef& to, ObjectId (*remap)(ObjectId, void*), void* ctx) {
    using K = FieldRef::Kind;
    // The casts below rely on the kind, so a mismatch leaves the target as it was.
    if (from.kind != to.kind) return;
    switch (from.kind) {
        case K::Int:
            *static_cast<int32_t*>(to.ptr) = *static_cast<const int32_t*>(from.ptr);
            break;
        case K::Float:
            *static_cast<float*>(to.ptr) = *static_cast<const float*>(from.ptr);
            break;
        case K::Bool:
            *static_cast<bool*>(to.ptr) = *static_cast<const bool*>(from.ptr);
            break;
        case K::String:
            *static_cast<std::string*>(to.ptr) = *static_cast<const std::string*>(from.ptr);
            break;
        case K::Vec2:
            *static_cast<Vec2*>(to.ptr) = *static_cast<const Vec2*>(from.ptr);
            break;
        case K::Vec3:
            *static_cast<Vec3*>(to.ptr) = *static_cast<const Vec3*>(from.ptr);
            break;
        case K::Vec4:
            *static_cast<Vec4*>(to.ptr) = *static_cast<const Vec4*>(from.ptr);
            break;
        case K::Color:
            *static_cast<Color*>(to.ptr) = *static_cast<const Color*>(from.ptr);
            break;
        case K::Enum:
            to.setEnum(to.ptr, from.getEnum(from.ptr));
            break;
        case K::Ref: {
            ObjectId id = static_cast<const RefBase*>(from.ptr)->id();
            // With no remap the copy refers to the same object as the source.
            static_cast<RefBase*>(to.ptr)->SetId(remap ? remap(id, ctx) : id);
            break;
        }
        case K::Asset:
            // Name and resolved pointer travel together, so a copy needs no second lookup.
            from.copyAsset(from.ptr, to.ptr);
            break;
        case K::List: {
            const size_t n = from.listSize(from.ptr);
            // Resizing comes before listAt, since it may move the elements; 3 copied over 5 drops
            // the last 2.
            to.listResize(to.ptr, n);
            // Elements are fields themselves, so references inside a list are remapped too.
            for (size_t i = 0; i < n; ++i)
                CopyField(from.listAt(from.ptr, i), to.listAt(to.ptr, i), remap, ctx);
            break;
        }
    }
}

}  // namespace hive
