#include "skater/GestureTrickMapping.h"

#include <initializer_list>

namespace Vyk::Skater {

namespace {

template <uint32_t N>
void Fill(GestureTrickMapping::GroupMap& map, const char* const (&gestures)[N],
          const GestureTrickMapping::tTrickIntents (&tricks)[N]) {
    for (uint32_t i = 0; i < N; ++i) map.Insert(Util::FastString<36>(gestures[i]), &tricks[i]);
}

}  // namespace

void GestureTrickMapping::Init() {
    Fill(kSquareGestureMap, kSquareGestureTable, kSquareTrickTable);
    Fill(kTailGestureMap, kTailGestureTable, kTailTrickTable);
    Fill(kNoseGestureMap, kNoseGestureTable, kNoseTrickTable);
    Fill(k90TailGestureMap, kTail90GestureTable, k90TailTrickTable);
    Fill(kN90TailGestureMap, kTailN90GestureTable, kN90TailTrickTable);
    Fill(k90NoseGestureMap, kNose90GestureTable, k90NoseTrickTable);
    Fill(kN90NoseGestureMap, kNoseN90GestureTable, kN90NoseTrickTable);
    kHeldGestureMap.Insert("Kickflip", "KickflipHold");
    kHeldGestureMap.Insert("Heelflip", "HeelflipHold");
    kHeldGestureMap.Insert("N_Kickflip", "N_KickflipHold");
    kHeldGestureMap.Insert("N_Heelflip", "N_HeelflipHold");
}

void GestureTrickMapping::DeInit() {
    for (GroupMap* m : {&kNoseGestureMap, &kTailGestureMap, &k90NoseGestureMap, &k90TailGestureMap,
                        &kN90NoseGestureMap, &kN90TailGestureMap, &kSquareGestureMap})
        m->Clear();
    kHeldGestureMap.Clear();
}

const GestureTrickMapping::GroupMap* GestureTrickMapping::GetGroupMap(int32_t group) const {
    switch (group) {
    case eGestureGroup_Square: return &kSquareGestureMap;
    case eGestureGroup_Nose: return &kNoseGestureMap;
    case eGestureGroup_Tail: return &kTailGestureMap;
    case eGestureGroup_90Nose: return &k90NoseGestureMap;
    case eGestureGroup_90Tail: return &k90TailGestureMap;
    case eGestureGroup_N90Nose: return &kN90NoseGestureMap;
    case eGestureGroup_N90Tail: return &kN90TailGestureMap;
    default: return nullptr;
    }
}

bool GestureTrickMapping::GetGestureIntents(const Intents& intents, int32_t group, tTrickIntents* out) const {
    const GroupMap* map = GetGroupMap(group);
    if (!map) return false;
    return map->Visit([&](const Util::FastString<36>& gesture, const tTrickIntents* trick) {
        if (!intents.HasIntent(gesture)) return false;
        if (out) *out = *trick;
        return true;
    });
}

bool GestureTrickMapping::GetHeldTrickIntent(const Util::FastString<36>& trick, Util::FastString<36>* out) const {
    const Util::FastString<36>* held = kHeldGestureMap.Find(trick);
    if (!held) return false;
    if (out) *out = *held;
    return true;
}

}  // namespace Vyk::Skater
