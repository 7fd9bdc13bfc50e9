#include "zt/audio/core/plugins/RoutingPlugIns.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/SampleKernels.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/private/PlugInDesc.h"

namespace zt::audio::core {

ListDStack SubMix::sSubMixList;
ListDNode* SubMix::spSubMixNextNode = nullptr;

namespace {

const ChannelMapPair kSubMixMaps[] = {{0, -3}, {-1, -1}};
const ChannelMapPair kSendMaps[] = {{-3, -4}, {-1, -1}};

ParameterDescRunTime gSubMixParams[1] = {{0, PARAMETERTYPE_POINTERTOSTRING, Param::Double(0), 0, 0, nullptr}};
ParameterDescRunTime gSendParams[3] = {
    {1, PARAMETERTYPE_FLOAT32, Param::Double(1), -100000, 100000, nullptr},  // attribute: gain
    {0, PARAMETERTYPE_POINTER, Param::Double(0), 0, 0, nullptr},             // event 0: sub-mix
    {0, PARAMETERTYPE_POINTERTOSTRING, Param::Double(0), 0, 0, nullptr},     // event 1: name
};
const EventDescRunTime kSendEvents[2] = {{1, nullptr}, {1, nullptr}};

PlugInDescRunTime gSubMixDesc = detail::MakePlugInDesc({"SubMix", "Sub0", 4, &SubMix::GetSize, &SubMix::CreateInstance,
                                                        nullptr, &SubMix::Process, kSubMixMaps, gSubMixParams, nullptr,
                                                        1, 0, 0});
PlugInDescRunTime gSendDesc = detail::MakePlugInDesc({"Send", "Sen0", 4, &Send::GetSize, &Send::CreateInstance, nullptr,
                                                      &Send::Process, kSendMaps, gSendParams, kSendEvents, 0, 1, 2});

static_assert(std::is_standard_layout_v<SubMixState> && std::is_standard_layout_v<SubMixConnector>);

SubMix* SubMixOf(ListDNode* node) {
    auto* state =
        reinterpret_cast<SubMixState*>(reinterpret_cast<uint8_t*>(node) - offsetof(SubMixState, mSubMixListNode));
    return static_cast<SubMix*>(state);
}
SubMixConnector* ConnectorOf(ListDNode* node) {
    return reinterpret_cast<SubMixConnector*>(reinterpret_cast<uint8_t*>(node) - offsetof(SubMixConnector, mListNode));
}

struct PointerCommand {
    Command command;
    SubMix* subMix;
};
struct NameCommand {
    Command command;
    char name[kSubMixNameSize];
};

}  // namespace

void CopySubMixName(char (&out)[kSubMixNameSize], const char* name) {
    std::memset(out, 0, sizeof out);
    if (name) std::copy(name, std::find(name, name + kSubMixNameSize - 1, '\0'), out);
}

// SubMixConnector

void SubMixConnector::Connect(SubMixConnector* connector, Voice*, SubMix* subMix) {
    connector->mpSubMix = subMix;
    connector->mpSubMixBuffer = subMix->mpSubMixBuffer;
    connector->mNumSubMixChannels = uint8_t(std::min<uint32_t>(subMix->mOutputChannels, kRoutingChannels));
    subMix->mSendList.Push(&connector->mListNode);
}

void SubMixConnector::Disconnect(SubMixConnector* connector, const float* deClickValues, uint32_t sendChannels) {
    SubMix* subMix = connector->mpSubMix;
    if (!subMix) return;
    if (deClickValues && connector->mNumSubMixChannels > 0 && sendChannels > 0) {
        // The send's last values in the sub-mix's channel layout, faded out there.
        float converted[kRoutingChannels] = {};
        float* dst[kRoutingChannels];
        const float* src[kRoutingChannels];
        for (uint32_t c = 0; c < kRoutingChannels; ++c) {
            dst[c] = &converted[c];
            src[c] = &deClickValues[c];
        }
        ReChannelGainWrite(dst, src, 1.0f, connector->mNumSubMixChannels, int32_t(sendChannels), 1);
        for (uint32_t c = 0; c < connector->mNumSubMixChannels; ++c) subMix->mDeClickValueTotal[c] += converted[c];
        subMix->mDeClickRequired = 1;
    }
    subMix->mSendList.Remove(&connector->mListNode);
    connector->mpSubMix = nullptr;
    connector->mpSubMixBuffer = nullptr;
    connector->mNumSubMixChannels = 0;
}

// SubMix

PlugInDescRunTime* SubMix::GetPlugInDescRunTime() { return &gSubMixDesc; }
uint32_t SubMix::GetSize(const PlugInConfig1*) { return uint32_t(sizeof(SubMix)); }

bool SubMix::CreateInstance(void* memory, const Param* constructorParams) {
    SubMix* self = PlugIn::Initialize<SubMix>(memory, -1);
    CopySubMixName(self->mName, constructorParams ? constructorParams[0].GetPString() : nullptr);
    if (self->mOutputChannels == 0 || self->mOutputChannels > kRoutingChannels) return false;
    System* system = self->mpSystemUseGetSystemAccessor;
    const uint32_t bytes = uint32_t(sizeof(float)) * kMixBlockSamples * self->mOutputChannels;
    self->mpSubMixBuffer = static_cast<float*>(system->Alloc(bytes, "zt::audio::core::SubMix::mpSubMixBuffer", 32));
    if (!self->mpSubMixBuffer) return false;
    std::memset(self->mpSubMixBuffer, 0, bytes);
    auto* record = static_cast<Command*>(system->GetCommandSlot(sizeof(Command)));
    if (!record) {
        system->Free(self->mpSubMixBuffer);
        self->mpSubMixBuffer = nullptr;
        return false;
    }
    *record = Command{&AddHandler, self};
    return true;
}

uint32_t SubMix::AddHandler(Command* record) {
    auto* self = static_cast<SubMix*>(record->pObject);
    sSubMixList.Push(&self->mSubMixListNode);
    self->mSubMixAdded = 1;
    return sizeof(Command);
}

BufferStatus SubMix::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<SubMix*>(plugIn);
    mixer->SwapBuffers();
    const uint32_t channels = self->mOutputChannels;
    for (uint32_t c = 0; c < channels; ++c)
        std::memcpy(mixer->mpSampleBuffer[0]->Channel(c), self->Channel(c), sizeof(float) * kMixBlockSamples);
    if (self->mDeClickRequired) {
        DeClick(mixer->mpSampleBuffer[0], self->mDeClickValueTotal, int32_t(channels), kMixBlockSamples);
        self->mDeClickRequired = 0;
    }
    std::memset(self->mpSubMixBuffer, 0, sizeof(float) * kMixBlockSamples * channels);
    mixer->mSrcNumSamples = kMixBlockSamples;
    mixer->mSrcNumChannels = uint8_t(channels);
    mixer->mSrcSampleRate = mixer->mpMixerExecuteParams->outputSampleRate;
    return BUFFERSTATUS_AVAILABLE;
}

void SubMix::ReleaseEvent() {
    while (ListDNode* node = mSendList.Head()) SubMixConnector::Disconnect(ConnectorOf(node), nullptr, 0);
    if (mSubMixAdded) {
        if (spSubMixNextNode == &mSubMixListNode) spSubMixNextNode = mSubMixListNode.pnext;
        sSubMixList.Remove(&mSubMixListNode);
        mSubMixAdded = 0;
    }
    if (mpSubMixBuffer) mpSystemUseGetSystemAccessor->Free(mpSubMixBuffer);
    mpSubMixBuffer = nullptr;
}

void SubMix::ResetEnumeration() { spSubMixNextNode = sSubMixList.Head(); }

SubMix* SubMix::EnumerateSubMix() {
    ListDNode* node = spSubMixNextNode;
    if (!node) return nullptr;
    spSubMixNextNode = node->pnext;
    return SubMixOf(node);
}

SubMix* SubMix::FindByName(const char* name) {
    char cut[kSubMixNameSize];
    CopySubMixName(cut, name);
    for (ListDNode* node = sSubMixList.Head(); node; node = node->pnext)
        if (std::memcmp(SubMixOf(node)->mName, cut, kSubMixNameSize) == 0) return SubMixOf(node);
    return nullptr;
}

// Send

PlugInDescRunTime* Send::GetPlugInDescRunTime() { return &gSendDesc; }
uint32_t Send::GetSize(const PlugInConfig1*) { return uint32_t(detail::AttributeOffset<Send>() + sizeof(Param)); }

bool Send::CreateInstance(void* memory, const Param*) {
    Send* self = PlugIn::Initialize<Send>(memory, detail::AttributeOffset<Send>());
    if (self->mInputChannels > kRoutingChannels) return false;  // more channels than declick values
    self->mPreviousGain = 1.0f;
    return true;
}

void Send::EventEvent(uint32_t eventIndex, Param* params) {
    System* system = mpSystemUseGetSystemAccessor;
    if (!params) return;
    if (eventIndex == 0) {
        auto* record = static_cast<PointerCommand*>(system->GetCommandSlot(sizeof(PointerCommand)));
        if (record) *record = PointerCommand{{&ConnectPointerHandler, this}, static_cast<SubMix*>(const_cast<void*>(params[0].GetPointer()))};
    } else if (eventIndex == 1) {
        // The name is copied now: the caller's string need not outlive the call.
        auto* record = static_cast<NameCommand*>(system->GetCommandSlot(sizeof(NameCommand)));
        if (record) {
            record->command = Command{&ConnectNameHandler, this};
            CopySubMixName(record->name, params[0].GetPString());
        }
    }
}

void Send::Disconnect() {
    SubMixConnector::Disconnect(&mSubMixConnector, mDeClickValue, mDeClickChannels);
    std::fill_n(mDeClickValue, kRoutingChannels, 0.0f);
    mDeClickChannels = 0;
}

uint32_t Send::ConnectPointerHandler(Command* record) {
    auto* command = reinterpret_cast<PointerCommand*>(record);
    auto* self = static_cast<Send*>(command->command.pObject);
    self->Disconnect();
    if (command->subMix) {
        SubMixConnector::Connect(&self->mSubMixConnector, self->mpVoice, command->subMix);
        self->mDiscontinuity = 1;
    }
    return sizeof(PointerCommand);
}

uint32_t Send::ConnectNameHandler(Command* record) {
    auto* command = reinterpret_cast<NameCommand*>(record);
    auto* self = static_cast<Send*>(command->command.pObject);
    self->Disconnect();
    if (SubMix* subMix = SubMix::FindByName(command->name)) {
        SubMixConnector::Connect(&self->mSubMixConnector, self->mpVoice, subMix);
        self->mDiscontinuity = 1;
    }
    return sizeof(NameCommand);
}

BufferStatus Send::Process(PlugIn* plugIn, Mixer* mixer, bool discontinuity) {
    auto* self = static_cast<Send*>(plugIn);
    const float gain = self->mpAttribute[0].GetFloat();
    if (discontinuity || self->mDiscontinuity) self->mPreviousGain = gain;
    self->mDiscontinuity = 0;
    SubMixConnector& connector = self->mSubMixConnector;
    if (!connector.mpSubMix) {
        self->mDiscontinuity = 1;
        return BUFFERSTATUS_AVAILABLE;
    }
    const uint32_t channels = std::min<uint32_t>(detail::DeliveredChannels(mixer), kRoutingChannels);
    float* dst[kRoutingChannels];
    const float* src[kRoutingChannels];
    for (uint32_t c = 0; c < kRoutingChannels; ++c) {
        dst[c] = connector.mpSubMixBuffer + c * kMixBlockSamples;
        src[c] = mixer->mpSampleBuffer[0]->Channel(c);
    }
    if (channels > 0) {
        if (gain == self->mPreviousGain)
            ReChannelGainMix(dst, src, gain, connector.mNumSubMixChannels, int32_t(channels), kMixBlockSamples);
        else
            ReChannelGainMixRamp(dst, src, self->mPreviousGain, gain, connector.mNumSubMixChannels, int32_t(channels),
                                 kMixBlockSamples);
    }
    self->mPreviousGain = gain;
    for (uint32_t c = 0; c < channels; ++c) self->mDeClickValue[c] = src[c][kMixBlockSamples - 1] * gain;
    self->mDeClickChannels = uint8_t(channels);
    return BUFFERSTATUS_AVAILABLE;
}

void Send::ReleaseEvent() { Disconnect(); }

}  // namespace zt::audio::core
