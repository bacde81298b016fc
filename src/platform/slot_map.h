#pragma once
// SlotMap<T>: the engine's one id scheme. Values live in slots; an id names a slot index and
// the slot's generation, so an id kept after its value was erased finds nothing instead of a
// newcomer in the same slot. Scene objects, sound voices, routines and tweens all hand out ids
// made here (ObjectId, VoiceId and the routine and tween handles are SlotIds).
//
// Slot 0 is never handed out, so the default id is the null id. Erasing frees the slot for
// reuse and bumps its generation (skipping 0, so a wrapped generation never matches a null or
// default id). Values never move while they live: pointers from Get stay good until the
// slot is erased or another Insert grows the map.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/large_pages.h"

namespace hive {

struct SlotId {
    uint32_t index = 0;  // 0 is the null id
    uint32_t generation = 0;
    bool operator==(const SlotId&) const = default;
    explicit operator bool() const { return index != 0; }
};

// Align: where given, each slot (value, generation and liveness) is aligned to it, for values a
// walk in an order of its own reads one at a time: a slot of 32 bytes so aligned is one cache line.
template <class T, size_t Align = 0>
class SlotMap {
  public:
    SlotMap() : _slots(1) {}

    SlotId Insert(T value) {
        const SlotId id = Insert();
        _slots[id.index].value = std::move(value);
        return id;
    }
    // A new slot holding a default value, to be filled in place through Get: for values that
    // are costly to move.
    SlotId Insert() {
        uint32_t index;
        if (!_free.empty()) {
            index = _free.back();
            _free.pop_back();
        } else {
            index = static_cast<uint32_t>(_slots.size());
            _slots.emplace_back();
        }
        Slot& s = _slots[index];  // holds T{}: fresh, or reset by Erase
        s.live = true;
        ++_live;
        return SlotId{index, s.generation};
    }

    // False (and nothing done) for an id that names no live value.
    bool Erase(SlotId id) {
        if (!Get(id)) return false;
        Slot& s = _slots[id.index];
        s.value = T{};  // let go of what the value holds now, not when the slot is reused
        s.live = false;
        if (++s.generation == 0) s.generation = 1;
        _free.push_back(id.index);
        --_live;
        return true;
    }

    // The live value an id names, or null. Inline and branch-light: objects resolve their
    // references through this every frame.
    T* Get(SlotId id) {
        if (id.index >= _slots.size()) return nullptr;
        Slot& s = _slots[id.index];
        return s.live && s.generation == id.generation ? &s.value : nullptr;
    }
    const T* Get(SlotId id) const { return const_cast<SlotMap*>(this)->Get(id); }
    // The value in a slot its owner knows to be live, by index alone: for links the owner keeps
    // among its own values (a list threaded through them), where an id's generation would only
    // be checked again and again. Ids that come from outside go through Get.
    T& At(uint32_t index) { return _slots[index].value; }
    const T& At(uint32_t index) const { return _slots[index].value; }
    // Asks the caches for a slot ahead of its use, for a walk over many slots in an order of its
    // own. Any index may be given. Always inline: GCC takes a function that only prefetches for
    // one without effects and drops the call.
    [[gnu::always_inline]] void Prefetch(uint32_t index) const {
        if (index >= _slots.size()) return;
        const char* p = reinterpret_cast<const char*>(&_slots[index]);
        for (size_t at = 0; at < sizeof(Slot); at += 64) __builtin_prefetch(p + at, 1);
        __builtin_prefetch(p + sizeof(Slot) - 1, 1);
    }
    // Asks the caches for the slot the next Insert hands out, if it reuses one: a slot let go of
    // a while ago is cold by then. Always inline, as Prefetch.
    [[gnu::always_inline]] void PrefetchNextInsert() const {
        if (!_free.empty()) __builtin_prefetch(&_slots[_free.back()], 1);
    }
    // The value in a slot by index alone, live or not, or null past the table: for looking
    // ahead with an index that may have gone stale, where the value is only a hint.
    const T* Peek(uint32_t index) const { return index < _slots.size() ? &_slots[index].value : nullptr; }
    // The id of the live value in a slot, for handing out again.
    SlotId IdAt(uint32_t index) const { return SlotId{index, _slots[index].generation}; }
    bool Contains(SlotId id) const { return Get(id) != nullptr; }

    size_t size() const { return _live; }
    bool empty() const { return _live == 0; }
    // Lays out room for n values at once, so that the first n inserts allocate nothing.
    void Reserve(size_t n) {
        _slots.reserve(n + 1);
        _free.reserve(n);
    }

    // Calls fn(SlotId, T&) for every live value in slot order; fn may erase the value it is
    // given (and then not touch it again), but inserts nothing.
    template <class F>
    void ForEach(F&& fn) {
        const size_t n = _slots.size();
        for (size_t i = 1; i < n; ++i) {
            Slot& s = _slots[i];
            if (s.live) fn(SlotId{static_cast<uint32_t>(i), s.generation}, s.value);
        }
    }

  private:
    static constexpr size_t kNatural = alignof(T) > alignof(uint32_t) ? alignof(T) : alignof(uint32_t);
    struct alignas(Align > kNatural ? Align : kNatural) Slot {
        T value{};
        uint32_t generation = 1;
        bool live = false;
    };
    LargePageVector<Slot> _slots;  // [0] is never used
    std::vector<uint32_t> _free;
    size_t _live = 0;
};

}  // namespace hive
