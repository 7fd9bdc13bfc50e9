#pragma once
// Shared by the tracker and interface tests: a Gaussian classifier whose processing limit the
// test sets, and a segmenter that raises the events a test scripts, one per sample it is given.

#include <cstdint>
#include <map>
#include <vector>

#include "motionkit/gaussianXMotionClassifier.h"
#include "motionkit/heapmm.h"
#include "motionkit/segmenter.h"
#include "motionkit/tests/GaussianSupport.h"

namespace kittest {

class limitedClassifier : public lm::valueGaussianClassifier {
public:
    int32_t getProcessingLimit() const override { return limit; }
    int32_t limit = 1;
};

// Two classes, one array each: x rising (class 0) and x falling (class 1).
inline limitedClassifier* LimitedClassifier(int32_t limit) {
    auto* c = RuRode::kitNew<limitedClassifier>();
    AddClasses(*c, {"rise", "fall"});
    AddArrayOnX(*c, 0, {0.0f, 1.0f, 2.0f}, 5.0f);
    AddArrayOnX(*c, 1, {2.0f, 1.0f, 0.0f}, 5.0f);
    c->limit = limit;
    return c;
}

// What the scripted segmenter does on its n-th sample (counted from 0 over every copy's life).
struct scriptLine {
    int32_t code;            // the event raised
    int16_t finalClass = -1;  // for a stop
};

class scriptedSegmenter : public lm::segmenter {
public:
    lm::segmenter* makeCopy() const override {
        auto* copy = RuRode::kitNew<scriptedSegmenter>();
        copy->script = script;
        copy->seen = seen;
        copy->rewind = rewind;
        copy->preambleToGive = preambleToGive;
        copy->declareClassifier(mc);
        return copy;
    }
    bool activeMotion() override { return active; }
    void update(const lmAccState* sample, lm::motionClassificationState*) override {
        const int32_t n = int32_t(seen->size());
        seen->push_back(*sample);
        auto line = script->find(n);
        if (line == script->end()) return;
        state = line->second.code;
        finalClass = line->second.finalClass;
        if (state == kMotionStarted) {
            active = true;
            for (const lmAccState& s : *preambleToGive) preamble.push_back(s);
        } else if (state == kMotionStopped || state == kMotionAborted) {
            active = false;
        }
    }
    int16_t getFinalClassification() override { return finalClass; }
    bool restoreFromRewindPoint(RuRode::consoleList<lmAccState>& again) override {
        if (rewind->empty()) return false;
        again.assign(rewind->begin(), rewind->end());
        return true;
    }
    bool validate(const lm::motionClassifier&) const override { return true; }

    // Held by the test, shared by every copy.
    const std::map<int32_t, scriptLine>* script = nullptr;
    std::vector<lmAccState>* seen = nullptr;
    const std::vector<lmAccState>* rewind = nullptr;
    const std::vector<lmAccState>* preambleToGive = nullptr;
    bool active = false;
    int16_t finalClass = -1;
};

}  // namespace kittest
