#pragma once
// Shared by the Gaussian classifier tests: motions from short sample lists, classifiers built
// through addArray, and a state's columns set by hand.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "motionkit/gaussianXMotionClassificationState.h"
#include "motionkit/gaussianXMotionClassifier.h"
#include "motionkit/motion.h"

namespace kittest {

// A motion of processed samples on the x axis only (y and z 0).
inline lm::motion* MotionOnX(std::initializer_list<float> xs, int16_t classId = 0) {
    auto* m = RuRode::kitNew<lm::motion>(classId);
    for (float x : xs) m->gproc.push_back(lmAccState{x, 0.0f, 0.0f});
    return m;
}

inline lm::motion* MotionOf(const std::vector<lmAccState>& samples, int16_t classId = 0) {
    auto* m = RuRode::kitNew<lm::motion>(classId);
    for (const lmAccState& s : samples) m->gproc.push_back(s);
    return m;
}

template <class C> void AddClasses(C& c, std::initializer_list<const char*> names) {
    for (const char* name : names) c.labelNames->names.items.emplace_back(name);
}

// Appends a trained array of processed samples on x.
template <class C> void AddArrayOnX(C& c, int16_t classId, std::initializer_list<float> xs, float validScore) {
    lm::motion* m = MotionOnX(xs, classId);
    c.addArray(*m, classId, validScore, 1.0f, -1, -1);
    RuRode::kitDelete(m);
}

inline lm::gaussianXMotionClassificationState* Gaussian(lm::motionClassificationState* s) {
    return static_cast<lm::gaussianXMotionClassificationState*>(s);
}

// Every processed sample of `m` in one call each, with pruning.
inline void Feed(const lm::motionClassifier& c, lm::motionClassificationState* s, const lm::motion& m,
                 bool noPrune = false) {
    for (const lm::motionElement& e : m.gproc.items) c.processElement(s, e, noPrune);
}

// Sets array i's column to `cells` with its best end where `bestEnd` says.
inline void SetColumn(lm::gaussianXMotionClassificationState* s, size_t i, std::initializer_list<float> cells,
                      int32_t bestEnd) {
    s->columns[i].assign(cells.begin(), cells.end());
    s->bestEndIndex[i] = bestEnd;
}

}  // namespace kittest
