#pragma once
// TransformStore: the placement data of every transform of the run, side by side in memory.
// A transform holds an index into it, fixed from its creation to its destruction (a freed index
// is handed to the next transform made). The data sits in blocks of kBlockSize entries that never
// move, so walking many transforms (a tween per bee, the drawing walk) reads memory in order,
// and a reference to an entry stays good for as long as its transform lives. Where the system
// can reserve address space (HIVE_RESERVED_SPACE), the places of all blocks lie in one array
// instead, each block's right after the one before: a walk over a crowd's places is then one
// stream, never broken every kBlockSize entries by the rest of a block.
//
// Tweens keep the index and generation of the transform they move: while the generation holds,
// the entry is that transform's, and its object is alive.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/large_pages.h"
#include "platform/reserved_space.h"
#include "platform/types.h"

namespace hive {

class Transform;

namespace detail {

// A transform's entry is kept in three arrays side by side, split by who reads what: a moving
// object (a bee on its way, a tween) reads and writes its position and checks its link, and never
// needs the line with its rotation and scale. The positions stay 16 bytes apart, four to a line:
// the tweens' plain lane writes them eight at a time.
//
// The local position and the dirty flags, 16 bytes. A dirty transform has only dirty transforms
// below it, so marking stops at the first one already dirty: a bee moved every frame touches none
// of its children again. The flags sit beside the position, which every move writes anyway.
struct TransformPlace {
    Vec3 localPosition{0, 0, 0};
    uint8_t dirty = 1;
    uint8_t inverseValid = 0;
    uint8_t worldIdentity = 0;  // the world matrix last made is the identity (a folder at the origin)
    uint8_t unused = 0;
};
// Where the entry hangs and whose it is now, 8 bytes.
struct TransformLink {
    uint32_t parent = 0;      // index of the parent's entry, kNoTransform at the root
    uint32_t generation = 1;  // changes each time the entry is freed
};
// The rest of what the world matrix is made from.
struct TransformNode {
    Quat localRotation{1, 0, 0, 0};
    Vec3 localScale{1, 1, 1};
    uint32_t worldStamp = 0;  // changes each time the world matrix is made again
    Transform* owner = nullptr;
};

inline constexpr uint32_t kNoTransform = 0xFFFFFFFFu;

// Where the entry stands among its parent's children, and where its own children begin and end,
// 16 bytes: a list through the store in the children's order, so that walking down a hierarchy
// (marking it out of date) reads the store alone, and any child leaves its parent in constant
// time, be it one of a hundred thousand. Kept apart from the placement arrays.
struct TransformKin {
    uint32_t firstChild = kNoTransform;
    uint32_t lastChild = kNoTransform;
    uint32_t nextSibling = kNoTransform;
    uint32_t previousSibling = kNoTransform;
};

class TransformStore {
  public:
    static constexpr uint32_t kBlockBits = 10;
    static constexpr uint32_t kBlockSize = 1u << kBlockBits;

    // The run's one store. It is never destroyed: transforms of static objects may outlive main().
    static TransformStore& Get() {
        static TransformStore* store = new TransformStore();
        return *store;
    }

    uint32_t Allocate(Transform* owner);
    void Free(uint32_t index);

    TransformPlace& place(uint32_t index) { return *placeAt(index); }
    TransformLink& link(uint32_t index) {
        return _blocks[index >> kBlockBits]->links[index & (kBlockSize - 1)];
    }
    TransformNode& node(uint32_t index) {
        return _blocks[index >> kBlockBits]->nodes[index & (kBlockSize - 1)];
    }
    const TransformKin& kin(uint32_t index) const { return _kin[index]; }
    Mat4& world(uint32_t index) { return _blocks[index >> kBlockBits]->world[index & (kBlockSize - 1)]; }
    Mat4& inverse(uint32_t index) { return _blocks[index >> kBlockBits]->inverse[index & (kBlockSize - 1)]; }
    // Asks the caches for an entry's place and link ahead of their use, for a walk over many
    // objects in an order of their own (the sequences' members). Any index may be given. Always
    // inline: GCC takes a function that only prefetches for one without effects, and drops the
    // call before it is inlined.
    [[gnu::always_inline]] void Prefetch(uint32_t index) const {
        if (index >= _size) return;
        const Block& b = *_blocks[index >> kBlockBits];
        __builtin_prefetch(placeAt(index), 1);
        __builtin_prefetch(&b.links[index & (kBlockSize - 1)]);
    }
    // The same, with the rotation and scale as well: for a turn.
    [[gnu::always_inline]] void PrefetchTurn(uint32_t index) const {
        if (index >= _size) return;
        const Block& b = *_blocks[index >> kBlockBits];
        __builtin_prefetch(placeAt(index), 1);
        __builtin_prefetch(&b.links[index & (kBlockSize - 1)]);
        __builtin_prefetch(&b.nodes[index & (kBlockSize - 1)], 1);
    }
    // The same for an entry's place among its parent's children, ahead of a move to another parent.
    [[gnu::always_inline]] void PrefetchKin(uint32_t index) const {
        if (index < _kin.size()) __builtin_prefetch(&_kin[index], 1);
    }
    // Whether (index, generation) still names a living transform.
    bool Holds(uint32_t index, uint32_t generation) {
        return index < _size && link(index).generation == generation && node(index).owner;
    }

    // The world matrix, made from the parents' when out of date.
    const Mat4& World(uint32_t index) {
        if (place(index).dirty) MakeWorld(index);
        return world(index);
    }
    // Its inverse, cached until the transform or one above it changes.
    const Mat4& Inverse(uint32_t index) {
        TransformPlace& p = place(index);
        if (p.dirty) MakeWorld(index);
        if (!p.inverseValid) {
            inverse(index) = glm::inverse(world(index));
            p.inverseValid = 1;
        }
        return inverse(index);
    }
    // Whether the entry stands at the origin, unturned and unscaled (a folder): its children's
    // world and local positions are then one.
    bool WorldIsIdentity(uint32_t index) {
        TransformPlace& p = place(index);
        if (p.dirty) MakeWorld(index);
        return p.worldIdentity;
    }
    // A world position in the space of the entry's children: through its inverse, or as it is
    // under a folder, which spares a bee that moves under one a matrix product per frame.
    Vec3 ToLocal(uint32_t index, const Vec3& worldPosition) {
        if (WorldIsIdentity(index)) return worldPosition;
        return Vec3(Inverse(index) * Vec4(worldPosition, 1));
    }
    // The world rotation, from the parents' local rotations (as Transform::rotation()).
    Quat WorldRotation(uint32_t index) {
        const uint32_t parent = link(index).parent;
        const Quat& local = node(index).localRotation;
        return parent == kNoTransform ? local : glm::normalize(WorldRotation(parent) * local);
    }
    // The scale of the parents times its own (as Transform::lossyScale()).
    Vec3 LossyScale(uint32_t index) {
        const uint32_t parent = link(index).parent;
        const Vec3& local = node(index).localScale;
        return parent == kNoTransform ? local : LossyScale(parent) * local;
    }
    // Whether ancestor is the entry itself or one above it.
    bool IsBelow(uint32_t index, uint32_t ancestor) {
        for (uint32_t at = index; at != kNoTransform; at = link(at).parent)
            if (at == ancestor) return true;
        return false;
    }
    // Marks the transform and everything below it out of date.
    void MarkDirty(uint32_t index);

    // The transform's placement read and written through the store alone (Transform's own
    // accessors come here): whoever holds only the index (a tween) never touches the object.
    Vec3 Position(uint32_t index);
    void SetPosition(uint32_t index, const Vec3& worldPosition);
    void SetLocalPosition(uint32_t index, const Vec3& p) {
        place(index).localPosition = p;
        MarkDirty(index);
    }
    void SetRotation(uint32_t index, const Quat& worldRotation);
    void SetLocalRotation(uint32_t index, const Quat& q) {
        node(index).localRotation = glm::normalize(q);
        MarkDirty(index);
    }
    void SetLocalScale(uint32_t index, const Vec3& s) {
        node(index).localScale = s;
        MarkDirty(index);
    }

    // Hangs the entry under another (kNoTransform: at the root), as its parent's last child.
    void SetParent(uint32_t index, uint32_t parent);
    // Counts every change of an entry's parent and every entry freed: while it stands still, an
    // (index, generation) that held still holds and its parent is the same, so whoever keeps
    // many of them (the tweens' plain lane) checks them again only when it moves.
    uint32_t linkChanges() const { return _linkChanges; }

    // Entries in use.
    uint32_t liveCount() const { return _size - static_cast<uint32_t>(_free.size()); }
    // Freed entries waiting to be handed out again (last freed first).
    uint32_t spareCount() const { return static_cast<uint32_t>(_free.size()); }

  private:
    struct Block {
#if !HIVE_RESERVED_SPACE
        TransformPlace places[kBlockSize];
#endif
        TransformLink links[kBlockSize];
        TransformNode nodes[kBlockSize];
        Mat4 world[kBlockSize];
        Mat4 inverse[kBlockSize];
    };
    TransformStore();
    TransformPlace* placeAt(uint32_t index) const {
#if HIVE_RESERVED_SPACE
        return _places + index;
#else
        return &_blocks[index >> kBlockBits]->places[index & (kBlockSize - 1)];
#endif
    }
    void MakeWorld(uint32_t index);
    // Asks for what making an entry's world matrix reads and writes, but its place.
    [[gnu::always_inline]] static void PrefetchMaking(const TransformNode& n, const Mat4& w) {
        __builtin_prefetch(&n.localRotation);
        __builtin_prefetch(&n.worldStamp, 1);
        __builtin_prefetch(&w, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(&w + 1) - 1, 1);
    }
    void AddBlock();
    void Unlink(uint32_t index);

    // Where large pages are to be had, the blocks are cut from 2 MB pieces of them, several to a
    // piece: a crowd's entries are read all over every frame, and 4 KB pages would have each read
    // miss the address translation caches. The store lives as long as the program: blocks are
    // never handed back.
    std::vector<Block*> _blocks;
    Block* _blockPiece = nullptr;  // the piece the next blocks are cut from
    size_t _blocksLeft = 0;        // and how many more it holds
#if HIVE_RESERVED_SPACE
    // Room for the places of every entry the store can hold, made usable 2 MB at a time (in
    // large pages where the system has them), as blocks are added.
    ReservedSpace _placeSpace;
    TransformPlace* _places = nullptr;
#endif
    LargePageVector<TransformKin> _kin;  // by index, beside the blocks
    std::vector<uint32_t> _free;
    uint32_t _size = 0;  // entries ever handed out
    uint32_t _linkChanges = 0;
};

}  // namespace detail
}  // namespace hive
