#pragma once
// The audio engine's central object. Other threads never touch voices: under the system lock they
// reserve command records, and the audio thread runs them in order once per mix pass. Lock order:
// the execute-commands lock before the system lock, never the reverse.

#include <cstdint>
#include <new>

#include "platform/os/OSTypes.h"
#include "thread/ThreadTypes.h"
#include "zt/audio/core/Lists.h"
#include "zt/audio/core/Param.h"
#include "zt/audio/core/Timer.h"

namespace Qe::Allocator { class ICoreAllocator; }
namespace Qe::Thread { class Futex; }

namespace zt::audio::core {

class PlugIn;
class Voice;
class PlugInRegistry;
class DecoderRegistry;
class StackAllocator;

// Every record starts with these two host pointers; the handler returns the record's size, which
// is a multiple of 8 so the next record starts aligned.
struct Command {
    uint32_t (*handler)(Command* record);
    void* pObject;
};
static_assert(sizeof(Command) == 2 * sizeof(void*));

struct VoiceListNode {
    Voice* pVoice;
    uint32_t size;  // bytes of the voice's allocation
};

// Foreign objects released with the engine: filled from the front, never removed singly.
struct ObjectRegistry {
    static constexpr int32_t kEntries = 16;
    uint32_t guid[kEntries];  // 0 = free
    void* pObject[kEntries];
    void (*pReleaseFn[kEntries])(System* system, void* object, uint32_t guid);
};

class System {
public:
    using LockFn = void (*)();
    using AssertHandler = bool (*)(const char* message);
    using ReleaseObjectFn = void (*)(System* system, void* object, uint32_t guid);

    static System* CreateInstance(Qe::Allocator::ICoreAllocator* allocator, uint32_t commandBufferSize);  // null on failure
    void Release();  // game thread: drains the command buffer (1 ms apart) until empty and no holds remain

    void Lock();
    void Unlock();
    void ExecuteCommandsLock();
    void ExecuteCommandsUnlock();
    void VectorToDulkMutex();  // from then on the engine and the sound interface broker share one lock

    void* GetCommandSlot(uint32_t size);  // null when the record does not fit before the next pass
    // Where the next record goes; `DiscardCommandsFrom` drops the records reserved since (the
    // caller has held the system lock in between, so they are all its own).
    uint32_t CommandMark() const { return mCommandIndex; }
    void DiscardCommandsFrom(uint32_t mark) {
        if (mark < mCommandIndex) mCommandIndex = mark;
    }
    bool SetParamHandler(uint32_t (*handler)(Command*), void* object, int32_t count, const Param* params);  // false when full
    bool CommandBufferEmpty() const { return mCommandIndex == 0; }
    void SetSampleRate(float rate);
    void ExecuteCommands();  // audio thread, holding the execute-commands lock

    void* Alloc(uint32_t size, const char* name, uint32_t alignment, Qe::Allocator::ICoreAllocator* allocator = nullptr,
                uint32_t flags = 0);
    void Free(void* block, Qe::Allocator::ICoreAllocator* allocator = nullptr);
    template <class T>
    void New2(T** out, const char* name, uint32_t size = 0, uint32_t alignment = alignof(T),
              Qe::Allocator::ICoreAllocator* allocator = nullptr, uint32_t flags = 0) {
        void* block = Alloc(size ? size : uint32_t(sizeof(T)), name, alignment, allocator, flags);
        *out = block ? new (block) T() : nullptr;
    }

    void AddRef();
    void DecRef();
    int32_t AddObject(uint32_t guid, void* object, ReleaseObjectFn release);  // 0, or -1 when all 16 are used

    PlugInRegistry* GetPlugInRegistry();    // created on first use, under the system lock
    DecoderRegistry* GetDecoderRegistry();  // created on first use; the caller holds the system lock
    void RegisterStandardRunTime();

    void SetMasteringSubMix(PlugIn* plugIn) { mpMasteringSubMix = plugIn; }
    PlugIn* GetMasteringSubMix() const { return mpMasteringSubMix; }
    void RemoveTimer(TimerHandle* handle) { mTimerManager.RemoveTimer(handle); }
    void SetAssertHandler(AssertHandler handler) { mpAssertHandler = handler; }
    void SetDeRuvavEdidThreadId(const Qe::Thread::ThreadId* id) { *mpDeRuvavEdidThreadId = *id; }
    void EnableAllDebugFeatures();
    static int32_t GetProcessorsCount() { return 1; }

    // Voices whose release could not be reserved wait here, linked through their own memory, and
    // are released right after the next command walk. Caller holds the system lock.
    void DeferRelease(Voice* voice);

    // Time-base ticks of the cost counter: never moves a virtual clock.
    static uint32_t CostTicks();

    static System* spInstance;

    StackAllocator* mpStackAllocator = nullptr;
    double mSystemTime = 0.0;
    ListDStack mExpelledVoiceList;  // audio thread
    Qe::Allocator::ICoreAllocator* mpAllocator = nullptr;
    uint8_t* mpCommandBuffer = nullptr;  // system lock
    PlugIn* mpMasteringSubMix = nullptr;
    PlugInRegistry* mpPlugInRegistry = nullptr;    // system lock
    DecoderRegistry* mpDecoderRegistry = nullptr;  // system lock
    LockFn mMutexLockFn = nullptr;
    LockFn mMutexUnlockFn = nullptr;
    Qe::Thread::Futex* mpExecuteCommandsMutex = nullptr;
    Qe::Thread::Futex* mpMutex = nullptr;
    Qe::Thread::ThreadId* mpDeRuvavEdidThreadId = nullptr;
    VoiceListNode* mpVoiceListNodes = nullptr;  // audio thread; ascending processing stage
    TimerManager mTimerManager;                 // system lock
    AssertHandler mpAssertHandler = nullptr;
    ObjectRegistry* mpObjectIdRegistry = nullptr;
    Voice* mpOverflowReleases = nullptr;  // system lock
    uint32_t mCommandBufferSize = 0;
    uint32_t mCommandIndex = 0;  // system lock; bytes reserved since the last walk
    uint32_t mCommandBufferHighWater = 0;
    float mSystemTimerPeriod = 0.0f;
    float mSampleRate = 0.0f;
    float mCpuFrequency = 1.0f;
    float mCpuLoadLimit = 90.0f;  // percent; 100 or more culls nothing
    uint32_t mMixerCpuTicks = 0;
    uint32_t mCommandExecutionCpuTicks = 0;
    uint32_t mTimerExecutionCpuTicks = 0;
    uint32_t mLoadBalancerCpuTicks = 0;
    uint32_t mExpelVoicesCpuTicks = 0;
    uint32_t mCommandTimeStamp = 1;
    int32_t mRefCount = 0;  // system lock
    int32_t mThreadPriority = 15;
    uint32_t mThreadStackSize = 0x8000;
    uint16_t mNumActiveVoices = 0;
    uint16_t mMaxActiveVoices = 0;
    uint8_t mProcessor = 0;
    uint8_t mDebugFeatures[6] = {};

private:
    static uint32_t ReleaseHandler(Command* record);
    void FreeParts();
};

}  // namespace zt::audio::core
