#pragma once
// Shared by the classifier tests: a small concrete classifier whose classes and template arrays
// live in memory, with either a state that counts its resets or the Gaussian classification state.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "motionkit/gaussianXMotionClassificationState.h"
#include "motionkit/motion.h"
#include "motionkit/motionClassifier.h"
#include "motionkit/scoreFunctionBase.h"

namespace kittest {

class countingState : public lm::motionClassificationState {
public:
    using motionClassificationState::motionClassificationState;
    void reset() override {
        ++resets;
        samples = 0;
    }
    int resets = 0;
    int samples = 0;
};

class testClassifier : public RuRode::persistable<testClassifier, lm::motionClassifier> {
public:
    enum class StateKind { counting, gaussian };

    ~testClassifier() override {
        for (lm::motion* array : arrays) RuRode::kitDelete(array);
    }
    void persist(RuRode::archive& ar) override {
        ar.persist("@motionClassifier", static_cast<lm::motionClassifier&>(*this));
    }
    static const char* getTypeNameStatic() { return "testClassifier"; }

    lm::motionClassificationState* newState() const override {
        if (kind == StateKind::counting) return RuRode::kitNew<countingState>(this);
        return RuRode::kitNew<lm::gaussianXMotionClassificationState>(this, &arrays,
                                                                      RuRode::kitNew<lm::fancyGaussianScore>());
    }
    // Counts the samples and what the caller handed over with each.
    bool processElement(lm::motionClassificationState* state, const lm::motionElement&, int32_t& cursor,
                        int32_t& budget, bool noPrune) const override {
        ++static_cast<countingState*>(state)->samples;
        if (cursor != 0 || budget != -1 || noPrune) ++oddCalls;
        return true;
    }
    int16_t classify(lm::motionClassificationState* state) const override {
        return int16_t(static_cast<countingState*>(state)->samples);
    }

    void addClasses(std::initializer_list<const char*> names) {
        for (const char* name : names) labelNames->names.items.emplace_back(name);
    }
    void addArray(int16_t classId, int samples) {
        auto* array = RuRode::kitNew<lm::motion>(classId);
        for (int i = 0; i < samples; ++i) array->gproc.push_back(lmAccState{float(i), 0.0f, 1.0f});
        arrays.push_back(array);
    }

    StateKind kind = StateKind::counting;
    RuRode::consoleList<lm::motion*> arrays;  // owned
    mutable int oddCalls = 0;
};

}  // namespace kittest
