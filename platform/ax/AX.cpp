// The mixer runs in the audio interface's DMA callback, one frame per DMA block, holding the
// interrupt lock. The parameter block is the voice's whole state, as on the DSP: each frame reads
// the addresses, ADPCM history, converter state and levels from it and writes them back.

#include "platform/ax/AX.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/ax/AI.h"
#include "platform/ax/AXHost.h"
#include "platform/os/Host.h"
#include "platform/os/OSInterrupts.h"

namespace {

constexpr uint32_t kFrame = AX_SAMPLES_PER_FRAME;
constexpr uint32_t kChannels = 4;     // per bus
constexpr uint32_t kBuses = 4;        // main, A, B, C
constexpr uint32_t kMaxRatio = 64u << 16;
constexpr uint32_t kPhases = 64;      // of the four-tap filters

using Bus = std::array<std::array<int32_t, kFrame>, kChannels>;

struct MixSlot {
    uint16_t AXPBMIX::*level;
    int16_t AXPBMIX::*delta;
    uint32_t enable;
    uint32_t ramp;
    uint8_t bus, channel;           // outside Pro Logic II
    uint8_t dpl2Bus, dpl2Channel;   // in Pro Logic II
};

constexpr uint8_t kMain = 0, kA = 1, kB = 2, kC = 3;

// Every level of a voice: where it is mixed in each mode, and the control bits that enable it
// and its ramp. In Pro Logic II mode bus C's slots carry the right-surround channels.
constexpr MixSlot kSlots[] = {
    {&AXPBMIX::vL, &AXPBMIX::vDeltaL, AX_MIXER_CTRL_L, AX_MIXER_CTRL_DELTA, kMain, 0, kMain, 0},
    {&AXPBMIX::vR, &AXPBMIX::vDeltaR, AX_MIXER_CTRL_R, AX_MIXER_CTRL_DELTA, kMain, 1, kMain, 1},
    {&AXPBMIX::vS, &AXPBMIX::vDeltaS, AX_MIXER_CTRL_S, AX_MIXER_CTRL_DELTA_S, kMain, 2, kMain, 2},
    {&AXPBMIX::vAuxAL, &AXPBMIX::vDeltaAuxAL, AX_MIXER_CTRL_A_L, AX_MIXER_CTRL_A_DELTA, kA, 0, kA, 0},
    {&AXPBMIX::vAuxAR, &AXPBMIX::vDeltaAuxAR, AX_MIXER_CTRL_A_R, AX_MIXER_CTRL_A_DELTA, kA, 1, kA, 1},
    {&AXPBMIX::vAuxAS, &AXPBMIX::vDeltaAuxAS, AX_MIXER_CTRL_A_S, AX_MIXER_CTRL_A_DELTA_S, kA, 2, kA, 2},
    {&AXPBMIX::vAuxBL, &AXPBMIX::vDeltaAuxBL, AX_MIXER_CTRL_B_L, AX_MIXER_CTRL_B_DELTA, kB, 0, kB, 0},
    {&AXPBMIX::vAuxBR, &AXPBMIX::vDeltaAuxBR, AX_MIXER_CTRL_B_R, AX_MIXER_CTRL_B_DELTA, kB, 1, kB, 1},
    {&AXPBMIX::vAuxBS, &AXPBMIX::vDeltaAuxBS, AX_MIXER_CTRL_B_S, AX_MIXER_CTRL_B_DELTA_S, kB, 2, kB, 2},
    {&AXPBMIX::vAuxCL, &AXPBMIX::vDeltaAuxCL, AX_MIXER_CTRL_C_L, AX_MIXER_CTRL_C_DELTA, kC, 0, kMain, 3},
    {&AXPBMIX::vAuxCR, &AXPBMIX::vDeltaAuxCR, AX_MIXER_CTRL_C_R, AX_MIXER_CTRL_C_DELTA, kC, 1, kA, 3},
    {&AXPBMIX::vAuxCS, &AXPBMIX::vDeltaAuxCS, AX_MIXER_CTRL_C_S, AX_MIXER_CTRL_C_DELTA_S, kC, 2, kB, 3},
};

// All of it is guarded by the interrupt lock.
struct Mixer {
    bool initialised = false;
    uint32_t mode = AX_MODE_STEREO;
    bool compressor = false;
    float limiterGain = 1.0f;
    AXUserCallback userCallback = nullptr;
    std::array<AXAuxCallback, 3> auxCallback{};
    std::array<void*, 3> auxContext{};
    std::array<AXVPB, AX_MAX_VOICES> voices{};
    uint64_t acquisitions = 0;
    uint32_t writeBlock = 0;  // the DMA block the next frame goes into
    std::array<Bus, kBuses> buses{};
    std::array<int32_t, kFrame * kChannels> auxBlock{};
    std::array<std::array<std::array<int32_t, 4>, kPhases>, 3> taps{};  // 8, 12, 16 kHz; 1/32768 units
};

Mixer& M() {
    static Mixer m;
    return m;
}

class InterruptsOff {
public:
    InterruptsOff() : level_(OSDisableInterrupts()) {}
    ~InterruptsOff() { OSRestoreInterrupts(level_); }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;

private:
    bool level_;
};

uint32_t Join(uint16_t hi, uint16_t lo) { return uint32_t(hi) << 16 | lo; }
void Split(uint32_t v, uint16_t* hi, uint16_t* lo) {
    *hi = uint16_t(v >> 16);
    *lo = uint16_t(v);
}

int16_t Clamp16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

// Four-tap windowed-sinc interpolators between the middle two of four samples, one table per
// cut-off, each phase normalised to unity gain.
void BuildTaps(Mixer& m) {
    const double cutoffs[3] = {8000.0, 12000.0, 16000.0};
    for (int t = 0; t < 3; ++t) {
        double fc = cutoffs[t] / (AX_SAMPLE_RATE / 2.0);
        for (uint32_t p = 0; p < kPhases; ++p) {
            double frac = double(p) / kPhases;
            double h[4], sum = 0;
            for (int k = 0; k < 4; ++k) {
                double d = double(k - 1) - frac;  // distance of tap k from the output point
                double x = M_PI * fc * d;
                double sinc = std::abs(d) < 1e-9 ? 1.0 : std::sin(x) / x;
                double w = 0.5 + 0.5 * std::cos(M_PI * d / 2.0);  // Hann window over +-2 samples
                h[k] = fc * sinc * w;
                sum += h[k];
            }
            for (int k = 0; k < 4; ++k) m.taps[size_t(t)][p][size_t(k)] = int32_t(std::lround(h[k] / sum * 32768.0));
        }
    }
}

void ResetVoice(AXVPB& v) {
    uint32_t index = v.index;
    v = AXVPB{};
    v.index = index;
}

// The reader of one voice's samples, over console memory; a voice whose address leaves console
// memory stops rather than reading outside it.
struct Reader {
    const uint8_t* base;
    uint64_t size;
    bool byteAt(uint64_t byteAddress, uint8_t* out) const {
        if (byteAddress >= size) return false;
        *out = base[byteAddress];
        return true;
    }
};

// The next input sample of a running voice, advancing its address; 0 once it has stopped.
int16_t Fetch(AXPB& pb, const Reader& r) {
    if (pb.state != AX_PB_STATE_RUN) return 0;
    AXPBADDR& a = pb.addr;
    uint32_t addr = Join(a.currentAddressHi, a.currentAddressLo);
    int16_t sample = 0;
    bool ok = true;
    switch (a.format) {
    case AX_PB_FORMAT_ADPCM: {
        uint8_t byte = 0;
        if ((addr & 15) == 0) {
            ok = r.byteAt(addr / 2, &byte);
            pb.adpcm.pred_scale = byte;
            addr += 2;
        }
        ok = ok && r.byteAt(addr / 2, &byte);
        int32_t nibble = (addr & 1) ? (byte & 15) : (byte >> 4);
        if (nibble >= 8) nibble -= 16;
        uint32_t predictor = (pb.adpcm.pred_scale >> 4) & 7;
        int32_t scale = 1 << (pb.adpcm.pred_scale & 15);
        int32_t value = ((nibble * scale) << 11) + pb.adpcm.a[predictor][0] * pb.adpcm.yn1 +
                        pb.adpcm.a[predictor][1] * pb.adpcm.yn2;
        sample = Clamp16((value + 1024) >> 11);
        pb.adpcm.yn2 = pb.adpcm.yn1;
        pb.adpcm.yn1 = sample;
        break;
    }
    case AX_PB_FORMAT_PCM16: {
        uint8_t hi = 0, lo = 0;
        ok = r.byteAt(uint64_t(addr) * 2, &hi) && r.byteAt(uint64_t(addr) * 2 + 1, &lo);
        sample = int16_t(uint16_t(hi << 8 | lo));
        break;
    }
    case AX_PB_FORMAT_PCM8: {
        uint8_t byte = 0;
        ok = r.byteAt(addr, &byte);
        sample = int16_t(int8_t(byte) * 256);
        break;
    }
    default: ok = false;
    }
    if (!ok) {
        pb.state = AX_PB_STATE_STOP;
        return 0;
    }
    if (addr == Join(a.endAddressHi, a.endAddressLo)) {
        if (a.loopFlag) {
            addr = Join(a.loopAddressHi, a.loopAddressLo);
            if (a.format == AX_PB_FORMAT_ADPCM) {
                pb.adpcm.pred_scale = pb.adpcmLoop.loop_pred_scale;
                if (pb.type != AX_PB_TYPE_STREAM) {
                    pb.adpcm.yn1 = pb.adpcmLoop.loop_yn1;
                    pb.adpcm.yn2 = pb.adpcmLoop.loop_yn2;
                }
            }
        } else {
            pb.state = AX_PB_STATE_STOP;  // the address stays on the last sample played
        }
    } else {
        ++addr;
    }
    Split(addr, &a.currentAddressHi, &a.currentAddressLo);
    return sample;
}

// One frame of a voice at the output rate, after its own volume.
void Render(Mixer& m, AXPB& pb, const Reader& r, std::array<int32_t, kFrame>& out) {
    uint32_t ratio = std::min(Join(pb.src.ratioHi, pb.src.ratioLo), kMaxRatio);
    uint32_t frac = pb.src.currentAddressFrac;
    int16_t* h = pb.src.last_samples;
    int32_t volume = pb.ve.currentVolume;
    for (uint32_t i = 0; i < kFrame; ++i) {
        uint32_t pos = frac + ratio;
        for (uint32_t n = pos >> 16; n > 0; --n) {
            h[0] = h[1];
            h[1] = h[2];
            h[2] = h[3];
            h[3] = Fetch(pb, r);
        }
        frac = pos & 0xFFFF;
        int32_t s;
        switch (pb.srcSelect) {
        case AX_SRC_TYPE_NONE: s = h[3]; break;
        case AX_SRC_TYPE_LINEAR: s = h[2] + int32_t((int64_t(h[3] - h[2]) * frac) >> 16); break;
        default: {
            const auto& t = m.taps[size_t(std::min<uint32_t>(pb.srcSelect, AX_SRC_TYPE_4TAP_16K) - AX_SRC_TYPE_4TAP_8K)]
                                  [frac * kPhases >> 16];
            s = Clamp16(int32_t((int64_t(h[0]) * t[0] + int64_t(h[1]) * t[1] + int64_t(h[2]) * t[2] + int64_t(h[3]) * t[3]) >> 15));
        }
        }
        out[i] = (s * volume) >> 15;
        volume = std::clamp(volume + pb.ve.currentDelta, 0, 0xFFFF);
    }
    pb.src.currentAddressFrac = uint16_t(frac);
    pb.ve.currentVolume = uint16_t(volume);
}

void MixVoice(Mixer& m, AXVPB& v, const Reader& r) {
    std::array<int32_t, kFrame> samples;
    Render(m, v.pb, r, samples);
    bool dpl2 = m.mode == AX_MODE_DPL2;
    for (const MixSlot& slot : kSlots) {
        if (!(v.pb.mixerCtrl & slot.enable)) continue;
        int32_t level = v.pb.mix.*slot.level;
        int32_t delta = (v.pb.mixerCtrl & slot.ramp) ? v.pb.mix.*slot.delta : 0;
        auto& out = m.buses[dpl2 ? slot.dpl2Bus : slot.bus][dpl2 ? slot.dpl2Channel : slot.channel];
        for (uint32_t i = 0; i < kFrame; ++i) {
            out[i] += (samples[i] * level) >> 15;
            level = std::clamp(level + delta, 0, 0xFFFF);
        }
        v.pb.mix.*slot.level = uint16_t(level);
    }
}

void RunAux(Mixer& m, uint32_t bus) {
    uint32_t channels = m.mode == AX_MODE_DPL2 ? 4 : 3;
    if (!m.auxCallback[bus]) return;  // a bus without a callback is not heard
    Bus& b = m.buses[bus + 1];
    for (uint32_t c = 0; c < channels; ++c) std::copy(b[c].begin(), b[c].end(), m.auxBlock.begin() + c * kFrame);
    m.auxCallback[bus](m.auxBlock.data(), m.auxContext[bus]);
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t i = 0; i < kFrame; ++i) m.buses[kMain][c][i] += m.auxBlock[c * kFrame + i];
}

// The frame: voices, auxiliary buses, output into the next DMA block, then the frame callback.
void Frame() {
    Mixer& m = M();
    if (!m.initialised) return;
    for (Bus& b : m.buses)
        for (auto& c : b) c.fill(0);
    Reader r{platform::os::MemoryBase(), platform::os::MemorySize()};
    for (AXVPB& v : m.voices) {
        if (v.priority != 0 && v.pb.state == AX_PB_STATE_RUN) MixVoice(m, v, r);
        v.sync = 0;
    }
    RunAux(m, AX_AUX_A);
    RunAux(m, AX_AUX_B);
    if (m.mode != AX_MODE_DPL2) RunAux(m, AX_AUX_C);

    std::array<int32_t, kFrame * 2> out;
    const Bus& main = m.buses[kMain];
    int32_t peak = 0;
    for (uint32_t i = 0; i < kFrame; ++i) {
        int32_t l, rr;
        if (m.mode == AX_MODE_DPL2) {
            l = main[0][i] - main[2][i];
            rr = main[1][i] + main[3][i];
        } else {
            l = main[0][i] + main[2][i] / 2;
            rr = main[1][i] + main[2][i] / 2;
        }
        out[2 * i] = l;
        out[2 * i + 1] = rr;
        peak = std::max({peak, std::abs(l), std::abs(rr)});
    }
    float gain = 1.0f;
    if (m.compressor) {
        // Instant attack, release over about 30 ms.
        float needed = peak > 32767 ? 32767.0f / float(peak) : 1.0f;
        m.limiterGain = std::min({1.0f, needed, m.limiterGain + 0.1f});
        gain = m.limiterGain;
    }
    uint32_t address = platform::ax::kMixerDmaAddress + m.writeBlock * platform::ax::kMixerDmaBlockSize;
    uint8_t* dma = platform::os::MemoryBase() + address;
    for (uint32_t i = 0; i < kFrame * 2; ++i) {
        int32_t v = m.compressor ? int32_t(std::lround(float(out[i]) * gain)) : out[i];
        uint16_t s = uint16_t(Clamp16(v));
        dma[2 * i] = uint8_t(s >> 8);
        dma[2 * i + 1] = uint8_t(s);
    }
    AIInitDMA(address, platform::ax::kMixerDmaBlockSize);
    m.writeBlock ^= 1;
    if (m.userCallback) m.userCallback();
}

bool Valid(const AXVPB* v) {
    const Mixer& m = M();
    return v && v >= m.voices.data() && v < m.voices.data() + m.voices.size() && v->priority != 0;
}

uint32_t ClampPriority(uint32_t p) { return std::clamp(p, AX_PRIORITY_LOWEST, AX_PRIORITY_NODROP); }

}  // namespace

void AXInit() {
    if (!platform::os::MemoryBase()) return;  // the platform is not up
    if (!AICheckInit()) AIInit(nullptr);
    {
        InterruptsOff off;
        Mixer& m = M();
        if (m.initialised) return;
        BuildTaps(m);
        for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) {
            m.voices[i] = AXVPB{};
            m.voices[i].index = i;
        }
        m.mode = AX_MODE_STEREO;
        m.compressor = false;
        m.limiterGain = 1.0f;
        m.userCallback = nullptr;
        m.auxCallback = {};
        m.auxContext = {};
        std::memset(platform::os::MemoryBase() + platform::ax::kMixerDmaAddress, 0, 2 * platform::ax::kMixerDmaBlockSize);
        m.writeBlock = 1;
        m.initialised = true;
        AIRegisterDMACallback(Frame);
        AIInitDMA(platform::ax::kMixerDmaAddress, platform::ax::kMixerDmaBlockSize);
    }
    AIStartDMA();
}

void AXQuit() {
    AIStopDMA();
    InterruptsOff off;
    Mixer& m = M();
    if (!m.initialised) return;
    AIRegisterDMACallback(nullptr);
    m.initialised = false;
    m.userCallback = nullptr;
    m.auxCallback = {};
    m.auxContext = {};
    for (AXVPB& v : m.voices) ResetVoice(v);
}

bool AXIsInit() { return M().initialised; }

void AXSetMode(uint32_t mode) {
    InterruptsOff off;
    if (mode <= AX_MODE_DPL2) M().mode = mode;
}

uint32_t AXGetMode() { return M().mode; }

void AXSetCompressor(uint32_t on) {
    InterruptsOff off;
    M().compressor = on != 0;
    M().limiterGain = 1.0f;
}

AXUserCallback AXRegisterCallback(AXUserCallback callback) {
    InterruptsOff off;
    AXUserCallback old = M().userCallback;
    M().userCallback = callback;
    return old;
}

void AXRegisterAuxCallback(uint32_t bus, AXAuxCallback callback, void* context) {
    if (bus > AX_AUX_C) return;
    InterruptsOff off;
    M().auxCallback[bus] = callback;
    M().auxContext[bus] = context;
}

void AXGetAuxCallback(uint32_t bus, AXAuxCallback* callback, void** context) {
    InterruptsOff off;
    if (callback) *callback = bus <= AX_AUX_C ? M().auxCallback[bus] : nullptr;
    if (context) *context = bus <= AX_AUX_C ? M().auxContext[bus] : nullptr;
}

AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback callback, void* userContext) {
    priority = ClampPriority(priority);
    InterruptsOff off;
    Mixer& m = M();
    if (!m.initialised) return nullptr;
    AXVPB* chosen = nullptr;
    for (AXVPB& v : m.voices)
        if (v.priority == 0) {
            chosen = &v;
            break;
        }
    if (!chosen) {
        for (AXVPB& v : m.voices)
            if (v.priority < priority &&
                (!chosen || v.priority < chosen->priority || (v.priority == chosen->priority && v.acquired < chosen->acquired)))
                chosen = &v;
        if (!chosen) return nullptr;
        // The owner hears of it before the voice changes hands, with interrupts still off, so
        // no frame sees the voice half given over.
        chosen->pb.state = AX_PB_STATE_STOP;
        if (chosen->callback) chosen->callback(chosen);
    }
    ResetVoice(*chosen);
    chosen->priority = priority;
    chosen->callback = callback;
    chosen->userContext = userContext;
    chosen->acquired = ++m.acquisitions;
    return chosen;
}

void AXFreeVoice(AXVPB* voice) {
    InterruptsOff off;
    if (Valid(voice)) ResetVoice(*voice);
}

void AXSetVoicePriority(AXVPB* voice, uint32_t priority) {
    InterruptsOff off;
    if (!Valid(voice)) return;
    voice->priority = ClampPriority(priority);
    voice->sync |= AX_SYNC_USER_PRIORITY;
}

namespace {

// The setters: each changes one part of a voice's block with interrupts off, and marks it.
template <typename Fn> void Change(AXVPB* voice, uint32_t sync, Fn&& fn) {
    InterruptsOff off;
    if (!Valid(voice)) return;
    fn(voice->pb);
    voice->sync |= sync;
}

}  // namespace

void AXSetVoiceState(AXVPB* voice, uint16_t state) {
    Change(voice, AX_SYNC_USER_STATE, [&](AXPB& pb) { pb.state = state ? AX_PB_STATE_RUN : AX_PB_STATE_STOP; });
}
void AXSetVoiceType(AXVPB* voice, uint16_t type) { Change(voice, AX_SYNC_USER_TYPE, [&](AXPB& pb) { pb.type = type; }); }
void AXSetVoiceRmtOn(AXVPB* voice, uint16_t on) { Change(voice, AX_SYNC_USER_RMTON, [&](AXPB& pb) { pb.rmtOn = on; }); }
void AXSetVoiceSrcType(AXVPB* voice, uint32_t type) {
    Change(voice, AX_SYNC_USER_SRCSELECT, [&](AXPB& pb) { pb.srcSelect = uint16_t(std::min<uint32_t>(type, AX_SRC_TYPE_4TAP_16K)); });
}
void AXSetVoiceSrc(AXVPB* voice, const AXPBSRC* src) { Change(voice, AX_SYNC_USER_SRC, [&](AXPB& pb) { pb.src = *src; }); }
void AXSetVoiceSrcRatio(AXVPB* voice, float ratio) {
    Change(voice, AX_SYNC_USER_SRCRATIO, [&](AXPB& pb) {
        float r = std::clamp(std::isnan(ratio) ? 0.0f : ratio, 0.0f, 64.0f);
        uint32_t fixed = uint32_t(double(r) * 65536.0);
        Split(fixed, &pb.src.ratioHi, &pb.src.ratioLo);
    });
}
void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm) { Change(voice, AX_SYNC_USER_ADPCM, [&](AXPB& pb) { pb.adpcm = *adpcm; }); }
void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop) {
    Change(voice, AX_SYNC_USER_ADPCMLOOP, [&](AXPB& pb) { pb.adpcmLoop = *loop; });
}
void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr) { Change(voice, AX_SYNC_USER_ADDR, [&](AXPB& pb) { pb.addr = *addr; }); }
void AXSetVoiceLoop(AXVPB* voice, uint16_t loop) { Change(voice, AX_SYNC_USER_ADDR, [&](AXPB& pb) { pb.addr.loopFlag = loop; }); }
void AXSetVoiceLoopAddr(AXVPB* voice, uint32_t address) {
    Change(voice, AX_SYNC_USER_ADDR, [&](AXPB& pb) { Split(address, &pb.addr.loopAddressHi, &pb.addr.loopAddressLo); });
}
void AXSetVoiceEndAddr(AXVPB* voice, uint32_t address) {
    Change(voice, AX_SYNC_USER_ADDR, [&](AXPB& pb) { Split(address, &pb.addr.endAddressHi, &pb.addr.endAddressLo); });
}
void AXSetVoiceCurrentAddr(AXVPB* voice, uint32_t address) {
    Change(voice, AX_SYNC_USER_ADDR, [&](AXPB& pb) { Split(address, &pb.addr.currentAddressHi, &pb.addr.currentAddressLo); });
}
void AXSetVoiceVe(AXVPB* voice, const AXPBVE* ve) { Change(voice, AX_SYNC_USER_VE, [&](AXPB& pb) { pb.ve = *ve; }); }
void AXSetVoiceVeDelta(AXVPB* voice, int16_t delta) { Change(voice, AX_SYNC_USER_VE, [&](AXPB& pb) { pb.ve.currentDelta = delta; }); }
void AXSetVoiceMix(AXVPB* voice, const AXPBMIX* mix) { Change(voice, AX_SYNC_USER_MIX, [&](AXPB& pb) { pb.mix = *mix; }); }
void AXSetVoiceMixerCtrl(AXVPB* voice, uint32_t mixerCtrl) {
    Change(voice, AX_SYNC_USER_MIXCTRL, [&](AXPB& pb) { pb.mixerCtrl = mixerCtrl; });
}

uint32_t AXGetVoiceCurrentAddr(const AXVPB* voice) {
    InterruptsOff off;
    return Valid(voice) ? Join(voice->pb.addr.currentAddressHi, voice->pb.addr.currentAddressLo) : 0;
}
