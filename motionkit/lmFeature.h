#pragma once
// The base classes of a segmenter's feature graph: leaves hold values set from each sample,
// nodes compute theirs from other features, at most once per value of the shared counter.

#include <cstdint>

#include "motionkit/archive.h"
#include "motionkit/persistent.h"
#include "motionkit/stlAllocator.h"

namespace lm {

// One value, persisted as a nested object.
class lmFeatureVal : public RuRode::persistable<lmFeatureVal> {
public:
    void persist(RuRode::archive& ar) override;  // "val"
    static const char* getTypeNameStatic() { return "lmFeatureVal"; }
    float val = 3.40282347e+38f;
};

class lmFeature : public RuRode::persistable<lmFeature> {
public:
    void persist(RuRode::archive& ar) override;  // "val", the nested value
    static const char* getTypeNameStatic() { return "lmFeature"; }

    virtual void reset();
    virtual float getVal();
    virtual void setVal(float value);  // leaves only; on any other feature a fatal misuse
    virtual bool isLeaf() const;
    virtual bool isDirty() const;
    virtual float computeVal();
    // The features this one reads, for checking a loaded graph; none for a leaf.
    virtual void appendInputs(RuRode::consoleList<lmFeature*>&) const {}

    void setResetVal(float value) { resetVal = value; }  // takes effect at the next reset

    // The evaluation counter of all features: the segmenter's sample count, -1 after its reset.
    static int32_t counter;

    float resetVal = 3.40282347e+38f;
    lmFeatureVal val;
};

class lmLeafFeature : public RuRode::persistable<lmLeafFeature, lmFeature> {
public:
    static const char* getTypeNameStatic() { return "lmLeafFeature"; }
    void setVal(float value) override;
    bool isLeaf() const override;
    bool isDirty() const override;
    float computeVal() override;
};

class lmNodeFeature : public RuRode::persistable<lmNodeFeature, lmFeature> {
public:
    static const char* getTypeNameStatic() { return "lmNodeFeature"; }
    void reset() override;
    float getVal() override;  // computes only when the counter moved since the last computation
    virtual float computeNode();

    int32_t evalStamp = -2;  // never a counter value: a node reset or read from a file is dirty
};

}  // namespace lm
