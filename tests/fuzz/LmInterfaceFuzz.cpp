// Classifier files through the kit's procedural interface, the way a client loads and uses them:
// the kit opens over counting memory functions for each input, the buffer is offered as given
// and again with its header made to fit, and whatever loads classifies a stream of swings with
// one tracker (recording as well) before the kit closes. A load gives null or a classifier that
// classifies; after the close every block the kit took has been given back.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/lmInterface.h"
#include "tools/lmc/KitFixtures.h"
#include "tools/lmc/LmcBytes.h"

namespace {

int gOutstanding = 0;

void* CountingAlloc(uint32_t bytes) {
    void* block = std::malloc(bytes ? bytes : 1);
    if (block) ++gOutstanding;
    return block;
}

void CountingFree(void* block) {
    if (!block) return;
    --gOutstanding;
    std::free(block);
}

int Quiet(const char*, ...) { return 0; }

const std::vector<lmAccState>& Stream() {
    static const std::vector<lmAccState> stream = corvalo::tools::lmc::TwoSwingStream();
    return stream;
}

void Use(lmClassifier* c, bool deleteIt) {
    lmAcc* tracker = lmNewAcc(0);
    lmSetDoIntermediateClassification(c, true);
    const bool buttonless = lmIsButtonlessClassifier(c);
    lmMotion* recorded = lmBeginRecording(tracker);
    if (!recorded) std::abort();
    lmBeginClassify(tracker, c);
    size_t i = 0;
    for (const lmAccState& s : Stream()) {
        lmUpdate(tracker, &s);
        int16_t last = -2;
        const bool active = lmActiveMotion(tracker, &last);
        if (last < -1 || (!buttonless && active)) std::abort();
        (void)lmGetBestGuessSoFarClassification(tracker);
        (void)lmGetBestGuessSoFarClassificationLikelihoodForClass(tracker, int16_t(i % 3) - 1);
        // A plain classifier is told where motions are.
        if (!buttonless && ++i % 70 == 0) {
            (void)lmEndClassify(tracker);
            lmBeginClassify(tracker, c);
        }
    }
    if (lmEndClassify(tracker) < -1) std::abort();
    lmEndRecording(tracker);
    if (deleteIt) {
        lmDeleteClassifier(c);
        lmDeleteMotion(recorded);
        lmDeleteAcc(tracker);
    }  // otherwise left for the close
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RuRode::printFunction saved = RuRode::ikPrintF;
    RuRode::ikPrintF = &Quiet;  // the banner, every open
    gOutstanding = 0;
    lmOpenMemoryCallback(&CountingAlloc, &CountingFree);
    std::vector<uint8_t> file(data, data + size);  // exactly sized: a read past it is caught
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) corvalo::tools::lmc::PatchHeader(file);
        lmClassifier* c = lmUnserializeClassifier(reinterpret_cast<const char*>(file.data()), int32_t(file.size()));
        if (c) Use(c, pass == 0);
    }
    lmClose();
    RuRode::ikPrintF = saved;
    if (gOutstanding != 0) {
        std::fprintf(stderr, "lm_interface: %d kit blocks not given back\n", gOutstanding);
        std::abort();
    }
    return 0;
}
