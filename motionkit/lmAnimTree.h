#pragma once
// Move trees: a record about a trained set of moves (names, overall accuracy, and per point of
// motion progress which moves are confused with which), and the node of a graph over classes.
// Both are data only here: read and written field by field, copied by value, destroyed.

#include <cstdint>

#include "motionkit/archive.h"
#include "motionkit/motion.h"
#include "motionkit/persistContainers.h"
#include "motionkit/persistent.h"
#include "motionkit/stlAllocator.h"

namespace lm {

using confusionPair = RuRode::persistPair<int32_t, float>;  // (class index, degree of confusion)

class lmAnimTree : public RuRode::persistable<lmAnimTree> {
public:
    void persist(RuRode::archive& ar) override;  // "tree", "timeLine", "classificationAccuracy", "classNames", "confThresholds"
    static const char* getTypeNameStatic() { return "lmAnimTree"; }

    RuRode::consolePersistList<RuRode::consolePersistList<RuRode::consolePersistList<confusionPair>>> tree;
    RuRode::consolePersistList<float> timeLine;
    float classificationAccuracy = 1.0f;
    RuRode::consolePersistList<RuRode::kitString> classNames;
    RuRode::consolePersistList<RuRode::consolePersistList<float>> confThresholds;
};

class lmAnimGraphNode : public RuRode::persistable<lmAnimGraphNode> {
public:
    void persist(RuRode::archive& ar) override;  // "contained", "parents", "myIndex", "isFirstTimeLeaf"
    static const char* getTypeNameStatic() { return "lmAnimGraphNode"; }

    classLabelSet classLabels;                   // not stored
    RuRode::consoleList<lmAnimGraphNode> children;  // by value, copied deeply; not stored
    bool flag = false;                           // not stored
    RuRode::consolePersistList<int16_t> contained;
    RuRode::consolePersistList<int32_t> parents;
    int32_t myIndex = -1;
    bool isFirstTimeLeaf = false;
};

}  // namespace lm
