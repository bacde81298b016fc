#pragma once
// The hash behind RenderFrame's fingerprints: 8 bytes at a time through a multiply and a shift.
// The draw lists are plain data of 4-byte fields, so their bytes are their values.
#include <cstdint>
#include <cstring>
#include <vector>

namespace hive {
struct RenderFrame;
struct UiItem;
}  // namespace hive

namespace hive::detail {

struct FrameHasher {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    void Bytes(const void* data, size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (; size >= 8; size -= 8, p += 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            Mix(w);
        }
        uint64_t tail = 0;
        std::memcpy(&tail, p, size);
        Mix(tail ^ (static_cast<uint64_t>(size) << 56));
    }
    template <class T>
    void Value(const T& v) {
        Bytes(&v, sizeof v);
    }
    template <class T>
    void List(const std::vector<T>& v) {
        Value(v.size());
        if (!v.empty()) Bytes(v.data(), v.size() * sizeof(T));
    }
    void Mix(uint64_t w) {
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
};

// The part of a frame drawn under the post-process: camera, light, meshes, ribbons, particles.
void HashWorld(const RenderFrame& frame, FrameHasher& f);
// One UI item: everything that decides what it draws and where.
void HashUiItem(const UiItem& item, FrameHasher& f);

}  // namespace hive::detail
