#include "map/path.h"

#include <cmath>
#include <new>

#include "map/vertex.h"

namespace hive {

namespace {

// Fixed-size blocks for the shared part of a path (its count and its list's header), handed out
// from chunks that are never given back: a freed block goes to the next path made. The store
// lives as long as the program, since a path may outlive the island graph that made it.
class PathBlocks {
public:
    static PathBlocks& Get() {
        static PathBlocks* blocks = new PathBlocks();
        return *blocks;
    }
    void* Take(size_t size) {
        if (size > kBlockSize) return ::operator new(size);
        if (!_free) Grow();
        FreeBlock* block = _free;
        _free = block->next;
        return block;
    }
    void Give(void* p, size_t size) {
        if (size > kBlockSize) {
            ::operator delete(p);
            return;
        }
        auto* block = static_cast<FreeBlock*>(p);
        block->next = _free;
        _free = block;
    }

private:
    static constexpr size_t kBlockSize = 64;
    static constexpr size_t kChunkBlocks = 1024;
    struct FreeBlock {
        FreeBlock* next;
    };
    void Grow() {
        // operator new aligns for any object, and 64 keeps every block so.
        auto* chunk = static_cast<unsigned char*>(::operator new(kBlockSize * kChunkBlocks));
        _chunks.push_back(chunk);
        for (size_t i = kChunkBlocks; i-- > 0;) {
            auto* block = reinterpret_cast<FreeBlock*>(chunk + i * kBlockSize);
            block->next = _free;
            _free = block;
        }
    }
    FreeBlock* _free = nullptr;
    std::vector<unsigned char*> _chunks;  // kept reachable: the blocks are in use until the end
};

template <class T>
struct PathAllocator {
    using value_type = T;
    PathAllocator() = default;
    template <class U>
    PathAllocator(const PathAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(PathBlocks::Get().Take(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { PathBlocks::Get().Give(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PathAllocator<U>&) const {
        return true;
    }
};

}  // namespace

Path MakePath(std::vector<Ref<Vertex>> vertexes) {
    return std::allocate_shared<const std::vector<Ref<Vertex>>>(PathAllocator<char>(), std::move(vertexes));
}

const Path& EmptyPath() {
    static const Path empty = MakePath({});
    return empty;
}

float NodeDistance(const Vertex& a, const Vertex& b) {
    return PointDistance(a.transform().position(), b.transform().position());
}

float PathDistance(const std::vector<Ref<Vertex>>& path) {
    float distance = 0;
    for (size_t i = path.size(); i-- > 1;) {
        const Vertex* to = path[i].get();
        const Vertex* from = path[i - 1].get();
        if (!to || !from) continue;
        distance += NodeDistance(*from, *to);
    }
    return distance;
}

}  // namespace hive
