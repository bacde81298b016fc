#include "platform/scene_loader.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/game_object.h"

namespace hive {

using nlohmann::json;

namespace {

// Escapes a key for a JSON pointer in a single pass, so that the '~' it writes is not escaped
// again: "a/b~c" becomes "a~1b~0c".
std::string Escape(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string Child(const std::string& pointer, const std::string& key) {
    return pointer + "/" + Escape(key);
}
std::string Child(const std::string& pointer, size_t index) {
    return pointer + "/" + std::to_string(index);
}

// A reference field waiting for ResolveRefs. ref and context point into objects still being built,
// so they hold only while those objects live and the lists holding such fields keep their size.
// pointer is kept for the error line.
struct PendingRef {
    RefBase* ref;
    FieldRef field;
    std::string path;
    GameObject* context;
    std::string pointer;
};

struct BuildContext {
    std::string file;
    std::string error;
    std::vector<PendingRef> refs;
    bool allowRefs = true;

    // Keeps only the first fault, so a later call cannot hide the cause. The result is false in
    // each case, which lets a bool reader report and leave in one statement. An empty pointer,
    // meaning the document itself, is shown as "/".
    bool Fail(const std::string& pointer, const std::string& message) {
        if (error.empty()) error = file + ": " + (pointer.empty() ? "/" : pointer) + ": " + message;
        return false;
    }
    bool failed() const { return !error.empty(); }
};

const char* KindName(FieldRef::Kind k) {
    using K = FieldRef::Kind;
    switch (k) {
        case K::Int:
            return "an integer";
        case K::Float:
            return "a number";
        case K::Bool:
            return "true or false";
        case K::String:
            return "a string";
        case K::Vec2:
            return "an array of 2 numbers";
        case K::Vec3:
            return "an array of 3 numbers";
        case K::Vec4:
            return "an array of 4 numbers";
        case K::Color:
            return "a colour (\"#RRGGBB\", \"#RRGGBBAA\" or an array of 3 or 4 numbers)";
        case K::Enum:
            return "a name";
        case K::Ref:
            return "an object path";
        case K::Asset:
            return "an asset name";
        case K::List:
            return "an array";
    }
    return "a value";
}

// A JSON number as a float; false when it is beyond what a float holds (a bare conversion
// of such a double is undefined).
bool ReadFloat(const json& v, float& out) {
    if (!v.is_number()) return false;
    // 1e39 is a valid double but above the float maximum of about 3.4e38, so it is refused and out
    // is left alone.
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

// Fills n consecutive floats from an array of exactly that length. Elements before a bad one are
// already written when it returns false, so use out only on success. Vector callers pass the
// address of x, which relies on the components lying one after another in memory.
bool ReadFloats(const json& v, float* out, size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!ReadFloat(v[i], out[i])) return false;
    return true;
}

bool ReadInt32(const json& v, int32_t& out) {
    if (!v.is_number_integer()) return false;
    // The library stores a parsed non-negative integer as unsigned: 3000000000 exceeds 2147483647
    // and is refused here. Comparing as uint64_t keeps values beyond the int64_t range from
    // wrapping to negative ones in the other test.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    } else if (v.get<int64_t>() > std::numeric_limits<int32_t>::max() ||
               v.get<int64_t>() < std::numeric_limits<int32_t>::min()) {
        return false;
    }
    out = static_cast<int32_t>(v.get<int64_t>());
    return true;
}

bool ReadColor(const json& v, Color& c) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (s.size() != 7 && s.size() != 9) return false;
        if (s[0] != '#') return false;
        // Alpha starts at 255, so a six-digit colour is opaque. "#FF8000" has 7 characters, giving
        // (7 - 1) / 2 = 3 parts: 255, 128 and 0, which end as 1, about 0.502 and 0.
        unsigned parts[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
            std::string hex = s.substr(1 + i * 2, 2);
            char* end = nullptr;
            unsigned long value = std::strtoul(hex.c_str(), &end, 16);
            if (!end || *end != '\0') return false;
            parts[i] = static_cast<unsigned>(value);
        }
        c = Color{parts[0] / 255.0f, parts[1] / 255.0f, parts[2] / 255.0f, parts[3] / 255.0f};
        return true;
    }
    float f[4] = {1, 1, 1, 1};
    if (v.is_array() && v.size() == 3 && ReadFloats(v, f, 3)) {
        c = Color{f[0], f[1], f[2], 1};
        return true;
    }
    if (ReadFloats(v, f, 4)) {
        c = Color{f[0], f[1], f[2], f[3]};
        return true;
    }
    return false;
}

// Writes one JSON value into the field behind f.ptr. The cast follows f.kind, so the kind must
// match the real type there. On failure the fault is in ctx and the field may be partly written;
// the Build functions then drop the whole result. owner is where relative reference paths start,
// null for data assets.
bool ReadValue(const json& v, const FieldRef& f, const std::string& pointer, BuildContext& ctx,
               GameObject* owner) {
    using K = FieldRef::Kind;
    auto bad = [&]() { return ctx.Fail(pointer, std::string("expected ") + KindName(f.kind)); };
    switch (f.kind) {
        case K::Int:
            if (!v.is_number_integer()) return bad();
            if (!ReadInt32(v, *static_cast<int32_t*>(f.ptr)))
                return ctx.Fail(pointer, "integer out of range");
            return true;
        case K::Float:
            if (!v.is_number()) return bad();
            if (!ReadFloat(v, *static_cast<float*>(f.ptr))) return ctx.Fail(pointer, "number out of range");
            return true;
        case K::Bool:
            if (!v.is_boolean()) return bad();
            *static_cast<bool*>(f.ptr) = v.get<bool>();
            return true;
        case K::String:
            if (!v.is_string()) return bad();
            *static_cast<std::string*>(f.ptr) = v.get<std::string>();
            return true;
        case K::Vec2:
            return ReadFloats(v, &static_cast<Vec2*>(f.ptr)->x, 2) || bad();
        case K::Vec3:
            return ReadFloats(v, &static_cast<Vec3*>(f.ptr)->x, 3) || bad();
        case K::Vec4:
            return ReadFloats(v, &static_cast<Vec4*>(f.ptr)->x, 4) || bad();
        case K::Color:
            return ReadColor(v, *static_cast<Color*>(f.ptr)) || bad();
        case K::Enum: {
            int value = 0;
            if (v.is_string() && f.enumInfo->ValueOf(v.get<std::string>(), value)) {
                f.setEnum(f.ptr, value);
                return true;
            }
            // A number counts only if NameOf gives it a non-empty name, so a value the enumeration
            // does not know is refused in this form too.
            int32_t number = 0;
            if (ReadInt32(v, number) && f.enumInfo->NameOf(number)[0] != '\0') {
                f.setEnum(f.ptr, number);
                return true;
            }
            return ctx.Fail(pointer, std::string("expected a ") + f.enumInfo->typeName + " (" +
                                         f.enumInfo->AllNames() + ")");
        }
        case K::Ref:
            if (!ctx.allowRefs) return ctx.Fail(pointer, "object references are not allowed here");
            if (v.is_null()) return true;
            if (!v.is_string()) return bad();
            // Only queued: the target may come later in the document, and this object is not
            // attached to its parent until its BuildObject call has returned, so ".." would lead
            // nowhere yet.
            ctx.refs.push_back({static_cast<RefBase*>(f.ptr), f, v.get<std::string>(), owner, pointer});
            return true;
        case K::Asset: {
            if (v.is_null()) return true;
            if (!v.is_string()) return bad();
            std::string error;
            if (!f.setAsset(f.ptr, v.get<std::string>(), error)) return ctx.Fail(pointer, error);
            return true;
        }
        case K::List: {
            if (!v.is_array()) return bad();
            // Sized once, before the elements are read: queued references keep the addresses of
            // elements, which a later resize could move.
            f.listResize(f.ptr, v.size());
            for (size_t i = 0; i < v.size(); ++i)
                if (!ReadValue(v[i], f.listAt(f.ptr, i), Child(pointer, i), ctx, owner)) return false;
            return true;
        }
    }
    return bad();
}

// Reads the designer fields of one component or asset from a JSON object.
class JsonFieldReader : public FieldVisitor {
  public:
    JsonFieldReader(const json& obj, std::string pointer, BuildContext& ctx, GameObject* owner)
        : _obj(obj), _pointer(std::move(pointer)), _ctx(ctx), _owner(owner) {}

    // Handles one field that Reflect presents. After a fault the remaining fields are skipped. A
    // field absent from the document keeps the value it already has, unless it is required.
    void Visit(const char* name, const FieldRef& field) override {
        if (_ctx.failed()) return;
        _seen.insert(name);
        auto it = _obj.find(name);
        if (it == _obj.end()) {
            if (field.required()) _ctx.Fail(Child(_pointer, name), "missing required field");
            return;
        }
        // Ref and Asset fields accept null and stay as they are, so a required one has to be
        // refused before ReadValue sees it.
        if (field.required() && it->is_null()) {
            _ctx.Fail(Child(_pointer, name), "missing required field");
            return;
        }
        ReadValue(*it, field, Child(_pointer, name), _ctx, _owner);
    }

    // Call it after Reflect: it compares the document's keys with the names Visit has noted.
    // reserved holds the keys the loader reads itself, such as "type". It returns false for an
    // earlier read fault too, so BuildObject needs only this one test.
    bool CheckUnknown(const std::set<std::string>& reserved) {
        if (_ctx.failed()) return false;
        for (auto it = _obj.begin(); it != _obj.end(); ++it)
            if (!_seen.count(it.key()) && !reserved.count(it.key()))
                return _ctx.Fail(Child(_pointer, it.key()), "unknown field");
        return true;
    }

  private:
    const json& _obj;
    std::string _pointer;
    BuildContext& _ctx;
    GameObject* _owner;
    std::set<std::string> _seen;
};

// Deeper than any island needs, and shallow enough that the loader's recursion and every walk
// over the hierarchy after it stay far from the end of the stack.
constexpr int kMaxObjectDepth = 64;

// Builds one object with its whole subtree, or returns null with the fault in ctx. Its references
// stay queued until ResolveRefs. A top-level object has depth 1, so level 64 is still built and
// level 65 is refused.
std::unique_ptr<GameObject> BuildObject(const json& doc, const std::string& pointer, BuildContext& ctx,
                                        int depth = 1) {
    if (depth > kMaxObjectDepth) {
        ctx.Fail(pointer, "objects are nested more than " + std::to_string(kMaxObjectDepth) + " deep");
        return nullptr;
    }
    if (!doc.is_object()) {
        ctx.Fail(pointer, "expected an object");
        return nullptr;
    }
    static const std::set<std::string> kObjectKeys = {"name",  "active",     "position", "rotation",
                                                      "scale", "components", "children"};
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (!kObjectKeys.count(it.key())) {
            ctx.Fail(Child(pointer, it.key()), "unknown key");
            return nullptr;
        }
    auto nameIt = doc.find("name");
    if (nameIt == doc.end() || !nameIt->is_string() || nameIt->get<std::string>().empty()) {
        ctx.Fail(Child(pointer, "name"), "expected a non-empty string");
        return nullptr;
    }
    auto object = std::make_unique<GameObject>(nameIt->get<std::string>());
    Transform& t = object->transform();

    if (auto it = doc.find("active"); it != doc.end()) {
        if (!it->is_boolean()) {
            ctx.Fail(Child(pointer, "active"), "expected true or false");
            return nullptr;
        }
        object->SetActive(it->get<bool>());
    }
    // Shared by the settings below; ReadFloats overwrites all three components whenever it
    // succeeds, so nothing carries over from one to the next.
    Vec3 v;
    if (auto it = doc.find("position"); it != doc.end()) {
        if (!ReadFloats(*it, &v.x, 3)) {
            ctx.Fail(Child(pointer, "position"), "expected an array of 3 numbers");
            return nullptr;
        }
        t.SetLocalPosition(v);
    }
    if (auto it = doc.find("rotation"); it != doc.end()) {
        if (!ReadFloats(*it, &v.x, 3)) {
            ctx.Fail(Child(pointer, "rotation"), "expected an array of 3 numbers (degrees)");
            return nullptr;
        }
        t.SetLocalEulerAngles(v);
    }
    if (auto it = doc.find("scale"); it != doc.end()) {
        float s = 0;
        if (ReadFloat(*it, s)) {
            t.SetLocalScale(Vec3(s));
        } else if (ReadFloats(*it, &v.x, 3)) {
            t.SetLocalScale(v);
        } else {
            ctx.Fail(Child(pointer, "scale"), "expected a number or an array of 3 numbers");
            return nullptr;
        }
    }
    if (auto it = doc.find("components"); it != doc.end()) {
        const std::string cp = Child(pointer, "components");
        if (!it->is_array()) {
            ctx.Fail(cp, "expected an array");
            return nullptr;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            const json& cdoc = (*it)[i];
            const std::string p = Child(cp, i);
            if (!cdoc.is_object()) {
                ctx.Fail(p, "expected an object");
                return nullptr;
            }
            auto typeIt = cdoc.find("type");
            if (typeIt == cdoc.end() || !typeIt->is_string()) {
                ctx.Fail(Child(p, "type"), "expected a component type name");
                return nullptr;
            }
            const ComponentType* type = ComponentRegistry::Find(typeIt->get<std::string>());
            if (!type) {
                ctx.Fail(Child(p, "type"), "unknown component type \"" + typeIt->get<std::string>() + "\"");
                return nullptr;
            }
            Component* c = object->AddComponent(*type);  // not live yet: no hooks run
            if (auto en = cdoc.find("enabled"); en != cdoc.end()) {
                if (!en->is_boolean()) {
                    ctx.Fail(Child(p, "enabled"), "expected true or false");
                    return nullptr;
                }
                c->SetEnabled(en->get<bool>());
            }
            JsonFieldReader reader(cdoc, p, ctx, object.get());
            c->Reflect(reader);
            if (!reader.CheckUnknown({"type", "enabled"})) return nullptr;
        }
    }
    if (auto it = doc.find("children"); it != doc.end()) {
        const std::string cp = Child(pointer, "children");
        if (!it->is_array()) {
            ctx.Fail(cp, "expected an array");
            return nullptr;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            auto child = BuildObject((*it)[i], Child(cp, i), ctx, depth + 1);
            if (!child) return nullptr;
            // The child's own subtree is complete by now. release() ends the unique_ptr's hold on
            // it as it joins this object; a child that failed never gets here, and its null ends
            // the parent's build too.
            child.release()->transform().SetParent(&object->transform(), false);
        }
    }
    return object;
}

// Follows an absolute path, which must begin with '/', as reading starts at index 1.
// "/Meadow/Zone" gives "Meadow" from index 1 and "Zone" from index 8. Parts are compared as plain
// names, so "." and ".." have no special meaning here. Each level takes the first object of that
// name and does not go back to a later namesake if the rest of the path fails.
GameObject* FindPathFromRoots(const std::vector<GameObject*>& roots, const std::string& path) {
    size_t start = 1;
    GameObject* at = nullptr;
    const std::vector<GameObject*>* level = &roots;
    std::vector<GameObject*> kids;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        at = nullptr;
        for (GameObject* g : *level)
            if (g->name() == part) {
                at = g;
                break;
            }
        if (!at) return nullptr;
        if (slash == std::string::npos) return at;
        kids.clear();
        for (Transform* c : at->transform().children()) kids.push_back(&c->gameObject());
        level = &kids;
        start = slash + 1;
    }
    return at;
}

// Stops at the first fault. roots are the document's own top-level objects, so an absolute path
// cannot reach an object outside the document.
bool ResolveRefs(BuildContext& ctx, const std::vector<GameObject*>& roots) {
    for (PendingRef& r : ctx.refs) {
        std::string objectPath = r.path;
        std::string typeName;
        // The last colon parts path from type: "/Meadow:Zone" gives "/Meadow" and "Zone", while
        // ":Zone" gives an empty path, meaning the object itself.
        if (size_t colon = r.path.rfind(':'); colon != std::string::npos) {
            objectPath = r.path.substr(0, colon);
            typeName = r.path.substr(colon + 1);
        }
        if (objectPath.empty() && typeName.empty()) continue;  // no reference
        GameObject* target = nullptr;
        if (objectPath.empty() || objectPath == ".") {
            target = r.context;
        } else if (objectPath[0] == '/') {
            target = FindPathFromRoots(roots, objectPath);
        } else {
            // A relative path is walked from the field's own object: "../Box" goes to the parent,
            // then to its child Box. A root has no parent, so ".." there makes target null, which
            // ends the loop and is reported below.
            target = r.context;
            size_t start = 0;
            while (target && start <= objectPath.size()) {
                size_t slash = objectPath.find('/', start);
                std::string part =
                    objectPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
                if (part == "..") {
                    Transform* p = target->transform().parent();
                    target = p ? &p->gameObject() : nullptr;
                } else if (part != "." && !part.empty()) {
                    Transform* c = target->transform().Find(part);
                    target = c ? &c->gameObject() : nullptr;
                }
                if (slash == std::string::npos) break;
                start = slash + 1;
            }
        }
        if (!target) return ctx.Fail(r.pointer, "no object at \"" + objectPath + "\"");
        Object* chosen = nullptr;
        if (r.field.refToGameObject) {
            if (!typeName.empty()) return ctx.Fail(r.pointer, "a GameObject reference names no component");
            chosen = target;
        } else if (!typeName.empty()) {
            // The exact type name picks the component, the first if several share it; accepts then
            // checks that it fits the field.
            for (const auto& c : target->components())
                if (c->type().name == typeName) {
                    chosen = c.get();
                    break;
                }
            if (!chosen)
                return ctx.Fail(r.pointer, "object \"" + target->name() + "\" has no component " + typeName);
            if (!r.field.accepts(chosen))
                return ctx.Fail(r.pointer, typeName + " is not a " + r.field.refTypeName);
        } else {
            for (const auto& c : target->components())
                if (r.field.accepts(c.get())) {
                    chosen = c.get();
                    break;
                }
            if (!chosen)
                return ctx.Fail(r.pointer,
                                "object \"" + target->name() + "\" has no component " + r.field.refTypeName);
        }
        r.ref->SetId(chosen->id());
    }
    return true;
}

}  // namespace

// out is assigned only when the parse succeeds; on failure it keeps its former value.
bool SceneLoader::ParseJson(const std::string& text, const std::string& file, json& out, std::string& error) {
    try {
        out = json::parse(text);
    } catch (const json::exception& e) {
        // nlohmann's message already says where: "parse error at line 3, column 7: ...", and a
        // number beyond a double ("number overflow parsing '1e400'") is an error of another kind.
        std::string what = e.what();
        // Cuts the library's leading tag: "[json.exception.parse_error.101] parse error at ..."
        // becomes "parse error at ...".
        if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
        error = file + ": /: invalid JSON: " + what;
        return false;
    }
    return true;
}

bool SceneLoader::ReadJsonFile(const std::string& path, json& out, std::string& error) {
    // A data file many times the size of the largest island is a mistake (or an attack), and
    // parsing it would take the whole memory: it is refused before a byte is read.
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxDataFileBytes) {
        error = path + ": /: the file holds " + std::to_string(size / (1024 * 1024)) + " MB, more than the " +
                std::to_string(kMaxDataFileBytes / (1024 * 1024)) + " MB a data file may hold";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": /: cannot read the file";
        return false;
    }
    try {
        std::stringstream buffer;
        buffer << in.rdbuf();
        return ParseJson(buffer.str(), path, out, error);
    } catch (const std::bad_alloc&) {
        error = path + ": /: there is not enough memory to load the file";
        return false;
    }
}

// The objects are held in unique_ptrs until the end, so a fault frees them and leaves roots
// untouched. On success they pass to the caller as raw pointers; former entries of roots are
// cleared, not deleted.
bool SceneLoader::BuildScene(const json& doc, const std::string& file, std::vector<GameObject*>& roots,
                             std::string& error) {
    BuildContext ctx;
    ctx.file = file;
    std::vector<std::unique_ptr<GameObject>> built;
    if (!doc.is_object()) {
        ctx.Fail("", "expected an object with \"objects\"");
    } else {
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "objects") ctx.Fail(Child("", it.key()), "unknown key");
        auto objects = doc.find("objects");
        if (!ctx.failed() && (objects == doc.end() || !objects->is_array())) {
            ctx.Fail("/objects", "expected an array");
        } else if (!ctx.failed()) {
            for (size_t i = 0; i < objects->size() && !ctx.failed(); ++i) {
                auto o = BuildObject((*objects)[i], Child("/objects", i), ctx);
                if (o) built.push_back(std::move(o));
            }
        }
    }
    std::vector<GameObject*> raw;
    for (auto& o : built) raw.push_back(o.get());
    // Skipped after a fault, when queued entries may point into objects already destroyed.
    if (!ctx.failed()) ResolveRefs(ctx, raw);
    if (ctx.failed()) {
        error = ctx.error;
        return false;
    }
    roots.clear();
    for (auto& o : built) roots.push_back(o.release());
    return true;
}

std::unique_ptr<GameObject> SceneLoader::BuildPrefab(const json& doc, const std::string& file,
                                                     std::string& error) {
    BuildContext ctx;
    ctx.file = file;
    auto root = BuildObject(doc, "", ctx);
    // The prefab's root is the only top-level object, so absolute paths in a prefab begin with the
    // root's own name. A null root comes with its fault already in ctx.
    if (root) ResolveRefs(ctx, {root.get()});
    if (ctx.failed()) {
        error = ctx.error;
        return nullptr;
    }
    return root;
}

std::unique_ptr<DataAsset> SceneLoader::BuildDataAsset(const json& doc, const std::string& file,
                                                       std::string& error) {
    BuildContext ctx;
    ctx.file = file;
    // ResolveRefs is not called for an asset, so a queued reference would stay unset without a
    // word. ReadValue refuses it instead, even a null one.
    ctx.allowRefs = false;
    if (!doc.is_object()) {
        ctx.Fail("", "expected an object");
        error = ctx.error;
        return nullptr;
    }
    auto typeIt = doc.find("type");
    if (typeIt == doc.end() || !typeIt->is_string()) {
        ctx.Fail("/type", "expected a data asset type name");
        error = ctx.error;
        return nullptr;
    }
    const DataAssetType* type = DataAssetRegistry::Find(typeIt->get<std::string>());
    if (!type) {
        ctx.Fail("/type", "unknown data asset type \"" + typeIt->get<std::string>() + "\"");
        error = ctx.error;
        return nullptr;
    }
    std::unique_ptr<DataAsset> asset(type->create());
    JsonFieldReader reader(doc, "", ctx, nullptr);
    asset->Reflect(reader);
    // The result can be ignored, because a fault found here is also in ctx, which is tested next.
    reader.CheckUnknown({"type"});
    if (ctx.failed()) {
        error = ctx.error;
        return nullptr;
    }
    return asset;
}

}  // namespace hive
