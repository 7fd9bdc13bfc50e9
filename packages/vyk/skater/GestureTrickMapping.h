#pragma once
// Which trick a recognised gesture means, per gesture group of the asking graph node: one fixed
// map per group from gesture name to trick intent (and its mirrored twin), plus the "held"
// variants. One per game, owned by the skater manager; read-only once built.
//
// When several gestures of the selected group are present at once, the first entry in the map's
// visiting order wins: buckets 0 to 45 in turn (bucket = the name's sum-of-words hash modulo 46),
// and within a bucket the order of insertion.

#include <cstdint>

#include "entitytypes/Intents.h"
#include "ztcore/FastString.h"

namespace Vyk::Skater {

// A fixed-capacity map keyed by packed names, nodes held in place, no overflow: an insert into a
// full map (or of a present key) fails.
template <typename Value, uint32_t Nodes, uint32_t Buckets> class NameHashMap {
public:
    using Key = Util::FastString<36>;

    NameHashMap() = default;
    NameHashMap(const NameHashMap&) = delete;  // the chains point into this object
    NameHashMap& operator=(const NameHashMap&) = delete;

    bool Insert(const Key& key, const Value& value) {
        if (mSize == Nodes || Find(key)) return false;
        Node& n = mNodes[mSize++];
        n.mKey = key;
        n.mValue = value;
        n.mNext = nullptr;
        Node** link = &mBuckets[key.GetHash() % Buckets];
        while (*link) link = &(*link)->mNext;
        *link = &n;
        return true;
    }
    const Value* Find(const Key& key) const {
        for (const Node* n = mBuckets[key.GetHash() % Buckets]; n; n = n->mNext)
            if (n->mKey == key) return &n->mValue;
        return nullptr;
    }
    void Clear() {
        for (Node*& b : mBuckets) b = nullptr;
        mSize = 0;
    }
    uint32_t Size() const { return mSize; }
    // Calls f(key, value) in visiting order until it returns true; true when it did.
    template <typename F> bool Visit(F&& f) const {
        for (const Node* b : mBuckets)
            for (const Node* n = b; n; n = n->mNext)
                if (f(n->mKey, n->mValue)) return true;
        return false;
    }

private:
    struct Node {
        Key mKey;
        Value mValue{};
        Node* mNext = nullptr;
    };
    Node mNodes[Nodes];
    Node* mBuckets[Buckets] = {};
    uint32_t mSize = 0;
};

class GestureTrickMapping {
public:
    enum eGestureGroup : int32_t {
        eGestureGroup_Square = 0,
        eGestureGroup_Nose = 1,
        eGestureGroup_Tail = 2,
        eGestureGroup_90Nose = 3,
        eGestureGroup_90Tail = 4,
        eGestureGroup_N90Nose = 5,
        eGestureGroup_N90Tail = 6,
    };

    struct tTrickIntents {
        Util::FastString<36> mMGIntent;
        Util::FastString<36> mMirroredMGIntent;
        constexpr tTrickIntents() = default;
        constexpr tTrickIntents(const char* trick, const char* mirrored) : mMGIntent(trick), mMirroredMGIntent(mirrored) {}
    };

    GestureTrickMapping() { Init(); }
    ~GestureTrickMapping() { DeInit(); }
    GestureTrickMapping(const GestureTrickMapping&) = delete;
    GestureTrickMapping& operator=(const GestureTrickMapping&) = delete;

    void Init();
    void DeInit();

    // True at the first entry of the group's map whose gesture is among the intents, copying its
    // trick entry to out when out is given; false for a group outside 0-6 or with no match.
    bool GetGestureIntents(const Intents& intents, int32_t group, tTrickIntents* out) const;
    bool HasTrickGesture(const Intents& intents, int32_t group) const {
        return GetGestureIntents(intents, group, nullptr);
    }
    // The held form of a trick intent; false (out untouched) when it has none.
    bool GetHeldTrickIntent(const Util::FastString<36>& trick, Util::FastString<36>* out) const;

    using GroupMap = NameHashMap<const tTrickIntents*, 45, 46>;
    const GroupMap* GetGroupMap(int32_t group) const;

private:
    GroupMap kNoseGestureMap, kTailGestureMap, k90NoseGestureMap, k90TailGestureMap;
    GroupMap kN90NoseGestureMap, kN90TailGestureMap, kSquareGestureMap;
    NameHashMap<Util::FastString<36>, 4, 5> kHeldGestureMap;
};

#include "skater/GestureTables.inc"

}  // namespace Vyk::Skater
