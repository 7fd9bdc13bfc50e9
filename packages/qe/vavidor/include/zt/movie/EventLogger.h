#pragma once
// A timing log of named events that the decode path can feed (duration entries of a start and
// a stop). No logger is created in this system: gEventLogger stays null and the hooks do
// nothing. Dump writes "VAVidorEventsLog.txt" through the file system.

#include <cstdint>

#include "thread/Mutex.h"
#include "ztcore/Stopwatch.h"

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace zt::movie {

struct Event {
    int32_t mType = -1;  // tag; -1 until registered
    const char* mName = "";
};

class EventLogger {
public:
    struct Entry {
        float timeStamp = 0.0f;
        Event* event = nullptr;
        int32_t eventContext = 0;  // the caller's number, such as a frame
        float timeStart = 0.0f;    // stopwatch milliseconds
        float timeStop = 0.0f;
        bool isDurationEvent = false;
    };
    // Receives the dump's pieces in order.
    using Sink = void (*)(void* context, const char* text, uint32_t length);

    // False from Ok() when the entry or event arrays could not be allocated.
    EventLogger(Qe::Allocator::ICoreAllocator* allocator, uint32_t maxEntries, uint32_t maxEvents);
    ~EventLogger();  // every registered event back to tag -1
    EventLogger(const EventLogger&) = delete;
    EventLogger& operator=(const EventLogger&) = delete;

    bool Ok() const { return mEntriesList && mEventList; }
    bool RegisterEvent(Event* event);  // the next tag while there is room
    void LogStart(Event* event, int32_t context);
    void LogStop(Event* event, int32_t context);
    bool Dump();  // to "VAVidorEventsLog.txt"; false when the file cannot be written
    void DumpTo(Sink sink, void* context);

    uint32_t GetEntryCount() const { return mEntryPos; }
    const Entry& GetEntry(uint32_t i) const { return mEntriesList[i]; }

private:
    float Now();

    Qe::Allocator::ICoreAllocator* mAllocator;
    zt::core::timer::Stopwatch mStopwatch;
    Qe::Thread::Mutex mMutex;
    uint32_t mMaxEntries;
    Entry* mEntriesList = nullptr;  // mMaxEntries; guarded by mMutex
    uint32_t mEntryPos = 0;         // guarded by mMutex
    uint32_t mMaxEvents;
    uint32_t mEventTag = 0;         // registered events: the next tag; guarded by mMutex
    Event** mEventList = nullptr;   // by tag; guarded by mMutex
};

extern EventLogger* gEventLogger;  // null in this system

}  // namespace zt::movie
