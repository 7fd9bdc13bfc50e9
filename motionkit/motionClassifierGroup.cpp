#include "motionkit/motionClassifierGroup.h"

#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/gaussianXMotionClassifier.h"

namespace lm {

namespace {
constexpr const char* kMissingClassifier = "Missing classifier\n.";

gaussianXMotionClassifier* asGaussian(motionClassifier* classifier) {
    if (!classifier || !classifier->_r1_()->isKindOf(gaussianXMotionClassifier::getR2())) return nullptr;
    return static_cast<gaussianXMotionClassifier*>(classifier);
}
}  // namespace

motionClassifierGroup::~motionClassifierGroup() {
    for (motionClassifier* classifier : classifiers.items) RuRode::kitDelete(classifier);
    classifiers.items.clear();
}

void motionClassifierGroup::persist(RuRode::archive& ar) {
    ar.persist("@motionClassifier", static_cast<motionClassifier&>(*this));
    ar.persist("classifiers", classifiers);
}

motionClassifier* motionClassifierGroup::firstMember() const {
    for (motionClassifier* classifier : classifiers.items)
        if (classifier) return classifier;
    return nullptr;
}

bool motionClassifierGroup::getIsTunable() const {
    for (motionClassifier* classifier : classifiers.items)
        if (classifier && classifier->getIsTunable()) return true;
    return false;
}

void motionClassifierGroup::setIsTunable(bool tunable) {
    motionClassifier::setIsTunable(tunable);
    for (motionClassifier* classifier : classifiers.items)
        if (classifier) classifier->setIsTunable(tunable);
}

void motionClassifierGroup::setSlack(int16_t classId, float slack) {
    for (motionClassifier* classifier : classifiers.items)
        if (classifier) classifier->setSlack(classId, slack);
}

int32_t motionClassifierGroup::getAllocatedGCStatesCount() const {
    const motionClassifier* first = firstMember();
    // Loading refuses a group without members, so only code misuse gets here.
    if (!first) RURODE_FATAL(kMissingClassifier);
    return first->getAllocatedGCStatesCount();
}

bool motionClassifierGroup::validate() const {
    if (!firstMember()) return false;
    for (motionClassifier* classifier : classifiers.items)
        if (classifier && !classifier->validate()) return false;
    return true;
}

int32_t motionClassifierGroup::getControllerType() const {
    const motionClassifier* first = firstMember();
    if (!first) {
        RuRode::consoleExceptionUtil::ignoref(kMissingClassifier);
        return -1;
    }
    return first->controllerType;
}

void motionClassifierGroup::setControllerType(int32_t type) {
    controllerType = type;
    for (motionClassifier* classifier : classifiers.items)
        if (classifier) classifier->controllerType = type;
}

void motionClassifierGroup::setAndAdopt(motionClassifier* adopted, uint32_t index) {
    if (adopted && controllerType == -1 && adopted->controllerType != controllerType)
        controllerType = adopted->controllerType;
    if (index < classifiers.items.size()) {
        // Adopting what already sits there must not destroy it.
        if (classifiers.items[index] != adopted) RuRode::kitDelete(classifiers.items[index]);
    } else {
        classifiers.items.resize(size_t(index) + 1, nullptr);
    }
    classifiers.items[index] = adopted;
}

// The pair.

gaussianXMotionClassifierPair::gaussianXMotionClassifierPair() {
    classifiers.items.assign(2, nullptr);
    setIsTunable(true);
    setAndAdopt(nullptr, 0);
    setAndAdopt(nullptr, 1);
}

void gaussianXMotionClassifierPair::persist(RuRode::archive& ar) {
    ar.persist("@motionClassifierGroup", static_cast<motionClassifierGroup&>(*this));
}

bool gaussianXMotionClassifierPair::validate() const {
    if (classifiers.items.size() != 2 || !primary()) return false;
    for (motionClassifier* classifier : classifiers.items)
        if (classifier && !asGaussian(classifier)) return false;
    return motionClassifierGroup::validate();
}

// Every forward answers what the base answers when there is no member 0.

motionClassificationState* gaussianXMotionClassifierPair::allocateState() const {
    return primary() ? primary()->allocateState() : motionClassifier::allocateState();
}

void gaussianXMotionClassifierPair::freeState(motionClassificationState* state) const {
    if (primary()) primary()->freeState(state);
    else motionClassifier::freeState(state);
}

bool gaussianXMotionClassifierPair::processElement(motionClassificationState* state, const motionElement& sample,
                                                   int32_t& arrayCursor, int32_t& budget, bool noPrune) const {
    if (!primary()) return motionClassifier::processElement(state, sample, arrayCursor, budget, noPrune);
    return primary()->processElement(state, sample, arrayCursor, budget, noPrune);
}

bool gaussianXMotionClassifierPair::processElement(motionClassificationState* state, const motionElement& sample,
                                                   bool noPrune) const {
    if (!primary()) return motionClassifier::processElement(state, sample, noPrune);
    return primary()->processElement(state, sample, noPrune);
}

int16_t gaussianXMotionClassifierPair::classify(motionClassificationState* state) const {
    return primary() ? primary()->classify(state) : motionClassifier::classify(state);
}

int16_t gaussianXMotionClassifierPair::getBestGuessSoFarClassification(motionClassificationState* state,
                                                                       int32_t unused) const {
    if (!primary()) return motionClassifier::getBestGuessSoFarClassification(state, unused);
    return primary()->getBestGuessSoFarClassification(state, unused);
}

float gaussianXMotionClassifierPair::getClassScore(motionClassificationState* state, int16_t classId) const {
    return primary() ? primary()->getClassScore(state, classId) : motionClassifier::getClassScore(state, classId);
}

const RuRode::consoleList<float>* gaussianXMotionClassifierPair::getClassScores(
    motionClassificationState* state) const {
    return primary() ? primary()->getClassScores(state) : motionClassifier::getClassScores(state);
}

float gaussianXMotionClassifierPair::getClassScoreFull(motionClassificationState* state, int16_t classId) const {
    if (!primary()) return motionClassifier::getClassScoreFull(state, classId);
    return primary()->getClassScoreFull(state, classId);
}

float gaussianXMotionClassifierPair::getClassScoreMin(motionClassificationState* state, int16_t classId) const {
    if (!primary()) return motionClassifier::getClassScoreMin(state, classId);
    return primary()->getClassScoreMin(state, classId);
}

float gaussianXMotionClassifierPair::getClassTime(motionClassificationState* state, int16_t classId) const {
    return primary() ? primary()->getClassTime(state, classId) : motionClassifier::getClassTime(state, classId);
}

float gaussianXMotionClassifierPair::getSlack(int16_t classId) const {
    return primary() ? primary()->getSlack(classId) : motionClassifier::getSlack(classId);
}

int32_t gaussianXMotionClassifierPair::getProcessingLimit() const {
    return primary() ? primary()->getProcessingLimit() : motionClassifier::getProcessingLimit();
}

bool gaussianXMotionClassifierPair::motionClassIsMasked(int16_t classId) const {
    return primary() ? primary()->motionClassIsMasked(classId) : motionClassifier::motionClassIsMasked(classId);
}

void gaussianXMotionClassifierPair::maskMotionClass(int16_t classId) const {
    if (primary()) primary()->maskMotionClass(classId);
    else motionClassifier::maskMotionClass(classId);
}

void gaussianXMotionClassifierPair::resetMoveMask() const {
    if (primary()) primary()->resetMoveMask();
    else motionClassifier::resetMoveMask();
}

void gaussianXMotionClassifierPair::setDoIntermediate(bool on) {
    if (primary()) primary()->setDoIntermediate(on);
    else motionClassifier::setDoIntermediate(on);
}

bool gaussianXMotionClassifierPair::getDoIntermediate() const {
    return primary() ? primary()->getDoIntermediate() : motionClassifier::getDoIntermediate();
}

bool gaussianXMotionClassifierPair::getCalcMotionAccuracy() const {
    return primary() ? primary()->getCalcMotionAccuracy() : motionClassifier::getCalcMotionAccuracy();
}

void gaussianXMotionClassifierPair::setCalcMotionAccuracy(bool on) {
    if (primary()) primary()->setCalcMotionAccuracy(on);
    else motionClassifier::setCalcMotionAccuracy(on);
}

motionClassificationState* gaussianXMotionClassifierPair::newState() const {
    return primary() ? primary()->newState() : motionClassifier::newState();
}

const motionClassifier::moveMaskList& gaussianXMotionClassifierPair::getMoveMask() const {
    return primary() ? primary()->getMoveMask() : motionClassifier::getMoveMask();
}

void gaussianXMotionClassifierPair::setMoveMask(const moveMaskList& mask) const {
    if (primary()) primary()->setMoveMask(mask);
    else motionClassifier::setMoveMask(mask);
}

int32_t gaussianXMotionClassifierPair::getMoveMaskSize() const {
    return primary() ? primary()->getMoveMaskSize() : motionClassifier::getMoveMaskSize();
}

bool gaussianXMotionClassifierPair::tune(motion* example, int16_t classId, uint32_t count) {
    if (!getIsTunable()) {
        RuRode::consoleExceptionUtil::ignoref("This classifier is not tunable.");
        return false;
    }
    gaussianXMotionClassifier* p = asGaussian(member(0));
    gaussianXMotionClassifier* s = member(1) ? asGaussian(member(1)) : p;
    if (!p || !s) return false;
    float validScore = 0.0f;
    bool accepted = count == 0;
    // The second judge, when there is one, also searches a threshold of its own.
    if (!accepted) accepted = p->tuneTest(example, classId, count, validScore, p != s);
    if (!accepted && s != p) accepted = s->tuneTest(example, classId, count, validScore, true);
    if (accepted) p->addUserArray(example, classId, validScore, count);
    return accepted;
}

// Look-ups.

const gaussianXMotionClassifier* classifierToGaussianClassifier(const motionClassifier* classifier) {
    return classifierToGaussianClassifier(const_cast<motionClassifier*>(classifier));
}

gaussianXMotionClassifier* classifierToGaussianClassifier(motionClassifier* classifier) {
    if (!classifier) return nullptr;
    if (gaussianXMotionClassifier* gaussian = asGaussian(classifier)) return gaussian;
    if (!classifier->_r1_()->isKindOf(gaussianXMotionClassifierPair::getR2())) return nullptr;
    return asGaussian(static_cast<gaussianXMotionClassifierPair*>(classifier)->member(0));
}

segmenter* getBaseSegmenterFromClassifier(const motionClassifier* classifier) {
    const gaussianXMotionClassifier* gaussian = classifierToGaussianClassifier(classifier);
    return gaussian ? gaussian->baseSeg : nullptr;
}

}  // namespace lm
