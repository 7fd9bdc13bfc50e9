#pragma once
// The start-up side of the event sequencer: its well-known names, its state, and the empty
// expression-function tables. The sequencer's run time is not part of this system.

#include <cstdint>
#include <map>
#include <vector>

#include "eventsys/EventData.h"
#include "eventsys/Hash32.h"
#include "eventsys/Postrel.h"

namespace EventSequencer {

extern const EventSys::Hash32 gCreateStimulus;
extern const EventSys::Hash32 gTriggerStimulus;
extern const EventSys::Hash32 gStartAction;
extern const EventSys::Hash32 gEndAction;
extern const EventSys::Hash32 gStopAction;
extern const EventSys::Hash32 gPauseAction;
extern const EventSys::Hash32 gResumeAction;
extern const EventSys::Hash32 gUnloadAction;
extern const EventSys::Hash32 gStimulusParameter;
extern const EventSys::Hash32 gStimulusResult;

class Dictionary {
public:
    virtual ~Dictionary() = default;
    std::multimap<uint32_t, const char*, std::less<uint32_t>,
                  Postrel::StlAllocator<std::pair<const uint32_t, const char*>>>
        mNames;
};

struct InstanceNode {
    uint32_t first = 0;
    uint32_t second = 0;
};

struct InstanceMap {
    std::vector<InstanceNode, Postrel::StlAllocator<InstanceNode>> mList;
    uint32_t mHandle = 0;
};

struct HashLess {
    bool operator()(EventSys::Hash32 a, EventSys::Hash32 b) const { return a.Value < b.Value; }
};
using DataMap = std::map<EventSys::Hash32, const EventSys::Pipe::Data*, HashLess,
                         Postrel::StlAllocator<std::pair<const EventSys::Hash32, const EventSys::Pipe::Data*>>>;

extern Dictionary* gDictionary;
extern InstanceMap* gInstanceMap;
extern DataMap* gEngineData;
extern int32_t gNumActiveSystems;
extern float gLastUpdateTime;

bool Init(int32_t limit, bool useDictionary);  // false when memory ran out

}  // namespace EventSequencer

namespace EventSys::Internal {

struct FuncDesc {
    EventSys::Hash32 mNameHash;
    void (*mFunc)() = nullptr;
};
using FuncMap = std::vector<FuncDesc>;
extern FuncMap gFunctions[5];  // built empty; nothing adds to them

}  // namespace EventSys::Internal
