#include "zt/audio/core/System.h"

#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "dulk/System.h"
#include "platform/os/OSTime.h"
#include "thread/Futex.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/SampleKernels.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/WiiHal.h"
#include "zt/audio/core/decoders/XasDecoders.h"

namespace zt::audio::core {

System* System::spInstance = nullptr;

namespace {

StackAllocator sStackAllocator;  // the mixer initialises it over its scratch area

void DulkMutexLock() { Dulk::System::Lock(); }
void DulkMutexUnlock() { Dulk::System::Unlock(); }

// Two futexes and two thread-id words follow the system in its block, each aligned to 8.
constexpr uint32_t Align8(uint32_t n) { return (n + 7) & ~7u; }
constexpr uint32_t kLinearArea =
    2 * Align8(sizeof(Qe::Thread::Futex)) + 2 * Align8(sizeof(Qe::Thread::ThreadId));

}  // namespace

uint32_t System::CostTicks() { return OSGetCostTick(); }

System* System::CreateInstance(Qe::Allocator::ICoreAllocator* allocator, uint32_t commandBufferSize) {
    const uint32_t systemSize = Align8(sizeof(System));
    void* block = allocator->Alloc(systemSize + kLinearArea, "zt::audio::core::System", 1, 16, 0);
    if (!block) return nullptr;
    auto* system = new (block) System();
    system->mpStackAllocator = &sStackAllocator;
    spInstance = system;
    system->mpAllocator = allocator;

    uint8_t* cursor = static_cast<uint8_t*>(block) + systemSize;
    void* place;
    LinearAlloc(&place, &cursor, sizeof(Qe::Thread::Futex), 8);
    system->mpMutex = new (place) Qe::Thread::Futex();
    LinearAlloc(&place, &cursor, sizeof(Qe::Thread::Futex), 8);
    system->mpExecuteCommandsMutex = new (place) Qe::Thread::Futex();
    LinearAlloc(&place, &cursor, sizeof(Qe::Thread::ThreadId), 8);  // spare word
    LinearAlloc(&place, &cursor, sizeof(Qe::Thread::ThreadId), 8);
    system->mpDeRuvavEdidThreadId = new (place) Qe::Thread::ThreadId(nullptr);

    system->EnableAllDebugFeatures();
    system->mpVoiceListNodes = static_cast<VoiceListNode*>(
        system->Alloc(sizeof(VoiceListNode), "zt::audio::core::System::mpVoiceListNodes", 16, nullptr, 0));
    system->mCommandBufferSize = commandBufferSize;
    system->mpCommandBuffer =
        static_cast<uint8_t*>(system->Alloc(commandBufferSize, "zt::audio::core::CommandBuffer", 8, nullptr, 1));
    system->mpObjectIdRegistry = static_cast<ObjectRegistry*>(
        system->Alloc(sizeof(ObjectRegistry), "zt::audio::core::System::mpObjectIdRegistry", 32, nullptr, 1));
    if (system->mpObjectIdRegistry) std::memset(system->mpObjectIdRegistry, 0, sizeof(ObjectRegistry));
    system->mProcessor = uint8_t(GetProcessorsCount() - 1);

    if (!system->mpVoiceListNodes || !system->mpCommandBuffer || !system->mpObjectIdRegistry ||
        !WiiHal::CreateInstance(system)) {
        system->FreeParts();
        return nullptr;
    }
    return system;
}

void System::FreeParts() {
    if (mpCommandBuffer) Free(mpCommandBuffer);
    if (mpVoiceListNodes) Free(mpVoiceListNodes);
    if (mpObjectIdRegistry) Free(mpObjectIdRegistry);
    mTimerManager.Release();
    Qe::Allocator::ICoreAllocator* allocator = mpAllocator;
    mpExecuteCommandsMutex->~Futex();
    mpMutex->~Futex();
    this->~System();
    allocator->Free(this, 0);
    spInstance = nullptr;
}

uint32_t System::ReleaseHandler(Command* record) {
    auto* system = static_cast<System*>(record->pObject);
    // Deferred releases first, so no voice is released twice.
    while (Voice* voice = system->mpOverflowReleases) {
        system->mpOverflowReleases = voice->mpOverflowNext;
        voice->ReleaseImmediate(false);
    }
    while (system->mNumActiveVoices > 0) system->mpVoiceListNodes[0].pVoice->ReleaseImmediate(false);
    while (ListDNode* node = system->mExpelledVoiceList.Head())
        static_cast<Voice::ExpelNode*>(node)->pVoice->ReleaseImmediate(false);
    return sizeof(Command);
}

void System::Release() {
    ExecuteCommandsLock();
    // The release record must be queued; with a full buffer, a pass makes room first.
    for (;;) {
        Lock();
        auto* record = static_cast<Command*>(GetCommandSlot(sizeof(Command)));
        if (record) *record = Command{&ReleaseHandler, this};
        Unlock();
        if (record) break;
        ExecuteCommands();
    }
    for (;;) {
        Lock();
        const bool done = CommandBufferEmpty() && mRefCount <= 0 && !mpOverflowReleases;
        Unlock();
        if (done) break;
        ExecuteCommands();
        Qe::Thread::ThreadSleep(1);
    }
    ExecuteCommandsUnlock();

    Lock();
    if (WiiHal* hal = WiiHal::GetInstance()) hal->Release();
    if (mpPlugInRegistry) mpPlugInRegistry->Release();
    if (mpDecoderRegistry) mpDecoderRegistry->Release();
    mpPlugInRegistry = nullptr;
    mpDecoderRegistry = nullptr;
    for (int32_t i = 0; i < ObjectRegistry::kEntries && mpObjectIdRegistry->guid[i] != 0; ++i)
        mpObjectIdRegistry->pReleaseFn[i](this, mpObjectIdRegistry->pObject[i], mpObjectIdRegistry->guid[i]);
    Free(mpObjectIdRegistry);
    mpObjectIdRegistry = nullptr;
    mTimerManager.Release();
    Unlock();
    FreeParts();
}

void System::Lock() {
    if (mMutexLockFn) mMutexLockFn();
    else mpMutex->Lock();
}

void System::Unlock() {
    if (mMutexUnlockFn) mMutexUnlockFn();
    else mpMutex->Unlock();
}

void System::ExecuteCommandsLock() { mpExecuteCommandsMutex->Lock(); }
void System::ExecuteCommandsUnlock() { mpExecuteCommandsMutex->Unlock(); }

void System::VectorToDulkMutex() {
    if (mMutexLockFn == &DulkMutexLock) return;
    mMutexLockFn = &DulkMutexLock;
    mMutexUnlockFn = &DulkMutexUnlock;
}

void* System::GetCommandSlot(uint32_t size) {
    if (size > mCommandBufferSize - mCommandIndex) return nullptr;
    void* slot = mpCommandBuffer + mCommandIndex;
    mCommandIndex += size;
    return slot;
}

bool System::SetParamHandler(uint32_t (*handler)(Command*), void* object, int32_t count, const Param* params) {
    const uint32_t size = uint32_t(sizeof(Command) + sizeof(Param) * uint32_t(count));
    auto* record = static_cast<Command*>(GetCommandSlot(size));
    if (!record) return false;
    *record = Command{handler, object};
    auto* slots = reinterpret_cast<Param*>(record + 1);
    for (int32_t i = 0; i < count; ++i) slots[i] = params[i];
    return true;
}

void System::SetSampleRate(float rate) {
    mSampleRate = rate;
    mSystemTimerPeriod = float(kMixBlockSamples) / rate;
    mTimerManager.mTimerPeriod = mSystemTimerPeriod;
}

void System::DeferRelease(Voice* voice) {
    voice->mpOverflowNext = mpOverflowReleases;
    mpOverflowReleases = voice;
}

void System::ExecuteCommands() {
    Lock();
    uint32_t start = CostTicks();
    mTimerManager.ExecuteTimers(TIMERSTAGE_BEFORECOMMANDS);
    uint32_t timerTicks = CostTicks() - start;
    Unlock();

    start = CostTicks();
    Voice::UpdateExpellingVoices(this);
    mExpelVoicesCpuTicks = CostTicks() - start;

    Lock();
    start = CostTicks();
    const uint32_t end = mCommandIndex;
    for (uint32_t position = 0; position < end;) {
        auto* record = reinterpret_cast<Command*>(mpCommandBuffer + position);
        position += record->handler(record);
    }
    if (end > mCommandBufferHighWater) mCommandBufferHighWater = end;
    // Records that handlers reserved during the walk run in the next pass.
    const uint32_t late = mCommandIndex - end;
    if (late) std::memmove(mpCommandBuffer, mpCommandBuffer + end, late);
    mCommandIndex = late;
    ++mCommandTimeStamp;
    Voice* overflow = mpOverflowReleases;
    mpOverflowReleases = nullptr;
    while (overflow) {
        Voice* next = overflow->mpOverflowNext;
        overflow->ReleaseImmediate(false);
        overflow = next;
    }
    mCommandExecutionCpuTicks = CostTicks() - start;
    Unlock();

    Lock();
    start = CostTicks();
    mTimerManager.ExecuteTimers(TIMERSTAGE_BEFOREMIXER);
    mTimerManager.Defragment();
    timerTicks += CostTicks() - start;
    mTimerExecutionCpuTicks = timerTicks;
    Unlock();
}

void* System::Alloc(uint32_t size, const char* name, uint32_t alignment, Qe::Allocator::ICoreAllocator* allocator,
                    uint32_t flags) {
    return (allocator ? allocator : mpAllocator)->Alloc(size, name, flags, alignment, 0);
}

void System::Free(void* block, Qe::Allocator::ICoreAllocator* allocator) {
    (allocator ? allocator : mpAllocator)->Free(block, 0);
}

void System::AddRef() { ++mRefCount; }
void System::DecRef() { --mRefCount; }

int32_t System::AddObject(uint32_t guid, void* object, ReleaseObjectFn release) {
    for (int32_t i = 0; i < ObjectRegistry::kEntries; ++i) {
        if (mpObjectIdRegistry->guid[i] == guid) return 0;
        if (mpObjectIdRegistry->guid[i] == 0) {
            mpObjectIdRegistry->guid[i] = guid;
            mpObjectIdRegistry->pObject[i] = object;
            mpObjectIdRegistry->pReleaseFn[i] = release;
            return 0;
        }
    }
    return -1;
}

PlugInRegistry* System::GetPlugInRegistry() {
    Lock();
    if (!mpPlugInRegistry) mpPlugInRegistry = PlugInRegistry::CreateInstance(this);
    PlugInRegistry* registry = mpPlugInRegistry;
    Unlock();
    return registry;
}

DecoderRegistry* System::GetDecoderRegistry() {
    if (!mpDecoderRegistry) mpDecoderRegistry = DecoderRegistry::CreateInstance(this);
    return mpDecoderRegistry;
}

void System::RegisterStandardRunTime() {
    if (PlugInRegistry* plugIns = GetPlugInRegistry()) plugIns->RegisterStandardRunTimePlugIns();
    if (DecoderRegistry* decoders = GetDecoderRegistry()) decoders->RegisterDecoder(Xas1Dec::GetDecoderDesc());
}

void System::EnableAllDebugFeatures() { std::memset(mDebugFeatures, 1, sizeof mDebugFeatures); }

}  // namespace zt::audio::core
