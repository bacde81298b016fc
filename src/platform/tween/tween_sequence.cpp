#include <algorithm>

#include "platform/tween/tween_frame.h"

// Sequences: making them, appending members, stopping them, and the frame's pass over them.

namespace hive {

SequenceHandle TweenService::Sequence() {
    const SlotId id = _sequenceSlots.Insert();
    _sequenceSlots.Get(id)->dense = static_cast<uint32_t>(_sequences.size());
    SequenceRecord r{};
    r.flags() = kAlive;
    _sequences.push_back(r);
    _sequencePlayed.push_back(0);
    _sequenceLinks.push_back({id.index, 0, 0});
    WarnIfOverCapacity();
    return SequenceHandle(this, id);
}

void TweenService::AppendMember(SlotId sequence, SlotId tween) {
    SequenceRecord* s = FindSequence(sequence);
    Record* t = Find(tween);
    if (!s || !t) return;  // a tween whose target was already gone leaves nothing to append
    if (t->flags & kInSequence) {
        Log::Warn("tweens: a tween can belong to one sequence only; the second append is ignored");
        return;
    }
    if (t->flags & kStarted) {
        Log::Warn("tweens: a tween that has already played cannot join a sequence; the append is ignored");
        return;
    }
    Slot& ts = *_slots.Get(tween);
    ts.dense = MakeMember(ts.dense);
    t = &RecordAt(ts.dense);
    t->flags |= kInSequence;
    if (HasTarget(t->kind)) {
        if (!s->target) {
            s->target = ts.target;
        } else if (!(s->target == ts.target)) {
            s->flags() |= kMixedTargets;
        }
    }
    ts.sequence = sequence.index;
    ts.next = 0;
    SequenceLinks& links = _sequenceLinks[static_cast<size_t>(s - _sequences.data())];
    if (!links.last) {
        links.first = links.last = s->current = tween.index;
    } else {
        _slots.At(links.last).next = tween.index;
        links.last = tween.index;
        if (!s->current) s->current = tween.index;
    }
}

void TweenService::SetCompletionAhead(SlotId sequence, const CompletionAhead& ahead) {
    SequenceRecord* s = FindSequence(sequence);
    if (!s) return;
    if (sequence.index >= _sequenceAhead.size())
        _sequenceAhead.resize(std::max<size_t>(sequence.index + 1, _sequenceAhead.size() * 2));
    _sequenceAhead[sequence.index] = ahead;
    s->flags() |= kAhead;
}

float TweenService::SequenceDuration(SlotId sequence) {
    const SequenceRecord* s = FindSequence(sequence);
    if (!s) return 0;
    float total = 0;
    for (uint32_t m = _sequenceLinks[static_cast<size_t>(s - _sequences.data())].first; m;
         m = _slots.At(m).next) {
        const Slot& member = _slots.At(m);
        const int32_t loops = ExtraOf(member).loops;
        total += RecordAt(member.dense).duration * static_cast<float>(loops > 1 ? loops : 1);
    }
    return total;
}

void TweenService::KillSequence(SlotId sequence, bool complete) {
    const SequenceSlot* ss = _sequenceSlots.Get(sequence);
    if (!ss) return;
    const uint32_t index = ss->dense;
    if (!(_sequences[index].flags() & kAlive)) return;
    if (!complete || SequenceTargetGone(index)) {
        DropSequence(sequence);
        return;
    }
    if (!(_sequences[index].flags() & kStarted)) {
        _sequences[index].flags() |= kStarted;
        Fire(_sequenceSlots.Get(sequence)->onStart);
        if (!(_sequences[index].flags() & kAlive)) return;
    }
    // Sequences do not move while this runs: only the sweep moves them, and it never runs
    // inside a callback.
    ReleaseMember(index);
    for (uint32_t m = _sequences[index].current; m; m = _sequences[index].current) {
        const uint32_t member = _slots.At(m).dense;
        CompleteTween(member);
        if (!(_sequences[index].flags() & kAlive)) return;
        if (!(RecordAt(member).flags & kAlive)) {  // its target vanished inside a callback
            DropSequence(sequence);
            return;
        }
        _sequences[index].current = _slots.At(m).next;
    }
    EndSequence(sequence);
}

void TweenService::DropSequence(SlotId sequence) {
    const uint32_t dense = _sequenceSlots.Get(sequence)->dense;
    SequenceRecord& s = _sequences[dense];
    if (s.flags() & kAlive) s.flags() = static_cast<uint8_t>((s.flags() & ~kAlive) | kEnded);
    // The members' places and slots are handed back here, while the walk has them at hand.
    // Their handles read inactive either way, and no sweep is reading them (members are their
    // sequence's). A member already handed back (everything was stopped from a callback let go
    // of here) ends the walk: the rest were handed back with it.
    for (uint32_t m = _sequenceLinks[dense].first; m;) {
        const SlotId handle = _slots.IdAt(m);
        if (!_slots.Get(handle)) break;
        const Slot& member = _slots.At(m);
        const uint32_t index = member.dense;
        m = member.next;
        const Record& t = RecordAt(index);
        if (t.kind < Kind::Vec2Property) Remember(member.target, t.node, t.nodeGeneration);
        FreeMember(index);
        FreeSlot(handle);
    }
}

void TweenService::EndSequence(SlotId sequence) {
    DropSequence(sequence);
    Fire(_sequenceSlots.Get(sequence)->onComplete);
}

bool TweenService::SequenceTargetGone(uint32_t index) const {
    const SequenceRecord& s = _sequences[index];
    if (!(s.flags() & kMixedTargets)) return s.target && !Object::Resolve(s.target);
    for (uint32_t m = _sequenceLinks[index].first; m; m = _slots.At(m).next) {
        Object* o = nullptr;
        if (TargetGone(_slots.At(m).dense, o)) return true;
    }
    return false;
}

void TweenService::ReleaseMember(uint32_t index) {
    SequenceRecord& s = _sequences[index];
    if (!(s.flags() & kHoldsMember)) return;
    PlayedAt(_slots.At(s.current).dense) = _sequencePlayed[index];
    s.flags() &= static_cast<uint8_t>(~kHoldsMember);
}

// How far ahead the sequence sweep asks for what a sequence whose member ends will read, in three
// steps, each reading what the one before brought in: its current member's slot, its links and its
// object; then its own slot, that member's record and the next member's slot (or, at its end, its
// first member's slot); then the next member's record (or the first's, which its end walks).
static constexpr size_t kStreamAhead = 160;
static constexpr size_t kSequencesAhead = 64;
static constexpr size_t kMembersAhead = 32;
static constexpr size_t kNextAhead = 16;

void TweenService::SweepSequences(float dt, bool advance, size_t n) {
    // As Sweep: one pass that plays each sequence and hands back the slots of those that ended,
    // leaving holes that are squeezed out once they are a good share of the array. The common
    // frame (a started sequence of one object, in the middle of a member) runs in a tight loop
    // over the arrays as they stand; it leaves off at the first sequence that needs more (a
    // callback may grow any array) and takes up again after it.
    n = advance ? std::min(n, _sequences.size()) : 0;
    detail::TransformStore& store = detail::TransformStore::Get();
    size_t r = 0;
    // The sequences found ending kSequencesAhead on, in order, for the two nearer steps: a ring
    // holding more than the kSequencesAhead - kNextAhead that can be on their way at once.
    static constexpr size_t kEnding = 64;
    uint32_t ending[kEnding];
    size_t pushed = 0, second = 0, third = 0;
    for (;;) {
        const SequenceRecord* sequences = _sequences.data();
        float* played = _sequencePlayed.data();
        const SequenceLinks* links = _sequenceLinks.data();
        while (r < n) {
            // The members' targets lie all over the transform store: theirs are asked for a few
            // sequences ahead, so that the waits for memory overlap. So is what the full path
            // reads for a sequence whose member ends in this frame (its slots lie all over too).
            // The records themselves are asked for further on still: the stream of them would
            // otherwise wait on memory at each new line, the hardware's own look-ahead drowned by
            // all the scattered reads around it.
            if (r + kStreamAhead < n) __builtin_prefetch(sequences + r + kStreamAhead);
            // Holes (up to a quarter of the array) ask for nothing.
            if (r + kSequencesAhead < n && (sequences[r + kSequencesAhead].flags() & kAlive)) {
                const SequenceRecord& a = sequences[r + kSequencesAhead];
                store.Prefetch(a.member.node);
                if (!(played[r + kSequencesAhead] + dt < a.member.duration)) {
                    _slots.Prefetch(a.current);
                    __builtin_prefetch(links + r + kSequencesAhead);
                    detail::g_objectRegistry.Prefetch(a.target.index);
                    ending[pushed++ % kEnding] = static_cast<uint32_t>(r + kSequencesAhead);
                } else if (a.member.kind == Kind::Interval) {
                    detail::g_objectRegistry.Prefetch(a.target.index);  // a pause checks its object
                }
            }
            if (second < pushed && ending[second % kEnding] == r + kMembersAhead) {
                const SequenceRecord& a = sequences[r + kMembersAhead];
                const SequenceLinks& l = links[r + kMembersAhead];
                _sequenceSlots.Prefetch(l.handle);
                if (const Slot* m = _slots.Peek(a.current)) {
                    PrefetchTween(m->dense);
                    PrefetchExtra(*m);
                    _slots.Prefetch(m->next ? m->next : l.first);
                    // Its last member ends: so does the sequence, whose completion has asked for
                    // what it reads to be at hand.
                    if (!m->next && (a.flags() & kAhead) && l.handle < _sequenceAhead.size())
                        __builtin_prefetch(&_sequenceAhead[l.handle]);
                }
                ++second;
            }
            if (third < second && ending[third % kEnding] == r + kNextAhead) {
                const SequenceRecord& a = sequences[r + kNextAhead];
                if (const Slot* m = _slots.Peek(a.current)) {
                    if (const Slot* next = _slots.Peek(m->next ? m->next : links[r + kNextAhead].first)) {
                        PrefetchTween(next->dense);
                        PrefetchExtra(*next);
                    }
                    const uint32_t handle = links[r + kNextAhead].handle;
                    if (!m->next && (a.flags() & kAhead) && handle < _sequenceAhead.size())
                        PrefetchCompletion(_sequenceAhead[handle]);
                }
                ++third;
            }
            const SequenceRecord& s = sequences[r];
            if ((s.flags() & (kAlive | kStarted | kMixedTargets | kHoldsMember)) !=
                (kAlive | kStarted | kHoldsMember))
                break;
            const Record& t = s.member;
            if (!PlayFast(store, t, played[r], dt, 0)) {
                // A pause under way (a bee resting between trips) only counts its time, once the
                // one object of the sequence is known to be still there.
                const float next = played[r] + dt;
                if (t.kind != Kind::Interval ||
                    (t.flags & (kAlive | kStarted | kFinished)) != (kAlive | kStarted) ||
                    !(next < t.duration) || (s.target && !Object::Resolve(s.target)))
                    break;
                played[r] = next;
            }
            ++r;
        }
        if (r >= _sequences.size()) break;
        if (r < n && (_sequences[r].flags() & kAlive)) AdvanceSequence(static_cast<uint32_t>(r), dt);
        SequenceRecord& s = _sequences[r];
        if (s.flags() & kEnded) {
            SequenceLinks& links = _sequenceLinks[r];
            const SlotId handle = _sequenceSlots.IdAt(links.handle);
            s.flags() = 0;
            links.handle = 0;
            ++_sequenceHoles;
            FreeSequenceSlot(handle);
        }
        ++r;
    }
    const size_t size = _sequences.size();
    if (_sequenceHoles > 0 &&
        (_sequenceHoles == size || (_sequenceHoles >= 64 && _sequenceHoles * 4 >= size)))
        CompactSequences();
}

void TweenService::CompactSequences() {
    // Survivors keep their start order; their slots learn the new places.
    size_t w = 0;
    for (size_t r = 0; r < _sequences.size(); ++r) {
        if (!_sequenceLinks[r].handle) continue;
        if (w != r) {
            _sequences[w] = _sequences[r];
            _sequencePlayed[w] = _sequencePlayed[r];
            _sequenceLinks[w] = _sequenceLinks[r];
            _sequenceSlots.At(_sequenceLinks[w].handle).dense = static_cast<uint32_t>(w);
        }
        ++w;
    }
    _sequences.resize(w);
    _sequencePlayed.resize(w);
    _sequenceLinks.resize(w);
    _sequenceHoles = 0;
}

void TweenService::AdvanceSequence(uint32_t index, float dt) {
    ReleaseMember(index);
    const SlotId sequence = _sequenceSlots.IdAt(_sequenceLinks[index].handle);
    if (SequenceTargetGone(index)) {
        DropSequence(sequence);
        return;
    }
    if (!(_sequences[index].flags() & kStarted)) {
        _sequences[index].flags() |= kStarted;
        Fire(_sequenceSlots.Get(sequence)->onStart);
        if (!(_sequences[index].flags() & kAlive)) return;
    }
    float left = dt;
    for (;;) {
        const uint32_t m = _sequences[index].current;
        if (!m) {
            EndSequence(sequence);
            return;
        }
        const uint32_t member = _slots.At(m).dense;
        const float rest = Advance(member, left);
        if (!(_sequences[index].flags() & kAlive)) return;
        if (!(RecordAt(member).flags & kAlive)) {  // its target vanished inside a callback
            DropSequence(sequence);
            return;
        }
        if (!(RecordAt(member).flags & kFinished)) {  // still playing: its next frames play from here
            SequenceRecord& s = _sequences[index];
            if (!(s.flags() & kMixedTargets)) {
                s.Hold(RecordAt(member));
                _sequencePlayed[index] = PlayedAt(member);
            }
            return;
        }
        _sequences[index].current = _slots.At(m).next;
        left = rest > 0 ? rest : 0;
    }
}

}  // namespace hive
