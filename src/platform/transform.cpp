#include "platform/transform.h"

#include <algorithm>
#include <new>

#if HIVE_RESERVED_SPACE
#include <sys/mman.h>
#endif

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/scene.h"

namespace hive {

namespace detail {

#if HIVE_RESERVED_SPACE
// Room for 64 million entries' places, 1 GiB of address space and no memory until used: more
// transforms than that would not fit in a phone's or a desktop's memory in any case. Where the
// system grants less (a limit on address space), the store holds fewer.
static constexpr size_t kMostPlaces = size_t{1} << 26;
#endif

TransformStore::TransformStore() {
#if HIVE_RESERVED_SPACE
    if (!_placeSpace.Reserve(kMostPlaces * sizeof(TransformPlace), kBlockSize * sizeof(TransformPlace)))
        throw std::bad_alloc();
    _places = reinterpret_cast<TransformPlace*>(_placeSpace.data());
#if defined(MADV_HUGEPAGE)
    // In large pages where the system has them (only advice: refused, the places still work).
    madvise(_placeSpace.data(), _placeSpace.reserved(), MADV_HUGEPAGE);
#endif
#endif
}

void TransformStore::AddBlock() {
#if HIVE_RESERVED_SPACE
    // The places lie past every block's so far; the rest of the block is its own. They are made
    // usable a whole large page at a time: a block's worth at a time, each would be laid out in
    // small pages as it is first written.
    const size_t places = (_blocks.size() + 1) * kBlockSize * sizeof(TransformPlace);
    const size_t page = std::min((places + kLargePage - 1) / kLargePage * kLargePage, _placeSpace.reserved());
    if (!_placeSpace.Commit(std::max(places, page))) throw std::bad_alloc();
#endif
    if (LargePageBytes(kLargePage)) {
        if (!_blocksLeft) {
            _blockPiece = reinterpret_cast<Block*>(LargePageAllocator<char>().allocate(kLargePage));
            _blocksLeft = kLargePage / sizeof(Block);
        }
        _blocks.push_back(new (_blockPiece++) Block());
        --_blocksLeft;
    } else {
        _blocks.push_back(new Block());
    }
}

uint32_t TransformStore::Allocate(Transform* owner) {
    uint32_t index;
    if (!_free.empty()) {
        index = _free.back();
        _free.pop_back();
    } else {
        if ((_size >> kBlockBits) >= _blocks.size()) AddBlock();
        index = _size++;
        _kin.emplace_back();
    }
    place(index) = TransformPlace{};
    link(index).parent = kNoTransform;  // the generation stays: it counts the entry's lives
    node(index) = TransformNode{};
    node(index).owner = owner;
    world(index) = Mat4(1.0f);
    inverse(index) = Mat4(1.0f);
    return index;
}

void TransformStore::Free(uint32_t index) {
    // Its children went before it (an object deletes its children first); any left are roots now.
    for (uint32_t c = _kin[index].firstChild; c != kNoTransform;) {
        const uint32_t next = _kin[c].nextSibling;
        _kin[c].nextSibling = _kin[c].previousSibling = kNoTransform;
        link(c).parent = kNoTransform;
        c = next;
    }
    Unlink(index);
    _kin[index] = TransformKin{};
    node(index).owner = nullptr;
    TransformLink& l = link(index);
    if (++l.generation == 0) l.generation = 1;
    ++_linkChanges;
    _free.push_back(index);
}

void TransformStore::MakeWorld(uint32_t index) {
    TransformPlace& p = place(index);
    TransformNode& n = node(index);
    Mat4& w = world(index);
    const uint32_t parent = link(index).parent;
    // The parent's matrix first: while it is made (a chain of cold entries, a bee's handle under
    // a bee that moved), this entry's rotation and matrix are on their way.
    PrefetchMaking(n, w);
    const Mat4* above = parent != kNoTransform ? &World(parent) : nullptr;
    const Mat4 local = glm::translate(Mat4(1.0f), p.localPosition) * glm::mat4_cast(n.localRotation) *
                       glm::scale(Mat4(1.0f), n.localScale);
    w = above ? *above * local : local;
    p.worldIdentity = w == Mat4(1.0f);
    p.dirty = 0;
    p.inverseValid = 0;
    ++n.worldStamp;
}

void TransformStore::Unlink(uint32_t index) {
    const uint32_t parent = link(index).parent;
    if (parent == kNoTransform) return;
    TransformKin& k = _kin[index];
    TransformKin& up = _kin[parent];
    (k.previousSibling != kNoTransform ? _kin[k.previousSibling].nextSibling : up.firstChild) = k.nextSibling;
    (k.nextSibling != kNoTransform ? _kin[k.nextSibling].previousSibling : up.lastChild) = k.previousSibling;
    k.nextSibling = k.previousSibling = kNoTransform;
    link(index).parent = kNoTransform;
}

void TransformStore::SetParent(uint32_t index, uint32_t parent) {
    Unlink(index);
    if (parent != kNoTransform) {
        TransformKin& k = _kin[index];
        TransformKin& up = _kin[parent];
        k.previousSibling = up.lastChild;
        (up.lastChild != kNoTransform ? _kin[up.lastChild].nextSibling : up.firstChild) = index;
        up.lastChild = index;
    }
    link(index).parent = parent;
    ++_linkChanges;
}

void TransformStore::MarkDirty(uint32_t index) {
    TransformPlace& p = place(index);
    if (p.dirty) return;  // everything below is already dirty
    p.dirty = 1;
    for (uint32_t c = _kin[index].firstChild; c != kNoTransform; c = _kin[c].nextSibling) MarkDirty(c);
}

Vec3 TransformStore::Position(uint32_t index) {
    // Under a folder the local position is the world one: a bee that moved since its world
    // matrix was last made is not made again to be asked where it is.
    const uint32_t parent = link(index).parent;
    // A parent out of date is made first; if it is no folder, this entry's matrix comes next.
    if (parent != kNoTransform && place(parent).dirty) PrefetchMaking(node(index), world(index));
    if (parent == kNoTransform || WorldIsIdentity(parent)) return place(index).localPosition;
    return Vec3(World(index)[3]);
}

void TransformStore::SetPosition(uint32_t index, const Vec3& p) {
    const uint32_t parent = link(index).parent;
    SetLocalPosition(index, parent == kNoTransform ? p : ToLocal(parent, p));
}

void TransformStore::SetRotation(uint32_t index, const Quat& q) {
    const uint32_t parent = link(index).parent;
    SetLocalRotation(index, parent == kNoTransform ? q : glm::inverse(WorldRotation(parent)) * q);
}

}  // namespace detail

Transform::Transform(GameObject* owner) : _owner(owner) {
    detail::TransformStore& store = detail::TransformStore::Get();
    // Allocate comes first because it may create the block that the two cached pointers point
    // into.
    _index = store.Allocate(this);
    _node = &store.node(_index);
    _place = &store.place(_index);
}

Transform::~Transform() {
    detail::TransformStore::Get().Free(_index);
}

void Transform::SetLocalPosition(const Vec3& p) {
    detail::TransformStore::Get().SetLocalPosition(_index, p);
}
void Transform::SetLocalRotation(const Quat& q) {
    detail::TransformStore::Get().SetLocalRotation(_index, q);
}
void Transform::SetLocalScale(const Vec3& s) {
    detail::TransformStore::Get().SetLocalScale(_index, s);
}

// The reference points into the store's cache, and a later rebuild overwrites it; copy the matrix
// to keep a snapshot.
const Mat4& Transform::localToWorld() const {
    return detail::TransformStore::Get().World(_index);
}

const Mat4& Transform::worldToLocal() const {
    return detail::TransformStore::Get().Inverse(_index);
}

Vec3 Transform::position() const {
    return detail::TransformStore::Get().Position(_index);
}

Quat Transform::rotation() const {
    return detail::TransformStore::Get().WorldRotation(_index);
}

Vec3 Transform::lossyScale() const {
    return detail::TransformStore::Get().LossyScale(_index);
}

void Transform::SetPosition(const Vec3& p) {
    detail::TransformStore::Get().SetPosition(_index, p);
}

void Transform::SetRotation(const Quat& q) {
    detail::TransformStore::Get().SetRotation(_index, q);
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation is left alone.
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    Vec3 up = worldUp;
    // Within about 0.8 degrees of up or down the cross product with up nearly vanishes, so z takes
    // over, as when looking straight down with the default up.
    if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = Vec3(0, 0, 1);
    // quatLookAtLH builds a rotation whose forward is +z, as ours.
    SetRotation(glm::quatLookAtLH(dir, up));
}

size_t Transform::childCount() const {
    size_t n = 0;
    for (auto it = children().begin(); it != children().end(); ++it) ++n;
    return n;
}

Transform* Transform::GetChild(size_t i) const {
    for (Transform* c : children())
        if (i-- == 0) return c;
    return nullptr;
}

size_t Transform::siblingIndex() const {
    if (_parent) {
        const detail::TransformStore& store = detail::TransformStore::Get();
        size_t i = 0;
        for (uint32_t at = store.kin(_index).previousSibling; at != detail::kNoTransform;
             at = store.kin(at).previousSibling)
            ++i;
        return i;
    }
    const Scene* scene = _owner->scene();
    if (!scene) return 0;
    const std::vector<GameObject*>& roots = scene->roots();  // squeezed: each root knows its place
    const size_t i = _owner->_rootIndex;
    return i < roots.size() && roots[i] == _owner ? i : 0;
}

Transform* Transform::Find(const std::string& path) const {
    const Transform* at = this;
    size_t start = 0;
    while (at && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (Transform* c : at->children())
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        if (slash == std::string::npos) return const_cast<Transform*>(at);
        start = slash + 1;
    }
    return nullptr;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    return ancestor && detail::TransformStore::Get().IsBelow(_index, ancestor->_index);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == _parent) return;
    if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
    // Only a move that keeps the world placement needs it from before the move.
    Vec3 worldPos{}, worldScale{};
    Quat worldRot{};
    if (worldPositionStays) {
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }

    // Out of the old parent's children (or the scene's roots), to the end of the new one's.
    Scene* scene = _owner->scene();
    if (!_parent && scene) scene->RemoveRoot(_owner);
    _parent = newParent;
    detail::TransformStore::Get().SetParent(_index, _parent ? _parent->_index : detail::kNoTransform);
    if (!_parent && scene) scene->AddRoot(_owner);

    if (worldPositionStays) {
        const Vec3 parentScale = _parent ? _parent->lossyScale() : Vec3(1);
        Quat parentRot = _parent ? _parent->rotation() : Quat(1, 0, 0, 0);
        _node->localRotation = glm::normalize(glm::inverse(parentRot) * worldRot);
        _node->localScale = Vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                                 parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                                 parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z);
        MarkDirty();
        SetPosition(worldPos);
    } else {
        MarkDirty();
    }

    // Moving under an inactive parent (or out of one) changes what is live.
    if (Engine* engine = Engine::TryCurrent(); engine && scene) engine->ApplyActivation(_owner);
}

}  // namespace hive
