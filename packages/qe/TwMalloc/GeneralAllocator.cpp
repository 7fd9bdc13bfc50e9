// Setting up and shutting down, options, the lock, and the failure, assertion and trace functions.

#include "TwMalloc/GeneralAllocator.h"

#include "TwMalloc/GeneralAllocatorChunk.h"
#include "TwMalloc/TwMallocUtil.h"

namespace Qe::Allocator {

using namespace detail;

namespace {

// The process-wide list of init callbacks and the lock that guards it.
GeneralAllocator::InitCallbackNode* gpInitCallbackNode = nullptr;

OSMutex* InitCallbackMutex() {
    static OSMutex mutex;
    static bool ready = (OSInitMutex(&mutex), true);
    (void)ready;
    return &mutex;
}

}  // namespace

void GeneralAllocator::AddInitCallback(InitCallbackNode* pNode) {
    if (!pNode) return;
    OSLockMutex(InitCallbackMutex());
    pNode->mpNext = gpInitCallbackNode;
    gpInitCallbackNode = pNode;
    OSUnlockMutex(InitCallbackMutex());
}

bool GeneralAllocator::RemoveInitCallback(InitCallbackNode* pNode) {
    OSLockMutex(InitCallbackMutex());
    bool found = false;
    for (InitCallbackNode** link = &gpInitCallbackNode; *link; link = &(*link)->mpNext)
        if (*link == pNode) {
            *link = pNode->mpNext;
            pNode->mpNext = nullptr;
            found = true;
            break;
        }
    OSUnlockMutex(InitCallbackMutex());
    return found;
}

void GeneralAllocator::RunInitCallbacks(bool bStarting) {
    // Run outside the allocator's own lock, so a callback may allocate from it.
    OSLockMutex(InitCallbackMutex());
    for (InitCallbackNode* node = gpInitCallbackNode; node; node = node->mpNext)
        if (node->mpFunction) node->mpFunction(this, bStarting, node->mpContext);
    OSUnlockMutex(InitCallbackMutex());
}

void GeneralAllocator::SetAssertionFailureFunction(AssertionFailureFunction, void*) {}

void GeneralAllocator::SetTraceFunction(TraceFunction pFunction, void* pContext) {
    mpTraceFunction = pFunction;
    mpTraceFunctionContext = pFunction ? pContext : nullptr;
}

void GeneralAllocator::Trace(const char* pText) const {
    if (!pText) return;
    if (mpTraceFunction) mpTraceFunction(pText, mpTraceFunctionContext);
    else TraceFunctionDefault(pText, nullptr);
}

void GeneralAllocator::AssertionFailureFunctionDefault(const char* pExpression, void* pContext) {
    if (auto* allocator = static_cast<const GeneralAllocator*>(pContext)) {
        allocator->Trace(pExpression);
        allocator->Trace("\n");
    } else {
        TraceFunctionDefault(pExpression, nullptr);
    }
    TwM_DebugBreak();
}

GeneralAllocator::GeneralAllocator(void* pCore, size_t nCoreSize, bool bShouldFreeCore, bool bShouldTrimCore,
                                   CoreFreeFunction pCoreFreeFunction, void* pCoreFreeFunctionContext) {
    Init(pCore, nCoreSize, bShouldFreeCore, bShouldTrimCore, pCoreFreeFunction, pCoreFreeFunctionContext);
}

GeneralAllocator::~GeneralAllocator() { Shutdown(); }

bool GeneralAllocator::Init(void* pCore, size_t nCoreSize, bool bShouldFreeCore, bool bShouldTrimCore,
                            CoreFreeFunction pCoreFreeFunction, void* pCoreFreeFunctionContext) {
    if (!mbInitialized) {
        SetOption(kOptionMutex, 1);
        GeneralAllocatorLock lock(this);
        mpConsoleBase = platform::os::MemoryBase();
        mpFastBinArray.fill(nullptr);
        for (int i = 0; i < kNumBins; ++i) {
            mBinHeads[i] = Chunk{};
            mBinHeads[i].mpPrevChunk = mBinHeads[i].mpNextChunk = LinkOf(&mBinHeads[i]);
        }
        mBinBitmap.fill(0);
        mpTopChunk = BinAt(1);
        mpLastRemainderChunk = nullptr;
        mHeadCoreBlock = CoreBlock{};
        mHeadCoreBlock.mpPrevCoreBlock = mHeadCoreBlock.mpNextCoreBlock = &mHeadCoreBlock;
        mpHighFence = nullptr;
        mnMaxFastBinChunkSize = RequestToChunkSize(64);
        mnMMapMaxAllowed = 0x10000;
        mnMMapThreshold = 0x20000;
        mnTrimThreshold = 0x40000;
        mnTopPad = 0x10000;
        mnPageSize = 4096;
        mpInitialTopChunk = BinAt(1);
        mbInitialized = true;
    }
    if (pCore || nCoreSize) AddCore(pCore, nCoreSize, bShouldFreeCore, bShouldTrimCore, pCoreFreeFunction, pCoreFreeFunctionContext);
    if (mNotifyInitState == 0) {
        mNotifyInitState = 1;
        RunInitCallbacks(true);
    }
    return true;
}

bool GeneralAllocator::Shutdown() {
    if (!mbInitialized) return true;
    if (mNotifyInitState == 1) {
        mNotifyInitState = 0;
        RunInitCallbacks(false);
    }
    {
        GeneralAllocatorLock lock(this);
        if (mnMaxFastBinChunkSize & 1) ClearFastBins();
        for (CoreBlock* b = mHeadCoreBlock.mpNextCoreBlock; b != &mHeadCoreBlock;) {
            CoreBlock* next = b->mpNextCoreBlock;
            if (b->mbShouldFreeOnShutdown && b->mpCoreFreeFunction)
                b->mpCoreFreeFunction(this, b, b->mnSize, b->mpCoreFreeFunctionContext);
            b = next;
        }
        mHeadCoreBlock.mpPrevCoreBlock = mHeadCoreBlock.mpNextCoreBlock = &mHeadCoreBlock;
        mpTopChunk = BinAt(1);
        mpHighFence = nullptr;
    }
    mpMutex = nullptr;
    mbInitialized = false;
    return true;
}

void GeneralAllocator::SetOption(int option, int64_t value) {
    auto pageRound = [&](int64_t v) { return uint32_t((std::max<int64_t>(v, mnPageSize) + mnPageSize - 1) & ~int64_t(mnPageSize - 1)); };
    switch (option) {
        case kOptionMutex:
            if (value) {
                if (!mpMutex) {
                    OSInitMutex(&mpMutexData);
                    mpMutex = &mpMutexData;
                }
            } else if (mpMutex) {
                OSMutex* m = mpMutex;
                OSLockMutex(m);
                mpMutex = nullptr;
                OSUnlockMutex(m);
            }
            break;
        case kOptionHighFence: {
            GeneralAllocatorLock lock(this);
            if (value && !mbHighFenceInternallyDisabled) {
                mpHighFence = reinterpret_cast<uint8_t*>(mpTopChunk) + SizeOf(mpTopChunk) / 2;
                if (mpTopChunk == BinAt(1)) mpHighFence = reinterpret_cast<uint8_t*>(1);  // on, placed when core comes
            } else {
                mpHighFence = nullptr;
            }
            break;
        }
        case kOptionSystemAlloc: mbSystemAllocEnabled = value != 0; break;
        case kOptionNewCoreSize: mnNewCoreSize = value ? pageRound(value) : 0x800000; break;
        case kOptionCoreIncrementSize:
            mnCoreIncrementSize = value ? std::min(pageRound(value), mnNewCoreSize) : 0x200000;
            break;
        case kOptionMaxFastBinDataSize: {
            GeneralAllocatorLock lock(this);
            if (mnMaxFastBinChunkSize & 1) ClearFastBins();
            mnMaxFastBinChunkSize = value > 0 ? RequestToChunkSize(size_t(std::min<int64_t>(value, 80))) : 0;
            break;
        }
        case kOptionTrimThreshold: mnTrimThreshold = uint32_t(value); break;
        case kOptionTopPad: mnTopPad = uint32_t(value); break;
        case kOptionMMapThreshold: mnMMapThreshold = uint32_t(value); break;
        case kOptionMMapMaxAllowed: mnMMapMaxAllowed = int32_t(value); break;
        case kOptionMMapTopDown: mbMMapTopDown = value != 0; break;
        case kOptionTraceInternalMemory: mbTraceInternalMemory = value != 0; break;
        case kOptionMaxMallocFailureCount: mnMaxMallocFailureCount = uint32_t(value); break;
        default: break;
    }
}

void GeneralAllocator::SetMallocFailureFunction(MallocFailureFunction pFunction, void* pContext) {
    mpMallocFailureFunction = pFunction;
    mpMallocFailureFunctionContext = pContext;
}

}  // namespace Qe::Allocator
