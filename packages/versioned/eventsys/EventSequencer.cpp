#include "eventsys/EventSequencer.h"

#include <new>

namespace EventSequencer {

const EventSys::Hash32 gCreateStimulus("create");
const EventSys::Hash32 gTriggerStimulus("trigger");
const EventSys::Hash32 gStartAction("start");
const EventSys::Hash32 gEndAction("end");
const EventSys::Hash32 gStopAction("stop");
const EventSys::Hash32 gPauseAction("pause");
const EventSys::Hash32 gResumeAction("resume");
const EventSys::Hash32 gUnloadAction("unload");
const EventSys::Hash32 gStimulusParameter("stimulus");
const EventSys::Hash32 gStimulusResult("result");

Dictionary* gDictionary = nullptr;
InstanceMap* gInstanceMap = nullptr;
DataMap* gEngineData = nullptr;
int32_t gNumActiveSystems = 0;
float gLastUpdateTime = 0.0f;

namespace {

template <typename T>
T* Make(const char* tag) {
    void* memory = EventSys::GetAllocator()->Alloc(sizeof(T), tag);
    return memory ? new (memory) T() : nullptr;
}

}  // namespace

bool Init(int32_t limit, bool useDictionary) {
    if (useDictionary) {
        gDictionary = Make<Dictionary>("EventSequencer::Dictionary");
        if (!gDictionary) return false;
    } else {
        gDictionary = nullptr;
    }
    gInstanceMap = Make<InstanceMap>("EventSequencer::InstanceMap");
    if (!gInstanceMap) return false;
    gInstanceMap->mList.reserve(size_t(limit > 0 ? limit : 0));
    gLastUpdateTime = 0.0f;
    gNumActiveSystems = 0;
    gEngineData = Make<DataMap>("EventSequencer::DataMap");
    return gEngineData != nullptr;
}

}  // namespace EventSequencer

namespace EventSys::Internal {
FuncMap gFunctions[5];
}
