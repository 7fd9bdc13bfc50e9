#include "zt/audio/core/plugins/VuMeter.h"

#include <algorithm>
#include <cmath>

#include "zt/audio/core/Mixer.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/private/PlugInDesc.h"

namespace zt::audio::core {

namespace {

const ChannelMapPair kMaps[] = {{-3, -4}, {-1, -1}};
ParameterDescRunTime MakeLevel() { return {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 100000, nullptr}; }
ParameterDescRunTime gParams[VuMeter::kAttributes] = {
    MakeLevel(), MakeLevel(), MakeLevel(), MakeLevel(), MakeLevel(), MakeLevel(), MakeLevel(), MakeLevel(), MakeLevel(),
    MakeLevel(), MakeLevel(), MakeLevel(), MakeLevel(), MakeLevel(), MakeLevel(), MakeLevel(), MakeLevel(), MakeLevel(),
};
const EventDescRunTime kEvents[1] = {{0, nullptr}};
PlugInDescRunTime gDesc = detail::MakePlugInDesc({"VuMeter", "VuM0", 4, &VuMeter::GetSize, &VuMeter::CreateInstance,
                                                  nullptr, &VuMeter::Process, kMaps, gParams, kEvents, 0,
                                                  VuMeter::kAttributes, 1});

// Speaker slots by channel count: mono in the centre, stereo left and right, four channels the
// front pair and the surrounds, six in order.
constexpr uint8_t kSlots[7][6] = {{0}, {1}, {0, 2}, {0, 1, 2}, {0, 2, 3, 4}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 5}};

}  // namespace

PlugInDescRunTime* VuMeter::GetPlugInDescRunTime() { return &gDesc; }
uint32_t VuMeter::GetSize(const PlugInConfig1*) {
    return uint32_t(detail::AttributeOffset<VuMeter>() + kAttributes * sizeof(Param));
}

uint32_t VuMeter::SlotOf(uint32_t channel, uint32_t channels) {
    return channels <= kChannels && channel < channels ? kSlots[channels][channel] : channel % kChannels;
}

bool VuMeter::CreateInstance(void* memory, const Param*) {
    VuMeter* self = PlugIn::Initialize<VuMeter>(memory, detail::AttributeOffset<VuMeter>());
    if (self->mInputChannels > kChannels) return false;
    self->ComputeBlockLength();
    self->Reset();
    System* system = self->mpSystemUseGetSystemAccessor;
    if (system->mTimerManager.AddTimer(&self->mTimerHandle, &ZtacTimerClient, self, "VuMeter", TIMERSTAGE_BEFOREMIXER,
                                       TIMERVISIBILITY_HIDDEN) != 0)
        return false;
    self->mTimerAdded = 1;
    return true;
}

void VuMeter::ReleaseEvent() {
    if (mTimerAdded) mpSystemUseGetSystemAccessor->mTimerManager.RemoveTimer(&mTimerHandle);
    mTimerAdded = 0;
}

void VuMeter::ComputeBlockLength() {
    const float rate = mpSystemUseGetSystemAccessor->mSampleRate;
    mBlockSamples = rate > 0.0f ? uint16_t(std::min(0.01f * rate, 65535.0f)) : 0;
}

void VuMeter::Reset() {
    for (uint32_t i = 0; i < kAttributes; ++i) mpAttribute[i].SetFloat(0.0f);
    for (uint32_t c = 0; c < kChannels; ++c)
        mRMSCollected[c] = mRMSLevel[c] = mPeakCollected[c] = mPeakLevel[c] = mMaxPeakLevel[c] = 0.0f;
    mCurBlockSamples = 0;
}

BufferStatus VuMeter::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<VuMeter*>(plugIn);
    if (self->mBlockSamples == 0) return BUFFERSTATUS_AVAILABLE;  // no length yet: nothing to divide by
    const uint32_t channels = std::min<uint32_t>(detail::DeliveredChannels(mixer), kChannels);
    const float* in[kChannels];
    for (uint32_t c = 0; c < channels; ++c) in[c] = mixer->mpSampleBuffer[0]->Channel(c);
    for (uint32_t i = 0; i < kMixBlockSamples; ++i) {
        for (uint32_t c = 0; c < channels; ++c) {
            const float a = std::fabs(in[c][i]);
            self->mPeakCollected[c] = std::max(self->mPeakCollected[c], a);
            self->mMaxPeakLevel[c] = std::max(self->mMaxPeakLevel[c], a);
            self->mRMSCollected[c] += a * a;
        }
        if (++self->mCurBlockSamples >= self->mBlockSamples) {
            for (uint32_t c = 0; c < channels; ++c) {
                self->mPeakLevel[c] = self->mPeakCollected[c];
                self->mRMSLevel[c] = std::sqrt(self->mRMSCollected[c] / float(self->mBlockSamples));
                self->mPeakCollected[c] = self->mRMSCollected[c] = 0.0f;
            }
            self->mCurBlockSamples = 0;
        }
    }
    for (uint32_t c = 0; c < channels; ++c) {
        const uint32_t slot = SlotOf(c, channels);
        self->mpAttribute[slot].SetFloat(self->mRMSLevel[c]);
        self->mpAttribute[6 + slot].SetFloat(self->mPeakLevel[c]);
        self->mpAttribute[12 + slot].SetFloat(self->mMaxPeakLevel[c]);
    }
    self->mMeteredChannels = uint8_t(channels);
    self->mUpdateAvailable = 1;
    return BUFFERSTATUS_AVAILABLE;
}

void VuMeter::ZtacTimerClient(void* context, float) {
    auto* self = static_cast<VuMeter*>(context);
    if (self->mBlockSamples == 0) self->ComputeBlockLength();
    if (!self->mUpdateAvailable)
        for (uint32_t i = 0; i < 12; ++i) self->mpAttribute[i].SetFloat(0.0f);  // nothing metered since the last frame
    self->mUpdateAvailable = 0;
}

void VuMeter::EventEvent(uint32_t eventIndex, Param*) {
    if (eventIndex != 0) return;
    auto* record = static_cast<Command*>(mpSystemUseGetSystemAccessor->GetCommandSlot(sizeof(Command)));
    if (record) *record = Command{&ResetHandler, this};
}

uint32_t VuMeter::ResetHandler(Command* record) {
    static_cast<VuMeter*>(record->pObject)->Reset();
    return sizeof(Command);
}

}  // namespace zt::audio::core
