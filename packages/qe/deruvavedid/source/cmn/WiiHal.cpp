#include "zt/audio/core/WiiHal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/ax/AX.h"
#include "platform/os/OSInterrupts.h"
#include "zt/audio/core/private/InterruptsOff.h"
#include "zt/audio/core/System.h"

namespace zt::audio::core {

WiiHal* WiiHal::spInstance = nullptr;

namespace {

uint16_t Level(float level) {
    const float scaled = 32767.0f * level;
    if (!(scaled > 0.0f)) return 0;
    return uint16_t(std::min(scaled, 65535.0f));
}

// One output of a voice: its shadow pair, its slot in the parameter block, its mixer-control bits
// and whether the dry level scales it (panned outputs) or not (effect sends).
struct MixOutput {
    uint16_t WiiMixVoice::*current;
    uint16_t WiiMixVoice::*target;
    uint16_t AXPBMIX::*level;
    int16_t AXPBMIX::*delta;
    uint32_t enable;
    uint32_t ramp;
    bool panned;
};

constexpr MixOutput kOutputs[] = {
    {&WiiMixVoice::vL, &WiiMixVoice::vL1, &AXPBMIX::vL, &AXPBMIX::vDeltaL, AX_MIXER_CTRL_L, AX_MIXER_CTRL_DELTA, true},
    {&WiiMixVoice::vR, &WiiMixVoice::vR1, &AXPBMIX::vR, &AXPBMIX::vDeltaR, AX_MIXER_CTRL_R, AX_MIXER_CTRL_DELTA, true},
    {&WiiMixVoice::vS, &WiiMixVoice::vS1, &AXPBMIX::vS, &AXPBMIX::vDeltaS, AX_MIXER_CTRL_S, AX_MIXER_CTRL_DELTA_S, true},
    {&WiiMixVoice::vCL, &WiiMixVoice::vCL1, &AXPBMIX::vAuxCL, &AXPBMIX::vDeltaAuxCL, AX_MIXER_CTRL_C_L,
     AX_MIXER_CTRL_C_DELTA, true},
    {&WiiMixVoice::vAL, &WiiMixVoice::vAL1, &AXPBMIX::vAuxAL, &AXPBMIX::vDeltaAuxAL, AX_MIXER_CTRL_A_L,
     AX_MIXER_CTRL_A_DELTA, false},
    {&WiiMixVoice::vAR, &WiiMixVoice::vAR1, &AXPBMIX::vAuxAR, &AXPBMIX::vDeltaAuxAR, AX_MIXER_CTRL_A_R,
     AX_MIXER_CTRL_A_DELTA, false},
    {&WiiMixVoice::vAS, &WiiMixVoice::vAS1, &AXPBMIX::vAuxAS, &AXPBMIX::vDeltaAuxAS, AX_MIXER_CTRL_A_S,
     AX_MIXER_CTRL_A_DELTA_S, false},
    {&WiiMixVoice::vCR, &WiiMixVoice::vCR1, &AXPBMIX::vAuxCR, &AXPBMIX::vDeltaAuxCR, AX_MIXER_CTRL_C_R,
     AX_MIXER_CTRL_C_DELTA, false},
    {&WiiMixVoice::vBL, &WiiMixVoice::vBL1, &AXPBMIX::vAuxBL, &AXPBMIX::vDeltaAuxBL, AX_MIXER_CTRL_B_L,
     AX_MIXER_CTRL_B_DELTA, false},
    {&WiiMixVoice::vBR, &WiiMixVoice::vBR1, &AXPBMIX::vAuxBR, &AXPBMIX::vDeltaAuxBR, AX_MIXER_CTRL_B_R,
     AX_MIXER_CTRL_B_DELTA, false},
    {&WiiMixVoice::vBS, &WiiMixVoice::vBS1, &AXPBMIX::vAuxBS, &AXPBMIX::vDeltaAuxBS, AX_MIXER_CTRL_B_S,
     AX_MIXER_CTRL_B_DELTA_S, false},
    {&WiiMixVoice::vCS, &WiiMixVoice::vCS1, &AXPBMIX::vAuxCS, &AXPBMIX::vDeltaAuxCS, AX_MIXER_CTRL_C_S,
     AX_MIXER_CTRL_C_DELTA_S, false},
};
constexpr int32_t kFirstSend = 4;  // kOutputs from here on are the sends, in bus order 0 to 7

constexpr uint32_t kSyncMix = AX_SYNC_USER_MIX | AX_SYNC_USER_MIXCTRL;

}  // namespace

WiiFxBuffer* WiiFxBuffer::CreateInstance(System* system) {
    const uint32_t recordSize = (uint32_t(sizeof(WiiFxBuffer)) + 31) & ~31u;
    void* block = system->Alloc(recordSize + kChannels * kBufferSize * sizeof(int32_t),
                                "zt::audio::core::WiiFxBuffer::mpBuffers", 32, nullptr, 1);
    if (!block) return nullptr;
    std::memset(block, 0, recordSize + kChannels * kBufferSize * sizeof(int32_t));
    auto* buffer = new (block) WiiFxBuffer();
    buffer->mpSystem = system;
    buffer->mpBuffers = reinterpret_cast<int32_t*>(static_cast<uint8_t*>(block) + recordSize);
    return buffer;
}

void WiiFxBuffer::Release() {
    System* system = mpSystem;
    this->~WiiFxBuffer();
    system->Free(this);
}

void WiiFxBuffer::Write(const int32_t* source, uint32_t bus) {
    if (bus >= kChannels) return;
    int32_t* ring = mpBuffers + bus * kBufferSize;
    for (uint32_t i = 0; i < kFrame; ++i) ring[(mWriteIndex + i) % kBufferSize] = source[i];
}

void WiiFxBuffer::UpdateWrite() {
    const bool level = OSDisableInterrupts();
    mWriteIndex = (mWriteIndex + kFrame) % kBufferSize;
    if (mNumSamplesBuffered.load() >= int32_t(kBufferSize)) UpdateRead();
    mNumSamplesBuffered += int32_t(kFrame);
    OSRestoreInterrupts(level);
}

void WiiFxBuffer::UpdateRead() {
    const bool level = OSDisableInterrupts();
    if (mNumSamplesBuffered.load() >= int32_t(kRelease)) {
        mReadIndex = (mReadIndex + kRelease) % kBufferSize;
        mNumSamplesBuffered -= int32_t(kRelease);
    }
    OSRestoreInterrupts(level);
}

bool WiiFxBuffer::Read(float* destination, uint32_t bus, uint32_t count) const {
    if (bus >= kChannels || count > kBufferSize || mNumSamplesBuffered.load() < int32_t(count)) return false;
    const int32_t* ring = mpBuffers + bus * kBufferSize;
    for (uint32_t i = 0; i < count; ++i) destination[i] = float(ring[(mReadIndex + i) % kBufferSize]) * (1.0f / 32767.0f);
    return true;
}

WiiHal* WiiHal::CreateInstance(System* system) {
    if (!system) return nullptr;
    if (spInstance) return spInstance;
    const uint32_t halSize = (uint32_t(sizeof(WiiHal)) + 7) & ~7u;
    const uint32_t size = halSize + uint32_t(sizeof(WiiMixVoice)) * kNumVoices;
    void* block = system->Alloc(size, "zt::audio::core::WiiHal", 16, nullptr, 1);
    if (!block) return nullptr;
    std::memset(block, 0, size);
    auto* hal = new (block) WiiHal();
    hal->mpSystem = system;
    hal->mpWiiMixVoices = reinterpret_cast<WiiMixVoice*>(static_cast<uint8_t*>(block) + halSize);
    hal->mHwTimerManager.mTimerPeriod = 0.0f;
    if (hal->AddTimer(&hal->mHwTimerHandle, &HwTimerClient, hal, "WiiHal", kUpdateFrames) == 0) {
        hal->mHwTimerAdded = true;
        hal->mpWiiFxBuffer = WiiFxBuffer::CreateInstance(system);
    }
    if (!hal->mpWiiFxBuffer) {
        if (hal->mHwTimerAdded) hal->RemoveTimer(&hal->mHwTimerHandle);
        hal->mHwTimerManager.Release();
        hal->~WiiHal();
        system->Free(block);
        return nullptr;
    }
    spInstance = hal;
    return hal;
}

void WiiHal::Release() {
    System* system = mpSystem;
    if (mpWiiFxBuffer) mpWiiFxBuffer->Release();
    mpWiiFxBuffer = nullptr;
    if (mHwTimerAdded) RemoveTimer(&mHwTimerHandle);
    mHwTimerAdded = false;
    {
        const bool level = OSDisableInterrupts();
        mHwTimerManager.Release();
        OSRestoreInterrupts(level);
    }
    this->~WiiHal();
    system->Free(this);
    spInstance = nullptr;
}

int32_t WiiHal::AddTimer(HwTimerHandle* handle, TimerCallback callback, void* context, const char* name,
                         uint32_t periods) {
    return mHwTimerManager.AddTimer(handle, callback, context, name, periods);
}

void WiiHal::RemoveTimer(HwTimerHandle* handle) { mHwTimerManager.RemoveTimer(handle); }

void WiiHal::ExecuteTimers() {
    const bool level = OSDisableInterrupts();
    mHwTimerManager.ExecuteTimers();
    OSRestoreInterrupts(level);
}

WiiMixVoice* WiiHal::Record(int32_t index) const {
    if (!IsIndexValid(index) || !mpWiiMixVoices[index].pAxvpb) return nullptr;
    return &mpWiiMixVoices[index];
}

int32_t WiiHal::AddVoice(_AXVPB* voice, const float* balances, float gain, float dry, const float* effects) {
    if (!voice) return -1;
    const int32_t index = int32_t(voice->index);
    if (!IsIndexValid(index) || mpWiiMixVoices[index].pAxvpb) return -1;
    WiiMixVoice& v = mpWiiMixVoices[index];
    v = WiiMixVoice{};
    v.pAxvpb = voice;
    SetPan(index, balances);
    for (int32_t i = 0; i < kFirstSend; ++i) v.*kOutputs[i].current = v.*kOutputs[i].target;
    v.gain = Level(gain);
    for (int32_t bus = 0; bus < 8; ++bus) {
        const MixOutput& out = kOutputs[kFirstSend + bus];
        v.*out.target = v.*out.current = Level(effects[bus]);
    }
    v.mode = 0;
    v.dry = v.dry1 = dry;

    InterruptsOff off;
    if (!v.pAxvpb) return -1;
    AXPB& pb = voice->pb;
    pb.ve.currentVolume = v.gain;
    pb.ve.currentDelta = 0;
    uint32_t control = 0;
    for (const MixOutput& out : kOutputs) {
        const uint16_t level = out.panned ? uint16_t(std::clamp(int32_t(float(v.*out.current) * v.dry), 0, 0xFFFF))
                                          : v.*out.current;
        pb.mix.*out.level = level;
        pb.mix.*out.delta = 0;
        if (level) control |= out.enable;
    }
    pb.mixerCtrl = control | AX_MIXER_CTRL_DPL2;
    voice->sync |= AX_SYNC_USER_VE | kSyncMix;
    return index;
}

void WiiHal::RemoveVoice(int32_t index) {
    if (IsIndexValid(index)) mpWiiMixVoices[index] = WiiMixVoice{};
}

void WiiHal::SetPan(int32_t index, const float* balances) {
    WiiMixVoice* v = Record(index);
    if (!v) return;
    v->vL1 = Level(balances[0]);
    v->vR1 = Level(balances[2]);
    v->vS1 = Level(balances[3]);
    v->vCL1 = Level(balances[4]);
    if (v->vL1 != v->vL || v->vR1 != v->vR || v->vS1 != v->vS || v->vCL1 != v->vCL) v->mode |= WiiMixVoice::kModePanChanged;
}

void WiiHal::SetGain(int32_t index, float gain) {
    if (WiiMixVoice* v = Record(index)) {
        v->gain = Level(gain);
        v->mode |= WiiMixVoice::kModeGain;
    }
}

void WiiHal::SetDry(int32_t index, float dry) {
    WiiMixVoice* v = Record(index);
    if (!v) return;
    if (v->dry1 != v->dry) {
        v->dry = v->dry1;
        v->mode &= ~WiiMixVoice::kModeDryRamp;
    }
    v->dry1 = dry;
    if (v->dry1 != v->dry) v->mode |= WiiMixVoice::kModeDryChanged;
}

void WiiHal::SetWet(int32_t index, float level, int32_t bus) {
    WiiMixVoice* v = Record(index);
    if (!v) return;
    const int32_t slot = bus >= 0 && bus < 7 ? bus : 7;
    v->*kOutputs[kFirstSend + slot].target = Level(level);
    v->mode |= WiiMixVoice::kModePanChanged;
}

void WiiHal::SetPitch(int32_t index, float pitch) {
    WiiMixVoice* v = Record(index);
    if (!v) return;
    InterruptsOff off;
    AXSetVoiceSrcRatio(v->pAxvpb, pitch);
}

void WiiHal::SetSampleStartAddr(int32_t index, int32_t address) {
    if (WiiMixVoice* v = Record(index)) v->sampleStartAddr = address;
}

int32_t WiiHal::SamplesPlayed(int32_t index, bool* done) const {
    if (done) *done = false;
    const WiiMixVoice* v = Record(index);
    if (!v) return 0;
    const AXPBADDR& addr = v->pAxvpb->pb.addr;
    uint32_t position;
    if (v->pAxvpb->pb.state != 0) {
        position = uint32_t(addr.currentAddressHi) << 16 | addr.currentAddressLo;
    } else {
        if (done) *done = true;
        position = uint32_t(addr.endAddressHi) << 16 | addr.endAddressLo;
    }
    // Sixteen nibbles hold fourteen samples.
    return int32_t((int64_t(int32_t(position)) - v->sampleStartAddr) * 7 / 8);
}

void WiiHal::UpdateProcessHwPlugIns() {
    const float rate = mpSystem->mSampleRate;
    const uint32_t frames = rate > 0.0f ? uint32_t(512000.0f / rate) : 0;
    const double ms = std::floor(mpSystem->mSystemTime * 1000.0);
    mProcessHwPlugIns = frames ? uint32_t(uint64_t(ms < 0 ? 0 : ms) % frames) : 0;
}

void WiiHal::HwTimerClient(void* context, float) {
    auto* hal = static_cast<WiiHal*>(context);
    for (int32_t i = 0; i < kNumVoices; ++i) hal->UpdateVoice(i);
}

void WiiHal::UpdateVoice(int32_t index) {
    WiiMixVoice* v = Record(index);
    if (!v || v->pAxvpb->pb.state == 0) return;
    bool writeGain = false, writeMix = false;
    if (v->mode & WiiMixVoice::kModeGain) {
        writeGain = true;
        v->mode &= ~WiiMixVoice::kModeGain;
    }
    if (v->mode & WiiMixVoice::kModeDryRamp) {
        v->dry = v->dry1;
        v->mode &= ~WiiMixVoice::kModeDryRamp;
        writeMix = true;
    }
    if (v->mode & WiiMixVoice::kModeDryChanged) {
        v->mode = (v->mode & ~WiiMixVoice::kModeDryChanged) | WiiMixVoice::kModeDryRamp;
        writeMix = true;
    }
    if (v->mode & WiiMixVoice::kModePanRamp) {
        for (const MixOutput& out : kOutputs) v->*out.current = v->*out.target;
        v->mode &= ~WiiMixVoice::kModePanRamp;
        writeMix = true;
    }
    if (v->mode & WiiMixVoice::kModePanChanged) {
        v->mode = (v->mode & ~WiiMixVoice::kModePanChanged) | WiiMixVoice::kModePanRamp;
        writeMix = true;
    }
    if (!writeGain && !writeMix) return;

    InterruptsOff off;
    AXVPB* voice = v->pAxvpb;
    if (writeGain) {
        voice->pb.ve.currentVolume = v->gain;
        voice->pb.ve.currentDelta = 0;
        voice->sync |= AX_SYNC_USER_VE;
    }
    if (writeMix) {
        uint32_t control = 0;
        for (const MixOutput& out : kOutputs) {
            int32_t level, delta;
            if (out.panned) {
                const float from = float(v->*out.current) * v->dry;
                const float to = float(v->*out.target) * v->dry1;
                level = int32_t(from);
                delta = int32_t((to - from) / float(kRampSamples));
            } else {
                level = v->*out.current;
                delta = (int32_t(v->*out.target) - level) / kRampSamples;
            }
            voice->pb.mix.*out.level = uint16_t(std::clamp(level, 0, 0xFFFF));
            voice->pb.mix.*out.delta = int16_t(delta);
            if (level) control |= out.enable;
            if (delta) control |= out.ramp;
        }
        voice->pb.mixerCtrl = control | AX_MIXER_CTRL_DPL2;
        voice->sync |= kSyncMix;
    }
}

}  // namespace zt::audio::core
