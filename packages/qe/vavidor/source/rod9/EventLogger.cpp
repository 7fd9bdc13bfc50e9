#include "zt/movie/EventLogger.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "TwMalloc/ICoreAllocator.h"
#include "ztfilesystem/AsyncOp.h"
#include "ztfilesystem/FileSystem.h"

namespace zt::movie {

EventLogger* gEventLogger = nullptr;

namespace {
Qe::Allocator::ICoreAllocator* Use(Qe::Allocator::ICoreAllocator* a) {
    return a ? a : Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
}

constexpr const char* kDashes = "-------------------------------------------------------------------------";
constexpr const char* kDumpTitle = "EVENT LOGGER DUMP ----------------------------------";
constexpr uint32_t kOpenForWrite = 2;

struct Printer {
    EventLogger::Sink sink;
    void* context;
    void operator()(const char* format, ...) const __attribute__((format(printf, 2, 3))) {
        char text[512];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (n > 0) sink(context, text, uint32_t(n < int(sizeof text) ? n : int(sizeof text) - 1));
    }
};

struct FileSink {
    zt::core::filesys::Handle* handle = nullptr;
    uint64_t position = 0;
    bool failed = false;
};

void WriteToFile(void* context, const char* text, uint32_t length) {
    auto* f = static_cast<FileSink*>(context);
    if (f->failed) return;
    zt::core::filesys::AsyncOp op;
    op.Write(f->handle, text, f->position, length);
    if (op.GetStatus(~0ull) != zt::core::filesys::OPSTATUS_COMPLETE) {
        f->failed = true;
        return;
    }
    f->position += length;
}
}  // namespace

EventLogger::EventLogger(Qe::Allocator::ICoreAllocator* allocator, uint32_t maxEntries, uint32_t maxEvents)
    : mAllocator(allocator), mStopwatch(zt::core::timer::Stopwatch::UnitsMilliseconds, true),
      mMaxEntries(maxEntries), mMaxEvents(maxEvents) {
    void* entries = Use(mAllocator)->Alloc(sizeof(Entry) * (maxEntries ? maxEntries : 1), "EventLogger::Entries", 0, 8);
    void* events = Use(mAllocator)->Alloc(sizeof(Event*) * (maxEvents ? maxEvents : 1), "EventLogger::Events", 0, 8);
    if (entries) mEntriesList = new (entries) Entry[maxEntries ? maxEntries : 1];
    if (events) mEventList = static_cast<Event**>(events);
}

EventLogger::~EventLogger() {
    for (uint32_t t = 0; mEventList && t < mEventTag; ++t) mEventList[t]->mType = -1;
    if (mEntriesList) Use(mAllocator)->Free(mEntriesList, 0);
    if (mEventList) Use(mAllocator)->Free(mEventList, 0);
}

float EventLogger::Now() { return mStopwatch.GetElapsedTimeFloat(); }

bool EventLogger::RegisterEvent(Event* event) {
    if (!event || !Ok()) return false;
    mMutex.Lock();
    bool ok = event->mType >= 0;
    if (!ok && mEventTag < mMaxEvents) {
        event->mType = int32_t(mEventTag);
        mEventList[mEventTag++] = event;
        ok = true;
    }
    mMutex.Unlock();
    return ok;
}

void EventLogger::LogStart(Event* event, int32_t context) {
    if (!RegisterEvent(event)) return;
    mMutex.Lock();
    if (mEntryPos < mMaxEntries) mEntriesList[mEntryPos++] = {0.0f, event, context, Now(), 0.0f, true};
    mMutex.Unlock();
}

void EventLogger::LogStop(Event* event, int32_t context) {
    if (!RegisterEvent(event)) return;
    mMutex.Lock();
    for (uint32_t i = mEntryPos; i-- > 0;) {
        Entry& e = mEntriesList[i];
        if (e.event == event && e.eventContext == context) {
            e.timeStop = Now();
            break;
        }
    }
    mMutex.Unlock();
}

void EventLogger::DumpTo(Sink sink, void* context) {
    if (!Ok() || !sink) return;
    const Printer print{sink, context};
    mMutex.Lock();
    for (uint32_t t = 0; t < mEventTag; ++t) {
        const Entry* first = nullptr;
        for (uint32_t i = 0; i < mEntryPos && !first; ++i)
            if (mEntriesList[i].event == mEventList[t]) first = &mEntriesList[i];
        if (!first || !first->isDurationEvent) {
            print("EventTag %d is not a duration event \n", int(t));
            continue;
        }
        uint32_t n = 0;
        float total = 0.0f, shortest = 1000000.0f, longest = -1000000.0f;
        for (uint32_t i = 0; i < mEntryPos; ++i) {
            const Entry& e = mEntriesList[i];
            if (e.event != mEventList[t]) continue;
            const float d = e.timeStop - e.timeStart;
            ++n;
            total += d;
            if (d < shortest) shortest = d;
            if (d > longest) longest = d;
        }
        const float average = total / float(n);
        print("%s\n", kDashes);
        print("EventTag %d is a duration event\n", int(t));
        print(",%s \n", mEventList[t]->mName);
        print("NumberEvents: %5d, TotalDuration: %12.4f ms\nAve: %12.4f ms = %6.2f Hz\nMin: %12.4f ms = %6.2f Hz\n"
              "Max: %12.4f ms = %6.2f Hz\n",
              int(n), double(total), double(average), double(1000.0f / average), double(shortest),
              double(1000.0f / shortest), double(longest), double(1000.0f / longest));
        print("%s\n", kDashes);
    }
    print("%s", kDumpTitle);
    print("Time (ms): \n");
    for (uint32_t i = 0; i < mEntryPos; ++i) {
        const Entry& e = mEntriesList[i];
        if (e.isDurationEvent)
            print("<%12.4f : %12.4f> = %12.4f: %s%d\n", double(e.timeStart), double(e.timeStop),
                  double(e.timeStop - e.timeStart), e.event->mName, int(e.eventContext));
        else
            print("%12.4f: %s%d\n", double(e.timeStamp), e.event->mName, int(e.eventContext));
    }
    if (mEntryPos >= mMaxEntries) print("**Entries log capacity reached.  Increase number of entries**");
    print("%s", kDumpTitle);
    for (uint32_t t = 0; t < mEventTag; ++t) {
        print("%s", kDashes);
        print(",%s \n", mEventList[t]->mName);
        for (uint32_t i = 0; i < mEntryPos; ++i) {
            const Entry& e = mEntriesList[i];
            if (e.event != mEventList[t]) continue;
            if (e.isDurationEvent)
                print("%04d, %12.4f -> %12.4f = %12.4f,\n", int(e.eventContext), double(e.timeStart),
                      double(e.timeStop), double(e.timeStop - e.timeStart));
            else
                print("%04d, %12.4f,\n", int(e.eventContext), double(e.timeStamp));
        }
        print("%s", kDashes);
    }
    mMutex.Unlock();
}

bool EventLogger::Dump() {
    zt::core::filesys::AsyncOp open;
    open.Open("VAVidorEventsLog.txt", kOpenForWrite);
    if (open.GetStatus(~0ull) != zt::core::filesys::OPSTATUS_COMPLETE || !open.GetResultHandle()) return false;
    FileSink file{open.GetResultHandle()};
    DumpTo(&WriteToFile, &file);
    zt::core::filesys::AsyncOp close;
    close.Close(file.handle);
    close.GetStatus(~0ull);
    return !file.failed;
}

}  // namespace zt::movie
