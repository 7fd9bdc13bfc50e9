#include "eventsys/EventData.h"

#include "ztcore/ConsoleAddress.h"

namespace EventSys::Pipe {

namespace {

const void* Locate(const void* self, bool embedded, uint32_t pointerOrOffset) {
    if (embedded) return static_cast<const uint8_t*>(self) + pointerOrOffset;
    return pointerOrOffset ? zt::core::FromConsoleAddress(pointerOrOffset) : nullptr;
}

}  // namespace

const void* Data::GetDataConst() const { return Locate(this, fEmbedded(), fPointerOrOffset); }
const void* Group::GetArray() const { return Locate(this, fEmbedded(), fPointerOrOffset); }

const Data* Group::DataRecords() const {
    return reinterpret_cast<const Data*>(static_cast<const uint8_t*>(GetArray()) +
                                         size_t(fGroupCount()) * sizeof(Group));
}

uint32_t SearchTagArray(const TagStruct*& position, uint32_t count, uint32_t tag) {
    const TagStruct* low = position;
    uint32_t n = count;
    while (n > 0) {
        uint32_t half = n / 2;
        const TagStruct* middle = low + half;
        uint32_t middleTag = middle->tag;
        if (middleTag == tag) {
            while (middle > position && uint32_t((middle - 1)->tag) == tag) --middle;
            position = middle;
            return tag;
        }
        if (middleTag < tag) {
            low = middle + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    position = position + count;
    return 0;
}

const Data* Group::DataLocateTag(uint32_t tag) const {
    const Data* first = DataRecords();
    uint32_t count = fDataCount;
    if (!fDataSorted()) {
        for (uint32_t i = 0; i < count; ++i) {
            if (first[i].fTag == tag) return first + i;
        }
        return first + count;
    }
    const TagStruct* position = reinterpret_cast<const TagStruct*>(first);
    SearchTagArray(position, count, tag);
    return reinterpret_cast<const Data*>(position);
}

}  // namespace EventSys::Pipe

namespace EventSys::Data {

TagResolverNode gDataResolverMap[kMaxResolvers];
int gNumResolvers = 0;
bool gResolversSorted = false;
bool gHaveInitialized = false;

const char* const kEventSeq_CreateStimulus = "create";
const char* const kEventSeq_TriggerStimulus = "trigger";
const char* const kEventSeq_StartAction = "start";
const char* const kEventSeq_EndAction = "end";
const char* const kEventSeq_StopAction = "stop";
const char* const kEventSeq_PauseAction = "pause";
const char* const kEventSeq_ResumeAction = "resume";
const char* const kEventSeq_UnloadAction = "unload";

namespace {

EventRegistryLookup gEventRegistry = nullptr;

// The words of a record's data, bounded by the size the record declares, so that counts read
// from a file never lead outside it.
struct Words {
    be<uint32_t>* words;
    uint32_t count;

    explicit Words(Pipe::Data& record)
        : words(static_cast<be<uint32_t>*>(record.GetData())), count(record.fSize() / 4) {
        if (!words) count = 0;
    }
    bool Has(uint64_t n) const { return n <= count; }
    TagReference& Ref(uint32_t i) const { return *reinterpret_cast<TagReference*>(&words[i]); }
};

void ResolveRun(const Words& w, uint32_t first, uint32_t n, const Pipe::Group& group) {
    for (uint32_t i = 0; i < n; ++i) w.Ref(first + i).Resolve(group);
}

void Register(uint32_t tag, ResolverFn fn) {
    if (gNumResolvers >= kMaxResolvers) return;
    gDataResolverMap[gNumResolvers++] = TagResolverNode{tag, fn};
}

}  // namespace

void TagReference::Resolve(const Pipe::Group& group) {
    uint32_t tag = fData;
    if (tag == 0) return;
    if (tag == 0xFFFFFFFFu) {
        fData = zt::core::ToConsoleAddress(&group);
        return;
    }
    const Pipe::Data* record = group.DataLocateTag(tag);
    if (record == group.DataEnd()) {
        fData = 0;
        return;
    }
    const void* data = record->GetDataConst();
    fData = data ? zt::core::ToConsoleAddress(data) : 0;
}

void EventSeqEngineResolver(Pipe::Data& record, const Pipe::Group& group) {
    Words w(record);  // mName, mNumSystems, mVersion, systems words, systems references
    if (!w.Has(3)) return;
    uint32_t n = w.words[1];
    if (!w.Has(3 + 2ull * n)) return;
    w.Ref(0).Resolve(group);
    ResolveRun(w, 3 + n, n, group);
}

void EventSeqSystemResolver(Pipe::Data& record, const Pipe::Group& group) {
    Words w(record);  // mInitialState, mDefaultState, mNumStates, state words, state references
    if (!w.Has(3)) return;
    uint32_t n = w.words[2];
    if (!w.Has(3 + 2ull * n)) return;
    ResolveRun(w, 3 + n, n, group);
}

void EventSeqStateResolver(Pipe::Data& record, const Pipe::Group& group) {
    Words w(record);  // mNumStimuli, mFilter, mActionSeq, mActionFlags, words, {mEndState, mActionSeq}
    if (!w.Has(4)) return;
    uint32_t n = w.words[0];
    if (!w.Has(4 + 3ull * n)) return;
    w.Ref(1).Resolve(group);
    w.Ref(2).Resolve(group);
    for (uint32_t i = 0; i < n; ++i) w.Ref(4 + n + 2 * i + 1).Resolve(group);
}

void EventSeqActionResolver(Pipe::Data& record, const Pipe::Group& group) {
    Words w(record);  // mName, mNumTags, mNumTimes, mDuration, words, references
    if (!w.Has(4)) return;
    uint64_t n = uint64_t(uint32_t(w.words[1])) + uint32_t(w.words[2]);
    if (!w.Has(4 + 2 * n)) return;
    ResolveRun(w, uint32_t(4 + n), uint32_t(n), group);
}

void StimulusFilterResolver(Pipe::Data&, const Pipe::Group&) {}

void EventListResolver(Pipe::Data& record, const Pipe::Group& group) {
    // fNumEvents, fNameHash, two pads; then {fEventID, fEventSize, fDataOffset, fPad} per event.
    if (!gEventRegistry) return;
    auto* base = static_cast<uint8_t*>(record.GetData());
    uint32_t size = record.fSize();
    if (!base || size < 16) return;
    uint32_t numEvents = *reinterpret_cast<be<uint32_t>*>(base);
    if (16 + uint64_t(numEvents) * 16 > size) return;
    for (uint32_t e = 0; e < numEvents; ++e) {
        auto* entry = reinterpret_cast<be<uint32_t>*>(base + 16 + 16 * e);
        const EventDefinition* def = gEventRegistry(entry[0]);
        if (!def || !(def->properties & (1u << 4))) continue;
        uint64_t at = uint64_t(uint32_t(entry[2])) + 4;
        for (uint32_t f = 0; f < def->numFields; ++f) {
            const EventFieldDefinition& field = def->fields[f];
            if (!field.isStatic) continue;
            if ((field.properties & (1u << 2)) && at + 4 <= size && at % 4 == 0)
                reinterpret_cast<TagReference*>(base + at)->Resolve(group);
            at += field.size;
        }
    }
}

void SetEventRegistry(EventRegistryLookup lookup) { gEventRegistry = lookup; }

void InitResolvers() {
    if (gHaveInitialized) return;
    Register(0x65452020u, &EventSeqEngineResolver);
    Register(0x65532020u, &EventSeqSystemResolver);
    Register(0x65542020u, &EventSeqStateResolver);
    Register(0x65412020u, &EventSeqActionResolver);
    Register(0x73662020u, &StimulusFilterResolver);
    Register(0x656C2020u, &EventListResolver);
    for (int i = 1; i < gNumResolvers; ++i) {  // insertion sort by tag
        TagResolverNode node = gDataResolverMap[i];
        int j = i;
        for (; j > 0 && gDataResolverMap[j - 1].fTag > node.fTag; --j) gDataResolverMap[j] = gDataResolverMap[j - 1];
        gDataResolverMap[j] = node;
    }
    gResolversSorted = true;
    gHaveInitialized = true;
}

void Init() { InitResolvers(); }

ResolverFn FindResolver(uint32_t tag) {
    for (int i = 0; i < gNumResolvers; ++i) {
        if (gDataResolverMap[i].fTag == tag) return gDataResolverMap[i].fFunc;
    }
    return nullptr;
}

void ResolveGroup(Pipe::Group& group) {
    if (!group.GetArray()) return;
    auto* records = const_cast<Pipe::Data*>(group.DataRecords());
    for (uint32_t i = 0; i < group.fDataCount; ++i) {
        if (ResolverFn fn = FindResolver(records[i].fTag)) fn(records[i], group);
    }
}

}  // namespace EventSys::Data
