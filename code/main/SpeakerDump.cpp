#include "code/main/SpeakerDump.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/ax/AXHost.h"
#include "platform/hbm/HBMSpeaker.h"
#include "platform/os/OSInterrupts.h"
#include "platform/os/OSTime.h"
#include "platform/vi/VIHost.h"

namespace Vyk::SpeakerDump {
namespace {

constexpr uint32_t kRate = 32000;

// The file and its place, under the interrupt lock (the source runs as an interrupt).
struct Dump {
    std::FILE* file = nullptr;
    uint64_t written = 0;  // stereo samples in the file
};
Dump gDump;

void PutLe32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

void WriteHeader(std::FILE* f, uint64_t frames) {
    const uint32_t data = uint32_t(std::min<uint64_t>(frames * 4, 0xFFFFFFFFu - 36));
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    PutLe32(h + 4, 36 + data);
    PutLe32(h + 16, 16);
    PutLe32(h + 20, 1 | (2u << 16));  // PCM, two channels
    PutLe32(h + 24, kRate);
    PutLe32(h + 28, kRate * 4);
    PutLe32(h + 32, 4 | (16u << 16));  // block align, bits per sample
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    PutLe32(h + 40, data);
    std::fwrite(h, 1, sizeof h, f);
}

void WriteSamples(std::FILE* f, const int16_t* stereo, uint64_t frames) {
    std::vector<uint8_t> bytes(size_t(frames) * 4);
    for (size_t i = 0; i < size_t(frames) * 2; ++i) {
        const uint16_t v = stereo != nullptr ? uint16_t(stereo[i]) : 0;
        bytes[2 * i] = uint8_t(v), bytes[2 * i + 1] = uint8_t(v >> 8);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
}

void Speakers(int64_t blockStart, int16_t* stereo, uint32_t frames) {
    platform::hbm::RenderSpeaker(stereo, frames);
    if (gDump.file == nullptr) return;
    OSTime origin = 0;
    if (!platform::vi::RetraceOrigin(&origin) || blockStart < origin) return;  // before the video's time line
    // The speakers' block is made as the output's block ends, so it plays from then on: a sound is
    // never heard before it was started. Blocks follow each other without gaps; silence only
    // stands for the time before the first one.
    const uint64_t at = uint64_t(blockStart - origin) * kRate / kOSTimerClock + frames;
    if (at > gDump.written) {
        WriteSamples(gDump.file, nullptr, at - gDump.written);
        gDump.written = at;
    }
    WriteSamples(gDump.file, stereo, frames);
    gDump.written += frames;
}

}  // namespace

bool Start(const std::string& path) {
    platform::ax::SetSpeakerSource(Speakers);
    if (path.empty()) return true;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    WriteHeader(f, 0);
    if (std::ferror(f)) {
        std::fclose(f);
        std::remove(path.c_str());
        return false;
    }
    const bool level = OSDisableInterrupts();
    gDump = {f, 0};
    OSRestoreInterrupts(level);
    return true;
}

void Stop() {
    const bool level = OSDisableInterrupts();
    const Dump dump = gDump;
    gDump = {};
    OSRestoreInterrupts(level);
    if (dump.file == nullptr) return;
    std::fseek(dump.file, 0, SEEK_SET);
    WriteHeader(dump.file, dump.written);
    std::fclose(dump.file);
}

}  // namespace Vyk::SpeakerDump
