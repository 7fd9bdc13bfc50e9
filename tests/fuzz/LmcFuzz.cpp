// Classifier files read through the kit's envelope serializer: once as given (the header
// checks) and once with the header made to fit (size and checksum), so that the parser itself
// meets the damage. A load gives null or a whole object, which can be written again; a
// classifier that passes its own check classifies a motion from start to end.
#include <vector>

#include "motionkit/motion.h"
#include "motionkit/motionClassifier.h"
#include "motionkit/persistent.h"
#include "motionkit/segmenter.h"
#include "tests/fuzz/KitTypes.h"
#include "tools/lmc/LmcBytes.h"
#include "tools/lmc/LmcWriter.h"

namespace {

// Sample by sample with a budget, reading what a tracker and a segmenter read, then the end.
void Classify(const lm::motionClassifier& c) {
    c.setMoveMask(lm::motionClassifier::moveMaskList{1, 0});
    lm::motionClassificationState* state = c.allocateState();
    if (!state) return;
    for (int t = 0; t < 12; ++t) {
        const lm::motionElement sample(lmAccState{float(t % 5) * 0.4f, 1.0f - float(t) * 0.1f, 0.5f});
        int32_t cursor = 0;
        for (int calls = 0; calls < 1000; ++calls) {
            int32_t budget = c.getProcessingLimit();
            if (c.processElement(state, sample, cursor, budget, false)) break;
        }
        c.getBestGuessSoFarClassification(state, 0);
        c.getClassScores(state);
        for (int16_t id = -1; id < 3; ++id) {
            c.getClassScore(state, id);
            c.getClassScoreFull(state, id);
            c.getClassScoreMin(state, id);
            c.getClassTime(state, id);
        }
    }
    c.classify(state);
    c.freeState(state);
    c.resetMoveMask();
}

// A copy of the prototype segments a stream of swings and rests, acting on its codes as a
// tracker does: an abort hands its samples back to be looked at again.
void Segment(const lm::motionClassifier& c) {
    if (!c.baseSeg) return;
    lm::segmenter* seg = c.baseSeg->makeCopy();
    if (!seg) return;
    lm::motionClassificationState* state = c.allocateState();
    seg->reset();
    RuRode::consoleList<lmAccState> again;
    for (int t = 0; t < 160; ++t) {
        const float swing = (t / 20) % 2 ? 1.8f : 0.0f;
        const lmAccState sample{swing * float(t % 7) * 0.2f, 0.1f, 1.0f};
        if (state) c.processElement(state, lm::motionElement(sample), false);
        seg->update(&sample, state);
        if (seg->state == lm::segmenter::kMotionAborted && again.size() < 400) seg->restoreFromRewindPoint(again);
        if (seg->state == lm::segmenter::kMotionStarted && state) state->reset();
        seg->getMotionProgress(state, 0);
        seg->state = lm::segmenter::kNothing;
    }
    for (const lmAccState& sample : again) seg->update(&sample, state);
    if (state) c.freeState(state);
    RuRode::kitDelete(seg);
}

void LoadOnce(const std::vector<uint8_t>& file) {
    RuRode::persistent* root = corvalo::tools::lmc::ReadLmc(file);
    if (!root) return;
    if (root->_r1_()->isKindOf(lm::motionClassifier::getR2())) {
        auto* c = static_cast<lm::motionClassifier*>(root);
        if (c->validate()) {
            c->setDoIntermediate(true);
            c->setCalcMotionAccuracy(true);
            Classify(*c);
            Segment(*c);
        }
    }
    (void)corvalo::tools::lmc::WriteLmc(root);
    RuRode::kitDelete(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::OpenKit();
    std::vector<uint8_t> file(data, data + size);  // exactly sized: a read past it is caught
    LoadOnce(file);
    corvalo::tools::lmc::PatchHeader(file);
    LoadOnce(file);
    return 0;
}
