// UI input: the parts {movie image, constant file, input words, saved-input stream}. The movie
// is loaded into level 0 through the public entry points and runs 300 frames; each frame takes
// up to two words of the third part as host input (sticks through the analog queue), and from
// frame 100 the fourth part plays back as recorded input. Nothing may fault, whatever the parts.
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "ovo/OvoInput.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoRenderTraversal.h"
#include "ovo/OvoRuntime.h"
#include "ovo/OvoTarget.h"
#include "ovo/ZADUD_PoolManager.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ReaderInputs.h"
#include "tools/ovo/OvoRecordingHost.h"

namespace {

using Span = std::span<const uint8_t>;
using corvalo::tools::ovo::OvoRecordingHost;

constexpr int kFrames = 300;
constexpr int kPlaybackFrame = 100;

void Feed(uint32_t word) {
    if (!OvoIsButtonWord(word)) {
        OvoSetDPDPosition(OvoWordX(word), OvoWordY(word), uint8_t(OvoWordController(word)));
        return;
    }
    const uint32_t type = OvoWordType(word);
    if (type == kOvoInputType_LeftAnalogStick || type == kOvoInputType_RightAnalogStick || type == kOvoInputType_PadL2 ||
        type == kOvoInputType_PadR2) {
        if (OvoAnimationTarget* pool = GetTargetSim() ? GetTargetSim()->mpPool : nullptr)
            pool->AddAnalogInput({float(int16_t(word >> 2)) / 1024.0f, float(int8_t(word >> 10)) / 64.0f,
                                  uint8_t(OvoWordController(word)), type});
        return;
    }
    OvoAddToInputQueue(type, OvoWordState(word), OvoWordController(word));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<Span> parts = corvalo::fuzz::SplitParts(Span(data, size));
    const Span ovo = parts.size() > 0 ? parts[0] : Span(), constants = parts.size() > 1 ? parts[1] : Span(),
               words = parts.size() > 2 ? parts[2] : Span(), stream = parts.size() > 3 ? parts[3] : Span();
    corvalo::fuzz::Platform();
    OvoRecordingHost host;
    host.Install();
    host.InstallMemory();
    host.Provide("m", std::vector<uint8_t>(ovo.begin(), ovo.end()), std::vector<uint8_t>(constants.begin(), constants.end()));
    if (!OvoAllocatorInitialize(0x10000, 0x4000, 0x10000, 0x4000)) std::abort();
    if (!OvoUpdateInitialize(nullptr, true) || !OvoRenderInitialize()) std::abort();
    gOvoOptFlags |= kOvoOptClipStack;
    gOvoActionInterpreter.mnStepBudget = 20000;
    OvoLoadAnimation("m", "_level0");
    const std::vector<uint8_t> recorded(stream.begin(), stream.end());
    size_t next = 0;
    for (int frame = 1; frame <= kFrames; ++frame) {
        for (int i = 0; i < 2 && next + 4 <= words.size(); ++i, next += 4) {
            uint32_t word;
            std::memcpy(&word, words.data() + next, 4);
            Feed(word);
        }
        if (frame == kPlaybackFrame && !recorded.empty()) {
            gSIPlayback = SavedInputPlayback();
            gSIPlayback.pSavedInputs = recorded.data();
            gSIPlayback.nInputFileSize = uint32_t(recorded.size());
        }
        OvoUpdate(33, OvoAnimLevel_ALL);
        host.Tick();
        OvoRender(0, OvoAnimLevel_ALL);
        host.log.clear();
    }
    gSIPlayback = SavedInputPlayback();
    host.DropPending();
    OvoUpdateShutdown(0);
    OvoRenderShutdown();
    OvoAllocatorShutdown();
    return 0;
}
