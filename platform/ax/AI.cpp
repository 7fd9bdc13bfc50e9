// The DMA is paced by one-shot alarms at exact sample times: block k ends at the start time plus
// (samples played so far) / 32000 s, so blocks of any length keep the rate without drift. When a
// block ends it goes to the output and the next block (the one programmed last) starts.

#include "platform/ax/AI.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/ax/AXHost.h"
#include "platform/os/Host.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSInterrupts.h"
#include "platform/os/OSTime.h"

namespace {

// All of it is guarded by the interrupt lock: the alarm handler holds it, the calls disable.
struct AIState {
    bool initialised = false;
    bool running = false;
    AIDCallback callback = nullptr;
    uint32_t nextAddr = 0;     // programmed by AIInitDMA
    uint32_t nextLength = 0;
    uint32_t playingAddr = 0;  // latched when the block started
    uint32_t playingLength = 0;
    OSTime startTime = 0;
    uint64_t samplesSinceStart = 0;  // of blocks finished since AIStartDMA
    uint64_t samplesPlayed = 0;      // since AIInit
    OSAlarm alarm{};
    platform::ax::OutputSink sink = nullptr;
    void* sinkContext = nullptr;
    platform::ax::OutputSink device = nullptr;
    void* deviceContext = nullptr;
    std::vector<int16_t> block;      // host-order copy of the finished block
    platform::ax::SpeakerSource speaker = nullptr;
    std::vector<int16_t> speakerBlock;  // the speakers' output over the same block
};

AIState& A() {
    static AIState s;
    return s;
}

struct WavDump {
    std::FILE* file = nullptr;  // interrupt lock
    uint64_t frames = 0;
};

WavDump& Dump() {
    static WavDump d;
    return d;
}

OSTime TicksOfSamples(uint64_t samples) { return OSTime(samples * kOSTimerClock / AI_SAMPLE_RATE); }

void ArmLocked(AIState& s);

void StartBlockLocked(AIState& s) {
    s.playingAddr = s.nextAddr;
    s.playingLength = s.nextLength;
    if (s.callback) s.callback();
}

void DumpSink(const int16_t* samples, uint32_t frames, void*);

void EmitLocked(AIState& s) {
    uint32_t frames = s.playingLength / 4;
    s.block.assign(size_t(frames) * 2, 0);
    const uint8_t* base = platform::os::MemoryBase();
    if (base && s.playingAddr != 0 && uint64_t(s.playingAddr) + s.playingLength <= platform::os::MemorySize()) {
        const uint8_t* p = base + s.playingAddr;
        for (size_t i = 0; i < s.block.size(); ++i) s.block[i] = int16_t(uint16_t(p[2 * i] << 8 | p[2 * i + 1]));
    }
    const OSTime blockStart = s.startTime + TicksOfSamples(s.samplesSinceStart);
    s.samplesSinceStart += frames;
    s.samplesPlayed += frames;
    DumpSink(s.block.data(), frames, nullptr);
    if (s.sink) s.sink(s.block.data(), frames, s.sinkContext);
    if (s.speaker) {
        s.speakerBlock.assign(s.block.size(), 0);
        s.speaker(blockStart, s.speakerBlock.data(), frames);
        for (size_t i = 0; i < s.block.size(); ++i)
            s.block[i] = int16_t(std::clamp(int32_t(s.block[i]) + s.speakerBlock[i], -32768, 32767));
    }
    if (s.device) s.device(s.block.data(), frames, s.deviceContext);
}

void BlockEnded(OSAlarm*, OSContext*) {
    AIState& s = A();
    if (!s.running) return;
    EmitLocked(s);
    StartBlockLocked(s);
    if (s.running) ArmLocked(s);
}

void ArmLocked(AIState& s) {
    // A block too short to hold one sample would stall the clock; it lasts one sample instead.
    uint64_t frames = s.playingLength / 4 ? s.playingLength / 4 : 1;
    OSSetAbsAlarm(&s.alarm, s.startTime + TicksOfSamples(s.samplesSinceStart + frames), BlockEnded);
}

void StartBlockInterrupt(void*) {
    AIState& s = A();
    if (s.running && s.callback) s.callback();
}

void WriteLe32(std::FILE* f, uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void WriteWavHeader(std::FILE* f, uint64_t frames) {
    uint32_t dataBytes = uint32_t(std::min<uint64_t>(frames * 4, 0xFFFFFFFFu - 36));
    std::fwrite("RIFF", 1, 4, f);
    WriteLe32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    WriteLe32(f, 16);
    WriteLe32(f, 1 | (2u << 16));  // PCM, two channels
    WriteLe32(f, AI_SAMPLE_RATE);
    WriteLe32(f, AI_SAMPLE_RATE * 4);
    WriteLe32(f, 4 | (16u << 16));  // block align, bits per sample
    std::fwrite("data", 1, 4, f);
    WriteLe32(f, dataBytes);
}

void DumpSink(const int16_t* samples, uint32_t frames, void*) {
    WavDump& d = Dump();
    if (!d.file) return;
    std::vector<uint8_t> bytes(size_t(frames) * 4);
    for (size_t i = 0; i < size_t(frames) * 2; ++i) {
        bytes[2 * i] = uint8_t(uint16_t(samples[i]));
        bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), d.file);
    d.frames += frames;
}

}  // namespace

void AIInit(uint8_t*) {
    bool level = OSDisableInterrupts();
    AIState& s = A();
    if (!s.initialised) {
        OSCreateAlarm(&s.alarm);
        s.initialised = true;
        s.samplesPlayed = 0;
    }
    OSRestoreInterrupts(level);
}

void AIReset() {
    AIStopDMA();
    bool level = OSDisableInterrupts();
    AIState& s = A();
    s.callback = nullptr;
    s.nextAddr = s.nextLength = 0;
    s.initialised = false;
    OSRestoreInterrupts(level);
}

bool AICheckInit() { return A().initialised; }

AIDCallback AIRegisterDMACallback(AIDCallback callback) {
    bool level = OSDisableInterrupts();
    AIDCallback old = A().callback;
    A().callback = callback;
    OSRestoreInterrupts(level);
    return old;
}

void AIInitDMA(uint32_t startAddr, uint32_t length) {
    bool level = OSDisableInterrupts();
    A().nextAddr = startAddr & ~31u;
    A().nextLength = length & ~31u;
    OSRestoreInterrupts(level);
}

void AIStartDMA() {
    bool level = OSDisableInterrupts();
    AIState& s = A();
    if (!s.running) {
        s.running = true;
        s.startTime = OSGetTime();
        s.samplesSinceStart = 0;
        s.playingAddr = s.nextAddr;
        s.playingLength = s.nextLength;
        ArmLocked(s);
        // The first block's start is an interrupt like every later one.
        platform::os::RaiseInterrupt(StartBlockInterrupt, nullptr);
    }
    OSRestoreInterrupts(level);
}

void AIStopDMA() {
    bool level = OSDisableInterrupts();
    AIState& s = A();
    s.running = false;
    OSCancelAlarm(&s.alarm);
    OSRestoreInterrupts(level);
}

uint32_t AIGetDMAStartAddr() { return A().nextAddr; }
uint32_t AIGetDMALength() { return A().nextLength; }
uint32_t AIGetDSPSampleRate() { return AI_SAMPLE_RATE; }

namespace platform::ax {

void SetOutputSink(OutputSink sink, void* context) {
    bool level = OSDisableInterrupts();
    A().sink = sink;
    A().sinkContext = context;
    OSRestoreInterrupts(level);
}

void SetDeviceSink(OutputSink sink, void* context) {
    bool level = OSDisableInterrupts();
    A().device = sink;
    A().deviceContext = context;
    OSRestoreInterrupts(level);
}

void SetSpeakerSource(SpeakerSource source) {
    bool level = OSDisableInterrupts();
    A().speaker = source;
    OSRestoreInterrupts(level);
}

bool StartAudioDump(const std::string& path) {
    StopAudioDump();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    WriteWavHeader(f, 0);
    if (std::ferror(f)) {
        std::fclose(f);
        std::remove(path.c_str());
        return false;
    }
    bool level = OSDisableInterrupts();
    Dump().file = f;
    Dump().frames = 0;
    OSRestoreInterrupts(level);
    return true;
}

void StopAudioDump() {
    bool level = OSDisableInterrupts();
    std::FILE* f = Dump().file;
    uint64_t frames = Dump().frames;
    Dump().file = nullptr;
    OSRestoreInterrupts(level);
    if (!f) return;
    std::fseek(f, 0, SEEK_SET);
    WriteWavHeader(f, frames);
    std::fclose(f);
}

uint64_t SamplesPlayed() {
    bool level = OSDisableInterrupts();
    uint64_t n = A().samplesPlayed;
    OSRestoreInterrupts(level);
    return n;
}

}  // namespace platform::ax
