#include "platform/tween/tween_service.h"

#include <algorithm>

// The handles game code holds, and what their options change in the service. A handle is a
// slot and its generation: Find turns it into the tween's record while the tween lives.

namespace hive {

TweenHandle TweenHandle::SetEase(Ease ease) const {
    if (auto* r = _service ? _service->Find(_id) : nullptr) {
        r->ease = ease;
        _service->OptionChanged(_id);
    }
    return *this;
}

TweenHandle TweenHandle::SetLoops(int loops) const {
    if (_service && _service->Find(_id)) {
        const int32_t plays = loops < 0 ? -1 : std::max(1, loops);
        TweenService::Slot& s = *_service->_slots.Get(_id);
        if (plays != 1 || s.extra) _service->MakeExtra(s).loops = plays;
    }
    return *this;
}

TweenHandle TweenHandle::SetSnapping(bool snap) const {
    if (auto* r = _service ? _service->Find(_id) : nullptr) {
        r->flags =
            static_cast<uint8_t>(snap ? (r->flags | TweenService::kSnap) : (r->flags & ~TweenService::kSnap));
        _service->OptionChanged(_id);
    }
    return *this;
}

TweenHandle TweenHandle::OnStart(TweenCallback fn) const {
    if (_service && _service->Find(_id) && (fn || _service->_slots.Get(_id)->extra))
        _service->MakeExtra(*_service->_slots.Get(_id)).onStart = std::move(fn);
    return *this;
}

TweenHandle TweenHandle::OnComplete(TweenCallback fn) const {
    if (_service && _service->Find(_id) && (fn || _service->_slots.Get(_id)->extra))
        _service->MakeExtra(*_service->_slots.Get(_id)).onComplete = std::move(fn);
    return *this;
}

TweenHandle TweenHandle::TurnOnStart(float seconds) const {
    auto* r = _service ? _service->Find(_id) : nullptr;
    if (r && r->kind == TweenService::Kind::Move && !(r->flags & TweenService::kStarted)) {
        r->to.w = seconds;
        r->flags |= TweenService::kTurns;
    }
    return *this;
}

bool TweenHandle::isActive() const {
    const auto* r = _service ? _service->Find(_id) : nullptr;
    return r && !(r->flags & TweenService::kFinished);
}

void TweenHandle::Kill(bool complete) const {
    if (!_service || !_service->Find(_id)) return;
    _service->KillTween(_service->_slots.Get(_id)->dense, complete);
}

SequenceHandle SequenceHandle::Append(TweenHandle tween) const {
    if (_service) _service->AppendMember(_id, tween._service == _service ? tween._id : SlotId{});
    return *this;
}

SequenceHandle SequenceHandle::AppendInterval(float seconds) const {
    if (_service && _service->FindSequence(_id)) {
        TweenHandle pause = _service->Create(TweenService::Kind::Interval, {}, {}, Vec4(0), seconds);
        _service->AppendMember(_id, pause._id);
    }
    return *this;
}

SequenceHandle SequenceHandle::AppendCallback(TweenCallback fn) const {
    if (_service && _service->FindSequence(_id)) {
        TweenHandle call =
            _service->Create(TweenService::Kind::Call, {}, {}, Vec4(0), 0).OnStart(std::move(fn));
        _service->AppendMember(_id, call._id);
    }
    return *this;
}

SequenceHandle SequenceHandle::OnStart(TweenCallback fn) const {
    if (_service && _service->FindSequence(_id)) _service->_sequenceSlots.Get(_id)->onStart = std::move(fn);
    return *this;
}

SequenceHandle SequenceHandle::OnComplete(TweenCallback fn) const {
    if (_service && _service->FindSequence(_id))
        _service->_sequenceSlots.Get(_id)->onComplete = std::move(fn);
    return *this;
}

SequenceHandle SequenceHandle::StopTurns() const {
    const auto* s = _service ? _service->FindSequence(_id) : nullptr;
    for (uint32_t m = s ? s->current : 0; m; m = _service->_slots.At(m).next) {
        TweenService::Record& t = _service->RecordAt(_service->_slots.At(m).dense);
        if (!(t.flags & TweenService::kTurns)) continue;
        t.to.w = 0;
        t.flags &= static_cast<uint8_t>(~TweenService::kTurns);
    }
    return *this;
}

SequenceHandle SequenceHandle::PrefetchBeforeCompletion(const CompletionAhead& ahead) const {
    if (_service) _service->SetCompletionAhead(_id, ahead);
    return *this;
}

bool SequenceHandle::isActive() const {
    return _service && _service->FindSequence(_id);
}

float SequenceHandle::duration() const {
    return _service ? _service->SequenceDuration(_id) : 0.0f;
}

void SequenceHandle::Kill(bool complete) const {
    if (_service && _service->FindSequence(_id)) _service->KillSequence(_id, complete);
}

TweenService::Record* TweenService::Find(SlotId tween) {
    const Slot* s = _slots.Get(tween);
    if (!s) return nullptr;
    Record& r = RecordAt(s->dense);
    return (r.flags & kAlive) ? &r : nullptr;
}

TweenService::SequenceRecord* TweenService::FindSequence(SlotId sequence) {
    const SequenceSlot* s = _sequenceSlots.Get(sequence);
    if (!s) return nullptr;
    SequenceRecord& r = _sequences[s->dense];
    return (r.flags() & kAlive) ? &r : nullptr;
}

TweenService::Extra& TweenService::MakeExtra(Slot& s) {
    if (!s.extra) {
        if (_freeExtras.empty()) {
            s.extra = static_cast<uint32_t>(_extras.size());
            _extras.emplace_back();
        } else {
            s.extra = _freeExtras.back();
            _freeExtras.pop_back();
        }
    }
    return _extras[s.extra];
}

void TweenService::FreeSlot(SlotId tween) {
    Slot* s = _slots.Get(tween);
    if (!s) return;
    // Moved out first and let go of after the erase: destroying a callback's captures may call
    // back into the service, and must find the handle already gone rather than half cleared.
    TweenCallback a, b;
    if (const uint32_t e = s->extra) {
        a = std::move(_extras[e].onStart);
        b = std::move(_extras[e].onComplete);
        _extras[e] = Extra{};
        _freeExtras.push_back(e);
    }
    _slots.Erase(tween);
}

void TweenService::FreeSequenceSlot(SlotId sequence) {
    SequenceSlot* s = _sequenceSlots.Get(sequence);
    if (!s) return;
    TweenCallback a = std::move(s->onStart), b = std::move(s->onComplete);
    _sequenceSlots.Erase(sequence);
}

void TweenService::OptionChanged(SlotId tween) {
    const Slot& slot = *_slots.Get(tween);
    _lane.Leave(slot.dense);
    if (slot.sequence && FindSequence(_sequenceSlots.IdAt(slot.sequence)))
        ReleaseMember(_sequenceSlots.At(slot.sequence).dense);
}

}  // namespace hive
