#include "zt/audio/core/plugins/Dac.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ax/AI.h"
#include "platform/ax/AX.h"
#include "platform/os/OSInterrupts.h"
#include "zt/audio/core/private/InterruptsOff.h"
#include "thread/Futex.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/SampleKernels.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/WiiHal.h"

namespace zt::audio::core {

std::atomic<Dac::ProcessingMode> Dac::sProcessingMode{Dac::PROCESSINGMODE_STOPPED};
std::atomic<Dac::ProcessingMode> Dac::sOldProcessingMode{Dac::PROCESSINGMODE_STOPPED};
std::atomic<bool> Dac::gWiiThreadActive{false};
std::atomic<uint32_t> Dac::sThreadGeneration{0};
Dac* Dac::spInstance = nullptr;
CpuLoadBalancer Dac::sCpuLoadBalancer;
MixerExecuteParams Dac::gMixerExecuteParams{};

namespace {

constexpr uint32_t kFrame = kMixBlockSamples;  // 256
constexpr uint32_t kRing = Dac::kRingSamples;
constexpr float kPossibleSampleRates[7] = {32000.0f, 0, 0, 0, 0, 0, 0};
constexpr const char* kModeNames[Dac::MODE_MAX] = {"Mono", "Stereo", "Quad", "5.1", "7.1", "Dolby Pro Logic II"};
constexpr uint8_t kCapModes[] = {Dac::MODE_PROLOGIC2};

// The usable rates: the positive entries of the possible ones, in table order.
struct Capabilities {
    float sampleRates[7];
    uint32_t numSampleRates;
};
Capabilities sCaps{};

constexpr int32_t kAttributeOffset = int32_t((sizeof(Dac) + 15) & ~size_t(15));

uint32_t GetSize(const PlugInConfig1*) { return uint32_t(kAttributeOffset + 3 * sizeof(Param)); }

ParameterDescRunTime gParams[9] = {
    // attributes: mode, sample rate, unused
    {1, PARAMETERTYPE_ENUM, Param::Double(3), 0, 5, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(48000), 22050, 192000, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 1, nullptr},
    // event 0: mode in, supported out, name out
    {0, PARAMETERTYPE_ENUM, Param::Double(3), 0, 5, nullptr},
    {1, PARAMETERTYPE_FLOAT32, Param::Double(0), 0, 1, nullptr},
    {1, PARAMETERTYPE_POINTERTOSTRING, Param::Double(0), 0, 0, nullptr},
    // event 1: mode; event 2: rate; event 4: start mode
    {0, PARAMETERTYPE_ENUM, Param::Double(3), 0, 5, nullptr},
    {0, PARAMETERTYPE_FLOAT32, Param::Double(48000), 22050, 192000, nullptr},
    {0, PARAMETERTYPE_ENUM, Param::Double(0), 0, 1, nullptr},
};
const EventDescRunTime kEvents[7] = {{3, nullptr}, {1, nullptr}, {1, nullptr}, {0, nullptr},
                                     {1, nullptr}, {0, nullptr}, {0, nullptr}};
const ChannelMapPair kChannelMaps[] = {{4, 0}, {-1, -1}};

PlugInDescRunTime MakeDesc() {
    PlugInDescRunTime d{};
    d.name = "Dac";
    d.GetSize = &GetSize;
    d.CreateInstance = &Dac::CreateInstance;
    d.pProcess = &Dac::Process;
    d.pChannelMaps = kChannelMaps;
    d.pParameterDescRunTime = gParams;
    d.pEventDescRunTime = kEvents;
    d.guid = uint32_t('D') << 24 | uint32_t('a') << 16 | uint32_t('c') << 8 | '0';
    d.plugInType = 4;
    d.numAttributes = 3;
    d.numEvents = 7;
    return d;
}
PlugInDescRunTime gDesc = MakeDesc();

struct ValueCommand {
    Command command;
    float value;
};

int32_t RoundHalfAway(float f) { return int32_t(std::lround(f)); }

}  // namespace

PlugInDescRunTime* Dac::GetPlugInDescRunTime() { return &gDesc; }

bool Dac::CreateInstance(void* memory, const Param*) {
    Dac* dac = PlugIn::Initialize<Dac>(memory, kAttributeOffset);
    System* system = dac->mpSystemUseGetSystemAccessor;
    // One output at a time: a second would share the class-wide state and the hardware.
    if (spInstance) return false;
    spInstance = dac;
    dac->mCreationSteps = kStepOwner;
    dac->mpMixer = nullptr;

    sCpuLoadBalancer = CpuLoadBalancer{};
    sCpuLoadBalancer.Init(system);

    system->New2(&dac->mpMixer, "zt::audio::core::Mixer", 0, 32);
    if (!dac->mpMixer) return false;
    dac->mCreationSteps |= kStepMixer;
    dac->mpMixer->mpSystem = system;

    sCaps = Capabilities{};
    dac->mpAttribute[1].SetFloat(32000.0f);
    for (float rate : kPossibleSampleRates)
        if (rate > 0.0f) sCaps.sampleRates[sCaps.numSampleRates++] = rate;
    system->SetSampleRate(dac->mpAttribute[1].GetFloat());

    // Four rings of 512 samples, then the thread queue and counter.
    constexpr uint32_t kRingBytes = kRing * sizeof(int16_t);
    constexpr uint32_t kInfoOffset = (kChannels * kRingBytes + 7) & ~7u;
    const uint32_t size = kInfoOffset + uint32_t(sizeof(WiiDacInfo));
    dac->mpWiiBuffers = system->Alloc(size, "zt::audio::core::Dac::mpWiiBuffers", 32, nullptr, 1);
    if (!dac->mpWiiBuffers) return false;
    dac->mCreationSteps |= kStepBuffers;
    std::memset(dac->mpWiiBuffers, 0, size);
    auto* bytes = static_cast<uint8_t*>(dac->mpWiiBuffers);
    for (uint32_t c = 0; c < kChannels; ++c) dac->mpWiiDownMixBuf[c] = reinterpret_cast<int16_t*>(bytes + c * kRingBytes);
    dac->mWiiDacInfo = reinterpret_cast<WiiDacInfo*>(bytes + kInfoOffset);
    dac->ResetRings();

    OSInitThreadQueue(&dac->mWiiDacInfo->threadQueue);
    // The thread is running and asleep before the hardware starts: with a virtual clock no audio
    // frame can fall due while this waits for it, however slowly the host starts it, so a run's
    // frames line up the same way every time.
    sProcessingMode = PROCESSINGMODE_STOPPED;
    sOldProcessingMode = PROCESSINGMODE_STOPPED;
    ++sThreadGeneration;
    gWiiThreadActive = true;
    Qe::Thread::ThreadParameters parameters;
    parameters.mnStackSize = system->mThreadStackSize;
    parameters.mnPriority = system->mThreadPriority;
    parameters.mnProcessor = system->mProcessor;
    parameters.mpName = "DERuvavEdid Dac";
    OSInitSemaphore(&dac->mThreadReady, 0);
    const Qe::Thread::ThreadId id = dac->mThread.Begin(&WiiThreadFunc, dac, &parameters);
    if (!id) {
        gWiiThreadActive = false;
        return false;
    }
    OSWaitSemaphore(&dac->mThreadReady);
    OSRestoreInterrupts(OSDisableInterrupts());  // the thread held them until it slept
    dac->mCreationSteps |= kStepThread;
    AIInit(nullptr);
    {
        // The DMA's start raises the first frame at once. With interrupts off until the callbacks
        // are in place that frame always finds them, so the frames they count (the hardware
        // layer's timers, the effect rings) do not depend on how soon the host runs it.
        InterruptsOff off;
        AXInit();
        AXSetCompressor(0);
        dac->mCreationSteps |= kStepHardware;
        dac->mpAttribute[0].SetFloat(float(MODE_PROLOGIC2));
        AXSetMode(AX_MODE_DPL2);
        AXRegisterAuxCallback(AX_AUX_B, &WiiAuxBCallback, dac);
        AXRegisterAuxCallback(AX_AUX_A, &WiiAuxACallback, dac);
        dac->mCreationSteps |= kStepCallbacks;
    }
    dac->mThread.SetPriority(system->mThreadPriority);
    system->SetDeRuvavEdidThreadId(&id);
    return true;
}

void Dac::ResetRings() {
    InterruptsOff off;
    mWiiDownMixBufReadIndex = 0;
    mWiiDownMixBufWriteIndex = 0;
    mWiiDacInfo->numSamplesMixed = 0;
}

uint32_t Dac::NumSamplesMixed() const {
    InterruptsOff off;
    return mWiiDacInfo->numSamplesMixed;
}

void Dac::ReleaseEvent() {
    if (!(mCreationSteps & kStepOwner)) return;  // a refused second output touched nothing shared
    System* system = mpSystemUseGetSystemAccessor;
    if (mCreationSteps & kStepBuffers) StopImmediate();
    if (mCreationSteps & kStepCallbacks) {
        InterruptsOff off;  // no callback runs from here on: each holds the interrupt lock throughout
        for (uint32_t bus : {AX_AUX_A, AX_AUX_B}) {
            AXAuxCallback callback = nullptr;
            void* context = nullptr;
            AXGetAuxCallback(bus, &callback, &context);
            if (context == this) AXRegisterAuxCallback(bus, nullptr, nullptr);
        }
    }
    if (mCreationSteps & kStepThread) {
        {
            InterruptsOff off;
            gWiiThreadActive = false;
            OSWakeupThread(&mWiiDacInfo->threadQueue);
        }
        // Off the output thread (offline mode, or the system's last walk), wait until it has
        // left: it must not touch the rings or the hardware layer once they go.
        if (Qe::Thread::GetThreadId() != mThread.GetId()) mThread.WaitForEnd();
    }
    gWiiThreadActive = false;
    if (mCreationSteps & kStepBuffers) system->Free(mpWiiBuffers);
    mpWiiBuffers = nullptr;
    mWiiDacInfo = nullptr;
    if (mCreationSteps & kStepHardware) {
        AXQuit();
        AIReset();
    }
    if (mCreationSteps & kStepThread) {
        const Qe::Thread::ThreadId none = Qe::Thread::kThreadIdInvalid;
        system->SetDeRuvavEdidThreadId(&none);
    }
    if (mCreationSteps & kStepMixer) {
        mpMixer->~Mixer();
        system->Free(mpMixer);
    }
    mpMixer = nullptr;
    sProcessingMode = PROCESSINGMODE_STOPPED;
    sOldProcessingMode = PROCESSINGMODE_STOPPED;
    mCreationSteps = 0;
    spInstance = nullptr;
}

bool Dac::Queue(uint32_t (*handler)(Command*), const float* value) {
    System* system = mpSystemUseGetSystemAccessor;
    if (!value) {
        auto* record = static_cast<Command*>(system->GetCommandSlot(sizeof(Command)));
        if (record) *record = Command{handler, this};
        return record != nullptr;
    }
    auto* record = static_cast<ValueCommand*>(system->GetCommandSlot(sizeof(ValueCommand)));
    if (record) *record = ValueCommand{{handler, this}, *value};
    return record != nullptr;
}

void Dac::EventEvent(uint32_t eventIndex, Param* params) {
    switch (eventIndex) {
    case 0: {
        const int32_t mode = RoundHalfAway(params[0].GetFloat());
        const bool supported = std::find(std::begin(kCapModes), std::end(kCapModes), mode) != std::end(kCapModes);
        params[1].SetFloat(supported ? 1.0f : 0.0f);
        params[2].SetPString(mode >= 0 && mode < MODE_MAX ? kModeNames[mode] : nullptr);
        break;
    }
    case 1: {
        const float mode = params[0].GetFloat();
        Queue(&SetModeHandler, &mode);
        break;
    }
    case 2: {
        const float rate = params[0].GetFloat();
        Queue(&SetSampleRateHandler, &rate);
        break;
    }
    case 3: Queue(&StartHandler, nullptr); break;
    case 4: {
        const float mode = params[0].GetFloat();
        Queue(&Start2Handler, &mode);
        break;
    }
    case 5: Queue(&StopHandler, nullptr); break;
    case 6: OfflineModeMixFrame(); break;
    default: break;
    }
}

uint32_t Dac::SetModeHandler(Command*) { return sizeof(ValueCommand); }

uint32_t Dac::SetSampleRateHandler(Command* record) {
    auto* command = reinterpret_cast<ValueCommand*>(record);
    auto* dac = static_cast<Dac*>(command->command.pObject);
    if (sCaps.numSampleRates > 0) {
        float chosen = sCaps.sampleRates[sCaps.numSampleRates - 1];
        for (uint32_t i = 0; i < sCaps.numSampleRates; ++i)
            if (sCaps.sampleRates[i] >= command->value) {
                chosen = sCaps.sampleRates[i];
                break;
            }
        dac->mpAttribute[1].SetFloat(chosen);
        dac->mpSystemUseGetSystemAccessor->SetSampleRate(chosen);
        dac->RestartImmediate();
    }
    return sizeof(ValueCommand);
}

uint32_t Dac::StartHandler(Command* record) {
    auto* dac = static_cast<Dac*>(record->pObject);
    if (sProcessingMode == PROCESSINGMODE_STOPPED) {
        dac->StartImmediate(STARTMODE_REALTIME);
        sCpuLoadBalancer.Reset();
        sCpuLoadBalancer.mOverheadCounter.Start();
    }
    return sizeof(Command);
}

uint32_t Dac::Start2Handler(Command* record) {
    auto* command = reinterpret_cast<ValueCommand*>(record);
    auto* dac = static_cast<Dac*>(command->command.pObject);
    if (sProcessingMode == PROCESSINGMODE_STOPPED) {
        const int32_t mode = RoundHalfAway(command->value);
        dac->StartImmediate(mode >= 0 && mode < STARTMODE_MAX ? uint8_t(mode) : uint8_t(STARTMODE_MAX));
        sCpuLoadBalancer.Reset();
        sCpuLoadBalancer.mOverheadCounter.Start();
    }
    return sizeof(ValueCommand);
}

uint32_t Dac::StopHandler(Command* record) {
    auto* dac = static_cast<Dac*>(record->pObject);
    if (sProcessingMode != PROCESSINGMODE_STOPPED) {
        dac->StopImmediate();
        sCpuLoadBalancer.Balance();
    }
    return sizeof(Command);
}

void Dac::StartImmediate(uint8_t startMode) {
    if (sProcessingMode != PROCESSINGMODE_STOPPED) return;
    ResetRings();
    if (startMode == STARTMODE_REALTIME) sProcessingMode = PROCESSINGMODE_REALTIME;
    else if (startMode == STARTMODE_OFFLINE) sProcessingMode = PROCESSINGMODE_OFFLINE;
}

void Dac::StopImmediate() {
    {
        InterruptsOff off;
        mWiiDacInfo->numSamplesMixed = 0;
    }
    sProcessingMode = PROCESSINGMODE_STOPPED;
}

void Dac::RestartImmediate() {
    const ProcessingMode running = sProcessingMode;
    StopImmediate();
    if (running == PROCESSINGMODE_REALTIME) StartImmediate(STARTMODE_REALTIME);
    else if (running == PROCESSINGMODE_OFFLINE) StartImmediate(STARTMODE_OFFLINE);
}

void Dac::OfflineModeMixFrame() {
    // Outside offline mode the output thread holds the lock for good: waiting for it would never end.
    if (sProcessingMode != PROCESSINGMODE_OFFLINE) return;
    System* system = mpSystemUseGetSystemAccessor;
    system->ExecuteCommandsLock();
    if (gWiiThreadActive) {
        sCpuLoadBalancer.mOverheadCounter.Start();
        system->ExecuteCommands();  // may release this very plug-in
        if (gWiiThreadActive && sProcessingMode != PROCESSINGMODE_STOPPED) {
            Mix();
            {
                InterruptsOff off;
                mWiiDacInfo->numSamplesMixed = 0;
            }
            sCpuLoadBalancer.mOverheadCounter.Stop();
        }
    }
    system->ExecuteCommandsUnlock();
}

int32_t Dac::WiiThreadFunc(void* context) {
    static_cast<Dac*>(context)->WiiThread();
    return 0;
}

void Dac::WiiThread() {
    System* system = mpSystemUseGetSystemAccessor;
    WiiDacInfo* info = mWiiDacInfo;
    const uint32_t generation = sThreadGeneration;
    auto active = [generation] { return gWiiThreadActive && sThreadGeneration == generation; };
    // Sleeps unless the output has ended; false once it has. Checked with interrupts off, so the
    // release's wake-up cannot fall between the check and the sleep.
    auto sleep = [info, &active] {
        InterruptsOff off;
        if (active()) OSSleepThread(&info->threadQueue);
        return active();
    };
    sOldProcessingMode = sProcessingMode.load();
    system->ExecuteCommandsLock();
    bool holdsLock = true;
    {
        const bool level = OSDisableInterrupts();
        OSSignalSemaphore(&mThreadReady);
        if (active()) OSSleepThread(&info->threadQueue);
        OSRestoreInterrupts(level);
    }
    for (bool first = true;; first = false) {
        if (!first && !sleep()) break;
        if (!active()) break;
        // Past this point `this` lives: a release clears the flag before anything is freed, and
        // a release on this thread happens inside ExecuteCommands, checked right after.
        const ProcessingMode old = sOldProcessingMode;
        if (old == PROCESSINGMODE_STOPPED) {
            system->ExecuteCommands();
            if (!active()) break;
        } else if (old == PROCESSINGMODE_REALTIME) {
            sCpuLoadBalancer.mOverheadCounter.Start();
            if (NumSamplesMixed() < kFrame) {
                system->ExecuteCommands();
                if (!active()) break;
                if (sProcessingMode == PROCESSINGMODE_REALTIME) {
                    Mix();
                    InterruptsOff off;
                    info->numSamplesMixed += kFrame;
                }
            }
        }
        if (WiiHal* hal = WiiHal::GetInstance(); hal && hal->mpWiiFxBuffer) hal->mpWiiFxBuffer->UpdateRead();
        if (sProcessingMode != PROCESSINGMODE_STOPPED && sOldProcessingMode != PROCESSINGMODE_OFFLINE)
            sCpuLoadBalancer.mOverheadCounter.Stop();
        const ProcessingMode now = sProcessingMode;
        if (now != sOldProcessingMode) {
            if (sOldProcessingMode == PROCESSINGMODE_OFFLINE) {
                // The game's frame calls hold the lock in turn; a release among them ends the
                // thread while it waits here.
                while (!system->mpExecuteCommandsMutex->TryLock())
                    if (!sleep()) return;
                holdsLock = true;
            }
            if (now == PROCESSINGMODE_OFFLINE) {
                system->ExecuteCommandsUnlock();
                holdsLock = false;
            }
            sOldProcessingMode = now;
        }
    }
    if (holdsLock) system->ExecuteCommandsUnlock();
}

void Dac::Mix() {
    System* system = mpSystemUseGetSystemAccessor;
    sCpuLoadBalancer.Balance();
    gMixerExecuteParams = MixerExecuteParams{system->mSystemTime,
                                             system->mpVoiceListNodes,
                                             mpAttribute[1].GetFloat(),
                                             system->mNumActiveVoices,
                                             uint8_t(system->mpPlugInRegistry ? system->mpPlugInRegistry->mCurrentRegistryIndex - 1 : 0),
                                             system->mDebugFeatures[2]};
    mpMixer->Execute(&gMixerExecuteParams);
    system->mMixerCpuTicks = mpMixer->mMixerCpuCycles;
    system->mSystemTime += double(system->mSystemTimerPeriod);
    sCpuLoadBalancer.mOverheadCounter.Start();
}

BufferStatus Dac::Process(PlugIn* plugIn, Mixer*, bool) {
    auto* dac = static_cast<Dac*>(plugIn);
    dac->WiiDownMix();
    if (WiiHal* hal = WiiHal::GetInstance()) hal->UpdateProcessHwPlugIns();
    return BUFFERSTATUS_AVAILABLE;
}

void Dac::WiiDownMix() {
    Mixer* mixer = mpMixer;
    const float* in[kChannels];
    float* out[kChannels];
    for (uint32_t c = 0; c < kChannels; ++c) {
        in[c] = mixer->mpSampleBuffer[0]->Channel(c);
        out[c] = mixer->mpSampleBuffer[1]->Channel(c);
    }
    SpeakerFoldDown4x4_PL2(out, in);
    for (uint32_t c = 0; c < kChannels; ++c) ClipFloats(out[c], -1.0f, 1.0f, int32_t(kFrame));
    mixer->SwapBuffers();
    const uint32_t at = mWiiDownMixBufWriteIndex;
    const uint32_t first = std::min(kFrame, kRing - at);
    for (uint32_t c = 0; c < kChannels; ++c) {
        const float* folded = mixer->mpSampleBuffer[0]->Channel(c);
        FloatsTo16(mpWiiDownMixBuf[c] + at, folded, int32_t(first));
        if (first < kFrame) FloatsTo16(mpWiiDownMixBuf[c], folded + first, int32_t(kFrame - first));
    }
    mWiiDownMixBufWriteIndex = uint16_t(first < kFrame ? kFrame - first : (at + kFrame) % kRing);
}

// Audio frame callbacks. On the host they run on the interrupt thread holding the interrupt lock
// for their whole run; the console's callback re-enabled interrupts for its duration so other
// interrupts could preempt it, but here nothing preempts the interrupt thread and re-enabling
// would only let other threads' disabled sections (voice setters, timer registration, a release
// freeing the rings) run in the middle of the frame.
void Dac::WiiAuxBCallback(int32_t* block, void* context) {
    auto* dac = static_cast<Dac*>(context);
    if (WiiHal* hal = WiiHal::GetInstance()) {
        hal->ExecuteTimers();
        if (WiiFxBuffer* fx = hal->mpWiiFxBuffer) {
            for (uint32_t c = 0; c < kChannels; ++c) fx->Write(block + c * kAxFrame, 4 + c);
            fx->UpdateWrite();
        }
    }
    WiiDacInfo* info = dac->mWiiDacInfo;
    if (info->numSamplesMixed < kAxFrame) {
        OSWakeupThread(&info->threadQueue);
        std::fill(block, block + kChannels * kAxFrame, 0);
        return;
    }
    const uint32_t at = dac->mWiiDownMixBufReadIndex;
    for (uint32_t c = 0; c < kChannels; ++c)
        for (uint32_t i = 0; i < kAxFrame; ++i) block[c * kAxFrame + i] = dac->mpWiiDownMixBuf[c][(at + i) % kRing];
    dac->mWiiDownMixBufReadIndex = uint16_t((at + kAxFrame) % kRing);
    info->numSamplesMixed -= kAxFrame;
    if (info->numSamplesMixed < kFrame) OSWakeupThread(&info->threadQueue);
}

void Dac::WiiAuxACallback(int32_t* block, void*) {
    if (WiiHal* hal = WiiHal::GetInstance(); hal && hal->mpWiiFxBuffer)
        for (uint32_t c = 0; c < kChannels; ++c) hal->mpWiiFxBuffer->Write(block + c * kAxFrame, c);
    std::fill(block, block + kChannels * kAxFrame, 0);
}

}  // namespace zt::audio::core
