#pragma once
// A voice: one chain of plug-ins mixed once per 256-sample block, living with all its plug-ins in
// one 16-aligned allocation: the record and its plug-in pointers, the location descriptors, then
// each plug-in's memory on a 16-byte boundary.

#include <cstdint>

#include "zt/audio/core/CpuLoadBalancer.h"
#include "zt/audio/core/Lists.h"
#include "zt/audio/core/PlugIn.h"

namespace zt::audio::core {

enum ExpelReason : uint8_t {
    EXPELREASON_NOTEXPELLED = 0,
    EXPELREASON_ERROR = 1,
    EXPELREASON_CPULIMIT = 2,
    EXPELREASON_PLAYBACKOVER = 3,
    EXPELREASON_HWVOICEDROPPED = 4,
};

inline constexpr uint8_t kNoInputSection = 0xFF;
inline constexpr uint8_t kMaxVoiceChannels = 64;  // channels of the mixer's sample buffers
inline constexpr float kNewVoiceCpuCycles = 51200.0f;

class Voice {
public:
    struct ExpelNode : ListDNode {
        Voice* pVoice;
    };

    // Builds the voice and queues its creation; the caller holds the system lock. Null when
    // memory, a plug-in, the channel counts or the command buffer refuse; nothing is left behind.
    static Voice* CreateInstanceBody(System* system, uint8_t processingStage, uint8_t numPlugIns,
                                     const PlugInConfig1* configs, bool oldForm = false);
    static Voice* CreateInstance(uint8_t processingStage, uint8_t numPlugIns, const PlugInConfig* configs,
                                 PlugIn*** plugInsOut, System* system);

    void Release();                     // queued; never lost, even with a full command buffer
    bool SetPriority(float priority);   // queued; false when the command buffer is full
    void ExpelAfterDecay();             // audio thread
    void ExpelImmediate(ExpelReason reason);  // audio thread
    void ReleaseImmediate(bool failedCreation);  // audio thread, or a failed build
    static void UpdateExpellingVoices(System* system);  // audio thread, each pass

    PlugIn* GetPlugIn(uint32_t index) const { return mpPlugIns[index]; }

    CpuCycleAverager mCpuCycleAverager;
    System* mpSystem = nullptr;
    const char* mpName = "Unknown";
    PlugInLocationDesc* mpPlugInLocationDescs = nullptr;
    ExpelNode mExpelNode{};
    float mPitch = 1.0f;
    float mDecaySamples = 0.0f;
    float mDecayEatenSamples = 0.0f;
    float mExpelAfterDecaySamples = 0.0f;
    uint32_t mCreationTimeStamp = 0;
    float mPriority = 100.0f;
    uint32_t mCpuTicks = 0;
    uint32_t mSize = 0;
    uint8_t mNumPlugIns = 0;
    uint8_t mDiscontinuityPlugIn = 0;
    uint8_t mInputPlugInStartPoint = kNoInputSection;
    uint8_t mState = 0;  // 0 active, 1 expelling after decay, 2 expelled
    uint8_t mProcessingStage = 0;
    ExpelReason mExpelReason = EXPELREASON_NOTEXPELLED;
    void* mpHwContext = nullptr;
    Voice* mpOverflowNext = nullptr;  // system lock: link of the deferred-release list
    PlugIn** mpPlugIns = nullptr;     // right after the record

private:
    static uint32_t CreateInstanceHandler(Command* record);
    static uint32_t ReleaseHandler(Command* record);
    static uint32_t SetPriorityHandler(Command* record);
    bool RemoveFromActiveList();
};

struct SetPriorityCommand {
    Command command;
    float priority;
};
static_assert(sizeof(SetPriorityCommand) == sizeof(Command) + 8, "a 4-byte field padded to the pointers' alignment");

}  // namespace zt::audio::core
