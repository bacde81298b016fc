#pragma once
// Event<Args...>: a multicast callback list. Subscribers are called in the order in
// which they subscribed. A subscriber removed during a raise is not called later in
// that raise; one added during a raise is first called by the next raise; raises may
// nest. Subscribe returns a move-only Subscription that unsubscribes when it is reset
// or destroyed, also after the event itself is gone.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace hive {

namespace detail {
class EventCore {
  public:
    virtual ~EventCore() = default;
    virtual void Remove(uint64_t id) = 0;
};
}  // namespace detail

class Subscription {
  public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::EventCore> core, uint64_t id) : _core(std::move(core)), _id(id) {}
    Subscription(Subscription&& o) noexcept : _core(std::move(o._core)), _id(o._id) { o._id = 0; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            _core = std::move(o._core);
            _id = o._id;
            o._id = 0;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (_id != 0) {
            if (auto core = _core.lock()) core->Remove(_id);
        }
        _core.reset();
        _id = 0;
    }
    bool Active() const { return _id != 0 && !_core.expired(); }

  private:
    std::weak_ptr<detail::EventCore> _core;
    uint64_t _id = 0;
};

template <class... Args>
class Event {
  public:
    using Callback = std::function<void(Args...)>;

    Event() : _core(std::make_shared<Core>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    [[nodiscard]] Subscription Subscribe(Callback fn) {
        const uint64_t id = ++_core->nextId;
        // During a raise the list must not move under the callback being called: newcomers wait
        // beside it until the outermost raise is over.
        auto& list = _core->raising > 0 ? _core->added : _core->entries;
        list.push_back({id, std::move(fn), true});
        return Subscription(_core, id);
    }

    void Raise(Args... args) const {
        // Keep the list alive even if the owner of the event goes away inside a callback.
        std::shared_ptr<Core> core = _core;
        const size_t count = core->entries.size();
        ++core->raising;
        // Called in place, not copied: a copy of a callback with a few captures is an allocation
        // per subscriber per raise. Nothing moves or destroys an entry while raising is above 0.
        for (size_t i = 0; i < count; ++i) {
            if (core->entries[i].alive) core->entries[i].fn(args...);
        }
        if (--core->raising == 0) core->Compact();
    }
    void operator()(Args... args) const { Raise(args...); }

    size_t SubscriberCount() const {
        size_t n = 0;
        for (const auto& e : _core->entries) n += e.alive ? 1 : 0;
        for (const auto& e : _core->added) n += e.alive ? 1 : 0;
        return n;
    }
    void Clear() {
        for (auto& e : _core->entries) e.alive = false;
        for (auto& e : _core->added) e.alive = false;
        if (_core->raising == 0) _core->Compact();
    }

  private:
    struct Entry {
        uint64_t id;
        Callback fn;
        bool alive;
    };
    struct Core : detail::EventCore {
        std::vector<Entry> entries;
        std::vector<Entry> added;  // subscribed during a raise, joined when it ends
        uint64_t nextId = 0;
        int raising = 0;
        void Remove(uint64_t id) override {
            for (auto& e : entries)
                if (e.id == id) e.alive = false;
            for (auto& e : added)
                if (e.id == id) e.alive = false;
            if (raising == 0) Compact();
        }
        // Squeezes out the removed entries and takes in the ones added meanwhile. Moving a
        // callback keeps its storage, and the lists keep theirs: no allocation once warm.
        void Compact() {
            size_t w = 0;
            for (size_t r = 0; r < entries.size(); ++r)
                if (entries[r].alive) {
                    if (w != r) entries[w] = std::move(entries[r]);
                    ++w;
                }
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(w), entries.end());
            for (auto& e : added)
                if (e.alive) entries.push_back(std::move(e));
            added.clear();
        }
    };
    std::shared_ptr<Core> _core;
};

}  // namespace hive
