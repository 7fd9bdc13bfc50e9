#include "zt/audio/core/Voice.h"

#include <cstring>

#include "zt/audio/core/System.h"

namespace zt::audio::core {

namespace {

constexpr uint32_t AlignUp(uint32_t n, uint32_t alignment) { return (n + alignment - 1) & ~(alignment - 1); }
constexpr uint32_t kListGrowth = 32;

// Old-form constructor parameters converted into slots; a configuration pointing at them.
struct ConvertedConfig {
    Param slots[256];
    PlugInConfig1 config;
};

void Convert(System* system, const PlugInConfig1& in, ConvertedConfig* out) {
    out->config = in;
    if (!in.pConstructorParams) return;
    const PlugInDescRunTime* desc = in.plugInHandle;
    const auto* cursor = reinterpret_cast<const uint8_t*>(in.pConstructorParams);
    for (uint32_t i = 0; i < desc->numConstructorParameters; ++i)
        ConvertOldParam(system, &desc->pParameterDescRunTime[i], cursor, &out->slots[i]);
    out->config.pConstructorParams = out->slots;
}

}  // namespace

Voice* Voice::CreateInstanceBody(System* system, uint8_t processingStage, uint8_t numPlugIns,
                                 const PlugInConfig1* configs, bool oldForm) {
    ConvertedConfig converted;
    uint32_t size = AlignUp(uint32_t(sizeof(Voice) + sizeof(PlugIn*) * numPlugIns), 8);
    const uint32_t locationsOffset = size;
    size += uint32_t(sizeof(PlugInLocationDesc)) * numPlugIns;
    for (uint32_t i = 0; i < numPlugIns; ++i) {
        const PlugInConfig1& config = configs[i];
        // The mixer's buffers hold 64 channels; a plug-in asking for more could only write past them.
        if (!config.plugInHandle || config.outputChannels > kMaxVoiceChannels) return nullptr;
        const PlugInConfig1* measured = &config;
        if (oldForm) {
            Convert(system, config, &converted);
            measured = &converted.config;
        }
        const uint32_t instance = config.plugInHandle->GetSize(measured);
        if (instance > 0xFFFF) return nullptr;
        size = AlignUp(size, 16) + instance;
    }

    Voice* voice;
    system->New2(&voice, "zt::audio::core::Voice", size, 16);
    if (!voice) return nullptr;
    auto* base = reinterpret_cast<uint8_t*>(voice);
    voice->mSize = size;
    voice->mpPlugIns = reinterpret_cast<PlugIn**>(voice + 1);
    for (uint32_t i = 0; i < numPlugIns; ++i) voice->mpPlugIns[i] = nullptr;
    voice->mpSystem = system;
    voice->mNumPlugIns = numPlugIns;
    voice->mProcessingStage = processingStage;
    voice->mCreationTimeStamp = system->mCommandTimeStamp;
    voice->mCpuCycleAverager.OverRide(kNewVoiceCpuCycles);
    voice->mpPlugInLocationDescs = reinterpret_cast<PlugInLocationDesc*>(base + locationsOffset);
    voice->mExpelNode.pVoice = voice;

    // A creation that fails takes back the records its plug-ins queued (a sub-mix's add, say)
    // before its release: they point into the voice's memory, which the failure frees at once.
    const uint32_t mark = system->CommandMark();
    uint32_t offset = locationsOffset + uint32_t(sizeof(PlugInLocationDesc)) * numPlugIns;
    for (uint32_t i = 0; i < numPlugIns; ++i) {
        const PlugInDescRunTime* desc = configs[i].plugInHandle;
        if (desc->plugInType <= 3) voice->mInputPlugInStartPoint = uint8_t(i);
        const PlugInConfig1* config = &configs[i];
        if (oldForm) {
            Convert(system, configs[i], &converted);
            config = &converted.config;
        }
        PlugInLocationDesc& location = voice->mpPlugInLocationDescs[i];
        location.instanceSize = uint16_t(desc->GetSize(config));
        offset = AlignUp(offset, 16);
        const uint8_t inputChannels = i == 0 ? 0 : configs[i - 1].outputChannels;
        PlugIn* plugIn = PlugIn::CreateInstance(base + offset, voice, desc, *config, inputChannels);
        offset += location.instanceSize;
        if (!plugIn) {
            system->DiscardCommandsFrom(mark);
            voice->ReleaseImmediate(true);
            return nullptr;
        }
        voice->mpPlugIns[i] = plugIn;
        location.pProcess = desc->pProcess;
        location.pPreProcess = desc->pPreProcess;
    }

    auto* record = static_cast<Command*>(system->GetCommandSlot(sizeof(Command)));
    if (!record) {
        system->DiscardCommandsFrom(mark);
        voice->ReleaseImmediate(true);
        return nullptr;
    }
    *record = Command{&CreateInstanceHandler, voice};
    return voice;
}

Voice* Voice::CreateInstance(uint8_t processingStage, uint8_t numPlugIns, const PlugInConfig* configs,
                             PlugIn*** plugInsOut, System* system) {
    PlugInConfig1 converted[256];
    for (uint32_t i = 0; i < numPlugIns; ++i)
        converted[i] = PlugInConfig1{reinterpret_cast<const Param*>(configs[i].pConstructorParams),
                                     configs[i].plugInHandle, configs[i].outputChannels};
    Voice* voice = CreateInstanceBody(system, processingStage, numPlugIns, converted, true);
    if (plugInsOut) *plugInsOut = voice ? voice->mpPlugIns : nullptr;
    return voice;
}

uint32_t Voice::CreateInstanceHandler(Command* record) {
    auto* voice = static_cast<Voice*>(record->pObject);
    System* system = voice->mpSystem;
    if (system->mNumActiveVoices == system->mMaxActiveVoices) {
        const uint32_t capacity = system->mMaxActiveVoices + kListGrowth;
        auto* grown = static_cast<VoiceListNode*>(system->Alloc(uint32_t(sizeof(VoiceListNode) * capacity),
                                                                "zt::audio::core::System::mpVoiceListNodes", 16,
                                                                nullptr, 1));
        if (!grown || capacity > 0xFFFF) {
            if (grown) system->Free(grown);
            voice->mState = 2;
            voice->mExpelReason = EXPELREASON_ERROR;
            system->mExpelledVoiceList.Push(&voice->mExpelNode);
            return sizeof(Command);
        }
        if (system->mNumActiveVoices)
            std::memcpy(grown, system->mpVoiceListNodes, sizeof(VoiceListNode) * system->mNumActiveVoices);
        system->Free(system->mpVoiceListNodes);
        system->mpVoiceListNodes = grown;
        system->mMaxActiveVoices = uint16_t(capacity);
    }
    // Before the first voice of an equal or later stage: ascending stages, newest first within one.
    uint32_t at = 0;
    while (at < system->mNumActiveVoices && system->mpVoiceListNodes[at].pVoice->mProcessingStage < voice->mProcessingStage)
        ++at;
    std::memmove(&system->mpVoiceListNodes[at + 1], &system->mpVoiceListNodes[at],
                 sizeof(VoiceListNode) * (system->mNumActiveVoices - at));
    system->mpVoiceListNodes[at] = VoiceListNode{voice, voice->mSize};
    ++system->mNumActiveVoices;
    return sizeof(Command);
}

uint32_t Voice::ReleaseHandler(Command* record) {
    static_cast<Voice*>(record->pObject)->ReleaseImmediate(false);
    return sizeof(Command);
}

uint32_t Voice::SetPriorityHandler(Command* record) {
    auto* command = reinterpret_cast<SetPriorityCommand*>(record);
    static_cast<Voice*>(command->command.pObject)->mPriority = command->priority;
    return sizeof(SetPriorityCommand);
}

void Voice::Release() {
    auto* record = static_cast<Command*>(mpSystem->GetCommandSlot(sizeof(Command)));
    if (record) *record = Command{&ReleaseHandler, this};
    else mpSystem->DeferRelease(this);
}

bool Voice::SetPriority(float priority) {
    auto* command = static_cast<SetPriorityCommand*>(mpSystem->GetCommandSlot(sizeof(SetPriorityCommand)));
    if (!command) return false;
    *command = SetPriorityCommand{{&SetPriorityHandler, this}, priority};
    return true;
}

void Voice::ExpelAfterDecay() {
    if (mState != 0) return;
    mState = 1;
    mExpelAfterDecaySamples = mDecaySamples;
}

bool Voice::RemoveFromActiveList() {
    System* system = mpSystem;
    for (uint32_t i = 0; i < system->mNumActiveVoices; ++i) {
        if (system->mpVoiceListNodes[i].pVoice != this) continue;
        std::memmove(&system->mpVoiceListNodes[i], &system->mpVoiceListNodes[i + 1],
                     sizeof(VoiceListNode) * (system->mNumActiveVoices - i - 1));
        --system->mNumActiveVoices;
        return true;
    }
    return false;
}

void Voice::ExpelImmediate(ExpelReason reason) {
    if (mState == 2) return;
    mExpelReason = reason;
    mState = 2;
    mCpuCycleAverager.OverRide(0.0f);
    mCpuTicks = 0;
    for (uint32_t i = 0; i < mNumPlugIns; ++i)
        if (mpPlugIns[i]) mpPlugIns[i]->mCpuTicks = 0;
    RemoveFromActiveList();
    mpSystem->mExpelledVoiceList.Push(&mExpelNode);
}

void Voice::UpdateExpellingVoices(System* system) {
    for (uint32_t i = 0; i < system->mNumActiveVoices;) {
        Voice* voice = system->mpVoiceListNodes[i].pVoice;
        if (voice->mState == 1) {
            if (voice->mExpelAfterDecaySamples < voice->mDecaySamples)
                voice->mExpelAfterDecaySamples = voice->mDecaySamples;
            if (voice->mDecayEatenSamples >= voice->mExpelAfterDecaySamples) {
                voice->ExpelImmediate(EXPELREASON_PLAYBACKOVER);
                continue;  // the list closed over it
            }
        }
        ++i;
    }
}

void Voice::ReleaseImmediate(bool failedCreation) {
    for (uint32_t i = 0; i < mNumPlugIns; ++i) {
        if (PlugIn* plugIn = mpPlugIns[i]) {
            plugIn->ReleaseEvent();
            plugIn->~PlugIn();
        }
    }
    System* system = mpSystem;
    if (!failedCreation && !RemoveFromActiveList() && system->mExpelledVoiceList.Contains(&mExpelNode))
        system->mExpelledVoiceList.Remove(&mExpelNode);
    this->~Voice();
    system->Free(this);
}

}  // namespace zt::audio::core
