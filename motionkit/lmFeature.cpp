#include "motionkit/lmFeature.h"

#include "motionkit/consoleExceptionUtil.h"

namespace lm {

int32_t lmFeature::counter = -1;

void lmFeatureVal::persist(RuRode::archive& ar) { ar.persist("val", val); }

void lmFeature::persist(RuRode::archive& ar) { ar.persist("val", val); }

void lmFeature::reset() { val.val = resetVal; }

float lmFeature::getVal() { return val.val; }

void lmFeature::setVal(float) { RURODE_FATAL("Can only set the value of a leaf feature"); }

bool lmFeature::isLeaf() const { return false; }

bool lmFeature::isDirty() const { RURODE_FATAL("Abstract class"); }

float lmFeature::computeVal() { RURODE_FATAL("Abstract class"); }

void lmLeafFeature::setVal(float value) { val.val = value; }

bool lmLeafFeature::isLeaf() const { return true; }

bool lmLeafFeature::isDirty() const { return false; }

float lmLeafFeature::computeVal() { RURODE_FATAL("Leaf feature does not compute its value"); }

void lmNodeFeature::reset() {
    val.val = resetVal;
    evalStamp = -2;
}

float lmNodeFeature::getVal() {
    if (evalStamp == counter) return val.val;
    val.val = computeNode();
    evalStamp = counter;
    return val.val;
}

float lmNodeFeature::computeNode() { RURODE_FATAL("Abstract class"); }

}  // namespace lm
