#include "TwMalloc/AllocationRecorder.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "TwMalloc/GeneralAllocator.h"
#include "TwMalloc/GeneralAllocatorDebug.h"
#include "platform/os/OSReport.h"

namespace Qe::Allocator {

namespace {

constexpr uint64_t kLowestRecordedAddress = 0xFFFF;  // a non-null result below this is not a pointer
constexpr uint64_t kLargestRecordedSize = 0x40000000;

// Reads the fields of one record; false when a required one is missing or malformed.
class FieldReader {
public:
    FieldReader(const char* p, const char* end) : mP(p), mEnd(end) {}

    bool Pointer(uint64_t* out) {
        SkipSpaces();
        if (mP + 1 < mEnd && mP[0] == '0' && (mP[1] == 'x' || mP[1] == 'X')) mP += 2;
        return Digits(16, out);
    }
    bool Unsigned(uint64_t* out) {
        SkipSpaces();
        return Digits(10, out);
    }
    bool Signed(int64_t* out) {
        SkipSpaces();
        bool negative = mP < mEnd && *mP == '-';
        if (negative) ++mP;
        uint64_t v;
        if (!Digits(10, &v) || v > 0x80000000ull) return false;
        *out = negative ? -int64_t(v) : int64_t(v);
        return true;
    }
    bool AtEnd() {
        SkipSpaces();
        return mP == mEnd;
    }

private:
    void SkipSpaces() {
        while (mP < mEnd && *mP == ' ') ++mP;
    }
    bool Digits(int base, uint64_t* out) {
        uint64_t v = 0;
        int n = 0;
        for (; mP < mEnd; ++mP, ++n) {
            int d;
            char c = *mP;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else break;
            if (n >= 16) return false;  // longer than any 64-bit value we write
            v = v * uint64_t(base) + uint64_t(d);
        }
        if (n == 0 || (mP < mEnd && *mP != ' ')) return false;
        *out = v;
        return true;
    }

    const char* mP;
    const char* mEnd;
};

}  // namespace

AllocationRecorder::AllocationRecorder() { OSInitMutex(&mMutex); }

AllocationRecorder::~AllocationRecorder() { Shutdown(); }

void AllocationRecorder::Report(const char* pFormat, ...) {
    char text[512];
    va_list args;
    va_start(args, pFormat);
    std::vsnprintf(text, sizeof text, pFormat, args);
    va_end(args);
    OSReport("%s\n", text);
}

bool AllocationRecorder::Init(Mode mode, const char* pStreamName, PlaybackAllocatorType type, void* pPlaybackCore,
                              size_t nPlaybackCoreSize) {
    Shutdown();
    mStreamName = pStreamName ? pStreamName : kDefaultStreamName;
    if (mode == kModeRecord) {
        mpStreamHandle = std::fopen(mStreamName.c_str(), "wb");
        if (!mpStreamHandle) return false;
        mMode = kModeRecord;
        return true;
    }
    if (mode == kModePlayback) {
        std::FILE* f = std::fopen(mStreamName.c_str(), "rb");
        if (!f) return false;
        std::string data;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) data.append(buffer, n);
        std::fclose(f);
        return InitPlayback(data.data(), data.size(), type, pPlaybackCore, nPlaybackCoreSize);
    }
    return mode == kModeNone;
}

bool AllocationRecorder::InitPlayback(const char* pData, size_t nSize, PlaybackAllocatorType type, void* pPlaybackCore,
                                      size_t nPlaybackCoreSize) {
    if (mMode != kModeNone) Shutdown();
    mStreamData.assign(pData, nSize);
    mnStreamPosition = 0;
    mnCurrentEventCount = 0;
    mnTotalEventCount = 0;
    // Lines run up to any control character; runs of them end one line.
    for (size_t i = 0; i < nSize;) {
        while (i < nSize && uint8_t(pData[i]) < 0x20) ++i;
        if (i == nSize) break;
        ++mnTotalEventCount;
        while (i < nSize && uint8_t(pData[i]) >= 0x20) ++i;
    }
    mPlaybackAllocatorType = type;
    if (type == kPlaybackAllocatorTypeGeneralDebug) {
        mpPlaybackDebugAllocator = new (std::nothrow) GeneralAllocatorDebug(pPlaybackCore, nPlaybackCoreSize);
        mpPlaybackAllocator = mpPlaybackDebugAllocator;
    } else if (type == kPlaybackAllocatorTypeGeneral) {
        mpPlaybackAllocator = new (std::nothrow) GeneralAllocator(pPlaybackCore, nPlaybackCoreSize);
    }
    if ((type == kPlaybackAllocatorTypeGeneral || type == kPlaybackAllocatorTypeGeneralDebug) && !mpPlaybackAllocator)
        return false;
    if (mpPlaybackAllocator) mpPlaybackAllocator->SetOption(GeneralAllocator::kOptionSystemAlloc, 0);
    mMode = kModePlayback;
    return true;
}

void AllocationRecorder::Shutdown() {
    if (mpStreamHandle) std::fclose(static_cast<std::FILE*>(mpStreamHandle));
    mpStreamHandle = nullptr;
    if (mMode == kModePlayback) {
        for (auto& [recorded, block] : mHashTable) Release(block);
    }
    mHashTable.clear();
    if (mpPlaybackDebugAllocator) delete mpPlaybackDebugAllocator;
    else delete mpPlaybackAllocator;
    mpPlaybackAllocator = nullptr;
    mpPlaybackDebugAllocator = nullptr;
    mStreamData.clear();
    mMode = kModeNone;
}

void AllocationRecorder::SetHookFunction(HookFunction pFunction, void* pContext) {
    mpHookFunction = pFunction;
    mpHookFunctionContext = pContext;
}

void AllocationRecorder::Write(const char* pLine) {
    if (mMode != kModeRecord || !mpStreamHandle) return;
    OSLockMutex(&mMutex);
    std::fputs(pLine, static_cast<std::FILE*>(mpStreamHandle));
    std::fflush(static_cast<std::FILE*>(mpStreamHandle));
    ++mnCurrentEventCount;
    OSUnlockMutex(&mMutex);
}

void AllocationRecorder::RecordMalloc(const void* pResult, size_t nSize, int flags) {
    char line[128];
    std::snprintf(line, sizeof line, "m %p %zu %d\n", pResult, nSize, flags);
    Write(line);
}

void AllocationRecorder::RecordMallocAligned(const void* pResult, size_t nSize, size_t nAlignment, size_t nOffset, int flags) {
    char line[160];
    if (nOffset == 0) std::snprintf(line, sizeof line, "a %p %zu %zu %d\n", pResult, nSize, nAlignment, flags);
    else std::snprintf(line, sizeof line, "o %p %zu %zu %zu %d\n", pResult, nSize, nAlignment, nOffset, flags);
    Write(line);
}

void AllocationRecorder::RecordCalloc(const void* pResult, size_t nCount, size_t nSize, int flags) {
    char line[160];
    std::snprintf(line, sizeof line, "c %p %zu %zu %d\n", pResult, nCount, nSize, flags);
    Write(line);
}

void AllocationRecorder::RecordRealloc(const void* pResult, const void* pOld, size_t nSize, int flags) {
    char line[160];
    std::snprintf(line, sizeof line, "r %p %p %zu %d\n", pResult, pOld, nSize, flags);
    Write(line);
}

void AllocationRecorder::RecordFree(const void* p) {
    char line[64];
    std::snprintf(line, sizeof line, "f %p\n", p);
    Write(line);
}

void* AllocationRecorder::GetPlaybackAddress(uint64_t recorded) const {
    auto it = mHashTable.find(recorded);
    return it == mHashTable.end() ? nullptr : it->second;
}

void* AllocationRecorder::Allocate(HookInfo& info) {
    switch (mPlaybackAllocatorType) {
        case kPlaybackAllocatorTypeGeneralDebug:
            switch (info.mHookType) {
                case kHookTypeMalloc: return mpPlaybackDebugAllocator->Malloc(info.mnSizeInput, info.mnAllocationFlags);
                case kHookTypeMallocAligned:
                    return mpPlaybackDebugAllocator->MallocAligned(info.mnSizeInput, info.mnAlignmentInput,
                                                                   info.mnAlignmentOffsetInput, info.mnAllocationFlags);
                case kHookTypeCalloc:
                    return mpPlaybackDebugAllocator->Calloc(info.mnCountInput, info.mnSizeInput, info.mnAllocationFlags);
                case kHookTypeRealloc:
                    return mpPlaybackDebugAllocator->Realloc(info.mpDataInput, info.mnSizeInput, info.mnAllocationFlags);
            }
            return nullptr;
        case kPlaybackAllocatorTypeGeneral:
            switch (info.mHookType) {
                case kHookTypeMalloc: return mpPlaybackAllocator->Malloc(info.mnSizeInput, info.mnAllocationFlags);
                case kHookTypeMallocAligned:
                    return mpPlaybackAllocator->MallocAligned(info.mnSizeInput, info.mnAlignmentInput,
                                                              info.mnAlignmentOffsetInput, info.mnAllocationFlags);
                case kHookTypeCalloc:
                    return mpPlaybackAllocator->Calloc(info.mnCountInput, info.mnSizeInput, info.mnAllocationFlags);
                case kHookTypeRealloc:
                    return mpPlaybackAllocator->Realloc(info.mpDataInput, info.mnSizeInput, info.mnAllocationFlags);
            }
            return nullptr;
        case kPlaybackAllocatorTypeMalloc:
        case kPlaybackAllocatorTypeNew:
            // Host-heap playback: alignment beyond the host's own is not honoured.
            switch (info.mHookType) {
                case kHookTypeCalloc: return std::calloc(info.mnCountInput ? info.mnCountInput : 1, info.mnSizeInput ? info.mnSizeInput : 1);
                case kHookTypeRealloc: return std::realloc(info.mpDataInput, info.mnSizeInput ? info.mnSizeInput : 1);
                default: return std::malloc(info.mnSizeInput ? info.mnSizeInput : 1);
            }
        case kPlaybackAllocatorTypeCustom:
            if (!mpHookFunction) return nullptr;
            mpHookFunction(&info, mpHookFunctionContext);
            return info.mpDataOutput;
        default:
            return nullptr;
    }
}

void AllocationRecorder::Release(void* p) {
    switch (mPlaybackAllocatorType) {
        case kPlaybackAllocatorTypeGeneral: mpPlaybackAllocator->Free(p); break;
        case kPlaybackAllocatorTypeGeneralDebug: mpPlaybackDebugAllocator->Free(p); break;
        case kPlaybackAllocatorTypeMalloc:
        case kPlaybackAllocatorTypeNew: std::free(p); break;
        case kPlaybackAllocatorTypeCustom:
            if (mpHookFunction) {
                HookInfo info{};
                info.mHookType = kHookTypeRealloc;
                info.mpDataInput = p;
                mpHookFunction(&info, mpHookFunctionContext);
            }
            break;
        default: break;
    }
}

bool AllocationRecorder::PlaybackStep() {
    // Not set up yet: play the default recording back on a general allocator.
    if (mMode == kModeNone && !Init(kModePlayback, nullptr, kPlaybackAllocatorTypeGeneral)) return false;
    if (mMode != kModePlayback) return false;
    const char* data = mStreamData.data();
    size_t size = mStreamData.size();
    // Lines end at any control character; empty ones are skipped.
    while (mnStreamPosition < size && uint8_t(data[mnStreamPosition]) < 0x20) ++mnStreamPosition;
    if (mnStreamPosition >= size) return false;
    size_t start = mnStreamPosition;
    while (mnStreamPosition < size && uint8_t(data[mnStreamPosition]) >= 0x20) ++mnStreamPosition;
    ++mnCurrentEventCount;
    PlayLine(data + start, mnStreamPosition - start);
    while (mnStreamPosition < size && uint8_t(data[mnStreamPosition]) < 0x20) ++mnStreamPosition;
    return mnStreamPosition < size;
}

void AllocationRecorder::PlayLine(const char* pLine, size_t nLength) {
    std::string line(pLine, std::min<size_t>(nLength, 256));
    FieldReader f(pLine + 1, pLine + nLength);
    uint64_t result = 0, a = 0, b = 0, c = 0, old = 0;
    int64_t flags = 0;
    auto optionalFlags = [&] { return f.AtEnd() || (f.Signed(&flags) && f.AtEnd()); };
    auto goodResult = [](uint64_t r) { return r == 0 || r > kLowestRecordedAddress; };
    auto bad = [&] { Report("Bad record (event #%u): %s.", mnCurrentEventCount, line.c_str()); };
    unsigned event = mnCurrentEventCount;

    HookInfo info{};
    info.mnAllocationFlags = 0;
    switch (nLength ? pLine[0] : 0) {
        case 'm':
            if (!f.Pointer(&result) || !f.Unsigned(&a) || !optionalFlags() || !goodResult(result) || a >= kLargestRecordedSize)
                return bad();
            info.mHookType = kHookTypeMalloc;
            info.mnSizeInput = info.mnSizeInputTotal = size_t(a);
            break;
        case 'a':
            if (!f.Pointer(&result) || !f.Unsigned(&a) || !f.Unsigned(&b) || !optionalFlags() || !goodResult(result) ||
                a >= kLargestRecordedSize || b >= kLargestRecordedSize)
                return bad();
            info.mHookType = kHookTypeMallocAligned;
            info.mnSizeInput = info.mnSizeInputTotal = size_t(a);
            info.mnAlignmentInput = size_t(b);
            break;
        case 'o':
            if (!f.Pointer(&result) || !f.Unsigned(&a) || !f.Unsigned(&b) || !f.Unsigned(&c) || !optionalFlags() ||
                !goodResult(result) || a >= kLargestRecordedSize || b >= kLargestRecordedSize || c >= kLargestRecordedSize)
                return bad();
            info.mHookType = kHookTypeMallocAligned;
            info.mnSizeInput = info.mnSizeInputTotal = size_t(a);
            info.mnAlignmentInput = size_t(b);
            info.mnAlignmentOffsetInput = size_t(c);
            break;
        case 'c':
            if (!f.Pointer(&result) || !f.Unsigned(&a) || !f.Unsigned(&b) || !optionalFlags() || !goodResult(result) ||
                a >= kLargestRecordedSize || b >= kLargestRecordedSize)
                return bad();
            info.mHookType = kHookTypeCalloc;
            info.mnCountInput = size_t(a);
            info.mnSizeInput = size_t(b);
            info.mnSizeInputTotal = size_t(a * b);
            break;
        case 'r':
            if (!f.Pointer(&result) || !f.Pointer(&old) || !f.Unsigned(&a) || !optionalFlags() || !goodResult(result) ||
                !goodResult(old) || a >= kLargestRecordedSize)
                return bad();
            info.mHookType = kHookTypeRealloc;
            info.mnSizeInput = info.mnSizeInputTotal = size_t(a);
            if (old) {
                info.mpDataInput = GetPlaybackAddress(old);
                if (!info.mpDataInput) {
                    Report("Pointer not found for Realloc: 0x%llx (event #%u).", (unsigned long long)old, event);
                    return;
                }
            }
            break;
        case 'f': {
            if (!f.Pointer(&old) || !f.AtEnd() || !goodResult(old)) return bad();
            if (old == 0) return;
            auto it = mHashTable.find(old);
            if (it == mHashTable.end()) {
                Report("Pointer not found for Free: 0x%llx (event #%u).", (unsigned long long)old, event);
                return;
            }
            Release(it->second);
            mHashTable.erase(it);
            return;
        }
        default:
            return bad();
    }
    info.mnAllocationFlags = int(flags);
    void* p = Allocate(info);
    if (info.mHookType == kHookTypeRealloc && old && p) mHashTable.erase(old);
    if (p) {
        if (result) mHashTable[result] = p;
        return;
    }
    switch (line[0]) {
        case 'm': Report("Failure of Malloc(%u) (event #%u).", unsigned(a), event); break;
        case 'a': Report("Failure of MallocAligned(%u, %u) (event #%u).", unsigned(a), unsigned(b), event); break;
        case 'o': Report("Failure of MallocAligned(%u, %u, %u) (event #%u).", unsigned(a), unsigned(b), unsigned(c), event); break;
        case 'c': Report("Failure of Calloc(%u) (event #%u).", unsigned(a * b), event); break;
        default:
            Report("Failure of Realloc(0x%llx, %u) (event #%u).", (unsigned long long)old, unsigned(a), event);
            break;
    }
}

}  // namespace Qe::Allocator
