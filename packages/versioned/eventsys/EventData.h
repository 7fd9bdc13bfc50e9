#pragma once
// Tagged event data ("pipe" records): loaded big-endian groups of 16-byte tagged records whose
// references are resolved after loading, and the table of resolvers by record tag.

#include <cstdint>

#include "ztcore/Endian.h"

namespace EventSys::Pipe {

// A data record. Its data sits at the record plus `fOffset` when embedded, else at the console
// address `fPointer`.
struct Data {
    be<uint32_t> fTag;
    be<uint32_t> fFlags;  // fIndexed:1 fEmbedded:1 fAllocated:1 fSection:5 fSize:24, high bit first
    be<uint32_t> fCount;
    be<uint32_t> fPointerOrOffset;

    bool fIndexed() const { return (fFlags >> 31) & 1u; }
    bool fEmbedded() const { return (fFlags >> 30) & 1u; }
    bool fAllocated() const { return (fFlags >> 29) & 1u; }
    uint32_t fSection() const { return (fFlags >> 24) & 0x1Fu; }
    uint32_t fSize() const { return fFlags & 0xFFFFFFu; }

    const void* GetDataConst() const;
    void* GetData() const { return const_cast<void*>(GetDataConst()); }
};
static_assert(sizeof(Data) == 16);

struct Group {
    be<uint32_t> fTag;
    be<uint32_t> fFlags;  // fIndexed:1 fEmbedded:1 fAllocated:1 fDataSorted:1 fGroupSorted:1 fGroupCount:27
    be<uint32_t> fDataCount;
    be<uint32_t> fPointerOrOffset;

    bool fIndexed() const { return (fFlags >> 31) & 1u; }
    bool fEmbedded() const { return (fFlags >> 30) & 1u; }
    bool fAllocated() const { return (fFlags >> 29) & 1u; }
    bool fDataSorted() const { return (fFlags >> 28) & 1u; }
    bool fGroupSorted() const { return (fFlags >> 27) & 1u; }
    uint32_t fGroupCount() const { return fFlags & 0x7FFFFFFu; }

    // fGroupCount sub-groups followed by fDataCount data records.
    const void* GetArray() const;
    const Group* SubGroups() const { return static_cast<const Group*>(GetArray()); }
    const Data* DataRecords() const;
    const Data* DataEnd() const { return DataRecords() + fDataCount; }
    // The first data record with `tag`, or DataEnd() when there is none.
    const Data* DataLocateTag(uint32_t tag) const;
};
static_assert(sizeof(Group) == 16);

struct TagStruct {
    be<uint32_t> tag;
    be<uint32_t> data[3];
};
static_assert(sizeof(TagStruct) == 16);

// Binary search over records of 16 bytes whose first word is the tag, sorted ascending. `position`
// starts at the first record and ends at the first record with `tag`, or past the last when
// absent; returns the tag found there, or 0.
uint32_t SearchTagArray(const TagStruct*& position, uint32_t count, uint32_t tag);

}  // namespace EventSys::Pipe

namespace EventSys::Data {

// A reference word: a tag until resolved, then a console address (0 for none).
struct TagReference {
    be<uint32_t> fData;

    TagReference() = default;
    void Resolve(const Pipe::Group& group);
};
static_assert(sizeof(TagReference) == 4);

using ResolverFn = void (*)(Pipe::Data& record, const Pipe::Group& group);

struct TagResolverNode {
    uint32_t fTag = 0;
    ResolverFn fFunc = nullptr;
};

constexpr int kMaxResolvers = 16;
extern TagResolverNode gDataResolverMap[kMaxResolvers];
extern int gNumResolvers;
extern bool gResolversSorted;
extern bool gHaveInitialized;

void Init();           // registers the resolvers; called by EventSys::Init
void InitResolvers();  // a second call does nothing
ResolverFn FindResolver(uint32_t tag);
// Resolves the references of every data record of the group that has a
// resolver. Records whose data runs past what they declare are left alone.
void ResolveGroup(Pipe::Group& group);

void EventSeqEngineResolver(Pipe::Data& record, const Pipe::Group& group);
void EventSeqSystemResolver(Pipe::Data& record, const Pipe::Group& group);
void EventSeqStateResolver(Pipe::Data& record, const Pipe::Group& group);
void EventSeqActionResolver(Pipe::Data& record, const Pipe::Group& group);
void StimulusFilterResolver(Pipe::Data& record, const Pipe::Group& group);
void EventListResolver(Pipe::Data& record, const Pipe::Group& group);

// The event registry that the event-list resolver reads. The message and attribute catalogue
// installs the real one; without it event lists resolve nothing.
struct EventFieldDefinition {
    uint32_t properties;  // bit 2: the field is a reference
    uint32_t size;        // bytes
    bool isStatic;
};
struct EventDefinition {
    uint32_t properties;  // bit 4: the event's data holds references
    uint32_t numFields;
    const EventFieldDefinition* fields;
};
using EventRegistryLookup = const EventDefinition* (*)(uint32_t eventID);
void SetEventRegistry(EventRegistryLookup lookup);

extern const char* const kEventSeq_CreateStimulus;
extern const char* const kEventSeq_TriggerStimulus;
extern const char* const kEventSeq_StartAction;
extern const char* const kEventSeq_EndAction;
extern const char* const kEventSeq_StopAction;
extern const char* const kEventSeq_PauseAction;
extern const char* const kEventSeq_ResumeAction;
extern const char* const kEventSeq_UnloadAction;

}  // namespace EventSys::Data
